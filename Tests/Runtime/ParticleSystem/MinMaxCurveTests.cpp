/*
 * Tests particle curves by evaluating them through their polynomial forms and comparing the
 * results with the key list's own values, numeric integration or hand-worked numbers. The helpers
 * at the top make keys and curves and compute the reference integrals. A test sets the keys first
 * and rebuilds afterwards, since the polynomials are made from the keys and the scalar. Curves too
 * complex for a form must be refused by it and still evaluate through the keys. Other tests cover
 * the random streams, root finding, float conversion and speed ranges that particle kernels use.
 */
#include "Runtime/Core/Math/Random.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <thread>
#include <vector>

namespace
{
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k;
    k.time = time;
    k.value = value;
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Replaces the keys and nothing else: a MinMaxCurve that owns the curve needs a Rebuild before its
// polynomials follow.
void SetKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.Assign(keys.begin(), keys.end());
}

std::vector<Keyframe> EvenKeys(int n, float first, float last)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < n; ++i)
        keys.push_back(Key(first + (last - first) * (float)i / (float)(n - 1), (float)(i % 3), 0.5f, -0.5f));
    return keys;
}

// The order matters: Reset sets the mode and scalar and puts in a default ramp, then the ramp's
// keys are replaced, and Rebuild derives the polynomials from the new keys.
MinMaxCurve CurveMode(std::initializer_list<Keyframe> keys, float scalar)
{
    MinMaxCurve c;
    c.Reset(MinMaxCurveMode::Curve, scalar);
    SetKeys(c.EnsureMaxCurve(), keys);
    c.Rebuild();
    return c;
}

// Simpson's rule over [0, t] of scalar * curve, and of its running integral.
double NumericIntegral(const AnimationCurve& curve, double scalar, double t, int steps = 2000)
{
    // steps has to be even, since Simpson's rule takes the intervals in pairs. A t of 0 makes h 0
    // and the result 0.
    const double h = t / steps;
    double sum = 0.0;
    for (int i = 0; i <= steps; ++i)
    {
        // Weights run 1, 4, 2, 4, ..., 2, 4, 1: odd points are the middles of the pairs, and inner
        // even points are shared by two pairs.
        const double w = (i == 0 || i == steps) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        AnimationCurve::Cache cache;
        sum += w * curve.Evaluate((float)(i * h), &cache);
    }
    return sum * h / 3.0 * scalar;
}

double NumericDoubleIntegral(const AnimationCurve& curve, double scalar, double t, int steps = 400)
{
    // Trapezoids over the running integral, which each trapezoid grows by one Simpson step over its
    // own width (halves of t / 800: finer than integrating from 0 again each time, and no curve
    // point is read twice but the shared ends).
    const double h = t / steps;
    auto at = [&curve](double x)
    {
        AnimationCurve::Cache cache;
        return static_cast<double>(curve.Evaluate(static_cast<float>(x), &cache));
    };
    double sum = 0.0, running = 0.0, previous = 0.0, left = at(0.0);
    for (int i = 1; i <= steps; ++i)
    {
        const double right = at(i * h);
        running += (left + 4.0 * at((i - 0.5) * h) + right) * h / 6.0;
        left = right;
        const double v = running * scalar;
        sum += 0.5 * (previous + v) * h;
        previous = v;
    }
    return sum;
}
} // namespace

