#pragma once
// The kit's own pieces shared by its linker and engine: little-endian byte streams (reads never
// pass the end), the format limits and the recipe evaluation by rows.
#include "Platform/Substance/SubstanceKit.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace substance
{
constexpr uint32_t kMaxInputs = 256;
constexpr uint32_t kMaxOutputs = 64;
constexpr uint32_t kMaxLog2Size = 12;

struct ByteWriter
{
    std::vector<unsigned char> bytes;
    void Put(const void* p, size_t n)
    {
        const auto* c = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), c, c + n);
    }
    void U8(uint8_t v) { Put(&v, 1); }
    void U32(uint32_t v)
    {
        const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Put(b, 4);
    }
    void F32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    // Names are at most 255 bytes; a longer one is cut.
    void Name(const std::string& name)
    {
        const size_t n = name.size() < 255 ? name.size() : 255;
        U8(uint8_t(n));
        Put(name.data(), n);
    }
};

struct ByteReader
{
    const unsigned char* at;
    size_t left;
    ByteReader(const void* bytes, size_t size) : at(static_cast<const unsigned char*>(bytes)), left(bytes ? size : 0) {}
    bool Get(void* p, size_t n)
    {
        if (n > left)
            return false;
        std::memcpy(p, at, n);
        at += n;
        left -= n;
        return true;
    }
    bool U8(uint8_t& v) { return Get(&v, 1); }
    bool U32(uint32_t& v)
    {
        unsigned char b[4];
        if (!Get(b, 4))
            return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool I32(int32_t& v)
    {
        uint32_t u;
        if (!U32(u))
            return false;
        v = int32_t(u);
        return true;
    }
    bool F32(float& v)
    {
        uint32_t u;
        if (!U32(u))
            return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool Name(std::string& name)
    {
        uint8_t n = 0;
        if (!U8(n) || n > left)
            return false;
        name.assign(reinterpret_cast<const char*>(at), n);
        at += n;
        left -= n;
        return true;
    }
    bool AtEnd() const { return left == 0; }
};

// The noise lattice's cells across: the value truncated into 1..256.
uint32_t NoiseCells(float cells);

void CountComputed(uint64_t outputs);
void RecordHardResources(const uint8_t processors[32], uint64_t budget);
} // namespace substance
