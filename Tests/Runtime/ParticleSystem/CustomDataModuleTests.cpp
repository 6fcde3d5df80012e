// The custom data module: its vector and colour streams on hand-made particles, the stored
// counts' check, and a system that creates the arrays only for a stream in use.
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// n particles of the given ages (percent), seeds distinct, both streams' arrays made.
struct CustomParticles
{
    ParticleArrays p;
    explicit CustomParticles(const std::vector<float>& ages)
    {
        p.Reserve(ParticleArrays::RoundCapacity(ages.size()));
        p.Resize(ages.size());
        for (size_t i = 0; i < ages.size(); ++i)
        {
            p.agePercent[i] = ages[i];
            // The seeds depend on the index alone (13, 7932, 15851 and so on), so random curves
            // give the same values on each run.
            p.randomSeed[i] = static_cast<uint32_t>(i * 7919u + 13u);
        }
        // Both arrays exist whatever the module's modes are, so At can also read a stream the
        // module is expected to leave alone.
        p.EnableCustomData(0);
        p.EnableCustomData(1);
    }
    float At(int stream, int component, size_t i) const { return p.customData[stream][component][i]; }
};

// Equal slopes on both sides, set to 1 for keys where value equals time, join the keys into a
// straight line, so the expected values are simple products.
Keyframe CustomKey(float time, float value, float slope)
{
    Keyframe k;
    k.time = time;
    k.value = value;
    k.inSlope = k.outSlope = slope;
    return k;
}
} // namespace

TEST(CustomDataModule, AVectorStreamWritesOnlyItsComponentsByTheirCurves)
{
    CustomDataModule m;
    m.enabled = true;
    m.mode[0] = static_cast<int32_t>(CustomDataMode::Vector);
    // Components 2 and 3 lie past this count; the checks below expect them to read 0.
    m.vectorComponentCount[0] = 2;
    m.vector[0][0].Reset(MinMaxCurveMode::Constant, 3.0f);
    // y rises linearly from 0 to 2 over the life (scalar 2 times the curve 0..1).
    MinMaxCurve& y = m.vector[0][1];
    y.Reset(MinMaxCurveMode::Curve, 2.0f);
    const Keyframe keys[2] = {CustomKey(0.0f, 0.0f, 1.0f), CustomKey(1.0f, 1.0f, 1.0f)};
    y.EnsureMaxCurve().Assign(keys, keys + 2);
    y.Rebuild();
    // The ages are not sorted and five is not a multiple of four, so a mixed-up index or a dropped
    // tail would show.
    const std::vector<float> ages = {0.0f, 25.0f, 50.0f, 100.0f, 75.0f};
    CustomParticles c(ages);
    m.Update(c.p, 0, c.p.Count());
    for (size_t i = 0; i < ages.size(); ++i)
    {
        EXPECT_EQ(c.At(0, 0, i), 3.0f) << i;
        // Scalar 2 over 100 percent of life is 0.02 per percent: age 25 gives 0.5 and age 75 gives
        // 1.5.
        EXPECT_NEAR(c.At(0, 1, i), ages[i] * 0.02f, 1e-4f) << i;
        EXPECT_EQ(c.At(0, 2, i), 0.0f) << i;
        EXPECT_EQ(c.At(0, 3, i), 0.0f) << i;
        EXPECT_EQ(c.At(1, 0, i), 0.0f) << "stream 1 is disabled";
    }
    // The same through the general curve path (more keys than the polynomial form takes).
    const Keyframe many[5] = {CustomKey(0.0f, 0.0f, 1.0f), CustomKey(0.25f, 0.25f, 1.0f), CustomKey(0.5f, 0.5f, 1.0f),
                              CustomKey(0.75f, 0.75f, 1.0f), CustomKey(1.0f, 1.0f, 1.0f)};
    // The five keys lie on the same straight line as the two before, so the expected values do not
    // change.
    y.EnsureMaxCurve().Assign(many, many + 5);
    y.Rebuild();
    // Without this stop the second update could take the polynomial path again and the loop below
    // would prove nothing new.
    ASSERT_FALSE(y.IsPolynomialReady());
    m.Update(c.p, 0, c.p.Count());
    for (size_t i = 0; i < ages.size(); ++i)
        EXPECT_NEAR(c.At(0, 1, i), ages[i] * 0.02f, 1e-4f) << i;
}

TEST(CustomDataModule, RandomConstantsDifferPerComponentAndStayForTheLife)
{
    CustomDataModule m;
    m.enabled = true;
    m.mode[1] = static_cast<int32_t>(CustomDataMode::Vector);
    for (MinMaxCurve& curve : m.vector[1])
    {
        // Reset sets the upper end to 1; minScalar then gives the lower end 0, and the curve is
        // rebuilt once both are in place.
        curve.Reset(MinMaxCurveMode::RandomBetweenConstants, 1.0f);
        curve.minScalar = 0.0f;
        curve.Rebuild();
    }
    CustomParticles c({0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f});
    m.Update(c.p, 0, c.p.Count());
    std::vector<float> first;
    for (size_t i = 0; i < c.p.Count(); ++i)
    {
        // All four curves have the same range and the particle has one seed, so equal values would
        // mean that the components share a draw.
        EXPECT_NE(c.At(1, 0, i), c.At(1, 1, i)) << i;
        EXPECT_GE(c.At(1, 0, i), 0.0f);
        EXPECT_LE(c.At(1, 0, i), 1.0f);
        first.push_back(c.At(1, 0, i));
        // The oldest particle goes from 50 to 90 percent, so all stay alive while their ages
        // change; a value that depended on age would differ after the second update.
        c.p.agePercent[i] += 40.0f;
    }
    m.Update(c.p, 0, c.p.Count());
    for (size_t i = 0; i < c.p.Count(); ++i)
        EXPECT_EQ(c.At(1, 0, i), first[i]) << "fixed for the particle's life";
}

