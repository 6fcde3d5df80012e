/*
 * Turns an object about an axis towards a target angle that Advance raises step by step. Advance
 * itself turns nothing: it sets moving, and Update does the turning until it reaches the target
 * and clears the flag. The rotation is rebuilt from the rest pose taken in Awake and the total
 * angle, so rounding does not pile up in the pose.
 */
#include "Game/UI/Typewriter/PlatenRotator.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/Typewriter/TypewriterReport.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <limits>

QV_DEFINE_TYPE(Game::PlatenRotator, "", Game::Names::kPlatenRotatorClass)
{
    t.Method<&PlatenRotator::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&PlatenRotator::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PlatenRotator::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PlatenRotator::Advance>("Advance");
    t.Method<&PlatenRotator::get_Angle>("get_Angle");
    t.Method<&PlatenRotator::get_RemainingAngle>("get_RemainingAngle");
}

namespace Game
{
namespace
{
bool PlatenSpeedUsable(float speed)
{
    return speed > 0.0f && std::isfinite(speed);
}
} // namespace

void PlatenRotator::Awake()
{
    baseRotation = get_transform()->get_localRotation();
}

void PlatenRotator::Start()
{
    if (!PlatenSpeedUsable(speed))
        ReportTypewriterFault(this, Names::kPlatenBadSpeed, false);
}

void PlatenRotator::Advance()
{
    moving = true;
    // Steps add up when the platen is still turning: two calls from rest at step 20 aim for 40,
    // four seconds at speed 10.
    targetAngle += step;
}

void PlatenRotator::Update()
{
    if (!moving)
        return;
    const float s = TarvoEngine::Mathf::Sign(targetAngle - angle);
    // An unusable speed overshoots at once and lands on the target in this frame.
    const float move =
        PlatenSpeedUsable(speed) ? speed * TarvoEngine::Time::get_deltaTime() : std::numeric_limits<float>::infinity();
    angle += s * move;
    // A changed sign means the target was passed. From 19.5 towards 20, a move of 1 gives 20.5,
    // which is pulled back to 20; an infinite move is likewise replaced before it reaches the
    // rotation.
    if (TarvoEngine::Mathf::Sign(targetAngle - angle) != s)
    {
        angle = targetAngle;
        moving = false;
    }
    get_transform()->set_localRotation(baseRotation * TarvoEngine::Quaternion::AngleAxis(angle, axis));
}
} // namespace Game
