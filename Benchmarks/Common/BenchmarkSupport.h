#pragma once
// Shared by every benchmark program: the system-heap allocator that baselines use, the heap
// settings that both sides of every comparison run under and the fixed iteration counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Both sides of every comparison run under the player's heap policy (`ApplyProcessHeapPolicy`):
// neither returns memory while the program runs, and the first (warm-up) run of a benchmark takes
// the faults. Every benchmark program applies it before main (BenchmarkHeapPolicy.cpp, added to
// each program by tarvo_add_benchmark); the run script also starts one process per benchmark.

// The count of a benchmark that fixes its iterations (several for steady figures): `n`, or one in
// the brief runs that only show every benchmark still works (CTest and tools/run-benchmarks.sh set
// TARVO_BENCHMARK_BRIEF), where each repeat under the sanitizers only adds time.
inline int64_t FixedIterations(int64_t n)
{
    const char* brief = std::getenv("TARVO_BENCHMARK_BRIEF");
    return brief != nullptr && *brief != '\0' && std::strcmp(brief, "0") != 0 ? 1 : n;
}
} // namespace bench
