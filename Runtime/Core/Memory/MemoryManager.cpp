// Placeholder routing straight to the system heap until the labelled allocator set lands.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/Log.h"

namespace
{
size_t RoundAlignment(size_t alignment)
{
    return ((alignment == 0 ? 0 : alignment - 1) | 15) + 1;
}

bool Overflows(size_t size, size_t alignment)
{
    const size_t aligned = (alignment == 0 ? 0 : alignment - 1) | 15;
    return aligned + 65536 > SIZE_MAX - size;
}
}

void* MallocWithLabel(size_t size, size_t alignment, MemLabel, uint32_t options, const char*, int)
{
    if (size == 0)
        size = 1;
    if (Overflows(size, alignment))
    {
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__,
                   (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeWarning : kLogModeError, 0);
        return nullptr;
    }
    alignment = RoundAlignment(alignment);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    return p;
}

void* MallocWithLabelNoOptions(size_t size, MemLabel label, size_t alignment, const char* file, int line)
{
    return MallocWithLabel(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocWithLabel(void* block, size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file, int line)
{
    if (block == nullptr)
        return MallocWithLabel(size, alignment, label, options, file, line);
    if (size == 0)
    {
        FreeWithLabel(block, label);
        return nullptr;
    }
    if (RoundAlignment(alignment) <= 16)
        return realloc(block, size);
    void* p = MallocWithLabel(size, alignment, label, options, file, line);
    if (p == nullptr)
        return nullptr;
    memcpy(p, block, size); // placeholder only: may over-read; replaced by the real allocators
    free(block);
    return p;
}

void FreeWithLabel(void* block, MemLabel)
{
    free(block);
}

void FreeWithLabelNoExcept(void* block, MemLabel) noexcept
{
    free(block);
}

void* CheckedCalloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
    {
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    return calloc(count, size);
}
