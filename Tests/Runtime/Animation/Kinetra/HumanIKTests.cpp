/*
 * Exercises the limb solver, limb stretch, elbow hint and whole-body pass by posing a skeleton,
 * running one step and measuring the result. The simple cases use a four-node arm with known bone
 * lengths, and the later ones a full humanoid. The solvers take both local and global poses, so
 * global must be recomputed with LocalToGlobal after any hand edit of local and before a solve. It
 * is recomputed again before positions are measured, because the expected effect is judged from
 * the local pose that the solver wrote.
 */
#include "Runtime/Animation/Kinetra/HumanIK.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraHumanoid.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

using namespace kinetra_test;
namespace pm = kinetra::pose;

namespace
{
// Root, upper arm A at the origin, forearm B 0.3 along x, hand C 0.25 further; B bent 0.3 rad.
struct Arm
{
    // The arm owns the skeleton through a raw pointer and frees it in the destructor, so an Arm
    // must not be copied.
    Skeleton* skeleton = CreateSkeleton(4, 4, TestAllocator());
    PosePtr local = MakePose(4), global = MakePose(4);
    Arm()
    {
        for (int32_t i = 1; i < 4; ++i)
        {
            // Makes a plain chain 0-1-2-3; node 0 keeps the parent it was created with.
            skeleton->m_Node[i].m_ParentId = i - 1;
            skeleton->m_Node[i].m_AxesId = i;
        }
        Reset();
    }
    ~Arm() { DestroySkeleton(skeleton, TestAllocator()); }
    // Solvers modify the poses in place, so this rebuilds both and lets one Arm serve many solves
    // from an identical start. The bend of 0.3 rad about z is stored as a half angle, hence the
    // 0.15 in the sine and cosine.
    void Reset()
    {
        for (int32_t i = 0; i < 4; ++i)
            (*local)[i] = math::xform();
        (*local)[2].t = {0.3f, 0, 0, 0};
        (*local)[3].t = {0.25f, 0, 0, 0};
        (*local)[2].q = {0, 0, std::sin(0.15f), std::cos(0.15f)};
        LocalToGlobal(*skeleton, *local, *global);
    }
    // Reads the global pose, so the result is stale until LocalToGlobal has run on the latest
    // local pose.
    float4 P(int32_t node) const { return pm::Load((*global)[node].t); }
};

float Distance(float4 a, float4 b)
{
    return pm::Length3(a - b);
}
} // namespace

TEST(HumanIK, FastPowerOfTheComplement)
{
    EXPECT_EQ(FastPow4OfComplement(0.5f), 0.0625f);
    EXPECT_EQ(FastPow4OfComplement(1.0f), 0.0f);
    EXPECT_EQ(FastPow4OfComplement(0.0f), 1.0f);
    // The tolerance is 1% of the expected value, not a fixed amount: at w = 0.9 the result is
    // 0.0001 and may be off by 0.000001.
    for (float w : {0.1f, 0.25f, 0.7f, 0.9f})
        EXPECT_NEAR(FastPow4OfComplement(w), std::pow(1.0f - w, 4.0f), 1e-2f * std::pow(1.0f - w, 4.0f));
}

