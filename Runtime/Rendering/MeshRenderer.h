#pragma once
// The renderer of a MeshFilter's mesh (class 23, renderer type 1). It caches the mesh and an
// optional second mesh whose vertex streams are appended when drawing ("m_AdditionalVertexStreams"),
// links itself into both meshes' user lists, keeps its local bounds equal to the mesh's (or to
// its static batch's sub-meshes) and turns itself into render nodes whose data holds references to
// the meshes' shared records for the frame. Main thread only, except the node-data draw functions.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/Renderer.h"

#include <cstdint>

class GfxDevice;
class LinearFrameAllocator;
class SharedGfxBuffer;
class SharedMeshData;
class SharedMeshRenderingData;

// What a mesh render node draws from: a reference on each shared record (taken when the node is
// made, dropped by Release). `batch` comes first: nodes reach the record through
// RenderNodeRendererData::mesh.
struct MeshRenderNodeData
{
    MeshBatchData batch;
    SharedMeshData* meshData = nullptr;
    SharedMeshData* additionalMeshData = nullptr;
    SharedMeshRenderingData* rendering = nullptr;
    SharedMeshRenderingData* additionalRendering = nullptr;
    int32_t rendererInstanceID = 0;
    SharedGfxBuffer* skinnedVertices = nullptr;         // replaces stream 0
    SharedGfxBuffer* previousSkinnedVertices = nullptr; // read as the normal channel
    bool inFrameMemory = false;                         // carved from a node queue's pages: never freed alone

    // A record from the frame allocator of a node queue build (no heap allocation per node), else
    // from the heap; null when neither can give one.
    static MeshRenderNodeData* Create(LinearFrameAllocator* frame);

    // Holds the mesh's current shared data and fills the batch from it (the mesh is uploaded); the
    // references go through `retains` when given.
    void Acquire(Mesh& mesh, DeferredRetains* retains = nullptr);
    void Release();
    static const MeshRenderNodeData& FromBatch(const MeshBatchData& batch)
    {
        return *reinterpret_cast<const MeshRenderNodeData*>(&batch);
    }
};

// Draw-time buffers and ranges from node data only (never uploads); false when nothing can draw.
bool GetMeshNodeDrawBuffers(const MeshRenderNodeData& data, uint32_t requiredChannels, PreparedMeshBuffers& out,
                            uint32_t flags, bool withPreviousPositions);
bool GetMeshNodeSubMeshDrawParams(const MeshRenderNodeData& data, uint32_t requiredChannels, int subMesh,
                                  PreparedMeshBuffers& buffers, DrawBuffersRange& range, uint32_t flags);
// Frees a mesh node's data (the node queue's clean-up for mesh renderer nodes).
void ReleaseMeshRenderNode(RenderNode* nodes, int nodeIndex);
// A mesh's current drawing data by instance ID (a dirty mesh is uploaded first), null when no mesh
// has the ID: what command buffers draw. The data's `sharedVertexData` holds one reference that
// keeps the data and the mesh's shared records alive; the caller releases it. Main thread.
const MeshBatchData* AcquireMeshDrawData(int32_t meshInstanceID);
// The same data held in `out` for a draw made at once (no heap record, no look-up by ID); the
// caller releases it with out.Release() after the draw. Main thread.
void HoldMeshDrawData(Mesh& mesh, MeshRenderNodeData& out);
// The same for a built-in mesh by its resource name ("icosphere.fbx"); false (nothing held) when
// the built-in resources have no such mesh.
bool HoldBuiltinMeshDrawData(const char* name, MeshRenderNodeData& out);
// A mesh node's draw callback: one sub-mesh with the node's shared properties (mesh and skinned
// renderers).
void DrawMeshNode(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex);

// While one is alive on a thread, DrawMeshNode there reuses the buffers and declaration it last
// prepared when the next node draws the same mesh rendering data (no second mesh, not skinned) with
// the same channels and the device's default streams unchanged: what a run of nodes of one mesh
// would prepare again per node. Held data does not change, so the nodes drawn in the scope must
// outlive it. One thread's, not nested across threads.
class ScopedMeshNodeDrawReuse
{
  public:
    ScopedMeshNodeDrawReuse();
    ~ScopedMeshNodeDrawReuse();
    ScopedMeshNodeDrawReuse(const ScopedMeshNodeDrawReuse&) = delete;
    ScopedMeshNodeDrawReuse& operator=(const ScopedMeshNodeDrawReuse&) = delete;

