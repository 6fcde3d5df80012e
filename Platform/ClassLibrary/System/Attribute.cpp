/*
 * Registers the attribute types and DateTime with the runtime, and does DateTime's calendar, clock
 * and text work. A DateTime is one 64-bit word holding ticks and kind, so the methods that build a
 * value must join both parts again. Create turns calendar parts into ticks; DateOfDay goes the
 * other way for the date getters and ToString. The current time comes from the system clock unless
 * SetDateTimeNowSource has installed a source, which is a plain static read without a lock.
 */
#include "Platform/ClassLibrary/System/Attribute.h"

#include "Platform/Qorvex/Exception.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

QV_DEFINE_ABSTRACT_TYPE(System::Attribute, "System", "Attribute") {}
QV_DEFINE_TYPE_FULL(System::ObsoleteAttribute, "System", "ObsoleteAttribute", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE_FULL(System::AttributeUsageAttribute, "System", "AttributeUsageAttribute", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
    t.Field("m_AttributeTarget", &System::AttributeUsageAttribute::m_AttributeTarget, qv::kFieldAttrPrivate);
    t.Field("m_AllowMultiple", &System::AttributeUsageAttribute::m_AllowMultiple, qv::kFieldAttrPrivate);
    t.Field("m_Inherited", &System::AttributeUsageAttribute::m_Inherited, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(System::DateTime, "System", "DateTime", qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
    t.Field("_dateData", &System::DateTime::_dateData, qv::kFieldAttrPrivate);
}

namespace System
{
namespace
{
constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Bits 62 and 63. The largest tick count, about 3.16e18, is below 2^62 (about 4.61e18), so valid
// ticks do not reach the kind.
constexpr uint64_t kKindMask = 0xC000000000000000ull;

bool IsLeapYear(int32_t year)
{
    // Century years are leap only when 400 divides them: 1900 is not, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

struct CalendarDate
{
    int32_t year, month, day;
};

// The Gregorian date of a day count since 0001-01-01: whole 400-, 100-, 4- and 1-year cycles,
// the last of a 100- or 1-year run being a day longer.
CalendarDate DateOfDay(int64_t days)
{
    // 400 years hold 400 * 365 + 97 leap days = 146097 days.
    const int64_t n400 = days / 146097;
    days %= 146097;
    // The fourth century of a cycle has one day more than 36524, so its last day (146096) would
    // divide to 4; the cap keeps it in that century.
    const int64_t n100 = std::min<int64_t>(days / 36524, 3);
    days -= n100 * 36524;
    const int64_t n4 = days / 1461;
    days %= 1461;
    // The same cap for a leap year's last day. Day 1460 gives 1460 / 365 = 4, held at 3, which
    // leaves day 365 of year 4: December 31 rather than January 1 of year 5.
    const int64_t n1 = std::min<int64_t>(days / 365, 3);
    days -= n1 * 365;
    CalendarDate date{static_cast<int32_t>(n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1), 1, 0};
    const bool leap = IsLeapYear(date.year);
    // For a day count from zero up, what is left is less than the year's length, so the loop stops
    // by December and the table index stays in range.
    for (;; ++date.month)
    {
        const int32_t length = kDaysInMonth[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
        if (days < length)
            break;
        days -= length;
    }
    date.day = static_cast<int32_t>(days) + 1;
    return date;
}
} // namespace

DateTime DateTime::Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          DateTimeKind kind)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        qv::ThrowArgumentOutOfRange(nullptr);
    const bool leap = IsLeapYear(year);
    // The month has been checked above, so it can index the table here.
    if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0))
        qv::ThrowArgumentOutOfRange(nullptr);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        qv::ThrowArgumentOutOfRange(nullptr);
    if (kind != DateTimeKind::Unspecified && kind != DateTimeKind::Utc && kind != DateTimeKind::Local)
        qv::ThrowArgument("Invalid DateTimeKind value.");
    // Whole days before the year, then before the month, then the day itself.
    const int64_t y = year - 1;
    // Each past year counts 365 days plus its leap days. For 2000, y is 1999: 729635 + 499 - 19 +
    // 4 = 730119 days before January 1.
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int32_t m = 1; m < month; ++m)
        days += kDaysInMonth[m - 1] + (m == 2 && leap ? 1 : 0);
    days += day - 1;
    // The 64-bit day count makes the whole sum 64-bit; seconds for year 9999 would not fit in 32
    // bits.
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    DateTime value;
    value._dateData = static_cast<uint64_t>(seconds * kTicksPerSecond) | (static_cast<uint64_t>(kind) << 62);
    return value;
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind)
{
    constexpr int64_t kMaxTicks = 3155378975999999999LL; // 9999-12-31 23:59:59.9999999
    if (ticks < 0 || ticks > kMaxTicks)
        qv::ThrowArgumentOutOfRange("ticks");
    if (kind != DateTimeKind::Unspecified && kind != DateTimeKind::Utc && kind != DateTimeKind::Local)
        qv::ThrowArgument("Invalid DateTimeKind value.");
    DateTime value;
    value._dateData = static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind) << 62);
    return value;
}

