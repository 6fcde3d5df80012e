// The mirror's swap frame: the eight culling-mask steps of both sides (two cameras, two layers), the
// projection camera's render into a 1280 x 720 target through the box's PlaneProjectionMaterial and
// the screen flash, against the same frame without the render; with a counter of the managed bytes
// the mask steps allocate (none). The bench world's device is the null one: the render's figure is
// the engine's work around the draw (culling, sorting, the target's set-up), not the driver's.
// Figures: run once by CI; the ratio is measured on the release preset
// (`tools/run-benchmarks.sh build/release --full --filter TempleMirror`).
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Scripts/Nodes/CameraCullingMaskNode.h"
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/Scene/PlaneProjectionMaterial.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/TagManager.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>

namespace TempleMirrorSwapBench
{
constexpr int32_t kLayerA = 22, kLayerB = 23;
constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kMaskSteps = 8;

// In static storage, which the collector scans.
struct Swap
{
    qv::Ref<TarvoEngine::Camera> first;
    qv::Ref<TarvoEngine::Camera> second;
    qv::Ref<System::String> layerA;
    qv::Ref<System::String> layerB;
    qv::Ref<Game::SetCameraCullingMaskNode> mask;
    qv::Ref<Game::ScreenFlashNode> flash;
    qv::Ref<Game::PlaneProjectionMaterial> reflection;
    qv::Ref<TarvoEngine::RenderTexture> target;
};
Swap* g_Swap = nullptr;

Swap& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
            SetManagerByIndex(kTagManager, MakeBenchObject<TagManager>());
        auto* tags = static_cast<TagManager*>(GetManagerByIndex(kTagManager));
        tags->RegisterLayer(kLayerA, "TempleMirrorA");
        tags->RegisterLayer(kLayerB, "TempleMirrorB");
        static Swap swap;
        swap.first = TarvoEngine::GameObject::Create(QV_STR(u"First Camera"))->AddComponent<TarvoEngine::Camera>();
        swap.second = TarvoEngine::GameObject::Create(QV_STR(u"Second Camera"))->AddComponent<TarvoEngine::Camera>();
        swap.first->set_cullingMask(1 << kLayerA);
        swap.second->set_cullingMask(1 << kLayerB);
        swap.layerA = QV_STR(u"TempleMirrorA");
        swap.layerB = QV_STR(u"TempleMirrorB");
        swap.mask = qv::New<Game::SetCameraCullingMaskNode>();
        swap.flash = qv::New<Game::ScreenFlashNode>();
        qv::Ref<TarvoEngine::GameObject> box = TarvoEngine::GameObject::Create(QV_STR(u"Spinner Box"));
        qv::Ref<TarvoEngine::Camera> projection =
            TarvoEngine::GameObject::Create(QV_STR(u"Spinner Box Reflection"))->AddComponent<TarvoEngine::Camera>();
        projection->set_enabled(false);
        swap.target = TarvoEngine::RenderTexture::GetTemporary(kWidth, kHeight, 24);
        projection->set_targetTexture(swap.target);
        swap.reflection = box->AddComponent<Game::PlaneProjectionMaterial>();
        swap.reflection->ProjectionCamera = projection;
        g_Swap = &swap;
        return true;
    }();
    (void)built;
    return *g_Swap;
}

// Both sides' four steps, as two swaps apply them.
void MaskSteps(Swap& s)
{
    s.mask->In(s.first, s.layerA, false);
    s.mask->In(s.first, s.layerB, true);
    s.mask->In(s.second, s.layerA, true);
    s.mask->In(s.second, s.layerB, false);
    s.mask->In(s.first, s.layerA, true);
    s.mask->In(s.first, s.layerB, false);
    s.mask->In(s.second, s.layerA, false);
    s.mask->In(s.second, s.layerB, true);
}

void BM_TempleMirrorSwap(benchmark::State& state)
{
    Swap& s = World();
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    MaskSteps(s);
    const size_t maskBytes = GC_get_total_bytes() - before;
    for (auto _ : state)
    {
        MaskSteps(s);
        s.reflection->RenderCamera();
        s.flash->In(0.2f);
    }
    benchmark::DoNotOptimize(s.first->get_cullingMask());
    state.counters["mask_bytes"] = double(maskBytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaskSteps);
    state.SetLabel("vs BM_TempleMirrorSwapWithoutRender (1280x720 target)");
}
BENCHMARK(BM_TempleMirrorSwap);

void BM_TempleMirrorSwapWithoutRender(benchmark::State& state)
{
    Swap& s = World();
    for (auto _ : state)
    {
        MaskSteps(s);
        s.flash->In(0.2f);
    }
    benchmark::DoNotOptimize(s.first->get_cullingMask());
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaskSteps);
}
BENCHMARK(BM_TempleMirrorSwapWithoutRender);
} // namespace TempleMirrorSwapBench
