#pragma once
// Turns the event camera's UI messages on its object into calls of callback slots that other code
// fills at run time. Least form until its owner completes it: the press and drag slots.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
struct WidgetFlagCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>, bool)>
{
    QV_DELEGATE(WidgetFlagCallback, void(qv::Ref<TarvoEngine::GameObject>, bool))
};
struct WidgetDeltaCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>, TarvoEngine::Vector2)>
{
    QV_DELEGATE(WidgetDeltaCallback, void(qv::Ref<TarvoEngine::GameObject>, TarvoEngine::Vector2))
};

#define GAME_WIDGET_EVENT_LISTENER_FIELDS(F)                                                                           \
    F(public_nonserialized, qv::Ref<WidgetFlagCallback>, pressCallback, )                                              \
    F(public_nonserialized, qv::Ref<WidgetDeltaCallback>, dragCallback, )                                              \
    F(public_nonserialized, qv::Ref<System::Object>, userValue, )                                                      \
    F(public_nonserialized, qv::Ref<WidgetFlagCallback>, hoverCallback, )
class WidgetEventListener final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetEventListener, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetEventListener, GAME_WIDGET_EVENT_LISTENER_FIELDS)
  public:
    // Least form until its owner completes it.
    using FlagCallback = WidgetFlagCallback;
    using DeltaCallback = WidgetDeltaCallback;
    // The listener on the object, added when it has none.
    static qv::Ref<WidgetEventListener> ForObject(qv::Ref<TarvoEngine::GameObject> gameObject);
    // Each calls its slot (every target, in the order added) with the own object and the argument.
    void OnPress(bool pressed);
    void OnDrag(TarvoEngine::Vector2 delta);
    // Least form until its owner completes it.
    void OnHover(bool on);
};
#undef GAME_WIDGET_EVENT_LISTENER_FIELDS
} // namespace Game
