// The 95 printable ASCII characters at size 24 requested into a reset dynamic font texture on the
// machine's OpenGL ES driver, beside FreeType rendering each with FT_Load_Char and one
// glTexSubImage2D per glyph into an Alpha8 texture (the peer packs on plain shelves).
#include "Benchmarks/Common/LiveBenchDevice.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iterator>
#include <vector>

namespace
{
// Times a font's own request path against a hand-written FreeType and OpenGL ES loop over the same
// characters, size and font bytes. Both benchmarks share one lazily built fixture, whose null
// device means that the driver or the font file is unavailable and makes them skip. Each iteration
// empties its texture with the clock paused, then renders, packs and uploads all characters and
// ends with glFinish, so pending work is neither carried into the measurement nor left out of it.
constexpr int kGlyphSize = 24;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void RegisterFontBenchClasses()
{
    RegisterTextureClasses();
    RegisterTextRenderingClasses();
    RegisterMeshClasses(); // the engine starts once per process: the text benchmarks' classes too
}

// Lives until the process ends. The bytes must stay loaded, since the FreeType face of the second
// benchmark reads straight from them.
struct FontBench
{
    GfxDeviceGLES* device = nullptr;
    std::vector<char> bytes;
    Font* font = nullptr;

    FontBench()
    {
        device = static_cast<GfxDeviceGLES*>(StartLiveBenchDevice(&RegisterFontBenchClasses));
        std::ifstream in(kFontFile, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A missing font file leaves the vector empty. Clearing the device for that case too lets
        // the benchmarks test a single field for both failures.
        if (device == nullptr || bytes.empty())
        {
            device = nullptr;
            return;
        }
        font = MakeBenchObject<Font>();
        font->ResetDefaults();
        FontImpl& d = font->GetImpl();
        d.m_ConvertCase = kFontConvertCaseDynamic;
        font->m_FontSize = kGlyphSize; // one 256 x 256 block: the request never rebuilds
        d.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        // The texture is attached and the font data, size and case mode are set before
        // SetupDynamicFont, which is called last on the completed font.
        auto* texture = MakeBenchObject<Texture2D>();
        texture->ResetDefaults();
        font->m_Texture = PPtr<Texture>(texture);
        font->SetupDynamicFont();
    }
};

FontBench& Bench()
{
    static FontBench bench;
    return bench;
}

std::vector<uint16_t> PrintableAscii()
{
    std::vector<uint16_t> chars;
    // Codes 32 to 126 make 95 characters, the space included.
    for (uint16_t c = 32; c < 127; ++c)
        chars.push_back(c);
    return chars;
}

void BM_FontRequestAscii24(benchmark::State& state)
{
    FontBench& bench = Bench();
    if (bench.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no DejaVu Sans");
        return;
    }
    const std::vector<uint16_t> chars = PrintableAscii();
    const GLFunctionTable& gl = bench.device->GetApi().gl;
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.font->ResetTexture();
        // Finishing here keeps the driver's work for the reset out of the timed part.
        gl.glFinish();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            bench.font->RequestCharacters(chars.data(), static_cast<int>(chars.size()), kGlyphSize, 0, 1.0f));
        gl.glFinish();
    }
    // The cache was reset at the start of the last iteration, so its size counts what that one
    // request added. Fewer than 95 entries would mean that less work was timed than is reported.
    if (bench.font->GetImpl().m_CharacterCache.size() != chars.size())
        state.SkipWithError("not every glyph was packed");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars.size()));
}
BENCHMARK(BM_FontRequestAscii24)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeLoadCharTexSubImage24(benchmark::State& state)
{
    FontBench& bench = Bench();
    if (bench.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES context or no DejaVu Sans");
        return;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bench.bytes.data()),
                           static_cast<FT_Long>(bench.bytes.size()), 0, &face) != 0)
    {
        state.SkipWithError("FreeType did not start");
        return;
    }
    // FreeType takes sizes in 1/64 point, so 24 becomes 1536. At 72 dpi a point is a pixel, which
    // gives 24-pixel glyphs, and the zero width means the same as the height.
    FT_Set_Char_Size(face, 0, kGlyphSize * 64, 72, 72);
    const std::vector<uint16_t> chars = PrintableAscii();
    const GLFunctionTable& gl = bench.device->GetApi().gl;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    // Glyph rows are tightly packed bytes. With the default alignment of 4, a 13-pixel-wide glyph
    // would be read with a 16-byte row stride and come out skewed.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> zeros(256 * 256, 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Respecifying the image with zeros drops the glyphs of the previous iteration.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 256, 256, 0, GL_ALPHA, GL_UNSIGNED_BYTE, zeros.data());
        gl.glFinish();
        state.ResumeTiming();
        int x = 0, y = 0, shelf = 0;
        for (uint16_t c : chars)
        {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
                continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            // One pixel is kept free after each glyph. At x = 250 a glyph 10 wide would need 261,
            // so it starts a new shelf below the tallest glyph of the current one, again with a
            // one-pixel gap.
            if (x + static_cast<int>(b.width) + 1 > 256)
            {
                x = 0;
                y += shelf + 1;
                shelf = 0;
            }
            // The space has an empty bitmap and needs no upload. The pitch test admits just
            // top-down bitmaps without row padding, the layout that the unpack alignment of 1
            // describes.
            if (b.width > 0 && b.rows > 0 && b.pitch == static_cast<int>(b.width))
                gl.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, static_cast<GLsizei>(b.width), static_cast<GLsizei>(b.rows),
                                   GL_ALPHA, GL_UNSIGNED_BYTE, b.buffer);
            x += static_cast<int>(b.width) + 1;
            shelf = std::max(shelf, static_cast<int>(b.rows));
        }
        gl.glFinish();
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDeleteTextures(1, &texture);
    // The calls above went straight to the function table and changed the binding and the unpack
    // alignment, so the API object's state is reset before other code uses the device.
    bench.device->GetApi().ResetState();
    // The face goes first: closing the library also destroys the faces it still owns, which would
    // leave this pointer dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars.size()));
}
BENCHMARK(BM_FreeTypeLoadCharTexSubImage24)->Unit(benchmark::kMicrosecond);
} // namespace
