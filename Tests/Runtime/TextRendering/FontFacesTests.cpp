// Dynamic font faces: the face search order through the system lookup, memory faces and their
// names, synthetic bold and italic against FreeType's own rendering, rendering modes, broken font
// data and fonts read again while their faces are open. The suite's fontconfig sees one folder
// holding DejaVuSans.ttf and DejaVuSans-Bold.ttf (FontTestSupport.h).
#include "FontTestSupport.h"
#include "Runtime/TextRendering/SystemFontHooks.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <tuple>

namespace
{
using LookupCall = std::tuple<std::string, bool, bool>;
// A plain function pointer carries no state, so the lookup hooks reach the running test's list
// through this pointer. It is set in SetUp and null again after TearDown; the hooks check it
// before writing.
std::vector<LookupCall>* g_Lookups = nullptr;
// Ends with a null pointer, which closes the list for whoever walks it. The one name turns up in
// the expected search order between the last built-in family and LastResort.
const char* const kPlatformNames[] = {"Platform Sans", nullptr};

// Records the request before passing it on, so a lookup that finds nothing is in the list too. The
// answer itself comes from the suite's own hooks.
bool RecordingLookup(const char* family, bool bold, bool italic, SystemFontMatch* out)
{
    if (g_Lookups != nullptr)
        g_Lookups->emplace_back(family, bold, italic);
    return SuiteSystemFontHooks().findSystemFont(family, bold, italic, out);
}
// Refuses whatever is asked, so a font can only use faces opened from its own bytes.
bool NoSystemFonts(const char*, bool, bool, SystemFontMatch*)
{
    return false;
}
const char* const* PlatformNames()
{
    return kPlatformNames;
}

// FreeType's own bitmap of a character: a fresh face over the file, the transform, size, no hinting.
struct DirectGlyph
{
    int width = 0, rows = 0, left = 0, top = 0;
    // Copied rows without padding, because FreeType's bitmap belongs to the face and goes away
    // with it.
    std::vector<uint8_t> bytes;
};
// Builds the reference with a library and face of its own, so no size or transform left on the
// tested font's faces can leak into it. A failure at any step returns an empty glyph, which then
// differs from the rendered one in the comparison.
DirectGlyph RenderDirect(const std::string& file, uint32_t character, int size, FT_Fixed xx, FT_Fixed xy)
{
    DirectGlyph g;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return g;
    if (FT_New_Face(library, (std::string(kDejaVuFolder) + "/" + file).c_str(), 0, &face) == 0)
    {
        // Values are 16.16 fixed point: xx 0x14000 widens by 1.25, and xy 0x4000 moves a point
        // right by a quarter of its height. The second row stays the identity, so heights do not
        // change.
        FT_Matrix m{xx, xy, 0, 0x10000};
        FT_Set_Transform(face, &m, nullptr);
        // The size is 26.6 fixed point, and at 72 dpi a point is a pixel: size 32 is passed as
        // 2048 and gives an em of 32 pixels. A width of 0 means the same as the height.
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
        // The transform and the size have to be set before this call, since FreeType applies both
        // while it loads the glyph.
        if (FT_Load_Char(face, character, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0)
        {
            const FT_Bitmap& b = face->glyph->bitmap;
            g.width = static_cast<int>(b.width);
            g.rows = static_cast<int>(b.rows);
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            // The step between rows is the pitch, which may exceed the width; only the width is
            // copied, so the result compares directly with Tight's.
            for (unsigned r = 0; r < b.rows; ++r)
                g.bytes.insert(g.bytes.end(), b.buffer + r * b.pitch, b.buffer + r * b.pitch + b.width);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return g;
}

// Drops the padding at the end of each row, so bitmaps compare by content whatever their pitch.
// With width 3, rows 2 and pitch 4 it keeps bytes 0 to 2 and 4 to 6.
std::vector<uint8_t> Tight(const uint8_t* data, uint32_t width, uint32_t rows, uint32_t pitch)
{
    std::vector<uint8_t> out;
    for (uint32_t r = 0; r < rows; ++r)
        out.insert(out.end(), data + r * pitch, data + r * pitch + width);
    return out;
}
} // namespace

class FontFacesTest : public FontTest
{
  protected:
    // The system font map remembers answers, missing families included, across fonts. Without the
    // reset, a key known from an earlier test would not reach the lookup, and the exact call lists
    // below would come out short.
    void SetUp() override
    {
        // A fresh system font map and fallback list for each test (no font is alive here).
        CleanupFontClass();
        InitializeFontClass();
        g_Lookups = &lookups;
    }
    // Runs before the fixture and its list are destroyed, so a later lookup cannot write through a
    // stale pointer.
    void TearDown() override { g_Lookups = nullptr; }

    // The requests in call order. Tests clear it to show that the next step asks the platform
    // nothing.
    std::vector<LookupCall> lookups;
    // The last argument reads the current hooks before the new ones are set, which gives the value
    // to go back to.
    ScopedGlobal<SystemFontHooks> m_Hooks{&SetSystemFontHooks, SystemFontHooks{&RecordingLookup, &PlatformNames},
                                          GetSystemFontHooks()};
};

// The full name is asked first, as it stands and without a style. Only when that finds nothing is
// the ending taken off and turned into the bold bit.
TEST_F(FontFacesTest, ABoldNameIsTriedAsItsFamilyWithTheBoldBit)
{
    Font* font = NewFont();
    // The font has no data of its own, so a face can only come from the system lookup.
    font->GetImpl().m_FontNames = {core::string("DejaVu Sans Bold", kMemFont)};
    FontImpl& d = font->GetImpl();
    // The requested style is 0, so the bold face found here is owed to the name alone.
    FT_Face face = Font::FindFaceForCharacter(d.m_FaceCache, d.m_FontNames, d.m_FallbackFonts, 0, 'A');
    ASSERT_NE(nullptr, face);
    EXPECT_NE(0, face->style_flags & FT_STYLE_FLAG_BOLD);
    EXPECT_EQ((std::vector<LookupCall>{{"DejaVu Sans Bold", false, false}, {"DejaVu Sans", true, false}}), lookups);
    // The key is remembered: the next search asks the platform nothing.
    lookups.clear();
    // Another character of the same face must give the same pointer, which shows that the open
    // face is reused and not opened a second time.
    EXPECT_EQ(face, Font::FindFaceForCharacter(d.m_FaceCache, d.m_FontNames, d.m_FallbackFonts, 0, 'B'));
    EXPECT_TRUE(lookups.empty());
}

// The suite's folder holds DejaVu Sans only, so none of the names matches and the search runs
// through to its end, which makes the whole order visible.
TEST_F(FontFacesTest, AnUnknownFamilyFallsThroughTheFallbackList)
{
    Font* font = NewFont();
    FontImpl& d = font->GetImpl();
    d.m_FontNames = {core::string("My Font Bold", kMemFont)};
    EXPECT_EQ(nullptr, Font::FindFaceForCharacter(d.m_FaceCache, d.m_FontNames, d.m_FallbackFonts, 0, 'A'));
    // A name ending in Bold gives three tries: as it stands, the family with the bold bit, then
    // the plain family. The fallback names that follow give one plain try each.
    std::vector<LookupCall> expected = {
        {"My Font Bold", false, false}, {"My Font", true, false}, {"My Font", false, false}};
    for (const char* name : {"Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
                             "Gulim", "Malgun Gothic", "MS Gothic", "Nirmala UI", "Platform Sans", "LastResort"})
        expected.emplace_back(name, false, false);
    // Comparing whole lists checks the order and also that no key is asked twice.
    EXPECT_EQ(expected, lookups);
    // Every key is now known to be missing.
    core::string path("x", kMemFont);
    // An entry with an empty path is how the map marks a family as missing, so true here means
    // that the key is known, not that a font exists. Style 1 is bold.
    ASSERT_TRUE(FindSystemFontMapEntry(FontFaceKey{core::string("My Font", kMemFont), 1}, &path, nullptr));
    EXPECT_TRUE(path.empty());
}

// The system may answer a request with a different family. The face is then looked up in the
// answered file by the answered name, and the result is kept under the name that was asked.
TEST_F(FontFacesTest, AnotherFamilysAnswerIsStoredUnderTheAskedKey)
{
    const std::string regular = std::string(kDejaVuFolder) + "/DejaVuSans.ttf";
    struct Alias
    {
        // Style bits are ignored and recorded as false, because this test only cares whether the
        // lookup was called.
        static bool Find(const char* family, bool, bool, SystemFontMatch* out)
        {
            if (g_Lookups != nullptr)
                g_Lookups->emplace_back(family, false, false);
            // Both answers point at the same file, but only DejaVu Sans is in it. Nowhere stands
            // for an answer whose file does not hold the family it promises.
            out->familyName = std::string(family) == "Alias Family" ? "DejaVu Sans" : "Nowhere";
            out->filePath = (std::string(kDejaVuFolder) + "/DejaVuSans.ttf").c_str();
            return true;
        }
    };
    ScopedGlobal<SystemFontHooks> hooks(&SetSystemFontHooks, SystemFontHooks{&Alias::Find, nullptr},
                                        GetSystemFontHooks());
    // This cache belongs to no font, so the test has to close its faces itself at the end.
    FontFaceCache cache;
    FT_Face face = LoadSystemFace(cache, FontFaceKey{core::string("Alias Family", kMemFont), 0});
    ASSERT_NE(nullptr, face);
    EXPECT_STREQ("DejaVu Sans", face->family_name);
    core::string path;
    // Starts at a value that is no face index, so the check for 0 shows that the call wrote it.
    int32_t index = -1;
    ASSERT_TRUE(FindSystemFontMapEntry(FontFaceKey{core::string("Alias Family", kMemFont), 0}, &path, &index));
    EXPECT_EQ(regular, std::string(path.c_str()));
    EXPECT_EQ(0, index);
    // The file is scanned already; a family the scan did not find records both keys as missing.
    FontFaceCache other;
    EXPECT_EQ(nullptr, LoadSystemFace(other, FontFaceKey{core::string("Elsewhere", kMemFont), 0}));
    ASSERT_TRUE(FindSystemFontMapEntry(FontFaceKey{core::string("Nowhere", kMemFont), 0}, &path, nullptr));
    EXPECT_TRUE(path.empty());
    ASSERT_TRUE(FindSystemFontMapEntry(FontFaceKey{core::string("Elsewhere", kMemFont), 0}, &path, nullptr));
    EXPECT_TRUE(path.empty());
    // Known keys never ask again.
    lookups.clear();
    FontFaceCache third;
    // The new cache is empty, so the face cannot come from one already open; an empty lookup list
    // then shows that the font map gave the path.
    EXPECT_NE(nullptr, LoadSystemFace(third, FontFaceKey{core::string("Alias Family", kMemFont), 0}));
    EXPECT_TRUE(lookups.empty());
    // The caches hold raw FreeType faces, and dropping a cache entry would not close them.
    for (auto& entry : cache)
        FT_Done_Face(entry.second);
    for (auto& entry : third)
        FT_Done_Face(entry.second);
}

// Setup reads the family name from the face and puts it before the names already there, so the
// font's own face is searched before G.
TEST_F(FontFacesTest, ABoldMemoryFaceNamesItsFamilyAndAlsoServesThePlainStyle)
{
    Font* font = NewDynamicFont("DejaVuSans-Bold.ttf", 16);
    FontImpl& d = font->GetImpl();
    d.m_FontNames = {core::string("G", kMemFont)};
    font->SetupDynamicFont();
    ASSERT_EQ(2u, d.m_FontNames.size());
    EXPECT_EQ("DejaVu Sans", std::string(d.m_FontNames[0].c_str()));
    EXPECT_EQ("G", std::string(d.m_FontNames[1].c_str()));
    std::set<std::pair<std::string, int>> keys;
    // Style 1 is what the file really is. The extra key with style 0 lets a plain request for the
    // family find the memory face as well.
    for (const auto& entry : d.m_FaceCache)
        keys.emplace(entry.first.name.c_str(), entry.first.style);
    EXPECT_EQ((std::set<std::pair<std::string, int>>{{"DejaVu Sans", 0}, {"DejaVu Sans", 1}}), keys);
    // Metrics from the face at the font's size.
    FT_Face face = d.m_FaceCache.begin()->second;
    // Font units become pixels by size / units_per_EM: an ascender of 1900 at 2048 units and size
    // 16 gives about 14.8. The cast comes first so that the division is not done in integers.
    EXPECT_FLOAT_EQ(static_cast<float>(face->ascender) * 16 / face->units_per_EM, d.m_Ascent);
    EXPECT_FLOAT_EQ(static_cast<float>(face->height) * 16 / face->units_per_EM, font->m_LineSpacing);
}

TEST_F(FontFacesTest, BoldAndItalicAreSynthesisedOnlyWhenTheFaceLacksThem)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 32);
    font->GetImpl().m_FontNames = {core::string("DejaVu Sans", kMemFont)};
    font->SetupDynamicFont();
    const struct
    {
        const char* name;
        // Bit 0 is bold and bit 1 italic, so 3 asks for both.
        int style;
        // The face expected to be used, which for bold is not the file the font was made from.
        const char* file;
        FT_Fixed xx, xy;
    } cases[] = {
        {"plain", 0, "DejaVuSans.ttf", 0x10000, 0},
        // The system has the bold face: rendered as it is, not stretched.
        {"bold from the bold face", 1, "DejaVuSans-Bold.ttf", 0x10000, 0},
        // No italic face: the regular one is sheared.
        {"italic from the regular face", 2, "DejaVuSans.ttf", 0x10000, 0x4000},
        // No bold italic face: the search takes the plain style, stretched and sheared.
        {"bold italic from the regular face", 3, "DejaVuSans.ttf", 0x14000, 0x4000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t width = 0, rows = 0, pitch = 0;
        Rectf vert;
        float advance = 0;
        const uint8_t* bytes = font->RenderGlyph(width, rows, pitch, vert, advance, 'H', 32, 1.0f, c.style);
        ASSERT_NE(nullptr, bytes);
        const DirectGlyph direct = RenderDirect(c.file, 'H', 32, c.xx, c.xy);
        EXPECT_EQ(direct.width, static_cast<int>(width));
        EXPECT_EQ(direct.rows, static_cast<int>(rows));
        // The quad starts at the bitmap's top edge above the baseline and has a negative height,
        // so it runs downwards: top 23 with 23 rows gives y 23 and height -23, ending on the
        // baseline.
        EXPECT_EQ((Rectf{float(direct.left), float(direct.top), float(direct.width), -float(direct.rows)}), vert);
        // Equal bytes also show which face was used, which equal sizes alone might not.
        EXPECT_EQ(direct.bytes, Tight(bytes, width, rows, pitch));
    }
}

// The same bold request as in the test above, but with no bold face to be found. The fixture's
// reset matters here too: a bold path remembered from an earlier test would be used without asking
// any hook.
TEST_F(FontFacesTest, WithoutASystemBoldFaceTheRegularOneIsStretched)
{
    ScopedGlobal<SystemFontHooks> none(&SetSystemFontHooks, SystemFontHooks{&NoSystemFonts, nullptr},
                                       GetSystemFontHooks());
    Font* alone = NewDynamicFont("DejaVuSans.ttf", 32);
    alone->SetupDynamicFont();
    uint32_t width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    const uint8_t* bytes = alone->RenderGlyph(width, rows, pitch, vert, advance, 'H', 32, 1.0f, kFontStyleBold);
    ASSERT_NE(nullptr, bytes);
    const DirectGlyph stretched = RenderDirect("DejaVuSans.ttf", 'H', 32, 0x14000, 0);
    EXPECT_EQ(stretched.width, static_cast<int>(width));
    EXPECT_EQ(stretched.bytes, Tight(bytes, width, rows, pitch));
}

TEST_F(FontFacesTest, RenderingModesAndTheirLoadFlags)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 24);
    font->SetupDynamicFont();
    // Changed after the faces are open, so the mode has to take effect when a glyph is rendered.
    font->GetImpl().m_FontRenderingMode = 2;
    uint32_t width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    // Size 0 asks for the font's own size, here 24.
    const uint8_t* bytes = font->RenderGlyph(width, rows, pitch, vert, advance, 'g', 0, 1.0f, 0);
    ASSERT_NE(nullptr, bytes);
    std::set<uint8_t> values;
    for (uint8_t b : Tight(bytes, width, rows, pitch))
        values.insert(b);
    // Monochrome rendering has one bit for each pixel, widened to 0 or 255. Smoothing would show
    // as values in between along the curves of the g.
    EXPECT_EQ((std::set<uint8_t>{0, 255}), values);
    EXPECT_GT(advance, 0.0f);

