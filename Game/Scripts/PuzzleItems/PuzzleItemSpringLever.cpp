/*
 * Adds a steady pull-back and a timed reset on top of the base lever: FixedUpdate runs the base
 * step first, then either counts solved time or lowers velocity.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSpringLever.h"

#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemSpringLever, "", Game::Names::kPuzzleItemSpringLeverClass) {}

namespace Game
{
void PuzzleItemSpringLever::FixedUpdate()
{
    PuzzleItemRotateBetweenPoints::FixedUpdate();
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A lever away from its rest keeps stepping.
    if (GetTotalAngle() > 1.0f)
        WakeUp();
    if (solved)
    {
        ReleaseTouches();
        if (solvedTimer > kSolvedTime)
        {
            Unsolve();
            solvedTimer = 0.0f;
        }
        solvedTimer += dt;
    }
    else if (!IsHeld())
        velocity -= returnAcceleration * dt;
}

void PuzzleItemSpringLever::CheckSolution()
{
    if (solved)
        return;
    if (std::fabs(upperAngle - GetTotalAngle()) < tolerance && settleTimer > kSettleTime)
    {
        Solve();
        settleTimer = 0.0f;
        return;
    }
    // Counts on unsolved calls wherever the lever stands, so it measures the gap since the last
    // solve, not a hold at the stop.
    settleTimer += TarvoEngine::Time::get_deltaTime();
}
} // namespace Game
