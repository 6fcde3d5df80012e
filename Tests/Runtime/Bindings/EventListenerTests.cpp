// Serialisable events: serialized listeners before runtime ones, entries built once per change,
// methods found by name, mode and parameter types, stored arguments, and listeners that cannot be
// called left out of the rebuild.
#include "Managed/TarvoEngine/Events.h"
#include "Managed/TarvoEngine/Light.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>
#include <vector>

namespace ManagedEventTest
{
using namespace TarvoEngine::Events;

namespace
{
// Listeners append here in the order they run. SetUp empties it, and tests with several stages
// also clear it in between.
std::vector<std::string> g_Heard;

qv::Ref<System::String> Text(const char* s)
{
    return s != nullptr ? System::String::FromUtf8(s) : nullptr;
}

// A listener target: its methods note what they were called with.
class EventTarget : public TarvoEngine::GameBehaviour
{
    QV_CLASS(EventTarget, TarvoEngine::GameBehaviour)
  public:
    EventTarget() = default;
    void Ping() { g_Heard.push_back("ping"); }
    // Shares its name with the float version below; the "int" or "float" in the log tells which
    // one the lookup chose.
    void SetValue(int32_t v) { g_Heard.push_back("int " + std::to_string(v)); }
    // std::to_string writes six decimals, so 2.5 is logged as "float 2.500000".
    void SetValue(float v) { g_Heard.push_back("float " + std::to_string(v)); }
    // Returns a value: no listener delegate fits it.
    int32_t Broken() { return 1; }
    void TakeObject(qv::Ref<System::Object>) { g_Heard.push_back("object"); }
    // Null is logged as a word of its own, so a test can tell a call made with null from no call
    // at all.
    void TakeTransform(qv::Ref<TarvoEngine::Transform> t) { g_Heard.push_back(t.IsNull() ? "null" : "transform"); }
    void Say(qv::Ref<System::String> s) { g_Heard.push_back("say " + s->ToUtf8()); }
    // Text and number are joined without a gap: "x" and 2 give "pair x2".
    void Pair(qv::Ref<System::String> s, int32_t v) { g_Heard.push_back("pair " + s->ToUtf8() + std::to_string(v)); }
};
} // namespace
} // namespace ManagedEventTest

// Listeners are stored by method name, so a method has to be registered here for the lookup to
// find it.
QV_DEFINE_TYPE(ManagedEventTest::EventTarget, "EventTest", "EventTarget")
{
    using T = ManagedEventTest::EventTarget;
    t.Method<&T::Ping>("Ping");
    // The cast picks one overload. Both are registered under the same name, which leaves the
    // parameter type to tell them apart.
    t.Method<static_cast<void (T::*)(int32_t)>(&T::SetValue)>("SetValue");
    t.Method<static_cast<void (T::*)(float)>(&T::SetValue)>("SetValue");
    // Registered although no listener can use it, so that the name is found and the refusal comes
    // from the method's signature.
    t.Method<&T::Broken>("Broken");
    t.Method<&T::TakeObject>("TakeObject");
    t.Method<&T::TakeTransform>("TakeTransform");
    t.Method<&T::Say>("Say");
    t.Method<&T::Pair>("Pair");
}

