/*
 * Checks how muscle values become bone rotations and back, first on a single bone and then on a
 * whole test humanoid. The single-bone tests write one rotation into a local pose and, to invert
 * it, read that same pose again. The humanoid tests fill a human pose, turn it into a local
 * skeleton pose or fold its muscles, and where orientation or body matters they rebuild global
 * poses from the local one first. Expected values are constants or come from a second run with one
 * input changed.
 */
#include "Runtime/Animation/Kinetra/Human.h"
#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraHumanoid.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

using namespace kinetra_test;
namespace pm = kinetra::pose;

namespace
{
// A root and one child with one axes record.
struct OneBone
{
    Skeleton* skeleton = CreateSkeleton(2, 1, TestAllocator());
    PosePtr local = MakePose(2);
    OneBone()
    {
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_Node[1].m_AxesId = 0;
    }
    ~OneBone() { DestroySkeleton(skeleton, TestAllocator()); }
    BoneAxes& Axes() { return skeleton->m_AxesArray[0]; }
    // The rotation is written to node 1 of `local` and stays there, so a later
    // BoneRotationToMuscles on the same pose reads what this call left.
    math::float4 Rotation(float4 muscles)
    {
        MusclesToBoneRotation(*skeleton, *local, muscles, 1);
        return (*local)[1].q;
    }
};

// Compares lane by lane, so q and -q count as different although they turn alike: the sign of w is
// part of what is tested. The default tolerance fits constants given to four decimals.
void ExpectQ(const math::float4& q, float x, float y, float z, float w, float tolerance = 1e-4f)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}
// The angle between two unit quaternions' rotations.
float Angle(const math::float4& a, const math::float4& b)
{
    // The absolute value makes q and -q give an angle of 0.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // Rounding can push the dot product just above 1, where acos gives NaN. A dot one float step
    // below 1 already reads as about 7e-4 rad, which is why callers allow 1e-3.
    return 2.0f * std::acos(std::min(1.0f, d));
}
} // namespace

TEST(MuscleSpace, MusclesToRotationByConvention)
{
    // A lone muscle of 0.5 with limit 1 is 0.5 rad, so x is sin(0.25) = 0.2474 and w is cos(0.25)
    // = 0.9689. With two muscles, convention 0 normalises (tan 0.25, tan 0.25, 0, 1), giving
    // 0.2402 and 0.9406. Conventions 1 and 2 multiply the two turns in opposite orders: x and y
    // are sin * cos = 0.2397 in both, and only z = -+sin^2 = 0.0612 tells them apart.
    struct Case
    {
        float m[3];
        int convention;
        // A negative muscle scales by the size of the minimum, a positive one by the maximum: -0.5
        // with a minimum of -0.6 gives -0.3 rad, hence sin(-0.15) = -0.1494.
        float lo, hi, sign;
        float q[4];
    } cases[] = {
        {{0.5f, 0, 0}, 0, -1, 1, 1, {0.2474f, 0, 0, 0.9689f}},
        {{0.5f, 0, 0}, 1, -1, 1, 1, {0.2474f, 0, 0, 0.9689f}},
        {{0.5f, 0, 0}, 2, -1, 1, 1, {0.2474f, 0, 0, 0.9689f}},
        {{0.5f, 0, 0}, 3, -1, 1, 1, {0.2474f, 0, 0, 0.9689f}},
        {{0.5f, 0.5f, 0}, 0, -1, 1, 1, {0.2402f, 0.2402f, 0, 0.9406f}},
        {{0.5f, 0.5f, 0}, 1, -1, 1, 1, {0.2397f, 0.2397f, -0.0612f, 0.9388f}},
        {{0.5f, 0.5f, 0}, 2, -1, 1, 1, {0.2397f, 0.2397f, 0.0612f, 0.9388f}},
        {{-0.5f, 0, 0}, 0, -0.6f, 0.8f, 1, {-0.1494f, 0, 0, 0.9888f}},
        {{0.5f, 0, 0}, 0, -1, 1, -1, {-0.2474f, 0, 0, 0.9689f}},
        // +1 reaches the maximum (0.8 rad), a zero limit gives no rotation on its lane.
        {{1.0f, 0, 0}, 0, -0.6f, 0.8f, 1, {0.3894f, 0, 0, 0.9211f}},
        {{0.7f, 0, 0}, 0, 0.0f, 0.0f, 1, {0, 0, 0, 1}},
        // Convention 3 ignores limits and signs: radians.
        {{0.5f, 0, 0}, 3, -0.1f, 0.1f, -1, {0.2474f, 0, 0, 0.9689f}},
        // 3.5 rad wraps to 3.5 - 2 pi before halving.
        {{0.875f, 0, 0}, 0, -4, 4, 1, {std::sin((3.5f - 6.2831853f) / 2), 0, 0, std::cos((3.5f - 6.2831853f) / 2)}},
    };
    for (const Case& c : cases)
    {
        OneBone b;
        b.Axes().m_Convention = c.convention;
        b.Axes().m_LimitMin = {c.lo, c.lo, c.lo, 0};
        b.Axes().m_LimitMax = {c.hi, c.hi, c.hi, 0};
        // Only the x lane takes the case's sign; the other lanes stay positive.
        b.Axes().m_AxisSign = {c.sign, 1, 1, 1};
        SCOPED_TRACE(testing::Message() << "convention " << c.convention << " m " << c.m[0] << "," << c.m[1]);
        ExpectQ(b.Rotation(float4(c.m[0], c.m[1], c.m[2], 0)), c.q[0], c.q[1], c.q[2], c.q[3]);
    }
    // Half angles beyond the clamp stay finite.
    OneBone big;
    // Half of -3.133 is -1.5666, within 0.005 of -pi/2, where a tangent grows without bound.
    big.Axes().m_LimitMax = {20, 20, 20, 0};
    const math::float4 q = big.Rotation(float4(0.1575f, 0, 0, 0)); // 3.15 rad wraps to -3.133
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    // No axes: normalise(m, 1).
    OneBone none;
    none.skeleton->m_Node[1].m_AxesId = -1;
    // (1, 0, 0, 1) divided by its length, the square root of 2, gives 0.7071 twice: here the
    // muscle is used directly as a quaternion lane, not as an angle.
    ExpectQ(none.Rotation(float4(1, 0, 0, 0)), 0.7071f, 0, 0, 0.7071f);
}

