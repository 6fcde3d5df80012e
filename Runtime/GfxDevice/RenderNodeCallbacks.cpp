/*
 * Runs the life of render nodes that carry their own data: the queue stores them, callbacks draw
 * them, and cleanup gives back what they hold. Whoever fills a node attaches its data, a draw
 * callback and, where something must be released, a cleanup callback. Mesh nodes hold a counted
 * reference that their cleanup returns, while line nodes only read ranges of a shared vertex
 * chunk. Cleanups must run before the queue's pages are released, since a callback may still read
 * data stored there.
 */
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshBatchData.h"

// With 5 nodes, Grow(3) answers 5 and leaves 8. A count of 0 or less adds nothing and answers the
// current size. Growth may move the array, so node pointers and references taken earlier must be
// fetched again.
int RenderNodeQueue::Grow(int count)
{
    const int first = GetSize();
    if (count > 0)
        m_Nodes.resize_initialized(m_Nodes.size() + static_cast<size_t>(count), RenderNode(), false);
    return first;
}

void RenderNodeQueue::ClearNode(int index)
{
    RenderNode& node = GetNode(index);
    if (node.cleanupCallback != nullptr)
        node.cleanupCallback(m_Nodes.data(), index);
    // Overwriting the node also drops its cleanup callback, so a later Reset does not release the
    // same data twice.
    node = RenderNode();
}

void RenderNodeQueue::Reset()
{
    for (int i = 0; i < GetSize(); ++i)
        if (m_Nodes[static_cast<size_t>(i)].cleanupCallback != nullptr)
            m_Nodes[static_cast<size_t>(i)].cleanupCallback(m_Nodes.data(), i);
    m_Nodes.clear();
    m_Pages.ReleaseAll();
    // The main allocator's current page was just released; clearing the flag makes the next
    // GetMainAllocator start afresh on the page source.
    m_MainAllocatorReady = false;
    builtCount = projectorCount = 0;
}

void RenderNodeQueue::Resize(int count)
{
    if (count < 0)
        count = 0;
    if (static_cast<size_t>(count) > m_Nodes.size())
        m_Nodes.resize_initialized(static_cast<size_t>(count), RenderNode(), false);
    else
        m_Nodes.resize_uninitialized(static_cast<size_t>(count));
}

void RenderNodeQueue::ResizeUninitialized(int count)
{
    // Reset tests the cleanup pointer of every node up to the size, so a node left unconstructed
    // within it would send Reset through a garbage pointer.
    m_Nodes.resize_unconstructed(static_cast<size_t>(count < 0 ? 0 : count));
}

LinearFrameAllocator& RenderNodeQueue::GetMainAllocator()
{
    // Initialised on first use after construction or Reset. The flag is unguarded, which is why
    // filling jobs use allocators of their own.
    if (!m_MainAllocatorReady)
    {
        m_MainAllocator.Init(&m_Pages);
        m_MainAllocatorReady = true;
    }
    return m_MainAllocator;
}

void* RenderNodeQueue::Allocate(uint32_t size)
{
    return GetMainAllocator().Allocate(size);
}

// ---- Mesh nodes ----

void SetMeshNodeData(RenderNode& node, const MeshBatchData& mesh)
{
    // Earlier customData is overwritten without cleanup, so the node should be empty or cleared
    // first. Only the shared vertex data is retained; `mesh` itself is kept as a plain pointer and
    // must outlive the node's draws.
    MeshRenderingData* data = TARVO_NEW(MeshRenderingData, kMemRenderer)();
    data->mesh = &mesh;
    data->keepAlive = mesh.sharedVertexData;
    data->keepAliveLabel = mesh.sharedVertexDataLabel;
    if (data->keepAlive != nullptr)
        data->keepAlive->Retain();
    node.customData = data;
    node.rendererData.mesh = &mesh;
    node.drawCallback = &MeshNodeRender;
    node.cleanupCallback = &MeshNodeCleanup;
}

