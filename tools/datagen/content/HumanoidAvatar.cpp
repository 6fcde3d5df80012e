/*
 * Builds a sixteen-node humanoid avatar and a one-second walk clip from constants written here.
 * Build walks the node table once, filling the skeleton, its pose and the human record side by
 * side, so that one node index serves the three; a requested fault then spoils one value before
 * the avatar constant is made. BuildWalkClip takes its curves from WalkCurves, whose list order
 * becomes the streamed curve numbering that the clip's index array refers to. Both return false
 * when a runtime create function gives null.
 */
#include "tools/datagen/content/HumanoidAvatar.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinetra/ClipBuilder.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Animation/Kinetra/Human.h"
#include "Runtime/Animation/Kinetra/NamedValues.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Core/Hashes/Checksums.h"

#include <cmath>
#include <cstring>

namespace HumanoidAvatar
{
namespace
{
using namespace kinetra::human;

// One row of the character. Its place in the table is its node index, which `parent` of later rows
// refers to, so inserting a row means renumbering the parents after it and the node numbers in
// Build's faults.
struct Node
{
    int32_t bone;   // human bone, -1 for the root
    int32_t parent; // node
    float x, y, z;  // offset from the parent
    float limitMin[3], limitMax[3];
};
constexpr float kD = 0.017453292f; // one degree

// In node order, parents first. Limits per lane (twist x, then y, z) in radians.
const Node kNodes[] = {
    {-1, -1, 0, 0, 0, {0, 0, 0}, {0, 0, 0}},
    {kHips, 0, 0, 1.0f, 0, {0, 0, 0}, {0, 0, 0}},
    {kLeftUpperLeg, 1, -0.1f, -0.05f, 0, {-60 * kD, -60 * kD, -90 * kD}, {60 * kD, 60 * kD, 50 * kD}},
    {kLeftLowerLeg, 2, 0, -0.45f, 0, {-90 * kD, 0, -80 * kD}, {90 * kD, 0, 80 * kD}},
    {kLeftFoot, 3, 0, -0.45f, 0, {0, -30 * kD, -50 * kD}, {0, 30 * kD, 50 * kD}},
    {kRightUpperLeg, 1, 0.1f, -0.05f, 0, {-60 * kD, -60 * kD, -90 * kD}, {60 * kD, 60 * kD, 50 * kD}},
    {kRightLowerLeg, 5, 0, -0.45f, 0, {-90 * kD, 0, -80 * kD}, {90 * kD, 0, 80 * kD}},
    {kRightFoot, 6, 0, -0.45f, 0, {0, -30 * kD, -50 * kD}, {0, 30 * kD, 50 * kD}},
    {kSpine, 1, 0, 0.1f, 0, {-40 * kD, -40 * kD, -40 * kD}, {40 * kD, 40 * kD, 40 * kD}},
    {kHead, 8, 0, 0.5f, 0, {-40 * kD, -40 * kD, -40 * kD}, {40 * kD, 40 * kD, 40 * kD}},
    {kLeftUpperArm, 8, -0.2f, 0.35f, 0, {-90 * kD, -100 * kD, -60 * kD}, {90 * kD, 100 * kD, 100 * kD}},
    {kLeftLowerArm, 10, -0.3f, 0, 0, {-90 * kD, 0, -80 * kD}, {90 * kD, 0, 80 * kD}},
    {kLeftHand, 11, -0.25f, 0, 0, {0, -40 * kD, -80 * kD}, {0, 40 * kD, 80 * kD}},
    {kRightUpperArm, 8, 0.2f, 0.35f, 0, {-90 * kD, -100 * kD, -60 * kD}, {90 * kD, 100 * kD, 100 * kD}},
    {kRightLowerArm, 13, 0.3f, 0, 0, {-90 * kD, 0, -80 * kD}, {90 * kD, 0, 80 * kD}},
    {kRightHand, 14, 0.25f, 0, 0, {0, -40 * kD, -80 * kD}, {0, 40 * kD, 80 * kD}},
};
// Sixteen: the root and fifteen bones. Build passes it as both counts of the skeleton, so node i
// can use axes i.
constexpr uint32_t kNodeCount = sizeof kNodes / sizeof kNodes[0];
} // namespace

bool Build(Avatar& avatar, const char* name, Fault fault)
{
    avatar.SetName(name);
    kinetra::memory::Allocator& allocator = avatar.GetAllocator();
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(kNodeCount, kNodeCount, allocator);
    kinetra::skeleton::SkeletonPose* pose =
        skeleton ? kinetra::skeleton::AllocateXformPose(*skeleton, allocator) : nullptr;
    Human* human = CreateHuman(allocator);
    // A null skeleton leaves the pose null too, so this one test covers the three records.
    if (pose == nullptr || human == nullptr)
        return false;
    for (uint32_t i = 0; i < kNodeCount; ++i)
    {
        const Node& n = kNodes[i];
        const char* nodeName = n.bone < 0 ? "Root" : kinetra::GetBoneName(n.bone);
        skeleton->m_Node[i].m_ParentId = n.parent;
        // The root has no axes; a bone's axes share its node index. Slot 0 of the axes array is
        // still filled below, but no node points to it.
        skeleton->m_Node[i].m_AxesId = n.bone < 0 ? -1 : int32_t(i);
        skeleton->m_ID[i] = ComputeCRC32(nodeName, strlen(nodeName));
        (*pose)[int32_t(i)].t = {n.x, n.y, n.z, 0.0f};
        kinetra::skeleton::BoneAxes& axes = skeleton->m_AxesArray[i];
        axes.m_LimitMin = {n.limitMin[0], n.limitMin[1], n.limitMin[2], 0.0f};
        axes.m_LimitMax = {n.limitMax[0], n.limitMax[1], n.limitMax[2], 0.0f};
        // A bone's length is its first child's offset; the feet 0.15, the head and hands 0.2.
        axes.m_BoneLength = n.bone == kLeftFoot || n.bone == kRightFoot ? 0.15f : 0.2f;
        // The first child in table order decides: the spine takes the head's 0.5, and the hips
        // take the left upper leg's sqrt(0.01 + 0.0025), about 0.11. The z offsets are 0
        // throughout the table, so x and y suffice.
        for (uint32_t c = i + 1; c < kNodeCount; ++c)
            if (kNodes[c].parent == int32_t(i))
            {
                axes.m_BoneLength = std::sqrt(kNodes[c].x * kNodes[c].x + kNodes[c].y * kNodes[c].y);
                break;
            }
        if (n.bone >= 0)
        {
            // The reverse of the table's bone column, from human bone to node: kHead gets 9. Bones
            // without a row keep what CreateHuman gave them.
            human->m_BoneIndex[n.bone] = int32_t(i);
            human->m_BoneMass[n.bone] = n.bone == kHips || n.bone == kSpine ? 0.15f : 0.06f;
        }
    }
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    human->m_HumanScale = 1.0f;
    // Node 3, the left lower leg, gets the head (9) as its parent, which breaks the parents-first
    // order; 999 lies past the sixteen nodes; pose entry 4 is the left foot's rotation.
    // Renumbering the table moves these targets.
    switch (fault)
    {
    case Fault::kParentAfterChild:
        skeleton->m_Node[3].m_ParentId = 9;
        break;
    case Fault::kBoneIndex999:
        human->m_BoneIndex[kHead] = 999;
        break;
    case Fault::kNaNPoseLane:
        (*pose)[4].q.y = NAN;
        break;
    case Fault::kNone:
        break;
    }
    kinetra::AvatarConstant* constant =
        kinetra::CreateAvatarConstant(skeleton, pose, nullptr, human, nullptr, -1, math::xform(), allocator);
    if (constant == nullptr)
        return false;
    // Reached only with a constant in hand; on a failure above, the avatar has its new name but no
    // new constant.
    avatar.SetAvatarConstant(constant);
    return true;
}

namespace
{
// A straight line over one second. The run is 1, so the slope is simply `to - from`, and equal
// ends give a constant; with matching slopes at both keys the cubic between them does not bend.
AnimationCurve Line(float from, float to)
{
    AnimationCurve c;
    Keyframe a(0.0f, from), b(1.0f, to);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = to - from;
    c.AddKey(a);
    c.AddKey(b);
    c.SetPreInfinityInternal(kCurveWrapClamp);
    c.SetPostInfinityInternal(kCurveWrapClamp);
    return c;
}

// amplitude · sin(2π (t + phase)) keyed at nine points with its own slopes, offset by `base`.
AnimationCurve Swing(float amplitude, float phase, float base)
{
    AnimationCurve c;
    const float twoPi = 6.28318531f;
    // Nine keys an eighth of a second apart cover one full period, so the last key repeats the
    // first one's value and slope and the loop closes without a jump.
    for (int k = 0; k <= 8; ++k)
    {
        const float t = float(k) / 8.0f;
        Keyframe key(t, base + amplitude * std::sin(twoPi * (t + phase)));
        // The derivative of the sine: an amplitude of 0.6 at t + phase = 0 gives a slope of about
        // 3.77 a second.
        key.inSlope = key.outSlope = amplitude * twoPi * std::cos(twoPi * (t + phase));
        c.AddKey(key);
    }
    c.SetPreInfinityInternal(kCurveWrapClamp);
    c.SetPostInfinityInternal(kCurveWrapClamp);
    return c;
}

// The humanoid curve of a body muscle.
int32_t Muscle(int32_t bone, int axis)
{
    return kinetra::kBodyMuscleCurve + kBoneMuscles[bone][axis];
}
} // namespace

// The foot goals run back exactly as fast as the root runs forward: at speed 1.2 and t = 0.5 they
// are at -0.6 against the root's +0.6. The thighs are half a period apart, and the knees swing
// between 0 and 0.6, a quarter period ahead of their own thigh.
std::vector<WalkCurve> WalkCurves(float speed)
{
    const int32_t root = int32_t(kinetra::kRootCurveGroup), left = int32_t(kinetra::kGoalCurveGroup), right = left + 7;
    return {
        {root + 2, Line(0.0f, speed)},
        {left + 0, Line(-0.1f, -0.1f)},
        {left + 2, Line(0.0f, -speed)},
        {right + 0, Line(0.1f, 0.1f)},
        {right + 2, Line(0.0f, -speed)},
        {Muscle(kLeftUpperLeg, 2), Swing(0.6f, 0.0f, 0.0f)},
        {Muscle(kRightUpperLeg, 2), Swing(0.6f, 0.5f, 0.0f)},
        {Muscle(kLeftLowerLeg, 2), Swing(0.3f, 0.25f, 0.3f)},
        {Muscle(kRightLowerLeg, 2), Swing(0.3f, 0.75f, 0.3f)},
    };
}

bool BuildWalkClip(AnimationClip& clip, const char* name, float speed, bool badKey)
{
    clip.SetName(name);
    const std::vector<WalkCurve> curves = WalkCurves(speed);
    // These point into `curves`, which must stay alive and unchanged until the builder has run.
    std::vector<const AnimationCurve*> pointers;
    for (const WalkCurve& c : curves)
        pointers.push_back(&c.curve);
    kinetra::ClipBuildInput input;
    input.streamed = pointers.data();
    input.streamedCount = uint32_t(pointers.size());
    ClipMuscleConstant* constant = kinetra::BuildClipMuscleConstant(input, clip.GetClipAllocator());
    if (constant == nullptr)
        return false;
    // The human curve selects the entry and the streamed curve's position is its value, so `i`
    // must follow the same order as `pointers`.
    for (size_t i = 0; i < curves.size(); ++i)
        constant->m_IndexArray[size_t(curves[i].humanCurve)] = int32_t(i);
    constant->m_LoopTime = true;
    constant->m_KeepOriginalPositionY = false;
    // The root covers `speed` along z in the clip's one second, so the average equals it.
    constant->m_AverageSpeed = {0.0f, 0.0f, speed, 0.0f};
    if (!clip.SetMuscleClip(constant))
        return false;
    // After the check: the first frame's first key (word 2) names curve 40 of 9.
    if (badKey)
        constant->m_Clip->m_StreamedClip.data[2] = 40;
    return true;
}
} // namespace HumanoidAvatar
