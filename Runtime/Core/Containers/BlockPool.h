#pragma once
// Fixed-size block pool: chunks cut into equal blocks, free blocks kept in an intrusive list.
// Pools can be registered in a process-wide registry that destroys them at static clean-up.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

class FixedSizeBlockPool
{
  public:
    // blockSize at least 8; chunkSize rounded up to a multiple of 4096. The thread-safety flag
    // and the name are accepted for callers' sake and not used.
    FixedSizeBlockPool(MemLabel label, bool threadSafe, const char* name, int blockSize, int chunkSize,
                       int chunkAlignment = 16);
    ~FixedSizeBlockPool();
    FixedSizeBlockPool(const FixedSizeBlockPool&) = delete;
    FixedSizeBlockPool& operator=(const FixedSizeBlockPool&) = delete;

    // Null (with a logged error) for requests above the block size or when no chunk is obtained.
    void* Allocate(size_t requestedSize);
    void* AllocateBlock() { return Allocate(static_cast<size_t>(m_BlockSize)); }
    void Deallocate(void* block);
    void AddChunk();

    int GetBlockSize() const { return m_BlockSize; }
    int GetChunkSize() const { return m_ChunkSize; }
    int GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkCount() const { return m_Chunks.size(); }
    void SetGrowthAllowed(bool allowed) { m_GrowthAllowed = allowed; }

  private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    int m_BlockSize;
    int m_ChunkSize;
    int m_BlocksPerChunk;
    dynamic_array<void*> m_Chunks;
    FreeBlock* m_FreeList;
    bool m_GrowthAllowed;
    int m_ChunkAlignment;
    MemLabel m_Label;
};

// The registry owns registered pools (allocated with TARVO_NEW under kMemPoolAlloc) and destroys
// them at static clean-up.
void RegisterBlockPool(FixedSizeBlockPool* pool);
void CreateBlockPoolRegistry();
void DestroyBlockPoolRegistry();
size_t GetRegisteredBlockPoolCount();
