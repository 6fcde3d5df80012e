/*
 * Runs script-behaviour tests inside a full scripting world, created once per process from the
 * call tables and assembly list given here. Test scripts write to a shared log or call back into
 * functions the test supplies, which lets a test act in the middle of an update, a message or a
 * coroutine step. The fixture swaps in its own time and delayed-call managers on a fake clock,
 * steps frames by hand, and puts the previous managers back afterwards. Tear-down also expects all
 * coroutine records to be gone.
 */
#include "Tests/Runtime/Scripting/Behaviours/BehaviourTestSupport.h"

#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Runtime/Scripting/ScriptingTestWorld.h"

#include <array>
#include <cstring>

namespace BehaviourTest
{
// Both switches are read by Recorder::Awake and cleared by SetUp, so they must be set after SetUp
// and before the behaviour is made.
bool g_ThrowInAwake = false;
bool g_DestroyInAwake = false;
// Non-owning pointer to the latest behaviour from MakeBehaviour, used by Awake to detach and
// destroy itself.
GameBehaviour* g_Self = nullptr;
// Test-supplied actions, run from inside script code; an empty one is skipped. They may capture
// locals of a test, so the fixture clears them both before and after each test.
std::function<void(UpdateActor*)> g_OnActorUpdate;
std::function<void(UpdateActor*)> g_OnActorMessage;
std::function<void(Runner*)> g_OnInnerStep;

GameBehaviour* NativeOf(TarvoEngine::GameBehaviour* instance)
{
    // Follows the pointer cached in the managed instance back to its native side. The cast is
    // unchecked, so the instance must belong to a GameBehaviour.
    return static_cast<GameBehaviour*>(GetCachedNativePointer(instance));
}
} // namespace BehaviourTest

using namespace BehaviourTest;