TEST(MinMaxCurve, ResetModesAndEvaluationReadOnlyWhatTheModeUses)
{
    const float4 t(0.0f, 0.25f, 0.5f, 1.0f), r(0.0f, 0.5f, 1.0f, 0.25f);
    MinMaxCurve c;
    EXPECT_EQ(c.GetMode(), MinMaxCurveMode::Constant);
    EXPECT_EQ(c.scalar, 1.0f);
    EXPECT_EQ(c.maxCurve, nullptr);
    EXPECT_FALSE(c.IsPolynomialReady());

    c.Reset(MinMaxCurveMode::RandomBetweenConstants, 2.0f);
    c.minScalar = -2.0f;
    // The factor blends from minScalar to scalar: -2 + 4r gives -2, 0 and 2 for r = 0, 0.5 and 1.
    const float4 v3 = c.Evaluate4(t, r);
    EXPECT_EQ(v3.Lane(0), -2.0f);
    EXPECT_EQ(v3.Lane(1), 0.0f);
    EXPECT_EQ(v3.Lane(2), 2.0f);

    // The default ramp, times 3, through the two-segment form; mode 1 ignores r.
    c.Reset(MinMaxCurveMode::Curve, 3.0f);
    ASSERT_TRUE(c.IsPolynomialReady());
    // NaN spreads through arithmetic, so blending with r in this mode would turn the results into
    // NaN and fail the comparisons below.
    const float4 v1 = c.Evaluate4(t, float4(std::numeric_limits<float>::quiet_NaN()));
    for (int i = 0; i < 4; ++i)
    {
        AnimationCurve::Cache cache;
        EXPECT_NEAR(v1.Lane(i), 3.0f * c.maxCurve->curve.Evaluate(t.Lane(i), &cache), 1e-6f) << i;
    }

    c.Reset(MinMaxCurveMode::RandomBetweenCurves, 2.0f);
    ASSERT_NE(c.minCurve, nullptr);
    SetKeys(c.EnsureMinCurve(), {Key(0.0f, -1.0f), Key(1.0f, -1.0f)});
    c.Rebuild();
    const float4 v2 = c.Evaluate4(float4(0.5f), r);
    const float high = c.Evaluate4(float4(0.5f), float4(1.0f)).Lane(0);
    EXPECT_NEAR(v2.Lane(0), -2.0f, 1e-6f);
    EXPECT_NEAR(v2.Lane(2), high, 1e-6f);
    EXPECT_NEAR(v2.Lane(1), 0.5f * (-2.0f + high), 1e-6f);

    // Reset(Constant, 0) leaves existing curves flat at 0, and 1 for any other scalar.
    c.Reset(MinMaxCurveMode::Constant, 0.0f);
    EXPECT_EQ(c.maxCurve->curve.GetKeyCount(), 2);
    EXPECT_EQ(c.maxCurve->curve.GetKey(1).value, 0.0f);
    EXPECT_EQ(c.minCurve->curve.GetKey(0).value, 0.0f);
    EXPECT_EQ(c.Evaluate4(t, r).Lane(3), 0.0f);
    c.Reset(MinMaxCurveMode::Constant, -5.0f);
    EXPECT_EQ(c.maxCurve->curve.GetKey(0).value, 1.0f);
    EXPECT_FALSE(c.IsPolynomialReady());

    // A mode outside 0..3 set through the setter is Constant.
    EXPECT_TRUE(c.SetMode(7));
    EXPECT_EQ(c.GetMode(), MinMaxCurveMode::Constant);
    EXPECT_FALSE(c.SetMode(2));
}

