// Dates made from their parts: ticks since 0001-01-01 and the kind, and the parts refused;
// milliseconds added, comparisons and the source that drives Now; the calendar parts, weekday
// and custom format read back, and universal time beside local time.
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedTimeZone.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
using System::DateTime;
using System::DateTimeKind;

TEST(DateTime, PartsGiveTheTicksSinceTheFirstDayAndKeepTheKind)
{
    struct Case
    {
        int32_t year, month, day, hour, minute, second;
        DateTimeKind kind;
        int64_t ticks;
    };
    // The rows run from tick 0 to the last whole second of year 9999. The Local row is the Utc row
    // above it plus one day's ticks, which shows that the kind leaves the count alone: no zone
    // offset is applied.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, DateTimeKind::Unspecified, 0},
        {1970, 1, 1, 0, 0, 0, DateTimeKind::Utc, 621355968000000000},
        {1970, 1, 2, 0, 0, 0, DateTimeKind::Local, 621355968000000000 + 86400 * DateTime::kTicksPerSecond},
        {2000, 2, 29, 12, 30, 15, DateTimeKind::Utc, 630874242150000000}, // a leap day of a century year
        {2001, 1, 1, 0, 0, 0, DateTimeKind::Unspecified, 631139040000000000},
        {9999, 12, 31, 23, 59, 59, DateTimeKind::Unspecified, 3155378975990000000},
    };
    for (const Case& c : cases)
    {
        const DateTime d = DateTime::Create(c.year, c.month, c.day, c.hour, c.minute, c.second, c.kind);
        EXPECT_EQ(d.get_Ticks(), c.ticks) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(d.get_Kind(), c.kind);
    }
}

