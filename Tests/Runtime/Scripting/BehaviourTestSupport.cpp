/*
 * Gives the script-behaviour tests their managed classes, clock and frame loop. Script messages
 * and coroutine bodies append short strings to one shared log, which tests read back as text to
 * check what ran and in which order. The suite set-up registers the types under engine and script
 * assembly names, then builds the message table. Each test gets its own time and delayed-call
 * managers, driven by a clock that moves when a frame is stepped. Tear-down destroys what the test
 * made and expects no coroutine record to be left alive.
 */
#include "Tests/Runtime/Scripting/BehaviourTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/Coroutine.h"

#include <cstring>

namespace BehaviourTest
{
// Switches read by Recorder::Awake. SetUp turns them off again, so a test sets the ones it needs
// before it makes a behaviour.
bool g_ThrowInAwake = false;
bool g_DisableInAwake = false;
bool g_DestroyInAwake = false;
// The behaviour made last by MakeBehaviour; it lets Awake reach its native side. It does not own
// the object and is null until a test makes one.
GameBehaviour* g_Self = nullptr;
} // namespace BehaviourTest

// Engine classes the coroutine code dispatches on, as the engine assembly names them.
namespace BehaviourTestEngine
{
class WaitForSeconds : public System::Object
{
    QV_CLASS(WaitForSeconds, System::Object)
  public:
    WaitForSeconds() = default;
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds = 0.0f;
};
class WaitForFixedUpdate : public System::Object
{
    QV_CLASS(WaitForFixedUpdate, System::Object)
  public:
    WaitForFixedUpdate() = default;
};
class WaitForEndOfFrame : public System::Object
{
    QV_CLASS(WaitForEndOfFrame, System::Object)
  public:
    WaitForEndOfFrame() = default;
};
class Coroutine : public System::Object
{
    QV_CLASS(Coroutine, System::Object)
  public:
    // TearDown relies on finalization: the native record is released from Finalize, so a wrapper
    // that was not finalized would keep the live count above zero.
    static constexpr bool kHasFinalizer = true;
    Coroutine() = default;
    // The engine's finalizer releases the native record (an internal call in the engine assembly).
    void Finalize() override { ::Coroutine::CleanupCoroutine(reinterpret_cast<::Coroutine*>(m_Ptr)); }
    // Address of the native coroutine record held as an integer; Finalize casts it back to the
    // record type.
    intptr_t m_Ptr = 0;
};
class AsyncOperation : public System::Object
{
    QV_CLASS(AsyncOperation, System::Object)
  public:
    AsyncOperation() = default;
    intptr_t m_Ptr = 0;
};
class SetupCoroutine : public System::Object
{
    QV_CLASS(SetupCoroutine, System::Object)
  public:
    SetupCoroutine() = default;
    // The answer goes back through an address passed as an integer, which must point to a bool. If
    // MoveNext throws, nothing is written there.
    static void InvokeMoveNext(qv::Ref<System::Collections::IEnumerator> e, intptr_t result)
    {
        *reinterpret_cast<bool*>(result) = e->MoveNext();
    }
    static qv::Ref<System::Object> InvokeMember(qv::Ref<System::Object>, qv::Ref<System::String> name,
                                                qv::Ref<System::Object>)
    {
        // No lookup is tried: any member name ends in a MissingMethodException that carries that
        // name.
        qv::Raise(qv::New<System::MissingMethodException>(name));
    }
};
} // namespace BehaviourTestEngine

using namespace BehaviourTest;
using BehaviourTestEngine::SetupCoroutine;

