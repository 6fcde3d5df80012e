/*
 * Keeps a class layout as a flat array of nodes in depth-first order, with code to build, walk,
 * compare, read and write it. The hierarchy lives in m_Level alone: a node's subtree is the run of
 * deeper nodes right after it, so the iterators find children, siblings and parents by scanning
 * levels. Type and name texts are offsets, either into the tree's own m_Strings or, with
 * kCommonStringFlag set, into a shared buffer. WriteTypeTreeFlat emits the encoding that
 * ReadTypeTreeFlat takes in, while the recursive reader rebuilds the same array through AddChild.
 */
#include "Runtime/Serialization/TypeTree.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/CommonStrings.h"

#include <cstring>

namespace
{
// Offset 0 is a placeholder, not an empty string: once m_Strings holds text it resolves to the
// first entry, so a new node needs its type and name set.
TypeTreeNode MakeNode(uint8_t level)
{
    TypeTreeNode n;
    n.m_Version = 1;
    n.m_Level = level;
    n.m_IsArray = 0;
    n.m_TypeStrOffset = 0;
    n.m_NameStrOffset = 0;
    n.m_ByteSize = -1;
    n.m_Index = -1;
    n.m_MetaFlag = 0;
    return n;
}
} // namespace

TypeTree::TypeTree(MemLabel label)
    : m_Nodes(LabelAllocator<TypeTreeNode>(label)), m_Strings(LabelAllocator<char>(label)),
      m_ByteOffsets(LabelAllocator<int32_t>(label))
{
    Reset();
}

// Node 0 exists again at level 0 afterwards; the recursive reader and TypeTreeBuilder fill it in
// as their root instead of adding one.
void TypeTree::Reset()
{
    m_Nodes.clear();
    m_Strings.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(MakeNode(0));
}

// The node goes at the end of the array, so it belongs to `parent` only if no node at the parent's
// level or shallower was appended after that parent. With levels 0,1,2, adding to node 0 gives
// 0,1,2,1. The push may move the array, so references to nodes taken earlier must not be used
// afterwards.
int TypeTree::AddChild(int parent)
{
    m_Nodes.push_back(MakeNode(static_cast<uint8_t>(m_Nodes[parent].m_Level + 1)));
    return static_cast<int>(m_Nodes.size() - 1);
}

const char* TypeTree::GetString(uint32_t offset) const
{
    // The flag bit picks the buffer and the remaining bits are the offset within it. An offset
    // past the end of either buffer yields an empty string.
    if (offset & kCommonStringFlag)
    {
        const uint32_t o = offset & ~kCommonStringFlag;
        return o < kCommonStringBufferSize ? GetCommonStringBuffer() + o : "";
    }
    return offset < m_Strings.size() ? m_Strings.data() + offset : "";
}

uint32_t TypeTree::InternString(const char* s)
{
    const int32_t common = FindCommonStringOffset(s);
    if (common >= 0)
        return kCommonStringFlag | static_cast<uint32_t>(common);
    const size_t len = strlen(s);
    size_t pos = 0;
    // Entries are NUL-terminated and compared whole. With "ab" at 0 and "cde" at 3, none of them
    // common strings, interning "cde" returns 3, while "de" matches no entry and is appended at 7.
    while (pos < m_Strings.size())
    {
        const char* entry = m_Strings.data() + pos;
        const size_t entryLen = strnlen(entry, m_Strings.size() - pos);
        if (entryLen == len && memcmp(entry, s, len) == 0)
            return static_cast<uint32_t>(pos);
        pos += entryLen + 1;
    }
    const uint32_t offset = static_cast<uint32_t>(m_Strings.size());
    m_Strings.insert(m_Strings.end(), s, s + len + 1);
    return offset;
}

void TypeTree::RecordByteOffset(int node, int32_t offset)
{
    // The array grows on demand and may stay shorter than m_Nodes. Recording node 3 first creates
    // four entries, with 0 to 2 at -1, the value ByteOffset also returns past the end.
    if (m_ByteOffsets.size() < static_cast<size_t>(node) + 1)
        m_ByteOffsets.resize(static_cast<size_t>(node) + 1, -1);
    m_ByteOffsets[node] = offset;
}

