/*
 * Backs chunks with plain CPU memory from two arenas, one for vertices and one for indices, both
 * rewound when the frame resets.
 */
#include "Runtime/GfxDevice/DynamicVBONull.h"

#include "Runtime/GfxDevice/GfxDevice.h"

void* DynamicVBONull::AllocateVertexMemory(uint32_t bytes, ChunkRecord& record)
{
    GfxDeviceUnused(record);
    return m_Vertex.Allocate(bytes);
}

void* DynamicVBONull::AllocateIndexMemory(uint32_t bytes, ChunkRecord& record)
{
    GfxDeviceUnused(record);
    return m_Index.Allocate(bytes);
}

void DynamicVBONull::ReleaseChunkImpl(ChunkRecord& record, uint32_t vertices, uint32_t indices)
{
    // Nothing to upload: the caller wrote straight into arena memory.
    GfxDeviceUnused(record, vertices, indices);
}

void DynamicVBONull::DrawChunkImpl(const ChunkRecord& record, uint32_t channelMask, const VertexChannelLayout& layout,
                                   VertexDeclaration* declaration, DrawBuffersRange* records, int count)
{
    GfxDeviceUnused(record, channelMask, layout, declaration, records, count);
}

void DynamicVBONull::ResetFrameImpl()
{
    // The blocks are handed out again from here on, so chunk pointers from the last frame must no
    // longer be used.
    m_Vertex.Reset();
    m_Index.Reset();
}