QV_DEFINE_TYPE(BehaviourTestEngine::WaitForSeconds, "TarvoEngine", "WaitForSeconds")
{
    // Registered by name as well as by address, so the wait time can be found as a field called
    // "seconds".
    t.Field("seconds", &WaitForSeconds::seconds);
}
QV_DEFINE_TYPE(BehaviourTestEngine::WaitForFixedUpdate, "TarvoEngine", "WaitForFixedUpdate") {}
QV_DEFINE_TYPE(BehaviourTestEngine::WaitForEndOfFrame, "TarvoEngine", "WaitForEndOfFrame") {}
QV_DEFINE_TYPE(BehaviourTestEngine::Coroutine, "TarvoEngine", "Coroutine")
{
    t.Field("m_Ptr", &Coroutine::m_Ptr);
}
QV_DEFINE_TYPE(BehaviourTestEngine::AsyncOperation, "TarvoEngine", "AsyncOperation")
{
    t.Field("m_Ptr", &AsyncOperation::m_Ptr);
}
QV_DEFINE_TYPE(BehaviourTestEngine::SetupCoroutine, "TarvoEngine", "SetupCoroutine")
{
    t.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext");
    t.Method<&SetupCoroutine::InvokeMember>("InvokeMember");
}
// The registered name differs from the C++ one: the runtime knows this base class as
// GameBehaviour, which makes Recorder, UpdateOnly and Runner subclasses of the engine's script
// class.
QV_DEFINE_TYPE(BehaviourTest::ScriptBase, "TarvoEngine", "GameBehaviour") {}
QV_DEFINE_TYPE(BehaviourTest::Recorder, "BehaviourTest", "Recorder")
{
    // The lifecycle messages are registered as private methods, as scripts usually declare them;
    // the ones from TakeInt on carry no such attribute.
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
    t.Method<&Recorder::TakeString>("TakeString");
    t.Method<&Recorder::TakeObject>("TakeObject");
    t.Method<&Recorder::TwoArgs>("TwoArgs");
    t.Method<&Recorder::NoArgs>("NoArgs");
    t.Method<&Recorder::Hit>("Hit");
}
QV_DEFINE_TYPE(BehaviourTest::UpdateOnly, "BehaviourTest", "UpdateOnly")
{
    t.Field("updates", &UpdateOnly::updates);
    t.Method<&UpdateOnly::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(BehaviourTest::Runner, "BehaviourTest", "Runner")
{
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
}

namespace BehaviourTest
{
// The log is built on first use and shared by all script classes here. SetUp clears it, so entries
// do not carry over between tests.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Joins the log with single spaces, adding one only once some text is there. For example, Awake,
// FixedUpdate, Start gives "Awake Start". Entries may hold spaces themselves, so the text does not
// show where one ends.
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
    // Logged before any switch acts, so "Awake" shows up even when the next step throws. A throw
    // also skips the disable and destroy steps below.
    Calls().push_back("Awake");
    if (g_ThrowInAwake)
        qv::ThrowInvalidOperation("awake failed");
    if (g_DisableInAwake && g_Self != nullptr)
        g_Self->SetEnabled(false);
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
    // The type goes in front of the value, so the log shows which overload of argument reached the
    // script: 7 gives "int:7".
    Calls().push_back("int:" + std::to_string(v));
}
void Recorder::TakeFloat(float v)
{
    // std::to_string prints six decimals, so 1.5 is logged as "float:1.500000"; expected texts
    // have to match that form.
    Calls().push_back("float:" + std::to_string(v));
}
void Recorder::TakeDouble(double v)
{
    Calls().push_back("double:" + std::to_string(v));
}
void Recorder::TakeString(qv::Ref<System::String> s)
{
    // Logs the length, not the text: "abc" gives "string:3". The string must not be null, as its
    // length is read directly.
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
    // The cast drops the fraction, so 2.9 is logged as "Hit:2".
    Calls().push_back("Hit:" + std::to_string(static_cast<int>(v)));
}

// Takes one step more than n: Frames(2) logs frame0 and frame1 on two steps and "frames done" on
// the third. With n zero or negative the loop is skipped and the first step finishes it.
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
    co_yield qv::New<BehaviourTestEngine::WaitForSeconds>(s);
    Calls().push_back("after wait");
}
qv::Ref<System::Collections::IEnumerator> Runner::Fixed()
{
    co_yield qv::New<BehaviourTestEngine::WaitForFixedUpdate>();
    Calls().push_back("after fixed");
}
qv::Ref<System::Collections::IEnumerator> Runner::EndOfFrame()
{
    co_yield qv::New<BehaviourTestEngine::WaitForEndOfFrame>();
    Calls().push_back("after end of frame");
}
qv::Ref<System::Collections::IEnumerator> Runner::Inner()
{
    Calls().push_back("inner 1");
    co_yield nullptr;
    Calls().push_back("inner 2");
}
// Yields the enumerator of Inner instead of running it in place. The position of "outer 2" against
// "inner 2" in the log shows whether the outer coroutine waited for the inner one.
qv::Ref<System::Collections::IEnumerator> Runner::Outer()
{
    Calls().push_back("outer 1");
    co_yield Inner();
    Calls().push_back("outer 2");
}
qv::Ref<System::Collections::IEnumerator> Runner::Throwing()
{
    Calls().push_back("throwing");
    qv::ThrowInvalidOperation("first step");
    // Not reached, but its presence makes the function a coroutine, so the exception belongs to
    // stepping the enumerator and not to an ordinary call.
    co_yield nullptr;
}
qv::Ref<System::Collections::IEnumerator> Runner::OuterOfFailing()
{
    Calls().push_back("outer of failing");
    co_yield Throwing();
    // A marker that must not turn up in the log: seeing it means the outer coroutine was resumed
    // after its inner one failed.
    Calls().push_back("never");
}
qv::Ref<System::Collections::IEnumerator> Runner::Immediate()
{
    Calls().push_back("immediate");
    // Makes this a coroutine that ends without yielding, which covers the case of a first step
    // that is also the last.
    co_return;
}
qv::Ref<System::Collections::IEnumerator> Runner::WaitOperation(intptr_t operation)
{
    qv::Ref<BehaviourTestEngine::AsyncOperation> op = qv::New<BehaviourTestEngine::AsyncOperation>();
    // Set before the yield, so the object already carries the native operation when the stepping
    // code looks at it.
    op->m_Ptr = operation;
    co_yield op;
    Calls().push_back("operation done");
}
qv::Ref<System::Collections::IEnumerator> Runner::Start()
{
    co_return;
}

