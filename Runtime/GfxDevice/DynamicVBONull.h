#pragma once
// The null device's dynamic vertex buffer: the shared chunk rules (ChunkedDynamicVBO) over CPU
// blocks that are kept and reused from the start every frame, so the steady state allocates
// nothing. It draws nothing; draws are only counted.
#include "Runtime/GfxDevice/ChunkedDynamicVBO.h"

class DynamicVBONull : public ChunkedDynamicVBO
{
  public:
    static constexpr uint32_t kMinBlockBytes = DynamicVBOArena::kMinBlockBytes;

    DynamicVBONull() : ChunkedDynamicVBO(true) {}
    DynamicVBONull(const DynamicVBONull&) = delete;
    DynamicVBONull& operator=(const DynamicVBONull&) = delete;

    size_t GetBlockCount() const { return m_Vertex.GetBlockCount() + m_Index.GetBlockCount(); }

  protected:
    void* AllocateVertexMemory(uint32_t bytes, ChunkRecord& record) override;
    void* AllocateIndexMemory(uint32_t bytes, ChunkRecord& record) override;
    void ReleaseChunkImpl(ChunkRecord& record, uint32_t vertices, uint32_t indices) override;
    void DrawChunkImpl(const ChunkRecord& record, uint32_t channelMask, const VertexChannelLayout& layout,
                       VertexDeclaration* declaration, DrawBuffersRange* records, int count) override;
    void ResetFrameImpl() override;

  private:
    DynamicVBOArena m_Vertex;
    DynamicVBOArena m_Index;
};
