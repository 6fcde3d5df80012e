#include "Runtime/Procedural/ProceduralCache.h"

#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/SubstanceLinking.h"
#include "Runtime/Procedural/SubstanceSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace procedural_cache
{
namespace
{
// Upload states of an output texture holding baked or generated content.
constexpr int32_t kUploadStateBaked = 3;
constexpr int32_t kUploadStateGenerated = 4;

int64_t Now()
{
    return static_cast<int64_t>(time(nullptr));
}

void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

uint16_t GetU16(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void* AllocateTemporary(uint64_t size)
{
    return MallocWithLabel(size_t(size), 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, "", 0);
}

// The bytes of the whole mip chain a descriptor names; 0 for a kit format the kit never produces
// or more levels than the size has.
uint64_t ChainSize(uint16_t width, uint16_t height, uint8_t kitFormat, uint8_t mipCount)
{
    const int32_t format = SubstanceEngineFormat(kitFormat);
    const int chain = GetMipChainLength(width, height, 1);
    const int mips = mipCount == 0 ? chain : mipCount;
    if (format < 0 || width == 0 || height == 0 || mips > chain)
        return 0;
    return GetMipChainSize(width, height, format, mips);
}

uint32_t MaxCompressedSize(uint32_t size)
{
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemSubstance);
    if (compressor == nullptr)
        return 0;
    const uint32_t bound = compressor->GetMaxCompressedSize(size);
    DestroyCompressor(compressor, kMemSubstance);
    return bound;
}

bool Decompress(const void* source, uint32_t sourceSize, void* destination, uint32_t size)
{
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4, kMemSubstance);
    if (decompressor == nullptr)
        return false;
    uint64_t in = sourceSize;
    uint64_t out = size;
    const bool ok = decompressor->Decompress(source, &in, destination, &out) && out == size;
    DestroyDecompressor(decompressor, kMemSubstance);
    return ok;
}

// Reads the payload of a file whose header passed; the entry is filled only on success.
bool ReadPayload(File& file, const uint8_t header[kHeaderSize], SubstanceTextureResult& entry)
{
    SubstanceTextureResult read = {};
    read.level0Width = GetU16(header + 4);
    read.level0Height = GetU16(header + 6);
    read.pixelFormat = header[8];
    read.channelsOrder = header[9];
    read.mipmapCount = header[10];
    const uint32_t compressed = GetU32(header + 12);
    const uint32_t size = GetU32(header + 16);
    if (compressed == 0 || size == 0 || compressed > MaxCompressedSize(size) ||
        size != ChainSize(read.level0Width, read.level0Height, read.pixelFormat, read.mipmapCount))
        return false;
    void* block = AllocateTemporary(compressed);
    if (block == nullptr)
        return false;
    bool ok = file.ReadAt(kHeaderSize, block, compressed) == compressed;
    if (ok)
        read.buffer = SubstanceSystem::OnMalloc(size, 16);
    ok = ok && read.buffer != nullptr && Decompress(block, compressed, read.buffer, size);
    FreeWithLabel(block, kMemSubstance);
    if (!ok)
    {
        FreeWithLabel(read.buffer, kMemSubstance);
        return false;
    }
    entry = read;
    return true;
}

void DeleteCacheFile(const core::string& path, std::vector<core::string>& list)
{
    DeletePathRecursive(path.c_str());
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

// Holds the folder against eviction while its files are read or written.
class EntryLock
{
  public:
    explicit EntryLock(const core::string& folder) : m_Folder(folder)
    {
        GetCachingManager().GetCurrentCache().LockEntry(m_Folder.c_str());
    }
    ~EntryLock() { GetCachingManager().GetCurrentCache().UnlockEntry(m_Folder.c_str()); }
    EntryLock(const EntryLock&) = delete;
    EntryLock& operator=(const EntryLock&) = delete;

  private:
    core::string m_Folder;
};
} // namespace

bool UsesCache(const ProceduralMaterialData& record, bool writing)
{
    const uint32_t refused = kProceduralScriptChanged | (writing ? kProceduralCacheWritten : 0u);
    return (record.loadingBehavior == 4 || record.loadingBehavior == 5) && (record.flags & refused) == 0;
}

core::string GetCacheFolderName(const uint8_t hash[16])
{
    char name[16 * 3 + 1];
    size_t length = 0;
    for (int i = 0; i < 16; ++i)
        length += size_t(snprintf(name + length, sizeof name - length, "%d", int(hash[i])));
    return core::string(name, length);
}

core::string GetCacheFolder(const ProceduralMaterialData& record)
{
    return GetCachingManager().GetCurrentCache().GetFullPath(GetCacheFolderName(record.hash.bytes).c_str(), true);
}

core::string GetCacheFilePath(const core::string& folder, const ProceduralOutputInfo& output)
{
    char name[24];
    snprintf(name, sizeof name, "%u.cache", output.PackageUID());
    return folder + "/" + name;
}

std::vector<core::string> ReadFileList(const core::string& folder)
{
    int64_t time = 0;
    std::vector<core::string> lines;
    if (folder.empty() || !ReadEntryInfo(folder.c_str(), time, &lines))
        return {};
    std::vector<core::string> list;
    const core::string prefix = folder + "/";
    for (const core::string& line : lines)
    {
        const char* name = line.c_str() + prefix.size();
        const bool inside = line.size() > prefix.size() && strncmp(line.c_str(), prefix.c_str(), prefix.size()) == 0 &&
                            strchr(name, '/') == nullptr && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
        if (!inside)
        {
            WarningFormat("Procedural cache list of %s names a file outside its folder: %s", folder.c_str(),
                          line.c_str());
            continue;
        }
        if (std::find(list.begin(), list.end(), line) == list.end())
            list.push_back(line);
    }
    return list;
}

bool ReadCacheFile(core::string& path, SubstanceProducedOutputs& map, const core::string& folder,
                   const ProceduralOutputInfo& output, bool headerOnly)
{
    path = GetCacheFilePath(folder, output);
    File file;
    if (!file.Open(path.c_str(), kFileOpenRead))
        return false;
    uint8_t header[kHeaderSize];
    const bool valid = file.ReadAt(0, header, kHeaderSize) == kHeaderSize && GetU32(header) == kMagic &&
                       file.GetSize() == uint64_t(GetU32(header + 12)) + kHeaderSize;
    if (!valid || headerOnly)
        return valid;
    SubstanceTextureResult read;
    if (!ReadPayload(file, header, read))
        return false;
    auto [entry, added] = map.try_emplace(output.textureInstanceID, read);
    if (!added)
    {
        FreeWithLabel(entry->second.buffer, kMemSubstance);
        entry->second = read;
    }
    return true;
}

bool WriteCacheFile(core::string& path, const core::string& folder, const ProceduralOutputInfo& output,
                    const SubstanceTextureResult& result)
{
    path = GetCacheFilePath(folder, output);
    FileEntry existing(path.c_str());
    if (existing.IsSymbolicLink())
        DeletePathRecursive(path.c_str()); // written in place, never through a link out of the folder
    else if (FileExists(path.c_str()) &&
             (output.uploadState == kUploadStateBaked || output.uploadState == kUploadStateGenerated))
        return true;
    // The size the buffer holds is the kit format's chain, which the upload and the reader use too.
    const uint64_t size = ChainSize(result.level0Width, result.level0Height, result.pixelFormat, result.mipmapCount);
    if (result.buffer == nullptr || size == 0 || size > 0x7E000000)
    {
        ErrorString("Error while writing compressed cache data");
        return false;
    }
    const uint32_t bound = MaxCompressedSize(uint32_t(size));
    uint8_t* file = static_cast<uint8_t*>(AllocateTemporary(uint64_t(bound) + kHeaderSize));
    if (file == nullptr)
    {
        ErrorFormat("Could not allocate %d bytes for cache data compression", int(bound));
        return false;
    }
    bool ok = false;
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemSubstance);
    uint64_t compressed = bound;
    if (compressor == nullptr || !compressor->Compress(result.buffer, size, file + kHeaderSize, &compressed, 0))
        ErrorString("LZ4 compression failure during cache data compression");
    else if (GetCachingManager().GetCurrentCache().FreeSpaceFor(compressed + kHeaderSize))
    {
        PutU32(file, kMagic);
        PutU16(file + 4, result.level0Width);
        PutU16(file + 6, result.level0Height);
        file[8] = result.pixelFormat;
        file[9] = result.channelsOrder;
        file[10] = result.mipmapCount;
        file[11] = 0;
        PutU32(file + 12, uint32_t(compressed));
        PutU32(file + 16, uint32_t(size));
        // A run stopped part-way leaves only the temporary file, never a short cache file.
        ok = WriteBufferToFile(file, compressed + kHeaderSize, path.c_str());
        if (!ok)
            ErrorString("Error while writing compressed cache data");
        if (FileExists(path.c_str()))
            SetNoBackupFlag(path.c_str(), true);
    }
    if (compressor != nullptr)
        DestroyCompressor(compressor, kMemSubstance);
    FreeWithLabel(file, kMemSubstance);
    return ok;
}
} // namespace procedural_cache

