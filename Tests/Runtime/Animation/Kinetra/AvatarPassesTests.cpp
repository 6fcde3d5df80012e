// The avatar passes on the test humanoid: the feet pivot and first evaluation, foot stabilisation
// limits (paused frames included), IK skipped with nothing asked, a walking clip moving the
// character, and the evaluation result records.
#include "Runtime/Animation/Kinetra/AvatarPasses.h"
#include "Runtime/Animation/Kinetra/ClipBuilder.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Jobs/Jobs.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraHumanoid.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
using namespace kinetra_test;

// One test humanoid with the records the avatar passes read and write. The constant is built on
// the body's skeleton, reference pose and human, so body is declared first: it exists before the
// constructor runs and is destroyed after the destructor has released the rest.
struct Character
{
    Humanoid body;
    AvatarConstant* constant = nullptr;
    AvatarEvalSettings* settings = CreateAvatarEvalSettings(TestAllocator());
    AvatarMemory* memory = CreateAvatarMemory(TestAllocator());
    AvatarScratch* scratch = nullptr;
    AvatarResult* result = nullptr;
    // A single float value, needed because the scratch's value storage and motion result are
    // created from a value layout.
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 1, TestAllocator());

    Character()
    {
        // The human's own skeleton doubles as the avatar skeleton, with its reference as the
        // default pose. There is no root-motion chain, hence the null and the index -1.
        constant = CreateAvatarConstant(body.skeleton, body.reference, nullptr, body.human, nullptr, -1, math::xform(),
                                        TestAllocator());
        scratch = CreateAvatarScratch(*constant, false, TestAllocator());
        // This provides the motion result that motion() dereferences, so it has to come before a
        // test touches it. The scratch must already exist.
        CreateAvatarScratchValues(*scratch, true, values, TestAllocator());
        result = CreateAvatarResult(*constant, TestAllocator());
    }
    ~Character()
    {
        // The records sized from the constant go before the constant, and the value layout goes
        // after the scratch whose values were made from it.
        DestroyAvatarResult(result, TestAllocator());
        DestroyAvatarScratch(scratch, TestAllocator());
        DestroyAvatarMemory(memory, TestAllocator());
        DestroyAvatarEvalSettings(settings, TestAllocator());
        DestroyAvatarConstant(constant, TestAllocator());
        DestroyValueArrayConstant(values, TestAllocator());
    }
    MotionResult& motion() { return *scratch->m_MotionResult; }
    HumanPose& pose() { return *scratch->m_HumanPose; }
};

TEST(KinetraAvatarPasses, ZeroDeltaTimeRecordsTheFeetPivotOnly)
{
    Character c;
    // With the pivot weight at 0.5 the pivot is the midpoint of the two foot goals: x is (-0.1 +
    // 0.1) / 2 = 0 and z is (0.2 + 0.4) / 2 = 0.3.
    c.pose().m_GoalArray[0].m_X.t = {-0.1f, 0, 0.2f, 0};
    c.pose().m_GoalArray[1].m_X.t = {0.1f, 0, 0.4f, 0};
    c.motion().m_LeftFoot.t = {0, 0, 0.3f, 0}; // a foot displacement, but no time passed
    c.motion().m_HorizontalFreedom = 1.0f;
    ComputeAvatarRootMotion(*c.constant, *c.settings, *c.memory, *c.result, *c.scratch);
    EXPECT_EQ(c.memory->m_PivotWeight, 0.5f);
    EXPECT_NEAR(c.memory->m_Pivot.Lane(0), 0.0f, 1e-6f);
    EXPECT_NEAR(c.memory->m_Pivot.Lane(2), 0.3f, 1e-6f);
    EXPECT_EQ(c.motion().m_Velocity.z, 0.0f);
    EXPECT_EQ(c.result->m_AvatarX.t.z, 0.0f);
    // A zero step must leave the first-evaluation flag set, a positive step clears it, and a later
    // zero step must not set it again.
    UpdateFirstEval(*c.memory, 0.0f);
    EXPECT_TRUE(c.memory->m_FirstEval);
    UpdateFirstEval(*c.memory, 1.0f / 30.0f);
    EXPECT_FALSE(c.memory->m_FirstEval);
    UpdateFirstEval(*c.memory, 0.0f);
    EXPECT_FALSE(c.memory->m_FirstEval);
}

