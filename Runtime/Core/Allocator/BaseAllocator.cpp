/*
 * Numbers each allocator as it is constructed, gives TryDeallocate its default of an ownership
 * check before the free, and forwards the system-heap policy to malloc, realloc and free.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"

#include <cstdlib>

namespace
{
uint32_t g_NextAllocatorIdentifier = 0;
}

// The atomic add returns the new value, so the first allocator gets 1, not 0.
BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_Identifier(__atomic_add_fetch(&g_NextAllocatorIdentifier, 1, __ATOMIC_RELAXED))
{
}

bool BaseAllocator::TryDeallocate(void* block)
{
    if (!Contains(block))
        return false;
    Deallocate(block);
    return true;
}

void* LowLevelAllocator::Malloc(size_t size)
{
    return malloc(size);
}

void* LowLevelAllocator::Realloc(void* block, size_t size)
{
    return realloc(block, size);
}

void LowLevelAllocator::Free(void* block, size_t)
{
    free(block);
}
