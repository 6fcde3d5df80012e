#pragma once
// The box spinner of the temple's mirror boxes: a segment dial carrying sliders in its faces.
// PuzzleItemBoxSpinnerSlider is dragged along one local axis between its rest and end positions;
// let go between them it accelerates back to rest (or on to its end after Push), probes stop it at
// obstacles ahead, a loop follows its speed, and it is solved when its two markers meet (then, with
// lockWhenDone, inactive and switched off). The box turns its solved sliders with it, is solved when
// its last slider reports (its own segments never solve it), then stops, and raises BoxesSwapped each
// time it becomes solved. Bad data is reported naming the object: no sliders, a sliderTargets count
// that differs (the box then never watches its sliders), a slider without markers (warned
// once, no solve test), restored values out of range or not numbers (clamped or kept).
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_BOX_SPINNER_SLIDER_STATE_FIELDS(F)                                                            \
    F(public, float, storedFraction, )                                                                                 \
    F(public, float, pushDirection, )                                                                                  \
    F(public, bool, pushed, )                                                                                          \
    F(public, TarvoEngine::Vector3, localPosition, )                                                                   \
    F(public, TarvoEngine::Quaternion, localRotation, )
class PuzzleItemBoxSpinnerSliderState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemBoxSpinnerSliderState, PuzzleItemState)
    QV_FIELDS(PuzzleItemBoxSpinnerSliderState, GAME_PUZZLE_ITEM_BOX_SPINNER_SLIDER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_BOX_SPINNER_SLIDER_STATE_FIELDS

struct PuzzleItemBoxSpinnerSliderCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(PuzzleItemBoxSpinnerSliderCallback, void())
};

using BoxSliderTransformArray = qv::Array<qv::Ref<TarvoEngine::Transform>>;
using BoxSliderColliderArray = qv::Array<qv::Ref<TarvoEngine::Collider>>;
using BoxSliderPointArray = qv::Array<TarvoEngine::Vector3>;

#define GAME_PUZZLE_ITEM_BOX_SPINNER_SLIDER_FIELDS(F)                                                                  \
    F(public, qv::Ref<BoxSliderTransformArray>, probes, )                                                              \
    F(public, qv::Ref<BoxSliderColliderArray>, obstacles, )                                                            \
    F(public, TarvoEngine::Vector3, axis, )                                                                            \
    F(public, float, length, )                                                                                         \
    F(public, float, startFraction, )                                                                                  \
    F(public, float, storedFraction, 1.0f)                                                                             \
    F(public, float, maxSpeed, 1.0f)                                                                                   \
    F(public, float, accelerationTime, 0.5f)                                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideSound, )                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, solveSound, )                                                           \
    F(public, float, slideSoundSpeed, 3.0f)                                                                            \
    F(public, qv::Ref<TarvoEngine::Transform>, markerA, )                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, markerB, )                                                              \
    F(public, float, solveDistance, 0.02f)                                                                             \
    F(public, bool, lockWhenDone, true)                                                                                \
    F(public_nonserialized, qv::Ref<PuzzleItemBoxSpinnerSliderCallback>, SolvedCallback, )                             \
    F(protected_nonserialized, TarvoEngine::Vector3, velocity, )                                                       \
    F(protected_nonserialized, TarvoEngine::Vector3, restPosition, )                                                   \
    F(protected_nonserialized, TarvoEngine::Vector3, endPosition, )                                                    \
    F(protected_nonserialized, TarvoEngine::Vector3, slideAxis, )                                                      \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, receiver, )                                                     \
    F(protected_nonserialized, bool, pushed, )                                                                         \
    F(protected_nonserialized, float, pushDirection, )                                                                 \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slideSource, )                                       \
    F(protected_nonserialized, qv::Ref<BoxSliderPointArray>, probePositions, )                                         \
    F(private_nonserialized, bool, m_MarkersReported, )
class PuzzleItemBoxSpinnerSlider final : public PuzzleItem
{
    QV_CLASS(PuzzleItemBoxSpinnerSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemBoxSpinnerSlider, GAME_PUZZLE_ITEM_BOX_SPINNER_SLIDER_FIELDS)
  public:
    using State = PuzzleItemBoxSpinnerSliderState;
    using Callback = PuzzleItemBoxSpinnerSliderCallback;

    void Start();
    void Update();
    // Refused (handed back) while switched off or pushed.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // The finger's travel along the axis over the frame time; a frame of time 0, or a ray that
    // misses the drag plane, keeps the velocity.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    void ResetSlider(float fraction);
    void Push(float direction);
    // 0 with a length of 0.
    float GetPositionFraction();
    TarvoEngine::Vector3 get_Velocity() const { return velocity; }
    bool get_IsPushed() const { return pushed; }
    float get_PushDirection() const { return pushDirection; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool IsTouchHeld() const { return qv::IsLive(receiver.get()) && receiver->get_TouchCount() > 0; }
    // The slide direction in world space: the parent's rotation applied to slideAxis (slideAxis
    // itself without a parent).
    TarvoEngine::Vector3 WorldAxis();
    void StopObstacles(float d);
    void TestSolved();
};
#undef GAME_PUZZLE_ITEM_BOX_SPINNER_SLIDER_FIELDS

using BoxSpinnerSliderArray = qv::Array<qv::Ref<PuzzleItemBoxSpinnerSlider>>;

#define GAME_PUZZLE_ITEM_BOX_SPINNER_FIELDS(F)                                                                         \
    F(public, qv::Ref<BoxSpinnerSliderArray>, sliders, )                                                               \
    F(public, qv::Ref<BoxSliderTransformArray>, sliderTargets, )                                                       \
    F(private_nonserialized, qv::Ref<Handler>, BoxesSwapped, )
class PuzzleItemBoxSpinner final : public PuzzleItemRotateSegments
{
    QV_CLASS(PuzzleItemBoxSpinner, PuzzleItemRotateSegments)
    QV_FIELDS(PuzzleItemBoxSpinner, GAME_PUZZLE_ITEM_BOX_SPINNER_FIELDS)
    GAME_NODE_EVENT(BoxesSwapped)
  public:
    void Start();
    // Nothing at all once solved; else the dial's step, and the solved sliders turned by the box's
    // change of world Euler angles.
    void FixedUpdate() override;
    void OnSliderSolved();
    // Missing entries are asserted and skipped.
    bool AreAllSlidersSolved();

  protected:
    // The box is solved by its sliders, not by a segment.
    void CheckSegmentSolution(int32_t, float) override {}
};
#undef GAME_PUZZLE_ITEM_BOX_SPINNER_FIELDS
} // namespace Game
