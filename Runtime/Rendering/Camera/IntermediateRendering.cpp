/*
 * Hands the global and the per-camera list of one-frame renderers to culling, and turns a canvas
 * batch into a render node that can be drawn without its renderer. The fill copies the sub-batches
 * into frame memory and takes references. The draw callback reads only that copy, and the cleanup
 * callback gives the references back. All three meet in the node's custom data pointer, so nothing
 * else may overwrite it in between.
 */
#include "Runtime/Rendering/Camera/IntermediateRendering.h"

#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Rendering/Camera/SceneCulling.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <new>

namespace
{
// The node's custom data, from the queue's per-frame allocator.
struct CanvasBatchDrawData
{
    CanvasGeometryHolder* vertices;
    CanvasGeometryHolder* indices;
    int32_t vertexStride;
    VertexDeclaration* declaration;
    uint32_t subBatchCount;
    // Array of subBatchCount entries, also in frame memory; each non-null property block in it
    // carries one reference of its own.
    CanvasSubBatch* subBatches;
};

// If the first try fails, the block is reset to the larger of the request and the default page
// size, and the allocation is tried once more. The second try can also return null, so callers
// must check.
void* AllocateFrameBytes(LinearFrameAllocator& allocator, uint32_t size)
{
    void* memory = allocator.Allocate(size);
    if (memory == nullptr)
    {
        allocator.ResetBlock(size > LinearFrameAllocator::kDefaultPageSize ? size
                                                                           : LinearFrameAllocator::kDefaultPageSize);
        memory = allocator.Allocate(size);
    }
    return memory;
}

void DrawCanvasBatchNode(const RenderNode* nodes, int nodeIndex, uint32_t, int)
{
    const CanvasBatchDrawData* data = static_cast<const CanvasBatchDrawData*>(nodes[nodeIndex].customData);
    if (data == nullptr || data->vertices == nullptr || data->indices == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* vertexBuffer = data->vertices->buffer;
    const int stride = data->vertexStride;
    for (uint32_t i = 0; i < data->subBatchCount; ++i)
    {
        const CanvasSubBatch& sub = data->subBatches[i];
        // Properties are applied just before the draw they belong to, so the two calls must stay
        // paired and in sub-batch order.
        if (sub.properties != nullptr)
            device.ApplyShaderProperties(sub.properties->properties);
        device.DrawBuffers(data->indices->buffer, &vertexBuffer, &stride, 1, &sub.range, 1, data->declaration);
    }
}

// Gives back what the fill took: one reference per holder and one per non-null property block.
// Clearing the custom data makes a second call skip these releases.
void ReleaseCanvasBatchNode(RenderNode* nodes, int nodeIndex)
{
    RenderNode& node = nodes[nodeIndex];
    if (CanvasBatchDrawData* data = static_cast<CanvasBatchDrawData*>(node.customData))
    {
        if (data->vertices != nullptr)
            data->vertices->Release(kMemGeometry);
        if (data->indices != nullptr)
            data->indices->Release(kMemGeometry);
        data->vertices = data->indices = nullptr;
        for (uint32_t i = 0; i < data->subBatchCount; ++i)
            if (data->subBatches[i].properties != nullptr)
            {
                data->subBatches[i].properties->Release(kMemShader);
                data->subBatches[i].properties = nullptr;
            }
        node.customData = nullptr;
    }
    BaseRenderer::ReleaseNodeReferences(node);
}
} // namespace

void SetIntermediateCullLists(CullingParameters& parameters, const IntermediateRendererList& cameraList)
{
    const IntermediateRendererList& global = GetGlobalIntermediateRenderers();
    // These are raw pointers into the lists' arrays. An Add that grows a list would leave them
    // dangling, so both lists must stay unchanged while the parameters are in use.
    parameters.rendererLists[kCullListIntermediate] = {global.GetBounds(), global.GetEntries(), global.Size()};
    parameters.rendererLists[kCullListCameraIntermediate] = {cameraList.GetBounds(), cameraList.GetEntries(),
                                                             cameraList.Size()};
}

bool CanvasBatchMainThreadFill(const RenderNodeFillArgs& a)
{
    CanvasBatchIntermediateRenderer* batch = dynamic_cast<CanvasBatchIntermediateRenderer*>(&a.renderer);
    // A batch whose ReleaseCanvasData has already run has no sub-batches left, so it ends here
    // too.
    if (batch == nullptr || batch->GetSubBatchCount() == 0)
        return false;
    const uint32_t count = static_cast<uint32_t>(batch->GetSubBatchCount());
    // Both allocations come before the node is touched or a reference is taken, so a failure can
    // return with nothing to undo.
    void* recordMemory = AllocateFrameBytes(a.allocator, sizeof(CanvasBatchDrawData));
    void* copyMemory =
        recordMemory != nullptr ? AllocateFrameBytes(a.allocator, sizeof(CanvasSubBatch) * count) : nullptr;
    if (copyMemory == nullptr)
        return false;
    a.renderer.FillRenderNode(a.node, a.lodFade, 0);
    a.renderer.FillMaterials(a.allocator, a.node);
    CanvasSubBatch* copies = static_cast<CanvasSubBatch*>(copyMemory);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The copy shares the block pointer with the renderer, which drops its own reference when
        // its list is cleared. The extra one keeps the block alive until the node is released.
        copies[i] = batch->GetSubBatch(static_cast<int>(i));
        if (copies[i].properties != nullptr)
            copies[i].properties->Retain();
    }
    CanvasBatchDrawData* data = new (recordMemory) CanvasBatchDrawData{batch->GetVertexHolder(),
                                                                       batch->GetIndexHolder(),
                                                                       batch->GetVertexStride(),
                                                                       batch->GetVertexDeclaration(),
                                                                       count,
                                                                       copies};
    if (data->vertices != nullptr)
        data->vertices->Retain();
    if (data->indices != nullptr)
        data->indices->Retain();
    a.node.customData = data;
    a.node.canvasOrder = batch->GetCanvasOrder();
    a.node.drawCallback = &DrawCanvasBatchNode;
    a.node.cleanupCallback = &ReleaseCanvasBatchNode;
    // Drawn one by one from their own buffers: never merged with mesh batches.
    a.node.batchFlags = 0;
    return true;
}

void ClearGlobalIntermediateRenderersStep()
{
    ClearGlobalIntermediateRenderers();
}
