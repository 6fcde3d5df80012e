#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
EmissionModule RateOnly(float rate)
{
    EmissionModule m;
    m.rateOverTime.Reset(MinMaxCurveMode::Constant, rate);
    return m;
}

// Two states made with the same seed are identical, which lets a test keep one as the reference
// for the other.
EmissionState FreshState(uint32_t seed = 7)
{
    EmissionState s;
    s.Restart(seed);
    return s;
}

// How many generator steps a call took: the state is compared with copies stepped by hand.
int StepsTaken(const EmissionState& before, const EmissionState& after)
{
    // The walk is done on a copy, so neither argument changes. Zero means the generator was not
    // touched; -1 means that no match was found within 63 steps. All four words are compared,
    // since a single word could match by chance.
    RandomGenerator g = before.generator;
    for (int steps = 0; steps < 64; ++steps)
    {
        if (g.x == after.generator.x && g.y == after.generator.y && g.z == after.generator.z &&
            g.w == after.generator.w)
            return steps;
        g.Next();
    }
    return -1;
}

// The defaults describe a burst that fires once; the interval matters where cycles is not 1.
ParticleSystemEmissionBurst Burst(float time, int32_t lo, int32_t hi, int32_t cycles = 1, float interval = 0.01f)
{
    ParticleSystemEmissionBurst b;
    b.time = time;
    b.minCount = lo;
    b.maxCount = hi;
    b.cycleCount = cycles;
    b.repeatInterval = interval;
    return b;
}
} // namespace

TEST(EmissionModule, RateOverTimeCarriesTheFraction)
{
    EmissionModule m = RateOnly(8.0f);
    EmissionState s = FreshState();
    // The carry of 0.5 plus 8 per second for 0.25 s is 2.5: two particles are emitted and 0.5 is
    // carried on.
    s.carry = 0.5f;
    // A value that cannot be the result shows that the call overwrites it rather than adding to
    // it.
    uint64_t rate = 99;
    EXPECT_EQ(m.EmitOverTime(s, rate, 0.25f, 0.5f, 5.0f), 2u);
    EXPECT_EQ(rate, 2u);
    EXPECT_FLOAT_EQ(s.carry, 0.5f);
    // The fraction is one over the amount due in this step without the carry: 1 / (8 * 0.25) =
    // 0.5.
    EXPECT_FLOAT_EQ(s.stepFraction, 0.5f);

    // Rate 0: one generator step all the same, nothing due, stepFraction 1.
    EmissionModule none = RateOnly(0.0f);
    EmissionState before = FreshState();
    EmissionState after = before;
    EXPECT_EQ(none.EmitOverTime(after, rate, 0.0f, 1.0f, 5.0f), 0u);
    // The rate takes its random draw even for a constant curve, so the generator's position does
    // not depend on the rate's value.
    EXPECT_EQ(StepsTaken(before, after), 1);
    EXPECT_EQ(after.stepFraction, 1.0f);
}

TEST(EmissionModule, WrappedStepFiresBurstsAtBothEnds)
{
    // A start time later than the end time means that the step ran over the end of the 5 s cycle.
    // It must then cover both the tail up to 5.0 and the head from 0.0, ends included, so the
    // bursts at 5.0 and at 0.0 both count.
    EmissionModule m = RateOnly(10.0f);
    m.m_BurstCount = 2;
    m.bursts[0] = Burst(0.0f, 3, 3);
    m.bursts[1] = Burst(5.0f, 4, 4);
    EmissionState s = FreshState();
    s.carry = 0.5f; // 4.9 is not exact in float: 0.1 + 0.1 s give just under 2 particles
    uint64_t rate = 0;
    // 0.1 s at the end of the cycle and 0.1 s at its start: 2 particles of rate.
    EXPECT_EQ(m.EmitOverTime(s, rate, 4.9f, 0.1f, 5.0f), 2u + 3u + 4u);
    EXPECT_EQ(rate, 2u);
    // Without the wrap, neither burst is in (1, 2).
    EXPECT_EQ(m.EmitOverTime(s, rate, 1.0f, 2.0f, 5.0f), rate);
}

