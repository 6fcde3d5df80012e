#include "Game/Scripts/ScreenTextDisplay.h"

#include "Game/Objects/HUD.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::ScreenTextDisplay, "", "ScreenTextDisplay")
{
    t.Method<&ScreenTextDisplay::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&ScreenTextDisplay::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&ScreenTextDisplay::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ScreenTextDisplay::Show>("Show");
    t.Method<&ScreenTextDisplay::ShowLine>("ShowLine");
    t.Method<&ScreenTextDisplay::ShowMessage>("ShowMessage");
}

namespace Game
{
namespace
{
// Float steps of a frame's share leave a fade a hair short of its end (twelve sixtieths of a second
// over 0.2 s sum to 0.9999999); an alpha this close to an end is at it, so a fade takes its time.
constexpr float kAlphaSnap = 1e-4f;

float Snapped(float alpha)
{
    if (alpha > 1.0f - kAlphaSnap && alpha < 1.0f)
        return 1.0f;
    if (alpha > 0.0f && alpha < kAlphaSnap)
        return 0.0f;
    return alpha;
}

qv::Ref<HUD> RequiredHud()
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        qv::ThrowNullReference();
    return hud;
}
} // namespace

void ScreenTextDisplay::Awake()
{
    S().s_Instance = this;
}

void ScreenTextDisplay::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void ScreenTextDisplay::Show(qv::Ref<System::String> text, qv::Ref<System::String> subtitle, float duration)
{
    if (text.IsNull())
    {
        holdForever = false;
        holdTime = 0.0f;
        pendingText = nullptr;
        pendingSubtitle = nullptr;
        return;
    }
    if (!current.IsNull())
    {
        pendingText = text;
        pendingSubtitle = subtitle;
    }
    else
    {
        qv::Ref<HUD> hud = RequiredHud();
        current = text;
        hud->ShowTextBox(text, subtitle);
    }
    holdForever = duration == 0.0f;
    holdTime = duration;
}

void ScreenTextDisplay::ShowLine(qv::Ref<System::String> text, bool, float duration)
{
    Show(text, System::String::Empty(), duration);
}

void ScreenTextDisplay::ShowMessage(qv::Ref<System::String> text, qv::Ref<System::String> subtitle, float duration)
{
    Show(text, subtitle, duration);
}

void ScreenTextDisplay::Update()
{
    qv::Ref<HUD> hud = RequiredHud();
    // A fade time that is not above 0 fades at once rather than turning the alpha into NaN.
    const float dt = TarvoEngine::Time::get_deltaTime();
    const float step = fadeTime > 0.0f ? dt / fadeTime : 1.0f;
    if (!pendingText.IsNull())
    {
        alpha = Snapped(alpha - step);
        if (alpha <= 0.0f)
        {
            current = pendingText;
            hud->ShowTextBox(pendingText, pendingSubtitle);
            pendingText = nullptr;
            alpha = 0.0f;
        }
    }
    else
    {
        if (alpha < 1.0f && (holdTime > 0.0f || holdForever))
            alpha = Snapped(std::clamp(alpha + step, 0.0f, 1.0f));
        if (alpha >= 1.0f && !holdForever)
            holdTime -= dt;
        if (holdTime <= 0.0f && !holdForever && alpha > 0.0f)
            alpha = Snapped(alpha - step);
        if (alpha <= 0.0f)
        {
            alpha = 0.0f;
            current = System::String::Empty();
        }
    }
    hud->SetTextBoxAlpha(alpha);
}
} // namespace Game