TEST(MinMaxCurve, TwoSegmentFormFitAndSplit)
{
    // Keys at 0 and 1: segment 1 repeats segment 0 from splitTime 1; the ramp reaches ~0.01 past 1.
    MinMaxCurve ramp;
    ramp.Reset(MinMaxCurveMode::Curve, 1.0f);
    ASSERT_TRUE(ramp.IsPolynomialReady());
    EXPECT_EQ(ramp.maxCurve->polynomial.splitTime, 1.0f);
    EXPECT_EQ(0, memcmp(ramp.maxCurve->polynomial.segment[0], ramp.maxCurve->polynomial.segment[1], 16));
    EXPECT_NEAR(ramp.Evaluate(1.0f), 1.0f, 1e-6f);
    // Time is not clamped at 1. From the split on, the cubic is read at t - splitTime, so 1.01
    // reads the ramp at 0.01.
    EXPECT_NEAR(ramp.Evaluate(1.01f), 0.01f, 1e-3f);

    // The form takes at most three keys, the outer ones within 1e-4 of 0 and 1: 0.00005 passes,
    // while 0.001 and 0.9990 fail. A lone key passes even at 0.4, and so does an empty curve.
    const struct
    {
        std::vector<Keyframe> keys;
        bool fits;
    } cases[] = {
        {{Key(0.00005f, 1.0f), Key(0.99995f, 2.0f)}, true},
        {{Key(-0.00005f, 1.0f), Key(1.00005f, 2.0f)}, true},
        {{Key(0.0f, 1.0f), Key(0.9990f, 2.0f)}, false},
        {{Key(0.001f, 1.0f), Key(1.0f, 2.0f)}, false},
        {{Key(0.0f, 1.0f), Key(0.5f, 3.0f), Key(1.0f, 2.0f)}, true},
        {{Key(0.0f, 1.0f), Key(0.3f, 3.0f), Key(0.6f, 0.0f), Key(1.0f, 2.0f)}, false},
        {{Key(0.4f, 5.0f)}, true},
        {{}, true},
    };
    for (const auto& k : cases)
    {
        AnimationCurve curve;
        curve.Assign(k.keys.data(), k.keys.data() + k.keys.size());
        EXPECT_EQ(TwoSegmentPolynomialCurve::Fits(curve), k.fits) << k.keys.size();
        MinMaxCurve c;
        c.Reset(MinMaxCurveMode::Curve, 2.0f);
        c.EnsureMaxCurve().Assign(k.keys.data(), k.keys.data() + k.keys.size());
        c.Rebuild();
        EXPECT_EQ(c.IsPolynomialReady(), k.fits);
        // Either path gives the curve's value times the scalar inside [0, 1] (the form starts its
        // first segment at 0, not at a key up to 1e-4 away).
        for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f})
        {
            AnimationCurve::Cache cache;
            EXPECT_NEAR(c.Evaluate(t), 2.0f * curve.Evaluate(t, &cache), 1e-3f) << k.keys.size() << " at " << t;
        }
    }

    // Three keys split at the middle key; the form holds the scalar.
    MinMaxCurve three = CurveMode({Key(0.0f, 0.0f, 0, 1), Key(0.25f, 1.0f), Key(1.0f, 0.0f)}, 4.0f);
    ASSERT_TRUE(three.IsPolynomialReady());
    EXPECT_EQ(three.maxCurve->polynomial.splitTime, 0.25f);
    EXPECT_NEAR(three.Evaluate(0.25f), 4.0f, 1e-5f);

    // A keyless curve: 0 in the two-segment form, the scalar in the piecewise form.
    MinMaxCurve keyless = CurveMode({}, 3.0f);
    EXPECT_TRUE(keyless.IsPolynomialReady());
    EXPECT_EQ(keyless.Evaluate(0.5f), 0.0f);
    PiecewisePolynomialCurve piecewise;
    ASSERT_TRUE(piecewise.Build(keyless.maxCurve->curve, 3.0f));
    EXPECT_EQ(piecewise.Evaluate(0.5f), 3.0f);
}

TEST(MinMaxCurve, PiecewiseFormSegmentCountsAndEnds)
{
    // Keys make keys - 1 segments, plus a constant one for each end that stops short of 0 or 1,
    // and eight is the limit. So 7 keys on 0.1..0.9 give 6 + 2 = 8 and fit, while 8 keys give 7 +
    // 2 = 9 and don't. A single key makes one segment.
    const struct
    {
        int keys;
        float first, last;
        bool fits;
        int segments;
    } cases[] = {{9, 0.0f, 1.0f, true, 8},
                 {8, 0.1f, 0.9f, false, 9},
                 {7, 0.1f, 0.9f, true, 8},
                 {2, 0.0f, 1.0f, true, 1},
                 {1, 0.5f, 0.5f, true, 1}};
    for (const auto& k : cases)
    {
        // A single key is written out because EvenKeys would divide 0 by 0 for n = 1.
        const std::vector<Keyframe> keys =
            k.keys == 1 ? std::vector<Keyframe>{Key(0.5f, 2.0f)} : EvenKeys(k.keys, k.first, k.last);
        AnimationCurve curve;
        curve.Assign(keys.data(), keys.data() + keys.size());
        EXPECT_EQ(PiecewisePolynomialCurve::Fits(curve), k.fits) << k.keys;
        PiecewisePolynomialCurve p;
        EXPECT_EQ(p.Build(curve, 1.0f), k.fits) << k.keys;
        if (!k.fits)
            continue;
        EXPECT_EQ(p.segmentCount, k.segments);
        // The last end lies past 1, so a lookup at exactly t = 1 still falls inside the last
        // segment.
        EXPECT_EQ(p.segmentEndTimes[p.segmentCount - 1], 1.01f);
        // Outside the keys the form holds the end values.
        EXPECT_NEAR(p.Evaluate(0.0f), keys.front().value, 1e-5f);
        EXPECT_NEAR(p.Evaluate(1.0f), keys.back().value, 1e-5f);
    }

    MinMaxCurve tooMany;
    tooMany.Reset(MinMaxCurveMode::Curve, 1.0f);
    const std::vector<Keyframe> ten = EvenKeys(10, 0.0f, 1.0f);
    tooMany.EnsureMaxCurve().Assign(ten.data(), ten.data() + ten.size());
    tooMany.Rebuild();
    EXPECT_FALSE(tooMany.FitsPiecewisePolynomials());
    MinMaxPiecewisePolynomials pair;
    EXPECT_FALSE(pair.Build(tooMany));
    // The integral range of such a curve is still bounded (by its values and 0).
    const auto range = tooMany.FindIntegralRange();
    // An integral starts at 0 at time 0, so a correct range has to take in 0 from both sides.
    EXPECT_LE(range.first, 0.0f);
    EXPECT_GE(range.second, 0.0f);
    EXPECT_TRUE(std::isfinite(range.second));
}

