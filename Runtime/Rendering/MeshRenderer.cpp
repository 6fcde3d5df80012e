/*
 * Links a renderer to its mesh and optional second mesh, and turns that state into draw records
 * that outlive later changes to the meshes. On the object side, UpdateMeshReferences resolves IDs,
 * joins the meshes' user lists and refreshes the bounds, and mesh messages then keep those bounds
 * current. On the drawing side, FillMeshNodeData uploads if allowed, takes references and sets the
 * callback; DrawMeshNode later reads that record, and ReleaseMeshRenderNode drops it. A
 * thread-local reuse scope lets neighbouring nodes of one mesh share prepared buffers. Uploading
 * must come before the references are taken, and releasing after the last draw.
 */
#include "Runtime/Rendering/MeshRenderer.h"

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Rendering/RendererUpdateManager.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>

// FromBatch turns a batch pointer into a record pointer with a plain cast. That holds only while
// the struct is standard layout and `batch` sits at offset 0, so a virtual method or a member
// placed before it must fail to compile.
static_assert(std::is_standard_layout_v<MeshRenderNodeData> && offsetof(MeshRenderNodeData, batch) == 0,
              "nodes reach their data through its batch record");

namespace
{
constexpr uint32_t kNormalChannelBit = 1u << kShaderChannelNormal;

MeshRenderer& AsMeshRenderer(void* receiver)
{
    // The cast goes through Component first because a void pointer may only be cast back to the
    // type it was made from; the second cast then steps down to the renderer.
    return *static_cast<MeshRenderer*>(static_cast<Component*>(receiver));
}

void OnMeshModified(void* receiver, int, MessageData&)
{
    // Serves both the mesh and the bounds messages: the cached pointer is still right, only the
    // box derived from it may have changed.
    AsMeshRenderer(receiver).UpdateLocalAABB();
}

void OnMeshDeleted(void* receiver, int, MessageData&)
{
    // The cached pointers must be dropped here, since UpdateLocalAABB and FillMeshNodeData
    // dereference them without asking whether the mesh still exists.
    AsMeshRenderer(receiver).ForgetDeletedMeshes();
}

// The previous frame's positions, read as the normal channel.
StaticVertexFormat g_PreviousPositionsFormat = {0, nullptr};
// The initialiser runs for its side effect, registering the format during static initialisation,
// ahead of the draws that read `format` in GetMeshNodeDrawBuffers.
const bool g_PreviousPositionsRegistered = RegisterStaticVertexFormat(g_PreviousPositionsFormat, kNormalChannelBit);

// Drops one reference and clears the pointer, so releasing the same record twice does nothing the
// second time. The label is read from the object before the call, as the object may be gone after
// it.
template <typename T> void ReleaseShared(T*& record)
{
    if (record != nullptr)
        record->Release(record->GetMemLabel());
    record = nullptr;
}

bool PrepareMeshNodeBuffers(const MeshBatchData& batch, uint32_t channelMask, PreparedMeshBuffers& out)
{
    // Flags of 0 ask for the complete set: index buffer, default streams and declaration. The
    // batch must be the one inside a MeshRenderNodeData, because FromBatch reads the fields behind
    // it.
    return GetMeshNodeDrawBuffers(MeshRenderNodeData::FromBatch(batch), channelMask, out, 0, false);
}

// A mesh's drawing data held for a command buffer: the reference count is the data's own.
struct HeldMeshDrawData final : ThreadSharedObject
{
    MeshRenderNodeData data;
    // Runs when the last reference on the holder goes, and hands back the references on the mesh's
    // shared records with it.
    ~HeldMeshDrawData() override { data.Release(); }
};

// The CPU vertices dynamic batching transforms: only a mesh whose channels all sit in stream 0,
// position first as three floats, colours and texture coordinates after the normal and tangent.
void FillDynamicBatchSource(MeshRenderNodeData& data)
{
    // Each early return leaves the batch as it was, so a mesh with an unsuitable layout is still
    // drawn, just without a source for dynamic batching.
    MeshBatchData& batch = data.batch;
    const VertexData& vertices = data.meshData->vertexData;
    const uint32_t channels = vertices.GetChannelMask();
    const StreamInfo& stream = vertices.GetStream(0);
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
    // Comparing the stream's mask with the whole channel mask proves that no channel lives in
    // another stream. The position test matters because the source stores no position offset: it
    // is taken to be 0.
    if (vertices.GetDataPtr() == nullptr || stream.channelMask != channels || !position.IsValid() ||
        position.offset != 0 || position.format != kChannelFormatFloat || position.dimension != 3 ||
        batch.vertexFormat == nullptr)
        return;
    // A missing channel answers -1, which also passes the order test below, so a mesh without
    // normals or tangents is accepted.
    auto offsetOf = [&](int channel)
    { return vertices.GetChannel(channel).IsValid() ? static_cast<int>(vertices.GetChannel(channel).offset) : -1; };
    // Starts at the stride, meaning no extra bytes, and moves down to the lowest colour or texture
    // coordinate offset.
    int firstExtra = stream.stride;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        if (vertices.GetChannel(c).IsValid())
            firstExtra = std::min(firstExtra, offsetOf(c));
    // Bytes from firstExtra to the end of the vertex are described as one block, so a normal or
    // tangent inside that block would be mistaken for extra data.
    if (offsetOf(kShaderChannelNormal) >= firstExtra || offsetOf(kShaderChannelTangent) >= firstExtra)
        return;
    DynamicBatchMesh& source = batch.batchVertices;
    source.vertices = vertices.GetDataPtr() + stream.offset;
    source.stride = stream.stride;
    source.normalOffset = offsetOf(kShaderChannelNormal);
    source.tangentOffset = offsetOf(kShaderChannelTangent);
    // With position at 0, normal at 12, colour at 24, one texture coordinate at 28 and a stride of
    // 36, firstExtra is 24 and extraBytes is 12.
    const uint32_t extraBytes = static_cast<uint32_t>(stream.stride - firstExtra);
    source.extra = extraBytes > 0 ? source.vertices + firstExtra : nullptr;
    // Packs two sizes into one value: extra bytes in the high 32 bits, stride in the low 32. The
    // example above gives 12 high and 36 low.
    source.extraLayout = (static_cast<uint64_t>(extraBytes) << 32) | stream.stride;
    batch.batchable = IsBatchableVertexFormat(batch.vertexFormat->GetLayout());
    // No reference is added here: the pointer is borrowed from the node's own `meshData` and is
    // good until the node is released. In AcquireMeshDrawData the same field carries an owned
    // reference instead.
    batch.sharedVertexData = data.meshData;
    batch.sharedVertexDataLabel = data.meshData->GetMemLabel();
}

// The sub-mesh's range (an index past the end draws the last one) of data that has sub-meshes.
DrawBuffersRange SubMeshDrawRange(const MeshRenderNodeData& data, int subMesh)
{
    // The list must not be empty, or size() - 1 wraps to a huge index.
    // GetMeshNodeSubMeshDrawParams checks this, and buffers are kept for reuse only after it
    // succeeded.
    const size_t last = data.rendering->subMeshes.size() - 1;
    // With three sub-meshes, index 5 draws sub-mesh 2 and index -1 draws sub-mesh 0.
    const size_t index = subMesh < 0 ? 0 : std::min<size_t>(static_cast<size_t>(subMesh), last);
    // No hull or domain stage exists on these devices: never tessellated.
    return GetSubMeshDrawRange(data.rendering->subMeshes[index], false);
}
} // namespace

