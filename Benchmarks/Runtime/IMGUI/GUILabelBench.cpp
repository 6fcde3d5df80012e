// Repainting 200 labels with a background (cached generators, the null device) against the same
// 200 DrawGUITexture calls and 200 draws of the same generator meshes with the same materials;
// and the first repaint (glyphs rasterised, generators laid out and their meshes made) against a
// steady one.
// The GUI's three shaders are installed as the data folder ships them, the repaints run inside the
// root clip and every repaint ends its frame (the dynamic geometry buffer starts over), as in the
// player.
// Figures: release preset, `tools/run-benchmarks.sh build/release --full --filter "GUILabel"`.
#include "Benchmarks/Common/BenchGpuPrograms.h"
#include "Benchmarks/Common/BenchShaders.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int kLabels = 200;

void RegisterGUIBenchClasses()
{
    RegisterTextureClasses();
    RegisterShaderRuntimeClasses();
    RegisterTextRenderingClasses();
    RegisterMeshClasses();
}

struct LabelBench
{
    GfxDeviceNull device;
    ModuleRegistry registry;
    Font* font = nullptr;
    Texture2D* background = nullptr;
    GUIStyle style;
    std::vector<GUIContent> contents;
    uint32_t frame = 0;

    LabelBench()
    {
        StartSceneBenchEngine(&RegisterGUIBenchClasses);
        // The null device as OpenGL ES 3 with programs that compile nothing, so that the GUI's
        // shaders load (not the fallback) and every draw sets its passes.
        device.SetRenderer(11);
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        SetGlslGpuProgramFactory(&MakeBenchGlslProgram);
        SetShaderBlobRenderer(11);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportedGpuProgramTypes[0] = 4;
        caps.supportedGpuProgramTypeCount = 1;
        caps.maxTextureUnits = 16;
        caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = caps.hasBlendMinMax = true;
        Texture::InitializeClass();
        ScriptMapper* mapper = MakeBenchObject<ScriptMapper>();
        for (int kind = 0; kind < kGUIClipShaderCount; ++kind)
        {
            std::vector<uint8_t> bytes;
            WriteGUIClipShaderForTools(kind, bytes);
            Shader* shader = ReadBenchShader(bytes, kGUIClipShaderNames[kind]);
            mapper->AddShader(shader->GetInstanceID(), kGUIClipShaderNames[kind]);
        }
        SetManagerByIndex(kScriptMapper, mapper);
        font = MakeDynamicFont();
        if (font == nullptr)
        {
            // Without the system's font file: fixed glyph rectangles (no glyphs are made).
            font = MakeBenchObject<Font>();
            font->ResetDefaults();
            font->m_FontSize = 16;
            font->m_LineSpacing = 19.0f;
            for (uint16_t c = 32; c < 127; ++c)
            {
                CharacterInfo info;
                info.index = c;
                info.advance = 8.0f;
                info.vert = {0.5f, 12.0f, 7.0f, -13.0f};
                info.uv = {static_cast<float>(c % 16) / 16.0f, static_cast<float>(c / 16) / 8.0f, 1.0f / 16.0f,
                           1.0f / 8.0f};
                font->GetImpl().m_CharacterRects.push_back(info);
            }
            font->RebuildCharacterCache();
        }
        background = MakeBenchObject<Texture2D>();
        background->ResetDefaults();
        background->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, 0);
        RegisterTextRenderingModuleCallbacks(registry);
        registry.moduleStartup.Invoke(registry);
        CreateGUIStates();
        GUIState& s = GetGUIState(0);
        s.event->type = kInputEventRepaint;
        // As an OnGUI repaint starts: the root clip loaded (identity view, GUI projection).
        GUIClip::BeginOnGUI(s.clip, *s.event);
        s.clip.visibleRect = Rectf{0, 0, 1024, 4096};
        style.font = font->GetInstanceID();
        style.states[kGUIStyleNormal].background = background->GetInstanceID();
        style.offsets[kGUIStyleBorder] = RectOffset{4, 4, 4, 4};
        style.offsets[kGUIStylePadding] = RectOffset{2, 2, 2, 2};
        contents.resize(kLabels);
        for (int i = 0; i < kLabels; ++i)
            contents[i].text = UTF16String(("Label number " + std::to_string(i)).c_str(), kMemEditorGui);
    }
    // DejaVu Sans at 16 from the system's fonts, rasterising its glyphs on demand into its own
    // texture; null without the file.
    static Font* MakeDynamicFont()
    {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            return nullptr;
        Font* dynamic = MakeBenchObject<Font>();
        dynamic->ResetDefaults();
        dynamic->GetImpl().m_ConvertCase = kFontConvertCaseDynamic;
        dynamic->m_FontSize = 16;
        dynamic->GetImpl().m_FontData.assign(bytes.begin(), bytes.end());
        Texture2D* glyphs = MakeBenchObject<Texture2D>();
        glyphs->ResetDefaults();
        dynamic->m_Texture = PPtr<Texture>(glyphs);
        dynamic->SetupDynamicFont();
        return dynamic;
    }
    Rectf RectOf(int i) const { return Rectf{10.0f, 20.0f * static_cast<float>(i), 200.0f, 20.0f}; }
    void Repaint()
    {
        GUIState& s = GetGUIState(0);
        for (int i = 0; i < kLabels; ++i)
            DoLabel(s, RectOf(i), contents[i], style);
        EndFrame();
    }
    void EndFrame() { device.SetDynamicVBOFrame(++frame); }
};