TEST(EmissionModule, RepeatingBurstsFireOncePerRepeatWithinTheirCycles)
{
    EmissionModule m = RateOnly(0.0f);
    m.m_BurstCount = 1;
    // Three cycles 0.5 s apart fire at 1.0, 1.5 and 2.0. The step from 2.1 to 2.6 passes 2.5,
    // which would be a fourth firing, and so yields nothing.
    m.bursts[0] = Burst(1.0f, 5, 5, 3, 0.5f);
    const struct
    {
        float from, to;
        uint32_t expected;
    } steps[] = {
        {0.9f, 1.1f, 5},
        {1.1f, 1.6f, 5},
        {1.6f, 2.1f, 5},
        {2.1f, 2.6f, 0},
        {2.6f, 4.0f, 0},
        // A step longer than the interval fires once.
        {1.1f, 2.1f, 5},
        {0.0f, 0.9f, 0},
    };
    for (const auto& k : steps)
    {
        // A new state for each row keeps the rows independent of their order.
        EmissionState s = FreshState();
        EXPECT_EQ(m.CountBursts(s, true, k.from, k.to), k.expected) << k.from << ".." << k.to;
    }
    // Without a limit it keeps firing; without repeats only the first firing counts.
    m.bursts[0].cycleCount = 0;
    // A cycle count of 0 means no limit, so the firing at 4.5 still counts. With the flag false
    // the firing at 1.5 is a repeat and is ignored.
    EmissionState s = FreshState();
    EXPECT_EQ(m.CountBursts(s, true, 4.1f, 4.6f), 5u);
    EXPECT_EQ(m.CountBursts(s, false, 1.1f, 1.6f), 0u);
}

TEST(EmissionModule, BurstCountsAndGeneratorSteps)
{
    EmissionModule m = RateOnly(0.0f);
    m.m_BurstCount = 1;
    // Both ends of the count are included. The seed is fixed, so 200 draws either reach all of 2,
    // 3, 4 and 5 on each run or never do.
    m.bursts[0] = Burst(0.0f, 2, 5);
    EmissionState s = FreshState(3);
    bool seen[6] = {};
    for (int i = 0; i < 200; ++i)
    {
        const uint32_t n = m.CountBursts(s, false, 0.0f, 1.0f);
        // These checks stop the test at once because n is used as an index into seen, which has
        // six entries.
        ASSERT_GE(n, 2u);
        ASSERT_LE(n, 5u);
        seen[n] = true;
    }
    EXPECT_TRUE(seen[2] && seen[3] && seen[4] && seen[5]);

    // minCount == maxCount still draws from [min, max + 1): one step.
    m.bursts[0] = Burst(0.0f, 5, 5);
    EmissionState before = FreshState();
    EmissionState after = before;
    EXPECT_EQ(m.CountBursts(after, false, 0.0f, 1.0f), 5u);
    EXPECT_EQ(StepsTaken(before, after), 1);

    // The integer draw: equal ends take no step; reversed ends count down.
    RandomGenerator g(11);
    const RandomGenerator start = g;
    EXPECT_EQ(RandomRangeInt(g, 4, 4), 4);
    EXPECT_EQ(g.w, start.w);
    // The copy has the same state as g and so yields the same raw output for the hand calculation.
    // The start is included and the end is not: raw % 3 takes 0, 1 or 2, giving 10, 9 or 8 but
    // never 7.
    RandomGenerator copy = g;
    EXPECT_EQ(RandomRangeInt(g, 10, 7), 10 - (int32_t)(copy.Next() % 3u));
}

