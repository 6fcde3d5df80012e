#pragma once
// RapidJSON's allocator for the engine: no state, every block from the temporary label (documents
// and text buffers are short-lived).
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>

class JsonTempAllocator
{
  public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size) { return size ? TARVO_MALLOC_ALIGNED(kMemTempAlloc, size, 16) : nullptr; }
    void* Realloc(void* block, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(block);
            return nullptr;
        }
        return TARVO_REALLOC_ALIGNED(kMemTempAlloc, block, newSize, 16);
    }
    static void Free(void* block)
    {
        if (block)
            TARVO_FREE(kMemTempAlloc, block);
    }
};
