// A realtime reflection probe's refresh at once (six faces of 128 under a six-sided sky, the blur
// chain of its mips and the copy into its texture) against six plain renders of the same camera
// into a 128 x 128 target, one per face direction, on the machine's OpenGL ES driver (llvmpipe
// here). Each iteration ends with a one-pixel read and a frame end. The aim is a ratio within 1.3x.
// Beside it, without a goal, the refresh's convolutions alone (the blur chain and the finish) over
// a rendered cube, and the same chain with a one-tap kernel: what the chain's draws cost whatever
// the kernel.
// Figures: release preset,
// `tools/run-benchmarks.sh build/release --full --filter "ProbeRefresh128|SixCameraRenders128"`.
#include "Benchmarks/Common/BenchShaders.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Runtime/Cameras/CameraBenchClasses.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/CubemapFilters.h"
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
constexpr int kProbeSize = 128;

// The engine, a live device, the copy, cube filter and sky shaders under their names, a probe
// manager with one realtime probe whose camera sees the sky, and a plain camera with the same sky
// rendering into a 128 x 128 target; once per process, null without an OpenGL ES context.
struct ProbeBenchWorld
{
    ReflectionProbeManager* manager = nullptr;
    ReflectionProbe probe;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    // A cube as a probe renders it (the camera's sky at 128 with mips) and its partner; a second
    // shader mapper whose "Hidden/CubeBlur" is the copy shader.
    RenderTexture* chain[2] = {nullptr, nullptr};
    ScriptMapper* mapper = nullptr;
    ScriptMapper* oneTapMapper = nullptr;

    static ProbeBenchWorld* Get()
    {
        static ProbeBenchWorld* world = []() -> ProbeBenchWorld*
        {
            if (!StartLiveCameraBench())
                return nullptr;
            if (GetRenderBufferManagerPtr() == nullptr)
                InitRenderBufferManager();
            ScriptMapper* mappers[2] = {MakeBenchObject<ScriptMapper>(), MakeBenchObject<ScriptMapper>()};
            std::vector<uint8_t> bytes;
            WriteBlitCopyShaderForTools(bytes);
            for (ScriptMapper* mapper : mappers)
                mapper->AddShader(ReadBenchShader(bytes, "probe-bench-copy")->GetInstanceID(), "Hidden/BlitCopy");
            for (int kind = 0; kind < 3; ++kind)
            {
                bytes.clear();
                if (!WriteCubeFilterShaderForTools(kind, bytes))
                    return nullptr;
                mappers[0]->AddShader(ReadBenchShader(bytes, "probe-bench-filter")->GetInstanceID(),
                                      CubeFilterShaderNameForTools(kind));
                // The one-tap chain: the copy shader also under the blur's name.
                if (kind == 1)
                    mappers[1]->AddShader(ReadBenchShader(bytes, "probe-bench-one-tap")->GetInstanceID(),
                                          CubeFilterShaderNameForTools(2));
                if (kind != 2)
                    mappers[1]->AddShader(ReadBenchShader(bytes, "probe-bench-filter")->GetInstanceID(),
                                          CubeFilterShaderNameForTools(kind));
            }
            SetManagerByIndex(kScriptMapper, mappers[0]);
            auto* quality = MakeBenchObject<QualitySettings>();
            quality->ResetDefaults();
            quality->GetLevelsForEdit()[static_cast<size_t>(quality->GetCurrentIndex())].realtimeReflectionProbes =
                true;
            SetManagerByIndex(kQualitySettings, quality);
            bytes.clear();
            if (!WriteSixSidedSkyShaderForTools("Bench/Skybox6", bytes))
                return nullptr;
            Material* sky = Material::CreateMaterial(ReadBenchShader(bytes, "probe-bench-sky"), 0);
            for (int face = 0; face < 6; ++face)
            {
                Texture2D* texture = MakeBenchObject<Texture2D>();
                texture->ResetDefaults();
                texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0);
                std::memset(texture->GetCPUImage()->GetData(), 40 * face, 4 * 4 * 4);
                texture->UpdateImageData();
                TextureReferenceRecord record;
                ResolveSavedTexture(texture->GetInstanceID(), record);
                sky->SetTexture(PropertyIDFromName(kSixSidedSkyFaceTextures[face]), texture->GetInstanceID(), &record);
            }
            auto* w = new ProbeBenchWorld();
            w->manager = new ReflectionProbeManager();
            Camera* probesCamera = w->manager->GetProbesCamera();
            auto* probeSky = MakeBenchObject<Skybox>();
            probeSky->SetMaterial(sky);
            probesCamera->GetGameObject().AddComponentInternal(probeSky);
            w->probe.name = "Bench probe";
            w->probe.mode = 1;
            w->probe.resolution = kProbeSize;
            w->probe.hdr = false;
            w->manager->AddProbe(w->probe);
            w->manager->Rebuild();

            GameObject* go = MakeBenchObject<GameObject>();
            go->ResetDefaults();
            go->AddComponentAtFront(MakeBenchObject<Transform>());
            w->camera = MakeBenchObject<Camera>();
            w->camera->ResetDefaults();
            go->AddComponentInternal(w->camera);
            auto* cameraSky = MakeBenchObject<Skybox>();
            cameraSky->SetMaterial(sky);
            go->AddComponentInternal(cameraSky);
            go->Activate();
            w->camera->SetEnabled(false);
            w->camera->SetFieldOfView(90.0f);
            w->camera->SetAspect(1.0f);
            w->target = MakeBenchObject<RenderTexture>();
            RenderTextureDesc desc;
            desc.width = desc.height = kProbeSize;
            desc.flags = 0;
            w->target->SetRenderTextureDesc(desc);
            w->target->OnAfterLoad(4);
            w->target->Create();
            w->camera->SetTargetTexture(w->target);
            w->mapper = mappers[0];
            w->oneTapMapper = mappers[1];
            GetGfxDevice().BeginFrame();
            for (RenderTexture*& cube : w->chain)
            {
                cube = MakeBenchObject<RenderTexture>();
                cube->ResetDefaults();
                RenderTextureDesc cubeDesc;
                cubeDesc.width = cubeDesc.height = kProbeSize;
                cubeDesc.depthFormat = kDepthFormatNone;
                cubeDesc.dimension = kTexDimCube;
                cubeDesc.flags = kRTFlagMipMap;
                cube->SetRenderTextureDesc(cubeDesc);
                cube->OnAfterLoad(4);
                cube->Create();
            }
            if (!w->camera->RenderToCubemap(w->chain[0], 0x3Fu))
                return nullptr;
            return w;
        }();
        return world;
    }
};

