/*
 * Declares two components that react to the same kind of UI message in different ways: one calls
 * delegates held in its slots, the other passes the message on by name. Listener slots are filled
 * from code after ForObject returns the component, whereas ForwardEvents is configured through its
 * serialized fields. Every callback takes the listener's own object first, so one function can
 * serve several widgets and tell them apart. Neither component queues messages; each handler calls
 * or sends before it returns.
 */
#pragma once
// Turns the event camera's UI messages on its object into calls of callback slots that other code
// fills at run time (every target of a slot in the order added, the own object first), and
// ForwardEvents, which relays chosen UI messages to another object.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
// The callback structs come before the listener because its field list names them. This one serves
// submit, click and double click, which carry nothing beyond the object.
struct WidgetNoArgCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>)>
{
    QV_DELEGATE(WidgetNoArgCallback, void(qv::Ref<TarvoEngine::GameObject>))
};
// Shared by hover, press and select. The bool is the new state, so the same target is called for
// both the beginning and the end.
struct WidgetFlagCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>, bool)>
{
    QV_DELEGATE(WidgetFlagCallback, void(qv::Ref<TarvoEngine::GameObject>, bool))
};
struct WidgetAmountCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>, float)>
{
    QV_DELEGATE(WidgetAmountCallback, void(qv::Ref<TarvoEngine::GameObject>, float))
};
// The vector is the drag delta as the handler received it; nothing here adds deltas up, so a
// target that needs the total must keep its own sum.
struct WidgetDeltaCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>, TarvoEngine::Vector2)>
{
    QV_DELEGATE(WidgetDeltaCallback, void(qv::Ref<TarvoEngine::GameObject>, TarvoEngine::Vector2))
};
// Both parameters have the same type, so their order matters: first the object that received the
// drop, then the object that was dropped.
struct WidgetDroppedCallback final
    : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>, qv::Ref<TarvoEngine::GameObject>)>
{
    QV_DELEGATE(WidgetDroppedCallback, void(qv::Ref<TarvoEngine::GameObject>, qv::Ref<TarvoEngine::GameObject>))
};
struct WidgetTextCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>, qv::Ref<System::String>)>
{
    QV_DELEGATE(WidgetTextCallback, void(qv::Ref<TarvoEngine::GameObject>, qv::Ref<System::String>))
};
// Targets get a KeyCode although OnKey receives an int32_t; the listener converts it just before
// the call.
struct WidgetKeyCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>, TarvoEngine::KeyCode)>
{
    QV_DELEGATE(WidgetKeyCallback, void(qv::Ref<TarvoEngine::GameObject>, TarvoEngine::KeyCode))
};

// The slots are public but not serialized, so they are not saved with a scene and must be filled
// again at run time. Each is a single delegate reference: assigning replaces all earlier targets,
// while combining delegates keeps them. An empty slot means the message is ignored.
#define GAME_WIDGET_EVENT_LISTENER_FIELDS(F)                                                                           \
    F(public_nonserialized, qv::Ref<System::Object>, userValue, )                                                      \
    F(public_nonserialized, qv::Ref<WidgetNoArgCallback>, submitCallback, )                                            \
    F(public_nonserialized, qv::Ref<WidgetNoArgCallback>, clickCallback, )                                             \
    F(public_nonserialized, qv::Ref<WidgetNoArgCallback>, doubleClickCallback, )                                       \
    F(public_nonserialized, qv::Ref<WidgetFlagCallback>, hoverCallback, )                                              \
    F(public_nonserialized, qv::Ref<WidgetFlagCallback>, pressCallback, )                                              \
    F(public_nonserialized, qv::Ref<WidgetFlagCallback>, selectCallback, )                                             \
    F(public_nonserialized, qv::Ref<WidgetAmountCallback>, scrollCallback, )                                           \
    F(public_nonserialized, qv::Ref<WidgetDeltaCallback>, dragCallback, )                                              \
    F(public_nonserialized, qv::Ref<WidgetDroppedCallback>, dropCallback, )                                            \
    F(public_nonserialized, qv::Ref<WidgetTextCallback>, inputCallback, )                                              \
    F(public_nonserialized, qv::Ref<WidgetKeyCallback>, keyCallback, )
