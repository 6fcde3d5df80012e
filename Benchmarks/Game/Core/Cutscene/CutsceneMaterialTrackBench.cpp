// One timeline frame of 100 message-mode tracks, each sending "Set Float" to a SetMaterialFloat
// action on its own object (a mesh renderer with one material), against 100 direct Material.SetFloat
// calls on the same material instances (the renderers' own copies, which the action's lookup takes
// in play mode). The tracks add the message, the action's renderer and material lookup and its
// property test. Aim: within 3x. Figures (release preset, 7-9 interleaved repetitions, medians, a
// machine shared with other builds): 30.3 us against 11.2 us (2.7x) and 28.3 us against 11.4 us
// (2.5x) in quiet runs, up to 45 us against 11.3 us (4x) in loaded ones; 100 plain SendMessage calls
// alone take 16.7 us, most of the difference. Under the ci preset (sanitizers, -Og): 236 us against
// 101 us (2.3x) to 381 us against 116 us (3.3x); 447 us against 75 us (5.9x) while the lookup copied
// the renderer's material array and turned the property name into its ID twice on every call.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"

#include <benchmark/benchmark.h>

namespace CutsceneMaterialBench
{
constexpr int32_t kMaterialTracks = 100;

struct MaterialTrackScene
{
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials;
    qv::Ref<System::String> property;
};
// In static storage the collector scans.
MaterialTrackScene g_MaterialTracks;

MaterialTrackScene& MaterialTrackSceneOnce()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        MaterialTrackScene& s = g_MaterialTracks;
        s.property = System::String::FromUtf8(Game::Names::kCutsceneFloatProperty);
        s.materials = qv::Array<qv::Ref<TarvoEngine::Material>>::New(kMaterialTracks);
        qv::Ref<TarvoEngine::GameObject> holder = TarvoEngine::GameObject::Create(QV_STR(u"cutscene"));
        s.cutscene = holder->AddComponent<Game::Cutscene>();
        s.cutscene->tracks = Game::CutsceneTrackArray::New(kMaterialTracks);
        auto keys = qv::Array<TarvoEngine::Keyframe>::New(2);
        keys->Data()[0] = TarvoEngine::Keyframe{0.0f, 0.0f, 1.0f, 1.0f};
        keys->Data()[1] = TarvoEngine::Keyframe{1.0f, 1.0f, 1.0f, 1.0f};
        for (int32_t i = 0; i < kMaterialTracks; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"painted"));
            qv::Ref<TarvoEngine::Renderer> renderer = go->AddComponent<TarvoEngine::MeshRenderer>();
            auto shared = qv::Array<qv::Ref<TarvoEngine::Material>>::New(1);
            shared->Data()[0] = qv::AsObject<TarvoEngine::Material>(
                GetOrCreateScriptingWrapper(::Material::CreateMaterial(nullptr, 0)));
            renderer->set_sharedMaterials(shared);
            // The renderer's own copy, made once, carrying the property the action tests for.
            s.materials->Data()[i] = renderer->get_materials()->Data()[0];
            s.materials->Data()[i]->SetFloat(s.property, 0.0f);
            go->AddComponent<Game::SetMaterialFloat>();
            qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
            track->target = go;
            track->memberName = System::String::FromUtf8("SetFloat");
            track->curve = qv::New<TarvoEngine::AnimationCurve>(keys);
            s.cutscene->tracks->Data()[i] = track;
        }
        return true;
    }();
    (void)built;
    return g_MaterialTracks;
}

void BM_CutsceneEvaluate100MaterialFloatTracks(benchmark::State& state)
{
    MaterialTrackScene& scene = MaterialTrackSceneOnce();
    if (!TarvoEngine::Application::get_isPlaying())
    {
        state.SkipWithError("not in play mode: messages would be queued, not sent");
        return;
    }
    for (auto _ : state)
        scene.cutscene->Evaluate(false, 1, 0.5f);
    benchmark::DoNotOptimize(scene.materials->Data()[kMaterialTracks - 1]->GetFloat(scene.property));
    state.SetLabel("vs BM_Direct100MaterialSetFloat");
}
BENCHMARK(BM_CutsceneEvaluate100MaterialFloatTracks);

void BM_Direct100MaterialSetFloat(benchmark::State& state)
{
    MaterialTrackScene& scene = MaterialTrackSceneOnce();
    for (auto _ : state)
        for (int32_t i = 0; i < kMaterialTracks; ++i)
            scene.materials->Data()[i]->SetFloat(scene.property, 0.5f);
    benchmark::DoNotOptimize(scene.materials->Data()[kMaterialTracks - 1]->GetFloat(scene.property));
}
BENCHMARK(BM_Direct100MaterialSetFloat);
} // namespace CutsceneMaterialBench
