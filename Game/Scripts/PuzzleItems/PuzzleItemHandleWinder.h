#pragma once
// A geared winding mechanism. PuzzleItemHandleWinder is a crank between two stops whose total angle
// turns a drum (gearRatio drum degrees per handle degree) and counts its steps (360 / stepCount of
// drum each); each new step reached upwards clicks on the gauge. Once engaged by the graph, an
// arrival at the lower stop harder than advanceImpact moves to the next stage (only its visual
// shown, its sound and particles, a checkpoint save); the last stage plays finalAnimation, solves
// the handle for good and moves its lower stop to solvedLowerAngle. While the gauge is armed the
// handle cannot turn back below the start of the step it has reached (it stops 0.01 drum degrees
// past it). PuzzleItemHandleWinderGauge shows a needle that never reads below the handle's
// progress within the step, and disarms with a sound when the needle rises past needleArmAngle.
// Scene data the handle cannot run on (no drum, weight or gauge, a stepCount below 1, a gearRatio
// of 0) and a gauge with equal stops are warned about at Start and switch the item off; a restored
// stage outside the stage list is clamped into it (asserted).
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/ParticleSystem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_HANDLE_WINDER_STATE_FIELDS(F)                                                                 \
    F(public, bool, engaged, )                                                                                         \
    F(public, int32_t, currentStep, )                                                                                  \
    F(public, int32_t, stage, )
class PuzzleItemHandleWinderState : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemHandleWinderState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemHandleWinderState, GAME_PUZZLE_ITEM_HANDLE_WINDER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_HANDLE_WINDER_STATE_FIELDS

class PuzzleItemHandleWinderGauge;
using WinderStageVisuals = System::Collections::Generic::List<qv::Ref<VisibilityController>>;

#define GAME_PUZZLE_ITEM_HANDLE_WINDER_FIELDS(F)                                                                       \
    F(public, qv::Ref<TarvoEngine::Transform>, drum, )                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, weight, )                                                               \
    F(public, int32_t, stepCount, 16)                                                                                  \
    F(public, float, gearRatio, 0.1f)                                                                                  \
    F(public, qv::Ref<PuzzleItemHandleWinderGauge>, gauge, )                                                           \
    F(public, qv::Ref<WinderStageVisuals>, stageVisuals, qv::New<WinderStageVisuals>())                                \
    F(public, float, advanceImpact, )                                                                                  \
    F(public, float, solvedLowerAngle, -140.0f)                                                                        \
    F(public, float, restSpeed, 100.0f)                                                                                \
    F(public, qv::Ref<AudioClipList>, stageSounds, qv::New<AudioClipList>())                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, knockSound, )                                                           \
    F(public, float, knockImpact, )                                                                                    \
    F(public, float, knockInterval, )                                                                                  \
    F(public, qv::Ref<TarvoEngine::Animation>, finalAnimation, )                                                       \
    F(public, qv::Ref<TarvoEngine::ParticleSystem>, stageParticles, )                                                  \
    F(protected_nonserialized, float, savedMaxSpeed, )                                                                 \
    F(protected_nonserialized, bool, engaged, )                                                                        \
    F(protected_nonserialized, float, stepAngle, )                                                                     \
    F(protected_nonserialized, TarvoEngine::Quaternion, drumStartRotation, (TarvoEngine::Quaternion::get_identity()))  \
    F(protected_nonserialized, int32_t, currentStep, )                                                                 \
    F(protected_nonserialized, int32_t, stage, )                                                                       \
    F(protected_nonserialized, float, restTimer, )                                                                     \
    F(protected_nonserialized, float, soundTimer, )
class PuzzleItemHandleWinder : public PuzzleItemFreeRotateBetweenPoints
{
    QV_CLASS(PuzzleItemHandleWinder, PuzzleItemFreeRotateBetweenPoints)
    QV_FIELDS(PuzzleItemHandleWinder, GAME_PUZZLE_ITEM_HANDLE_WINDER_FIELDS)
  public:
    using State = PuzzleItemHandleWinderState;
    // Called by the logic graph.
    void Engage() { engaged = true; }
    void Start();
    void FixedUpdate() override;
    // The weight's pull (no damping).
    void UpdateUntouched() override;
    // The stops, then the ratchet while the gauge is armed.
    float GetConstraintVelocity() override;
    // The stops' impact, which runs the stage logic while engaged; the ratchet lands exactly.
    float GetImpactVelocity() override;
    // The resting test, which never takes back the solve of the last stage.
    void UpdateSolved() override;
    void SetStage(int32_t n);
    int32_t GetStep();
    float GetDrumAngle() { return gearRatio * GetTotalAngle(); }
    bool get_Engaged() const { return engaged; }
    int32_t get_Stage() const { return stage; }
    int32_t get_CurrentStep() const { return currentStep; }
    float get_StepAngle() const { return stepAngle; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    int32_t StageCount() const { return stageVisuals.IsNull() ? 0 : stageVisuals->get_Count(); }
    bool IsLastStage() const { return StageCount() > 0 && stage == StageCount() - 1; }
    void RunStageLogic(float impact);
};
#undef GAME_PUZZLE_ITEM_HANDLE_WINDER_FIELDS

#define GAME_PUZZLE_ITEM_HANDLE_WINDER_GAUGE_FIELDS(F)                                                                 \
    F(public, float, needleStartAngle, 16.0f)                                                                          \
    F(public, float, needleArmAngle, 8.626785f)                                                                        \
    F(public, float, needleEndAngle, )                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, needle, )                                                               \
    F(public, qv::Ref<AudioClipList>, clickSounds, qv::New<AudioClipList>())                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, disarmSound, )                                                          \
    F(protected_nonserialized, float, stepProgress, )                                                                  \
    F(protected_nonserialized, float, needleAngle, )                                                                   \
    F(protected_nonserialized, bool, armed, true)
class PuzzleItemHandleWinderGauge : public PuzzleItemFreeRotateBetweenPoints
{
    QV_CLASS(PuzzleItemHandleWinderGauge, PuzzleItemFreeRotateBetweenPoints)
    QV_FIELDS(PuzzleItemHandleWinderGauge, GAME_PUZZLE_ITEM_HANDLE_WINDER_GAUGE_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
    void SetStepProgress(float value) { stepProgress = value; }
    float get_StepProgress() const { return stepProgress; }
    bool IsArmed() const { return armed; }
    void CheckArm();
    void PlayClick();
    float get_NeedleAngle() const { return needleAngle; }
};
#undef GAME_PUZZLE_ITEM_HANDLE_WINDER_GAUGE_FIELDS
} // namespace Game
