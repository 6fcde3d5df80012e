/*
 * Collects types, script references, externals and objects, then lays them out as one image: a
 * 20-byte header, the metadata, and the object bytes. Objects name their type by index, so AddType
 * has to come before AddRawObject. For big-endian output, object bytes are reversed when they are
 * added and metadata values when they are written, while the header's numbers are big-endian in
 * either case. WriteToBuffer fills the header last, once the sizes are known.
 */
#include "Runtime/Serialization/SerializedFileWriter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Serialization/ByteSwap.h"

#include <algorithm>
#include <cstring>

namespace
{
// Appends to a borrowed vector. Alignment counts from the vector's size at construction, so the
// header's room must be reserved before a writer is made; as that is 20 bytes, offsets aligned
// here are also aligned in the file.
class MetadataWriter
{
  public:
    MetadataWriter(LabelVector<uint8_t>& out, bool big) : m_Out(out), m_Big(big), m_Start(out.size()) {}
    template <typename T> void Put(T v)
    {
        if (m_Big)
            SwapEndianBytes(v);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        m_Out.insert(m_Out.end(), b, b + sizeof v);
    }
    // The terminating zero is stored too, so an empty string takes one byte.
    void PutString(const char* s) { m_Out.insert(m_Out.end(), s, s + strlen(s) + 1); }
    void Align4()
    {
        while ((m_Out.size() - m_Start) & 3)
            m_Out.push_back(0);
    }

  private:
    LabelVector<uint8_t>& m_Out;
    bool m_Big;
    size_t m_Start;
};

void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Walks tree and bytes together; pos is the offset of the next byte and is shared by the whole
// recursion. False means the bytes do not fit the layout, and fields before that point are already
// reversed.
bool SwapNode(TypeTreeIterator n, uint8_t* bytes, size_t size, size_t& pos)
{
    if (n->m_IsArray)
    {
        if (pos + 4 > size)
            return false;
        // The count is kept in machine order because the loop still needs it after its bytes are
        // reversed: 3 is held as 03 00 00 00 and becomes 00 00 00 03.
        int32_t count;
        memcpy(&count, bytes + pos, 4);
        const uint32_t swapped = SwapBytes32(static_cast<uint32_t>(count));
        memcpy(bytes + pos, &swapped, 4);
        pos += 4;
        // The first child stands for the count just handled, the second for the element, whose one
        // node is walked again for each entry.
        TypeTreeIterator sizeNode = n.Children();
        TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (count < 0 || (count > 0 && element.IsNull()))
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!SwapNode(element, bytes, size, pos))
                return false;
    }
    else if (n.Children().IsNull())
    {
        const int32_t s = n->m_ByteSize;
        if (s < 0 || pos + static_cast<size_t>(s) > size)
            return false;
        uint8_t* p = bytes + pos;
        // Packed colours ("rgba" of a "ColorRGBA") keep their byte order in files of either order;
        // the float colour of the same type name has four floats that are swapped.
        const TypeTreeIterator parent = n.Parent();
        const bool colour =
            !parent.IsNull() && strcmp(parent.Type(), "ColorRGBA") == 0 && strcmp(n.Name(), "rgba") == 0;
        // Leaves of other sizes, single bytes among them, keep their order, but pos still moves
        // past them.
        if ((s == 2 || s == 4 || s == 8) && !colour)
            std::reverse(p, p + s);
        pos += static_cast<size_t>(s);
    }
    else
    {
        for (TypeTreeIterator c = n.Children(); !c.IsNull(); c = c.Next())
            if (!SwapNode(c, bytes, size, pos))
                return false;
    }
    // Padding comes after the node's content, so pos 5 goes to 8; the final check catches padding
    // that runs past the end.
    if (n->m_MetaFlag & 0x4000)
        pos = (pos + 3) & ~size_t(3);
    return pos <= size;
}
} // namespace

bool SwapObjectBytes(const TypeTree& tree, uint8_t* bytes, size_t size)
{
    size_t pos = 0;
    return !tree.m_Nodes.empty() && SwapNode(TypeTreeIterator(&tree, 0), bytes, size, pos);
}

