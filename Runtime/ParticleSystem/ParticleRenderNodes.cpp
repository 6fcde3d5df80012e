/*
 * Turns particle system renderers into render nodes and draws those nodes out of the device's
 * dynamic vertex buffer. A fill, on the main thread or in a job, copies the renderer's draw state
 * into frame memory, and AttachNodeData then points the node at that copy and at the draw
 * callbacks for its render mode. When the queue draws, the callbacks turn each copy into index and
 * vertex ranges and pass them to DynamicVBO::DrawChunk. Single-node callbacks go through the batch
 * versions, so there is one drawing path per mode. RegisterParticleRenderNodes has to run before
 * the queue can reach either fill.
 */
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"

#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"

#include <algorithm>
#include <new>

namespace particle_nodes_detail
{
void SetIdentityWorld(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
}

// Ranges of one pass collected over a batch; the nodes of a batch share one chunk, and a node of
// another chunk or format starts a new draw.
struct PassRanges
{
    // Reserves two ranges per batch item and at least two in total; a node with more draws than
    // that makes the array grow.
    explicit PassRanges(int entries) { ranges.reserve(static_cast<size_t>(2 * std::max(entries, 1))); }
    // Drawing with nothing collected is harmless, so callers can flush unconditionally at the end
    // of their loop. Clearing the chunk marks the pass as closed: the next node sees null and sets
    // chunk, layout and declaration afresh, which is why the last two may stay stale here.
    void Draw(DynamicVBO& vbo, uint32_t channelMask)
    {
        if (!ranges.empty() && chunk != nullptr)
            vbo.DrawChunk(*chunk, channelMask, *layout, declaration, ranges.data(), static_cast<int>(ranges.size()));
        ranges.clear();
        chunk = nullptr;
    }
    dynamic_array<DrawBuffersRange> ranges{kMemTempAlloc};
    // Points into the first node's ParticleNodeData, not at a copy, so that node data must stay
    // alive until Draw.
    const DynamicVBOChunk* chunk = nullptr;
    const VertexChannelLayout* layout = nullptr;
    VertexDeclaration* declaration = nullptr;
    // Set by the particle pass only; the trail pass has one fixed layout and leaves it null.
    const MeshVertexFormat* format = nullptr;
};

bool SameChunk(const DynamicVBOChunk& a, const DynamicVBOChunk& b)
{
    return a.id == b.id && a.vertices == b.vertices;
}

// The cast holds only for nodes that went through AttachNodeData. The result can be null, and
// callers test it before reading.
const ParticleNodeData* NodeData(const RenderNode* nodes, const BatchItem& item)
{
    return static_cast<const ParticleNodeData*>(nodes[item.nodeIndex].customData);
}

void ApplyNodeProperties(GfxDevice& device, const RenderNode& node)
{
    if (node.sharedProperties != nullptr)
        device.ApplySharedShaderProperties(node.sharedProperties);
}

// Material slot 1 of every node with trail vertices: one strip range each.
void DrawTrailPass(GfxDevice& device, DynamicVBO& vbo, const RenderNode* nodes, const BatchItem* items, int count,
                   uint32_t channelMask)
{
    const VertexChannelLayout& layout = GetPositionColorUVLayout();
    PassRanges pass(count);
    for (int i = 0; i < count; ++i)
    {
        const ParticleNodeData* data = NodeData(nodes, items[i]);
        // Trails are skipped along with the particles when the system has no live particle, even
        // if trail vertices are recorded.
        if (items[i].subMeshIndex != 1 || data == nullptr || data->particleCount == 0 || data->trailVertexCount == 0)
            continue;
        // The flush comes before this node's properties are applied and before its range is added,
        // so ranges of two chunks never end up in one draw call.
        if (pass.chunk != nullptr && !SameChunk(*pass.chunk, data->trailChunk))
            pass.Draw(vbo, channelMask);
        if (pass.chunk == nullptr)
        {
            pass.chunk = &data->trailChunk;
            pass.layout = &layout;
            pass.declaration = device.GetVertexDeclaration(layout);
        }
        ApplyNodeProperties(device, nodes[items[i].nodeIndex]);
        pass.ranges.push_back(BuildTrailRange(*data));
    }
    pass.Draw(vbo, channelMask);
}

// The buffer binds its attributes with the chunk's stride. The preparation gives every vertex size
// its own chunk; a chunk of another stride could not be addressed by the node's ranges.
bool StrideMatches(const ParticleNodeData& data)
{
    // Compares the stride the buffer will bind with the one the node's offsets were computed for.
    // Base vertices are byte offsets divided by drawStride, so with another stride they would land
    // in the middle of other vertices.
    if (data.chunk.stride == data.drawStride)
        return true;
    // One flag for all nodes: the message is logged the first time only, while later mismatches
    // are still skipped silently.
    static bool reported = false;
    if (!reported)
        ErrorString("ParticleSystemRenderer: particle vertex layouts of different sizes in one frame; the "
                    "particles of other sizes are not drawn");
    reported = true;
    return false;
}

bool DrawsParticles(const BatchItem& item, const ParticleNodeData* data)
{
    // Every slot except 1 counts as a particle slot, so an item is drawn by the trail pass or by
    // the particle pass, never by both. The format test matters because the callers dereference
    // vertexFormat right afterwards.
    return item.subMeshIndex != 1 && data != nullptr && data->particleCount != 0 && data->vertexFormat != nullptr;
}
} // namespace particle_nodes_detail

