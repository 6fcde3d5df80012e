// Object-model hot paths against their plain C++ baselines.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
// Measures ID lookup, type tests, message delivery and hierarchy destruction, the first three
// against plain C++ counterparts on the same objects. Everything rests on one ObjectModel, set up
// on first use through EnsureObjectBenchModel, which registers the counting classes and their
// message callback. Population and Receivers are likewise built on first use, call Model before
// producing any object, and are shared by the benchmarks that read them. The destruction
// benchmarks instead build a new tree for each iteration with the clock stopped.
class CountingComponent : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(CountingComponent, Component)
  public:
    explicit CountingComponent(MemLabel label) : Component(label) {}
    virtual void Poke(int value) { count += value; }
    int count = 0;
};

// Three receiver types, so that the baseline's virtual calls have several targets and cannot be
// turned into one inlined increment.
class DoublingComponent : public CountingComponent
{
    TARVO_DECLARE_OBJECT_CLASS(DoublingComponent, CountingComponent)
  public:
    explicit DoublingComponent(MemLabel label) : CountingComponent(label) {}
    void Poke(int value) override { count += 2 * value; }
};

class NegatingComponent : public CountingComponent
{
    TARVO_DECLARE_OBJECT_CLASS(NegatingComponent, CountingComponent)
  public:
    explicit NegatingComponent(MemLabel label) : CountingComponent(label) {}
    void Poke(int value) override { count -= value; }
};

// Adds the message's integer to the receiver's count, whichever of the three classes it has, as
// the derived ones register no callback of their own. The void pointer goes back to Component
// first and is then cast down, so the compiler can apply any base-class offset.
void OnTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<CountingComponent*>(static_cast<Component*>(receiver))->count += data.value.intValue;
}

struct ObjectModel
{
    // The order matters: memory and the engine's classes come first, then the classes of this
    // benchmark, base before derived. Type indices are assigned once all of them are registered,
    // and the callback is added between the message handler's Initialize and Build. A further
    // benchmark class belongs before AssignRuntimeTypeIndices, with a class ID of its own.
    ObjectModel()
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        RegisterNativeClass({&TypeContainer<CountingComponent>::rtti, TypeOf<Component>(), "CountingComponent", "",
                             990100, sizeof(CountingComponent), &ProduceObjectOfClass<CountingComponent>, false, false,
                             nullptr, nullptr, nullptr});
        RegisterNativeClass({&TypeContainer<DoublingComponent>::rtti, TypeOf<CountingComponent>(), "DoublingComponent",
                             "", 990101, sizeof(DoublingComponent), &ProduceObjectOfClass<DoublingComponent>, false,
                             false, nullptr, nullptr, nullptr});
        RegisterNativeClass({&TypeContainer<NegatingComponent>::rtti, TypeOf<CountingComponent>(), "NegatingComponent",
                             "", 990102, sizeof(NegatingComponent), &ProduceObjectOfClass<NegatingComponent>, false,
                             false, nullptr, nullptr, nullptr});
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().RegisterMessageCallback(TypeOf<CountingComponent>(), kOnTransformChanged,
                                                    &OnTransformChanged, TypeOf<int>());
        CallTypeGraphicsInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().Build();
    }
};

} // namespace

// The engine set-up is done once per process; the other object benchmarks share it.
void EnsureObjectBenchModel()
{
    // As a local static, the model is constructed by the first call and later calls do nothing.
    // The function sits outside the unnamed namespace so that other benchmark sources can link to
    // it.
    static ObjectModel model;
}

namespace
{
void Model()
{
    EnsureObjectBenchModel();
}

constexpr int kObjectCount = 10000;

struct Population
{
    std::vector<Object*> objects;
    std::vector<int32_t> hitIDs;
    std::vector<int32_t> missIDs;
    std::unordered_map<int, Object*> baseline;

    Population()
    {
        Model();
        // The fixed seed repeats the same sequence of draws on each run, so lookup orders stay
        // comparable.
        std::mt19937 rng(1234);
        for (int i = 0; i < kObjectCount; ++i)
        {
            // Types alternate by i % 4, 2,500 objects of each, so the type tests meet the answers
            // yes, yes, no, no in turn.
            const TypeRecord* types[] = {TypeOf<Component>(), TypeOf<Transform>(), TypeOf<GameObject>(),
                                         TypeOf<TimeManager>()};
            Object* o = Object::Produce(types[i % 4], 0, kMemBaseObject, kCreateObjectDefault);
            objects.push_back(o);
            baseline[o->GetInstanceID()] = o;
        }
        // 4096 is a power of two, which lets the benchmarks wrap their index with & 4095 instead
        // of a division; the count and the mask must change together. The same object may be drawn
        // more than once.
        for (int i = 0; i < 4096; ++i)
        {
            hitIDs.push_back(objects[rng() % objects.size()]->GetInstanceID());
            // A draw of 7 gives -15; the range runs from -1 to -1999999, well inside int32_t.
            missIDs.push_back(-static_cast<int32_t>(2 * (rng() % 1000000) + 1)); // odd: never a run-time ID
        }
    }
};

Population& Objects()
{
    static Population p;
    return p;
}

void BM_InstanceIDLookupHit(benchmark::State& state)
{
    Population& p = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PPtr<Object>(p.hitIDs[i++ & 4095]).Dereference());
    }
}
BENCHMARK(BM_InstanceIDLookupHit);

void BM_InstanceIDLookupHit_UnorderedMap(benchmark::State& state)
{
    Population& p = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = p.baseline.find(p.hitIDs[i++ & 4095]);
        benchmark::DoNotOptimize(it != p.baseline.end() ? it->second : nullptr);
    }
}
BENCHMARK(BM_InstanceIDLookupHit_UnorderedMap);

