#pragma once
// Root motion of a clip between two samples and the records that carry it through the blends: the
// elapsed time, the motion frame's velocities, the body relative to the motion frame, the motion
// frame at the current, start and stop times and, for humanoids, the feet's own motion. Plain
// arithmetic: nothing allocates or locks.
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"

namespace kinetra
{
struct MotionResult
{
    float m_DeltaTime = 0.0f; // clip seconds between the samples over the absolute speed
    math::float4 m_Velocity;
    math::float4 m_AngularVelocity; // axis × angle per second
    math::xform m_Body;             // root curves relative to the motion frame
    math::xform m_Motion;
    math::xform m_Start;
    math::xform m_Stop;
    math::xform m_LeftFoot; // the feet's own displacement over the step (humanoids)
    math::xform m_RightFoot;
    float m_LeftFootSpeed = 0.0f;
    float m_LeftFootAngularSpeed = 0.0f;
    float m_RightFootSpeed = 0.0f;
    float m_RightFootAngularSpeed = 0.0f;
    float m_GravityWeight = 0.0f;
    float m_HorizontalFreedom = 0.0f;
    math::xform m_Target;
};

void ComputeClipMotion(const ClipMuscleConstant& constant, const ClipTimeInput& input, const float* previous,
                       const float* current, MotionResult& result, bool humanoid);

// Every float 0, every transform the identity.
void ClearMotionResult(MotionResult& result);
// The same with zero rotations, ready for a weighted sum.
void ZeroMotionResult(MotionResult& result);
// The motion part takes part under `rootMotion` (or a humanoid mask's root bit, which also selects
// the target); the foot-goal bits select the feet.
void CopyMotionResult(MotionResult& destination, const MotionResult& source, bool rootMotion, bool humanoid,
                      const human::HumanPoseMask& mask);
void AccumulateMotionResult(MotionResult& destination, const MotionResult& source, bool rootMotion, bool humanoid,
                            const human::HumanPoseMask& mask, float weight);
// Fills the rotations up to a total weight of 1 with the identity and normalises them.
void FinishMotionResult(MotionResult& result, bool rootMotion, bool humanoid, const human::HumanPoseMask& mask,
                        float totalWeight);
// destination = lerp(destination, source, weight); a weight of 1 or more copies.
void BlendMotionResult(MotionResult& destination, const MotionResult& source, bool rootMotion, bool humanoid,
                       const human::HumanPoseMask& mask, float weight);

math::float4 MotionDeltaPosition(const MotionResult& result);
math::float4 MotionDeltaRotation(const MotionResult& result);
math::xform MotionDeltaXform(const MotionResult& result);
void SetVelocitiesFromDelta(MotionResult& result, const math::xform& delta);
void SetAngularVelocityFromRotation(MotionResult& result, const math::float4& rotation);
} // namespace kinetra
