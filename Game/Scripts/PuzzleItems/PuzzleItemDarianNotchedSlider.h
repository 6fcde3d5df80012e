#pragma once
// A piece dragged along one straight axis over evenly spaced notches, with two trigger notches: at
// notch A one object is shown and another hidden, at notch B a second pair; once both have been
// reached the item is solved, stops and lets go of every finger. Let go, it glides into the nearest
// notch; it clicks when the nearest notch changes and loops a slide sound by speed. A notch count
// below 2 or a length of 0 or less (or not finite) is reported at Start and the item disabled; a
// drag in a frame of time 0 keeps the velocity; a saved position that is not finite keeps the
// current one.
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_TRIGGER_SLIDER_STATE_FIELDS(F)                                                                            \
    F(public, TarvoEngine::Vector3, localPosition, )                                                                   \
    F(public, bool, reachedA, )                                                                                        \
    F(public, bool, reachedB, )
class PuzzleItemDarianNotchedSliderState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemDarianNotchedSliderState, PuzzleItemState)
    QV_FIELDS(PuzzleItemDarianNotchedSliderState, GAME_TRIGGER_SLIDER_STATE_FIELDS)
};
#undef GAME_TRIGGER_SLIDER_STATE_FIELDS

#define GAME_TRIGGER_SLIDER_FIELDS(F)                                                                                  \
    F(public, int32_t, notchCount, 3)                                                                                  \
    F(public, TarvoEngine::Vector3, axis, )                                                                            \
    F(public, float, length, )                                                                                         \
    F(public, int32_t, startNotch, 1)                                                                                  \
    F(public, int32_t, notchA, )                                                                                       \
    F(public, qv::Ref<TarvoEngine::GameObject>, showAtA, )                                                             \
    F(public, qv::Ref<TarvoEngine::GameObject>, hideAtA, )                                                             \
    F(public, int32_t, notchB, 2)                                                                                      \
    F(public, qv::Ref<TarvoEngine::GameObject>, showAtB, )                                                             \
    F(public, qv::Ref<TarvoEngine::GameObject>, hideAtB, )                                                             \
    F(public, float, notchTolerance, 0.1f)                                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideSound, )                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, notchSound, )                                                           \
    F(public, float, slideSoundSpeed, 3.0f)                                                                            \
    F(private_nonserialized, TarvoEngine::Vector3, velocity, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector3, startPosition, )                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, endPosition, )                                                      \
    F(private_nonserialized, float, notchSpacing, )                                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, slideAxis, )                                                        \
    F(private_nonserialized, qv::Ref<TouchReceiver>, receiver, )                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slideSource, )                                         \
    F(private_nonserialized, TarvoEngine::Vector3, placedPosition, )                                                   \
    F(private_nonserialized, bool, reachedA, )                                                                         \
    F(private_nonserialized, bool, reachedB, )                                                                         \
    F(private_nonserialized, bool, usable, )
class PuzzleItemDarianNotchedSlider final : public PuzzleItem
{
    QV_CLASS(PuzzleItemDarianNotchedSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemDarianNotchedSlider, GAME_TRIGGER_SLIDER_FIELDS)
  public:
    using State = PuzzleItemDarianNotchedSliderState;

    void Start();
    void Update();
    // Disabled, the touch is handed back at once.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    // The displacement from notch 0 along the axis, in the parent's orientation.
    TarvoEngine::Vector3 get_Displacement();
    TarvoEngine::Vector3 get_Velocity() const { return velocity; }
    bool get_ReachedA() const { return reachedA; }
    bool get_ReachedB() const { return reachedB; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Restores the position and both flags; the trigger objects are left as they are.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    float Along(TarvoEngine::Vector3 localPosition) const;
    int32_t NearestNotch(float along) const;
    void Trigger(const qv::Ref<TarvoEngine::GameObject>& show, const qv::Ref<TarvoEngine::GameObject>& hide);
};
#undef GAME_TRIGGER_SLIDER_FIELDS
} // namespace Game
