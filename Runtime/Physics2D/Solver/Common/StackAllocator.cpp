/*
 * Hands out scratch memory in strict last-in, first-out order from a fixed buffer, with a heap
 * fallback. Each allocation pushes an entry that records its size and source, and Free pops that
 * entry to undo exactly what Allocate did.
 */
#include "Runtime/Physics2D/Solver/Common/StackAllocator.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

b2StackAllocator::b2StackAllocator() : m_index(0), m_allocation(0), m_maxAllocation(0), m_entryCount(0) {}

b2StackAllocator::~b2StackAllocator()
{
    TARVO_ASSERT(m_index == 0 && m_entryCount == 0);
}

void* b2StackAllocator::Allocate(int32_t size)
{
    TARVO_ASSERT_MSG(m_entryCount < b2_maxStackEntries, "more than 32 live stack allocations");
    TARVO_ASSERT(size >= 0);
    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    // The index does not move for a heap block, so a smaller later request may still fit: at index
    // 102,000, 600 bytes go to the heap but 400 still fit.
    if (m_index + size > b2_stackSize)
    {
        entry->data = static_cast<char*>(b2Alloc(size));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += size;
    }
    // Counts both sources, unlike the index, so the peak shows how large the buffer would have to
    // be.
    m_allocation += size;
    if (m_allocation > m_maxAllocation)
        m_maxAllocation = m_allocation;
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    TARVO_ASSERT(m_entryCount > 0);
    b2StackEntry* entry = m_entries + m_entryCount - 1;
    TARVO_ASSERT(p == entry->data);
    if (entry->usedMalloc)
        b2Free(p);
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}
