#pragma once
// The Metal dynamic vertex buffer: the shared chunk rules (ChunkedDynamicVBO) over the device's
// scratch ring. Every chunk's vertices and indices are pieces of the ring's current chunk for the
// frame (vertices aligned to their stride), drawn through views that own no storage; the views are
// pooled, so a warm frame allocates nothing.
#include "Runtime/GfxDevice/ChunkedDynamicVBO.h"
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"

#include <vector>

class GfxDeviceMetal;

class MetalDynamicVBO : public ChunkedDynamicVBO
{
  public:
    explicit MetalDynamicVBO(GfxDeviceMetal& device);
    ~MetalDynamicVBO() override;
    MetalDynamicVBO(const MetalDynamicVBO&) = delete;
    MetalDynamicVBO& operator=(const MetalDynamicVBO&) = delete;

    size_t GetViewCount() const { return m_Views.size(); }

  protected:
    void* AllocateVertexMemory(uint32_t bytes, ChunkRecord& record) override;
    void* AllocateIndexMemory(uint32_t bytes, ChunkRecord& record) override;
    void ReleaseChunkImpl(ChunkRecord& record, uint32_t vertices, uint32_t indices) override;
    void DrawChunkImpl(const ChunkRecord& record, uint32_t channelMask, const VertexChannelLayout& layout,
                       VertexDeclaration* declaration, DrawBuffersRange* records, int count) override;
    void ResetFrameImpl() override;

  private:
    BufferMetal* TakeView(const MetalScratchAllocation& allocation, uint32_t target);

    GfxDeviceMetal& m_Device;
    std::vector<BufferMetal*> m_Views;
    size_t m_ViewsUsed = 0;
};
