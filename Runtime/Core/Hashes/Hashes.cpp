/*
 * Wraps a Jenkins integer hash and xxHash and spells out 32-bit FNV-1a; each result depends on the
 * arguments alone, with no shared state.
 */
#include "Runtime/Core/Hashes/Hashes.h"

#include "Runtime/Core/Containers/HashFunctions.h"

#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

uint32_t HashInteger32(uint32_t key)
{
    return core::HashInt32Jenkins(key);
}

uint32_t HashStringFNV1a(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        // The xor has to come before the multiply; the other order is FNV-1, with different
        // values. An empty text returns the start value.
        h ^= *p;
        h *= 16777619u;
    }
    return h;
}

uint32_t HashBytesFNV1a(const void* bytes, size_t length)
{
    uint32_t h = 0x811C9DC5u;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i)
    {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

uint32_t HashXXH32(const void* bytes, size_t length, uint32_t seed)
{
    return XXH32(bytes, length, seed);
}

uint64_t HashXXH64(const void* bytes, size_t length, uint64_t seed)
{
    return XXH64(bytes, length, seed);
}