TEST(MinMaxCurve, IntegralsOfRandomCurvesMatchNumericIntegration)
{
    RandomGenerator rng(1234);
    int twoSegment = 0, piecewise = 0;
    for (int n = 0; n < 100; ++n)
    {
        // Two to seven keys, so even with the lead-in segment a curve needs at most 7 of the 8
        // segments and Build has to succeed.
        const int keyCount = 2 + (int)(rng.Next() % 6);
        std::vector<Keyframe> keys;
        for (int i = 0; i < keyCount; ++i)
        {
            float time = (float)i / (float)(keyCount - 1);
            // Only inner keys move, by at most 0.02. The closest spacing is 1/6, so the keys stay
            // in time order, even beside a first key moved to 0.1.
            if (n % 4 == 3 && i > 0 && i + 1 < keyCount)
                time += 0.02f * rng.RangeFloat(-1.0f, 1.0f);
            keys.push_back(
                Key(time, rng.RangeFloat(-2.0f, 2.0f), rng.RangeFloat(-3.0f, 3.0f), rng.RangeFloat(-3.0f, 3.0f)));
        }
        if (n % 5 == 4)
            keys.front().time = 0.1f; // a constant lead-in segment (piecewise only)
        const float scalar = rng.RangeFloat(0.5f, 2.0f);
        MinMaxCurve c;
        c.Reset(MinMaxCurveMode::Curve, scalar);
        c.EnsureMaxCurve().Assign(keys.data(), keys.data() + keys.size());
        c.Rebuild();
        const AnimationCurve& curve = c.maxCurve->curve;
        const float times[4] = {0.13f, 0.5f, 0.77f, 1.0f};

        MinMaxPiecewisePolynomials integral, twice;
        ASSERT_TRUE(integral.Build(c));
        // Copied before either call, because Integrate and DoubleIntegrate change the object they
        // are called on and each needs the plain polynomials to start from.
        twice = integral;
        integral.Integrate();
        twice.DoubleIntegrate();
        ++piecewise;
        const float4 i4 = integral.max.EvaluateIntegral4(float4::Load(times));
        const float4 d4 = twice.max.EvaluateDoubleIntegral4(float4::Load(times));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(i4.Lane(i), NumericIntegral(curve, scalar, times[i]), 1e-4) << n << " t " << times[i];
            EXPECT_NEAR(d4.Lane(i), NumericDoubleIntegral(curve, scalar, times[i]), 1e-4) << n << " t " << times[i];
        }
        if (c.IsPolynomialReady())
        {
            ++twoSegment;
            MinMaxTwoSegmentPolynomials one, two;
            one.Load(c);
            two = one;
            one.Integrate();
            two.DoubleIntegrate();
            for (float t : times)
            {
                EXPECT_NEAR(one.max.IntegralAt(t), NumericIntegral(curve, scalar, t), 1e-4) << n;
                EXPECT_NEAR(two.max.DoubleIntegralAt(t), NumericDoubleIntegral(curve, scalar, t), 1e-4) << n;
            }
        }
    }
    // Without this count, the test would still pass if no curve ever took the two-segment branch.
    EXPECT_GT(twoSegment, 10);
    EXPECT_EQ(piecewise, 100);
}

