#pragma once
// Sampling a muscle clip: the streamed part through a per-instance forward cache, the dense part by
// linear interpolation of its frames, the constant part by copy, into one flat array of curve
// values; the clip time of a playback time; and the conversions of a sample into transforms of the
// humanoid curve groups, a human pose and the generic values of a value array. Clip constants are
// shared and read only (checked once when loaded); caches and samples are per instance and used by
// one evaluation at a time. Sampling allocates nothing.
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"
#include "Runtime/Animation/Kinetra/HumanPose.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"

#include <cstdint>

namespace kinetra
{
struct MotionResult;

// The first humanoid curve of each transform group (seven curves: t.x, t.y, t.z, q.x, q.y, q.z, q.w).
constexpr uint32_t kMotionCurveGroup = 0;
constexpr uint32_t kRootCurveGroup = 7;
constexpr uint32_t kGoalCurveGroup = 14; // + 7 per goal: left foot, right foot, left hand, right hand
constexpr uint32_t kBodyMuscleCurve = 42;
constexpr uint32_t kLeftFingerCurve = 97;
constexpr uint32_t kRightFingerCurve = 117;
constexpr uint32_t kTDoFCurve = 137;

struct StreamedCacheEntry
{
    float time = 0.0f;
    float coeff[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // a, b, c, d of a·Δ³ + b·Δ² + c·Δ + d
};

struct StreamedClipCache
{
    StreamedCacheEntry* m_Entries = nullptr;
    uint32_t m_CurveCount = 0;
    float m_LastTime = 0.0f;
    uint32_t m_ReadPosition = 0; // byte offset of the next unread frame
    uint32_t m_ConstantCount = 0;
};

struct ClipSample
{
    float* m_Values = nullptr;
};

struct ClipTimeInput
{
    float m_CurrentTime = 0.0f; // clip time over clip length, not wrapped
    float m_PreviousTime = 0.0f;
    float m_Speed = 1.0f;
    uint8_t m_Mirror = 0;
    float m_CycleOffset = 0.0f;
    uint8_t m_AccumulateCycles = 0;
    uint8_t m_RelativeToStart = 0;
};

// Where each value slot of a target value array finds its curves: the first clip curve per slot of
// a kind, 0xFFFF (-1 as signed) when the clip does not animate it. The arrays are the slot maps the
// binding set builds; integer curves index the object-reference table (entries of `stride` bytes).
constexpr uint16_t kNotAnimated = 0xFFFF;
struct ClipValueBinding
{
    const uint16_t* m_Positions = nullptr;
    const uint16_t* m_Quaternions = nullptr;
    const uint16_t* m_Eulers = nullptr;
    const uint16_t* m_EulerOrders = nullptr; // rotation-order codes 0-5 per quaternion slot
    const uint16_t* m_Scales = nullptr;
    const uint16_t* m_Floats = nullptr;
    const uint16_t* m_Integers = nullptr;
    const void* m_IntegerTable = nullptr;
    uint32_t m_IntegerTableCount = 0;
};

StreamedClipCache* CreateStreamedClipCache(const Clip& clip, memory::Allocator& allocator);
// The constant count is usedCurves - S - D, kept within the clip's constant curves.
StreamedClipCache* CreateStreamedClipCacheForCurves(const Clip& clip, uint32_t usedCurves,
                                                    memory::Allocator& allocator);
void DestroyStreamedClipCache(StreamedClipCache* cache, memory::Allocator& allocator);
ClipSample* CreateClipSample(uint32_t curveCount, memory::Allocator& allocator);
ClipSample* CreateClipSampleForClip(const Clip& clip, memory::Allocator& allocator);
void DestroyClipSample(ClipSample* sample, memory::Allocator& allocator);
uint32_t ClipCurveCount(const ClipMuscleConstant& constant);

// Fills the sample with every curve's value at `time` (seconds). The cache belongs to this clip.
void SampleClip(const Clip& clip, float time, StreamedClipCache& cache, ClipSample& sample);

// Normalised time t (looping: the fraction of time + cycle offset, plus 1 when `timeIsNegative`;
// else time clamped to [0, 1]; 1 - t for a negative speed) and the clip time start + (stop - start)
// · t. A non-finite time, offset or speed gives t = 0 and no loops.
float ComputeClipTime(bool loop, float& normalisedTime, int32_t& loopCount, bool timeIsNegative, float time,
                      float startTime, float stopTime, float cycleOffset, float speed);

bool ClipHasMotionCurves(const ClipMuscleConstant& constant);
bool ClipHasRootCurves(const ClipMuscleConstant& constant);
// The transform of the seven humanoid curves from `firstCurve` (q.w defaults to 1, q normalised).
math::xform XformFromClipStart(const ClipMuscleConstant& constant, uint32_t firstCurve);
math::xform XformFromClipStop(const ClipMuscleConstant& constant, uint32_t firstCurve);
math::xform XformFromClipSample(const ClipMuscleConstant& constant, const float* values, uint32_t firstCurve);
// Root, goal transforms, muscles and translation offsets of the pose from per-curve values.
void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
void HumanPoseFromClipStart(const ClipMuscleConstant& constant, const OffsetArray<ValueDelta>& deltas, HumanPose& pose);
// The humanoid pose of the sampled time: loop-blend correction, mirroring, the body transform of
// the motion result and the goals in motion space.
void ClipToHumanPose(const ClipMuscleConstant& constant, const ClipTimeInput& input, const float* values,
                     const MotionResult& motion, HumanPose& pose);
// An additive humanoid clip's pose made relative to the clip's reference pose (its stored
// reference values, else its start; mirrored with the clip): the root relative to the reference
// root, the reference muscles and offsets subtracted, the four goals the identity.
void SubtractHumanReferencePose(const ClipMuscleConstant& constant, HumanPose& pose);

// Generic values of the sampled time into `target` (and its mask). Slots the clip does not animate
// take `defaults` and the mask byte `defaultsValid`; an integer curve whose rounded value is not an
// entry of the reference table does the same.
void ClipValuesToValueArray(const ValueArray& defaults, const ClipMuscleConstant& constant, const ClipSample& sample,
                            const ClipValueBinding& binding, uint32_t integerStride, ValueArray& target,
                            ValueArrayMask* targetMask, bool defaultsValid);
// Values at the clip's start and stop and its reference values, for masked animated slots.
void ClipStartStopReferenceValues(const ClipMuscleConstant& constant, const ClipValueBinding& binding,
                                  const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                                  ValueArray& reference);
} // namespace kinetra
