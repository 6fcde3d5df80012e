#pragma once
// The managed runtime's float-to-integer conversion (a cast in managed code). C++ leaves NaN and
// out-of-range values undefined; the runtime truncates towards zero, saturates at the int32 limits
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
} // namespace qv