namespace
{
void DrawMeshNodeData(GfxDevice& device, const MeshRenderNodeData& data, uint32_t channelMask, int subMeshIndex,
                      ScopedMeshNodeDrawReuse* reuse)
{
    // Three steps of a run of nodes: the first prepares and keeps buffers, the second finds them
    // but has no range and keeps one, and from the third on both are found while the sub-mesh
    // index stays the same.
    if (const PreparedMeshBuffers* kept = reuse != nullptr ? reuse->Find(data, channelMask, device) : nullptr)
    {
        // Neighbours of one mesh mostly draw one sub-mesh of it.
        const DrawBuffersRange* range = reuse->FindRange(subMeshIndex);
        if (range == nullptr)
        {
            reuse->KeepRange(subMeshIndex, SubMeshDrawRange(data, subMeshIndex));
            // The lookup now succeeds because KeepRange stored this very index; the pointer refers
            // to the scope's own copy.
            range = reuse->FindRange(subMeshIndex);
        }
        DrawPreparedMesh(device, *kept, range, 1);
        return;
    }
    PreparedMeshBuffers buffers;
    DrawBuffersRange range;
    if (GetMeshNodeSubMeshDrawParams(data, channelMask, subMeshIndex, buffers, range, 0))
    {
        // Kept only after a successful preparation, so a later hit can draw without repeating the
        // checks for empty data.
        if (reuse != nullptr)
            reuse->Keep(data, channelMask, device, buffers);
        DrawPreparedMesh(device, buffers, &range, 1);
    }
}
} // namespace

