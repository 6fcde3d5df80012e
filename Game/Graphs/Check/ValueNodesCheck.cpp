/*
 * Turns the start of a touch into something a check can act on, by polling the touch list in
 * Update. One component raises an event for it. The other uses it to arm a counter that
 * FixedUpdate then advances, and logs the ball's height when armed and again after the set number
 * of steps.
 */
#include "Game/Graphs/Check/ValueNodesCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>

QV_DEFINE_TYPE(Game::CheckTouchEvent, "", "CheckTouchEvent")
{
    t.Method<&Game::CheckTouchEvent::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::BallHeightCheck, "", "BallHeightCheck")
{
    t.Method<&Game::BallHeightCheck::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&Game::BallHeightCheck::FixedUpdate>("FixedUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
bool TouchBegan()
{
    const int32_t n = TarvoEngine::Input::get_touchCount();
    for (int32_t i = 0; i < n; ++i)
        if (TarvoEngine::Input::GetTouch(i).m_Phase == TarvoEngine::TouchPhase::Began)
            return true;
    return false;
}

void LogHeight(const char* what, float y)
{
    char text[96];
    std::snprintf(text, sizeof text, "value nodes check: ball height %s %.5f", what, double(y));
    GraphRuntime::LogInfo(System::String::FromUtf8(text));
}
} // namespace

// Has no early exit, so two touches beginning in the same frame raise the event twice.
void CheckTouchEvent::Update()
{
    const int32_t n = TarvoEngine::Input::get_touchCount();
    for (int32_t i = 0; i < n; ++i)
        if (TarvoEngine::Input::GetTouch(i).m_Phase == TarvoEngine::TouchPhase::Began)
            RaiseEvent(OnTouchBegan, this);
}

void BallHeightCheck::Update()
{
    // Arms once and for good: later touches neither restart the count nor log a second starting
    // height.
    if (m_Armed || !TouchBegan())
        return;
    m_Armed = true;
    LogHeight("before the push", get_transform()->get_position().y);
}

void BallHeightCheck::FixedUpdate()
{
    // A fixed update comes before its step's simulation: the one after `steps` updates sees that
    // many steps since the push.
    if (!m_Armed || m_Counted > steps)
        return;
    // With steps at 30, calls 1 to 30 only count and call 31 logs, as 30 simulations have run by
    // then. The count stays at 31, so the guard above ends each later call.
    if (++m_Counted == steps + 1)
    {
        char what[48];
        std::snprintf(what, sizeof what, "after %d fixed steps", int(steps));
        LogHeight(what, get_transform()->get_position().y);
    }
}
} // namespace Game