TEST(KinetraAvatarPasses, StabilisedFeetMoveNoFasterThanAllowed)
{
    struct Case
    {
        const char* what;
        // The foot wants to move 0.05 along z, and the allowance is twice the speed times dt.
        // Speed 2 gives 2 x 2 x 0.01 = 0.04, so the goal is cut short; speed 10 gives 0.2, more
        // than the distance, so the goal is reached. With dt 0 that product would be 0 and freeze
        // the foot, which is why the paused case expects the full 0.05.
        float footSpeed, dt, expected;
    } cases[] = {
        {"all still: the foot stays", 0.0f, 0.01f, 0.0f},
        {"allowed 2, doubled: 4 x dt", 2.0f, 0.01f, 0.04f},
        {"fast enough for the whole step", 10.0f, 0.01f, 0.05f},
        {"a paused frame keeps the goal", 0.0f, 0.0f, 0.05f},
    };
    for (const Case& k : cases)
    {
        Character c;
        // The character is put past its first evaluation with a remembered foot at z 0, so there
        // is a previous position to limit against. The goal set below shares its x and differs by
        // 0.05 in z.
        c.memory->m_FirstEval = false;
        c.settings->m_LimitFootMovement = true;
        c.settings->m_DeltaTime = k.dt;
        c.memory->m_LeftFootX.t = {0.2f, 0, 0, 0};
        c.pose().m_GoalArray[0].m_X.t = {0.2f, 0, 0.05f, 0};
        c.motion().m_LeftFootSpeed = k.footSpeed;
        StabiliseFoot(*c.settings, *c.scratch, *c.memory, *c.result, 0);
        const math::xform& goal = c.pose().m_GoalArray[0].m_X;
        EXPECT_NEAR(goal.t.z, k.expected, 1e-5f) << k.what;
        // Neither the goal's rotation nor the remembered one was touched, so the angle between
        // them is zero; limiting the turn must not divide by that angle or by a zero dt.
        EXPECT_FALSE(std::isnan(goal.q.w)) << k.what;
        EXPECT_EQ(c.pose().m_GoalArray[0].m_WeightT, 1.0f) << k.what;
        // The limited goal is stored, not the requested one, so the next step measures from where
        // the foot was really put.
        EXPECT_EQ(c.memory->m_LeftFootX.t.z, goal.t.z) << k.what; // remembered
    }
}

TEST(KinetraAvatarPasses, StabilisedFeetTurnNoFasterThanAllowed)
{
    // The goal turned 0.5 rad about y from the remembered foot, in 0.01 s.
    struct Case
    {
        const char* what;
        // The same rule for angles: 2 x 2 x 0.01 = 0.04 rad of the 0.5 asked, while speed 100
        // allows 2 rad and so the whole turn.
        float angularSpeed, expected;
    } cases[] = {
        {"all still: no turn", 0.0f, 0.0f},
        {"allowed 2 rad/s, doubled: 4 x dt", 2.0f, 0.04f},
        {"fast enough for the whole turn", 100.0f, 0.5f},
    };
    for (const Case& k : cases)
    {
        Character c;
        c.memory->m_FirstEval = false;
        c.settings->m_LimitFootMovement = true;
        c.settings->m_DeltaTime = 0.01f;
        // A quaternion holds half the angle, so a turn of 0.5 rad about y uses the sine and cosine
        // of 0.25. Goal 1 is the right foot; its remembered rotation is the one the memory was
        // created with.
        c.pose().m_GoalArray[1].m_X.q = {0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)};
        c.motion().m_RightFootAngularSpeed = k.angularSpeed;
        StabiliseFoot(*c.settings, *c.scratch, *c.memory, *c.result, 1);
        const math::float4 q = c.pose().m_GoalArray[1].m_X.q;
        // For a rotation about y alone, twice atan2(y, w) gives the angle back. The x lane staying
        // at zero shows that the shortened turn did not leave that axis.
        EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), k.expected, 1e-3f) << k.what;
        EXPECT_NEAR(q.x, 0.0f, 1e-6f) << k.what;
    }
}

