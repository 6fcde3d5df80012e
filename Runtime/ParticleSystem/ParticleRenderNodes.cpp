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
constexpr int kStackRanges = 16;

void CleanupParticleNode(RenderNode* nodes, int index)
{
    BaseRenderer::ReleaseNodeReferences(nodes[index]);
}

void SetIdentityWorld(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
}

void DrawTrails(GfxDevice& device, DynamicVBO& vbo, const RenderNode& node, const ParticleNodeData& data,
                uint32_t channelMask)
{
    if (data.particleCount == 0 || data.trailVertexCount == 0)
        return;
    SetIdentityWorld(device);
    if (node.sharedProperties != nullptr)
        device.ApplySharedShaderProperties(node.sharedProperties);
    const DrawBuffersRange range = BuildTrailRange(data);
    const VertexChannelLayout& layout = GetPositionColorUVLayout();
    vbo.DrawChunk(data.trailChunk, channelMask, layout, device.GetVertexDeclaration(layout), &range, 1);
}

void DrawParticles(GfxDevice& device, DynamicVBO& vbo, const RenderNode& node, const ParticleNodeData& data,
                   uint32_t channelMask)
{
    if (data.particleCount == 0 || data.renderMode == kParticleRenderNone || data.vertexFormat == nullptr)
        return;
    // The buffer binds its attributes with the chunk's stride. The preparation gives every vertex
    // size its own chunk; a chunk of another stride could not be addressed by these ranges.
    if (data.chunk.stride != data.drawStride)
    {
        static bool reported = false;
        if (!reported)
            ErrorString("ParticleSystemRenderer: particle vertex layouts of different sizes in one frame; the "
                        "particles of other sizes are not drawn");
        reported = true;
        return;
    }
    VertexDeclaration* declaration = GetVertexDeclarationForChannels(data.vertexFormat, channelMask, nullptr);
    const VertexChannelLayout& layout = data.vertexFormat->GetLayout();
    DrawBuffersRange onStack[kStackRanges];
    if (data.renderMode == kParticleRenderMesh)
    {
        device.SetWorldMatrixAndType(data.particleToWorld, MeshParticleTransformType(data));
        if (node.sharedProperties != nullptr)
            device.ApplySharedShaderProperties(node.sharedProperties);
        const int n = BuildMeshParticleRanges(data, onStack, kStackRanges);
        for (int k = 0; k < n; ++k)
            vbo.DrawChunk(data.chunk, channelMask, layout, declaration, &onStack[k], 1);
        return;
    }
    SetIdentityWorld(device);
    if (node.sharedProperties != nullptr)
        device.ApplySharedShaderProperties(node.sharedProperties);
    const uint32_t draws = (data.particleCount + kMaxParticleQuadsPerDraw - 1) / kMaxParticleQuadsPerDraw;
    dynamic_array<DrawBuffersRange> onHeap(kMemTempAlloc);
    DrawBuffersRange* ranges = onStack;
    if (draws > kStackRanges)
    {
        onHeap.resize_uninitialized(draws);
        ranges = onHeap.data();
    }
    const int n = BuildParticleRanges(data, ranges, static_cast<int>(std::max<uint32_t>(draws, kStackRanges)));
    if (n > 0)
        vbo.DrawChunk(data.chunk, channelMask, layout, declaration, ranges, n);
}
} // namespace particle_nodes_detail

using namespace particle_nodes_detail;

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

int BuildParticleRanges(const ParticleNodeData& data, DrawBuffersRange* ranges, int capacity)
{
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
        if (indices != 0)
        {
            DrawBuffersRange& r = ranges[n++];
            r = DrawBuffersRange{};
            r.topology = kPrimitiveTriangles;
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
    r.firstVertex = data.trailVertexByteOffset / kParticleTrailVertexStride;
    r.vertexCount = data.trailVertexCount;
    return r;
}

int32_t MeshParticleTransformType(const ParticleNodeData& data)
{
    return static_cast<int32_t>(4 * data.negativeScale);
}

void ParticleNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int materialIndex)
{
    const RenderNode& node = nodes[nodeIndex];
    const auto* data = static_cast<const ParticleNodeData*>(node.customData);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (data == nullptr || vbo == nullptr)
        return;
    if (materialIndex == 1)
        DrawTrails(device, *vbo, node, *data, channelMask);
    else
        DrawParticles(device, *vbo, node, *data, channelMask);
}

void ParticleNodeRenderBatch(const RenderNode* nodes, const int* nodeIndices, int count, uint32_t channelMask)
{
    // The nodes never batch (their material slot picks particles or trails); a batch draws each.
    for (int i = 0; i < count; ++i)
        ParticleNodeRender(nodes, nodeIndices[i], channelMask, 0);
}

bool ParticleMainThreadFill(const RenderNodeFillArgs& a)
{
    auto* renderer = dynamic_cast<ParticleSystemRenderer*>(&a.renderer);
    if (renderer == nullptr)
        return false;
    void* memory = a.allocator.Allocate(sizeof(ParticleNodeData));
    if (memory == nullptr)
    {
        a.allocator.ResetBlock(LinearFrameAllocator::kDefaultPageSize);
        memory = a.allocator.Allocate(sizeof(ParticleNodeData));
    }
    ParticleNodeData* data = MakeParticleNodeData(*renderer, memory);
    if (data == nullptr)
        return false;
    a.renderer.FillRenderNode(a.node, a.lodFade, renderer->GetInstanceID());
    a.renderer.FillMaterials(a.allocator, a.node);
    RenderNode& node = a.node;
    node.cleanupCallback = &CleanupParticleNode;
    node.customData = data;
    node.drawCallback = &ParticleNodeRender;
    node.batchDrawCallback = &ParticleNodeRenderBatch;
    node.worldMatrix.SetIdentity();
    node.transformType = 0;
    // Material slot j draws as sub-mesh j: 0 the particles, 1 the trails.
    node.subMeshStart = 0;
    node.subMeshCount = 0;
    node.batchFlags = 0;
    node.typeTag = ParticleSystemRenderer::kRendererType;
    node.sortFudge = renderer->GetSortingFudge();
    return true;
}

void RegisterParticleRenderNodes()
{
    RegisterRenderNodeCallbacks(ParticleSystemRenderer::kRendererType, &ParticleMainThreadFill, nullptr, nullptr,
                                nullptr);
}
