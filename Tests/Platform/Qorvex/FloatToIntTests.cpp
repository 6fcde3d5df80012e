// The managed float-to-integer conversion: truncation towards zero inside the range, saturation
// outside it and 0 for NaN, for both widths (no undefined conversion reaches the hardware).
#include "Platform/Qorvex/FloatToInt.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
TEST(QorvexFloatToInt, TruncatesInRangeAndSaturatesOutsideIt)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        int32_t narrow;
        int64_t wide;
    } cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {-0.5, 0, 0},
        {std::nan(""), 0, 0},
        {kInf, INT32_MAX, INT64_MAX},
        {-kInf, INT32_MIN, INT64_MIN},
        {3e9, INT32_MAX, 3000000000},
        {-3e9, INT32_MIN, -3000000000},
        {2147483647.0, INT32_MAX, 2147483647},
        {-2147483648.0, INT32_MIN, -2147483648LL},
        {1e19, INT32_MAX, INT64_MAX},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(qv::FloatToInt32(c.value), c.narrow) << c.value;
        EXPECT_EQ(qv::FloatToInt64(c.value), c.wide) << c.value;
    }
    // A float argument converts the same way (the curve's segment index of a NaN position).
    EXPECT_EQ(qv::FloatToInt32(std::floor(std::numeric_limits<float>::quiet_NaN())), 0);
}
} // namespace