TEST(EmissionModule, RateOverDistance)
{
    // The distance rate keeps its default of 0 here. Unlike the rate over time, a zero scalar
    // returns before the draw.
    EmissionModule m = RateOnly(0.0f);
    EmissionState before = FreshState();
    EmissionState after = before;
    // Scalar exactly 0: nothing, and the generator is untouched.
    EXPECT_EQ(m.EmitOverDistance(after, Vector3f(3, 0, 4), 0.0f, 1.0f, 5.0f), 0u);
    EXPECT_EQ(StepsTaken(before, after), 0);
    m.rateOverDistance.Reset(MinMaxCurveMode::Constant, 2.0f);
    // 2 per unit, 5 units/s for 0.5 s.
    EXPECT_EQ(m.EmitOverDistance(after, Vector3f(3, 0, 4), 0.0f, 0.5f, 5.0f), 5u);
    EXPECT_FLOAT_EQ(after.stepFraction, 0.2f);
    // A standing emitter: a step, nothing due, stepFraction 1.
    before = after;
    // The rate is still 2 here, so the draw is taken although no distance was covered.
    EXPECT_EQ(m.EmitOverDistance(after, Vector3f(0, 0, 0), 0.0f, 0.5f, 5.0f), 0u);
    EXPECT_EQ(StepsTaken(before, after), 1);
    EXPECT_EQ(after.stepFraction, 1.0f);
}

TEST(EmissionModule, ValidateClampsTheUsedSlots)
{
    EmissionModule m;
    m.rateOverTime.scalar = -3.0f;
    // NaN compares false with everything, so a clamp written with plain comparisons in the wrong
    // order would let it through; it must become 0.
    m.rateOverDistance.scalar = std::nanf("");
    m.m_BurstCount = 2;
    // Each field is out of range: the time is cut to the length of 5, the negative counts and
    // cycles become 0, and a zero interval is raised to 0.01.
    m.bursts[0] = Burst(9.0f, -4, -8, -2, 0.0f);
    // Here the minimum exceeds the maximum. The maximum is raised to 6, so the minimum is the end
    // that is kept.
    m.bursts[1] = Burst(-1.0f, 6, 2, 1, 0.5f);
    m.bursts[2] = Burst(-1.0f, -1, -1, -1, 0.0f);
    m.Validate(5.0f);
    EXPECT_EQ(m.rateOverTime.scalar, 0.0f);
    EXPECT_EQ(m.rateOverDistance.scalar, 0.0f);
    EXPECT_EQ(m.bursts[0].time, 5.0f);
    EXPECT_EQ(m.bursts[0].minCount, 0);
    EXPECT_EQ(m.bursts[0].maxCount, 0);
    EXPECT_EQ(m.bursts[0].cycleCount, 0);
    EXPECT_EQ(m.bursts[0].repeatInterval, 0.01f);
    EXPECT_EQ(m.bursts[1].time, 0.0f);
    EXPECT_EQ(m.bursts[1].maxCount, 6);
    EXPECT_EQ(m.bursts[2].minCount, -1) << "an unused slot is left alone";

    // A count from outside never reaches past the eight slots.
    m.m_BurstCount = 1000;
    m.Validate(5.0f);
    EmissionState s = FreshState();
    // The bound is loose: 30, the default count, for each of the eight slots, plus the 6 of slot
    // 1.
    EXPECT_LE(m.CountBursts(s, false, 0.0f, 6.0f), 8u * 30u + 6u);
    // Validate is not called after this line, so CountBursts itself has to cope with a negative
    // count.
    m.m_BurstCount = -5;
    EXPECT_EQ(m.CountBursts(s, false, 0.0f, 6.0f), 0u);
}

namespace
{
// The module is stored as a named field of an outer record, so that an old layout can be put in
// its place under the same name.
struct EmissionHolder
{
    EmissionModule module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "EmissionModule"); }
};

