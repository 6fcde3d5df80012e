/*
 * Keeps an angle in degrees and shows it as a rotation relative to the pose held at Start.
 * SetAngle and AddAngle change only the number, and the part follows at the next Update, where
 * Advance settles the angle and the nearest notch before ApplyRotation poses it.
 */
#include "Game/Scripts/Scene/NotchedRotator.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::NotchedRotator, "", Game::Names::kNotchedRotatorClass)
{
    t.Method<&NotchedRotator::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&NotchedRotator::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&NotchedRotator::SetAngle>("SetAngle");
    t.Method<&NotchedRotator::AddAngle>("AddAngle");
    t.Method<&NotchedRotator::IsAtTarget>("IsAtTarget");
}

namespace Game
{
namespace
{
// The engine's move-towards-angle: by at most maxDelta along the shorter way, landing on the target.
float MoveTowardsAngle(float current, float target, float maxDelta)
{
    // The signed difference takes the short way round: from 350 to 10 it is +20, not -340.
    const float delta = TarvoEngine::Mathf::DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta)
        return target;
    return current + std::clamp(delta, -maxDelta, maxDelta);
}
} // namespace

void NotchedRotator::Start()
{
    startRotation = get_transform()->get_localRotation();
    // Whole turns leave the starting pose unchanged.
    angle = float(restTurns) * 360.0f;
    // The notch spacing divides by the count, and the axis picks a unit vector.
    if (notchCount < 1 || axisIndex < 0 || axisIndex > 2 || !std::isfinite(returnSpeed) || !std::isfinite(snapSpeed))
    {
        GameDebug::AssertAndWarn(Names::kNotchedRotatorBadData, get_gameObject());
        set_enabled(false);
    }
}

void NotchedRotator::SetAngle(float value)
{
    if (std::isfinite(value))
        angle = value;
}

void NotchedRotator::AddAngle(float degrees)
{
    if (std::isfinite(degrees))
        angle += degrees;
}

void NotchedRotator::Advance(float dt)
{
    // Start only disables the component, and Advance can be called directly, so a bad count must
    // not divide by 0 here.
    const float s = 360.0f / float(std::max(notchCount, 1));
    // With 8 notches the spacing is 45, so 100 degrees gives notch 2 and a snap toward 90. At 350
    // it is notch 8, and the 360 reached wraps to 0.
    currentNotch = TarvoEngine::Mathf::RoundToInt(angle / s);
    if (returning)
    {
        angle = TarvoEngine::Mathf::Lerp(angle, float(restTurns) * 360.0f, returnSpeed * dt);
        // Returning skips the wrap below, which would throw away the turns already made toward the
        // rest angle.
        return;
    }
    if (snapping)
        angle = MoveTowardsAngle(angle, s * float(currentNotch), snapSpeed * dt);
    angle = TarvoEngine::Mathf::Repeat(angle, 360.0f);
}

void NotchedRotator::ApplyRotation()
{
    const float s = 360.0f / float(std::max(notchCount, 1));
    // Rounding down keeps the fraction at 0 or above for negative angles too: -10 with spacing 45
    // gives whole -1 and a fraction of about 0.78.
    const float whole = std::floor(angle / s);
    const float f = (angle - whole * s) / s;
    // Both curves meet at 0 and 1, so the pose has no jump at a notch. A fraction of 0.25 with
    // easing 0.5 becomes about 0.2.
    const float e = TarvoEngine::Mathf::Lerp(f, (1.0f - std::cos(3.14159265f * f)) * 0.5f, easing);
    TarvoEngine::Vector3 unit{};
    (axisIndex == 1 ? unit.y : axisIndex == 2 ? unit.z : unit.x) = 1.0f;
    get_transform()->set_localRotation(startRotation * TarvoEngine::Quaternion::AngleAxis(s * e + s * whole, unit));
}

void NotchedRotator::Update()
{
    Advance(TarvoEngine::Time::get_deltaTime());
    ApplyRotation();
}
} // namespace Game
