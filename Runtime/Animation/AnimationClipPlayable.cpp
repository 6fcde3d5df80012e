/*
 * Plays one clip as a node of the playable graph: it samples the clip's curves at the current and
 * the previous time and writes values, root motion and human pose into the evaluation result.
 * AllocateBindings has to find the clip's constant and create the two sampling caches first,
 * otherwise ProcessAnimation gives out fallback values only. SetTime and AdvanceTime keep the
 * previous time, from which both the motion between evaluations and the event window are derived.
 * CollectClipEvents fires nothing itself; it appends a record of the time window that was passed.
 */
#include "Runtime/Animation/AnimationClipPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/ClipData.h"
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Animation/Kinetra/MotionResult.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"

#include <cmath>

namespace
{
namespace human = kinetra::human;

// Length in seconds, which can be 0. Callers divide by it, so each handles 0 itself:
// ProcessAnimation samples at normalised time 0, CollectClipEvents takes 1 instead.
float ClipLengthOf(const ClipMuscleConstant& constant)
{
    return constant.m_StopTime - constant.m_StartTime;
}
} // namespace

AnimationClipPlayable::~AnimationClipPlayable()
{
    DeallocateBindings();
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    // Setting the same clip again keeps the bindings and their caches.
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    // Only marks the bindings. The constant and caches stay in place until DeallocateBindings
    // runs, because AllocateBindings returns early while they count as allocated.
    m_BindingsDirty = true;
}

void AnimationClipPlayable::SetTime(double time)
{
    // Read before the base call changes the time, so that the next evaluation covers the way from
    // the old time to the new one.
    m_PreviousTime = float(GetTime());
    AnimationPlayable::SetTime(time);
}

void AnimationClipPlayable::AdvanceTime(double dt)
{
    // After an explicit time set, the previous time recorded by SetTime is left alone; overwriting
    // it here would lose the start of the jump.
    if (!HasFlag(kPlayableTimeSet))
    {
        m_PreviousTime = float(GetTime());
        m_EventMode = 128;
        // m_FirstEvaluation goes 0, 1, 2. Advancing by 0, 0.02, 0.02 leaves it at 0, then 1 with
        // event mode 1 (just entered), then 2 with mode 128, which has neither of the two low bits
        // that CollectClipEvents tests.
        if (m_FirstEvaluation == 1)
            m_FirstEvaluation = 2;
        else if (m_FirstEvaluation == 0 && dt != 0.0)
        {
            m_FirstEvaluation = 1;
            m_EventMode = 1;
        }
    }
    AnimationPlayable::AdvanceTime(dt);
}

void AnimationClipPlayable::AllocateBindings(const AnimationEvalConstant& c)
{
    if (m_BindingsAllocated)
        return;
    // Set before the search, so a clip that is missing or has no constant is not looked up again
    // on each call; DeallocateBindings makes a new attempt possible.
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
    if (m_Clip == nullptr || c.m_ClipBindings == nullptr)
        return;
    const ClipSet& table = *c.m_ClipBindings;
    for (uint32_t i = 0; i < table.clipCount; ++i)
    {
        const ClipSlotMap& entry = table.maps[i];
        // Matched by pointer, and the first entry for the clip wins.
        if (entry.clip != m_Clip)
            continue;
        ClipMuscleConstant* constant = m_Clip->GetMuscleClip();
        // Leaves m_ClipConstant null, which sends ProcessAnimation down its path without a clip.
        if (constant == nullptr || constant->m_Clip.IsNull())
            return;
        m_HasMotionCurves =
            m_HasMotionCurves || kinetra::ClipHasMotionCurves(*constant) || kinetra::ClipHasRootCurves(*constant);
        m_IsHumanClip = m_IsHumanClip || m_Clip->IsHumanMotion();
        m_ValueBinding = GetClipValueBinding(entry);
        // With trimmed constant curves the caches cover just the entry's curve count, otherwise
        // every curve of the clip.
        const uint32_t curves =
            c.m_ConstantCurvesTrimmed ? uint32_t(entry.curveCount) : kinetra::ClipCurveCount(*constant);
        m_Cache = kinetra::CreateStreamedClipCacheForCurves(*constant->m_Clip, curves, GetAllocator());
        // A second cache for the previous time, so that sampling two times in one evaluation does
        // not make them share one cache's state.
        m_PreviousCache = kinetra::CreateStreamedClipCacheForCurves(*constant->m_Clip, curves, GetAllocator());
        if (m_Cache == nullptr || m_PreviousCache == nullptr)
        {
            DeallocateBindings();
            // DeallocateBindings has just cleared the flag; setting it again keeps a failed
            // allocation from being repeated on the next call.
            m_BindingsAllocated = true;
            return;
        }
        // Assigned last: a non-null constant means that both caches exist, and ProcessAnimation
        // dereferences them on that ground.
        m_ClipConstant = constant;
        return;
    }
}

