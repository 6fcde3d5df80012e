// The managed float-to-integer conversion: truncation towards zero inside the range, saturation
// outside it and 0 for NaN (no undefined conversion reaches the hardware).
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
        int32_t expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {-0.0, 0},
        {std::nan(""), 0},
        {-std::nan(""), 0},
        {kInf, INT32_MAX},
        {-kInf, INT32_MIN},
        {3e9, INT32_MAX},
        {-3e9, INT32_MIN},
        {2147483646.9, 2147483646},
        {2147483647.0, INT32_MAX},
        {2147483647.5, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {1e300, INT32_MAX},
        {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::FloatToInt32(c.value), c.expected) << c.value;
    // A float argument converts the same way (the curve's segment index of a NaN position, the
    // largest float below 2^31).
    EXPECT_EQ(qv::FloatToInt32(std::floor(std::numeric_limits<float>::quiet_NaN())), 0);
    EXPECT_EQ(qv::FloatToInt32(2147483520.0f), 2147483520);
    EXPECT_EQ(qv::FloatToInt32(2147483648.0f), INT32_MAX);
}
} // namespace
