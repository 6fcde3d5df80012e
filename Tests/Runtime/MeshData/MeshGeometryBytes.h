#pragma once
// Everything a script or the renderer can see of a geometry, as bytes: the layout, the block, the
// bounds, the sub-meshes, the indices and the state bits. Two geometries built different ways are the
// same mesh when these are equal.
#include "Runtime/MeshData/MeshGeometry.h"
#include "Runtime/MeshData/VertexData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> MeshGeometryBytes(const MeshGeometry& mesh)
{
    std::vector<uint8_t> out;
    const auto add = [&out](const void* p, size_t n)
    { out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    const VertexData& data = mesh.GetVertexData();
    const uint32_t counts[4] = {data.GetVertexCount(), data.GetChannelMask(), mesh.GetStateFlags(),
                                static_cast<uint32_t>(mesh.GetSubMeshCount())};
    add(counts, sizeof counts);
    for (int c = 0; c < kShaderChannelCount; ++c)
        add(&data.GetChannel(c), sizeof(ChannelInfo));
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        const StreamInfo& stream = data.GetStream(s);
        const uint32_t fields[3] = {stream.channelMask, stream.offset, stream.stride};
        add(fields, sizeof fields);
    }
    if (data.GetDataPtr() != nullptr)
        add(data.GetDataPtr(), data.GetDataSize());
    add(&mesh.GetLocalAABB(), sizeof(AABB));
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& sub = mesh.GetSubMesh(i);
        add(&sub.localAABB, sizeof(AABB));
        const int32_t fields[5] = {static_cast<int32_t>(sub.firstByte), static_cast<int32_t>(sub.indexCount),
                                   static_cast<int32_t>(sub.topology), static_cast<int32_t>(sub.firstVertex),
                                   static_cast<int32_t>(sub.vertexCount)};
        add(fields, sizeof fields);
    }
    if (mesh.GetIndexCount() > 0)
        add(mesh.GetSharedData().GetIndices(), 2 * mesh.GetIndexCount());
    return out;
}
