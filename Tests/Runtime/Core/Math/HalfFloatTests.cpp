/*
 * Checks the conversions between 32-bit floats and 16-bit half floats, in both directions and at
 * the bit level. HalfToFloat feeds the round-trip test, which sends non-NaN halves back through
 * the rounding and the truncating conversion. The rounding conversion is also compared with the
 * exact routine that takes raw bits. The two differ in how they treat negative zero and values
 * just above the largest finite half.
 */
#include "Runtime/Core/Math/HalfFloat.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer cast
// would.
float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof(f));
    return f;
}
uint32_t ToBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}
// A NaN has all five exponent bits set and a non-zero mantissa. With a zero mantissa the value is
// an infinity and still takes part in the round trip.
bool IsHalfNaN(uint32_t h)
{
    return (h & 0x7c00) == 0x7c00 && (h & 0x3ff) != 0;
}
} // namespace

TEST(HalfFloat, HalfToFloatTable)
{
    EXPECT_EQ(HalfToFloat(0x3c00), 1.0f);
    EXPECT_EQ(HalfToFloat(0x7bff), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x03ff), std::ldexp(1023.0f, -24)); // largest subnormal
    // Compared as bits because -0.0f == 0.0f would hide a lost sign.
    EXPECT_EQ(ToBits(HalfToFloat(0x8000)), 0x80000000u);
    EXPECT_EQ(HalfToFloat(0x7c00), std::numeric_limits<float>::infinity());
    EXPECT_EQ(HalfToFloat(0xfc00), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ToBits(HalfToFloat(0x7e01)), 0x7fc02000u); // NaN keeps its mantissa
    EXPECT_TRUE(AreHalfFloatTablesReady());
}

TEST(HalfFloat, RoundedConversion)
{
    struct Case
    {
        float in;
        uint16_t out;
    };
    // Negative values that round to zero lose their sign, as does -0.0f, while the smallest
    // negative subnormal keeps it. 65520 lies halfway between 65504 and the next step, 65536, so
    // it becomes an infinity.
    const Case cases[] = {
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {65504.0f, 0x7bff},
        {65520.0f, 0x7c00},
        {1e-9f, 0x0000},
        {-1e-9f, 0x0000},
        {0.0f, 0x0000},
        {-0.0f, 0x0000},
        {FromBits(0x3f801000), 0x3c01},  // half a half-ulp above 1 rounds up
        {FromBits(0x3f800fff), 0x3c00},  // just below rounds down
        {std::ldexp(1.0f, -24), 0x0001}, // smallest subnormal
        {-std::ldexp(1.0f, -24), 0x8001},
        {std::ldexp(1.0f, -25), 0x0001}, // half the smallest subnormal rounds away from zero
        {std::numeric_limits<float>::infinity(), 0x7c00},
        {-std::numeric_limits<float>::infinity(), 0xfc00},
        {FromBits(0x477fefff), 0x7bff}, // 65519.99: exact routine, no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalfRounded(c.in), c.out) << std::hex << ToBits(c.in);
    // A NaN whose payload lies only in the low 13 bits becomes an infinity.
    EXPECT_EQ(FloatToHalfRounded(FromBits(0x7f800001)), 0x7c00);
    // Takes the bits of the float, not its value. The top mantissa bit 0x400000 moves down by 13
    // to 0x200.
    EXPECT_EQ(FloatToHalfExact(0x7fc00000), 0x7e00);
}

TEST(HalfFloat, EveryNonNaNHalfSurvivesRoundTrip)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        if (IsHalfNaN(h))
            continue;
        const float f = HalfToFloat((uint16_t)h);
        // Negative zero is the one non-NaN half that rounding does not return unchanged.
        // Truncation keeps its sign, so that result is compared with h itself.
        const uint16_t expected = h == 0x8000 ? 0 : (uint16_t)h;
        ASSERT_EQ(FloatToHalfRounded(f), expected) << std::hex << h;
        ASSERT_EQ(FloatToHalfTruncated(f), h) << std::hex << h;
    }
}

TEST(HalfFloat, TableAndExactPathsAgree)
{
    // Every float inside the table's exponent range, sampled at and around rounding boundaries.
    for (uint32_t e = 113; e <= 141; ++e)
        for (uint32_t m : {0u, 0xfffu, 0x1000u, 0x1fffu, 0x2000u, 0x7fefffu, 0x7ff000u, 0x7fffffu, 0x123456u})
            for (uint32_t s : {0u, 0x80000000u})
            {
                // Puts sign, exponent and mantissa together. One half step is 0x2000 in the float
                // mantissa, so 0xfff and 0x1000 lie on either side of the rounding point.
                const uint32_t b = s | (e << 23) | m;
                EXPECT_EQ(FloatToHalfRounded(FromBits(b)), FloatToHalfExact(b)) << std::hex << b;
            }
}

TEST(HalfFloat, TruncatedConversion)
{
    EXPECT_EQ(FloatToHalfTruncated(1.0f), 0x3c00);
    EXPECT_EQ(FloatToHalfTruncated(FromBits(0x3f801fff)), 0x3c00); // truncates, never rounds up
    EXPECT_EQ(FloatToHalfTruncated(-0.0f), 0x8000);                // sign kept
    // Truncation drops to the largest finite half, where FloatToHalfRounded gives an infinity for
    // the same input.
    EXPECT_EQ(FloatToHalfTruncated(65520.0f), 0x7bff);
    EXPECT_EQ(FloatToHalfTruncated(1e6f), 0x7c00); // overflow: exponent 254 -> shift 24
    EXPECT_EQ(FloatToHalfTruncated(FromBits(0x7f7fffff)), 0x7c00);
    EXPECT_EQ(FloatToHalfTruncated(std::numeric_limits<float>::infinity()), 0x7c00);
    EXPECT_EQ(FloatToHalfTruncated(FromBits(0x7f800001)), 0x7c00); // low-bit NaN payload lost
    EXPECT_EQ(FloatToHalfTruncated(FromBits(0x7fc00000)), 0x7e00);
    EXPECT_EQ(FloatToHalfTruncated(1e-9f), 0x0000);
    // The tables are indexed by the float's exponent. At 254 a shift of 24 clears the whole 23-bit
    // mantissa and leaves a plain infinity, while at 255 a shift of 13 keeps the top ten bits so
    // that a NaN can survive.
    EXPECT_EQ(FloatToHalfTruncBase[254], 0x7c00);
    EXPECT_EQ(FloatToHalfTruncShift[254], 24);
    EXPECT_EQ(FloatToHalfTruncShift[255], 13);
}
