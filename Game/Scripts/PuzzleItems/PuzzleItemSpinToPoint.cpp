/*
 * Solves a turning item while it rests untouched near its target angle or one of the extra
 * targets, and unsolves it once it is near none. UpdateUntouched tries the main target first and
 * stops at the first hit, so at most one target sets the velocity.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSpinToPoint.h"

#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemSpinToPoint, "", Game::Names::kPuzzleItemSpinToPointClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Spin To Point");
    t.Method<&PuzzleItemSpinToPoint::Start>("Start");
}

namespace Game
{
void PuzzleItemSpinToPoint::Start()
{
    PuzzleItemRotate::Start();
    Turn(startAngle);
    angle = startAngle;
    // Wraps the target into one turn, so -30 becomes 330.
    if (std::isfinite(targetAngle))
        targetAngle = TarvoEngine::Mathf::Repeat(targetAngle, 360.0f);
}

bool PuzzleItemSpinToPoint::Reach(float g, bool extra)
{
    // Measured the short way round: 350 and 10 are 20 apart. A NaN distance fails the test below
    // and counts as not reached.
    const float d = std::fabs(TarvoEngine::Mathf::DeltaAngle(angle, g));
    if (!(d < tolerance))
        return false;
    Solve();
    if (pullToTarget)
    {
        const bool back = extra ? (g < angle && angle - g < 180.0f) : (angle > g && angle - g < 180.0f);
        velocity = d * TarvoEngine::Time::get_deltaTime() * (back ? -180.0f : 180.0f);
    }
    return true;
}

void PuzzleItemSpinToPoint::UpdateUntouched()
{
    if (Reach(targetAngle, false))
        return;
    for (int32_t i = 0; !extraTargets.IsNull() && i < extraTargets->get_Count(); ++i)
        if (Reach(extraTargets->get_Item(i), true))
            return;
    Unsolve();
    Damp(damping);
}
} // namespace Game
