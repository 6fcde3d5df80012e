/*
 * Turns a frame's human pose and motion into the avatar's skeleton pose, and manages the records
 * that hold one evaluation's output. ComputeAvatarRootMotion puts the moved avatar transform in
 * the result, while AdvanceAvatarTransform applies the step to memory. AvatarHumanPass makes the
 * human skeleton pose, AvatarIKPass pulls it towards the weighted goals and AvatarSkeletonPass
 * transfers it to the avatar's nodes, so they build on each other in that order. Memory carries
 * the avatar transform, the feet and the pivot between the foot goals into the next frame. The
 * passes return early when a record they test for is null.
 */
#include "Runtime/Animation/Kinetra/AvatarPasses.h"

#include "Runtime/Animation/Kinetra/HumanIK.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"

#include <cmath>
#include <new>

namespace kinetra
{
namespace
{
using pose::X;

// CreateEvalResult relies on T() leaving the pointers null, since it may hand a half-filled record
// to DestroyEvalResult.
template <typename T> T* NewAligned(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return memory ? new (memory) T() : nullptr;
}

// InverseCompose(a, b) expresses a relative to b, so the identity relative to x is the inverse of
// x.
X Inverse(const X& x)
{
    return pose::InverseCompose(pose::Identity(), x);
}

bool HumanSkeleton(const AvatarConstant& constant)
{
    return constant.IsHuman();
}

// The rotation's angle vector 2·(atan x, atan y, atan z) of q over its w (|w| below 1e-6 as 1e-6).
float4 AngleVector(float4 q)
{
    float w = q.Lane(3);
    // Keeps the division finite for half turns and preserves the sign of w. For q = (1, 0, 0, 0)
    // the x quotient becomes 1e6, and twice its arctangent is very nearly pi.
    if (std::fabs(w) < 1e-6f)
        w = std::signbit(w) ? -1e-6f : 1e-6f;
    return pose::Xyz(FastAtan2(q * float4(1.0f / w), float4(1.0f)) * float4(2.0f));
}

// The rotation of an angle vector: the inverse of AngleVector.
float4 FromAngleVector(float4 a)
{
    const float l[3] = {a.Lane(0), a.Lane(1), a.Lane(2)};
    // The tangents of the half angles are the quotients x/w, y/w and z/w, so w is set to 1 and
    // normalising restores unit length. Angles (pi/2, 0, 0) give (1, 0, 0, 1) before normalising,
    // a quarter turn about x.
    return pose::Normalise(float4(std::tan(0.5f * l[0]), std::tan(0.5f * l[1]), std::tan(0.5f * l[2]), 1.0f));
}

// Brings an angle into the range from -pi to pi. fmod keeps the sign of its first argument, so a
// negative remainder needs one more turn added: -4 gives -0.858, then 5.425, and returns 2.283.
float WrapPi(float a)
{
    const float twoPi = 6.28318531f;
    a = std::fmod(a + 3.14159265f, twoPi);
    if (a < 0.0f)
        a += twoPi;
    return a - 3.14159265f;
}

// Small speeds count as standing still and large ones get double the room. With a floor of 0.1 and
// a ceiling of 1, a speed of 0.05 gives 0, 0.5 gives 0.5 and 2 gives 4.
float AllowedSpeed(float speed, float floor, float ceiling)
{
    if (speed <= floor)
        return 0.0f;
    return speed > ceiling ? 2.0f * speed : speed;
}

// Only the weights are cleared. The goal transforms stay, and StabiliseFoot reads them afterwards.
void ClearIKWeights(HumanPose& pose)
{
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_WeightT = 0.0f;
        pose.m_GoalArray[g].m_WeightR = 0.0f;
        pose.m_GoalArray[g].m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = {};
}
} // namespace

AnimationEvalResult* CreateEvalResult(const ValueArrayConstant* values, bool rootMotion, bool human,
                                      bool withoutSecondPose, memory::Allocator& allocator)
{
    AnimationEvalResult* r = NewAligned<AnimationEvalResult>(allocator);
    if (r == nullptr)
        return nullptr;
    r->m_Values = CreateValueArray(values, allocator);
    r->m_ValueMask = CreateValueArrayMask(values, allocator);
    bool ok = r->m_Values != nullptr && r->m_ValueMask != nullptr;
    // A human pose comes with a motion result even without root motion; ResetEvalResult depends on
    // that, as it returns at once when there is none.
    if (ok && (rootMotion || human))
        ok = (r->m_MotionResult = NewAligned<MotionResult>(allocator)) != nullptr;
    if (ok && human)
    {
        ok = (r->m_HumanPose = NewAligned<HumanPose>(allocator)) != nullptr;
        if (ok)
            human::ClearHumanPose(*r->m_HumanPose);
        if (ok && !withoutSecondPose)
        {
            ok = (r->m_SecondHumanPose = NewAligned<HumanPose>(allocator)) != nullptr;
            if (ok)
                human::ClearHumanPose(*r->m_SecondHumanPose);
        }
    }
    if (!ok)
    {
        DestroyEvalResult(r, allocator);
        return nullptr;
    }
    return r;
}

void DestroyEvalResult(AnimationEvalResult* r, memory::Allocator& allocator)
{
    if (r == nullptr)
        return;
    DestroyValueArray(r->m_Values, allocator);
    DestroyValueArrayMask(r->m_ValueMask, allocator);
    allocator.Deallocate(r->m_MotionResult);
    allocator.Deallocate(r->m_HumanPose);
    allocator.Deallocate(r->m_SecondHumanPose);
    allocator.Deallocate(r);
}

void CopyEvalResult(const AnimationEvalResult& source, AnimationEvalResult& destination, bool rootMotion, bool human,
                    const human::HumanPoseMask& mask)
{
    // Both results must have their value arrays, while the other parts are copied only where both
    // sides hold them. Mind the argument order: ValueArrayCopy takes the source first, the copies
    // below take the destination first.
    ValueArrayCopy(source.m_Values, destination.m_Values);
    CopyValueArrayMask(destination.m_ValueMask, source.m_ValueMask);
    if (source.m_MotionResult != nullptr && destination.m_MotionResult != nullptr)
        CopyMotionResult(*destination.m_MotionResult, *source.m_MotionResult, rootMotion, human, mask);
    if (human && source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
    {
        human::HumanPoseMaskedCopy(*destination.m_HumanPose, *source.m_HumanPose, mask);
        if (destination.m_SecondHumanPose != nullptr && source.m_SecondHumanPose != nullptr)
            human::HumanPoseMaskedCopy(*destination.m_SecondHumanPose, *source.m_SecondHumanPose, mask);
    }
}

void ResetEvalResult(AnimationEvalResult& result, bool human)
{
    // Without a motion result the two flags below are left as they were. The value array and its
    // mask are not reset in either case.
    if (result.m_MotionResult == nullptr)
        return;
    ClearMotionResult(*result.m_MotionResult);
    if (human && result.m_HumanPose != nullptr)
    {
        human::HumanPoseResetValues(*result.m_HumanPose);
        if (result.m_SecondHumanPose != nullptr)
            human::HumanPoseResetValues(*result.m_SecondHumanPose);
    }
    result.m_HasRootMotion = 0;
    result.m_HasHumanPose = 0;
}

void UpdateFirstEval(AvatarMemory& memory, float deltaTime)
{
    // Once false it stays false. Evaluations with a delta time of 0 keep it set, and the first one
    // with a non-zero delta clears it.
    memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0.0f;
}

// Works from memory.m_AvatarX but leaves it unchanged; the moved transform goes to the result. The
// pivot and its weight in memory do change, so a second call in the same frame would start from
// different values.
void ComputeAvatarRootMotion(const AvatarConstant& constant, const AvatarEvalSettings& settings, AvatarMemory& memory,
                             AvatarResult& result, AvatarScratch& scratch)
{
    if (!HumanSkeleton(constant) || scratch.m_MotionResult == nullptr || scratch.m_HumanPose == nullptr)
        return;
    MotionResult& r = *scratch.m_MotionResult;
    const HumanPose& p = *scratch.m_HumanPose;
    const float dt = r.m_DeltaTime;
    float4 d = pose::Load(MotionDeltaPosition(r));
    const float4 q = pose::Load(MotionDeltaRotation(r));
    const bool moving = dt != 0.0f;
    const float left = moving ? pose::Length3(pose::Load(r.m_LeftFoot.t)) / dt : 0.0f;
    const float right = moving ? pose::Length3(pose::Load(r.m_RightFoot.t)) / dt : 0.0f;
    const float freedom = r.m_HorizontalFreedom;
    if (!memory.m_FirstEval)
    {
        const X step{d, q, float4(1.0f)};
        float4 predicted[2];
        const math::xform* own[2] = {&r.m_LeftFoot, &r.m_RightFoot};
        // Predicts where each foot goal would be after the step, with the foot's own motion taken
        // back out. What remains is the drift caused by the body's movement.
        for (int f = 0; f < 2; ++f)
            predicted[f] =
                pose::Compose(pose::Compose(step, pose::Load(p.m_GoalArray[f].m_X)), Inverse(pose::Load(*own[f]))).t;
        // Uses the weight stored by the previous call, matching the pivot stored with it, so this
        // must precede the update of both below.
        const float4 pivot = predicted[0] + (predicted[1] - predicted[0]) * float4(memory.m_PivotWeight);
        const float w = settings.m_PivotCorrectionWeight * freedom;
        // Pulls the step back towards the remembered pivot in x and z only; vertical movement is
        // kept. With w at 1, a remembered x of 1.0 and a predicted x of 1.2, the correction is
        // -0.2.
        const float4 correction = (memory.m_Pivot - pivot) * float4(w, 0.0f, w, 0.0f);
        d = d + pose::Rotate(q, correction);
        // The corrected step goes back into the motion result as a velocity, because
        // AdvanceAvatarTransform takes its step from that record and not from this function's
        // result.
        pose::Store(r.m_Velocity, moving ? pose::Xyz(d) * float4(1.0f / dt) : float4(0.0f));
    }
    float weight = 0.5f;
    // The faster foot pushes the pivot towards the other one. With left speed 3, right speed 1 and
    // freedom 1 the weight is 0.75, three quarters of the way to the right foot; with freedom 0.5
    // it is 0.625. With both at rest the division is skipped and the midpoint stays.
    if (left + right > 0.0f)
        weight = (std::fmin(std::fmax(left / (left + right), 0.0f), 1.0f) - 0.5f) * freedom + 0.5f;
    memory.m_PivotWeight = weight;
    const float4 lt = pose::Load(p.m_GoalArray[0].m_X.t), rt = pose::Load(p.m_GoalArray[1].m_X.t);
    memory.m_Pivot = pose::Xyz(lt + (rt - lt) * float4(weight));
    const float k = constant.m_Human->m_HumanScale;
    const X a = pose::Load(memory.m_AvatarX);
    // The step is in units of the human scale and in the avatar's own axes, so it is scaled and
    // rotated before being added to the position.
    const X moved{a.t + pose::Rotate(a.q, d * float4(k) * a.s), pose::Multiply(a.q, q), a.s};
    pose::Store(result.m_AvatarX, moved);
}

// Also serves generic avatars, whose step is used without a human scale. The formula must stay in
// line with the end of ComputeAvatarRootMotion, or the transform in memory would drift from the
// one in the result. Each call adds the step again, so it belongs once in a frame.
void AdvanceAvatarTransform(const AvatarConstant& constant, const AvatarEvalSettings&, const AvatarScratch& scratch,
                            AvatarMemory& memory, const AvatarResult&)
{
    if (scratch.m_MotionResult == nullptr)
        return;
    const MotionResult& r = *scratch.m_MotionResult;
    float4 d = pose::Load(MotionDeltaPosition(r));
    if (HumanSkeleton(constant))
        d = d * float4(constant.m_Human->m_HumanScale);
    const float4 q = pose::Load(MotionDeltaRotation(r));
    const X a = pose::Load(memory.m_AvatarX);
    pose::Store(memory.m_AvatarX, X{a.t + pose::Rotate(a.q, d * a.s), pose::Multiply(a.q, q), a.s});
}

void StabiliseFoot(const AvatarEvalSettings& settings, const AvatarScratch& scratch, AvatarMemory& memory,
                   const AvatarResult& result, int foot)
{
    HumanGoal& goal = scratch.m_HumanPose->m_GoalArray[foot];
    math::xform& remembered = foot == 0 ? memory.m_LeftFootX : memory.m_RightFootX;
    // The weights are set even when the limits below are skipped, so a later AvatarIKPass still
    // holds the foot to its goal.
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    const float dt = settings.m_DeltaTime;
    // A paused frame (dt 0) keeps the goal: the limits divide by dt.
    if (settings.m_LimitFootMovement && !memory.m_FirstEval && dt > 0.0f)
    {
        const MotionResult* r = scratch.m_MotionResult;
        const float footSpeed = r ? (foot == 0 ? r->m_LeftFootSpeed : r->m_RightFootSpeed) : 0.0f;
        const float footAngular = r ? (foot == 0 ? r->m_LeftFootAngularSpeed : r->m_RightFootAngularSpeed) : 0.0f;
        const X f = pose::Load(remembered);
        // The goal relative to the remembered foot; composing it with `f` again gives the goal
        // back, so shrinking it moves the goal towards the old place.
        X offset = pose::InverseCompose(pose::Load(goal.m_X), f);
        const float length = pose::Length3(offset.t);
        if (length > 0.0f)
        {
            const float moved = pose::Length3(pose::Load(result.m_AvatarX.t) - pose::Load(memory.m_AvatarX.t));
            // The foot may move as fast as the body plus the foot's own animated speed, adjusted
            // by AllowedSpeed. With dt 0.02, an offset of 0.04 means speed 2; if 0.5 is allowed,
            // the factor is 0.25 and the offset shrinks to 0.01.
            const float allowed = AllowedSpeed(moved / dt + footSpeed, 0.1f, 1.0f);
            const float speed = length / dt;
            offset.t = offset.t * float4(std::fmin(speed, allowed) / speed);
        }
        // The rotation gets the same treatment as the offset, as an angle vector that can be
        // scaled. A zero angle is skipped because the scaling divides by its speed.
        float4 angles = AngleVector(offset.q);
        const float angle = pose::Length3(angles);
        if (angle > 0.0f)
        {
            // The avatar's own turn between memory and result, which is added to the foot's
            // allowance so that a turning body may carry its feet along.
            const float4 turn =
                pose::Multiply(pose::Conjugate(pose::Load(memory.m_AvatarX.q)), pose::Load(result.m_AvatarX.q));
            const float allowed =
                AllowedSpeed(pose::Length3(AngleVector(turn)) / dt + footAngular, 0.17453292f, 1.7453293f);
            const float speed = angle / dt;
            angles = angles * float4(std::fmin(speed, allowed) / speed);
            angles = float4(WrapPi(angles.Lane(0)), WrapPi(angles.Lane(1)), WrapPi(angles.Lane(2)), 0.0f);
            offset.q = FromAngleVector(angles);
        }
        pose::Store(goal.m_X, pose::Compose(f, offset));
    }
    // Stores the limited goal, not the requested one, so a foot held back continues from where it
    // was placed.
    remembered = goal.m_X;
}

void AvatarHumanPass(const AvatarConstant& constant, const AvatarEvalSettings& settings, AvatarScratch& scratch,
                     AvatarMemory& memory, AvatarResult& result, bool singlePose)
{
    if (!HumanSkeleton(constant) || scratch.m_HumanPose == nullptr || scratch.m_SecondHumanPose == nullptr ||
        result.m_HumanLocalPose == nullptr)
        return;
    const Human& human = *constant.m_Human;
    HumanPose work;
    const HumanPose* optional = nullptr;
    if (singlePose)
        human::HumanPoseCopy(*scratch.m_SecondHumanPose, *scratch.m_HumanPose);
    else
    {
        // The copy keeps the input apart from m_HumanPose, which the same call below receives
        // again in another role.
        human::HumanPoseCopy(work, *scratch.m_HumanPose);
        optional = &work;
    }
    human::HumanPoseToSkeletonPose(human, *scratch.m_SecondHumanPose, optional, memory.m_AvatarX, *scratch.m_HumanPose,
                                   *result.m_HumanLocalPose, *result.m_HumanGlobalPose);
    // Must come before the foot step, which sets the weights of goals 0 and 1 to 1; clearing
    // afterwards would cancel the stabilised feet.
    ClearIKWeights(*scratch.m_HumanPose);
    if (settings.m_FeetIK)
    {
        StabiliseFoot(settings, scratch, memory, result, 0);
        StabiliseFoot(settings, scratch, memory, result, 1);
    }
    result.m_HumanPassDone = true;
}

void AvatarIKPass(const AvatarConstant& constant, const AvatarEvalSettings&, AvatarScratch& scratch,
                  AvatarMemory& memory, AvatarResult& result, bool hints)
{
    if (!HumanSkeleton(constant) || scratch.m_HumanPose == nullptr || result.m_HumanLocalPose == nullptr)
        return;
    const Human& human = *constant.m_Human;
    HumanPose& p = *scratch.m_HumanPose;
    bool needed = p.m_LookAtWeight.x > 0.0f || p.m_LookAtWeight.y > 0.0f || p.m_LookAtWeight.z > 0.0f ||
                  p.m_LookAtWeight.w > 0.0f;
    for (int g = 0; g < 4; ++g)
        needed = needed || p.m_GoalArray[g].m_WeightT > 0.0f || p.m_GoalArray[g].m_WeightR > 0.0f ||
                 p.m_GoalArray[g].m_HintWeightT > 0.0f;
    SkeletonPose& local = *result.m_HumanLocalPose;
    // The root is set even when nothing needs solving, and before the global transforms are
    // computed from it.
    local[0] = p.m_RootX;
    if (needed || hints)
    {
        skeleton::LocalToGlobal(*human.m_Skeleton, local, *result.m_HumanGlobalPose);
        // The hints are taken from the pose before the solver changes it.
        if (hints)
            for (int g = 0; g < 4; ++g)
                pose::Store(p.m_GoalArray[g].m_HintT, human::DefaultGoalHint(human, *result.m_HumanGlobalPose, g));
        if (needed)
            human::SolveHumanIK(human, p, local, *result.m_HumanGlobalPose, *result.m_HumanWorkPose);
    }
    // Recorded even with no solving, so the foot limits of the next frame start from the current
    // goals.
    memory.m_LeftFootX = p.m_GoalArray[0].m_X;
    memory.m_RightFootX = p.m_GoalArray[1].m_X;
    // The weights are used up here: another IK pass solves nothing until someone sets them again.
    ClearIKWeights(p);
}

void AvatarSkeletonPass(const AvatarConstant& constant, const AvatarEvalSettings&, AvatarScratch& scratch,
                        AvatarMemory& memory, AvatarResult& result)
{
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    if (!HumanSkeleton(constant) || avatar == nullptr || scratch.m_SkeletonPose == nullptr ||
        result.m_HumanLocalPose == nullptr || constant.m_AvatarSkeletonPose.IsNull())
        return;
    const Human& human = *constant.m_Human;
    const Skeleton& hs = *human.m_Skeleton;
    SkeletonPose& twisted = *result.m_HumanGlobalPose;
    SkeletonPose& global = *result.m_HumanWorkPose;
    // Reuses the global and work poses as buffers, so their earlier contents are lost. The twists
    // go into a copy and leave m_HumanLocalPose unchanged.
    skeleton::CopyPose(*result.m_HumanLocalPose, twisted);
    human::ApplyLimbTwists(human, twisted, global);

    SkeletonPose& out = *scratch.m_SkeletonPose;
    // Nodes without a human counterpart keep this default. The whole pose is overwritten, so
    // values meant for those nodes have to be written after this pass.
    skeleton::CopyPose(*constant.m_AvatarSkeletonPose, out);
    out[0] = memory.m_AvatarX;
    const int32_t* humanToAvatar = constant.m_HumanSkeletonIndexArray.data();
    const int32_t h = constant.m_HumanSkeletonIndexArray.size() > 0 ? humanToAvatar[0] : -1;
    if (h >= 0)
    {
        // Avatar node h takes the human root's global transform under its own parent chain.
        skeleton::NodeLocalToGlobal(hs, twisted, global, 0, -1);
        X parent = pose::Identity();
        int32_t chain[64];
        int32_t depth = 0;
        for (int32_t n = avatar->Parent(h); n >= 0 && depth < 64; n = avatar->Parent(n))
            chain[depth++] = n;
        // The ancestors were collected from the parent upwards and are composed in reverse, root
        // first. If h lies under node 2 and that under node 0, the chain is 2, 0 and the product
        // starts with out[0], the avatar transform set above.
        while (depth > 0)
            parent = pose::Compose(parent, pose::Load(out[chain[--depth]]));
        pose::Store(out[h], pose::InverseCompose(pose::Load(global[0]), parent));
    }
    // Every other human node's local transform onto its avatar node; the root was placed above.
    for (uint32_t i = 1; i < hs.NodeCount() && i < constant.m_HumanSkeletonIndexArray.size(); ++i)
        if (humanToAvatar[i] >= 0)
            out[humanToAvatar[i]] = twisted[int32_t(i)];
    result.m_SkeletonPosePending = true;
}
} // namespace kinetra