// ---------------------------------------------------------------------------------------------

namespace
{
// Seconds shown by the fake clock. NextFrame adds to it and SetUp puts it back to 10.0, so timing
// does not depend on how fast the test runs.
double g_Now = 10.0;
double FakeClock()
{
    return g_Now;
}

// Connects native objects to their managed wrappers through the scripting GC handles. Handles are
// 32-bit numbers stored in a pointer-sized integer, so each method converts on the way in or out.
class HandleHooks : public ObjectScriptingHooks
{
  public:
    uintptr_t AcquireStrongHandle(void* managed) override
    {
        // Going through uint32_t keeps the upper half zero on 64-bit builds: a handle of -1
        // becomes 0xFFFFFFFF, not a sign-extended value, and the cast back to int32_t restores it.
        return static_cast<uint32_t>(
            ScriptingGCHandleNew(static_cast<ScriptingObjectPtr>(managed), kScriptingGCHandleStrong));
    }
    void ReleaseHandle(uintptr_t handle) override { ScriptingGCHandleFree(static_cast<int32_t>(handle)); }
    void* GetHandleTarget(uintptr_t handle) override
    {
        return ScriptingGCHandleGetTarget(static_cast<int32_t>(handle));
    }
    void SetCachedNativePointer(void* managed, Object* native) override
    {
        // Copies the pointer itself, not the object, into the wrapper at byte 16. That offset must
        // agree with where the managed class keeps its native pointer.
        std::memcpy(static_cast<char*>(managed) + 16, &native, sizeof native);
    }
};
} // namespace

void BehaviourFixture::SetUpTestSuite()
{
    // Google Test calls this for each suite built on the fixture, while types and callbacks are to
    // be registered once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The runtime may already be running from other tests in the same process, so it is started
    // only when there is no root domain. A failed assert returns from here at once.
    if (GetScriptingRootDomain() == nullptr)
    {
        const char* argv[] = {"tests"};
        ASSERT_TRUE(ScriptingBackendStart(1, argv, "/tmp/config", "/tmp/data", "QORVEX Root Domain"));
    }
    qv::Assembly* engine = qv::GetOrCreateAssembly("TarvoEngine.dll");
    for (qv::TypeInfo* t :
         {&BehaviourTestEngine::WaitForSeconds::s_Type, &BehaviourTestEngine::WaitForFixedUpdate::s_Type,
          &BehaviourTestEngine::WaitForEndOfFrame::s_Type, &BehaviourTestEngine::Coroutine::s_Type,
          &BehaviourTestEngine::AsyncOperation::s_Type, &BehaviourTestEngine::SetupCoroutine::s_Type,
          &ScriptBase::s_Type})
        qv::RegisterType(engine, *t);
    qv::Assembly* scripts = qv::GetOrCreateAssembly("BehaviourTest.dll");
    for (qv::TypeInfo* t : {&Recorder::s_Type, &UpdateOnly::s_Type, &Runner::s_Type})
        qv::RegisterType(scripts, *t);
    // The class's implementation over its entry in the native list, as the scripting class list
    // installs it at start-up.
    RegisterClass_GameBehaviour();
    AssignRuntimeTypeIndices(*GetTypeRegistry());
    // Installed after the class has its implementation and type index, and before the message
    // table is built from the registered classes.
    GetMessageHandler().SetScriptCallbacks(TypeOf<GameBehaviour>(), &GameBehaviour::CallMessage,
                                           &GameBehaviour::CanHandleMessage);
    GetMessageHandler().Build();
}