TEST(MuscleSpace, ZeroMusclesGivePreTimesConjugatePost)
{
    OneBone b;
    // A quarter turn about z before and one about x after. Turns about different axes do not
    // commute, so a swapped order or a missing conjugate would change the result.
    b.Axes().m_PreRotation = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    b.Axes().m_PostRotation = {std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};
    const float4 expected =
        pm::Normalise(pm::Multiply(pm::Load(b.Axes().m_PreRotation), pm::Conjugate(pm::Load(b.Axes().m_PostRotation))));
    ExpectQ(b.Rotation(float4(0.0f)), expected.Lane(0), expected.Lane(1), expected.Lane(2), expected.Lane(3));
}

TEST(MuscleSpace, BoneRotationToMusclesInvertsTheForwardMapping)
{
    // The fixed seed repeats the same 600 bones and muscles on each run with the same library.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    float worst = 0.0f;
    for (int convention = 0; convention < 3; ++convention)
        for (int trial = 0; trial < 200; ++trial)
        {
            OneBone b;
            b.Axes().m_Convention = convention;
            // The minimum and maximum differ on each axis, so a muscle divided by the wrong limit
            // on the way back would not return its value.
            b.Axes().m_LimitMin = {-0.5f - 0.5f * std::fabs(u(rng)), -1.2f, -0.4f, 0};
            b.Axes().m_LimitMax = {0.7f, 0.3f + std::fabs(u(rng)), 1.1f, 0};
            b.Axes().m_AxisSign = {u(rng) < 0 ? -1.0f : 1.0f, 1, u(rng) < 0 ? -1.0f : 1.0f, 1};
            // With w at 2 before normalising, the quaternion can never come near zero length.
            b.Axes().m_PreRotation = pm::Store4(pm::Normalise(float4(u(rng), u(rng), u(rng), 2.0f)));
            b.Axes().m_PostRotation = pm::Store4(pm::Normalise(float4(u(rng), u(rng), u(rng), 2.0f)));
            const float4 m(u(rng), u(rng), u(rng), 0.0f);
            // The returned rotation is dropped on purpose: the call's effect on `b.local` is what
            // the next line reads.
            b.Rotation(m);
            const float4 back = BoneRotationToMuscles(*b.skeleton, *b.local, 1);
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::fabs(back.Lane(k) - m.Lane(k)));
        }
    EXPECT_LT(worst, 1e-4f);

    // Convention 3 returns its angles where the limits are +-1, and folds the singular middle.
    OneBone e;
    e.Axes().m_Convention = 3;
    e.Rotation(float4(0.3f, -0.4f, 0.2f, 0));
    const float4 angles = BoneRotationToMuscles(*e.skeleton, *e.local, 1);
    EXPECT_NEAR(angles.Lane(0), 0.3f, 1e-4f);
    EXPECT_NEAR(angles.Lane(1), -0.4f, 1e-4f);
    EXPECT_NEAR(angles.Lane(2), 0.2f, 1e-4f);
    // The forward step of convention 3 takes radians and ignores these limits, but the way back
    // divides by them. The factor of 10 below turns the muscles into radians again.
    e.Axes().m_LimitMax = {10, 10, 10, 0};
    e.Axes().m_LimitMin = {-10, -10, -10, 0};
    e.Rotation(float4(0.3f, 1.5706f, 0.2f, 0));
    const float4 singular = BoneRotationToMuscles(*e.skeleton, *e.local, 1) * float4(10.0f);
    // With the middle angle near pi/2 the two outer axes line up, so only their difference can be
    // recovered: 0.3 - 0.2 = 0.1 goes to the first lane and the third is exactly zero.
    EXPECT_NEAR(singular.Lane(0), 0.1f, 2e-3f);
    EXPECT_NEAR(singular.Lane(1), 1.5703f, 1e-3f);
    EXPECT_EQ(singular.Lane(2), 0.0f);
}

