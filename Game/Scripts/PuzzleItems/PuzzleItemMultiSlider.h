#pragma once
// A pull rod or drawer dragged along one straight axis. Let go on the player's platform (code 8),
// it springs back to rest unless `hold` keeps it out: it is solved while it stands at its solved
// position, and held there once every linked item is solved; let go with no spring-back, it stays
// where it was left. `ForceReturn` brings it home on every platform and refuses touches until it is
// back. Disabled at rest; a touch, the active state or a forced return enables it. A length of 0
// or less (or not finite) is reported at Start and the item never moves; a `returnTime` of 0 or
// less springs back at `returnSpeed` at once; a drag in a frame of time 0 keeps the velocity; a
// saved position that is not finite keeps the current one and a saved `solvedPosition` is clamped
// into [0, 1].
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_MULTI_SLIDER_STATE_FIELDS(F)                                                                              \
    F(public, float, solvedPosition, )                                                                                 \
    F(public, bool, hold, )                                                                                            \
    F(public, bool, returning, )                                                                                       \
    F(public, TarvoEngine::Vector3, localPosition, )
// Written as "PuzzleItemMultiSlider.State".
class PuzzleItemMultiSliderState : public PuzzleItemState
{
    QV_CLASS(PuzzleItemMultiSliderState, PuzzleItemState)
    QV_FIELDS(PuzzleItemMultiSliderState, GAME_MULTI_SLIDER_STATE_FIELDS)
};
#undef GAME_MULTI_SLIDER_STATE_FIELDS

#define GAME_MULTI_SLIDER_FIELDS(F)                                                                                    \
    F(public, qv::Ref<PuzzleItemList>, linkedItems, qv::New<PuzzleItemList>())                                         \
    F(public, TarvoEngine::Vector3, axis, )                                                                            \
    F(public, float, length, )                                                                                         \
    F(public, float, startPosition, )                                                                                  \
    F(public, float, solvedPosition, 1.0f)                                                                             \
    F(public, float, solveTolerance, 0.01f)                                                                            \
    F(public, float, returnSpeed, 1.0f)                                                                                \
    F(public, float, returnTime, 0.5f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideClip, )                                                            \
    F(public, float, fullVolumeSpeed, 0.05f)                                                                           \
    F(private_nonserialized, TarvoEngine::Vector3, velocity, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector3, restPosition, )                                                     \
    F(private_nonserialized, TarvoEngine::Vector3, endPosition, )                                                      \
    F(private_nonserialized, TarvoEngine::Vector3, localAxis, )                                                        \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slideSource, )                                       \
    F(private_nonserialized, bool, hold, )                                                                             \
    F(protected_nonserialized, bool, returning, )                                                                      \
    F(protected_nonserialized, bool, usable, )
class PuzzleItemMultiSlider : public PuzzleItem
{
    QV_CLASS(PuzzleItemMultiSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemMultiSlider, GAME_MULTI_SLIDER_FIELDS)
  public:
    using State = PuzzleItemMultiSliderState;
    // The platform on which a released rod springs back by itself.
    static constexpr int32_t kSpringBackPlatform = 8;
    // Within this travel of rest the rod counts as home.
    static constexpr float kHomeZone = 0.01f;

    void Start();
    virtual void Update();
    void OnStateChanged(int32_t newState) override;
    // Refused (handed back) while a forced return runs.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    // Lets go of every finger, drops `hold` and springs back to rest on every platform.
    void ForceReturn();
    // The travel from rest as a share of `length`.
    float GetNormalisedPosition();
    TarvoEngine::Vector3 get_Velocity() const { return velocity; }
    bool get_Hold() const { return hold; }
    bool get_Returning() const { return returning; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    float Travel();
    bool IsTouchHeld() const;
    bool AllLinkedSolved() const;
};
#undef GAME_MULTI_SLIDER_FIELDS
} // namespace Game
