#pragma once
// Byte-order helpers for the readers of stored data.
#include <cstdint>
#include <cstring>
#include <type_traits>

inline uint16_t SwapBytes16(uint16_t v)
{
    return __builtin_bswap16(v);
}
inline uint32_t SwapBytes32(uint32_t v)
{
    return __builtin_bswap32(v);
}
inline uint64_t SwapBytes64(uint64_t v)
{
    return __builtin_bswap64(v);
}

// Reverses the bytes of any scalar of size 1, 2, 4 or 8 in place.
template <typename T> inline void SwapEndianBytes(T& v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 2)
    {
        uint16_t u;
        memcpy(&u, &v, 2);
        u = SwapBytes16(u);
        memcpy(&v, &u, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t u;
        memcpy(&u, &v, 4);
        u = SwapBytes32(u);
        memcpy(&v, &u, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t u;
        memcpy(&u, &v, 8);
        u = SwapBytes64(u);
        memcpy(&v, &u, 8);
    }
}

// Bounds-checked cursor over a block of stored metadata. Every read checks the remaining bytes
// first; a failed read sets `failed` and leaves the destination untouched.
struct ByteCursor
{
    const uint8_t* begin = nullptr;
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;
    bool swap = false;
    bool failed = false;

    ByteCursor() = default;
    ByteCursor(const uint8_t* b, const uint8_t* e, bool s) : begin(b), p(b), end(e), swap(s) {}

    size_t Remaining() const { return static_cast<size_t>(end - p); }
    size_t Position() const { return static_cast<size_t>(p - begin); }

    template <typename T> bool Read(T& out)
    {
        if (failed || Remaining() < sizeof(T))
            return Fail();
        memcpy(&out, p, sizeof(T));
        if (swap)
            SwapEndianBytes(out);
        p += sizeof(T);
        return true;
    }
    bool ReadBytes(void* out, size_t n)
    {
        if (failed || Remaining() < n)
            return Fail();
        if (n == 0)
            return true; // an empty block may have no address at all
        memcpy(out, p, n);
        p += n;
        return true;
    }
    bool Skip(size_t n)
    {
        if (failed || Remaining() < n)
            return Fail();
        p += n;
        return true;
    }
    // Rounds the position up to a multiple of 4 counted from `begin`.
    bool Align4()
    {
        const size_t pad = (4 - (Position() & 3)) & 3;
        return Skip(pad);
    }
    // A zero-terminated string that must end inside the block.
    bool ReadCString(const char*& out, size_t& length)
    {
        if (failed)
            return false;
        if (Remaining() == 0)
            return Fail();
        const void* z = memchr(p, 0, Remaining());
        if (z == nullptr)
            return Fail();
        out = reinterpret_cast<const char*>(p);
        length = static_cast<size_t>(static_cast<const uint8_t*>(z) - p);
        p += length + 1;
        return true;
    }
    bool Fail()
    {
        failed = true;
        return false;
    }
};
