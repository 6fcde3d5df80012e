/*
 * Advances one animator state machine per call and writes the result into the playable graph as
 * clips, times and input weights. EvaluateStateMachine drives the order: reset event modes, update
 * the current state, look for a transition, then update the next state and blend the two sides.
 * UpdateState does the work for either side, on weights from EvaluateStateBlendTrees and clips
 * placed by BindStateClips. Progress lives in the memory struct between calls, while the output
 * struct carries this evaluation's flags. Each motion set has its own machine mixer, and a state's
 * mixer keeps its last input for a pose playable.
 */
#include "Runtime/Animation/AnimatorStateMachine.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"

#include <cmath>
#include <limits>

namespace
{
// The output holds the mixers behind an untyped pointer, so the cast here must match what was
// stored. The index is not checked: callers pass one below the memory's motion set count.
AnimationStateMachineMixerPlayable* MachineMixer(const kinetra::StateMachineOutput& output, uint32_t motionSet)
{
    if (output.m_StateMachineMixers == nullptr)
        return nullptr;
    return static_cast<AnimationStateMachineMixerPlayable* const*>(output.m_StateMachineMixers)[motionSet];
}
// A parameter's value of the given kind, when the identifier names one.
const float* FloatParameter(const kinetra::ValueArrayConstant* parameters, const kinetra::ValueArray* values,
                            uint32_t id)
{
    // An identifier of 0 means that no parameter is attached. A pointer is returned so that "no
    // parameter" stays distinct from a parameter whose value is 0, and callers can keep the
    // state's constant.
    const int32_t found = id != 0 ? kinetra::FindValueIndex(parameters, id) : -1;
    if (found < 0 || values == nullptr)
        return nullptr;
    const kinetra::ValueConstant& p = parameters->m_ValueArray[found];
    // The index counts within the values of one type, so the type must be checked before it is
    // used on the float array.
    return p.m_Type == kinetra::kFloatType && p.m_Index < values->m_FloatCount ? &values->m_FloatValues.Get()[p.m_Index]
                                                                               : nullptr;
}

const bool* BoolParameter(const kinetra::ValueArrayConstant* parameters, const kinetra::ValueArray* values, uint32_t id)
{
    const int32_t found = id != 0 ? kinetra::FindValueIndex(parameters, id) : -1;
    if (found < 0 || values == nullptr)
        return nullptr;
    const kinetra::ValueConstant& p = parameters->m_ValueArray[found];
    return p.m_Type == kinetra::kBoolType && p.m_Index < values->m_BoolCount ? &values->m_BoolValues.Get()[p.m_Index]
                                                                             : nullptr;
}

// Seconds between the clip's start and stop: 0.5 to 2.0 gives 1.5. Without a clip or its muscle
// data the length is 0, which puts the playable at time 0.
float ClipLength(const AnimationClipPlayable& playable)
{
    const AnimationClip* clip = playable.GetClip();
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}
} // namespace

AnimationMixerPlayable* GetStateSideMixer(const kinetra::StateMachineOutput& output, uint32_t motionSet, int32_t side)
{
    AnimationStateMachineMixerPlayable* machine = MachineMixer(output, motionSet);
    if (machine == nullptr || side >= machine->GetInputCount())
        return nullptr;
    // The cast gives null when the input on that side is no state mixer, so callers must test the
    // result even if the machine has the input.
    return dynamic_cast<AnimationMixerPlayable*>(machine->GetInput(side));
}

// Touches only inputs with a positive weight, so it acts on the weights as they stand at the call.
// Its place relative to UpdateState, which rewrites them, decides which clips it reaches.
void SetStateClipEventMode(int32_t mode, const kinetra::StateMachineMemory& memory, kinetra::StateMachineOutput& output,
                           int32_t side)
{
    for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        AnimationStateMachineMixerPlayable* machine = MachineMixer(output, m);
        // The current side is handled only while the machine's pose input is number 2; the next
        // side is handled regardless.
        if (machine == nullptr || (side == kCurrentStateSide && machine->GetPoseInputIndex() != 2))
            continue;
        AnimationMixerPlayable* mixer = GetStateSideMixer(output, m, side);
        if (mixer == nullptr)
            continue;
        for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
            if (mixer->GetInputWeight(i) > 0.0f)
                if (AnimationPlayable* input = dynamic_cast<AnimationPlayable*>(mixer->GetInput(i)))
                    input->SetClipEventMode(mode);
    }
}

