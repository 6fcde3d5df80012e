/*
 * Turns muscle values into joint rotations and back, and plays a human pose on a humanoid
 * skeleton. HumanPoseToSkeletonPose drives the main path: it scales the root and goals, folds the
 * muscles of missing bones, rotates the bones from a rest pose, measures the resulting body and
 * places the hips relative to it. ApplyLimbTwists is a separate step on a finished local pose.
 * Rotations pass through a per-node axis space bounded by pre- and post-rotations. The caller's
 * global pose doubles as scratch space in several steps, so its contents must not be taken for a
 * current pose afterwards.
 */
#include "Runtime/Animation/Kinetra/Human.h"

#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace kinetra
{
namespace human
{
using namespace pose;
using skeleton::BoneAxes;

// Rows follow the HumanBone order and each index from 0 to 54 occurs once. Row 1, the left upper
// leg, takes muscle 23 for x, 22 for y and 21 for z. FoldMissingBoneMuscles uses the same numbers
// as literals, so a change here must be repeated there.
const int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {23, 22, 21}, {31, 30, 29}, {25, -1, 24}, {33, -1, 32}, {-1, 27, 26}, {-1, 35, 34},
    {2, 1, 0},    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {14, 13, 12}, {-1, 38, 37}, {-1, 47, 46},
    {41, 40, 39}, {50, 49, 48}, {43, -1, 42}, {52, -1, 51}, {-1, 45, 44}, {-1, 54, 53}, {-1, -1, 28},
    {-1, -1, 36}, {-1, 16, 15}, {-1, 18, 17}, {-1, 20, 19},
};
const int32_t kGoalBones[kGoalCount][3] = {
    {kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightUpperArm, kRightLowerArm, kRightHand},
};
// A bone that stands in both columns is moved before it serves as a parent: the spine is moved by
// the first row and is the parent in the second. ApplyTranslationDoF walks the rows in this order.
const int32_t kTDoFBones[kTDoFCount][2] = {
    {kSpine, kHips},        {kChest, kSpine},        {kUpperChest, kChest},        {kNeck, kUpperChest},
    {kLeftUpperLeg, kHips}, {kRightUpperLeg, kHips}, {kLeftShoulder, kUpperChest}, {kRightShoulder, kUpperChest},
};

namespace
{
constexpr float kPi = 3.14159265f;
// Slightly below half of pi, so that the tangent of a clamped half angle stays finite.
constexpr float kHalfAngleLimit = 1.5707954f;

// Scales a muscle by the limit on its own side, so -1 gives lo and 1 gives hi: with lo = -0.5, a
// muscle of -1 becomes -0.5 radians. A zero limit locks that side at 0, and a limit of the
// opposite sign passes the value through unscaled. Muscles beyond 1 are not clamped and go past
// the limit.
float LimitToAngle(float m, float lo, float hi)
{
    if (m < 0.0f)
        return lo < 0.0f ? -lo * m : (lo > 0.0f ? m : 0.0f);
    return hi > 0.0f ? m * hi : (hi < 0.0f ? m : 0.0f);
}
// Undoes LimitToAngle: with lo = -0.5, an angle of -0.25 gives -0.5. The zero-limit case returns 0
// and so also avoids a division by zero.
float AngleToLimit(float a, float lo, float hi)
{
    if (a < 0.0f)
        return lo < 0.0f ? -a / lo : (lo > 0.0f ? a : 0.0f);
    return hi > 0.0f ? a / hi : (hi < 0.0f ? a : 0.0f);
}
float4 Lanes(float (&v)[3], float w)
{
    return float4(v[0], v[1], v[2], w);
}
float4 PostRotation(const Skeleton& skeleton, int32_t node)
{
    // A node without axes gets the identity, so multiplying by the result leaves its rotation
    // unchanged.
    const BoneAxes* axes = skeleton.Axes(node);
    return axes ? Load(axes->m_PostRotation) : float4(0.0f, 0.0f, 0.0f, 1.0f);
}
// The axis-space rotation of a node's local rotation.
float4 AxisRotation(const BoneAxes& axes, float4 q)
{
    return Normalise(Multiply(Multiply(Conjugate(Load(axes.m_PreRotation)), q), Load(axes.m_PostRotation)));
}
float4 FromAxisRotation(const BoneAxes& axes, float4 r)
{
    // The algebraic inverse of AxisRotation: the pre-rotation goes back on the left and the
    // post-rotation comes off on the right.
    return Normalise(Multiply(Multiply(Load(axes.m_PreRotation), r), Conjugate(Load(axes.m_PostRotation))));
}
float4 Position(const SkeletonPose& pose, int32_t node)
{
    return Load(pose[node].t);
}
float4 Mid(const SkeletonPose& pose, int32_t a, int32_t b)
{
    return (Position(pose, a) + Position(pose, b)) * Splat(0.5f);
}

// The rotation of a 3x3 matrix given by its columns, normalised (Shepperd's branches).
float4 MatrixToQuaternion(float4 c0, float4 c1, float4 c2)
{
    const float m00 = c0.Lane(0), m10 = c0.Lane(1), m20 = c0.Lane(2);
    const float m01 = c1.Lane(0), m11 = c1.Lane(1), m21 = c1.Lane(2);
    const float m02 = c2.Lane(0), m12 = c2.Lane(1), m22 = c2.Lane(2);
    // The branch is chosen by the trace or the largest diagonal element, which keeps the dominant
    // component away from zero, where rounding would spoil the others.
    const float trace = m00 + m11 + m22;
    float4 q;
    if (trace > 0.0f)
        q = float4(m21 - m12, m02 - m20, m10 - m01, trace + 1.0f);
    else if (m00 > m11 && m00 > m22)
        q = float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    else if (m11 > m22)
        q = float4(m01 + m10, 1.0f + m11 - m00 - m22, m12 + m21, m02 - m20);
    else
        q = float4(m02 + m20, m12 + m21, 1.0f + m22 - m00 - m11, m10 - m01);
    // Each branch yields the quaternion times four times its dominant component, and normalising
    // removes that factor. The identity matrix has trace 3 and gives (0, 0, 0, 4), which becomes
    // (0, 0, 0, 1).
    return Normalise(q);
}
} // namespace

Human* CreateHuman(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(Human), alignof(Human));
    if (memory == nullptr)
        return nullptr;
    Human* human = new (memory) Human();
    for (OffsetPtr<HandBones>* hand : {&human->m_LeftHandBones, &human->m_RightHandBones})
    {
        void* bones = allocator.Allocate(sizeof(HandBones), alignof(HandBones));
        if (bones == nullptr)
        {
            // When the second table fails, the first is already linked into the human, so this one
            // call frees both.
            DestroyHuman(human, allocator);
            return nullptr;
        }
        HandBones* h = new (bones) HandBones();
        // ApplyFingerMuscles skips negative nodes, so a fresh table moves nothing.
        for (int i = 0; i < kHandBoneCount; ++i)
            h->m_HandBoneIndex[i] = -1;
        hand->Set(h);
    }
    return human;
}

