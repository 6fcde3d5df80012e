/*
 * Holds the handle still by clearing its velocity before the base class moves it, and solves once
 * the total angle meets the upper stop.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeHandle.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemSafeHandle, "", Game::Names::kPuzzleItemSafeHandleClass)
{
    t.Method<&PuzzleItemSafeHandle::Start>("Start");
}

namespace Game
{
void PuzzleItemSafeHandle::Start()
{
    PuzzleItemFreeRotateBetweenPoints::Start();
    if (!qv::IsLive(lockItem.get()))
        GameDebug::AssertAndWarnWithContext(Describe(Names::kSafeHandleNoLock), get_gameObject());
}

void PuzzleItemSafeHandle::FixedUpdate()
{
    if (!IsLockSolved())
        velocity = 0.0f;
    PuzzleItemFreeRotateBetweenPoints::FixedUpdate();
    // Added after the base step, so it acts in the next one. While the lock is unsolved it is
    // cleared first and cannot build up; at 1.0 and a 0.02 s step it adds 0.02.
    if (!IsHeld())
        velocity += swingAcceleration * TarvoEngine::Time::get_deltaTime();
}

void PuzzleItemSafeHandle::UpdateSolved()
{
    if (!MathUtil::ApproxEqualDefault(GetTotalAngle(), upperAngle) || !IsLockSolved() || IsHeld())
        return;
    Solve();
    SetState(0);
    lockItem->SetState(0);
    set_enabled(false);
    StopLoopSound();
}
} // namespace Game