TEST(DateTime, PartsOutOfRangeAreRefused)
{
    struct Case
    {
        int32_t year, month, day, hour, minute, second;
    };
    // Each row has one part out of range. February 29 is refused in 2001 and also in 1900, which
    // divides by 100 but not by 400.
    const Case cases[] = {
        {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {2001, 0, 1, 0, 0, 0},  {2001, 13, 1, 0, 0, 0},
        {2001, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2001, 4, 31, 0, 0, 0}, {2001, 1, 0, 0, 0, 0},
        {2001, 1, 1, 24, 0, 0}, {2001, 1, 1, 0, 60, 0}, {2001, 1, 1, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            classlib_test::ThrownClass([&] { DateTime::Create(c.year, c.month, c.day, c.hour, c.minute, c.second); }),
            &System::ArgumentOutOfRangeException::s_Type)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
    // The parts are valid here and the kind is not. ThrownClass returns the exact class, so the
    // derived ArgumentOutOfRangeException would not pass for ArgumentException.
    EXPECT_EQ(classlib_test::ThrownClass([] { DateTime::Create(2001, 1, 1, 0, 0, 0, DateTimeKind(3)); }),
              &System::ArgumentException::s_Type);
}

TEST(DateTime, NowIsLocalAndAfterTheStartOfThisCentury)
{
    const DateTime now = DateTime::get_Now();
    EXPECT_EQ(now.get_Kind(), DateTimeKind::Local);
    // Ticks are compared, so the unspecified kind of the right-hand date plays no part.
    EXPECT_GT(now.get_Ticks(), DateTime::Create(2001, 1, 1, 0, 0, 0).get_Ticks());
    // The two readings may be equal, because the clock need not advance between the calls.
    EXPECT_LE(now.get_Ticks(), DateTime::get_Now().get_Ticks());
}
} // namespace

namespace
{
// A plain function with a fixed answer, so its address can serve as the Now source and the test
// can call it again for the expected value.
DateTime DateTimeTestNow()
{
    return DateTime::Create(2026, 6, 1, 8, 0, 0, DateTimeKind::Local);
}

TEST(DateTime, MillisecondsAddRoundedAndTheNowSourceDrivesNow)
{
    const DateTime base = DateTime::Create(2001, 1, 1, 0, 0, 0, DateTimeKind::Local);
    // A second is 10,000,000 ticks, which makes a millisecond 10,000.
    constexpr int64_t kTicksPerMs = DateTime::kTicksPerSecond / 1000;
    EXPECT_EQ(base.AddMilliseconds(250).get_Ticks() - base.get_Ticks(), 250 * kTicksPerMs);
    // Fractions go to the nearest millisecond: 29.6 becomes 30, where cutting off would give 29,
    // and -0.6 becomes -1 instead of 0.
    EXPECT_EQ(base.AddMilliseconds(29.6).get_Ticks() - base.get_Ticks(), 30 * kTicksPerMs);
    EXPECT_EQ(base.AddMilliseconds(-0.6).get_Ticks() - base.get_Ticks(), -kTicksPerMs);
    EXPECT_EQ(base.AddMilliseconds(1).get_Kind(), DateTimeKind::Local);
    EXPECT_TRUE(base < base.AddMilliseconds(1));
    EXPECT_TRUE(base >= base);
    EXPECT_FALSE(base >= base.AddMilliseconds(1));
    {
        // The setter installs the fixed source now and is given null when the block ends, so the
        // braces decide which clock the checks inside and after them read.
        ScopedGlobal<System::DateTimeNowSource> source(&System::SetDateTimeNowSource, &DateTimeTestNow, nullptr);
        EXPECT_EQ(DateTime::get_Now().get_Ticks(), DateTimeTestNow().get_Ticks());
    }
    EXPECT_NE(DateTime::get_Now().get_Ticks(), DateTimeTestNow().get_Ticks()) << "the system clock again";
}
} // namespace

namespace
{
std::string Text(const qv::Ref<System::String>& s)
{
    return System::Utf8OrEmpty(s);
}

TEST(DateTime, PartsWeekdayAndFormatsReadBackFromTheTicks)
{
    struct Case
    {
        int32_t year, month, day, hour, minute, second, millisecond;
        System::DayOfWeek weekday;
        const char* formatted; // "yyyy-MM-dd HH:mm:ss.fff"
    };
    using enum System::DayOfWeek;
    // The dates sit where calendar arithmetic slips. A 400-year cycle has 146,097 days, so
    // 2000-12-31 has day index 146,096 in its cycle; divided by the 36,524 days of a common
    // century that gives 4, a fifth century that does not exist, unless the result is held at 3.
    // The two rows of 1900 are one millisecond apart and must step from February 28 to March 1.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, Monday, "0001-01-01 00:00:00.000"},
        {1900, 2, 28, 23, 59, 59, 999, Wednesday, "1900-02-28 23:59:59.999"}, // no leap day in 1900
        {1900, 3, 1, 0, 0, 0, 0, Thursday, "1900-03-01 00:00:00.000"},
        {2000, 2, 29, 12, 30, 15, 4, Tuesday, "2000-02-29 12:30:15.004"},
        {2000, 12, 31, 1, 2, 3, 40, Sunday, "2000-12-31 01:02:03.040"}, // last day of a 400-year cycle
        {2026, 12, 31, 15, 4, 5, 678, Thursday, "2026-12-31 15:04:05.678"},
        {9999, 12, 31, 23, 59, 59, 999, Friday, "9999-12-31 23:59:59.999"},
    };
    for (const Case& c : cases)
    {
        // Create takes no milliseconds, so they are added afterwards; whole numbers are not
        // changed by the rounding.
        const DateTime d = DateTime::Create(c.year, c.month, c.day, c.hour, c.minute, c.second, DateTimeKind::Utc)
                               .AddMilliseconds(c.millisecond);
        EXPECT_EQ(d.get_Year(), c.year) << c.formatted;
        EXPECT_EQ(d.get_Month(), c.month) << c.formatted;
        EXPECT_EQ(d.get_Day(), c.day) << c.formatted;
        EXPECT_EQ(d.get_Millisecond(), c.millisecond) << c.formatted;
        EXPECT_EQ(d.get_DayOfWeek(), c.weekday) << c.formatted;
        EXPECT_EQ(Text(d.ToString("yyyy-MM-dd HH:mm:ss.fff")), c.formatted);
        // The expected midnight is made with no kind, so its ticks are compared here and the kind
        // is checked separately below.
        EXPECT_EQ(d.get_Date().get_Ticks(), DateTime::Create(c.year, c.month, c.day, 0, 0, 0).get_Ticks())
            << c.formatted;
        EXPECT_EQ(d.get_Date().get_Kind(), DateTimeKind::Utc);
    }
    EXPECT_STREQ(System::DayOfWeekName(Sunday), "Sunday");
    EXPECT_STREQ(System::DayOfWeekName(Saturday), "Saturday");
    // Saturday is 6, so 7 is the first value that names no day, and it must give an empty text.
    EXPECT_STREQ(System::DayOfWeekName(System::DayOfWeek(7)), "");
}

TEST(DateTime, FormatRunsPadToTheirLengthAndOtherCharactersAreCopied)
{
    // The month, day, hour, minute and second all have one digit, so padding shows in the result.
    const DateTime d = DateTime::Create(2024, 3, 1, 9, 5, 7).AddMilliseconds(4);
    struct Case
    {
        const char* format;
        const char* text;
    };
    // Four milliseconds are 40,000 ticks, written in seven digits as 0040000. A run of f takes
    // that many leading digits without rounding, so "f" gives 0 and "ff" gives 00, and nine of
    // them still give seven. A single d, M, y, H, m or s adds no padding.
    const Case cases[] = {
        {"yyyy-MM-dd", "2024-03-01"},
        {"HH:mm:ss", "09:05:07"},
        {"d/M/y H:m:s", "1/3/2024 9:5:7"},
        {"f|ff|fffffff", "0|00|0040000"},
        {"fffffffff", "0040000"},
        {"", ""},
        {"at HH!", "at 09!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(d.ToString(c.format)), c.text) << c.format;
}

DateTime HalfPastNoonAndABit()
{
    return DateTime::Create(2026, 6, 1, 12, 30, 0, DateTimeKind::Local).AddMilliseconds(250);
}

TEST(DateTime, UtcNowIsUniversalAndKeepsTheSecondsFraction)
{
    {
        // A driven clock has no zone: universal time reads the same instant, today its midnight.
        ScopedGlobal<System::DateTimeNowSource> source(&System::SetDateTimeNowSource, &HalfPastNoonAndABit, nullptr);
        EXPECT_EQ(DateTime::get_UtcNow().get_Ticks(), HalfPastNoonAndABit().get_Ticks());
        EXPECT_EQ(DateTime::get_UtcNow().get_Kind(), DateTimeKind::Utc);
        EXPECT_EQ(DateTime::get_Today().get_Ticks(), DateTime::Create(2026, 6, 1, 0, 0, 0).get_Ticks());
        EXPECT_EQ(DateTime::get_Today().get_Kind(), DateTimeKind::Local);
    }
    struct Case
    {
        const char* zone;
        int64_t localMinusUtcSeconds;
    };
    // In these zone strings the number is what must be added to local time to reach universal
    // time. "XST-2" is therefore two hours ahead, +7200 seconds, and "YST5" is five hours behind,
    // -18000.
    const Case cases[] = {{"UTC0", 0}, {"XST-2", 7200}, {"YST5", -18000}};
    for (const Case& c : cases)
    {
        ScopedTimeZone zone(c.zone);
        // Universal time is read first. Once the zone's offset is taken off, what remains is the
        // time that passed between the two calls: not negative, and well under a second.
        const DateTime utc = DateTime::get_UtcNow();
        const DateTime local = DateTime::get_Now();
        EXPECT_EQ(utc.get_Kind(), DateTimeKind::Utc);
        const int64_t apart = local.get_Ticks() - utc.get_Ticks() - c.localMinusUtcSeconds * DateTime::kTicksPerSecond;
        EXPECT_GE(apart, 0) << c.zone;
        EXPECT_LT(apart, DateTime::kTicksPerSecond) << c.zone;
    }
    // Three readings all on a whole second would mean the fraction is dropped.
    int64_t fractions = 0;
    // The remainders cannot be negative, so their sum is zero only when all three are.
    for (int i = 0; i < 3; ++i)
        fractions += DateTime::get_Now().get_Ticks() % DateTime::kTicksPerSecond;
    EXPECT_NE(fractions, 0);
}
TEST(DateTime, FromTicksKeepsTheKindAndRefusesTicksOutOfRange)
{
    // One tick past midnight is finer than a millisecond, so a detour through milliseconds would
    // lose it.
    const DateTime d = DateTime::FromTicks(631139040000000001, DateTimeKind::Utc);
    EXPECT_EQ(d.get_Ticks(), 631139040000000001);
    EXPECT_EQ(d.get_Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::FromTicks(3155378975999999999).get_Kind(), DateTimeKind::Unspecified);
    // The last valid tick is the 3155378975999999999 accepted above. The values here are one below
    // zero, one past that maximum, and the largest 64-bit number.
    for (int64_t ticks : {int64_t(-1), int64_t(3155378976000000000), INT64_MAX})
        EXPECT_EQ(classlib_test::ThrownClass([&] { DateTime::FromTicks(ticks); }),
                  &System::ArgumentOutOfRangeException::s_Type)
            << ticks;
}

// Local and unspecified times read as the zone's wall time, its summer time as it was that day.
TEST(DateTime, ToUniversalTimeReadsTheZonesWallTime)
{
    struct Case
    {
        const char* zone;
        DateTime value;
        DateTime universal;
    };
    const DateTime noonJune = DateTime::Create(2020, 6, 1, 12, 0, 0, DateTimeKind::Utc);
    const DateTime noonJanuary = DateTime::Create(2020, 1, 15, 12, 0, 0, DateTimeKind::Utc);
    // Names of the form Etc/GMT have their sign reversed: Etc/GMT-2 is two hours ahead, so 14:00
    // there is 12:00 universal, and Etc/GMT+5 is five behind, so 07:00 is noon too. Berlin is two
    // hours ahead in June and one in January, hence 14:00 and 13:00. The last row adds 1,234,567
    // ticks, about an eighth of a second, which must survive the conversion.
    const Case cases[] = {
        {"Etc/GMT-2", DateTime::Create(2020, 6, 1, 14, 0, 0, DateTimeKind::Local), noonJune},
        {"Etc/GMT-2", DateTime::Create(2020, 6, 1, 14, 0, 0), noonJune},
        {"Etc/GMT+5", DateTime::Create(2020, 6, 1, 7, 0, 0, DateTimeKind::Local), noonJune},
        {"Europe/Berlin", DateTime::Create(2020, 6, 1, 14, 0, 0, DateTimeKind::Local), noonJune},
        {"Europe/Berlin", DateTime::Create(2020, 1, 15, 13, 0, 0, DateTimeKind::Local), noonJanuary},
        {"Europe/Berlin", noonJune, noonJune}, // already universal
        {"UTC0", DateTime::FromTicks(noonJune.get_Ticks() + 1234567),
         DateTime::FromTicks(noonJune.get_Ticks() + 1234567)},
    };
    for (const Case& c : cases)
    {
        ScopedTimeZone zone(c.zone);
        // The conversion uses the zone in force when it is called, so it has to run while the
        // scoped zone is set.
        const DateTime universal = c.value.ToUniversalTime();
        EXPECT_EQ(universal.get_Ticks(), c.universal.get_Ticks()) << c.zone << " " << c.value.get_Ticks();
        EXPECT_EQ(universal.get_Kind(), DateTimeKind::Utc);
    }
}
} // namespace
