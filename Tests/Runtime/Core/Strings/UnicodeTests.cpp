#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Core/Strings/UnicodeConversion.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct Utf8Case
{
    const char* utf8;
    bool ok;
    std::vector<uint16_t> units;
};

TEST(UnicodeConversion, UTF8ToUTF16Table)
{
    const Utf8Case cases[] = {
        {"A\xC3\xA9", true, {0x41, 0xE9}},
        {"\xE2\x82\xAC", true, {0x20AC}},
        {"\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}}, // emoji keeps its code point
        {"\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}}, // U+10FFFF
        {"\x80", false, {}},                          // lone continuation byte
        {"\xC0\xAF", false, {}},                      // overlong
        {"\xED\xA0\x80", false, {}},                  // encoded surrogate
        {"\xF5\x80\x80\x80", false, {}},              // beyond U+10FFFF
        {"ab\xE2\x82", true, {0x61, 0x62}},           // cut off by the end: what came before
    };
    for (const Utf8Case& c : cases)
    {
        uint16_t out[16];
        size_t n = 99;
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.utf8, strlen(c.utf8), out, 16, n)) << c.utf8;
        ASSERT_EQ(c.units.size(), n) << c.utf8;
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(c.units[i], out[i]);
    }
}

// Where a leading ASCII run ends (at another code point or at the output's end), conversion goes on exactly as
// unit by unit: a code point that does not fit whole is left out, nothing after it is written.
TEST(UnicodeConversion, UTF16ToUTF8AcrossTheEndOfAnAsciiRunAndTheCapacity)
{
    struct Case
    {
        std::vector<uint16_t> units;
        size_t capacity;
        const char* utf8;
    };
    const Case cases[] = {
        {{'a', 'b', 0xE9, 'z'}, 16, "ab\xC3\xA9z"},
        {{0xE9, 'z'}, 16, "\xC3\xA9z"},
        {{'a', 'b', 'c'}, 2, "ab"},
        {{'a', 0xE9, 'b'}, 2, "a"},
        {{'a', 0xD83D, 0xDE00}, 5, "a\xF0\x9F\x98\x80"},
        {{'a', 0xD83D, 0xDE00, 'b'}, 4, "a"},
        {{'a', 'b'}, 0, ""},
        // Runs longer than a few units, ending inside, at and past a group of four.
        {{'a', 'b', 'c', 0xE9, 'd', 'e', 'f', 'g', 'h'}, 16, "abc\303\251defgh"},
        {{'a', 'b', 'c', 'd', 0xE9, 'e'}, 16, "abcd\303\251e"},
        {{'a', 'b', 'c', 'd', 'e', 0xD83D, 0xDE00}, 16, "abcde\xF0\x9F\x98\x80"},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 16, "abcdefghi"},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 5, "abcde"},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 4, "abcd"},
        {{'a', 'b', 'c', 'd', 0xE9}, 5, "abcd"},
        {{0x7F, 0x7F, 0x7F, 0x7F, 0x80}, 16, "\x7F\x7F\x7F\x7F\xC2\x80"},
    };
    for (const Case& c : cases)
    {
        char out[16];
        size_t n = 99;
        EXPECT_TRUE(ConvertUTF16toUTF8(c.units.data(), c.units.size(), out, c.capacity, n)) << c.utf8;
        EXPECT_EQ(std::string(out, n), std::string(c.utf8)) << c.utf8;
    }
}

TEST(UnicodeConversion, UTF16ToUTF8AndRoundTrip)
{
    const uint16_t pair[] = {0xD83D, 0xDE00};
    char out[16];
    size_t n = 0;
    EXPECT_TRUE(ConvertUTF16toUTF8(pair, 2, out, sizeof out, n));
    EXPECT_EQ(4u, n);
    EXPECT_EQ(0, memcmp(out, "\xF0\x9F\x98\x80", 4));

    const uint16_t lone[] = {0xD83D};
    EXPECT_TRUE(ConvertUTF16toUTF8(lone, 1, out, sizeof out, n));
    EXPECT_EQ(3u, n);

    // Every code point of the text survives UTF-8 -> UTF-16 -> UTF-8.
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    UTF16String utf16(text, kMemUTF16String);
    EXPECT_TRUE(utf16.owns);
    EXPECT_EQ(6, utf16.length);
    EXPECT_EQ(core::string(text), utf16.ToUTF8());

    UTF16String empty("", kMemUTF16String);
    EXPECT_EQ(nullptr, empty.data);
    EXPECT_FALSE(empty.owns);
    EXPECT_TRUE(empty.ToUTF8().empty());

    UTF16String copy(utf16);
    EXPECT_NE(copy.data, utf16.data);
    copy = empty;
    EXPECT_EQ(0, copy.length);
    EXPECT_FALSE(copy.owns);
}
} // namespace
