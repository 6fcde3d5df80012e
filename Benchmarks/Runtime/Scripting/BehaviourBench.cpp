// Script behaviours: Update dispatched through the update list against the same managed method
// called straight from C++, a call by name with one argument, and coroutine start and finish.
// Internal calls through the member lists' generated path against the same calls written by hand.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/MessageInvocation.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"

#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <vector>

namespace BehaviourBench
{
// A script with a small Update (kept out of line, so the direct baseline is a real call too).
class Mover : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Mover, TarvoEngine::GameBehaviour)
  public:
    Mover() = default;
    __attribute__((noinline)) void Update()
    {
        position += velocity;
        // The decay keeps the sum bounded: from a velocity of 1, position approaches about 1 / (1
        // - 0.999) = 1000 however many updates run.
        velocity *= 0.999f;
    }
    void Hit(float damage) { health -= damage; }
    qv::Ref<System::Collections::IEnumerator> YieldOnce()
    {
        // The null yield suspends the routine; the count goes up only when it is resumed, so
        // finished counts completed routines and not started ones.
        co_yield nullptr;
        ++finished;
    }
    float position = 0.0f;
    float velocity = 1.0f;
    // Floats near 1e9 are 64 apart, so taking off 2.5 rounds back to the same value and repeated
    // hits never use it up.
    float health = 1e9f;
    int32_t finished = 0;
};
} // namespace BehaviourBench

using BehaviourBench::Mover;

QV_DEFINE_TYPE(BehaviourBench::Mover, "BehaviourBench", "Mover")
{
    t.Field("position", &Mover::position);
    t.Field("velocity", &Mover::velocity);
    t.Field("health", &Mover::health);
    t.Field("finished", &Mover::finished);
    t.Method<&Mover::Update>("Update", qv::kMethodAttrPrivate);
    // The lookup by name in BM_SendMessageByNameCached asks for this exact string.
    t.Method<&Mover::Hit>("Hit");
    t.Method<&Mover::YieldOnce>("YieldOnce");
}

namespace
{
// Stands in for real time: only NextFrame moves it, so frame times do not depend on how long a
// benchmark runs.
double g_Now = 10.0;
double BenchClock()
{
    return g_Now;
}

qv::Assembly* RegisterBenchAssembly()
{
    // The name has to agree with the entry in kBenchAssemblies and with the one World adds to the
    // script manager's list.
    qv::Assembly* a = qv::GetOrCreateAssembly("BehaviourBench.dll");
    qv::RegisterType(a, Mover::s_Type);
    return a;
}

// The physics calls are not among these tables; CallTarget registers them when the call benchmarks
// first need them.
const std::array<InternalCallTable, 3> kBenchCalls = {{
    {"GameBehaviour", &GameBehaviourInternalCalls},
    {"Coroutine", &CoroutineInternalCalls},
    {"GameObject", &GameObjectInternalCalls},
}};
const std::array<ManagedAssemblyEntry, 3> kBenchAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"BehaviourBench.dll", &RegisterBenchAssembly},
}};
// Holds pointers into the two arrays above, and its own address goes to the engine, so all three
// are at namespace scope and last as long as the process. The first list is empty.
const EngineRegistrationLists kBenchLists = {
    nullptr, 0, kBenchCalls.data(), kBenchCalls.size(), kBenchAssemblies.data(), kBenchAssemblies.size()};

// Brings up the object model, the script runtime and the two managers the benchmarks need, without
// a player or a scene. GetWorld makes the only one, on first use.
struct World
{
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;

