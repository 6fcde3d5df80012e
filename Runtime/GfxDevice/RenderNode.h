#pragma once
// What the batching and instancing draw steps read of a render node (one per renderer to draw)
// and of a run of items to draw. The render loop owns and fills these; it adds its own fields
// when it lands.
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

class BaseRenderer;
class ShaderPropertySheet;
class SharedMaterialData;
struct MeshBatchData;
struct RenderNode;
struct InstancingLayout;

// Draws one node by itself: (nodes, node index, pass channel mask, sub-mesh index).
typedef void (*RenderNodeDrawCallback)(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex);
// (node index, sub-mesh index): for nodes drawn from their own data the sub-mesh index is the
// material slot the item draws.
struct BatchItem
{
    uint32_t nodeIndex;
    uint32_t subMeshIndex;
};
static_assert(sizeof(BatchItem) == 8, "batch items are two words");

// Draws several nodes that share their geometry source with one pass: (nodes, items, count, pass
// channel mask).
typedef void (*RenderNodeBatchDrawCallback)(const RenderNode* nodes, const BatchItem* items, int count,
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

// Where a position lies among the scene's light probes: the cell found (-1 none) and the weights
// of its three or four probes. A node that uses one fixed probe keeps that probe's index as cell.
struct LightProbeInterpolation
{
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float t = 0.0f; // written by the cell search
    int32_t cell = -1;
};

// One material slot of a renderer's node: one reference on the material's shared data.
struct RenderNodeMaterial
{
    SharedMaterialData* data = nullptr;
    int32_t customRenderQueue = -1; // -1: the shader's queue
};

enum RenderNodeKind : int32_t
{
    kRenderNodeKindRenderer = 0,
    kRenderNodeKindProjector = 1,
};

// RenderNode::batchFlags
enum
{
    kNodeBatchDynamicAllowed = 1 << 0, // the renderer may be batched with others
    kNodeBatchNotStatic = 1 << 1,      // not statically batched (instancing is possible)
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

// What a draw reads comes first (the matrix and the next two 64-byte lines): a sorted pass walks
// nodes in no memory order and fetches only those lines.
struct RenderNode
{
    Matrix4x4f worldMatrix;
    int32_t transformType = 0;
    uint32_t propertyKey = 0;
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
    RenderNodeMaterial* materials = nullptr; // from the queue's allocator
    // Nodes drawn from their own data (command-buffer mesh draws, lines): the batched draw (the data
    // and the cleanup are further down); the renderer's sub-meshes a material slot maps onto.
    RenderNodeBatchDrawCallback batchDrawCallback = nullptr;
    uint32_t batchFlags = 0;
    uint32_t typeTag = 0;
    // Nodes with a draw of their own batch only with nodes of the same kind (non-zero) and key (what
    // their vertices look like, e.g. a particle renderer's stream-list hash).
    uint32_t customDrawKind = 0;
    uint32_t customDrawKey = 0;
    int32_t subMeshStart = 0;
    int32_t subMeshCount = 0;
    void* customData = nullptr;
    RenderNodeCleanupCallback cleanupCallback = nullptr;

    // What the render loops read of a renderer's node (the queue build fills them from the
    // renderer's transform info; other nodes keep the defaults).
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB = AABB::Zero();
    AABB localAABB = AABB::Zero();
    uint32_t sortingValue = 0x80008000u;     // sorting layer (high half) and order, both biased
    uint32_t sortingGroupWord = 0xFFFFF000u; // bits 12-31 the sorting group, all ones none
    Vector4f lightmapST = Vector4f(1, 1, 0, 0);
    Vector4f dynamicLightmapST = Vector4f(1, 1, 0, 0);
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t dynamicLightmapIndex = 0xFFFF;
    int32_t lightProbeHint = -1;
    uint32_t rendererFlags = 0; // the renderer's 24 flag bits (type, shadow mode, probe usages)
    int32_t nodeKind = kRenderNodeKindRenderer;
    uint32_t layer = 0; // projector nodes: their key
    int32_t materialCount = 0;
    float sortFudge = 0.0f;
    uint16_t lightProbeVolumeIndex = 0xFFFF;
    uint16_t canvasOrder = 0;
    int16_t reflectionProbeOverride = -1;
    int16_t reflectionProbeOverrideImportance = 0;
    AABB probeSampleBounds = AABB::Zero();
    LightProbeInterpolation lightProbeData;
    // Preferred over drawCallback when the caller asks for it (a separate flag, never a bit of
    // the sub-mesh word).
    RenderNodeDrawCallback drawWithPropertiesCallback = nullptr;
    int32_t rendererId = 0;
    const BaseRenderer* renderer = nullptr;
};

// A run of items that use one material pass. With an instancing layout the whole run is drawn
// instanced.
struct BatchList
{
    const BatchItem* items = nullptr;
    int count = 0;
    const InstancingLayout* instancing = nullptr;
    bool allowDynamicBatching = true;
    // False: the run continues one already drawn, whose first node's properties were applied then.
    bool applyFirstProperties = true;
};
