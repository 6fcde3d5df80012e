#pragma once
// Managed script classes of the test assembly ("BehaviourTest.dll"), the scripting world they run
// in, and a fixture with per-test time and delayed-call managers.
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace BehaviourTest
{
extern bool g_ThrowInAwake;
extern bool g_DestroyInAwake;
extern GameBehaviour* g_Self;

// What the scripts did, in order; the text leaves out FixedUpdate (its count follows the clock).
std::vector<std::string>& Calls();
std::string CallsText();

// Records its lifecycle; switches change what its messages do.
class Recorder : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Recorder, TarvoEngine::GameBehaviour)
  public:
    Recorder() = default;
    void Awake();
    void OnEnable();
    void Start();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnDisable();
    void OnDestroy();
    void TakeInt(int32_t v);
    void TakeFloat(float v);
    void TakeDouble(double v);
    void TakeLong(int64_t v);
    void TakeString(qv::Ref<System::String> s);
    void TakeObject(qv::Ref<System::Object> o);
    void TwoArgs(int32_t a, int32_t b);
    void NoArgs();
    void Hit(float v);
    void OnApplicationPause(bool paused);
    void OnBecameVisible();
};

class UpdateOnly : public TarvoEngine::GameBehaviour
{
    QV_CLASS(UpdateOnly, TarvoEngine::GameBehaviour)
  public:
    UpdateOnly() = default;
    // Stands in for the attribute helper: Recorder and its subclasses allow one per game object.
    static qv::Ref<System::Type> OneRecorderPerGameObject(qv::Ref<System::Type> type);
    void Update() { ++updates; }
    int32_t updates = 0;
};

// Runs the test's action for it on Update (count, throw, destroy a behaviour, ...).
class UpdateActor : public TarvoEngine::GameBehaviour
{
    QV_CLASS(UpdateActor, TarvoEngine::GameBehaviour)
  public:
    UpdateActor() = default;
    void Update();
    // Reached by messages: each runs g_OnActorMessage.
    void Act();
    void OnBecameVisible();
    void OnApplicationPause(bool paused);
    void OnTransformParentChanged();
    int32_t tag = 0;
};
// Set by a test, cleared by the fixture.
extern std::function<void(UpdateActor*)> g_OnActorUpdate;
extern std::function<void(UpdateActor*)> g_OnActorMessage;
// The native behaviour of a script instance.
GameBehaviour* NativeOf(TarvoEngine::GameBehaviour* instance);

// Its constructor notes whether the instance was already bound to its native behaviour.
class BoundInConstructor : public TarvoEngine::GameBehaviour
{
    QV_CLASS(BoundInConstructor, TarvoEngine::GameBehaviour)
  public:
    BoundInConstructor() : boundInConstructor(IsNativeObjectAlive()) {}
    bool boundInConstructor = false;
};

// Coroutines of every wait kind, and the managed API used from a script.
class Runner : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Runner, TarvoEngine::GameBehaviour)
  public:
    Runner() = default;
    qv::Ref<System::Collections::IEnumerator> Frames(int32_t n);
    qv::Ref<System::Collections::IEnumerator> Seconds(float s);
    qv::Ref<System::Collections::IEnumerator> Fixed();
    qv::Ref<System::Collections::IEnumerator> EndOfFrame();
    qv::Ref<System::Collections::IEnumerator> Outer();
    qv::Ref<System::Collections::IEnumerator> Inner();
    qv::Ref<System::Collections::IEnumerator> OuterOfFailing();
    qv::Ref<System::Collections::IEnumerator> Throwing();
    qv::Ref<System::Collections::IEnumerator> Immediate();
    qv::Ref<System::Collections::IEnumerator> WaitOperation(intptr_t operation);
    qv::Ref<System::Collections::IEnumerator> WaitFor(qv::Ref<TarvoEngine::Coroutine> other);
    qv::Ref<System::Collections::IEnumerator> YieldNullOnce();
    // Yields a nested coroutine whose first step runs g_OnInnerStep (with this runner), then
    // yields null.
    qv::Ref<System::Collections::IEnumerator> OuterOfActing();
    qv::Ref<System::Collections::IEnumerator> InnerActing();
    // Yields the wait it is given (a custom yield instruction), or a real-time wait of `seconds`.
    qv::Ref<System::Collections::IEnumerator> WaitOn(qv::Ref<System::Object> wait, qv::Ref<System::String> label);
    qv::Ref<System::Collections::IEnumerator> WaitRealtime(float seconds, qv::Ref<System::String> label);
    void Tick();
    void Greet() { Calls().push_back("greet"); }
    void GreetWith(int32_t n) { Calls().push_back("greet " + std::to_string(n)); }
    int32_t ticks = 0;
};