bool ProceduralCacheRead(ProceduralMaterialData& record, SubstanceProducedOutputs& produced, std::set<uint32_t>& cached)
{
    using namespace procedural_cache;
    if (!UsesCache(record, false))
        return false;
    const core::string folder = GetCacheFolder(record);
    if (folder.empty())
        return false;
    EntryLock lock(folder);
    std::vector<core::string> list = ReadFileList(folder);
    if (list.empty())
        return false;
    bool all = true;
    SubstanceProducedOutputs map;
    for (const ProceduralOutputInfo& output : record.outputs)
    {
        if (output.textureInstanceID == 0)
            continue;
        core::string path;
        if (ReadCacheFile(path, map, folder, output, false))
            cached.insert(output.PackageUID());
        else
        {
            DeleteCacheFile(path, list);
            all = false;
        }
    }
    produced = std::move(map);
    if (list.empty())
    {
        DeletePathRecursive(folder.c_str());
        return false;
    }
    const int64_t now = Now();
    WriteEntryInfo(folder.c_str(), list, now);
    GetCachingManager().GetCurrentCache().UpdateEntryTime(folder.c_str(), now);
    return all;
}

void ProceduralCacheWrite(ProceduralMaterialData& record, const SubstanceProducedOutputs& produced,
                          const std::set<uint32_t>& cached)
{
    using namespace procedural_cache;
    if (!UsesCache(record, true))
        return;
    const core::string folder = GetCacheFolder(record);
    if (folder.empty())
        return;
    EntryLock lock(folder);
    std::vector<core::string> list = ReadFileList(folder);
    for (const auto& [textureID, result] : produced)
    {
        const auto output =
            std::find_if(record.outputs.begin(), record.outputs.end(),
                         [&](const ProceduralOutputInfo& o) { return o.textureInstanceID == textureID; });
        if (output == record.outputs.end() || cached.count(output->PackageUID()) != 0)
            continue;
        core::string path;
        if (!WriteCacheFile(path, folder, *output, result))
            DeleteCacheFile(path, list);
        else if (std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(path);
    }
    if (list.empty())
    {
        DeletePathRecursive(folder.c_str());
        return;
    }
    // The info first: registering a folder whose info reads expired would delete it.
    WriteEntryInfo(folder.c_str(), list, Now());
    uint64_t bytes = 0;
    for (const core::string& path : list)
        bytes += GetFileLength(path.c_str());
    GetCachingManager().GetCurrentCache().AddIndexEntry(folder.c_str(), bytes);
    record.flags |= kProceduralCacheWritten;
}
