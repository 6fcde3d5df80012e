/*
 * Adds a constant push to a two-stop rotator, and builds on it a handle that returns towards 0
 * after its first touch. Each FixedUpdate runs the parent's step before its own addition, so a
 * push is left in `velocity` for later use. Start creates the loop sources that StartRunning and
 * StopRunning act on.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemAutoRotateBetweenPoints.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemAutoRotateBetweenPoints, "", Game::Names::kPuzzleItemAutoRotateBetweenPointsClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Auto Rotate Between Points");
    t.Method<&PuzzleItemAutoRotateBetweenPoints::Start>("Start");
    t.Method<&PuzzleItemAutoRotateBetweenPoints::StartRunning>("StartRunning");
    t.Method<&PuzzleItemAutoRotateBetweenPoints::StopRunning>("StopRunning");
}
QV_DEFINE_TYPE(Game::PuzzleItemShipWheelHandle, "", Game::Names::kPuzzleItemShipWheelHandleClass)
{
    t.Method<&PuzzleItemShipWheelHandle::Start>("Start");
    t.Method<&PuzzleItemShipWheelHandle::GetNormalizedPosition>("GetNormalizedPosition");
    t.Method<&PuzzleItemShipWheelHandle::IsTouched>("IsTouched");
    t.Method<&PuzzleItemShipWheelHandle::ReleaseTouches>("ReleaseTouches");
}

namespace Game
{
void PuzzleItemAutoRotateBetweenPoints::Start()
{
    PuzzleItemRotateBetweenPoints::Start();
    runningSourceA = SoundPool::AddLoopSource(get_gameObject(), runningClipA);
    runningSourceB = SoundPool::AddLoopSource(get_gameObject(), runningClipB);
}

void PuzzleItemAutoRotateBetweenPoints::FixedUpdate()
{
    PuzzleItemRotateBetweenPoints::FixedUpdate();
    const float push = acceleration * TarvoEngine::Time::get_deltaTime();
    // With acceleration 90, a step of 0.02 s and switchAngle 45, a total angle of 50 adds 1.8 to
    // the velocity and one of 45 subtracts 1.8.
    velocity += GetTotalAngle() > switchAngle ? push : -push;
}

void PuzzleItemAutoRotateBetweenPoints::StartRunning()
{
    // Before Start there are no sources, so a call then sets only the flag; Start does not read it
    // to begin playing.
    running = true;
    for (const qv::Ref<TarvoEngine::AudioSource>& source : {runningSourceA, runningSourceB})
        if (qv::IsLive(source.get()))
            source->Play();
}

void PuzzleItemAutoRotateBetweenPoints::StopRunning()
{
    running = false;
    for (const qv::Ref<TarvoEngine::AudioSource>& source : {runningSourceA, runningSourceB})
        if (qv::IsLive(source.get()))
            source->Stop();
}

void PuzzleItemShipWheelHandle::Start()
{
    PuzzleItemAutoRotateBetweenPoints::Start();
    // The normalised position divides by the travel.
    if (!(upperAngle != lowerAngle) || !std::isfinite(upperAngle - lowerAngle))
        FailSetUp(Names::kShipWheelHandleEqualStops);
}

void PuzzleItemShipWheelHandle::FixedUpdate()
{
    PuzzleItemAutoRotateBetweenPoints::FixedUpdate();
    if (IsHeld())
        hasBeenTouched = true;
}

void PuzzleItemShipWheelHandle::UpdateUntouched()
{
    // Assigned, not added, so the previous velocity is dropped. With acceleration 50, angle 40 and
    // a step of 0.02 s it becomes -40, and the pull weakens as the angle nears 0.
    if (hasBeenTouched)
        velocity = -(acceleration * GetTotalAngle() * TarvoEngine::Time::get_deltaTime());
}

float PuzzleItemShipWheelHandle::GetNormalizedPosition()
{
    const float travel = upperAngle - lowerAngle;
    if (!(travel != 0.0f))
        return 0.0f;
    // Stops at -30 and 90 put angle 30 at 60 / 120 * 2 - 1 = 0: zero marks the middle of the
    // travel, not angle 0.
    return (GetTotalAngle() - lowerAngle) / travel * 2.0f - 1.0f;
}
} // namespace Game
