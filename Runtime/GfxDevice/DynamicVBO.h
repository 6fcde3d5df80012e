#pragma once
// The device's dynamic vertex buffer: per-draw chunks of vertex and index memory written by the
// CPU, released with the counts used, then drawn any number of times in the same frame. The
// shared implementation is ChunkedDynamicVBO; devices make theirs with CreateDynamicVBO.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;

struct DynamicVBOChunk
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    int32_t id = -1; // -1 while empty
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;
    uint32_t frame = 0; // the frame the chunk was reserved in; its memory is reused after it
};

class DynamicVBO
{
  public:
    virtual ~DynamicVBO() {}
    // Fills the chunk's memory; false when no chunk is available.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                          DynamicVBOChunk& chunk) = 0;
    virtual void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed) = 0;
    // Ranges (null: the whole chunk) are relative to the chunk: base and first vertex in vertices,
    // first index in bytes of the chunk's indices; their topology is the chunk's.
    virtual void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                           VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) = 0;
    virtual void SetFrame(uint32_t frame) { m_Frame = frame; }
    uint32_t GetFrame() const { return m_Frame; }
    // The device that made the buffer (set by GfxDevice::GetDynamicVBO).
    void SetOwnerDevice(GfxDevice* device) { m_Owner = device; }

  protected:
    // A chunk filled by dynamic geometry jobs is committed before any chunk is drawn or released.
    void CommitPendingGeometryJobs();

    uint32_t m_Frame = 0;
    GfxDevice* m_Owner = nullptr;
};