void DestroyHuman(Human* human, memory::Allocator& allocator)
{
    if (human == nullptr)
        return;
    // The hand tables go first because their pointers live in the record freed last. Only memory
    // is released; no destructor runs.
    allocator.Deallocate(human->m_LeftHandBones.Get());
    allocator.Deallocate(human->m_RightHandBones.Get());
    allocator.Deallocate(human);
}

void ClearHumanPose(HumanPose& pose)
{
    pose = HumanPose();
    const X identity = Identity();
    Store(pose.m_RootX, identity);
    for (int g = 0; g < kGoalCount; ++g)
        Store(pose.m_GoalArray[g].m_X, identity);
    Store(pose.m_LeftHandPose.m_GrabX, identity);
    Store(pose.m_RightHandPose.m_GrabX, identity);
    for (int k = 0; k < kHandMuscleCount; ++k)
        pose.m_LeftHandPose.m_DoFArray[k] = pose.m_RightHandPose.m_DoFArray[k] = 0.0f;
    for (int k = 0; k < kHumanMuscleCount; ++k)
        pose.m_DoFArray[k] = 0.0f;
}

// Writes only the rotation of the node; its translation and scale stay as they were.
void MusclesToBoneRotation(const Skeleton& skeleton, SkeletonPose& local, float4 muscles, int32_t node)
{
    const BoneAxes* axes = skeleton.Axes(node);
    if (axes == nullptr)
    {
        // Without axes the lanes are taken as tangents of half angles, with no limits or signs
        // applied. BoneRotationToMuscles returns the same form for such a node.
        Store(local[node].q, Normalise(float4(muscles.Lane(0), muscles.Lane(1), muscles.Lane(2), 1.0f)));
        return;
    }
    float4 r;
    if (axes->m_Convention == 3)
    {
        // In this convention the lanes are angles in radians. The half-angle products below build
        // the rotation about x first, then y, then z.
        const float4 half = Xyz(muscles) * Splat(0.5f);
        const float4 s = SinRadians(half), c = CosRadians(half);
        const float sx = s.Lane(0), sy = s.Lane(1), sz = s.Lane(2);
        const float cx = c.Lane(0), cy = c.Lane(1), cz = c.Lane(2);
        r = float4(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                   cx * cy * cz + sx * sy * sz);
    }
    else
    {
        const float lo[3] = {axes->m_LimitMin.x, axes->m_LimitMin.y, axes->m_LimitMin.z};
        const float hi[3] = {axes->m_LimitMax.x, axes->m_LimitMax.y, axes->m_LimitMax.z};
        const float sign[3] = {axes->m_AxisSign.x, axes->m_AxisSign.y, axes->m_AxisSign.z};
        float h[3];
        for (int i = 0; i < 3; ++i)
        {
            const float a = LimitToAngle(muscles.Lane(i), lo[i], hi[i]);
            // Wraps the angle into one turn around zero: 3.5 becomes about -2.78, which is 3.5
            // less a full turn. The half angle then lies within a quarter turn, where its tangent
            // describes it uniquely.
            const float wrapped = (a < 0.0f ? -1.0f : 1.0f) * (std::fmod(std::fabs(a) + kPi, 2.0f * kPi) - kPi);
            const float half = wrapped * 0.5f;
            h[i] = half < -kHalfAngleLimit ? -kHalfAngleLimit : (half > kHalfAngleLimit ? kHalfAngleLimit : half);
        }
        const float4 hv = Lanes(h, 0.0f);
        const float4 tv = SinRadians(hv) * FastReciprocal(CosRadians(hv));
        float t[3];
        // Only the sign bit counts, so the size of the axis sign never scales the tangent and a
        // sign of zero leaves it as it is.
        for (int i = 0; i < 3; ++i)
            t[i] = std::signbit(sign[i]) ? -tv.Lane(i) : tv.Lane(i);
        switch (axes->m_Convention)
        {
        case 1:
            // The product of a y/z swing and an x twist, with the twist acting first. Convention 2
            // is the same product in the other order, which flips the sign of both cross terms;
            // the default puts the three tangents into one rotation without cross terms.
            r = float4(t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f);
            break;
        case 2:
            r = float4(t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1.0f);
            break;
        default:
            r = Lanes(t, 1.0f);
            break;
        }
        r = Normalise(r);
    }
    Store(local[node].q, FromAxisRotation(*axes, r));
}