namespace ManagedEventTest
{
namespace
{
// Gives each test one game object with an EventTarget on it, held both as the native behaviour and
// as the managed object that listeners point at.
class ManagedEvents : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        g_Heard.clear();
        behaviour = AddScript(Make("EventTarget"), EventTarget::s_Type);
        // The listeners need the managed instance; the native pointer is kept as well because one
        // test destroys the behaviour through it.
        target = qv::AsObject<TarvoEngine::Object>(behaviour->GetInstance());
    }
    // Makes a listener on the fixture's target. Stored arguments are not filled in here; a test
    // that needs them calls Set on get_arguments() before wiring.
    qv::Ref<SerializedListener> Listener(const char* method, ListenerArgumentMode mode,
                                         ListenerCallState state = ListenerCallState::CallAtRuntime)
    {
        return qv::New<SerializedListener>(target, Text(method), mode, state);
    }
    // Gives the event these serialized listeners, as reading it from data does.
    static void Wire(const qv::Ref<TarvoEventBase>& event, std::initializer_list<qv::Ref<SerializedListener>> listeners)
    {
        // A new group each time, so wiring an event again replaces its earlier serialized
        // listeners instead of adding to them.
        qv::Ref<SerializedListenerGroup> group = qv::New<SerializedListenerGroup>();
        for (const qv::Ref<SerializedListener>& l : listeners)
            group->Listeners()->Add(l);
        event->SetSerializedListeners(group);
    }
    // `text` must outlive the delegate (the tests pass literals).
    static qv::Ref<EventAction> Note(const char* text)
    {
        // The lambda keeps the pointer and not a copy of the characters.
        return qv::MakeDelegateFromLambda<EventAction>([text] { g_Heard.push_back(text); });
    }
    GameBehaviour* behaviour = nullptr;
    qv::Ref<TarvoEngine::Object> target;
};
} // namespace

TEST_F(ManagedEvents, SerializedListenersRunBeforeRuntimeOnesAndAListenerAddedDuringAnInvocationRunsNextTime)
{
    qv::Ref<TarvoEvent> event = qv::New<TarvoEvent>();
    event->AddListener(Note("runtime"));
    // Static, so the lambda can use it without capturing it. It is reset on the next line because
    // a static keeps its value when the test is run again in the same process.
    static bool added;
    added = false;
    // The lambda captures the address of the local reference, not the event itself. That works
    // because the local outlives every Invoke in this test.
    qv::Ref<TarvoEvent>* shared = &event;
    event->AddListener(qv::MakeDelegateFromLambda<EventAction>(
        [shared]
        {
            qv::Ref<TarvoEvent>& event = *shared;
            g_Heard.push_back("adder");
            // Adds one listener in total; without the flag each Invoke would add another "late".
            if (!added)
                event->AddListener(Note("late"));
            added = true;
        }));
    // Wired after both AddListener calls, yet "ping" is expected first: the order follows the kind
    // of listener, not the time it was added.
    Wire(event, {Listener("Ping", ListenerArgumentMode::NoArgument)});
    event->Invoke();
    // "late" is missing although it was added during this very call; it shows up in the second
    // one.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"ping", "runtime", "adder"}));
    g_Heard.clear();
    event->Invoke();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"ping", "runtime", "adder", "late"}));
    // Runtime listeners go; serialized ones stay.
    g_Heard.clear();
    event->RemoveAllListeners();
    event->Invoke();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"ping"}));
}

TEST_F(ManagedEvents, ABrokenListenerBetweenTwoGoodOnesIsLeftOutOnceAndTheOthersRunOncePerInvocation)
{
    qv::Ref<TarvoEvent> event = qv::New<TarvoEvent>();
    qv::Ref<SerializedListener> constant = Listener("SetValue", ListenerArgumentMode::IntArgument);
    // The arguments are object, class name, integer, float, string and bool, so the 7 is the
    // integer that SetValue receives.
    constant->get_arguments()->Set(nullptr, nullptr, 7, 0.0f, nullptr, false);
    // The bad listener sits in the middle, so the test would notice if the rebuild stopped there
    // and lost the one after it.
    Wire(event, {Listener("Ping", ListenerArgumentMode::NoArgument),
                 Listener("Broken", ListenerArgumentMode::NoArgument), constant});
    // Opened before the first Invoke, because that is when the entries are built and the message
    // is written.
    ConsoleCapture console;
    event->Invoke();
    event->Invoke();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"ping", "int 7", "ping", "int 7"}));
    // Two invocations but one message, so the second call reuses the built entries and does not
    // look up the methods again.
    EXPECT_EQ(console.Count("The listener 'Broken' cannot be called"), 1u) << console.Text();
    // Three listeners were wired and two entries remain; "Broken" has none.
    EXPECT_EQ(event->Calls()->SerializedCount(), 2);
}

