#pragma once
// The null device's dynamic vertex buffer: chunks are carved from CPU blocks that are kept and
// reused from the start every frame, so the steady state allocates nothing. Chunk operations touch
// unsynchronised write offsets, so they run only on the thread that owns the device; jobs write
// into memory reserved there.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class DynamicVBONull : public DynamicVBO
{
  public:
    // A chunk larger than this is refused: counts come from callers and may be garbage.
    static constexpr uint64_t kMaxChunkBytes = 64u * 1024u * 1024u;
    // 16-bit indices address no more vertices than this.
    static constexpr uint32_t kMaxIndexedVertices = 65536;
    static constexpr uint32_t kMinBlockBytes = 64u * 1024u;

    DynamicVBONull() = default;
    ~DynamicVBONull() override;
    DynamicVBONull(const DynamicVBONull&) = delete;
    DynamicVBONull& operator=(const DynamicVBONull&) = delete;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk& chunk) override;
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed) override;
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) override;
    void SetFrame(uint32_t frame) override;

    uint32_t GetChunksThisFrame() const { return m_ChunksThisFrame; }
    uint32_t GetDrawCount() const { return m_DrawCount; }
    uint32_t GetDrawnVertexCount() const { return m_DrawnVertices; }
    size_t GetBlockCount() const { return m_Vertex.blocks.size() + m_Index.blocks.size(); }

  private:
    struct Block
    {
        uint8_t* bytes;
        uint32_t size;
        uint32_t used;
    };
    struct Arena
    {
        dynamic_array<Block> blocks{kMemGfxDevice};
        size_t current = 0;
    };
    static void* Allocate(Arena& arena, uint32_t bytes);
    static void Reset(Arena& arena);
    static void Free(Arena& arena);
    bool OnOwnerThread(const char* operation) const;
    bool IsCurrent(const DynamicVBOChunk& chunk) const;

    Arena m_Vertex;
    Arena m_Index;
    uint32_t m_ChunksThisFrame = 0;
    uint32_t m_DrawCount = 0;
    uint32_t m_DrawnVertices = 0;
};
