// Graphics.Blit of a 1280 x 720 RGBA render texture into another (the copy material found by name,
// its pass, the orthographic quad) against a direct glBlitFramebuffer of the same size between the
// same two textures, on the machine's OpenGL ES driver (llvmpipe here). Each iteration reads one
// pixel of the destination on both sides, so the copy has finished before the next starts, and ends the frame. Figures:
// release preset, `tools/run-benchmarks.sh build/release --full --filter "Blit1280"`.
#include "Benchmarks/Common/BenchShaders.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Runtime/Cameras/CameraBenchClasses.h"
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// The engine, a live device, the copy shader under its name and two 1280 x 720 targets, once per
// process; null without an OpenGL ES context.
struct BlitBenchWorld
{
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;

    static BlitBenchWorld* Get()
    {
        static BlitBenchWorld* world = []() -> BlitBenchWorld*
        {
            if (!StartLiveCameraBench())
                return nullptr;
            std::vector<uint8_t> bytes;
            WriteBlitCopyShaderForTools(bytes);
            Shader* shader = ReadBenchShader(bytes, "blit-bench");
            ScriptMapper* mapper = MakeBenchObject<ScriptMapper>();
            mapper->AddShader(shader->GetInstanceID(), "Hidden/BlitCopy");
            SetManagerByIndex(kScriptMapper, mapper);
            auto* w = new BlitBenchWorld();
            for (RenderTexture** target : {&w->source, &w->destination})
            {
                *target = MakeBenchObject<RenderTexture>();
                RenderTextureDesc desc;
                desc.width = 1280;
                desc.height = 720;
                desc.depthFormat = kDepthFormatNone;
                desc.flags = 0;
                (*target)->SetRenderTextureDesc(desc);
                (*target)->OnAfterLoad(4);
                (*target)->Create();
            }
            GetGfxDevice().BeginFrame();
            RenderTexture::SetActive(w->source);
            const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            GetGfxDevice().Clear(kGfxClearColor, red, 1.0f, 0);
            return ImageFilters::GetCopyMaterial(ImageFilters::kCopyPlain) != nullptr ? w : nullptr;
        }();
        return world;
    }
};

// Waits for the copy (one pixel of the destination read back) and ends the frame, as a player
// frame does: the dynamic vertex buffer the quad goes through is recycled at frame ends.
void FinishCopy(RenderTexture* destination)
{
    RenderTexture::SetActive(destination);
    uint8_t rgba[4];
    GfxDevice& device = GetGfxDevice();
    device.ReadbackScreenPixels(0, 0, 1, 1, rgba);
    benchmark::DoNotOptimize(rgba);
    device.EndFrame();
    device.BeginFrame();
}

void BM_GraphicsBlit1280x720(benchmark::State& state)
{
    BlitBenchWorld* world = BlitBenchWorld::Get();
    if (world == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no copy material");
        return;
    }
    PassContext& context = *GetGlobalPassContextPtr();
    ImageFilters::Blit(context, world->source, world->destination, 0, false);
    FinishCopy(world->destination);
    for (auto _ : state)
    {
        ImageFilters::Blit(context, world->source, world->destination, 0, false);
        FinishCopy(world->destination);
    }
}
BENCHMARK(BM_GraphicsBlit1280x720)->Unit(benchmark::kMicrosecond);

void BM_GlBlitFramebuffer1280x720(benchmark::State& state)
{
    BlitBenchWorld* world = BlitBenchWorld::Get();
    if (world == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no copy material");
        return;
    }
    auto& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    FramebufferCacheGLES& framebuffers = device.GetFramebufferCacheGLES();
    const GLObjectHandle from = framebuffers.GetOrCreateColorFramebuffer(world->source->GetColorSurfaceHandle());
    const GLObjectHandle to = framebuffers.GetOrCreateColorFramebuffer(world->destination->GetColorSurfaceHandle());
    for (auto _ : state)
    {
        device.GetApi().Blit(from, 1, to, 1280, 720, 0);
        FinishCopy(world->destination);
    }
}
BENCHMARK(BM_GlBlitFramebuffer1280x720)->Unit(benchmark::kMicrosecond);
} // namespace