TEST(MuscleSpace, RealignKeepsTheBoneAxis)
{
    OneBone b;
    // A post rotation of a quarter turn about z moves the bone axis away from the node's own x
    // axis, so the comparison has to go through `post`.
    b.Axes().m_PostRotation = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    const float4 old = pm::Normalise(float4(0.1f, 0.3f, -0.2f, 0.9f));
    const float4 turned = pm::Normalise(float4(0.5f, -0.1f, 0.3f, 0.7f));
    const float4 realigned = RealignBoneAxis(*b.skeleton, old, turned, 1);
    const float4 post = pm::Load(b.Axes().m_PostRotation);
    const float4 a = pm::AxisX(pm::Multiply(old, post)), c = pm::AxisX(pm::Multiply(realigned, post));
    // Only the direction of the bone axis is compared; the roll about it is left open.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a.Lane(k), c.Lane(k), 1e-4f);
}

TEST(HumanMuscles, MissingBonesFoldIntoTheirNeighbours)
{
    // Left and right shoulders have no node in this humanoid; the next line states the left one
    // outright.
    Humanoid h({.chest = false, .neck = false});
    h.human->m_BoneIndex[kLeftShoulder] = -1;
    HumanPose pose;
    ClearHumanPose(pose);
    for (int k = 0; k < 55; ++k)
        pose.m_DoFArray[k] = 0.01f * float(k + 1);
    HumanPose folded = pose;
    FoldMissingBoneMuscles(*h.human, folded);
    const float* m = pose.m_DoFArray.values;
    const float* f = folded.m_DoFArray.values;
    for (int k = 0; k < 3; ++k)
    {
        // Lanes 9 to 11 move over at full weight, whereas the next check takes lanes 6 to 8 at
        // half. For k = 0 that one is 0.01 + 0.04 + 0.5 * 0.07 = 0.085. The sources must end at
        // zero, or their turn would count twice.
        EXPECT_FLOAT_EQ(f[12 + k], m[12 + k] + m[9 + k]);
        EXPECT_FLOAT_EQ(f[k], m[k] + m[3 + k] + 0.5f * m[6 + k]);
        EXPECT_EQ(f[9 + k], 0.0f);
        EXPECT_EQ(f[3 + k], 0.0f);
        EXPECT_EQ(f[6 + k], 0.0f);
    }
    // The shoulder's two muscles are scaled before they are added: 0.40 + 0.15 * 0.38 = 0.457
    // here.
    EXPECT_FLOAT_EQ(f[39], m[39] + 0.15f * m[37]);
    EXPECT_FLOAT_EQ(f[40], m[40] + 0.28125f * m[38]);
    EXPECT_EQ(f[37], 0.0f);
    EXPECT_EQ(f[38], 0.0f);
    // The right shoulder is missing too in this humanoid; a mapped one keeps its muscles.
    h.human->m_BoneIndex[kRightShoulder] = 5;
    // Starts again from the unfolded pose, since `folded` has already lost its source muscles.
    HumanPose kept = pose;
    FoldMissingBoneMuscles(*h.human, kept);
    EXPECT_EQ(kept.m_DoFArray[46], m[46]);
}

