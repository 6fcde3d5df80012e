#pragma once
// System.Attribute, System.AttributeUsageAttribute and the System.DateTime value: the corlib types
// the scripting manager resolves at start-up. Attributes are read through field and type flags
// here, so these carry their data only.
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/String.h"

#include <cstdint>
#include <string_view>

namespace System
{
class Attribute : public Object
{
    QV_CLASS(Attribute, Object)
  public:
    Attribute() = default;
};

class AttributeUsageAttribute : public Attribute
{
    QV_CLASS(AttributeUsageAttribute, Attribute)
  public:
    AttributeUsageAttribute() : m_AttributeTarget(32767), m_AllowMultiple(false), m_Inherited(true) {}

    int32_t m_AttributeTarget; // AttributeTargets flags; All by default
    bool m_AllowMultiple;
    bool m_Inherited;
};

// Marks a member scripts should no longer use; the message travels as the attribute use's text.
class ObsoleteAttribute : public Attribute
{
    QV_CLASS(ObsoleteAttribute, Attribute)
  public:
    ObsoleteAttribute() = default;
};

enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

enum class DayOfWeek : int32_t
{
    Sunday = 0,
    Monday,
    Tuesday,
    Wednesday,
    Thursday,
    Friday,
    Saturday,
};
// The weekday's English name, as its enumerator spells it.
const char* DayOfWeekName(DayOfWeek day);

// A point in time as 100-nanosecond ticks since 0001-01-01, with the kind in the top two bits.
struct DateTime
{
    QV_STRUCT(DateTime)
    uint64_t _dateData;

    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
    // A date of the proleptic Gregorian calendar (years 1 to 9999); parts out of range raise
    // ArgumentOutOfRangeException.
    static DateTime Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                           DateTimeKind kind = DateTimeKind::Unspecified);
    // new DateTime(ticks, kind): ticks outside 0001-01-01 to 9999-12-31 raise
    // ArgumentOutOfRangeException.
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // The current local time (kind Local), to the clock's tick.
    static DateTime get_Now();
    // The current universal time (kind Utc). Under a now source, the source's time read as
    // universal: a driven clock has no zone, so replays agree on every machine.
    static DateTime get_UtcNow();
    // Now with the time of day zero.
    static DateTime get_Today() { return get_Now().get_Date(); }
    int64_t get_Ticks() const { return static_cast<int64_t>(_dateData & 0x3FFFFFFFFFFFFFFFull); }
    DateTimeKind get_Kind() const { return static_cast<DateTimeKind>(_dateData >> 62); }
    // The time of day's parts (the calendar's days are whole multiples of a day's ticks).
    int32_t get_Hour() const { return static_cast<int32_t>(get_Ticks() / (kTicksPerSecond * 3600) % 24); }
    int32_t get_Minute() const { return static_cast<int32_t>(get_Ticks() / (kTicksPerSecond * 60) % 60); }
    int32_t get_Second() const { return static_cast<int32_t>(get_Ticks() / kTicksPerSecond % 60); }
    int32_t get_Millisecond() const { return static_cast<int32_t>(get_Ticks() / (kTicksPerSecond / 1000) % 1000); }
    // The calendar parts of the date.
    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    // 0001-01-01 was a Monday.
    DayOfWeek get_DayOfWeek() const { return static_cast<DayOfWeek>((get_Ticks() / kTicksPerDay + 1) % 7); }
    // The same day at midnight, of the same kind.
    DateTime get_Date() const;
    // A custom format: runs of y, M, d, H, m and s give the year, month, day, hour, minute and
    // second zero-padded to the run's length, runs of f the second's fraction to as many digits
    // (at most 7); every other character is copied. "yyyy-MM-dd" and "HH:mm:ss" are the usual.
    qv::Ref<String> ToString(std::string_view format) const;
    // Kind Utc: a universal value as it is; a local or unspecified one read as the local zone's wall
    // time (summer time as the zone had it then).
    DateTime ToUniversalTime() const;
    // Whole ticks (rounded to the nearest millisecond's tick count); the kind is kept.
    DateTime AddMilliseconds(double value) const;
    friend bool operator<(const DateTime& a, const DateTime& b) { return a.get_Ticks() < b.get_Ticks(); }
    friend bool operator>=(const DateTime& a, const DateTime& b) { return a.get_Ticks() >= b.get_Ticks(); }
};

// What DateTime.Now answers: the system's local clock, or (tests) a source that drives it; null
// puts the system clock back. Main thread only while a source is set.
using DateTimeNowSource = DateTime (*)();
void SetDateTimeNowSource(DateTimeNowSource source);
} // namespace System
