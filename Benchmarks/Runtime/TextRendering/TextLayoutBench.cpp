// Laying out a 1,000-character paragraph (wrap 400, no markup) with a static font, beside a loop
// that finds each glyph in a sorted array and writes its four vertices (position, colour, uv, as
// the layout does); and the text module's
// GetGenerator of a 500-character text, a cache hit beside a fresh generation.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextLayout.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <string>
#include <vector>

namespace
{
// Measures text layout and generator requests against one font built by hand from 95 made-up glyph
// rectangles, so no font file or rasteriser is involved. The fixture fills the font and a sorted
// glyph array with the same metrics, then starts the text module through its registry, which the
// generator benchmarks need. Text comes from a seeded generator, so each run lays out the same
// characters. The generator pair differs in when the module's generators are cleared: once before
// the timed loop, or after every request with the clock paused.
void RegisterTextBenchClasses()
{
    RegisterTextureClasses();
    RegisterTextRenderingClasses();
    RegisterMeshClasses();
}

struct BenchGlyph
{
    uint16_t character;
    Rectf vert;
    Rectf uv;
    float advance;
    // Comparing a glyph with a bare character lets lower_bound search without building a dummy
    // glyph.
    bool operator<(uint16_t c) const { return character < c; }
};

// Words of 2 to 9 letters from a fixed sequence, separated by single spaces.
std::u16string Paragraph(size_t length)
{
    std::u16string text;
    uint32_t seed = 12345;
    while (text.size() < length)
    {
        seed = seed * 1103515245u + 12345u;
        // The upper bits of the seed are used because the low bits of such a generator repeat with
        // very short periods. The remainder 0 to 7 gives 2 to 9 letters.
        const int letters = 2 + static_cast<int>((seed >> 16) % 8);
        // The length is tested for each letter as well, so the last word is cut short where needed
        // and the text has exactly the requested size.
        for (int k = 0; k < letters && text.size() < length; ++k)
        {
            seed = seed * 1103515245u + 12345u;
            text.push_back(static_cast<char16_t>('a' + (seed >> 16) % 26));
        }
        if (text.size() < length)
            text.push_back(u' ');
    }
    return text;
}

// Built on first use and kept for the whole process, because starting the engine and the module
// must happen once for all four benchmarks.
struct TextBench
{
    Font* font = nullptr;
    std::vector<BenchGlyph> glyphs;
    ModuleRegistry registry;