void AnimationClipPlayable::DeallocateBindings()
{
    if (!m_BindingsAllocated)
        return;
    // The caches go back to the same allocator that AllocateBindings took them from.
    kinetra::DestroyStreamedClipCache(m_Cache, GetAllocator());
    kinetra::DestroyStreamedClipCache(m_PreviousCache, GetAllocator());
    m_Cache = m_PreviousCache = nullptr;
    m_ClipConstant = nullptr;
    m_ValueBinding = kinetra::ClipValueBinding();
    m_BindingsAllocated = false;
}

// Evaluates the clip into the result. The order matters: sampling, motion, values, human pose,
// root-motion removal, then the additive or loop correction, since each step reads what the
// earlier ones wrote.
void AnimationClipPlayable::ProcessAnimation(const AnimationEvalConstant& c, const AnimationEvalInput& in,
                                             AnimationEvalOutput& out)
{
    kinetra::AnimationEvalResult& result = *out.m_Result;
    // Combined with OR, so a clip without a human pose or root motion does not clear what is
    // already set.
    result.m_HasHumanPose |= m_IsHumanClip ? 1u : 0u;
    result.m_HasRootMotion |= m_HasMotionCurves ? 1u : 0u;
    out.m_FootIK = out.m_FootIK || m_ApplyFootIK;
    const bool motion = (c.m_HasRootMotion || c.m_IsHuman) && result.m_MotionResult != nullptr;
    const kinetra::ValueArray* defaults = in.m_DefaultValues != nullptr ? in.m_DefaultValues : c.m_DefaultValues;
    if (m_ClipConstant == nullptr)
    {
        // With no clip to sample, writing defaults means that no value is marked as defined.
        // Otherwise all are marked and taken from the layers beneath, or from the defaults when
        // there are none.
        if (m_WriteDefaults)
            kinetra::ClearValueArrayMask(result.m_ValueMask);
        else
        {
            kinetra::SetValueArrayMask(result.m_ValueMask, true);
            const kinetra::ValueArray* base = in.m_BaseValues != nullptr ? in.m_BaseValues : defaults;
            if (base != nullptr)
                kinetra::ValueArrayCopy(base, result.m_Values);
        }
        if (motion)
            kinetra::ResetEvalResult(result, c.m_IsHuman);
        return;
    }
    const ClipMuscleConstant& constant = *m_ClipConstant;
    const Clip& clip = *constant.m_Clip;
    // A clip of length 0 is sampled at its start.
    const float length = ClipLengthOf(constant);
    const float time = float(GetTime());
    kinetra::ClipTimeInput timeInput;
    // Times are passed on in clip lengths: at 3 seconds a clip of length 2 is at 1.5, halfway
    // through its second cycle.
    timeInput.m_CurrentTime = length != 0.0f ? time / length : 0.0f;
    timeInput.m_PreviousTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
    timeInput.m_Speed = m_ClipSpeed;
    timeInput.m_Mirror = m_Mirror ? 1 : 0;
    timeInput.m_CycleOffset = m_CycleOffset;
    timeInput.m_AccumulateCycles = in.m_AccumulateCycles ? 1 : 0;
    // The clip's own offset plus the playable's; timeInput carries the playable's share alone.
    const float cycleOffset = constant.m_CycleOffset + m_CycleOffset;

    kinetra::memory::KinetraAllocator temp(kMemTempJobAlloc);
    kinetra::ClipSample* sample = kinetra::CreateClipSampleForClip(clip, temp);
    if (sample == nullptr)
        return;
    float normalised = 0.0f;
    int32_t loops = 0;
    // Also yields the loop count, which weights the loop blend at the end.
    const float clipTime = kinetra::ComputeClipTime(
        constant.m_LoopTime, normalised, loops, timeInput.m_CurrentTime < 0.0f, timeInput.m_CurrentTime,
        constant.m_StartTime, constant.m_StopTime, cycleOffset, m_ClipSpeed);
    kinetra::SampleClip(clip, clipTime, *m_Cache, *sample);
    if (motion)
    {
        // A separate sample, because the current one is still needed for the values and the human
        // pose.
        kinetra::ClipSample* previous = kinetra::CreateClipSampleForClip(clip, temp);
        if (previous != nullptr)
        {
            float previousNormalised = 0.0f;
            int32_t previousLoops = 0;
            const float previousClipTime = kinetra::ComputeClipTime(
                constant.m_LoopTime, previousNormalised, previousLoops, timeInput.m_PreviousTime < 0.0f,
                timeInput.m_PreviousTime, constant.m_StartTime, constant.m_StopTime, cycleOffset, m_ClipSpeed);
            kinetra::SampleClip(clip, previousClipTime, *m_PreviousCache, *previous);
            timeInput.m_RelativeToStart = m_RemoveStartOffset ? 1 : 0;
            kinetra::ComputeClipMotion(constant, timeInput, previous->m_Values, sample->m_Values,
                                       *result.m_MotionResult, c.m_IsHuman);
            kinetra::DestroyClipSample(previous, temp);
        }
    }
    // Values the clip does not animate come from the defaults, or from the layers beneath when the
    // state does not write defaults (then they count as defined).
    const kinetra::ValueArray* reference =
        (in.m_Additive || m_WriteDefaults) ? defaults : (in.m_BaseValues != nullptr ? in.m_BaseValues : defaults);
    if (reference != nullptr)
        kinetra::ClipValuesToValueArray(*reference, constant, *sample, m_ValueBinding, c.m_IntegerStride,
                                        *result.m_Values, result.m_ValueMask, !m_WriteDefaults);
    const bool loopBlend = constant.m_LoopTime && constant.m_LoopBlend;
    kinetra::ValueArray* start = nullptr;
    kinetra::ValueArray* stop = nullptr;
    kinetra::ValueArray* referenceValues = nullptr;
    // The values at the clip's start, stop and reference pose are needed only for these two
    // corrections, so other clips skip the allocations.
    if (in.m_Additive || loopBlend)
    {
        start = kinetra::CreateValueArray(c.m_Values, temp);
        stop = kinetra::CreateValueArray(c.m_Values, temp);
        referenceValues = kinetra::CreateValueArray(c.m_Values, temp);
        if (start != nullptr && stop != nullptr && referenceValues != nullptr)
            kinetra::ClipStartStopReferenceValues(constant, m_ValueBinding, *result.m_ValueMask, *start, *stop,
                                                  *referenceValues);
    }
    if (c.m_IsHuman && result.m_HumanPose != nullptr && motion)
    {
        // Needs the motion result computed above. For an additive layer that result is cleared
        // only after the pose has been built from it.
        kinetra::ClipToHumanPose(constant, timeInput, sample->m_Values, *result.m_MotionResult, *result.m_HumanPose);
        if (in.m_Additive)
        {
            kinetra::SubtractHumanReferencePose(constant, *result.m_HumanPose);
            kinetra::ClearMotionResult(*result.m_MotionResult);
        }
        if (result.m_SecondHumanPose != nullptr)
            human::HumanPoseCopy(*result.m_SecondHumanPose, *result.m_HumanPose);
    }
    if (motion)
    {
        kinetra::MotionResult& m = *result.m_MotionResult;
        if (in.m_Additive && !c.m_IsHuman)
            kinetra::ClearMotionResult(m);
        else if (!c.m_IsHuman && c.m_RootMotionNode >= 0 && c.m_Avatar != nullptr)
        {
            // The root-motion node keeps its place while the character's root carries the motion.
            kinetra::RemoveChainRootMotion(*c.m_Avatar, c.m_NodeBindings, m.m_Motion, *result.m_Values, temp);
            if (loopBlend && start != nullptr && stop != nullptr)
            {
                // The start and stop values get the same removal as the sampled ones; otherwise
                // the loop blend below would bring root motion back into the node.
                kinetra::RemoveChainRootMotion(*c.m_Avatar, c.m_NodeBindings, m.m_Start, *start, temp);
                kinetra::RemoveChainRootMotion(*c.m_Avatar, c.m_NodeBindings, m.m_Stop, *stop, temp);
            }
        }
        // The gravity weight: the animated value when the constant names one and the clip defines it.
        const int32_t g = c.m_GravityWeightIndex;
        // A negative index means that no value is named. Without an animated value, human and
        // root-motion characters get 1 or 0 from the clip's vertical loop blend setting, and
        // others get 1.
        if (g >= 0 && uint32_t(g) < result.m_Values->m_FloatCount && result.m_ValueMask->m_FloatValues[g])
            m.m_GravityWeight = result.m_Values->m_FloatValues[g];
        else if (c.m_IsHuman || c.m_RootMotionNode >= 0)
            m.m_GravityWeight = constant.m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            m.m_GravityWeight = 1.0f;
        if (in.m_Frame == nullptr || !in.m_Frame->m_KeepVelocities)
        {
            // Turns velocities into the movement of this step: 3 units per second over 0.02
            // seconds becomes 0.06. A frame that keeps velocities leaves them per second.
            const float dt = m.m_DeltaTime;
            m.m_Velocity = {m.m_Velocity.x * dt, m.m_Velocity.y * dt, m.m_Velocity.z * dt, m.m_Velocity.w * dt};
            m.m_AngularVelocity = {m.m_AngularVelocity.x * dt, m.m_AngularVelocity.y * dt, m.m_AngularVelocity.z * dt,
                                   m.m_AngularVelocity.w * dt};
        }
        // A body index of -1 means that no target is matched. The call overwrites the sample, so
        // it has to follow everything that reads it.
        if (in.m_Frame != nullptr && in.m_Frame->m_TargetBodyIndex != -1)
            MatchTarget(constant, timeInput, in.m_Frame->m_TargetBodyIndex, in.m_Frame->m_TargetNormalizedTime,
                        c.m_IsHuman, *sample, m);
    }
    // Additive takes precedence over the loop blend. The blend is weighted by the loop count, so
    // at 0 loops it has weight 0.
    if (in.m_Additive && referenceValues != nullptr)
        kinetra::ValueArraySubtract(referenceValues, result.m_Values, result.m_ValueMask);
    else if (loopBlend && start != nullptr && stop != nullptr)
        kinetra::ValueArrayAddWeightedDifference(stop, start, result.m_Values, result.m_ValueMask, float(loops));
    // Released in reverse order of creation.
    kinetra::DestroyValueArray(referenceValues, temp);
    kinetra::DestroyValueArray(stop, temp);
    kinetra::DestroyValueArray(start, temp);
    kinetra::DestroyClipSample(sample, temp);
}

