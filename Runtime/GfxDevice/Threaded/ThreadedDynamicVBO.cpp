/*
 * Records dynamic geometry into the command stream while the client is recording, and otherwise
 * calls the back end's buffer directly. A chunk passes through GetChunk, ReleaseChunk and
 * DrawChunk in that order: the first hands out scratch memory and an id, the second writes the
 * filled part to the stream, and the third writes a draw that names the chunk by id and frame. The
 * ids index m_Sent, which SetFrame empties, so a chunk is good for one frame only.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    // Has to run here: once the base destructor runs, the virtual call to DestroyDeclaration no
    // longer reaches this class.
    Clear();
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateDeclaration(const VertexChannelLayout& layout)
{
    ThreadedVertexDeclaration* declaration = TARVO_NEW(ThreadedVertexDeclaration, kMemGfxThread)();
    declaration->backend = nullptr;
    declaration->layout = layout;
    // The pointer is only a handle to the client's record; GfxResolveDeclaration must turn it into
    // the back end's declaration before the back end sees it.
    return reinterpret_cast<VertexDeclaration*>(declaration);
}

void ThreadedVertexDeclarationCache::DestroyDeclaration(VertexDeclaration* declaration)
{
    // The back end's half belongs to the back end's own cache.
    ThreadedVertexDeclaration* own = reinterpret_cast<ThreadedVertexDeclaration*>(declaration);
    TARVO_DELETE(own, kMemGfxThread);
}

VertexDeclaration* GfxResolveDeclaration(GfxDevice& backend, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return nullptr;
    ThreadedVertexDeclaration* own = reinterpret_cast<ThreadedVertexDeclaration*>(declaration);
    // The first use looks the layout up in the back end and stores the result in the record, so
    // later calls skip the look-up. The write has no lock.
    if (own->backend == nullptr)
        own->backend = backend.GetVertexDeclaration(own->layout);
    return own->backend;
}

DynamicVBO* ThreadedDynamicVBO::BackendVBO()
{
    return m_Client.GetBackend().GetDynamicVBO();
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                                  DynamicVBOChunk& chunk)
{
    if (!m_Client.IsRecording())
    {
        DynamicVBO* backend = BackendVBO();
        return backend != nullptr && backend->GetChunk(stride, vertexCount, indexCount, topology, chunk);
    }
    chunk = DynamicVBOChunk();
    // The products are taken in 64 bits so that the limit check sees the true size: 65536 * 65536
    // would wrap to 0 in 32 bits and pass.
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(indexCount) * sizeof(uint16_t);
    if (vertexBytes > ChunkedDynamicVBO::kMaxChunkBytes || indexBytes > ChunkedDynamicVBO::kMaxChunkBytes)
    {
        ErrorString("Dynamic vertex buffer: chunk too large; refused");
        return false;
    }
    void* vertices = vertexBytes != 0 ? m_Scratch.Allocate(static_cast<uint32_t>(vertexBytes)) : nullptr;
    void* indices = indexBytes != 0 ? m_Scratch.Allocate(static_cast<uint32_t>(indexBytes)) : nullptr;
    // On failure the chunk keeps its default values and is not counted as open; a block already
    // allocated stays in the arena until its next reset.
    if ((vertexBytes != 0 && vertices == nullptr) || (indexBytes != 0 && indices == nullptr))
        return false;
    chunk.vertices = vertices;
    chunk.indices = static_cast<uint16_t*>(indices);
    // The id is the index of the entry pushed below, so the first chunk of a frame gets 0 and the
    // third gets 2.
    chunk.id = static_cast<int32_t>(m_Sent.size());
    chunk.stride = stride;
    chunk.vertexCount = vertexCount;
    chunk.indexCount = indexCount;
    chunk.topology = topology;
    chunk.frame = m_Frame;
    m_Sent.push_back(0);
    ++m_OpenChunks;
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed)
{
    if (!m_Client.IsRecording())
    {
        if (DynamicVBO* backend = BackendVBO())
            backend->ReleaseChunk(chunk, verticesUsed, indicesUsed);
        return;
    }
    CommitPendingGeometryJobs();
    // A chunk of an earlier frame must not lower the open count, which covers this frame's chunks
    // only.
    if (!IsThisFramesChunk(chunk) || m_OpenChunks == 0)
        return;
    verticesUsed = std::min(verticesUsed, chunk.vertexCount);
    indicesUsed = std::min(indicesUsed, chunk.indexCount);
    // A chunk without vertices, or an indexed one without indices, draws nothing: nothing travels.
    if (verticesUsed != 0 && (chunk.indexCount == 0 || indicesUsed != 0))
    {
        // The reader has to take the parts in this order: id, fixed part, vertices, then indices
        // if their count is not 0. Only the used part travels: 100 of 400 vertices at stride 32
        // make 3200 bytes.
        m_Client.WriteCommandId(kGfxCommandReleaseDynamicVBOChunk);
        GfxWriteItem(m_Client.GetStream(), GfxDynamicChunkRelease{chunk.stride, verticesUsed, indicesUsed,
                                                                  chunk.topology, chunk.id, chunk.frame});
        m_Client.WriteDataBlock(chunk.vertices, static_cast<size_t>(chunk.stride) * verticesUsed);
        if (indicesUsed != 0)
            m_Client.WriteDataBlock(chunk.indices, static_cast<size_t>(indicesUsed) * sizeof(uint16_t));
        m_Sent[static_cast<size_t>(chunk.id)] = 1;
    }
    // The arena is reset as a whole, so with two chunks open the first release (2 to 1) must leave
    // the memory alone for the other.
    if (--m_OpenChunks == 0)
        m_Scratch.Reset();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask,
                                   const VertexChannelLayout& layout, VertexDeclaration* declaration,
                                   const DrawBuffersRange* ranges, int rangeCount)
{
    if (!m_Client.IsRecording())
    {
        if (DynamicVBO* backend = BackendVBO())
            backend->DrawChunk(chunk, channelMask, layout, GfxResolveDeclaration(m_Client.GetBackend(), declaration),
                               ranges, rangeCount);
        return;
    }
    CommitPendingGeometryJobs();
    // Comes before the early returns, so the targets are marked even when the draw is dropped.
    m_Client.MarkActiveTargetsDrawn();
    if (!IsThisFramesChunk(chunk) || m_Sent[static_cast<size_t>(chunk.id)] == 0)
        return;
    if (ranges == nullptr || rangeCount < 0)
        rangeCount = 0;
    if (rangeCount > 0 && (chunk.indexCount != 0 ? ranges[0].indexCount : ranges[0].vertexCount) == 0)
        return;
    m_Client.WriteCommandId(kGfxCommandDrawDynamicVBOChunk);
    GfxWriteItem(m_Client.GetStream(),
                 GfxDynamicChunkDraw{declaration, layout, channelMask, chunk.id, chunk.frame, rangeCount});
    if (rangeCount > 0)
        GfxWriteBytes(m_Client.GetStream(), ranges, sizeof(DrawBuffersRange) * static_cast<size_t>(rangeCount));
    m_Client.Publish();
}

void ThreadedDynamicVBO::SetFrame(uint32_t frame)
{
    DynamicVBO::SetFrame(frame);
    // Chunks of the last frame are done with.
    m_Sent.clear();
    // A chunk still open here loses its memory, and its late release is ignored because its frame
    // no longer matches.
    m_OpenChunks = 0;
    m_Scratch.Reset();
}
