#include "Game/UI/Widgets/WidgetEventListener.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::FlagCallback, "", "FlagCallback", Game::WidgetEventListener)
QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::DeltaCallback, "", "DeltaCallback", Game::WidgetEventListener)
QV_DEFINE_TYPE(Game::WidgetEventListener, "", "WidgetEventListener")
{
    t.Method<&WidgetEventListener::ForObject>("ForObject");
    t.Method<&WidgetEventListener::OnPress>("OnPress");
    t.Method<&WidgetEventListener::OnDrag>("OnDrag");
    t.Method<&WidgetEventListener::OnHover>("OnHover");
}

namespace Game
{
qv::Ref<WidgetEventListener> WidgetEventListener::ForObject(qv::Ref<TarvoEngine::GameObject> gameObject)
{
    if (!qv::IsLive(gameObject.get()))
        qv::ThrowNullReference();
    qv::Ref<WidgetEventListener> listener = gameObject->GetComponent<WidgetEventListener>();
    if (!qv::IsLive(listener.get()))
        listener = gameObject->AddComponent<WidgetEventListener>();
    return listener;
}

void WidgetEventListener::OnPress(bool pressed)
{
    if (qv::Ref<FlagCallback> slot = pressCallback; slot)
        slot->Invoke(get_gameObject(), pressed);
}

void WidgetEventListener::OnDrag(TarvoEngine::Vector2 delta)
{
    if (qv::Ref<DeltaCallback> slot = dragCallback; slot)
        slot->Invoke(get_gameObject(), delta);
}

// Least form until its owner completes it.
void WidgetEventListener::OnHover(bool on)
{
    if (qv::Ref<FlagCallback> slot = hoverCallback; slot)
        slot->Invoke(get_gameObject(), on);
}
} // namespace Game