    // Modes 0 and 3 share their flags. 7 and -1 lie outside the known range on either side: they
    // fall back to no hinting and log once.
    const struct
    {
        int mode;
        int32_t flags;
        bool logs;
    } cases[] = {{0, FT_LOAD_NO_HINTING, false}, {1, FT_LOAD_DEFAULT, false},   {2, FT_LOAD_TARGET_MONO, false},
                 {3, FT_LOAD_NO_HINTING, false}, {7, FT_LOAD_NO_HINTING, true}, {-1, FT_LOAD_NO_HINTING, true}};
    for (const auto& c : cases)
    {
        ConsoleCapture console;
        EXPECT_EQ(c.flags, Font::GetLoadFlags(c.mode)) << c.mode;
        EXPECT_EQ(c.logs ? 1u : 0u, console.Count("Unknown font rendering mode.")) << c.mode;
    }
}

TEST_F(FontFacesTest, BrokenFontDataLogsAndTheFontFallsBackByName)
{
    Font* font = NewFont();
    FontImpl& d = font->GetImpl();
    d.m_ConvertCase = kFontConvertCaseDynamic;
    font->m_FontSize = 16;
    const char garbage[] = "this is not a font file at all, only words";
    d.m_FontData.assign(garbage, garbage + sizeof garbage);
    // With unusable data, the name is the only way left to a face, and the suite's system lookup
    // does know this family.
    d.m_FontNames = {core::string("DejaVu Sans", kMemFont)};
    ConsoleCapture console;
    font->SetupDynamicFont();
    EXPECT_EQ(1u, console.Count("Failed to load font from memory"));
    // A positive ascent shows that the metrics came from the face found by name.
    EXPECT_GT(d.m_Ascent, 0.0f);
    uint32_t width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    EXPECT_NE(nullptr, font->RenderGlyph(width, rows, pitch, vert, advance, 'A', 0, 1.0f, 0));
    // A character no face has writes nothing.
    width = 77;
    // The code point lies in a private use plane. A failed call must leave the outputs alone,
    // which the 77 set before it makes visible.
    EXPECT_EQ(nullptr, font->RenderGlyph(width, rows, pitch, vert, advance, 0x10FFF0, 0, 1.0f, 0));
    EXPECT_EQ(77u, width);
}

