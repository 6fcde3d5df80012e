/*
 * Hands out per-frame vertex and index memory in chunks, validates what the caller reports as
 * written, and turns draw requests into records for the backend's Impl functions. A chunk goes
 * through GetChunk, ReleaseChunk and then DrawChunk within one frame, with its state held in a
 * ChunkRecord found by the chunk's id. Quads that the device can't draw are rewritten as triangles
 * at release. SetFrame ends the life of the records and rewinds the scratch arena that held the
 * quad indices.
 */
#include "Runtime/GfxDevice/ChunkedDynamicVBO.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <string>

// Release and draw call this before they touch a chunk, so geometry jobs queued on the owner have
// finished before the data is used. Without an owner there is nothing to wait for.
void DynamicVBO::CommitPendingGeometryJobs()
{
    if (m_Owner != nullptr)
        m_Owner->FinishDynamicGeometryJobs();
}

namespace
{
// Draw records built on the stack; more go to temporary memory.
constexpr int kStackDrawRecords = 62;
} // namespace

// Bump allocation over a list of blocks. A returned pointer stays valid until Reset or Free,
// because growing m_Blocks moves only the descriptors and not the memory they point to.
void* DynamicVBOArena::Allocate(uint32_t bytes)
{
    while (m_Current < m_Blocks.size())
    {
        Block& block = m_Blocks[m_Current];
        // Rounds the offset up to a multiple of 16: with used = 20, a request for 100 bytes starts
        // at 32 and leaves used at 132.
        const uint32_t at = (block.used + 15u) & ~15u;
        // The offset is compared first because the subtraction is unsigned and would wrap if at
        // were past the end.
        if (at <= block.size && block.size - at >= bytes)
        {
            block.used = at + bytes;
            return block.bytes + at;
        }
        if (block.used == 0)
        {
            // An untouched block that is too small is replaced by a larger one in place.
            TARVO_FREE(kMemGfxDevice, block.bytes);
            // Cleared before the new allocation is tried, so a failure there leaves an empty slot
            // and no dangling pointer.
            block.bytes = nullptr;
            block.size = 0;
            break;
        }
        // The unused tail of this block is given up until the next Reset, even if a later, smaller
        // request would fit in it.
        ++m_Current;
    }
    uint32_t size = kMinBlockBytes;
    while (size < bytes)
        size *= 2;
    uint8_t* bytesOut = static_cast<uint8_t*>(TARVO_MALLOC_NULL(kMemGfxDevice, size));
    if (bytesOut == nullptr)
        return nullptr;
    // Either the list is exhausted and needs a new slot, or m_Current names the slot emptied
    // above. Appending only after the allocation succeeded keeps failed requests from adding
    // slots.
    if (m_Current == m_Blocks.size())
        m_Blocks.push_back(Block{nullptr, 0, 0});
    // The request occupies the block from offset 0, so used starts at its size.
    m_Blocks[m_Current] = Block{bytesOut, size, bytes};
    return bytesOut;
}

// Keeps the blocks for reuse, so pointers handed out earlier will be overwritten by later
// allocations.
void DynamicVBOArena::Reset()
{
    for (Block& block : m_Blocks)
        block.used = 0;
    m_Current = 0;
}

void DynamicVBOArena::Free()
{
    for (Block& block : m_Blocks)
        if (block.bytes != nullptr)
            TARVO_FREE(kMemGfxDevice, block.bytes);
    m_Blocks.clear();
    m_Current = 0;
}

bool ChunkedDynamicVBO::OnOwnerThread(const char* operation) const
{
    if (IsRealGfxDeviceThread())
        return true;
    const std::string message =
        std::string("Dynamic vertex buffer: ") + operation + " called off the graphics device thread; refused";
    ErrorString(message.c_str());
    return false;
}

// Ids are indices into m_Records and restart at 0 when a frame clears it. The frame comparison
// keeps an old chunk with id 3 from matching the new frame's record 3.
ChunkedDynamicVBO::ChunkRecord* ChunkedDynamicVBO::FindCurrent(const DynamicVBOChunk& chunk)
{
    if (chunk.id < 0 || chunk.frame != m_Frame || static_cast<size_t>(chunk.id) >= m_Records.size())
        return nullptr;
    return &m_Records[static_cast<size_t>(chunk.id)];
}

