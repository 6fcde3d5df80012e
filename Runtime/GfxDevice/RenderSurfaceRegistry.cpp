/*
 * Keeps a sorted set of surface addresses behind one mutex, so that membership can be tested by
 * binary search. Initialize must come before Add for a surface to be recorded; without a registry,
 * additions and removals are dropped and queries answer false or 0. Handles are compared as
 * addresses and their records are never read, so a handle whose surface is already gone can still
 * be asked about.
 */
#include "Runtime/GfxDevice/RenderSurfaceRegistry.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <algorithm>

namespace
{
struct SurfaceRegistry
{
    dynamic_array<RenderSurfaceHandle> surfaces{kMemGfxDevice}; // sorted by address
};
SurfaceRegistry* g_SurfaceRegistry = nullptr;
// Guards the registry's existence and its list.
Mutex g_SurfaceRegistryLifetime;

// `f` runs with the lock held, so Cleanup cannot delete the list beneath it. The list reference
// must not be kept after `f` returns.
template <typename F> void WithRegistry(F&& f)
{
    Mutex::AutoLock lock(g_SurfaceRegistryLifetime);
    if (g_SurfaceRegistry != nullptr)
        f(g_SurfaceRegistry->surfaces);
}
} // namespace

namespace RenderSurfaceRegistry
{
void Initialize()
{
    Mutex::AutoLock life(g_SurfaceRegistryLifetime);
    if (g_SurfaceRegistry == nullptr)
        g_SurfaceRegistry = TARVO_NEW(SurfaceRegistry, kMemGfxDevice)();
}

void Cleanup()
{
    Mutex::AutoLock life(g_SurfaceRegistryLifetime);
    // Surfaces still listed belonged to the device that is gone; their records are not touched.
    if (g_SurfaceRegistry != nullptr)
        TARVO_DELETE(g_SurfaceRegistry, kMemGfxDevice);
    g_SurfaceRegistry = nullptr;
}

bool IsInitialized()
{
    Mutex::AutoLock life(g_SurfaceRegistryLifetime);
    return g_SurfaceRegistry != nullptr;
}

void Add(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    WithRegistry(
        [surface](dynamic_array<RenderSurfaceHandle>& list)
        {
            RenderSurfaceHandle* at = std::lower_bound(list.begin(), list.end(), surface);
            if (at != list.end() && *at == surface)
                return;
            // The position is saved as an index because push_back may reallocate and leave `at`
            // dangling.
            const size_t index = static_cast<size_t>(at - list.begin());
            list.push_back(surface);
            // Moves the new last element into its sorted place. Adding B to {A, C} gives index 1,
            // then {A, C, B}, then {A, B, C}.
            std::rotate(list.begin() + index, list.end() - 1, list.end());
        });
}

// Null and unlisted handles change nothing, since Add never stores null and the match is exact.
void Remove(RenderSurfaceHandle surface)
{
    WithRegistry(
        [surface](dynamic_array<RenderSurfaceHandle>& list)
        {
            RenderSurfaceHandle* at = std::lower_bound(list.begin(), list.end(), surface);
            if (at != list.end() && *at == surface)
                list.erase(at);
        });
}

bool Contains(RenderSurfaceHandle surface)
{
    bool found = false;
    WithRegistry([&](dynamic_array<RenderSurfaceHandle>& list)
                 { found = std::binary_search(list.begin(), list.end(), surface); });
    // The lock is already released, so another thread may add or remove the surface before the
    // caller acts on the answer.
    return found;
}

size_t GetCount()
{
    size_t count = 0;
    WithRegistry([&](dynamic_array<RenderSurfaceHandle>& list) { count = list.size(); });
    return count;
}
} // namespace RenderSurfaceRegistry
