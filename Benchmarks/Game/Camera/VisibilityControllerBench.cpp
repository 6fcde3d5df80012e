// VisibilityController::SetVisible over a root with 500 child renderers (includeChildren, no nested
// controllers, no receiver of the visibility message) against the same 500 SendMessage and
// Renderer.enabled calls made directly. Each iteration flips the visibility, so every renderer
// changes state. Figures (release preset, taskset -c 2-14, 5 repetitions on a loaded machine): mean
// 149 us against 155 us (ratio 0.96), median 162 us against 151 us (1.07); asking each renderer's
// object for a nested controller in every call, instead of once at collection, made it 2.6x.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/Scene/VisibilityMessage.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

#include <benchmark/benchmark.h>

namespace VisibilityBench
{
constexpr int32_t kVisibilityRenderers = 500;

struct VisibilityScene
{
    qv::Ref<TarvoEngine::GameObject> root;
    qv::Ref<Game::VisibilityController> controller;
    qv::Ref<Game::RendererList> renderers;
};
// In static storage the collector scans.
VisibilityScene g_Visibility;

VisibilityScene& VisibilitySceneOnce()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        g_Visibility.root = TarvoEngine::GameObject::Create(QV_STR(u"Visibility Root"));
        g_Visibility.renderers = qv::New<Game::RendererList>();
        for (int32_t i = 0; i < kVisibilityRenderers; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Part"));
            go->get_transform()->set_parent(g_Visibility.root->get_transform());
            g_Visibility.renderers->Add(go->AddComponent<TarvoEngine::MeshRenderer>());
        }
        g_Visibility.controller = g_Visibility.root->AddComponent<Game::VisibilityController>();
        g_Visibility.controller->includeChildren = true;
        g_Visibility.controller->Start();
        return true;
    }();
    (void)built;
    return g_Visibility;
}

void BM_VisibilitySetVisible500(benchmark::State& state)
{
    VisibilityScene& scene = VisibilitySceneOnce();
    bool visible = false;
    for (auto _ : state)
    {
        scene.controller->SetVisible(visible);
        visible = !visible;
    }
    benchmark::DoNotOptimize(scene.controller->IsVisible());
    state.SetItemsProcessed(int64_t(state.iterations()) * kVisibilityRenderers);
    state.SetLabel("vs BM_DirectSendMessageAndEnable500 (" +
                   std::to_string(scene.controller->get_Renderers()->get_Count()) + " renderers)");
}
BENCHMARK(BM_VisibilitySetVisible500);

void BM_DirectSendMessageAndEnable500(benchmark::State& state)
{
    VisibilityScene& scene = VisibilitySceneOnce();
    qv::Ref<System::String> name = Game::VisibilityMessage::MessageName();
    bool visible = false;
    for (auto _ : state)
    {
        qv::Ref<Game::VisibilityMessage> message = qv::New<Game::VisibilityMessage>();
        message->visible = visible;
        for (int32_t i = 0; i < kVisibilityRenderers; ++i)
        {
            qv::Ref<TarvoEngine::Renderer> renderer = scene.renderers->get_Item(i);
            renderer->get_gameObject()->SendMessage(name, message,
                                                    TarvoEngine::SendMessageOptions::DontRequireReceiver);
            renderer->set_enabled(visible);
        }
        visible = !visible;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVisibilityRenderers);
}
BENCHMARK(BM_DirectSendMessageAndEnable500);
} // namespace VisibilityBench
