// A scene load: a file made by the writer with 10,000 game objects, each with a transform in a
// hierarchy and two components (40,000 objects), loaded through the persistent manager, then
// integrated and awoken; against the raw read of the same file (read() into one reused buffer).
// Only the load is timed; tearing the scene down is not. Counters split the load into reading
// (producing and reading every object) and integration (registration, repair, awakening).
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
int g_Awakened = 0;

template <typename T, typename TF> T* ResolveRead(TF& t, const PPtr<T>& ref)
{
    Object* o = ResolvePPtrForRead(ref.GetInstanceID(), (t.GetFlags() & kLoadForPersistentManager) != 0);
    return o != nullptr && o->IsDerivedFrom<T>() ? static_cast<T*>(o) : nullptr;
}

template <typename T> PPtr<T> RefTo(const Object* o)
{
    return PPtr<T>(o != nullptr ? o->GetInstanceID() : 0);
}
} // namespace

// A transform whose local values and links to parent and children are stored, as a game's
// transforms are.
class SceneTransform : public Transform
{
    TARVO_DECLARE_OBJECT_CLASS(SceneTransform, Transform)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit SceneTransform(MemLabel label) : Transform(label) {}
    template <typename TF> void Transfer(TF& t)
    {
        Component::Transfer(t);
        t.Transfer(m_LocalRotation, "m_LocalRotation");
        t.Transfer(m_LocalPosition, "m_LocalPosition");
        t.Transfer(m_LocalScale, "m_LocalScale");
        dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
        PPtr<Transform> father = RefTo<Transform>(m_Father);
        if constexpr (!TF::IsReading())
        {
            children.reserve(m_Children.size());
            for (Transform* child : m_Children)
                children.push_back(RefTo<Transform>(child));
        }
        t.Transfer(children, "m_Children");
        t.Transfer(father, "m_Father");
        if constexpr (TF::IsReading())
        {
            m_Children.clear();
            for (const PPtr<Transform>& child : children)
                if (Transform* c = ResolveRead(t, child))
                    m_Children.push_back(c);
            m_Father = ResolveRead(t, father);
        }
    }
};
TARVO_IMPLEMENT_TRANSFERS(SceneTransform)

// A behaviour with a few values and a reference to another transform, looked up when awoken.
class SceneMover : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(SceneMover, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit SceneMover(MemLabel label) : Behaviour(label) {}
    void OnAfterLoad(uint32_t mode) override
    {
        Behaviour::OnAfterLoad(mode);
        m_TargetTransform = m_Target.Dereference();
        ++g_Awakened;
    }
    // Not updated: it joins no update list.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    template <typename TF> void Transfer(TF& t)
    {
        Behaviour::Transfer(t);
        t.Transfer(m_Speed, "m_Speed");
        t.Transfer(m_Axis, "m_Axis");
        t.Transfer(m_Target, "m_Target");
    }
    float m_Speed = 0;
    Vector3f m_Axis = Vector3f(0, 1, 0);
    PPtr<Transform> m_Target;
    Transform* m_TargetTransform = nullptr;
};
TARVO_IMPLEMENT_TRANSFERS(SceneMover)

// A component with a number and a short text.
class SceneLabel : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(SceneLabel, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit SceneLabel(MemLabel label) : Component(label) {}
    void OnAfterLoad(uint32_t) override { ++g_Awakened; }
    template <typename TF> void Transfer(TF& t)
    {
        Component::Transfer(t);
        t.Transfer(m_Tag, "m_Tag");
        t.Transfer(m_Text, "m_Text");
    }
    int32_t m_Tag = 0;
    std::string m_Text;
};
TARVO_IMPLEMENT_TRANSFERS(SceneLabel)