float4 BoneRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const float4 q = Load(local[node].q);
    const BoneAxes* axes = skeleton.Axes(node);
    const float lo[3] = {axes ? axes->m_LimitMin.x : 0, axes ? axes->m_LimitMin.y : 0, axes ? axes->m_LimitMin.z : 0};
    const float hi[3] = {axes ? axes->m_LimitMax.x : 0, axes ? axes->m_LimitMax.y : 0, axes ? axes->m_LimitMax.z : 0};
    const float4 r = axes ? AxisRotation(*axes, q) : q;
    float w = r.Lane(3);
    // Near a half turn w approaches zero, and dividing by it would give infinite or undefined
    // tangents. The replacement caps them at large finite values.
    if (std::fabs(w) < 1e-6f)
        w = 1e-6f;
    const float vx = r.Lane(0) / w, vy = r.Lane(1) / w, vz = r.Lane(2) / w;
    if (axes == nullptr)
        return float4(vx, vy, vz, 0.0f);
    float angles[3];
    if (axes->m_Convention == 3)
    {
        const float x = r.Lane(0), y = r.Lane(1), z = r.Lane(2), rw = r.Lane(3);
        const float sinY = 2.0f * (rw * y - x * z);
        // Rounding can push the sine slightly past 1, which would put a negative number under the
        // square root below.
        const float clamped = sinY > 1.0f ? 1.0f : (sinY < -1.0f ? -1.0f : sinY);
        const float4 yx = FastAtan2(
            float4(2.0f * (rw * x + y * z), clamped, 2.0f * (rw * z + x * y), 0.0f),
            float4(1.0f - 2.0f * (x * x + y * y), Sqrt(1.0f - clamped * clamped), 1.0f - 2.0f * (y * y + z * z), 1.0f));
        angles[0] = yx.Lane(0);
        angles[1] = yx.Lane(1);
        angles[2] = yx.Lane(2);
        if (clamped * clamped >= 0.99999595f)
        {
            // With y at a quarter turn, x and z turn about the same line and only their difference
            // (y positive) or sum (y negative) is defined. The x angle takes all of it and z
            // becomes 0.
            angles[0] = angles[1] > 0.0f ? angles[0] - angles[2] : angles[0] + angles[2];
            angles[2] = 0.0f;
        }
    }
    else
    {
        float t[3];
        // Solves the products of MusclesToBoneRotation for the tangents. In convention 1, tangents
        // (1, 0.5, 0) give the vector (1, 0.5, -0.5); d is 2, so y returns (0.5 + 0.5) / 2 = 0.5
        // and z returns (-0.5 + 0.5) / 2 = 0.
        const float d = 1.0f + vx * vx;
        switch (axes->m_Convention)
        {
        case 1:
            t[0] = vx, t[1] = (vy - vz * vx) / d, t[2] = (vz + vy * vx) / d;
            break;
        case 2:
            t[0] = vx, t[1] = (vy + vz * vx) / d, t[2] = (vz - vy * vx) / d;
            break;
        default:
            t[0] = vx, t[1] = vy, t[2] = vz;
            break;
        }
        const float sign[3] = {axes->m_AxisSign.x, axes->m_AxisSign.y, axes->m_AxisSign.z};
        // The tangents belong to half angles, hence the factor 2. The axis sign is taken off here,
        // before the limits are applied.
        for (int i = 0; i < 3; ++i)
            angles[i] = 2.0f * atanf(std::signbit(sign[i]) ? -t[i] : t[i]);
    }
    float m[3];
    for (int i = 0; i < 3; ++i)
        m[i] = AngleToLimit(angles[i], lo[i], hi[i]);
    return Lanes(m, 0.0f);
}