extern std::function<void(Runner*)> g_OnInnerStep;

// A custom wait that holds while `open` is false.
#define BEHAVIOURTEST_GATE_FIELDS(F) F(public, bool, open, )
class Gate : public TarvoEngine::CustomYieldInstruction
{
    QV_CLASS(Gate, TarvoEngine::CustomYieldInstruction)
    QV_FIELDS(Gate, BEHAVIOURTEST_GATE_FIELDS)
  public:
    bool get_keepWaiting() override
    {
        ++polls;
        return !open;
    }
    int32_t polls = 0;
};
#undef BEHAVIOURTEST_GATE_FIELDS

// Holds an engine object in a field that is not serialized: only the managed heap keeps it.
#define BEHAVIOURTEST_HOLDER_FIELDS(F) F(public_nonserialized, qv::Ref<TarvoEngine::Object>, held, )
class Holder : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Holder, TarvoEngine::GameBehaviour)
    QV_FIELDS(Holder, BEHAVIOURTEST_HOLDER_FIELDS)
};

// Refers to another behaviour through a serialized field (scene data may name a later object).
#define BEHAVIOURTEST_LINKER_FIELDS(F)                                                                                 \
    F(public, qv::Ref<BehaviourTest::UpdateOnly>, target, )                                                            \
    F(public, qv::Ref<TarvoEngine::Object>, targetTransform, )
class Linker : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Linker, TarvoEngine::GameBehaviour)
    QV_FIELDS(Linker, BEHAVIOURTEST_LINKER_FIELDS)
};

// Refers to a behaviour on its child, to its own game object and to an object outside, singly and
// in an array (a prefab's wiring).
#define BEHAVIOURTEST_WIRING_FIELDS(F)                                                                                 \
    F(public, qv::Ref<BehaviourTest::UpdateOnly>, child, )                                                             \
    F(public, qv::Ref<TarvoEngine::Object>, self, )                                                                    \
    F(public, qv::Ref<TarvoEngine::Object>, outside, )                                                                 \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Object>>>, all, )
class Wiring : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Wiring, TarvoEngine::GameBehaviour)
    QV_FIELDS(Wiring, BEHAVIOURTEST_WIRING_FIELDS)
};
#undef BEHAVIOURTEST_WIRING_FIELDS

// The scripting world (once per process): the runtime with the class library, the engine
// assembly, this test assembly and the behaviour internal calls; the script manager; GameBehaviour's
// implementation and message dispatch.
void EnsureBehaviourWorld();

// Per test the time and delayed-call managers (fake clock), put back afterwards.
class BehaviourFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    void NextFrame(double seconds = 0.02);
    // Moves the fake clock only (for frames whose time step runs inside PlayerLoop).
    void AdvanceClock(double seconds);
    // One frame of the loop's script steps: frame-start delayed calls, fixed steps, Update, the
    // frame's delayed calls, LateUpdate, end of frame.
    void RunFrame(double seconds = 0.02);
    // A behaviour of `klass` on a new game object (active or not), awoken as after loading.
    GameBehaviour* MakeBehaviour(const qv::TypeInfo& klass, bool active = true, const char* name = "go");
    template <class T> T* InstanceOf(GameBehaviour* b) { return static_cast<T*>(b->GetInstance()); }

    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    Object* previousTime = nullptr;
    Object* previousCalls = nullptr;
    std::vector<int32_t> objects;
};

// Runs the finalizers of unreachable managed objects until no coroutine record is left (or a few
// rounds passed).
void CollectCoroutineRecords();
} // namespace BehaviourTest
