/*
 * Turns eyepiece events and controller messages into one visible flag and hands it to the virtual
 * SetVisible, which the base class applies to renderers and the derived classes to lights or
 * widgets. Awake must set the controller's consent before Start subscribes and applies the first
 * state. From then on, shown and hidden events pass the symbol filter and are combined with that
 * consent. OnDestroy detaches from the same eyepiece that Start attached to.
 */
#include "Game/Objects/GogglesVisibility.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/Widgets/Widget.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::GogglesVisibility, "", "GogglesVisibility")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Graphics/Goggles Visibility");
    t.Method<&GogglesVisibility::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&GogglesVisibility::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GogglesVisibility::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&GogglesVisibility::OnGogglesShown>("OnGogglesShown", qv::kMethodAttrPrivate);
    t.Method<&GogglesVisibility::OnGogglesHidden>("OnGogglesHidden", qv::kMethodAttrPrivate);
    // The visibility controller sends its message by the literal table's name.
    t.Method<&GogglesVisibility::OnVisibilityMessage>(Game::Names::kVisibilityMessage, qv::kMethodAttrPrivate);
    t.Method<&GogglesVisibility::SetVisible>("SetVisible");
}
// Registers only what this type adds; subscription and filtering are inherited and reach it
// through the SetVisible override.
QV_DEFINE_TYPE(Game::GogglesVisibilityLights, "", "GogglesVisibilityLights")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Graphics/Goggles Visibility Lights");
    t.Method<&GogglesVisibilityLights::SetAlwaysOn>("SetAlwaysOn");
}
QV_DEFINE_TYPE(Game::GogglesVisibilityUI, "", "GogglesVisibilityUI")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Graphics/Goggles Visibility UI");
    t.Method<&GogglesVisibilityUI::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// The object's own component, or with children every one of the object and its active descendants.
template <class T> qv::Ref<qv::Array<qv::Ref<T>>> Targets(const qv::Ref<TarvoEngine::GameObject>& go, bool children)
{
    if (children)
        return go->GetComponentsInChildren<T>();
    // Without children the result still is an array, of length 0 or 1, so callers run the same
    // loop in both cases and need no null test.
    qv::Ref<T> own = go->GetComponent<T>();
    qv::Ref<qv::Array<qv::Ref<T>>> one = qv::Array<qv::Ref<T>>::New(qv::IsLive(own.get()) ? 1 : 0);
    if (one->Length() == 1)
        one->Data()[0] = own;
    return one;
}
} // namespace

void GogglesVisibility::Awake()
{
    // The declaration gives this field no default of true; while it is false, both event handlers
    // resolve to hidden whatever ShowWhenOn says.
    ControllerVisible = true;
}

void GogglesVisibility::Start()
{
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    if (!qv::IsLive(goggles.get()))
        qv::ThrowNullReference();
    // One delegate serves both "shown" events and the other both "hidden" events. They are kept in
    // fields so that OnDestroy can pass the same objects to the remove calls.
    m_OnShown = qv::MakeDelegate<Goggles::EventHandler, &GogglesVisibility::OnGogglesShown>(this);
    m_OnHidden = qv::MakeDelegate<Goggles::EventHandler, &GogglesVisibility::OnGogglesHidden>(this);
    goggles->add_TurnedOn(m_OnShown);
    goggles->add_SymbolShown(m_OnShown);
    goggles->add_SymbolHidden(m_OnHidden);
    goggles->add_TurnedOff(m_OnHidden);
    // Remembers which eyepiece holds the handlers, since get_Instance may answer differently by
    // the time of OnDestroy. It stays null if Start threw above, and then OnDestroy has nothing to
    // detach.
    m_Subscribed = goggles;
    SetVisible(!ShowWhenOn && ControllerVisible);
}

void GogglesVisibility::OnDestroy()
{
    qv::Ref<Goggles> goggles = m_Subscribed;
    m_Subscribed = nullptr;
    if (!qv::IsLive(goggles.get()))
        return;
    goggles->remove_TurnedOn(m_OnShown);
    goggles->remove_SymbolShown(m_OnShown);
    goggles->remove_SymbolHidden(m_OnHidden);
    goggles->remove_TurnedOff(m_OnHidden);
}

