// A scene load through the scene manager and the preload queue: a file made by the writer with
// 10,000 game objects, each with a transform and two components, loaded additively either
// synchronously (queued, then waiting for the queue) or in the background (one preload step per
// simulated frame). Counters: the share of the load spent on the preload thread reading the file
// (perform_ms / total_ms), the main thread's integration time and the engine allocations the load
// leaves alive per game object. Tearing down is not timed. BM_PlayerPathSceneLoad is the load the
// player performs, of the peer comparison's shape, with its page faults.
#include "Benchmarks/Runtime/Assets/AssetsBenchEngine.h"
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

#include <benchmark/benchmark.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Two small components with a few stored values.
class BenchSpinner : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(BenchSpinner, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit BenchSpinner(MemLabel label) : Component(label) {}
    template <typename TF> void Transfer(TF& t)
    {
        Component::Transfer(t);
        t.Transfer(m_Speed, "m_Speed");
        t.Transfer(m_Axis, "m_Axis");
    }
    float m_Speed = 0;
    Vector3f m_Axis = Vector3f(0, 1, 0);
};
TARVO_IMPLEMENT_TRANSFERS(BenchSpinner)

class BenchTag : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(BenchTag, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit BenchTag(MemLabel label) : Component(label) {}
    template <typename TF> void Transfer(TF& t)
    {
        Component::Transfer(t);
        t.Transfer(m_Tag, "m_Tag");
        t.Transfer(m_Text, "m_Text");
    }
    int32_t m_Tag = 0;
    core::string m_Text;
};
TARVO_IMPLEMENT_TRANSFERS(BenchTag)

void RegisterSceneOperationBenchClasses()
{
    RegisterNativeClass({&TypeContainer<BenchSpinner>::rtti, TypeOf<Component>(), "BenchSpinner", "", 990301,
                         sizeof(BenchSpinner), &ProduceObjectOfClass<BenchSpinner>, false, false, nullptr, nullptr,
                         nullptr});
    RegisterNativeClass({&TypeContainer<BenchTag>::rtti, TypeOf<Component>(), "BenchTag", "", 990302, sizeof(BenchTag),
                         &ProduceObjectOfClass<BenchTag>, false, false, nullptr, nullptr, nullptr});
}

namespace
{
constexpr int kSceneBenchGameObjects = 10000;
constexpr int kSceneBenchRoots = 100;

// Written once per process through the engine's writer; removed when the program ends.
const std::string& SceneBenchFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    StartAssetsBenchEngine();
    path = "/tmp/tarvo-scene-op-bench-" + std::to_string(getpid());
    std::vector<Object*> objects;
    std::vector<Transform*> transforms;
    std::vector<GameObject*> roots;
    for (int i = 0; i < kSceneBenchGameObjects; ++i)
    {
        GameObject* go = MakeBenchObject<GameObject>();
        go->ResetDefaults();
        go->SetName(("Object " + std::to_string(i)).c_str());
        Transform* transform = MakeBenchObject<Transform>();
        go->AddComponentAtFront(transform);
        transform->SetLocalPosition(Vector3f(static_cast<float>(i), 1, 2));
        BenchSpinner* spinner = MakeBenchObject<BenchSpinner>();
        spinner->m_Speed = 0.5f * static_cast<float>(i % 7);
        BenchTag* tag = MakeBenchObject<BenchTag>();
        tag->m_Tag = i;
        tag->m_Text = ("tag " + std::to_string(i % 100)).c_str();
        go->AppendComponentPair(spinner);
        go->AppendComponentPair(tag);
        if (i >= kSceneBenchRoots)
            transform->SetParent(transforms[static_cast<size_t>(i / 8)], Transform::kLocalPositionStays);
        else
            roots.push_back(go);
        transforms.push_back(transform);
        objects.insert(objects.end(), {go, transform, spinner, tag});
    }
    std::vector<int64_t> pathIDs(objects.size());
    for (size_t k = 0; k < objects.size(); ++k)
        pathIDs[k] = static_cast<int64_t>(k + 1);
    if (!WriteBenchObjects(path.c_str(), objects, pathIDs))
        path.clear();
    for (GameObject* root : roots)
        DestroyObjectChecked(root, false);
    if (!path.empty())
        atexit([] { unlink(SceneBenchFile().c_str()); });
    return path;
}

