/*
 * Adds a spring to one rotator and a swinging clapper to another, both on top of the parent's
 * fixed step. For the bell, that step comes first because the clapper's bounds and strike speed
 * depend on the body's angle and velocity. FixedUpdate then integrates the swing and may call
 * Strike, while LateUpdate only draws the result from the pose Start captured.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemBell.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemFreeRotateBetweenPointsWithSpring, "", Game::Names::kPuzzleItemSpringRotatorClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type,
           "Plinket/Puzzle Items/Puzzle Item Free Rotate Between Points With Spring");
}
QV_DEFINE_TYPE(Game::PuzzleItemBell, "", Game::Names::kPuzzleItemBellClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Bell");
    t.Method<&PuzzleItemBell::Start>("Start");
    t.Method<&PuzzleItemBell::LateUpdate>("LateUpdate");
    t.Method<&PuzzleItemBell::Rebase>("Rebase");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemFreeRotateBetweenPointsWithSpring::FixedUpdate()
{
    PuzzleItemFreeRotateBetweenPoints::FixedUpdate();
    if (IsHeld())
        return;
    const float dv = (restAngle - GetTotalAngle()) * springStrength * TarvoEngine::Time::get_deltaTime();
    // A NaN or infinite change is dropped, as it would otherwise stay in `velocity` through every
    // later addition.
    if (std::isfinite(dv))
        velocity += dv;
}

void PuzzleItemBell::Start()
{
    PuzzleItemFreeRotate::Start();
    if (!qv::IsLive(clapper.get()))
        return;
    clapperRestRotation = clapper->get_rotation();
    clapperRestPosition = clapper->get_position();
    pivot = qv::IsLive(pivotOverride.get()) ? pivotOverride->get_position() : clapperRestPosition;
}

void PuzzleItemBell::FixedUpdate()
{
    PuzzleItemFreeRotateBetweenPoints::FixedUpdate();
    const float dt = TarvoEngine::Time::get_deltaTime();
    ringTimer += dt;
    if (qv::IsLive(clapper.get()) && qv::IsLive(clapperWeight.get()))
    {
        // The lever runs from weight to pivot, and the default gravityScale of -1 turns the force
        // upward; the two reversals cancel, giving the turning effect of a weight pulled down.
        Vector3 lever = pivot - clapperWeight->get_position();
        lever.y = 0.0f;
        const Vector3 force = Vector3{0.0f, -1.0f, 0.0f} * (gravityScale * 1000.0f);
        const float dv = Vector3::Dot(Vector3::Cross(lever, force), swingAxis) * dt;
        if (std::isfinite(dv))
            swingVelocity += dv;
    }
    // The share of speed kept per second, raised to dt so the decay does not depend on step
    // length: damping 0.9 keeps 0.1 after one second.
    const float base = 1.0f - swingDamping;
    // A negative base has no real power: the swing stops instead of turning NaN.
    swingVelocity = base < 0.0f ? 0.0f : swingVelocity * std::pow(base, dt);
    swingAngle += swingVelocity * dt;
    const float total = GetTotalAngle();
    if (swingAngle < total + lowerOffset)
    {
        swingAngle = total + lowerOffset;
        // A clapper not moving outward is merely carried along by the bound, without a strike.
        if (swingVelocity < 0.0f)
            Strike();
    }
    else if (swingAngle > total + upperOffset)
    {
        swingAngle = total + upperOffset;
        if (swingVelocity > 0.0f)
            Strike();
    }
    if (std::fabs(swingVelocity) > 1e-4f)
        WakeUp();
}

void PuzzleItemBell::Strike()
{
    const float d = swingVelocity - velocity;
    if (ringTimer > minRingInterval && !ringClips.IsNull() && ringClips->get_Count() > 0 && std::fabs(d) > minRingSpeed)
    {
        // With the defaults, minRingSpeed equals fullVolumeSpeed, so each ring plays at full
        // volume. Quieter rings need a larger fullVolumeSpeed.
        const float volume = TarvoEngine::Mathf::Clamp01(std::fabs(d) / fullVolumeSpeed);
        SoundPool::PlayClip(TarvoEngine::RandomElement(ringClips), nullptr, volume);
        ringTimer = 0.0f;
    }
    // Applies to silent strikes too. Swing 50, bell 10 and restitution 0.3 give d = 40 and a new
    // swing of -2, which is -12 relative to the bell, or -0.3 * 40.
    swingVelocity -= d * (restitution + 1.0f);
}

void PuzzleItemBell::LateUpdate()
{
    if (!qv::IsLive(clapper.get()))
        return;
    // RotateAround adds to the current pose, and swingAngle is a full angle, so the rest pose is
    // put back first; otherwise the turns would pile up each frame.
    clapper->set_position(clapperRestPosition);
    clapper->set_rotation(clapperRestRotation);
    clapper->RotateAround(pivot, swingAxis, swingAngle);
}

void PuzzleItemBell::Rebase()
{
    // The swing angle and speed are left alone; the next FixedUpdate confines the clapper to the
    // bounds around the bell's new angle.
    restRotation = OwnTransform()->get_localRotation();
    angle = 0.0f;
    turns = 0;
}
} // namespace Game
