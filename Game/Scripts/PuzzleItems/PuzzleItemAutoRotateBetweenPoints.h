#pragma once
// Two-stop items that will not stay where they are left: PuzzleItemAutoRotateBetweenPoints adds
// `acceleration` x dt to its velocity every step, away from `switchAngle` (a total angle equal to
// it counts as below), held or not, like a lid that falls open or shut once past its balance. Its
// two looping sources (one per clip; an empty clip makes none) play between StartRunning and
// StopRunning, which skip an absent source; the running flag gates only the sound.
// PuzzleItemShipWheelHandle, the portal ship wheel's steering handle, is pulled back towards 0
// whenever it is let go once it has been touched; equal stops (its position's divisor) are warned
// about at Start and switch it off.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_AUTO_ROTATE_BETWEEN_POINTS_FIELDS(F)                                                          \
    F(public, float, switchAngle, )                                                                                    \
    F(public, float, acceleration, )                                                                                   \
    F(public, qv::Ref<TarvoEngine::AudioClip>, runningClipA, )                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, runningClipB, )                                                         \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, runningSourceA, )                                    \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, runningSourceB, )                                    \
    F(protected_nonserialized, bool, running, )
class PuzzleItemAutoRotateBetweenPoints : public PuzzleItemRotateBetweenPoints
{
    QV_CLASS(PuzzleItemAutoRotateBetweenPoints, PuzzleItemRotateBetweenPoints)
    QV_FIELDS(PuzzleItemAutoRotateBetweenPoints, GAME_PUZZLE_ITEM_AUTO_ROTATE_BETWEEN_POINTS_FIELDS)
  public:
    // The two-stop start-up, then the looping sources.
    void Start();
    // The two-stop step, then the push.
    void FixedUpdate() override;
    void StartRunning();
    void StopRunning();
    bool get_IsRunning() const { return running; }
    qv::Ref<TarvoEngine::AudioSource> get_RunningSourceA() const { return runningSourceA; }
    qv::Ref<TarvoEngine::AudioSource> get_RunningSourceB() const { return runningSourceB; }
};
#undef GAME_PUZZLE_ITEM_AUTO_ROTATE_BETWEEN_POINTS_FIELDS

#define GAME_PUZZLE_ITEM_SHIP_WHEEL_HANDLE_FIELDS(F) F(public, bool, hasBeenTouched, )
class PuzzleItemShipWheelHandle : public PuzzleItemAutoRotateBetweenPoints
{
    QV_CLASS(PuzzleItemShipWheelHandle, PuzzleItemAutoRotateBetweenPoints)
    QV_FIELDS(PuzzleItemShipWheelHandle, GAME_PUZZLE_ITEM_SHIP_WHEEL_HANDLE_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
    // Replaces the damping: nothing before the first touch, then -acceleration x total angle x dt.
    void UpdateUntouched() override;
    // -1 at the lower stop, 1 at the upper; not clamped.
    float GetNormalizedPosition();
    bool IsTouched() const { return IsHeld(); }
    bool get_HasBeenTouched() const { return hasBeenTouched; }
};
#undef GAME_PUZZLE_ITEM_SHIP_WHEEL_HANDLE_FIELDS
} // namespace Game