namespace
{
constexpr int kGameObjects = 10000;
constexpr int kRoots = 100;

// The scene classes, registered by the engine start-up the benchmark shares.
void RegisterSceneClasses()
{
    RegisterNativeClass({&TypeContainer<SceneTransform>::rtti, TypeOf<Transform>(), "SceneTransform", "", 990201,
                         sizeof(SceneTransform), &ProduceObjectOfClass<SceneTransform>, false, false, nullptr, nullptr,
                         nullptr});
    RegisterNativeClass({&TypeContainer<SceneMover>::rtti, TypeOf<Behaviour>(), "SceneMover", "", 990202,
                         sizeof(SceneMover), &ProduceObjectOfClass<SceneMover>, false, false, nullptr, nullptr,
                         nullptr});
    RegisterNativeClass({&TypeContainer<SceneLabel>::rtti, TypeOf<Component>(), "SceneLabel", "", 990203,
                         sizeof(SceneLabel), &ProduceObjectOfClass<SceneLabel>, false, false, nullptr, nullptr,
                         nullptr});
}

int64_t PathIDOf(int gameObject, int part)
{
    return 4 * static_cast<int64_t>(gameObject) + part + 1;
}

// Writes the scene once per process; removed when the program ends.
const std::string& SceneFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    StartSceneBenchEngine(&RegisterSceneClasses);
    path = "/tmp/tarvo-scene-bench-" + std::to_string(getpid()) + ".assets";
    std::vector<Object*> objects;
    std::vector<SceneTransform*> transforms;
    for (int i = 0; i < kGameObjects; ++i)
    {
        GameObject* go = MakeBenchObject<GameObject>();
        go->ResetDefaults();
        go->SetName(("Object " + std::to_string(i)).c_str());
        SceneTransform* transform = MakeBenchObject<SceneTransform>();
        transform->SetLocalPosition(Vector3f(static_cast<float>(i), 1, 2));
        transform->SetLocalRotation(Quaternionf(0, 0, 0, 1));
        transform->SetLocalScale(Vector3f(1, 1, 1));
        SceneMover* mover = MakeBenchObject<SceneMover>();
        mover->m_Speed = 0.5f * static_cast<float>(i % 7);
        SceneLabel* label = MakeBenchObject<SceneLabel>();
        label->m_Tag = i;
        label->m_Text = "label " + std::to_string(i % 100);
        go->AppendComponentPair(transform);
        go->AppendComponentPair(mover);
        go->AppendComponentPair(label);
        // Parents come first: the first objects are roots, the others hang below earlier ones.
        if (i >= kRoots)
            transform->SetParent(transforms[static_cast<size_t>(i / 8)]);
        transforms.push_back(transform);
        mover->m_Target = RefTo<Transform>(transforms[static_cast<size_t>(i / 2)]);
        objects.insert(objects.end(), {go, transform, mover, label});
    }

    std::vector<int64_t> pathIDs(objects.size());
    for (size_t k = 0; k < objects.size(); ++k)
        pathIDs[k] = PathIDOf(static_cast<int>(k / 4), k % 4);
    if (!WriteBenchObjects(path.c_str(), objects, pathIDs))
        path.clear();
    for (int i = 0; i < kRoots; ++i)
        DestroyObjectChecked(objects[static_cast<size_t>(4 * i)], false);
    if (!path.empty())
        atexit([] { unlink(SceneFile().c_str()); });
    return path;
}

// The raw read: the whole file through read() into a reused buffer; the bytes read.
uint64_t ReadWholeFile(std::vector<char>& buffer)
{
    const int fd = open(SceneFile().c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    uint64_t total = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
    {
        benchmark::DoNotOptimize(buffer.data());
        total += static_cast<uint64_t>(n);
    }
    close(fd);
    return total;
}

void BM_SceneRawReadBaseline(benchmark::State& state)
{
    if (SceneFile().empty())
    {
        state.SkipWithError("writing the scene failed");
        return;
    }
    std::vector<char> buffer(256 * 1024);
    uint64_t bytes = 0;
    for (auto _ : state)
        bytes = ReadWholeFile(buffer);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SceneRawReadBaseline)->Unit(benchmark::kMillisecond);

void BM_SceneLoad(benchmark::State& state)
{
    const std::string& path = SceneFile();
    if (path.empty())
    {
        state.SkipWithError("writing the scene failed");
        return;
    }
    bool ok = true;
    double readSeconds = 0, integrateSeconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::optional<PathNamePersistentManager> pm(std::in_place);
        SetPersistentManager(&*pm);
        g_Awakened = 0;
        state.ResumeTiming();

        // LoadFileCompletely(path) in its two steps, timed apart: produce and read every object,
        // then register, repair and awaken them.
        const auto t0 = std::chrono::steady_clock::now();
        // Success shows in the awakened count below.
        pm->LoadFileCompletely(path.c_str(), false, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        pm->IntegrateAll();
        const auto t2 = std::chrono::steady_clock::now();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        integrateSeconds += std::chrono::duration<double>(t2 - t1).count();

        state.PauseTiming();
        ok &= g_Awakened == 2 * kGameObjects;
        for (int i = 0; i < kRoots; ++i)
        {
            Object* root = InstanceIDToObjectNoLoad(pm->GetInstanceIDFromPath(path.c_str(), PathIDOf(i, 0)));
            ok &= root != nullptr;
            if (root != nullptr)
                DestroyObjectChecked(root, false);
        }
        pm->UnloadStream(path.c_str(), true);
        SetPersistentManager(nullptr);
        pm.reset();
        state.ResumeTiming();
    }
    if (!ok)
        state.SkipWithError("the scene did not load completely");
    state.SetItemsProcessed(state.iterations() * 4 * kGameObjects);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["read_ms"] = 1000.0 * readSeconds / iterations;
    state.counters["integrate_awake_ms"] = 1000.0 * integrateSeconds / iterations;
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);
} // namespace