TEST_F(FontFacesTest, AHugeRequestFailsTheGlyphNotThePlayer)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    font->SetupDynamicFont();
    uint32_t width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    // 500 x 1e9 does not fit a 32-bit int, and infinity and NaN have no integer value, so
    // converting them would be undefined; -1 gives a size of -500. Each must end in null.
    for (float scale : {1.0e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -1.0f})
        EXPECT_EQ(nullptr, font->RenderGlyph(width, rows, pitch, vert, advance, 'A', 500, scale, 0)) << scale;
    // A memory manager that refuses every block: the library does not start and its record is freed.
    FT_MemoryRec_ refusing{nullptr, [](FT_Memory, long) -> void* { return nullptr; }, [](FT_Memory, void*) {},
                           [](FT_Memory, long, long, void*) -> void* { return nullptr; }};
    FT_LibraryRec_* library = nullptr;
    // The very first allocation fails already, so the call has to report it and leave the pointer
    // null, with nothing for the caller to release.
    EXPECT_EQ(FT_Err_Out_Of_Memory, InitFreeType(&library, refusing));
    EXPECT_EQ(nullptr, library);
    // Null is accepted, so shutting down needs no check whether the start succeeded.
    DoneFreeType(nullptr);
}

// FreeType does not copy the bytes of a memory face but reads them for as long as it is open.
// Faces must therefore be closed before a read replaces the font data, or they would point into
// freed memory.
TEST_F(FontFacesTest, ReadingAFontAgainClosesTheFacesOverItsOldBytes)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    font->SetupDynamicFont();
    // Without an open face before the read, the empty cache checked later would prove nothing.
    ASSERT_FALSE(font->GetImpl().m_FaceCache.empty());
    Font* bold = NewDynamicFont("DejaVuSans-Bold.ttf", 16);
    const std::vector<uint8_t> stored = WriteStoredForm(*bold);
    // The second round reads over a font whose faces were opened from the bytes of the first read.
    for (int i = 0; i < 2; ++i)
    {
        ReadStoredForm(stored, *font, StoredReadKind::Stream);
        EXPECT_TRUE(font->GetImpl().m_FaceCache.empty());
        font->SetupDynamicFont();
        uint32_t width = 0, rows = 0, pitch = 0;
        Rectf vert;
        float advance = 0;
        const uint8_t* bytes = font->RenderGlyph(width, rows, pitch, vert, advance, 'W', 0, 1.0f, 0);
        ASSERT_NE(nullptr, bytes);
        const DirectGlyph direct = RenderDirect("DejaVuSans-Bold.ttf", 'W', 16, 0x10000, 0);
        // The reference is the bold file, so faces still on the old regular bytes would show up
        // here.
        EXPECT_EQ(direct.bytes, Tight(bytes, width, rows, pitch));
    }
}

