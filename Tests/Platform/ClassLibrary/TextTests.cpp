/*
 * Pins down how the class library turns numbers, booleans and characters into text and back, how
 * it rounds, and how it searches, formats and orders strings under different cultures. Many tests
 * walk a local table whose rows hold an input, often a culture, and the expected result, and they
 * print the row's input on a mismatch. Literals go in through S and results come out through U, so
 * expected texts can be plain char strings. Refusals are checked by comparing what ThrownClass
 * returns with the address of an exception's s_Type. All of this needs a running runtime, which a
 * global test environment starts before the first test.
 */
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/ClassLibrary/System/Text/StringExtras.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using qv::Ref;
using System::String;

namespace
{
using namespace classlib_test;

// GoogleTest calls SetUp once per run, ahead of the first test, so the tests share one started
// runtime and need no fixture of their own.
class ClassLibraryEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // The runtime is started first and the class library registered on top of it; keep this
        // order.
        qv::Start();
        qv::RegisterClassLibrary();
    }
};
// The initializer runs during static initialization, which is early enough for RUN_ALL_TESTS to
// see the environment. GoogleTest takes ownership of the object, so it must not be deleted here.
// The pointer is kept only to give the registration call a place at namespace scope, hence
// maybe_unused.
[[maybe_unused]] ::testing::Environment* const s_Env = ::testing::AddGlobalTestEnvironment(new ClassLibraryEnvironment);

// Looks a culture up by name and returns it as a plain Object, the form in which the formatting,
// parsing and comparing calls below receive it. An unknown name raises, as the Cultures test
// shows, so a typing error in a table fails loudly.
qv::Ref<System::Object> Culture(const char* name)
{
    return System::Globalization::CultureInfo::GetCultureInfo(S(name));
}