void TypeTree::CopyFrom(const TypeTree& other)
{
    m_Nodes.assign(other.m_Nodes.begin(), other.m_Nodes.end());
    m_Strings.assign(other.m_Strings.begin(), other.m_Strings.end());
    m_ByteOffsets.assign(other.m_ByteOffsets.begin(), other.m_ByteOffsets.end());
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    if (m_Tree == nullptr)
        return {};
    const size_t next = m_Node + 1;
    // In depth-first order a first child can only sit directly after its parent, so one level
    // check settles it.
    if (next < m_Tree->m_Nodes.size() && m_Tree->m_Nodes[next].m_Level == m_Tree->m_Nodes[m_Node].m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return {};
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return {};
    const uint8_t level = m_Tree->m_Nodes[m_Node].m_Level;
    for (size_t i = m_Node + 1; i < m_Tree->m_Nodes.size(); ++i)
    {
        const uint8_t l = m_Tree->m_Nodes[i].m_Level;
        if (l == level)
            return TypeTreeIterator(m_Tree, i);
        // A shallower node ends the parent's subtree, so later nodes at this level have another
        // parent. With levels 0,1,2,1,2, node 2 has no next sibling: node 3 stops the search
        // before node 4.
        if (l < level)
            break;
    }
    return {};
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr)
        return {};
    const uint8_t level = m_Tree->m_Nodes[m_Node].m_Level;
    if (level == 0)
        return {};
    // Depth-first order makes the nearest earlier node one level up the parent.
    for (size_t i = m_Node; i-- > 0;)
        if (m_Tree->m_Nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    return {};
}

// Follows siblings from this node and does not descend, so to get a parent's last child it has to
// start on one of that parent's children. A node without later siblings returns itself, and a null
// iterator stays null.
TypeTreeIterator TypeTreeIterator::LastChild() const
{
    TypeTreeIterator it = *this;
    for (TypeTreeIterator n = it.Next(); !n.IsNull(); n = n.Next())
        it = n;
    return it;
}

int32_t TypeTreeIterator::ByteOffset() const
{
    if (m_Tree == nullptr || m_Node >= m_Tree->m_ByteOffsets.size())
        return -1;
    return m_Tree->m_ByteOffsets[m_Node];
}

// Resolves one dot-separated segment per round, starting among this node's children. For "a.b" it
// finds child "a", then looks for "b" below it; a missing segment gives a null iterator.
TypeTreeIterator TypeTreeIterator::FindByPath(const char* path) const
{
    TypeTreeIterator node = *this;
    while (!node.IsNull())
    {
        const char* dot = strchr(path, '.');
        const size_t len = dot ? static_cast<size_t>(dot - path) : strlen(path);
        TypeTreeIterator child = node.Children();
        for (; !child.IsNull(); child = child.Next())
        {
            const char* n = child.Name();
            // The check on n[len] rejects longer names: segment "size" would otherwise match a
            // child called "sizeX".
            if (strncmp(n, path, len) == 0 && n[len] == '\0')
                break;
        }
        if (child.IsNull() || dot == nullptr)
            return child;
        node = child;
        path = dot + 1;
    }
    return {};
}

bool TypeTreeEqual(TypeTreeIterator a, TypeTreeIterator b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    // Names are compared as text because two trees may hold the same string at different offsets.
    // Index, array flag and the other meta bits do not affect the result.
    if (a->m_ByteSize != b->m_ByteSize || a->m_Version != b->m_Version ||
        (a->m_MetaFlag & 0x4000) != (b->m_MetaFlag & 0x4000) || !CommonStringEquals(a.Name(), b.Name()) ||
        !CommonStringEquals(a.Type(), b.Type()))
        return false;
    TypeTreeIterator ca = a.Children(), cb = b.Children();
    for (; !ca.IsNull() && !cb.IsNull(); ca = ca.Next(), cb = cb.Next())
        if (!TypeTreeEqual(ca, cb))
            return false;
    // Both child lists must end together; a leftover child on one side makes the layouts differ.
    return ca.IsNull() && cb.IsNull();
}

bool TypeTreeEqual(const TypeTree& a, const TypeTree& b)
{
    if (a.m_Nodes.empty() || b.m_Nodes.empty())
        return a.m_Nodes.empty() && b.m_Nodes.empty();
    return TypeTreeEqual(TypeTreeIterator(&a, 0), TypeTreeIterator(&b, 0));
}

namespace
{
bool ValidStringOffset(uint32_t offset, size_t ownSize)
{
    // An own offset may point into the middle of an entry, while a common one must pass
    // IsCommonStringStart. With ownSize 0 no own offset is accepted.
    if (offset & kCommonStringFlag)
        return IsCommonStringStart(offset & ~kCommonStringFlag);
    return offset < ownSize;
}

// Byte-swaps the multi-byte fields of a flat node record (m_Level and m_IsArray are single bytes).
void SwapNodeFields(TypeTreeNode& n)
{
    SwapEndianBytes(n.m_Version);
    SwapEndianBytes(n.m_TypeStrOffset);
    SwapEndianBytes(n.m_NameStrOffset);
    SwapEndianBytes(n.m_ByteSize);
    SwapEndianBytes(n.m_Index);
    SwapEndianBytes(n.m_MetaFlag);
}

const char* NormalizeOldTypeName(const char* type)
{
    if (strcmp(type, "SInt32") == 0)
        return "int";
    if (strcmp(type, "UInt32") == 0)
        return "unsigned int";
    return type;
}

void ReportHeaderInvalid()
{
    ErrorString("Fatal error while reading file. Header is invalid!");
}

// Fills an existing node from the cursor, then appends and reads its children in order, which
// gives the depth-first array the iterators need. The fields present depend on `version`: 2
// carries four extra bytes after the size, and 3 has neither index nor meta flags.
bool ReadRecursiveNode(TypeTree& tree, int node, ByteCursor& c, int version, int depth)
{
    const char* type;
    const char* name;
    size_t typeLen, nameLen;
    if (!c.ReadCString(type, typeLen) || !c.ReadCString(name, nameLen))
        return false;
    tree.SetType(node, NormalizeOldTypeName(type));
    tree.SetName(node, name);
    int32_t byteSize, index = -1, isArray, nodeVersion;
    uint32_t meta = 0;
    if (!c.Read(byteSize))
        return false;
    if (version == 2 && !c.Skip(4))
        return false;
    if (version != 3 && !c.Read(index))
        return false;
    if (!c.Read(isArray) || !c.Read(nodeVersion))
        return false;
    if (version != 3 && !c.Read(meta))
        return false;
    if (byteSize < -1)
        return false;
    // This reference must not be used once the loop below starts, since AddChild can reallocate
    // m_Nodes.
    TypeTreeNode& n = tree.m_Nodes[node];
    n.m_ByteSize = byteSize;
    n.m_Index = index;
    n.m_IsArray = static_cast<uint8_t>(isArray & 0xFF);
    n.m_Version = static_cast<uint16_t>(nodeVersion);
    n.m_MetaFlag = meta;
    uint32_t childCount;
    if (!c.Read(childCount))
        return false;
    // Bounds both the fan-out and the recursion. The root has depth 0, so a node at depth 48 may
    // have children but one at depth 49 may not, which also keeps levels well inside uint8_t.
    if (childCount > 5000 || (childCount > 0 && depth + 1 >= 50))
    {
        ReportHeaderInvalid();
        return c.Fail();
    }
    for (uint32_t i = 0; i < childCount; ++i)
    {
        const int child = tree.AddChild(node);
        if (!ReadRecursiveNode(tree, child, c, version, depth + 1))
            return false;
    }
    return true;
}
} // namespace

bool ReadTypeTreeFlat(TypeTree& tree, ByteCursor& c)
{
    uint32_t nodeCount, stringSize;
    if (!c.Read(nodeCount) || !c.Read(stringSize))
        return false;
    // The sum is done in 64 bits so that a huge count cannot wrap, and it is checked before the
    // resizes so that allocation stays bounded by the bytes actually left.
    if (static_cast<uint64_t>(nodeCount) * 24u + stringSize > c.Remaining())
        return c.Fail();
    if (nodeCount == 0)
        return c.Fail();
    tree.m_Nodes.resize(nodeCount);
    tree.m_ByteOffsets.clear();
    c.ReadBytes(tree.m_Nodes.data(), static_cast<size_t>(nodeCount) * 24u);
    tree.m_Strings.resize(stringSize);
    c.ReadBytes(tree.m_Strings.data(), stringSize);
    // A final NUL guarantees that a string starting at any offset inside the buffer ends inside
    // it.
    if (stringSize > 0 && tree.m_Strings[stringSize - 1] != '\0')
        return c.Fail();
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        TypeTreeNode& n = tree.m_Nodes[i];
        if (c.swap)
            SwapNodeFields(n);
        // Levels may rise by one step at most but fall by any amount, and only node 0 may be at
        // level 0. Thus 0,1,2,1 passes and 0,2 fails.
        const bool levelOk = i == 0 ? n.m_Level == 0 : (n.m_Level >= 1 && n.m_Level <= tree.m_Nodes[i - 1].m_Level + 1);
        if (!levelOk || n.m_ByteSize < -1 || !ValidStringOffset(n.m_TypeStrOffset, stringSize) ||
            !ValidStringOffset(n.m_NameStrOffset, stringSize))
            return c.Fail();
    }
    return true;
}

bool ReadTypeTreeRecursive(TypeTree& tree, ByteCursor& c, int fileVersion)
{
    tree.Reset();
    return ReadRecursiveNode(tree, 0, c, fileVersion, 0);
}

void WriteTypeTreeFlat(const TypeTree& tree, LabelVector<uint8_t>& out, bool bigEndian)
{
    // Swapping exactly when bigEndian is set takes the host to be little-endian.
    auto put32 = [&](uint32_t v)
    {
        if (bigEndian)
            v = SwapBytes32(v);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + 4);
    };
    put32(static_cast<uint32_t>(tree.m_Nodes.size()));
    put32(static_cast<uint32_t>(tree.m_Strings.size()));
    // Each node is copied by value so that swapping leaves the tree untouched. Three nodes and 10
    // string bytes append 8 + 72 + 10 = 90 bytes; m_ByteOffsets is not written.
    for (TypeTreeNode n : tree.m_Nodes)
    {
        if (bigEndian)
            SwapNodeFields(n);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&n);
        out.insert(out.end(), b, b + sizeof n);
    }
    out.insert(out.end(), tree.m_Strings.begin(), tree.m_Strings.end());
}
