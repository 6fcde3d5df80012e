// Clip sampling against the legacy curves the clips are built from, the cache's seek rules, dense
// interpolation at the ends, clip times, and the conversions of a sample into transforms, poses and
// generic values (with hostile integer curves).
#include "Runtime/Animation/Kinetra/ClipBuilder.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Animation/Kinetra/MotionResult.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace kinetra_test;

const float kStepped = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve c;
    for (const Keyframe& k : keys)
        c.AddKey(k);
    c.SetPreInfinityInternal(kCurveWrapClamp);
    c.SetPostInfinityInternal(kCurveWrapClamp);
    return c;
}

struct ConstantDeleter
{
    void operator()(ClipMuscleConstant* c) const { DestroyBuiltClipMuscleConstant(c, TestAllocator()); }
};
using ConstantOwner = std::unique_ptr<ClipMuscleConstant, ConstantDeleter>;
struct CacheDeleter
{
    void operator()(StreamedClipCache* c) const { DestroyStreamedClipCache(c, TestAllocator()); }
};
struct SampleDeleter
{
    void operator()(ClipSample* s) const { DestroyClipSample(s, TestAllocator()); }
};
using CachePtr = std::unique_ptr<StreamedClipCache, CacheDeleter>;
using SamplePtr = std::unique_ptr<ClipSample, SampleDeleter>;

// One clip with its cache and sample.
struct Built
{
    ConstantOwner constant;
    CachePtr cache;
    SamplePtr sample;

    explicit Built(const ClipBuildInput& in) : constant(BuildClipMuscleConstant(in, TestAllocator()))
    {
        if (constant)
        {
            cache.reset(CreateStreamedClipCache(*constant->m_Clip, TestAllocator()));
            sample.reset(CreateClipSampleForClip(*constant->m_Clip, TestAllocator()));
        }
    }
    const Clip& clip() const { return *constant->m_Clip; }
    const float* Sample(float t)
    {
        SampleClip(clip(), t, *cache, *sample);
        return sample->m_Values;
    }
};

// The legacy shapes: constant, linear, cubic with unequal tangents, stepped, one key, 300 keys.
std::vector<AnimationCurve> LegacyShapes()
{
    std::vector<AnimationCurve> curves;
    curves.push_back(Curve({Key(0, 3), Key(2, 3)}));
    curves.push_back(Curve({Key(0, -1, 2, 2), Key(2, 3, 2, 2)}));
    curves.push_back(Curve({Key(0.1f, 0, 0, 4), Key(0.7f, 1, -3, 0.5f), Key(1.9f, -0.5f, 2, 0)}));
    curves.push_back(Curve({Key(0, 1, 0, kStepped), Key(0.5f, 2, kStepped, kStepped), Key(1.5f, -2, kStepped, 0)}));
    curves.push_back(Curve({Key(0.8f, 5)}));
    AnimationCurve many;
    for (int k = 0; k < 300; ++k)
    {
        const float t = 2.0f * float(k) / 299.0f;
        many.AddKey(Key(t, std::sin(3.0f * t), 3.0f * std::cos(3.0f * t), 2.5f * std::cos(3.0f * t)));
    }
    many.SetPreInfinityInternal(kCurveWrapClamp);
    many.SetPostInfinityInternal(kCurveWrapClamp);
    curves.push_back(many);
    return curves;
}

TEST(KinetraClipSample, StreamedCurvesMatchTheLegacyCurvesForwardBackwardAndAtRandom)
{
    const std::vector<AnimationCurve> curves = LegacyShapes();
    std::vector<const AnimationCurve*> pointers;
    for (const AnimationCurve& c : curves)
        pointers.push_back(&c);
    ClipBuildInput in;
    in.streamed = pointers.data();
    in.streamedCount = uint32_t(pointers.size());
    in.startTime = 0.0f;
    in.stopTime = 2.0f;
    Built built(in);
    ASSERT_TRUE(built.constant);
    core::string reason;
    ASSERT_TRUE(ValidateClipMuscleConstant(*built.constant, reason)) << reason.c_str();

    std::vector<float> times;
    for (int i = 0; i < 500; ++i)
        times.push_back(2.0f * float(i) / 499.0f);
    std::vector<float> backward(times.rbegin(), times.rend());
    std::vector<float> random = times;
    std::shuffle(random.begin(), random.end(), std::mt19937(7));
    for (const std::vector<float>* order : {&times, &backward, &random})
        for (float t : *order)
        {
            const float* v = built.Sample(t);
            for (size_t c = 0; c < curves.size(); ++c)
                ASSERT_NEAR(v[c], curves[c].Evaluate(t), 1e-5f) << "curve " << c << " at " << t;
        }
}

