/*
 * Compares the hash and checksum functions with fixed expected outputs, so that a change which
 * alters any of these results shows up. Spooky and City hash prefixes of one shared generated
 * message at lengths chosen around their internal limits, while the other functions use short
 * literal texts. Where a function can work in pieces, the test also checks how the pieces relate
 * to a single call: SHA-1 and CRC-32 must agree with it, and SpookyHash must not.
 */
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Hashes/Hashes.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Message bytes (i * 37 + 11) mod 256; reference outputs of the published algorithms.
struct TestMessage
{
    unsigned char bytes[1000];
    TestMessage()
    {
        // Bytes 0, 1 and 2 are 11, 48 and 85. As 37 is odd, the pattern runs through all 256 byte
        // values before it repeats. Changing the formula invalidates every expected value computed
        // from this message.
        for (int i = 0; i < 1000; ++i)
            bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    }
};
const TestMessage g_Message;

TEST(Hashes, SpookyHashV2ReferenceVectors)
{
    struct Case
    {
        // The lengths sit on both sides of the points where block and tail handling change. On the
        // long path, with blocks of 96 bytes, 287 leaves a tail of 95 bytes and 288 leaves none.
        size_t length;
        uint64_t h1;
        uint64_t h2;
    };
    // Zero seeds; 191 bytes takes the short path, 192 the long one.
    const Case cases[] = {
        {0, 0x232706fc6bf50919ull, 0x8b72ee65b4e851c7ull},    {1, 0xfdf03f88bcf5da72ull, 0x440345678a9ae96aull},
        {3, 0xbf057f2c7914b9ccull, 0xa83137ce467e224eull},    {4, 0x9dc0b17912acdacfull, 0x94a426ce85cb296cull},
        {7, 0xc9d3e5dd359009d7ull, 0x9696d9e8bdfa7e8cull},    {8, 0xe9ea44896ff885e6ull, 0x805aea785adcaca3ull},
        {12, 0x31a8b16c94787304ull, 0x957ada3724f09804ull},   {15, 0x0b27cadce7911a15ull, 0xafd8fa488ce98414ull},
        {16, 0xc224f1abd986f0e9ull, 0x71d2f73a620c8555ull},   {17, 0x2967362d794f7832ull, 0xecba24af546b107bull},
        {31, 0x1627d7f01b2dd9d7ull, 0x11bd371ac45ecea7ull},   {32, 0xe1fb2ff02aeaf41eull, 0xa39ed57ac2033d06ull},
        {33, 0x983ec3a3cb0b2984ull, 0x4a1fbed45b35206bull},   {63, 0x79e332db1a3dc309ull, 0xef2de3a32b2e1b71ull},
        {64, 0x3eb471277ab07382ull, 0xd663f9aba5dab840ull},   {65, 0xe428f7a50b00c68cull, 0x2d5f053130e842ccull},
        {127, 0x8f97f821f0bb2491ull, 0x669e2a18056b81baull},  {128, 0xa0331b7c6f54f457ull, 0x93aa45a57d73b113ull},
        {191, 0x2a6d3a575ee1082aull, 0x573fd58912f9b7f5ull},  {192, 0x0907e64f76e462fdull, 0xda62f18036cba74bull},
        {193, 0x69f2af757102e549ull, 0x8d499e7a7dcd5479ull},  {287, 0xb1f46bfc1a281167ull, 0xd31e7b67482d7bd4ull},
        {288, 0xcfa8a9abef50454cull, 0xdce22b960a93afb1ull},  {300, 0x0f79a765f2bb6b15ull, 0x2f751c17f64ad611ull},
        {1000, 0x88b10939854af43dull, 0x13fb628869b28c29ull},
    };
    for (const Case& c : cases)
    {
        // Hash128 reads its seeds from these two variables and writes the hash back into them, so
        // they are zeroed for each case; otherwise one result would seed the next.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(g_Message.bytes, c.length, &h1, &h2);
        EXPECT_EQ(c.h1, h1) << c.length;
        EXPECT_EQ(c.h2, h2) << c.length;
    }
    // Non-zero seeds, once over 200 bytes for the long path and once over 20 for the short one.
    uint64_t a = 0x0123456789ABCDEFull, b = 0xFEDCBA9876543210ull;
    SpookyHash::Hash128(g_Message.bytes, 200, &a, &b);
    EXPECT_EQ(0xF4778E92780E6DA4ull, a);
    EXPECT_EQ(0xF67C145CBB4A1716ull, b);
    uint64_t c = 0x0123456789ABCDEFull, d = 0xFEDCBA9876543210ull;
    SpookyHash::Hash128(g_Message.bytes, 20, &c, &d);
    EXPECT_EQ(0xD7BAC89C39FC6A8Cull, c);
    EXPECT_EQ(0xA1CED9E02585387Cull, d);

    // Chaining is by seed: two calls differ from one call over the whole message.
    uint64_t x1 = 0, x2 = 0;
    SpookyHash::Hash128(g_Message.bytes, 10, &x1, &x2);
    // x1 and x2 still hold the hash of the first 10 bytes and now act as seeds for the next 10.
    SpookyHash::Hash128(g_Message.bytes + 10, 10, &x1, &x2);
    uint64_t y1 = 0, y2 = 0;
    SpookyHash::Hash128(g_Message.bytes, 20, &y1, &y2);
    EXPECT_NE(y1, x1);
}