DateTime DateTime::ToUniversalTime() const
{
    if (get_Kind() == DateTimeKind::Utc)
        return *this;
    constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
    // The epoch constant is 719162 days of ticks, the span from 0001-01-01 to 1970-01-01.
    const int64_t sinceEpoch = get_Ticks() - kUnixEpochTicks;
    int64_t seconds = sinceEpoch / kTicksPerSecond;
    int64_t fraction = sinceEpoch % kTicksPerSecond;
    // C++ division cuts toward zero, so times before 1970 need a borrow. One tick before the epoch
    // gives 0 seconds and -1, which becomes -1 seconds and 9999999 ticks.
    if (fraction < 0)
    {
        fraction += kTicksPerSecond;
        --seconds;
    }
    // The wall time's parts, then the zone's reading of them (mktime decides summer time).
    const std::time_t wall = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime_r serves only to split the count into calendar fields without shifting them by a
    // zone. mktime then reads those same fields as local time.
    gmtime_r(&wall, &parts);
    parts.tm_isdst = -1;
    const std::time_t universal = mktime(&parts);
    DateTime value;
    // When mktime reports failure the wall ticks are kept unchanged. Otherwise the fraction, which
    // time_t cannot carry, is added back.
    const int64_t ticks = universal == static_cast<std::time_t>(-1)
                              ? get_Ticks()
                              : static_cast<int64_t>(universal) * kTicksPerSecond + kUnixEpochTicks + fraction;
    // In a zone ahead of universal time, a wall time in the first hours of year 1 falls below tick
    // zero; it is held at zero so the sign cannot spill into the kind bits.
    value._dateData = static_cast<uint64_t>(ticks < 0 ? 0 : ticks) | (static_cast<uint64_t>(DateTimeKind::Utc) << 62);
    return value;
}

namespace
{
DateTimeNowSource s_DateTimeNowSource = nullptr;
} // namespace

void SetDateTimeNowSource(DateTimeNowSource source)
{
    s_DateTimeNowSource = source;
}

DateTime DateTime::AddMilliseconds(double value) const
{
    // Milliseconds rounded to whole ones, as the class library does.
    const double millis = value + (value >= 0 ? 0.5 : -0.5);
    // The cast cuts toward zero, so the half added above sends ties away from zero: 2.5 becomes 3
    // and -2.5 becomes -3. A millisecond is 10000 ticks.
    const int64_t ticks = get_Ticks() + static_cast<int64_t>(millis) * (kTicksPerSecond / 1000);
    DateTime result;
    result._dateData = static_cast<uint64_t>(ticks) | (_dateData & kKindMask);
    return result;
}

