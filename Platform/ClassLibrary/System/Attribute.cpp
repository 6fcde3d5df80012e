#include "Platform/ClassLibrary/System/Attribute.h"

#include "Platform/Qorvex/Exception.h"

#include <chrono>
#include <ctime>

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
DateTime DateTime::Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          DateTimeKind kind)
{
    static constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        qv::ThrowArgumentOutOfRange(nullptr);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0))
        qv::ThrowArgumentOutOfRange(nullptr);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        qv::ThrowArgumentOutOfRange(nullptr);
    if (kind != DateTimeKind::Unspecified && kind != DateTimeKind::Utc && kind != DateTimeKind::Local)
        qv::ThrowArgument("Invalid DateTimeKind value.");
    // Whole days before the year, then before the month, then the day itself.
    const int64_t y = year - 1;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int32_t m = 1; m < month; ++m)
        days += kDaysInMonth[m - 1] + (m == 2 && leap ? 1 : 0);
    days += day - 1;
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    DateTime value;
    value._dateData = static_cast<uint64_t>(seconds * kTicksPerSecond) | (static_cast<uint64_t>(kind) << 62);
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
    const int64_t ticks = get_Ticks() + static_cast<int64_t>(millis) * (kTicksPerSecond / 1000);
    DateTime result;
    result._dateData = static_cast<uint64_t>(ticks) | (_dateData & 0xC000000000000000ull);
    return result;
}

DateTime DateTime::get_Now()
{
    if (s_DateTimeNowSource != nullptr)
        return s_DateTimeNowSource();
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    DateTime value = Create(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec < 60 ? local.tm_sec : 59, DateTimeKind::Local);
    const auto sub = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1000000000;
    value._dateData += static_cast<uint64_t>(sub / 100);
    return value;
}
} // namespace System