TEST(HumanIK, TwoBoneSolveReachesEveryGoalInReach)
{
    Arm arm;
    // The two bone lengths together, 0.3 + 0.25.
    const float reach = 0.55f;
    int solved = 0;
    float worst = 0.0f, worstLength = 0.0f;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k)
            {
                // Goals sit at the centres of a 10 x 10 x 10 grid over the cube of half size 0.55:
                // index 0 gives -0.495, index 9 gives 0.495, in steps of 0.11.
                const float4 goal(-reach + 2 * reach * (i + 0.5f) / 10, -reach + 2 * reach * (j + 0.5f) / 10,
                                  -reach + 2 * reach * (k + 0.5f) / 10, 0.0f);
                const float d = pm::Length3(goal);
                // Keeps goals between 0.1 and 0.5225 from the shoulder. A fully folded arm still
                // reaches 0.05 away, the difference of the bone lengths, so the remaining goals
                // avoid both the folded and the straight limit.
                if (d > 0.95f * reach || d < 0.1f)
                    continue;
                arm.Reset();
                SolveLimbTwoBone(*arm.skeleton, 1, 2, 3, goal, *arm.local, *arm.global, 1.0f);
                LocalToGlobal(*arm.skeleton, *arm.local, *arm.global);
                worst = std::max(worst, Distance(arm.P(3), goal));
                // Reaching the goal is not enough: the solve may rotate the bones but must not
                // stretch them, so both lengths are measured.
                worstLength = std::max(worstLength, std::fabs(Distance(arm.P(2), arm.P(1)) - 0.3f));
                worstLength = std::max(worstLength, std::fabs(Distance(arm.P(3), arm.P(2)) - 0.25f));
                ++solved;
            }
    // Guards against an empty pass, since the two worst values would stay 0 if the filter skipped
    // every goal.
    EXPECT_GT(solved, 300);
    EXPECT_LT(worst, 1e-4f);
    EXPECT_LT(worstLength, 1e-5f);

    // Out of reach: the arm straight toward the goal.
    arm.Reset();
    // About 0.94 from the shoulder, well beyond the reach of 0.55.
    const float4 far(0.3f, 0.8f, -0.4f, 0.0f);
    SolveLimbTwoBone(*arm.skeleton, 1, 2, 3, far, *arm.local, *arm.global, 1.0f);
    LocalToGlobal(*arm.skeleton, *arm.local, *arm.global);
    const float4 expected = pm::Normalise3(far) * float4(reach);
    EXPECT_LT(Distance(arm.P(3), expected), 1e-3f);
}

TEST(HumanIK, PartialWeightBlendsTheMiddleLinearlyAndTheUpperStronger)
{
    Arm arm;
    const float4 goal(0.1f, 0.35f, 0.1f, 0.0f);
    SolveLimbTwoBone(*arm.skeleton, 1, 2, 3, goal, *arm.local, *arm.global, 1.0f);
    // The middle joint's rotation at full weight serves as the far end of the blend tested below.
    const float4 fullB = pm::Load((*arm.local)[2].q);
    arm.Reset();
    const float4 startB = pm::Load((*arm.local)[2].q), startA = pm::Load((*arm.local)[1].q);
    SolveLimbTwoBone(*arm.skeleton, 1, 2, 3, goal, *arm.local, *arm.global, 0.5f);
    // Halfway between start and full solution, normalised because a linear mix of two unit
    // quaternions is shorter than 1.
    const float4 halfB = pm::Normalise(startB + (fullB - startB) * float4(0.5f));
    EXPECT_NEAR(pm::Dot(pm::Load((*arm.local)[2].q), halfB), 1.0f, 1e-6f);
    // The upper bone ends 1/16 of its turn short of aiming the hand at the goal.
    const float4 a = pm::Load((*arm.local)[1].q);
    // A dot below 0.9999 shows that the upper bone has turned away from its start. The 1/16 is (1
    // - 0.5)^4, the value FastPow4OfComplement gives for weight 0.5.
    EXPECT_LT(pm::Dot(a, startA), 0.9999f);
    // Weight 0 leaves both bones where the pre-bend put them: the upper one untouched.
    arm.Reset();
    SolveLimbTwoBone(*arm.skeleton, 1, 2, 3, goal, *arm.local, *arm.global, 0.0f);
    EXPECT_NEAR(std::fabs(pm::Dot(pm::Load((*arm.local)[1].q), startA)), 1.0f, 1e-6f);
}

TEST(HumanIK, StretchStartsNearTheFullLength)
{
    struct Case
    {
        // The goal distance as a fraction of the 0.55 reach, and the length factor expected on
        // both bones. With a limit of 0.05, nothing happens at 0.95 and the full 5% is reached at
        // 1.05, then held however far the goal is. The onset is not linear: midway, at 1.0, the
        // factor is 1.0125, a quarter of the limit.
        float at, factor;
    } cases[] = {{1.05f, 1.05f}, {0.95f, 1.0f}, {1.0f, 1.0125f}, {2.0f, 1.05f}};
    for (const Case& c : cases)
    {
        Arm arm;
        (*arm.local)[2].q = {0, 0, 0, 1};
        LocalToGlobal(*arm.skeleton, *arm.local, *arm.global);
        StretchLimb(*arm.skeleton, 1, 2, 3, float4(0.55f * c.at, 0, 0, 0), float4(0.05f), *arm.local, *arm.global);
        // Stretch lengthens the child's local offset, so the upper bone shows in node 2 and the
        // forearm in node 3; at 1.0 they become 0.30375 and 0.253125.
        EXPECT_NEAR((*arm.local)[2].t.x, 0.3f * c.factor, 1e-5f) << c.at;
        EXPECT_NEAR((*arm.local)[3].t.x, 0.25f * c.factor, 1e-5f) << c.at;
    }
}

