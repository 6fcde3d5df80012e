// The table graph's Update (its 14 animation and 2 clip node updates, then its six delays, all
// running) against a plain loop making the same node updates, and the managed bytes a frame
// allocates (its counter: none). Figures (tools/run-benchmarks.sh build/release --full --cpus 7,
// 5 rounds at load 13-14, medians): 75 ns against 82 ns, ratio 0.94 (0.79-1.02; goal 1.2), 0 bytes a
// frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Lab/LAB_Table.graph.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <string>

namespace LabTableBench
{
constexpr int32_t kTableAnimations = 14;
constexpr int32_t kTableClips = 2;
constexpr int32_t kTableDelays = 6;
// A duration no run of the benchmark reaches, so every delay keeps running.
constexpr float kTableLongDelay = 1.0e6f;
// The graph's delays in their Update order.
const char* const kTableDelayNames[kTableDelays] = {"delay1", "delay2", "delay3", "delay4", "delay5", "delay6"};

template <class T> T* FieldIn(System::Object* object, const char* name)
{
    const qv::FieldInfo* field = object->GetClass()->FindField(name);
    return field == nullptr ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}

void BM_LabTableGraphUpdate(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    qv::Ref<Game::LAB_Table> graph = qv::New<Game::LAB_Table>();
    graph->Start();
    // Every delay running for the whole run and without holding input (the bench world has no game
    // controller to count blocks), started on the node itself: their relays would run the chains'
    // next steps on a scene that is not there.
    for (const char* name : kTableDelayNames)
    {
        qv::Ref<Game::DelayNode>* node = FieldIn<qv::Ref<Game::DelayNode>>(graph.get(), name);
        bool* running = FieldIn<bool>(graph.get(), (std::string(name) + "_active").c_str());
        if (node == nullptr || node->IsNull() || running == nullptr)
        {
            state.SkipWithError("no delay node or running flag");
            return;
        }
        (*node)->In(kTableLongDelay, false, false);
        *running = true;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *graph, kTableAnimations + kTableClips + kTableDelays,
                                       "vs BM_LabTablePlainNodeUpdates");
}
BENCHMARK(BM_LabTableGraphUpdate);

void BM_LabTablePlainNodeUpdates(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    GraphUpdateBench::TimePlainNodeUpdates(state, kTableAnimations, kTableClips, std::vector<char>(kTableDelays, 1),
                                           kTableLongDelay);
}
BENCHMARK(BM_LabTablePlainNodeUpdates);
} // namespace LabTableBench