void MeshNodeCleanup(RenderNode* nodes, int nodeIndex)
{
    RenderNode& node = nodes[nodeIndex];
    MeshRenderingData* data = static_cast<MeshRenderingData*>(node.customData);
    if (data == nullptr)
        return;
    if (data->keepAlive != nullptr)
        data->keepAlive->Release(data->keepAliveLabel);
    TARVO_DELETE(data, kMemRenderer);
    // With the pointer null, a second cleanup returns early and MeshNodeRender draws nothing,
    // although both callbacks are still set.
    node.customData = nullptr;
    node.rendererData.mesh = nullptr;
}

void MeshNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex)
{
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
    // A negative sub-mesh has to be stopped here, because the cast below would turn it into a huge
    // index.
    if (data == nullptr || data->mesh == nullptr || subMeshIndex < 0)
        return;
    PreparedMeshBuffers buffers;
    DrawBuffersRange range;
    if (!PrepareMeshBuffers(*data->mesh, channelMask, static_cast<uint32_t>(subMeshIndex), buffers, range))
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.sharedProperties != nullptr)
        device.ApplySharedShaderProperties(node.sharedProperties);
    DrawPreparedMesh(device, buffers, &range, 1);
}

// ---- Line nodes ----

namespace
{
DrawBuffersRange LineSubDraw(const LineNodeData& data)
{
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangleStrip;
    // Converts bytes to vertices: an offset of 240 gives first vertex 10. The division truncates,
    // so offsets must be multiples of the stride.
    range.firstVertex = data.vertexByteOffset / kLineVertexStride;
    range.vertexCount = data.vertexCount;
    return range;
}

void DrawLineChunk(GfxDevice& device, const DynamicVBOChunk& chunk, uint32_t channelMask,
                   const DrawBuffersRange* ranges, int count)
{
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const VertexChannelLayout& layout = GetPositionColorUVLayout();
    vbo->DrawChunk(chunk, channelMask, layout, device.GetVertexDeclaration(layout), ranges, count);
}

void SetLineWorld(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
}
} // namespace

void LineNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex)
{
    (void)subMeshIndex;
    const RenderNode& node = nodes[nodeIndex];
    const LineNodeData* data = static_cast<const LineNodeData*>(node.customData);
    if (data == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SetLineWorld(device);
    if (node.sharedProperties != nullptr)
        device.ApplySharedShaderProperties(node.sharedProperties);
    const DrawBuffersRange range = LineSubDraw(*data);
    DrawLineChunk(device, data->chunk, channelMask, &range, 1);
}

void LineNodeRenderBatch(const RenderNode* nodes, const BatchItem* items, int count, uint32_t channelMask)
{
    if (count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    SetLineWorld(device);
    // 99 items still fit on the stack; 100 take a temporary block, freed at the end.
    DrawBuffersRange onStack[kLineBatchStackDraws];
    DrawBuffersRange* draws = onStack;
    if (count > kLineBatchStackDraws)
        draws = static_cast<DrawBuffersRange*>(
            TARVO_MALLOC(kMemTempAlloc, sizeof(DrawBuffersRange) * static_cast<size_t>(count)));
    int drawCount = 0;
    const LineNodeData* first = nullptr;
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        // Applied even for a node without line data. The single draw follows the whole loop, so it
        // runs with the state these calls leave behind.
        if (node.sharedProperties != nullptr)
            device.ApplySharedShaderProperties(node.sharedProperties);
        const LineNodeData* data = static_cast<const LineNodeData*>(node.customData);
        if (data == nullptr)
            continue;
        if (first == nullptr)
            first = data;
        draws[drawCount++] = LineSubDraw(*data);
    }
    // Only the first node's chunk is passed, so all nodes of a batch must lie in that chunk.
    // Skipped nodes make drawCount smaller than count, and entries past it are never written.
    if (first != nullptr)
        DrawLineChunk(device, first->chunk, channelMask, draws, drawCount);
    if (draws != onStack)
        TARVO_FREE(kMemTempAlloc, draws);
}