TEST(HumanIK, HintSwivelsOnlyABentLimb)
{
    for (float bend : {0.02f, 0.6f})
    {
        Arm arm;
        (*arm.local)[2].q = {0, 0, std::sin(bend / 2), std::cos(bend / 2)};
        LocalToGlobal(*arm.skeleton, *arm.local, *arm.global);
        // Kept for a bitwise comparison, because a limb that is almost straight must not be
        // touched at all, not even by rounding.
        const math::float4 before = (*arm.local)[1].q;
        const float4 hand = arm.P(3);
        ApplyLimbHint(*arm.skeleton, 1, 2, 3, float4(0.2f, 0.0f, 1.0f, 0.0f), *arm.local, *arm.global, 1.0f);
        const bool changed = std::memcmp(&before, &(*arm.local)[1].q, sizeof before) != 0;
        // About 0.6 % of the length for 0.02 rad: no effect; 0.6 rad bends ~16 %.
        EXPECT_EQ(changed, bend > 0.1f) << bend;
        LocalToGlobal(*arm.skeleton, *arm.local, *arm.global);
        EXPECT_LT(Distance(arm.P(3), hand), 1e-5f); // the swivel keeps the hand on its line
        if (changed)
        {
            // The elbow starts with z = 0 and lies about 0.08 off the line from shoulder to hand,
            // so 0.05 demands most of a quarter turn toward the hint at z = 1.
            EXPECT_GT(arm.P(2).Lane(2), 0.05f); // the elbow turned toward the hint
        }
    }
}

TEST(HumanIK, WholePassLeavesThePoseAloneWithoutWeights)
{
    Humanoid h;
    const uint32_t n = h.skeleton->NodeCount();
    PosePtr local = MakePose(n), global = MakePose(n), scratch = MakePose(n);
    CopyPose(*h.reference, *local);
    LocalToGlobal(*h.skeleton, *local, *global);
    HumanPose work;
    ClearHumanPose(work);
    // Goals and look-at receive far-off targets but keep the zero weights from ClearHumanPose, so
    // any movement would mean a weight was ignored.
    for (int g = 0; g < 4; ++g)
        work.m_GoalArray[g].m_X.t = {1, 2, 3, 0};
    work.m_LookAtPosition = {0, 2, 5, 0};
    PosePtr before = MakePose(n);
    CopyPose(*local, *before);
    SolveHumanIK(*h.human, work, *local, *global, *scratch);
    // Compared bit for bit, so even renormalising an unchanged rotation would fail.
    EXPECT_EQ(std::memcmp((*local).m_X.data(), (*before).m_X.data(), n * sizeof(math::xform)), 0);
}

