#pragma once
// Hash functions of the engine's hash maps, by key type. Iteration order of the maps is never
// relied on, so only the spread matters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace core
{
class basic_string;

// Robert Jenkins' 32-bit integer hash (instance IDs and other 32-bit keys).
constexpr uint32_t HashInt32Jenkins(uint32_t a) noexcept
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

constexpr uint64_t HashInt64(uint64_t x) noexcept
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

// Pointer keys: the multiplicative hash, folded so that the low bits (used as the bucket
// index) see the high product bits rather than the pointer's alignment zeros.
inline uint64_t HashPointer(const void* p) noexcept
{
    const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x106689D45497FDB5ull;
    return h ^ (h >> 32);
}

// XXH32 of the bytes with the engine's seed 0x8F37154B (string-keyed maps).
uint32_t HashBytesXX32(const void* data, size_t length) noexcept;

template <typename T, typename Enable = void> struct hash;

template <typename T> struct hash<T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
{
    size_t operator()(T v) const noexcept
    {
        if constexpr (sizeof(T) <= 4)
            return HashInt32Jenkins(static_cast<uint32_t>(v));
        else
            return static_cast<size_t>(HashInt64(static_cast<uint64_t>(v)));
    }
};

template <typename T> struct hash<T*, void>
{
    size_t operator()(const T* p) const noexcept { return static_cast<size_t>(HashPointer(p)); }
};

size_t HashEngineString(const basic_string& s) noexcept;

template <> struct hash<basic_string, void>
{
    size_t operator()(const basic_string& s) const noexcept { return HashEngineString(s); }
};
} // namespace core
