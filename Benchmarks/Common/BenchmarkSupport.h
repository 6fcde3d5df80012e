#pragma once
// Shared by every benchmark program: the system-heap allocator that baselines use and the heap
// settings that both sides of every comparison run under.
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace bench
{
// Baselines allocate straight from the C library, never through the engine's global operator
// new (which routes through the memory manager and would slow the baseline down).
template <typename T> struct SystemAllocator
{
    typedef T value_type;
    SystemAllocator() = default;
    template <typename U> SystemAllocator(const SystemAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        if (void* p = malloc(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) noexcept { free(p); }
    template <typename U> bool operator==(const SystemAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const SystemAllocator<U>&) const noexcept { return false; }
};

// The C library gives large blocks back to the system (unmapping them, trimming the heap top)
// and faults them in again on the next use, so a figure for large containers would mostly count
// page faults and depend on what ran before it. Engine and baseline both take large blocks from
// the C library; with these settings neither side returns memory while the program runs, and
// the first (warm-up) run of a benchmark takes the faults. The run script also starts one
// process per benchmark.
inline bool ApplyHeapSettings()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 16 << 20);
    return true;
}
inline const bool g_HeapSettingsApplied = ApplyHeapSettings();
} // namespace bench
