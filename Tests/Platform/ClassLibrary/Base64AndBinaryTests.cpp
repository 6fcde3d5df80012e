// Convert's Base64 forms (the standard vectors, refusals of bad text) and the binary reader and
// writer (little-endian numbers, 7-bit lengths, reads that stop at the end without consuming).
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/IO/Streams.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace classlib_test;
using System::Convert;

TEST(Base64, StandardVectorsRoundTrip)
{
    qv::Start();
    // Encoding works on groups of three bytes, so lengths 0 to 6 cover each remainder: "f" leaves
    // one byte and gets two pad characters, "fo" leaves two and gets one, "foo" fills its four
    // characters exactly.
    const char* cases[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases)
    {
        const std::string plain = c[0];
        // The length travels beside the pointer, so no terminator is needed. The empty case passes
        // a count of 0 and has to give an empty string, because U would turn a null one into
        // "(null)" and fail the comparison.
        qv::Ref<System::String> text =
            Convert::ToBase64String(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
        EXPECT_EQ(U(text), c[1]);
        qv::Ref<qv::Array<uint8_t>> back = Convert::FromBase64String(text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->Data()), size_t(back->Length())), plain);
    }
    // Every byte value, through the managed array forms.
    qv::Ref<qv::Array<uint8_t>> all = qv::Array<uint8_t>::New(256);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // 256 bytes are 85 full groups and one byte over, so this round trip passes through padding
    // too.
    for (int i = 0; i < 256; ++i)
        all->Data()[i] = uint8_t(i);
    qv::Ref<qv::Array<uint8_t>> back = Convert::FromBase64String(Convert::ToBase64String(all));
    // The length is asserted, not just expected, because the memcmp below reads 256 bytes from the
    // result.
    ASSERT_EQ(back->Length(), 256);
    EXPECT_EQ(std::memcmp(back->Data(), all->Data(), 256), 0);
    // White space is skipped; anything else outside the alphabet, a bad length or misplaced
    // padding is refused.
    std::vector<uint8_t> bytes;
    // Dropping the two spaces, the carriage return and the line feed leaves "Zm9vYmFy", two whole
    // groups of four, so the length has to be judged after white space is removed.
    EXPECT_TRUE(Convert::TryFromBase64String(S(" Zm9v\r\nYmFy "), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "foobar");
    // Each text breaks one rule: "Zm9" is short of a group, "Zg==Zg==" goes on after its padding,
    // and "-" and "_" belong to the URL-safe alphabet. The last decodes to two accented letters
    // and two pads, four characters in all, so its length is right and the letters themselves must
    // be refused.
    for (const char* bad : {"Zm9v!", "Zm9", "Z===", "Zg==Zg==", "Zm-v", "Zm_v", "\xC3\xA9\xC3\xA9=="})
    {
        // The same text goes through both forms: one answers false, the other raises.
        EXPECT_FALSE(Convert::TryFromBase64String(S(bad), bytes)) << bad;
        EXPECT_EQ(ThrownClass([&] { Convert::FromBase64String(S(bad)); }), &System::FormatException::s_Type) << bad;
    }
    EXPECT_EQ(ThrownClass([] { Convert::FromBase64String(nullptr); }), &System::ArgumentNullException::s_Type);
}