// Dereference is timed whole, including whatever it does once no live object matches; the map
// baseline ends at a failed find.
void BM_InstanceIDLookupMiss(benchmark::State& state)
{
    Population& p = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PPtr<Object>(p.missIDs[i++ & 4095]).Dereference());
    }
}
BENCHMARK(BM_InstanceIDLookupMiss);

void BM_InstanceIDLookupMiss_UnorderedMap(benchmark::State& state)
{
    Population& p = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = p.baseline.find(p.missIDs[i++ & 4095]);
        benchmark::DoNotOptimize(it != p.baseline.end() ? it->second : nullptr);
    }
}
BENCHMARK(BM_InstanceIDLookupMiss_UnorderedMap);

// Half the objects are components (Component, Transform), half are not.
void BM_IsDerivedFrom(benchmark::State& state)
{
    Population& p = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        Object* o = p.objects[i++ % kObjectCount];
        benchmark::DoNotOptimize(o->IsDerivedFrom<Component>());
    }
}
BENCHMARK(BM_IsDerivedFrom);

void BM_IsDerivedFrom_DynamicCast(benchmark::State& state)
{
    Population& p = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        Object* o = p.objects[i++ % kObjectCount];
        benchmark::DoNotOptimize(dynamic_cast<Component*>(o) != nullptr);
    }
}
BENCHMARK(BM_IsDerivedFrom_DynamicCast);

// One game object holds all 10,000 components, so a single SendMessage is offered to them all. The
// vector lists them in the order they were attached, and types rotate by i % 3: 3,334 of the
// first, 3,333 of each other.
struct Receivers
{
    GameObject* go;
    std::vector<CountingComponent*> components;
    Receivers()
    {
        Model();
        go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        const TypeRecord* types[] = {TypeOf<CountingComponent>(), TypeOf<DoublingComponent>(),
                                     TypeOf<NegatingComponent>()};
        for (int i = 0; i < kObjectCount; ++i)
        {
            auto* c =
                static_cast<CountingComponent*>(Object::Produce(types[i % 3], 0, kMemBaseObject, kCreateObjectDefault));
            go->AppendComponentPair(c);
            components.push_back(c);
        }
    }
};

Receivers& MessageReceivers()
{
    static Receivers r;
    return r;
}

void BM_SendMessageTo10000Components(benchmark::State& state)
{
    Receivers& r = MessageReceivers();
    for (auto _ : state)
    {
        // Made anew for each send, since a callback receives the data by non-const reference and
        // could change it.
        MessageData data = MessageData::FromInt(1);
        r.go->SendMessage(kOnTransformChanged, data);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_SendMessageTo10000Components);

// Baseline: a virtual call on each of the same components (three types, interleaved). Each
// pointer passes through an empty asm statement, so the compiler knows neither the object nor its
// type and every call stays an indirect call through the object's table.
void BM_SendMessageTo10000Components_VirtualCall(benchmark::State& state)
{
    Receivers& r = MessageReceivers();
    for (auto _ : state)
    {
        for (CountingComponent* c : r.components)
        {
            // The asm statement works on c, a copy, so the pointers stored in the vector are
            // untouched.
            asm volatile("" : "+r"(c));
            c->Poke(1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_SendMessageTo10000Components_VirtualCall);

// Destroying 100,000 game objects with a transform and one component each, children of one root:
// main-thread time with the deletion worker freeing the batches against freeing them at once.
constexpr int kDestroyCount = 100000;

// Model must have run first, because CountingComponent is asked for by its registered name. The
// caller has to destroy the returned root.
GameObject* MakeDestroyTree()
{
    GameObject& root = CreateGameObject("root", {"Transform"});
    Transform* parent = root.QueryTransform();
    // Asks for 200,002 nodes where 100,001 are used, up front, so that attaching the children need
    // not keep enlarging the hierarchy.
    parent->SetHierarchyCapacity(kDestroyCount * 2 + 2);
    for (int i = 0; i < kDestroyCount; ++i)
    {
        GameObject& go = CreateGameObject("child", {"Transform", "CountingComponent"});
        go.QueryTransform()->SetParent(parent);
    }
    return &root;
}

void DestroyHierarchyBench(benchmark::State& state, bool worker)
{
    Model();
    if (worker)
        StartDeletionWorker();
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = MakeDestroyTree();
        state.ResumeTiming();
        DestroyObjectChecked(root, false);
        state.PauseTiming();
        // Waiting off the clock leaves the worker's remaining work out of the figure and keeps one
        // iteration's batches from overlapping the building of the next tree.
        WaitForDeletionWorkerIdle();
        state.ResumeTiming();
    }
    // Stopped again so that later benchmarks, the main-thread variant among them, run without the
    // worker.
    if (worker)
        StopDeletionWorker();
    state.SetItemsProcessed(state.iterations() * kDestroyCount);
}

void BM_Destroy100000GameObjects_DeletionWorker(benchmark::State& state)
{
    DestroyHierarchyBench(state, true);
}
// The iteration count is set here because the library would choose it from the timed part alone,
// ignoring the far larger set-up of 100,000 objects that each iteration repeats off the clock.
BENCHMARK(BM_Destroy100000GameObjects_DeletionWorker)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::FixedIterations(5));

void BM_Destroy100000GameObjects_FreedOnMainThread(benchmark::State& state)
{
    DestroyHierarchyBench(state, false);
}
BENCHMARK(BM_Destroy100000GameObjects_FreedOnMainThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::FixedIterations(5));
} // namespace
