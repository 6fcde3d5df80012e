/*
 * Freezes the playing animation state, hides the cut behind a fade and completes it in OnFadedOut,
 * which is reached either as the fader's callback or by a direct call from Cut. The two halves
 * share no arguments, only fields: Cut leaves pausedState, pausedSpeed and fadeInUse, and
 * OnCameraCut leaves the event name in pendingName. OnFadedOut uses the name up, puts the speed
 * back and fades in again over the time kept in fadeInUse.
 */
#include "Game/Camera/CameraCutTrigger.h"

#include "Game/Camera/CameraController.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/ScreenFader.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::CameraCutEventArgs, Game::CameraCutTrigger, "CutEventArgs")
{
    t.Method<&CameraCutEventArgs::get_CutName>("get_CutName");
}
QV_DEFINE_NESTED_DELEGATE(Game::CameraCutTrigger::CutEventHandler, "", "CutEventHandler", Game::CameraCutTrigger)
QV_DEFINE_TYPE(Game::CameraCutTrigger, "", "CameraCutTrigger")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Animation/Camera Cut Trigger");
    t.Method<&CameraCutTrigger::OnCameraCut>("OnCameraCut");
    t.Method<&CameraCutTrigger::Cut>("Cut");
    t.Method<&CameraCutTrigger::add_CameraCut>("add_CameraCut");
    t.Method<&CameraCutTrigger::remove_CameraCut>("remove_CameraCut");
    t.Method<&CameraCutTrigger::OnFadedOut>("OnFadedOut", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// Steps a resumed state on after the cut.
constexpr float kCutStep = 0.1f;

void ReportCut(TarvoEngine::GameBehaviour& self, const char* text)
{
    qv::Ref<TarvoEngine::GameObject> go = self.get_gameObject();
    qv::Ref<System::String> message = System::String::Concat(System::String::FromUtf8(text), go->get_name());
    GameDebug::Assert(false, message);
    GameDebug::Warn(message, go);
}
} // namespace

bool CameraCutTrigger::IsFaded(float fade)
{
    // NaN, infinity, zero and negative times all count as an immediate cut, so none of them
    // reaches the fader.
    return fade > 0.0f && std::isfinite(fade);
}

void CameraCutTrigger::add_CameraCut(qv::Ref<CutEventHandler> h)
{
    // The new list is built from the value handed to the lambda, not from a separate read of
    // CameraCut; OnFadedOut reads the field atomically to match.
    qv::CasUpdate(CameraCut, [&](qv::Ref<CutEventHandler> c) { return qv::Combine<CutEventHandler>(c, h); });
}

void CameraCutTrigger::remove_CameraCut(qv::Ref<CutEventHandler> h)
{
    qv::CasUpdate(CameraCut, [&](qv::Ref<CutEventHandler> c) { return qv::Remove<CutEventHandler>(c, h); });
}

void CameraCutTrigger::OnCameraCut(qv::Ref<System::String> cutName)
{
    // An immediate cut completes inside Cut, so it needs its name first.
    if (!IsFaded(fadeTime))
    {
        pendingName = cutName;
        Cut(fadeTime);
        return;
    }
    // With a fade, Cut clears pendingName before it starts the fader, so the name is stored after
    // the call and waits there for OnFadedOut.
    Cut(fadeTime);
    pendingName = cutName;
}

void CameraCutTrigger::Cut(float fade)
{
    pausedState = nullptr;
    pausedSpeed = 0.0f;
    if (qv::Ref<TarvoEngine::Animation> animation = GetComponent<TarvoEngine::Animation>(); qv::IsLive(animation.get()))
        for (int32_t i = 0, n = animation->GetStateCount(); i < n; ++i)
        {
            qv::Ref<TarvoEngine::AnimationState> state = animation->GetStateAtIndex(i);
            if (qv::IsLive(state.get()) && state->get_weight() > 0.5f)
            {
                pausedState = state;
                // The speed has to be read before it is set to 0, or OnFadedOut would resume the
                // state at a standstill.
                pausedSpeed = state->get_speed();
                state->set_speed(0.0f);
                break;
            }
        }
    if (pausedState.IsNull())
        ReportCut(*this, Names::kCameraCutNoState);
    if (!IsFaded(fade))
    {
        fadeInUse = 0.0f;
        OnFadedOut();
        return;
    }
    ScreenFader::EnsureInstance();
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    fadeInUse = fade;
    // A Cut called directly with a fade therefore raises no event: OnFadedOut skips the handlers
    // when the name is null or empty.
    pendingName = nullptr;
    if (!qv::IsLive(fader.get()))
    {
        OnFadedOut();
        return;
    }
    fader->FadeTo(qv::MakeDelegate<ScreenFader::Callback, &CameraCutTrigger::OnFadedOut>(this), false,
                  TarvoEngine::Color::get_black(), fade);
    if (qv::IsLive(pausedState.get()))
        pausedState->set_speed(0.0f);
}

void CameraCutTrigger::StepAnimation()
{
    // A state frozen at 2.0 s goes on from 2.1 s. Sampling applies that pose at once, so
    // OnFadedOut snaps the player camera to the pose after the step.
    pausedState->set_time(pausedState->get_time() + kCutStep);
    if (qv::Ref<TarvoEngine::Animation> animation = GetComponent<TarvoEngine::Animation>(); qv::IsLive(animation.get()))
        animation->Sample();
}

void CameraCutTrigger::OnFadedOut()
{
    qv::Ref<CutEventHandler> handlers = std::atomic_ref<qv::Ref<CutEventHandler>>(CameraCut).load();
    qv::Ref<System::String> name = pendingName;
    // Cleared before the handlers run, so a name set by a handler that starts another cut is not
    // wiped here.
    pendingName = nullptr;
    if (!handlers.IsNull() && !System::String::IsNullOrEmpty(name))
        handlers->Invoke(this, qv::New<CameraCutEventArgs>(name));
    qv::Ref<GameController> game = GameController::get_Instance();
    // The controller asserts on its own when its camera has no camera controller.
    qv::Ref<CameraController> controller = qv::IsLive(game.get()) ? game->get_CameraController() : nullptr;
    if (!qv::IsLive(game.get()))
        ReportCut(*this, Names::kCameraCutNoController);
    if (qv::IsLive(pausedState.get()))
    {
        pausedState->set_speed(pausedSpeed);
        StepAnimation();
    }
    if (qv::IsLive(controller.get()))
        controller->SnapToCutsceneCamera();
    // An immediate cut never covered the screen: nothing to fade back.
    if (!IsFaded(fadeInUse))
        return;
    ScreenFader::EnsureInstance();
    // The fade back takes as long as the fade out, which may differ from fadeTime when Cut was
    // called with its own value.
    if (qv::Ref<ScreenFader> fader = ScreenFader::get_Instance(); qv::IsLive(fader.get()))
        fader->FadeClear(nullptr, false, fadeInUse);
}
} // namespace Game
