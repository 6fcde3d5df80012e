#pragma once
// The chunk rules every device's dynamic vertex buffer shares, written once over five
// implementation hooks: per-frame chunk numbering and records, size limits, the owner-thread rule,
// clamped releases, quads turned into triangles where the device draws no quads, and draw ranges
// turned into the device's draw records. DynamicVBONull (CPU blocks) and GenericDynamicVBO (the
// device's GfxBuffers) implement the hooks.
//
// Chunk operations move unsynchronised write offsets and records, so they run only on the thread
// that owns the device (IsRealGfxDeviceThread); elsewhere they are refused and logged. Jobs write
// only into memory that thread reserved.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxBuffer;

// CPU memory carved (16-byte aligned) from blocks of at least 64 KiB that persist and are handed
// out again from the start after Reset; a full block is left, never grown, so earlier pieces keep
// their bytes until Reset.
class DynamicVBOArena
{
  public:
    static constexpr uint32_t kMinBlockBytes = 64u * 1024u;

    DynamicVBOArena() = default;
    ~DynamicVBOArena() { Free(); }
    DynamicVBOArena(const DynamicVBOArena&) = delete;
    DynamicVBOArena& operator=(const DynamicVBOArena&) = delete;

    void* Allocate(uint32_t bytes);
    void Reset();
    void Free();
    size_t GetBlockCount() const { return m_Blocks.size(); }

  private:
    struct Block
    {
        uint8_t* bytes;
        uint32_t size;
        uint32_t used;
    };
    dynamic_array<Block> m_Blocks{kMemGfxDevice};
    size_t m_Current = 0;
};

class ChunkedDynamicVBO : public DynamicVBO
{
  public:
    // A chunk larger than this is refused: counts come from callers and may be garbage.
    static constexpr uint64_t kMaxChunkBytes = 64u * 1024u * 1024u;
    // 16-bit indices address no more vertices than this.
    static constexpr uint32_t kMaxIndexedVertices = 65536;

    // nativeQuads: the device draws quads itself; otherwise quad chunks are drawn as triangles.
    explicit ChunkedDynamicVBO(bool nativeQuads) : m_NativeQuads(nativeQuads) {}

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk& chunk) override;
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed) override;
    // Ranges are relative to the chunk: base and first vertex in vertices, first index in bytes of
    // the chunk's indices; their topology is the chunk's. Null draws the whole chunk.
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) override;
    void SetFrame(uint32_t frame) override;

    uint32_t GetChunksThisFrame() const { return static_cast<uint32_t>(m_Records.size()); }
    uint32_t GetDrawCount() const { return m_DrawCount; }
    uint32_t GetDrawnVertexCount() const { return m_DrawnVertices; }
    bool HasNativeQuads() const { return m_NativeQuads; }

  protected:
    // What the implementation keeps of one chunk of the frame.
    struct ChunkRecord
    {
        uint32_t stride;
        uint32_t reservedVertices;
        uint32_t reservedIndices;
        uint32_t vertexCount;
        uint32_t indexCount;
        int32_t topology;
        bool hasIndices;
        bool released;
        bool convertQuads; // indices are in the quad scratch until release
        uint16_t* quadIndices;
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        uint32_t vertexOffset; // bytes into the vertex buffer
        uint32_t indexOffset;  // bytes into the index buffer
    };

    // Writable memory for the chunk, or null (the chunk is then committed empty).
    virtual void* AllocateVertexMemory(uint32_t bytes, ChunkRecord& record) = 0;
    virtual void* AllocateIndexMemory(uint32_t bytes, ChunkRecord& record) = 0;
    // The caller is done writing: vertices and indices are what the chunk holds.
    virtual void ReleaseChunkImpl(ChunkRecord& record, uint32_t vertices, uint32_t indices) = 0;
    // Records hold vertex and index positions relative to the chunk; the implementation rebases them.
    virtual void DrawChunkImpl(const ChunkRecord& record, uint32_t channelMask, const VertexChannelLayout& layout,
                               VertexDeclaration* declaration, DrawBuffersRange* records, int count) = 0;
    // Start of a frame: every chunk of the last one is gone.
    virtual void ResetFrameImpl() = 0;

  private:
    bool OnOwnerThread(const char* operation) const;
    ChunkRecord* FindCurrent(const DynamicVBOChunk& chunk);
    void ConvertQuadsToTriangles(ChunkRecord& record, DynamicVBOChunk& chunk);

    dynamic_array<ChunkRecord> m_Records{kMemGfxDevice};
    DynamicVBOArena m_QuadScratch;
    uint32_t m_DrawCount = 0;
    uint32_t m_DrawnVertices = 0;
    bool m_NativeQuads;
};
