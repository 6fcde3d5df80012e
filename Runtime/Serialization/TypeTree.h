#pragma once
// Type trees: the serialized layout of a class as a flat, depth-first array of 24-byte nodes.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialization/LabelAllocator.h"

#include <cstddef>
#include <cstdint>

struct ByteCursor;

struct TypeTreeNode
{
    uint16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "type-tree nodes are 24 bytes in memory and on disk");

class TypeTree
{
  public:
    explicit TypeTree(MemLabel label = kMemTypeTree);

    // Back to one fresh root node.
    void Reset();
    // Appends a child of `parent` (node index); valid because builders append depth first.
    int AddChild(int parent);
    void SetType(int node, const char* type) { m_Nodes[node].m_TypeStrOffset = InternString(type); }
    void SetName(int node, const char* name) { m_Nodes[node].m_NameStrOffset = InternString(name); }
    const char* GetString(uint32_t offset) const;
    uint32_t InternString(const char* s);
    void RecordByteOffset(int node, int32_t offset);
    void CopyFrom(const TypeTree& other);

    MemLabel GetLabel() const { return m_Nodes.get_allocator().GetLabel(); }

    LabelVector<TypeTreeNode> m_Nodes;
    LabelVector<char> m_Strings;
    LabelVector<int32_t> m_ByteOffsets;
};

class TypeTreeIterator
{
  public:
    TypeTreeIterator() : m_Tree(nullptr), m_Node(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t node) : m_Tree(tree), m_Node(node) {}

    bool IsNull() const { return m_Tree == nullptr; }
    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator LastChild() const;
    const char* Name() const { return m_Tree->GetString((*this)->m_NameStrOffset); }
    const char* Type() const { return m_Tree->GetString((*this)->m_TypeStrOffset); }
    const TypeTreeNode& operator*() const { return m_Tree->m_Nodes[m_Node]; }
    const TypeTreeNode* operator->() const { return &m_Tree->m_Nodes[m_Node]; }
    int32_t ByteOffset() const;
    TypeTreeIterator FindByPath(const char* path) const;
    size_t GetNodeIndex() const { return m_Node; }
    const TypeTree* GetTree() const { return m_Tree; }
    bool operator==(const TypeTreeIterator& o) const
    {
        return m_Tree == o.m_Tree && (m_Tree == nullptr || m_Node == o.m_Node);
    }
    bool operator!=(const TypeTreeIterator& o) const { return !(*this == o); }

  private:
    const TypeTree* m_Tree;
    size_t m_Node;
};

// Byte size, version, names, type names, the align bit 0x4000 and the children must match.
bool TypeTreeEqual(TypeTreeIterator a, TypeTreeIterator b);
bool TypeTreeEqual(const TypeTree& a, const TypeTree& b);

// Readers of the two file encodings; `cursor` walks the metadata block. Both validate
// everything they follow later (levels, string offsets, terminators) and return false on any
// defect, leaving a partly filled tree that the caller discards.
bool ReadTypeTreeFlat(TypeTree& tree, ByteCursor& cursor);
bool ReadTypeTreeRecursive(TypeTree& tree, ByteCursor& cursor, int fileVersion);
// Appends the flat encoding in the given byte order.
void WriteTypeTreeFlat(const TypeTree& tree, LabelVector<uint8_t>& out, bool bigEndian);
