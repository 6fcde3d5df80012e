#pragma once
// The allocator that owns a clip's muscle-clip constant and every block it reaches: a chain of
// blocks filled front to back. Nothing is freed singly; Release gives the whole chain back.
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

namespace kinetra
{
namespace memory
{
class ChainedAllocator final : public Allocator
{
  public:
    ChainedAllocator(size_t blockSize, MemLabel label) : m_BlockSize(blockSize), m_Label(label) {}
    ~ChainedAllocator() { Release(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // Null when no block can be had; the chain is then unchanged.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Starts a block of `size` bytes that the following allocations fill first (0: nothing).
    void Reserve(size_t size);
    void Release();

    size_t GetBlockCount() const;
    // Bytes taken from the labelled allocator (headers and padding included).
    size_t GetReservedBytes() const { return m_ReservedBytes; }

  private:
    struct Block
    {
        Block* next;
        uint8_t* space;
        uint64_t capacity;
    };
    static_assert(sizeof(Block) == 24);
    Block* NewBlock(size_t capacity, size_t alignment);
    void Append(Block* block);

    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    uint8_t* m_Cursor = nullptr;
    size_t m_BlockSize;
    MemLabel m_Label;
    size_t m_ReservedBytes = 0;
};
} // namespace memory
} // namespace kinetra
