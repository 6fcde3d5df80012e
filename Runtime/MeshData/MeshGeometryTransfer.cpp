// The stored mesh (version 8) after its name, under every transfer kind. A compressed mesh keeps
// its geometry in "m_CompressedMesh" and writes empty plain fields; readers check the geometry
// they end up with before anything uses it.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/MeshData/CompressedMesh.h"
#include "Runtime/MeshData/MeshGeometry.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
// Passed with each field that TransferGeometry transfers itself; the fields inside the nested
// records below go without it.
constexpr uint32_t kTopLevel = kNotEditableMetaFlag;

// Tells whether the index and vertex bytes just read still have to be reversed by hand. For the
// swapped reader the type alone settles it; the version-tolerant reader handles both orders and
// goes by kSwapEndianess at run time. The other kinds get false, and writing has its own switch,
// writeSwapped.
template <class TF> bool ReadsOtherByteOrder(TF& transfer)
{
    if constexpr (std::is_same_v<TF, SwappedBinaryStreamReader>)
        return true;
    else if constexpr (TF::IsVersionTolerant())
        return (transfer.GetFlags() & kSwapEndianess) != 0;
    else
        return false;
}

// The per-channel arrays of meshes stored by version 5 and older.
struct OldMeshChannels
{
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv = dynamic_array<Vector2f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv1 = dynamic_array<Vector2f>(kMemTempAlloc);
    dynamic_array<Vector4f> tangents = dynamic_array<Vector4f>(kMemTempAlloc);
    dynamic_array<Vector3f> normals = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors = dynamic_array<ColorRGBA32>(kMemTempAlloc);

    // An array counts as present once it has one element, whatever its length. Positions and uv
    // alone give the bits kShaderChannelVertex and kShaderChannelTexCoord0, so the resize is not
    // asked for the four other channels.
    uint32_t ChannelMask() const
    {
        uint32_t mask = 0;
        mask |= vertices.empty() ? 0 : 1u << kShaderChannelVertex;
        mask |= normals.empty() ? 0 : 1u << kShaderChannelNormal;
        mask |= tangents.empty() ? 0 : 1u << kShaderChannelTangent;
        mask |= uv.empty() ? 0 : 1u << kShaderChannelTexCoord0;
        mask |= uv1.empty() ? 0 : 1u << kShaderChannelTexCoord1;
        mask |= colors.empty() ? 0 : 1u << kShaderChannelColor;
        return mask;
    }
};

// Scatters one packed array into its channel of the vertex block, moving by the block's stride and
// not by sizeof(T). The shorter side sets the count: with 100 vertices and 80 normals, vertices 80
// to 99 are not touched. A null channel pointer copies nothing. Elements are copied raw, so T must
// match the channel's stored format.
template <typename T> void CopyOldChannel(VertexData& data, int channel, const dynamic_array<T>& values)
{
    uint32_t stride = 0;
    uint8_t* out = data.GetChannelDataPointer(channel, 0, stride);
    const size_t count = std::min<size_t>(values.size(), data.GetVertexCount());
    for (size_t i = 0; i < count && out != nullptr; ++i, out += stride)
        std::memcpy(out, &values[i], sizeof(T));
}
} // namespace

// For the plain streams the order of these calls is the stored layout, so moving or adding a field
// changes how existing data is read.
template <class TF> void SubMesh::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    // Version 1 data describes the topology by a strip flag. This has to follow the transfer of
    // topology so that the value derived here is the one that stays; a flag that is not found
    // keeps its 0 and gives plain triangles.
    if (transfer.IsOldVersion(1))
    {
        uint32_t isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = isTriStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
    }
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}

template <class TF> void BlendShapeVertex::Transfer(TF& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}

template <class TF> void MeshBlendShape::Transfer(TF& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // The flags above may end off the alignment boundary; this puts the next shape of the array
    // back on it.
    transfer.Align();
}

