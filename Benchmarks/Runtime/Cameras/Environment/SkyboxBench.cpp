// The six-sided sky drawn around a camera each frame (six passes, one face of 6 vertices each)
// against one full-screen quad drawn with the same shader's first pass and the same material, into a
// 256 x 256 target on the machine's OpenGL ES driver (llvmpipe here); 1,000 frames per iteration,
// each frame cleared, the last one waited for with a one-pixel read. Figures: release preset,
// `tools/run-benchmarks.sh build/release --full --filter "Sky256"`.
#include "Benchmarks/Common/BenchShaders.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Runtime/Cameras/CameraBenchClasses.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
constexpr int kFramesPerIteration = 1000;

// The engine, a live device, the sky material with six flat faces, a camera and a 256 x 256
// target, once per process; null without an OpenGL ES context.
struct SkyBenchWorld
{
    RenderTexture* target = nullptr;
    Material* sky = nullptr;
    Camera* camera = nullptr;
    GfxBuffer* quadVertices = nullptr;
    VertexDeclaration* quadDeclaration = nullptr;

    static SkyBenchWorld* Get()
    {
        static SkyBenchWorld* world = []() -> SkyBenchWorld*
        {
            if (!StartLiveCameraBench())
                return nullptr;
            std::vector<uint8_t> bytes;
            if (!WriteSixSidedSkyShaderForTools("Bench/Skybox6", bytes))
                return nullptr;
            Shader* shader = ReadBenchShader(bytes, "sky-bench");
            auto* w = new SkyBenchWorld();
            w->sky = Material::CreateMaterial(shader, 0);
            for (int face = 0; face < 6; ++face)
            {
                Texture2D* texture = MakeBenchObject<Texture2D>();
                texture->ResetDefaults();
                texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0);
                std::memset(texture->GetCPUImage()->GetData(), 40 * face, 4 * 4 * 4);
                texture->UpdateImageData();
                TextureReferenceRecord record;
                ResolveSavedTexture(texture->GetInstanceID(), record);
                w->sky->SetTexture(PropertyIDFromName(kSixSidedSkyFaceTextures[face]), texture->GetInstanceID(),
                                   &record);
            }
            w->camera = MakeBenchObject<Camera>();
            w->camera->ResetDefaults();
            w->camera->SetAspect(1.0f);
            w->target = MakeBenchObject<RenderTexture>();
            RenderTextureDesc desc;
            desc.width = 256;
            desc.height = 256;
            desc.depthFormat = kDepthFormat24;
            desc.flags = 0;
            w->target->SetRenderTextureDesc(desc);
            w->target->OnAfterLoad(4);
            w->target->Create();
            // The full-screen quad: two triangles in clip space with texture coordinates.
            const float quad[6][5] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {1, 1, 0, 1, 1},
                                      {-1, -1, 0, 0, 0}, {1, 1, 0, 1, 1},  {-1, 1, 0, 0, 1}};
            GfxBufferDesc buffer;
            buffer.size = sizeof(quad);
            buffer.target = 1;
            buffer.stride = 20;
            w->quadVertices = GetGfxDevice().CreateBuffer(buffer, quad);
            VertexChannelLayout layout;
            std::memset(&layout, 0, sizeof(layout));
            layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
            layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
            w->quadDeclaration = GetGfxDevice().GetVertexDeclaration(layout);
            GetGfxDevice().BeginFrame();
            RenderTexture::SetActive(w->target);
            GetGfxDevice().SetViewport(RectInt{0, 0, 256, 256});
            return w->sky != nullptr && w->quadVertices != nullptr ? w : nullptr;
        }();
        return world;
    }
};

void ClearFrame()
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    GetGfxDevice().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
}

// Waits for the last frame and recycles the device's per-frame state, as a player frame does.
void FinishFrames()
{
    uint8_t rgba[4];
    GfxDevice& device = GetGfxDevice();
    device.ReadbackScreenPixels(0, 0, 1, 1, rgba);
    benchmark::DoNotOptimize(rgba);
    device.EndFrame();
    device.BeginFrame();
}

void BM_SixSidedSky256(benchmark::State& state)
{
    SkyBenchWorld* world = SkyBenchWorld::Get();
    if (world == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no sky material");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const SkyboxView view = world->camera->GetSkyboxView();
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerIteration; ++frame)
        {
            ClearFrame();
            device.SetViewMatrix(world->camera->GetWorldToCameraMatrix());
            RenderSkybox(world->sky, view);
        }
        FinishFrames();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
}
BENCHMARK(BM_SixSidedSky256)->Unit(benchmark::kMillisecond);

void BM_FullScreenQuadSky256(benchmark::State& state)
{
    SkyBenchWorld* world = SkyBenchWorld::Get();
    if (world == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no sky material");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f identity;
    identity.SetIdentity();
    PassContext& context = *GetGlobalPassContextPtr();
    const int stride = 20;
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 6;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerIteration; ++frame)
        {
            ClearFrame();
            device.SetProjectionMatrix(identity);
            device.SetViewMatrix(identity);
            device.SetWorldMatrix(identity);
            world->sky->SetPass(0, context, 0);
            device.DrawBuffers(nullptr, &world->quadVertices, &stride, 1, &range, 1, world->quadDeclaration);
        }
        FinishFrames();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
}
BENCHMARK(BM_FullScreenQuadSky256)->Unit(benchmark::kMillisecond);
} // namespace
