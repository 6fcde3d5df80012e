/*
 * Checks the arithmetic on human poses: masked copy, difference and sum, mirroring, weighted
 * accumulation and layer blending. Inputs come from RandomPose with fixed seeds, so a failure
 * repeats, and the Expect helpers compare results by kind, treating a quaternion and its negative
 * as the same rotation. Many tests rest on a round trip or on a neutral case, such as subtracting
 * and adding back, mirroring twice or blending with weight 0, so expected values follow from the
 * input itself. Accumulation needs a fixed order: clear the accumulator, add poses, then complete
 * with the weight sum.
 */
#include "Runtime/Animation/Kinetra/Human.h"
#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace kinetra::human;
namespace pm = kinetra::pose;

namespace
{
// The four draws are function arguments, whose evaluation order C++ leaves open, so tests must not
// expect particular components.
math::float4 UnitQ(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    return pm::Store4(pm::Normalise(float4(u(rng), u(rng), u(rng), u(rng))));
}
// Every part filled with distinct values; scales (1, 1, 1, 1) unless asked.
HumanPose RandomPose(unsigned seed, bool unitScale = true)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), s(0.5f, 1.5f);
    HumanPose p;
    // Gives a defined value to fields not filled below, such as the hands' m_GrabX.
    ClearHumanPose(p);
    auto fill = [&](math::xform& x)
    {
        // The fourth lane gets a value too, so that a test can tell whether an operation keeps or
        // clears it.
        x.t = {u(rng), u(rng), u(rng), u(rng)};
        x.q = UnitQ(rng);
        // Unit scales draw nothing from the generator, so one seed gives different later values
        // depending on unitScale.
        x.s = unitScale ? math::float3{1, 1, 1, 1} : math::float3{s(rng), s(rng), s(rng), 1};
    };
    fill(p.m_RootX);
    for (int g = 0; g < 4; ++g)
    {
        fill(p.m_GoalArray[g].m_X);
        // Weights 0, 0.25, 0.5 and 0.75 differ by goal, which reveals an unwanted swap between
        // goals.
        p.m_GoalArray[g].m_WeightT = 0.25f * float(g);
    }
    for (int k = 0; k < 55; ++k)
        p.m_DoFArray[k] = u(rng);
    for (int k = 0; k < 20; ++k)
        p.m_LeftHandPose.m_DoFArray[k] = u(rng), p.m_RightHandPose.m_DoFArray[k] = u(rng);
    for (int k = 0; k < 8; ++k)
        p.m_TDoFArray[k] = {u(rng), u(rng), u(rng), u(rng)};
    p.m_LookAtWeight = {0.1f, 0.2f, 0.3f, 0.4f};
    return p;
}
void ExpectQ(const math::float4& a, const math::float4& b, float tolerance)
{
    // The same rotation: equal up to sign.
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Both inputs must be unit length. The dot is the cosine of half the angle between them, so a
    // tolerance of 1e-5 still allows about 0.009 rad.
    EXPECT_NEAR(std::fabs(d), 1.0f, tolerance);
}
// A tolerance of 0 demands exact equality. Pass offsetW as false after an operation that clears
// the fourth lane of the offsets, as mirroring does.
void ExpectValues(const HumanPose& a, const HumanPose& b, float tolerance, bool offsetW = true)
{
    for (int k = 0; k < 55; ++k)
        EXPECT_NEAR(a.m_DoFArray[k], b.m_DoFArray[k], tolerance) << "muscle " << k;
    for (int k = 0; k < 20; ++k)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[k], b.m_LeftHandPose.m_DoFArray[k], tolerance);
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[k], b.m_RightHandPose.m_DoFArray[k], tolerance);
    }
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_NEAR(a.m_TDoFArray[k].x, b.m_TDoFArray[k].x, tolerance);
        EXPECT_NEAR(a.m_TDoFArray[k].z, b.m_TDoFArray[k].z, tolerance);
        if (offsetW)
        {
            EXPECT_NEAR(a.m_TDoFArray[k].unused, b.m_TDoFArray[k].unused, tolerance);
        }
    }
}
void ExpectT(const math::float3& a, const math::float3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST(HumanPoseMask, FullMaskCopiesExactlyAndMissingBitsReset)
{
    const HumanPoseMask full = FullHumanPoseMask();
    // Root, 55 muscles, 4 goals, 2 hands and 8 offsets make 70 bits. Two 32-bit words hold 64 of
    // them, and the other 6 fill the low bits of the third.
    EXPECT_EQ(full.m_Words[2], 0x3Fu);
    EXPECT_TRUE(HumanPoseMaskHasLeftFootGoal(full) && HumanPoseMaskHasRightFootGoal(full));
    const HumanPose source = RandomPose(1);
    // Starts from a different pose, so a part that was not copied would show up as a mismatch.
    HumanPose copy = RandomPose(2);
    HumanPoseMaskedCopy(copy, source, full);
    EXPECT_EQ(memcmp(&copy.m_RootX, &source.m_RootX, sizeof(math::xform)), 0);
    EXPECT_EQ(memcmp(&copy.m_GoalArray[3].m_X, &source.m_GoalArray[3].m_X, sizeof(math::xform)), 0);
    ExpectValues(copy, source, 0.0f);
    // Goal weights stay the destination's.
    EXPECT_EQ(copy.m_GoalArray[1].m_WeightT, 0.25f);

    HumanPoseMask noRoot = full;
    noRoot.Set(kMaskRootBit, false);
    noRoot.Set(kMaskFirstMuscleBit + 4, false);
    noRoot.Set(kMaskFirstGoalBit + 1, false);
    noRoot.Set(kMaskRightHandBit, false);
    noRoot.Set(kMaskFirstTDoFBit + 7, false);
    EXPECT_FALSE(HumanPoseMaskHasRightFootGoal(noRoot));
    // Holds random values beforehand: the checks below prove that a cleared bit writes the neutral
    // value instead of keeping the old content.
    HumanPose masked = RandomPose(3);
    HumanPoseMaskedCopy(masked, source, noRoot);
    EXPECT_EQ(masked.m_RootX.q.w, 1.0f);
    EXPECT_EQ(masked.m_RootX.t.x, 0.0f);
    EXPECT_EQ(masked.m_GoalArray[1].m_X.s.unused, 1.0f);
    EXPECT_EQ(masked.m_DoFArray[4], 0.0f);
    // The neighbour of the cleared muscle 4 must still be copied, which catches a mask index that
    // is off by one.
    EXPECT_EQ(masked.m_DoFArray[5], source.m_DoFArray[5]);
    EXPECT_EQ(masked.m_RightHandPose.m_DoFArray[7], 0.0f);
    EXPECT_EQ(masked.m_LeftHandPose.m_DoFArray[7], source.m_LeftHandPose.m_DoFArray[7]);
    EXPECT_EQ(masked.m_TDoFArray[7].y, 0.0f);
    EXPECT_EQ(masked.m_GoalArray[0].m_X.t.x, source.m_GoalArray[0].m_X.t.x);

    // The in-place form: masked parts keep their own values and the rest become neutral, matching
    // a masked copy from the same pose.
    HumanPose reset = source;
    HumanPoseResetUnmasked(reset, noRoot);
    EXPECT_EQ(reset.m_RootX.q.w, 1.0f);
    EXPECT_EQ(reset.m_DoFArray[4], 0.0f);
    EXPECT_EQ(reset.m_DoFArray[5], source.m_DoFArray[5]);
    EXPECT_EQ(reset.m_TDoFArray[6].x, source.m_TDoFArray[6].x);
}

TEST(HumanPoseBlend, SubThenAddGivesThePoseBack)
{
    for (bool unitScale : {true, false})
    {
        // Pose a has unit scales in both rounds; b has other scales in the second one.
        const HumanPose a = RandomPose(10), b = RandomPose(11, unitScale);
        HumanPose r, r2;
        HumanPoseSub(r, a, b);
        // r holds a relative to b, so applying it on top of b must lead back to a.
        HumanPoseAdd(r2, b, r);
        ExpectValues(r2, a, 1e-5f);
        ExpectQ(r2.m_RootX.q, a.m_RootX.q, 1e-5f);
        for (int g = 0; g < 4; ++g)
            ExpectQ(r2.m_GoalArray[g].m_X.q, a.m_GoalArray[g].m_X.q, 1e-5f);
        // Scale is the exception to the round trip: the sum keeps the scale of b, not that of a.
        EXPECT_EQ(r2.m_RootX.s.x, b.m_RootX.s.x);
        if (unitScale)
            ExpectT(r2.m_GoalArray[2].m_X.t, a.m_GoalArray[2].m_X.t, 1e-5f);
        // In place: the result may be an input.
        HumanPose same = a;
        // All three arguments are the same object, so each part must be read before it is
        // overwritten; a pose minus itself is neutral.
        HumanPoseSub(same, same, same);
        EXPECT_NEAR(same.m_RootX.q.w, 1.0f, 1e-6f);
        EXPECT_NEAR(same.m_GoalArray[1].m_X.t.y, 0.0f, 1e-6f);
        EXPECT_EQ(same.m_DoFArray[9], 0.0f);
    }
    HumanPose w;
    HumanPoseWeight(w, RandomPose(12), 0.0f);
    // Weight 0 may give w = -1, which is the same identity rotation, hence the absolute value.
    EXPECT_NEAR(std::fabs(w.m_RootX.q.w), 1.0f, 1e-6f); // (0, 0, 0, sign of w)
    EXPECT_EQ(w.m_DoFArray[3], 0.0f);
}

TEST(HumanPoseBlend, MirrorTwiceRestoresThePose)
{
    const HumanPose a = RandomPose(20);
    HumanPose m = a;
    HumanPoseMirror(m);
    // Left and right swap: legs, arms, goals and hands.
    EXPECT_EQ(m.m_DoFArray[21], a.m_DoFArray[29]);
    // The arm muscles are 9 apart (37 and 46), the leg muscles 8 apart (21 and 29), so one common
    // offset would not do.
    EXPECT_EQ(m.m_DoFArray[46], a.m_DoFArray[37]);
    // A muscle with no opposite side changes its sign instead of swapping.
    EXPECT_EQ(m.m_DoFArray[1], -a.m_DoFArray[1]);
    EXPECT_EQ(m.m_GoalArray[0].m_X.t.x, -a.m_GoalArray[1].m_X.t.x);
    // Goal transforms swap sides but weights stay in their slots: goal 0 keeps 0 and does not take
    // the 0.25 of goal 1.
    EXPECT_EQ(m.m_GoalArray[0].m_WeightT, a.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(m.m_LeftHandPose.m_DoFArray[3], a.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(m.m_TDoFArray[4].y, a.m_TDoFArray[5].y);
    HumanPoseMirror(m);
    // Mirroring writes 0 to the fourth lane of the offsets, so that lane cannot come back and is
    // left out here.
    ExpectValues(m, a, 1e-6f, false);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(m.m_TDoFArray[k].unused, 0.0f);
    EXPECT_EQ(m.m_RootX.t.unused, 0.0f);
    // Exact, because negating x twice returns the same bits.
    ExpectT(m.m_RootX.t, a.m_RootX.t, 0.0f);
    ExpectQ(m.m_RootX.q, a.m_RootX.q, 1e-6f);
    for (int g = 0; g < 4; ++g)
    {
        ExpectT(m.m_GoalArray[g].m_X.t, a.m_GoalArray[g].m_X.t, 0.0f);
        ExpectQ(m.m_GoalArray[g].m_X.q, a.m_GoalArray[g].m_X.q, 1e-5f);
    }
}

TEST(HumanPoseBlend, AccumulateAndComplete)
{
    const HumanPose a = RandomPose(30);
    HumanPose acc;
    ClearHumanPose(acc);
    // Sets rotations to all zeros rather than identity, since an initial w of 1 would count as an
    // extra pose in the weighted sum.
    HumanPoseClearAccumulator(acc);
    EXPECT_EQ(acc.m_RootX.q.w, 0.0f);
    HumanPoseAccumulate(acc, a, 0.25f);
    // Saved before completion, which normalises the rotation in place.
    const math::float4 q = acc.m_RootX.q;
    const float sum = 0.25f;
    HumanPoseCompleteBlend(acc, &sum);
    // The weight missing from 1, here 0.75, is filled with identity by adding it to w before
    // normalising. Muscles need no such step, as their neutral value is 0, so they stay at 0.25 of
    // the input.
    const float4 expected = pm::Normalise(pm::Load(q) + float4(0, 0, 0, 0.75f));
    EXPECT_NEAR(acc.m_RootX.q.w, expected.Lane(3), 1e-6f);
    EXPECT_NEAR(acc.m_DoFArray[7], 0.25f * a.m_DoFArray[7], 1e-7f);

    // Above 1 nothing is added; a zero accumulation becomes the identity.
    HumanPose over;
    HumanPoseClearAccumulator(over);
    HumanPoseAccumulate(over, a, 2.0f);
    // With a sum of 2 there is no missing weight, so completion should merely normalise this
    // value.
    const math::float4 q2 = over.m_GoalArray[2].m_X.q;
    const float two = 2.0f;
    HumanPoseCompleteBlend(over, &two);
    const float4 e2 = pm::Normalise(pm::Load(q2));
    EXPECT_NEAR(over.m_GoalArray[2].m_X.q.x, e2.Lane(0), 1e-6f);
    HumanPose zero;
    HumanPoseClearAccumulator(zero);
    // Nothing was accumulated and a sum of 2 adds no identity, so the length is 0; the result must
    // be identity, not a division by zero.
    HumanPoseCompleteBlend(zero, &two);
    EXPECT_EQ(zero.m_RootX.q.w, 1.0f);
    EXPECT_EQ(zero.m_RootX.q.x, 0.0f);
}

TEST(HumanPoseBlend, LayersByWeightAndMask)
{
    const HumanPose src = RandomPose(40), dst0 = RandomPose(41);
    const HumanPoseMask full = FullHumanPoseMask();
    // Each of these must leave the destination untouched. NaN fails every ordered comparison, so a
    // guard such as w <= 0 would let it through.
    for (float w : {0.0f, -1.0f, NAN})
    {
        HumanPose d = dst0;
        HumanPoseBlendLayer(d, src, full, w);
        HumanPoseAddLayer(d, src, full, w);
        EXPECT_EQ(memcmp(&d, &dst0, sizeof d), 0) << w;
    }
    // Weight 1 copies without normalising.
    HumanPose unnormalised = src;
    // Length 2 on purpose: normalising would turn w into 1, so finding 2 afterwards proves a plain
    // copy.
    unnormalised.m_RootX.q = {0.0f, 0.0f, 0.0f, 2.0f};
    HumanPose d = dst0;
    HumanPoseBlendLayer(d, unnormalised, full, 1.0f);
    EXPECT_EQ(d.m_RootX.q.w, 2.0f);
    ExpectValues(d, src, 0.0f);
    // Half way, masked parts only.
    HumanPoseMask some;
    // A new mask starts with no bits set, so just muscle 2 and goal 3 take part in the blend.
    some.Set(kMaskFirstMuscleBit + 2, true);
    some.Set(kMaskFirstGoalBit + 3, true);
    d = dst0;
    HumanPoseBlendLayer(d, src, some, 0.5f);
    EXPECT_FLOAT_EQ(d.m_DoFArray[2], 0.5f * (dst0.m_DoFArray[2] + src.m_DoFArray[2]));
    // Unmasked parts keep the destination's value here, unlike in HumanPoseMaskedCopy, which makes
    // them neutral.
    EXPECT_EQ(d.m_DoFArray[3], dst0.m_DoFArray[3]);
    EXPECT_FLOAT_EQ(d.m_GoalArray[3].m_X.t.x, 0.5f * (dst0.m_GoalArray[3].m_X.t.x + src.m_GoalArray[3].m_X.t.x));
    EXPECT_EQ(d.m_RootX.t.x, dst0.m_RootX.t.x);
    // An additive layer of an identity pose changes nothing.
    HumanPose identity;
    ClearHumanPose(identity);
    d = dst0;
    HumanPoseAddLayer(d, identity, full, 1.0f);
    // Adding 0 to muscles is exact, while position and rotation pass through transform arithmetic
    // and get a small tolerance.
    ExpectValues(d, dst0, 0.0f);
    ExpectT(d.m_RootX.t, dst0.m_RootX.t, 1e-6f);
    ExpectQ(d.m_RootX.q, dst0.m_RootX.q, 1e-6f);
}

TEST(HumanPoseBlend, ClearAndResetValues)
{
    HumanPose p = RandomPose(50);
    ClearHumanPose(p);
    EXPECT_EQ(p.m_RootX.s.unused, 1.0f);
    EXPECT_EQ(p.m_LeftHandPose.m_GrabX.q.w, 1.0f);
    EXPECT_EQ(p.m_LookAtWeight.w, 0.0f);
    EXPECT_EQ(p.m_GoalArray[3].m_WeightT, 0.0f);
    EXPECT_EQ(p.m_RightHandPose.m_DoFArray[19], 0.0f);
    HumanPose r = RandomPose(51);
    HumanPoseResetValues(r);
    EXPECT_EQ(r.m_GoalArray[2].m_X.q.w, 1.0f);
    EXPECT_EQ(r.m_DoFArray[54], 0.0f);
    // Resetting values spares the look-at weight, still 0.2 from RandomPose, whereas
    // ClearHumanPose zeroes it.
    EXPECT_EQ(r.m_LookAtWeight.y, 0.2f);
}
