#pragma once
// The batching draw step: a run of render nodes that share a material pass is drawn with as few
// draws as possible. Neighbouring nodes of one static batch become one DrawBuffers call; small
// meshes are transformed on job threads into one dynamic-vertex-buffer chunk; everything else is
// drawn by its node's own callback. Runs on the thread that records rendering.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;
class Matrix4x4f;
class MeshVertexFormat;
struct BatchItem;
struct BatchList;
struct MeshBatchData;
struct PreparedMeshBuffers;
struct RenderNode;

enum
{
    kStaticBatchMaxIndices = 0xC000,
    kDynamicBatchMaxIndices = 32000,
    kDynamicBatchMaxBatchVertices = 0xFFFF,
    kDynamicBatchMaxMeshesPerJob = 64,
    kDynamicBatchMaxJobs = 88,
};

void DrawBatchedNodes(GfxDevice& device, const RenderNode* nodes, const BatchList& list, uint32_t channelMask);

bool CanDynamicBatchMesh(const MeshBatchData& mesh, uint32_t channelMask, uint32_t vertexCount);
// Channels 2 to 6 that the mask requests have the reference's format and dimension.
bool SameChannelFormats(const MeshBatchData& mesh, uint32_t channelMask, const MeshVertexFormat& reference);

void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& matrix, const RenderNode* nodes,
                     const PreparedMeshBuffers& buffers, const BatchItem* items, int count, uint32_t channelMask);
// The run's meshes all have `format`'s channel formats; channelsPresent = what they have of the mask.
void DrawDynamicBatch(GfxDevice& device, const RenderNode* nodes, const BatchItem* items, int count,
                      uint32_t channelMask, uint32_t channelsPresent, const MeshVertexFormat& format,
                      GfxPrimitiveType topology);
