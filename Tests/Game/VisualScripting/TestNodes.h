#pragma once
// Nodes and an event component for the test graphs of this folder: each notes what it did.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Game/VisualScripting/Runtime/CustomEvents.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Game/VisualScripting/Runtime/NodeMath.h"

#include <atomic>
#include <string>
#include <vector>

namespace GameTest
{
// What the test nodes did, in order.
std::vector<std::string>& Calls();

// Notes its label; Out is always true.
class RecordNode final : public Game::LogicNode
{
    QV_CLASS(RecordNode, Game::LogicNode)
  public:
    RecordNode() = default;
    void In(qv::Ref<System::String> label) { Calls().push_back(label->ToUtf8()); }
    bool get_Out() const { return true; }
};

// Set by In, cleared by Reset; its two outputs tell which.
#define GAME_TEST_LATCH_FIELDS(F) F(private, bool, m_Set, )
class LatchNode final : public Game::LogicNode
{
    QV_CLASS(LatchNode, Game::LogicNode)
    QV_FIELDS(LatchNode, GAME_TEST_LATCH_FIELDS)
  public:
    void In() { m_Set = true; }
    void Reset() { m_Set = false; }
    bool get_IsSet() const { return m_Set; }
    bool get_IsClear() const { return !m_Set; }
};
#undef GAME_TEST_LATCH_FIELDS

// Sum = A + B (wrapping), written through its out parameter.
class AddNode final : public Game::LogicNode
{
    QV_CLASS(AddNode, Game::LogicNode)
  public:
    AddNode() = default;
    void In(int32_t a, int32_t b, int32_t& sum) { sum = Game::NodeMath::WrapAdd(a, b); }
    bool get_Out() const { return true; }
};

// Notes "list N: a, b" of its object list ("null" for a null element) and keeps the list.
#define GAME_TEST_LIST_FIELDS(F) F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>>, last, )
class ListNode final : public Game::LogicNode
{
    QV_CLASS(ListNode, Game::LogicNode)
    QV_FIELDS(ListNode, GAME_TEST_LIST_FIELDS)
  public:
    void In(qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> targets);
    bool get_Out() const { return true; }
};
#undef GAME_TEST_LIST_FIELDS

// Notes "object NAME" of its object, "object null" without one.
class ObjectRecordNode final : public Game::LogicNode
{
    QV_CLASS(ObjectRecordNode, Game::LogicNode)
  public:
    ObjectRecordNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target)
    {
        Calls().push_back(target == nullptr ? std::string("object null") : "object " + target->get_name()->ToUtf8());
    }
    bool get_Out() const { return true; }
};

// Writes its text through an out parameter.
class TextSourceNode final : public Game::LogicNode
{
    QV_CLASS(TextSourceNode, Game::LogicNode)
  public:
    TextSourceNode() = default;
    void In(qv::Ref<System::String> text, qv::Ref<System::String>& result) { result = text; }
    bool get_Out() const { return true; }
};

// A scene script with a text field and an operation the graphs call.
// Its event Changed is heard by the graphs directly (it is no event component).
#define GAME_TEST_LABEL_HOLDER_FIELDS(F)                                                                               \
    F(public, qv::Ref<System::String>, text, )                                                                         \
    F(private_nonserialized, qv::Ref<Handler>, Changed, )
class LabelHolder final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabelHolder, TarvoEngine::GameBehaviour)
    GAME_NODE_HANDLER
    QV_FIELDS(LabelHolder, GAME_TEST_LABEL_HOLDER_FIELDS)
    GAME_NODE_EVENT(Changed)
  public:
    void Poke(qv::Ref<System::String> label) { Calls().push_back("poked " + label->ToUtf8()); }
    void RaiseChanged() { Game::RaiseEvent(Changed, this); }
};
#undef GAME_TEST_LABEL_HOLDER_FIELDS

// Driven every frame: note their update.
class OuterTickNode final : public Game::LogicNode
{
    QV_CLASS(OuterTickNode, Game::LogicNode)
  public:
    OuterTickNode() = default;
    void Update() { Calls().push_back("outer tick"); }
};
class InnerTickNode final : public Game::LogicNode
{
    QV_CLASS(InnerTickNode, Game::LogicNode)
  public:
    InnerTickNode() = default;
    void Update() { Calls().push_back("inner tick"); }
};

// Counts frames down from In's count; its update answers whether it still runs.
#define GAME_TEST_COUNTDOWN_FIELDS(F) F(private, int32_t, m_Left, )
class CountdownNode final : public Game::LogicNode
{
    QV_CLASS(CountdownNode, Game::LogicNode)
    QV_FIELDS(CountdownNode, GAME_TEST_COUNTDOWN_FIELDS)
  public:
    void In(int32_t frames) { m_Left = frames; }
    bool Update()
    {
        Calls().push_back("countdown " + std::to_string(m_Left));
        m_Left = Game::NodeMath::WrapSub(m_Left, 1);
        return m_Left > 0;
    }
    bool get_Ticking() const { return m_Left > 0; }
};
#undef GAME_TEST_COUNTDOWN_FIELDS

#define GAME_TEST_SIGNAL_EVENT_FIELDS(F)                                                                               \
    F(private_nonserialized, qv::Ref<Handler>, OnSignal, )                                                             \
    F(private_nonserialized, qv::Ref<Handler>, OnValue, )
