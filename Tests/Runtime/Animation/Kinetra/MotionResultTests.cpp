// Root motion of clips built from curves: speeds, loop crossings, negative and zero speed, the
// loop-blend switches, and the weighted sums of motion results.
#include "Runtime/Animation/Kinetra/ClipBuilder.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Animation/Kinetra/MotionResult.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
using namespace kinetra_test;

// Both slopes are set to the same value, so the cubic between two such keys is a straight line.
// Keys at (0, 0) and (1, 2) with slope 2 give 2t at every t, and the tests can work out positions
// by hand.
Keyframe LineKey(float time, float value, float slope)
{
    Keyframe k(time, value);
    k.inSlope = k.outSlope = slope;
    return k;
}

// A one-second clip whose root curves (RootT.x … RootQ.w) are lines from `from` to `to`; lanes
// equal at both ends stay unanimated.
struct RootClip
{
    // Starts null and is filled by the constructor. The deleter frees through the same
    // TestAllocator that the clip is built with. A member is destroyed after the destructor's body
    // has run, so the cache and the samples made from this clip go before it.
    std::unique_ptr<ClipMuscleConstant, void (*)(ClipMuscleConstant*)> constant{
        nullptr, [](ClipMuscleConstant* c) { DestroyBuiltClipMuscleConstant(c, TestAllocator()); }};
    StreamedClipCache* cache = nullptr;
    ClipSample* previous = nullptr;
    ClipSample* current = nullptr;

    // A curve is made for each lane whose ends differ. From kStill to kOneMetreZ that is lane 2
    // alone: one curve with slope 1, whose root index becomes 0. With equal arrays the clip has no
    // curves at all.
    RootClip(const float (&from)[7], const float (&to)[7], bool loop)
    {
        std::vector<AnimationCurve> curves;
        std::vector<int> lanes;
        for (int j = 0; j < 7; ++j)
            if (from[j] != to[j])
            {
                AnimationCurve c;
                c.AddKey(LineKey(0, from[j], to[j] - from[j]));
                c.AddKey(LineKey(1, to[j], to[j] - from[j]));
                c.SetPreInfinityInternal(kCurveWrapClamp);
                c.SetPostInfinityInternal(kCurveWrapClamp);
                curves.push_back(c);
                lanes.push_back(j);
            }
        // Addresses are taken only once all curves are in place; a later push_back could move the
        // vector's storage and leave the pointers dangling.
        std::vector<const AnimationCurve*> pointers;
        for (const AnimationCurve& c : curves)
            pointers.push_back(&c);
        ClipBuildInput in;
        in.streamed = pointers.data();
        in.streamedCount = uint32_t(pointers.size());
        constant.reset(BuildClipMuscleConstant(in, TestAllocator()));
        // Ties each animated lane to its curve by the curve's position in the streamed list. With
        // lanes 1, 2 and 4 animated, the slots for them get 0, 1 and 2.
        for (size_t i = 0; i < lanes.size(); ++i)
            constant->m_IndexArray[kRootCurveGroup + lanes[i]] = int32_t(i);
        constant->m_LoopTime = loop;
        constant->m_KeepOriginalPositionY = false;
        cache = CreateStreamedClipCache(*constant->m_Clip, TestAllocator());
        previous = CreateClipSampleForClip(*constant->m_Clip, TestAllocator());
        current = CreateClipSampleForClip(*constant->m_Clip, TestAllocator());
    }
    ~RootClip()
    {
        DestroyClipSample(previous, TestAllocator());
        DestroyClipSample(current, TestAllocator());
        DestroyStreamedClipCache(cache, TestAllocator());
    }

