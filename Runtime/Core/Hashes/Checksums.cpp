#include "Runtime/Core/Hashes/Checksums.h"

#include "Runtime/Core/Format/Format.h"

#include <cstring>

namespace
{
inline uint32_t Rol(uint32_t v, int n)
{
    return (v << n) | (v >> (32 - n));
}

void SHA1Block(uint32_t state[5], const unsigned char* block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) | (uint32_t(block[4 * i + 2]) << 8) |
               uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = Rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rol(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

struct CRCTable
{
    uint32_t values[256];
    CRCTable()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            values[i] = c;
        }
    }
};

const CRCTable& GetCRCTable()
{
    static const CRCTable s_Table;
    return s_Table;
}
} // namespace

void SHA1Init(SHA1Context& context)
{
    context.state[0] = 0x67452301u;
    context.state[1] = 0xEFCDAB89u;
    context.state[2] = 0x98BADCFEu;
    context.state[3] = 0x10325476u;
    context.state[4] = 0xC3D2E1F0u;
    context.length = 0;
    context.buffered = 0;
}

void SHA1Update(SHA1Context& context, const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    context.length += length;
    if (context.buffered != 0)
    {
        const size_t take = length < 64 - context.buffered ? length : 64 - context.buffered;
        memcpy(context.buffer + context.buffered, p, take);
        context.buffered += take;
        p += take;
        length -= take;
        if (context.buffered < 64)
            return;
        SHA1Block(context.state, context.buffer);
        context.buffered = 0;
    }
    for (; length >= 64; p += 64, length -= 64)
        SHA1Block(context.state, p);
    if (length != 0)
    {
        memcpy(context.buffer, p, length);
        context.buffered = length;
    }
}

void SHA1Final(SHA1Context& context, unsigned char digest[20])
{
    const uint64_t bits = context.length * 8;
    const unsigned char pad = 0x80;
    const unsigned char zero = 0;
    const uint64_t savedLength = context.length;
    SHA1Update(context, &pad, 1);
    while (context.buffered != 56)
        SHA1Update(context, &zero, 1);
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    SHA1Update(context, lengthBytes, 8);
    context.length = savedLength;
    for (int i = 0; i < 5; ++i)
    {
        digest[4 * i] = static_cast<unsigned char>(context.state[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(context.state[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(context.state[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(context.state[i]);
    }
}

void ComputeSHA1(const void* data, size_t length, unsigned char digest[20])
{
    SHA1Context context;
    SHA1Init(context);
    SHA1Update(context, data, length);
    SHA1Final(context, digest);
}

core::string HashSHA1Hex(const void* data, size_t length)
{
    unsigned char digest[20];
    ComputeSHA1(data, length, digest);
    return BytesToHexString(digest, sizeof digest);
}

uint32_t UpdateCRC32(uint32_t crc, const void* data, size_t length)
{
    const uint32_t* table = GetCRCTable().values;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