template <class TF> void MeshBlendShapeChannel::Transfer(TF& transfer)
{
    transfer.Transfer(name, "name");
    // The name can have any length, so the hash after it needs realigning.
    transfer.Align();
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

// Four flat arrays that refer to each other by index. A channel with frameIndex 2 and frameCount 3
// owns entries 2 to 4 of both shapes and fullWeights, and each shape owns a run of vertices, so
// the arrays must stay in step.
template <class TF> void BlendShapeData::Transfer(TF& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

// One body serves writing, reading and type tree building, so the sequence of fields must be the
// same on each path; the branches choose which object is transferred, not whether a field is. The
// old vertex layout is the one exception. For the remapper the else branch is discarded at compile
// time.
template <class TF> void MeshGeometry::TransferGeometry(TF& transfer)
{
    // References: none to visit.
    if constexpr (TF::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(8);
        // Needed even for writing: the colour order and, for a swapped writer, the index and
        // vertex bytes are changed in place below, which other users of shared data must not see.
        UnshareMeshData();
        const bool deviceColorOrder = (m_StateFlags & kMeshDeviceColorOrder) != 0;
        RestoreCanonicalColorOrder(true);
        SharedMeshData& data = *m_Shared;

        transfer.Transfer(data.subMeshes, "m_SubMeshes", kTopLevel);
        transfer.Transfer(m_Shapes, "m_Shapes", kTopLevel);
        transfer.Transfer(data.bindPoses, "m_BindPose", kTopLevel);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kTopLevel);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kTopLevel);
        // Must come before the geometry: when reading, the choice between plain and compressed
        // below depends on the value that has just arrived here.
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kTopLevel);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kTopLevel);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kTopLevel);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kTopLevel);
        transfer.Align();

        // A compressed mesh keeps its geometry in the compressed record; the plain fields are
        // empty temporaries then (whatever a reader finds there is dropped). Copies within the
        // engine (kDontTransferComponentGameObject) keep the full data.
        const bool plain = m_MeshCompression == 0 || (transfer.GetFlags() & kDontTransferComponentGameObject) != 0 ||
                           TF::IsBuildingTypeTree();
        // Stand in for the mesh's own arrays when it is compressed, so that the fields are still
        // transferred in their places while the real geometry is neither written nor overwritten.
        dynamic_array<uint8_t, 16> emptyIndices(kMemTempAlloc);
        dynamic_array<BoneInfluence, 16> emptySkin(kMemTempAlloc);
        VertexData emptyVertices;
        // The indices and the vertex block are stored as bytes, which a writer of the other byte
        // order does not reverse: they are written swapped here (the data is this mesh's own
        // after the unsharing above) and swapped back after, as the reader swaps them.
        bool writeSwapped = false;
        if constexpr (TF::IsWriting())
            writeSwapped = plain && (transfer.GetFlags() & kSwapEndianess) != 0;
        if (writeSwapped)
        {
            SwapIndexBytes();
            data.vertexData.SwapEndianess();
        }
        transfer.Transfer(plain ? data.indexBuffer : emptyIndices, "m_IndexBuffer", kTopLevel);
        transfer.Align();
        if constexpr (TF::IsReading())
        {
            // The reader took the indices as bytes and left their order alone. Without this, a
            // 16-bit index 1 from the other byte order would be used as 256.
            if (plain && ReadsOtherByteOrder(transfer))
                SwapIndexBytes();
        }
        transfer.Transfer(plain ? data.skin : emptySkin, "m_Skin", kTopLevel);

        // Only the version-tolerant reader can meet older data; for the other kinds this stays
        // false and m_VertexData is used.
        bool oldLayout = false;
        if constexpr (TF::IsVersionTolerant())
            oldLayout = transfer.IsVersionSmallerOrEqual(5);
        if (oldLayout)
        {
            OldMeshChannels old;
            transfer.Transfer(old.vertices, "m_Vertices", kTopLevel);
            transfer.Transfer(old.uv, "m_UV", kTopLevel);
            transfer.Transfer(old.uv1, "m_UV1", kTopLevel);
            transfer.Transfer(old.tangents, "m_Tangents", kTopLevel);
            transfer.Transfer(old.normals, "m_Normals", kTopLevel);
            transfer.Transfer(old.colors, "m_Colors", kTopLevel);
            // The old arrays of a compressed mesh are read and then dropped, like its other plain
            // fields.
            if (plain)
            {
                const uint32_t mask = old.ChannelMask();
                // The positions alone decide the vertex count. Other channels that are longer are
                // cut to it by CopyOldChannel.
                const uint32_t count =
                    static_cast<uint32_t>(std::min<size_t>(old.vertices.size(), kMeshMaxVertexCount));
                // A block that already has this count and these channels is kept and filled again.
                if (count != GetVertexCount() || mask != GetChannelMask())
                    ResizeVertices(count, mask, 0, kDefaultVertexChannelsLayout, GetStreamLayout());
                VertexData& vertices = data.vertexData;
                CopyOldChannel(vertices, kShaderChannelVertex, old.vertices);
                CopyOldChannel(vertices, kShaderChannelNormal, old.normals);
                CopyOldChannel(vertices, kShaderChannelTangent, old.tangents);
                CopyOldChannel(vertices, kShaderChannelTexCoord0, old.uv);
                CopyOldChannel(vertices, kShaderChannelTexCoord1, old.uv1);
                CopyOldChannel(vertices, kShaderChannelColor, old.colors);
            }
        }
        else
        {
            transfer.Transfer(plain ? data.vertexData : emptyVertices, "m_VertexData", kTopLevel);
            if constexpr (TF::IsReading())
            {
                if (plain && ReadsOtherByteOrder(transfer))
                    data.vertexData.SwapEndianess();
            }
        }
        transfer.Align();
        // Swapping a second time returns the mesh in memory to native order. It must come before
        // CompressMesh or any other use of the data, and under the same condition as the first
        // swap.
        if (writeSwapped)
        {
            SwapIndexBytes();
            data.vertexData.SwapEndianess();
        }

        CompressedMesh compressed;
        if constexpr (TF::IsWriting())
        {
            // Works from the mesh's full arrays, which are still intact because only the empty
            // temporaries were transferred above. A plain mesh writes the record empty.
            if (!plain)
                CompressMesh(compressed, data, m_MeshCompression);
        }
        transfer.Transfer(compressed, "m_CompressedMesh", kTopLevel);
        if constexpr (TF::IsReading())
        {
            // The tolerant reader decodes only a record the stored data holds.
            if (!plain && (!TF::IsVersionTolerant() || !compressed.IsEmpty()))
                Decompress(compressed);
        }
        if (deviceColorOrder)
            m_StateFlags |= kMeshDeviceColorOrder;

        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kTopLevel);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kTopLevel);
        // Baked collision meshes are handed to the owner as read (it makes kit meshes of them);
        // writers always store both empty: the physics module cooks on demand.
        dynamic_array<uint8_t> bakedConvex(kMemTempAlloc);
        dynamic_array<uint8_t> bakedTriangle(kMemTempAlloc);
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kTopLevel);
        transfer.Align();
        transfer.Transfer(bakedTriangle, "m_BakedTriangleCollisionMesh", kTopLevel);
        transfer.Align();

        if constexpr (TF::IsReading())
        {
            // What was derived from the previous geometry no longer holds: both buffers are marked
            // dirty, and the bone limit, bone bounds and collision state are reset before the new
            // data is checked.
            m_StateFlags |= kMeshVertexDataDirty | kMeshIndexDataDirty;
            m_MaxBoneIndex = -1;
            m_BoneBounds.clear();
            m_CollisionDirty = true;
            // Baked meshes of data that failed its checks would describe geometry the mesh no
            // longer has.
            const bool valid = CheckLoadedGeometry();
            // The owner is called in both cases; after a failed check it gets two empty arrays.
            CollisionGeometryLoaded(valid ? bakedConvex : dynamic_array<uint8_t>(kMemTempAlloc),
                                    valid ? bakedTriangle : dynamic_array<uint8_t>(kMemTempAlloc));
        }
    }
}

// The template bodies exist only in this source file, so a transfer kind used elsewhere must be
// listed here or the program will not link.
template void MeshGeometry::TransferGeometry(BinaryStreamWriter&);
template void MeshGeometry::TransferGeometry(BinaryStreamReader&);
template void MeshGeometry::TransferGeometry(SwappedBinaryStreamReader&);
template void MeshGeometry::TransferGeometry(TypeTreeBuilder&);
template void MeshGeometry::TransferGeometry(VersionTolerantReader&);
template void MeshGeometry::TransferGeometry(PPtrRemapper&);
template void SubMesh::Transfer(BinaryStreamWriter&);
template void SubMesh::Transfer(BinaryStreamReader&);
template void SubMesh::Transfer(SwappedBinaryStreamReader&);
template void SubMesh::Transfer(TypeTreeBuilder&);
template void SubMesh::Transfer(VersionTolerantReader&);
template void SubMesh::Transfer(PPtrRemapper&);
// A fixed-layout record read from outside this file (a sprite's sub-meshes) takes the span readers.
template void SubMesh::Transfer(SpanReader<false>&);
template void SubMesh::Transfer(SpanReader<true>&);
