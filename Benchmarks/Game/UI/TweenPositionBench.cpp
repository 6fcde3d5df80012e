// One frame of 1,000 running position tweens (ease-in-out, real time, looping over 2 s so they never
// stop) against a plain loop that advances the same factors, eases them the same way and writes
// the same positions through the native transform setter. The counter is the managed bytes of one
// frame (none is made). The real-time clock is a stand-in that moves 16 ms a reading, so every
// tween moves each frame. Goal: within 3x. Figures (ci preset, sanitizers on, 0.3 s a run on a loaded
// machine): 333 us against 136 us (2.45x) at best, about 3x typically (472 us against 157 us); a
// third of the tween's time is the managed position setter's binding and the native setter, a
// seventh the default curve's evaluation through its binding; 0 managed bytes a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/UI/Widgets/Tweens.h"
#include "Managed/TarvoEngine/Device.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <gc/gc.h>
#include <numbers>
#include <vector>

namespace
{
constexpr int32_t kTweenCount = 1000;
constexpr float kTweenDuration = 2.0f;

float g_TweenBenchTime = 0.0f;
float TweenBenchRealTime()
{
    g_TweenBenchTime += 0.016f;
    return g_TweenBenchTime;
}

struct TweenScene
{
    qv::Ref<qv::Array<qv::Ref<Game::TweenPosition>>> tweens;
};

// In static storage, which the collector scans.
TweenScene g_TweenScene;

TweenScene& Tweens()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        g_TweenScene.tweens = qv::Array<qv::Ref<Game::TweenPosition>>::New(kTweenCount);
        for (int32_t i = 0; i < kTweenCount; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Tweened"));
            qv::Ref<Game::TweenPosition> tween =
                Game::TweenPosition::Begin(go, kTweenDuration, TarvoEngine::Vector3{float(i), 100.0f, 0.0f});
            tween->method = Game::TweenMethod::EaseInOut;
            tween->style = Game::TweenStyle::Loop;
            g_TweenScene.tweens->Data()[i] = tween;
        }
        return true;
    }();
    (void)built;
    return g_TweenScene;
}

void BM_TweenPositionFrame1000(benchmark::State& state)
{
    GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_realtimeSinceStartup)> clock{
        TarvoEngine::icall::Time_get_realtimeSinceStartup, &TweenBenchRealTime};
    TweenScene& s = Tweens();
    size_t bytes = 0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const size_t before = GC_get_total_bytes();
        for (int32_t i = 0; i < kTweenCount; ++i)
            s.tweens->Data()[i]->Update();
        bytes += GC_get_total_bytes() - before;
        ++runs;
    }
    state.counters["managed_bytes_per_frame"] = runs > 0 ? double(bytes) / double(runs) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTweenCount);
    state.SetLabel("vs BM_PlainEasedPositionLoop1000");
}
BENCHMARK(BM_TweenPositionFrame1000);

void BM_PlainEasedPositionLoop1000(benchmark::State& state)
{
    TweenScene& s = Tweens();
    struct Entry
    {
        Transform* transform;
        Vector3f from, to;
        float factor;
    };
    std::vector<Entry> entries;
    for (int32_t i = 0; i < kTweenCount; ++i)
    {
        const qv::Ref<Game::TweenPosition>& t = s.tweens->Data()[i];
        auto* native = static_cast<Transform*>(GetCachedNativePointer(t->get_transform().get()));
        entries.push_back(
            {native, Vector3f(t->from.x, t->from.y, t->from.z), Vector3f(t->to.x, t->to.y, t->to.z), 0.0f});
    }
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    float clock = 0.0f, last = 0.0f;
    for (auto _ : state)
    {
        for (Entry& e : entries)
        {
            clock += 0.016f;
            const float delta = std::round((clock - last) * 1000.0f) * 0.001f;
            last = clock;
            e.factor += delta / kTweenDuration;
            if (e.factor > 1.0f)
                e.factor -= std::floor(e.factor);
            const float v = e.factor - std::sin(kTwoPi * e.factor) / kTwoPi;
            e.transform->SetLocalPosition(e.from * (1.0f - v) + e.to * v);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTweenCount);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainEasedPositionLoop1000);
} // namespace
