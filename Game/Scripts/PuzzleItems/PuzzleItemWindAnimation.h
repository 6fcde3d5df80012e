#pragma once
// Wind-up and unscrew items: the total angle turned into something else, solved strictly within
// `tolerance` of targetAngle (also the far stop). PuzzleItemWindAnimation scrubs one clip from its
// start (angle 0) to its end (targetAngle), playing it at speed 0 while awake and stopping it
// asleep, and saves whether the done message came (then a load leaves the pose alone);
// PuzzleItemWindMultipleAnimations scrubs every entry's clip together and always restores the poses;
// PuzzleItemUnscrew slides along moveAxis in proportion to the angle, with no inertia. By default
// the wind-up items are ratchets. A targetAngle of 0 or not finite switches an item off; an entry
// without an animation or a clip is reported at Start and skipped.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_WIND_ANIMATION_STATE_FIELDS(F) F(public, bool, animationDone, )
class PuzzleItemWindAnimationState final : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemWindAnimationState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemWindAnimationState, GAME_PUZZLE_ITEM_WIND_ANIMATION_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_WIND_ANIMATION_STATE_FIELDS

#define GAME_PUZZLE_ITEM_WIND_ANIMATION_FIELDS(F)                                                                      \
    F(public, float, targetAngle, 720.0f)                                                                              \
    F(public, float, tolerance, 2.0f)                                                                                  \
    F(public, float, damping, 0.999f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Animation>, animation, )                                                            \
    F(public, qv::Ref<System::String>, clipName, )                                                                     \
    F(public, bool, ratchet, true)                                                                                     \
    F(public, bool, animationDone, )
class PuzzleItemWindAnimation : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemWindAnimation, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemWindAnimation, GAME_PUZZLE_ITEM_WIND_ANIMATION_FIELDS)
  public:
    using State = PuzzleItemWindAnimationState;

    void Start();
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void OnSleep() override;
    void OnWake() override;
    // The level's done message.
    void OnWindAnimationDone() { animationDone = true; }
    bool get_AnimationDone() const { return animationDone; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PUZZLE_ITEM_WIND_ANIMATION_FIELDS

#define GAME_PUZZLE_ITEM_WIND_MULTIPLE_ANIMATIONS_ENTRY_FIELDS(F)                                                      \
    F(public, qv::Ref<TarvoEngine::Animation>, animation, )                                                            \
    F(public, qv::Ref<System::String>, clipName, )
// Written as "PuzzleItemWindMultipleAnimations.Entry": one clip scrubbed by the angle.
class PuzzleItemWindMultipleAnimationsEntry final : public System::Object
{
    QV_CLASS(PuzzleItemWindMultipleAnimationsEntry, System::Object)
    QV_FIELDS(PuzzleItemWindMultipleAnimationsEntry, GAME_PUZZLE_ITEM_WIND_MULTIPLE_ANIMATIONS_ENTRY_FIELDS)
};
#undef GAME_PUZZLE_ITEM_WIND_MULTIPLE_ANIMATIONS_ENTRY_FIELDS

using WindAnimationEntryArray = qv::Array<qv::Ref<PuzzleItemWindMultipleAnimationsEntry>>;

#define GAME_PUZZLE_ITEM_WIND_MULTIPLE_ANIMATIONS_FIELDS(F)                                                            \
    F(public, float, targetAngle, 720.0f)                                                                              \
    F(public, float, tolerance, 2.0f)                                                                                  \
    F(public, float, damping, 0.999f)                                                                                  \
    F(public, qv::Ref<WindAnimationEntryArray>, clips, )                                                               \
    F(public, bool, ratchet, true)
class PuzzleItemWindMultipleAnimations : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemWindMultipleAnimations, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemWindMultipleAnimations, GAME_PUZZLE_ITEM_WIND_MULTIPLE_ANIMATIONS_FIELDS)
  public:
    using Entry = PuzzleItemWindMultipleAnimationsEntry;

    void Start();
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void OnSleep() override;
    void OnWake() override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    template <class F> void ForEachClip(F&& f);
};
#undef GAME_PUZZLE_ITEM_WIND_MULTIPLE_ANIMATIONS_FIELDS

#define GAME_PUZZLE_ITEM_UNSCREW_FIELDS(F)                                                                             \
    F(public, float, targetAngle, -720.0f)                                                                             \
    F(public, float, tolerance, 2.0f)                                                                                  \
    F(public, TarvoEngine::Vector3, moveAxis, TarvoEngine::Vector3::get_up())                                          \
    F(public, float, moveDistance, )                                                                                   \
    F(private_nonserialized, TarvoEngine::Vector3, startLocalPosition, )
class PuzzleItemUnscrew : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemUnscrew, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemUnscrew, GAME_PUZZLE_ITEM_UNSCREW_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
};
#undef GAME_PUZZLE_ITEM_UNSCREW_FIELDS
} // namespace Game
