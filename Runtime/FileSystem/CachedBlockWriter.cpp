/*
 * Copies a stream of bytes into fixed-size blocks that a cacher supplies as its target grows. The
 * cursor holds one block at a time between Begin and End, and MoveTo swaps it when the position
 * enters another block. One cacher keeps a single array that can move as it grows, the other
 * separate allocations that stay put. Both grow by whole 256-byte blocks, so End passes the real
 * size to FinishWriting, which trims the excess.
 */
#include "Runtime/FileSystem/CachedBlockWriter.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// MemoryCacheWriter

void MemoryCacheWriter::AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end)
{
    // Going back to an earlier block must not shrink the array: with 512 bytes held, block 0 needs
    // 512 and block 2 needs 768.
    const uint64_t needed = std::max<uint64_t>(block * kBlockSize + kBlockSize, m_Data->size());
    // Doubling avoids a reallocation per block. Growth can move the array, so pointers from an
    // earlier AcquireBlock end their life here.
    if (m_Data->capacity() < needed)
        m_Data->reserve(std::max<uint64_t>(2 * m_Data->capacity(), needed));
    m_Data->resize(needed);
    *start = m_Data->data() + block * kBlockSize;
    *end = *start + kBlockSize;
    ++m_LockCount;
}

bool MemoryCacheWriter::FinishWriting(uint64_t size)
{
    m_Data->resize(size);
    m_Data->shrink_to_fit();
    return true;
}

// ---------------------------------------------------------------------------------------------
// BlockMemoryCacheWriter

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabel label)
    : m_WrittenSize(0), m_LockCount(0), m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        TARVO_FREE(m_Label, block);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
        TARVO_FREE(m_Label, m_Blocks[i]);
    const size_t old = m_Blocks.size();
    if (count < old)
    {
        m_Blocks.resize(count);
        return;
    }
    // Only the list of pointers moves when it grows; the blocks keep their addresses.
    if (m_Blocks.capacity() < count)
        m_Blocks.reserve(std::max(2 * m_Blocks.capacity(), count));
    m_Blocks.resize(count);
    for (size_t i = old; i < count; ++i)
        m_Blocks[i] = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(m_Label, kBlockSize, 16));
}

void BlockMemoryCacheWriter::AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end)
{
    ResizeBlocks(std::max<size_t>(m_Blocks.size(), static_cast<size_t>(block) + 1));
    *start = m_Blocks[block];
    *end = *start + kBlockSize;
    ++m_LockCount;
}

bool BlockMemoryCacheWriter::FinishWriting(uint64_t size)
{
    m_WrittenSize = size;
    // One block is kept beyond the full ones: 300 bytes give 2, 256 also give 2, and 0 gives 1.
    ResizeBlocks(static_cast<size_t>(size >> 8) + 1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// CachedBlockWriter

void CachedBlockWriter::Begin(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_Block = 0;
    m_Cacher->AcquireBlock(0, &m_CacheStart, &m_CacheEnd);
    m_Cache = m_CacheStart;
}

void CachedBlockWriter::MoveTo(uint64_t position)
{
    const uint64_t blockSize = m_Cacher->GetBlockSize();
    const int64_t block = static_cast<int64_t>(position / blockSize);
    if (block != m_Block)
    {
        m_Cacher->ReleaseBlock(static_cast<uint64_t>(m_Block));
        m_Block = block;
        m_Cacher->AcquireBlock(static_cast<uint64_t>(block), &m_CacheStart, &m_CacheEnd);
    }
    m_Cache = m_CacheStart + (position - static_cast<uint64_t>(block) * blockSize);
}

void CachedBlockWriter::Write(const void* source, uint64_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t position = GetPosition();
    while (size > 0)
    {
        // With 10 bytes left in the block, 300 bytes go out as 10, 256 and 34.
        const uint64_t n = std::min<uint64_t>(size, static_cast<uint64_t>(m_CacheEnd - m_Cache));
        memcpy(m_Cache, in, n);
        in += n;
        size -= n;
        position += n;
        // Moves on to (and acquires) the next block as soon as this one is full.
        MoveTo(position);
    }
}

void CachedBlockWriter::WriteLarge(const void* source, uint64_t size)
{
    if (static_cast<uint64_t>(m_CacheEnd - m_Cache) > size)
    {
        memcpy(m_Cache, source, size);
        m_Cache += size;
        return;
    }
    Write(source, size);
}

void CachedBlockWriter::Align()
{
    // The offset in the block serves for the position because the block size is a multiple of 4;
    // offset 5 gives a pad of 3. The pad is fixed before the loop, since WriteByte may move on to
    // another block.
    const uint32_t offset = static_cast<uint32_t>(m_Cache - m_CacheStart);
    const uint32_t pad = ((offset + 3) & ~3u) - offset;
    for (uint32_t i = 0; i < pad; ++i)
        WriteByte(0);
}

bool CachedBlockWriter::End()
{
    // The cursor's position becomes the final size, so a caller that moved back to change earlier
    // bytes has to return to the end first.
    const uint64_t position = GetPosition();
    m_Cacher->ReleaseBlock(static_cast<uint64_t>(m_Block));
    return m_Cacher->FinishWriting(position);
}