TEST(Hashes, CityHash64ReferenceVectors)
{
    struct Case
    {
        // CityHash64 chooses its method by length, with limits at 16, 32 and 64 bytes, so the
        // table has lengths at and just past each limit.
        size_t length;
        uint64_t hash;
    };
    const Case cases[] = {
        {0, 0x9ae16a3b2f90404full},    {1, 0x4271b80e2915c76aull},   {3, 0x373a2b2a12e0c581ull},
        {4, 0xcc1e778137ae6d69ull},    {7, 0x960838fbc6d9c975ull},   {8, 0x7d507025ed4eecfdull},
        {15, 0x834f200cfa7ed95full},   {16, 0xd836480326a974d6ull},  {17, 0x5cded6cb65c9dac6ull},
        {31, 0x52a467e87c92d522ull},   {32, 0xa03300e1b2be6da7ull},  {33, 0x6e14215d4c7200d4ull},
        {63, 0xc9fc77dead95c3aaull},   {64, 0x2a7ab541551d3235ull},  {65, 0x5709ecef010a51e4ull},
        {127, 0xecd6ea5dfa196e8cull},  {128, 0xa9e79ad8f1c9f5a7ull}, {200, 0xc859bc06968237c1ull},
        {1000, 0xa9b12bac5693383eull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, CityHash64(reinterpret_cast<const char*>(g_Message.bytes), c.length)) << c.length;
    EXPECT_EQ(0x9AE16A3B2F90404Full, CityHash64("", 0));
    EXPECT_EQ(0x588FB7478BD6B01Bull, CityHash64("hello world", 11));
}

TEST(Hashes, SmallHashes)
{
    // With no byte to mix in, the starting value of the hash comes back unchanged.
    EXPECT_EQ(0x811C9DC5u, HashStringFNV1a(""));
    EXPECT_EQ(0xE40C292Cu, HashStringFNV1a("a"));
    EXPECT_EQ(0xBF9CF968u, HashStringFNV1a("foobar"));
    // The string form stops at the null without hashing it, so it agrees with the byte form over 6
    // bytes.
    EXPECT_EQ(HashStringFNV1a("foobar"), HashBytesFNV1a("foobar", 6));
    EXPECT_EQ(0x6B4ED927u, HashInteger32(0));
    EXPECT_EQ(0x02CC5D05u, HashXXH32("", 0, 0));
    EXPECT_EQ(0x32D153FFu, HashXXH32("abc", 3, 0));
    EXPECT_EQ(0xEF46DB3751D8E999ull, HashXXH64("", 0, 0));
}

TEST(Checksums, SHA1PublishedVectors)
{
    struct Case
    {
        std::string message;
        const char* digest;
    };
    // The third message is 56 bytes long. Padding needs at least 9 more, which no longer fit in a
    // 64-byte block, so the digest takes a second block. The last message runs through many full
    // blocks.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::string(c.digest), HashSHA1Hex(c.message.data(), c.message.size())) << c.message.size();

    // Split updates give the same digest as one.
    const std::string text = "The quick brown fox jumps over the lazy dog, then over the lazy cat, then home.";
    SHA1Context context;
    SHA1Init(context);
    // The text has 79 bytes: eleven pieces of 7 and a last one of 2. The piece starting at byte 63
    // crosses the 64-byte block limit, so the context has to carry a partly filled block between
    // calls.
    for (size_t i = 0; i < text.size(); i += 7)
        SHA1Update(context, text.data() + i, text.size() - i < 7 ? text.size() - i : 7);
    unsigned char split[20], whole[20];
    SHA1Final(context, split);
    ComputeSHA1(text.data(), text.size(), whole);
    EXPECT_EQ(0, memcmp(split, whole, 20));
}

TEST(Checksums, MD5PublishedVectors)
{
    const struct
    {
        // The 80-digit message is longer than one 64-byte block, so the state must carry over from
        // one block to the next.
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::string(c.digest), HashMD5Hex(c.message.data(), c.message.size())) << c.message;
}

TEST(Checksums, CRC32)
{
    EXPECT_EQ(0xCBF43926u, ComputeCRC32("123456789", 9));
    EXPECT_EQ(0u, ComputeCRC32("", 0));
    // The running value is not yet a checksum: CRC32Begin supplies the start and only CRC32End
    // gives the final value. Pieces of 4 and 5 bytes then match the single call over 9.
    uint32_t crc = CRC32Begin();
    crc = UpdateCRC32(crc, "1234", 4);
    crc = UpdateCRC32(crc, "56789", 5);
    EXPECT_EQ(0xCBF43926u, CRC32End(crc));
}
} // namespace