float4 RealignBoneAxis(const Skeleton& skeleton, float4 old, float4 rotation, int32_t node)
{
    const BoneAxes* axes = skeleton.Axes(node);
    if (axes == nullptr)
        return rotation;
    const float4 post = Load(axes->m_PostRotation);
    // The bone axis is the x axis of the rotation after the post-rotation. The shortest turn from
    // its new direction to its old one is applied on the left, which restores the direction while
    // leaving the altered twist about it largely in place.
    const float4 u = AxisX(Normalise(Multiply(old, post)));
    const float4 v = AxisX(Normalise(Multiply(rotation, post)));
    return Normalise(Multiply(FromTo(v, u), rotation));
}

void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray.values;
    auto fold = [m](int to, int from, float share)
    {
        // The source is cleared after it is added, so its share is not counted twice. This changes
        // the pose passed in, which is why the retargeting folds its work copy.
        m[to] += share * m[from];
        m[from] = 0.0f;
    };
    if (human.m_BoneIndex[kNeck] == -1)
        fold(12, 9, 1.0f), fold(13, 10, 1.0f), fold(14, 11, 1.0f);
    // The upper chest must fold before the chest, so that its share travels on when both are
    // missing. With muscle 6 at 0.8 and muscle 3 at 0.2, muscle 3 becomes 0.6 and the next step
    // adds that 0.6 to spine muscle 0.
    if (human.m_BoneIndex[kUpperChest] == -1)
        fold(3, 6, 0.5f), fold(4, 7, 0.5f), fold(5, 8, 0.5f);
    if (human.m_BoneIndex[kChest] == -1)
        fold(0, 3, 1.0f), fold(1, 4, 1.0f), fold(2, 5, 1.0f);
    // Only part of a missing shoulder's movement goes to the upper arm, with a different share for
    // z (37 to 39) and y (38 to 40).
    if (human.m_BoneIndex[kLeftShoulder] == -1)
        fold(39, 37, 0.15f), fold(40, 38, 0.28125f);
    if (human.m_BoneIndex[kRightShoulder] == -1)
        fold(48, 46, 0.15f), fold(49, 47, 0.28125f);
}

void ApplyBoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local, int32_t bone)
{
    const int32_t node = human.m_BoneIndex[bone];
    if (node == -1)
        return;
    float m[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const int32_t k = kBoneMuscles[bone][axis];
        // An axis without a muscle is fed 0 rather than left alone, since the whole rotation of
        // the node is rewritten.
        m[axis] = k < 0 ? 0.0f : pose.m_DoFArray[k];
    }
    MusclesToBoneRotation(*human.m_Skeleton, local, Lanes(m, 0.0f), node);
}

void ApplyFingerMuscles(const HandBones& hand, const Skeleton& skeleton, const float* muscles, SkeletonPose& local)
{
    for (int f = 0; f < 5; ++f)
        for (int p = 0; p < 3; ++p)
        {
            const int32_t node = hand.m_HandBoneIndex[f * 3 + p];
            if (node < 0)
                continue;
            // Each finger has four muscles: proximal z, proximal y, intermediate z and distal z.
            // Finger 2 uses muscles 8 to 11 on table entries 6 to 8, with muscle 9 as the y of its
            // proximal bone.
            const float y = p == 0 ? muscles[4 * f + 1] : 0.0f;
            const float z = muscles[4 * f + (p == 0 ? 0 : p + 1)];
            MusclesToBoneRotation(skeleton, local, float4(0.0f, y, z, 0.0f), node);
        }
}

void ApplyHumanMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    // Starts after the hips, which have no muscles. The retargeting calls this again once it has
    // placed the hips, and a loop from 0 would overwrite that rotation.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        ApplyBoneMuscles(human, pose, local, bone);
    if (human.m_LeftHandPresent)
        ApplyFingerMuscles(*human.m_LeftHandBones, *human.m_Skeleton, pose.m_LeftHandPose.m_DoFArray.values, local);
    if (human.m_RightHandPresent)
        ApplyFingerMuscles(*human.m_RightHandBones, *human.m_Skeleton, pose.m_RightHandPose.m_DoFArray.values, local);
}

// Estimates where the mass of a bone sits, from global joint positions. The bones a case reads
// must be mapped, because only the neck, chest, upper chest and shoulders are tested for -1.
float4 BoneSegmentCentre(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const auto& b = human.m_BoneIndex;
    auto p = [&](int32_t humanBone) { return Position(global, b[humanBone]); };
    auto mid = [&](int32_t x, int32_t y) { return Mid(global, b[x], b[y]); };
    const float4 third(0.33333334f), quarter(0.25f);
    const bool shoulders = b[kNeck] != -1 && b[kLeftShoulder] != -1 && b[kRightShoulder] != -1;
    switch (bone)
    {
    case kHips:
        return (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * third;
    case kLeftUpperLeg:
    case kRightUpperLeg:
        // Relies on the enum alternating left and right, so that adding 2 reaches the next joint
        // on the same side: 1 (left upper leg) leads to 3 (left lower leg).
        return mid(bone, bone + 2);
    case kLeftLowerLeg:
    case kRightLowerLeg:
        return mid(bone, bone + 2);
    case kSpine:
        if (b[kChest] != -1)
            return mid(kSpine, kChest);
        // Without a chest the spine segment stands for the whole trunk, so its centre moves most
        // of the way to the upper arms. The weights 0.1, 0.45 and 0.45 add up to 1.
        return Splat(0.1f) * p(kSpine) + Splat(0.45f) * (p(kLeftUpperArm) + p(kRightUpperArm));
    case kChest:
        if (b[kUpperChest] != -1)
            return mid(kChest, kUpperChest);
        // A chest without an upper chest is the top of the trunk and takes the same averages, with
        // its own position in them.
        [[fallthrough]];
    case kUpperChest:
        if (shoulders)
            return (p(bone) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder)) * quarter;
        return (p(bone) + p(kLeftUpperArm) + p(kRightUpperArm)) * third;
    case kNeck:
        return mid(kNeck, kHead);
    case kLeftShoulder:
    case kRightShoulder:
        return mid(bone, bone + 2);
    case kLeftUpperArm:
    case kRightUpperArm:
        return mid(bone, bone + 2);
    case kRightLowerArm:
        return mid(kRightLowerArm, kRightHand);
    case kLeftLowerArm:
        return mid(kLeftUpperArm, kLeftHand);
    default:
        // Bones such as the head, hands and feet have no further joint to average with and count
        // at their own position.
        return p(bone);
    }
}