// Works out where the chosen body part will be at the target time and stores it relative to the
// current motion frame.
void AnimationClipPlayable::MatchTarget(const ClipMuscleConstant& constant, const kinetra::ClipTimeInput& current,
                                        int32_t body, float normalisedTime, bool human, kinetra::ClipSample& sample,
                                        kinetra::MotionResult& motion)
{
    // The sample of the current time is spent by now; the target time reuses it.
    kinetra::ClipTimeInput input = current;
    // Equal times, together with the same sample passed twice below, evaluate a single instant
    // instead of a movement.
    input.m_CurrentTime = input.m_PreviousTime = normalisedTime;
    input.m_AccumulateCycles = 1;
    float t = 0.0f;
    int32_t loops = 0;
    const float clipTime = kinetra::ComputeClipTime(constant.m_LoopTime, t, loops, normalisedTime < 0.0f,
                                                    normalisedTime, constant.m_StartTime, constant.m_StopTime,
                                                    constant.m_CycleOffset + m_CycleOffset, m_ClipSpeed);
    // Uses the previous-time cache, whose work for this evaluation is done, and so leaves the
    // current-time cache undisturbed.
    kinetra::SampleClip(*constant.m_Clip, clipTime, *m_PreviousCache, sample);
    kinetra::MotionResult at;
    kinetra::ClearMotionResult(at);
    kinetra::ComputeClipMotion(constant, input, sample.m_Values, sample.m_Values, at, human);
    kinetra::pose::X target = kinetra::pose::Load(at.m_Motion);
    // Body 1 is the human root and 2 to 5 are goals 0 to 3, so body 3 reads goal 1. Any other
    // index, or a character that is not human, keeps the motion frame itself as the target.
    if (human && body >= 1 && body <= 5)
    {
        HumanPose humanPose;
        kinetra::ClipToHumanPose(constant, input, sample.m_Values, at, humanPose);
        const math::xform& part = body == 1 ? humanPose.m_RootX : humanPose.m_GoalArray[body - 2].m_X;
        target = kinetra::pose::Compose(target, kinetra::pose::Load(part));
    }
    // Relative to the character's current frame (the motion frame, in the clip's space like the
    // target; the body field is relative to that frame): scale lanes below 1e-9 count as 1.
    kinetra::pose::Store(motion.m_Target, kinetra::pose::InverseCompose(target, kinetra::pose::Load(motion.m_Motion)));
}

