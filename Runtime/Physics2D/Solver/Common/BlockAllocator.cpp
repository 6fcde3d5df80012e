/*
 * Serves small requests from free lists, one list per size class. Allocate maps a size to its
 * class through a shared lookup table, pops the head of that list, and carves a new chunk when the
 * list is empty. Free finds the class the same way and pushes the block back, so a wrong size
 * would put it on the wrong list. The chunk array records what was carved so that the destructor
 * can release it; requests above the largest class bypass all of this.
 */
#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

#include <cstring>
#include <mutex>

const int32_t b2_blockSizes[b2_blockSizeCount] = {16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640};

// The link lives in the first bytes of a free block, so it costs no extra memory; once the block
// is handed out, the caller's data overwrites it.
struct b2Block
{
    b2Block* next;
};

namespace
{
// Maps every size 1..640 to its class; the byte after the table says it is built. Particle jobs
// make block allocators too, so the first constructors may race: the build runs exactly once.
struct SizeTable
{
    uint8_t lookup[b2_maxBlockSize + 1];
    bool built;
};

SizeTable s_SizeTable;
std::once_flag s_SizeTableOnce;

void BuildSizeTable()
{
    int32_t index = 0;
    s_SizeTable.lookup[0] = 0;
    for (int32_t size = 1; size <= b2_maxBlockSize; ++size)
    {
        // One step is enough because sizes grow by one and the classes strictly increase: size 17
        // moves the index from 0 to 1 (32 bytes), where it stays through size 32.
        if (size > b2_blockSizes[index])
            ++index;
        s_SizeTable.lookup[size] = static_cast<uint8_t>(index);
    }
    s_SizeTable.built = true;
}
} // namespace

b2BlockAllocator::b2BlockAllocator() : m_chunkCount(0), m_chunkSpace(b2_chunkArrayIncrement)
{
    m_chunks = static_cast<b2Chunk*>(b2Alloc(m_chunkSpace * static_cast<int32_t>(sizeof(b2Chunk))));
    std::memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
    std::call_once(s_SizeTableOnce, BuildSizeTable);
}

b2BlockAllocator::~b2BlockAllocator()
{
    for (int32_t i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    b2Free(m_chunks);
}

void* b2BlockAllocator::Allocate(int32_t size)
{
    TARVO_ASSERT(size >= 0);
    if (size == 0)
        return nullptr;
    if (size > b2_maxBlockSize)
        return b2Alloc(size);

    TARVO_ASSERT(s_SizeTable.built);
    const int32_t index = s_SizeTable.lookup[size];
    if (b2Block* block = m_freeLists[index])
    {
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkSpace)
    {
        b2Chunk* oldChunks = m_chunks;
        m_chunkSpace += b2_chunkArrayIncrement;
        m_chunks = static_cast<b2Chunk*>(b2Alloc(m_chunkSpace * static_cast<int32_t>(sizeof(b2Chunk))));
        std::memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(b2Chunk));
        std::memset(m_chunks + m_chunkCount, 0, b2_chunkArrayIncrement * sizeof(b2Chunk));
        b2Free(oldChunks);
    }

    b2Chunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<b2Block*>(b2Alloc(b2_chunkSize));
    const int32_t blockSize = b2_blockSizes[index];
    chunk->blockSize = blockSize;
    // Rounds down: 640-byte blocks give 25 per chunk and leave 384 bytes unused at the end.
    const int32_t blockCount = b2_chunkSize / blockSize;
    char* base = reinterpret_cast<char*>(chunk->blocks);
    for (int32_t i = 0; i < blockCount - 1; ++i)
        reinterpret_cast<b2Block*>(base + blockSize * i)->next = reinterpret_cast<b2Block*>(base + blockSize * (i + 1));
    reinterpret_cast<b2Block*>(base + blockSize * (blockCount - 1))->next = nullptr;

    // The first block goes to the caller and the rest become the list, which was empty here, so no
    // free block is lost.
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void b2BlockAllocator::Free(void* p, int32_t size)
{
    TARVO_ASSERT(size >= 0);
    if (size == 0 || p == nullptr)
        return;
    if (size > b2_maxBlockSize)
    {
        b2Free(p);
        return;
    }
    const int32_t index = s_SizeTable.lookup[size];
    b2Block* block = static_cast<b2Block*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}
