/*
 * Pins down the exact text and values produced by the formatting, parsing, comparison and hex
 * helpers, and the way EngineVersion reads and orders version strings. Most checks are literal
 * expected results, several of them at a limit where a unit, a buffer or a number type ends. The
 * version tests also capture the console, because a failed Parse reports its reason there as well
 * as returning false.
 */
#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/Core/Format/Format.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
TEST(Format, FormatBytesTable)
{
    struct Case
    {
        int64_t n;
        const char* text;
    };
    // A unit takes over at half its size: 511 stays in bytes, while 512 / 1024 gives 0.5 KB. Just
    // below the next switch, 524287 / 1024 is 511.999 and rounds to 512.0 KB. Gigabytes get two
    // decimals, so 1610612736 / 1073741824 reads 1.50 GB.
    const Case cases[] = {
        {-1, "Unknown"},         {0, "0 B"},         {511, "511 B"},          {512, "0.5 KB"},
        {524287, "512.0 KB"},    {524288, "0.5 MB"}, {536870911, "512.0 MB"}, {536870912, "0.50 GB"},
        {1610612736, "1.50 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::string(c.text), FormatBytes(c.n)) << c.n;
    // The label of the result depends on the path taken: a formatted size carries kMemTempAlloc,
    // the "Unknown" text for a negative count kMemString.
    EXPECT_EQ(kMemTempAlloc, FormatBytes(100).get_memory_label());
    EXPECT_EQ(kMemString, FormatBytes(-5).get_memory_label());
}

TEST(Format, CutAtBufferSize)
{
    std::string big(20000, 'x');
    core::string r = Format("%s", big.c_str());
    // 10239 characters and a terminating null fill 10240 bytes; the rest of the 20000 is dropped
    // without an error.
    EXPECT_EQ(10239u, r.size());
    EXPECT_EQ(kMemString, r.get_memory_label());
    EXPECT_EQ(core::string("a 5 b"), Format("a %d %s", 5, "b"));
    EXPECT_EQ(10239u, FormatToTempString("%s", big.c_str()).size());
}

TEST(Format, NumbersAndParsing)
{
    EXPECT_EQ(core::string("-12"), IntToString(-12));
    EXPECT_EQ(core::string("4294967295"), UnsignedIntToString(0xFFFFFFFFu));
    // INT64_MIN has no positive counterpart in int64_t, so its digits cannot be had by simply
    // negating it.
    EXPECT_EQ(core::string("-9223372036854775808"), Int64ToString(INT64_MIN));
    EXPECT_EQ(core::string("18446744073709551615"), UInt64ToString(UINT64_MAX));
    EXPECT_EQ(core::string("1.500000"), FloatToString(1.5));
    EXPECT_EQ(0, StringToInt("abc"));
    EXPECT_EQ(42, StringToInt("42xyz"));
    EXPECT_EQ(18446744073709551615ull, StringToUInt64("18446744073709551615"));
}

TEST(Format, CStringComparisons)
{
    EXPECT_EQ(0, StrICmp("Hello", "hELLO"));
    // '[' is 91 and '{' is 123, the same distance of 32 as between the letter cases. Folding must
    // therefore touch letters only, and the result is the plain difference, -32.
    EXPECT_EQ('[' - '{', StrICmp("a[", "A{"));
    EXPECT_LT(StrCmp("abc", "abd"), 0);
    // As a signed char 0xC3 would be negative and sort before 'z'; the bytes have to compare as
    // unsigned.
    EXPECT_GT(StrCmp("\xC3", "z"), 0);
    EXPECT_EQ(0, StrNICmp("abcX", "ABCy", 3));
    EXPECT_NE(0, StrNICmp("ab", "abc", 3));
    EXPECT_TRUE(EndsWith("abc", 3, "bc", 2));
    EXPECT_FALSE(EndsWith("bc", 2, "abc", 3));
    EXPECT_TRUE(EndsWithCaseInsensitive("file.PNG", 8, ".png", 4));
    EXPECT_TRUE(BeginsWithCaseInsensitive("Assets/x", "assets"));
    EXPECT_TRUE(BeginsWith("anything", ""));
}

TEST(Format, Hex)
{
    unsigned char bytes[2];
    HexStringToBytes("0aFf", 2, bytes);
    EXPECT_EQ(0x0A, bytes[0]);
    EXPECT_EQ(0xFF, bytes[1]);
    // Zero-filled, so the four digits end in a null whether or not the call writes one.
    char text[5] = {};
    BytesToHexString(bytes, 2, text);
    EXPECT_STREQ("0aff", text);
    EXPECT_EQ(core::string("0aff"), BytesToHexString(bytes, 2));
}

TEST(EngineVersionParse, ValidAndInvalid)
{
    struct Case
    {
        const char* text;
        bool ok;
        // In the order of got below: major, minor, patch, release type, revision. The release type
        // is a number, with a as 0, f as 2 and x as 4; a valid text that names none counts as f,
        // revision 0.
        int fields[5];
        const char* error;
    };
    const Case cases[] = {
        {"3.1.4f2", true, {3, 1, 4, 2, 2}, nullptr},
        {"3", true, {3, 0, 0, 2, 0}, nullptr},
        {"3.0.0a1", true, {3, 0, 0, 0, 1}, nullptr},
        {"7.2.0x", true, {7, 2, 0, 4, 0}, nullptr},
        {"3.1.4F2", true, {3, 1, 4, 2, 2}, nullptr},
        {"3.1.4f2 (build hash)", true, {3, 1, 4, 2, 2}, nullptr},
        {"3-1", false, {3, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got -\n"},
        {"3.1.4q1",
         false,
         {3, 1, 4, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q\n"},
        {"3.x",
         false,
         {3, 0, 0, 0, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got x\n"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        EngineVersion v;
        EXPECT_EQ(c.ok, v.Parse(c.text)) << c.text;
        const int got[5] = {v.major, v.minor, v.patch, v.releaseType, v.revision};
        // Failed parses are compared too: fields read before the bad character stay and the others
        // are 0, so "3.1.4q1" leaves 3, 1, 4, 0, 0.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.fields[i], got[i]) << c.text << " field " << i;
        if (c.error)
        {
            EXPECT_THAT(console.Text(), ::testing::StartsWith(c.error)) << c.text;
            EXPECT_EQ(1u, console.Count("(Filename:")) << c.text;
        }
        else
            EXPECT_EQ("", console.Text()) << c.text;
    }
}

TEST(EngineVersionParse, Order)
{
    auto parse = [](const char* t)
    {
        EngineVersion v;
        v.Parse(t);
        return v;
    };
    EXPECT_TRUE(parse("3.0.0a1") < parse("3.1.4f2"));
    // With equal numbers the release type decides, and b comes before f.
    EXPECT_TRUE(parse("3.1.4b1") < parse("3.1.4f1"));
    EXPECT_FALSE(parse("3.1.4f2") < parse("3.1.4f2"));
    EXPECT_TRUE(parse("3.1.4F2") == parse("3.1.4f2"));
}

// Data written by this engine records its version; the build settings refuse data older than
// 5.0.0a1, so the engine's own version must not be below it.
TEST(EngineVersionParse, TheEnginesOwnVersionIsAFinalReleaseTheBuildSettingsAccept)
{
    EngineVersion v;
    ASSERT_TRUE(v.Parse(kEngineVersionString));
    EXPECT_EQ(v.releaseType, EngineVersion::kFinal);
    EngineVersion oldest;
    ASSERT_TRUE(oldest.Parse("5.0.0a1"));
    EXPECT_FALSE(v < oldest);
}
} // namespace