// Appends at most one record with the window of clip time passed since the previous evaluation. It
// adds none before the first advance by a non-zero step.
void AnimationClipPlayable::CollectClipEvents(dynamic_array<AnimationClipEventRecord>& events, float weight)
{
    if (m_ClipConstant == nullptr || m_Clip == nullptr || m_Clip->m_Events.empty() || m_FirstEvaluation == 0)
        return;
    // A clip without weight reports only while its state is being entered or left (mode bits 1 and
    // 2). The negated comparison also rejects a NaN weight.
    if (!(weight > 0.0f) && (m_EventMode & 3) == 0)
        return;
    const ClipMuscleConstant& constant = *m_ClipConstant;
    float length = ClipLengthOf(constant);
    // Keeps the divisions below and the fmod defined for a clip of length 0.
    if (length == 0.0f)
        length = 1.0f;
    const float cycleOffset = constant.m_CycleOffset + m_CycleOffset;
    // One sign, taken from the current time, serves both conversions, so both ends of the window
    // wrap the same way.
    const bool negative = GetTime() < 0.0;
    float currentNormalised = 0.0f, previousNormalised = 0.0f;
    int32_t currentLoops = 0, previousLoops = 0;
    float current = kinetra::ComputeClipTime(constant.m_LoopTime, currentNormalised, currentLoops, negative,
                                             float(GetTime()) / length, constant.m_StartTime, constant.m_StopTime,
                                             cycleOffset, m_ClipSpeed);
    float previous = kinetra::ComputeClipTime(constant.m_LoopTime, previousNormalised, previousLoops, negative,
                                              m_PreviousTime / length, constant.m_StartTime, constant.m_StopTime,
                                              cycleOffset, m_ClipSpeed);
    // Undoes the wrap so that the window runs on in the playing direction. With length 2, going
    // from 1.9 to 0.1 one loop later gives 1.9 to 2.1; playing backwards subtracts instead.
    if (currentLoops > previousLoops && m_ClipSpeed > 0.0f)
        current += length * float(currentLoops - previousLoops);
    else if (currentLoops < previousLoops && m_ClipSpeed < 0.0f)
        current -= length * float(previousLoops - currentLoops);
    bool endInclusive = true;
    // The state was just entered: events exactly at the start fire.
    if ((m_EventMode & 1) != 0)
        previous += m_ClipSpeed > 0.0f ? -1e-6f : 1e-6f;
    else if ((m_EventMode & 2) != 0 && constant.m_LoopTime && m_StateMachineMemory != nullptr)
    {
        // The state is being left: the window ends where the leaving transition does.
        const kinetra::StateMachineMemory& machine = *m_StateMachineMemory;
        float startNormalised = 0.0f;
        int32_t startLoops = 0;
        float end = kinetra::ComputeClipTime(constant.m_LoopTime, startNormalised, startLoops,
                                             machine.m_TransitionStartTime < 0.0f, machine.m_TransitionStartTime,
                                             constant.m_StartTime, constant.m_StopTime, cycleOffset, m_ClipSpeed);
        // A transition that starts exactly on a cycle boundary wraps to 0 and would count from the
        // cycle's start; adding one length puts it at the cycle's end.
        if (startNormalised == 0.0f && machine.m_TransitionStartTime != 0.0f)
            end += length;
        // A fixed duration is in seconds, otherwise it is a fraction of the clip: 0.25 of a clip
        // of length 2 adds 0.5.
        end += machine.m_FixedTransition ? machine.m_TransitionDuration : machine.m_TransitionDuration * length;
        if (current >= end)
        {
            current = end;
            // An end on a whole multiple of the length is left out of the window: with length 2,
            // an end of 4 is exclusive and 4.5 inclusive.
            endInclusive = std::fmod(end, length) != 0.0f;
            // Keeps the window from running backwards once its end has been cut; it becomes empty
            // instead.
            if (previous > end)
                previous = end;
        }
    }
    AnimationClipEventRecord record;
    record.clip = m_Clip;
    record.clipInstanceID = m_Clip->GetInstanceID();
    record.weight = weight;
    // The state's multiplier counts only when a state machine drives this playable.
    record.speed = m_ClipSpeed * (m_StateMachineMemory != nullptr ? m_StateInfo.m_SpeedMultiplier : 1.0f);
    record.currentTime = current;
    record.previousTime = previous;
    record.endInclusive = endInclusive;
    record.stateInfo = m_StateInfo;
    events.push_back(record);
}

void AnimationClipPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

void AnimationClipPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    // Adds itself even when no clip is set, so callers have to expect playables without one.
    playables.push_back(this);
    AnimationPlayable::CollectClipPlayables(playables);
}

Object* AnimationClipPlayable::GetAnimatedAsset() const
{
    // Null when no clip is set.
    return m_Clip;
}
