/*
 * Makes random identifiers and turns 16-byte values into 32 hex digits, either word by word or
 * byte by byte.
 */
#include "Runtime/Core/Utilities/Identifiers.h"

#include "Runtime/Core/Format/Format.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

void GenerateUUID(unsigned char out[16])
{
    size_t filled = 0;
    while (filled < 16)
    {
        // The call may deliver fewer bytes than asked for, so the loop continues behind those
        // already filled.
        const ssize_t n = getrandom(out + filled, 16 - filled, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // No random source at all: fall back to a weak but non-constant value rather than
            // handing out the same identifier twice.
            static uint64_t s_Counter = 0;
            const uint64_t a = reinterpret_cast<uintptr_t>(&filled) ^ (++s_Counter * 0x9E3779B97F4A7C15ull);
            memcpy(out, &a, 8);
            memcpy(out + 8, &s_Counter, 8);
            break;
        }
        filled += static_cast<size_t>(n);
    }
    // Sets the version and variant bits and keeps the others: 0xFF becomes 0x4F in byte 6 and 0xBF
    // in byte 8.
    out[6] = static_cast<unsigned char>((out[6] & 0x0F) | 0x40);
    out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80);
}

void UUIDWordsToHex(const uint32_t words[4], char out[32])
{
    static const char kDigits[] = "0123456789abcdef";
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 8; ++d)
            out[w * 8 + d] = kDigits[(words[w] >> (28 - 4 * d)) & 15];
}

// The text depends on the machine's byte order: on a little-endian one the bytes 01 02 03 04 print
// as "04030201", where Hash128ToString gives "01020304".
core::string UUIDToString(const unsigned char bytes[16])
{
    uint32_t words[4];
    memcpy(words, bytes, 16);
    core::string r;
    r.resize(32, false);
    UUIDWordsToHex(words, r.mutable_begin());
    return r;
}

core::string Hash128ToString(const unsigned char bytes[16])
{
    return BytesToHexString(bytes, 16);
}
