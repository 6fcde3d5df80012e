#pragma once
// The human IK pass over a retargeted human skeleton: the spine, neck, head and eyes turned toward
// the look-at target (its cone clamped), each limb stretched and bent toward its position goal and
// swivelled toward its hint, each end bone turned to its rotation goal with its twist moved into
// the middle bone. The request lives in the work `HumanPose`; the pass works on the local and
// global poses plus one scratch pose, keeps no state and allocates nothing.
#include "Runtime/Animation/Kinetra/Human.h"
#include "Runtime/Animation/Kinetra/HumanPose.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Core/Math/Simd/Simd4.h"

#include <cstdint>

namespace kinetra
{
namespace human
{
void SolveHumanIK(const Human& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch);

// The weighted rotation about the pivot that turns the aim line (from `source` along `axis` of the
// frame) toward the target.
float4 LookAtRotationDelta(const math::xform& pivot, float4 source, float4 frame, float4 axis, float4 target,
                           float4 weight);
// Lengthens the middle and end bone translations when the target lies beyond 1 - stretch of the
// limb's length.
void StretchLimb(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, float4 target, float4 stretch,
                 SkeletonPose& local, SkeletonPose& global);
void SolveLimbTwoBone(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, float4 goal, SkeletonPose& local,
                      SkeletonPose& global, float weight);
void ApplyLimbHint(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, float4 hint, SkeletonPose& local,
                   SkeletonPose& global, float weight, float slack = 0.05f);
void SetGoalEndRotation(const Human& human, float4 rotation, int goal, SkeletonPose& local, SkeletonPose& global,
                        SkeletonPose& scratch);
// Middle and end human bones; `scratch` serves as the global pose.
void MoveEndTwistToLimb(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t middleBone,
                        int32_t endBone, int iterations, float thresholdDegrees);
float4 DefaultGoalHint(const Human& human, const SkeletonPose& global, int goal);
float4 GoalAxesRotation(int goal);

// (1 - w)^4 by the fast log2 and exp2 of the pass.
float FastPow4OfComplement(float w);
} // namespace human
} // namespace kinetra