using namespace particle_nodes_detail;

// Constructs the node data in the given memory, which must be large enough and aligned for it. The
// renderer's draw state has to be final by now, as later changes to it don't reach the node.
ParticleNodeData* MakeParticleNodeData(const ParticleSystemRenderer& renderer, void* memory)
{
    if (memory == nullptr)
        return nullptr;
    auto* data = new (memory) ParticleNodeData();
    const ParticleRendererDrawState& d = renderer.GetDrawState();
    data->chunk = d.chunk;
    data->vertexByteOffset = d.vertexByteOffset;
    data->indexOffset = d.indexOffset;
    data->particleCount = d.particleCount;
    data->particleToWorld = d.particleToWorld;
    data->meshChunks = d.meshChunks;
    // The node keeps only the chunk plan. With the mesh data pointers cleared, nothing that draws
    // from this copy can reach mesh data that may be gone by then.
    for (MeshParticleChunks::MeshEntry& e : data->meshChunks.meshes)
        e.data = nullptr;
    data->vertexFormat = d.vertexFormat;
    data->drawStride = d.drawStride;
    data->negativeScale = d.negativeScale;
    data->trailChunk = d.trailChunk;
    data->trailVertexCount = d.trailVertexCount;
    data->trailVertexByteOffset = d.trailVertexByteOffset;
    data->renderMode = renderer.GetSettings().renderMode;
    return data;
}

// Splits a node's quads into draws and returns how many ranges were written. With 20000 particles
// the first range has 16384 quads (98304 indices, 65536 vertices) at base vertex first, the second
// 3616 quads (21696 indices, 14464 vertices) at first + 65536. If capacity is too small, the
// remaining particles are left out.
int BuildParticleRanges(const ParticleNodeData& data, DrawBuffersRange* ranges, int capacity)
{
    // The stride test also guards the division below.
    if (data.particleCount == 0 || data.drawStride == 0 || data.renderMode == kParticleRenderNone)
        return 0;
    // Every range starts at the same first index: the quads share one index list. The base
    // vertex steps by whole draws (the device binds attributes at that byte offset where the API
    // has no base vertex).
    const uint32_t first = data.vertexByteOffset / data.drawStride;
    int n = 0;
    for (uint32_t done = 0; done < data.particleCount && n < capacity; done += kMaxParticleQuadsPerDraw)
    {
        const uint32_t quads = std::min(data.particleCount - done, kMaxParticleQuadsPerDraw);
        DrawBuffersRange& r = ranges[n++];
        r = DrawBuffersRange{};
        r.topology = kPrimitiveTriangles;
        r.firstIndexByte = data.indexOffset;
        r.indexCount = 6 * quads;
        r.baseVertex = first + 4 * done;
        r.vertexCount = 4 * quads;
    }
    return n;
}

// The chunk arrays hold running totals, so a chunk's size is its entry minus the previous one.
// With chunkVertices 100, 250 and chunkIndices 300, 720, the second range has 150 vertices and 420
// indices, starts 600 bytes into the node's indices and uses base vertex first + 100. The totals
// must not decrease, because the subtraction is unsigned.
int BuildMeshParticleRanges(const ParticleNodeData& data, DrawBuffersRange* ranges, int capacity)
{
    if (data.particleCount == 0 || data.drawStride == 0)
        return 0;
    const MeshParticleChunks& c = data.meshChunks;
    const uint32_t first = data.vertexByteOffset / data.drawStride;
    uint32_t e = 0, d = 0;
    int n = 0;
    for (int j = 0; j < c.chunkCount && n < capacity; ++j)
    {
        const uint32_t vertices = c.chunkVertices[j] - e, indices = c.chunkIndices[j] - d;
        // A chunk without indices yields no range, but the totals below still advance past it.
        if (indices != 0)
        {
            DrawBuffersRange& r = ranges[n++];
            r = DrawBuffersRange{};
            r.topology = kPrimitiveTriangles;
            // Indices are two bytes each, hence the factor on the running index count.
            r.firstIndexByte = data.indexOffset + 2 * d;
            r.indexCount = indices;
            r.baseVertex = first + e;
            r.vertexCount = vertices;
        }
        e = c.chunkVertices[j];
        d = c.chunkIndices[j];
    }
    return n;
}