    // The reuse of the calling thread's innermost scope; null outside any.
    static ScopedMeshNodeDrawReuse* Current();
    // The kept buffers when they serve `data` drawn with `channels` on `device`, else null.
    const PreparedMeshBuffers* Find(const MeshRenderNodeData& data, uint32_t channels, const GfxDevice& device) const;
    // The same for data of `rendering` alone (no second mesh, not skinned).
    const PreparedMeshBuffers* FindRendering(const SharedMeshRenderingData* rendering, uint32_t channels,
                                             const GfxDevice& device) const;
    // Keeps what was just prepared for `data` (nothing when it has a second mesh or is skinned).
    void Keep(const MeshRenderNodeData& data, uint32_t channels, const GfxDevice& device,
              const PreparedMeshBuffers& buffers);
    // The draw range of sub-mesh index `subMesh` of the kept data, kept by the last KeepRange since
    // the buffers were kept; null when another index or none was kept.
    const DrawBuffersRange* FindRange(int subMesh) const
    {
        return m_RangeKept && subMesh == m_RangeSubMesh ? &m_Range : nullptr;
    }
    void KeepRange(int subMesh, const DrawBuffersRange& range)
    {
        m_RangeKept = true;
        m_RangeSubMesh = subMesh;
        m_Range = range;
    }

  private:
    ScopedMeshNodeDrawReuse* m_Outer;
    const SharedMeshRenderingData* m_Rendering = nullptr;
    uint32_t m_Channels = 0;
    uint32_t m_DeviceSerial = 0;
    uint32_t m_DefaultStreams = 0;
    PreparedMeshBuffers m_Buffers;
    bool m_RangeKept = false;
    int m_RangeSubMesh = 0;
    DrawBuffersRange m_Range = {};
};

// The rendering data of a node a render loop may draw itself instead of through the batcher: a
// mesh renderer's node (drawn by DrawMeshNode, no batch draw of its own) of one mesh with
// sub-meshes, no second mesh, not skinned, not statically batched, without per-object properties
// or LOD fade. Null for every other node.
inline const SharedMeshRenderingData* PlainMeshNodeRendering(const RenderNode& node)
{
    if (node.drawCallback != &DrawMeshNode || node.batchDrawCallback != nullptr ||
        (node.rendererType & kRendererTypeMask) != kRendererTypeMesh || node.staticBatchMarker != 0 ||
        node.sharedProperties != nullptr || node.lodFade != 0.0f || node.rendererData.mesh == nullptr ||
        node.rendererData.mesh->subMeshCount <= 0)
        return nullptr;
    const MeshRenderNodeData& data = MeshRenderNodeData::FromBatch(*node.rendererData.mesh);
    return data.additionalRendering == nullptr && data.skinnedVertices == nullptr ? data.rendering : nullptr;
}
// A plain node's world matrix, then its sub-mesh drawn as DrawMeshNode would inside `reuse` (what
// the batched draw of the node alone sends); its mesh record is read only when `rendering` (the
// node's) is not what `reuse` kept.
void DrawPlainMeshNode(GfxDevice& device, const RenderNode& node, const SharedMeshRenderingData* rendering,
                       uint32_t channelMask, int subMeshIndex, ScopedMeshNodeDrawReuse& reuse);

class MeshRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kRendererType = 1;
    explicit MeshRenderer(MemLabel label);
    ~MeshRenderer() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;

    static const char* GetTypeString() { return "MeshRenderer"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    void SetSharedMesh(int32_t meshInstanceID);
    int32_t GetSharedMeshID() const { return m_MeshID; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetAdditionalVertexStreams(int32_t meshInstanceID);
    Mesh* GetAdditionalVertexStreams() const { return m_CachedAdditional; }
    void UpdateMeshReferences();
    void UpdateLocalAABB();
    // The deleted mesh already unlinked the nodes.
    void ForgetDeletedMeshes();

    // Appends a node (uploading a dirty mesh first) and answers its index, -1 without a mesh.
    int AddAsRenderNode(dynamic_array<RenderNode>& nodes);
    // The mesh part of a node: references on the meshes' shared records, the draw callback, the
    // batch flags (the node queue's clean-up releases them through ReleaseMeshRenderNode). False,
    // and nothing taken, without a mesh, or when a mesh needs its upload and `mayUpload` is false
    // (job threads never upload). The record comes from `frame` when given (the node queue's pages),
    // the references through `retains` when given (a fill job's).
    bool FillMeshNodeData(RenderNode& node, bool mayUpload, LinearFrameAllocator* frame = nullptr,
                          DeferredRetains* retains = nullptr);
    int32_t GetStaticBatchMeshID() const;

    static void InitializeClass();

  private:
    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditional = nullptr;
    MeshUserNode m_MeshNode;
    MeshUserNode m_AdditionalNode;
    int32_t m_MeshID = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
