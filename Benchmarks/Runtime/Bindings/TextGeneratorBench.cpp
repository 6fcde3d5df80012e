// The managed TextGenerator over a 200-character text with a static font: Populate with the string
// and settings unchanged (the cache answers) against PopulateAlways (a generation every call), and
// PopulateAlways against the native TextGenerator::Populate with the same arguments.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

// In a namespace of its own: the unity batch goes on with other benchmarks.
namespace TextGeneratorBench
{
namespace
{
constexpr int kTextLength = 200;

#define TEXT_GENERATOR_BENCH_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kTextGeneratorBenchCalls[] = {QV_GENERATED_INTERNAL_CALL_TABLES(TEXT_GENERATOR_BENCH_TABLE_)};
#undef TEXT_GENERATOR_BENCH_TABLE_
const std::array<ManagedAssemblyEntry, 2> kTextGeneratorBenchAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
}};
// Refers to the two arrays above by address; all three have static storage, so the pointers stay
// good for the whole run.
const EngineRegistrationLists kTextGeneratorBenchLists = {nullptr,
                                                          0,
                                                          kTextGeneratorBenchCalls,
                                                          std::size(kTextGeneratorBenchCalls),
                                                          kTextGeneratorBenchAssemblies.data(),
                                                          kTextGeneratorBenchAssemblies.size()};

// Words of 2 to 9 letters from a fixed sequence, separated by single spaces.
std::string BenchText()
{
    // Builds exactly kTextLength characters. The length is checked at every letter and before
    // every space, so the last word may be cut short, or the text may end in a space.
    std::string text;
    uint32_t seed = 4711;
    while (text.size() < size_t(kTextLength))
    {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence, and with it the text, is the
        // same on every run and platform.
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half because the low bits of such a generator repeat after short
        // periods. The first step turns 4711 into 1749903380; shifted, that is 26701, and 26701 %
        // 8 = 5, so the first word has 7 letters.
        const int letters = 2 + static_cast<int>((seed >> 16) % 8);
        for (int k = 0; k < letters && text.size() < size_t(kTextLength); ++k)
        {
            seed = seed * 1103515245u + 12345u;
            text.push_back(static_cast<char>('a' + (seed >> 16) % 26));
        }
        if (text.size() < size_t(kTextLength))
            text.push_back(' ');
    }
    return text;
}

// The managed objects, held in a root block. Two generators are kept so that the PopulateAlways
// benchmark can't disturb the one whose cached result the unchanged case relies on.
struct Roots
{
    qv::Ref<TarvoEngine::Font> font;
    qv::Ref<System::String> text;
    qv::Ref<TarvoEngine::TextGenerator> cached, always;
};

// Shared by all three benchmarks, so the managed and native sides lay out the same text with the
// same font. The device is a member handed over by address, so the world has to stay in place.
struct TextWorld
{
    GfxDeviceNull device;
    Font* font = nullptr;
    Roots* roots = nullptr;
    // Initialised before the constructor body runs, which turns it into the managed string.
    std::string text = BenchText();

