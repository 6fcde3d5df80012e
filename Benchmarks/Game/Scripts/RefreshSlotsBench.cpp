// The game progress's per-frame refresh with nothing pending and no cloud (the save manager idle),
// called as the engine calls a script's Update, against an empty Update called the same way; the
// managed bytes allocated per frame are counted (none). Figures (release preset, taskset -c 2-14, 3
// runs of 0.5 s on a loaded machine): 3.2 ns against 2.0 ns, ratio 1.6 (goal 2), 0 bytes a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>

namespace RefreshSlotsBench
{
// The baseline: a managed class whose Update does nothing.
class EmptyUpdate final : public System::Object
{
    QV_CLASS(EmptyUpdate, System::Object)
  public:
    EmptyUpdate() = default;
    void Update() {}
};

struct ProgressScene
{
    qv::Ref<Game::GameProgress> progress;
    qv::Ref<EmptyUpdate> empty;
};

// In static storage, which the collector scans.
ProgressScene g_Progress;

ProgressScene& Scene()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Progress"));
        go->AddComponent<Game::SaveManager>();
        g_Progress.progress = go->AddComponent<Game::GameProgress>();
        g_Progress.empty = qv::New<EmptyUpdate>();
        return true;
    }();
    (void)built;
    return g_Progress;
}

template <class T, void (T::*M)()> void RunUpdates(benchmark::State& state, T* target)
{
    void* exception = nullptr;
    // Through a pointer, as the engine calls a method's direct thunk.
    void (*volatile call)(void*, void**) = &qv::DirectThunk<M>;
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        call(static_cast<System::Object*>(target), &exception);
        benchmark::ClobberMemory();
        ++frames;
    }
    const size_t allocated = GC_get_total_bytes() - before;
    state.counters["managed_bytes_per_frame"] = frames > 0 ? double(allocated) / double(frames) : 0.0;
    if (exception != nullptr)
        state.SkipWithError("the update raised");
}

void BM_ProgressRefreshSlotsNothingPending(benchmark::State& state)
{
    ProgressScene& s = Scene();
    RunUpdates<Game::GameProgress, &Game::GameProgress::Update>(state, s.progress.get());
    state.SetLabel("vs BM_EmptyManagedUpdate");
}
BENCHMARK(BM_ProgressRefreshSlotsNothingPending);

void BM_EmptyManagedUpdate(benchmark::State& state)
{
    ProgressScene& s = Scene();
    RunUpdates<EmptyUpdate, &EmptyUpdate::Update>(state, s.empty.get());
    state.SetLabel("baseline");
}
BENCHMARK(BM_EmptyManagedUpdate);
} // namespace RefreshSlotsBench

QV_DEFINE_TYPE(RefreshSlotsBench::EmptyUpdate, "", "EmptyUpdate")
{
    t.Method<&EmptyUpdate::Update>("Update", qv::kMethodAttrPrivate);
}
