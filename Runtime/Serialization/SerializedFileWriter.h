#pragma once
// Writes serialized files of version 17 (type trees optional, either byte order). Objects are
// written through their own BinaryStreamWriter transfer; references are stored as (file ID, path
// ID) through the installed translation (the persistent manager's, whose active stream must be the
// file being written). Engine objects and external streams: Runtime/Persistence/ObjectWriting.h.
#include "Runtime/Serialization/LabelAllocator.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <cstdint>
#include <unordered_set>

class SerializedFileWriter
{
  public:
    explicit SerializedFileWriter(bool bigEndian = false, bool typeTrees = true);
    ~SerializedFileWriter();

    void SetVersionString(const char* version) { m_VersionString = version; }
    void SetBuildTarget(uint32_t target) { m_BuildTarget = target; }
    // Lists an external file; its file ID is the new number of externals.
    void AddExternal(const FileIdentifier& ref) { m_Externals.push_back(ref); }
    int AddScriptReference(int32_t fileIndex, int64_t pathID);
    // The type record for (class, script index, layout); equal records are shared.
    int AddType(int32_t classID, const TypeTree& tree, int16_t scriptIndex = -1);
    // Bytes in machine (little-endian) order; for big-endian output they are reversed field by
    // field along the type's tree. False for a duplicate path ID or an unknown type.
    bool AddRawObject(int64_t pathID, int typeIndex, const uint8_t* bytes, size_t size);

    template <typename T>
    bool AddObject(int64_t pathID, int32_t classID, T& object, const char* className,
                   uint32_t flags = kReadWriteFromSerializedFile, int16_t scriptIndex = -1)
    {
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(object, className, tree, 0);
        const int type = AddType(classID, tree, scriptIndex);
        LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemTempAlloc)};
        // Fields stored as raw bytes (a mesh's indices and vertices) are put in the file's order
        // by their own writer; everything else is reversed along the tree afterwards.
        BinaryStreamWriter writer(flags | (m_BigEndian ? uint32_t(kSwapEndianess) : 0u), bytes, 0);
        writer.TransferRoot(object, className);
        return AddRawObject(pathID, type, bytes.data(), bytes.size());
    }

    bool WriteToBuffer(LabelVector<uint8_t>& out);
    // Writes the file through the file system (WriteBufferToFile: relative paths start at the
    // engine's current folder, mounted handlers such as "mem:" are written to); false when
    // anything fails, the old file then being left as it was.
    bool WriteToFile(const char* path);

    size_t GetObjectCount() const { return m_Objects.size(); }
    size_t GetExternalCount() const { return m_Externals.size(); }

  private:
    struct PendingObject
    {
        int64_t pathID;
        int typeIndex;
        LabelVector<uint8_t> bytes;
    };

    bool m_BigEndian;
    bool m_TypeTrees;
    uint32_t m_BuildTarget;
    LabelString m_VersionString;
    LabelVector<FileTypeRecord> m_Types;
    LabelVector<PendingObject> m_Objects;
    std::unordered_set<int64_t, std::hash<int64_t>, std::equal_to<int64_t>, LabelAllocator<int64_t>> m_PathIDs;
    LabelVector<SerializedScriptReference> m_ScriptReferences;
    LabelVector<FileIdentifier> m_Externals;
};

// Reverses every scalar of an object's little-endian bytes along its type tree.
bool SwapObjectBytes(const TypeTree& tree, uint8_t* bytes, size_t size);