void BehaviourFixture::SetUp()
{
    Calls().clear();
    g_ThrowInAwake = g_DisableInAwake = g_DestroyInAwake = false;
    g_Self = nullptr;
    // The hooks go in before the managers and game objects are produced, and TearDown takes them
    // out after those are destroyed.
    hooks = new HandleHooks();
    scopedHooks = new ScopedObjectScriptingHooks(hooks);
    g_Now = 10.0;
    time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The clock is replaced before the reset, so the reset already works from the fake time of
    // 10.0.
    time->SetPlatformClock(&FakeClock);
    time->ResetTime(true);
    SetManagerByIndex(kTimeManager, time);
    calls = static_cast<DelayedCallManager*>(
        Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerByIndex(kDelayedCallManager, calls);
    // Two updates of zero length: the manager has passed its first frames when the test body
    // starts, yet the clock still reads 10.0.
    NextFrame(0.0);
    NextFrame(0.0);
}

void BehaviourFixture::TearDown()
{
    // Game objects go first, while the managers and hooks that their destruction may use are still
    // in place.
    for (int32_t id : objects)
        DestroyGameObjectTree(static_cast<GameObject*>(InstanceIDToObjectNoLoad(id)));
    objects.clear();
    DestroySingleObject(calls);
    DestroySingleObject(time);
    // The scoped object was given the hooks pointer, so it is deleted before the hooks themselves.
    delete scopedHooks;
    delete hooks;
    // Records held by managed wrappers are released by finalizers, so collection and finalizing
    // are repeated, at most three times, until none is left. The limit keeps a leaked record from
    // looping here; the check below reports it.
    for (int i = 0; i < 3 && GetLiveCoroutineRecordCount() != 0; ++i)
    {
        CollectScriptingGarbage();
        qv::Heap::InvokeFinalizers();
    }
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0u);
}

void BehaviourFixture::NextFrame(double seconds)
{
    // The clock moves before the update, so the manager sees the new time in this same frame.
    g_Now += seconds;
    time->Update();
}

void BehaviourFixture::RunFrame(double seconds)
{
    NextFrame(seconds);
    calls->Update(kDelayedCallFrameStart);
    // Runs zero or more times, depending on how much time the frame added. In each fixed step the
    // delayed calls come before FixedUpdate.
    while (time->AdvanceFixedStep())
    {
        calls->Update(kDelayedCallFixedStep);
        GetFixedBehaviourManager().Update();
    }
    GetBehaviourManager().Update();
    // Next-frame waits are served here in the same pass as the timed ones, after Update and before
    // LateUpdate, so a resumed coroutine logs between those two.
    calls->Update(kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame);
    GetLateBehaviourManager().Update();
    calls->Update(kDelayedCallEndOfFrame);
}

GameBehaviour* BehaviourFixture::MakeBehaviour(const qv::TypeInfo& klass, bool active, const char* name)
{
    GameObject* go = MakeGameObject(name, active);
    // The id is kept for TearDown, which destroys the game object together with the behaviour on
    // it.
    objects.push_back(go->GetInstanceID());
    auto* b =
        static_cast<GameBehaviour*>(Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentInternal(b);
    // Must come before the script instance is made and loaded, since Awake can run from there and
    // reads this pointer.
    g_Self = b;
    b->CreateScriptInstanceOfClass(&klass);
    b->OnAfterLoad(0);
    return b;
}
} // namespace BehaviourTest