float4 BodyRotationFromPose(const Human& human, const SkeletonPose& global)
{
    const auto& b = human.m_BoneIndex;
    const float4 up =
        Normalise3(Mid(global, b[kLeftUpperArm], b[kRightUpperArm]) - Mid(global, b[kLeftUpperLeg], b[kRightUpperLeg]));
    // Legs and arms both contribute a left-to-right vector, so a twist between hips and shoulders
    // is averaged, the wider pair weighing more.
    const float4 side = Normalise3((Position(global, b[kRightUpperLeg]) - Position(global, b[kLeftUpperLeg])) +
                                   (Position(global, b[kRightUpperArm]) - Position(global, b[kLeftUpperArm])));
    const float4 f = Cross(side, up);
    // The measured side direction need not be at right angles to up, so x is rebuilt from up and
    // f.
    const float4 x = Cross(up, f);
    const float4 q = MatrixToQuaternion(x, up, f);
    // Expresses the orientation relative to the reference body, so a pose whose measured
    // orientation equals the reference gives the identity.
    return Normalise(Multiply(q, Conjugate(Load(human.m_ReferenceBodyX.q))));
}

math::xform BodyTransformFromPose(const Human& human, const SkeletonPose& global)
{
    float4 sum(0.0f);
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        if (human.m_BoneIndex[bone] != -1)
        {
            sum = sum + Splat(human.m_BoneMass[bone]) * BoneSegmentCentre(human, global, bone);
            mass += human.m_BoneMass[bone];
        }
    math::xform x;
    // The centre is the mass-weighted mean: masses 12 and 4 at heights 1 and 2 give 20 / 16 =
    // 1.25. The mapped bones must have a non-zero total mass, because the sum is divided by it.
    Store(x, X{Xyz(sum * Splat(1.0f / mass)), BodyRotationFromPose(human, global), float4(1.0f)});
    return x;
}

void ApplyTranslationDoF(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& sk = *human.m_Skeleton;
    for (int k = 0; k < kTDoFCount; ++k)
    {
        const int32_t a = human.m_BoneIndex[kTDoFBones[k][0]], b = human.m_BoneIndex[kTDoFBones[k][1]];
        if (a == -1 || b == -1)
            continue;
        const int32_t d = sk.Parent(b);
        // The parent of b becomes a temporary origin, so only the chain from b to a has to be
        // computed. The offset needs nothing above b, but global is left in this temporary frame.
        if (d >= 0)
            Store(global[d], Identity());
        global[b] = local[b];
        skeleton::NodeLocalToGlobal(sk, local, global, a, b);
        const X gb = Load(global[b]);
        const float4 frame = Normalise(Multiply(gb.q, PostRotation(sk, b)));
        // Offsets are stored independently of body size: 0.1 on a human of scale 1.2 moves the
        // bone 0.12 along the axis frame of b, before the scale of b.
        const float4 offset = gb.s * (Xyz(Load(pose.m_TDoFArray[k])) * Splat(human.m_HumanScale));
        Store(global[a].t, Load(global[a].t) + Rotate(frame, offset));
        skeleton::ChainGlobalToLocal(sk, global, local, a, a);
    }
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* second,
                             const math::xform& avatarX, HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& sk = *human.m_Skeleton;
    const X avatar = Load(avatarX);
    const float4 scale(human.m_HumanScale);
    HumanPoseCopy(work, pose, 0);
    X root = Load(work.m_RootX);
    // Translations are scaled before the avatar transform is applied, so the human scale does not
    // affect the avatar's own position.
    root.t = root.t * scale;
    Store(work.m_RootX, Compose(avatar, root));
    const HumanPose& goals = second ? *second : pose;
    for (int g = 0; g < kGoalCount; ++g)
    {
        X goal = Load(goals.m_GoalArray[g].m_X);
        goal.t = goal.t * scale;
        goal = Compose(avatar, goal);
        if (g < 2)
        {
            const int32_t foot = human.m_BoneIndex[g == 0 ? kLeftFoot : kRightFoot];
            const skeleton::BoneAxes* axes = foot >= 0 ? sk.Axes(foot) : nullptr;
            const float length = axes ? axes->m_BoneLength : 0.0f;
            // Moves a foot goal back along its own x axis by the bone length; hand goals stay
            // unchanged. For an unrotated goal of scale 1 and a length of 0.1, x drops by 0.1. A
            // missing foot or missing axes give a length of 0.
            goal.t = goal.t + Rotate(goal.q, goal.s * float4(-length, 0.0f, 0.0f, 0.0f));
        }
        Store(work.m_GoalArray[g].m_X, goal);
    }
    // Starting from the stored pose gives nodes without a human bone defined values, and supplies
    // the translations and scales that the muscle step does not write.
    skeleton::CopyPose(*human.m_SkeletonPose, local);
    FoldMissingBoneMuscles(human, work);
    ApplyHumanMuscles(human, work, local);
    skeleton::LocalToGlobal(sk, local, global);
    // The body is measured on the pose just built, so the global pose must be complete here.
    const X body = Load(BodyTransformFromPose(human, global));
    const int32_t hips = human.m_BoneIndex[kHips];
    const X gh = Load(global[hips]);
    const float4 bc = Conjugate(body.q);
    // Writes the hips relative to the measured body. When node 0 receives the root transform, the
    // body itself lands on the root, provided no node between the two adds a transform.
    Store(local[hips], X{Rotate(bc, gh.t - body.t), Multiply(bc, gh.q), gh.s});
    // The second pose's muscles are applied after the hips are placed, so they do not influence
    // the body measurement. Its muscles are folded anew because the copy brings in unfolded
    // values.
    if (second != nullptr)
    {
        HumanPoseCopy(work, *second, 1);
        FoldMissingBoneMuscles(human, work);
        ApplyHumanMuscles(human, work, local);
    }
    if (human.m_TranslationDoFEnabled)
        ApplyTranslationDoF(human, work, local, global);
    // Has to follow CopyPose, which overwrites node 0 with the stored pose.
    local[0] = work.m_RootX;
}

