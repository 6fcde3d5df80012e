/*
 * Routes UI messages that arrive at a game object in two ways. WidgetEventListener turns each
 * message into a call of the matching callback slot, passing its own object first; ForwardEvents
 * sends selected messages on, by name, to another object. A caller gets the listener from
 * ForObject and fills its slots, while ForwardEvents passes all its handlers through Forward,
 * which applies the relay flag, the receiver checks and the re-entrance guard. The two components
 * share no state, so both can sit on one object.
 */
#include "Game/UI/Widgets/WidgetEventListener.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

// The callback types are registered as nested in WidgetEventListener, although the C++ structs
// stand at namespace scope and the class only aliases them.
QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::NoArgCallback, "", "NoArgCallback", Game::WidgetEventListener)
QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::FlagCallback, "", "FlagCallback", Game::WidgetEventListener)
QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::AmountCallback, "", "AmountCallback", Game::WidgetEventListener)
QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::DeltaCallback, "", "DeltaCallback", Game::WidgetEventListener)
QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::DroppedCallback, "", "DroppedCallback", Game::WidgetEventListener)
QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::TextCallback, "", "TextCallback", Game::WidgetEventListener)
QV_DEFINE_NESTED_DELEGATE(Game::WidgetEventListener::KeyCallback, "", "KeyCallback", Game::WidgetEventListener)
QV_DEFINE_TYPE(Game::WidgetEventListener, "", "WidgetEventListener")
{
    t.Method<&WidgetEventListener::ForObject>("ForObject");
    // Handlers are registered under string names, and ForwardEvents addresses its receiver by
    // message name, so renaming a handler means keeping these strings in step with the names
    // UiMessages supplies.
    t.Method<&WidgetEventListener::OnSubmit>("OnSubmit", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnDoubleClick>("OnDoubleClick", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnHover>("OnHover", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnSelect>("OnSelect", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnDrop>("OnDrop", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnInput>("OnInput", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventListener::OnKey>("OnKey", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ForwardEvents, "", "ForwardEvents")
{
    // Start and the handlers are private to reflection although the C++ class declares them
    // public. There is no OnKey here: key messages are not relayed.
    t.Method<&ForwardEvents::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnHover>("OnHover", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnDoubleClick>("OnDoubleClick", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnSelect>("OnSelect", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnDrop>("OnDrop", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnInput>("OnInput", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnSubmit>("OnSubmit", qv::kMethodAttrPrivate);
    t.Method<&ForwardEvents::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
}

namespace Game
{
using System::String;
using TarvoEngine::GameObject;
using TarvoEngine::Vector2;

// ---- WidgetEventListener ----

qv::Ref<WidgetEventListener> WidgetEventListener::ForObject(qv::Ref<GameObject> gameObject)
{
    // A null or destroyed object raises the null reference error here, before any component is
    // looked up.
    if (!qv::IsLive(gameObject.get()))
        qv::ThrowNullReference();
    // Looking first keeps one shared listener per object: a second caller gets the component that
    // already holds the first caller's slots. Adding one unconditionally would spread the slots
    // over several components.
    qv::Ref<WidgetEventListener> listener = gameObject->GetComponent<WidgetEventListener>();
    if (!qv::IsLive(listener.get()))
        listener = gameObject->AddComponent<WidgetEventListener>();
    return listener;
}

void WidgetEventListener::OnSubmit()
{
    // The local reference keeps the delegate alive during the call, so a callback may clear or
    // replace submitCallback without disturbing the invocation in progress. The other handlers use
    // the same pattern.
    if (qv::Ref<NoArgCallback> slot = submitCallback; slot)
        slot->Invoke(get_gameObject());
}

void WidgetEventListener::OnClick()
{
    if (qv::Ref<NoArgCallback> slot = clickCallback; slot)
        slot->Invoke(get_gameObject());
}

void WidgetEventListener::OnDoubleClick()
{
    if (qv::Ref<NoArgCallback> slot = doubleClickCallback; slot)
        slot->Invoke(get_gameObject());
}

void WidgetEventListener::OnHover(bool on)
{
    // The flag is passed on as received, so one slot hears both the start (true) and the end
    // (false) of a hover.
    if (qv::Ref<FlagCallback> slot = hoverCallback; slot)
        slot->Invoke(get_gameObject(), on);
}

void WidgetEventListener::OnPress(bool pressed)
{
    if (qv::Ref<FlagCallback> slot = pressCallback; slot)
        slot->Invoke(get_gameObject(), pressed);
}

void WidgetEventListener::OnSelect(bool selected)
{
    if (qv::Ref<FlagCallback> slot = selectCallback; slot)
        slot->Invoke(get_gameObject(), selected);
}

void WidgetEventListener::OnScroll(float delta)
{
    if (qv::Ref<AmountCallback> slot = scrollCallback; slot)
        slot->Invoke(get_gameObject(), delta);
}

void WidgetEventListener::OnDrag(Vector2 delta)
{
    if (qv::Ref<DeltaCallback> slot = dragCallback; slot)
        slot->Invoke(get_gameObject(), delta);
}

void WidgetEventListener::OnDrop(qv::Ref<GameObject> dropped)
{
    // The own object is the one dropped on and comes first; the dragged object comes second. It is
    // not tested for null or destruction here.
    if (qv::Ref<DroppedCallback> slot = dropCallback; slot)
        slot->Invoke(get_gameObject(), dropped);
}

void WidgetEventListener::OnInput(qv::Ref<String> typed)
{
    if (qv::Ref<TextCallback> slot = inputCallback; slot)
        slot->Invoke(get_gameObject(), typed);
}

void WidgetEventListener::OnKey(int32_t key)
{
    // The key arrives as a plain integer and is cast without a range check, so a callback can see
    // a value that has no KeyCode name.
    if (qv::Ref<KeyCallback> slot = keyCallback; slot)
        slot->Invoke(get_gameObject(), static_cast<TarvoEngine::KeyCode>(key));
}

// ---- ForwardEvents ----

bool ForwardEvents::ReceiverIsSelf()
{
    // Compares object references, not names. Callers test that the receiver is live first, so this
    // only has to tell self from other.
    if (!qv::CompareRefs(receiver.get(), get_gameObject().get()))
        return false;
    // The flag limits the warning to one per component. It is not reset when the receiver changes,
    // so a second mistaken assignment is still ignored but stays silent.
    if (!warnedSelf)
    {
        warnedSelf = true;
        GameDebug::Warn(String::Concat(GraphRuntimeLiterals::ForwardToSelf(), get_gameObject()->get_name()), this);
    }
    return true;
}

void ForwardEvents::Start()
{
    // Only the warning matters here, so the result is dropped: a receiver set to the own object is
    // reported at start, even if no message ever comes.
    if (qv::IsLive(receiver.get()))
        ReceiverIsSelf();
}

void ForwardEvents::Forward(bool enabled, Relay bit, qv::Ref<String> message, qv::Ref<System::Object> argument,
                            bool hasArgument)
{
    // The relay flag is tested first, so a message that is switched off costs no receiver check
    // and gives no warning. Sending to the own object would call this same handler again, hence
    // the self test.
    if (!enabled || !qv::IsLive(receiver.get()) || ReceiverIsSelf())
        return;
    // If A and B forward clicks to each other, A sets kClick and sends to B, B sends back to A,
    // and A finds bit 4 set and stops. Other bits are untouched, so a hover raised during a click
    // still goes through.
    if ((relaying & bit) != 0)
    {
        GameDebug::Warn(String::Concat(GraphRuntimeLiterals::ForwardReentered(), message, String::FromUtf8(" "),
                                       get_gameObject()->get_name()),
                        this);
        return;
    }
    relaying |= bit;
    struct Clear
    {
        // The destructor clears the bit on every way out, including an exception from a receiver's
        // handler; a bit left set would block that message for good. The reference keeps this
        // component's memory valid until then, even if a handler destroys it.
        qv::Ref<ForwardEvents> self;
        int32_t bit;
        ~Clear() { self->relaying &= ~bit; }
    } clear{this, bit};
    // hasArgument separates a message without an argument from one whose argument happens to be
    // null, such as a null dropped object. DontRequireReceiver allows a receiver that has no
    // handler for the message.
    if (hasArgument)
        receiver->SendMessage(message, argument, TarvoEngine::SendMessageOptions::DontRequireReceiver);
    else
        receiver->SendMessage(message, nullptr, TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

void ForwardEvents::OnHover(bool on)
{
    // SendMessage takes an object reference, so the bool is boxed. This happens before Forward
    // tests relayHover, so the box is made even when the relay is off.
    Forward(relayHover, kHover, UiMessages::Hover(), qv::BoxOf(on), true);
}

void ForwardEvents::OnPress(bool pressed)
{
    Forward(relayPress, kPress, UiMessages::Press(), qv::BoxOf(pressed), true);
}

void ForwardEvents::OnClick()
{
    Forward(relayClick, kClick, UiMessages::Click(), nullptr, false);
}

void ForwardEvents::OnDoubleClick()
{
    Forward(relayDoubleClick, kDoubleClick, UiMessages::DoubleClick(), nullptr, false);
}

void ForwardEvents::OnSelect(bool selected)
{
    Forward(relaySelect, kSelect, UiMessages::Select(), qv::BoxOf(selected), true);
}

void ForwardEvents::OnDrag(Vector2 delta)
{
    Forward(relayDrag, kDrag, UiMessages::Drag(), qv::BoxOf(delta), true);
}

void ForwardEvents::OnDrop(qv::Ref<GameObject> dropped)
{
    // Game objects and strings are already references and are passed without boxing.
    Forward(relayDrop, kDrop, UiMessages::Drop(), dropped, true);
}

void ForwardEvents::OnInput(qv::Ref<String> typed)
{
    Forward(relayInput, kInput, UiMessages::Input(), typed, true);
}

void ForwardEvents::OnSubmit()
{
    Forward(relaySubmit, kSubmit, UiMessages::Submit(), nullptr, false);
}

void ForwardEvents::OnScroll(float delta)
{
    Forward(relayScroll, kScroll, UiMessages::Scroll(), qv::BoxOf(delta), true);
}
} // namespace Game