// Muscles 40 and 41 drive one bone together, while the finger muscles are chosen to land on the
// first and last phalanx of one finger. The bones between and beside them must stay at identity,
// which shows that nothing leaks to a neighbour.
TEST(HumanMuscles, EachBoneTakesItsOwnMuscles)
{
    Humanoid h({.fingers = true});
    HumanPose pose;
    ClearHumanPose(pose);
    pose.m_DoFArray[41] = 0.5f;                       // left arm twist: x
    pose.m_DoFArray[40] = 0.5f;                       // left arm front-back: y
    pose.m_LeftHandPose.m_DoFArray[4 * 1 + 1] = 0.5f; // index spread: proximal y
    pose.m_LeftHandPose.m_DoFArray[4 * 1 + 3] = 0.5f; // index 3 stretched: distal z
    PosePtr local = MakePose(h.skeleton->NodeCount());
    CopyPose(*h.reference, *local);
    ApplyHumanMuscles(*h.human, pose, *local);
    ExpectQ((*local)[h.Node(kLeftUpperArm)].q, 0.2402f, 0.2402f, 0, 0.9406f);
    ExpectQ((*local)[h.Node(kLeftLowerArm)].q, 0, 0, 0, 1);
    // Hand bones are laid out three per finger, muscles four per finger: finger 1 has nodes 3 to 5
    // and muscles 4 to 7.
    const int32_t* fingers = h.human->m_LeftHandBones->m_HandBoneIndex.values;
    ExpectQ((*local)[fingers[3]].q, 0, 0.2474f, 0, 0.9689f);
    ExpectQ((*local)[fingers[4]].q, 0, 0, 0, 1);
    ExpectQ((*local)[fingers[5]].q, 0, 0, 0.2474f, 0.9689f);
    // The right hand's counterpart stays unturned, because only the left hand's pose was filled.
    ExpectQ((*local)[h.human->m_RightHandBones->m_HandBoneIndex[5]].q, 0, 0, 0, 1);
}

TEST(HumanRetarget, GoalsAndBodyInTheAvatarSpace)
{
    Humanoid h;
    // A scale other than 1 makes it visible which lengths are scaled: the root height 0.5 becomes
    // 1.0, and the goal height 0.2 becomes 0.4.
    h.human->m_HumanScale = 2.0f;
    const uint32_t n = h.skeleton->NodeCount();
    PosePtr local = MakePose(n), global = MakePose(n);
    HumanPose pose, work;
    ClearHumanPose(pose);
    ClearHumanPose(work);
    // Set on `work`, not on `pose`: the call rewrites the goals' transforms there but must leave a
    // weight that is already present.
    work.m_GoalArray[0].m_WeightT = 0.7f;
    pose.m_RootX.t = {0.0f, 0.5f, 0.0f, 0.0f};
    const float half = std::sqrt(0.5f);
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X.t = {0.1f * float(g), 0.2f, 0.3f, 0.0f};
        pose.m_GoalArray[g].m_X.q = {0.0f, 0.0f, half, half}; // x axis turned onto y
    }
    math::xform avatar;
    avatar.t = {10.0f, 0.0f, 0.0f, 0.0f};
    HumanPoseToSkeletonPose(*h.human, pose, nullptr, avatar, work, *local, *global);
    EXPECT_NEAR(work.m_RootX.t.x, 10.0f, 1e-5f);
    EXPECT_NEAR(work.m_RootX.t.y, 1.0f, 1e-5f);
    // Feet one foot length (0.15) behind along the goal's x axis; hands scaled and moved only.
    EXPECT_NEAR(work.m_GoalArray[0].m_X.t.x, 10.0f, 1e-5f);
    // The foot length is subtracted unscaled, after the scaling: 2 * 0.2 - 0.15 = 0.25. It acts on
    // y because the goal's rotation turns x onto y.
    EXPECT_NEAR(work.m_GoalArray[0].m_X.t.y, 0.4f - 0.15f, 1e-5f);
    EXPECT_NEAR(work.m_GoalArray[1].m_X.t.y, 0.4f - 0.15f, 1e-5f);
    // Scaled first, then moved by the avatar: 2 * 0.2 + 10 = 10.4.
    EXPECT_NEAR(work.m_GoalArray[2].m_X.t.x, 10.4f, 1e-5f);
    EXPECT_NEAR(work.m_GoalArray[2].m_X.t.y, 0.4f, 1e-5f);
    EXPECT_EQ(work.m_GoalArray[0].m_WeightT, 0.7f);
    // The skeleton root carries the body transform; the hips sit relative to the measured body.
    EXPECT_NEAR((*local)[0].t.x, 10.0f, 1e-5f);
    // The body is measured from global transforms, so they are rebuilt from the final local pose
    // first.
    LocalToGlobal(*h.skeleton, *local, *global);
    const math::xform body = BodyTransformFromPose(*h.human, *global);
    EXPECT_NEAR(body.t.x, 10.0f, 1e-4f);
    EXPECT_NEAR(body.t.y, 1.0f, 1e-4f);
    ExpectQ(body.q, 0, 0, 0, 1, 1e-4f);
}

