// SpookyHash V2 (Bob Jenkins, public domain algorithm), little-endian reads.
#include "Runtime/Core/Hashes/Hashes.h"

#include <cstring>

namespace
{
constexpr size_t kNumVars = 12;
constexpr size_t kBlockSize = kNumVars * 8; // 96
// Hash128 sends anything shorter than this to Short, so the long path has at least two whole
// blocks to mix.
constexpr size_t kBufSize = 2 * kBlockSize; // 192
// Fills the state words that take no seed. It is part of the algorithm: another value changes
// every hash.
constexpr uint64_t kConst = 0xDEADBEEFDEADBEEFull;

// k must be 1 to 63, since a shift by 64 is undefined; the constants used here run from 5 to 63.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// memcpy lets p have any alignment and avoids aliasing trouble. The bytes are taken in native
// order, so the results hold for little-endian machines.
inline uint64_t Load64(const unsigned char* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

inline uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Takes in one 96-byte block. The same five-line step runs for i = 0 to 11 with indices modulo 12:
// add data[i] to s[i], xor s[i+10] into s[i+2], xor s[i] into s[i+11], rotate s[i], add s[i+1] to
// s[i+11]. Each step reads what earlier ones wrote, so neither the order nor the rotation counts
// can change without changing the hash.
inline void Mix(const uint64_t* data, uint64_t* s)
{
    s[0] += data[0];
    s[2] ^= s[10];
    s[11] ^= s[0];
    s[0] = Rot64(s[0], 11);
    s[11] += s[1];
    s[1] += data[1];
    s[3] ^= s[11];
    s[0] ^= s[1];
    s[1] = Rot64(s[1], 32);
    s[0] += s[2];
    s[2] += data[2];
    s[4] ^= s[0];
    s[1] ^= s[2];
    s[2] = Rot64(s[2], 43);
    s[1] += s[3];
    s[3] += data[3];
    s[5] ^= s[1];
    s[2] ^= s[3];
    s[3] = Rot64(s[3], 31);
    s[2] += s[4];
    s[4] += data[4];
    s[6] ^= s[2];
    s[3] ^= s[4];
    s[4] = Rot64(s[4], 17);
    s[3] += s[5];
    s[5] += data[5];
    s[7] ^= s[3];
    s[4] ^= s[5];
    s[5] = Rot64(s[5], 28);
    s[4] += s[6];
    s[6] += data[6];
    s[8] ^= s[4];
    s[5] ^= s[6];
    s[6] = Rot64(s[6], 39);
    s[5] += s[7];
    s[7] += data[7];
    s[9] ^= s[5];
    s[6] ^= s[7];
    s[7] = Rot64(s[7], 57);
    s[6] += s[8];
    s[8] += data[8];
    s[10] ^= s[6];
    s[7] ^= s[8];
    s[8] = Rot64(s[8], 55);
    s[7] += s[9];
    s[9] += data[9];
    s[11] ^= s[7];
    s[8] ^= s[9];
    s[9] = Rot64(s[9], 54);
    s[8] += s[10];
    s[10] += data[10];
    s[0] ^= s[8];
    s[9] ^= s[10];
    s[10] = Rot64(s[10], 22);
    s[9] += s[11];
    s[11] += data[11];
    s[1] ^= s[9];
    s[10] ^= s[11];
    s[11] = Rot64(s[11], 46);
    s[10] += s[0];
}

// One closing round over the twelve words with no new input. Step i adds h[i+1] to h[i+11], xors
// that into h[i+2] and rotates h[i+1], modulo 12.
inline void EndPartial(uint64_t* h)
{
    h[11] += h[1];
    h[2] ^= h[11];
    h[1] = Rot64(h[1], 44);
    h[0] += h[2];
    h[3] ^= h[0];
    h[2] = Rot64(h[2], 15);
    h[1] += h[3];
    h[4] ^= h[1];
    h[3] = Rot64(h[3], 34);
    h[2] += h[4];
    h[5] ^= h[2];
    h[4] = Rot64(h[4], 21);
    h[3] += h[5];
    h[6] ^= h[3];
    h[5] = Rot64(h[5], 38);
    h[4] += h[6];
    h[7] ^= h[4];
    h[6] = Rot64(h[6], 33);
    h[5] += h[7];
    h[8] ^= h[5];
    h[7] = Rot64(h[7], 10);
    h[6] += h[8];
    h[9] ^= h[6];
    h[8] = Rot64(h[8], 13);
    h[7] += h[9];
    h[10] ^= h[7];
    h[9] = Rot64(h[9], 38);
    h[8] += h[10];
    h[11] ^= h[8];
    h[10] = Rot64(h[10], 53);
    h[9] += h[11];
    h[0] ^= h[9];
    h[11] = Rot64(h[11], 42);
    h[10] += h[0];
    h[1] ^= h[10];
    h[0] = Rot64(h[0], 54);
}

// The last block is only added here, not passed through Mix, so the three rounds after it are what
// spread it into h[0] and h[1], the words that Hash128 returns.
inline void End(const uint64_t* data, uint64_t* h)
{
    for (size_t i = 0; i < kNumVars; ++i)
        h[i] += data[i];
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

// Twelve steps that rotate h2, h3, h0 and h1 in turn, three times over. Short calls it after
// adding 16 bytes to h2 and h3.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 52);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 30);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 41);
    h1 += h2;
    h3 ^= h1;
    h2 = Rot64(h2, 54);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 48);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 38);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 37);
    h1 += h2;
    h3 ^= h1;
    h2 = Rot64(h2, 62);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 34);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 5);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 36);
    h1 += h2;
    h3 ^= h1;
}

