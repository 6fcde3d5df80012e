// The widget font's glyph quads for a 2,000-character bitmap-font text (colour, kerning, the
// texture rectangle; no codes, no effect) against a plain loop appending the same quads from the
// same glyph table into vectors. The counter is the managed bytes of one layout (none is made per
// character). Figures (release preset, 3 runs of 0.5 s on a loaded machine): 53-65 us against
// 36-40 us, ratio 1.6 (goal 2); 0 managed bytes a layout.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <vector>

namespace
{
using TarvoEngine::Color32;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

constexpr int32_t kLabelChars = 2000;

// Both benchmarks read the same font and text, so they lay out identical glyphs. The three lists
// serve the font's own layout; the plain loop fills vectors of its own.
struct LabelTextScene
{
    qv::Ref<Game::WidgetFont> font;
    qv::Ref<System::String> text;
    qv::Ref<Game::Vector3List> vertices;
    qv::Ref<Game::Vector2List> uvs;
    qv::Ref<Game::Color32List> colours;
};

// In static storage, which the collector scans.
LabelTextScene g_Text;

LabelTextScene& LabelScene()
{
    // The lambda runs on the first call only. Google Benchmark may enter a benchmark function
    // several times, and a filter may leave one of the two out, so whichever comes first builds
    // the scene.
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Font"));
        g_Text.font = go->AddComponent<Game::WidgetFont>();
        qv::Ref<Game::BitmapFont> data = g_Text.font->glyphData;
        data->CharSize = 16;
        data->TexWidth = 256;
        data->TexHeight = 256;
        // Each character has a 16-pixel cell in a 16-column sheet: 'A' (65) lands at X 16, Y 64.
        // The last one, 126, starts at X 224, Y 112, so its glyph still fits the 256-pixel
        // texture.
        for (int32_t c = 32; c < 127; ++c)
        {
            qv::Ref<Game::BitmapGlyph> g = data->GetGlyph(c, true);
            g->X = (c % 16) * 16;
            g->Y = (c / 16) * 16;
            g->Width = 10;
            g->Height = 14;
            g->OffsetX = 1;
            g->OffsetY = 1;
            g->Advance = 12;
            // Kerning is keyed by the character before: a glyph that follows 'A' moves one pixel
            // left. In "AVA " that touches the V and the space.
            g->SetKerning('A', -1);
        }
        std::u16string s;
        const char16_t* words = u"Tarvo lays out a line of glyphs AVA ";
        // The phrase has 36 characters, so 56 copies make 2,016 and the resize cuts the text to
        // exactly 2,000.
        while (s.size() < size_t(kLabelChars))
            s += words;
        s.resize(size_t(kLabelChars));
        g_Text.text = System::String::FromUtf16(s);
        g_Text.vertices = qv::New<Game::Vector3List>();
        g_Text.uvs = qv::New<Game::Vector2List>();
        g_Text.colours = qv::New<Game::Color32List>();
        return true;
    }();
    (void)built;
    return g_Text;
}

void BM_BuildTextGeometry2000(benchmark::State& state)
{
    LabelTextScene& s = LabelScene();
    const Color32 white{255, 255, 255, 255};
    size_t bytes = 0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        // Emptied before the byte reading, so the counter covers the layout call alone, though the
        // timing includes the clears.
        s.vertices->Clear();
        s.uvs->Clear();
        s.colours->Clear();
        const size_t before = GC_get_total_bytes();
        s.font->BuildTextGeometry(s.text, white, s.vertices, s.uvs, s.colours, false, 0, TarvoEngine::Color{0, 0, 0, 1},
                                  Vector2{1, 1}, 0, 0, false, 0);
        bytes += GC_get_total_bytes() - before;
        ++runs;
        benchmark::DoNotOptimize(s.vertices->used);
    }
    state.counters["managed_bytes_per_layout"] = runs > 0 ? double(bytes) / double(runs) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kLabelChars);
    state.SetLabel("vs BM_PlainGlyphQuads2000");
}
BENCHMARK(BM_BuildTextGeometry2000);

void BM_PlainGlyphQuads2000(benchmark::State& state)
{
    LabelTextScene& s = LabelScene();
    qv::Ref<Game::BitmapFont> data = s.font->glyphData;
    const Color32 white{255, 255, 255, 255};
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<Color32> colours;
    // These repeat the scene's CharSize of 16 and its 256-pixel texture as constants; change both
    // places together or the two loops produce different quads.
    const float scale = 1.0f / 16.0f, hf = 1.0f / 256.0f, vf = 1.0f / 256.0f;
    const char16_t* chars = s.text->Chars();
    for (auto _ : state)
    {
        // A vector keeps its capacity when cleared, so after the first pass the appends no longer
        // allocate.
        vertices.clear();
        uvs.clear();
        colours.clear();
        int32_t x = 0, prev = 0;
        for (int32_t i = 0; i < kLabelChars; ++i)
        {
            const char16_t ch = chars[i];
            qv::Ref<Game::BitmapGlyph> g = data->GetGlyph(ch);
            if (!g)
                continue;
            // Zero marks the start of the text, where there is no pair to kern. A character
            // without a glyph leaves prev alone, so kerning would then join its neighbours.
            if (prev != 0)
                x += g->GetKerning(prev);
            prev = ch;
            // A space moves the pen and becomes prev, but makes no quad, so the 2,000 characters
            // give 1,556 quads.
            if (ch == u' ')
            {
                x += g->Advance;
                continue;
            }
            // Lines run downwards from y 0. The opening 'T' at x 0 spans 0.0625 to 0.6875 across
            // and -0.0625 down to -0.9375.
            const float left = scale * float(x + g->OffsetX), top = -scale * float(g->OffsetY);
            const float right = left + scale * float(g->Width), bottom = top - scale * float(g->Height);
            const float u0 = hf * float(g->X), u1 = u0 + hf * float(g->Width);
            // Glyph rows count from the top of the texture but v counts from the bottom, hence the
            // flip: 'T' with Y 80 gets v1 = 1 - 80/256 = 0.6875.
            const float v1 = 1.0f - vf * float(g->Y), v0 = v1 - vf * float(g->Height);
            // Corners go top right, bottom right, bottom left, top left; the coordinates below
            // must keep that order.
            vertices.insert(vertices.end(), {{right, top, 0}, {right, bottom, 0}, {left, bottom, 0}, {left, top, 0}});
            uvs.insert(uvs.end(), {{u1, v1}, {u1, v0}, {u0, v0}, {u0, v1}});
            colours.insert(colours.end(), {white, white, white, white});
            x += g->Advance;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLabelChars);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainGlyphQuads2000);
} // namespace