TEST(CustomDataModule, ColoursAreUnclampedFloatsForEveryParticleWhateverTheRange)
{
    CustomDataModule m;
    m.enabled = true;
    m.mode[1] = static_cast<int32_t>(CustomDataMode::Color);
    // Red 2 lies above the range of a byte colour and 0.5 has no exact byte value, so a detour
    // through 8-bit colour would fail the exact comparisons.
    m.color[1].maxColor = ColorRGBAf(2.0f, 0.5f, 0.0f, 1.0f);
    CustomParticles c({0.0f, 30.0f, 60.0f, 90.0f, 99.0f, 5.0f, 7.0f});
    m.Update(c.p, 4, 7); // a range: the colour still covers the whole buffer
    for (size_t i = 0; i < c.p.Count(); ++i)
    {
        EXPECT_EQ(c.At(1, 0, i), 2.0f) << i;
        EXPECT_EQ(c.At(1, 1, i), 0.5f) << i;
        EXPECT_EQ(c.At(1, 2, i), 0.0f) << i;
        EXPECT_EQ(c.At(1, 3, i), 1.0f) << i;
    }
    // Between two colours by the stream's random value: within them, fixed per particle.
    m.color[1].SetMode(static_cast<uint16_t>(MinMaxGradientMode::RandomBetweenColors));
    // With a factor t towards maxColor, red is 2t and blue is 4(1 - t). For t = 0.25 that is 0.5
    // and 3, and both sides of the check are 0.25. Green is 0.5 at both ends and cannot move.
    m.color[1].minColor = ColorRGBAf(0.0f, 0.5f, 4.0f, 1.0f);
    m.Update(c.p, 0, c.p.Count());
    for (size_t i = 0; i < c.p.Count(); ++i)
    {
        EXPECT_NEAR(c.At(1, 0, i) / 2.0f, 1.0f - c.At(1, 2, i) / 4.0f, 1e-5f) << "one factor for all channels";
        EXPECT_EQ(c.At(1, 1, i), 0.5f);
    }
}

TEST(CustomDataModule, StoredComponentCountsAreKeptWithinOneToFour)
{
    // The extreme values make sure that the clamp itself does not overflow: INT32_MIN must end at
    // 1 and a billion at 4.
    const struct
    {
        int32_t stored, read;
    } cases[] = {{0, 1}, {-5, 1}, {9, 4}, {1000000000, 4}, {3, 3}, {INT32_MIN, 1}};
    for (const auto& k : cases)
    {
        CustomDataModule m;
        m.vectorComponentCount[1] = k.stored;
        m.Validate();
        EXPECT_EQ(m.vectorComponentCount[1], k.read) << k.stored;
        EXPECT_EQ(m.vectorComponentCount[0], 4) << "the default";
    }
}

TEST(CustomDataModule, ASystemMakesArraysOnlyForAStreamInUse)
{
    GameObject* go = MakeGameObject("Custom", true);
    ParticleSystem* ps = AddComponent<ParticleSystem>(go);
    ps->GetSettings().autoRandomSeed = false;
    ParticleModuleSet& m = ps->GetModules();
    // At 100 particles a second, one step of 0.1 s makes about ten, enough for the count check
    // after the first step.
    m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 100.0f);
    m.customDataModule.enabled = true;
    ps->Play();
    // Job data is created and destroyed within each step, so a mode changed between two steps is
    // picked up by the next one.
    const auto step = [ps]
    {
        ParticleUpdateJobData* d = ps->CreateUpdateJobData();
        d->maxParticleTimestep = d->deltaTime = 0.1f;
        ParticleSystem::Update(*d, 0, 0, 0.1f);
        ParticleSystem::DestroyUpdateJobData(d);
    };
    step();
    // This is a reference, so the checks after the second step see the new arrays without fetching
    // them again.
    const ParticleArrays& p = ps->GetArrays();
    ASSERT_GT(p.Count(), 0u);
    EXPECT_FALSE(p.hasCustomData[0] || p.hasCustomData[1]) << "both streams disabled";
    EXPECT_TRUE(p.customData[0][0].empty() && p.customData[1][0].empty());

    m.customDataModule.mode[1] = static_cast<int32_t>(CustomDataMode::Vector);
    // Component 2 alone gets a value; component 0 keeps its default curve and must read 0. The
    // loop covers particles born before the stream was switched on as well.
    m.customDataModule.vector[1][2].Reset(MinMaxCurveMode::Constant, -7.0f);
    step();
    EXPECT_FALSE(p.hasCustomData[0]);
    ASSERT_TRUE(p.hasCustomData[1]);
    for (size_t i = 0; i < p.Count(); ++i)
    {
        EXPECT_EQ(p.customData[1][2][i], -7.0f) << i;
        EXPECT_EQ(p.customData[1][0][i], 0.0f) << i;
    }
    DestroyGameObjectTree(go);
}
