/*
 * Runs a small state machine that turns a transform away from its rest rotation and back. Swing
 * and Return change only the state and the return flag, while Update moves the angle and writes
 * the rotation. Awake has to store the rest rotation first, since each pose is built on it.
 */
#include "Game/UI/Typewriter/SwingArm.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/Typewriter/TypewriterReport.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <limits>

QV_DEFINE_NESTED_DELEGATE(Game::SwingArmReachedEnd, "", "ReachedEndHandler", Game::SwingArm)
QV_DEFINE_NESTED_DELEGATE(Game::SwingArmReturnStarted, "", "ReturnStartedHandler", Game::SwingArm)
QV_DEFINE_TYPE(Game::SwingArm, "", Game::Names::kSwingArmClass)
{
    t.Method<&SwingArm::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&SwingArm::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SwingArm::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&SwingArm::Swing>("Swing");
    t.Method<&SwingArm::Return>("Return");
}

namespace Game
{
void SwingArm::Awake()
{
    baseRotation = get_transform()->get_localRotation();
}

void SwingArm::Start()
{
    if (!SpeedUsable())
        ReportTypewriterFault(this, Names::kSwingArmBadSpeed, false);
}

bool SwingArm::SpeedUsable() const
{
    // NaN fails the first test, infinity the second.
    return speed > 0.0f && std::isfinite(speed);
}

void SwingArm::Swing()
{
    swingState = kSwingingOut;
    returnRequested = false;
}

void SwingArm::Return()
{
    // During the way back the flag has no effect, and the next Swing clears it.
    if (swingState == kSwingingOut || swingState == kSwingingBack)
    {
        returnRequested = true;
        return;
    }
    // Set before the callback, so a handler already sees kSwingingBack.
    swingState = kSwingingBack;
    if (qv::Ref<ReturnStartedHandler> started = onReturnStarted; !started.IsNull())
        started->Invoke();
}

void SwingArm::Update()
{
    if (swingState == kAtRest)
        return;
    // An unusable speed makes each move whole in one frame, so the typewriter never waits for ever.
    const float move =
        SpeedUsable() ? speed * TarvoEngine::Time::get_deltaTime() : std::numeric_limits<float>::infinity();
    if (swingState == kSwingingOut)
    {
        angle += move;
        if (angle >= maxAngle)
        {
            if (qv::Ref<ReachedEndHandler> reached = onReachedEnd; !reached.IsNull())
                reached->Invoke();
            // Cuts the overshoot before any return: an infinite angle minus an infinite move would
            // be NaN.
            angle = maxAngle;
            // A return asked for inside onReachedEnd counts too.
            if (!returnRequested)
                swingState = kAtRest;
            else
            {
                swingState = kSwingingBack;
                if (qv::Ref<ReturnStartedHandler> started = onReturnStarted; !started.IsNull())
                    started->Invoke();
            }
        }
    }
    // Not an else, so a return begun above moves at once: with maxAngle 30 and a move of 4, this
    // frame shows 26.
    if (swingState == kSwingingBack)
    {
        angle -= move;
        if (angle <= 0.0f)
        {
            angle = 0.0f;
            swingState = kAtRest;
        }
    }
    // Also runs in the frame that comes to rest, so the final pose is written before Update begins
    // to return early.
    get_transform()->set_localRotation(baseRotation * TarvoEngine::Quaternion::AngleAxis(angle, axis));
}
} // namespace Game
