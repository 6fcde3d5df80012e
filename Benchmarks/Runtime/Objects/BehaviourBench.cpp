// One frame's Update over 10,000 enabled behaviours against a plain loop of virtual calls over the
// same objects. The baseline's calls stay virtual and opaque: objects of several classes behind
// pointers, the array laundered so the compiler cannot devirtualise; it visits the objects in the
// same order as the lists.
// Figures: release preset, `tarvo_objects_bench --benchmark_filter='BM_Behaviour|BM_Plain'`.
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

void EnsureObjectBenchModel(); // ObjectBench.cpp

namespace
{
// Reports Behaviour's class record (no class of its own to register).
class BenchBehaviour : public Behaviour
{
  public:
    explicit BenchBehaviour(MemLabel label) : Behaviour(label), node(this) {}
    void AddToManager() override { GetBehaviourManager().AddBehaviour(node, order); }
    void RemoveFromManager() override { node.Unlink(); }
    void Update() override { counter += 1; }
    BehaviourListNode node;
    int order = 0;
    int counter = 0;
};
// Further classes so the calls are truly polymorphic.
class BenchBehaviourB : public BenchBehaviour
{
  public:
    using BenchBehaviour::BenchBehaviour;
    void Update() override { counter += 2; }
};
class BenchBehaviourC : public BenchBehaviour
{
  public:
    using BenchBehaviour::BenchBehaviour;
    void Update() override { counter ^= 3; }
};

struct BehaviourModel
{
    BehaviourModel()
    {
        EnsureObjectBenchModel();
        for (int i = 0; i < 100; ++i)
        {
            GameObject* go = static_cast<GameObject*>(
                Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
            go->AddComponentAtFront(
                static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault)));
            go->Activate();
            for (int j = 0; j < 100; ++j)
            {
                const int kind = (i * 100 + j) % 3;
                void* memory = TarvoObjectAllocate(sizeof(BenchBehaviourC), alignof(BenchBehaviourC), kMemBaseObject);
                BenchBehaviour* b = kind == 0 ? new (memory) BenchBehaviour(kMemBaseObject)
                                    : kind == 1
                                        ? new (memory) BenchBehaviourB(kMemBaseObject)
                                        : static_cast<BenchBehaviour*>(new (memory) BenchBehaviourC(kMemBaseObject));
                Object::AllocateAndAssignInstanceID(b);
                b->order = (j % 4) * 10 - 10; // four execution-order groups
                go->AddComponentInternal(b);
                behaviours.push_back(b);
            }
        }
        GetBehaviourManager().IntegrateLists();
        // The baseline visits the objects in the lists' order (execution order, then enabling).
        std::stable_sort(behaviours.begin(), behaviours.end(),
                         [](Behaviour* a, Behaviour* b)
                         { return static_cast<BenchBehaviour*>(a)->order < static_cast<BenchBehaviour*>(b)->order; });
    }
    std::vector<Behaviour*> behaviours;
};

BehaviourModel& BehaviourBenchModel()
{
    static BehaviourModel model;
    return model;
}

void BM_BehaviourManagerUpdate(benchmark::State& state)
{
    (void)BehaviourBenchModel();
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(BehaviourBenchModel().behaviours.size()));
}
BENCHMARK(BM_BehaviourManagerUpdate);

void BM_PlainVirtualUpdateLoop(benchmark::State& state)
{
    std::vector<Behaviour*>& list = BehaviourBenchModel().behaviours;
    for (auto _ : state)
    {
        Behaviour* const* p = list.data();
        benchmark::DoNotOptimize(p); // opaque: the targets are unknown to the compiler
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i)
            p[i]->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_PlainVirtualUpdateLoop);
} // namespace
