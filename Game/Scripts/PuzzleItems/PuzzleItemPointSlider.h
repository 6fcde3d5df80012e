#pragma once
// A piece dragged along a straight line between two ends that rests on marked points (fractions of
// its length), loops a slide sound whose volume follows its speed and saves its position; and the
// chained lights that are on while a slider rests on their point (and their predecessor is on).
// A drag step in a frame of time 0, or one giving a velocity that is not finite, keeps the velocity
// it had; a length of 0 or less keeps the slider home.
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_POINT_SLIDER_STATE_FIELDS(F) F(public, TarvoEngine::Vector3, localPosition, )
class PuzzleItemPointSliderState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemPointSliderState, PuzzleItemState)
    QV_FIELDS(PuzzleItemPointSliderState, GAME_POINT_SLIDER_STATE_FIELDS)
};
#undef GAME_POINT_SLIDER_STATE_FIELDS

#define GAME_POINT_SLIDER_FIELDS(F)                                                                                    \
    F(public, TarvoEngine::Vector3, axis, )                                                                            \
    F(public, float, length, )                                                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideSound, )                                                           \
    F(public, float, fullVolumeSpeed, 0.05f)                                                                           \
    F(public, qv::Ref<qv::Array<float>>, points, qv::Array<float>::New(0))                                             \
    F(public, float, pointTolerance, 0.05f)                                                                            \
    F(private_nonserialized, TarvoEngine::Vector3, velocity, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector3, startPosition, )                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, endPosition, )                                                      \
    F(private_nonserialized, TarvoEngine::Vector3, parentSpaceAxis, )                                                  \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, audioSource, )                                         \
    F(private_nonserialized, TarvoEngine::Vector3, homePosition, )                                                     \
    F(private_nonserialized, int32_t, currentPoint, -1)                                                                \
    F(private_nonserialized, bool, m_Placed, )
class PuzzleItemPointSlider final : public PuzzleItem
{
    QV_CLASS(PuzzleItemPointSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemPointSlider, GAME_POINT_SLIDER_FIELDS)
  public:
    using State = PuzzleItemPointSliderState;
    // The track is taken at the first enable only: a later one (after a load re-enabled the item)
    // keeps the ends where they were.
    void OnEnable();
    void Update();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    int32_t get_CurrentPoint() const { return currentPoint; }
    bool get_IsTouched() const;
    // Along the axis from the home position, in the parent's frame.
    float get_SlideDistance();
    TarvoEngine::Vector3 get_Velocity() const { return velocity; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A position that is not finite keeps the authored one, with one error naming the save key.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    TarvoEngine::Vector3 WorldDirection();
};
#undef GAME_POINT_SLIDER_FIELDS

#define GAME_SLIDER_POINT_INDICATOR_FIELDS(F)                                                                          \
    F(public, qv::Ref<SliderPointIndicator>, previousIndicator, )                                                      \
    F(public, qv::Ref<PuzzleItemPointSlider>, slider, )                                                                \
    F(public, int32_t, requiredPoint, )                                                                                \
    F(private_nonserialized, qv::Ref<VisibilityController>, visibilityController, )                                    \
    F(private_nonserialized, bool, lit, )
class SliderPointIndicator final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SliderPointIndicator, TarvoEngine::GameBehaviour)
    QV_FIELDS(SliderPointIndicator, GAME_SLIDER_POINT_INDICATOR_FIELDS)
  public:
    void Start();
    void SetLit(bool on);
    // Lit exactly while the predecessor is lit and the slider rests on the required point; answers
    // whether that changed. Callers evaluate a chain in order.
    bool Evaluate();
    bool get_IsLit() const { return lit; }
};
#undef GAME_SLIDER_POINT_INDICATOR_FIELDS
} // namespace Game