// The two poses disagree in arm twist, one hand goal and root, so each check shows which pose
// supplied the value.
TEST(HumanRetarget, SecondPoseGivesGoalsAndMusclesButNotTheHips)
{
    Humanoid h;
    const uint32_t n = h.skeleton->NodeCount();
    PosePtr local = MakePose(n), global = MakePose(n), plain = MakePose(n);
    HumanPose pose, second, work;
    ClearHumanPose(pose);
    ClearHumanPose(second);
    ClearHumanPose(work);
    pose.m_DoFArray[41] = 0.5f;
    second.m_DoFArray[41] = -0.5f;
    second.m_GoalArray[2].m_X.t = {0.3f, 0.2f, 0.1f, 0.0f};
    second.m_RootX.t = {5.0f, 5.0f, 5.0f, 0.0f};
    // The second pose's -0.5 replaces the first pose's 0.5; a sum of the two would leave the arm
    // at identity.
    HumanPoseToSkeletonPose(*h.human, pose, &second, math::xform(), work, *local, *global);
    HumanPoseToSkeletonPose(*h.human, pose, nullptr, math::xform(), work, *plain, *global);
    ExpectQ((*local)[h.Node(kLeftUpperArm)].q, -0.2474f, 0, 0, 0.9689f);
    EXPECT_EQ(work.m_GoalArray[2].m_X.t.x, 0.0f); // the last call had no second pose
    // Run again because `work` was overwritten by the call without a second pose; `plain` still
    // holds that call's skeleton pose for the hips check.
    HumanPoseToSkeletonPose(*h.human, pose, &second, math::xform(), work, *local, *global);
    EXPECT_NEAR(work.m_GoalArray[2].m_X.t.x, 0.3f, 1e-6f);
    // The root and the hips come from the first pose.
    EXPECT_NEAR((*local)[0].t.x, 0.0f, 1e-6f);
    const int32_t hips = h.Node(kHips);
    EXPECT_NEAR((*local)[hips].t.y, (*plain)[hips].t.y, 1e-5f);
}

// A mass counts only if its bone is mapped to a node. The huge mass on an unmapped shoulder
// changes nothing, while the same mass on the mapped head pulls the centre upwards.
TEST(HumanRetarget, BodyMassIgnoresMissingBones)
{
    Humanoid h;
    const uint32_t n = h.skeleton->NodeCount();
    PosePtr global = MakePose(n);
    LocalToGlobal(*h.skeleton, *h.reference, *global);
    const math::xform before = BodyTransformFromPose(*h.human, *global);
    h.human->m_BoneMass[kLeftShoulder] = 1000.0f; // unmapped in this humanoid
    const math::xform after = BodyTransformFromPose(*h.human, *global);
    EXPECT_FLOAT_EQ(before.t.y, after.t.y);
    h.human->m_BoneMass[kHead] = 1000.0f;
    EXPECT_GT(BodyTransformFromPose(*h.human, *global).t.y, before.t.y + 0.1f);
}