TEST(KinetraAvatarPasses, NothingAskedSkipsIKButRecordsTheFeet)
{
    Character c;
    c.pose().m_RootX.t = {0, 1.5f, 0, 0};
    c.pose().m_GoalArray[1].m_X.t = {0.3f, 0, 0.1f, 0};
    (*c.result->m_HumanGlobalPose)[3].t = {7, 7, 7, 0}; // untouched unless IK runs
    // The settings are as created, with foot IK off, and the last argument asks for no hints. The
    // pass still has two effects: the root's height of 1.5 reaches node 0 of the local pose, and
    // the right goal becomes the remembered foot.
    AvatarIKPass(*c.constant, *c.settings, *c.scratch, *c.memory, *c.result, false);
    EXPECT_EQ((*c.result->m_HumanGlobalPose)[3].t.x, 7.0f);
    EXPECT_EQ((*c.result->m_HumanLocalPose)[0].t.y, 1.5f);
    EXPECT_EQ(c.memory->m_RightFootX.t.x, 0.3f);
    // With the hints flag the global pose is made and the hints set.
    AvatarIKPass(*c.constant, *c.settings, *c.scratch, *c.memory, *c.result, true);
    EXPECT_NE((*c.result->m_HumanGlobalPose)[3].t.x, 7.0f);
}

// A humanoid walking clip: the root moves 1 m/s along z and both feet stay planted (their goals
// move back at 1 m/s in the body's space).
ClipMuscleConstant* WalkClip(std::vector<AnimationCurve>& curves)
{
    // Both slopes equal the rise over the one-second span, so the cubic between the keys is a
    // straight line: line(0, 1) is 0.5 at 0.5 s. Outside the keys the clamped ends hold.
    const auto line = [](float from, float to)
    {
        AnimationCurve c;
        Keyframe a(0, from), b(1, to);
        a.inSlope = a.outSlope = b.inSlope = b.outSlope = to - from;
        c.AddKey(a);
        c.AddKey(b);
        c.SetPreInfinityInternal(kCurveWrapClamp);
        c.SetPostInfinityInternal(kCurveWrapClamp);
        return c;
    };
    // The position in this list is the curve index written into m_IndexArray below, so the two
    // must be changed together. Curve 0 moves the root, 1 and 2 move the feet back, and 3 and 4
    // hold them 0.1 to either side.
    curves = {line(0, 1), line(0, -1), line(0, -1), line(-0.1f, -0.1f), line(0.1f, 0.1f)};
    std::vector<const AnimationCurve*> pointers;
    // The addresses are taken after the vector is filled, since growing it would move the curves
    // and leave the pointers dangling.
    for (const AnimationCurve& c : curves)
        pointers.push_back(&c);
    ClipBuildInput in;
    in.streamed = pointers.data();
    in.streamedCount = uint32_t(pointers.size());
    ClipMuscleConstant* clip = BuildClipMuscleConstant(in, TestAllocator());
    // Each goal takes seven consecutive curves, three for translation and four for rotation.
    // Offset 2 is therefore the left foot's z, and 7 + 2 = 9 the right foot's.
    clip->m_IndexArray[kRootCurveGroup + 2] = 0;     // RootT.z
    clip->m_IndexArray[kGoalCurveGroup + 2] = 1;     // left foot T.z
    clip->m_IndexArray[kGoalCurveGroup + 7 + 2] = 2; // right foot T.z
    clip->m_IndexArray[kGoalCurveGroup + 0] = 3;     // left foot T.x
    clip->m_IndexArray[kGoalCurveGroup + 7] = 4;     // right foot T.x
    clip->m_LoopTime = true;
    return clip;
}