TEST(BinaryReaderWriter, NumbersAndTextsRoundTripAndReadsStopAtTheEnd)
{
    System::IO::MemoryStream stream;
    System::IO::BinaryWriter writer(stream);
    writer.Write(uint8_t(7));
    writer.Write(int32_t(-2));
    writer.Write(1.5);
    writer.Write7BitEncodedInt(300);
    writer.WriteText("abc", 3);
    // Traced by hand: 7 is one byte, -2 is FE FF FF FF, and 1.5 (0x3FF8000000000000) is six zeros,
    // then F8 3F. 300 is 2 * 128 + 44, so its low seven bits go first with the continuation bit
    // set (0xAC), then 2. The text is its length 3 and its three bytes.
    const std::vector<uint8_t> expected = {7, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0,   0,   0,  0,
                                           0, 0xF8, 0x3F, 0xAC, 0x02, 3, 'a', 'b', 'c'};
    EXPECT_EQ(stream.ToArray(), expected);

    // Writing left the position at the end of the stream, so it goes back to the start before
    // anything is read.
    ASSERT_TRUE(stream.Seek(0));
    System::IO::BinaryReader reader(stream);
    uint8_t b = 0;
    int32_t i = 0;
    double d = 0;
    uint32_t n = 0;
    std::string text;
    // The && operands run from left to right, which keeps the reads in the order of the writes.
    // The bytes carry no type marks, so another order would decode the wrong values.
    ASSERT_TRUE(reader.Read(b) && reader.Read(i) && reader.Read(d) && reader.Read7BitEncodedInt(n));
    EXPECT_EQ(b, 7);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(n, 300u);
    // From here n holds the text's length prefix, 3, which the successful ReadBytes below uses as
    // its count.
    ASSERT_TRUE(reader.Read7BitEncodedInt(n));
    EXPECT_FALSE(reader.ReadBytes(4, text)); // more than remains: nothing consumed
    EXPECT_EQ(reader.Remaining(), 3u);
    ASSERT_TRUE(reader.ReadBytes(n, text));
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(reader.Read(b));
    EXPECT_FALSE(reader.Read(i));

    // A length longer than five groups or past 32 bits is refused.
    for (const std::vector<uint8_t>& bad :
         {std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x1F},
          std::vector<uint8_t>{0x80}})
    {
        // The second input has five groups, but its last one, 0x1F, adds five bits to the 28
        // before it, 33 in all. The third is a lone byte whose continuation bit promises another
        // that never comes.
        System::IO::MemoryStream s(bad);
        System::IO::BinaryReader r(s);
        EXPECT_FALSE(r.Read7BitEncodedInt(n));
    }
}

TEST(NumberParsing, DoublesReadTheSameUnderAnyCLocale)
{
    qv::Start();
    // Under a comma LC_NUMERIC (where one is installed) the class library still reads and writes
    // the invariant text with a decimal point.
    std::unique_ptr<ScopedGlobal<std::string>> numeric;
    // The name is copied into a string because a later setlocale call may overwrite the buffer it
    // returns, and this value is what gets restored.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // newlocale tests whether a name is installed without touching the process's locale. The first
    // one found is used; with none installed the checks below still run, under the locale already
    // set.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (locale_t probe = newlocale(LC_NUMERIC_MASK, name, locale_t(nullptr)))
        {
            freelocale(probe);
            // The pointer is declared outside the loop so that the changed locale lasts through
            // the checks below and is put back when the test ends.
            numeric = std::make_unique<ScopedGlobal<std::string>>(
                [](const std::string& l) { std::setlocale(LC_NUMERIC, l.c_str()); }, name, before);
            break;
        }
    double v = 0;
    bool overflow = false;
    ASSERT_TRUE(qv::TryParseDouble(S("0.5"), System::Globalization::Float, qv::InvariantCultureData(), v, overflow));
    // A parser built on strtod would stop at the point under a comma locale and give 0 here.
    EXPECT_EQ(v, 0.5);
    ASSERT_TRUE(
        qv::TryParseDouble(S("-1.25e-3"), System::Globalization::Float, qv::InvariantCultureData(), v, overflow));
    EXPECT_EQ(v, -1.25e-3);
    // The sum is not the double nearest to 0.3, so the round-trip format has to print all
    // seventeen significant digits; a shorter text would read back as a different number.
    EXPECT_EQ(U(qv::FormatDouble(0.1 + 0.2, S("R"), qv::InvariantCultureData())), "0.30000000000000004");
}
} // namespace
