/*
 * Hands out CPU-writable ranges of GPU buffers for dynamic geometry and draws them later from the
 * same buffers. A reservation goes through Allocate, which picks a slot, has EnsureBuffer create
 * or replace its buffer and maps the range; ReleaseChunkImpl then ends the write through EndWrite,
 * and DrawChunkImpl shifts the draw ranges to where the chunk sits in its buffer. The vertex and
 * index lists work alike and independently, each with a current slot and a write offset that move
 * forward until ResetFrameImpl rewinds them. Ranges handed out before a rewind must not be drawn
 * after it, because the same memory is given out again.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

namespace
{
enum
{
    kVertexBufferTarget = 1,
    kIndexBufferTarget = 2,
    // Index chunks start on a multiple of this: 16-bit indices must never be misaligned.
    kIndexChunkAlignment = 4,
};

// Works for multiples that are no power of two, such as vertex strides: 100 with a multiple of 12
// gives 108. A multiple of 0 returns the value unchanged instead of dividing by zero.
uint64_t RoundUpToMultiple(uint64_t value, uint32_t multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// 0 and 1 both give 1. The loop stops at 0x80000000 because one more shift would make p zero and
// it would never end; for a larger value the result is smaller than the request, which the size
// check at the end of EnsureBuffer catches.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}
} // namespace

// No GPU buffer is created here; the first Allocate on each list does that.
GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, Mode mode, uint32_t minVertexBufferBytes,
                                     uint32_t minIndexBufferBytes, bool nativeQuads)
    : ChunkedDynamicVBO(nativeQuads), m_Device(device), m_Mode(mode),
      m_Vertex(kVertexBufferTarget, minVertexBufferBytes), m_Index(kIndexBufferTarget, minIndexBufferBytes)
{
    m_Vertex.slots.reserve(8);
    m_Index.slots.reserve(8);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (BufferList* list : {&m_Vertex, &m_Index})
    {
        for (Slot& slot : list->slots)
        {
            if (slot.buffer == nullptr)
                continue;
            // A range still open is ended with zero bytes written, so that no buffer is deleted
            // while mapped.
            if (slot.mapped)
                m_Device.EndBufferWrite(slot.buffer, 0);
            m_Device.DeleteBuffer(slot.buffer);
        }
        list->slots.clear();
    }
}

// Makes slot `index` hold a buffer of at least `size` bytes. The index may be at most one past the
// end, since only one slot is appended; Allocate keeps to this by moving a single step beyond the
// current slot.
bool GenericDynamicVBO::EnsureBuffer(BufferList& list, size_t index, uint32_t size)
{
    const uint32_t wanted = m_Mode == kStreaming ? NextPowerOfTwo(size) : size;
    if (index == list.slots.size())
        list.slots.push_back(Slot{nullptr, false});
    Slot& slot = list.slots[index];
    GfxBuffer*& buffer = slot.buffer;
    // A buffer per chunk has to match the size exactly, so a smaller request replaces it too. A
    // streaming buffer is replaced only when it is too small.
    const bool replace =
        buffer != nullptr && ((m_Mode != kStreaming && buffer->desc.size != size) || buffer->desc.size < size);
    if (replace)
    {
        m_Device.DeleteBuffer(buffer);
        buffer = nullptr;
    }
    if (buffer == nullptr)
    {
        GfxBufferDesc desc;
        desc.size = wanted;
        desc.target = list.target;
        desc.usage = static_cast<uint32_t>(m_Mode);
        buffer = m_Device.CreateBuffer(desc, nullptr);
    }
    return buffer != nullptr && buffer->desc.size >= size;
}

// The list's position changes only after the mapping has succeeded, so a failed call returns null
// and leaves current and writeOffset as they were.
void* GenericDynamicVBO::Allocate(BufferList& list, uint32_t bytes, uint32_t alignment, GfxBuffer*& buffer,
                                  uint32_t& offset)
{
    size_t index;
    uint64_t at = 0;
    if (m_Mode != kStreaming || list.current < 0)
        index = static_cast<size_t>(list.current + 1);
    else
    {
        index = static_cast<size_t>(list.current);
        at = RoundUpToMultiple(list.writeOffset, alignment);
        // The comparison is >=, so a chunk that would end exactly at the buffer's end also moves
        // on: in a buffer of 65536 bytes, 536 bytes at offset 65000 go to the next one. The sum is
        // 64-bit and cannot wrap.
        const Slot& slot = list.slots[index];
        // An open chunk keeps its buffer mapped: the next one goes to the next buffer.
        if (slot.mapped || slot.buffer == nullptr || at + bytes >= slot.buffer->desc.size)
        {
            ++index;
            at = 0;
        }
    }
    if (!EnsureBuffer(list, index, bytes > list.minimum ? bytes : list.minimum))
        return nullptr;
    Slot& slot = list.slots[index];
    void* memory = m_Device.BeginBufferWrite(slot.buffer, static_cast<size_t>(at), bytes);
    if (memory == nullptr)
        return nullptr;
    slot.mapped = true;
    list.current = static_cast<int>(index);
    list.writeOffset = static_cast<uint32_t>(at + bytes);
    buffer = slot.buffer;
    offset = static_cast<uint32_t>(at);
    return memory;
}

// Aligning to the stride makes the chunk start on a whole vertex, which DrawChunkImpl relies on
// when it divides the offset by the stride.
void* GenericDynamicVBO::AllocateVertexMemory(uint32_t bytes, ChunkRecord& record)
{
    return Allocate(m_Vertex, bytes, record.stride, record.vertexBuffer, record.vertexOffset);
}

void* GenericDynamicVBO::AllocateIndexMemory(uint32_t bytes, ChunkRecord& record)
{
    return Allocate(m_Index, bytes, kIndexChunkAlignment, record.indexBuffer, record.indexOffset);
}

// Looks for the mapped slot that holds the buffer; if there is none, nothing happens. A chunk
// reserved at 4800 with 1200 bytes that wrote only 480 moves the write offset back to 5280. If a
// later chunk has already moved the list to another slot, the offset belongs to that buffer and
// must stay.
void GenericDynamicVBO::EndWrite(BufferList& list, GfxBuffer* buffer, uint32_t offset, uint32_t bytesWritten)
{
    for (size_t i = 0; i < list.slots.size(); ++i)
    {
        Slot& slot = list.slots[i];
        if (slot.buffer != buffer || !slot.mapped)
            continue;
        m_Device.EndBufferWrite(buffer, bytesWritten);
        slot.mapped = false;
        // What the chunk did not use is handed to the next chunk of the buffer.
        if (static_cast<int>(i) == list.current)
            list.writeOffset = offset + bytesWritten;
        return;
    }
}

// The counts are what was really written, not what was reserved; they become bytes through the
// stride and the two bytes of a 16-bit index.
void GenericDynamicVBO::ReleaseChunkImpl(ChunkRecord& record, uint32_t vertices, uint32_t indices)
{
    if (record.vertexBuffer != nullptr)
        EndWrite(m_Vertex, record.vertexBuffer, record.vertexOffset, record.stride * vertices);
    if (record.indexBuffer != nullptr)
        EndWrite(m_Index, record.indexBuffer, record.indexOffset, indices * 2u);
}

// Changes the caller's records in place, so the same records must not be passed a second time.
// With a stride of 24 and a chunk at byte 4800, 200 is added to each range's first vertex, or to
// its base vertex when there are indices, as those count from the chunk's start.
void GenericDynamicVBO::DrawChunkImpl(const ChunkRecord& record, uint32_t channelMask,
                                      const VertexChannelLayout& layout, VertexDeclaration* declaration,
                                      DrawBuffersRange* records, int count)
{
    if (record.vertexBuffer == nullptr || record.stride == 0 || (record.hasIndices && record.indexBuffer == nullptr))
        return;
    // Chunk offsets are multiples of the stride in a streaming buffer and 0 in a buffer of its own.
    const uint32_t firstInBuffer = record.vertexOffset / record.stride;
    uint32_t vertexEnd = 0;
    for (int i = 0; i < count; ++i)
    {
        DrawBuffersRange& r = records[i];
        if (record.hasIndices)
        {
            r.firstIndexByte += record.indexOffset;
            r.baseVertex += firstInBuffer;
        }
        else
            r.firstVertex += firstInBuffer;
        // One past the last vertex the range reads, counted from the start of the buffer. The
        // default streams are requested for this many vertices, because they are indexed with the
        // same vertex numbers as the chunk.
        const uint32_t end = r.baseVertex + r.firstVertex + r.vertexCount;
        vertexEnd = end > vertexEnd ? end : vertexEnd;
    }
    MeshBuffers buffers;
    buffers.indexBuffer = record.hasIndices ? record.indexBuffer : nullptr;
    buffers.streamCount = 1;
    buffers.streams[0].buffer = record.vertexBuffer;
    buffers.streams[0].stride = static_cast<int>(record.stride);
    uint32_t available = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (layout.channels[c].dimension != 0)
            available |= 1u << c;
    AddDefaultVertexStreams(m_Device, buffers, static_cast<int>(vertexEnd), channelMask, available);
    GfxBuffer* streams[MeshBuffers::kMaxStreams];
    int strides[MeshBuffers::kMaxStreams];
    // The stream count is read after AddDefaultVertexStreams, so streams it added are passed on as
    // well.
    for (int s = 0; s < buffers.streamCount; ++s)
    {
        streams[s] = buffers.streams[s].buffer;
        strides[s] = buffers.streams[s].stride;
    }
    m_Device.DrawBuffers(buffers.indexBuffer, streams, strides, buffers.streamCount, records, count, declaration);
}

// The buffers are kept; with current at -1 the next allocation starts again at slot 0.
void GenericDynamicVBO::ResetFrameImpl()
{
    for (BufferList* list : {&m_Vertex, &m_Index})
    {
        // A chunk never released is abandoned with the frame.
        for (Slot& slot : list->slots)
        {
            if (slot.mapped)
                m_Device.EndBufferWrite(slot.buffer, 0);
            slot.mapped = false;
        }
        list->current = -1;
        list->writeOffset = 0;
    }
}

// The minimums of 0 in the second case matter: a larger one would make Allocate ask for more than
// the chunk's own size. The memory label has to match the one GfxDevice uses to delete the object.
GenericDynamicVBO* CreateGenericDynamicVBO(GfxDevice& device, const GraphicsCaps& caps)
{
    if (caps.preferStreamingBuffers)
        return TARVO_NEW(GenericDynamicVBO, kMemGfxDevice)(device, GenericDynamicVBO::kStreaming, 0x100000u, 0x10000u,
                                                           caps.hasNativeQuads);
    return TARVO_NEW(GenericDynamicVBO, kMemGfxDevice)(device, GenericDynamicVBO::kBufferPerChunk, 0u, 0u,
                                                       caps.hasNativeQuads);
}