TEST(HumanIK, LookAtInsideTheConeAndGoalsOnTheHumanoid)
{
    Humanoid h;
    const uint32_t n = h.skeleton->NodeCount();
    PosePtr local = MakePose(n), global = MakePose(n), scratch = MakePose(n);
    HumanPose work;
    // Starts from the reference pose each time, since the previous solve overwrote local, and
    // gives the left knee and elbow a slight bend. The argument goes into the first component of
    // the look-at weight.
    auto solve = [&](float clamp)
    {
        CopyPose(*h.reference, *local);
        (*local)[h.Node(kLeftLowerLeg)].q = pm::Store4(pm::Normalise(float4(0.1f, 0, 0, 0.995f)));
        (*local)[h.Node(kLeftLowerArm)].q = pm::Store4(pm::Normalise(float4(0, 0, 0.1f, 0.995f)));
        LocalToGlobal(*h.skeleton, *local, *global);
        ClearHumanPose(work);
        // The head looks down -y of its frame; a target just off that line lies inside any cone.
        const float4 headPos = pm::Load((*global)[h.Node(kHead)].t);
        // A sideways offset of 0.05 at a distance of 2 is about 0.025 rad off the head's line of
        // sight.
        pm::Store(work.m_LookAtPosition, headPos + float4(0.05f, -2.0f, 0.0f, 0.0f));
        work.m_LookAtWeight = {clamp, 1.0f, 1.0f, 0.0f};
        SolveHumanIK(*h.human, work, *local, *global, *scratch);
        LocalToGlobal(*h.skeleton, *local, *global);
    };
    solve(0.0f);
    PosePtr unclamped = MakePose(n);
    // The second solve overwrites local, so the first result needs its own copy.
    CopyPose(*local, *unclamped);
    solve(0.5f);
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_NEAR(std::fabs(pm::Dot(pm::Load((*local)[int32_t(i)].q), pm::Load((*unclamped)[int32_t(i)].q))), 1.0f,
                    1e-6f);
    // The head turned toward the target.
    const float4 frame = pm::Normalise(pm::Load((*global)[h.Node(kHead)].q));
    const float4 look = pm::Rotate(frame, float4(0, -1, 0, 0));
    // The target was shifted toward +x, so the turned line of sight must lean that way as well.
    EXPECT_GT(look.Lane(0), 0.0f);

    // A left hand position goal at full weight is reached; a rotation goal is taken by the hand.
    CopyPose(*h.reference, *local);
    (*local)[h.Node(kLeftLowerArm)].q = pm::Store4(pm::Normalise(float4(0, 0, 0.2f, 0.98f)));
    LocalToGlobal(*h.skeleton, *local, *global);
    // Also drops the look-at weights, leaving the hand goal as the one active request.
    ClearHumanPose(work);
    const float4 shoulder = pm::Load((*global)[h.Node(kLeftUpperArm)].t);
    const float4 goal = shoulder + float4(-0.2f, -0.3f, 0.15f, 0.0f);
    pm::Store(work.m_GoalArray[2].m_X.t, goal);
    work.m_GoalArray[2].m_WeightT = 1.0f;
    // The raw components have a squared length of 0.95, so they are normalised to compare as a
    // rotation.
    const float4 wanted = pm::Normalise(float4(0.2f, 0.1f, -0.3f, 0.9f));
    work.m_GoalArray[2].m_X.q = pm::Store4(wanted);
    work.m_GoalArray[2].m_WeightR = 1.0f;
    SolveHumanIK(*h.human, work, *local, *global, *scratch);
    LocalToGlobal(*h.skeleton, *local, *global);
    EXPECT_LT(Distance(pm::Load((*global)[h.Node(kLeftHand)].t), goal), 1e-3f);
    EXPECT_NEAR(std::fabs(pm::Dot(pm::Load((*global)[h.Node(kLeftHand)].q), wanted)), 1.0f, 1e-4f);
}

TEST(HumanIK, GoalFramesAndDefaultHints)
{
    EXPECT_EQ(GoalAxesRotation(0).Lane(1), -0.5f);
    EXPECT_EQ(GoalAxesRotation(2).Lane(0), 0.707107f);
    EXPECT_EQ(GoalAxesRotation(3).Lane(3), 0.707107f);
    Humanoid h;
    const uint32_t n = h.skeleton->NodeCount();
    PosePtr global = MakePose(n);
    LocalToGlobal(*h.skeleton, *h.reference, *global);
    const float4 elbow = pm::Load((*global)[h.Node(kLeftLowerArm)].t);
    // For a hand goal the default hint is the elbow's own position, exactly; for a foot goal it
    // lies 0.25 below the knee.
    EXPECT_EQ(Distance(DefaultGoalHint(*h.human, *global, 2), elbow), 0.0f);
    const float4 knee = pm::Load((*global)[h.Node(kRightLowerLeg)].t);
    const float4 hint = DefaultGoalHint(*h.human, *global, 1);
    EXPECT_NEAR(hint.Lane(1), knee.Lane(1) - 0.25f, 1e-5f);
}