TEST(KinetraAvatarPasses, AWalkingClipMovesTheCharacterOneThirtiethPerStep)
{
    Character c;
    std::vector<AnimationCurve> curves;
    std::unique_ptr<ClipMuscleConstant, void (*)(ClipMuscleConstant*)> clip(
        WalkClip(curves), [](ClipMuscleConstant* p) { DestroyBuiltClipMuscleConstant(p, TestAllocator()); });
    StreamedClipCache* cache = CreateStreamedClipCache(*clip->m_Clip, TestAllocator());
    ClipSample* previous = CreateClipSampleForClip(*clip->m_Clip, TestAllocator());
    ClipSample* current = CreateClipSampleForClip(*clip->m_Clip, TestAllocator());
    const float step = 1.0f / 30.0f;
    // Twenty steps end at 20 / 30 = 0.667 s, inside the one-second clip, so the times can be
    // sampled directly without wrapping.
    for (int n = 1; n <= 20; ++n)
    {
        ClipTimeInput in;
        in.m_PreviousTime = float(n - 1) * step;
        in.m_CurrentTime = float(n) * step;
        SampleClip(*clip->m_Clip, in.m_PreviousTime, *cache, *previous);
        SampleClip(*clip->m_Clip, in.m_CurrentTime, *cache, *current);
        // The motion between the two samples has to be computed first, because making the human
        // pose takes that motion result as input.
        ComputeClipMotion(*clip, in, previous->m_Values, current->m_Values, c.motion(), true);
        ClipToHumanPose(*clip, in, current->m_Values, c.motion(), c.pose());
        c.settings->m_DeltaTime = step;
        ComputeAvatarRootMotion(*c.constant, *c.settings, *c.memory, *c.result, *c.scratch);
        // The result already holds the new place while the memory still has the old one;
        // AdvanceAvatarTransform then carries it over. At n = 3 both should end at z = 0.1.
        EXPECT_NEAR(c.result->m_AvatarX.t.z, float(n) * step, 1e-5f) << n;
        AdvanceAvatarTransform(*c.constant, *c.settings, *c.scratch, *c.memory, *c.result);
        EXPECT_NEAR(c.memory->m_AvatarX.t.z, float(n) * step, 1e-5f) << n;
        EXPECT_NEAR(c.memory->m_AvatarX.t.x, 0.0f, 1e-6f) << n;
        // In one step the body advances 1/30 and the foot goal slides back 1/30 in body space, so
        // the foot's speed in the world cancels to zero.
        EXPECT_NEAR(c.motion().m_LeftFootSpeed, 0.0f, 1e-4f); // planted
        // Done last, so that the passes of the first step still see the first-evaluation flag set.
        UpdateFirstEval(*c.memory, c.motion().m_DeltaTime);
    }
    EXPECT_FALSE(c.memory->m_FirstEval);
    // The samples and cache were made from the clip, so they are released before the unique_ptr
    // destroys it at the end of the scope.
    DestroyClipSample(previous, TestAllocator());
    DestroyClipSample(current, TestAllocator());
    DestroyStreamedClipCache(cache, TestAllocator());
}

// One character walking the shared clip from its own phase: its own cache, samples and records.
struct Walker
{
    Character c;
    // Shared by the walkers and not owned: the clip has to outlive each Walker. It is read through
    // a const reference, which lets several workers use it at once.
    const ClipMuscleConstant& clip;
    StreamedClipCache* cache;
    ClipSample* previous;
    ClipSample* current;
    float phase;

