/*
 * Routes allocations to the host's callbacks or to the C heap, chosen on each call by the memory
 * type. KitFree makes that choice again from the type alone, so a block must be freed with the
 * type it was allocated with and under the same callbacks. Callbacks are therefore replaced only
 * while the count of live systems is zero; otherwise Memory_Initialize answers
 * FMOD_ERR_INITIALIZED.
 */
#include "Platform/FMOD/Internal/KitMemory.h"

#include "Platform/FMOD/FMODSystem.h"

#include <atomic>
#include <climits>
#include <cstdlib>

namespace
{
struct KitMemoryCallbacks
{
    FMOD_MEMORY_ALLOCCALLBACK allocate = nullptr;
    FMOD_MEMORY_REALLOCCALLBACK reallocate = nullptr;
    FMOD_MEMORY_FREECALLBACK free = nullptr;
    FMOD_MEMORY_TYPE typeMask = 0;
};

// Changed only while no system exists (main thread), read by every kit thread after that.
KitMemoryCallbacks g_KitMemory;
std::atomic<int> g_LiveSystems{0};

bool UsesHostMemory(FMOD_MEMORY_TYPE type)
{
    return g_KitMemory.allocate != nullptr && (g_KitMemory.typeMask & type) != 0;
}
} // namespace

namespace FMOD
{
namespace Internal
{
void* KitAllocate(size_t size, FMOD_MEMORY_TYPE type)
{
    if (size == 0)
        size = 1;
    // The host takes an unsigned int: a larger size fails here, as the cast would cut it to a
    // smaller block.
    if (UsesHostMemory(type))
        return size <= UINT_MAX ? g_KitMemory.allocate(static_cast<unsigned int>(size), type) : nullptr;
    // aligned_alloc wants a multiple of the alignment: 20 becomes 32, 32 stays. Near the top of
    // size_t the sum wraps to a small value, which the next line turns into null.
    const size_t rounded = (size + 15) & ~static_cast<size_t>(15);
    return rounded < size ? nullptr : std::aligned_alloc(16, rounded);
}

void KitFree(void* pointer, FMOD_MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return;
    if (UsesHostMemory(type))
        g_KitMemory.free(pointer, type);
    else
        std::free(pointer);
}

bool SetKitMemoryCallbacks(FMOD_MEMORY_ALLOCCALLBACK allocate, FMOD_MEMORY_REALLOCCALLBACK reallocate,
                           FMOD_MEMORY_FREECALLBACK free, FMOD_MEMORY_TYPE typeMask)
{
    if (g_LiveSystems.load(std::memory_order_acquire) != 0)
        return false;
    g_KitMemory.allocate = allocate;
    g_KitMemory.reallocate = reallocate;
    g_KitMemory.free = free;
    g_KitMemory.typeMask = typeMask;
    return true;
}

void AddLiveSystem()
{
    g_LiveSystems.fetch_add(1, std::memory_order_acq_rel);
}

void RemoveLiveSystem()
{
    g_LiveSystems.fetch_sub(1, std::memory_order_acq_rel);
}
} // namespace Internal

FMOD_RESULT Memory_Initialize(void* pool, int poolLength, FMOD_MEMORY_ALLOCCALLBACK allocate,
                              FMOD_MEMORY_REALLOCCALLBACK reallocate, FMOD_MEMORY_FREECALLBACK free,
                              FMOD_MEMORY_TYPE typeMask)
{
    if (pool != nullptr || poolLength != 0)
        return FMOD_ERR_UNSUPPORTED;
    // Either all three callbacks or none.
    if ((allocate == nullptr) != (free == nullptr) || (allocate == nullptr) != (reallocate == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    // Three null callbacks pass the check above and put every type back on the C heap.
    return Internal::SetKitMemoryCallbacks(allocate, reallocate, free, typeMask) ? FMOD_OK : FMOD_ERR_INITIALIZED;
}
} // namespace FMOD
