#pragma once
// A piece dragged along a straight track (a drawer, a bolt, a weight on a rail). It moves with a
// velocity of its own: a flick glides on, loses speed (damping) or slides by itself (autoSlide) or
// downhill (gravityScale) once let go; it stops hard at both ends with a knock, loops a scrape whose
// volume follows its speed, and solves when it rests at its solved point. Positions are reported as
// fractions of the track (0 the start point, 1 the end point), unclamped. A velocity never takes a
// non-finite value: a drag step in a frame of time 0 keeps the one it had.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SLIDER_STATE_FIELDS(F)                                                                        \
    F(public, float, solvedPosition, )                                                                                 \
    F(public, float, forcedTarget, )                                                                                   \
    F(public, bool, forced, )                                                                                          \
    F(public, TarvoEngine::Vector3, localPosition, )
// Written as "PuzzleItemSlider.State".
class PuzzleItemSliderState : public PuzzleItemState
{
    QV_CLASS(PuzzleItemSliderState, PuzzleItemState)
    QV_FIELDS(PuzzleItemSliderState, GAME_PUZZLE_ITEM_SLIDER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_SLIDER_STATE_FIELDS

#define GAME_PUZZLE_ITEM_SLIDER_FIELDS(F)                                                                              \
    F(public, TarvoEngine::Vector3, slideAxis, )                                                                       \
    F(public, float, slideLength, )                                                                                    \
    F(public, float, startFraction, )                                                                                  \
    F(public, float, solvedPosition, 1.0f)                                                                             \
    F(public, float, solveTolerance, 0.01f)                                                                            \
    F(public, float, damping, 0.8f)                                                                                    \
    F(public, bool, autoSlide, )                                                                                       \
    F(public, float, maxSlideSpeed, 1.0f)                                                                              \
    F(public, float, slideAccelerationTime, 0.5f)                                                                      \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideLoopClip, )                                                        \
    F(public, float, fullVolumeSpeed, 3.0f)                                                                            \
    F(public, bool, disableWhenSolved, true)                                                                           \
    F(public, bool, solveOnlyWhenReleased, true)                                                                       \
    F(public, float, gravityScale, )                                                                                   \
    F(public, qv::Ref<TarvoEngine::AudioClip>, endClip, )                                                              \
    F(public, qv::Ref<AudioClipList>, endClips, qv::New<AudioClipList>())                                              \
    F(public, bool, unsolveWhenMoved, true)                                                                            \
    F(protected_nonserialized, TarvoEngine::Vector3, velocity, )                                                       \
    F(protected_nonserialized, TarvoEngine::Vector3, startPoint, )                                                     \
    F(protected_nonserialized, TarvoEngine::Vector3, endPoint, )                                                       \
    F(protected_nonserialized, TarvoEngine::Vector3, axisInParent, )                                                   \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                \
    F(protected_nonserialized, bool, forced, )                                                                         \
    F(protected_nonserialized, float, forcedTarget, )                                                                  \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slideAudio, )                                        \
    F(protected_nonserialized, TarvoEngine::Vector3, grabPoint, )
class PuzzleItemSlider : public PuzzleItem
{
    QV_CLASS(PuzzleItemSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemSlider, GAME_PUZZLE_ITEM_SLIDER_FIELDS)
  public:
    using State = PuzzleItemSliderState;
    // Within this distance of an end the slider counts as at that end (knocks, sliding by itself).
    static constexpr float kEndZone = 0.01f;

    // A track length of 0 or less is asserted (naming the object) and switches the slider off.
    void Start();
    void Update();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    // The fraction clamped to [0, 1] (a non-finite one keeps the point); unsolves and switches on.
    void ChangeSolvedPosition(float fraction);
    // Towards the start (0) or the end (above 0) on an autoSlide slider; every held touch released.
    void ForceMove(float fraction);
    float GetPosition();
    float GetPredictedPosition();
    // Under another transform, keeping the world position, the track and the motion along it.
    void Reparent(qv::Ref<TarvoEngine::Transform> newParent);
    TarvoEngine::Vector3 get_Velocity() const { return velocity; }
    bool get_IsForced() const { return forced; }
    // How far the slider has come from the local position it had at start-up, along its track (in
    // its parent's frame); followers read it.
    float GetOffsetAlongAxis();
    // The one rule for a slide's offset: (local position - initial local position) . axis in parent.
    static float OffsetAlongAxis(TarvoEngine::Vector3 localPosition, TarvoEngine::Vector3 initialLocalPosition,
                                 TarvoEngine::Vector3 axisInParent)
    {
        return TarvoEngine::Vector3::Dot(localPosition - initialLocalPosition, axisInParent);
    }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A non-finite saved position keeps the current one; the solved point and the forced target are
    // clamped to [0, 1] (a non-finite one keeps the current value). The velocity is zero afterwards.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  protected:
    // The track axis in world space.
    TarvoEngine::Vector3 WorldAxis();
    // Where the camera's ray through the touch meets the drag plane; false when it misses.
    bool TouchPoint(const qv::Ref<TouchInfo>& touch, TarvoEngine::Vector3& point);
    bool IsTouchHeld() const;
    float TrackDistance(TarvoEngine::Vector3 localPoint) const;
    void PlayEndKnock();
};
#undef GAME_PUZZLE_ITEM_SLIDER_FIELDS
} // namespace Game
