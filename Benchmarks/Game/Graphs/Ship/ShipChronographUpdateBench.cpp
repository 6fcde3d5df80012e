// The chronograph's Update (five animation node updates, the two named-clip nodes, fifteen more
// animation nodes, the sound node, then its nine delays, all running) against a plain loop making
// the same node updates in the same order, and the managed bytes a frame allocates (its counter:
// none). Figures (ci preset: debug with sanitizers, 0.3 s, a shared machine): 852 ns against 610 ns,
// ratio 1.40; the byte counter reads 0 a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Ship/Ship_Chronograph.graph.h"
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <string>

namespace ShipChronographBench
{
constexpr int32_t kFirstAnimations = 5;
constexpr int32_t kNamedAnimations = 2;
constexpr int32_t kLaterAnimations = 15;
constexpr int32_t kDelays = 9;
constexpr int32_t kNodesPerFrame = kFirstAnimations + kNamedAnimations + kLaterAnimations + 1 + kDelays;
// A duration no run of the benchmark reaches, so every delay keeps running.
constexpr float kLongDelay = 1.0e6f;
constexpr int kDelayNumbers[kDelays] = {11, 15, 24, 36, 45, 68, 96, 99, 116};

void BM_ShipChronographGraphUpdate(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    qv::Ref<Game::Ship_Chronograph> graph = qv::New<Game::Ship_Chronograph>();
    graph->Start();
    graph->SetRegistered(true);
    using Relay = void (Game::Ship_Chronograph::*)();
    const Relay relays[kDelays] = {&Game::Ship_Chronograph::Relay_delay11_In, &Game::Ship_Chronograph::Relay_delay15_In,
                                   &Game::Ship_Chronograph::Relay_delay24_In, &Game::Ship_Chronograph::Relay_delay36_In,
                                   &Game::Ship_Chronograph::Relay_delay45_In, &Game::Ship_Chronograph::Relay_delay68_In,
                                   &Game::Ship_Chronograph::Relay_delay96_In, &Game::Ship_Chronograph::Relay_delay99_In,
                                   &Game::Ship_Chronograph::Relay_delay116_In};
    // Each delay started for good and holding no input (the bench world counts no blocks): its
    // socket fields set first.
    for (int32_t i = 0; i < kDelays; ++i)
    {
        const std::string prefix = "delay" + std::to_string(kDelayNumbers[i]) + "_In_";
        const qv::FieldInfo* duration = graph->GetClass()->FindField((prefix + "0").c_str());
        const qv::FieldInfo* block = graph->GetClass()->FindField((prefix + "2").c_str());
        if (duration == nullptr || block == nullptr)
        {
            state.SkipWithError("no delay socket");
            return;
        }
        *reinterpret_cast<float*>(reinterpret_cast<char*>(graph.get()) + duration->offset) = kLongDelay;
        *reinterpret_cast<bool*>(reinterpret_cast<char*>(graph.get()) + block->offset) = false;
        (graph.get()->*relays[i])();
    }
    GraphUpdateBench::TimeGraphUpdates(state, *graph, kNodesPerFrame, "vs BM_ShipChronographPlainNodeUpdates");
}
BENCHMARK(BM_ShipChronographGraphUpdate);

void BM_ShipChronographPlainNodeUpdates(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    constexpr int32_t animations = kFirstAnimations + kLaterAnimations;
    auto animationNodes = qv::Array<qv::Ref<Game::PlayAnimationNode>>::New(animations);
    for (int32_t i = 0; i < animations; ++i)
        animationNodes->Data()[i] = qv::New<Game::PlayAnimationNode>();
    auto namedNodes = qv::Array<qv::Ref<Game::PlayNamedAnimationNode>>::New(kNamedAnimations);
    for (int32_t i = 0; i < kNamedAnimations; ++i)
        namedNodes->Data()[i] = qv::New<Game::PlayNamedAnimationNode>();
    qv::Ref<Game::PlayAudioSourceNode> sound = qv::New<Game::PlayAudioSourceNode>();
    auto delayNodes = qv::Array<qv::Ref<Game::DelayNode>>::New(kDelays);
    bool running[kDelays];
    for (int32_t i = 0; i < kDelays; ++i)
    {
        delayNodes->Data()[i] = qv::New<Game::DelayNode>();
        delayNodes->Data()[i]->In(kLongDelay, false, false);
        running[i] = true;
    }
    int32_t completions = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kFirstAnimations; ++i)
            animationNodes->Data()[i]->Update();
        for (int32_t i = 0; i < kNamedAnimations; ++i)
            namedNodes->Data()[i]->Update();
        for (int32_t i = kFirstAnimations; i < animations; ++i)
            animationNodes->Data()[i]->Update();
        sound->Update();
        for (int32_t i = 0; i < kDelays; ++i)
        {
            if (!running[i])
                continue;
            running[i] = delayNodes->Data()[i]->Update();
            if (running[i] && delayNodes->Data()[i]->get_AfterDelay())
                ++completions;
        }
        benchmark::DoNotOptimize(completions);
    }
    state.SetItemsProcessed(state.iterations() * kNodesPerFrame);
    state.SetLabel("baseline");
}
BENCHMARK(BM_ShipChronographPlainNodeUpdates);
} // namespace ShipChronographBench
