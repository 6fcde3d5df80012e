// LZF blocks: round trips across the 8 KiB reference window, incompressible data, a hand-made
// stream, and hostile streams (a reference before the start, a run past the end, output past the cap).
#include "Game/Core/LzfCodec.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
using Game::LzfCodec;

std::vector<uint8_t> Text(size_t n)
{
    // Save-like text: repeated element names with changing numbers.
    std::vector<uint8_t> out;
    std::mt19937 rng(7);
    while (out.size() < n)
    {
        std::string piece = "<angle>" + std::to_string(rng() % 1000) + "</angle>\n";
        out.insert(out.end(), piece.begin(), piece.end());
    }
    out.resize(n);
    return out;
}

TEST(LzfCodec, RoundTripsAcrossTheReferenceWindow)
{
    for (size_t n : {size_t(1), size_t(2), size_t(8191), size_t(8193), size_t(1) << 20})
    {
        std::vector<uint8_t> in = Text(n);
        std::vector<uint8_t> packed = LzfCodec::Compress(in);
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(LzfCodec::Decompress(packed.data(), packed.size(), out, error)) << n << ": " << error;
        EXPECT_EQ(out, in) << n;
    }
}

TEST(LzfCodec, EmptyInGivesEmptyOutAndAnEmptyStreamIsAnError)
{
    EXPECT_TRUE(LzfCodec::Compress(nullptr, 0).empty());
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(LzfCodec::Decompress(nullptr, 0, out, error));
    EXPECT_FALSE(error.empty());
}

TEST(LzfCodec, IncompressibleDataGrowsByOneControlBytePer32)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> in(100000);
    for (uint8_t& b : in)
        b = uint8_t(rng());
    std::vector<uint8_t> packed = LzfCodec::Compress(in);
    EXPECT_LE(packed.size(), in.size() + (in.size() + 31) / 32);
    EXPECT_GE(packed.size(), in.size() + in.size() / 32 - 64); // chance matches save only a few bytes
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(LzfCodec::Decompress(packed.data(), packed.size(), out, error)) << error;
    EXPECT_EQ(out, in);
}

TEST(LzfCodec, AHandMadeStreamDecodesToItsKnownBytes)
{
    // Literal "abc"; a 3-byte reference 3 back; a 9-byte reference 1 back (long form).
    const std::vector<uint8_t> stream = {0x02, 'a', 'b', 'c', 0x20, 0x02, 0xE0, 0x00, 0x00};
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(LzfCodec::Decompress(stream.data(), stream.size(), out, error)) << error;
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcabcccccccccc");
}

TEST(LzfCodec, HostileStreamsFailWithAnError)
{
    std::vector<uint8_t> pastCap = {0x00, 'x'};
    // 260,000 references of 264 bytes each: 68.6 MB, past the 64 MiB cap.
    for (int i = 0; i < 260000; ++i)
        pastCap.insert(pastCap.end(), {0xE0, 0xFF, 0x00});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"reference before the start", {0x20, 0x05}},
        {"literal run past the end", {0x05, 'a', 'b'}},
        {"reference cut short", {0x00, 'a', 0xE0}},
        {"output past the cap", pastCap},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(LzfCodec::Decompress(c.stream.data(), c.stream.size(), out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}
} // namespace
