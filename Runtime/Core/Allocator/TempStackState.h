#pragma once
// Hot state of a thread's temporary stack allocator, kept apart so that the allocation entry
// points can serve temporary memory inline. Each block has a 16-byte header: the previous top at
// -16, then (size << 1) | freed as 32 bits at -8.
#include <cstddef>
#include <cstdint>

struct TempStackState
{
    char* block; // own memory, [block, end)
    char* end;
    char* top; // last live or not yet popped block; null when empty
    // Written by the owning thread only; read by others for statistics.
    size_t used;
    size_t peak;
    long count;
};

// The calling thread's stack state (set with its stack allocator), or null.
extern constinit thread_local TempStackState* t_TempStackState __attribute__((tls_model("initial-exec")));

namespace TempStack
{
inline uint32_t& SizeWord(const void* block)
{
    return *reinterpret_cast<uint32_t*>(const_cast<char*>(static_cast<const char*>(block)) - 8);
}
inline char*& PreviousTop(const void* block)
{
    return *reinterpret_cast<char**>(const_cast<char*>(static_cast<const char*>(block)) - 16);
}

inline void SetCounters(TempStackState& state, size_t used, long count)
{
    __atomic_store_n(&state.used, used, __ATOMIC_RELAXED);
    __atomic_store_n(&state.count, count, __ATOMIC_RELAXED);
    if (used > state.peak)
        __atomic_store_n(&state.peak, used, __ATOMIC_RELAXED);
}

// The common case: a block that fits with 16-byte alignment. Null sends the caller to the full
// allocator.
inline void* TryAllocate(TempStackState& state, size_t size)
{
    char* freePosition = state.top ? state.top + (SizeWord(state.top) >> 1) : state.block;
    char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(freePosition) + 15) & ~uintptr_t(15));
    const size_t need = (size + 16 + 15) & ~size_t(15);
    // Without a block, top, block and end are all null: no request fits.
    if (size > 0x7FFFFFFF || need > static_cast<size_t>(state.end - start))
        return nullptr;
    char* block = start + 16;
    PreviousTop(block) = state.top;
    SizeWord(block) = static_cast<uint32_t>(size << 1);
    state.top = block;
    SetCounters(state, state.used + size, state.count + 1);
    return block;
}

// Frees the top block (and pops freed blocks below it); false for any other block.
inline bool TryFreeTop(TempStackState& state, void* block)
{
    if (block != state.top || block == nullptr)
        return false;
    // Usage only falls here: the peak stays.
    __atomic_store_n(&state.used, state.used - (SizeWord(block) >> 1), __ATOMIC_RELAXED);
    __atomic_store_n(&state.count, state.count - 1, __ATOMIC_RELAXED);
    char* top = PreviousTop(block);
    while (top != nullptr && (SizeWord(top) & 1) != 0)
        top = PreviousTop(top);
    state.top = top;
    return true;
}
} // namespace TempStack
