#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using RakNet::BitStream;
using RakNet::StringCompressor;

namespace
{
std::vector<uint8_t> Bytes(const BitStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}
} // namespace

// The layouts the engine's messages rely on, byte by byte.
TEST(BitStreamTest, WritesMostSignificantBitFirstByteExact)
{
    struct Case
    {
        const char* name;
        void (*write)(BitStream&);
        std::vector<uint8_t> bytes;
        uint32_t bits;
    };
    const Case cases[] = {
        {"three bits", [](BitStream& s) { s.Write1(), s.Write0(), s.Write1(); }, {0xA0}, 3},
        {"big-endian int after one bit",
         [](BitStream& s)
         {
             s.Write1();
             s.WriteNetworkOrder(uint32_t{0x01020304});
         },
         {0x80, 0x81, 0x01, 0x82, 0x00},
         33},
        // A packed view ID's raw field: prefix 0 1, then 14 bits of 16383 from its little-endian
        // bytes (whole byte first, then the low 6 bits of the next).
        {"raw bit field",
         [](BitStream& s)
         {
             s.Write0(), s.Write1();
             const uint8_t id[2] = {0xFF, 0x3F};
             s.WriteBits(id, 14);
         },
         {0x7F, 0xFF},
         16},
        {"high bits when not right-aligned",
         [](BitStream& s)
         {
             const uint8_t b = 0xC0;
             s.WriteBits(&b, 2, false);
         },
         {0xC0},
         2},
        {"host-order float", [](BitStream& s) { s.Write(1.0f); }, {0x00, 0x00, 0x80, 0x3F}, 32},
        {"network-order 64 bits",
         [](BitStream& s) { s.WriteNetworkOrder(uint64_t{1500}); },
         {0, 0, 0, 0, 0, 0, 0x05, 0xDC},
         64},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.write(s);
        EXPECT_EQ(Bytes(s), c.bytes) << c.name;
        EXPECT_EQ(s.GetNumberOfBitsUsed(), c.bits) << c.name;
    }
}

// Every field width at every bit offset reads back what was written, and reads past the end fail
// without moving.
TEST(BitStreamTest, FieldsRoundTripAtEveryOffsetAndShortReadsFail)
{
    for (uint32_t offset = 0; offset < 8; ++offset)
        for (uint32_t width = 1; width <= 40; ++width)
        {
            BitStream s;
            for (uint32_t i = 0; i < offset; ++i)
                s.Write(i % 2 == 0);
            const uint8_t value[5] = {0x5A, 0xC3, 0x96, 0x0F, 0xFF};
            s.WriteBits(value, width);
            s.Write1();
            bool bit = false;
            for (uint32_t i = 0; i < offset; ++i)
            {
                ASSERT_TRUE(s.ReadBit(bit) && bit == (i % 2 == 0));
            }
            uint8_t back[5] = {};
            ASSERT_TRUE(s.ReadBits(back, width)) << offset << " " << width;
            for (uint32_t b = 0; b < width / 8; ++b)
            {
                EXPECT_EQ(back[b], value[b]) << offset << " " << width;
            }
            if (width % 8 != 0)
            {
                EXPECT_EQ(back[width / 8], value[width / 8] & ((1u << (width % 8)) - 1)) << offset << " " << width;
            }
            ASSERT_TRUE(s.ReadBit(bit) && bit);
            const uint32_t end = s.GetReadOffset();
            uint32_t more = 0;
            EXPECT_FALSE(s.ReadBit(bit));
            EXPECT_FALSE(s.Read(more));
            EXPECT_FALSE(s.IgnoreBits(1));
            EXPECT_EQ(s.GetReadOffset(), end);
        }
}

// An empty block (a database cell of no bytes) reads into its empty buffer, which may be null.
TEST(BitStreamTest, AnEmptyBlockReadsIntoANullBuffer)
{
    BitStream s;
    s.Write(uint8_t{7});
    std::vector<uint8_t> none;
    EXPECT_TRUE(s.ReadBits(none.data(), 0));
    EXPECT_TRUE(s.ReadBytes(none.data(), 0));
    EXPECT_EQ(s.GetReadOffset(), 0u);
}

// A reused stream clears what an earlier, longer message left in its bytes.
TEST(BitStreamTest, ReusedStorageLeavesNoStaleBits)
{
    BitStream s;
    s.WriteNetworkOrder(uint64_t{~0ull});
    s.Reset();
    s.Write0();
    s.WriteNetworkOrder(uint16_t{0});
    s.Write0();
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0, 0, 0}));
    BitStream other;
    other.Write1();
    other.Write(s);
    EXPECT_EQ(other.GetNumberOfBitsUsed(), 19u);
    EXPECT_EQ(Bytes(other), (std::vector<uint8_t>{0x80, 0, 0}));
}

TEST(StringCompressorTest, StringsRoundTripExactlyAndLimitsHold)
{
    const std::string long4095(4095, 'x');
    const std::string long4096(4096, 'y');
    struct Case
    {
        std::string text;
        uint32_t bits; // encoded size
        bool fitsIn4096;
    };
    const Case cases[] = {
        {"", 33, true},
        {"A", 40, true},
        {"OnSerializeNetworkView", 33 + 22 * 7, true},
        {"caf\xC3\xA9", 33 + 5 * 8, true},
        {long4095, 33 + 4095 * 7, true},
        {long4096, 33 + 4096 * 7, false},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        StringCompressor::Instance()->EncodeString(c.text.c_str(), 0, &s);
        s.Write1();
        EXPECT_EQ(s.GetNumberOfBitsUsed(), c.bits + 1) << c.text.size();
        std::vector<char> out(4096, '?');
        EXPECT_EQ(StringCompressor::Instance()->DecodeString(out.data(), 4096, &s), c.fitsIn4096) << c.text.size();
        EXPECT_EQ(std::string(out.data()), c.fitsIn4096 ? c.text : "");
        // Too long a string is skipped whole: what follows it still reads.
        bool after = false;
        EXPECT_TRUE(s.ReadBit(after) && after) << c.text.size();
    }
    BitStream a;
    StringCompressor::Instance()->EncodeString("A", 0, &a);
    EXPECT_EQ(Bytes(a), (std::vector<uint8_t>{0, 0, 0, 1, 0xC1}));
    BitStream cut;
    StringCompressor::Instance()->EncodeString("abcdef", 4, &cut);
    char three[8];
    EXPECT_TRUE(StringCompressor::Instance()->DecodeString(three, sizeof three, &cut));
    EXPECT_STREQ(three, "abc");
}

// A count from a peer is tested against the bits left before anything is read or allocated.
TEST(StringCompressorTest, ACountPastTheStreamFailsWithoutMoving)
{
    for (const uint32_t count : {5u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        BitStream s;
        s.WriteNetworkOrder(count);
        s.Write1();
        s.WriteBytes("abcd", 4);
        char out[16] = "unchanged";
        EXPECT_FALSE(StringCompressor::Instance()->DecodeString(out, sizeof out, &s)) << count;
        EXPECT_STREQ(out, "");
        EXPECT_EQ(s.GetReadOffset(), 0u);
    }
}
