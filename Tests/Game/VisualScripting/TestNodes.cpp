/*
 * Registers the test nodes, probes and handlers for reflection, and holds the method bodies kept
 * out of the class definitions. What happens is appended as text to the one list behind Calls, so
 * the order of entries is the order of execution. SignalEvent raises its two handler lists, and
 * Listener supplies handlers for them, one of which edits a list while it is being raised. That
 * text list and both counters are static, so their contents last from one test to the next until
 * something resets them.
 */
#include "Tests/Game/VisualScripting/TestNodes.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(GameTest::RecordNode, "GameTest", "RecordNode") {}
QV_DEFINE_TYPE(GameTest::LatchNode, "GameTest", "LatchNode") {}
QV_DEFINE_TYPE(GameTest::AddNode, "GameTest", "AddNode") {}
QV_DEFINE_TYPE(GameTest::OuterTickNode, "GameTest", "OuterTickNode") {}
QV_DEFINE_TYPE(GameTest::InnerTickNode, "GameTest", "InnerTickNode") {}
QV_DEFINE_TYPE(GameTest::CountdownNode, "GameTest", "CountdownNode") {}
QV_DEFINE_TYPE(GameTest::ListNode, "GameTest", "ListNode") {}
QV_DEFINE_TYPE(GameTest::ObjectRecordNode, "GameTest", "ObjectRecordNode") {}
QV_DEFINE_TYPE(GameTest::TextSourceNode, "GameTest", "TextSourceNode") {}
QV_DEFINE_TYPE(GameTest::LabelHolder, "GameTest", "LabelHolder") {}
QV_DEFINE_NESTED_DELEGATE(GameTest::LabelHolder::Handler, "", "Handler", GameTest::LabelHolder)
QV_DEFINE_TYPE(GameTest::SignalEventArgs, "GameTest", "SignalEventArgs") {}
QV_DEFINE_TYPE(GameTest::SignalEvent, "GameTest", "SignalEvent") {}
QV_DEFINE_TYPE(GameTest::Listener, "GameTest", "Listener") {}
QV_DEFINE_NESTED_DELEGATE(GameTest::SignalEvent::Handler, "", "Handler", GameTest::SignalEvent)
QV_DEFINE_TYPE(GameTest::NodeEventProbe, "GameTest", "NodeEventProbe") {}
QV_DEFINE_TYPE(GameTest::AnimatorStateProbe, "GameTest", "AnimatorStateProbe")
{
    // These methods are public in C++ but registered with the private attribute. The string is the
    // name reflection knows, so rename it together with the method.
    t.Method<&AnimatorStateProbe::OnAnimatorStateEnter>("OnAnimatorStateEnter", qv::kMethodAttrPrivate);
    t.Method<&AnimatorStateProbe::OnAnimatorStateExit>("OnAnimatorStateExit", qv::kMethodAttrPrivate);
    t.Method<&AnimatorStateProbe::OnAnimatorStateUpdate>("OnAnimatorStateUpdate", qv::kMethodAttrPrivate);
    t.Method<&AnimatorStateProbe::OnAnimatorStateMove>("OnAnimatorStateMove", qv::kMethodAttrPrivate);
    t.Method<&AnimatorStateProbe::OnAnimatorStateIK>("OnAnimatorStateIK", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(GameTest::CustomEventProbe, "GameTest", "CustomEventProbe")
{
    t.Method<&CustomEventProbe::ReceiveCustomEvent>("ReceiveCustomEvent", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(GameTest::MessageProbe, "GameTest", "MessageProbe")
{
    t.Method<&MessageProbe::OnPlayed>("OnPlayed", qv::kMethodAttrPrivate);
}

namespace GameTest
{
void ListNode::In(qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> targets)
{
    last = targets;
    std::string text = "list " + std::to_string(targets->Length()) + ":";
    for (int32_t i = 0; i < targets->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> o = targets->Data()[i];
        // Two targets, one named a and one null, give "list 2: a, null"; an empty array gives
        // "list 0:" with no trailing space. Only elements may be null, not the array itself.
        text += (i == 0 ? " " : ", ") + (o == nullptr ? std::string("null") : o->get_name()->ToUtf8());
    }
    Calls().push_back(text);
}

std::vector<std::string>& Calls()
{
    // Built on the first call, so it is ready whenever a caller needs it. Appending takes no lock,
    // so handlers run from several threads must not write here.
    static std::vector<std::string> calls;
    return calls;
}

int32_t SignalEvent::s_ArgsBuilt = 0;

void SignalEvent::add_OnSignal(qv::Ref<Handler> h)
{
    // The new list is built from c, the value passed in, and not from a second read of OnSignal,
    // so the update applies to the value it is swapped against.
    qv::CasUpdate(OnSignal, [&](qv::Ref<Handler> c) { return qv::Combine<Handler>(c, h); });
}
void SignalEvent::remove_OnSignal(qv::Ref<Handler> h)
{
    qv::CasUpdate(OnSignal, [&](qv::Ref<Handler> c) { return qv::Remove<Handler>(c, h); });
}
void SignalEvent::add_OnValue(qv::Ref<Handler> h)
{
    qv::CasUpdate(OnValue, [&](qv::Ref<Handler> c) { return qv::Combine<Handler>(c, h); });
}
void SignalEvent::remove_OnValue(qv::Ref<Handler> h)
{
    qv::CasUpdate(OnValue, [&](qv::Ref<Handler> c) { return qv::Remove<Handler>(c, h); });
}

void SignalEvent::Signal()
{
    Game::RaiseEvent(OnSignal, this,
                     []
                     {
                         // Counted inside the factory, so the total rises only when RaiseEvent
                         // really asks for an args object.
                         ++s_ArgsBuilt;
                         return qv::New<System::EventArgs>();
                     });
}

void SignalEvent::Value(int32_t value)
{
    Game::RaiseEvent(OnValue, this,
                     [value]
                     {
                         ++s_ArgsBuilt;
                         // The explicit conversion makes the lambda return the base reference
                         // type, as the one in Signal does.
                         return qv::Ref<System::EventArgs>(qv::New<SignalEventArgs>(value));
                     });
}

int32_t SignalEvent::SignalHandlerCount()
{
    // With no subscribers the field is null, which counts as 0.
    return OnSignal.IsNull() ? 0 : OnSignal->InvocationCount();
}

void Listener::First(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
{
    Calls().push_back("first");
    // Kept so that Second can tell whether it received the very same args object; that needs First
    // to run earlier in the same raise.
    lastSender = sender;
    lastArgs = args;
}

void Listener::Second(qv::Ref<System::Object>, qv::Ref<System::EventArgs> args)
{
    Calls().push_back(args == lastArgs ? "second (same args)" : "second");
}

std::atomic<int64_t> Listener::s_Counted{0};

void Listener::Count(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // Relaxed order is enough for a bare total, as no other data is published through it.
    s_Counted.fetch_add(1, std::memory_order_relaxed);
}

void Listener::RemovesSecond(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    Calls().push_back("removes");
    // The delegate is newly made, so removal has to match it by target and method. Whether Second
    // is still noted afterwards shows which list the running raise works from.
    source->remove_OnSignal(qv::MakeDelegate<SignalEvent::Handler, &Listener::Second>(this));
}
} // namespace GameTest
