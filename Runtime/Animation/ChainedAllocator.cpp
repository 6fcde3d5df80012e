/*
 * Hands out memory by moving a cursor through the last block of a linked chain and adds a block
 * when a request does not fit. Earlier blocks are not revisited, and no block moves, so pointers
 * stay valid until Release frees the chain. After Release the allocator is empty and can be filled
 * again.
 */
#include "Runtime/Animation/ChainedAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>

namespace kinetra
{
namespace memory
{
namespace
{
uintptr_t AlignUp(uintptr_t p, size_t alignment)
{
    return (p + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}
} // namespace

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity, size_t alignment)
{
    // Blocks are 16-byte aligned: a larger alignment needs room to move the space up.
    alignment = std::max<size_t>(alignment, 16);
    // With alignment 64 the header is 32 + 64 = 96 bytes; the space starts at most 24 + 63 = 87
    // bytes in, so the full capacity still fits.
    const size_t header = AlignUp(sizeof(Block), 16) + (alignment > 16 ? alignment : 0);
    if (capacity > SIZE_MAX - header)
        return nullptr;
    const size_t bytes = header + capacity;
    void* memory = MallocWithLabel(bytes, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->space = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(block + 1), alignment));
    block->capacity = capacity;
    m_ReservedBytes += bytes;
    return block;
}

void ChainedAllocator::Append(Block* block)
{
    if (m_Last == nullptr)
        m_First = block;
    else
        m_Last->next = block;
    m_Last = block;
    m_Cursor = block->space;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    // Rounding up to 16 would wrap past this size.
    if (size > SIZE_MAX - 15)
        return;
    Block* block = NewBlock(AlignUp(size, 16), 16);
    if (block != nullptr)
        Append(block);
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    if (m_Last != nullptr)
    {
        const uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(m_Cursor), alignment);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_Last->space) + m_Last->capacity;
        // Alignment can push start past the end; testing that first keeps end - start from
        // wrapping.
        if (start <= end && size <= end - start)
        {
            m_Cursor = reinterpret_cast<uint8_t*>(start + size);
            return reinterpret_cast<void*>(start);
        }
    }
    // The rest of the last block is not used again.
    Block* block = NewBlock(std::max(m_BlockSize, size), alignment);
    if (block == nullptr)
        return nullptr;
    Append(block);
    // Append puts the cursor at the start of the space, so it is moved past this request
    // afterwards.
    m_Cursor = block->space + size;
    return block->space;
}

void ChainedAllocator::Release()
{
    for (Block* b = m_First; b != nullptr;)
    {
        // Read before the block that holds it is freed.
        Block* next = b->next;
        FreeWithLabel(b, m_Label);
        b = next;
    }
    m_First = m_Last = nullptr;
    m_Cursor = nullptr;
    m_ReservedBytes = 0;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t n = 0;
    for (Block* b = m_First; b != nullptr; b = b->next)
        ++n;
    return n;
}
} // namespace memory
} // namespace kinetra
