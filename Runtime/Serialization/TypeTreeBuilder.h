/*
 * Runs an object's own transfer code to describe its fields as tree nodes, without reading their
 * values. GenerateTypeTree resets the tree and opens the root, the object's Transfer then calls
 * back for its fields, and composite values recurse through TransferValueContents. Containers are
 * described by one sample element, so the layout does not depend on how many they hold. The tree
 * is borrowed and must outlive the builder.
 */
#pragma once
// The kind that records a type-tree node for every field instead of touching data.
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>
#include <utility>

class TypeTreeBuilder : public TransferBase
{
  public:
    // `base`/`size`: the object's memory, for recording the byte offsets of fields.
    TypeTreeBuilder(TypeTree& tree, uint32_t flags, const void* base = nullptr, int32_t size = 0)
        : TransferBase(flags, 0), m_Tree(&tree), m_Current(-1), m_Base(static_cast<const char*>(base)), m_Size(size),
          m_Index(0)
    {
    }

    static constexpr bool IsBuildingTypeTree() { return true; }
    // A second block whose fields the object transfers (a script component's managed instance):
    // offsets into it are recorded with the top bit set.
    void SetSecondByteOffsetRange(const void* base, int32_t size)
    {
        m_SecondBase = static_cast<const char*>(base);
        m_SecondSize = size;
    }

    // A basic type sets its own size, while for others the size is the sum of the child nodes
    // added by TransferValueContents. The address of `data` serves only to work out the byte
    // offset.
    template <typename T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0, int = 0)
    {
        BeginTransfer(name, GetSerializeTypeString<T>(), &data, metaFlags);
        if constexpr (SerializableBasic<T>)
            SetByteSize(sizeof(T));
        else
            TransferValueContents(data, *this);
        EndTransfer();
    }
    // The "Base" root around a class's own fields.
    template <typename T> void TransferRoot(T& object, const char* className)
    {
        BeginTransfer("Base", className, &object, 0);
        object.Transfer(*this);
        EndTransfer();
    }
    template <typename T> void TransferBasicData(T&) { SetByteSize(sizeof(T)); }

    // The container itself is never looked at, so an empty one gives the same nodes. `size` and
    // `element` are locals outside the object's memory, hence their nodes get no byte offset.
    template <typename C> void TransferSTLStyleArray(C&, uint32_t metaFlags)
    {
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        typename C::value_type element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }
    template <typename M> void TransferSTLStyleMap(M&, uint32_t metaFlags)
    {
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        // The pair is built from key_type and mapped_type because the value_type of a standard map
        // has a const key.
        std::pair<typename M::key_type, typename M::mapped_type> element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }
    // Locals stand in for the two fields, so the pointer object is not examined and no byte
    // offsets are recorded for them.
    template <typename P> void TransferPPtrContents(P&)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID", kNotEditableMetaFlag);
        Transfer(pathID, "m_PathID", kNotEditableMetaFlag);
    }
    void TransferTypeless(uint32_t*, const char* name, uint32_t metaFlags = 0)
    {
        int32_t size = 0;
        BeginArrayTransfer(name, "TypelessData", size, metaFlags);
        uint8_t element = 0;
        Transfer(element, "data");
        EndArrayTransfer();
        // The array node has just closed and is now the last child of the current node, so it is
        // the one that gets the align bit.
        Align();
    }
    // Raw bytes add nothing to the layout; TransferTypeless has the job of adding the nodes.
    void TransferTypelessData(uint32_t, const void*) {}

    void BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, uint32_t metaFlags);
    void EndArrayTransfer();
    // Like the other setters on m_Current, this is valid only between a begin and its matching
    // end, since m_Current is -1 when no node is open.
    void SetByteSize(int32_t size) { m_Tree->m_Nodes[m_Current].m_ByteSize = size; }
    void SetVersion(int version) { m_Tree->m_Nodes[m_Current].m_Version = static_cast<uint16_t>(version); }
    void Align();
    void AddMetaFlag(uint32_t flags) { m_Tree->m_Nodes[m_Current].m_MetaFlag |= flags; }

  private:
    TypeTree* m_Tree;
    // An index rather than a pointer, because appending nodes can move the array.
    int m_Current;
    const char* m_Base;
    int32_t m_Size;
    const char* m_SecondBase = nullptr;
    int32_t m_SecondSize = 0;
    // Next value for a node's m_Index; nodes whose index is suppressed do not use one up.
    int32_t m_Index;
};

// Builds the current layout of `object` ("Base" root named after `className`).
template <typename T> void GenerateTypeTree(T& object, const char* className, TypeTree& tree, uint32_t flags)
{
    tree.Reset();
    // The range covers sizeof(T) bytes from the object, so fields kept in separately allocated
    // memory get no offset.
    TypeTreeBuilder builder(tree, flags, &object, static_cast<int32_t>(sizeof(T)));
    builder.TransferRoot(object, className);
}
