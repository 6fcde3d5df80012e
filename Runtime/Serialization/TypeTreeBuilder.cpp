/*
 * Turns nested begin and end calls into type-tree nodes, with m_Current marking the innermost open
 * one. Opening a node appends it below m_Current, and closing it adds its size and alignment state
 * to the parent, which becomes current again. Calls must therefore pair up like brackets, and a
 * node's size must be final before it closes.
 */
#include "Runtime/Serialization/TypeTreeBuilder.h"

void TypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags)
{
    int node;
    if (m_Current < 0)
    {
        // The root reuses the node that TypeTree::Reset left behind, so the tree must already
        // contain it.
        node = 0;
        m_Tree->m_Nodes[0].m_MetaFlag = metaFlags;
    }
    else
    {
        node = m_Tree->AddChild(m_Current);
        // Align bits describe one field; they are not inherited.
        m_Tree->m_Nodes[node].m_MetaFlag =
            (metaFlags | m_Tree->m_Nodes[m_Current].m_MetaFlag) & ~(kAnyChildUsesAlignBytesFlag | kAlignBytesFlag);
        m_Tree->m_Nodes[node].m_MetaFlag |= metaFlags & kAlignBytesFlag;
    }
    m_Tree->SetType(node, typeName);
    m_Tree->SetName(node, name);
    TypeTreeNode& n = m_Tree->m_Nodes[node];
    n.m_ByteSize = 0;
    if ((n.m_MetaFlag & kIgnoreIndexMetaFlag) && (m_Flags & kIgnoreMarkedNodeIndices))
        n.m_Index = -1;
    else
        n.m_Index = m_Index++;
    if (data != nullptr && m_Base != nullptr)
    {
        const ptrdiff_t offset = static_cast<const char*>(data) - m_Base;
        // Without a second block, -1 fails the range test below. A field in neither block gets no
        // offset, and offset 16 in the second is stored as 0x80000010.
        const ptrdiff_t second = m_SecondBase != nullptr ? static_cast<const char*>(data) - m_SecondBase : -1;
        if (offset >= 0 && offset < m_Size)
            m_Tree->RecordByteOffset(node, static_cast<int32_t>(offset));
        else if (second >= 0 && second < m_SecondSize)
            m_Tree->RecordByteOffset(node, static_cast<int32_t>(static_cast<uint32_t>(second) | 0x80000000u));
    }
    m_Current = node;
}

void TypeTreeBuilder::EndTransfer()
{
    const TypeTreeNode closed = m_Tree->m_Nodes[m_Current];
    TypeTreeIterator parent = TypeTreeIterator(m_Tree, static_cast<size_t>(m_Current)).Parent();
    if (parent.IsNull())
    {
        m_Current = -1;
        return;
    }
    m_Current = static_cast<int>(parent.GetNodeIndex());
    TypeTreeNode& p = m_Tree->m_Nodes[m_Current];
    // A size of -1 means variable and spreads upwards: children of 4 and 4 bytes give 8, but one
    // variable child makes the parent and its ancestors -1.
    if (p.m_ByteSize == -1 || closed.m_ByteSize == -1)
        p.m_ByteSize = -1;
    else
        p.m_ByteSize += closed.m_ByteSize;
    if (closed.m_MetaFlag & (kAnyChildUsesAlignBytesFlag | kAlignBytesFlag))
        p.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree->m_Nodes[m_Current].m_IsArray = 1;
    BeginTransfer("size", "int", &size, 0);
    SetByteSize(4);
    EndTransfer();
}

void TypeTreeBuilder::EndArrayTransfer()
{
    // Replaces the sum gathered from the children, and must precede EndTransfer, which passes the
    // size on to the parent.
    SetByteSize(-1);
    EndTransfer();
}

void TypeTreeBuilder::Align()
{
    if (m_Current < 0)
        return;
    const uint8_t childLevel = static_cast<uint8_t>(m_Tree->m_Nodes[m_Current].m_Level + 1);
    // Searching backwards, the first node at childLevel is the last direct child; deeper nodes are
    // its descendants. That child has already closed, so the parent's flag is set here by hand.
    for (size_t i = m_Tree->m_Nodes.size(); i-- > static_cast<size_t>(m_Current) + 1;)
    {
        if (m_Tree->m_Nodes[i].m_Level == childLevel)
        {
            m_Tree->m_Nodes[i].m_MetaFlag |= kAlignBytesFlag;
            m_Tree->m_Nodes[m_Current].m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
            return;
        }
    }
}
