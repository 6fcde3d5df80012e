#pragma once
// The managed runtime's float-to-integer conversion (a cast in managed code). C++ leaves NaN and
// out-of-range values undefined; the runtime truncates towards zero, saturates at the type's limits
// and gives 0 for NaN, on every platform it runs on. Every managed conversion goes through here.
#include <cmath>
#include <cstdint>

namespace qv
{
inline int32_t FloatToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
inline int64_t FloatToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double past the range; -2^63 is in it.
    if (value >= 9223372036854775808.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}
} // namespace qv