int32_t CountWeightedInputs(const kinetra::StateMachineOutput& output, const kinetra::StateMachineMemory& memory,
                            uint32_t motionSet, int32_t side)
{
    // During an interrupted transition the current side shows a captured pose and not the state's
    // clips, so it counts as having content without a look at its mixer.
    if (side == kCurrentStateSide && memory.m_InInterruptedTransition)
        return 1;
    AnimationMixerPlayable* mixer = GetStateSideMixer(output, motionSet, side);
    if (mixer == nullptr)
        return 0;
    int32_t count = 0;
    // The pose input is counted too, so an empty state that holds its pose is not taken for one
    // without content.
    for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
        count += mixer->GetInputWeight(i) != 0.0f ? 1 : 0;
    return count;
}

// Fills the mixer's clip inputs with the tree's leaves in node order. EvaluateStateBlendTrees
// later addresses the same inputs by leaf ordinal, so the two orders have to agree.
void BindStateClips(const kinetra::StateMachineConstant& constant, const ClipSet& clips,
                    kinetra::StateMachineOutput& output, const kinetra::StateMachineMemory& memory, int32_t side)
{
    const uint32_t index = side == kCurrentStateSide ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    if (index >= constant.m_StateConstantCount)
        return;
    const kinetra::StateConstant& state = *constant.m_StateConstantArray[index];
    for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        const kinetra::BlendTreeConstant* tree = kinetra::GetStateBlendTree(state, m);
        AnimationMixerPlayable* mixer = GetStateSideMixer(output, m, side);
        if (tree == nullptr || mixer == nullptr)
            continue;
        const int32_t clipInputs = mixer->GetInputCount() - 1; // the last is the pose playable
        int32_t next = 0;
        // Inner nodes carry no clip and use up no input. With node clips none, 4, 7 and four
        // inputs, input 0 gets clip 4, input 1 gets clip 7, input 2 is cleared below and input 3
        // is the pose.
        for (uint32_t n = 0; n < tree->m_NodeCount && next < clipInputs; ++n)
        {
            const uint32_t clip = tree->m_NodeArray[n]->m_ClipIndex;
            if (clip == kinetra::kNoClip)
                continue;
            // The position advances even if the input is no clip playable, which keeps later
            // leaves on their own ordinals. A clip index beyond the set clears the playable.
            if (auto* playable = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(next++)))
                playable->SetClip(clip < clips.clipCount ? clips.maps[clip].clip : nullptr);
            output.m_ClipsRebound = true;
        }
        // Clears what a previous state with more leaves left behind, so its clips do not linger on
        // unused inputs.
        for (; next < clipInputs; ++next)
            if (auto* playable = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(next)))
                playable->SetClip(nullptr);
    }
}

void CleanAfterTransition(kinetra::StateMachineOutput& output, kinetra::StateMachineMemory& memory)
{
    for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
        if (AnimationStateMachineMixerPlayable* machine = MachineMixer(output, m))
            machine->EndTransition();
    // With the interrupted flag down, CountWeightedInputs looks at the real mixer again and the
    // current state is updated normally.
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}