TEST(KinetraClipSample, DenseAndConstantPartsMatchTheLegacyCurves)
{
    // Linear between keys on frame times: the dense part's interpolation is exact.
    const AnimationCurve ramp = Curve({Key(0, 0, 3, 3), Key(1, 3, 3, 3)});
    const AnimationCurve vee = Curve({Key(0, 1, -1, -1), Key(0.5f, 0.5f, -1, 2), Key(1, 1.5f, 2, 2)});
    const AnimationCurve flat = Curve({Key(0, 0.25f)});
    const AnimationCurve streamed = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)});
    const AnimationCurve* dense[] = {&ramp, &vee};
    const AnimationCurve* constants[] = {&flat};
    const AnimationCurve* stream[] = {&streamed};
    ClipBuildInput in;
    in.streamed = stream;
    in.streamedCount = 1;
    in.dense = dense;
    in.denseCount = 2;
    in.sampleRate = 10.0f;
    in.constants = constants;
    in.constantCount = 1;
    Built built(in);
    ASSERT_TRUE(built.constant);
    EXPECT_EQ(built.clip().m_DenseClip.m_FrameCount, 11);
    EXPECT_EQ(ClipCurveCount(*built.constant), 4u);
    for (int i = 0; i < 500; ++i)
    {
        const float t = float(i) / 499.0f;
        const float* v = built.Sample(t);
        ASSERT_NEAR(v[0], streamed.Evaluate(t), 1e-5f) << t;
        ASSERT_NEAR(v[1], ramp.Evaluate(t), 1e-5f) << t;
        ASSERT_NEAR(v[2], vee.Evaluate(t), 1e-5f) << t;
        ASSERT_EQ(v[3], 0.25f);
    }
    // Start and stop values of every curve.
    EXPECT_NEAR(built.constant->m_ValueArrayDelta[1].m_Start, 0.0f, 1e-6f);
    EXPECT_NEAR(built.constant->m_ValueArrayDelta[1].m_Stop, 3.0f, 1e-6f);
    EXPECT_NEAR(built.constant->m_ValueArrayDelta[2].m_Stop, 1.5f, 1e-6f);
}