    World()
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        RegisterScriptingNativeClasses();
        RegisterScriptAssetClasses();
        // Comes after the three registration calls, so that the indices cover their classes too.
        // The message handler is likewise initialised before the type callbacks and built only
        // after them.
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        CallTypeGraphicsInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().Build();
        // The registration lists are set before the runtime starts, and the runtime is started
        // before the script manager is produced.
        SetEngineRegistrationLists(&kBenchLists);
        const char* argv[] = {"tarvo_scripting_bench"};
        // Nothing here can be measured without the script runtime, so a failed start ends the
        // process.
        if (!InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv))
            std::abort();
        auto* manager = static_cast<ScriptRuntimeManager*>(
            Object::Produce(TypeOf<ScriptRuntimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Both names are added before OnAfterLoad, so the manager has its full list when it loads.
        manager->GetAssemblyNames().push_back(core::string("TarvoEngine.dll"));
        manager->GetAssemblyNames().push_back(core::string("BehaviourBench.dll"));
        manager->OnAfterLoad(0);
        time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The clock is replaced before the reset, so that time starts from g_Now and not from the
        // platform's clock.
        time->SetPlatformClock(&BenchClock);
        time->ResetTime(true);
        SetManagerByIndex(kTimeManager, time);
        calls = static_cast<DelayedCallManager*>(
            Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerByIndex(kDelayedCallManager, calls);
    }

    // Moves time on by 0.02 s and lets the time manager take the new frame. Delayed calls are left
    // to the caller, which runs them with the mask it wants.
    void NextFrame()
    {
        g_Now += 0.02;
        time->Update();
    }

    GameBehaviour* MakeMover()
    {
        GameObject& go = CreateGameObject("mover");
        auto* b = static_cast<GameBehaviour*>(
            Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The behaviour joins its game object first, then gets its script instance, and only then
        // is told that it has loaded.
        go.AddComponentInternal(b);
        b->CreateScriptInstanceOfClass(&Mover::s_Type);
        b->OnAfterLoad(0);
        return b;
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

constexpr int kBehaviourCount = 10000;

// Creates the 10,000 behaviours on the first call and returns the same list afterwards. Going
// through here also starts the World, so benchmarks that call it need no set-up of their own.
std::vector<GameBehaviour*>& Movers()
{
    static std::vector<GameBehaviour*> movers;
    if (movers.empty())
    {
        World& w = GetWorld();
        for (int i = 0; i < kBehaviourCount; ++i)
            movers.push_back(w.MakeMover());
        // The first pass runs the start step of each.
        GetBehaviourManager().Update();
    }
    return movers;
}

void BM_UpdateDispatchedToScripts(benchmark::State& state)
{
    // Called ahead of the loop so that creating the behaviours and their start step stay out of
    // the timing.
    Movers();
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_UpdateDispatchedToScripts);

// Baseline: the same managed Update of the same instances, called straight from C++.
void BM_UpdateCalledDirectly(benchmark::State& state)
{
    std::vector<Mover*> instances;
    for (GameBehaviour* b : Movers())
        instances.push_back(static_cast<Mover*>(b->GetInstance()));
    for (auto _ : state)
        for (Mover* m : instances)
            m->Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_UpdateCalledDirectly);

// SendMessage("Hit", 2.5f) to one behaviour: the cached lookup by name, then the call with the
// argument converted to the parameter.
void BM_SendMessageByNameCached(benchmark::State& state)
{
    GameBehaviour* b = Movers().front();
    // Boxed once and kept alive by the reference, so the timing holds no allocation for the
    // argument itself.
    qv::Ref<System::Object> argument = qv::BoxOf<float>(2.5f);
    for (auto _ : state)
    {
        // The lookup is repeated on each pass on purpose of the measurement: hoisting it out of
        // the loop would leave only the call.
        ScriptingMethodPtr method = FindMethodCached(b->GetClass(), "Hit");
        b->CallMethodOrCoroutine(method, argument.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessageByNameCached);

// 100,000 coroutines that yield null once: started (the managed Coroutine object included), then
// finished by the next frame's delayed calls.
void BM_Coroutines100kYieldNullOnce(benchmark::State& state)
{
    World& w = GetWorld();
    GameBehaviour* b = Movers().front();
    Mover* script = static_cast<Mover*>(b->GetInstance());
    constexpr int kCoroutines = 100000;
    for (auto _ : state)
    {
        for (int i = 0; i < kCoroutines; ++i)
        {
            qv::Ref<System::Collections::IEnumerator> e = script->YieldOnce();
            // StartCoroutineManaged takes the object, while YieldOnce returns the enumerator
            // interface, so the cast crosses from one to the other. Each pass of this loop makes a
            // new enumerator.
            benchmark::DoNotOptimize(b->StartCoroutineManaged(dynamic_cast<System::Object*>(e.get())));
        }
        // The frame has to advance before the delayed calls run, because a routine that yielded
        // null is due only in the next frame.
        w.NextFrame();
        w.calls->Update(kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame);
        state.PauseTiming();
        // With the timer paused, this confirms that the single update finished all the routines;
        // leftovers would add to the next pass's work.
        if (b->GetCoroutineCount() != 0)
            state.SkipWithError("coroutines left running");
        // The pass leaves 100,000 enumerators and their Coroutine objects behind. Collecting first
        // and then running the finalizers clears them outside the timing, so that garbage does not
        // build up from pass to pass.
        CollectScriptingGarbage();
        RunPendingScriptingFinalizers();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}
BENCHMARK(BM_Coroutines100kYieldNullOnce)->Unit(benchmark::kMillisecond);

// ---- internal calls: generated against hand-written ------------------------------------------------------

// The form every API class was written in before the member lists: a stub with its own slot and
// typed text, a forwarding method and a native of its own, each by hand.
template <class Sig> struct HandWrittenStub;
// Splits a function signature into result and arguments, so that HandWrittenStub<bool(X)> yields a
// callable taking X and returning bool. Each call asks the resolver for the target, handing it the
// slot and the text, then calls the pointer it gets back.
template <class R, class... A> struct HandWrittenStub<R(A...)>
{
    const char* signature;
    std::atomic<const void*> slot{nullptr};
    R operator()(A... args) { return qv::ResolveInternalCallOrThrow<R (*)(A...)>(slot, signature)(args...); }
};
// The native side of the getter: it receives the managed object and reads the flag from the native
// behaviour behind it.
bool HandWritten_get_useGUILayout(qv::Ref<TarvoEngine::GameBehaviour> self)
{
    return NativeReceiverOf<GameBehaviour>(self).GetUseGUILayout();
}
HandWrittenStub<bool(qv::Ref<TarvoEngine::GameBehaviour>)> g_HandWrittenGetter{
    "BehaviourBench.HandWritten::get_useGUILayout()"};
HandWrittenStub<void(int32_t, int32_t, bool)> g_HandWrittenStatic{
    "BehaviourBench.HandWritten::IgnoreLayerCollision(System.Int32,System.Int32,System.Boolean)"};
// Kept out of line so that the hand-written path includes a real forwarding call.
__attribute__((noinline)) bool HandWrittenGetUseGUILayout(TarvoEngine::GameBehaviour* self)
{
    return g_HandWrittenGetter(self);
}
__attribute__((noinline)) void HandWrittenIgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    g_HandWrittenStatic(layer1, layer2, ignore);
}

// Both paths registered; the static call's native is the physics one (no physics manager here, so
// it returns at once: the call itself is measured).
TarvoEngine::GameBehaviour* CallTarget()
{
    // The lambda runs once, so the calls are registered a single time however many benchmarks ask
    // for the target. It fetches a mover first, which makes sure the runtime is up.
    static TarvoEngine::GameBehaviour* target = []
    {
        GameBehaviour* b = Movers().front();
        qv::RegisterInternalCalls(&PhysicsInternalCalls);
        // Registered under the stub's own signature field, so the text registered and the text
        // resolved cannot drift apart.
        qv::RegisterInternalCall(g_HandWrittenGetter.signature,
                                 reinterpret_cast<const void*>(&HandWritten_get_useGUILayout));
        // Looks up the native of the generated call and registers the same pointer under the
        // hand-written name, so both paths end in one function. The physics table has to be
        // registered before this lookup.
        qv::RegisterInternalCall(g_HandWrittenStatic.signature,
                                 qv::ResolveInternalCall(TarvoEngine::icall::Physics_IgnoreLayerCollision.Text()));
        return static_cast<TarvoEngine::GameBehaviour*>(b->GetInstance());
    }();
    return target;
}

void BM_GeneratedGetter(benchmark::State& state)
{
    TarvoEngine::GameBehaviour* target = CallTarget();
    for (auto _ : state)
        benchmark::DoNotOptimize(target->get_useGUILayout());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeneratedGetter);

void BM_HandWrittenGetter(benchmark::State& state)
{
    TarvoEngine::GameBehaviour* target = CallTarget();
    for (auto _ : state)
        benchmark::DoNotOptimize(HandWrittenGetUseGUILayout(target));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandWrittenGetter);

// The function is a template argument, so each instantiation calls its target directly and no
// pointer load enters the comparison.
template <void (*Call)(int32_t, int32_t, bool)> void StaticCall3(benchmark::State& state)
{
    // Called for its registrations; the target itself is not needed by a static call.
    CallTarget();
    int32_t layer = 0;
    for (auto _ : state)
    {
        Call(layer, 2, true);
        // Steps the first argument through 0 to 31: after 31, (31 + 1) & 31 gives 0 again.
        layer = (layer + 1) & 31;
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_GeneratedStaticCall3(benchmark::State& state)
{
    StaticCall3<&TarvoEngine::Physics::IgnoreLayerCollision>(state);
}
BENCHMARK(BM_GeneratedStaticCall3);
void BM_HandWrittenStaticCall3(benchmark::State& state)
{
    StaticCall3<&HandWrittenIgnoreLayerCollision>(state);
}
BENCHMARK(BM_HandWrittenStaticCall3);

// ---- GetComponent<T> of a native component -------------------------------------------------------------

// A game object of eight components (its Transform and seven scripts); the search is for the
// native Behaviour class, so the fast path's native query answers it.
qv::Ref<TarvoEngine::GameObject> EightComponentObject()
{
    static TarvoEngine::GameObject* go = []
    {
        GameObject& native = CreateGameObject("eight");
        for (int i = 0; i < 7; ++i)
        {
            auto* b = static_cast<GameBehaviour*>(
                Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
            native.AddComponentInternal(b);
            // OnAfterLoad is not called here, unlike in MakeMover, since these scripts only have
            // to be found on the object.
            b->CreateScriptInstanceOfClass(&Mover::s_Type);
        }
        return qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&native)).get();
    }();
    return go;
}

void BM_ManagedGetComponentOfNativeType(benchmark::State& state)
{
    // EightComponentObject does not start the engine itself, so the World has to exist before it
    // is called.
    GetWorld();
    qv::Ref<TarvoEngine::GameObject> go = EightComponentObject();
    for (auto _ : state)
        benchmark::DoNotOptimize(go->GetComponent<TarvoEngine::Behaviour>().get());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ManagedGetComponentOfNativeType);

// Baseline: the native query and the read of the cached wrapper.
void BM_NativeQueryAndCachedWrapper(benchmark::State& state)
{
    GetWorld();
    GameObject* go = static_cast<GameObject*>(GetCachedNativePointer(EightComponentObject().get()));
    // The type is fetched once ahead of the loop, which leaves the component search and the handle
    // read as the timed work.
    const TypeRecord* type = TypeOf<Behaviour>();
    for (auto _ : state)
    {
        Component* c = go->QueryComponentByType(type);
        benchmark::DoNotOptimize(ScriptingGCHandleRecordTarget(c->GetManagedWrapper()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeQueryAndCachedWrapper);
} // namespace