// Blocks alive in the engine's allocators (the allocators count what they hand out and take back).
int64_t LiveEngineAllocations()
{
    MemoryManager& memory = GetMemoryManager();
    int64_t live = 0;
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        live += memory.GetAllocator(i)->GetAllocationCount();
    return live;
}

void DestroySceneBenchRoots(TarvoScene& scene)
{
    std::vector<int32_t> ids;
    for (Transform* t = scene.GetRoots().Front(); t != nullptr; t = scene.GetRoots().Next(*t))
        ids.push_back(t->GetGameObjectPtr()->GetInstanceID());
    for (int32_t id : ids)
        DestroyObjectChecked(InstanceIDToObjectNoLoad(id), false);
}

// background: one preload step per loop turn, as the player's frames would run it.
void RunSceneLoad(benchmark::State& state, bool background)
{
    const std::string& path = SceneBenchFile();
    if (path.empty())
    {
        state.SkipWithError("writing the scene failed");
        return;
    }
    double performMs = 0, integrateMs = 0, totalMs = 0, keptAllocations = 0;
    bool ok = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::optional<PathNamePersistentManager> pm(std::in_place);
        SetPersistentManager(&*pm);
        std::optional<RuntimeSceneManager> scenes(std::in_place);
        SceneLocation location;
        location.path = "Assets/Bench.tarvo";
        location.filePath = path.c_str();
        const int64_t liveBefore = LiveEngineAllocations();
        state.ResumeTiming();

        TarvoScene* scene = nullptr;
        LoadSceneOperation* operation = scenes->CreateSceneAndQueueLoad(location, kSceneLoadAdditive, false, &scene);
        if (background)
            while (!operation->IsDone())
                GetPreloadManager().UpdatePreloading();
        else
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();

        state.PauseTiming();
        keptAllocations += static_cast<double>(LiveEngineAllocations() - liveBefore);
        ok &= scene->GetRoots().Size() == static_cast<size_t>(kSceneBenchRoots);
        performMs += operation->GetPerformMs();
        integrateMs += operation->GetIntegrateMs();
        totalMs += operation->GetTotalMs();
        operation->Release();
        DestroySceneBenchRoots(*scene);
        scenes.reset();
        SetPersistentManager(nullptr);
        pm.reset();
        state.ResumeTiming();
    }
    ReleasePreloadManager();
    if (!ok)
        state.SkipWithError("the scene did not load completely");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["perform_ms"] = performMs / iterations;
    state.counters["integrate_ms"] = integrateMs / iterations;
    state.counters["read_share"] = totalMs > 0 ? performMs / totalMs : 0;
    // Blocks the load leaves alive (objects, names, lists), per game object of the scene.
    state.counters["allocations_per_object"] = keptAllocations / iterations / kSceneBenchGameObjects;
}

// ---------------------------------------------------------------------------------------------
// The load the player performs: a scene requested to complete by the next frame (a synchronous
// LoadScene), completed by that frame's preload step, which waits for the preload thread. The
// shape of the peer comparison (tools/scene-load-peer.sh): one root holding 10,000 game objects,
// each with one child, transforms only.

constexpr int kPlayerPathParents = 10000;

