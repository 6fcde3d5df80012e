#pragma once
// Item rules both sides of the command stream share: an item starts at a multiple of
// max(4, its alignment) and occupies its size rounded up to 4; a record of several fields is one
// item, so it is never split at the end of the ring.
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include <cstdint>
#include <cstring>

constexpr uint32_t GfxItemAlignment(uint32_t alignment)
{
    return alignment > 4 ? alignment : 4;
}

constexpr uint32_t GfxItemSize(size_t size)
{
    return static_cast<uint32_t>((size + 3) & ~size_t(3));
}

template <class T> inline void GfxWriteItem(ThreadedStreamBuffer& stream, const T& value)
{
    void* destination = stream.GetWriteDataPointer(GfxItemSize(sizeof(T)), GfxItemAlignment(alignof(T)));
    std::memcpy(destination, &value, sizeof(T));
}

template <class T> inline T GfxReadItem(ThreadedStreamBuffer& stream)
{
    T value;
    std::memcpy(&value, stream.GetReadDataPointer(GfxItemSize(sizeof(T)), GfxItemAlignment(alignof(T))), sizeof(T));
    return value;
}

inline void GfxWriteBytes(ThreadedStreamBuffer& stream, const void* bytes, size_t size)
{
    void* destination = stream.GetWriteDataPointer(GfxItemSize(size), 4);
    if (size != 0)
        std::memcpy(destination, bytes, size);
}

inline void GfxReadBytes(ThreadedStreamBuffer& stream, void* bytes, size_t size)
{
    const void* source = stream.GetReadDataPointer(GfxItemSize(size), 4);
    if (size != 0)
        std::memcpy(bytes, source, size);
}

// The largest fixed-size list a command carries (vertex streams of a draw); both sides check it.
constexpr int kGfxMaxCommandListCount = 16;

// Data blocks stream in chunks of up to 64 KiB (an eighth of a small ring): the two threads meet
// once per chunk, so larger chunks cost less than the stream's 4 KiB default.
inline uint32_t GfxDataChunkSize(const ThreadedStreamBuffer& stream)
{
    const uint32_t eighth = stream.GetHalfCapacity() / 4;
    return eighth < 262144u ? (eighth < 4096u ? 4096u : eighth & ~3u) : 262144u;
}
