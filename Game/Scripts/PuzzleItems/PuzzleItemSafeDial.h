#pragma once
// A combination dial: its angles (steps) must be reached in order. The next step reached plays its
// animation forwards and a click; reaching a later one than the next plays the reached ones
// backwards and resets the progress; the last step solves the dial and lets the finger go. It ticks
// at every 15 degrees crossed and never coasts. Only `progress` is saved, clamped on load into
// [0, steps] (asserted), and the reached steps play again. A step without an animation is reported
// at Start and skipped when played.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SAFE_DIAL_STEP_FIELDS(F)                                                                      \
    F(public, float, angle, )                                                                                          \
    F(public, qv::Ref<TarvoEngine::Animation>, animation, )
// Scene data: one angle of the combination and the animation it drives.
class PuzzleItemSafeDialStep final : public System::Object
{
    QV_CLASS(PuzzleItemSafeDialStep, System::Object)
    QV_FIELDS(PuzzleItemSafeDialStep, GAME_PUZZLE_ITEM_SAFE_DIAL_STEP_FIELDS)
};
#undef GAME_PUZZLE_ITEM_SAFE_DIAL_STEP_FIELDS

#define GAME_PUZZLE_ITEM_SAFE_DIAL_STATE_FIELDS(F) F(public, int32_t, progress, )
// Written as "PuzzleItemSafeDial.State"; derives the puzzle item's record, not the rotating one's.
class PuzzleItemSafeDialState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemSafeDialState, PuzzleItemState)
    QV_FIELDS(PuzzleItemSafeDialState, GAME_PUZZLE_ITEM_SAFE_DIAL_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_SAFE_DIAL_STATE_FIELDS

using SafeDialStepList = System::Collections::Generic::List<qv::Ref<PuzzleItemSafeDialStep>>;

#define GAME_PUZZLE_ITEM_SAFE_DIAL_FIELDS(F)                                                                           \
    F(public, qv::Ref<SafeDialStepList>, steps, qv::New<SafeDialStepList>())                                           \
    F(public, float, angleTolerance, 10.0f)                                                                            \
    F(public, qv::Ref<AudioClipList>, tickClips, )                                                                     \
    F(public, qv::Ref<TarvoEngine::AudioClip>, stepClip, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, resetClip, )                                                            \
    F(public, int32_t, progress, )
class PuzzleItemSafeDial : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemSafeDial, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemSafeDial, GAME_PUZZLE_ITEM_SAFE_DIAL_FIELDS)
  public:
    using Step = PuzzleItemSafeDialStep;
    using State = PuzzleItemSafeDialState;
    // Degrees of dial angle between two ticks.
    static constexpr float kTickSpacing = 15.0f;

    void Start();
    void FixedUpdate() override;
    void UpdateUntouched() override;
    // The first step less than angleTolerance from the angle (the shorter way round), or -1.
    int32_t FindStepAtAngle();
    // Every state of the step's animation from its start (forward) or its end, then played.
    void PlayStepAnimation(int32_t index, bool forward);
    int32_t get_Progress() const { return progress; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    int32_t StepCount() const { return steps.IsNull() ? 0 : steps->get_Count(); }
};
#undef GAME_PUZZLE_ITEM_SAFE_DIAL_FIELDS
} // namespace Game