QV_DEFINE_TYPE(BehaviourTest::Recorder, "BehaviourTest", "Recorder")
{
    // Messages the engine sends are registered as private, while the methods meant to be called by
    // name with arguments have no attribute.
    t.Method<&Recorder::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&Recorder::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&Recorder::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Recorder::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&Recorder::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&Recorder::FixedUpdate>("FixedUpdate", qv::kMethodAttrPrivate);
    t.Method<&Recorder::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&Recorder::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&Recorder::TakeInt>("TakeInt");
    t.Method<&Recorder::TakeFloat>("TakeFloat");
    t.Method<&Recorder::TakeDouble>("TakeDouble");
    t.Method<&Recorder::TakeLong>("TakeLong");
    t.Method<&Recorder::TakeString>("TakeString");
    t.Method<&Recorder::TakeObject>("TakeObject");
    t.Method<&Recorder::TwoArgs>("TwoArgs");
    t.Method<&Recorder::NoArgs>("NoArgs");
    t.Method<&Recorder::Hit>("Hit");
    t.Method<&Recorder::OnApplicationPause>("OnApplicationPause", qv::kMethodAttrPrivate);
    t.Method<&Recorder::OnBecameVisible>("OnBecameVisible", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(BehaviourTest::UpdateOnly, "BehaviourTest", "UpdateOnly")
{
    t.Field("updates", &UpdateOnly::updates);
    t.Method<&UpdateOnly::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&UpdateOnly::OneRecorderPerGameObject>("OneRecorderPerGameObject");
}
QV_DEFINE_TYPE(BehaviourTest::UpdateActor, "BehaviourTest", "UpdateActor")
{
    t.Field("tag", &UpdateActor::tag);
    t.Method<&UpdateActor::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&UpdateActor::Act>("Act");
    t.Method<&UpdateActor::OnBecameVisible>("OnBecameVisible", qv::kMethodAttrPrivate);
    t.Method<&UpdateActor::OnApplicationPause>("OnApplicationPause", qv::kMethodAttrPrivate);
    t.Method<&UpdateActor::OnTransformParentChanged>("OnTransformParentChanged", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(BehaviourTest::BoundInConstructor, "BehaviourTest", "BoundInConstructor")
{
    t.Field("boundInConstructor", &BoundInConstructor::boundInConstructor);
}
// Registered with no fields or methods of their own, so reflection finds just the type here.
QV_DEFINE_TYPE(BehaviourTest::Holder, "BehaviourTest", "Holder") {}
QV_DEFINE_TYPE(BehaviourTest::Linker, "BehaviourTest", "Linker") {}
QV_DEFINE_TYPE(BehaviourTest::Wiring, "BehaviourTest", "Wiring") {}
QV_DEFINE_TYPE(BehaviourTest::Runner, "BehaviourTest", "Runner")
{
    t.Field("ticks", &Runner::ticks);
    t.Method<&Runner::Frames>("Frames");
    t.Method<&Runner::Seconds>("Seconds");
    t.Method<&Runner::Fixed>("Fixed");
    t.Method<&Runner::EndOfFrame>("EndOfFrame");
    t.Method<&Runner::Outer>("Outer");
    t.Method<&Runner::Inner>("Inner");
    t.Method<&Runner::Immediate>("Immediate");
    t.Method<&Runner::Throwing>("Throwing");
    t.Method<&Runner::OuterOfFailing>("OuterOfFailing");
    t.Method<&Runner::WaitOperation>("WaitOperation");
    t.Method<&Runner::WaitFor>("WaitFor");
    t.Method<&Runner::YieldNullOnce>("YieldNullOnce");
    t.Method<&Runner::OuterOfActing>("OuterOfActing");
    t.Method<&Runner::InnerActing>("InnerActing");
    t.Method<&Runner::Tick>("Tick");
    t.Method<&Runner::WaitOn>("WaitOn");
    t.Method<&Runner::WaitRealtime>("WaitRealtime");
    t.Method<&Runner::Greet>("Greet");
    t.Method<&Runner::GreetWith>("GreetWith");
}
QV_DEFINE_TYPE(BehaviourTest::Gate, "BehaviourTest", "Gate") {}

namespace BehaviourTest
{
// A function-local static, so the log exists from the first call on, whichever script writes
// first.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::string CallsText()
{
    std::string s;
    for (const std::string& c : Calls())
        if (c != "FixedUpdate")
            s += (s.empty() ? "" : " ") + c;
    return s;
}

void Recorder::Awake()
{
    // Comes first so that the log shows the call even if the switch below throws, which also
    // leaves the destroy step undone.
    Calls().push_back("Awake");
    if (g_ThrowInAwake)
        qv::ThrowInvalidOperation("awake failed");
    // Destroy(this) from a script: the wrapper lets go at once, the native object goes later.
    if (g_DestroyInAwake && g_Self != nullptr)
    {
        g_Self->SetManagedWrapper(nullptr);
        DestroyObjectDelayed(g_Self, 0.0f);
    }
}
void Recorder::OnEnable()
{
    Calls().push_back("OnEnable");
}
void Recorder::Start()
{
    Calls().push_back("Start");
}
void Recorder::Update()
{
    Calls().push_back("Update");
}
// What an update does is decided by the test: the callback receives this actor and may change the
// world while the behaviour manager is still going through its update.
void UpdateActor::Update()
{
    if (g_OnActorUpdate)
        g_OnActorUpdate(this);
}
// Common end point of the actor's messages. The callback gets the actor alone, so it cannot tell
// which message led here.
void UpdateActor::Act()
{
    if (g_OnActorMessage)
        g_OnActorMessage(this);
}
void UpdateActor::OnBecameVisible()
{
    Act();
}
// The pause flag is dropped; pausing and resuming both end in the same callback.
void UpdateActor::OnApplicationPause(bool)
{
    Act();
}
void UpdateActor::OnTransformParentChanged()
{
    Act();
}
void Recorder::LateUpdate()
{
    Calls().push_back("LateUpdate");
}
void Recorder::FixedUpdate()
{
    Calls().push_back("FixedUpdate");
}
void Recorder::OnDisable()
{
    Calls().push_back("OnDisable");
}
void Recorder::OnDestroy()
{
    Calls().push_back("OnDestroy");
}
void Recorder::TakeInt(int32_t v)
{
    Calls().push_back("int:" + std::to_string(v));
}
void Recorder::TakeFloat(float v)
{
    // Printed with six decimals: 0.25 gives "float:0.250000".
    Calls().push_back("float:" + std::to_string(v));
}
void Recorder::TakeDouble(double v)
{
    Calls().push_back("double:" + std::to_string(v));
}
void Recorder::TakeLong(int64_t v)
{
    // Keeps the full 64-bit value, so 5000000000 is logged as "long:5000000000", which an int
    // argument could not hold.
    Calls().push_back("long:" + std::to_string(v));
}
void Recorder::TakeString(qv::Ref<System::String> s)
{
    // Reads the length without a null check, so callers pass a real string; TakeObject below is
    // the one that takes null.
    Calls().push_back("string:" + std::to_string(s->Length()));
}
void Recorder::TakeObject(qv::Ref<System::Object> o)
{
    Calls().push_back(o.IsNull() ? "object:null" : "object");
}
void Recorder::TwoArgs(int32_t, int32_t)
{
    Calls().push_back("TwoArgs");
}
void Recorder::NoArgs()
{
    Calls().push_back("NoArgs");
}
void Recorder::Hit(float v)
{
    // Truncates toward zero: both 3.0 and 3.7 are logged as "Hit:3".
    Calls().push_back("Hit:" + std::to_string(static_cast<int>(v)));
}

// Answers with Recorder's own type object for a class below Recorder, not with the class asked
// about, so different subclasses share one limit. A type without a class, or one outside that
// family, gives null.
qv::Ref<System::Type> UpdateOnly::OneRecorderPerGameObject(qv::Ref<System::Type> type)
{
    const qv::TypeInfo* klass = qv::ClassFromTypeObject(type);
    return klass != nullptr && klass->IsSubclassOf(&Recorder::s_Type) ? qv::GetTypeObject(&Recorder::s_Type) : nullptr;
}

void Recorder::OnApplicationPause(bool paused)
{
    Calls().push_back(paused ? "paused" : "resumed");
}
void Recorder::OnBecameVisible()
{
    Calls().push_back("visible");
}

// Each pass logs and then yields, so Frames(3) needs a fourth step to log "frames done". A count
// of zero or less logs just that entry.
qv::Ref<System::Collections::IEnumerator> Runner::Frames(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        Calls().push_back("frame" + std::to_string(i));
        co_yield nullptr;
    }
    Calls().push_back("frames done");
}
qv::Ref<System::Collections::IEnumerator> Runner::Seconds(float s)
{
    Calls().push_back("before wait");
    co_yield qv::New<TarvoEngine::WaitForSeconds>(s);
    Calls().push_back("after wait");
}
qv::Ref<System::Collections::IEnumerator> Runner::Fixed()
{
    co_yield qv::New<TarvoEngine::WaitForFixedUpdate>();
    Calls().push_back("after fixed");
}
qv::Ref<System::Collections::IEnumerator> Runner::EndOfFrame()
{
    co_yield qv::New<TarvoEngine::WaitForEndOfFrame>();
    Calls().push_back("after end of frame");
}
qv::Ref<System::Collections::IEnumerator> Runner::Inner()
{
    Calls().push_back("inner 1");
    co_yield nullptr;
    Calls().push_back("inner 2");
}
qv::Ref<System::Collections::IEnumerator> Runner::Outer()
{
    // Logged before the inner enumerator is yielded; "outer 2" follows when this coroutine is
    // resumed, so the log shows how the two are interleaved.
    Calls().push_back("outer 1");
    co_yield Inner();
    Calls().push_back("outer 2");
}
qv::Ref<System::Collections::IEnumerator> Runner::Throwing()
{
    Calls().push_back("throwing");
    // Fails before anything is yielded. The yield after it is not reached, but it is what makes
    // this function a coroutine.
    qv::ThrowInvalidOperation("first step");
    co_yield nullptr;
}
qv::Ref<System::Collections::IEnumerator> Runner::OuterOfFailing()
{
    Calls().push_back("outer of failing");
    co_yield Throwing();
    // Stays out of the log as long as a failing inner coroutine does not resume its outer one.
    Calls().push_back("never");
}
qv::Ref<System::Collections::IEnumerator> Runner::Immediate()
{
    Calls().push_back("immediate");
    co_return;
}
qv::Ref<System::Collections::IEnumerator> Runner::WaitOperation(intptr_t operation)
{
    qv::Ref<TarvoEngine::AsyncOperation> op = qv::New<TarvoEngine::AsyncOperation>();
    // Writes the address straight into the managed object at byte 16 before the yield, so the
    // operation is in place when the yielded object is examined. The offset must match the layout
    // of AsyncOperation.
    std::memcpy(reinterpret_cast<char*>(op.get()) + 16, &operation, sizeof operation);
    co_yield op;
    // The test owns the operation: the managed object must not give a reference back when finalized.
    op->SetNativeOperation(0);
    Calls().push_back("operation done");
}
// Waits on a coroutine that was started elsewhere, unlike Outer, which yields a fresh enumerator.
qv::Ref<System::Collections::IEnumerator> Runner::WaitFor(qv::Ref<TarvoEngine::Coroutine> other)
{
    Calls().push_back("waiting");
    co_yield other;
    Calls().push_back("waited");
}
// Leaves no trace in the log, for tests that need a coroutine which lives for one yield and then
// ends.
qv::Ref<System::Collections::IEnumerator> Runner::YieldNullOnce()
{
    co_yield nullptr;
}
// With InnerActing it lets a test step in while one coroutine is nested in another. The entries
// "outer" and "outer resumed" show whether the outer part survived what the callback did.
qv::Ref<System::Collections::IEnumerator> Runner::OuterOfActing()
{
    Calls().push_back("outer");
    co_yield InnerActing();
    Calls().push_back("outer resumed");
}
qv::Ref<System::Collections::IEnumerator> Runner::InnerActing()
{
    Calls().push_back("inner");
    // Runs after "inner" is logged but before the first yield, so the callback acts while this
    // step is still executing.
    if (g_OnInnerStep)
        g_OnInnerStep(this);
    co_yield nullptr;
    Calls().push_back("inner resumed");
}
// The label tells several waiting coroutines apart in one log: label "a" gives "a waits" and later
// "a resumed". The label must not be null, as it is read directly.
qv::Ref<System::Collections::IEnumerator> Runner::WaitOn(qv::Ref<System::Object> wait, qv::Ref<System::String> label)
{
    Calls().push_back(label->ToUtf8() + " waits");
    co_yield wait;
    Calls().push_back(label->ToUtf8() + " resumed");
}
qv::Ref<System::Collections::IEnumerator> Runner::WaitRealtime(float seconds, qv::Ref<System::String> label)
{
    // Not a coroutine itself: the wait object is made when this is called, not on the first step,
    // and the enumerator handed back is that of WaitOn.
    return WaitOn(qv::New<TarvoEngine::WaitForRealtimeSeconds>(seconds), label);
}
void Runner::Tick()
{
    // Counts in a field instead of logging, so repeated calls do not fill the log.
    ++ticks;
}

// ---------------------------------------------------------------------------------------------

namespace
{
// Time in seconds as the managers see it; it stands still unless the fixture moves it.
double g_Now = 10.0;
double FakeClock()
{
    return g_Now;
}

// Start-up reaches this through the assembly list below, so a new test script class has to be
// added here to be known to the runtime.
qv::Assembly* RegisterBehaviourTestAssembly()
{
    qv::Assembly* scripts = qv::GetOrCreateAssembly("BehaviourTest.dll");
    for (qv::TypeInfo* t : {&Recorder::s_Type, &UpdateOnly::s_Type, &UpdateActor::s_Type, &BoundInConstructor::s_Type,
                            &Runner::s_Type, &Holder::s_Type, &Gate::s_Type, &Linker::s_Type, &Wiring::s_Type})
        qv::RegisterType(scripts, *t);
    return scripts;
}

// Native implementations for the engine classes these tests use, each paired with a class name.
// The array size is written out, so it changes along with the entries.
const std::array<InternalCallTable, 4> kBehaviourCallTables = {{
    {"GameBehaviour", &GameBehaviourInternalCalls},
    {"Coroutine", &CoroutineInternalCalls},
    {"Behaviour", &BehaviourInternalCalls},
    {"Time", &TimeInternalCalls},
}};
// Ordered from the base up: engine types build on the class library, and the test scripts build on
// both.
const std::array<ManagedAssemblyEntry, 3> kBehaviourAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"BehaviourTest.dll", &RegisterBehaviourTestAssembly},
}};
// Holds plain pointers into the two arrays above, which is why they are static constants that live
// as long as the process.
const EngineRegistrationLists kBehaviourLists = {nullptr,
                                                 0,
                                                 kBehaviourCallTables.data(),
                                                 kBehaviourCallTables.size(),
                                                 kBehaviourAssemblies.data(),
                                                 kBehaviourAssemblies.size()};

// Brings up the world in a fixed order: asset classes first, then the runtime with its assemblies,
// then the behaviour class, and the message table last.
bool CreateBehaviourWorld()
{
    RegisterScriptAssetClasses();
    ScriptingTest::StartScriptingWorld(kBehaviourLists, "tarvo_behaviour_tests",
                                       {"TarvoEngine.dll", "BehaviourTest.dll"});
    // The start-up ran the class init callbacks before this class had its implementation.
    InitializeGameBehaviourClass();
    // Built after the behaviour class is initialized, so the table takes in that class's message
    // handling.
    GetMessageHandler().Build();
    // The value has no meaning of its own; it lets the caller run this as the initializer of a
    // static.
    return true;
}
} // namespace

void EnsureBehaviourWorld()
{
    // A static initializer runs once even with many callers, so later tests reuse the same world.
    static const bool created = CreateBehaviourWorld();
    (void)created;
}

void CollectCoroutineRecords()
{
    // One collection may not release every record, so up to four rounds are made, stopping early
    // at zero. The limit means a leaked record ends in a failed check and not in an endless loop.
    for (int i = 0; i < 4 && GetLiveCoroutineRecordCount() != 0; ++i)
    {
        CollectScriptingGarbage();
        RunPendingScriptingFinalizers();
    }
}

void BehaviourFixture::SetUp()
{
    EnsureBehaviourWorld();
    Calls().clear();
    g_ThrowInAwake = g_DestroyInAwake = false;
    g_Self = nullptr;
    g_OnActorUpdate = nullptr;
    g_OnActorMessage = nullptr;
    g_OnInnerStep = nullptr;
    g_Now = 10.0;
    // The world is shared between tests, so the managers found in these slots are remembered here
    // for TearDown to put back.
    previousTime = GetManagerByIndex(kTimeManager);
    previousCalls = GetManagerByIndex(kDelayedCallManager);
    time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Set before the reset so that the reset does not read real time.
    time->SetPlatformClock(&FakeClock);
    time->ResetTime(true);
    SetManagerByIndex(kTimeManager, time);
    calls = static_cast<DelayedCallManager*>(
        Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerByIndex(kDelayedCallManager, calls);
    // Steps past the first two frames without moving the clock, so a test begins at 10.0 with the
    // manager already updated.
    NextFrame(0.0);
    NextFrame(0.0);
}

void BehaviourFixture::TearDown()
{
    // Cleared before any object is destroyed, so scripts that run during destruction cannot call
    // into a test body that has ended.
    g_OnActorUpdate = nullptr;
    g_OnActorMessage = nullptr;
    g_OnInnerStep = nullptr;
    for (int32_t id : objects)
        if (auto* go = static_cast<GameObject*>(InstanceIDToObjectNoLoad(id)))
            DestroyGameObjectTree(go);
    objects.clear();
    // The fixture's managers outlive the game objects but go before their slots are handed back to
    // the previous ones.
    DestroySingleObject(calls);
    DestroySingleObject(time);
    SetManagerByIndex(kDelayedCallManager, previousCalls);
    SetManagerByIndex(kTimeManager, previousTime);
    // Runs after the objects and managers are gone, since either could still be keeping a
    // coroutine alive.
    CollectCoroutineRecords();
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0u);
}

// Moves the clock without updating the manager, as if time passed within a frame. From 10.0,
// AdvanceClock(1.0) and then NextFrame(0.02) make the manager update at 11.02.
void BehaviourFixture::AdvanceClock(double seconds)
{
    g_Now += seconds;
}

void BehaviourFixture::NextFrame(double seconds)
{
    g_Now += seconds;
    time->Update();
}

void BehaviourFixture::RunFrame(double seconds)
{
    NextFrame(seconds);
    calls->Update(kDelayedCallFrameStart);
    // A short frame may bring no fixed step and a long one several; each first resumes fixed-step
    // waits and then runs FixedUpdate.
    while (time->AdvanceFixedStep())
    {
        calls->Update(kDelayedCallFixedStep);
        GetFixedBehaviourManager().Update();
    }
    GetBehaviourManager().Update();
    // Both kinds are handled in one pass between Update and LateUpdate; end-of-frame waits stay
    // until the last call.
    calls->Update(kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame);
    GetLateBehaviourManager().Update();
    calls->Update(kDelayedCallEndOfFrame);
}

GameBehaviour* BehaviourFixture::MakeBehaviour(const qv::TypeInfo& klass, bool active, const char* name)
{
    GameObject* go = MakeGameObject(name, active);
    objects.push_back(go->GetInstanceID());
    auto* b =
        static_cast<GameBehaviour*>(Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // A non-fatal check, because a fatal Google Test assertion cannot be used in a function that
    // returns a value. The caller gets null in that case.
    EXPECT_NE(b, nullptr) << "GameBehaviour has no factory";
    if (b == nullptr)
        return nullptr;
    go->AddComponentInternal(b);
    // Set ahead of the next two calls, as the script's Awake may run within them and needs the
    // pointer.
    g_Self = b;
    b->CreateScriptInstanceOfClass(&klass);
    b->OnAfterLoad(0);
    return b;
}
} // namespace BehaviourTest
