// "Get Children By Name" with Search In Children over a hierarchy of 5,050 scene objects (a root,
// 50 children, 10 grandchildren each, 9 below each of those; every third name holds "Door")
// against a hand-written recursive walk making the same managed Transform calls into a list. The
// node walks on an explicit stack and copies its matches once. Figures (release preset,
// tools/run-benchmarks.sh --full, 5 rounds on a loaded machine): 1.07 ms against 0.96 ms, ratio
// 1.05 (0.72-1.27).
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/VisualScripting/Nodes/GameObjectNodes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
using GameObjectList = System::Collections::Generic::List<qv::Ref<TarvoEngine::GameObject>>;

// The root of the hierarchy, in static storage the collector scans.
qv::Ref<TarvoEngine::GameObject> g_Root;
int32_t g_Objects = 0;

qv::Ref<TarvoEngine::GameObject> MakeChild(qv::Ref<TarvoEngine::GameObject> parent)
{
    const int32_t n = g_Objects++;
    const std::string name = (n % 3 == 0 ? "Door " : "Wall ") + std::to_string(n);
    qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(System::String::FromUtf8(name));
    if (parent)
        go->get_transform()->set_parent(parent->get_transform());
    return go;
}

qv::Ref<TarvoEngine::GameObject> Root()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        g_Root = MakeChild(nullptr);
        for (int a = 0; a < 50; ++a)
        {
            qv::Ref<TarvoEngine::GameObject> ga = MakeChild(g_Root);
            for (int b = 0; b < 10; ++b)
            {
                qv::Ref<TarvoEngine::GameObject> gb = MakeChild(ga);
                for (int c = 0; c < 9; ++c)
                    MakeChild(gb);
            }
        }
        return true;
    }();
    (void)built;
    return g_Root;
}

void BM_GetChildrenByNameDeep5000(benchmark::State& state)
{
    qv::Ref<TarvoEngine::GameObject> root = Root();
    qv::Ref<Game::GetChildrenByNameNode> node = qv::New<Game::GetChildrenByNameNode>();
    qv::Ref<System::String> door = QV_STR(u"Door");
    qv::Ref<TarvoEngine::GameObject> first;
    qv::Ref<Game::GameObjectArray> children;
    int32_t count = 0;
    for (auto _ : state)
    {
        node->In(root, door, 1, true, first, children, count);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (g_Objects - 1));
    state.SetLabel("vs BM_HandWrittenRecursiveWalk5000 (" + std::to_string(count) + " matches)");
}
BENCHMARK(BM_GetChildrenByNameDeep5000);

void Walk(const qv::Ref<TarvoEngine::Transform>& t, const qv::Ref<System::String>& text,
          const qv::Ref<GameObjectList>& into)
{
    const int32_t n = t->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::Transform> child = t->GetChild(i);
        Walk(child, text, into);
        qv::Ref<TarvoEngine::GameObject> go = child->get_gameObject();
        if (go->get_name()->Contains(text))
            into->Add(go);
    }
}

void BM_HandWrittenRecursiveWalk5000(benchmark::State& state)
{
    qv::Ref<TarvoEngine::GameObject> root = Root();
    qv::Ref<System::String> door = QV_STR(u"Door");
    int32_t count = 0;
    for (auto _ : state)
    {
        qv::Ref<GameObjectList> found = qv::New<GameObjectList>();
        Walk(root->get_transform(), door, found);
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> children = found->ToArray();
        count = children->Length();
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (g_Objects - 1));
    state.SetLabel("baseline (" + std::to_string(count) + " matches)");
}
BENCHMARK(BM_HandWrittenRecursiveWalk5000);
} // namespace
