// A pointer-down sent up the hierarchy from a leaf 20 levels below its receiver, the root, on objects
// of 5 components each (the transform and 4 scripts; on the root one script receives), against a
// plain C++ loop walking the same parent array and testing the same components through virtual
// calls. The dispatch's pooled lists are warm: the counter "managed_bytes" is what one call
// allocates on the managed heap (0). Figures (release preset, one pinned CPU of a loaded machine,
// runs of 0.5 s): 0.36-0.41 us against 0.31-0.35 us, ratio 1.1-1.3, since the engine walks the
// parents and gathers the eligible receivers in one internal call (1.50-1.57 us, ratio 4.7-5.1,
// with an engine call per object for its game object, transform, activity and components and the
// eligibility tested in managed code; 5.4-7.0 us, ratio 16-20, before the interface list and the
// search keyed by type index). Within the aim of 3.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Managed/UI/UIBenchWorld.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Events/EventDispatch.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Managed/UI/UIAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/UIModule.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <gc/gc.h>
#include <memory>
#include <vector>

namespace UIBench
{
using namespace TarvoEngine::UI;

// A script that receives no pointer kind.
class Filler : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Filler, TarvoEngine::GameBehaviour)
  public:
    Filler() = default;
};

class DownReceiver : public TarvoEngine::GameBehaviour, public IPointerDownReceiver
{
    QV_CLASS(DownReceiver, TarvoEngine::GameBehaviour)
  public:
    DownReceiver() = default;
    void OnPointerPressed(qv::Ref<PointerEvent> e) override { e->m_ClickCount++; }
};
} // namespace UIBench

QV_DEFINE_TYPE(UIBench::Filler, "UIBench", "Filler") {}
QV_DEFINE_TYPE(UIBench::DownReceiver, "UIBench", "DownReceiver")
{
    t.Interface<TarvoEngine::UI::IPointerDownReceiver>();
}

namespace
{
using namespace UIBench;

qv::Assembly* RegisterUIBenchAssembly()
{
    qv::Assembly* a = qv::GetOrCreateAssembly("UIBench.dll");
    qv::RegisterType(a, Filler::s_Type);
    qv::RegisterType(a, DownReceiver::s_Type);
    RegisterGraphicBenchTypes(a);
    RegisterClipBenchTypes(a);
    return a;
}

#define UI_BENCH_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kUIBenchCalls[] = {QV_GENERATED_INTERNAL_CALL_TABLES(UI_BENCH_TABLE_)};
#undef UI_BENCH_TABLE_
const std::array<ManagedAssemblyEntry, 4> kUIBenchAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"TarvoEngine.UI.dll", &TarvoEngine::UI::RegisterUIAssembly},
    {"UIBench.dll", &RegisterUIBenchAssembly},
}};
const EngineRegistrationLists kUIBenchLists = {
    nullptr, 0, kUIBenchCalls, std::size(kUIBenchCalls), kUIBenchAssemblies.data(), kUIBenchAssemblies.size()};

constexpr int kDepth = 20;
constexpr int kScripts = 4;

// The leaf and the record, in static storage the collector scans.
qv::Ref<TarvoEngine::GameObject> g_Leaf;
qv::Ref<PointerEvent> g_Pointer;

void BuildDispatchHierarchy();
} // namespace

void UIBench::EnsureWorld()
{
    static const bool started = []
    {
        StartSceneBenchEngine(
            []
            {
                RegisterScriptingNativeClasses();
                RegisterScriptAssetClasses();
                RegisterMeshClasses();
                RegisterShaderRuntimeClasses();
                RegisterRenderingClasses();
                RegisterCameraClasses();
                RegisterUIClasses();
            });
        SetEngineRegistrationLists(&kUIBenchLists);
        const char* argv[] = {"tarvo_managed_ui_bench"};
        if (!InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv))
            std::abort();
        InitializeGameBehaviourClass();
        auto* manager = MakeBenchObject<ScriptRuntimeManager>();
        for (const char* name : {"TarvoEngine.dll", "TarvoEngine.UI.dll", "UIBench.dll"})
            manager->GetAssemblyNames().push_back(core::string(name));
        manager->OnAfterLoad(0);
        GetMessageHandler().Build();
        if (GetManagerByIndexUnchecked(kDelayedCallManager) == nullptr)
            SetManagerByIndex(kDelayedCallManager, MakeBenchObject<DelayedCallManager>());
        return true;
    }();
    (void)started;
}

namespace
{
void BuildDispatchHierarchy()
{
    static const bool built = []
    {
        UIBench::EnsureWorld();
        qv::Ref<TarvoEngine::GameObject> parent;
        for (int level = 0; level <= kDepth; ++level)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(System::String::FromUtf8("level"));
            if (parent)
                go->get_transform()->SetParent(parent->get_transform(), false);
            for (int s = 0; s < kScripts; ++s)
                if (level == 0 && s == 2)
                    go->AddComponent<DownReceiver>();
                else
                    go->AddComponent<Filler>();
            parent = go;
        }
        g_Leaf = parent;
        g_Pointer = qv::New<PointerEvent>(qv::Ref<EventSystem>());
        return true;
    }();
    (void)built;
}

void BM_ExecuteUpHierarchy(benchmark::State& state)
{
    BuildDispatchHierarchy();
    // Warm the pools.
    EventDispatch::ExecuteUpHierarchy(g_Leaf, g_Pointer, EventDispatch::PointerDownCall());
    const size_t before = GC_get_total_bytes();
    int64_t calls = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            EventDispatch::ExecuteUpHierarchy(g_Leaf, g_Pointer, EventDispatch::PointerDownCall()).get());
        ++calls;
    }
    state.counters["managed_bytes"] = double(GC_get_total_bytes() - before) / double(calls > 0 ? calls : 1);
}
BENCHMARK(BM_ExecuteUpHierarchy);

// The baseline: the same 21 objects as a parent array, each with its 5 components behind a base
// class whose virtual test says whether it receives the kind.
struct PlainComponent
{
    virtual ~PlainComponent() = default;
    virtual bool ReceivesDown() const { return false; }
    virtual void Down(int& count) { (void)count; }
};
struct PlainReceiver final : PlainComponent
{
    bool ReceivesDown() const override { return true; }
    void Down(int& count) override { ++count; }
};
struct PlainObject
{
    int parent;
    std::unique_ptr<PlainComponent> components[kScripts + 1];
};

void BM_PlainHierarchyWalk(benchmark::State& state)
{
    std::vector<PlainObject> objects(kDepth + 1);
    for (int level = 0; level <= kDepth; ++level)
    {
        objects[level].parent = level - 1;
        for (int c = 0; c <= kScripts; ++c)
            objects[level].components[c] =
                level == 0 && c == 3 ? std::make_unique<PlainReceiver>() : std::make_unique<PlainComponent>();
    }
    int count = 0;
    for (auto _ : state)
    {
        int found = -1;
        for (int at = kDepth; at >= 0 && found < 0; at = objects[at].parent)
        {
            PlainObject& o = objects[at];
            bool any = false;
            for (auto& c : o.components)
            {
                benchmark::DoNotOptimize(c.get());
                if (c->ReceivesDown())
                {
                    c->Down(count);
                    any = true;
                }
            }
            if (any)
                found = at;
        }
        benchmark::DoNotOptimize(found);
    }
    benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_PlainHierarchyWalk);
} // namespace