TEST(MinMaxCurve, RangeQueries)
{
    // Value range of a curve with an interior maximum: found at the stationary point.
    MinMaxCurve bump = CurveMode({Key(0.0f, 0.0f, 0.0f, 4.0f), Key(1.0f, 0.0f, -4.0f, 0.0f)}, 2.0f);
    // Both keys have value 0, so a range taken from the keys alone would be 0..0. The peak at t =
    // 0.5 comes from the slopes 4 and -4.
    const auto v = bump.FindValueRange();
    EXPECT_NEAR(v.first, 0.0f, 1e-5f);
    EXPECT_NEAR(v.second, 2.0f * 1.0f, 1e-4f); // 4t(1 - t) peaks at 1
    // Integral of 8t(1 - t): 4t^2 - 8t^3/3, from 0 to 4/3 at t = 1.
    const auto i = bump.FindIntegralRange();
    EXPECT_NEAR(i.first, 0.0f, 1e-5f);
    EXPECT_NEAR(i.second, 4.0f / 3.0f, 1e-4f);
    const auto d = bump.FindDoubleIntegralRange();
    EXPECT_NEAR(d.second, 4.0f / 3.0f - 2.0f / 3.0f, 1e-4f); // 4/3 t^3 - 2/3 t^4 at 1

    // A constant c has the double integral c * t * t / 2, so its extreme over the life is c / 2:
    // -3 gives -1.5. For a single constant both ranges also take in 0.
    const struct
    {
        MinMaxCurveMode mode;
        float minScalar, scalar;
        std::pair<float, float> value, twice;
    } constants[] = {
        {MinMaxCurveMode::Constant, 0.0f, -3.0f, {-3.0f, 0.0f}, {-1.5f, 0.0f}},
        {MinMaxCurveMode::Constant, 0.0f, 3.0f, {0.0f, 3.0f}, {0.0f, 1.5f}},
        {MinMaxCurveMode::RandomBetweenConstants, 4.0f, -1.0f, {-1.0f, 4.0f}, {2.0f, -0.5f}},
    };
    for (const auto& k : constants)
    {
        MinMaxCurve c;
        c.Reset(k.mode, k.scalar);
        c.minScalar = k.minScalar;
        EXPECT_EQ(c.FindValueRange(), k.value);
        EXPECT_EQ(c.FindDoubleIntegralRange(), k.twice);
    }

    // A falling line, integrated without the two-segment form (first key off 0).
    MinMaxCurve falling = CurveMode({Key(0.2f, 1.0f, -2.0f, -2.0f), Key(1.0f, -0.6f, -2.0f, -2.0f)}, 1.0f);
    ASSERT_FALSE(falling.IsPolynomialReady());
    const auto fi = falling.FindIntegralRange();
    // 0.2 of constant 1, then 1 - 2(t - 0.2): zero at t = 0.7; integral peaks there.
    EXPECT_NEAR(fi.second, 0.2f + 0.25f, 1e-4f);
    // Past t = 0.7 the integral drops by 0.3 * 0.6 / 2 = 0.09 to 0.36, still above 0, so the least
    // value is the one at the start.
    EXPECT_NEAR(fi.first, 0.0f, 1e-5f);
}

TEST(MinMaxCurve, CubicRoots)
{
    // Leading zeros lower the degree, so the solver has to handle a quadratic, a line and a bare
    // constant without dividing by a. The last row has two complex roots, which are not reported.
    const struct
    {
        float a, b, c, d;
        std::vector<float> roots;
    } cases[] = {
        {1.0f, -6.0f, 11.0f, -6.0f, {1.0f, 2.0f, 3.0f}}, // (t-1)(t-2)(t-3)
        {0.0f, 1.0f, -3.0f, 2.0f, {1.0f, 2.0f}},         // quadratic
        {0.0f, 0.0f, 2.0f, -1.0f, {0.5f}},               // linear
        {0.0f, 0.0f, 0.0f, 1.0f, {}},                    // none
        {1.0f, 0.0f, 1.0f, 0.0f, {0.0f}},                // t(t^2 + 1)
    };
    for (const auto& k : cases)
    {
        float roots[3];
        const int n = SolveCubicRoots(k.a, k.b, k.c, k.d, roots);
        ASSERT_EQ(n, (int)k.roots.size()) << k.a << " " << k.b;
        for (float expected : k.roots)
        {
            bool found = false;
            for (int i = 0; i < n; ++i)
                found = found || std::fabs(roots[i] - expected) < 1e-4f;
            EXPECT_TRUE(found) << expected;
        }
    }
}