TEST(KinetraClipSample, DenseEndsExtrapolateWithinAFrameAndClampBeyond)
{
    const AnimationCurve ramp = Curve({Key(0, 1, 10, 10), Key(1, 11, 10, 10)});
    const AnimationCurve* dense[] = {&ramp};
    ClipBuildInput in;
    in.dense = dense;
    in.denseCount = 1;
    in.sampleRate = 10.0f;
    Built built(in);
    ASSERT_TRUE(built.constant);
    struct Case
    {
        float time, value;
    } cases[] = {
        {-0.05f, 0.5f}, // half a frame early: frames 0 and 1 extrapolated
        {-0.15f, 1.0f}, // earlier: frame 0
        {-1e30f, 1.0f},
        {1.05f, 11.0f},
        {5.0f, 11.0f}, // far out, past the last frame
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(built.Sample(c.time)[0], c.value, 1e-5f) << c.time;
}

TEST(KinetraClipSample, CacheSeekAppliesFrameKeysAtTheirTimeAndRestartsBackward)
{
    const AnimationCurve a = Curve({Key(0, 1, 0, 2), Key(0.5f, 4, 1, -1), Key(1, 2, 0, 0)});
    const AnimationCurve b = Curve({Key(0.25f, -1, 0, 3), Key(0.75f, 2, 3, 0)});
    const AnimationCurve* stream[] = {&a, &b};
    ClipBuildInput in;
    in.streamed = stream;
    in.streamedCount = 2;
    Built built(in);
    ASSERT_TRUE(built.constant);

    // Exactly at a key's frame: Δ = 0, the value is the key's d.
    EXPECT_EQ(built.Sample(0.5f)[0], 4.0f);
    EXPECT_NEAR(built.sample->m_Values[1], b.Evaluate(0.5f), 1e-6f);
    EXPECT_EQ(built.Sample(0.25f)[1], -1.0f);

    // The same time twice reads nothing.
    built.Sample(0.6f);
    std::vector<StreamedCacheEntry> entries(built.cache->m_Entries, built.cache->m_Entries + 2);
    const uint32_t position = built.cache->m_ReadPosition;
    built.Sample(0.6f);
    EXPECT_EQ(built.cache->m_ReadPosition, position);
    EXPECT_EQ(built.cache->m_LastTime, 0.6f);
    EXPECT_EQ(memcmp(entries.data(), built.cache->m_Entries, sizeof(StreamedCacheEntry) * 2), 0);

    // Earlier: the seek restarts and equals a fresh cache.
    Built fresh(in);
    for (float t : {0.3f, 0.0f, 0.26f})
    {
        const float* v = built.Sample(t);
        const float* w = fresh.Sample(t);
        EXPECT_EQ(v[0], w[0]) << t;
        EXPECT_EQ(v[1], w[1]) << t;
        EXPECT_EQ(built.cache->m_ReadPosition, fresh.cache->m_ReadPosition);
        fresh.cache.reset(CreateStreamedClipCache(fresh.clip(), TestAllocator()));
    }
}

TEST(KinetraClipSample, OnlyConstantsAndCutShortStreams)
{
    const AnimationCurve c0 = Curve({Key(0, 7)}), c1 = Curve({Key(0, -2)});
    const AnimationCurve* constants[] = {&c0, &c1};
    ClipBuildInput in;
    in.constants = constants;
    in.constantCount = 2;
    Built built(in);
    ASSERT_TRUE(built.constant);
    const float* v = built.Sample(0.3f);
    EXPECT_EQ(v[0], 7.0f);
    EXPECT_EQ(v[1], -2.0f);
    // A caller using only the first constant copies only it; more than the clip has are not read.
    CachePtr one(CreateStreamedClipCacheForCurves(built.clip(), 1, TestAllocator()));
    CachePtr many(CreateStreamedClipCacheForCurves(built.clip(), 40, TestAllocator()));
    EXPECT_EQ(one->m_ConstantCount, 1u);
    EXPECT_EQ(many->m_ConstantCount, 2u);

    // A key stream cut inside a frame (no stop frame) samples without reading past its words.
    const AnimationCurve a = Curve({Key(0, 1, 0, 0), Key(1, 2, 0, 0)});
    const AnimationCurve* stream[] = {&a};
    ClipBuildInput streamed;
    streamed.streamed = stream;
    streamed.streamedCount = 1;
    Built cut(streamed);
    ASSERT_TRUE(cut.constant);
    OffsetArray<uint32_t>& words = cut.constant->m_Clip->m_StreamedClip.data;
    words.m_Count = 9;                               // one whole frame and half of the next
    EXPECT_TRUE(std::isfinite(cut.Sample(5.0f)[0])); // the first segment's polynomial, extended
    EXPECT_EQ(cut.cache->m_ReadPosition, 9u * 4u);
    words.m_Count = 2; // a frame header claiming a key past the end
    cut.cache.reset(CreateStreamedClipCache(cut.clip(), TestAllocator()));
    EXPECT_EQ(cut.Sample(5.0f)[0], 0.0f);
}

TEST(KinetraClipSample, ClipTimeTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        bool loop;
        float time, speed, t;
        int32_t loops;
    } cases[] = {
        {true, 2.25f, 1.0f, 0.25f, 2}, {true, -0.25f, 1.0f, 0.75f, 0},
        {false, 1.5f, 1.0f, 1.0f, 0},  {true, 0.25f, -1.0f, 0.75f, 0},
        {true, nan, 1.0f, 0.0f, 0},    {false, -3.0f, 1.0f, 0.0f, 0},
        {true, 0.25f, nan, 0.0f, 0},   {true, 1e30f, 1.0f, 0.0f, 1000000000},
    };
    for (const Case& c : cases)
    {
        float t = -1.0f;
        int32_t loops = -1;
        const float clipTime = ComputeClipTime(c.loop, t, loops, c.time < 0.0f, c.time, 2.0f, 4.0f, 0.0f, c.speed);
        EXPECT_FLOAT_EQ(t, c.t) << c.time;
        EXPECT_EQ(loops, c.loops) << c.time;
        EXPECT_FLOAT_EQ(clipTime, 2.0f + 2.0f * c.t) << c.time;
    }
    // The cycle offset shifts looping clips only; an offset of NaN gives t = 0.
    float t;
    int32_t loops;
    ComputeClipTime(true, t, loops, false, 0.5f, 0.0f, 1.0f, 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_EQ(loops, 1);
    ComputeClipTime(false, t, loops, false, 0.5f, 0.0f, 1.0f, 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    ComputeClipTime(true, t, loops, false, 0.5f, 0.0f, 1.0f, nan, 1.0f);
    EXPECT_EQ(t, 0.0f);
    // -0 counts as negative.
    ComputeClipTime(false, t, loops, false, 0.25f, 0.0f, 1.0f, 0.0f, -0.0f);
    EXPECT_FLOAT_EQ(t, 0.75f);
}

// A constant of `curves` constant curves; humanoid curve h reads clip curve map[h].
ConstantOwner ConstantsClip(const std::vector<float>& values)
{
    std::vector<AnimationCurve> curves;
    for (float v : values)
        curves.push_back(Curve({Key(0, v)}));
    std::vector<const AnimationCurve*> pointers;
    for (const AnimationCurve& c : curves)
        pointers.push_back(&c);
    ClipBuildInput in;
    in.constants = pointers.data();
    in.constantCount = uint32_t(pointers.size());
    return ConstantOwner(BuildClipMuscleConstant(in, TestAllocator()));
}

TEST(KinetraClipSample, AdditiveHumanPoseIsRelativeToTheClipStart)
{
    // The clip starts with its root at (1, 2, 3) turned 90 degrees about y, body muscle 5 at 0.5.
    ConstantOwner c = ConstantsClip({1, 2, 3, 0, 1, 0, 1, 0.5f, -0.25f});
    ASSERT_TRUE(c);
    for (uint32_t j = 0; j < 7; ++j)
        c->m_IndexArray[kRootCurveGroup + j] = int32_t(j);
    c->m_IndexArray[kBodyMuscleCurve + 5] = 7;
    c->m_IndexArray[kLeftFingerCurve + 3] = 8;
    const std::vector<float> values = {2, 2, 3, 0, 1, 0, 1, 0.75f, -0.25f};
    for (const bool mirror : {false, true})
    {
        c->m_Mirror = mirror;
        HumanPose pose;
        HumanPoseFromClipValues(*c, values.data(), pose);
        if (mirror)
            human::HumanPoseMirror(pose);
        pose.m_GoalArray[2].m_X.t = {5, 5, 5, 0};
        SubtractHumanReferencePose(*c, pose);
        // One unit along x in the start's frame: +z after undoing its turn (mirrored, both the
        // step and the turn flip).
        EXPECT_NEAR(pose.m_RootX.t.x, 0.0f, 1e-5f) << mirror;
        EXPECT_NEAR(pose.m_RootX.t.z, 1.0f, 1e-5f) << mirror;
        EXPECT_NEAR(std::fabs(pose.m_RootX.q.w), 1.0f, 1e-5f) << mirror;
        EXPECT_NEAR(std::fabs(pose.m_DoFArray[5]), 0.25f, 1e-6f) << mirror;
        EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[3], 0.0f, 1e-6f) << mirror;
        EXPECT_NEAR(pose.m_RightHandPose.m_DoFArray[3], 0.0f, 1e-6f) << mirror;
        for (uint32_t g = 0; g < 4; ++g)
            EXPECT_EQ(pose.m_GoalArray[g].m_X.t.x, 0.0f) << "goal " << g << " is the identity";
    }
}

TEST(KinetraClipSample, HumanoidGroupsAndPoseFromValues)
{
    ConstantOwner c = ConstantsClip({1, 2, 3, 0, 0, 0, 2, 0.5f, -0.25f, 9});
    ASSERT_TRUE(c);
    // Root curves: t from curves 0-2, q (0, 0, 0, 2) normalised; a body muscle and a TDoF lane.
    for (uint32_t j = 0; j < 7; ++j)
        c->m_IndexArray[kRootCurveGroup + j] = int32_t(j);
    c->m_IndexArray[kBodyMuscleCurve + 5] = 7;
    c->m_IndexArray[kLeftFingerCurve + 3] = 8;
    c->m_IndexArray[kTDoFCurve + 3 * 2 + 1] = 9;
    const std::vector<float> values = {1, 2, 3, 0, 0, 0, 2, 0.5f, -0.25f, 9};

    const math::xform root = XformFromClipSample(*c, values.data(), kRootCurveGroup);
    EXPECT_EQ(root.t.x, 1.0f);
    EXPECT_EQ(root.t.z, 3.0f);
    EXPECT_NEAR(root.q.w, 1.0f, 1e-6f);
    // Without curves: the identity.
    const math::xform motion = XformFromClipSample(*c, values.data(), kMotionCurveGroup);
    EXPECT_EQ(motion.t.x, 0.0f);
    EXPECT_EQ(motion.q.w, 1.0f);
    EXPECT_EQ(motion.q.x, 0.0f);
    EXPECT_FALSE(ClipHasMotionCurves(*c));
    EXPECT_TRUE(ClipHasRootCurves(*c));

    HumanPose pose;
    HumanPoseFromClipValues(*c, values.data(), pose);
    EXPECT_EQ(pose.m_RootX.t.y, 2.0f);
    EXPECT_EQ(pose.m_DoFArray[5], 0.5f);
    EXPECT_EQ(pose.m_DoFArray[4], 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[3], -0.25f);
    EXPECT_EQ(pose.m_TDoFArray[2].y, 9.0f);
    EXPECT_EQ(pose.m_GoalArray[1].m_X.q.w, 1.0f);
    // The start values give the same pose (a constant clip starts where it stays).
    HumanPose start;
    HumanPoseFromClipStart(*c, c->m_ValueArrayDelta, start);
    EXPECT_EQ(start.m_DoFArray[5], 0.5f);
    EXPECT_EQ(XformFromClipStop(*c, kRootCurveGroup).t.z, 3.0f);

    // ClipToHumanPose puts the root at the motion result's body and the goals in motion space.
    c->m_IndexArray[kGoalCurveGroup + 0] = 0; // left foot goal x = 1
    MotionResult m;
    ClearMotionResult(m);
    m.m_Body.t = {0.0f, 1.0f, 0.0f, 0.0f};
    m.m_Body.q = {0.0f, 0.70710678f, 0.0f, 0.70710678f}; // 90 degrees about y: x goes to -z
    ClipTimeInput input;
    ClipToHumanPose(*c, input, values.data(), m, pose);
    EXPECT_EQ(pose.m_RootX.t.y, 1.0f);
    EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.y, 1.0f, 1e-5f);
    EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.z, -1.0f, 1e-5f);
}

