/*
 * Supplies the hooks that shape a rotating item's speed, and judges the result once the base step
 * has run. Untouched steps lose speed and may gain a pendulum pull. The between-points item
 * answers the base's questions about stops and impacts, then checks for rest at the upper one. The
 * to-angle item tests its distance from the target and may replace the velocity for a gentle pull.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemFreeRotate, "", Game::Names::kPuzzleItemFreeRotateClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Free Rotate");
    t.Method<&PuzzleItemFreeRotate::Start>("Start");
}
QV_DEFINE_TYPE(Game::PuzzleItemFreeRotateBetweenPoints, "", Game::Names::kPuzzleItemFreeRotateBetweenPointsClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Free Rotate Between Points");
    t.Method<&PuzzleItemFreeRotateBetweenPoints::UpdateSolved>("UpdateSolved",
                                                               qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}
QV_DEFINE_TYPE(Game::PuzzleItemFreeRotateToAngle, "", Game::Names::kPuzzleItemFreeRotateToAngleClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Free Rotate to Angle");
}

namespace Game
{
void PuzzleItemFreeRotate::Start()
{
    PuzzleItemRotate::Start();
    if (useGravity && !qv::IsLive(weightPoint.get()))
    {
        // Every untouched step would fail on the missing reference: warned once, no pull.
        WarnOnce("useGravity without a weightPoint; no gravity pull");
        useGravity = false;
    }
}

void PuzzleItemFreeRotate::UpdateUntouched()
{
    Damp(damping);
    // Tested again although Start checked it, because the weight point can be destroyed during
    // play.
    if (useGravity && qv::IsLive(weightPoint.get()))
        AddGravityTorque(gravity, weightPoint->get_position());
}

float PuzzleItemFreeRotateBetweenPoints::GetConstraintVelocity()
{
    // Zero means the lower stop has nothing to say, so the upper one is asked; otherwise the lower
    // one wins.
    const float c = GetLowerStopVelocity(lowerAngle);
    return c == 0.0f ? GetUpperStopVelocity(upperAngle) : c;
}

float PuzzleItemFreeRotateBetweenPoints::GetImpactVelocity()
{
    const float v = velocity;
    const float total = GetTotalAngle();
    const bool atStop =
        v > 0.0f ? MathUtil::ApproxEqualDefault(total, upperAngle) : MathUtil::ApproxEqualDefault(total, lowerAngle);
    if (!atStop)
        return 0.0f;
    // The result is a change in velocity: at 100 with bounceDamping 0.9 it is -110, leaving a
    // rebound of -10. Held or slow arrivals get -v, which cancels the motion.
    if (std::fabs(v) > maxSolveSpeed && !IsHeld())
        return -v * (2.0f - bounceDamping);
    return -v;
}

void PuzzleItemFreeRotateBetweenPoints::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    UpdateSolved();
}

void PuzzleItemFreeRotateBetweenPoints::UpdateSolved()
{
    if (state != 2)
        return;
    if (MathUtil::ApproxEqualDefault(GetTotalAngle(), upperAngle) && std::fabs(velocity) < maxSolveSpeed)
    {
        // Holding it at the stop neither solves nor unsolves; the decision waits for release.
        if (waitForRelease && IsHeld())
            return;
        Solve();
    }
    else if (!lockWhenSolved)
        Unsolve();
}

void PuzzleItemFreeRotateToAngle::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    if (IsHeld() && waitForRelease)
        return;
    // Plain difference: with a target of 0, an angle of 359.5 is 359.5 away and unsolves.
    if (std::fabs(angle - targetAngle) > tolerance)
    {
        Unsolve();
        return;
    }
    // Assigned, not added, so it replaces any coasting speed inside the tolerance and fades to
    // zero as the angle reaches the target.
    if (pullStrength > 0.0f)
        velocity = TarvoEngine::Time::get_deltaTime() * pullStrength * (targetAngle - angle);
    Solve();
}
} // namespace Game