// An empty Symbol accepts every event, even one with null arguments. With a Symbol set, null
// arguments or a different value are ignored and the current visibility stays as it is.
bool GogglesVisibility::Counts(const qv::Ref<GogglesEventArgs>& goggles) const
{
    if (System::String::IsNullOrEmpty(Symbol))
        return true;
    return !goggles.IsNull() && System::String::Equals(Symbol, goggles->Value);
}

void GogglesVisibility::OnGogglesShown(qv::Ref<System::Object>, qv::Ref<GogglesEventArgs> args)
{
    // With ShowWhenOn false this hides the object on a shown event, and OnGogglesHidden brings it
    // back; a controller veto makes both pass false.
    if (Counts(args))
        SetVisible(ShowWhenOn && ControllerVisible);
}

void GogglesVisibility::OnGogglesHidden(qv::Ref<System::Object>, qv::Ref<GogglesEventArgs> args)
{
    if (Counts(args))
        SetVisible(!ShowWhenOn && ControllerVisible);
}

void GogglesVisibility::OnVisibilityMessage(qv::Ref<VisibilityMessage> message)
{
    message->handled = true;
    ControllerVisible = message->visible;
    if (ControllerVisible)
    {
        qv::Ref<Goggles> goggles = Goggles::get_Instance();
        if (!qv::IsLive(goggles.get()))
            qv::ThrowNullReference();
        // Equality covers both settings: eyepiece off with ShowWhenOn false compares false with
        // false and shows the object, while eyepiece on with ShowWhenOn false hides it.
        SetVisible(goggles->IsOn() == ShowWhenOn);
        return;
    }
    if (qv::Ref<TarvoEngine::Renderer> own = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
        qv::IsLive(own.get()))
        own->set_enabled(false);
}

void GogglesVisibility::SetVisible(bool visible)
{
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Renderer>>> renderers =
        Targets<TarvoEngine::Renderer>(get_gameObject(), IncludeChildren);
    for (int32_t i = 0; i < renderers->Length(); ++i)
    {
        qv::Ref<TarvoEngine::Renderer> renderer = renderers->Data()[i];
        // Skipping renderers already in the wanted state keeps repeated calls from sending the
        // notice again.
        if (!qv::IsLive(renderer.get()) || renderer->get_enabled() == visible)
            continue;
        renderer->set_enabled(visible);
        renderer->get_gameObject()->SendMessage(GraphRuntimeLiterals::GogglesVisibilityNotice(), qv::BoxOf(visible),
                                                TarvoEngine::SendMessageOptions::DontRequireReceiver);
    }
}

void GogglesVisibilityLights::SetAlwaysOn(bool value)
{
    AlwaysOn = value;
    SetVisible(value);
}

void GogglesVisibilityLights::SetVisible(bool visible)
{
    // AlwaysOn outranks every caller, so a hidden event or a controller veto still leaves the
    // lights on. SetAlwaysOn(false) passes false here and switches them off until the next event
    // or message.
    const bool on = visible || AlwaysOn;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Light>>> lights =
        Targets<TarvoEngine::Light>(get_gameObject(), IncludeChildren);
    for (int32_t i = 0; i < lights->Length(); ++i)
        if (qv::IsLive(lights->Data()[i].get()))
            lights->Data()[i]->set_enabled(on);
}

void GogglesVisibilityUI::SetVisible(bool visible)
{
    TargetAlpha = visible ? 1.0f : 0.0f;
    qv::Ref<qv::Array<qv::Ref<Widget>>> widgets = Targets<Widget>(get_gameObject(), IncludeChildren);
    for (int32_t i = 0; i < widgets->Length(); ++i)
        if (qv::IsLive(widgets->Data()[i].get()))
            widgets->Data()[i]->set_enabled(visible);
}

void GogglesVisibilityUI::Update()
{
    if (!Fade)
        return;
    // The step is a fraction of the remaining distance, so the fade slows as it nears the target:
    // with f at 0.1, alpha goes from 0 to 0.1, then 0.19, then 0.271.
    const float f = MathUtil::DampingFactor(FadeRate);
    qv::Ref<qv::Array<qv::Ref<Widget>>> widgets = Targets<Widget>(get_gameObject(), IncludeChildren);
    for (int32_t i = 0; i < widgets->Length(); ++i)
        if (qv::Ref<Widget> w = widgets->Data()[i]; qv::IsLive(w.get()))
            w->set_Alpha(TarvoEngine::Mathf::Lerp(w->get_Alpha(), TargetAlpha, f));
}
} // namespace Game
