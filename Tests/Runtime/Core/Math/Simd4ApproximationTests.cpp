#include "Runtime/Core/Math/Simd/Simd4.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

TEST(Simd4Approximations, FollowTheLibraryFunctions)
{
    for (int i = -2000; i <= 2000; ++i)
    {
        const float turns = static_cast<float>(i) * 0.00173f;
        const float4 x(turns, -turns, turns + 0.5f, turns * 3.0f);
        float c[4], s[4], in[4];
        x.Store(in);
        FastCosTurns(x).Store(c);
        FastSinTurns(x).Store(s);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(c[k], std::cos(6.2831853 * in[k]), 2e-5) << in[k];
            EXPECT_NEAR(s[k], std::sin(6.2831853 * in[k]), 2e-5) << in[k];
        }
    }
    const float values[] = {0.005f, 0.171f, 0.5f, 1.0f, 2.0f, 7.5f, 1000.0f, 1e-20f};
    for (float v : values)
    {
        EXPECT_NEAR(FastSqrt(float4(v)).Lane(0), std::sqrt(v), 1e-5f * std::sqrt(v)) << v;
        EXPECT_NEAR(FastReciprocalSqrt(float4(v)).Lane(0), 1.0f / std::sqrt(v), 1e-5f / std::sqrt(v)) << v;
        EXPECT_NEAR(FastReciprocal(float4(v)).Lane(0), 1.0f / v, 1e-5f / v) << v;
        EXPECT_NEAR(FastCbrt(float4(v)).Lane(0), std::cbrt(v), 1e-2f * std::cbrt(v)) << v;
    }
    // Zero (and negatives) give a square root of 0, not NaN.
    EXPECT_EQ(FastSqrt(float4(0.0f)).Lane(0), 0.0f);
    EXPECT_EQ(FastSqrt(float4(-1.0f)).Lane(0), 0.0f);
    // The cube root stays inside the band the sphere shell relies on.
    EXPECT_GE(FastCbrt(float4(0.005f)).Lane(0), 0.1705f);
    EXPECT_LE(FastCbrt(float4(1.0f)).Lane(0), 1.0f + 1e-3f);

    const float pairs[][2] = {{0.0f, 1.0f},   {1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}, {3.0f, -4.0f},
                              {-3.0f, -4.0f}, {0.2f, 5.0f}, {-7.0f, 0.1f}, {0.0f, 0.0f},  {0.0f, -0.0f}};
    for (const auto& yx : pairs)
        EXPECT_NEAR(FastAtan2(float4(yx[0]), float4(yx[1])).Lane(0), std::atan2(yx[0], yx[1]), 2e-6f)
            << yx[0] << ", " << yx[1];
}

// The three-vector lane mask against three single ones, over every sign pattern of each lane
// (zeros, negative zeros, NaNs of both signs, compare masks).
TEST(Simd4LaneMasks, AreTheSingleMasksSideBySide)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, nan, -nan, 3e38f, -1e-45f};
    const float4 all = CompareEqual(float4(1.0f), float4(1.0f)), none = CompareEqual(float4(1.0f), float4(2.0f));
    for (int pattern = 0; pattern < 4096; ++pattern)
    {
        float lanes[12];
        for (int i = 0; i < 12; ++i)
            lanes[i] = values[(pattern >> i & 1) != 0 ? (i * 3 + pattern) % 8 | 1 : (i * 5 + pattern) % 8 & 6];
        const float4 a = float4::Load(lanes), b = float4::Load(lanes + 4), c = float4::Load(lanes + 8);
        EXPECT_EQ(LaneMasks(a, b, c), LaneMask(a) | LaneMask(b) << 4 | LaneMask(c) << 8) << pattern;
    }
    EXPECT_EQ(LaneMasks(all, none, all), 0xf0fu);
    EXPECT_EQ(LaneMasks(none, all, none), 0x0f0u);
}

// The not-equal compare is the equal one's complement lane by lane (NaNs differ from everything,
// signed zeros are equal), and ZeroLane3 keeps lanes 0 to 2 bit for bit and makes lane 3 +0.
TEST(Simd4LaneMasks, NotEqualAndZeroLane3)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, nan, -nan, 3e38f, -1e-45f};
    for (float x : values)
        for (float y : values)
        {
            const float4 a(x, y, x, y), b(y, y, x, x);
            EXPECT_EQ(LaneMask(CompareNotEqual(a, b)), ~LaneMask(CompareEqual(a, b)) & 15u) << x << " " << y;
            EXPECT_EQ(LaneMask(CompareNotEqual(float4(x), float4(y))), x == y ? 0u : 15u) << x << " " << y;
        }
    const float lanes[4] = {-0.0f, nan, -1e-45f, -nan};
    float out[4];
    ZeroLane3(float4::Load(lanes)).Store(out);
    EXPECT_EQ(std::memcmp(out, lanes, 12), 0);
    const float zero = 0.0f;
    EXPECT_EQ(std::memcmp(out + 3, &zero, 4), 0);
}