DrawBuffersRange BuildTrailRange(const ParticleNodeData& data)
{
    DrawBuffersRange r = {};
    r.topology = kPrimitiveTriangleStrip;
    // Strips are drawn without indices, so the byte offset becomes a first vertex; it must be a
    // multiple of the trail stride.
    r.firstVertex = data.trailVertexByteOffset / kParticleTrailVertexStride;
    r.vertexCount = data.trailVertexCount;
    return r;
}

int32_t MeshParticleTransformType(const ParticleNodeData& data)
{
    return static_cast<int32_t>(4 * data.negativeScale);
}

// Draws one node as a batch of one. The material index becomes the item's sub-mesh index, so slot
// 1 draws the trails here as well.
void ParticleNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int materialIndex)
{
    const BatchItem item = {static_cast<uint32_t>(nodeIndex), static_cast<uint32_t>(materialIndex)};
    ParticleNodeRenderBatch(nodes, &item, 1, channelMask);
}

void MeshParticleNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int materialIndex)
{
    const BatchItem item = {static_cast<uint32_t>(nodeIndex), static_cast<uint32_t>(materialIndex)};
    MeshParticleNodeRenderBatch(nodes, &item, 1, channelMask);
}

void ParticleNodeRenderBatch(const RenderNode* nodes, const BatchItem* items, int count, uint32_t channelMask)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr || count <= 0)
        return;
    SetIdentityWorld(device);
    DrawTrailPass(device, *vbo, nodes, items, count, channelMask);
    // Set again so that the particle pass doesn't rely on the world matrix the trail draws leave
    // behind.
    SetIdentityWorld(device);
    // All quads of the batch in one call: one range per 16384 quads of each node.
    PassRanges pass(count);
    for (int i = 0; i < count; ++i)
    {
        const ParticleNodeData* data = NodeData(nodes, items[i]);
        if (!DrawsParticles(items[i], data) || data->renderMode == kParticleRenderNone || !StrideMatches(*data))
            continue;
        // A change of vertex format needs a flush even within one chunk, since layout and
        // declaration are chosen once per pass.
        if (pass.chunk != nullptr && (!SameChunk(*pass.chunk, data->chunk) || pass.format != data->vertexFormat))
            pass.Draw(*vbo, channelMask);
        if (pass.chunk == nullptr)
        {
            pass.chunk = &data->chunk;
            pass.format = data->vertexFormat;
            pass.layout = &data->vertexFormat->GetLayout();
            pass.declaration = GetVertexDeclarationForChannels(data->vertexFormat, channelMask, nullptr);
        }
        ApplyNodeProperties(device, nodes[items[i].nodeIndex]);
        // Rounds up: 16384 particles need one draw, 16385 need two.
        const uint32_t draws = (data->particleCount + kMaxParticleQuadsPerDraw - 1) / kMaxParticleQuadsPerDraw;
        const size_t before = pass.ranges.size();
        // Makes room for the largest possible number of ranges, lets BuildParticleRanges write
        // straight into the array and then trims to what it wrote. The uninitialised tail must not
        // survive, or Draw would submit garbage ranges.
        pass.ranges.resize_uninitialized(before + draws);
        const int n = BuildParticleRanges(*data, pass.ranges.data() + before, static_cast<int>(draws));
        pass.ranges.resize_uninitialized(before + static_cast<size_t>(n));
    }
    pass.Draw(*vbo, channelMask);
}

void MeshParticleNodeRenderBatch(const RenderNode* nodes, const BatchItem* items, int count, uint32_t channelMask)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr || count <= 0)
        return;
    SetIdentityWorld(device);
    DrawTrailPass(device, *vbo, nodes, items, count, channelMask);
    // Each node draws with its system's matrix, one call per mesh chunk.
    for (int i = 0; i < count; ++i)
    {
        const ParticleNodeData* data = NodeData(nodes, items[i]);
        if (!DrawsParticles(items[i], data) || !StrideMatches(*data))
            continue;
        // The matrix differs from node to node, so mesh nodes can't collect their ranges into a
        // shared call as the quads do.
        device.SetWorldMatrixAndType(data->particleToWorld, MeshParticleTransformType(*data));
        ApplyNodeProperties(device, nodes[items[i].nodeIndex]);
        VertexDeclaration* declaration = GetVertexDeclarationForChannels(data->vertexFormat, channelMask, nullptr);
        const VertexChannelLayout& layout = data->vertexFormat->GetLayout();
        DrawBuffersRange ranges[kMaxMeshParticleChunks];
        const int n = BuildMeshParticleRanges(*data, ranges, kMaxMeshParticleChunks);
        for (int k = 0; k < n; ++k)
            vbo->DrawChunk(data->chunk, channelMask, layout, declaration, &ranges[k], 1);
    }
}

