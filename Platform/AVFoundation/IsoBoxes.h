#pragma once
// Boxes of ISO base media files, read as hostile input: every size is checked against the bytes
// that are there. Big-endian fields.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace isobox
{
inline uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t Read32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint64_t Read64(const uint8_t* p)
{
    return (uint64_t(Read32(p)) << 32) | Read32(p + 4);
}

struct Box
{
    char type[5] = {};
    const uint8_t* payload = nullptr;
    size_t size = 0;
};

// The next box of [data, data + size) at `offset`; false at the end or when the box does not fit.
inline bool NextBox(const uint8_t* data, size_t size, size_t& offset, Box& box, bool& damaged)
{
    if (offset >= size)
        return false;
    if (size - offset < 8)
    {
        damaged = true;
        return false;
    }
    const uint8_t* p = data + offset;
    uint64_t boxSize = Read32(p);
    size_t header = 8;
    if (boxSize == 1)
    {
        if (size - offset < 16)
        {
            damaged = true;
            return false;
        }
        boxSize = Read64(p + 8);
        header = 16;
    }
    else if (boxSize == 0)
        boxSize = size - offset;
    if (boxSize < header || boxSize > size - offset)
    {
        damaged = true;
        return false;
    }
    std::memcpy(box.type, p + 4, 4);
    box.payload = p + header;
    box.size = static_cast<size_t>(boxSize) - header;
    offset += static_cast<size_t>(boxSize);
    return true;
}

inline bool FindChild(const Box& parent, const char* type, Box& out, bool& damaged)
{
    size_t offset = 0;
    Box box;
    while (NextBox(parent.payload, parent.size, offset, box, damaged))
        if (std::memcmp(box.type, type, 4) == 0)
        {
            out = box;
            return true;
        }
    return false;
}
} // namespace isobox