// Eleven steps, ending on h0 and h1 so that the two returned words are the last ones mixed.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2;
    h2 = Rot64(h2, 15);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 52);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 26);
    h1 += h0;
    h2 ^= h1;
    h1 = Rot64(h1, 51);
    h2 += h1;
    h3 ^= h2;
    h2 = Rot64(h2, 28);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 9);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 47);
    h1 += h0;
    h2 ^= h1;
    h1 = Rot64(h1, 54);
    h2 += h1;
    h3 ^= h2;
    h2 = Rot64(h2, 32);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 25);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 63);
    h1 += h0;
}
} // namespace

namespace SpookyHash
{
void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const unsigned char* p = static_cast<const unsigned char*>(message);
    // Bytes left after the whole 32-byte pieces. For 50 bytes it is 18: one loop pass, then the
    // 16-byte step, then 2 bytes for the switch.
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    if (length > 15)
    {
        const unsigned char* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            // The second half of the piece goes in after the mix; the next ShortMix or the closing
            // ShortEnd stirs it.
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        // Brings the remainder down to 0 to 15, the range the switch covers. Lengths of 16 to 31
        // skip the loop and start here.
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The length takes the top byte of d, which the tail leaves free because its highest byte,
    // p[14], lands at bit 48. Lengths below 192 fit in those eight bits.
    d += static_cast<uint64_t>(length) << 56;
    // Tail bytes 0 to 7 go into c and 8 to 14 into d, in little-endian positions. Cases fall
    // through to pick up the lower bytes one at a time until a whole-word load takes the rest;
    // with 13 bytes, p[12] is added at bit 32, then Load32 and Load64 take the other twelve.
    // Nothing past the tail is read.
    switch (remainder)
    {
    case 15:
        d += static_cast<uint64_t>(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += static_cast<uint64_t>(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += static_cast<uint64_t>(p[12]) << 32;
        [[fallthrough]];
    case 12:
        d += Load32(p + 8);
        c += Load64(p);
        break;
    case 11:
        d += static_cast<uint64_t>(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += static_cast<uint64_t>(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += static_cast<uint64_t>(p[8]);
        [[fallthrough]];
    case 8:
        c += Load64(p);
        break;
    case 7:
        c += static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += Load32(p);
        break;
    case 3:
        c += static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += static_cast<uint64_t>(p[0]);
        break;
    case 0:
        // No tail is left, so the message is not read here; an empty message comes straight to
        // this case.
        c += kConst;
        d += kConst;
        break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    if (length < kBufSize)
    {
        Short(message, length, hash1, hash2);
        return;
    }
    uint64_t h[kNumVars];
    // The two seeds and the constant repeat through the twelve words, so both seeds touch the
    // whole state from the start.
    h[0] = h[3] = h[6] = h[9] = *hash1;
    h[1] = h[4] = h[7] = h[10] = *hash2;
    h[2] = h[5] = h[8] = h[11] = kConst;

    const unsigned char* p = static_cast<const unsigned char*>(message);
    const unsigned char* end = p + (length / kBlockSize) * kBlockSize;
    uint64_t block[kNumVars];
    for (; p < end; p += kBlockSize)
    {
        // Copied so that Mix reads aligned words wherever the message starts.
        memcpy(block, p, kBlockSize);
        Mix(block, h);
    }
    // 0 to 95: a 200-byte message has two whole blocks and 8 bytes over. An exact multiple of 96
    // still gets a closing block, of zeros.
    const size_t remainder = length - static_cast<size_t>(end - static_cast<const unsigned char*>(message));
    unsigned char last[kBlockSize];
    memcpy(last, end, remainder);
    memset(last + remainder, 0, kBlockSize - remainder);
    // The remainder is at most 95, so this byte is free of message data. The count keeps a message
    // apart from the same one with extra zero bytes, which the padding alone would make equal.
    last[kBlockSize - 1] = static_cast<unsigned char>(remainder);
    memcpy(block, last, kBlockSize);
    End(block, h);
    *hash1 = h[0];
    *hash2 = h[1];
}

// Both seeds are the same value and the second half of the result is dropped.
uint64_t Hash64(const void* message, size_t length, uint64_t seed)
{
    uint64_t h1 = seed;
    uint64_t h2 = seed;
    Hash128(message, length, &h1, &h2);
    return h1;
}

// Keeps the low 32 bits of the first half, so it equals a truncated Hash64 with the same seed.
uint32_t Hash32(const void* message, size_t length, uint32_t seed)
{
    uint64_t h1 = seed;
    uint64_t h2 = seed;
    Hash128(message, length, &h1, &h2);
    return static_cast<uint32_t>(h1);
}
} // namespace SpookyHash