// Earlier layouts of the module: version 1/2 had one "rate" curve and "m_Type"; up to version 3
// four fixed bursts.
struct OldEmission
{
    int version = 2;
    // From the upgrade tests: 0 makes the old rate a rate over time, 1 a rate over distance.
    int32_t type = 0;
    MinMaxCurve rate;
    int32_t burstCount = 0;
    // Counts, maxima and times differ from slot to slot, so a swapped slot or field shows up in
    // the comparison.
    uint32_t cnt[4] = {1, 2, 3, 4};
    uint32_t cntmax[4] = {10, 20, 30, 40};
    float times[4] = {0.5f, 1.0f, 1.5f, 2.0f};
    // The type name is that of the real module; together with the field name in OldHolder it lets
    // the record load as an earlier version of it.
    static const char* GetTypeString() { return "EmissionModule"; }
    template <typename TF> void Transfer(TF& t)
    {
        // The version goes into the record ahead of the fields, and the loader picks its upgrades
        // by it.
        t.SetVersion(version);
        bool enabled = true;
        t.Transfer(enabled, "enabled");
        t.Align();
        t.Transfer(type, "m_Type");
        t.Transfer(rate, "rate");
        t.Transfer(burstCount, "m_BurstCount");
        t.Align();
        static const char* const kMin[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kMax[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
        static const char* const kTime[4] = {"time0", "time1", "time2", "time3"};
        for (int i = 0; i < 4; ++i)
        {
            // The fields are interleaved by slot (cnt0, cntmax0, time0, cnt1 and so on), each as a
            // separate named field instead of an array.
            t.Transfer(cnt[i], kMin[i]);
            t.Transfer(cntmax[i], kMax[i]);
            t.Transfer(times[i], kTime[i]);
        }
    }
};
struct OldHolder
{
    OldEmission module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "EmissionModule"); }
};

EmissionHolder LoadOldEmission(OldHolder& old)
{
    // Both the bytes and the tree come from the old layout. The read has to be the tolerant kind,
    // since the record's fields do not line up with those of the current module.
    const std::vector<uint8_t> bytes = WriteStoredRecord(old, "Holder");
    const TypeTree tree = StoredTypeTree(old, "Holder");
    EmissionHolder loaded;
    ReadStoredRecord(bytes, loaded, "Holder", StoredReadKind::Tolerant, &tree);
    // Validation runs after the upgrade, so the tests see clamped values; the stored times, at
    // most 2, lie within the 5 s length.
    loaded.module.Validate(5.0f);
    return loaded;
}
} // namespace

TEST(EmissionModuleStoredForm, RoundTripsTheUsedBurstsUnderEveryKind)
{
    EmissionHolder in;
    in.module.rateOverTime.Reset(MinMaxCurveMode::RandomBetweenConstants, 4.0f);
    in.module.rateOverTime.minScalar = 2.0f;
    in.module.m_BurstCount = 2;
    in.module.bursts[0] = Burst(0.5f, 3, 7, 0, 0.25f);
    in.module.bursts[1] = Burst(1.5f, 1, 2, 4, 1.0f);
    // The third burst is filled in but lies past the count of 2, so its nines must not come back.
    in.module.bursts[2] = Burst(3.0f, 9, 9, 9, 9.0f);
    const std::vector<uint8_t> bytes = WriteStoredRecord(in, "Holder");
    const TypeTree tree = StoredTypeTree(in, "Holder");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        EmissionHolder out;
        ReadStoredRecord(bytes, out, "Holder", kind, &tree);
        EXPECT_EQ(out.module.m_BurstCount, 2);
        EXPECT_EQ(out.module.rateOverTime.minScalar, 2.0f);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(out.module.bursts[i].time, in.module.bursts[i].time) << i;
            EXPECT_EQ(out.module.bursts[i].minCount, in.module.bursts[i].minCount) << i;
            EXPECT_EQ(out.module.bursts[i].maxCount, in.module.bursts[i].maxCount) << i;
            EXPECT_EQ(out.module.bursts[i].cycleCount, in.module.bursts[i].cycleCount) << i;
            EXPECT_EQ(out.module.bursts[i].repeatInterval, in.module.bursts[i].repeatInterval) << i;
        }
        // A new slot starts with a count of 30, so 30 here means that the slot was never written
        // to.
        EXPECT_EQ(out.module.bursts[2].minCount, 30) << "a slot past the count is not stored";
    }
}

