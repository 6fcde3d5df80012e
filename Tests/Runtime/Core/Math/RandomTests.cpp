#include "Runtime/Core/Math/Random.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Random, SeedZeroState)
{
    RandomGenerator r;
    r.Seed(0);
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    EXPECT_EQ(r.z, 1812433254u);
    EXPECT_EQ(r.w, 1900727103u);
    // The closed forms of the seeding steps.
    const uint32_t s = 0xdeadbeefu;
    r.Seed(s);
    EXPECT_EQ(r.z, s * 88293849u + 1812433254u);
    EXPECT_EQ(r.w, s * 1790253981u + 1900727103u);
}

TEST(Random, SeededSequence)
{
    RandomGenerator r(0);
    // x = 0, y = 1, z = 1812433254, w = 1900727103: first step t = 0.
    const uint32_t w0 = 1900727103u;
    const uint32_t first = w0 ^ (w0 >> 19);
    EXPECT_EQ(r.Next(), first);
    // Second step: t = 1 ^ (1 << 11).
    const uint32_t t = 1u ^ (1u << 11);
    EXPECT_EQ(r.Next(), first ^ (first >> 19) ^ t ^ (t >> 8));
    // Same seed, same sequence.
    RandomGenerator a(42), b(42);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.Next(), b.Next());
}

TEST(Random, FloatsAndRanges)
{
    EXPECT_EQ(RandomGenerator::ToFloat(0x7fffff), 1.0f);
    EXPECT_EQ(RandomGenerator::ToFloat(0xff800000u), 0.0f);

    RandomGenerator r(7);
    RandomGenerator before = r;
    EXPECT_EQ(r.RangeInt(5, 5), 5);
    EXPECT_EQ(r.x, before.x);
    EXPECT_EQ(r.w, before.w);
    for (int i = 0; i < 1000; ++i)
    {
        const int down = r.RangeInt(5, 2);
        EXPECT_GE(down, 3);
        EXPECT_LE(down, 5);
        const int up = r.RangeInt(2, 5);
        EXPECT_GE(up, 2);
        EXPECT_LE(up, 4);
        const float f = r.RangeFloat(-1.0f, 3.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 3.0f);
    }
    // Extreme range: the difference is taken unsigned.
    const int wide = r.RangeInt(INT32_MIN, INT32_MAX);
    (void)wide;

    // RangeFloat gives b for a drawn 0 and a for a drawn 1.
    RandomGenerator probe(123);
    RandomGenerator copy = probe;
    const float drawn = copy.NextFloat();
    EXPECT_FLOAT_EQ(probe.RangeFloat(10.0f, 20.0f), 10.0f * drawn + 20.0f * (1.0f - drawn));
}

TEST(Random, UniformRotationIsUnitWithNonNegativeW)
{
    RandomGenerator r(99);
    for (int i = 0; i < 1000; ++i)
    {
        const Quaternionf q = r.UniformRotation();
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
        EXPECT_GE(q.w, 0.0f);
    }
}

TEST(Random, FourLaneSeeding)
{
    RandomGenerator4 g;
    g.Seed(1000);
    for (int k = 0; k < 4; ++k)
    {
        RandomGenerator one(1000 + 367 * k);
        EXPECT_EQ(g.x[k], one.x);
        EXPECT_EQ(g.y[k], one.y);
        EXPECT_EQ(g.z[k], one.z);
        EXPECT_EQ(g.w[k], one.w);
    }
    EXPECT_EQ(&GetGlobalRandomGenerator(), &GetGlobalRandomGenerator());
}