namespace
{
// The system clock in the local zone or as universal time, the second's fraction kept to the tick
// (a leap second reads as :59).
DateTime ReadSystemClock(DateTimeKind kind)
{
    // The clock is read once, so the calendar fields and the fraction below belong to the same
    // instant.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    if (kind == DateTimeKind::Utc)
        gmtime_r(&seconds, &parts);
    else
        localtime_r(&seconds, &parts);
    // tm counts years from 1900 and months from 0. Create refuses a second of 60, hence the clamp.
    DateTime value = DateTime::Create(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                      parts.tm_min, parts.tm_sec < 60 ? parts.tm_sec : 59, kind);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    // The double remainder keeps the fraction non-negative for clocks before 1970. It adds at most
    // 9999999 ticks, so it cannot carry into the next second: 123456789 ns become 1234567 ticks.
    value._dateData += static_cast<uint64_t>((nanos % 1000000000 + 1000000000) % 1000000000 / 100);
    return value;
}
} // namespace

DateTime DateTime::get_Now()
{
    if (s_DateTimeNowSource != nullptr)
        return s_DateTimeNowSource();
    return ReadSystemClock(DateTimeKind::Local);
}

DateTime DateTime::get_UtcNow()
{
    if (s_DateTimeNowSource == nullptr)
        return ReadSystemClock(DateTimeKind::Utc);
    DateTime value = s_DateTimeNowSource();
    // Only the kind bits change; the source's ticks are relabelled, not converted.
    value._dateData = (value._dateData & ~kKindMask) | (static_cast<uint64_t>(DateTimeKind::Utc) << 62);
    return value;
}

int32_t DateTime::get_Year() const
{
    return DateOfDay(get_Ticks() / kTicksPerDay).year;
}

int32_t DateTime::get_Month() const
{
    return DateOfDay(get_Ticks() / kTicksPerDay).month;
}

int32_t DateTime::get_Day() const
{
    return DateOfDay(get_Ticks() / kTicksPerDay).day;
}

DateTime DateTime::get_Date() const
{
    DateTime value;
    // get_Ticks strips the kind, so it is put back after the time of day is cut off.
    value._dateData = static_cast<uint64_t>(get_Ticks() - get_Ticks() % kTicksPerDay) | (_dateData & kKindMask);
    return value;
}

qv::Ref<String> DateTime::ToString(std::string_view format) const
{
    const CalendarDate date = DateOfDay(get_Ticks() / kTicksPerDay);
    std::string text;
    for (size_t i = 0; i < format.size();)
    {
        const char letter = format[i];
        // A run of one repeated letter is a single field, so "yyyy-MM-dd" is read as five runs,
        // the dashes among them.
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == letter)
            ++run;
        int64_t part = 0;
        // The width is a minimum: a single M still prints 12 in full.
        size_t width = run;
        switch (letter)
        {
        case 'y':
            part = date.year;
            break;
        case 'M':
            part = date.month;
            break;
        case 'd':
            part = date.day;
            break;
        case 'H':
            part = get_Hour();
            break;
        case 'm':
            part = get_Minute();
            break;
        case 's':
            part = get_Second();
            break;
        case 'f':
            // The fraction is cut, not rounded: 1234567 ticks under "fff" lose four digits and
            // give 123. A run longer than 7 prints 7 digits but is consumed whole.
            width = std::min<size_t>(run, 7);
            part = get_Ticks() % kTicksPerSecond;
            for (size_t digits = 7; digits > width; --digits)
                part /= 10;
            break;
        default:
            // Literals advance by one character and skip the padding code below.
            text += letter;
            ++i;
            continue;
        }
        const std::string digits = std::to_string(part);
        // The zeros matter for fractions above all: 5 ms under "fff" must read 005, not 5.
        if (digits.size() < width)
            text.append(width - digits.size(), '0');
        text += digits;
        i += run;
    }
    return String::FromUtf8(text);
}

const char* DayOfWeekName(DayOfWeek day)
{
    static constexpr const char* kNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
    // As unsigned, a negative value becomes large, so the one comparison below refuses both ends
    // of the range with an empty name.
    const auto index = static_cast<uint32_t>(day);
    return index < 7 ? kNames[index] : "";
}
} // namespace System