    TextWorld()
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        RegisterScriptingNativeClasses();
        RegisterTextureClasses();
        RegisterShaderRuntimeClasses();
        RegisterTextRenderingClasses();
        // Has to come after the registrations above, so that the font, shader and texture classes
        // are among the types being indexed.
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().Build();
        SetGfxDevice(&device);
        // Goes in ahead of InitializeScriptingRuntime, which receives no assemblies or
        // internal-call tables through its parameters.
        SetEngineRegistrationLists(&kTextGeneratorBenchLists);
        const char* argv[] = {"tarvo_bindings_bench"};
        if (!InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv))
            std::abort();
        auto* manager = static_cast<ScriptRuntimeManager*>(
            Object::Produce(TypeOf<ScriptRuntimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->GetAssemblyNames().push_back(core::string("TarvoEngine.dll"));
        manager->OnAfterLoad(0);

        // A static font of size 16 holding the printable ASCII glyphs.
        font = static_cast<Font*>(Object::Produce(::TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        font->ResetDefaults();
        font->m_FontSize = 16;
        font->m_LineSpacing = 19.0f;
        font->GetImpl().m_Ascent = 15.0f;
        font->GetImpl().m_Descent = -4.0f;
        // Codes 32 to 126, 95 glyphs. BenchText() uses the space and a to z, so each character it
        // produces has an entry.
        for (uint16_t c = 32; c < 127; ++c)
        {
            CharacterInfo info;
            info.index = c;
            // Advances vary from 6 to 12, so line widths depend on the letters: 'a' (97) has 97 %
            // 7 = 6 and advances 12, 'b' advances 6, the space 10.
            info.advance = 6.0f + static_cast<float>(c % 7);
            info.vert = {0.5f, 12.0f, info.advance - 1.0f, -13.0f};
            // Places each glyph in a grid of 16 columns and 8 rows: 'a' (97) is column 1, row 6,
            // so its cell starts at 0.0625, 0.75.
            info.uv = {static_cast<float>(c % 16) / 16.0f, static_cast<float>(c / 16) / 8.0f, 1.0f / 16.0f,
                       1.0f / 8.0f};
            font->GetImpl().m_CharacterRects.push_back(info);
        }
        // Runs after the last glyph is added, since it works from the finished list.
        font->RebuildCharacterCache();

        roots = static_cast<Roots*>(qv::Heap::AllocRoot(sizeof(Roots)));
        // Wraps the same native font that the native benchmark passes directly, so both sides use
        // one set of glyphs.
        roots->font = qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(font));
        roots->text = System::String::FromUtf8(text);
        roots->cached = qv::New<TarvoEngine::TextGenerator>();
        roots->always = qv::New<TarvoEngine::TextGenerator>();
    }

    // Wrapping at 400 by 300, centred: several lines of the text.
    TarvoEngine::TextGenerationSettings Settings() const
    {
        // The braces zero every field not set below, such as the font size, style and best-fit
        // limits. NativeSettings() writes those zeros out.
        TarvoEngine::TextGenerationSettings s{};
        s.font = roots->font;
        s.color = TarvoEngine::Color{1, 1, 1, 1};
        s.lineSpacing = 1.0f;
        s.scaleFactor = 1.0f;
        s.textAnchor = TarvoEngine::TextAnchor::MiddleCenter;
        s.generationExtents = TarvoEngine::Vector2{400, 300};
        s.pivot = TarvoEngine::Vector2{0.5f, 0.5f};
        return s;
    }
    // The same arguments as the managed call passes to the native one.
    TextGeneratorSettings NativeSettings() const
    {
        // Has to be kept in step with Settings(): if extents, pivot, anchor or spacing changed on
        // one side alone, the two generators would do different work and the ratio would mean
        // nothing.
        TextGeneratorSettings s;
        s.color = ColorRGBAf(1, 1, 1, 1).ToColorRGBA32();
        s.fontSize = 0.0f;
        s.style = 0;
        s.richText = false;
        s.resizeForBestFit = false;
        s.scaleFactor = 1.0f;
        s.lineSpacing = 1.0f;
        s.minSize = 0.0f;
        s.maxSize = 0.0f;
        s.verticalOverflow = 0;
        s.horizontalOverflow = 0;
        s.updateBounds = false;
        s.anchor = 4;
        s.extents = Vector2f(400.0f, 300.0f);
        s.pivot = Vector2f(0.5f, 0.5f);
        s.generateOutOfBounds = false;
        s.alignByGeometry = false;
        return s;
    }
};

TextWorld& World()
{
    static TextWorld* world = new TextWorld();
    return *world;
}

void BM_ManagedTextGeneratorPopulateUnchanged200(benchmark::State& state)
{
    TextWorld& w = World();
    const TarvoEngine::TextGenerationSettings settings = w.Settings();
    // Fills the generator's cache before timing starts, so the first timed call already finds the
    // same text and settings. If this fails, the benchmark reports an error instead of a figure
    // for the wrong path.
    if (!w.roots->cached->Populate(w.roots->text, settings))
        state.SkipWithError("the first population failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(w.roots->cached->Populate(w.roots->text, settings));
    state.SetItemsProcessed(state.iterations() * kTextLength);
}
BENCHMARK(BM_ManagedTextGeneratorPopulateUnchanged200);

void BM_ManagedTextGeneratorPopulateAlways200(benchmark::State& state)
{
    TextWorld& w = World();
    const TarvoEngine::TextGenerationSettings settings = w.Settings();
    // Same text and settings as the unchanged case, so the gap between the two is the cost of
    // generating anew.
    for (auto _ : state)
        benchmark::DoNotOptimize(w.roots->always->PopulateAlways(w.roots->text, settings));
    // Checked after the loop, where it adds nothing to the time. The expected count is 201, one
    // more than the text's 200 characters; another number means the layout stopped early or took
    // different input.
    if (w.roots->always->get_characterCount() != kTextLength + 1)
        state.SkipWithError("the generator laid out another count of characters");
    state.SetItemsProcessed(state.iterations() * kTextLength);
}
BENCHMARK(BM_ManagedTextGeneratorPopulateAlways200);

void BM_NativeTextGeneratorPopulate200(benchmark::State& state)
{
    TextWorld& w = World();
    const TextGeneratorSettings settings = w.NativeSettings();
    // Converted once, ahead of the loop, so the copy is not part of the native figure.
    const core::string text(w.text.data(), w.text.size());
    // One generator serves all rounds, as the managed side reuses its own, so constructing it is
    // not timed.
    TextGenerator generator;
    for (auto _ : state)
    {
        // Cleared every round, so an error from one call can't carry over into the next.
        uint32_t error = 0;
        generator.Populate(text, w.font, settings, &error);
        benchmark::DoNotOptimize(error);
    }
    // Counts the 200 input characters, not the 201 the managed generator reports, so all three
    // benchmarks give rates in the same unit.
    state.SetItemsProcessed(state.iterations() * kTextLength);
}
BENCHMARK(BM_NativeTextGeneratorPopulate200);
} // namespace
} // namespace TextGeneratorBench
