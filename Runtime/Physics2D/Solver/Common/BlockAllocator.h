#pragma once
// Small-object allocator: 14 size classes up to 640 bytes, carved from 16 KB chunks that go back
// to the heap only when the allocator is destroyed. Larger requests go straight to b2Alloc. The
// caller passes Free the size it allocated with; nothing is stored per block. One per world (and
// one per particle-collision query); an allocator is used by one thread at a time.
#include <cstdint>

constexpr int32_t b2_blockSizeCount = 14;
constexpr int32_t b2_maxBlockSize = 640;
constexpr int32_t b2_chunkSize = 16 * 1024;
constexpr int32_t b2_chunkArrayIncrement = 128;

extern const int32_t b2_blockSizes[b2_blockSizeCount];

struct b2Block;

struct b2Chunk
{
    int32_t blockSize;
    b2Block* blocks;
};

class b2BlockAllocator
{
  public:
    // Builds the process-wide size table on first use (once, whichever thread comes first).
    b2BlockAllocator();
    ~b2BlockAllocator();
    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    // Null for size 0.
    void* Allocate(int32_t size);
    void Free(void* p, int32_t size);

    int32_t GetChunkCount() const { return m_chunkCount; }
    int32_t GetChunkSpace() const { return m_chunkSpace; }

  private:
    b2Chunk* m_chunks;
    int32_t m_chunkCount;
    int32_t m_chunkSpace;
    b2Block* m_freeLists[b2_blockSizeCount];
};
