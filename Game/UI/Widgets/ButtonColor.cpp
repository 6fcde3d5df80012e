/*
 * Fades a target's colour for the hover, press and disabled states through a TweenColor. Hover and
 * press calls first make sure the start step has run, because it fills in the target and the rest
 * colour that the goals are picked from. That step ends by calling the virtual OnEnable and so can
 * re-enter these methods, which is why started and initRunning are kept apart. highlighted
 * outlives a disable, so that OnEnable knows a hover was showing.
 */
#include "Game/UI/Widgets/ButtonColor.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ButtonColor, "", "ButtonColor")
{
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&ButtonColor::get_RestColor>("get_RestColor");
    t.Method<&ButtonColor::set_RestColor>("set_RestColor");
    t.Method<&ButtonColor::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ButtonColor::OnEnable>("OnEnable", kVirtual);
    t.Method<&ButtonColor::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&ButtonColor::OnHover>("OnHover", kVirtual);
    t.Method<&ButtonColor::OnPress>("OnPress", kVirtual);
}
QV_DEFINE_TYPE(Game::WidgetButton, "", "WidgetButton")
{
    t.Method<&WidgetButton::get_IsEnabled>("get_IsEnabled");
    t.Method<&WidgetButton::set_IsEnabled>("set_IsEnabled");
    t.Method<&WidgetButton::UpdateColor>("UpdateColor");
}

namespace Game
{
using TarvoEngine::Color;

void ButtonColor::Init()
{
    if (initRunning)
        return;
    initRunning = true;
    if (!qv::IsLive(tweenTarget.get()))
        tweenTarget = get_gameObject();
    bool found = true;
    if (qv::Ref<Widget> widget = tweenTarget->GetComponent<Widget>(); qv::IsLive(widget.get()))
        restColor = widget->get_Colour();
    else if (qv::Ref<TarvoEngine::Renderer> renderer = tweenTarget->GetComponent<TarvoEngine::Renderer>();
             qv::IsLive(renderer.get()))
        restColor = renderer->get_material()->get_color();
    else if (qv::Ref<TarvoEngine::Light> light = tweenTarget->GetComponent<TarvoEngine::Light>();
             qv::IsLive(light.get()))
        restColor = light->get_color();
    else
        found = false;
    // Without a colour source the component turns itself off, and hover and press calls then
    // return at once. Otherwise OnEnable comes last, when restColor is already read; in a
    // WidgetButton whose collider is off it shows disabledColor.
    if (!found)
    {
        GameDebug::Warn(System::String::Concat(SceneUtil::GetHierarchyName(tweenTarget),
                                               GraphRuntimeLiterals::ButtonColorNoTarget()),
                        qv::Ref<TarvoEngine::Object>(this));
        set_enabled(false);
    }
    else
        OnEnable();
    initRunning = false;
}

void ButtonColor::InitOnce()
{
    // Marked before Init here but after it in Start. During Start, the base OnEnable reached from
    // Init therefore still sees started false and does nothing.
    if (!started)
    {
        started = true;
        Init();
    }
}

Color ButtonColor::get_RestColor()
{
    if (!started)
        Init();
    return restColor;
}

void ButtonColor::Start()
{
    if (!started)
    {
        Init();
        started = true;
    }
}

void ButtonColor::OnEnable()
{
    // The pointer may have left while the component was off, so the camera is asked again: true
    // fades to hoverColor, false fades to restColor and clears highlighted.
    if (started && highlighted)
        OnHover(WidgetEventCamera::HasHighlight(get_gameObject()));
}

void ButtonColor::OnDisable()
{
    if (!started || !qv::IsLive(tweenTarget.get()))
        return;
    if (qv::Ref<TweenColor> tween = tweenTarget->GetComponent<TweenColor>(); qv::IsLive(tween.get()))
    {
        tween->set_Color(restColor);
        tween->set_enabled(false);
    }
}

void ButtonColor::OnHover(bool over)
{
    if (!get_enabled())
        return;
    InitOnce();
    if (!get_enabled()) // nothing to colour
        return;
    TweenColor::Begin(tweenTarget, duration, over ? hoverColor : restColor);
    highlighted = over;
}

void ButtonColor::OnPress(bool pressed)
{
    if (!get_enabled())
        return;
    InitOnce();
    // InitOnce may just have disabled the component for want of a colour source.
    if (!get_enabled())
        return;
    // A release with the highlight still held goes back to hoverColor, not to restColor.
    // highlighted itself is changed by OnHover alone.
    const Color colour =
        pressed ? pressedColor : (WidgetEventCamera::HasHighlight(get_gameObject()) ? hoverColor : restColor);
    TweenColor::Begin(tweenTarget, duration, colour);
}

// ---- the button ----

bool WidgetButton::get_IsEnabled()
{
    qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    return qv::IsLive(collider.get()) && collider->get_enabled();
}

void WidgetButton::set_IsEnabled(bool value)
{
    qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    // An unchanged value stops here, so repeated calls do not restart the fade.
    if (!qv::IsLive(collider.get()) || collider->get_enabled() == value)
        return;
    // The collider is switched first: if UpdateColor has to run the start step, OnEnable reads the
    // collider and must find the new state.
    collider->set_enabled(value);
    UpdateColor(value, false);
}

void WidgetButton::OnEnable()
{
    if (get_IsEnabled())
        ButtonColor::OnEnable();
    else
        UpdateColor(false, true);
}

void WidgetButton::OnHover(bool over)
{
    if (get_IsEnabled())
        ButtonColor::OnHover(over);
}

void WidgetButton::OnPress(bool pressed)
{
    if (get_IsEnabled())
        ButtonColor::OnPress(pressed);
}

void WidgetButton::UpdateColor(bool shouldBeEnabled, bool immediate)
{
    // Fills in the target and rest colour if nothing has run yet; inside a running Init it returns
    // without a second pass.
    InitOnce();
    if (!qv::IsLive(tweenTarget.get()))
        return;
    const Color colour = shouldBeEnabled ? get_RestColor() : disabledColor;
    qv::Ref<TweenColor> tween = TweenColor::Begin(tweenTarget, kDisabledFadeTime, colour);
    if (immediate)
    {
        tween->set_Color(colour);
        tween->set_enabled(false);
    }
}
} // namespace Game
