/*
 * Creates, lists and destroys renderers that last one frame, with canvas batches taken from a
 * block pool. A batch belongs to two lists at once: the renderer list owns it and destroys it
 * through Delete, while the canvas's linked list only lets the canvas reach it. The canvas may
 * therefore take its geometry back early, and the emptied renderer stays listed until the clear.
 * Creation has to finish the renderer's setup before adding it, because the list copies its layer,
 * shadow mode and bounds.
 */
#include "Runtime/Rendering/IntermediateRenderer.h"

#include "Runtime/Core/Containers/BlockPool.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <new>

namespace
{
// Batches are made and destroyed for every canvas, camera and frame: blocks, not heap calls.
FixedSizeBlockPool& CanvasBatchPool()
{
    static FixedSizeBlockPool pool(kMemPoolAlloc, false, "CanvasBatchIntermediateRenderer",
                                   static_cast<int>(sizeof(CanvasBatchIntermediateRenderer)), 65536, 16);
    return pool;
}

// Takes the pointer by reference so the caller's member becomes null, which makes a repeated
// release harmless.
void ReleaseHolder(CanvasGeometryHolder*& holder)
{
    if (holder != nullptr)
        holder->Release(kMemGeometry);
    holder = nullptr;
}

IntermediateRendererList* g_GlobalIntermediateRenderers = nullptr;
} // namespace

// ---- IntermediateRenderer ----