// Evaluates the state's tree for each motion set, turns the leaves into input weights and clip
// settings, and answers the state's blended duration before speed is applied. 0 means that no tree
// contributed a length.
float EvaluateStateBlendTrees(const kinetra::StateConstant& state, kinetra::StateMachineOutput& output,
                              kinetra::StateMachineScratch& scratch, const kinetra::StateMachineInput& input,
                              uint32_t motionSetCount, int32_t side)
{
    bool mirror = state.m_Mirror;
    if (const bool* value = BoolParameter(scratch.m_Parameters, input.m_Values, state.m_MirrorParamID))
        mirror = *value;
    float cycleOffset = state.m_CycleOffset;
    // A parameter replaces the state's own offset and is held within one cycle: 1.3 becomes 1. The
    // constant is used as it is.
    if (const float* value = FloatParameter(scratch.m_Parameters, input.m_Values, state.m_CycleOffsetParamID))
        cycleOffset = std::fmin(std::fmax(*value, 0.0f), 1.0f);
    // Mirroring shifts the clips by half a cycle. A mirrored state with offset 0.2 and a leaf
    // offset of 0.1 starts at 0.5 + 0.2 + 0.1 = 0.8.
    const float mirrorOffset = mirror ? 0.5f : 0.0f;
    float duration = 0.0f;
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        AnimationMixerPlayable* mixer = GetStateSideMixer(output, m, side);
        if (mixer == nullptr)
            continue;
        // Zeroed before the tree is looked at, so a motion set without one, and leaves that drop
        // out of the blend, keep no weight from the last evaluation.
        for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
            mixer->SetInputWeight(i, 0.0f);
        const kinetra::BlendTreeConstant* tree = kinetra::GetStateBlendTree(state, m);
        kinetra::StateMachineBlendWorkspace& w = scratch.m_BlendTrees;
        if (tree == nullptr || m >= w.m_MotionSetCount)
            continue;
        w.m_Params[m]->m_ValuesConstant = scratch.m_Parameters;
        w.m_Params[m]->m_Values = input.m_Values;
        kinetra::BlendTreeResult& result = *w.m_Results[m];
        kinetra::EvaluateBlendTree(*tree, *w.m_Params[m], result, *w.m_Scratches[m], input.m_Clips);
        // A clip index of -1 ends the list early, before the entry count is reached.
        for (uint32_t l = 0; l < result.m_EntryCount && result.m_Leaves[l].m_ClipIndex != -1; ++l)
        {
            const kinetra::BlendTreeLeaf& leaf = result.m_Leaves[l];
            // Keeps a leaf off the last input, which belongs to the pose playable.
            if (leaf.m_LeafOrdinal >= mixer->GetInputCount() - 1)
                continue;
            mixer->SetInputWeight(leaf.m_LeafOrdinal, leaf.m_Weight);
            auto* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(leaf.m_LeafOrdinal));
            if (clip == nullptr)
                continue;
            clip->m_ClipSpeed = state.m_Speed * leaf.m_SpeedFactor;
            // A mirrored leaf in a mirrored state plays unmirrored, as the two cancel out.
            clip->m_Mirror = mirror != (leaf.m_Mirror != 0);
            clip->m_CycleOffset = mirrorOffset + cycleOffset + leaf.m_CycleOffset;
            clip->m_StateInfo.m_NameID = state.m_NameID;
            clip->m_StateInfo.m_PathID = state.m_PathID;
            clip->m_StateInfo.m_FullPathID = state.m_FullPathID;
            clip->m_StateInfo.m_TagID = state.m_TagID;
            clip->m_StateInfo.m_Loop = state.m_Loop;
        }
        const float timing = input.m_MotionSetTimingWeights != nullptr ? input.m_MotionSetTimingWeights[m] : 1.0f;
        // The part left over by later motion sets that have a tree. With durations 2 and 1 and
        // timing weights 1 and 0.25, the first gives 2 * 1 * 0.75 = 1.5 and the second 1 * 0.25 =
        // 0.25, together 1.75. Without timing weights each counts as 1, so the last set with a
        // tree decides alone.
        float later = 1.0f;
        for (uint32_t j = m + 1; j < motionSetCount; ++j)
            if (kinetra::GetStateBlendTree(state, j) != nullptr)
                later *= 1.0f - (input.m_MotionSetTimingWeights != nullptr ? input.m_MotionSetTimingWeights[j] : 1.0f);
        duration += result.m_BlendedDuration * timing * later;
    }
    return duration;
}