    // Turns a time into the clip's own time and samples there. The negative-time flag comes from
    // the current time even when the previous one is sampled, so both ends of a step are converted
    // under the same flag. The normalised time and the loop count are outputs that this helper has
    // no use for.
    void SampleAt(const ClipTimeInput& in, float time, ClipSample& sample)
    {
        float t;
        int32_t loops;
        const float clipTime =
            ComputeClipTime(constant->m_LoopTime, t, loops, in.m_CurrentTime < 0.0f, time, constant->m_StartTime,
                            constant->m_StopTime, constant->m_CycleOffset + in.m_CycleOffset, in.m_Speed);
        SampleClip(*constant->m_Clip, clipTime, *cache, sample);
    }
    // Takes one step of the clip. The two ends are sampled through the one shared cache but into
    // separate samples, because ComputeClipMotion needs both sets of values at once. It also gets
    // the times themselves, from which a loop crossing can be told. The clip's settings are read
    // on each call, so a test may change them between two steps.
    MotionResult Motion(float previousTime, float currentTime, float speed = 1.0f, bool humanoid = false,
                        bool mirror = false)
    {
        ClipTimeInput in;
        in.m_Mirror = mirror;
        in.m_PreviousTime = previousTime;
        in.m_CurrentTime = currentTime;
        in.m_Speed = speed;
        SampleAt(in, previousTime, *previous);
        SampleAt(in, currentTime, *current);
        MotionResult r;
        ComputeClipMotion(*constant, in, previous->m_Values, current->m_Values, r, humanoid);
        return r;
    }
};

// Lanes 0 to 2 are the position and 3 to 6 the rotation, so the closing 1 is the w of an identity
// quaternion. The two arrays below differ from this one in lane 2 only.
const float kStill[7] = {0, 0, 0, 0, 0, 0, 1};
const float kOneMetreZ[7] = {0, 0, 1, 0, 0, 0, 1};
const float kTwoMetresZ[7] = {0, 0, 2, 0, 0, 0, 1};

// Compares without tolerance: a cleared transform has to hold these very values, not something
// rounded close to them.
void ExpectIdentity(const math::xform& x)
{
    EXPECT_EQ(x.t.x, 0.0f);
    EXPECT_EQ(x.t.y, 0.0f);
    EXPECT_EQ(x.t.z, 0.0f);
    EXPECT_EQ(x.q.w, 1.0f);
    EXPECT_EQ(x.s.x, 1.0f);
}

TEST(KinetraMotionResult, ClipWithoutMotionOrRootCurvesGivesTheClearedResult)
{
    // Equal ends leave the clip without root curves. The delta time is then 0 as well, although
    // 0.3 s lie between the two times.
    RootClip clip(kStill, kStill, false);
    const MotionResult r = clip.Motion(0.2f, 0.5f);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_EQ(r.m_Velocity.z, 0.0f);
    ExpectIdentity(r.m_Motion);
    ExpectIdentity(r.m_Body);
    ExpectIdentity(r.m_Stop);
}

