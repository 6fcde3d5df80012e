// Blur's image callback at 640 x 480 with 3 iterations (two quarter-size temporaries from the pool,
// the downsample, three cones and the copy up) against the same calls made directly from C++: two
// RenderTexture.GetTemporary, Graphics.BlitMultiTap four times with a kept tap array, one
// Graphics.Blit and two releases. The device is the null one with render-target caps, so both sides
// measure what the effect adds around the blits; a counter gives the managed bytes a frame
// allocates. Figures (release preset, taskset -c 7, 3 repetitions of 0.3 s, load average 21 to 30
// on 15 CPUs, two runs): mean 3.17 us against 4.21 us (0.75) and 5.49 us against 4.89 us (1.12),
// medians 2.75 against 4.34 (0.63) and 5.48 against 5.09 (1.08); goal 1.1. Neither side allocates
// on the managed heap after the first frame.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Camera/ImageEffects/BlurEffects.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <gc/gc.h>

namespace BlurBench
{
using TarvoEngine::RenderTexture;
using TarvoEngine::Vector2;

constexpr int32_t kWidth = 640, kHeight = 480;

// In static storage, which the collector scans.
struct BlurScene
{
    qv::Ref<Game::Blur> blur;
    qv::Ref<RenderTexture> source;
    qv::Ref<qv::Array<Vector2>> taps;
};
BlurScene g_Blur;

BlurScene& Scene()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        RegisterTextureClasses();
        RegisterGraphicsClasses();
        if (GetGfxDevicePtr() == nullptr)
        {
            static GfxDeviceNull device;
            SetGfxDevice(&device);
            SetRealGfxDevice(&device);
        }
        // Without render-target caps every blit into a temporary fails and logs an error with its
        // stack trace, which both sides would then measure.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = std::max(caps.maxRenderTextureSize, 2048);
        caps.npotRenderTextures = std::max(caps.npotRenderTextures, 2);
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        ::Texture::InitializeClass();
        ::RenderTexture::InitializeClass();
        // The pool the temporaries come from.
        if (GetRenderBufferManagerPtr() == nullptr)
            InitRenderBufferManager();
        auto* shader = MakeBenchObject<::Shader>();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Blur Camera"));
        g_Blur.blur = go->AddComponent<Game::Blur>();
        g_Blur.blur->blurShader = qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(shader));
        g_Blur.source = RenderTexture::Create(kWidth, kHeight, 0);
        g_Blur.taps = qv::Array<Vector2>::New(4);
        return true;
    }();
    (void)built;
    return g_Blur;
}

void BM_BlurEffect640x480(benchmark::State& state)
{
    BlurScene& scene = Scene();
    scene.blur->OnRenderImage(scene.source, nullptr);
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        scene.blur->OnRenderImage(scene.source, nullptr);
    state.counters["managed_bytes_per_frame"] =
        double(GC_get_total_bytes() - before) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_BlurEffect640x480);

void SetTaps(qv::Ref<qv::Array<Vector2>>& taps, float off)
{
    const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int32_t i = 0; i < 4; ++i)
        (*taps)[i] = Vector2{signs[i][0] * off, signs[i][1] * off};
}

void BM_BlurDirectBlits640x480(benchmark::State& state)
{
    BlurScene& scene = Scene();
    scene.blur->OnRenderImage(scene.source, nullptr);
    qv::Ref<TarvoEngine::Material> m = Game::Blur::get_material();
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        qv::Ref<RenderTexture> a = RenderTexture::GetTemporary(kWidth / 4, kHeight / 4);
        qv::Ref<RenderTexture> b = RenderTexture::GetTemporary(kWidth / 4, kHeight / 4);
        SetTaps(scene.taps, 1.0f);
        TarvoEngine::Graphics::BlitMultiTap(scene.source, a, m, scene.taps);
        SetTaps(scene.taps, 0.5f);
        TarvoEngine::Graphics::BlitMultiTap(a, b, m, scene.taps);
        SetTaps(scene.taps, 1.1f);
        TarvoEngine::Graphics::BlitMultiTap(b, a, m, scene.taps);
        SetTaps(scene.taps, 1.7f);
        TarvoEngine::Graphics::BlitMultiTap(a, b, m, scene.taps);
        TarvoEngine::Graphics::Blit(b, qv::Ref<RenderTexture>());
        RenderTexture::ReleaseTemporary(a);
        RenderTexture::ReleaseTemporary(b);
    }
    state.counters["managed_bytes_per_frame"] =
        double(GC_get_total_bytes() - before) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_BlurDirectBlits640x480);
} // namespace BlurBench
