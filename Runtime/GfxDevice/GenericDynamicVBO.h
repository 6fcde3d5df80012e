#pragma once
// The dynamic vertex buffer of any device with GPU buffers (CreateBuffer, BeginBufferWrite,
// EndBufferWrite, DrawBuffers, DeleteBuffer): the shared chunk rules (ChunkedDynamicVBO) over two
// lists of the device's buffers, one for vertices and one for indices, reused from the start of
// each list every frame and grown by replacement.
//
// Mode kBufferPerChunk gives every chunk a buffer of its own, sized exactly; kStreaming
// suballocates chunks from buffers of at least the minimum sizes (powers of two). A chunk's range
// is mapped from its reservation to its release; while one is open on a buffer the next chunk
// goes to the next buffer, so no buffer is ever mapped twice. It deletes its buffers through the
// device: a device releases it (ReleaseDynamicVBO) in its own destructor, while its buffer
// operations still work.
#include "Runtime/GfxDevice/ChunkedDynamicVBO.h"

class GfxDevice;
struct GraphicsCaps;

class GenericDynamicVBO : public ChunkedDynamicVBO
{
  public:
    // Also the usage of the buffers created.
    enum Mode
    {
        kBufferPerChunk = 1,
        kStreaming = 2,
    };

    GenericDynamicVBO(GfxDevice& device, Mode mode, uint32_t minVertexBufferBytes, uint32_t minIndexBufferBytes,
                      bool nativeQuads);
    ~GenericDynamicVBO() override;
    GenericDynamicVBO(const GenericDynamicVBO&) = delete;
    GenericDynamicVBO& operator=(const GenericDynamicVBO&) = delete;

    Mode GetMode() const { return m_Mode; }
    size_t GetVertexBufferCount() const { return m_Vertex.slots.size(); }
    size_t GetIndexBufferCount() const { return m_Index.slots.size(); }
    GfxBuffer* GetVertexBuffer(size_t index) const { return m_Vertex.slots[index].buffer; }
    GfxBuffer* GetIndexBuffer(size_t index) const { return m_Index.slots[index].buffer; }

  protected:
    void* AllocateVertexMemory(uint32_t bytes, ChunkRecord& record) override;
    void* AllocateIndexMemory(uint32_t bytes, ChunkRecord& record) override;
    void ReleaseChunkImpl(ChunkRecord& record, uint32_t vertices, uint32_t indices) override;
    void DrawChunkImpl(const ChunkRecord& record, uint32_t channelMask, const VertexChannelLayout& layout,
                       VertexDeclaration* declaration, DrawBuffersRange* records, int count) override;
    void ResetFrameImpl() override;

  private:
    struct Slot
    {
        GfxBuffer* buffer;
        bool mapped;
    };
    struct BufferList
    {
        explicit BufferList(uint32_t target_, uint32_t minimum_) : target(target_), minimum(minimum_) {}
        dynamic_array<Slot> slots{kMemGfxDevice};
        int current = -1;
        uint32_t writeOffset = 0;
        uint32_t target;
        uint32_t minimum;
    };
    void* Allocate(BufferList& list, uint32_t bytes, uint32_t alignment, GfxBuffer*& buffer, uint32_t& offset);
    bool EnsureBuffer(BufferList& list, size_t index, uint32_t size);
    void EndWrite(BufferList& list, GfxBuffer* buffer, uint32_t offset, uint32_t bytesWritten);

    GfxDevice& m_Device;
    Mode m_Mode;
    BufferList m_Vertex;
    BufferList m_Index;
};

// What a device returns from CreateDynamicVBO: streaming with minimum buffers of 1 MiB and 64 KiB
// when the capabilities prefer streaming buffers, else a buffer per chunk; quads as the
// capabilities say.
GenericDynamicVBO* CreateGenericDynamicVBO(GfxDevice& device, const GraphicsCaps& caps);