TEST(NumberFormatting, IntegersWithStandardAndCustomFormats)
{
    // The exponent width depends on the format: G3 turns 1234567 into 1.23E+06 with two digits,
    // while E2 turns 1234 into 1.23E+003 with three. In custom formats, semicolons separate the
    // sections for positive, negative and zero values. The negative section supplies its own sign,
    // so -3 under "0;(0)" gives (3) and not -(3).
    struct Case
    {
        int64_t value;
        // A null pointer here means that no format string is passed at all.
        const char* format;
        const char* culture;
        const char* expected;
    } cases[] = {
        {123456789, "N", "en-US", "123,456,789.00"},
        {12345, "D8", "en-US", "00012345"},
        {-12345, "D", "en-US", "-12345"},
        {-12345, nullptr, "en-US", "-12345"},
        {255, "X", "en-US", "FF"},
        {255, "x4", "en-US", "00ff"},
        {1234567, "G3", "en-US", "1.23E+06"},
        {1234, "E2", "en-US", "1.23E+003"},
        {42, "F1", "en-US", "42.0"},
        {-1234, "N0", "de-DE", "-1.234"},
        {1234, "C", "en-US", "$1,234.00"},
        {1234, "0000000", "en-US", "0001234"},
        {1234567, "#,##0", "en-US", "1,234,567"},
        {-3, "0;(0)", "en-US", "(3)"},
        {0, "0;(0);zero", "en-US", "zero"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(System::Int64::ToString(c.value, c.format ? S(c.format) : nullptr, Culture(c.culture))), c.expected)
            << c.value << " " << (c.format ? c.format : "");
    // Hex shows the two's complement bits at the width of the type, so a 32-bit -1 has exactly
    // eight digits. Going through Int64 would give sixteen.
    EXPECT_EQ(U(System::Int32::ToString(-1, S("X"))), "FFFFFFFF");
    // The smallest int has no positive counterpart in 32 bits, so formatting by negating first
    // would overflow.
    EXPECT_EQ(U(System::Int32::ToString(INT32_MIN)), "-2147483648");
    // ThrownClass hands back the type of the raised exception, or null if nothing was raised, so a
    // silent success fails this check too.
    EXPECT_EQ(ThrownClass([] { System::Int32::ToString(5, S("Q")); }), &System::FormatException::s_Type);
}

TEST(NumberFormatting, FloatsDoublesAndCultures)
{
    // Without a format a single shows at most 7 significant digits and a double 15. So 12345678 as
    // a single becomes 1.234568E+07, and 1e15, which needs 16 digits, switches to an exponent
    // while 123456789012345 does not. A value that rounds to zero loses its sign: -0.001 under F2
    // is 0.00. F0 rounds 2.5 away from zero to 3, unlike Convert and Math.Round further down.
    struct Case
    {
        double value;
        bool isSingle;
        const char* format;
        const char* culture;
        // One expected text is split into two literals because a hex escape swallows every hex
        // digit after it: without the split, \xA0234 would be read as a single escape.
        const char* expected;
    } cases[] = {
        {0.00001, true, nullptr, "en-US", "1E-05"},
        {0.0001, true, nullptr, "en-US", "0.0001"},
        {1.5, true, nullptr, "en-US", "1.5"},
        {0.1, true, nullptr, "en-US", "0.1"},
        {3.14159265358979, true, nullptr, "en-US", "3.141593"},
        {100000000.0, true, nullptr, "en-US", "1E+08"},
        {1234567.0, true, nullptr, "en-US", "1234567"},
        {12345678.0, true, nullptr, "en-US", "1.234568E+07"},
        {1.0 / 3.0, false, nullptr, "en-US", "0.333333333333333"},
        {1e15, false, nullptr, "en-US", "1E+15"},
        {123456789012345.0, false, nullptr, "en-US", "123456789012345"},
        {-0.0, false, nullptr, "en-US", "0"},
        {1234.5678, false, "F2", "en-US", "1234.57"},
        {2.5, false, "F0", "en-US", "3"},
        {-0.001, false, "F2", "en-US", "0.00"},
        {123.456, false, "E", "en-US", "1.234560E+002"},
        {0.1234, false, "P", "en-US", "12.34%"},
        {0.1234, false, "P", "", "12.34 %"},
        {-1234.5, false, "C", "en-US", "($1,234.50)"},
        {1234.5, false, "C", "sv-SE",
         "1\xC2\xA0"
         "234,50 kr"},
        {1234.5, false, "N2", "de-DE", "1.234,50"},
        {1.5, false, nullptr, "sv-SE", "1,5"},
        {1234.5678, false, "0.0000", "en-US", "1234.5678"},
        {1234.5678, false, "#,##0.00", "en-US", "1,234.57"},
        {0.5, false, "0%", "en-US", "50%"},
        {12.3456, false, "G3", "en-US", "12.3"},
        {0.1, false, "R", "en-US", "0.1"},
    };
    for (const Case& c : cases)
    {
        qv::Ref<String> f = c.format ? S(c.format) : nullptr;
        // The table stores doubles, so single rows are narrowed here and must go through the
        // Single overload. The float nearest to 0.1, formatted as a double, would show
        // 0.100000001490116 instead of 0.1.
        std::string got = c.isSingle ? U(System::Single::ToString(float(c.value), f, Culture(c.culture)))
                                     : U(System::Double::ToString(c.value, f, Culture(c.culture)));
        EXPECT_EQ(got, c.expected) << c.value << " " << (c.format ? c.format : "") << " " << c.culture;
    }
    EXPECT_EQ(U(System::Double::ToString(std::numeric_limits<double>::quiet_NaN())), "NaN");
    EXPECT_EQ(U(System::Double::ToString(-std::numeric_limits<double>::infinity())), "-Infinity");
    EXPECT_EQ(U(qv::BoxOf(2.5f)->ToString()), "2.5") << "boxed values format through the class library";
    // D is meant for integers; a double refuses it instead of truncating.
    EXPECT_EQ(ThrownClass([] { System::Double::ToString(1.0, S("D")); }), &System::FormatException::s_Type);
}

TEST(NumberParsing, IntegersAndFloatsWithErrors)
{
    EXPECT_EQ(System::Int32::Parse(S(" 42 ")), 42);
    EXPECT_EQ(System::Int32::Parse(S("-42")), -42);
    EXPECT_EQ(System::Int32::Parse(S("+7")), 7);
    // The magnitude 2147483648 does not fit a positive int, so the range check has to take the
    // sign into account. The same digits without the minus overflow in the table below.
    EXPECT_EQ(System::Int32::Parse(S("-2147483648")), INT32_MIN);
    EXPECT_EQ(System::Int32::Parse(S("ff"), System::Globalization::HexNumber), 255);
    // Text that is a well-formed number but too large raises OverflowException; text that is not a
    // number in the default integer style raises FormatException. That style takes no group
    // separators, so "4,200" is a format error, and a sign must touch its digits, so "- 1" is one
    // as well.
    struct Bad
    {
        const char* text;
        const qv::TypeInfo* type;
    } bad[] = {{"2147483648", &System::OverflowException::s_Type},
               {"4,200", &System::FormatException::s_Type},
               {"", &System::FormatException::s_Type},
               {"12a", &System::FormatException::s_Type},
               {"- 1", &System::FormatException::s_Type}};
    for (const Bad& b : bad)
        EXPECT_EQ(ThrownClass([&] { System::Int32::Parse(S(b.text)); }), b.type) << b.text;
    // Null and empty text are told apart: null is an argument error, while the empty string above
    // is a format error.
    EXPECT_EQ(ThrownClass([] { System::Int32::Parse(nullptr); }), &System::ArgumentNullException::s_Type);

    // Unlike the integer parser, the double parser accepts group separators by default.
    EXPECT_EQ(System::Double::Parse(S("1,234.5")), 1234.5);
    EXPECT_EQ(System::Double::Parse(S("1e3")), 1000.0);
    EXPECT_EQ(System::Double::Parse(S(" -1.5E-2 ")), -0.015);
    // In Swedish the comma is the decimal mark, so this is one and a half and not fifteen.
    EXPECT_EQ(System::Double::Parse(S("1,5"), System::Globalization::Float, Culture("sv-SE")), 1.5);
    EXPECT_TRUE(std::isnan(System::Double::Parse(S("NaN"))));
    EXPECT_TRUE(std::isinf(System::Double::Parse(S("Infinity"))));
    // A value beyond the range raises instead of becoming infinity. Each type checks its own
    // range: 1e40 fits a double but is above the largest float, about 3.4e38.
    EXPECT_EQ(ThrownClass([] { System::Double::Parse(S("1e400")); }), &System::OverflowException::s_Type);
    EXPECT_EQ(ThrownClass([] { System::Single::Parse(S("1e40")); }), &System::OverflowException::s_Type);
    EXPECT_EQ(ThrownClass([] { System::Double::Parse(S("1.2.3")); }), &System::FormatException::s_Type);
    float f = 0;
    EXPECT_TRUE(System::Single::TryParse(S("2.25"), f));
    EXPECT_EQ(f, 2.25f);
    // TryParse reports bad text through its result, so no exception is expected here.
    EXPECT_FALSE(System::Single::TryParse(S("x"), f));
}

TEST(ConvertAndMath, RoundingHalvesToEvenWithOverflowChecks)
{
    // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range check applies
    // to the rounded value, so 2147483647.4 still yields the largest int, whereas 2147483647.6
    // below rounds to 2147483648 and raises.
    struct Case
    {
        double in;
        int32_t out;
    } cases[] = {{2.5, 2},    {3.5, 4}, {-2.5, -2}, {-3.5, -4},
                 {2.4999, 2}, {0.5, 0}, {1.5, 2},   {2147483647.4, 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(System::Convert::ToInt32(c.in), c.out) << c.in;
    EXPECT_EQ(ThrownClass([] { System::Convert::ToInt32(2147483647.6); }), &System::OverflowException::s_Type);
    // NaN compares false with any bound, so a range check written only as "too small or too large"
    // would let it through.
    EXPECT_EQ(ThrownClass([] { System::Convert::ToInt32(std::nan("")); }), &System::OverflowException::s_Type);
    // The cast picks the string overload, which a bare nullptr does not name. Null text converts
    // to 0 here, while Int32.Parse raises for it.
    EXPECT_EQ(System::Convert::ToInt32(static_cast<String*>(nullptr)), 0);
    EXPECT_EQ(System::Convert::ToInt32(S("123")), 123);
    EXPECT_EQ(System::Convert::ToInt32(S("7f"), 16), 127);
    // Blanks around the word are ignored, and lower case is accepted as well, but other words such
    // as "yes" are a format error.
    EXPECT_TRUE(System::Convert::ToBoolean(S(" True ")));
    EXPECT_FALSE(System::Convert::ToBoolean(S("false")));
    EXPECT_FALSE(System::Convert::ToBoolean(static_cast<String*>(nullptr)));
    EXPECT_EQ(ThrownClass([] { System::Convert::ToBoolean(S("yes")); }), &System::FormatException::s_Type);
    EXPECT_EQ(System::Convert::ToSingle(S("2.5")), 2.5f);
    EXPECT_EQ(U(System::Convert::ToString(0.1f)), "0.1");

    EXPECT_EQ(System::Math::Round(2.5), 2.0);
    EXPECT_EQ(System::Math::Round(3.5), 4.0);
    // The result is negative zero, which compares equal to 0.0, so only the sign bit can show that
    // the sign was kept.
    EXPECT_TRUE(std::signbit(System::Math::Round(-0.5)));
    EXPECT_EQ(System::Math::Round(2.5, System::MidpointRounding::AwayFromZero), 3.0);
    // The double nearest to 1.005 lies slightly below it, so this is not a tie and rounds down to
    // 1.00.
    EXPECT_EQ(System::Math::Round(1.005, 2), 1.0);
    // The positive counterpart, 2147483648, does not fit an int.
    EXPECT_EQ(ThrownClass([] { System::Math::Abs(INT32_MIN); }), &System::OverflowException::s_Type);
    EXPECT_EQ(ThrownClass([] { System::Math::Sign(std::nan("")); }), &System::ArithmeticException::s_Type);
    // NaN wins over a number. std::max(1.0, NaN) would return 1.0, because its comparison with NaN
    // is false.
    EXPECT_TRUE(std::isnan(System::Math::Max(1.0, std::nan(""))));
    EXPECT_EQ(ThrownClass([] { System::Math::Round(1.0, 16); }), &System::ArgumentOutOfRangeException::s_Type);
}

// Holds what one conversion should do: with raises null, value is the expected result; otherwise
// raises is the expected exception class and value is not looked at.
template <class T> struct ConvertOutcome
{
    T value{};
    const qv::TypeInfo* raises = nullptr;
};
// T comes from the argument, so a table entry must have the exact type of its column: Gives(0)
// cannot fill the float column, Gives(0.0f) can.
template <class T> ConvertOutcome<T> Gives(T v)
{
    return {v, nullptr};
}
// T appears only in the result and cannot be deduced, so callers spell it out. The address of the
// argument is kept, so the type object must outlive the table; the static s_Type members do.
template <class T> ConvertOutcome<T> Raises(const qv::TypeInfo& type)
{
    return {T{}, &type};
}
// Runs the conversion inside ThrownClass, which turns an exception into its type, and compares
// first that type and then the value.
template <class T, class F> void ExpectConversion(const ConvertOutcome<T>& want, F&& convert, const char* what)
{
    T got{};
    const qv::TypeInfo* thrown = ThrownClass([&] { got = convert(); });
    EXPECT_EQ(thrown, want.raises) << what;
    // The value is compared only if none was raised and none was expected. Otherwise got still
    // holds its default, and a wrong exception has already been reported above.
    if (want.raises == nullptr && thrown == nullptr)
    {
        EXPECT_EQ(got, want.value) << what;
    }
}

// Each value to each target: the converted value, or the class of what the conversion raises.
TEST(ConvertAndMath, AnyValueConvertsByWhatItHolds)
{
    using System::Convert;
    const qv::TypeInfo& invalid = System::InvalidCastException::s_Type;
    const qv::TypeInfo& overflow = System::OverflowException::s_Type;
    const qv::TypeInfo& format = System::FormatException::s_Type;
    // The source type decides before the value does. A boxed 'A' gives the int 65 but has no
    // conversion to float or bool, while -3 may become a char in principle and overflows because
    // char16_t is unsigned. For strings the content counts: "x" is one character and converts to a
    // char, while "42" has two and is a format error.
    struct Case
    {
        const char* what;
        // Typed as Object, so the conversions must find out at run time what the box holds. Halves
        // still go to even: 2.5f gives 2 and 3.5 gives 4.
        qv::Ref<System::Object> value;
        ConvertOutcome<int32_t> toInt;
        ConvertOutcome<float> toFloat;
        ConvertOutcome<bool> toBool;
        ConvertOutcome<char16_t> toChar;
    } const cases[] = {
        {"null", nullptr, Gives(0), Gives(0.0f), Gives(false), Gives(u'\0')},
        {"true", qv::BoxOf(true), Gives(1), Gives(1.0f), Gives(true), Raises<char16_t>(invalid)},
        {"'A'", qv::BoxOf(u'A'), Gives(65), Raises<float>(invalid), Raises<bool>(invalid), Gives(u'A')},
        {"-3", qv::BoxOf(int32_t(-3)), Gives(-3), Gives(-3.0f), Gives(true), Raises<char16_t>(overflow)},
        {"0", qv::BoxOf(int32_t(0)), Gives(0), Gives(0.0f), Gives(false), Gives(u'\0')},
        {"byte 200", qv::BoxOf(uint8_t(200)), Gives(200), Gives(200.0f), Gives(true), Gives(char16_t(200))},
        {"2^40", qv::BoxOf(int64_t(1) << 40), Raises<int32_t>(overflow), Gives(1099511627776.0f), Gives(true),
         Raises<char16_t>(overflow)},
        {"uint 4e9", qv::BoxOf(uint32_t(4000000000u)), Raises<int32_t>(overflow), Gives(4e9f), Gives(true),
         Raises<char16_t>(overflow)},
        {"2.5f", qv::BoxOf(2.5f), Gives(2), Gives(2.5f), Gives(true), Raises<char16_t>(invalid)},
        {"3.5", qv::BoxOf(3.5), Gives(4), Gives(3.5f), Gives(true), Raises<char16_t>(invalid)},
        {"1e10", qv::BoxOf(1e10), Raises<int32_t>(overflow), Gives(1e10f), Gives(true), Raises<char16_t>(invalid)},
        {"\"42\"", S("42"), Gives(42), Gives(42.0f), Raises<bool>(format), Raises<char16_t>(format)},
        {"\"True\"", S("True"), Raises<int32_t>(format), Raises<float>(format), Gives(true), Raises<char16_t>(format)},
        {"\"x\"", S("x"), Raises<int32_t>(format), Raises<float>(format), Raises<bool>(format), Gives(u'x')},
        {"a list", qv::New<System::Collections::Generic::List<int32_t>>(), Raises<int32_t>(invalid),
         Raises<float>(invalid), Raises<bool>(invalid), Raises<char16_t>(invalid)},
    };
    for (const Case& c : cases)
    {
        ExpectConversion(
            c.toInt, [&] { return Convert::ToInt32(c.value); }, c.what);
        ExpectConversion(
            c.toFloat, [&] { return Convert::ToSingle(c.value); }, c.what);
        ExpectConversion(
            c.toBool, [&] { return Convert::ToBoolean(c.value); }, c.what);
        ExpectConversion(
            c.toChar, [&] { return Convert::ToChar(c.value); }, c.what);
    }
    // Any value that differs from zero is true, and NaN differs from everything.
    EXPECT_TRUE(Convert::ToBoolean(qv::BoxOf(std::nan("")))) << "NaN is not zero";
    EXPECT_EQ(Convert::ToInt32(qv::Ref<String>(S("7"))), 7) << "a string typed as one keeps its overload";
}

TEST(StringMembers, SearchSliceAndChange)
{
    Ref<String> s = S("  Hello, World  ");
    EXPECT_EQ(U(s->Trim()), "Hello, World");
    EXPECT_EQ(U(s->TrimStart()), "Hello, World  ");
    Ref<String> t = s->Trim();
    // Positions count from 0 in "Hello, World": the two o's sit at 4 and 8, and the W at 7.
    EXPECT_EQ(t->IndexOf(u'o'), 4);
    EXPECT_EQ(t->IndexOf(S("World")), 7);
    EXPECT_EQ(t->LastIndexOf(u'o'), 8);
    EXPECT_EQ(U(t->Substring(7)), "World");
    EXPECT_EQ(U(t->Substring(0, 5)), "Hello");
    // The start is valid but the length runs past the 12 characters; the call raises and does not
    // cut the length down.
    EXPECT_EQ(ThrownClass([&] { t->Substring(3, 100); }), &System::ArgumentOutOfRangeException::s_Type);
    EXPECT_EQ(U(t->Replace(S("l"), S("L"))), "HeLLo, WorLd");
    EXPECT_EQ(U(t->Replace(u',', u';')), "Hello; World");
    EXPECT_EQ(U(t->ToUpper()), "HELLO, WORLD");
    // The literals are UTF-8 bytes, so this covers a capital outside ASCII.
    EXPECT_EQ(U(S("\xC3\x85ngstr\xC3\xB6m")->ToLower()), "\xC3\xA5ngstr\xC3\xB6m");
    EXPECT_TRUE(t->StartsWith(S("Hell")));
    EXPECT_TRUE(t->EndsWith(S("ld")));
    // The suffix is one character longer than the string, which must give false and not read
    // before the start.
    EXPECT_FALSE(t->EndsWith(S("Hello, World!")));
    EXPECT_TRUE(t->Contains(S(", ")));
    EXPECT_EQ(U(t->Insert(5, S("!"))), "Hello!, World");
    EXPECT_EQ(U(t->Remove(5)), "Hello");
    EXPECT_EQ(U(S("7")->PadLeft(3, u'0')), "007");
    EXPECT_TRUE(String::IsNullOrEmpty(nullptr));
    EXPECT_TRUE(String::IsNullOrWhiteSpace(S(" \t")));

    Ref<qv::Array<Ref<String>>> parts = S("a,b,,c")->Split(u',');
    // Asserted, not merely expected, because the next lines index into the array. The empty piece
    // between the two commas counts, which makes four and lets Join restore it.
    ASSERT_EQ(parts->Length(), 4);
    EXPECT_EQ(U((*parts)[2].get()), "");
    EXPECT_EQ(U(String::Join(S("|"), parts.get())), "a|b||c");
    // A null piece adds nothing and does not raise.
    EXPECT_EQ(U(String::Concat(S("a"), nullptr, S("c"))), "ac");
    EXPECT_LT(String::CompareOrdinal(S("a"), S("b")), 0);
    EXPECT_EQ(String::Compare(S("abc"), S("ABC"), true), 0);
}

TEST(StringMembers, CharClassification)
{
    EXPECT_TRUE(System::Char::IsWhiteSpace(u'\u00A0'));
    EXPECT_TRUE(System::Char::IsWhiteSpace(u'\t'));
    EXPECT_FALSE(System::Char::IsWhiteSpace(u'x'));
    EXPECT_TRUE(System::Char::IsLetter(u'\u00E9'));
    EXPECT_TRUE(System::Char::IsLetter(u'\u0416'));
    EXPECT_FALSE(System::Char::IsLetter(u'3'));
    EXPECT_TRUE(System::Char::IsLetterOrDigit(u'3'));
    EXPECT_TRUE(System::Char::IsUpper(u'\u00C5'));
    EXPECT_TRUE(System::Char::IsLower(u'\u03B1'));
    EXPECT_EQ(System::Char::ToUpper(u'\u0444'), u'\u0424');
    // The lower-case partner lies in another block at a smaller code, so a fixed offset between
    // cases, as in ASCII, does not work here.
    EXPECT_EQ(System::Char::ToLower(u'\u0178'), u'\u00FF');
    EXPECT_EQ(System::Char::ToUpper(u'1'), u'1');
}

TEST(StringMembers, CompositeFormatting)
{
    // Three arguments make 0 to 2 the valid indexes, which is why "{3}" is among the bad formats
    // below.
    Ref<qv::Array<Ref<System::Object>>> args = qv::Array<Ref<System::Object>>::New(3);
    (*args)[0] = qv::BoxOf(int32_t(42));
    (*args)[1] = qv::BoxOf(3.14159);
    (*args)[2] = S("ab");
    // A positive width pads on the left, so 42 in width 5 becomes "   42"; a negative one pads on
    // the right, so "ab" in -4 becomes "ab  ". Doubled braces give single literal ones, so {{x}}
    // does not consume an argument.
    EXPECT_EQ(U(String::Format(S("{0,5}|{1:F1}|{{x}}|{2,-4}|"), args.get())), "   42|3.1|{x}|ab  |");
    // Arguments that the format does not mention are allowed.
    EXPECT_EQ(U(String::Format(S("{0:D4} {1}"), args.get())), "0042 3.14159");
    for (const char* bad : {"{0", "{3}", "}", "{a}", "{0,}"})
        EXPECT_EQ(ThrownClass([&] { String::Format(S(bad), args.get()); }), &System::FormatException::s_Type) << bad;
}

TEST(Cultures, ByNameAndUnknownNames)
{
    EXPECT_EQ(U(System::Globalization::CultureInfo::GetCultureInfo(S("sv-SE"))->get_Name()), "sv-SE");
    // Names are matched without regard to case, and both spellings lead to references that compare
    // equal.
    EXPECT_EQ(System::Globalization::CultureInfo::GetCultureInfo(S("SV-se")), Culture("sv-SE"));
    EXPECT_EQ(ThrownClass([] { System::Globalization::CultureInfo::GetCultureInfo(S("xx-XX")); }),
              &System::Globalization::CultureNotFoundException::s_Type);
    EXPECT_EQ(U(System::Globalization::CultureInfo::get_InvariantCulture()->get_Name()), "");
}
} // namespace

namespace
{
TEST(StringOrdering, CultureCollationAndOrdinalWhereSpecified)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* culture; // nullptr: current culture through String.Compare(a, b)
        bool ignoreCase;
        // Compared exactly, so these culture comparisons must return -1, 0 or 1. The ordinal
        // checks below look only at the sign.
        int expected;
    } cases[] = {
        {"a", "B", nullptr, false, -1},         // ordinal would say 'a' (0x61) > 'B' (0x42)
        {"Zebra", "apple", nullptr, false, 1},  // letters before case
        {"apple", "Apple", nullptr, false, -1}, // lower case first on a tie of letters
        {"Apple", "apple", nullptr, false, 1},
        {"apple", "APPLE", nullptr, true, 0},
        {"resume", "r\xC3\xA9sum\xC3\xA9", nullptr, false, -1}, // accents order after the plain letter
        {"r\xC3\xA9sum\xC3\xA9", "resume", nullptr, true, 1},   // ignoring case keeps accents
        {"abc", "abcd", nullptr, false, -1},
        {"", "a", nullptr, false, -1},
        {"item10", "item9", nullptr, false, -1}, // no numeric ordering
        {"\xC3\xB6", "z", "en-US", false, -1},   // o-umlaut sorts with o in English
        {"\xC3\xB6", "z", "sv-SE", false, 1},    // and after z in Swedish
        {"\xC3\xA4", "b", "de-DE", false, -1},
        {"a", "B", "", false, -1}, // invariant culture
    };
    for (const Case& c : cases)
    {
        // A null culture selects the overload that takes none; the empty name is not null and goes
        // through the lookup.
        int r = c.culture ? String::Compare(S(c.a), S(c.b), c.ignoreCase, Culture(c.culture))
                          : String::Compare(S(c.a), S(c.b), c.ignoreCase);
        EXPECT_EQ(r, c.expected) << c.a << " vs " << c.b << " in " << (c.culture ? c.culture : "current");
    }
    // Null sorts before any text and equals itself.
    EXPECT_EQ(String::Compare(nullptr, S("a")), -1);
    EXPECT_EQ(String::Compare(S("a"), nullptr), 1);
    EXPECT_EQ(String::Compare(nullptr, nullptr), 0);
    EXPECT_EQ(S("b")->CompareTo(S("A")), 1);
    EXPECT_EQ(S("b")->CompareTo(nullptr), 1);
    using System::StringComparison;
    EXPECT_LT(String::Compare(S("B"), S("a"), StringComparison::Ordinal), 0);
    EXPECT_GT(String::Compare(S("B"), S("a"), StringComparison::CurrentCulture), 0);
    EXPECT_GT(String::Compare(S("B"), S("a"), StringComparison::InvariantCulture), 0);
    EXPECT_EQ(String::Compare(S("b"), S("B"), StringComparison::OrdinalIgnoreCase), 0);
    EXPECT_EQ(String::Compare(S("b"), S("B"), StringComparison::InvariantCultureIgnoreCase), 0);
    EXPECT_LT(String::CompareOrdinal(S("B"), S("a")), 0);

    // The default comparer (List.Sort) orders by culture; StringComparer.Ordinal by code unit.
    Ref<System::Collections::Generic::List<Ref<String>>> names =
        qv::New<System::Collections::Generic::List<Ref<String>>>();
    for (const char* n : {"bravo", "Alpha", "alpha", "Charlie", "_x", "10", "9"})
        names->Add(S(n));
    names->Sort();
    // The sorted names are joined into one string so that a failure shows the whole order at once.
    std::string order;
    for (Ref<String> n : names)
        order += U(n) + " ";
    // The underscore comes first, then digits, then letters. Digits compare one by one, so 10
    // precedes 9, and alpha precedes Alpha because lower case wins a tie.
    EXPECT_EQ(order, "_x 10 9 alpha Alpha bravo Charlie ");
    Ref<System::StringComparer> ordinal = System::StringComparer::get_Ordinal();
    EXPECT_LT(ordinal->Compare(S("Charlie"), S("alpha")), 0);
    Ref<System::StringComparer> culture = System::StringComparer::get_CurrentCultureIgnoreCase();
    EXPECT_TRUE(culture->Equals(S("Alpha"), S("ALPHA")));
    // A dictionary finds a key by hash before it tests equality, so strings that the comparer
    // calls equal must hash alike.
    EXPECT_EQ(culture->GetHashCode(S("Alpha")), culture->GetHashCode(S("ALPHA")));
    // Unequal strings may share a hash in general; this pair guards against a hash that ignores
    // its input.
    EXPECT_NE(culture->GetHashCode(S("Alpha")), culture->GetHashCode(S("Beta")));
    Ref<System::Collections::Generic::Dictionary<Ref<String>, int32_t>> byName =
        qv::New<System::Collections::Generic::Dictionary<Ref<String>, int32_t>>(culture);
    // Split after the escape because the following e is itself a hex digit and would be taken into
    // it. The lookup below splits before E for the same reason.
    byName->Add(S("Stra\xC3\x9F"
                  "e"),
                1);
    EXPECT_TRUE(byName->ContainsKey(S("stra\xC3\x9F"
                                      "E")));
}

TEST(StringOrdering, CollationFromSeveralThreads)
{
    std::vector<std::thread> threads;
    // Workers only count mismatches, and the main thread does the checking once they are done. The
    // counter is atomic because the four threads share it.
    std::atomic<int> wrong{0};
    // The thread number also indexes the four culture names, so the two counts must stay equal. It
    // is captured by value because the loop variable moves on while the thread runs.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each worker attaches itself before it creates its first string or looks up its
                // culture.
                qv::AttachCurrentThread();
                const char* cultures[] = {"en-US", "sv-SE", "de-DE", ""};
                Ref<System::Object> c = Culture(cultures[t]);
                for (int i = 0; i < 300; ++i)
                {
                    if (String::Compare(S("a"), S("B"), false, c) != -1)
                        wrong++;
                    if (String::Compare(S("apple"), S("APPLE"), true, c) != 0)
                        wrong++;
                }
                qv::DetachCurrentThread();
            });
    // Joining comes before the counter is read, and also before the vector dies: destroying a
    // thread that is still joinable terminates the process.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace

namespace
{
TEST(NumberFormatting, ScalingCommasExponentSectionsAndRoundTripDigits)
{
    // In "#,##0,," the two trailing commas divide by a million, so 1234567890 becomes 1234.56789,
    // is rounded to 1235 and grouped as 1,235. The number of integer placeholders before an
    // exponent fixes the digits in front of the point: "00.0E+0" shows 1234.5678 as 12.3E+2. For
    // E20, the 17 significant digits are followed by zeros up to the requested precision.
    struct Case
    {
        double value;
        bool single;
        const char* format;
        const char* culture;
        const char* expected;
    } cases[] = {
        // Commas before the decimal point divide by 1000 each; between placeholders they group.
        {1234567890, false, "#,##0,,", "en-US", "1,235"},
        {1234567890, false, "#,#,,", "en-US", "1,235"},
        {1234567890, false, "0,,", "en-US", "1235"},
        {1234567890, false, "#,##0,", "en-US", "1,234,568"},
        {1234567890, false, "0,.00", "en-US", "1234567.89"},
        {1234567890, false, "#,##0", "fr-FR", "1\u00A0234\u00A0567\u00A0890"},
        {2500000, false, "0,,.0M", "en-US", "2.5M"},
        {2500000, false, "0.0,,M", "en-US", "2500000.0M"}, // after the point commas do nothing
        // Custom exponent sections.
        {1234.5678, false, "0.0E+0", "en-US", "1.2E+3"},
        {0.000123, false, "0.00e-00", "en-US", "1.23e-04"},
        {1234, false, "0.00e-00", "en-US", "1.23e03"},
        {86000, false, "0.###E+0", "en-US", "8.6E+4"},
        {86000, false, "0.###E+000", "en-US", "8.6E+004"},
        {86000, false, "0.###E-000", "en-US", "8.6E004"},
        {1503.92311, false, "0.0##e+00", "en-US", "1.504e+03"},
        {-1503.92311, false, "0.0##e+00", "en-US", "-1.504e+03"},
        {0, false, "0.0E+0", "en-US", "0.0E+0"},
        {1234.5678, false, "00.0E+0", "en-US", "12.3E+2"},
        {1234.5678, false, "0.0E+0", "de-DE", "1,2E+3"},
        {5, false, "0 'E+0'", "en-US", "5 E+0"}, // quoted: a literal
        // "E" above precision 14 (6 for singles) shows 17 (9) significant digits.
        {0.1, false, "E16", "en-US", "1.0000000000000001E-001"},
        {0.1, false, "E14", "en-US", "1.00000000000000E-001"},
        {1.0 / 3.0, false, "E16", "en-US", "3.3333333333333331E-001"},
        {1.0 / 3.0, false, "E20", "en-US", "3.33333333333333310000E-001"},
        {0.1, true, "E8", "en-US", "1.00000001E-001"},
        {0.1, true, "E6", "en-US", "1.000000E-001"},
        {0.1, true, "E7", "en-US", "1.0000000E-001"},
    };
    for (const Case& c : cases)
    {
        Ref<String> r = c.single ? System::Single::ToString(float(c.value), S(c.format), Culture(c.culture))
                                 : System::Double::ToString(c.value, S(c.format), Culture(c.culture));
        EXPECT_EQ(U(r), c.expected) << c.value << " " << c.format;
    }
    // The integer overloads must scale in the same way as the doubles above.
    EXPECT_EQ(U(System::Int32::ToString(1234567890, S("#,##0,,"), Culture("en-US"))), "1,235");
    // Three commas divide by a thousand million, which leaves -1.23456789 and one decimal.
    EXPECT_EQ(U(System::Int32::ToString(-1234567890, S("0,,,.0"), Culture("en-US"))), "-1.2");
}

TEST(NumberParsing, HexTryParseAndNoBreakSpaceGroups)
{
    using namespace System::Globalization;
    // What counts is whether the value fits 32 bits, not how long the text is: "0000000FF" has
    // nine digits and passes, "100000000" has nine and fails. Eight full digits set the sign bit,
    // so "80000000" is the smallest int. HexNumber permits blanks around the digits,
    // AllowHexSpecifier alone does not, and neither a sign nor 0x is taken.
    struct Case
    {
        const char* text;
        int32_t styles;
        bool ok;
        int32_t value;
    } hex[] = {
        {"FF", HexNumber, true, 255},
        {"ff", AllowHexSpecifier, true, 255},
        {"7FFFFFFF", HexNumber, true, INT32_MAX},
        {"80000000", HexNumber, true, INT32_MIN},
        {"FFFFFFFF", HexNumber, true, -1},
        {"0000000FF", HexNumber, true, 255},
        {"100000000", HexNumber, false, 0},
        {"FFFFFFFFFFFFFFFF", HexNumber, false, 0},
        {" 1A ", HexNumber, true, 26},
        {" 1A", AllowHexSpecifier, false, 0},
        {"0x1A", HexNumber, false, 0},
        {"-1A", HexNumber, false, 0},
        {"", HexNumber, false, 0},
        {"G", HexNumber, false, 0},
    };
    for (const Case& c : hex)
    {
        // Starts at a value that no row expects, so the failing rows prove that TryParse
        // overwrites the result with 0.
        int32_t r = 12345;
        EXPECT_EQ(System::Int32::TryParse(S(c.text), c.styles, nullptr, r), c.ok) << c.text;
        EXPECT_EQ(r, c.value) << c.text;
    }
    // Nine F digits are valid hex but too wide, so Parse calls this an overflow and not a format
    // error.
    EXPECT_EQ(ThrownClass([] { System::Int32::Parse(S("FFFFFFFFF"), HexNumber); }), &System::OverflowException::s_Type);
    EXPECT_EQ(System::Int32::Parse(S("FFFFFFFE"), HexNumber), -2);

    // French groups with a no-break space: an ordinary space in the text matches it (the class
    // library's rule for that separator); other cultures' separators match exactly.
    struct Text
    {
        // A no-break space in front of the first digit is refused even in French. The Swedish row
        // shows ordinary spaces being taken between groups there too.
        const char* text;
        const char* culture;
        bool ok;
        double value;
    } texts[] = {
        {"1\u00A0234,5", "fr-FR", true, 1234.5}, {"1 234,5", "fr-FR", true, 1234.5},
        {"1 234,5", "de-DE", false, 0},          {"1.234,5", "de-DE", true, 1234.5},
        {"1 234.5", "en-US", false, 0},          {"1,234.5", "en-US", true, 1234.5},
        {"1\u00A0234", "en-US", false, 0},       {"\u00A01234", "fr-FR", false, 0},
        {"1 234 567", "sv-SE", true, 1234567},
    };
    for (const Text& t : texts)
    {
        double r = -1;
        bool ok = System::Double::TryParse(S(t.text), Number, Culture(t.culture), r);
        EXPECT_EQ(ok, t.ok) << t.text << " in " << t.culture;
        // For refused rows the value column is only filler and is not compared.
        if (ok)
        {
            EXPECT_EQ(r, t.value) << t.text;
        }
    }
    int32_t i = 0;
    // Passing Number turns group separators on for integers, which the default style of
    // Int32.Parse refuses.
    EXPECT_TRUE(System::Int32::TryParse(S("12 345"), Number, Culture("fr-FR"), i));
    EXPECT_EQ(i, 12345);
}
} // namespace
