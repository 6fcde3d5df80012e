#include "Runtime/GfxDevice/DynamicVBONull.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <string>

namespace
{
uint32_t AlignChunkOffset(uint32_t offset)
{
    return (offset + 15u) & ~15u;
}
} // namespace

DynamicVBONull::~DynamicVBONull()
{
    Free(m_Vertex);
    Free(m_Index);
}

void* DynamicVBONull::Allocate(Arena& arena, uint32_t bytes)
{
    // Earlier chunks of the frame keep their memory: a block that is full is left, never grown.
    while (arena.current < arena.blocks.size())
    {
        Block& block = arena.blocks[arena.current];
        const uint32_t at = AlignChunkOffset(block.used);
        if (at <= block.size && block.size - at >= bytes)
        {
            block.used = at + bytes;
            return block.bytes + at;
        }
        if (block.used == 0)
        {
            // An untouched block that is too small is replaced by a larger one in place.
            TARVO_FREE(kMemGfxDevice, block.bytes);
            block.bytes = nullptr;
            block.size = 0;
            break;
        }
        ++arena.current;
    }
    uint32_t size = kMinBlockBytes;
    while (size < bytes)
        size *= 2;
    uint8_t* bytesOut = static_cast<uint8_t*>(TARVO_MALLOC(kMemGfxDevice, size));
    if (bytesOut == nullptr)
        return nullptr;
    if (arena.current == arena.blocks.size())
        arena.blocks.push_back(Block{nullptr, 0, 0});
    arena.blocks[arena.current] = Block{bytesOut, size, bytes};
    return bytesOut;
}

void DynamicVBONull::Reset(Arena& arena)
{
    for (Block& block : arena.blocks)
        block.used = 0;
    arena.current = 0;
}

void DynamicVBONull::Free(Arena& arena)
{
    for (Block& block : arena.blocks)
        TARVO_FREE(kMemGfxDevice, block.bytes);
    arena.blocks.clear();
    arena.current = 0;
}

bool DynamicVBONull::OnOwnerThread(const char* operation) const
{
    if (IsRealGfxDeviceThread())
        return true;
    const std::string message =
        std::string("Dynamic vertex buffer: ") + operation + " called off the graphics device thread; refused";
    ErrorString(message.c_str());
    return false;
}

bool DynamicVBONull::IsCurrent(const DynamicVBOChunk& chunk) const
{
    return chunk.id >= 0 && chunk.frame == m_Frame && static_cast<uint32_t>(chunk.id) < m_ChunksThisFrame;
}

bool DynamicVBONull::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                              DynamicVBOChunk& chunk)
{
    chunk = DynamicVBOChunk();
    if (!OnOwnerThread("GetChunk"))
        return false;
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(indexCount) * sizeof(uint16_t);
    if (vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes)
    {
        ErrorString("Dynamic vertex buffer: chunk too large; refused");
        return false;
    }
    if (indexCount != 0 && vertexCount > kMaxIndexedVertices)
    {
        ErrorString("Dynamic vertex buffer: too many vertices for 16-bit indices; refused");
        return false;
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    if (vertexBytes != 0 && (vertices = Allocate(m_Vertex, static_cast<uint32_t>(vertexBytes))) == nullptr)
        return false;
    if (indexBytes != 0 && (indices = Allocate(m_Index, static_cast<uint32_t>(indexBytes))) == nullptr)
        return false;
    chunk.vertices = vertices;
    chunk.indices = static_cast<uint16_t*>(indices);
    chunk.id = static_cast<int32_t>(m_ChunksThisFrame++);
    chunk.stride = stride;
    chunk.vertexCount = vertexCount;
    chunk.indexCount = indexCount;
    chunk.topology = topology;
    chunk.frame = m_Frame;
    return true;
}

void DynamicVBONull::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed)
{
    if (!OnOwnerThread("ReleaseChunk") || !IsCurrent(chunk))
        return;
    // More than was reserved was never the caller's to write; drawing it would read past the chunk.
    if (verticesUsed > chunk.vertexCount || indicesUsed > chunk.indexCount)
    {
        ErrorString("Dynamic vertex buffer: released more than the chunk holds; clamped");
        if (verticesUsed > chunk.vertexCount)
            verticesUsed = chunk.vertexCount;
        if (indicesUsed > chunk.indexCount)
            indicesUsed = chunk.indexCount;
    }
    chunk.vertexCount = verticesUsed;
    chunk.indexCount = indicesUsed;
}

void DynamicVBONull::DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                               VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount)
{
    GfxDeviceUnused(channelMask, layout, declaration, ranges, rangeCount);
    if (!OnOwnerThread("DrawChunk"))
        return;
    if (!IsCurrent(chunk))
    {
        ErrorString("Dynamic vertex buffer: drawing a chunk of another frame; skipped");
        return;
    }
    // A chunk with nothing written, or with indices announced but none written, draws nothing.
    if (chunk.vertexCount == 0 || (chunk.indices != nullptr && chunk.indexCount == 0))
        return;
    ++m_DrawCount;
    m_DrawnVertices += chunk.vertexCount;
}

void DynamicVBONull::SetFrame(uint32_t frame)
{
    DynamicVBO::SetFrame(frame);
    Reset(m_Vertex);
    Reset(m_Index);
    m_ChunksThisFrame = 0;
}
