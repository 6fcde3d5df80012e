/*
 * Plans first and allocates last: each added array only gets an offset in one future block, and
 * Commit makes that block and writes the array addresses into their pointers. A nested array names
 * a parent added earlier, so its pointer is found from the recorded offsets.
 */
#include "Runtime/Core/Allocator/BatchAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

bool BatchAllocator::AddEntry(uintptr_t target, int parent, size_t elementSize, size_t elementCount, size_t alignment)
{
    if (m_EntryCount >= static_cast<size_t>(kMaxEntries) || parent >= static_cast<int>(m_EntryCount))
        return false;
    // A pointer inside a parent array must lie within that array.
    if (parent >= 0 && (target > m_Entries[parent].byteSize || m_Entries[parent].byteSize - target < sizeof(void*)))
        return false;
    if (alignment == 0)
        alignment = 1;
    size_t byteSize, offset, total;
    // Every sum is checked before a member changes, so a refused entry leaves the layout as it
    // was.
    if (__builtin_mul_overflow(elementSize, elementCount, &byteSize) ||
        __builtin_add_overflow(m_TotalSize, alignment - 1, &offset))
        return false;
    // Rounds up: a total of 10 with alignment 8 gives (10 + 7) & ~7 = 16.
    offset &= ~(alignment - 1);
    if (__builtin_add_overflow(offset, byteSize, &total))
        return false;
    m_TotalSize = total;
    // For powers of two this keeps the larger one: 4 and 16 give (3 | 15) + 1 = 16.
    m_Alignment = ((m_Alignment - 1) | (alignment - 1)) + 1;
    m_Entries[m_EntryCount++] = {parent, offset, byteSize, target};
    return true;
}

bool BatchAllocator::Add(void* target, int parent, size_t elementSize, size_t elementCount, size_t alignment)
{
    return AddEntry(reinterpret_cast<uintptr_t>(target), parent, elementSize, elementCount, alignment);
}

bool BatchAllocator::Add(size_t targetOffset, int parent, size_t elementSize, size_t elementCount, size_t alignment)
{
    return AddEntry(static_cast<uintptr_t>(targetOffset), parent, elementSize, elementCount, alignment);
}

void BatchAllocator::AlignTo64()
{
    m_TotalSize = (m_TotalSize + 63) & ~size_t(63);
    // An offset that is a multiple of 64 gives such an address only when the block itself is
    // aligned to 64.
    if (m_Alignment < 64)
        m_Alignment = 64;
}

void* BatchAllocator::Commit(MemLabel label)
{
    char* block = static_cast<char*>(
        GetMemoryManager().Allocate(m_TotalSize, m_Alignment, label, kAllocateOptionNone, "", __LINE__));
    if (block == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void* array = block + entry.offset;
        // A root target is an absolute address; a nested one is an offset from where its parent's
        // array landed.
        char* pointerAddress = entry.parent == -1 ? reinterpret_cast<char*>(entry.target)
                                                  : block + m_Entries[entry.parent].offset + entry.target;
        memcpy(pointerAddress, &array, sizeof(array));
    }
    return block;
}
