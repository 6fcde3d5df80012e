#pragma once
// MD5 and SHA-1 digests (through nettle) and the standard CRC-32 (reflected polynomial 0xEDB88320, through
// zlib); the reference vectors are the tests.
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <string_view>

// Nettle's SHA-1 underneath; after SHA1Final the context starts over.
struct SHA1Context
{
    sha1_ctx state;
};

void SHA1Init(SHA1Context& context);
void SHA1Update(SHA1Context& context, const void* data, size_t length);
void SHA1Final(SHA1Context& context, unsigned char digest[20]);
void ComputeSHA1(const void* data, size_t length, unsigned char digest[20]);
// 40 lowercase hexadecimal digits of the digest.
core::string HashSHA1Hex(const void* data, size_t length);

void ComputeMD5(const void* data, size_t length, unsigned char digest[16]);
// 32 lowercase hexadecimal digits of the digest.
core::string HashMD5Hex(const void* data, size_t length);

inline uint32_t CRC32Begin()
{
    return 0xFFFFFFFFu;
}
uint32_t UpdateCRC32(uint32_t crc, const void* data, size_t length);
inline uint32_t CRC32End(uint32_t crc)
{
    return ~crc;
}
inline uint32_t ComputeCRC32(const void* data, size_t length)
{
    return CRC32End(UpdateCRC32(CRC32Begin(), data, length));
}
// The same CRC-32 of a name known at compile time, for constant tables of identifiers (bit by bit:
// no second lookup table; the tests hold it to ComputeCRC32).
consteval uint32_t ComputeCRC32Constant(std::string_view text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : text)
    {
        crc ^= static_cast<uint8_t>(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