TEST(HumanRetarget, TranslationOffsetsMoveBonesInTheParentFrame)
{
    Humanoid h;
    h.human->m_TranslationDoFEnabled = true;
    const uint32_t n = h.skeleton->NodeCount();
    PosePtr local = MakePose(n), global = MakePose(n), plain = MakePose(n);
    HumanPose pose, work;
    ClearHumanPose(pose);
    ClearHumanPose(work);
    pose.m_TDoFArray[1] = {0.0f, 0.05f, 0.0f, 0.0f}; // chest, along the spine's y
    HumanPoseToSkeletonPose(*h.human, pose, nullptr, math::xform(), work, *local, *global);
    // The same pose with the switch off gives the baseline. Everything else is equal, so the
    // difference at the chest is the offset alone.
    h.human->m_TranslationDoFEnabled = false;
    HumanPoseToSkeletonPose(*h.human, pose, nullptr, math::xform(), work, *plain, *global);
    const int32_t chest = h.Node(kChest);
    EXPECT_NEAR((*local)[chest].t.y - (*plain)[chest].t.y, 0.05f, 1e-5f);
    EXPECT_NEAR((*local)[chest].t.x, (*plain)[chest].t.x, 1e-6f);
}

// Moving part of a bone's twist to its child must leave the child's global orientation as it was.
// The bone itself gives up roll but not direction.
TEST(HumanRetarget, LowerArmTwistKeepsTheHandOrientation)
{
    Humanoid h;
    h.human->m_LowerArmTwist = 0.5f;
    const uint32_t n = h.skeleton->NodeCount();
    PosePtr local = MakePose(n), global = MakePose(n), before = MakePose(n);
    HumanPose pose, work;
    ClearHumanPose(pose);
    ClearHumanPose(work);
    pose.m_DoFArray[43] = 0.6f;  // left forearm twist
    pose.m_DoFArray[44] = -0.3f; // left hand down-up
    HumanPoseToSkeletonPose(*h.human, pose, nullptr, math::xform(), work, *local, *global);
    // Taken before the twist is shared, since that step rewrites `local`.
    LocalToGlobal(*h.skeleton, *local, *before);
    const float4 twistBefore = BoneRotationToMuscles(*h.skeleton, *local, h.Node(kLeftLowerArm));
    // A share of 0.5 leaves the lower arm half its twist, about 0.3 of the 0.6 set above; the
    // hand's local rotation has to take up the rest.
    ShareBoneTwist(*h.human, *local, *global, kLeftLowerArm, kLeftHand, float4(0.5f));
    PosePtr after = MakePose(n);
    LocalToGlobal(*h.skeleton, *local, *after);
    const int32_t hand = h.Node(kLeftHand), lower = h.Node(kLeftLowerArm);
    EXPECT_LT(Angle((*after)[hand].q, (*before)[hand].q), 1e-3f);
    const float4 twistAfter = BoneRotationToMuscles(*h.skeleton, *local, lower);
    EXPECT_NEAR(twistAfter.Lane(0), 0.5f * twistBefore.Lane(0), 1e-3f);
    // The lower arm still points where it did.
    const float4 a = pm::AxisX(pm::Load((*before)[lower].q)), b = pm::AxisX(pm::Load((*after)[lower].q));
    EXPECT_NEAR(pm::Dot3(a, b), 1.0f, 1e-4f);
    // All eight limbs in one pass, bent, keep every end bone's orientation.
    for (int k : {24, 33, 42, 51})
        pose.m_DoFArray[k] = 0.4f;
    for (int k : {25, 32, 52})
        pose.m_DoFArray[k] = -0.5f;
    HumanPoseToSkeletonPose(*h.human, pose, nullptr, math::xform(), work, *local, *global);
    // A new baseline: the limbs were bent again, so `before` no longer describes this pose.
    PosePtr g0 = MakePose(n);
    LocalToGlobal(*h.skeleton, *local, *g0);
    ApplyLimbTwists(*h.human, *local, *global);
    LocalToGlobal(*h.skeleton, *local, *after);
    for (int32_t bone : {kLeftHand, kRightHand, kLeftFoot, kRightFoot})
        EXPECT_LT(Angle((*after)[h.Node(bone)].q, (*g0)[h.Node(bone)].q), 1e-3f) << bone;
}