const std::string& PlayerPathSceneFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    StartAssetsBenchEngine();
    path = "/tmp/tarvo-player-path-bench-" + std::to_string(getpid());
    std::vector<Object*> objects;
    auto make = [&](const char* name, Transform* parent)
    {
        GameObject* go = MakeBenchObject<GameObject>();
        go->ResetDefaults();
        go->SetName(name);
        Transform* transform = MakeBenchObject<Transform>();
        go->AddComponentAtFront(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        objects.insert(objects.end(), {go, transform});
        return transform;
    };
    Transform* root = make("Root", nullptr);
    for (int i = 0; i < kPlayerPathParents; ++i)
    {
        Transform* parent = make(("Node " + std::to_string(i)).c_str(), root);
        parent->SetLocalPosition(Vector3f(static_cast<float>(i), 0, 0));
        make("Child", parent);
    }
    std::vector<int64_t> pathIDs(objects.size());
    for (size_t k = 0; k < objects.size(); ++k)
        pathIDs[k] = static_cast<int64_t>(k + 1);
    if (!WriteBenchObjects(path.c_str(), objects, pathIDs))
        path.clear();
    DestroyObjectChecked(root->GetGameObjectPtr(), false);
    if (!path.empty())
        atexit([] { unlink(PlayerPathSceneFile().c_str()); });
    return path;
}

// Minor and major page faults of the process so far.
double ProcessPageFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// Counters: the first load of the process (fresh: "first_load_ms", "first_load_faults") and the
// page faults of every later load ("faults_per_load"), each measured over the timed region.
void BM_PlayerPathSceneLoad(benchmark::State& state)
{
    const std::string& path = PlayerPathSceneFile();
    if (path.empty())
    {
        state.SkipWithError("writing the scene failed");
        return;
    }
    static int loadsInProcess = 0;
    static double firstLoadMs = 0, firstLoadFaults = 0;
    double laterFaults = 0, laterLoads = 0;
    bool ok = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::optional<PathNamePersistentManager> pm(std::in_place);
        SetPersistentManager(&*pm);
        std::optional<RuntimeSceneManager> scenes(std::in_place);
        SceneLocation location;
        location.path = "Assets/PlayerPath.tarvo";
        location.filePath = path.c_str();
        const double faultsBefore = ProcessPageFaults();
        const uint64_t start = GetPreloadClockNanoseconds();
        state.ResumeTiming();

        TarvoScene* scene = nullptr;
        LoadSceneOperation* operation = scenes->CreateSceneAndQueueLoad(location, kSceneLoadAdditive, true, &scene);
        GetPreloadManager().UpdatePreloading(); // the next frame's step

        state.PauseTiming();
        const double faults = ProcessPageFaults() - faultsBefore;
        if (loadsInProcess++ == 0)
        {
            firstLoadMs = static_cast<double>(GetPreloadClockNanoseconds() - start) / 1e6;
            firstLoadFaults = faults;
        }
        else
        {
            laterFaults += faults;
            laterLoads += 1;
        }
        ok &= operation->IsDone() && scene->GetRoots().Size() == 1 &&
              scene->GetRoots().Front()->GetChildrenCount() == kPlayerPathParents;
        operation->Release();
        DestroySceneBenchRoots(*scene);
        scenes.reset();
        SetPersistentManager(nullptr);
        pm.reset();
        state.ResumeTiming();
    }
    ReleasePreloadManager();
    if (!ok)
        state.SkipWithError("the scene did not load completely by the next frame");
    state.counters["first_load_ms"] = firstLoadMs;
    state.counters["first_load_faults"] = firstLoadFaults;
    state.counters["faults_per_load"] = laterLoads > 0 ? laterFaults / laterLoads : 0;
}
BENCHMARK(BM_PlayerPathSceneLoad)->Unit(benchmark::kMillisecond);

void BM_SceneLoadSynchronous(benchmark::State& state)
{
    RunSceneLoad(state, false);
}
BENCHMARK(BM_SceneLoadSynchronous)->Unit(benchmark::kMillisecond);

void BM_SceneLoadBackground(benchmark::State& state)
{
    RunSceneLoad(state, true);
}
BENCHMARK(BM_SceneLoadBackground)->Unit(benchmark::kMillisecond);
} // namespace