// An event component: OnSignal carries no data, OnValue a SignalEventArgs.
#define GAME_TEST_SIGNAL_ARGS_FIELDS(F) F(private, int32_t, m_Value, )
class SignalEventArgs final : public System::EventArgs
{
    QV_CLASS(SignalEventArgs, System::EventArgs)
    QV_FIELDS(SignalEventArgs, GAME_TEST_SIGNAL_ARGS_FIELDS)
  public:
    explicit SignalEventArgs(int32_t value) : SignalEventArgs() { m_Value = value; }
    int32_t get_Value() const { return m_Value; }
};
#undef GAME_TEST_SIGNAL_ARGS_FIELDS
class SignalEvent final : public Game::EventNode
{
    QV_CLASS(SignalEvent, Game::EventNode)
  public:
    struct Handler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(Handler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };
    QV_FIELDS(SignalEvent, GAME_TEST_SIGNAL_EVENT_FIELDS)
  public:
    void add_OnSignal(qv::Ref<Handler> h);
    void remove_OnSignal(qv::Ref<Handler> h);
    void add_OnValue(qv::Ref<Handler> h);
    void remove_OnValue(qv::Ref<Handler> h);
    // The notifications; each counts the args objects it builds.
    void Signal();
    void Value(int32_t value);
    int32_t SignalHandlerCount();
    static int32_t s_ArgsBuilt;
};
#undef GAME_TEST_SIGNAL_EVENT_FIELDS

#define GAME_TEST_LISTENER_FIELDS(F)                                                                                   \
    F(public, qv::Ref<SignalEvent>, source, )                                                                          \
    F(public, qv::Ref<System::Object>, lastSender, )                                                                   \
    F(public, qv::Ref<System::EventArgs>, lastArgs, )
// Handlers for the subscription-list cases; each notes its name.
class Listener final : public System::Object
{
    QV_CLASS(Listener, System::Object)
    QV_FIELDS(Listener, GAME_TEST_LISTENER_FIELDS)
  public:
    void First(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void Second(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    // Removes Second from the source's OnSignal while the raise runs.
    void RemovesSecond(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    // Counts its calls (from any thread).
    void Count(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    static std::atomic<int64_t> s_Counted;
};
#undef GAME_TEST_LISTENER_FIELDS
// Handlers for the library nodes' events: each notes its event's name.
class NodeEventProbe final : public System::Object
{
    QV_CLASS(NodeEventProbe, System::Object)
  public:
    NodeEventProbe() = default;
    void Finished(qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("Finished"); }
    void PlayNext(qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("PlayNext"); }
    void Stopped(qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("Stopped"); }
    void Out(qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("Out"); }
    void TurnedOn(qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("TurnedOn"); }
    void TurnedOff(qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("TurnedOff"); }
    void Toggled(qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("Toggled"); }
    void FinishedSpawning(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
    {
        Calls().push_back("FinishedSpawning");
    }
    void Loaded(qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("Loaded"); }
};

// A custom-event receiver: notes "<its object's name> <event name>" and keeps the record.
#define GAME_TEST_CUSTOM_EVENT_PROBE_FIELDS(F) F(public, qv::Ref<Game::CustomEventRecord>, last, )
class CustomEventProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CustomEventProbe, TarvoEngine::GameBehaviour)
    QV_FIELDS(CustomEventProbe, GAME_TEST_CUSTOM_EVENT_PROBE_FIELDS)
  public:
    void ReceiveCustomEvent(qv::Ref<Game::CustomEventRecord> record)
    {
        last = record;
        Calls().push_back(get_gameObject()->get_name()->ToUtf8() + " " + record->EventName->ToUtf8());
    }
};
#undef GAME_TEST_CUSTOM_EVENT_PROBE_FIELDS

// A receiver of the message "OnPlayed": notes "message <argument's object name> active|inactive".
class MessageProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MessageProbe, TarvoEngine::GameBehaviour)
  public:
    void OnPlayed(qv::Ref<System::Object> argument)
    {
        qv::Ref<TarvoEngine::Component> c = qv::As<TarvoEngine::Component>(argument);
        Calls().push_back(c.IsNull() ? std::string("message none")
                                     : "message " + c->get_gameObject()->get_name()->ToUtf8() +
                                           (c->get_gameObject()->get_activeSelf() ? " active" : " inactive"));
    }
};

// A receiver of the animator state relay's five messages: notes "<message> <value's text>" (the
// value a string, or "none").
class AnimatorStateProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AnimatorStateProbe, TarvoEngine::GameBehaviour)
  public:
    void OnAnimatorStateEnter(qv::Ref<System::Object> value) { Note("enter", value); }
    void OnAnimatorStateExit(qv::Ref<System::Object> value) { Note("exit", value); }
    void OnAnimatorStateUpdate(qv::Ref<System::Object> value) { Note("update", value); }
    void OnAnimatorStateMove(qv::Ref<System::Object> value) { Note("move", value); }
    void OnAnimatorStateIK(qv::Ref<System::Object> value) { Note("ik", value); }

  private:
    static void Note(const char* what, qv::Ref<System::Object> value)
    {
        qv::Ref<System::String> text = qv::As<System::String>(value);
        Calls().push_back(std::string(what) + " " + (text.IsNull() ? std::string("none") : text->ToUtf8()));
    }
};
} // namespace GameTest
