/*
 * Feeds two lists of intermediate renderers, the global one and a camera's own, into culling and
 * turns the culling results into visibility events on the renderers. A canvas batch becomes a
 * render node whose custom data is a record in frame memory: the fill takes references, the draw
 * callback reads only the record, and the cleanup callback gives the references back. The marks in
 * g_GlobalSeen join the two halves of the global report, since each camera adds to them and the
 * clear step reads them before it empties list and marks. The order is therefore set lists, cull,
 * report, clear.
 */
#include "Runtime/Cameras/IntermediateRendering.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <new>

namespace
{
// The node's custom data, from the queue's per-frame allocator.
struct CanvasBatchDrawData
{
    // The fill takes one reference on each holder and ReleaseCanvasBatchNode returns it. Either
    // may be null, and then the node draws nothing.
    CanvasGeometryHolder* vertices;
    CanvasGeometryHolder* indices;
    int32_t vertexStride;
    VertexDeclaration* declaration;
    uint32_t subBatchCount;
    // An array of subBatchCount copies in the same frame memory, so the draw never goes back to
    // the renderer.
    CanvasSubBatch* subBatches;
};

// Tries the current block first. If that fails it starts a new block, of the default page size or
// of the request's own size when that is larger, and tries once more. The result can still be
// null, so callers must check it.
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

// Which global renderers a camera found since the list was last cleared, by list index. The
// renderer is kept with the mark: an entry whose renderer differs was replaced and is unseen.
dynamic_array<const BaseRenderer*> g_GlobalSeen{kMemRenderer};

// Visible (ascending indices into the list) become visible; with reportInvisible the others become
// invisible, else the found ones are marked seen.
void ReportListVisibility(const SceneEntry* entries, size_t count, const VisibleIndexList& visible,
                          bool reportInvisible)
{
    // Because the visible indices ascend, one cursor can walk them beside the entries. With
    // visible indices {1, 4} it advances at i = 1 and i = 4, and the other entries count as not
    // found.
    int32_t next = 0;
    for (size_t i = 0; i < count; ++i)
    {
        BaseRenderer* renderer = const_cast<BaseRenderer*>(entries[i].renderer);
        const bool found = next < visible.count && visible.indices[next] == static_cast<int32_t>(i);
        if (found)
            ++next;
        // Tested only after the cursor has moved, so that a found but empty entry does not leave
        // the cursor stuck on its index.
        if (renderer == nullptr)
            continue;
        if (found)
        {
            // Marked even when the renderer is visible already: the end step must know that it was
            // found again this frame.
            if (!reportInvisible)
                g_GlobalSeen[i] = renderer;
            if (!renderer->IsRendererVisible())
                renderer->RendererBecameVisible();
        }
        else if (reportInvisible && renderer->IsRendererVisible())
            renderer->RendererBecameInvisible();
    }
}

// Makes one draw per sub-batch, all from the same vertex and index buffers; only the range and the
// properties change between them.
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
        if (sub.properties != nullptr)
            device.ApplyShaderProperties(sub.properties->properties);
        device.DrawBuffers(data->indices->buffer, &vertexBuffer, &stride, 1, &sub.range, 1, data->declaration);
    }
}

// Returns the references CanvasBatchMainThreadFill took. Pointers are nulled as they are released
// and customData is cleared, so a record is released once. The record's memory belongs to the
// frame allocator and is not freed here.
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

// The parameters receive raw pointers into the lists' arrays, not copies, so the lists must stay
// unchanged until culling has read them.
void SetIntermediateCullLists(CullingParameters& parameters, const IntermediateRendererList& cameraList)
{
    const IntermediateRendererList& global = GetGlobalIntermediateRenderers();
    parameters.rendererLists[kCullListIntermediate] = {global.GetBounds(), global.GetEntries(), global.Size()};
    parameters.rendererLists[kCullListCameraIntermediate] = {cameraList.GetBounds(), cameraList.GetEntries(),
                                                             cameraList.Size()};
}

bool CanvasBatchMainThreadFill(const RenderNodeFillArgs& a)
{
    CanvasBatchIntermediateRenderer* batch = dynamic_cast<CanvasBatchIntermediateRenderer*>(&a.renderer);
    if (batch == nullptr || batch->GetSubBatchCount() == 0)
        return false;
    const uint32_t count = static_cast<uint32_t>(batch->GetSubBatchCount());
    // Both allocations are made before the node is written or a reference is taken, so a failure
    // can return with nothing to undo.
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
        copies[i] = batch->GetSubBatch(static_cast<int>(i));
        // The copied sub-batch shares its block with the renderer; a reference of its own keeps
        // the block alive if the renderer goes before the node.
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

void ReportIntermediateVisibility(const CullResults& results, const IntermediateRendererList& cameraList)
{
    const IntermediateRendererList& global = GetGlobalIntermediateRenderers();
    // The culling parameters still hold the array and count that were culled. Visible indices mean
    // something only for that same array, hence the comparison with the current list.
    const RendererCullList& globalCulled = results.parameters.rendererLists[kCullListIntermediate];
    // Only lists culled from the arrays they still are (a renderer may have cleared one since).
    if (globalCulled.entries == global.GetEntries() && globalCulled.count == global.Size())
    {
        // Marks left by cameras that reported earlier stay valid, while the loop drops those whose
        // entry now holds a different renderer.
        g_GlobalSeen.resize_initialized(global.Size(), nullptr);
        for (size_t i = 0; i < global.Size(); ++i)
            if (g_GlobalSeen[i] != global.GetEntries()[i].renderer)
                g_GlobalSeen[i] = nullptr;
        ReportListVisibility(global.GetEntries(), global.Size(), results.visible[kCullListIntermediate], false);
    }
    // No other camera culls this list, so a miss is final and can be reported as invisible at
    // once.
    const RendererCullList& own = results.parameters.rendererLists[kCullListCameraIntermediate];
    if (own.entries == cameraList.GetEntries() && own.count == cameraList.Size())
        ReportListVisibility(cameraList.GetEntries(), cameraList.Size(), results.visible[kCullListCameraIntermediate],
                             true);
}

// Reads the entries and their marks, so the reports have to come before the list is cleared.
void ClearGlobalIntermediateRenderersStep()
{
    IntermediateRendererList& global = GetGlobalIntermediateRenderers();
    for (size_t i = 0; i < global.Size(); ++i)
    {
        BaseRenderer* renderer = const_cast<BaseRenderer*>(global.GetEntries()[i].renderer);
        // Renderers added after the last report lie beyond the marks and count as unseen.
        const bool seen = i < g_GlobalSeen.size() && g_GlobalSeen[i] == renderer;
        if (renderer != nullptr && !seen && renderer->IsRendererVisible())
            renderer->RendererBecameInvisible();
    }
    // Marks are list indices, so they lose their meaning together with the list.
    g_GlobalSeen.clear();
    ClearGlobalIntermediateRenderers();
}

void ClearIntermediateRenderersEndFrameStep()
{
    if (IsBatchMode())
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->ClearCameraIntermediateRenderers();
    ClearGlobalIntermediateRenderersStep();
}

// Unlike the end-of-frame step, this sends no invisible reports for the global renderers; their
// marks are simply dropped.
void ClearAllIntermediateRenderers()
{
    g_GlobalSeen.clear();
    ClearGlobalIntermediateRenderers();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->ClearCameraIntermediateRenderers();
}
