#pragma once
// The device client's dynamic vertex buffer and vertex declarations.
//
// Chunks are filled in plain memory on the client's thread; a released chunk travels through the
// stream once (ReleaseDynamicVBOChunk) and lands in the back end's own dynamic vertex buffer on
// the render thread, which also draws it (DrawDynamicVBOChunk). Empty chunks cost nothing: neither
// their upload nor their draws are recorded. While the device is handed to the calling thread
// (or without a render thread) every call goes to the back end's dynamic vertex buffer.
//
// A declaration of the client is a ThreadedVertexDeclaration: the layout and the back end's
// declaration, which the thread that first uses it on the back end makes from the layout. Only
// that thread touches the back end's declaration cache.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/ChunkedDynamicVBO.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GfxDeviceClient;

class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
  public:
    ThreadedVertexDeclarationCache() = default;
    ~ThreadedVertexDeclarationCache() override;

  protected:
    VertexDeclaration* CreateDeclaration(const VertexChannelLayout& layout) override;
    void DestroyDeclaration(VertexDeclaration* declaration) override;
};

// The fixed part of the two chunk commands (the vertex and index blocks, or the draw ranges,
// follow).
struct GfxDynamicChunkRelease
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t topology;
    int32_t chunkId; // the client's chunk, per frame
    uint32_t frame;
};

struct GfxDynamicChunkDraw
{
    VertexDeclaration* declaration; // the client's (ThreadedVertexDeclaration) or null
    VertexChannelLayout layout;
    uint32_t channelMask;
    int32_t chunkId;
    uint32_t frame;
    int32_t rangeCount; // 0: the whole chunk
};

class ThreadedDynamicVBO : public DynamicVBO
{
  public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}
    ThreadedDynamicVBO(const ThreadedDynamicVBO&) = delete;
    ThreadedDynamicVBO& operator=(const ThreadedDynamicVBO&) = delete;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk& chunk) override;
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed) override;
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) override;
    void SetFrame(uint32_t frame) override;

  private:
    DynamicVBO* BackendVBO();
    bool IsThisFramesChunk(const DynamicVBOChunk& chunk) const
    {
        return chunk.id >= 0 && chunk.frame == m_Frame && static_cast<size_t>(chunk.id) < m_Sent.size();
    }

    GfxDeviceClient& m_Client;
    // Chunk memory persists until no chunk is open (or the frame ends): several may be open at
    // once (a geometry job's and the caller's).
    DynamicVBOArena m_Scratch;
    uint32_t m_OpenChunks = 0;
    // Per chunk of the frame: whether its release was recorded (only those are drawn).
    dynamic_array<uint8_t> m_Sent{kMemGfxDevice};
};