TEST(KinetraClipSample, GenericValuesQuaternionsEulerOrdersAndIntegerTables)
{
    // Curves: 0-3 a zero quaternion, 4-6 Euler angles (90, 90, 0), 7 a float, 8 an integer index.
    ConstantOwner c = ConstantsClip({0, 0, 0, 0, 90, 90, 0, 2.5f, 1.4f});
    ASSERT_TRUE(c);
    ConstantPtr constant =
        MakeConstant({kQuaternionType, kQuaternionType, kQuaternionType, kFloatType, kIntType, kPositionType});
    ArrayPtr defaults = MakeArray(constant.get());
    ArrayPtr target = MakeArray(constant.get());
    MaskPtr mask = MakeMask(constant.get(), false);
    defaults->m_IntValues[0] = -7;
    defaults->m_PositionValues[0] = float4(5, 6, 7, 0);
    const uint16_t quaternions[] = {0, kNotAnimated, kNotAnimated};
    const uint16_t eulers[] = {kNotAnimated, 4, 4};
    const uint16_t orders[] = {0, 0, 5};
    const uint16_t floats[] = {7};
    const uint16_t integers[] = {8};
    const uint16_t positions[] = {kNotAnimated};
    const int32_t table[] = {10, 11, 12};
    ClipValueBinding binding;
    binding.m_Positions = positions;
    binding.m_Quaternions = quaternions;
    binding.m_Eulers = eulers;
    binding.m_EulerOrders = orders;
    binding.m_Floats = floats;
    binding.m_Integers = integers;
    binding.m_IntegerTable = table;
    binding.m_IntegerTableCount = 3;
    CachePtr cache(CreateStreamedClipCache(*c->m_Clip, TestAllocator()));
    SamplePtr sample(CreateClipSampleForClip(*c->m_Clip, TestAllocator()));
    SampleClip(*c->m_Clip, 0.0f, *cache, *sample);
    ClipValuesToValueArray(*defaults, *c, *sample, binding, 4, *target, mask.get(), false);

    const float4 q0 = target->m_QuaternionValues[0];
    EXPECT_EQ(q0.Lane(3), 1.0f); // all-zero curves: the identity
    EXPECT_EQ(q0.Lane(0), 0.0f);
    // Order 0 turns x first, then y: up goes to z, then to x. Order 5 turns y first: up stays,
    // then x turns it to z.
    const float4 up(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 a = kinetra::pose::Rotate(target->m_QuaternionValues[1], up);
    const float4 b = kinetra::pose::Rotate(target->m_QuaternionValues[2], up);
    EXPECT_NEAR(a.Lane(0), 1.0f, 1e-4f);
    EXPECT_NEAR(b.Lane(2), 1.0f, 1e-4f);
    EXPECT_EQ(target->m_FloatValues[0], 2.5f);
    EXPECT_EQ(target->m_IntValues[0], 11); // 1.4 rounds to entry 1
    EXPECT_EQ(target->m_PositionValues[0].Lane(1), 6.0f);
    EXPECT_TRUE(mask->m_QuaternionValues[2]);
    EXPECT_TRUE(mask->m_IntValues[0]);
    EXPECT_FALSE(mask->m_PositionValues[0]);

    // An integer curve outside the table (or not a number) gives the default, never a read.
    for (float hostile :
         {1e9f, -1.0f, 2.6f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        sample->m_Values[8] = hostile;
        ClipValuesToValueArray(*defaults, *c, *sample, binding, 4, *target, mask.get(), true);
        EXPECT_EQ(target->m_IntValues[0], -7) << hostile;
        EXPECT_TRUE(mask->m_IntValues[0]) << hostile; // the defaults-valid flag
    }
}

TEST(KinetraClipSample, StartStopAndReferenceValuesOfMaskedSlots)
{
    const AnimationCurve x = Curve({Key(0, 1, 0, 0), Key(1, 4, 0, 0)});
    const AnimationCurve* stream[] = {&x};
    ClipBuildInput in;
    in.streamed = stream;
    in.streamedCount = 1;
    ConstantOwner c(BuildClipMuscleConstant(in, TestAllocator()));
    ASSERT_TRUE(c);
    ConstantPtr constant = MakeConstant({kFloatType, kFloatType});
    ArrayPtr start = MakeArray(constant.get()), stop = MakeArray(constant.get()), reference = MakeArray(constant.get());
    MaskPtr mask = MakeMask(constant.get(), true);
    mask->m_FloatValues[1] = false;
    const uint16_t floats[] = {0, 0};
    ClipValueBinding binding;
    binding.m_Floats = floats;
    ClipStartStopReferenceValues(*c, binding, *mask, *start, *stop, *reference);
    EXPECT_EQ(start->m_FloatValues[0], 1.0f);
    EXPECT_EQ(stop->m_FloatValues[0], 4.0f);
    EXPECT_EQ(reference->m_FloatValues[0], 1.0f); // no reference pose: the start
    EXPECT_EQ(stop->m_FloatValues[1], 0.0f);      // unmasked: untouched
}
} // namespace