TEST(ParticleRandom, StreamsSeedsAndUnitFloats)
{
    // Only the low 23 bits count, so 0xff7fffff gives the same result as 0x7fffff, and the largest
    // pattern gives exactly 1: the range includes both ends.
    EXPECT_EQ(RandomGenerator::ToFloat(0x7fffffu), 1.0f);
    EXPECT_EQ(RandomGenerator::ToFloat(0xff7fffffu), 1.0f);
    EXPECT_EQ(RandomGenerator::ToFloat(0), 0.0f);
    uint32_t bits;
    const float unit = RandomGenerator::ToFloat(1);
    memcpy(&bits, &unit, 4);
    // The bits of 2^-23 are 0x34000000; one step more fits a divisor of 2^23 - 1 = 8388607, which
    // is what brings the top value to 1.
    EXPECT_EQ(bits, 0x34000001u);

    RandomGenerator4 g;
    g.Seed(0);
    EXPECT_EQ(g.x[0], 0u);
    EXPECT_EQ(g.y[0], 1u);
    EXPECT_EQ(g.z[0], 0x6C078966u);
    EXPECT_EQ(g.w[0], 0x714ACB3Fu);
    g.Seed(1000);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g.x[i], 1000u + 367u * (uint32_t)i);
        // Closed forms of the seeding.
        EXPECT_EQ(g.z[i], 88293849u * g.x[i] + 1812433254u);
        // Seeding repeats s -> 1812433253 s + 1, wrapping at 32 bits. From x = 0 that gives 1,
        // then 1812433254; the constant here is 88293849 + 1812433254 = 1900727103.
        EXPECT_EQ(g.w[i], 1790253981u * g.x[i] + 1900727103u);
    }
    // A constructed generator has every lane in the seed-0 state.
    const RandomGenerator4 fresh;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fresh.w[i], 0x714ACB3Fu);

    // Each lane steps as the scalar generator does, from seed + offset.
    const uint32_t seeds[4] = {7u, 0xffffffffu, 123456u, 7u};
    const uint32_t offset = 0x591BC05Cu;
    RandomGenerator4 s;
    s.SeedFromParticles(seeds, offset);
    uint32_t out[4];
    for (int step = 0; step < 3; ++step)
    {
        s.Next(out);
        for (int i = 0; i < 4; ++i)
        {
            RandomGenerator one(seeds[i] + offset);
            uint32_t expected = 0;
            for (int k = 0; k <= step; ++k)
                expected = one.Next();
            EXPECT_EQ(out[i], expected) << "lane " << i << " step " << step;
        }
    }
    // A particle's factor is the same on every call; equal seeds give equal factors.
    float a[4], b[4];
    ParticleRandomFloats(seeds, offset, a);
    ParticleRandomFloats(seeds, offset, b);
    EXPECT_EQ(0, memcmp(a, b, sizeof a));
    EXPECT_EQ(a[0], a[3]);
    EXPECT_NE(a[0], a[1]);
}

