#pragma once
// Renderers that live for one frame and belong to no game object: the code that wants something
// drawn makes one with a matrix, bounds, a material, a layer and shadow settings and puts it on an
// intermediate-renderer list (the global one, drawn by every camera, or a camera's own); culling,
// the render-node queue and the loops then treat it like a component renderer until the list is
// cleared, which destroys it. Canvas batches are the one kind: pool-allocated renderers that draw
// ranges of a canvas's vertex and index buffers. Lists and renderers are main-thread only; the
// geometry holders and property blocks a node copies are reference counted, so a node may outlive
// its renderer.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <cstdint>

class GfxBuffer;
class VertexDeclaration;

// Renderer type of canvas batches.
constexpr int kRendererTypeCanvasBatch = 9;

class IntermediateRenderer : public BaseRenderer
{
  public:
    explicit IntermediateRenderer(int rendererType) : BaseRenderer(rendererType) {}
    // Clears the visible flag; releases the resource and the custom property block.
    ~IntermediateRenderer() override;

    // A layer outside 0-31 is stored as 0. Shadow casting mode in flag bits 6-7, receive shadows
    // in bit 8, bits 9-11 cleared; world bounds from the local ones; starts visible.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialInstanceID, int layer,
                    int shadowCastingMode, bool receiveShadows);
    // Kept alive (one reference taken) until the renderer dies.
    void SetResource(ThreadSharedObject* resource, MemLabel label);
    // The deleting destructor lists use: renderers made with TARVO_NEW under kMemRenderer; pooled
    // kinds return their block.
    virtual void Delete();

    uint32_t GetLayer() const override { return static_cast<uint32_t>(m_Layer); }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return m_Material; }
    uint32_t GetLayerMask() const { return 1u << (static_cast<uint32_t>(m_Layer) & 31u); }

  protected:
    int32_t m_Material = 0;
    ThreadSharedObject* m_Resource = nullptr;
    MemLabel m_ResourceLabel = kMemRenderer;
    int32_t m_Layer = 0;
};

// A canvas's vertex or index buffer, shared by the canvas, its batch renderers and their nodes.
// The last holder deletes the buffer through the device.
class CanvasGeometryHolder : public ThreadSharedObject
{
  public:
    explicit CanvasGeometryHolder(GfxBuffer* b) : buffer(b) {}
    ~CanvasGeometryHolder() override;
    GfxBuffer* buffer;
};

// The properties a sub-batch applies before its draw, shared by the canvas, its batches and their
// nodes; the count is atomic because nodes are released wherever their queue goes.
class CanvasPropertyBlock : public ThreadSharedObject
{
  public:
    ShaderPropertySheet properties{kMemShader};
};

// One draw of a batch: a range of the canvas buffers and the properties applied before it.
struct CanvasSubBatch
{
    DrawBuffersRange range;
    CanvasPropertyBlock* properties; // one reference held, or null
};

// What a canvas holds to take its geometry back from the batch renderers it made.
class CanvasBatchClient
{
  public:
    virtual void ReleaseCanvasData() = 0;
    virtual CanvasBatchClient* GetClient() = 0;

  protected:
    ~CanvasBatchClient() = default;
};

// The canvas's circular list of live batch renderers, with a sentinel head.
struct CanvasBatchLink
{
    CanvasBatchLink* next = nullptr;
    CanvasBatchLink* previous = nullptr;
    CanvasBatchClient* data = nullptr;
    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};
struct CanvasBatchList
{
    CanvasBatchLink head;
    CanvasBatchList() { head.next = head.previous = &head; }
    CanvasBatchList(const CanvasBatchList&) = delete;
    CanvasBatchList& operator=(const CanvasBatchList&) = delete;
    bool IsEmpty() const { return head.next == &head; }
};

class IntermediateRendererList;

class CanvasBatchIntermediateRenderer final : public IntermediateRenderer, public CanvasBatchClient
{
  public:
    struct CreateArgs
    {
        CanvasBatchList* canvas = nullptr;
        CanvasGeometryHolder* vertices = nullptr;
        VertexDeclaration* declaration = nullptr;
        int32_t vertexStride = 0;
        CanvasGeometryHolder* indices = nullptr;
        Matrix4x4f matrix;
        uint16_t canvasOrder = 0;
        AABB localBounds = AABB::Zero();
        int32_t materialInstanceID = 0;
        int layer = 0;
        int shadowCastingMode = 0;
        bool receiveShadows = false;
    };
    // From the pool, linked first in the canvas's list, one reference on each holder, added to
    // `list` (a camera's, or the global one).
    static CanvasBatchIntermediateRenderer* Create(const CreateArgs& args, IntermediateRendererList& list);
    void Delete() override;

    // One reference taken on the block (may be null).
    void AddSubBatch(const DrawBuffersRange& range, CanvasPropertyBlock* properties);
    int GetSubBatchCount() const { return static_cast<int>(m_SubBatches.size()); }
    const CanvasSubBatch& GetSubBatch(int i) const { return m_SubBatches[static_cast<size_t>(i)]; }
    CanvasGeometryHolder* GetVertexHolder() const { return m_Vertices; }
    CanvasGeometryHolder* GetIndexHolder() const { return m_Indices; }
    VertexDeclaration* GetVertexDeclaration() const { return m_Declaration; }
    int32_t GetVertexStride() const { return m_VertexStride; }
    uint16_t GetCanvasOrder() const { return m_CanvasOrder; }
    const CanvasBatchLink& GetCanvasLink() const { return m_Link; }

    // Drops the sub-batches' blocks and both holders.
    void ReleaseCanvasData() override;
    CanvasBatchClient* GetClient() override { return this; }

  private:
    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;

    CanvasBatchLink m_Link;
    CanvasGeometryHolder* m_Vertices = nullptr;
    CanvasGeometryHolder* m_Indices = nullptr;
    int32_t m_VertexStride = 0;
    VertexDeclaration* m_Declaration = nullptr;
    uint16_t m_CanvasOrder = 0;
    dynamic_array<CanvasSubBatch> m_SubBatches{kMemDynamicArray};
};

// Two parallel arrays: scene entries and their world bounds. Clearing destroys the renderers and
// keeps the storage.
class IntermediateRendererList
{
  public:
    IntermediateRendererList() = default;
    ~IntermediateRendererList() { Clear(0); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // The entry carries the renderer's layer and its shadow casting mode in flag bits 30-31.
    void Add(IntermediateRenderer* renderer);
    // Destroys the renderers from index `from` on, in order, and truncates both arrays there.
    void Clear(size_t from);
    size_t Size() const { return m_Entries.size(); }
    const SceneEntry* GetEntries() const { return m_Entries.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

  private:
    dynamic_array<SceneEntry> m_Entries{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
};

// Drawn by every camera; cleared once a frame after presentation and at engine exit.
IntermediateRendererList& GetGlobalIntermediateRenderers();
// Clears the global list (the frame's end step and the exit notification).
void ClearGlobalIntermediateRenderers();