TEST_F(ManagedEvents, MethodsAreFoundByModeAndStoredArgumentsOfTheWrongClassPassAsNull)
{
    qv::Ref<TarvoEvent> event = qv::New<TarvoEvent>();
    qv::Ref<SerializedListener> asInt = Listener("SetValue", ListenerArgumentMode::IntArgument);
    // Both SetValue listeners store 3 and 2.5 alike, so only the mode decides the overload and the
    // value passed: 3 for one, 2.5 for the other.
    asInt->get_arguments()->Set(nullptr, nullptr, 3, 2.5f, nullptr, false);
    qv::Ref<SerializedListener> asFloat = Listener("SetValue", ListenerArgumentMode::FloatArgument);
    asFloat->get_arguments()->Set(nullptr, nullptr, 3, 2.5f, nullptr, false);
    qv::Ref<SerializedListener> say = Listener("Say", ListenerArgumentMode::StringArgument);
    say->get_arguments()->Set(nullptr, nullptr, 0, 0.0f, Text("hi"), false);
    // A primitive argument never lands on an object parameter.
    qv::Ref<SerializedListener> objectForInt = Listener("TakeObject", ListenerArgumentMode::IntArgument);
    // The stored object is a game object, the stored class Transform: the call gets null.
    qv::Ref<SerializedListener> wrongClass = Listener("TakeTransform", ListenerArgumentMode::ObjectArgument);
    wrongClass->get_arguments()->Set(WrapperOf<TarvoEngine::Object>(Make("Other")), Text("TarvoEngine.Transform"), 0,
                                     0.0f, nullptr, false);
    qv::Ref<SerializedListener> off = Listener("Ping", ListenerArgumentMode::NoArgument, ListenerCallState::CallOff);
    qv::Ref<SerializedListener> always =
        Listener("Ping", ListenerArgumentMode::NoArgument, ListenerCallState::CallAlways);
    // A mode outside the values used elsewhere here; the listener must drop out without disturbing
    // the others.
    qv::Ref<SerializedListener> badMode = Listener("Ping", static_cast<ListenerArgumentMode>(9));
    Wire(event, {asInt, asFloat, say, objectForInt, wrongClass, off, always, badMode});
    event->Invoke();
    // Eight listeners are wired and five are heard. The object method with an integer argument,
    // the one switched off and the one with mode 9 are absent, so the single "ping" comes from
    // CallAlways.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"int 3", "float 2.500000", "say hi", "null", "ping"}));
}

