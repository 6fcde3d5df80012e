#pragma once
// What drawing reads of a mesh: its sub-meshes, its vertex format, the CPU copies dynamic batching
// transforms, and how to prepare its device buffers for a pass. The mesh code fills these and
// adds its own fields when it lands.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"

#include <cstdint>

class GfxDevice;
class ThreadSharedObject;

struct SubMeshInfo
{
    uint32_t firstByte = 0; // into the 16-bit index buffer
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // Quads and strips: the same sub-mesh as a triangle list.
    uint32_t triangulatedFirstByte = 0;
    uint32_t triangulatedIndexCount = 0;
};

// A mesh's buffers prepared for one pass: index buffer, vertex streams, declaration.
struct PreparedMeshBuffers
{
    MeshBuffers buffers;
    VertexDeclaration* declaration = nullptr;

    bool operator==(const PreparedMeshBuffers& other) const;
};

struct MeshBatchData;
typedef bool (*PrepareMeshBuffersFunc)(const MeshBatchData& mesh, uint32_t channelMask, PreparedMeshBuffers& out);

struct MeshBatchData
{
    const SubMeshInfo* subMeshes = nullptr;
    int subMeshCount = 0;
    uint32_t vertexCount = 0;
    bool hasVertexData = false;
    bool batchable = false; // the vertex format passed IsBatchableVertexFormat
    MeshVertexFormat* vertexFormat = nullptr;
    // CPU copies read by dynamic-batch jobs: the whole index buffer and the vertices in the form
    // TransformVertices reads (per sub-mesh counts and flags are filled in by the batcher).
    const uint16_t* indices = nullptr;
    DynamicBatchMesh batchVertices = {};
    // Kept alive (one reference) while jobs read the copies.
    ThreadSharedObject* sharedVertexData = nullptr;
    MemLabel sharedVertexDataLabel = kMemGeometry;
    PrepareMeshBuffersFunc prepareBuffers = nullptr;

    const SubMeshInfo& GetSubMesh(uint32_t index) const
    {
        return subMeshes[index < static_cast<uint32_t>(subMeshCount) ? index : subMeshCount - 1];
    }
};

// Fills the buffers and the draw range of a sub-mesh (index clamped to the last sub-mesh); false
// when the mesh has no sub-meshes or its buffers cannot be prepared.
bool PrepareMeshBuffers(const MeshBatchData& mesh, uint32_t channelMask, uint32_t subMeshIndex,
                        PreparedMeshBuffers& buffers, DrawBuffersRange& range);
// The draw range of a sub-mesh: strips drawn with tessellation and quads drawn without use their
// triangle-list form.
DrawBuffersRange GetSubMeshDrawRange(const SubMeshInfo& subMesh, bool tessellation);
// One DrawBuffers call with the prepared buffers.
void DrawPreparedMesh(GfxDevice& device, const PreparedMeshBuffers& buffers, const DrawBuffersRange* ranges,
                      int rangeCount);
