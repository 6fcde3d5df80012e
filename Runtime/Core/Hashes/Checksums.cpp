/*
 * Feeds byte ranges to nettle for MD5 and SHA-1 and to zlib for CRC-32. The one-shot digests run
 * init, update and final on a stack context, and the hex forms pass the finished digest to
 * BytesToHexString. A caller hashing in pieces keeps the SHA-1 context or the running CRC between
 * calls.
 */
#include "Runtime/Core/Hashes/Checksums.h"

#include "Runtime/Core/Format/Format.h"

#include <zlib.h>

void SHA1Init(SHA1Context& context)
{
    sha1_init(&context.state);
}

void SHA1Update(SHA1Context& context, const void* data, size_t length)
{
    sha1_update(&context.state, length, static_cast<const uint8_t*>(data));
}

void SHA1Final(SHA1Context& context, unsigned char digest[20])
{
    sha1_digest(&context.state, SHA1_DIGEST_SIZE, digest);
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

void ComputeMD5(const void* data, size_t length, unsigned char digest[16])
{
    md5_ctx state;
    md5_init(&state);
    md5_update(&state, length, static_cast<const uint8_t*>(data));
    md5_digest(&state, MD5_DIGEST_SIZE, digest);
}

core::string HashMD5Hex(const void* data, size_t length)
{
    unsigned char digest[16];
    ComputeMD5(data, length, digest);
    return BytesToHexString(digest, sizeof digest);
}

// The start value 0xFFFFFFFF becomes the 0 that zlib begins from. The result is inverted back so
// it can be passed in again for the next piece; CRC32End gives the finished value.
uint32_t UpdateCRC32(uint32_t crc, const void* data, size_t length)
{
    // zlib's value is the finished one (inverted on the way in and out); ours is the running state.
    return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), length));
}