// Moves one side of the machine forward by the frame's time. Weights are computed first, because
// both the duration and the choice of clips to advance depend on them. `eventMode` is the output
// field of the side being updated.
void UpdateState(const kinetra::StateConstant& state, const kinetra::StateMachineInput& input,
                 kinetra::StateMachineOutput& output, kinetra::StateMachineMemory& memory, int32_t& eventMode,
                 kinetra::StateMachineScratch& scratch, int32_t side, bool started)
{
    const bool next = side == kNextStateSide;
    float d = EvaluateStateBlendTrees(state, output, scratch, input, memory.m_MotionSetCount, side);
    // An empty state gets length 1, which keeps the division for `step` defined and lets its time
    // run on.
    if (d == 0.0f)
        d = 1.0f;
    // Kept without the speed, because EvaluateStateMachine divides it by a fresh speed while a
    // transition is interrupted.
    if (next)
        memory.m_NextStateBaseDuration = d;
    const float speed =
        input.m_Values != nullptr
            ? kinetra::ComputeStateSpeed(state, scratch.m_Parameters, *input.m_Values, input.m_Speed, memory, next)
            : input.m_Speed * std::fabs(state.m_Speed);
    // Duration at the current speed; a stopped state never ends, hence infinity and no division by
    // zero.
    const float sideDuration = speed == 0.0f ? std::numeric_limits<float>::infinity() : d / std::fabs(speed);
    (next ? memory.m_NextStateDuration : memory.m_CurrentStateDuration) = sideDuration;
    // Normalized progress: speed 2, 0.1 s and a length of 4 s advance the state by 0.05, and its
    // duration above is 2 s.
    const float step = speed * input.m_DeltaTime / d;
    float previous = next ? memory.m_NextStatePreviousTime : memory.m_CurrentStatePreviousTime;
    const float t = kinetra::AdvanceStateTime(memory, input.m_GotoStateRequest, previous, step, sideDuration, started);
    const int32_t enteredOrContinues =
        input.m_FirstEval == 1 ? kinetra::kStateEnteredEventMode : kinetra::kStateContinuesEventMode;
    for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        AnimationMixerPlayable* mixer = GetStateSideMixer(output, m, side);
        if (mixer == nullptr || mixer->GetInputCount() == 0)
            continue;
        // Stays false without a tree, without positive weights, or when the weighted inputs have
        // no clip set. Each of these makes the motion set count as empty below.
        bool positive = false;
        if (kinetra::GetStateBlendTree(state, m) != nullptr)
            for (int32_t i = 0; i < mixer->GetInputCount() - 1; ++i)
            {
                const float weight = mixer->GetInputWeight(i);
                auto* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(i));
                if (weight == 0.0f || clip == nullptr || clip->GetClip() == nullptr)
                    continue;
                positive = positive || weight > 0.0f;
                // Fills in only a mode that is still unset, so one given earlier in the evaluation
                // survives.
                if (clip->m_EventMode == kinetra::kEventModeUnset && weight > 0.0f)
                    clip->SetClipEventMode(enteredOrContinues);
                clip->m_ApplyFootIK = state.m_IKOnFeet;
                const float length = ClipLength(*clip);
                // The clips share the state's normalized time, which keeps clips of different
                // length in step: at 0.25 a 2 s clip stands at 0.5 s and a 4 s clip at 1 s.
                clip->SetTime(double(t * length));
                clip->SetPreviousTime(previous * length);
                clip->m_StateMachineMemory = &memory;
                clip->m_FirstEvaluation = input.m_FirstEval;
                clip->m_WriteDefaults = state.m_WriteDefaultValues;
                clip->m_StateInfo.m_NormalizedTime = t;
                clip->m_StateInfo.m_Length = sideDuration;
                clip->m_StateInfo.m_Speed = state.m_Speed;
                clip->m_StateInfo.m_SpeedMultiplier =
                    next ? memory.m_NextStateSpeedModifier : memory.m_CurrentStateSpeedModifier;
            }
        // An empty state that does not write defaults holds the last pose.
        const int32_t pose = mixer->GetInputCount() - 1;
        // The pose weight is written in both cases, so a state that has clips again releases a
        // pose held before.
        const bool hold = !positive && !state.m_WriteDefaultValues;
        mixer->SetInputWeight(pose, hold ? 1.0f : 0.0f);
        if (hold)
            if (auto* posePlayable = dynamic_cast<AnimationPosePlayable*>(mixer->GetInput(pose)))
                posePlayable->m_CaptureRequested = true;
        output.m_PoseHeld = hold;
    }
    if (eventMode == kinetra::kEventModeUnset)
        eventMode = enteredOrContinues;
    (next ? memory.m_NextStatePreviousTime : memory.m_CurrentStatePreviousTime) = t;
    output.m_FootIK = output.m_FootIK || state.m_IKOnFeet;
}

namespace
{
// Gives a motion set weight 1 if the current state has anything to show in it and 0 otherwise.
// EvaluateStateMachine replaces the value during a transition when only one side has content.
void SetAutoWeights(const kinetra::StateMachineOutput& output, kinetra::StateMachineMemory& memory)
{
    for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
        memory.m_MotionSetAutoWeightArray.Get()[m] =
            CountWeightedInputs(output, memory, m, kCurrentStateSide) != 0 ? 1.0f : 0.0f;
}
} // namespace