TEST_F(FontFacesTest, EveryGlyphIsRenderedAtItsOwnSize)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    font->SetupDynamicFont();
    FontImpl& d = font->GetImpl();
    uint32_t width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    // The order covers a step down, a repeat, a step up and a return to an earlier size.
    for (const int size : {32, 16, 16, 40, 32})
    {
        const uint8_t* bytes = font->RenderGlyph(width, rows, pitch, vert, advance, 'R', size, 1.0f, 0);
        ASSERT_NE(nullptr, bytes) << size;
        EXPECT_EQ(RenderDirect("DejaVuSans.ttf", 'R', size, 0x10000, 0).bytes, Tight(bytes, width, rows, pitch))
            << size;
        // Metrics set the face to another size in between.
        float ascent = 0, lineSpacing = 0;
        // A face has one current size, and this leaves it at 20. A renderer trusting its last size
        // would draw the repeated 16 at 20.
        ASSERT_TRUE(Font::GetFaceMetrics(d.m_FaceCache, d.m_FontNames, 20, d.m_FallbackFonts, ascent, lineSpacing));
    }
    // A scale renders at size x scale, with the quad in unscaled units.
    const uint8_t* bytes = font->RenderGlyph(width, rows, pitch, vert, advance, 'R', 16, 2.0f, 0);
    ASSERT_NE(nullptr, bytes);
    const DirectGlyph twice = RenderDirect("DejaVuSans.ttf", 'R', 32, 0x10000, 0);
    EXPECT_EQ(twice.bytes, Tight(bytes, width, rows, pitch));
    // The bitmap is the 32-pixel one, but the quad is divided by the scale: 24 pixels wide gives
    // 12 units.
    EXPECT_FLOAT_EQ(twice.width / 2.0f, vert.width);
}

