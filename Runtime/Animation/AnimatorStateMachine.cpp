#include "Runtime/Animation/AnimatorStateMachine.h"

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Animation/Kinetra/BlendTree.h"

namespace
{
AnimationStateMachineMixerPlayable* MachineMixer(const kinetra::StateMachineOutput& output, uint32_t motionSet)
{
    if (output.m_StateMachineMixers == nullptr)
        return nullptr;
    return static_cast<AnimationStateMachineMixerPlayable* const*>(output.m_StateMachineMixers)[motionSet];
}
} // namespace

AnimationMixerPlayable* GetStateSideMixer(const kinetra::StateMachineOutput& output, uint32_t motionSet, int32_t side)
{
    AnimationStateMachineMixerPlayable* machine = MachineMixer(output, motionSet);
    if (machine == nullptr || side >= machine->GetInputCount())
        return nullptr;
    return dynamic_cast<AnimationMixerPlayable*>(machine->GetInput(side));
}

void SetStateClipEventMode(int32_t mode, const kinetra::StateMachineMemory& memory, kinetra::StateMachineOutput& output,
                           int32_t side)
{
    for (uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        AnimationStateMachineMixerPlayable* machine = MachineMixer(output, m);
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
    if (side == kCurrentStateSide && memory.m_InInterruptedTransition)
        return 1;
    AnimationMixerPlayable* mixer = GetStateSideMixer(output, motionSet, side);
    if (mixer == nullptr)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
        count += mixer->GetInputWeight(i) != 0.0f ? 1 : 0;
    return count;
}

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
        for (uint32_t n = 0; n < tree->m_NodeCount && next < clipInputs; ++n)
        {
            const uint32_t clip = tree->m_NodeArray[n]->m_ClipIndex;
            if (clip == kinetra::kNoClip)
                continue;
            if (auto* playable = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(next++)))
                playable->SetClip(clip < clips.clipCount ? clips.maps[clip].clip : nullptr);
            output.m_ClipsRebound = true;
        }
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
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}