TEST(EmissionModuleStoredForm, OutOfRangeBurstCountIsClampedWithAWarning)
{
    // Besides counts just outside the range, 1 << 30 would ask for an enormous array if it were
    // used before being clamped.
    const struct
    {
        int32_t stored, expected;
    } cases[] = {{9, 8}, {-3, 0}, {1 << 30, 8}};
    for (const auto& k : cases)
    {
        EmissionHolder in;
        in.module.m_BurstCount = 2;
        std::vector<uint8_t> bytes = WriteStoredRecord(in, "Holder");
        const TypeTree tree = StoredTypeTree(in, "Holder");
        // m_BurstCount sits right before the array: patch it in place.
        EmissionHolder probe;
        // The marker consists of four equal bytes, so the search works in either byte order.
        // Everything stored before the count is the same in both records, so the offset found in
        // this one also holds for bytes.
        probe.module.m_BurstCount = 0x7A7A7A7A;
        std::vector<uint8_t> marked = WriteStoredRecord(probe, "Holder");
        size_t at = 0;
        for (; at + 4 <= marked.size(); ++at)
            if (marked[at] == 0x7A && marked[at + 1] == 0x7A && marked[at + 2] == 0x7A && marked[at + 3] == 0x7A)
                break;
        // If the marker is not found, the loop ends with at + 4 past the size, and this stops the
        // test before the copy below writes to a wrong place.
        ASSERT_LT(at + 4, marked.size());
        std::memcpy(bytes.data() + at, &k.stored, 4);
        // The capture has to exist before the read, which is when the warning is logged.
        ConsoleCapture console;
        EmissionHolder out;
        ReadStoredRecord(bytes, out, "Holder", StoredReadKind::Tolerant, &tree);
        EXPECT_EQ(out.module.m_BurstCount, k.expected) << k.stored;
        // The message must show the count as stored, not the clamped one.
        EXPECT_TRUE(console.Contains("Particle system burst count " + std::to_string(k.stored) + " out of range"))
            << k.stored;
    }
}

TEST(EmissionModuleStoredForm, EarlierVersionsAreUpgraded)
{
    {
        OldHolder old;
        // For a distance emitter the old rate moves to rateOverDistance and the time rate becomes
        // 0. The two stored bursts are dropped.
        old.module.type = 1;
        old.module.rate.Reset(MinMaxCurveMode::Constant, 3.0f);
        old.module.burstCount = 2;
        const EmissionHolder s = LoadOldEmission(old);
        EXPECT_EQ(s.module.rateOverDistance.scalar, 3.0f);
        EXPECT_EQ(s.module.rateOverTime.scalar, 0.0f);
        EXPECT_EQ(s.module.m_BurstCount, 0);
    }
    {
        OldHolder old;
        old.module.type = 0;
        old.module.rate.Reset(MinMaxCurveMode::Constant, 6.0f);
        old.module.burstCount = 4;
        const EmissionHolder s = LoadOldEmission(old);
        EXPECT_EQ(s.module.rateOverTime.scalar, 6.0f);
        EXPECT_EQ(s.module.rateOverDistance.scalar, 0.0f);
        ASSERT_EQ(s.module.m_BurstCount, 4);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(s.module.bursts[i].minCount, (int32_t)old.module.cnt[i]) << i;
            EXPECT_EQ(s.module.bursts[i].maxCount, (int32_t)old.module.cntmax[i]) << i;
            EXPECT_EQ(s.module.bursts[i].time, old.module.times[i]) << i;
        }
    }
    {
        OldHolder old;
        // Version 1 had no separate maximum, so the upgrade sets each maximum to its minimum: slot
        // 2 becomes 3 and 3, although the record holds a cntmax2 of 30. Slots that were not stored
        // must agree as well.
        old.module.version = 1;
        old.module.burstCount = 4;
        const EmissionHolder s = LoadOldEmission(old);
        for (int i = 0; i < EmissionModule::kMaxBursts; ++i)
            EXPECT_EQ(s.module.bursts[i].maxCount, s.module.bursts[i].minCount) << i;
        EXPECT_EQ(s.module.bursts[2].minCount, 3);
    }
}
