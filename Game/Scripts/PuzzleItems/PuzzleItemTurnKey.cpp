/*
 * Brings a rotating item to rest at an angle in either direction and solves it there, by
 * overriding the base class's stops, its untouched step and its fixed step.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTurnKey.h"

#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemTurnKey, "", Game::Names::kPuzzleItemTurnKeyClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Turn Key");
}

namespace Game
{
float PuzzleItemTurnKey::GetConstraintVelocity()
{
    const float stop = std::fabs(targetAngle);
    const float c = GetLowerStopVelocity(-stop);
    return c == 0.0f ? GetUpperStopVelocity(stop) : c;
}

void PuzzleItemTurnKey::UpdateUntouched()
{
    velocity = 0.0f;
}

void PuzzleItemTurnKey::FixedUpdate()
{
    // Set by an earlier step, so the base step starts without speed while waitForRelease still
    // holds back the solve.
    if (reachedTarget)
        velocity = 0.0f;
    PuzzleItemRotate::FixedUpdate();
    if (solved)
        return;
    // With targetAngle 180 and tolerance 2, a total of -179 is 1 away and passes; 178 is exactly 2
    // away and does not.
    if (!(std::fabs(targetAngle - std::fabs(GetTotalAngle())) < tolerance))
        return;
    reachedTarget = true;
    if (waitForRelease && IsHeld())
        return;
    Solve();
    ReleaseTouches();
}
} // namespace Game