void FinishProbeFrame(RenderTexture* texture)
{
    RenderTexture::SetActive(texture);
    uint8_t rgba[4];
    GfxDevice& device = GetGfxDevice();
    device.ReadbackScreenPixels(0, 0, 1, 1, rgba);
    benchmark::DoNotOptimize(rgba);
    RenderTexture::SetActive(nullptr);
    device.EndFrame();
    // The player's frame loop starts each frame's dynamic vertex buffers from their first chunk.
    static uint32_t frame = 0;
    device.SetDynamicVBOFrame(++frame);
    device.BeginFrame();
}

void BM_ProbeRefresh128(benchmark::State& state)
{
    ProbeBenchWorld* world = ProbeBenchWorld::Get();
    if (world == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no shaders");
        return;
    }
    for (auto _ : state)
    {
        world->manager->ScheduleProbeRefresh(world->probe, 2, 0, true);
        world->manager->ProcessRequests();
        Object* texture = InstanceIDToObjectNoLoad(GetProbeTexture(world->probe));
        FinishProbeFrame(texture != nullptr ? static_cast<RenderTexture*>(texture) : nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProbeRefresh128)->Unit(benchmark::kMillisecond);

// The refresh's two convolutions (level 1 into the partner, then the rest and the finish) over the
// rendered cube; `oneTap` blurs with the copy shader (one point tap a texel).
void RunProbeChain(benchmark::State& state, bool oneTap)
{
    ProbeBenchWorld* world = ProbeBenchWorld::Get();
    if (world == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no shaders");
        return;
    }
    // The filter materials are made from the shaders found at first use.
    DestroyCubemapFilterMaterials();
    SetManagerByIndex(kScriptMapper, oneTap ? world->oneTapMapper : world->mapper);
    RenderTexture* a = world->chain[0];
    RenderTexture* b = world->chain[1];
    for (auto _ : state)
    {
        ConvolveCubemap(a, b, 1, 0x3Fu, 1, 1, false);
        ConvolveCubemap(a, b, 1, 0x3Fu, 2, -1, true);
        FinishProbeFrame(a);
    }
    DestroyCubemapFilterMaterials();
    SetManagerByIndex(kScriptMapper, world->mapper);
    state.SetItemsProcessed(state.iterations());
}

void BM_ProbeConvolve128(benchmark::State& state)
{
    RunProbeChain(state, false);
}
BENCHMARK(BM_ProbeConvolve128)->Unit(benchmark::kMillisecond);

void BM_ProbeConvolveOneTap128(benchmark::State& state)
{
    RunProbeChain(state, true);
}
BENCHMARK(BM_ProbeConvolveOneTap128)->Unit(benchmark::kMillisecond);

// The peer: the camera looking along each face's axis in turn, rendered into a 2D target.
void BM_SixCameraRenders128(benchmark::State& state)
{
    ProbeBenchWorld* world = ProbeBenchWorld::Get();
    if (world == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no shaders");
        return;
    }
    const Vector3f forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const Vector3f up[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    Transform* transform = world->camera->GetGameObject().QueryTransform();
    for (auto _ : state)
    {
        for (int face = 0; face < 6; ++face)
        {
            Quaternionf rotation;
            LookRotationToQuaternion(forward[face], up[face], &rotation);
            transform->SetRotation(rotation);
            world->camera->Render();
        }
        FinishProbeFrame(world->target);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SixCameraRenders128)->Unit(benchmark::kMillisecond);
} // namespace
