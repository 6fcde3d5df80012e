/*
 * Hands out equal blocks from a free list threaded through the free blocks themselves, adding a
 * chunk when the list runs dry. The block freed last is given out first, and chunks go back to the
 * allocator only in the destructor. Nothing here takes a lock. A separate process-wide list owns
 * registered pools and deletes them at static clean-up.
 */
#include "Runtime/Core/Containers/BlockPool.h"

#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/StaticInitializer.h"

#include <vector>

// A chunk size of 5000 becomes (5000 + 4095) / 4096 = 2 pages, so 8192; zero or less becomes 4096.
FixedSizeBlockPool::FixedSizeBlockPool(MemLabel label, bool, const char*, int blockSize, int chunkSize,
                                       int chunkAlignment)
    : m_BlockSize(blockSize < 8 ? 8 : blockSize),
      m_ChunkSize(chunkSize <= 0 ? 4096 : ((chunkSize + 4095) / 4096) * 4096), m_BlocksPerChunk(0), m_Chunks(label),
      m_FreeList(nullptr), m_GrowthAllowed(true), m_ChunkAlignment(chunkAlignment < 8 ? 8 : chunkAlignment),
      m_Label(label)
{
    // Rounds down: 4096 / 48 gives 85 blocks and leaves 16 bytes unused.
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
}

FixedSizeBlockPool::~FixedSizeBlockPool()
{
    // Blocks still handed out become invalid here, and no destructors run for what they hold.
    for (void* chunk : m_Chunks)
        FreeWithLabel(chunk, m_Label);
    m_Chunks.clear_dealloc();
    m_FreeList = nullptr;
}

void* FixedSizeBlockPool::Allocate(size_t requestedSize)
{
    if (requestedSize > static_cast<size_t>(m_BlockSize))
    {
        ErrorString(Format("requested larger amount than block size! requested: %d, blocksize: %d",
                           static_cast<int>(requestedSize), m_BlockSize)
                        .c_str());
        return nullptr;
    }
    if (m_FreeList == nullptr)
    {
        AddChunk();
        if (m_FreeList == nullptr)
            return nullptr;
    }
    FreeBlock* block = m_FreeList;
    m_FreeList = block->next;
    return block;
}

void FixedSizeBlockPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the start of the block, so its old contents are lost.
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = m_FreeList;
    m_FreeList = b;
}

void FixedSizeBlockPool::AddChunk()
{
    // With zero blocks per chunk, the last-block link below would be written in front of the
    // chunk.
    if (!m_GrowthAllowed || m_BlocksPerChunk == 0)
        return;
    char* chunk =
        static_cast<char*>(MallocWithLabel(static_cast<size_t>(m_ChunkSize), static_cast<size_t>(m_ChunkAlignment),
                                           m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (chunk == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    m_Chunks.push_back(chunk);
    for (int i = 0; i + 1 < m_BlocksPerChunk; ++i)
        reinterpret_cast<FreeBlock*>(chunk + i * m_BlockSize)->next =
            reinterpret_cast<FreeBlock*>(chunk + (i + 1) * m_BlockSize);
    // The last block leads on to the old list, so adding a chunk while free blocks remain loses
    // none.
    reinterpret_cast<FreeBlock*>(chunk + (m_BlocksPerChunk - 1) * m_BlockSize)->next = m_FreeList;
    m_FreeList = reinterpret_cast<FreeBlock*>(chunk);
}

namespace
{
typedef std::vector<FixedSizeBlockPool*, stl_allocator<FixedSizeBlockPool*, kMemPoolAlloc>> PoolList;
PoolList* s_Registry = nullptr;

void CreateRegistryStatic(void*)
{
    CreateBlockPoolRegistry();
}

void DestroyRegistryStatic(void*)
{
    DestroyBlockPoolRegistry();
}

StaticInitRegistrar s_RegistryInit(CreateRegistryStatic, DestroyRegistryStatic, 0);
} // namespace

void CreateBlockPoolRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = TARVO_NEW(PoolList, kMemPoolAlloc)();
}

void DestroyBlockPoolRegistry()
{
    if (s_Registry == nullptr)
        return;
    for (FixedSizeBlockPool* pool : *s_Registry)
        TARVO_DELETE(pool, kMemPoolAlloc);
    TARVO_DELETE(s_Registry, kMemPoolAlloc);
    s_Registry = nullptr;
}

void RegisterBlockPool(FixedSizeBlockPool* pool)
{
    // Does nothing if the list exists; otherwise a pool can register before the static initialiser
    // has run.
    CreateBlockPoolRegistry();
    s_Registry->push_back(pool);
}

size_t GetRegisteredBlockPoolCount()
{
    return s_Registry ? s_Registry->size() : 0;
}
