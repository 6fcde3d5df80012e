// A scene load: a file made by the writer with 10,000 game objects, each with a transform in a
// hierarchy and two components (40,000 objects), loaded through the persistent manager, then
// integrated and awoken, with preallocated instance IDs as a scene load uses. Its peer is a plain
// C++ loader of the same scene: the same values in a plain file of its own, read() and made into
// plain objects with their hierarchy and references. The raw read of the engine's file is kept
// for reference. Only the load is timed; tearing the scene down is not. Counters split the load
// into reading (producing and reading every object) and integration (registration, repair,
// awakening).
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
#include <cstring>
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
            // Sized once from the stored count (checked against the object's bytes by the read),
            // as the engine's own transform reads its children.
            m_Children.clear();
            m_Children.reserve(children.size());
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

// The plain peer's objects: what the scene classes hold, with the same links.
struct PlainTransform;
struct PlainGameObject
{
    std::string name;
    PlainTransform* transform = nullptr;
    struct PlainMover* mover = nullptr;
    struct PlainLabel* label = nullptr;
};
struct PlainTransform
{
    PlainGameObject* gameObject = nullptr;
    float rotation[4], position[3], scale[3];
    PlainTransform* father = nullptr;
    std::vector<PlainTransform*> children;
};
struct PlainMover
{
    PlainGameObject* gameObject = nullptr;
    bool enabled = true;
    float speed = 0, axis[3] = {0, 1, 0};
    PlainTransform* target = nullptr;
};
struct PlainLabel
{
    PlainGameObject* gameObject = nullptr;
    int32_t tag = 0;
    std::string text;
};

// One game object of the plain file: fixed fields, then the name and the label text.
struct PlainRecord
{
    float rotation[4], position[3], scale[3];
    int32_t father;
    uint8_t enabled;
    float speed, axis[3];
    int32_t target;
    int32_t tag;
    uint32_t nameLength, textLength;
};

const std::string& PlainSceneFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    std::string bytes;
    for (int i = 0; i < kGameObjects; ++i)
    {
        const std::string name = "Object " + std::to_string(i), text = "label " + std::to_string(i % 100);
        PlainRecord r{{0, 0, 0, 1},
                      {static_cast<float>(i), 1, 2},
                      {1, 1, 1},
                      i >= kRoots ? i / 8 : -1,
                      1,
                      0.5f * static_cast<float>(i % 7),
                      {0, 1, 0},
                      i / 2,
                      i,
                      static_cast<uint32_t>(name.size()),
                      static_cast<uint32_t>(text.size())};
        bytes.append(reinterpret_cast<const char*>(&r), sizeof(r));
        bytes += name;
        bytes += text;
    }
    const std::string made = "/tmp/tarvo-plain-scene-bench-" + std::to_string(getpid()) + ".bin";
    const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return path;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (ok)
    {
        path = made;
        atexit([] { unlink(PlainSceneFile().c_str()); });
    }
    return path;
}

// Reads the plain file and makes its objects; the game objects in file order (empty on failure).
std::vector<PlainGameObject*> LoadPlainScene(const std::string& path)
{
    std::vector<PlainGameObject*> objects;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return objects;
    std::vector<char> bytes(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
    const bool read = pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!read)
        return objects;
    std::vector<int32_t> targets;
    objects.reserve(kGameObjects);
    targets.reserve(kGameObjects);
    for (size_t at = 0; at + sizeof(PlainRecord) <= bytes.size();)
    {
        PlainRecord r;
        memcpy(&r, bytes.data() + at, sizeof(r));
        at += sizeof(r);
        if (r.nameLength + r.textLength > bytes.size() - at)
            break;
        auto* go = new PlainGameObject;
        go->name.assign(bytes.data() + at, r.nameLength);
        at += r.nameLength;
        go->transform = new PlainTransform;
        go->transform->gameObject = go;
        memcpy(go->transform->rotation, r.rotation, sizeof(r.rotation));
        memcpy(go->transform->position, r.position, sizeof(r.position));
        memcpy(go->transform->scale, r.scale, sizeof(r.scale));
        if (r.father >= 0 && static_cast<size_t>(r.father) < objects.size())
        {
            go->transform->father = objects[static_cast<size_t>(r.father)]->transform;
            go->transform->father->children.push_back(go->transform);
        }
        go->mover = new PlainMover;
        go->mover->gameObject = go;
        go->mover->enabled = r.enabled != 0;
        go->mover->speed = r.speed;
        memcpy(go->mover->axis, r.axis, sizeof(r.axis));
        go->label = new PlainLabel;
        go->label->gameObject = go;
        go->label->tag = r.tag;
        go->label->text.assign(bytes.data() + at, r.textLength);
        at += r.textLength;
        objects.push_back(go);
        targets.push_back(r.target);
    }
    // References resolve once every object exists, as the engine's awakening does.
    for (size_t k = 0; k < objects.size(); ++k)
        if (targets[k] >= 0 && static_cast<size_t>(targets[k]) < objects.size())
            objects[k]->mover->target = objects[static_cast<size_t>(targets[k])]->transform;
    return objects;
}

void BM_ScenePlainLoader(benchmark::State& state)
{
    const std::string& path = PlainSceneFile();
    if (path.empty())
    {
        state.SkipWithError("writing the plain scene failed");
        return;
    }
    bool ok = true;
    for (auto _ : state)
    {
        std::vector<PlainGameObject*> objects = LoadPlainScene(path);
        state.PauseTiming();
        ok &= objects.size() == kGameObjects;
        for (PlainGameObject* go : objects)
        {
            delete go->transform;
            delete go->mover;
            delete go->label;
            delete go;
        }
        state.ResumeTiming();
    }
    if (!ok)
        state.SkipWithError("the plain scene did not load completely");
    state.SetItemsProcessed(state.iterations() * 4 * kGameObjects);
}
BENCHMARK(BM_ScenePlainLoader)->Unit(benchmark::kMillisecond);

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
        LabelVector<int32_t> ids{LabelAllocator<int32_t>(kMemTempAlloc)};
        state.ResumeTiming();

        // The scene load's two steps, timed apart: produce and read every object under
        // preallocated IDs, then register, repair and awaken them.
        const auto t0 = std::chrono::steady_clock::now();
        // Success shows in the awakened count below.
        pm->LoadFileCompletely(path.c_str(), true, &ids);
        const auto t1 = std::chrono::steady_clock::now();
        pm->IntegrateAll();
        const auto t2 = std::chrono::steady_clock::now();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        integrateSeconds += std::chrono::duration<double>(t2 - t1).count();

        state.PauseTiming();
        ok &= g_Awakened == 2 * kGameObjects;
        ok &= ids.size() == 4 * static_cast<size_t>(kGameObjects);
        for (int i = 0; i < kRoots && ok; ++i)
        {
            // The table lists the objects in path-ID order, each game object first.
            Object* root = InstanceIDToObjectNoLoad(ids[static_cast<size_t>(4 * i)]);
            ok &= root != nullptr && root->IsDerivedFrom<GameObject>();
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
