#pragma once
// The leaf of every animation tree: samples one clip at the playable's time into values, root
// motion and, for humanoid avatars, the human pose, and collects the frame's event window. Its
// Kinetra data (cache and binding) is made at binding from the Animator's clip binding table; a
// clip the table does not list evaluates as unbound.
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"

#include <cstdint>

struct ClipMuscleConstant;
namespace kinetra
{
struct MotionResult;
struct StateMachineMemory;
} // namespace kinetra

class AnimationClipPlayable : public AnimationPlayable
{
  public:
    ~AnimationClipPlayable() override;

    void SetTime(double time) override;
    void AdvanceTime(double dt) override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                          AnimationEvalOutput& output) override;
    void AllocateBindings(const AnimationEvalConstant& constant) override;
    void DeallocateBindings() override;
    void CollectClipEvents(dynamic_array<AnimationClipEventRecord>& events, float weight) override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables) override;
    Object* GetAnimatedAsset() const override;
    void SetClipEventMode(int32_t mode) override { m_EventMode = mode; }

    AnimationClip* GetClip() const { return m_Clip; }
    // A different clip marks the bindings dirty.
    void SetClip(AnimationClip* clip);
    bool IsBound() const { return m_ClipConstant != nullptr; }
    // The state machine places the time before the frame's step itself.
    void SetPreviousTime(float time) { m_PreviousTime = time; }

    float m_ClipSpeed = 1.0f; // signed clip time scale, beside the playable's own speed
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_WriteDefaults = true;
    int32_t m_FirstEvaluation = 0; // 0 never advanced, 1 first frame with time passing, 2 running
    int32_t m_EventMode = 128;
    bool m_ApplyFootIK = true;
    bool m_RemoveStartOffset = false;
    // Set when a state machine drives this playable: the transition that leaves the state bounds
    // its event window, and the state's speed multiplier scales the events' speed.
    const kinetra::StateMachineMemory* m_StateMachineMemory = nullptr;
    ClipStateInfo m_StateInfo;

  private:
    // The match target of the frame's target body at a normalised time, into the motion result.
    void MatchTarget(const ClipMuscleConstant& constant, const kinetra::ClipTimeInput& current, int32_t body,
                     float normalisedTime, bool human, kinetra::ClipSample& sample, kinetra::MotionResult& motion);

    ClipMuscleConstant* m_ClipConstant = nullptr;
    kinetra::ClipValueBinding m_ValueBinding;
    kinetra::StreamedClipCache* m_Cache = nullptr;
    kinetra::StreamedClipCache* m_PreviousCache = nullptr;
    float m_PreviousTime = 0.0f;
    AnimationClip* m_Clip = nullptr;
    bool m_IsHumanClip = false;
    bool m_HasMotionCurves = false;
};