SerializedFileWriter::SerializedFileWriter(bool bigEndian, bool typeTrees)
    : m_BigEndian(bigEndian), m_TypeTrees(typeTrees), m_BuildTarget(kSerializedFileBuildTarget),
      m_VersionString(GetSerializedFileEngineVersion(), LabelAllocator<char>(kMemSerialization)),
      m_Types(LabelAllocator<FileTypeRecord>(kMemSerialization)),
      m_Objects(LabelAllocator<PendingObject>(kMemSerialization)),
      m_PathIDs(64, std::hash<int64_t>(), std::equal_to<int64_t>(), LabelAllocator<int64_t>(kMemSerialization)),
      m_ScriptReferences(LabelAllocator<SerializedScriptReference>(kMemSerialization)),
      m_Externals(LabelAllocator<FileIdentifier>(kMemSerialization))
{
}

SerializedFileWriter::~SerializedFileWriter()
{
    // The records hold plain pointers to the trees copied in AddType, and this is where they are
    // released.
    for (FileTypeRecord& t : m_Types)
        TARVO_DELETE(t.tree, kMemTypeTree);
}

int SerializedFileWriter::AddScriptReference(int32_t fileIndex, int64_t pathID)
{
    for (size_t i = 0; i < m_ScriptReferences.size(); ++i)
        if (m_ScriptReferences[i].fileIndex == fileIndex && m_ScriptReferences[i].pathID == pathID)
            return static_cast<int>(i);
    m_ScriptReferences.push_back({fileIndex, pathID});
    return static_cast<int>(m_ScriptReferences.size() - 1);
}

// Compares with each record in turn and copies the tree only when none matches, so the caller's
// tree may go away afterwards. Records are only appended, which keeps returned indices valid.
int SerializedFileWriter::AddType(int32_t classID, const TypeTree& tree, int16_t scriptIndex)
{
    for (size_t i = 0; i < m_Types.size(); ++i)
        if (m_Types[i].classID == classID && m_Types[i].scriptIndex == scriptIndex &&
            TypeTreeEqual(*m_Types[i].tree, tree))
            return static_cast<int>(i);
    FileTypeRecord record;
    record.classID = classID;
    record.scriptIndex = scriptIndex;
    record.tree = TARVO_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
    record.tree->CopyFrom(tree);
    m_Types.push_back(record);
    return static_cast<int>(m_Types.size() - 1);
}

bool SerializedFileWriter::AddRawObject(int64_t pathID, int typeIndex, const uint8_t* bytes, size_t size)
{
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= m_Types.size() || size > 0x7FFFFFFF)
        return false;
    if (m_PathIDs.count(pathID))
        return false;
    // Reversal works on this copy, and the path ID is recorded only after it succeeds, so a
    // refused object changes nothing in the writer and its ID can be used again.
    PendingObject object{pathID, typeIndex,
                         LabelVector<uint8_t>(bytes, bytes + size, LabelAllocator<uint8_t>(kMemSerialization))};
    if (m_BigEndian &&
        !SwapObjectBytes(*m_Types[static_cast<size_t>(typeIndex)].tree, object.bytes.data(), object.bytes.size()))
        return false;
    m_PathIDs.insert(pathID);
    m_Objects.push_back(std::move(object));
    return true;
}

