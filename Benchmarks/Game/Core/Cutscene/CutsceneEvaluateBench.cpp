// One timeline frame of 100 message-mode tracks (each always delivers: the active pass) against the
// same 100 messages sent directly. The tracks add the curve evaluation, the boxing of the value and
// the shared queue's reset per frame. Receiver: a path follower's roll channel (no path, no look
// target: the channel returns at once), so the messages themselves are most of the work. Figures
// (release preset, 9 interleaved repetitions, medians, shared machine): 21.2 us against 16.2 us
// and 17.3 us against 15.6 us in two runs, ratios 1.31 and 1.11 (aim 1.5); 27.3 us against 16.9 us
// (1.61) while the no-method test made a managed string per track.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Core/Cutscene/Curve.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Managed/TarvoEngine/Application.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32_t kTracks = 100;

// In static storage, which the collector scans.
qv::Ref<TarvoEngine::GameObject> g_Target;
qv::Ref<Game::Cutscene> g_Cutscene;

void EnsureCutscene()
{
    if (g_Cutscene)
        return;
    GameBench::EnsureGameBenchWorld();
    g_Target = TarvoEngine::GameObject::Create(System::String::FromUtf8("rider"));
    g_Target->AddComponent<Game::FollowCurve>();
    qv::Ref<TarvoEngine::GameObject> holder = TarvoEngine::GameObject::Create(System::String::FromUtf8("cutscene"));
    g_Cutscene = holder->AddComponent<Game::Cutscene>();
    g_Cutscene->tracks = Game::CutsceneTrackArray::New(kTracks);
    auto keys = qv::Array<TarvoEngine::Keyframe>::New(2);
    keys->Data()[0] = TarvoEngine::Keyframe{0.0f, 0.0f, 1.0f, 1.0f};
    keys->Data()[1] = TarvoEngine::Keyframe{1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < kTracks; ++i)
    {
        qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
        track->target = g_Target;
        track->memberName = System::String::FromUtf8("SetRoll");
        track->curve = qv::New<TarvoEngine::AnimationCurve>(keys);
        g_Cutscene->tracks->Data()[i] = track;
    }
}

void BM_CutsceneEvaluate100MessageTracks(benchmark::State& state)
{
    EnsureCutscene();
    if (!TarvoEngine::Application::get_isPlaying())
    {
        state.SkipWithError("not in play mode: messages would be queued, not sent");
        return;
    }
    for (auto _ : state)
        g_Cutscene->Evaluate(false, 1, 0.5f);
}
BENCHMARK(BM_CutsceneEvaluate100MessageTracks);

void BM_Direct100SendMessages(benchmark::State& state)
{
    EnsureCutscene();
    qv::Ref<System::String> name = System::String::FromUtf8("SetRoll");
    for (auto _ : state)
        for (int32_t i = 0; i < kTracks; ++i)
            g_Target->SendMessage(name, qv::BoxOf(0.5f), TarvoEngine::SendMessageOptions::DontRequireReceiver);
}
BENCHMARK(BM_Direct100SendMessages);
} // namespace