LabelBench& Bench()
{
    static LabelBench bench;
    return bench;
}

void BM_GUILabelRepaint200(benchmark::State& state)
{
    LabelBench& b = Bench();
    b.Repaint();
    for (auto _ : state)
        b.Repaint();
    state.SetItemsProcessed(state.iterations() * kLabels);
    GetTextRenderingModule()->ClearGenerators();
}
BENCHMARK(BM_GUILabelRepaint200)->Unit(benchmark::kMicrosecond);

// The same textures and meshes drawn directly: no state choice, layout or generator lookup.
void BM_GUILabelDirectDraws200(benchmark::State& state)
{
    LabelBench& b = Bench();
    b.Repaint();
    GUIState& s = GetGUIState(0);
    std::vector<TextMeshGenerator*> generators;
    for (int i = 0; i < kLabels; ++i)
        generators.push_back(b.style.GetGenerator(s, b.RectOf(i), b.contents[i]));
    Material* clip = GetGUIClipMaterial();
    Material* text = GetGUIClipTextMaterial();
    PassContext* context = GetGlobalPassContextPtr();
    GfxDevice& device = GetGfxDevice();
    for (auto _ : state)
    {
        for (int i = 0; i < kLabels; ++i)
        {
            DrawGUITexture(b.RectOf(i), b.background, Rectf{0, 0, 1, 1}, 4, 4, 4, 4, ColorRGBA32(255, 255, 255, 255),
                           1.0f, clip, -1);
            if (generators[i] == nullptr || text == nullptr || context == nullptr)
                continue;
            // The mesh's data held in place for the draw, as an immediate draw holds it.
            MeshRenderNodeData held;
            HoldMeshDrawData(*generators[i]->mesh, held);
            for (int pass = 0, passes = text->GetPassCount(); pass < passes; ++pass)
            {
                int32_t channels = 0;
                if (text->SetPass(pass, *context, 0, &channels))
                    DrawMeshWithPass(device, static_cast<uint32_t>(channels), held.batch, -1, Matrix4x4f::identity);
            }
            held.Release();
        }
        b.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    GetTextRenderingModule()->ClearGenerators();
}
BENCHMARK(BM_GUILabelDirectDraws200)->Unit(benchmark::kMicrosecond);

// Every repaint as the first: no cached generator and (with the dynamic font) no glyph in the font
// texture, so the glyphs are rasterised, the layout run and the meshes made again.
void BM_GUILabelFirstRepaint200(benchmark::State& state)
{
    LabelBench& b = Bench();
    for (auto _ : state)
    {
        state.PauseTiming();
        GetTextRenderingModule()->ClearGenerators();
        if (b.font->IsDynamic())
            b.font->ResetTexture();
        state.ResumeTiming();
        b.Repaint();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    GetTextRenderingModule()->ClearGenerators();
}
BENCHMARK(BM_GUILabelFirstRepaint200)->Unit(benchmark::kMicrosecond);
} // namespace