void DrawMeshNode(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex)
{
    // The world matrix is not set here, unlike in DrawPlainMeshNode; the caller has to have set
    // it.
    const RenderNode& node = nodes[nodeIndex];
    if (node.rendererData.mesh == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The properties have to reach the device before the draw that reads them.
    if (node.sharedProperties != nullptr)
        device.ApplySharedShaderProperties(node.sharedProperties);
    DrawMeshNodeData(device, MeshRenderNodeData::FromBatch(*node.rendererData.mesh), channelMask, subMeshIndex,
                     ScopedMeshNodeDrawReuse::Current());
}

void DrawPlainMeshNode(GfxDevice& device, const RenderNode& node, const SharedMeshRenderingData* rendering,
                       uint32_t channelMask, int subMeshIndex, ScopedMeshNodeDrawReuse& reuse)
{
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (const PreparedMeshBuffers* kept = reuse.FindRendering(rendering, channelMask, device))
    {
        // Both buffers and range must be kept to draw without touching the node's mesh record. If
        // only the range is missing, the general path below computes and keeps it for the next
        // node.
        if (const DrawBuffersRange* range = reuse.FindRange(subMeshIndex))
        {
            DrawPreparedMesh(device, *kept, range, 1);
            return;
        }
    }
    DrawMeshNodeData(device, MeshRenderNodeData::FromBatch(*node.rendererData.mesh), channelMask, subMeshIndex, &reuse);
}

namespace
{
// One pointer per thread, so threads drawing at the same time never see each other's kept buffers.
thread_local ScopedMeshNodeDrawReuse* t_MeshNodeDrawReuse = nullptr;
} // namespace

// Remembers the scope that was current and takes its place; the destructor puts it back. Scopes on
// a thread must therefore end in the reverse order of their creation, as local variables do.
ScopedMeshNodeDrawReuse::ScopedMeshNodeDrawReuse() : m_Outer(t_MeshNodeDrawReuse)
{
    t_MeshNodeDrawReuse = this;
}

ScopedMeshNodeDrawReuse::~ScopedMeshNodeDrawReuse()
{
    t_MeshNodeDrawReuse = m_Outer;
}

ScopedMeshNodeDrawReuse* ScopedMeshNodeDrawReuse::Current()
{
    return t_MeshNodeDrawReuse;
}

const PreparedMeshBuffers* ScopedMeshNodeDrawReuse::Find(const MeshRenderNodeData& data, uint32_t channels,
                                                         const GfxDevice& device) const
{
    // A second mesh or skinned vertices put other buffers in the streams, so the rendering pointer
    // alone would no longer identify what was prepared.
    return data.additionalRendering == nullptr && data.skinnedVertices == nullptr
               ? FindRendering(data.rendering, channels, device)
               : nullptr;
}

const PreparedMeshBuffers* ScopedMeshNodeDrawReuse::FindRendering(const SharedMeshRenderingData* rendering,
                                                                  uint32_t channels, const GfxDevice& device) const
{
    // A null kept pointer means nothing reusable, so it must be ruled out before comparing. The
    // serial and the generation matter because prepared buffers may contain the device's default
    // streams, which go stale when either changes.
    return m_Rendering != nullptr && rendering == m_Rendering && channels == m_Channels &&
                   device.GetDeviceSerial() == m_DeviceSerial &&
                   device.GetDefaultVertexBufferGeneration() == m_DefaultStreams
               ? &m_Buffers
               : nullptr;
}

void ScopedMeshNodeDrawReuse::Keep(const MeshRenderNodeData& data, uint32_t channels, const GfxDevice& device,
                                   const PreparedMeshBuffers& buffers)
{
    const bool plain = data.additionalRendering == nullptr && data.skinnedVertices == nullptr;
    // Data that is not plain stores null, which also makes the previous entry unfindable now that
    // its buffers are overwritten.
    m_Rendering = plain ? data.rendering : nullptr;
    m_Channels = channels;
    m_DeviceSerial = device.GetDeviceSerial();
    m_DefaultStreams = device.GetDefaultVertexBufferGeneration();
    m_Buffers = buffers;
    // A range belongs to the sub-meshes of the previous data; the same index in another mesh would
    // otherwise draw the wrong part.
    m_RangeKept = false;
}

// ---- Node data ----

void MeshRenderNodeData::Acquire(Mesh& mesh, DeferredRetains* retains)
{
    // The pointers are overwritten without a release, so the record has to be new or already
    // released.
    meshData = retains != nullptr ? mesh.AcquireSharedMeshData(*retains) : mesh.AcquireSharedMeshData();
    rendering = retains != nullptr ? mesh.AcquireRenderingData(*retains) : mesh.AcquireRenderingData();
    // Points into the rendering record's own array, valid only as long as the reference taken
    // above is held.
    batch.subMeshes = rendering->subMeshes.data();
    batch.subMeshCount = static_cast<int>(rendering->subMeshes.size());
    batch.vertexCount = rendering->vertexCount;
    batch.hasVertexData = meshData->GetVertexCount() > 0;
    batch.vertexFormat = rendering->vertexFormat;
}

void MeshRenderNodeData::Release()
{
    ReleaseShared(meshData);
    ReleaseShared(additionalMeshData);
    ReleaseShared(rendering);
    ReleaseShared(additionalRendering);
    // Skinned buffers are released with a fixed label, not one read from the object as above. Both
    // pointers are cleared afterwards, so a second Release is harmless.
    if (skinnedVertices != nullptr)
        skinnedVertices->Release(kMemGeometry);
    if (previousSkinnedVertices != nullptr)
        previousSkinnedVertices->Release(kMemGeometry);
    skinnedVertices = previousSkinnedVertices = nullptr;
}

const MeshBatchData* AcquireMeshDrawData(int32_t meshInstanceID)
{
    Mesh* mesh = PPtr<Mesh>(meshInstanceID);
    if (mesh == nullptr)
        return nullptr;
    HeldMeshDrawData* held = TARVO_NEW(HeldMeshDrawData, kMemGeometry)();
    HoldMeshDrawData(*mesh, held->data);
    MeshBatchData& batch = held->data.batch;
    // The holder travels in the batch as its shared vertex data, so a caller that knows only the
    // batch can release everything through this field and its label. The label matches the one the
    // holder was allocated with.
    batch.sharedVertexData = held;
    batch.sharedVertexDataLabel = kMemGeometry;
    return &batch;
}

void HoldMeshDrawData(Mesh& mesh, MeshRenderNodeData& out)
{
    // Acquire takes whatever shared records the mesh has now, so the upload must come first or the
    // draw would use outdated ones. CPU indices and a dynamic batching source are not filled here,
    // unlike in FillMeshNodeData.
    if (mesh.IsDirty())
        mesh.UploadMeshData();
    out.Acquire(mesh);
    out.batch.prepareBuffers = &PrepareMeshNodeBuffers;
}

bool HoldBuiltinMeshDrawData(const char* name, MeshRenderNodeData& out)
{
    // Asking the manager only after initialisation lets early callers get false instead of a
    // lookup.
    Mesh* mesh = AreBuiltinResourcesInitialized() ? GetBuiltinResourceManager().GetResource<Mesh>(name) : nullptr;
    if (mesh == nullptr)
        return false;
    HoldMeshDrawData(*mesh, out);
    return true;
}

MeshRenderNodeData* MeshRenderNodeData::Create(LinearFrameAllocator* frame)
{
    if (frame == nullptr)
        return TARVO_NEW(MeshRenderNodeData, kMemTempJobAlloc)();
    void* memory = frame->Allocate(sizeof(MeshRenderNodeData));
    // One retry after resetting the block; if that fails too, the caller gets null and must give
    // up the node.
    if (memory == nullptr)
    {
        frame->ResetBlock(LinearFrameAllocator::kDefaultPageSize);
        memory = frame->Allocate(sizeof(MeshRenderNodeData));
    }
    if (memory == nullptr)
        return nullptr;
    MeshRenderNodeData* data = new (memory) MeshRenderNodeData();
    // Decides how ReleaseMeshRenderNode disposes of the record: destructor only for frame memory,
    // a real delete for the heap.
    data->inFrameMemory = true;
    return data;
}

void ReleaseMeshRenderNode(RenderNode* nodes, int nodeIndex)
{
    RenderNode& node = nodes[nodeIndex];
    if (node.rendererData.mesh == nullptr)
        return;
    MeshRenderNodeData* data = const_cast<MeshRenderNodeData*>(&MeshRenderNodeData::FromBatch(*node.rendererData.mesh));
    // References are dropped explicitly in both cases, before the record's memory goes.
    data->Release();
    // Frame records go with the queue's pages.
    if (data->inFrameMemory)
        data->~MeshRenderNodeData();
    else
        TARVO_DELETE(data, kMemTempJobAlloc);
    // Makes a second clean-up of the same node return early, and DrawMeshNode skip it.
    node.rendererData.mesh = nullptr;
}

bool GetMeshNodeDrawBuffers(const MeshRenderNodeData& data, uint32_t required, PreparedMeshBuffers& out, uint32_t flags,
                            bool withPreviousPositions)
{
    if (data.rendering == nullptr || data.rendering->vertexFormat == nullptr || data.rendering->vertexCount == 0)
    {
        // The output is reset on failure so that no buffers from an earlier use of `out` remain in
        // it.
        out = PreparedMeshBuffers();
        return false;
    }
    MeshBuffers& buffers = out.buffers;
    // Streams, the additional mesh's after them; defaults and the declaration come last.
    FillMeshBuffers(*data.rendering, data.additionalRendering, required, flags | 1, out);
    // The index buffer is set here only when no flag at all is given, whereas the defaults and the
    // declaration below depend on bit 0 alone.
    if (flags == 0)
        buffers.indexBuffer = data.rendering->indexBuffer;
    if (data.skinnedVertices != nullptr)
    {
        // Only the buffer is swapped; the stride filled in for stream 0 stays. The count is raised
        // to at least 1 so that the skinned stream is drawn.
        buffers.streams[0].buffer = data.skinnedVertices->GetBuffer();
        buffers.streamCount = std::max(buffers.streamCount, 1);
    }
    uint32_t available = data.rendering->vertexFormat->GetAvailableChannels();
    const MeshVertexFormat* additionalFormat = nullptr;
    // The second mesh adds its channels only when it has a first stream buffer; otherwise they
    // would count as available with nothing to read them from.
    if (data.additionalRendering != nullptr && data.additionalRendering->vertexFormat != nullptr &&
        data.additionalRendering->streams[0].buffer != nullptr)
    {
        available |= data.additionalRendering->vertexFormat->GetAvailableChannels();
        additionalFormat = data.additionalRendering->vertexFormat;
    }
    // Needs a free slot among four streams and must run before the defaults. Marking the normal
    // channel as both required and available puts it in the declaration and tells
    // AddDefaultVertexStreams that it is supplied.
    if (withPreviousPositions && data.previousSkinnedVertices != nullptr && buffers.streamCount < 4)
    {
        buffers.streams[buffers.streamCount++] = {data.previousSkinnedVertices->GetBuffer(), buffers.streams[0].stride};
        required |= kNormalChannelBit;
        available |= kNormalChannelBit;
        // Replaces a second mesh's format chosen above, as the declaration takes a single
        // additional format.
        additionalFormat = g_PreviousPositionsFormat.format;
    }
    if ((flags & 1) == 0)
    {
        AddDefaultVertexStreams(GetGfxDevice(), buffers, static_cast<int>(data.rendering->vertexCount), required,
                                available);
        out.declaration = GetVertexDeclarationForChannels(data.rendering->vertexFormat, required, additionalFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.streamCount > 0;
}

bool GetMeshNodeSubMeshDrawParams(const MeshRenderNodeData& data, uint32_t required, int subMesh,
                                  PreparedMeshBuffers& buffers, DrawBuffersRange& range, uint32_t flags)
{
    // The sub-mesh check has to precede SubMeshDrawRange, which cannot handle an empty list.
    // `range` is left untouched when the answer is false.
    if (!GetMeshNodeDrawBuffers(data, required, buffers, flags, false) || data.rendering->subMeshes.empty())
        return false;
    range = SubMeshDrawRange(data, subMesh);
    return true;
}

// ---- Renderer ----

MeshRenderer::MeshRenderer(MemLabel label) : Renderer(label, kRendererType)
{
    // The owner is set before either node can be linked into a mesh's user list.
    m_MeshNode.owner = this;
    m_AdditionalNode.owner = this;
    UpdateLocalAABB();
}

MeshRenderer::~MeshRenderer()
{
    // Repeats what ReleaseBeforeDestroy does, covering a renderer destroyed without it. A node
    // left linked would leave the mesh's user list pointing into freed memory.
    m_MeshNode.Unlink();
    m_AdditionalNode.Unlink();
}

void MeshRenderer::ReleaseBeforeDestroy()
{
    m_MeshNode.Unlink();
    m_AdditionalNode.Unlink();
    Renderer::ReleaseBeforeDestroy();
}

void MeshRenderer::OnAfterLoad(uint32_t mode)
{
    Renderer::OnAfterLoad(mode);
    // Loading only stores the reference to the second mesh; it is resolved and linked here, after
    // the base class has finished its own part.
    UpdateMeshReferences();
}

void MeshRenderer::SetSharedMesh(int32_t meshInstanceID)
{
    // The ID is kept even when no mesh has it yet, so a later UpdateMeshReferences can still find
    // the mesh.
    m_MeshID = meshInstanceID;
    UpdateMeshReferences();
}

void MeshRenderer::SetAdditionalVertexStreams(int32_t meshInstanceID)
{
    m_AdditionalVertexStreams = PPtr<Mesh>(meshInstanceID);
    UpdateMeshReferences();
}

void MeshRenderer::UpdateMeshReferences()
{
    Mesh* mesh = PPtr<Mesh>(m_MeshID);
    if (mesh != m_CachedMesh)
    {
        // Static batch info names a sub-mesh range of the old mesh and means nothing in another
        // one. A first link, with no mesh cached before, keeps the info the renderer already has.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        // The node has to leave the old mesh's list before it joins the new one; with a null mesh
        // it simply stays unlinked.
        m_MeshNode.Unlink();
        if (mesh != nullptr)
            mesh->AddUser(m_MeshNode);
    }
    Mesh* additional = m_AdditionalVertexStreams;
    if (additional != m_CachedAdditional)
    {
        m_CachedAdditional = additional;
        m_AdditionalNode.Unlink();
        if (additional != nullptr)
            additional->AddUser(m_AdditionalNode);
    }
    // Runs even when neither mesh changed, so calling this method again also refreshes the bounds.
    UpdateLocalAABB();
}

void MeshRenderer::ForgetDeletedMeshes()
{
    // With both pointers null, the next UpdateMeshReferences sees a mesh that still exists as new
    // and links it again.
    m_CachedMesh = nullptr;
    m_CachedAdditional = nullptr;
    UpdateLocalAABB();
}

void MeshRenderer::UpdateLocalAABB()
{
    const TransformInfo& info = GetTransformInfo();
    AABB bounds = AABB::Zero();
    if (m_CachedMesh != nullptr)
    {
        const int count = info.subMeshCount;
        // A sub-mesh count of 0 means the renderer is not statically batched and owns the whole
        // mesh.
        if (count == 0)
            bounds = m_CachedMesh->GetLocalAABB();
        else
        {
            const int subs = m_CachedMesh->GetSubMeshCount();
            Vector3f lo, hi;
            bool any = false;
            // The range is cut at the mesh's real count: first 2 and count 3 in a mesh of four
            // sub-meshes merge boxes 2 and 3. If none is in range, the bounds stay zero.
            for (int i = info.firstSubMesh; i < info.firstSubMesh + count && i < subs; ++i)
            {
                const AABB& box = m_CachedMesh->GetSubMesh(i).localAABB;
                // The first box seeds both corners; starting from zero would stretch the result to
                // include the origin.
                lo = any ? Min(lo, box.GetMin()) : box.GetMin();
                hi = any ? Max(hi, box.GetMax()) : box.GetMax();
                any = true;
            }
            // Turns corners into centre and half size: 2 to 6 on an axis becomes centre 4, extent
            // 2.
            if (any)
                bounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
        }
    }
    SetLocalAABB(bounds);
}

int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    // Answers 0 for a renderer without a mesh or outside a static batch.
    return m_CachedMesh != nullptr && GetTransformInfo().subMeshCount != 0 ? m_CachedMesh->GetInstanceID() : 0;
}

int MeshRenderer::AddAsRenderNode(dynamic_array<RenderNode>& nodes)
{
    // Checked before the push, so a renderer without a mesh leaves no half-filled node in the
    // array.
    if (m_CachedMesh == nullptr)
        return -1;
    RenderNode& node = nodes.push_back();
    node.worldMatrix = GetWorldMatrix();
    node.transformType = GetTransformInfo().transformType;
    node.rendererType = static_cast<uint16_t>(kRendererType);
    node.staticBatchMarker = GetTransformInfo().subMeshCount;
    FillMeshNodeData(node, true);
    return static_cast<int>(nodes.size()) - 1;
}

bool MeshRenderer::FillMeshNodeData(RenderNode& node, bool mayUpload, LinearFrameAllocator* frame,
                                    DeferredRetains* retains)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    Mesh* additional = m_CachedAdditional;
    if (mesh->IsDirty() || (additional != nullptr && additional->IsDirty()))
    {
        // Refusing before the record is created means there is nothing to undo on this path.
        if (!mayUpload)
            return false;
        if (mesh->IsDirty())
            mesh->UploadMeshData();
        if (additional != nullptr && additional->IsDirty())
            additional->UploadMeshData();
    }

    MeshRenderNodeData* data = MeshRenderNodeData::Create(frame);
    if (data == nullptr)
        return false;
    // From here on the node draws from the held records, not from the Mesh objects.
    data->Acquire(*mesh, retains);
    if (additional != nullptr)
    {
        data->additionalMeshData =
            retains != nullptr ? additional->AcquireSharedMeshData(*retains) : additional->AcquireSharedMeshData();
        data->additionalRendering =
            retains != nullptr ? additional->AcquireRenderingData(*retains) : additional->AcquireRenderingData();
    }
    data->rendererInstanceID = GetInstanceID();
    MeshBatchData& batch = data->batch;
    // A borrowed pointer to the CPU indices, kept valid by the `meshData` reference.
    batch.indices = data->meshData->GetIndexCount() > 0 ? data->meshData->GetIndices() : nullptr;
    batch.prepareBuffers = &PrepareMeshNodeBuffers;
    FillDynamicBatchSource(*data);

    node.meshID = mesh->GetMeshID();
    node.staticBatchID = static_cast<uint32_t>(GetStaticBatchMeshID());
    node.drawCallback = &DrawMeshNode;
    // This pointer hands the record over to the node; ReleaseMeshRenderNode gets back to it
    // through the batch.
    node.rendererData.mesh = &data->batch;
    node.batchFlags = kNodeBatchDynamicAllowed |
                      (GetTransformInfo().subMeshCount == 0 ? static_cast<uint32_t>(kNodeBatchNotStatic) : 0u);
    return true;
}

template <typename TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Stops before reading this class's field when the base class has already failed.
        if (HasFailedLoad())
            return;
    }
    // The main mesh ID is not transferred here; it arrives through SetSharedMesh.
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams");
}

TARVO_IMPLEMENT_TRANSFERS(MeshRenderer)
template void MeshRenderer::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);
template void MeshRenderer::Transfer<BinaryStreamReader>(BinaryStreamReader&);
template void MeshRenderer::Transfer<PPtrRemapper>(PPtrRemapper&);
template void MeshRenderer::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void MeshRenderer::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);
template void MeshRenderer::Transfer<VersionTolerantReader>(VersionTolerantReader&);

void MeshRenderer::InitializeClass()
{
    // Mesh renderers keep their transform data current through the default update job.
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->RegisterRendererType(kRendererType, &UpdateRendererTransformsJob, &BeginRendererJobData,
                                      &BeginSingleRendererJobData, &EndRendererJobData);
    MessageHandler& handler = GetMessageHandler();
    // Bounds changes have their own message, so both are registered to the same handler.
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMesh, &OnMeshModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshBounds, &OnMeshModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshDelete, &OnMeshDeleted, nullptr);
}