bool ChunkedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                                 DynamicVBOChunk& chunk)
{
    // Reset first, so every refused request leaves the caller with a default chunk.
    chunk = DynamicVBOChunk();
    if (!OnOwnerThread("GetChunk"))
        return false;
    // Quads the device cannot draw become triangles at release: the caller's quad indices go to
    // scratch memory, the triangle indices (which also address non-indexed quads) come later.
    const bool convertQuads = topology == kPrimitiveQuads && !m_NativeQuads;
    // Computed in 64 bits: a stride of 64 with 67108864 vertices is 2^32 bytes, which would wrap
    // to 0 in 32 bits and pass the size check.
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(indexCount) * sizeof(uint16_t);
    if (vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes)
    {
        ErrorString("Dynamic vertex buffer: chunk too large; refused");
        return false;
    }
    // Converted quads count as indexed even when the caller supplies no indices, since their
    // triangles will address the vertices with 16-bit values.
    if ((indexCount != 0 || convertQuads) && vertexCount > kMaxIndexedVertices)
    {
        ErrorString("Dynamic vertex buffer: too many vertices for 16-bit indices; refused");
        return false;
    }
    const size_t id = m_Records.size();
    m_Records.push_back(ChunkRecord{});
    ChunkRecord& record = m_Records.back();
    record.stride = stride;
    record.reservedVertices = vertexCount;
    record.reservedIndices = indexCount;
    record.topology = topology;
    record.hasIndices = indexCount != 0;
    record.convertQuads = convertQuads;

    void* vertices = nullptr;
    void* indices = nullptr;
    bool ok = true;
    if (convertQuads && indexCount != 0)
        ok = (indices = record.quadIndices =
                  static_cast<uint16_t*>(m_QuadScratch.Allocate(static_cast<uint32_t>(indexBytes)))) != nullptr;
    // Zero-sized parts are skipped and leave a null pointer without failing the request.
    if (ok && vertexBytes != 0)
        ok = (vertices = AllocateVertexMemory(static_cast<uint32_t>(vertexBytes), record)) != nullptr;
    if (ok && !convertQuads && indexBytes != 0)
        ok = (indices = AllocateIndexMemory(static_cast<uint32_t>(indexBytes), record)) != nullptr;
    if (!ok)
    {
        // Committed empty: whatever was mapped is handed back, nothing of it is ever drawn.
        ReleaseChunkImpl(record, 0, 0);
        record.released = true;
        return false;
    }
    chunk.vertices = vertices;
    chunk.indices = static_cast<uint16_t*>(indices);
    chunk.id = static_cast<int32_t>(id);
    chunk.stride = stride;
    chunk.vertexCount = vertexCount;
    chunk.indexCount = indexCount;
    chunk.topology = topology;
    chunk.frame = m_Frame;
    return true;
}

void ChunkedDynamicVBO::ConvertQuadsToTriangles(ChunkRecord& record, DynamicVBOChunk& chunk)
{
    // Indexed quads are counted by the indices written, others by the vertices written. Ten
    // corners give two quads and twelve triangle indices; the last two corners are dropped.
    const uint32_t corners = record.hasIndices ? record.indexCount : record.vertexCount;
    const uint32_t quads = corners / 4; // only complete quads count
    // The record becomes an indexed triangle list before the early exit, so a chunk without a
    // complete quad has indices announced but none written, and DrawChunk skips it.
    record.convertQuads = false;
    record.topology = kPrimitiveTriangles;
    record.hasIndices = true;
    record.indexCount = 0;
    if (quads == 0)
        return;
    // Six 16-bit indices per quad make 12 bytes. The memory is requested only now because the
    // number of quads is known only at release.
    uint16_t* out = static_cast<uint16_t*>(AllocateIndexMemory(quads * 12u, record));
    if (out == nullptr)
    {
        // With both counts at zero the release below commits nothing and later draws are skipped.
        record.vertexCount = 0;
        return;
    }
    const uint16_t* in = record.quadIndices;
    for (uint32_t q = 0; q < quads; ++q)
    {
        uint16_t a, b, c, d;
        if (in != nullptr)
        {
            a = in[4 * q], b = in[4 * q + 1], c = in[4 * q + 2], d = in[4 * q + 3];
        }
        else
        {
            // Non-indexed quads use consecutive vertices: quad 1 has corners 4 to 7 and becomes
            // triangles 4, 5, 6 and 4, 6, 7.
            a = static_cast<uint16_t>(4 * q), b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + 2),
            d = static_cast<uint16_t>(a + 3);
        }
        uint16_t* tri = out + 6 * q;
        tri[0] = a, tri[1] = b, tri[2] = c, tri[3] = a, tri[4] = c, tri[5] = d;
    }
    record.indexCount = quads * 6u;
    chunk.indices = out;
}

void ChunkedDynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed)
{
    if (!OnOwnerThread("ReleaseChunk"))
        return;
    // Must come before the conversion, which reads the quad indices back from scratch memory.
    CommitPendingGeometryJobs();
    ChunkRecord* record = FindCurrent(chunk);
    if (record == nullptr)
        return;
    if (record->released)
    {
        ErrorString("Dynamic vertex buffer: chunk released twice; ignored");
        return;
    }
    // More than was reserved was never the caller's to write; drawing it would read past the chunk.
    if (verticesUsed > record->reservedVertices || indicesUsed > record->reservedIndices)
    {
        ErrorString("Dynamic vertex buffer: released more than the chunk holds; clamped");
        if (verticesUsed > record->reservedVertices)
            verticesUsed = record->reservedVertices;
        if (indicesUsed > record->reservedIndices)
            indicesUsed = record->reservedIndices;
    }
    record->vertexCount = verticesUsed;
    record->indexCount = indicesUsed;
    if (record->convertQuads)
        ConvertQuadsToTriangles(*record, chunk);
    // The record's counts are passed, not the arguments, because the conversion may have changed
    // them.
    ReleaseChunkImpl(*record, record->vertexCount, record->indexCount);
    record->released = true;
    // Written back so the caller can build ranges against what is really stored: eight non-indexed
    // quad vertices come back as twelve triangle indices.
    chunk.vertexCount = record->vertexCount;
    chunk.indexCount = record->indexCount;
    chunk.topology = record->topology;
}

void ChunkedDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                                  VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount)
{
    if (!OnOwnerThread("DrawChunk"))
        return;
    CommitPendingGeometryJobs();
    const ChunkRecord* record = FindCurrent(chunk);
    if (record == nullptr)
    {
        ErrorString("Dynamic vertex buffer: drawing a chunk of another frame; skipped");
        return;
    }
    if (!record->released)
    {
        ErrorString("Dynamic vertex buffer: drawing a chunk before its release; skipped");
        return;
    }
    // A chunk with nothing written, or with indices announced but none written, draws nothing.
    if (record->vertexCount == 0 || (record->hasIndices && record->indexCount == 0))
        return;
    // Without ranges the whole chunk is drawn, using the counts fixed at release.
    if (ranges == nullptr || rangeCount <= 0)
    {
        DrawBuffersRange whole = {};
        whole.topology = record->topology;
        whole.indexCount = record->hasIndices ? record->indexCount : 0;
        whole.vertexCount = record->vertexCount;
        ++m_DrawCount;
        m_DrawnVertices += record->vertexCount;
        DrawChunkImpl(*record, channelMask, layout, declaration, &whole, 1);
        return;
    }
    DrawBuffersRange onStack[kStackDrawRecords];
    dynamic_array<DrawBuffersRange> onHeap(kMemTempAlloc);
    DrawBuffersRange* records = onStack;
    if (rangeCount > kStackDrawRecords)
    {
        // Sized for all ranges, including those rejected later. Leaving it uninitialized works
        // because each record is cleared before it is filled.
        onHeap.resize_uninitialized(static_cast<size_t>(rangeCount));
        records = onHeap.data();
    }
    int count = 0;
    uint32_t drawnVertices = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        // A range outside what the chunk holds would draw another chunk's bytes or read past the buffer.
        bool inside;
        // Offsets are in bytes, indices take two. With 12 indices, a range of 6 starting at byte
        // 12 fits (6 + 6), one at byte 14 doesn't (7 + 6), and an odd offset is refused. The
        // 64-bit sums can't wrap back into range.
        if (record->hasIndices)
            inside = range.firstIndexByte % 2 == 0 &&
                     range.firstIndexByte / 2 + static_cast<uint64_t>(range.indexCount) <= record->indexCount &&
                     static_cast<uint64_t>(range.baseVertex) + range.vertexCount <= record->vertexCount;
        else
            inside = static_cast<uint64_t>(range.firstVertex) + range.vertexCount <= record->vertexCount;
        if (!inside)
        {
            ErrorString("Dynamic vertex buffer: draw range outside the chunk; skipped");
            continue;
        }
        // Accepted ranges are packed together, and the topology comes from the record, so a range
        // built for quads is still drawn as the triangles that are stored.
        DrawBuffersRange& out = records[count++];
        out = DrawBuffersRange{};
        out.topology = record->topology;
        out.vertexCount = range.vertexCount;
        if (record->hasIndices)
        {
            out.firstIndexByte = range.firstIndexByte;
            out.indexCount = range.indexCount;
            out.baseVertex = range.baseVertex;
        }
        else
            out.firstVertex = range.firstVertex;
        drawnVertices += range.vertexCount;
    }
    if (count == 0)
        return;
    // Counts one draw per call however many ranges it carries; a call whose ranges were all
    // rejected isn't counted.
    ++m_DrawCount;
    m_DrawnVertices += drawnVertices;
    DrawChunkImpl(*record, channelMask, layout, declaration, records, count);
}

// Chunks obtained earlier can't be released or drawn after this. Records are dropped along with
// the scratch memory their quadIndices point into, and then the backend resets its own frame
// state.
void ChunkedDynamicVBO::SetFrame(uint32_t frame)
{
    DynamicVBO::SetFrame(frame);
    m_Records.clear();
    m_QuadScratch.Reset();
    ResetFrameImpl();
}