TEST(KinetraMotionResult, VelocitiesOfSteadyClipsAndTheirBlend)
{
    // Slopes of 1 and 2 over one second are speeds of 1 and 2 m/s. The step from 0.4 stays well
    // inside the cycle, so no loop crossing takes part.
    RootClip slow(kStill, kOneMetreZ, true), fast(kStill, kTwoMetresZ, true);
    const MotionResult a = slow.Motion(0.4f, 0.4f + 1.0f / 30.0f);
    const MotionResult b = fast.Motion(0.4f, 0.4f + 1.0f / 30.0f);
    EXPECT_NEAR(a.m_DeltaTime, 1.0f / 30.0f, 1e-6f);
    EXPECT_NEAR(a.m_Velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(a.m_Velocity.y, 0.0f, 1e-5f);
    EXPECT_NEAR(a.m_Velocity.z, 1.0f, 1e-5f);
    EXPECT_NEAR(b.m_Velocity.z, 2.0f, 1e-4f);
    EXPECT_NEAR(MotionDeltaPosition(a).z, 1.0f / 30.0f, 1e-6f);
    // The body moves with the motion frame: no offset between them.
    EXPECT_NEAR(a.m_Body.t.z, 0.0f, 1e-6f);

    MotionResult sum;
    // The sum has to begin from zero and not from the cleared result, whose identity rotations
    // would count as an extra share. The velocity then adds up to 0.75 · 1 + 0.25 · 2 = 1.25.
    ZeroMotionResult(sum);
    const human::HumanPoseMask none;
    AccumulateMotionResult(sum, a, true, false, none, 0.75f);
    AccumulateMotionResult(sum, b, true, false, none, 0.25f);
    FinishMotionResult(sum, true, false, none, 1.0f);
    EXPECT_NEAR(sum.m_Velocity.z, 1.25f, 1e-4f);
    EXPECT_NEAR(sum.m_Motion.q.w, 1.0f, 1e-6f);

    MotionResult blended = a;
    // The weight is the share of the second result: 1 + 0.25 · (2 - 1) = 1.25, the same as the
    // weighted sum above.
    BlendMotionResult(blended, b, true, false, none, 0.25f);
    EXPECT_NEAR(blended.m_Velocity.z, 1.25f, 1e-4f);
    BlendMotionResult(blended, b, true, false, none, 1.5f); // past 1: a copy
    EXPECT_EQ(blended.m_Velocity.z, b.m_Velocity.z);
}

TEST(KinetraMotionResult, LoopCrossingNegativeAndZeroSpeed)
{
    // Time 1.1 wraps to 0.1, where the curve reads 0.1. The bare difference would be 0.1 - 0.9 =
    // -0.8; the metre covered by a full cycle brings it to 0.2.
    RootClip clip(kStill, kOneMetreZ, true);
    // 0.9 → 1.1 crosses the loop's end: 0.2 of a cycle forward, not a jump back.
    const MotionResult crossing = clip.Motion(0.9f, 1.1f);
    EXPECT_NEAR(MotionDeltaPosition(crossing).z, 0.2f, 1e-5f);
    EXPECT_NEAR(crossing.m_Velocity.z, 1.0f, 1e-4f);

    // Negative speed reads the frames at 1 - t; the delta time stays positive.
    RootClip once(kStill, kOneMetreZ, false);
    // The step runs from position 0.8 to 0.7, so the delta is -0.1 and the motion frame ends at
    // 0.7.
    const MotionResult back = once.Motion(0.2f, 0.3f, -1.0f);
    EXPECT_NEAR(back.m_DeltaTime, 0.1f, 1e-6f);
    EXPECT_NEAR(MotionDeltaPosition(back).z, -0.1f, 1e-5f);
    EXPECT_NEAR(back.m_Motion.t.z, 0.7f, 1e-5f);
    // Speed 2 halves the delta time, so the velocity doubles.
    EXPECT_NEAR(once.Motion(0.2f, 0.3f, 2.0f).m_Velocity.z, 2.0f, 1e-4f);

    // At speed 2 the delta time was 0.1 / 2 = 0.05. At speed 0 that division has no finite answer,
    // so the delta time and the velocities must be exactly zero.
    const MotionResult still = once.Motion(0.2f, 0.3f, 0.0f);
    EXPECT_EQ(still.m_DeltaTime, 0.0f);
    EXPECT_EQ(still.m_Velocity.z, 0.0f);
    EXPECT_EQ(still.m_AngularVelocity.y, 0.0f);
    // Not-a-number times give no motion and no not-a-number velocities.
    const MotionResult nan = once.Motion(NAN, 0.3f);
    EXPECT_EQ(nan.m_DeltaTime, 0.0f);
    EXPECT_FALSE(std::isnan(nan.m_Velocity.z));
}

TEST(KinetraMotionResult, LoopBlendSwitchesKeepRotationAndHeightOutOfTheStep)
{
    // Turning about y and rising while walking along z.
    const float from[7] = {0, 0, 0, 0, 0, 0, 1};
    // The rotation lanes run to (0, 0.4, 0, 1), which is not of unit length, but its direction
    // still gives the turn: 2 · atan(0.4t) about y. From 0.3 to 0.4 that is about 0.08 rad, or 0.8
    // rad/s, well over the bound of 0.1. The height rises by 0.1 in the same step.
    const float to[7] = {0, 1, 1, 0, 0.4f, 0, 1};
    RootClip free(from, to, true);
    const MotionResult turning = free.Motion(0.3f, 0.4f);
    EXPECT_GT(std::fabs(turning.m_AngularVelocity.y), 0.1f);
    EXPECT_GT(MotionDeltaPosition(turning).y, 0.05f);

    // The same curves with the switches set after the build; Motion picks them up without a
    // rebuild. Turn and height must leave the step exactly, while the walk along z stays.
    RootClip baked(from, to, true);
    baked.constant->m_LoopBlendOrientation = true;
    baked.constant->m_LoopBlendPositionY = true;
    const MotionResult flat = baked.Motion(0.3f, 0.4f);
    const math::float4 q = MotionDeltaRotation(flat);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(MotionDeltaPosition(flat).y, 0.0f);
    EXPECT_GT(MotionDeltaPosition(flat).z, 0.05f);
    EXPECT_EQ(flat.m_HorizontalFreedom, 1.0f);
    // Blending XZ as well takes the last part out of the step, and the horizontal freedom drops
    // from 1 to 0 with it.
    baked.constant->m_LoopBlendPositionXZ = true;
    const MotionResult baked2 = baked.Motion(0.3f, 0.4f);
    EXPECT_EQ(MotionDeltaPosition(baked2).z, 0.0f);
    EXPECT_EQ(baked2.m_HorizontalFreedom, 0.0f);
}

TEST(KinetraMotionResult, MirroredHumanoidsMoveTheOtherWayAcross)
{
    // Walking along x while turning about y: mirroring negates x of the step and y, z of its turn;
    // a clip marked mirrored and a mirror request cancel out; non-humanoids never mirror.
    const float from[7] = {0, 0, 0, 0, 0, 0, 1};
    const float to[7] = {1, 0, 0.5f, 0, 0.3f, 0, 1};
    RootClip clip(from, to, true);
    const MotionResult plain = clip.Motion(0.2f, 0.3f, 1.0f, true);
    const MotionResult mirrored = clip.Motion(0.2f, 0.3f, 1.0f, true, true);
    // Makes sure that x is clearly non-zero; otherwise the negation checked next would hold for a
    // clip that does not move sideways.
    EXPECT_GT(plain.m_Velocity.x, 0.1f);
    EXPECT_NEAR(mirrored.m_Velocity.x, -plain.m_Velocity.x, 1e-5f);
    EXPECT_NEAR(mirrored.m_Velocity.z, plain.m_Velocity.z, 1e-5f);
    EXPECT_NEAR(mirrored.m_AngularVelocity.y, -plain.m_AngularVelocity.y, 1e-5f);
    EXPECT_NEAR(mirrored.m_Motion.t.x, -plain.m_Motion.t.x, 1e-5f);
    clip.constant->m_Mirror = true;
    EXPECT_NEAR(clip.Motion(0.2f, 0.3f, 1.0f, true, true).m_Velocity.x, plain.m_Velocity.x, 1e-5f);
    clip.constant->m_Mirror = false;
    EXPECT_NEAR(clip.Motion(0.2f, 0.3f, 1.0f, false, true).m_Velocity.x, plain.m_Velocity.x, 1e-5f);
}

TEST(KinetraMotionResult, FinishFillsTheRotationsUpToOneAndCopiesFollowTheMask)
{
    MotionResult source;
    ClearMotionResult(source);
    // A quarter turn about y, since sin 45° = cos 45° = 0.7071.
    source.m_Motion.q = {0.0f, 0.70710678f, 0.0f, 0.70710678f};
    source.m_GravityWeight = 1.0f;
    MotionResult sum;
    ZeroMotionResult(sum);
    // A zeroed result has w = 0, so it is no valid rotation until FinishMotionResult has filled
    // and normalised it.
    EXPECT_EQ(sum.m_Motion.q.w, 0.0f);
    const human::HumanPoseMask none;
    AccumulateMotionResult(sum, source, true, false, none, 0.25f);
    FinishMotionResult(sum, true, false, none, 0.25f);
    // 0.25 of the source plus 0.75 of the identity, normalised.
    const float y = 0.25f * 0.70710678f, w = 0.25f * 0.70710678f + 0.75f;
    // In numbers: y = 0.1768 and w = 0.9268, with length 0.9435, which gives 0.1874 and 0.9823.
    // The gravity weight, in contrast, comes out as the source's full 1 and not as a quarter of
    // it.
    const float length = std::sqrt(y * y + w * w);
    EXPECT_NEAR(sum.m_Motion.q.y, y / length, 1e-5f);
    EXPECT_NEAR(sum.m_Motion.q.w, w / length, 1e-5f);
    EXPECT_NEAR(sum.m_Body.q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(sum.m_GravityWeight, 1.0f, 1e-6f);

    // Humanoid copies: the root bit brings the motion part, a foot bit only that foot.
    MotionResult feet;
    ClearMotionResult(feet);
    feet.m_Velocity.z = 3.0f;
    feet.m_LeftFootSpeed = 1.0f;
    feet.m_RightFootSpeed = 2.0f;
    human::HumanPoseMask leftOnly;
    leftOnly.Set(human::kMaskFirstGoalBit, true);
    MotionResult copy;
    ClearMotionResult(copy);
    CopyMotionResult(copy, feet, false, true, leftOnly);
    EXPECT_EQ(copy.m_Velocity.z, 0.0f);
    EXPECT_EQ(copy.m_LeftFootSpeed, 1.0f);
    EXPECT_EQ(copy.m_RightFootSpeed, 0.0f);
    human::HumanPoseMask root;
    root.Set(human::kMaskRootBit, true);
    // The copy before this one left the velocity at 0, so the 3 can only come from the root bit.
    CopyMotionResult(copy, feet, false, true, root);
    EXPECT_EQ(copy.m_Velocity.z, 3.0f);
}

TEST(KinetraMotionResult, AngularVelocityAndDeltaRotationRoundTrip)
{
    MotionResult r;
    ClearMotionResult(r);
    // The delta time must be set before the rotation is turned into a velocity, because it is the
    // divisor: 0.6 rad / 0.5 s = 1.2 rad/s. MotionDeltaRotation multiplies by it again and gets
    // back to 0.6 rad.
    r.m_DeltaTime = 0.5f;
    const float half = 0.3f; // a turn of 0.6 rad about y
    SetAngularVelocityFromRotation(r, {0.0f, std::sin(half), 0.0f, std::cos(half)});
    EXPECT_NEAR(r.m_AngularVelocity.y, 1.2f, 1e-3f);
    const math::float4 q = MotionDeltaRotation(r);
    EXPECT_NEAR(q.y, std::sin(half), 1e-3f);
    EXPECT_NEAR(q.w, std::cos(half), 1e-3f);
    // The long way round is taken the short way.
    SetAngularVelocityFromRotation(r, {0.0f, -std::sin(half), 0.0f, -std::cos(half)});
    // A quaternion and its negative are the same rotation. Read literally, this one would be about
    // 5.68 rad about -y, or -11.4 rad/s; the sign of w has to be dealt with first to get 1.2.
    EXPECT_NEAR(r.m_AngularVelocity.y, 1.2f, 1e-3f);
    // With no time passed there is nothing to divide by: the velocity becomes 0 and does not keep
    // the 1.2 from before.
    r.m_DeltaTime = 0.0f;
    SetAngularVelocityFromRotation(r, {0.0f, std::sin(half), 0.0f, std::cos(half)});
    EXPECT_EQ(r.m_AngularVelocity.y, 0.0f);
}
} // namespace
