// The Lab master's Update (its frame step, then its seven graphs' in field order: 56 animation and 2
// clip node updates, 22 delays all running and the hub's destroy step's flag) against a plain loop
// making the same node updates and flag test, and the managed bytes a frame allocates (its counter:
// none). The scene holds the master object and every looked-up name, so no look-up repeats a frame.
// Figures (release preset, taskset -c 13/14, 3 rounds of 5 repetitions of 0.3 s interleaved, medians,
// load average 31-49 on 15 CPUs): 503-531 ns against 549-588 ns, ratio 0.90-0.94 (goal 1.2), 0 bytes
// a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Lab/Lab.graph.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace LabBench
{
constexpr int32_t kLabAnimations = 15 + 5 + 17 + 14 + 5;
constexpr int32_t kLabClips = 2;
constexpr int32_t kLabDelays = 5 + 3 + 3 + 6 + 1 + 4;
// A duration no run of the benchmark reaches, so every delay keeps running.
constexpr float kLabLongDelay = 1.0e6f;
const char* const kNested[] = {"LAB_Cabinet",    "LAB_Bench", "LAB_Power", "LAB_Table",
                               "Lab_FerroFluid", "LAB_Kinet", "LAB_Hub"};

// The master object and an object of every name the eight graphs look up (static storage the
// collector scans): as in the Lab's scene, every look-up is bound once, none repeats a frame.
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;

void EnsureRoom()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Lab/LAB_Bench.literals.inc"
#include "Game/Graphs/Lab/LAB_Cabinet.literals.inc"
#include "Game/Graphs/Lab/LAB_Hub.literals.inc"
#include "Game/Graphs/Lab/LAB_Kinet.literals.inc"
#include "Game/Graphs/Lab/LAB_Power.literals.inc"
#include "Game/Graphs/Lab/LAB_Table.literals.inc"
#include "Game/Graphs/Lab/Lab.literals.inc"
#include "Game/Graphs/Lab/Lab_FerroFluid.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::NamedObjects(names, 1);
        qv::Ref<TarvoEngine::GameObject> master =
            TarvoEngine::GameObject::Create(Game::GraphRuntimeLiterals::MasterObjectName());
        master->AddComponent<Game::GraphMasterComponent>();
        g_Objects->Data()[names.size()] = master;
        return true;
    }();
    (void)built;
}

template <class T> T* FieldIn(System::Object* object, const char* name)
{
    const qv::FieldInfo* field = object->GetClass()->FindField(name);
    return field == nullptr ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}

// Starts every delay of every sub-graph on the node itself, holding no input (the bench world has no
// game controller to count blocks; a relay would run the chains' next steps on a scene that is not
// there). The number started.
int32_t StartEveryDelay(Game::Lab& lab)
{
    int32_t started = 0;
    for (const char* name : kNested)
    {
        qv::Ref<System::Object>* sub = FieldIn<qv::Ref<System::Object>>(&lab, name);
        if (sub == nullptr || sub->IsNull())
            return -1;
        const qv::TypeInfo* type = (*sub)->GetClass();
        qv::EnsureDescribed(type);
        for (const qv::FieldInfo& f : type->fields)
        {
            if (f.type != &Game::DelayNode::s_Type)
                continue;
            bool* running = FieldIn<bool>(sub->get(), (std::string(f.name) + "_active").c_str());
            qv::Ref<Game::DelayNode>& node =
                *reinterpret_cast<qv::Ref<Game::DelayNode>*>(reinterpret_cast<char*>(sub->get()) + f.offset);
            if (running == nullptr || node.IsNull())
                continue;
            node->In(kLabLongDelay, false, false);
            *running = true;
            ++started;
        }
    }
    return started;
}

void BM_LabGraphUpdate(benchmark::State& state)
{
    EnsureRoom();
    qv::Ref<Game::Lab> graph = qv::New<Game::Lab>();
    graph->Awake();
    graph->Start();
    if (StartEveryDelay(*graph) != kLabDelays)
    {
        state.SkipWithError("not every delay node or running flag found");
        return;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *graph, kLabAnimations + kLabClips + kLabDelays + 1,
                                       "vs BM_LabPlainNodeUpdates");
}
BENCHMARK(BM_LabGraphUpdate);

void BM_LabPlainNodeUpdates(benchmark::State& state)
{
    EnsureRoom();
    // The delays running, then the hub's destroy step, whose flag is only tested.
    std::vector<char> running(kLabDelays, 1);
    running.push_back(0);
    GraphUpdateBench::TimePlainNodeUpdates(state, kLabAnimations, kLabClips, running, kLabLongDelay);
}
BENCHMARK(BM_LabPlainNodeUpdates);
} // namespace LabBench
