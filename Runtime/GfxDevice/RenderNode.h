#pragma once
// What the batching and instancing draw steps read of a render node (one per renderer to draw)
// and of a run of items to draw. The render loop owns and fills these; it adds its own fields
// when it lands.
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

class ShaderPropertySheet;
struct MeshBatchData;
struct RenderNode;
struct InstancingLayout;

// Draws one node by itself: (nodes, node index, pass channel mask, sub-mesh index).
typedef void (*RenderNodeDrawCallback)(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex);
// Draws several nodes that share their geometry source with one pass: (nodes, node indices, count,
// pass channel mask).
typedef void (*RenderNodeBatchDrawCallback)(const RenderNode* nodes, const int* nodeIndices, int count,
                                            uint32_t channelMask);
// Frees what the node's custom data holds when the node is cleared or its queue reset.
typedef void (*RenderNodeCleanupCallback)(RenderNode* nodes, int nodeIndex);

enum
{
    kRendererTypeMask = 0x3F,
    kRendererTypeMesh = 1,          // mesh and skinned data
    kRendererTypeFirstMeshOnly = 9, // this and above: a mesh only
    kRenderNodeReadNormalsFlag = 1 << 1,
    kRenderNodeNeverBatch = 1 << 2,
    kTransformTypeNegativeScale = 1 << 2,
};

// The renderer's data: the mesh it draws, and a sprite renderer's colour and flips.
struct RenderNodeRendererData
{
    const MeshBatchData* mesh = nullptr;
    const void* skinnedData = nullptr;
    float spriteColor[4] = {1, 1, 1, 1};
    uint8_t spriteFlipX = 0;
    uint8_t spriteFlipY = 0;
};

struct RenderNode
{
    Matrix4x4f worldMatrix;
    int32_t transformType = 0;
    ShaderPropertySheet* sharedProperties = nullptr;
    uint32_t propertyLayoutHash = 0; // of sharedProperties when the node was made, 0 without
    float lodFade = 0.0f;
    uint32_t meshID = 0;
    uint16_t rendererType = 0; // low 6 bits
    uint8_t flags = 0;
    uint16_t staticBatchMarker = 0; // non-zero for statically batched nodes
    uint32_t staticBatchID = 0;
    RenderNodeDrawCallback drawCallback = nullptr;
    RenderNodeRendererData rendererData;

    // Nodes drawn from their own data (command-buffer mesh draws, lines): the data, the batched
    // draw and the cleanup; the renderer's sub-meshes a material slot maps onto.
    void* customData = nullptr;
    RenderNodeBatchDrawCallback batchDrawCallback = nullptr;
    RenderNodeCleanupCallback cleanupCallback = nullptr;
    int32_t subMeshStart = 0;
    int32_t subMeshCount = 0;
};

// (node index, sub-mesh index)
struct BatchItem
{
    uint32_t nodeIndex;
    uint32_t subMeshIndex;
};
static_assert(sizeof(BatchItem) == 8, "batch items are two words");

// A run of items that use one material pass. With an instancing layout the whole run is drawn
// instanced.
struct BatchList
{
    const BatchItem* items = nullptr;
    int count = 0;
    const InstancingLayout* instancing = nullptr;
    bool allowDynamicBatching = true;
};
