// Set-pass of a material on the recording device: a pass whose states are fixed (taken from the
// state cache) beside the same pass with its depth test read from a property the shader does not
// declare (its states are built at every application).
#include "Benchmarks/Common/BenchGpuPrograms.h"
#include "Benchmarks/Common/BenchShaders.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderAssetRecord.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
struct MaterialBenchModel
{
    MaterialBenchModel()
    {
        StartSceneBenchEngine(&RegisterShaderRuntimeClasses);
        device.SetRenderer(11);
        device.SetRecording(false);
        SetGfxDevice(&device);
        SetGlslGpuProgramFactory(&MakeBenchGlslProgram);
        SetShaderBlobRenderer(11);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportedGpuProgramTypes[0] = 4;
        caps.supportedGpuProgramTypeCount = 1;
        caps.maxTextureUnits = 16;
        caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = caps.hasBlendMinMax = true;
    }
    GfxDeviceRecording device;
};

MaterialBenchModel& Model()
{
    static MaterialBenchModel model;
    return model;
}

// The data folder's simple shader; with `dynamic` its depth test reads "_BenchZTest".
Shader* LoadBenchShader(bool dynamic)
{
    std::vector<uint8_t> bytes;
    const char* text = "// bench";
    WriteSimpleGlslShaderForTools(dynamic ? "Bench/Dynamic" : "Bench/Fixed", text, nullptr, "", bytes);
    if (!dynamic)
        return ReadBenchShader(bytes, "material-bench");
    return ReadBenchShader(
        bytes, "material-bench",
        [](Shader& shader)
        { shader.GetParsedForm()->m_SubShaders[0].m_Passes[0].m_State.zTest.name.Init("_BenchZTest"); });
}

void RunSetPass(benchmark::State& state, bool dynamic)
{
    Model();
    Shader* shader = LoadBenchShader(dynamic);
    Material* material = Material::CreateMaterial(shader, 0);
    PassContext& context = *GetGlobalPassContextPtr();
    for (auto _ : state)
        benchmark::DoNotOptimize(material->SetPass(0, context, 0));
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

void BM_MaterialSetPassFixedState(benchmark::State& state)
{
    RunSetPass(state, false);
}
BENCHMARK(BM_MaterialSetPassFixedState);

void BM_MaterialSetPassPropertyState(benchmark::State& state)
{
    RunSetPass(state, true);
}
BENCHMARK(BM_MaterialSetPassPropertyState);
} // namespace