TEST(MinMaxCurve, SaturatingConversionAndSpeedRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN becomes 0, values out of range stick at the nearest int limit, and fractions are cut
    // towards zero, so -2.9 gives -2. 2147483520 is the largest float below 2^31 and has to come
    // through unchanged.
    const struct
    {
        float in;
        int32_t out;
    } cases[] = {{nan, 0},  {inf, 2147483647}, {-inf, -2147483647 - 1},    {3e9f, 2147483647}, {-3e9f, -2147483647 - 1},
                 {2.9f, 2}, {-2.9f, -2},       {2147483520.0f, 2147483520}};
    for (const auto& k : cases)
    {
        EXPECT_EQ(SaturatingFloatToInt(k.in), k.out) << k.in;
        const int4 lanes = SaturatingFloatToInt(float4(k.in, 0.0f, k.in, 1.5f));
        EXPECT_EQ(lanes.Lane(0), k.out) << k.in;
        EXPECT_EQ(lanes.Lane(2), k.out) << k.in;
        EXPECT_EQ(lanes.Lane(3), 1);
    }

    // For (2, 4) the scale is 1 / (4 - 2) = 0.5 and the offset -2 * 0.5 = -1, which maps the range
    // to 0..1. An empty, reversed or non-finite range, or one whose width overflows as 6e38 does,
    // gives (0, 0), which sends finite speeds to 0.
    const struct
    {
        Vector2f range;
        std::pair<float, float> scaleOffset;
    } ranges[] = {
        {Vector2f(0.0f, 10.0f), {0.1f, 0.0f}},   {Vector2f(2.0f, 4.0f), {0.5f, -1.0f}},
        {Vector2f(5.0f, 5.0f), {0.0f, 0.0f}},    {Vector2f(6.0f, 5.0f), {0.0f, 0.0f}},
        {Vector2f(-3e38f, 3e38f), {0.0f, 0.0f}}, {Vector2f(nan, 1.0f), {0.0f, 0.0f}},
        {Vector2f(0.0f, inf), {0.0f, 0.0f}},
    };
    for (const auto& k : ranges)
    {
        const auto so = RangeToScaleOffset(k.range);
        EXPECT_FLOAT_EQ(so.first, k.scaleOffset.first) << k.range.x << " " << k.range.y;
        EXPECT_FLOAT_EQ(so.second, k.scaleOffset.second) << k.range.x << " " << k.range.y;
    }
}

// The key-list path gives each call its own segment cache: jobs may evaluate one curve at once.
TEST(MinMaxCurve, FallbackEvaluationFromManyThreadsWritesNothingShared)
{
    MinMaxCurve c = CurveMode({Key(0.0f, 0.0f, 0, 1), Key(0.3f, 1.0f), Key(0.6f, -1.0f), Key(1.0f, 0.5f)}, 2.0f);
    ASSERT_FALSE(c.IsPolynomialReady());
    std::vector<float> expected(64);
    for (int i = 0; i < 64; ++i)
        expected[i] = c.Evaluate((float)i / 63.0f);
    const AnimationCurve::Cache before = c.maxCurve->curve.m_Cache;
    std::vector<std::thread> threads;
    // One counter per thread, so the workers write to separate elements and need no lock.
    std::vector<int> mismatches(4, 0);
    for (int w = 0; w < 4; ++w)
        threads.emplace_back(
            [&, w]
            {
                for (int round = 0; round < 2000; ++round)
                {
                    // i stays at or below 60, so i + 3 reaches at most 63, the last expected
                    // value.
                    const int i = (round * 7 + w * 13) % 61;
                    const float4 t((float)i / 63.0f, (float)(i + 1) / 63.0f, (float)(i + 2) / 63.0f,
                                   (float)(i + 3) / 63.0f);
                    const float4 v = c.Evaluate4(t, float4(0.0f));
                    for (int k = 0; k < 4; ++k)
                        mismatches[w] += v.Lane(k) != expected[i + k];
                }
            });
    // The threads use c, expected and mismatches by reference, so they have to end before the
    // counts are read or those locals go away.
    for (auto& t : threads)
        t.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
    EXPECT_EQ(c.maxCurve->curve.m_Cache.index, before.index);
    EXPECT_EQ(c.maxCurve->curve.m_Cache.time, before.time);
}

TEST(MinMaxCurve, CopiesOwnTheirCurves)
{
    MinMaxCurve a;
    a.Reset(MinMaxCurveMode::RandomBetweenCurves, 2.0f);
    MinMaxCurve b(a);
    ASSERT_NE(b.maxCurve, a.maxCurve);
    SetKeys(b.EnsureMaxCurve(), {Key(0.0f, 5.0f), Key(1.0f, 5.0f)});
    b.Rebuild();
    // r = 1 reads the upper curve: still the default ramp here, 2 * 0.5 = 1, although b's curve
    // was replaced by a flat 5.
    EXPECT_NEAR(a.Evaluate(0.5f, 1.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(b.Evaluate(0.5f, 1.0f), 10.0f, 1e-5f);
    a = b;
    EXPECT_NEAR(a.Evaluate(0.5f, 1.0f), 10.0f, 1e-5f);
    // Self-assignment has to leave the curves alive: freeing them before copying would lose the
    // source.
    a = a;
    EXPECT_NEAR(a.Evaluate(0.5f, 1.0f), 10.0f, 1e-5f);
}
