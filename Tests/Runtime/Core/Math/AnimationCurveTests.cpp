/*
 * Checks keyframe curves of floats, vectors and quaternions, from evaluation and wrapping to key
 * editing, cutting and smoothing. Most tests build the same four-key curve and compare results
 * with hand-worked numbers or with EvaluateUncached on a second curve, so that state left in the
 * first curve's cache cannot hide an error. Evaluate fills m_Cache as it goes, which makes the
 * order of calls within a test matter: several checks read the cache straight after an evaluation
 * or an edit.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// Plays three parts below: the bounds of an empty time range, the cache time that marks an
// unfilled cache, and an outgoing slope that makes a segment a step.
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Keys at 1, 2, 3, 5 with mixed slopes.
AnimationCurve MakeCurve()
{
    AnimationCurve c;
    // The wrap tests rely on these numbers: the curve starts at 0, ends at 4, and spans 5 - 1 = 4
    // time units, which is the repeat period.
    const Keyframe keys[] = {Key(1, 0, 0, 1), Key(2, 2, -1, -1), Key(3, 1, 0.5f, 0.5f), Key(5, 4, 2, 0)};
    c.Assign(keys, keys + 4);
    return c;
}
} // namespace

// The sizes leave no room for padding: one float of time plus value, inSlope and outSlope, so 4 +
// 3 * 4 = 16, 4 + 3 * 12 = 40 and 4 + 3 * 16 = 52.
static_assert(sizeof(KeyframeTpl<float>) == 16);
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40);
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52);

TEST(AnimationCurve, EmptyAndOneKeyCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamped(1.0f), 0.0f);
    // The range of an empty curve is inverted, first above second, so no time lies inside it.
    EXPECT_EQ(empty.GetTimeRange().first, kInf);
    EXPECT_EQ(empty.GetTimeRange().second, -kInf);

    AnimationCurve one;
    one.AddKey(Key(2, 7));
    for (float t : {-100.0f, 2.0f, 3.0f, 1e6f})
    {
        EXPECT_EQ(one.Evaluate(t), 7.0f);
        EXPECT_EQ(one.EvaluateClamped(t), 7.0f);
        EXPECT_EQ(one.EvaluateUncached(t), 7.0f);
    }
}

TEST(AnimationCurve, CachedUncachedAndClampedAgreeInside)
{
    AnimationCurve c = MakeCurve();
    // Only EvaluateUncached is called on this copy, so its answers do not depend on the order of
    // the times asked for.
    AnimationCurve reference = MakeCurve();
    // A step of 1/16 is exact in binary, so the loop lands on every key, including the last one at
    // 5.
    for (float t = 1.0f; t <= 5.0f; t += 0.0625f)
    {
        const float cached = c.Evaluate(t);
        EXPECT_NEAR(cached, reference.EvaluateUncached(t), 1e-4f) << t;
        EXPECT_NEAR(c.EvaluateClamped(t), cached, 1e-5f) << t;
    }
    // Backwards and jumping around uses the same answers.
    for (float t : {4.5f, 1.25f, 3.0f, 2.999f, 1.0f})
        EXPECT_NEAR(c.Evaluate(t), reference.EvaluateUncached(t), 1e-4f) << t;
    EXPECT_FLOAT_EQ(c.Evaluate(2.0f), 2.0f);
}

TEST(AnimationCurve, WrapModesAtAndBeyondTheEnds)
{
    AnimationCurve c = MakeCurve();
    c.SetPostInfinityInternal(kCurveWrapClamp);
    EXPECT_EQ(c.Evaluate(5.0f), 4.0f);
    EXPECT_EQ(c.Evaluate(50.0f), 4.0f);
    c.SetPostInfinityInternal(kCurveWrapRepeat);
    EXPECT_EQ(c.Evaluate(5.0f), 0.0f); // the value at the first key
    AnimationCurve reference = MakeCurve();
    // The expected time removes whole periods of 4 counted from the first key: 6.25 gives
    // floor(5.25 / 4) = 1 and so 2.25, while 9 gives exactly 2 periods and so 1.
    for (float t : {5.5f, 6.25f, 9.0f, 13.75f})
        EXPECT_NEAR(c.Evaluate(t), reference.Evaluate(t - 4.0f * std::floor((t - 1.0f) / 4.0f)), 1e-4f) << t;

    // Ping-pong (scripting mode 4) mirrors at the end.
    c.SetPostWrapMode(4);
    EXPECT_EQ(c.GetPostInfinityInternal(), kCurveWrapPingPong);
    // 6 lies 1 past the end at 5, so it mirrors to 4. Before the start, 0.5 mirrors about 1 to 1.5
    // in the same way.
    EXPECT_NEAR(c.Evaluate(6.0f), reference.Evaluate(4.0f), 1e-4f);
    c.SetPreWrapMode(4);
    EXPECT_NEAR(c.Evaluate(0.5f), reference.Evaluate(1.5f), 1e-4f);

    // Scripting mode 0 stores 3, which evaluates like repeat without filling the cache.
    c.SetPostWrapMode(0);
    EXPECT_EQ(c.GetPostInfinityInternal(), kCurveWrapRepeatUncached);
    EXPECT_NEAR(c.Evaluate(6.25f), reference.Evaluate(2.25f), 1e-4f);
    // Must follow the Evaluate above: it shows that the wrapped evaluation left the cache
    // unfilled.
    EXPECT_EQ(c.m_Cache.time, kInf);

    // Repeat before the start.
    c.SetPreInfinityInternal(kCurveWrapRepeat);
    // One period is added before the start: -0.5 + 4 = 3.5.
    EXPECT_NEAR(c.Evaluate(-0.5f), reference.Evaluate(3.5f), 1e-4f);

    // Each row is a scripting mode and the stored mode it becomes. Modes outside the known ones,
    // here 5 and 99, give 2.
    const int table[][2] = {{0, 3}, {1, 2}, {2, 1}, {3, 2}, {4, 0}, {5, 2}, {99, 2}};
    for (const auto& row : table)
        EXPECT_EQ(AnimationCurve::ConvertScriptingWrapMode(row[0]), row[1]);
}

TEST(AnimationCurve, ClampedPreInfinityCachesAThousandUnits)
{
    AnimationCurve c = MakeCurve();
    EXPECT_EQ(c.Evaluate(0.0f), 0.0f);
    // The cached constant stretch starts 1000 before the time asked for and ends at the first key:
    // 0 - 1000 here, and -1500 - 1000 = -2500 further down.
    EXPECT_EQ(c.m_Cache.time, -1000.0f);
    EXPECT_EQ(c.m_Cache.timeEnd, 1.0f);
    EXPECT_EQ(c.Evaluate(-999.0f), 0.0f); // served from the cache
    // An unchanged start proves the cache was reused, since a refill at -999 would have moved it
    // to -1999.
    EXPECT_EQ(c.m_Cache.time, -1000.0f);
    EXPECT_EQ(c.Evaluate(-1500.0f), 0.0f); // below the cached range: recomputed
    EXPECT_EQ(c.m_Cache.time, -2500.0f);
}

TEST(AnimationCurve, CloseKeysAndSteps)
{
    AnimationCurve close;
    close.AddKey(Key(0.0f, 0.0f));
    // With the true gap of 0.00005 the sample below would sit at s = 0.5 and give 0.5, so the
    // expected value tells the two apart.
    close.AddKey(Key(0.00005f, 1.0f));
    // Evaluated as if the keys were 0.0001 apart: s = 0.25 gives 3s^2 - 2s^3.
    EXPECT_NEAR(close.Evaluate(0.000025f), 0.15625f, 1e-4f);

    AnimationCurve stepped;
    // An outgoing slope of +infinity holds the left key's value until the next key's time is
    // reached.
    stepped.AddKey(Key(0, 1, 0, kInf));
    stepped.AddKey(Key(1, 5));
    EXPECT_EQ(stepped.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(stepped.EvaluateUncached(0.5f), 1.0f);
    EXPECT_EQ(stepped.Evaluate(1.0f), 5.0f);

    AnimationCurve negative;
    negative.AddKey(Key(0, 1, 0, -kInf));
    negative.AddKey(Key(1, 5));
    EXPECT_NE(negative.Evaluate(0.5f), 1.0f); // -infinity does not step
}

TEST(AnimationCurve, KeyEditing)
{
    AnimationCurve c = MakeCurve();
    // A key at an existing time is refused with -1, and the key already there keeps its value.
    EXPECT_EQ(c.AddKey(Key(2, 100)), -1);
    EXPECT_EQ(c.GetKeyCount(), 4);
    EXPECT_EQ(c.GetKey(1).value, 2.0f);
    // Fills the cache first, so that the check after the next AddKey can show it being reset.
    c.Evaluate(1.5f);
    EXPECT_EQ(c.AddKey(Key(4, 10)), 3);
    EXPECT_EQ(c.m_Cache.time, kInf); // caches invalidated
    EXPECT_EQ(c.AddKey(Key(0, 10)), 0);
    // The end index is exclusive: the times are 0, 1, 2, 3, 4, 5 and only 0 and 1 go.
    c.EraseKeys(0, 2);
    EXPECT_EQ(c.GetKey(0).time, 2.0f);

    // Assign drops keys whose time or value is not finite, so the key at time 3 moves up to index
    // 1.
    Keyframe keys[] = {Key(0, 1), Key(1, NAN), Key(kInf, 2), Key(3, 3)};
    c.Assign(keys, keys + 4);
    ASSERT_EQ(c.GetKeyCount(), 2);
    EXPECT_EQ(c.GetKey(1).time, 3.0f);

    AnimationCurveVec3 v;
    // One infinite component is enough to drop the whole vector key.
    KeyframeTpl<Vector3f> vk(1, Vector3f(1, INFINITY, 0));
    v.Assign(&vk, &vk + 1);
    EXPECT_EQ(v.GetKeyCount(), 0);
}

TEST(AnimationCurve, SearchHelpers)
{
    AnimationCurve c = MakeCurve(); // 1, 2, 3, 5
    EXPECT_EQ(c.FindInteriorSegment(1.0f), -1);
    EXPECT_EQ(c.FindInteriorSegment(5.0f), -1);
    EXPECT_EQ(c.FindInteriorSegment(1.5f), 0);
    // A time on an inner key belongs to the segment that ends there. FindSegmentKeys below chooses
    // the segment that starts there, so 3 gives keys 2 and 3.
    EXPECT_EQ(c.FindInteriorSegment(3.0f), 1);
    EXPECT_EQ(c.FindInteriorSegment(4.0f), 2);

    EXPECT_EQ(c.NearestKeyIndex(0.0f), 0);
    EXPECT_EQ(c.NearestKeyIndex(1.5f), 0); // tie goes to the key before
    EXPECT_EQ(c.NearestKeyIndex(1.6f), 1);
    EXPECT_EQ(c.NearestKeyIndex(4.5f), 3);
    EXPECT_EQ(c.NearestKeyIndex(9.0f), 3);

    struct Case
    {
        int hint;
        float t;
        int left, right;
    };
    // The hint may speed up the search but must not change the answer, even when it is out of
    // range (-1, 77). Past the end, both indices name the last key.
    const Case cases[] = {{0, 1.5f, 0, 1}, {0, 4.0f, 2, 3}, {3, 1.5f, 0, 1},  {1, 2.0f, 1, 2},
                          {0, 6.0f, 3, 3}, {2, 3.0f, 2, 3}, {-1, 2.5f, 1, 2}, {77, 2.5f, 1, 2}};
    for (const Case& k : cases)
    {
        AnimationCurve::Cache cache;
        cache.index = k.hint;
        const auto seg = c.FindSegmentKeys(cache, k.t);
        EXPECT_EQ(seg.first, k.left) << k.hint << " " << k.t;
        EXPECT_EQ(seg.second, k.right) << k.hint << " " << k.t;
    }
}

TEST(AnimationCurve, InterpolatedKey)
{
    // Both slopes equal the secant (2 - 0) / (2 - 0) = 1, so the segment is a straight line with
    // value 1 and slope 1 at its middle.
    const Keyframe k0 = Key(0, 0, 0, 1), k1 = Key(2, 2, 1, 0);
    const Keyframe mid = AnimationCurve::InterpolatedKey(k0, k1, 1.0f);
    AnimationCurve c;
    c.AddKey(k0);
    c.AddKey(k1);
    EXPECT_EQ(mid.time, 1.0f);
    EXPECT_NEAR(mid.value, c.EvaluateUncached(1.0f), 1e-6f);
    const float h = 1e-3f;
    // Dividing by 2h = 0.002 magnifies rounding errors 500 times, hence the wider tolerance.
    EXPECT_NEAR(mid.outSlope, (c.EvaluateUncached(1.0f + h) - c.EvaluateUncached(1.0f - h)) / (2 * h), 1e-2f);
    EXPECT_EQ(mid.inSlope, mid.outSlope);

    // Outside the two keys the asked time is kept, but the value comes from the end key and the
    // slope is flat.
    const Keyframe outside = AnimationCurve::InterpolatedKey(k0, k1, 5.0f);
    EXPECT_EQ(outside.time, 5.0f);
    EXPECT_EQ(outside.value, 2.0f);
    EXPECT_EQ(outside.inSlope, 0.0f);

    const Keyframe stepped = AnimationCurve::InterpolatedKey(Key(0, 3, 0, kInf), k1, 1.0f);
    EXPECT_EQ(stepped.value, 3.0f);
    // The new key keeps the infinite slope, so the part after a split still steps.
    EXPECT_EQ(stepped.outSlope, kInf);

    AnimationCurveQuat::Key q0(0, Quaternionf(0, 0, 0, 1)), q1(1, Quaternionf(0, 1, 0, 0));
    q0.outSlope.y = kInf;
    const AnimationCurveQuat::Key qm = AnimationCurveQuat::InterpolatedKey(q0, q1, 0.5f);
    EXPECT_EQ(qm.value, q0.value); // one stepped component holds the whole quaternion
}

TEST(AnimationCurve, CutRange)
{
    AnimationCurve c = MakeCurve(); // 1, 2, 3, 5
    AnimationCurve cut;
    // Times shift by the asked begin even though the first key comes later. The end falls inside a
    // segment, so a key is interpolated there, at 2.5 - 0.5 = 2.
    ASSERT_TRUE(c.CutRange(cut, 0.5f, 2.5f));
    ASSERT_EQ(cut.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(cut.GetKey(0).time, 0.5f); // first - begin
    EXPECT_FLOAT_EQ(cut.GetKey(1).time, 1.5f);
    EXPECT_FLOAT_EQ(cut.GetKey(2).time, 2.0f);
    EXPECT_NEAR(cut.GetKey(2).value, MakeCurve().EvaluateUncached(2.5f), 1e-5f);
    for (float t = 0.5f; t <= 2.0f; t += 0.125f)
        EXPECT_NEAR(cut.EvaluateUncached(t), MakeCurve().EvaluateUncached(t + 0.5f), 1e-3f) << t;

    // Here the begin falls inside a segment, so an interpolated key lands at 0. The old contents
    // of cut are replaced.
    ASSERT_TRUE(c.CutRange(cut, 2.2f, 4.0f));
    EXPECT_FLOAT_EQ(cut.GetKey(0).time, 0.0f);
    // Written as the subtraction because its float result is not the float nearest 0.8, and the
    // comparison is exact.
    EXPECT_EQ(cut.GetKey(1).time, 3.0f - 2.2f);
    EXPECT_FLOAT_EQ(cut.GetTimeRange().second, 1.8f);

    // Empty and reversed ranges leave the destination untouched.
    AnimationCurve untouched = MakeCurve();
    // A range of only 0.0005 already counts as empty.
    EXPECT_FALSE(c.CutRange(untouched, 2.0f, 2.0005f));
    EXPECT_FALSE(c.CutRange(untouched, 4.0f, 2.0f));
    EXPECT_FALSE(c.CutRange(untouched, 10.0f, 20.0f)); // both clamp to the last key
    EXPECT_EQ(untouched.GetKeyCount(), 4);
    AnimationCurve empty;
    EXPECT_FALSE(empty.CutRange(untouched, 0.0f, 1.0f));
}

TEST(AnimationCurve, CloseLoopAndSmoothing)
{
    AnimationCurve c;
    // The slope of 3 is there to be overwritten: closing the loop smooths the first key as well as
    // the added one.
    c.AddKey(Key(0, 0, 0, 3));
    c.AddKey(Key(1, 2));
    c.CloseLoop(2.0f);
    ASSERT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(c.GetKey(2).value, 0.0f);
    // Key 0: previous is key n-2 (time 1, value 2), next key 1: s1 = (0-2)/(0-1) = 2, s2 = 2.
    EXPECT_FLOAT_EQ(c.GetKey(0).outSlope, 2.0f);
    // Last key: previous key 1 (s1 = -2), next key 1 (s2 = (2-0)/(1-2) = -2).
    EXPECT_FLOAT_EQ(c.GetKey(2).inSlope, -2.0f);
    c.CloseLoop(2.0f); // duplicate time refused
    EXPECT_EQ(c.GetKeyCount(), 3);

    // The secants around key 1 are 2 and -2, so an even bias would give 0.
    c.SmoothKeyTangent(1, 1.0f); // bias 1: only the incoming secant
    EXPECT_FLOAT_EQ(c.GetKey(1).inSlope, 2.0f);

    AnimationCurveQuat q;
    q.AddKey(AnimationCurveQuat::Key(0, Quaternionf(0, 0, 0, 1)));
    q.AddKey(AnimationCurveQuat::Key(1, Quaternionf(0, 0, 0, -1)));
    // A quaternion and its negation are the same rotation. The dot product with the previous key
    // is -1, so the last key is negated in full, which turns its x of 0 into -0.
    q.AlignLastQuaternion();
    EXPECT_EQ(q.GetKey(1).value.w, 1.0f);
    EXPECT_EQ(std::signbit(q.GetKey(1).value.x), true);
}

TEST(AnimationCurve, ScaleTimesAndLinearSegments)
{
    AnimationCurve c = MakeCurve();
    const float before = c.Evaluate(2.5f);
    c.ScaleTimes(2.0f);
    EXPECT_EQ(c.GetKey(3).time, 10.0f);
    // Slopes must shrink as times stretch. The middle value is 1.5 + 1 * (-1 - 0.5) / 8 = 1.3125,
    // but unscaled slopes over the doubled length would give 1.125.
    EXPECT_NEAR(c.Evaluate(5.0f), before, 1e-5f);
    c.MakeSegmentsLinear();
    // The evaluation above ran with the old slopes, so the cache is reset before the linear
    // segments are read. The smooth segment would give 1.25 at the next time.
    c.InitCache();
    EXPECT_NEAR(c.Evaluate(3.0f), 1.0f, 1e-5f); // halfway between (2, 0) and (4, 2)
}

TEST(AnimationCurve, VectorAndQuaternionClampedEvaluation)
{
    AnimationCurveVec3 v;
    KeyframeTpl<Vector3f> a(0, Vector3f(0, 0, 0)), b(1, Vector3f(2, 4, 6));
    // x and z have slopes equal to their secants and so run straight, while y steps by itself.
    a.outSlope = Vector3f(2, kInf, 6);
    b.inSlope = Vector3f(2, 4, 6);
    v.AddKey(a);
    v.AddKey(b);
    const Vector3f mid = v.EvaluateClamped(0.5f);
    EXPECT_NEAR(mid.x, 1.0f, 1e-5f);
    EXPECT_EQ(mid.y, 0.0f); // stepped component only
    EXPECT_NEAR(mid.z, 3.0f, 1e-5f);
    EXPECT_EQ(v.EvaluateClamped(7.0f), Vector3f(2, 4, 6));
    EXPECT_EQ(v.EvaluateClamped(-7.0f), Vector3f(0, 0, 0));

    AnimationCurveQuat q;
    AnimationCurveQuat::Key q0(0, Quaternionf(0, 0, 0, 1)), q1(1, Quaternionf(1, 1, 1, 0));
    // Unlike the vector case, a step in x alone holds all four components.
    q0.outSlope.x = kInf;
    q.AddKey(q0);
    q.AddKey(q1);
    EXPECT_EQ(q.EvaluateClamped(0.5f), Quaternionf(0, 0, 0, 1));
}
