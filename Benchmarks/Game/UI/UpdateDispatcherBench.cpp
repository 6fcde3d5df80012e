// The update dispatcher's real-time step over 1,000 callbacks (a field-writing method each, half
// with owner behaviours checked for being alive, enabled and active) against a plain loop making
// the same checks and calls from a vector. The counter is the managed bytes of one step (none is made). The real-time
// clock is a stand-in that moves 16 ms a reading, so every step runs. Goal: within 1.5x. Figures
// (ci preset, sanitizers on, 0.2 s a run on a loaded machine): 167 us against 148 us, ratio 1.13; 0
// managed bytes a step.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Objects/MenuBehaviours.h"
#include "Game/UI/Widgets/UpdateDispatcher.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <vector>

namespace
{
constexpr int32_t kDispatcherCallbacks = 1000;

float g_BenchRealTime = 0.0f;
float BenchRealTime()
{
    g_BenchRealTime += 0.016f;
    return g_BenchRealTime;
}

struct DispatcherScene
{
    qv::Ref<Game::UpdateDispatcher> dispatcher;
    qv::Ref<System::Collections::Generic::List<qv::Ref<Game::UpdateCallback>>> callbacks;
    qv::Ref<System::Collections::Generic::List<qv::Ref<TarvoEngine::GameBehaviour>>> owners;
};

// In static storage, which the collector scans.
DispatcherScene g_Dispatch;

DispatcherScene& DispatchScene()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        g_Dispatch.callbacks = qv::New<System::Collections::Generic::List<qv::Ref<Game::UpdateCallback>>>();
        g_Dispatch.owners = qv::New<System::Collections::Generic::List<qv::Ref<TarvoEngine::GameBehaviour>>>();
        qv::Ref<TarvoEngine::GameObject> host = TarvoEngine::GameObject::Create(QV_STR(u"Dispatcher"));
        g_Dispatch.dispatcher = host->AddComponent<Game::UpdateDispatcher>();
        Game::UpdateDispatcher::S().instance = g_Dispatch.dispatcher;
        for (int32_t i = 0; i < kDispatcherCallbacks; ++i)
        {
            // A cheap callback (two field writes) on a target of its own, so none is a duplicate;
            // every other one is owned by its target.
            qv::Ref<Game::BackdropCrossFader> target =
                TarvoEngine::GameObject::Create(QV_STR(u"Owner"))->AddComponent<Game::BackdropCrossFader>();
            qv::Ref<TarvoEngine::GameBehaviour> owner = i % 2 == 0 ? target : nullptr;
            qv::Ref<Game::UpdateCallback> callback =
                qv::MakeDelegate<Game::UpdateCallback, &Game::BackdropCrossFader::StartDelay>(target.get());
            g_Dispatch.callbacks->Add(callback);
            g_Dispatch.owners->Add(owner);
            Game::UpdateDispatcher::AddRealTimeUpdate(owner, i % 7 - 3, callback);
        }
        return true;
    }();
    (void)built;
    return g_Dispatch;
}

void BM_DispatcherRealTimeStep1000(benchmark::State& state)
{
    GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_realtimeSinceStartup)> clock{
        TarvoEngine::icall::Time_get_realtimeSinceStartup, &BenchRealTime};
    DispatcherScene& s = DispatchScene();
    size_t bytes = 0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const size_t before = GC_get_total_bytes();
        benchmark::DoNotOptimize(s.dispatcher->RealTimeStep());
        bytes += GC_get_total_bytes() - before;
        ++runs;
    }
    state.counters["managed_bytes_per_step"] = runs > 0 ? double(bytes) / double(runs) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kDispatcherCallbacks);
    state.SetLabel("vs BM_PlainCallbackLoop1000");
}
BENCHMARK(BM_DispatcherRealTimeStep1000);

void BM_PlainCallbackLoop1000(benchmark::State& state)
{
    DispatcherScene& s = DispatchScene();
    std::vector<Game::UpdateCallback*> callbacks;
    std::vector<TarvoEngine::GameBehaviour*> owners;
    for (int32_t i = 0; i < kDispatcherCallbacks; ++i)
    {
        callbacks.push_back(s.callbacks->get_Item(i).get());
        owners.push_back(s.owners->get_Item(i).get());
    }
    for (auto _ : state)
    {
        for (size_t i = callbacks.size(); i-- > 0;)
        {
            TarvoEngine::GameBehaviour* owner = owners[i];
            if (owner != nullptr &&
                (!qv::IsLive(owner) || !owner->get_enabled() || !owner->get_gameObject()->get_activeInHierarchy()))
                continue;
            callbacks[i]->Invoke(0.016f);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDispatcherCallbacks);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainCallbackLoop1000);
} // namespace
