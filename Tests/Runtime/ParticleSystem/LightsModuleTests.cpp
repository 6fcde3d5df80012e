// The lights module's settings and its choice of the light-carrying particles at birth.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
// Births of the given sizes into one buffer; the indices of the particles chosen to carry a light.
std::vector<size_t> LitAfterBirths(LightsModule& m, const std::vector<size_t>& births)
{
    ParticleArrays p;
    size_t total = 0;
    for (size_t n : births)
        total += n;
    p.Reserve(ParticleArrays::RoundCapacity(total));
    p.EnableLightBits();
    for (size_t n : births)
    {
        const size_t first = p.Count();
        p.Resize(first + n);
        m.ChooseLightParticles(p, first, n);
    }
    std::vector<size_t> lit;
    for (size_t i = 0; i < p.Count(); ++i)
        if (p.lightBits.test(i))
            lit.push_back(i);
    return lit;
}
} // namespace

TEST(LightsModule, TheShareOfNewParticlesThatCarryALight)
{
    using Indices = std::vector<size_t>;
    const struct
    {
        bool random;
        float ratio;
        std::vector<size_t> births;
        Indices lit;
    } cases[] = {
        {true, 0.0f, {5}, {}},
        {false, 0.0f, {5}, {}},
        {true, 1.0f, {3, 2}, {0, 1, 2, 3, 4}},
        {false, 1.0f, {3, 2}, {0, 1, 2, 3, 4}},
        {false, 0.5f, {3, 3}, {1, 3, 5}},
        {false, 0.25f, {3, 3, 2}, {3, 7}},
    };
    for (const auto& c : cases)
    {
        LightsModule m;
        m.randomDistribution = c.random;
        m.ratio = c.ratio;
        m.SeedDistribution(7);
        EXPECT_EQ(LitAfterBirths(m, c.births), c.lit) << c.random << " " << c.ratio;
    }
}

TEST(LightsModule, TheRandomChoiceRepeatsAfterReseedingAndFollowsTheRatio)
{
    LightsModule m;
    m.ratio = 0.3f;
    m.SeedDistribution(12345);
    const std::vector<size_t> first = LitAfterBirths(m, {500});
    m.SeedDistribution(12345);
    EXPECT_EQ(LitAfterBirths(m, {500}), first);
    EXPECT_GT(first.size(), 110u);
    EXPECT_LT(first.size(), 190u);
    m.SeedDistribution(54321);
    EXPECT_NE(LitAfterBirths(m, {500}), first);
}

TEST(LightsModule, ValidateKeepsTheSettingsInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float ratio;
        int32_t maxLights;
        float rangeScalar;
        float expectRatio;
        int32_t expectMax;
        float expectRange;
    } cases[] = {
        {-1.0f, -5, -2.0f, 0.0f, 0, 0.0f},
        {nan, 3, nan, 0.0f, 3, 0.0f},
        {2.0f, 64, 1.5f, 1.0f, 64, 1.5f},
        {0.25f, 0, 0.0f, 0.25f, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        LightsModule m;
        m.ratio = c.ratio;
        m.maxLights = c.maxLights;
        m.rangeCurve.scalar = c.rangeScalar;
        m.Validate();
        EXPECT_EQ(m.ratio, c.expectRatio) << c.ratio;
        EXPECT_EQ(m.maxLights, c.expectMax) << c.maxLights;
        EXPECT_EQ(m.rangeCurve.scalar, c.expectRange) << c.rangeScalar;
        EXPECT_EQ(m.intensityCurve.scalar, 1.0f);
    }
    const LightsModule defaults;
    EXPECT_EQ(defaults.maxLights, 20);
    EXPECT_TRUE(defaults.randomDistribution && defaults.color && defaults.range && defaults.intensity);
    EXPECT_TRUE(defaults.light.IsNull());
}