TEST_F(ManagedEvents, OneArgumentEventsPassTheirValueAndCheckTheArgumentArray)
{
    qv::Ref<TarvoEvent1<int32_t>> event = qv::New<TarvoEvent1<int32_t>>();
    // EventDefined passes on the event's own value, so an int32_t event selects the integer
    // overload of SetValue.
    Wire(event, {Listener("SetValue", ListenerArgumentMode::EventDefined)});
    qv::Ref<EventAction1<int32_t>> runtime = qv::MakeDelegateFromLambda<EventAction1<int32_t>>(
        [](int32_t v) { g_Heard.push_back("runtime " + std::to_string(v)); });
    event->AddListener(runtime);
    // Invoked twice with different values to show that no argument is left over from the first
    // call.
    event->Invoke(5);
    event->Invoke(6);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"int 5", "runtime 5", "int 6", "runtime 6"}));

    // Built by hand around the same delegate, since only a direct call can supply an argument
    // array of the wrong shape.
    qv::Ref<ActionCall1<int32_t>> call = qv::New<ActionCall1<int32_t>>(runtime);
    EXPECT_EQ(
        ManagedExceptionText(qv::Catch([&] { call->Invoke(ObjectArray::New(0)); }).get()).find("ArgumentException"),
        0u);
    // A new array of one holds null, which cannot become an int32_t; the length is right, so the
    // error differs from the one above.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { call->Invoke(ObjectArray::New(1)); }).get())
                  .find("NullReferenceException"),
              0u);
    // Right length but wrong class: a string where an integer is expected gives ArgumentException
    // again.
    qv::Ref<ObjectArray> wrong = ObjectArray::New(1);
    (*wrong)[0] = Text("text");
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { call->Invoke(wrong); }).get()).find("ArgumentException"), 0u);

    // Two arguments, one a reference: the serialized listener with the event's own arguments, then
    // a runtime one.
    using Pair = TarvoEventOf<qv::Ref<System::String>, int32_t>;
    qv::Ref<Pair> pair = qv::New<Pair>();
    Wire(pair,
         {Listener("Pair", ListenerArgumentMode::EventDefined), Listener("Say", ListenerArgumentMode::EventDefined)});
    pair->AddListener(qv::MakeDelegateFromLambda<EventActionOf<qv::Ref<System::String>, int32_t>>(
        [](qv::Ref<System::String> s, int32_t v) { g_Heard.push_back("runtime " + s->ToUtf8() + std::to_string(v)); }));
    g_Heard.clear();
    pair->Invoke(Text("x"), 2);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"pair x2", "runtime x2"})) << "Say takes one argument: no entry";
}

TEST_F(ManagedEvents, StoredTypeNamesKeepOnlyTheTypeAndAssemblyAndNamesFindTheirTypes)
{
    struct Case
    {
        const char* stored;
        const char* kept;
    } cases[] = {
        {"NS.T, Asm, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", "NS.T, Asm"},
        {"NS.T, Asm, PublicKeyToken=null", "NS.T, Asm"},
        {"NS.T", "NS.T"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        qv::Ref<ListenerArguments> a = qv::New<ListenerArguments>();
        a->Set(nullptr, Text(c.stored), 0, 0.0f, nullptr, false);
        // The name is shortened in this step, so it has to run before the name is read back. The
        // first row is cut ahead of its version, the second ahead of its key token.
        a->OnBeforeSerialize();
        EXPECT_EQ(a->get_objectArgumentTypeName()->ToUtf8(), c.kept);
    }
    struct Lookup
    {
        const char* name;
        // Null marks a name that must not be found, either because the type is unknown or because
        // the text is no type name.
        const qv::TypeInfo* found;
    } lookups[] = {
        {"TarvoEngine.Light", &TarvoEngine::Light::s_Type},
        {"TarvoEngine.GameObject, TarvoEngine", &TarvoEngine::GameObject::s_Type},
        {"QueryTest.Mover, QueryTest", &QueryTest::Mover::s_Type},
        {"System.String", &System::String::s_Type},
        {"No.Such, QueryTest", nullptr},
        {"not a name", nullptr},
    };
    for (const Lookup& l : lookups)
    {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(qv::ClassFromTypeObject(TarvoEventBase::FindTypeForListener(Text(l.name))), l.found);
    }
}

TEST_F(ManagedEvents, ATargetDestroyedAfterTheEntriesWereBuiltIsSkippedAndOneDestroyedBeforeGetsNoEntry)
{
    qv::Ref<TarvoEvent> event = qv::New<TarvoEvent>();
    Wire(event, {Listener("Ping", ListenerArgumentMode::NoArgument)});
    event->Invoke();
    // Destroyed after the first Invoke has built the entry, so the entry now refers to a dead
    // target.
    DestroyObjectChecked(behaviour, true);
    event->Invoke();
    // Still one "ping": the second Invoke ran nothing and raised nothing.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"ping"}));
    // Wiring again makes the next Invoke rebuild, this time with the target already gone.
    Wire(event, {Listener("Ping", ListenerArgumentMode::NoArgument)});
    event->Invoke();
    EXPECT_EQ(event->Calls()->SerializedCount(), 0);
}
} // namespace ManagedEventTest