class WidgetEventListener final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetEventListener, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetEventListener, GAME_WIDGET_EVENT_LISTENER_FIELDS)
  public:
    using NoArgCallback = WidgetNoArgCallback;
    using FlagCallback = WidgetFlagCallback;
    using AmountCallback = WidgetAmountCallback;
    using DeltaCallback = WidgetDeltaCallback;
    using DroppedCallback = WidgetDroppedCallback;
    using TextCallback = WidgetTextCallback;
    using KeyCallback = WidgetKeyCallback;
    // The listener on the object, added when it has none.
    static qv::Ref<WidgetEventListener> ForObject(qv::Ref<TarvoEngine::GameObject> gameObject);
    // Each calls its slot (when not empty) with the own object and the argument.
    void OnSubmit();
    void OnClick();
    void OnDoubleClick();
    void OnHover(bool on);
    void OnPress(bool pressed);
    void OnSelect(bool selected);
    void OnScroll(float delta);
    void OnDrag(TarvoEngine::Vector2 delta);
    // Runs on the object that is dropped on, not on the one being dragged.
    void OnDrop(qv::Ref<TarvoEngine::GameObject> dropped);
    void OnInput(qv::Ref<System::String> typed);
    // Takes a plain integer rather than KeyCode, so whoever sends the message need not use the
    // enum type.
    void OnKey(int32_t key);
};
#undef GAME_WIDGET_EVENT_LISTENER_FIELDS

// The receiver and the relay flags are public and serialized, so they can be set in scene data.
// relaying and warnedSelf are run-time state and are not saved: relaying holds one bit for each
// message now being sent, and warnedSelf records that the self-receiver warning was given.
#define GAME_FORWARD_EVENTS_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::GameObject>, receiver, )                                                            \
    F(public, bool, relayHover, )                                                                                      \
    F(public, bool, relayPress, )                                                                                      \
    F(public, bool, relayClick, )                                                                                      \
    F(public, bool, relayDoubleClick, )                                                                                \
    F(public, bool, relaySelect, )                                                                                     \
    F(public, bool, relayDrag, )                                                                                       \
    F(public, bool, relayDrop, )                                                                                       \
    F(public, bool, relayInput, )                                                                                      \
    F(public, bool, relaySubmit, )                                                                                     \
    F(public, bool, relayScroll, )                                                                                     \
    F(private_nonserialized, int32_t, relaying, )                                                                      \
    F(private_nonserialized, bool, warnedSelf, )
// Re-sends the chosen UI messages, argument and all, to `receiver` (none or destroyed: nothing).
// A receiver that is the own object is ignored (one warning), and a handler reached again while
// it is still relaying (two forwarders aimed at each other) drops the nested call with a warning.
class ForwardEvents final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ForwardEvents, TarvoEngine::GameBehaviour)
    QV_FIELDS(ForwardEvents, GAME_FORWARD_EVENTS_FIELDS)
  public:
    // Only checks the setup and reports a receiver that is the own object. The handlers do not
    // depend on it having run, since Forward repeats the test.
    void Start();
    // This and the handlers below only name their flag, bit, message and argument; Forward makes
    // all the decisions. A new handler needs a relay flag, an unused bit and a registration in the
    // type definition.
    void OnHover(bool on);
    void OnPress(bool pressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnDrop(qv::Ref<TarvoEngine::GameObject> dropped);
    void OnInput(qv::Ref<System::String> typed);
    void OnSubmit();
    void OnScroll(float delta);

  private:
    // One re-entrance bit per handler, in the order of the relay flags.
    enum Relay : int32_t
    {
        // Distinct powers of two let several messages be in flight at once in one integer. With
        // press and click both relaying, the value is 2 | 4 = 6; when the click ends, 6 & ~4
        // leaves 2 and the press stays guarded.
        kHover = 1 << 0,
        kPress = 1 << 1,
        kClick = 1 << 2,
        kDoubleClick = 1 << 3,
        kSelect = 1 << 4,
        kDrag = 1 << 5,
        kDrop = 1 << 6,
        kInput = 1 << 7,
        kSubmit = 1 << 8,
        kScroll = 1 << 9,
    };
    // Has a side effect besides its answer: the first time it finds the own object, it logs a
    // warning. Call it only with a live receiver.
    bool ReceiverIsSelf();
    // Sends at most one message, and only when enabled is true, the receiver is live and foreign,
    // and bit is not already set. The bit stays set for the whole send, which is how a nested call
    // recognises itself. argument is used only when hasArgument is true.
    void Forward(bool enabled, Relay bit, qv::Ref<System::String> message, qv::Ref<System::Object> argument,
                 bool hasArgument);
};
#undef GAME_FORWARD_EVENTS_FIELDS
} // namespace Game
