#pragma once
// Helpers of the allocator tests: a byte pattern to prove blocks keep their contents, and a
// system heap that refuses large blocks while a ScopedLowLevelLimit is alive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

inline bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// Fills a block with a pattern that depends on the seed and on each byte's offset.
inline void FillPattern(void* block, size_t size, unsigned seed)
{
    unsigned char* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

// True when the block still holds FillPattern's bytes for this seed.
inline bool CheckPattern(const void* block, size_t size, unsigned seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

// Low-level allocator (the template argument of the engine's heaps) over malloc that refuses
// blocks above a limit and records the sizes asked for. Unlimited unless a ScopedLowLevelLimit is
// alive.
struct LimitedLowLevelAllocator
{
    static inline size_t s_Limit = SIZE_MAX;
    static inline std::vector<size_t>* s_Requests = nullptr;
    static void* Malloc(size_t size)
    {
        if (s_Requests)
            s_Requests->push_back(size);
        return size > s_Limit ? nullptr : malloc(size);
    }
    static void* Realloc(void* block, size_t size) { return realloc(block, size); }
    static void Free(void* block, size_t = 0) { free(block); }
};

class ScopedLowLevelLimit
{
  public:
    ScopedLowLevelLimit(size_t limit, std::vector<size_t>* requests)
    {
        LimitedLowLevelAllocator::s_Limit = limit;
        LimitedLowLevelAllocator::s_Requests = requests;
    }
    ~ScopedLowLevelLimit()
    {
        LimitedLowLevelAllocator::s_Limit = SIZE_MAX;
        LimitedLowLevelAllocator::s_Requests = nullptr;
    }
    ScopedLowLevelLimit(const ScopedLowLevelLimit&) = delete;
    ScopedLowLevelLimit& operator=(const ScopedLowLevelLimit&) = delete;
};
