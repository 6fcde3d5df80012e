/*
 * Turns chunk requests from the shared base into pieces of the device's scratch ring and draws
 * them. An allocation writes a view and an offset into the chunk's record, and the draw later
 * reads both back from that record. The frame reset empties the views and starts the pool over, so
 * a record's view pointers must not be drawn after it.
 */
#include "Runtime/GfxDevice/Metal/MetalDynamicVBO.h"

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

MetalDynamicVBO::MetalDynamicVBO(GfxDeviceMetal& device) : ChunkedDynamicVBO(false), m_Device(device)
{
    m_Views.reserve(64);
}

MetalDynamicVBO::~MetalDynamicVBO()
{
    for (BufferMetal* view : m_Views)
        delete view;
}

BufferMetal* MetalDynamicVBO::TakeView(const MetalScratchAllocation& allocation, uint32_t target)
{
    // The pool grows only when every view is handed out: with 64 in use the next request makes the
    // 65th, and later frames reuse it.
    if (m_ViewsUsed == m_Views.size())
        m_Views.push_back(
            new BufferMetal(m_Device.GetMetalDevice(), GfxBufferDesc{1, target, 1, 0, 0}, nullptr, true, false));
    BufferMetal* view = m_Views[m_ViewsUsed++];
    view->SetStorage(allocation);
    return view;
}

void* MetalDynamicVBO::AllocateVertexMemory(uint32_t bytes, ChunkRecord& record)
{
    MetalScratchAllocation allocation;
    uint8_t* memory = m_Device.GetScratchRing().Allocate(bytes, allocation, record.stride);
    // A failed allocation leaves before a view is taken, so the record and the byte statistics
    // stay as they were.
    if (memory == nullptr)
        return nullptr;
    record.vertexBuffer = TakeView(allocation, 1);
    record.vertexOffset = allocation.offset;
    m_Device.GetFrameStats().renderThread.vertexBufferBytes += bytes;
    return memory;
}

void* MetalDynamicVBO::AllocateIndexMemory(uint32_t bytes, ChunkRecord& record)
{
    MetalScratchAllocation allocation;
    uint8_t* memory = m_Device.GetScratchRing().Allocate(bytes, allocation, record.stride);
    if (memory == nullptr)
        return nullptr;
    record.indexBuffer = TakeView(allocation, 2);
    record.indexOffset = allocation.offset;
    m_Device.GetFrameStats().renderThread.indexBufferBytes += bytes;
    return memory;
}

// Nothing is given back per chunk; views stay taken until ResetFrameImpl.
void MetalDynamicVBO::ReleaseChunkImpl(ChunkRecord& record, uint32_t vertices, uint32_t indices)
{
    (void)record;
    (void)vertices;
    (void)indices;
}

void MetalDynamicVBO::DrawChunkImpl(const ChunkRecord& record, uint32_t channelMask, const VertexChannelLayout& layout,
                                    VertexDeclaration* declaration, DrawBuffersRange* records, int count)
{
    (void)channelMask;
    (void)layout;
    // An indexed chunk without its index view is skipped, since passing null indices would draw it
    // as non-indexed.
    if (record.vertexBuffer == nullptr || record.stride == 0 || (record.hasIndices && record.indexBuffer == nullptr))
        return;
    // The chunk's views start at its allocations (their storage offsets), so the records' vertex and
    // index positions are already relative to them.
    (void)records;
    GfxBuffer* streams[1] = {record.vertexBuffer};
    const int strides[1] = {static_cast<int>(record.stride)};
    m_Device.DrawBuffers(record.hasIndices ? record.indexBuffer : nullptr, streams, strides, 1, records, count,
                         declaration);
}

void MetalDynamicVBO::ResetFrameImpl()
{
    // Views past m_ViewsUsed were not handed out since the last reset, so they need no clearing.
    for (size_t i = 0; i < m_ViewsUsed; ++i)
        m_Views[i]->SetStorage(MetalScratchAllocation());
    m_ViewsUsed = 0;
}