// Puts the starting state on the current side without looking for transitions. Clips are bound
// before the update, because UpdateState skips playables that have none.
void InitializeStateMachine(const kinetra::StateMachineConstant& constant, const kinetra::StateMachineInput& input,
                            const ClipSet& clips, kinetra::StateMachineOutput& output,
                            kinetra::StateMachineMemory& memory, kinetra::StateMachineScratch& scratch)
{
    // With no states, or a current index out of range, the graph and the memory are left
    // untouched.
    if (constant.m_StateConstantCount == 0 || memory.m_CurrentStateIndex >= constant.m_StateConstantCount)
        return;
    BindStateClips(constant, clips, output, memory, kCurrentStateSide);
    UpdateState(*constant.m_StateConstantArray[memory.m_CurrentStateIndex], input, output, memory,
                output.m_CurrentEventMode, scratch, kCurrentStateSide, false);
    SetAutoWeights(output, memory);
}

// Runs one frame. The current state is always updated before the transition search, and the next
// side only if a transition is in progress after it; the early returns leave the current side at
// full weight.
void EvaluateStateMachine(const kinetra::StateMachineConstant& constant, const kinetra::StateMachineInput& input,
                          const ClipSet& clips, kinetra::StateMachineOutput& output,
                          kinetra::StateMachineMemory& memory, kinetra::StateMachineScratch& scratch)
{
    output.m_TransitionInterrupted = false;
    output.m_ClipsRebound = false;
    if (constant.m_StateConstantCount == 0)
    {
        // A machine without states has nothing to contribute, so its motion sets are weighted out.
        for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
            memory.m_MotionSetAutoWeightArray.Get()[m] = 0.0f;
        return;
    }
    output.m_TransitionFinished = false;
    output.m_CurrentEventMode = output.m_NextEventMode = output.m_InterruptedEventMode = kinetra::kEventModeUnset;
    // Must run before the states are updated: it finds the clips by their weights from the last
    // evaluation, which UpdateState overwrites. UpdateState then gives a mode to those left unset.
    SetStateClipEventMode(kinetra::kEventModeUnset, memory, output, kCurrentStateSide);
    SetStateClipEventMode(kinetra::kEventModeUnset, memory, output, kNextStateSide);
    if (memory.m_CleanAfterTransition)
        CleanAfterTransition(output, memory);
    // Clips are rebound when the first motion set has nothing weighted, or when the graph was
    // reset. In an interrupted transition neither applies, as the current side then shows the
    // captured pose.
    if (CountWeightedInputs(output, memory, 0, kCurrentStateSide) == 0 ||
        (memory.m_ResetPlayableGraph && !memory.m_InInterruptedTransition))
        BindStateClips(constant, clips, output, memory, kCurrentStateSide);
    // Full weight on the current side is the starting point; the transition step at the end
    // changes it.
    for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
        if (AnimationStateMachineMixerPlayable* machine = MachineMixer(output, m))
        {
            machine->SetInputWeight(0, 1.0f);
            machine->SetInputWeight(1, 0.0f);
        }
    // Step 7: the current state.
    const kinetra::StateConstant& current = *constant.m_StateConstantArray[memory.m_CurrentStateIndex];
    // Saved because UpdateState overwrites it; the search needs to know where the state stood
    // before this frame.
    const float currentBefore = memory.m_CurrentStatePreviousTime;
    if (!memory.m_InInterruptedTransition)
        UpdateState(current, input, output, memory, output.m_CurrentEventMode, scratch, kCurrentStateSide, false);
    else
    {
        // The current side is a captured pose, so no clip is advanced. Only its duration is
        // renewed, from the length UpdateState last stored for the next side.
        const float speed = input.m_Values != nullptr
                                ? kinetra::ComputeStateSpeed(current, scratch.m_Parameters, *input.m_Values,
                                                             input.m_Speed, memory, false)
                                : input.m_Speed;
        memory.m_CurrentStateDuration =
            speed == 0.0f ? std::numeric_limits<float>::infinity() : memory.m_NextStateBaseDuration / std::fabs(speed);
        output.m_CurrentEventMode = kinetra::kStateContinuesEventMode;
    }
    // Read before the goto and the search, both of which can start a new transition and so change
    // the answer.
    const bool wasInTransition = memory.m_InTransition;
    if (wasInTransition)
    {
        // Copies the next state aside before a new transition can take its place, so its index,
        // time, duration and speed remain known after an interruption.
        memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
        memory.m_InterruptedStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
        memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
    }
    SetAutoWeights(output, memory);
    // Step 10: a GotoState request.
    const bool gotoStarted = kinetra::ExecuteGotoState(constant, input, output, memory, wasInTransition);
    const kinetra::TransitionConstant* inProgress = kinetra::GetCurrentTransition(constant, memory);
    kinetra::TransitionSearch search;
    // A goto takes precedence: once it has started, this frame's transitions are not searched.
    if (!gotoStarted)
    {
        kinetra::SearchTransitions(constant, input, output, memory, scratch, currentBefore, wasInTransition, search);
        // A behaviour's callback reset or replaced the controller: nothing more of this frame.
        if (input.m_Messenger != nullptr && !input.m_Messenger->IsValid())
            return;
        output.m_TransitionInterrupted = search.m_Interrupted;
    }
    const bool started = gotoStarted || search.m_Taken;
    if (output.m_TransitionInterrupted)
    {
        // The blend being interrupted freezes into the pose playables.
        output.m_InterruptedEventMode = kinetra::kStateLeftEventMode;
        for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
        {
            AnimationStateMachineMixerPlayable* machine = MachineMixer(output, m);
            if (machine == nullptr)
                continue;
            // Only the first interruption switches the machine over. A further one during the same
            // transition just captures the blend again.
            if (!memory.m_InInterruptedTransition)
                machine->BeginInterruptedTransition(output.m_FootIK);
            if (auto* pose = dynamic_cast<AnimationPosePlayable*>(machine->GetInput(machine->GetPoseInputIndex())))
                pose->m_CaptureRequested = true;
        }
        memory.m_InInterruptedTransition = true;
    }
    // Without a valid next state the frame ends here, with the current side alone at weight 1.
    if (!memory.m_InTransition || memory.m_NextStateIndex >= constant.m_StateConstantCount)
        return;
    // Step 14: the transition in progress.
    if (started || memory.m_ResetPlayableGraph)
        BindStateClips(constant, clips, output, memory, kNextStateSide);
    const bool fixed = memory.m_FixedTransition || (inProgress != nullptr && inProgress->m_HasFixedDuration);
    kinetra::AdvanceTransition(input, memory, fixed, search);
    const kinetra::StateConstant& next = *constant.m_StateConstantArray[memory.m_NextStateIndex];
    UpdateState(next, input, output, memory, output.m_NextEventMode, scratch, kNextStateSide, gotoStarted);
    output.m_FootIK = output.m_FootIK || next.m_IKOnFeet;
    // Comes after UpdateState, because the mode reaches weighted clips only and the next side's
    // weights have just been computed. It overrides the mode set there, so a state in its first
    // transition frame counts as entered.
    if (started)
        SetStateClipEventMode(kinetra::kStateEnteredEventMode, memory, output, kNextStateSide);
    const float t = std::fmin(memory.m_TransitionTime, 1.0f);
    // With both sides filled, t = 0.25 blends them 0.75 to 0.25. If only the next state has
    // content, it takes the whole mixer and the motion set's auto weight fades in at 0.25; if only
    // the current one has, the auto weight fades out at 0.75. This way a filled side is not
    // blended with an empty one.
    for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        const bool currentHas = CountWeightedInputs(output, memory, m, kCurrentStateSide) != 0;
        const bool nextHas = CountWeightedInputs(output, memory, m, kNextStateSide) != 0;
        float w = t;
        if (!currentHas && nextHas)
        {
            memory.m_MotionSetAutoWeightArray.Get()[m] = t;
            w = 1.0f;
        }
        else if (!nextHas && currentHas)
        {
            memory.m_MotionSetAutoWeightArray.Get()[m] = 1.0f - t;
            w = 0.0f;
        }
        if (AnimationStateMachineMixerPlayable* machine = MachineMixer(output, m))
        {
            machine->SetInputWeight(0, 1.0f - w);
            machine->SetInputWeight(1, w);
        }
    }
    // Tests the time before clamping, so an overshoot such as 1.04 completes the transition too.
    // The clips on the current side are marked as left before the transition is completed.
    if (memory.m_TransitionTime >= 1.0f)
    {
        SetStateClipEventMode(kinetra::kStateLeftEventMode, memory, output, kCurrentStateSide);
        kinetra::CompleteTransition(output, memory);
    }
}
