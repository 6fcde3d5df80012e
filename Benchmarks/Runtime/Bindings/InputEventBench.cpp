// Input.GetAxis from managed code (internal call, name conversion, the input manager's lookup) over
// 20 axes, against InputManager::GetAxis with ready-made names; and a one-argument event with 4
// runtime listeners against calling the 4 delegates directly.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/Events.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
constexpr int kAxes = 20;
constexpr int kListeners = 4;

std::string AxisName(int i)
{
    // Index 3 gives "Gameplay Axis 3". The axes, the native lookup keys and the managed strings
    // all come from this one spelling, so lookups on both sides ask for axes that exist.
    return "Gameplay Axis " + std::to_string(i);
}

// Everything both axis benchmarks share: one input manager, plus the same 20 names as UTF-8
// strings and as managed strings. EventWorld builds on it too, for the running managed runtime.
struct InputWorld
{
    InputManager* input = nullptr;
    qv::Ref<qv::Array<qv::Ref<System::String>>>* names = nullptr;
    std::vector<std::string> nativeNames;

    InputWorld()
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        // The input manager's class is registered before the type indices are assigned and the
        // message handler is built, so that both steps cover it.
        RegisterClass_InputManager();
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().Build();
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The managed GetAxis takes a name and no manager, so the instance has to be installed
        // globally; the native baseline calls the same object through the input pointer.
        SetManagerByIndex(kInputManager, input);
        // Drops whatever axes the new manager came with, leaving exactly the 20 added below to
        // search.
        input->GetAxes().clear();
        for (int i = 0; i < kAxes; ++i)
        {
            nativeNames.push_back(AxisName(i));
            input->GetAxes().push_back(InputAxis(nativeNames.back().c_str()));
        }
        // The runtime has to be running, with its class library and the internal calls registered,
        // before the managed strings below are made and GetAxis is called.
        qv::Start();
        qv::RegisterClassLibrary();
        RegisterTarvoEngineAssembly();
        qv::RegisterInternalCalls(&InputInternalCalls);
        // InputWorld itself comes from plain operator new, so the reference to the names goes into
        // a root block, which keeps the array and its strings reachable.
        names = static_cast<qv::Ref<qv::Array<qv::Ref<System::String>>>*>(
            qv::Heap::AllocRoot(sizeof(qv::Ref<qv::Array<qv::Ref<System::String>>>)));
        *names = qv::Array<qv::Ref<System::String>>::New(kAxes);
        for (int i = 0; i < kAxes; ++i)
            (**names)[i] = System::String::FromUtf8(nativeNames[i]);
    }
};

InputWorld& World()
{
    static InputWorld* world = new InputWorld();
    return *world;
}

void BM_ManagedInputGetAxis(benchmark::State& state)
{
    // Copying the reference here runs the setup outside the timed loop and keeps World() out of
    // the inner calls.
    qv::Ref<qv::Array<qv::Ref<System::String>>> names = *World().names;
    float sum = 0.0f;
    for (auto _ : state)
        for (int i = 0; i < kAxes; ++i)
            sum += TarvoEngine::Input::GetAxis((*names)[i]);
    benchmark::DoNotOptimize(sum);
    // One item is one axis lookup: 50 iterations count as 1000 items, as in the native baseline.
    state.SetItemsProcessed(state.iterations() * kAxes);
}
BENCHMARK(BM_ManagedInputGetAxis);

// Baseline: the input manager's own lookup by UTF-8 names.
void BM_NativeInputManagerGetAxis(benchmark::State& state)
{
    InputWorld& world = World();
    float sum = 0.0f;
    for (auto _ : state)
        for (int i = 0; i < kAxes; ++i)
            sum += world.input->GetAxis(world.nativeNames[i].c_str());
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kAxes);
}
BENCHMARK(BM_NativeInputManagerGetAxis);

int32_t g_Seen = 0;
void Listen(int32_t v)
{
    g_Seen += v;
}

using IntAction = TarvoEngine::Events::EventAction1<int32_t>;
using IntEvent = TarvoEngine::Events::TarvoEvent1<int32_t>;

// The event and the bare delegates, each reached through a root block of its own.
struct EventWorld
{
    qv::Ref<IntEvent>* event = nullptr;
    qv::Ref<qv::Array<qv::Ref<IntAction>>>* actions = nullptr;
    EventWorld()
    {
        // Brings up the managed runtime first, since AllocRoot and the managed objects below
        // depend on it. This also lets an event benchmark run when the axis ones are filtered out.
        World();
        event = static_cast<qv::Ref<IntEvent>*>(qv::Heap::AllocRoot(sizeof(qv::Ref<IntEvent>)));
        actions = static_cast<qv::Ref<qv::Array<qv::Ref<IntAction>>>*>(
            qv::Heap::AllocRoot(sizeof(qv::Ref<qv::Array<qv::Ref<IntAction>>>)));
        *event = qv::New<IntEvent>();
        *actions = qv::Array<qv::Ref<IntAction>>::New(kListeners);
        // Each delegate goes into the array and into the event, so both benchmarks end in the same
        // four targets and differ just in how they get there.
        for (int i = 0; i < kListeners; ++i)
        {
            (**actions)[i] = qv::MakeDelegateFromLambda<IntAction>([](int32_t v) { Listen(v); });
            (*event)->AddListener((**actions)[i]);
        }
        (*event)->Invoke(0); // builds the executing list and the argument box
    }
};

EventWorld& Events()
{
    static EventWorld* world = new EventWorld();
    return *world;
}

void BM_EventInvokeFourListeners(benchmark::State& state)
{
    // The first Events() call, with its warm-up Invoke(0), happens here and not in the timed loop.
    qv::Ref<IntEvent> event = *Events().event;
    int32_t v = 0;
    for (auto _ : state)
        event->Invoke(++v);
    benchmark::DoNotOptimize(g_Seen);
    // Counts listener calls, four for one Invoke, to match the baseline's four direct calls.
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_EventInvokeFourListeners);

// Baseline: the same 4 delegates called one after the other.
void BM_FourDelegatesDirectly(benchmark::State& state)
{
    qv::Ref<qv::Array<qv::Ref<IntAction>>> actions = *Events().actions;
    int32_t v = 0;
    for (auto _ : state)
    {
        // Raised once a round, so all four delegates get the same argument, as the event's
        // listeners do.
        ++v;
        for (int i = 0; i < kListeners; ++i)
            (*actions)[i]->Invoke(v);
    }
    benchmark::DoNotOptimize(g_Seen);
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_FourDelegatesDirectly);
} // namespace