IntermediateRenderer::~IntermediateRenderer()
{
    m_TransformInfo.rendererFlags &= ~kRendererVisibleFlag;
    if (m_Resource != nullptr)
        m_Resource->Release(m_ResourceLabel);
    m_Resource = nullptr;
    if (m_TransformInfo.customProperties != nullptr)
        m_TransformInfo.customProperties->Release();
    m_TransformInfo.customProperties = nullptr;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialInstanceID,
                                      int layer, int shadowCastingMode, bool receiveShadows)
{
    m_Material = materialInstanceID;
    // The unsigned cast catches negative layers as well: -1 becomes 4294967295, fails the test and
    // is stored as 0, while 31 is kept.
    m_Layer = static_cast<uint32_t>(layer) < 32u ? layer : 0;
    SetFlagField(kShadowCastingField, kShadowCastingShift, static_cast<uint32_t>(shadowCastingMode));
    SetFlagField(kReceiveShadowsFlag, 8, receiveShadows ? 1u : 0u);
    m_TransformInfo.rendererFlags &= ~(7u << 9);
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = ComputeTransformTypeFromMatrix(matrix);
    m_TransformInfo.localAABB = localBounds;
    // The list copies these world bounds when the renderer is added, so they must be ready by
    // then.
    TransformAABB(localBounds, matrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
}

void IntermediateRenderer::SetResource(ThreadSharedObject* resource, MemLabel label)
{
    // The new resource is retained before the old one is released. If both are the same object
    // with a count of 1, it goes to 2 and back to 1 instead of being destroyed in between.
    if (resource != nullptr)
        resource->Retain();
    // The old resource is released under the label it was set with, so this must come before the
    // label is replaced.
    if (m_Resource != nullptr)
        m_Resource->Release(m_ResourceLabel);
    m_Resource = resource;
    m_ResourceLabel = label;
}

void IntermediateRenderer::Delete()
{
    TARVO_DELETE(this, kMemRenderer);
}

// ---- Canvas geometry ----

CanvasGeometryHolder::~CanvasGeometryHolder()
{
    // Without a device there is nothing to delete the buffer through, so the call is skipped.
    if (buffer != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteBuffer(buffer);
}

void CanvasBatchLink::Unlink()
{
    // A null next means the link is in no list, as for a batch made without a canvas or one
    // already unlinked.
    if (next == nullptr)
        return;
    // The sentinel means both neighbours exist. For the only batch, both are the head, which ends
    // up pointing at itself, the empty state.
    next->previous = previous;
    previous->next = next;
    next = previous = nullptr;
}

// ---- CanvasBatchIntermediateRenderer ----

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : IntermediateRenderer(kRendererTypeCanvasBatch)
{
    m_Link.data = this;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    // Does nothing more if the canvas has already called it, since the holders are null and the
    // sub-batches gone.
    ReleaseCanvasData();
    m_Link.Unlink();
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(const CreateArgs& args,
                                                                         IntermediateRendererList& list)
{
    void* block = CanvasBatchPool().AllocateBlock();
    if (block == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = new (block) CanvasBatchIntermediateRenderer();
    if (args.canvas != nullptr)
    {
        CanvasBatchLink& head = args.canvas->head;
        // The new link reads head.next before the head is changed, and the old first link is
        // patched through it. In an empty list head.next is the head itself, so its previous
        // pointer is set as well.
        renderer->m_Link.next = head.next;
        renderer->m_Link.previous = &head;
        head.next->previous = &renderer->m_Link;
        head.next = &renderer->m_Link;
    }
    renderer->m_CanvasOrder = args.canvasOrder;
    if (args.vertices != nullptr)
        args.vertices->Retain();
    if (args.indices != nullptr)
        args.indices->Retain();
    renderer->m_Vertices = args.vertices;
    renderer->m_Indices = args.indices;
    renderer->m_Declaration = args.declaration;
    renderer->m_VertexStride = args.vertexStride;
    renderer->Initialize(args.matrix, args.localBounds, args.materialInstanceID, args.layer, args.shadowCastingMode,
                         args.receiveShadows);
    list.Add(renderer);
    return renderer;
}

void CanvasBatchIntermediateRenderer::Delete()
{
    // The memory belongs to the pool, so the destructor is called by hand and the block returned,
    // in place of the base class's delete. The object must not be used afterwards.
    this->~CanvasBatchIntermediateRenderer();
    CanvasBatchPool().Deallocate(this);
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, CanvasPropertyBlock* properties)
{
    if (properties != nullptr)
        properties->Retain();
    // Capacity doubles when full: 1, 2, 4, 8, so the fifth sub-batch grows it from 4 to 8.
    if (m_SubBatches.capacity() == m_SubBatches.size())
        m_SubBatches.reserve(m_SubBatches.empty() ? 1 : m_SubBatches.size() * 2);
    m_SubBatches.push_back(CanvasSubBatch{range, properties});
}

void CanvasBatchIntermediateRenderer::ReleaseCanvasData()
{
    // Nodes already filled hold their own references, so they can still draw after this.
    for (CanvasSubBatch& sub : m_SubBatches)
        if (sub.properties != nullptr)
        {
            sub.properties->Release(kMemShader);
            sub.properties = nullptr;
        }
    ReleaseHolder(m_Vertices);
    ReleaseHolder(m_Indices);
    m_SubBatches.clear_dealloc();
}

// ---- Lists ----

void IntermediateRendererList::Add(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    const uint32_t shadows = static_cast<uint32_t>(renderer->GetShadowCastingMode()) & 3u;
    // Only the entries' capacity is tested; both arrays grow together and hold the same count, so
    // one index serves both.
    if (m_Entries.capacity() == m_Entries.size())
    {
        const size_t capacity = m_Entries.empty() ? 1 : m_Entries.size() * 2;
        m_Entries.reserve(capacity);
        m_Bounds.reserve(capacity);
    }
    m_Entries.push_back(SceneEntry{renderer, renderer->GetLayer(), -1, 0, shadows << kSceneEntryShadowCastingShift});
    m_Bounds.push_back(renderer->GetTransformInfo().worldAABB);
}

void IntermediateRendererList::Clear(size_t from)
{
    if (from >= m_Entries.size())
        return;
    // The downcast holds because Add accepts only intermediate renderers. With five entries and
    // from = 3, renderers 3 and 4 are destroyed and 0 to 2 stay.
    for (size_t i = from; i < m_Entries.size(); ++i)
        if (m_Entries[i].renderer != nullptr)
            static_cast<IntermediateRenderer*>(m_Entries[i].renderer)->Delete();
    m_Entries.resize_uninitialized(from);
    m_Bounds.resize_uninitialized(from);
}

IntermediateRendererList& GetGlobalIntermediateRenderers()
{
    // Made on first use and then kept; clearing empties the list but does not delete it.
    if (g_GlobalIntermediateRenderers == nullptr)
        g_GlobalIntermediateRenderers = TARVO_NEW(IntermediateRendererList, kMemRenderer)();
    return *g_GlobalIntermediateRenderers;
}

void ClearGlobalIntermediateRenderers()
{
    if (g_GlobalIntermediateRenderers != nullptr)
        g_GlobalIntermediateRenderers->Clear(0);
}
