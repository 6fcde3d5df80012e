// Dates made from their parts: ticks since 0001-01-01 and the kind, and the parts refused;
// milliseconds added, comparisons and the source that drives Now.
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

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
    EXPECT_EQ(classlib_test::ThrownClass([] { DateTime::Create(2001, 1, 1, 0, 0, 0, DateTimeKind(3)); }),
              &System::ArgumentException::s_Type);
}

TEST(DateTime, NowIsLocalAndAfterTheStartOfThisCentury)
{
    const DateTime now = DateTime::get_Now();
    EXPECT_EQ(now.get_Kind(), DateTimeKind::Local);
    EXPECT_GT(now.get_Ticks(), DateTime::Create(2001, 1, 1, 0, 0, 0).get_Ticks());
    EXPECT_LE(now.get_Ticks(), DateTime::get_Now().get_Ticks());
}
} // namespace

namespace
{
DateTime DateTimeTestNow()
{
    return DateTime::Create(2026, 6, 1, 8, 0, 0, DateTimeKind::Local);
}

TEST(DateTime, MillisecondsAddRoundedAndTheNowSourceDrivesNow)
{
    const DateTime base = DateTime::Create(2001, 1, 1, 0, 0, 0, DateTimeKind::Local);
    constexpr int64_t kTicksPerMs = DateTime::kTicksPerSecond / 1000;
    EXPECT_EQ(base.AddMilliseconds(250).get_Ticks() - base.get_Ticks(), 250 * kTicksPerMs);
    EXPECT_EQ(base.AddMilliseconds(29.6).get_Ticks() - base.get_Ticks(), 30 * kTicksPerMs);
    EXPECT_EQ(base.AddMilliseconds(-0.6).get_Ticks() - base.get_Ticks(), -kTicksPerMs);
    EXPECT_EQ(base.AddMilliseconds(1).get_Kind(), DateTimeKind::Local);
    EXPECT_TRUE(base < base.AddMilliseconds(1));
    EXPECT_TRUE(base >= base);
    EXPECT_FALSE(base >= base.AddMilliseconds(1));
    {
        ScopedGlobal<System::DateTimeNowSource> source(&System::SetDateTimeNowSource, &DateTimeTestNow, nullptr);
        EXPECT_EQ(DateTime::get_Now().get_Ticks(), DateTimeTestNow().get_Ticks());
    }
    EXPECT_NE(DateTime::get_Now().get_Ticks(), DateTimeTestNow().get_Ticks()) << "the system clock again";
}
} // namespace