    Walker(const ClipMuscleConstant& walk, float phaseOffset)
        : clip(walk), cache(CreateStreamedClipCache(*walk.m_Clip, TestAllocator())),
          previous(CreateClipSampleForClip(*walk.m_Clip, TestAllocator())),
          current(CreateClipSampleForClip(*walk.m_Clip, TestAllocator())), phase(phaseOffset)
    {
        // Foot IK and the movement limit are switched on so that a step also depends on the feet
        // remembered from the previous one, not just on the current sample.
        c.settings->m_FeetIK = true;
        c.settings->m_LimitFootMovement = true;
    }
    ~Walker()
    {
        DestroyClipSample(previous, TestAllocator());
        DestroyClipSample(current, TestAllocator());
        DestroyStreamedClipCache(cache, TestAllocator());
    }
    // Runs one whole frame for this walker. Frames must be taken in order, since the memory
    // written by frame n - 1 is read by frame n.
    void Step(int n)
    {
        const float step = 1.0f / 30.0f;
        ClipTimeInput in;
        in.m_PreviousTime = phase + float(n - 1) * step;
        in.m_CurrentTime = phase + float(n) * step;
        float t;
        int32_t loops;
        // With its phase added the time can pass the clip's one-second end, up to 63/64 + 1 =
        // 1.98, so the looped time is sampled: 1.25 becomes 0.25. The motion functions get the
        // unwrapped times in the input; t and loops are outputs that are not read here.
        SampleClip(*clip.m_Clip, ComputeClipTime(true, t, loops, false, in.m_PreviousTime, 0, 1, 0, 1), *cache,
                   *previous);
        SampleClip(*clip.m_Clip, ComputeClipTime(true, t, loops, false, in.m_CurrentTime, 0, 1, 0, 1), *cache,
                   *current);
        c.settings->m_DeltaTime = step;
        ComputeClipMotion(clip, in, previous->m_Values, current->m_Values, c.motion(), true);
        ClipToHumanPose(clip, in, current->m_Values, c.motion(), c.pose());
        // The order matters: the root motion is worked out before the transform is advanced, IK
        // adjusts the human pose after that, and the skeleton pass comes after IK so that the
        // final pose includes the corrected limbs.
        ComputeAvatarRootMotion(*c.constant, *c.settings, *c.memory, *c.result, *c.scratch);
        AvatarHumanPass(*c.constant, *c.settings, *c.scratch, *c.memory, *c.result, true);
        AdvanceAvatarTransform(*c.constant, *c.settings, *c.scratch, *c.memory, *c.result);
        AvatarIKPass(*c.constant, *c.settings, *c.scratch, *c.memory, *c.result, true);
        AvatarSkeletonPass(*c.constant, *c.settings, *c.scratch, *c.memory, *c.result);
        UpdateFirstEval(*c.memory, step);
    }
};

TEST(KinetraAvatarPasses, SixtyFourWalkersOnFourWorkersMatchTheCallingThread)
{
    // The passes share only read-only constants (the clip; each walker has its own humanoid
    // records): job workers give the calling thread's poses bit for bit.
    std::vector<AnimationCurve> curves;
    std::unique_ptr<ClipMuscleConstant, void (*)(ClipMuscleConstant*)> clip(
        WalkClip(curves), [](ClipMuscleConstant* p) { DestroyBuiltClipMuscleConstant(p, TestAllocator()); });
    struct Run
    {
        std::vector<std::unique_ptr<Walker>> walkers;
        int frame = 0;
    };
    // Plays thirty frames and returns the final transforms. With 0 workers no job system is
    // created, which gives the reference run; both runs go through the same scheduling code and
    // build fresh walkers, so no memory carries over.
    const auto play = [&](unsigned workers)
    {
        if (workers > 0)
            CreateJobSystemWithWorkers(workers);
        Run run;
        // The phases run from 0 to 63/64, so the walkers are at different points of the clip and a
        // mix-up between them would change the output.
        for (int i = 0; i < 64; ++i)
            run.walkers.push_back(std::make_unique<Walker>(*clip, float(i) / 64.0f));
        for (run.frame = 1; run.frame <= 30; ++run.frame)
        {
            JobFence fence;
            ScheduleJobForEach(
                fence,
                [](void* data, unsigned index)
                {
                    // The callback captures nothing, so its state arrives through the pointer.
                    // Each index steps only its own walker, which keeps the writes of different
                    // jobs apart.
                    Run& r = *static_cast<Run*>(data);
                    r.walkers[index]->Step(r.frame);
                },
                &run, 64, nullptr);
            // The wait comes before the frame number changes, because the jobs read it, and before
            // the next frame starts, because a walker must not be stepped twice at once.
            WaitForJobFence(fence);
        }
        std::vector<math::xform> out;
        // Collected by walker index after the last fence, so the order of the output does not
        // depend on which worker finished first.
        for (const auto& w : run.walkers)
        {
            const SkeletonPose& pose = *w->c.scratch->m_SkeletonPose;
            for (uint32_t i = 0; i < pose.Count(); ++i)
                out.push_back(pose[int32_t(i)]);
            out.push_back(w->c.memory->m_AvatarX);
            out.push_back(w->c.memory->m_LeftFootX);
        }
        if (workers > 0)
            DestroyJobSystem();
        return out;
    };
    const std::vector<math::xform> here = play(0);
    const std::vector<math::xform> workers = play(4);
    // The sizes must agree before memcmp, which reads the first run's byte count from both
    // buffers.
    ASSERT_EQ(here.size(), workers.size());
    // Comparing bytes is stricter than comparing floats: it tells 0 from -0 and includes the lanes
    // that carry no meaning, so those must be written identically too.
    EXPECT_EQ(memcmp(here.data(), workers.data(), here.size() * sizeof(math::xform)), 0);
}

