#pragma once
// 8-byte header in front of blocks cut from a system block: (size << 1) | gap flag; when an
// alignment gap precedes the header, its length sits in the 4 bytes before the header and the
// rest of the gap is filled with 0xAA.
#include <cstdint>
#include <cstring>

namespace AllocationHeader
{
constexpr uint8_t kGapFill = 0xAA;

// Alignments below 8 are served at 8 so that a gap, when there is one, always holds its length.
inline size_t EffectiveAlignment(int alignment)
{
    return alignment < 8 ? 8 : static_cast<size_t>(alignment);
}

// System bytes needed for a block; false on overflow.
inline bool SystemSize(size_t size, size_t alignment, size_t* out)
{
    return !__builtin_add_overflow(size, alignment + 7, out);
}

inline size_t GapFor(const void* systemBlock, size_t alignment)
{
    return (alignment - 1) & (0 - (reinterpret_cast<uintptr_t>(systemBlock) + 8));
}

inline void* Layout(void* systemBlock, size_t size, size_t alignment)
{
    char* base = static_cast<char*>(systemBlock);
    const size_t gap = GapFor(systemBlock, alignment);
    if (gap != 0)
    {
        memset(base, kGapFill, gap - 4);
        const uint32_t length = static_cast<uint32_t>(gap);
        memcpy(base + gap - 4, &length, 4);
    }
    const uint64_t header = (static_cast<uint64_t>(size) << 1) | (gap != 0 ? 1 : 0);
    memcpy(base + gap, &header, 8);
    return base + gap + 8;
}

inline uint64_t ReadHeader(const void* block)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(block) - 8, 8);
    return header;
}

inline size_t GetSize(const void* block)
{
    return static_cast<size_t>(ReadHeader(block) >> 1);
}

inline size_t GetGap(const void* block)
{
    if ((ReadHeader(block) & 1) == 0)
        return 0;
    uint32_t length;
    memcpy(&length, static_cast<const char*>(block) - 12, 4);
    return length;
}

inline void* GetSystemBlock(void* block)
{
    return static_cast<char*>(block) - 8 - GetGap(block);
}
} // namespace AllocationHeader
