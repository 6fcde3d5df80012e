#pragma once
// The rotating base with its hooks counted, a lower stop or an extra constraint a test sets, and
// its run-time fields readable; the segmented two-stop item with its wakes counted; an image effect
// with two values that records what a zoom ring sets ("GameTest.dll").
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemZoomRing.h"

namespace GameTest
{
class RotateProbe final : public Game::PuzzleItemRotate
{
    QV_CLASS(RotateProbe, Game::PuzzleItemRotate)
  public:
    RotateProbe() = default;
    int32_t sleeps = 0, wakes = 0, steps = 0;
    bool hasLowerStop = false;
    float lowerStop = 0.0f;
    float extraConstraint = 0.0f;

    float GetConstraintVelocity() override { return hasLowerStop ? GetLowerStopVelocity(lowerStop) : extraConstraint; }
    void OnSleep() override { ++sleeps; }
    void OnWake() override { ++wakes; }
    void FixedUpdate() override
    {
        ++steps;
        PuzzleItemRotate::FixedUpdate();
    }
    // The angle and turns as if turned there (the transform too).
    void Place(float degrees, int32_t wholeTurns)
    {
        Turn(degrees - angle);
        angle = degrees;
        turns = wholeTurns;
    }
    float get_LimitSoundTimer() const { return limitSoundTimer; }
    float get_IdleTime() const { return idleTime; }
    int32_t get_ActiveDragMode() const { return activeDragMode; }
    qv::Ref<TarvoEngine::AudioSource> get_StartSource() const { return startSource; }
    TarvoEngine::Vector3 get_LocalGrabPoint() const { return localGrabPoint; }
};

class SegmentLeverProbe final : public Game::PuzzleItemRotateBetweenPointsWithSegments
{
    QV_CLASS(SegmentLeverProbe, Game::PuzzleItemRotateBetweenPointsWithSegments)
  public:
    SegmentLeverProbe() = default;
    int32_t wakes = 0;
    void OnWake() override { ++wakes; }
};

class TwoValueEffectProbe final : public TarvoEngine::GameBehaviour, public Game::TwoValueEffect
{
    QV_CLASS(TwoValueEffectProbe, TarvoEngine::GameBehaviour)
  public:
    TwoValueEffectProbe() = default;
    int32_t sets = 0;
    float first = 0.0f, second = 0.0f;
    void SetEffectValues(float a, float b) override
    {
        ++sets;
        first = a;
        second = b;
    }
};
} // namespace GameTest