namespace particle_nodes_detail
{
ParticleNodeData* AllocateNodeData(const ParticleSystemRenderer& renderer, LinearFrameAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ParticleNodeData));
    // A failed request is tried once more after the block reset. If that fails too, the null
    // passes through MakeParticleNodeData and the fill reports failure.
    if (memory == nullptr)
    {
        allocator.ResetBlock(LinearFrameAllocator::kDefaultPageSize);
        memory = allocator.Allocate(sizeof(ParticleNodeData));
    }
    return MakeParticleNodeData(renderer, memory);
}

// What both preparations set once the node holds the renderer record and its materials.
void AttachNodeData(const ParticleSystemRenderer& renderer, ParticleNodeData& data, RenderNode& node)
{
    // Has to run after the general node fill, because it replaces fields such as the callbacks,
    // matrix and sub-mesh range with the particle ones.
    node.cleanupCallback = &BaseRenderer::CleanupRenderNode;
    node.customData = &data;
    // Taken from the copied mode, so the chosen callback and the mode tested while drawing can't
    // disagree.
    const bool mesh = data.renderMode == kParticleRenderMesh;
    node.drawCallback = mesh ? &MeshParticleNodeRender : &ParticleNodeRender;
    node.batchDrawCallback = mesh ? &MeshParticleNodeRenderBatch : &ParticleNodeRenderBatch;
    // Only nodes of one stream list share a batch's vertex format.
    node.customDrawKind = kParticleCustomDrawKind;
    node.customDrawKey = renderer.GetLayout().vertexStreamsHash;
    // The callbacks set the world matrix themselves, so the node carries none of its own.
    node.worldMatrix.SetIdentity();
    node.transformType = 0;
    // Material slot j draws as sub-mesh j: 0 the particles, 1 the trails.
    node.subMeshStart = 0;
    node.subMeshCount = 0;
    // Nodes of one pass batch: their quads lie in one chunk (never instanced, never statically batched).
    node.batchFlags = kNodeBatchDynamicAllowed;
    node.typeTag = ParticleSystemRenderer::kRendererType;
    node.sortFudge = renderer.GetSortingFudge();
}
} // namespace particle_nodes_detail

bool ParticleSystemRenderer::AddAsRenderNode(const RenderNodeFillArgs& args)
{
    // Allocated before the base class fills the node, so running out of memory returns before the
    // node is touched.
    ParticleNodeData* data = AllocateNodeData(*this, args.allocator);
    if (data == nullptr)
        return false;
    Renderer::AddAsRenderNode(args);
    AttachNodeData(*this, *data, args.node);
    return true;
}

bool ParticleMainThreadFill(const RenderNodeFillArgs& a)
{
    auto* renderer = dynamic_cast<ParticleSystemRenderer*>(&a.renderer);
    // A renderer of another class fails the cast and is refused, as is one whose node data
    // couldn't be allocated; lighting data is added only to a filled node.
    if (renderer == nullptr || !renderer->AddAsRenderNode(a))
        return false;
    AddRenderNodeLightingData(a);
    return true;
}

bool ParticleJobFill(const RenderNodeFillArgs& a)
{
    // A custom property block's count is not atomic: such renderers go to the main thread.
    auto* renderer = dynamic_cast<ParticleSystemRenderer*>(&a.renderer);
    if (renderer == nullptr || renderer->GetTransformInfo().customProperties != nullptr)
        return false;
    ParticleNodeData* data = AllocateNodeData(*renderer, a.allocator);
    if (data == nullptr || !renderer->TryFillMaterials(a.allocator, a.node, a.materials, a.retains))
        return false;
    // TryFillMaterials has already stored the materials in the node. They are saved here and put
    // back after FillRenderNode, so that whatever the general fill does to these two fields has no
    // effect.
    RenderNodeMaterial* materials = a.node.materials;
    const int32_t count = a.node.materialCount;
    renderer->FillRenderNode(a.node, a.lodFade, renderer->GetInstanceID());
    a.node.materials = materials;
    a.node.materialCount = count;
    AttachNodeData(*renderer, *data, a.node);
    AddRenderNodeLightingData(a);
    return true;
}

void RegisterParticleRenderNodes()
{
    RegisterRenderNodeCallbacks(ParticleSystemRenderer::kRendererType, &ParticleMainThreadFill, &ParticleJobFill,
                                nullptr, nullptr);
}