// Both bones must be mapped; their nodes are used without a test for -1.
void ShareBoneTwist(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b, float4 weight)
{
    const Skeleton& sk = *human.m_Skeleton;
    const int32_t na = human.m_BoneIndex[a], nb = human.m_BoneIndex[b];
    const int32_t parent = sk.Parent(na);
    // An identity parent is enough here, because only rotations between a and b matter. It leaves
    // the parent's entry in global overwritten.
    if (parent >= 0)
        global[parent].q = {0.0f, 0.0f, 0.0f, 1.0f};
    skeleton::NodeRotationToGlobal(sk, local, global, nb, na);
    const float4 q0 = Load(local[na].q);
    const math::float4 gb = global[nb].q;
    float4 m = BoneRotationToMuscles(sk, local, na);
    // Only the x lane, the twist, is scaled: 0.8 with weight 0.5 leaves 0.4, and weight 0 removes
    // it all.
    m = float4(m.Lane(0) * weight.Lane(0), m.Lane(1), m.Lane(2), m.Lane(3));
    MusclesToBoneRotation(sk, local, m, na);
    // Rebuilding with less twist can also shift the direction of the bone, so it is swung back to
    // where it pointed before.
    Store(local[na].q, RealignBoneAxis(sk, q0, Load(local[na].q), na));
    skeleton::NodeRotationToGlobal(sk, local, global, nb, na);
    // The saved orientation replaces the one computed from the changed parent. Converting it to
    // local makes b absorb the twist that a gave up.
    global[nb].q = gb;
    skeleton::ChainRotationToLocal(sk, global, local, nb, nb);
}

void ApplyLimbTwists(const Human& human, SkeletonPose& local, SkeletonPose& global)
{
    const struct
    {
        int32_t a, b;
        float weight;
    } steps[] = {
        {kLeftLowerArm, kLeftHand, human.m_LowerArmTwist},   {kLeftUpperArm, kLeftLowerArm, human.m_UpperArmTwist},
        {kRightLowerArm, kRightHand, human.m_LowerArmTwist}, {kRightUpperArm, kRightLowerArm, human.m_UpperArmTwist},
        {kLeftLowerLeg, kLeftFoot, human.m_LowerLegTwist},   {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, human.m_LowerLegTwist}, {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist},
    };
    for (const auto& step : steps)
        ShareBoneTwist(human, local, global, step.a, step.b, float4(step.weight));
}
} // namespace human
} // namespace kinetra