TEST(KinetraAvatarPasses, EvalResultsCopyAndResetUnderTheirFlags)
{
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 2, TestAllocator());
    // The flags decide which parts exist: the first result has values but no motion or human pose,
    // the second has both plus a second human pose, and the third goes without that second pose.
    AnimationEvalResult* generic = CreateEvalResult(values, false, false, false, TestAllocator());
    AnimationEvalResult* human = CreateEvalResult(values, true, true, false, TestAllocator());
    AnimationEvalResult* single = CreateEvalResult(values, true, true, true, TestAllocator());
    ASSERT_TRUE(generic && human && single);
    EXPECT_EQ(generic->m_MotionResult, nullptr);
    EXPECT_EQ(generic->m_HumanPose, nullptr);
    EXPECT_NE(human->m_SecondHumanPose, nullptr);
    EXPECT_EQ(single->m_SecondHumanPose, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(human->m_MotionResult) % 16, 0u);

    // Without a motion result a reset does nothing.
    generic->m_HasRootMotion = 1;
    ResetEvalResult(*generic, false);
    EXPECT_EQ(generic->m_HasRootMotion, 1u);
    human->m_HasHumanPose = 1;
    human->m_MotionResult->m_Velocity.z = 2.0f;
    human->m_HumanPose->m_DoFArray[3] = 0.5f;
    human->m_Values->m_FloatValues[1] = 4.0f;
    human->m_HumanPose->m_RootX.t.x = 1.0f;
    // Copies from the first result to the second. The source has a second human pose and the
    // destination has none, so the copy has to work between results of different shape.
    CopyEvalResult(*human, *single, true, true, human::FullHumanPoseMask());
    EXPECT_EQ(single->m_Values->m_FloatValues[1], 4.0f);
    EXPECT_EQ(single->m_MotionResult->m_Velocity.z, 2.0f);
    EXPECT_EQ(single->m_HumanPose->m_DoFArray[3], 0.5f);
    // The source was filled with nonzero values above, so the zeros checked next can only come
    // from the reset.
    ResetEvalResult(*human, true);
    EXPECT_EQ(human->m_HasHumanPose, 0u);
    EXPECT_EQ(human->m_MotionResult->m_Velocity.z, 0.0f);
    EXPECT_EQ(human->m_HumanPose->m_DoFArray[3], 0.0f);
    EXPECT_EQ(human->m_HumanPose->m_RootX.t.x, 0.0f);
    DestroyEvalResult(generic, TestAllocator());
    DestroyEvalResult(human, TestAllocator());
    DestroyEvalResult(single, TestAllocator());
    // Destroying a null result is allowed, so cleanup code need not check for it.
    DestroyEvalResult(nullptr, TestAllocator());
    DestroyValueArrayConstant(values, TestAllocator());
}
} // namespace
