/*
 * Compares Floor4, which floors four floats per call, with std::floor over edge cases and a sweep
 * of ordinary values.
 */
#include "Runtime/Core/Math/Simd/Floor4.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace floor4_tests
{
// Needed because == treats 0 and -0 as equal, so a lost sign would go unnoticed.
uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof(b));
    return b;
}
} // namespace floor4_tests

// Every lane is std::floor bit for bit (a zero's sign, NaN, the edges of the whole-number range),
// whatever the other lanes hold.
TEST(Floor4, MatchesFloorInEveryLane)
{
    // From 8388608 (2^23) upwards floats have no fraction, and 2147483648 (2^31) no longer fits a
    // 32-bit int.
    std::vector<float> values = {
        0.0f,        -0.0f,        0.5f,          -0.5f,          1.0f,       -1.0f,       1.5f,       -1.5f,
        0.49999997f, -0.49999997f, 1e-45f,        -1e-45f,        8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f,
        8388609.0f,  16777217.0f,  2147483648.0f, -2147483648.0f, 3e9f,       -3e9f,       1e38f,      -1e38f,
        INFINITY,    -INFINITY,    NAN,           -NAN,           10000.5f,   -10000.5f,   255.99998f};
    for (int i = -400; i <= 400; ++i)
        values.push_back(static_cast<float>(i) * 0.37f);
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The uneven offsets mix different kinds of values in one call, and each value visits
        // every lane.
        const float in[4] = {values[i], values[(i + 1) % values.size()], values[(i + 5) % values.size()],
                             values[(i + 11) % values.size()]};
        float out[4];
        Floor4(in, out);
        for (int lane = 0; lane < 4; ++lane)
        {
            const float want = std::floor(in[lane]);
            // NaN is tested by kind, not by bits, so its sign and payload may differ.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(out[lane])) << in[lane];
            else
                EXPECT_EQ(floor4_tests::Bits(out[lane]), floor4_tests::Bits(want)) << in[lane] << " lane " << lane;
        }
    }
}