    TextBench()
    {
        StartSceneBenchEngine(&RegisterTextBenchClasses);
        Texture::InitializeClass();
        font = MakeBenchObject<Font>();
        font->ResetDefaults();
        font->m_FontSize = 16;
        font->m_LineSpacing = 19.0f;
        font->GetImpl().m_Ascent = 15.0f;
        font->GetImpl().m_Descent = -4.0f;
        // Ascending codes leave the glyph array sorted, which the binary search relies on.
        for (uint16_t c = 32; c < 127; ++c)
        {
            CharacterInfo info;
            info.index = c;
            info.advance = 6.0f + static_cast<float>(c % 7);
            // The height is negative: the box runs from y = 12 down to -1. For 'a' (97) the
            // advance is 6 + 97 % 7 = 12 and the width 11; its uv cell starts at 1/16, 6/8.
            info.vert = {0.5f, 12.0f, info.advance - 1.0f, -13.0f};
            info.uv = {static_cast<float>(c % 16) / 16.0f, static_cast<float>(c / 16) / 8.0f, 1.0f / 16.0f,
                       1.0f / 8.0f};
            font->GetImpl().m_CharacterRects.push_back(info);
            glyphs.push_back({c, info.vert, info.uv, info.advance});
        }
        // Runs after all rectangles are in place, so that the cache is built from the full set.
        font->RebuildCharacterCache();
        // The callbacks have to be registered before the start-up event is invoked, or the event
        // would not reach them.
        RegisterTextRenderingModuleCallbacks(registry);
        registry.moduleStartup.Invoke(registry);
    }
};

TextBench& TextBenchState()
{
    static TextBench bench;
    return bench;
}

void BM_TextLayout1000(benchmark::State& state)
{
    TextBench& bench = TextBenchState();
    const std::u16string text = Paragraph(1000);
    // Four vertices per character and four spare ones: 4004 for 1,000 characters.
    dynamic_array<UIVertex> vertices(4 * (text.size() + 1), kMemTempAlloc);
    TextLayoutSettings s;
    // The settings hold plain pointers to the text and the vertex array, so both have to outlive
    // the loop.
    s.text = reinterpret_cast<const uint16_t*>(text.data());
    s.length = static_cast<int32_t>(text.size());
    s.font = bench.font;
    s.wrapWidth = 400.0f;
    s.maxHeight = FLT_MAX;
    s.pixelCorrect = true;
    s.output = &vertices;
    for (auto _ : state)
    {
        // A new layout object per iteration makes each run start from the settings and not from
        // the previous result.
        TextLayout layout(s);
        layout.Prepare();
        benchmark::DoNotOptimize(layout.Run(nullptr));
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextLayout1000)->Unit(benchmark::kMicrosecond);

void BM_SortedArrayQuads1000(benchmark::State& state)
{
    TextBench& bench = TextBenchState();
    const std::u16string text = Paragraph(1000);
    dynamic_array<UIVertex> vertices(4 * (text.size() + 1), kMemTempAlloc);
    for (auto _ : state)
    {
        float pen = 0.0f;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const uint16_t c = static_cast<uint16_t>(text[i]);
            const auto it = std::lower_bound(bench.glyphs.begin(), bench.glyphs.end(), c);
            // A character without a glyph neither moves the pen nor writes its quad. Quads are
            // indexed by text position, so later ones keep their place.
            if (it == bench.glyphs.end() || it->character != c)
                continue;
            UIVertex* v = &vertices[4 * i];
            const Rectf& r = it->vert;
            const Rectf& uv = it->uv;
            // The y axis is flipped here: a box from 12 to -1 becomes -12 to 1. The first two
            // corners take the upper uv edge and the last two the lower one.
            v[0].position = Vector3f(pen + r.x, -r.y, 0.0f);
            v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
            v[1].position = Vector3f(pen + r.x + r.width, -r.y, 0.0f);
            v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
            v[2].position = Vector3f(pen + r.x + r.width, -(r.y + r.height), 0.0f);
            v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
            v[3].position = Vector3f(pen + r.x, -(r.y + r.height), 0.0f);
            v[3].uv0 = Vector2f(uv.x, uv.y);
            for (int k = 0; k < 4; ++k)
                v[k].color = ColorRGBA32(255, 255, 255, 255);
            pen += it->advance;
        }
        benchmark::DoNotOptimize(vertices.data());
        // Makes the compiler treat the vertex writes as observed, so it cannot drop them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SortedArrayQuads1000)->Unit(benchmark::kMicrosecond);

UTF16String Text500()
{
    const std::u16string text = Paragraph(500);
    UTF16String out(kMemUTF16String);
    out.CopyFrom(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()));
    return out;
}

// Both generator benchmarks ask through this function, so their requests have identical arguments
// and a repeated one can match an earlier one.
TextMeshGenerator* Request(TextBench& bench, const UTF16String& text)
{
    return GetTextRenderingModule()->GetGenerator(text, bench.font, 0, 0, false, true, {255, 255, 255, 255}, 400.0f,
                                                  16.0f, 1.0f, 1.0f, 0, 0);
}

void BM_GetGeneratorHit500(benchmark::State& state)
{
    TextBench& bench = TextBenchState();
    const UTF16String text = Text500();
    GetTextRenderingModule()->ClearGenerators();
    // This untimed request creates the generator that the timed ones are meant to find.
    Request(bench, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(Request(bench, text));
    GetTextRenderingModule()->ClearGenerators();
}
BENCHMARK(BM_GetGeneratorHit500)->Unit(benchmark::kMicrosecond);

void BM_GetGeneratorFresh500(benchmark::State& state)
{
    TextBench& bench = TextBenchState();
    const UTF16String text = Text500();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Request(bench, text));
        state.PauseTiming();
        // Clearing after each request makes the next one start without a generator, while the cost
        // of destroying it stays off the clock.
        GetTextRenderingModule()->ClearGenerators();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GetGeneratorFresh500)->Unit(benchmark::kMicrosecond);
} // namespace
