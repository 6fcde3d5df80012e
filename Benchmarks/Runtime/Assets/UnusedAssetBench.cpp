// UnloadUnusedAssets over 100,000 assets of which 10% are unreferenced: 1,000 scene game objects
// each hold one component referring to 90 assets; 10,000 more assets nothing refers to are made
// before each collection (not timed) and the collection destroys them. Baseline: one walk over
// the same instance-ID map touching each object, the least any collection must do.
#include "Benchmarks/Runtime/Assets/AssetsBenchEngine.h"
#include "Runtime/Assets/UnusedAssetCollector.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <benchmark/benchmark.h>
#include <vector>

// The walk and the collection run over one population of objects, which the first benchmark to
// need it builds and both then share. Holder components keep their assets alive through the PPtr
// list they transfer, while a batch made by MakeUnreferencedAssets has no such holder. A timed
// collection must meet exactly one such batch, so whoever makes a batch also has it collected
// before returning.
class BenchUnusedAsset : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(BenchUnusedAsset, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit BenchUnusedAsset(MemLabel label) : NamedObject(label) {}
    template <typename TF> void Transfer(TF& t) { NamedObject::Transfer(t); }
};
TARVO_IMPLEMENT_TRANSFERS(BenchUnusedAsset)

class BenchAssetHolder : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(BenchAssetHolder, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit BenchAssetHolder(MemLabel label) : Component(label) {}
    template <typename TF> void Transfer(TF& t)
    {
        Component::Transfer(t);
        t.Transfer(m_Assets, "m_Assets");
    }
    // The world's only references to its 90,000 kept assets; an asset missing from this list would
    // be unloaded too and upset the count check.
    dynamic_array<PPtr<Object>> m_Assets{kMemBaseObject};
};
TARVO_IMPLEMENT_TRANSFERS(BenchAssetHolder)

void RegisterUnusedAssetBenchClasses()
{
    // Runs from StartAssetsBenchEngine before class indices are assigned. The numbers 990311 and
    // 990312 must stay distinct from the 990301 and 990302 of the scene benchmark's classes,
    // registered in the same start-up.
    RegisterNativeClass({&TypeContainer<BenchUnusedAsset>::rtti, TypeOf<NamedObject>(), "BenchUnusedAsset", "", 990311,
                         sizeof(BenchUnusedAsset), &ProduceObjectOfClass<BenchUnusedAsset>, false, false, nullptr,
                         nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<BenchAssetHolder>::rtti, TypeOf<Component>(), "BenchAssetHolder", "", 990312,
                         sizeof(BenchAssetHolder), &ProduceObjectOfClass<BenchAssetHolder>, false, false, nullptr,
                         nullptr, nullptr});
}

namespace
{
constexpr int kUnusedBenchHolders = 1000;
constexpr int kUnusedBenchAssetsPerHolder = 90;
constexpr int kUnusedBenchUnreferenced = 10000;

// The scene that keeps 90,000 assets, made once per process.
struct UnusedAssetBenchWorld
{
    std::vector<int32_t> roots;
    UnusedAssetBenchWorld()
    {
        // Must come first: the objects made below need their classes registered and indexed.
        StartAssetsBenchEngine();
        for (int h = 0; h < kUnusedBenchHolders; ++h)
        {
            GameObject* go = MakeBenchObject<GameObject>();
            go->ResetDefaults();
            Transform* transform = MakeBenchObject<Transform>();
            go->AddComponentAtFront(transform);
            BenchAssetHolder* holder = MakeBenchObject<BenchAssetHolder>();
            go->AppendComponentPair(holder);
            // A holder stores instance IDs wrapped in PPtr, not raw pointers. One turn of the
            // outer loop makes 93 objects: game object, transform, holder and 90 assets.
            for (int a = 0; a < kUnusedBenchAssetsPerHolder; ++a)
                holder->m_Assets.push_back(PPtr<Object>(MakeBenchObject<BenchUnusedAsset>()->GetInstanceID()));
            roots.push_back(go->GetInstanceID());
        }
    }
};

UnusedAssetBenchWorld& GetUnusedAssetBenchWorld()
{
    // Built on the first call only, so repeated runs with growing iteration counts reuse the same
    // 93,000 objects.
    static UnusedAssetBenchWorld world;
    return world;
}

void MakeUnreferencedAssets()
{
    // The returned pointers are dropped, which is what leaves these assets unreferenced.
    for (int i = 0; i < kUnusedBenchUnreferenced; ++i)
        MakeBenchObject<BenchUnusedAsset>();
}

void BM_UnloadUnusedAssets(benchmark::State& state)
{
    // Builds the world before the loop, so that its cost stays out of the first timed iteration.
    GetUnusedAssetBenchWorld();
    // Each collection prints its two summary lines (the report's figures come from the library).
    int64_t unloaded = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeUnreferencedAssets();
        state.ResumeTiming();
        unloaded += GarbageCollectSharedAssets(false).unloadedCount;
    }
    // Three iterations must unload 30,000. A larger sum means a kept asset or a leftover batch was
    // destroyed, a smaller one that garbage survived.
    if (unloaded != static_cast<int64_t>(state.iterations()) * kUnusedBenchUnreferenced)
        state.SkipWithError("the collection did not unload exactly the unreferenced assets");
    state.counters["objects"] = static_cast<double>(GetInstanceIDMapSize());
}
BENCHMARK(BM_UnloadUnusedAssets)->Unit(benchmark::kMillisecond);

void BM_InstanceIDMapWalk(benchmark::State& state)
{
    GetUnusedAssetBenchWorld();
    // One batch is enough, since walking destroys nothing; the map then has the size a collection
    // meets.
    MakeUnreferencedAssets();
    for (auto _ : state)
    {
        int64_t sum = 0;
        ForEachObjectInInstanceIDMap(
            [](Object* object, void* user) { *static_cast<int64_t*>(user) += object->GetInstanceID(); }, &sum);
        benchmark::DoNotOptimize(sum);
    }
    // Removes the batch made above; left alive, it would be counted by the next
    // BM_UnloadUnusedAssets run and fail its check.
    GarbageCollectSharedAssets(false);
}
BENCHMARK(BM_InstanceIDMapWalk)->Unit(benchmark::kMillisecond);
} // namespace
