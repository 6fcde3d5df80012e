#pragma once
// Archives as a build writes them, and mounted as a loaded bundle's are.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/Compression/Compression.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// One chunked block (LZ4 unless asked) holding the nodes; the block info after the header when asked.
inline void WriteArchiveFile(const std::string& path,
                             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& nodes,
                             uint32_t nodeFlags = kNodeFlagSerializedFile, bool infoAfterHeader = false,
                             uint32_t compression = kCompressionLz4)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), infoAfterHeader));
    ASSERT_TRUE(writer.BeginBlock(false, compression, 1, 0x10000));
    uint64_t offset = 0;
    for (const auto& n : nodes)
    {
        ASSERT_TRUE(writer.AddData(n.second.data(), n.second.size()));
        ASSERT_TRUE(writer.AddNode(n.first.c_str(), nodeFlags, offset, n.second.size()));
        offset += n.second.size();
    }
    ASSERT_TRUE(writer.Finalize(nullptr));
}

// The archive file mounted at "archive:/" + prefix until the end of the scope; Mounted() is false
// when it could not be opened or mounted.
class ScopedMountedArchive
{
  public:
    ScopedMountedArchive(const std::string& path, const char* prefix)
        : m_Reader(TARVO_NEW(ArchiveStorageReader, kMemFile)())
    {
        if (m_Reader->OpenArchive(path.c_str(), 0) != 0)
            return;
        m_Reader->ReleaseFile();
        m_Reader->SetMountPrefix(prefix);
        m_Mounted = GetAssetBundleFileSystem().MountBundle(m_Reader);
    }
    ~ScopedMountedArchive()
    {
        if (m_Mounted)
            GetAssetBundleFileSystem().UnmountBundle(m_Reader);
        m_Reader->Release(kMemFile);
    }
    ScopedMountedArchive(const ScopedMountedArchive&) = delete;
    ScopedMountedArchive& operator=(const ScopedMountedArchive&) = delete;
    bool Mounted() const { return m_Mounted; }

  private:
    ArchiveStorageReader* m_Reader;
    bool m_Mounted = false;
};