// Mutated font files (one system file as the seed; the mutations are generated): the head table's
// offset moved byte by byte and its units per em made small (which rescales every outline), the
// table directory's offsets and lengths, and bytes of the first tables the loader reads. A glyph's bitmap never exceeds
// what the font texture can hold (4096 on a side, 16 MB, far below a 64 MB allocation) and a glyph that would is
// refused with one error, the font and the player going on.
TEST_F(FontFacesTest, MutatedFontFilesRenderNoGlyphLargerThanTheFontTexture)
{
    // With no system fonts, a damaged face cannot be replaced by a good one that would hide the
    // effect of the mutation.
    const ScopedGlobal<SystemFontHooks> none(&SetSystemFontHooks, NoSystemFontHooks(), GetSystemFontHooks());
    const std::vector<char> seed = ReadFontFile("DejaVuSans.ttf");
    ASSERT_GT(seed.size(), 1024u);
    // Font files are big-endian. Each byte goes through uint8_t first, because a signed char of
    // 0x80 or more would widen to a negative number.
    const auto u16 = [&](size_t at) { return size_t(uint8_t(seed[at])) << 8 | uint8_t(seed[at + 1]); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    const size_t tables = u16(4);
    ASSERT_LE(12 + 16 * tables, seed.size());
    size_t head = 0;
    std::vector<std::pair<size_t, size_t>> bodies; // offset, length of the tables the loader reads first
    for (size_t t = 0; t < tables; ++t)
    {
        // The directory starts at byte 12, with 16 bytes for each table: tag, checksum, offset and
        // length, four bytes each.
        const size_t entry = 12 + 16 * t;
        const std::string tag(seed.data() + entry, 4);
        if (tag == "head")
            head = entry;
        if (tag == "head" || tag == "maxp" || tag == "hhea" || tag == "OS/2" || tag == "loca")
            bodies.emplace_back(u32(entry + 8), std::min<size_t>(u32(entry + 12), 4096));
    }
    // The first directory entry is at 12, so 0 can only mean that no head table was found.
    ASSERT_NE(head, 0u);

    // Each input: the seed with a few bytes replaced (offset, value).
    using Edits = std::vector<std::pair<size_t, char>>;
    std::vector<Edits> inputs;
    // Bytes 2 and 3 are the low half of the 32-bit offset, so the 512 inputs move the head table
    // within one 64 KB range.
    for (size_t b = 2; b < 4; ++b)
        for (int value = 0; value < 256; ++value)
            inputs.push_back({{head + 8 + b, char(value)}});
    // The smallest units per em the loader takes scale a 2048-unit outline up 128 times.
    for (int unitsPerEm : {16, 17, 20, 24, 32, 64, 128})
        inputs.push_back({{u32(head + 8) + 18, char(unitsPerEm >> 8)}, {u32(head + 8) + 19, char(unitsPerEm)}});
    // The fixed seed gives the same inputs on each run of a build, so a failing one can be
    // reproduced.
    std::mt19937 random(71);
    // Each input changes one of bytes 8 to 15 of a random entry, which are its offset and length.
    for (int i = 0; i < 600; ++i)
        inputs.push_back({{12 + 16 * (random() % tables) + 8 + random() % 8, char(random())}});
    for (int i = 0; i < 1200; ++i)
    {
        Edits edits;
        const auto& body = bodies[random() % bodies.size()];
        // One to three edits. Positions are clamped to the last byte, so a table said to reach
        // past the end cannot cause a write outside the buffer.
        for (int e = 1 + int(random() % 3); e-- > 0;)
            edits.emplace_back(std::min(body.first + random() % body.second, seed.size() - 1), char(random()));
        inputs.push_back(edits);
    }

    ConsoleCapture console;
    // Has to end above zero: if no input produced an oversized glyph, the size checks would have
    // tested nothing.
    size_t refused = 0;
    for (const Edits& edits : inputs)
    {
        // Made and destroyed within the loop, because NewFont would keep more than 2,300 fonts,
        // each with its copy of the file, until the fixture ends.
        Font* font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        font->ResetDefaults();
        FontImpl& d = font->GetImpl();
        d.m_ConvertCase = kFontConvertCaseDynamic;
        font->m_FontSize = 24;
        d.m_FontData.resize_uninitialized(seed.size());
        std::memcpy(d.m_FontData.data(), seed.data(), seed.size());
        for (const auto& [at, value] : edits)
            d.m_FontData[at] = value;
        font->SetupDynamicFont();
        // With the units per em cut from 2048 to 16, size 24 has an em of 24 x 128 = 3072 pixels
        // and size 200 one of 25600, so the last pair is the one most likely to pass the limit of
        // 4096.
        for (const auto& [character, size] : {std::pair<uint32_t, int>{'A', 0}, {'g', 0}, {0xE9, 0}, {'A', 200}})
        {
            uint32_t width = 0, rows = 0, pitch = 0;
            Rectf vert;
            float advance = 0;
            const size_t before = console.Count("is larger than the font texture can hold");
            // Null is a valid outcome for a damaged file; only a glyph that is returned has to
            // keep within the limits.
            if (font->RenderGlyph(width, rows, pitch, vert, advance, character, size, 1.0f, 0) != nullptr)
            {
                ASSERT_LE(width, kMaxFontTextureSize);
                ASSERT_LE(rows, kMaxFontTextureSize);
                ASSERT_LE(uint64_t(pitch) * rows, uint64_t(kMaxFontTextureSize) * kMaxFontTextureSize);
            }
            // The capture spans all inputs, so the errors of one glyph are the difference between
            // two counts.
            const size_t errors = console.Count("is larger than the font texture can hold") - before;
            ASSERT_LE(errors, 1u);
            refused += errors;
        }
        DestroySingleObject(font);
    }
    EXPECT_GT(refused, 0u) << "no input asked for an oversized glyph";
}