bool SerializedFileWriter::WriteToBuffer(LabelVector<uint8_t>& out)
{
    // Has to precede the loops below, which match objects and starts by position. Type indices are
    // unaffected, as m_Types keeps its order.
    std::sort(m_Objects.begin(), m_Objects.end(),
              [](const PendingObject& a, const PendingObject& b) { return a.pathID < b.pathID; });
    out.clear();
    out.resize(20, 0);
    MetadataWriter m(out, m_BigEndian);
    m.PutString(m_VersionString.c_str());
    m.Put<uint32_t>(m_BuildTarget);
    m.Put<uint8_t>(m_TypeTrees ? 1 : 0);
    m.Put<int32_t>(static_cast<int32_t>(m_Types.size()));
    for (const FileTypeRecord& t : m_Types)
    {
        m.Put<int32_t>(t.classID);
        m.Put<uint8_t>(t.stripped ? 1 : 0);
        m.Put<int16_t>(t.scriptIndex);
        // The script hash is present for these classes only, so the length of a type record
        // depends on its class ID.
        if (t.classID == kGameBehaviourClassID || t.classID < 0)
            for (uint32_t w : t.scriptIDHash)
                m.Put<uint32_t>(w);
        for (uint32_t w : t.typeHash)
            m.Put<uint32_t>(w);
        if (m_TypeTrees)
            WriteTypeTreeFlat(*t.tree, out, m_BigEndian);
    }
    m.Put<int32_t>(static_cast<int32_t>(m_Objects.size()));
    // Objects start 8-aligned behind a 16-aligned data offset; byte starts are relative to it.
    uint64_t dataSize = 0;
    LabelVector<uint32_t> starts{LabelAllocator<uint32_t>(kMemTempAlloc)};
    for (const PendingObject& o : m_Objects)
    {
        // Objects of 5 and 12 bytes get starts 0 and 8 and a dataSize of 20; the end of the last
        // object is not padded.
        dataSize = (dataSize + 7) & ~uint64_t(7);
        // For huge data the cast can wrap, but fileSize then exceeds the limit below and the call
        // fails before any object is copied.
        starts.push_back(static_cast<uint32_t>(dataSize));
        dataSize += o.bytes.size();
    }
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        // An entry is 20 bytes long, so only the first one can need padding.
        m.Align4();
        m.Put<int64_t>(m_Objects[i].pathID);
        m.Put<uint32_t>(starts[i]);
        m.Put<uint32_t>(static_cast<uint32_t>(m_Objects[i].bytes.size()));
        m.Put<uint32_t>(static_cast<uint32_t>(m_Objects[i].typeIndex));
    }
    m.Put<int32_t>(static_cast<int32_t>(m_ScriptReferences.size()));
    for (const SerializedScriptReference& r : m_ScriptReferences)
    {
        m.Put<int32_t>(r.fileIndex);
        m.Align4();
        m.Put<int64_t>(r.pathID);
    }
    m.Put<int32_t>(static_cast<int32_t>(m_Externals.size()));
    for (const FileIdentifier& e : m_Externals)
    {
        m.PutString("");
        for (uint32_t w : e.guid)
            m.Put<uint32_t>(w);
        m.Put<int32_t>(e.type);
        m.PutString(e.path.c_str());
    }
    m.PutString("");
    const uint64_t metadataSize = out.size() - 20;
    // With 101 bytes of metadata the buffer holds 121 and the data starts at 128; metadataSize
    // leaves this padding out.
    const uint64_t dataOffset = (out.size() + 15) & ~uint64_t(15);
    const uint64_t fileSize = dataOffset + dataSize;
    // On failure the buffer is left with the metadata behind a header that is still all zeros.
    if (fileSize > 0xFFFFFFFEull)
        return false;
    // Growing with zeros also fills the gaps before the data and between objects, so the copies
    // below need not write padding.
    out.resize(static_cast<size_t>(fileSize), 0);
    for (size_t i = 0; i < m_Objects.size(); ++i)
        if (!m_Objects[i].bytes.empty())
            memcpy(out.data() + dataOffset + starts[i], m_Objects[i].bytes.data(), m_Objects[i].bytes.size());
    PutBE32(out.data(), static_cast<uint32_t>(metadataSize));
    PutBE32(out.data() + 4, static_cast<uint32_t>(fileSize));
    PutBE32(out.data() + 8, kSerializedFileNewestVersion);
    PutBE32(out.data() + 12, static_cast<uint32_t>(dataOffset));
    // This flag gives the order of the metadata and object bytes; the three header bytes after it
    // stay zero.
    out[16] = m_BigEndian ? 1 : 0;
    return true;
}

bool SerializedFileWriter::WriteToFile(const char* path)
{
    LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemSerialization)};
    // Through the file system, as files are read: the same current folder and mounted handlers.
    return WriteToBuffer(bytes) && WriteBufferToFile(bytes.data(), bytes.size(), path);
}
