#pragma once
// The playable side of a state machine: each motion set's state-machine mixer holds the current
// state's mixer at input 0 and the next state's at input 1, each mixer its clip playables and a
// pose playable last. These steps bind a state's clips, spread event modes and rearrange the
// mixers once a transition completed. The output's mixer pointer addresses one
// AnimationStateMachineMixerPlayable* per motion set.
#include "Runtime/Animation/Kinetra/StateMachine.h"

#include <cstdint>

class AnimationMixerPlayable;
class AnimationStateMachineMixerPlayable;
struct ClipSet;

enum StateMachineSide : int32_t
{
    kCurrentStateSide = 0,
    kNextStateSide = 1,
};

// The side's mixer of motion set `motionSet`; null without one.
AnimationMixerPlayable* GetStateSideMixer(const kinetra::StateMachineOutput& output, uint32_t motionSet, int32_t side);
// Every input of the side's mixers with a positive weight gets `mode`; the current side is skipped
// while its state-machine mixer is in the interrupted arrangement.
void SetStateClipEventMode(int32_t mode, const kinetra::StateMachineMemory& memory, kinetra::StateMachineOutput& output,
                           int32_t side);
// The side's inputs of non-zero weight (the pose included); 1 for the current side during an
// interrupted transition, 0 without a mixer.
int32_t CountWeightedInputs(const kinetra::StateMachineOutput& output, const kinetra::StateMachineMemory& memory,
                            uint32_t motionSet, int32_t side);
// The clips of the side's state from the clip table, into the side's clip playables in tree node
// order; the remaining clip playables get none.
void BindStateClips(const kinetra::StateMachineConstant& constant, const ClipSet& clips,
                    kinetra::StateMachineOutput& output, const kinetra::StateMachineMemory& memory, int32_t side);
// Every state-machine mixer back to its plain arrangement after a transition.
void CleanAfterTransition(kinetra::StateMachineOutput& output, kinetra::StateMachineMemory& memory);

// The side's state's blend trees into the side's mixers (weights, clip speeds, mirror, cycle
// offsets, state info); the state's duration over the motion sets, weighted by their timing.
float EvaluateStateBlendTrees(const kinetra::StateConstant& state, kinetra::StateMachineOutput& output,
                              kinetra::StateMachineScratch& scratch, const kinetra::StateMachineInput& input,
                              uint32_t motionSetCount, int32_t side);
// One frame of the side's state: its duration and speed, its new time (a pending start offset or
// a GotoState start taken into account), the clip playables' times, event modes and state info,
// and the pose input holding the last pose for an empty state that does not write defaults.
void UpdateState(const kinetra::StateConstant& state, const kinetra::StateMachineInput& input,
                 kinetra::StateMachineOutput& output, kinetra::StateMachineMemory& memory, int32_t& eventMode,
                 kinetra::StateMachineScratch& scratch, int32_t side, bool started);

// Once the playables are built: the current state's clips bound and updated, the auto weights set.
void InitializeStateMachine(const kinetra::StateMachineConstant& constant, const kinetra::StateMachineInput& input,
                            const ClipSet& clips, kinetra::StateMachineOutput& output,
                            kinetra::StateMachineMemory& memory, kinetra::StateMachineScratch& scratch);
// One frame: the current state's update, GotoState requests, the transition search, the
// interrupted arrangement, the transition's progress, weights and completion.
void EvaluateStateMachine(const kinetra::StateMachineConstant& constant, const kinetra::StateMachineInput& input,
                          const ClipSet& clips, kinetra::StateMachineOutput& output,
                          kinetra::StateMachineMemory& memory, kinetra::StateMachineScratch& scratch);
