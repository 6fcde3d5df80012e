/*
 * Builds and copies the shared mesh record, frees its reduced skins, and cross-checks loaded
 * geometry. FindInvalidMeshData compares ranges and indices with the arrays they point into and
 * stops at the first mismatch, so its message names one problem even when there are several.
 */
#include "Runtime/MeshData/SharedMeshData.h"

SharedMeshData::SharedMeshData(MemLabel label) : subMeshes(label), m_Label(label)
{
    vertexData.SetMemLabel(label);
}

// The copy starts with a reference count of 1, whatever the source's count is. Passing the
// source's own channel mask keeps every channel it has.
SharedMeshData::SharedMeshData(const SharedMeshData& source)
    : ThreadSharedObject(1),
      vertexData(source.vertexData, source.vertexData.GetChannelMask(), source.vertexData.GetMemLabel()),
      indexBuffer(source.indexBuffer), subMeshes(source.subMeshes), bindPoses(source.bindPoses), skin(source.skin),
      skin2(source.skin2), skin1(source.skin1), m_Label(source.m_Label)
{
}

void SharedMeshData::ClearSkinCaches()
{
    skin2.clear_dealloc();
    skin1.clear_dealloc();
}

void BlendShapeData::Clear()
{
    vertices.clear_dealloc();
    shapes.clear_dealloc();
    channels.clear_dealloc();
    fullWeights.clear_dealloc();
}

const char* FindInvalidMeshData(const SharedMeshData& data, const BlendShapeData& shapes)
{
    const uint64_t indexBytes = data.indexBuffer.size();
    const uint32_t vertexCount = data.GetVertexCount();
    if ((indexBytes & 1) != 0)
        return "the index array has an odd byte count";
    for (const SubMesh& sub : data.subMeshes)
    {
        if ((sub.firstByte & 1) != 0)
            return "a sub-mesh starts at an odd byte";
        // Summed in 64 bits: firstByte 0xFFFFFFFE with one index would wrap to 0 in 32 bits and
        // pass.
        if (static_cast<uint64_t>(sub.firstByte) + 2ull * sub.indexCount > indexBytes)
            return "a sub-mesh reaches past the index array";
        if (sub.topology < kMeshTopologyTriangles || sub.topology > kMeshTopologyPoints)
            return "a sub-mesh has an unknown topology";
    }
    const uint16_t* indices = data.GetIndices();
    // Covers the whole index array, including indices that no sub-mesh uses.
    for (size_t i = 0; i < data.GetIndexCount(); ++i)
        if (indices[i] >= vertexCount)
            return "an index is not below the vertex count";
    // An empty skin passes: the mesh is then simply not skinned.
    if (!data.skin.empty() && data.skin.size() != vertexCount)
        return "the skin does not have one record per vertex";
    for (const BlendShapeVertex& v : shapes.vertices)
        if (v.index >= vertexCount)
            return "a blend-shape vertex is not below the vertex count";
    for (const MeshBlendShape& shape : shapes.shapes)
        if (static_cast<uint64_t>(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
            return "a blend shape reaches past the blend-shape vertices";
    // Signs are tested before the casts, because as 64-bit unsigned values a frameIndex of -1 and
    // a frameCount of 1 would sum to 0 and look in range.
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            static_cast<uint64_t>(channel.frameIndex) + static_cast<uint64_t>(channel.frameCount) >
                shapes.shapes.size())
            return "a blend-shape channel reaches past the shapes";
    if (shapes.fullWeights.size() != shapes.shapes.size())
        return "the blend-shape full weights do not match the shapes";
    return nullptr;
}
