// The dynamic font texture on a device that keeps every sub-image upload: reset and block size,
// growth, rotated glyphs, the packer's candidates, repeated requests, rebuilds and their
// notification, and the size limit (also with an area estimate past 32 bits).
#include "FontTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/TextRendering/SystemFontHooks.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

// Written by the build (tarvo_build_paths).
extern const char kTarvoDatagenPath[];

namespace
{
// The bytes are a copy, so a capture stays valid after the caller's buffer is gone.
struct SubUpload
{
    int32_t id;
    int x, y, width, height, format;
    std::vector<uint8_t> bytes;
};

class SubImageCaptureDevice : public GfxDeviceNull
{
  public:
    // Glyphs and clears go to the base level only, which the check on mip holds to.
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mip, int x, int y,
                                int width, int height, int format) override
    {
        EXPECT_EQ(0, mip);
        uploads.push_back({texture.m_ID, x, y, width, height, format, std::vector<uint8_t>(data, data + dataSize)});
    }
    // In upload order. Tests clear it just before the step they look at.
    std::vector<SubUpload> uploads;
};

// Counts the calls that drop generated text and answers the rest with empty results. A rebuild
// moves glyphs, so text made earlier would keep outdated texture coordinates.
class CountingTextModule final : public TextRendering::ITextRendering
{
  public:
    TextMeshGenerator* GetGenerator(const UTF16String&, Font*, int, int, bool, bool, ColorRGBA32, float, float, float,
                                    float, int, int) override
    {
        return nullptr;
    }
    Vector2f GetCursorPosition(const TextMeshGenerator&, const Rectf&, int) override { return Vector2f(); }
    int GetCursorIndex(const TextMeshGenerator&, const Rectf&, Vector2f) override { return 0; }
    void ClearGenerators() override { ++clears; }
    int GetCharactersThatFit(Font&, const UTF16String&, int, int, float) override { return 0; }
    int clears = 0;
};

// Widens byte by byte without decoding, so it is only right for ASCII text.
std::vector<uint16_t> Utf16(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}
} // namespace

class FontTextureTest : public FontTest
{
  protected:
    FontTextureTest()
        : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()),
          m_Caps([](const GraphicsCaps& caps) { GetGraphicsCaps() = caps; },
                 []
                 {
                     GraphicsCaps caps = GetGraphicsCaps();
                     // Far above the font's own limit of 4096, so that limit decides, whatever the
                     // machine reports. The other caps are kept.
                     caps.maxTextureSize = 16384;
                     return caps;
                 }(),
                 GetGraphicsCaps())
    {
        Texture::InitializeClass();
        m_Device.SetRenderer(kGfxRendererOpenGLES3);
    }

    // A dynamic DejaVu Sans font of that size with its own Alpha8 texture, reset once.
    Font* NewTexturedFont(int size)
    {
        Font* font = NewDynamicFont("DejaVuSans.ttf", size);
        // The texture has no data yet; the reset below is what gives it a size and a format.
        AttachTexture(*font, 0);
        font->SetupDynamicFont();
        EXPECT_TRUE(font->ResetTexture());
        // Drops the upload with which the reset clears the texture, so the tests count glyph
        // uploads only.
        m_Device.uploads.clear();
        return font;
    }
    // Size 0 stands for the font's own size. The result is false when the characters could not be
    // placed.
    bool Request(Font& font, const std::string& text, int size, int style = 0)
    {
        const std::vector<uint16_t> chars = Utf16(text);
        return font.RequestCharacters(chars.data(), static_cast<int>(chars.size()), size, style, 1.0f);
    }

    // Declared before the scope that installs it, so it is constructed first and outlives that
    // scope.
    SubImageCaptureDevice m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<GraphicsCaps> m_Caps;
    ScopedGlobal<SystemFontHooks> m_Fonts{&SetSystemFontHooks, NoSystemFontHooks(), GetSystemFontHooks()};
};

TEST_F(FontTextureTest, AResetMakesTheAlpha8TextureClearsItAndSizesTheBlocks)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    Texture2D* texture = AttachTexture(*font, 0);
    ASSERT_TRUE(font->ResetTexture());
    const FontImpl& d = font->GetImpl();
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(256, texture->GetDataHeight());
    EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
    EXPECT_EQ(128u, d.m_BlockSize); // min(256, P(8 x 16)): four blocks
    ASSERT_EQ(1u, m_Device.uploads.size());
    const SubUpload& clear = m_Device.uploads[0];
    EXPECT_EQ(texture->GetTextureID().m_ID, clear.id);
    EXPECT_EQ(256, clear.width);
    EXPECT_EQ(256, clear.height);
    // The clear has to cover the whole texture, because the padding around glyphs is not uploaded
    // with them and must read as zero.
    EXPECT_EQ(std::vector<uint8_t>(256 * 256, 0), clear.bytes);
    // A font with neither a texture nor a material has nothing to reset.
    Font* bare = NewDynamicFont("DejaVuSans.ttf", 16);
    // Without a texture the request fails as well, instead of caching glyphs that have no place.
    EXPECT_FALSE(bare->ResetTexture());
    EXPECT_FALSE(Request(*bare, "A", 0));
}

// Equal sides grow in height first: 256 x 256, 256 x 512, 512 x 512, 512 x 1024, 1024 x 1024. The
// block widens for larger glyphs but does not shrink again, as the second glyph of 10 shows.
TEST_F(FontTextureTest, GrowingDoublesTheSmallerSideAndWidensTheBlocks)
{
    Font* font = NewTexturedFont(16);
    FontImpl& d = font->GetImpl();
    const struct
    {
        // The glyph size passed in, then the state expected after the call. The steps build on one
        // another.
        uint32_t glyph, width, height, block;
    } steps[] = {{10, 256, 512, 128}, {40, 512, 512, 256}, {10, 512, 1024, 256}, {300, 1024, 1024, 1024}};
    for (const auto& s : steps)
    {
        font->GrowTexture(s.glyph);
        EXPECT_EQ(s.width, d.m_TexWidth);
        EXPECT_EQ(s.height, d.m_TexHeight);
        EXPECT_EQ(s.block, d.m_BlockSize);
    }
}

TEST_F(FontTextureTest, AWideGlyphIsStoredRotatedAndATallOneAsItIs)
{
    Font* font = NewTexturedFont(32);
    // The hyphen is wider than tall and the l taller than wide, so the two take different paths.
    for (const uint32_t c : {uint32_t('-'), uint32_t('l')})
    {
        SCOPED_TRACE(static_cast<char>(c));
        int width = 0, rows = 0;
        const std::vector<uint8_t> direct = DejaVuBitmap("DejaVuSans.ttf", c, 32, width, rows);
        ASSERT_FALSE(direct.empty());
        m_Device.uploads.clear();
        ASSERT_TRUE(font->AddCharacterToTexture(c, 0, 0, 1.0f));
        ASSERT_EQ(1u, m_Device.uploads.size());
        const SubUpload& up = m_Device.uploads[0];
        Rectf vert, uv;
        bool flipped = false;
        ASSERT_TRUE(font->GetCharacterInfo(c, 0, 0, vert, uv, flipped, nullptr, 1.0f));
        // Strictly wider: a square bitmap is stored unrotated.
        const bool wide = rows < width;
        EXPECT_EQ(wide, flipped);
        EXPECT_EQ(wide ? rows : width, up.width);
        EXPECT_EQ(wide ? width : rows, up.height);
        // new(R, C) = old(rows - 1 - C, width - 1 - R) when rotated.
        std::vector<uint8_t> expected = direct;
        // A bitmap of width 3 and one row, a b c, becomes width 1 with the rows c, b, a.
        if (wide)
            for (int r = 0; r < width; ++r)
                for (int col = 0; col < rows; ++col)
                    expected[static_cast<size_t>(r) * rows + col] =
                        direct[static_cast<size_t>(rows - 1 - col) * width + (width - 1 - r)];
        EXPECT_EQ(expected, up.bytes);
        // The quad keeps the unrotated size, grown by the padding on each side.
        EXPECT_FLOAT_EQ(static_cast<float>(width + 2), vert.width);
        EXPECT_FLOAT_EQ(-static_cast<float>(rows + 2), vert.height);
    }
}

// The first glyph goes to the origin, and its padded rectangle offers two places for the next one:
// just past its width and just past its height.
TEST_F(FontTextureTest, ThePaddedRectangleOpensTwoCandidates)
{
    Font* font = NewTexturedFont(16);
    FontImpl& d = font->GetImpl();
    int width = 0, rows = 0;
    DejaVuBitmap("DejaVuSans.ttf", 'o', 16, width, rows);
    ASSERT_GE(rows, width); // stored as it is
    ASSERT_TRUE(font->AddCharacterToTexture('o', 0, 0, 1.0f));
    ASSERT_EQ(1u, d.m_PlacedRects.size());
    const FontPackedRect& r = d.m_PlacedRects[0];
    EXPECT_EQ(0, r.x);
    EXPECT_EQ(0, r.y);
    EXPECT_EQ(width + 2, r.w);
    EXPECT_EQ(rows + 2, r.h);
    std::vector<std::pair<int, int>> candidates;
    for (const FontCandidate& c : d.m_Candidates)
        candidates.emplace_back(c.x, c.y);
    // Ordered by x + y, then x.
    const std::vector<std::pair<int, int>> expected =
        width < rows ? std::vector<std::pair<int, int>>{{width + 2, 0}, {0, rows + 2}}
                     : std::vector<std::pair<int, int>>{{0, rows + 2}, {width + 2, 0}};
    // With width 8 and 9 rows the sums are 10 and 11, so (10, 0) comes first. For equal sums the
    // smaller x wins, which puts the place at x 0 in front.
    EXPECT_EQ(expected, candidates);
    // The bitmap sits inside the padding; uv spans bitmap and padding, flipped vertically.
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(1, m_Device.uploads[0].x);
    EXPECT_EQ(1, m_Device.uploads[0].y);
    Rectf vert, uv;
    bool flipped = true;
    ASSERT_TRUE(font->GetCharacterInfo('o', 0, 0, vert, uv, flipped, nullptr, 1.0f));
    // For 9 rows, y is 11/256 and the height of -11/256 leads back to row 0.
    EXPECT_EQ((Rectf{0.0f, (rows + 2) / 256.0f, (width + 2) / 256.0f, -(rows + 2) / 256.0f}), uv);
    // The next glyph slides into the first candidate.
    ASSERT_TRUE(font->AddCharacterToTexture('x', 0, 0, 1.0f));
    EXPECT_EQ(expected[0].first, d.m_PlacedRects[1].x);
}

TEST_F(FontTextureTest, ARepeatedRequestRasterisesNothingButStampsTheGlyphs)
{
    Font* font = NewTexturedFont(16);
    ASSERT_TRUE(Request(*font, "Hello, world", 0));
    const size_t glyphs = font->GetImpl().m_CharacterCache.size();
    EXPECT_EQ(9u, glyphs);                  // H e l o , space w r d
    EXPECT_EQ(8u, m_Device.uploads.size()); // the space has no bitmap
    // A value no running frame count would give, so any stamp by the next request shows.
    for (CharacterInfo& info : font->GetImpl().m_CharacterCache)
        info.lastUsedFrame = -7;
    m_Device.uploads.clear();
    ASSERT_TRUE(Request(*font, "Hello, world", 0));
    EXPECT_TRUE(m_Device.uploads.empty());
    // An unchanged count shows that known glyphs are not entered a second time.
    EXPECT_EQ(glyphs, font->GetImpl().m_CharacterCache.size());
    for (const CharacterInfo& info : font->GetImpl().m_CharacterCache)
        EXPECT_NE(-7, info.lastUsedFrame);
    // Control characters add nothing; a character no face has is packed empty, once.
    ASSERT_TRUE(Request(*font, "\t\n\r", 0));
    EXPECT_EQ(glyphs, font->GetImpl().m_CharacterCache.size());
    // A scale that is no positive number requests nothing.
    for (const float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(font->RequestCharacters(Utf16("Q").data(), 1, 0, 0, scale)) << scale;
    // The refused requests must not leave an entry for Q, which had not been requested before.
    EXPECT_EQ(glyphs, font->GetImpl().m_CharacterCache.size());
    const uint16_t missing[] = {0xE123};
    ASSERT_TRUE(font->RequestCharacters(missing, 1, 0, 0, 1.0f));
    EXPECT_EQ(glyphs + 1, font->GetImpl().m_CharacterCache.size());
    // The empty entry has no advance, so the character takes no room in a line.
    EXPECT_EQ(0.0f, font->GetCharacterAdvance(0xE123, 0, 0, nullptr, 1.0f));
    EXPECT_TRUE(m_Device.uploads.empty());
}

TEST_F(FontTextureTest, AFullTextureGrowsRebuildsAndClearsTheGeneratorsOnce)
{
    // Declared before the slot that installs it, so it is still alive when the slot is put back.
    CountingTextModule module;
    ScopedGlobal<TextRendering::ITextRendering*> slot(&SetTextRenderingModule, &module, GetTextRenderingModule());
    Font* font = NewTexturedFont(16);
    std::string ascii;
    for (char c = 32; c < 127; ++c)
        ascii += c;
    // At size 40, 95 glyphs of about 24 x 32 pixels would need some 73,000 pixels, more than the
    // 65,536 of the first texture, so it has to grow.
    ASSERT_TRUE(Request(*font, ascii, 40));
    const FontImpl& d = font->GetImpl();
    // One clear is enough even if the texture doubles several times within the request.
    EXPECT_EQ(1, module.clears);
    EXPECT_GT(static_cast<uint64_t>(d.m_TexWidth) * d.m_TexHeight, 256u * 256u);
    EXPECT_EQ(95u, d.m_CharacterCache.size());
    // Starts after the space, which has no bitmap to be placed.
    for (char c = 33; c < 127; ++c)
        EXPECT_TRUE(font->IsCharacterInTexture(static_cast<uint8_t>(c), 40, 0, nullptr, 1.0f)) << c;
    // Every glyph lies inside the texture and no two overlap.
    for (size_t i = 0; i < d.m_CharacterCache.size(); ++i)
    {
        // The height is negative, so a glyph spans from y + height up to y, and the bounds are
        // checked in that sense.
        const Rectf& a = d.m_CharacterCache[i].uv;
        EXPECT_GE(a.x, 0.0f);
        EXPECT_LE(a.x + a.width, 1.0f);
        EXPECT_LE(a.y, 1.0f);
        EXPECT_GE(a.y + a.height, 0.0f);
    }
    for (size_t i = 0; i < d.m_CharacterCache.size(); ++i)
        for (size_t j = i + 1; j < d.m_CharacterCache.size(); ++j)
        {
            const Rectf& a = d.m_CharacterCache[i].uv;
            const Rectf& b = d.m_CharacterCache[j].uv;
            // Two rectangles are apart if one ends before the other starts on either axis;
            // touching edges are allowed. In y, the lower end is y + height.
            const bool apart =
                a.x + a.width <= b.x || b.x + b.width <= a.x || a.y <= b.y + b.height || b.y <= a.y + a.height;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    // Nothing more to do: no second rebuild.
    ASSERT_TRUE(Request(*font, ascii, 40));
    EXPECT_EQ(1, module.clears);
}

TEST_F(FontTextureTest, PastTheLimitTheResetRefusesAndClampsTheSize)
{
    const struct
    {
        // The smaller of the device's limit and 4096 applies, except that a device limit of 0
        // counts as not given and leaves 4096.
        int caps;
        uint32_t limit;
    } cases[] = {{16384, 4096}, {1024, 1024}, {0, 4096}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caps);
        GetGraphicsCaps().maxTextureSize = c.caps;
        Font* font = NewTexturedFont(16);
        font->SetName("Big");
        FontImpl& d = font->GetImpl();
        // An entry that a successful reset would have to pack again, so a table changed by the
        // refused one is noticed.
        d.m_CharacterRects.push_back(CharacterInfo());
        // Puts only the height past the limit, yet both sides are expected to stand at the limit
        // afterwards.
        d.m_TexHeight = c.limit * 2;
        ConsoleCapture console;
        EXPECT_FALSE(font->ResetTexture());
        EXPECT_EQ(1u, console.Count("Failed to update dynamic font (Big) texture; all the needed characters do not fit "
                                    "onto a single texture (max size " +
                                    std::to_string(c.limit) + "). Try using less text or a smaller font size."))
            << console.Text();
        EXPECT_EQ(c.limit, d.m_TexWidth);
        EXPECT_EQ(c.limit, d.m_TexHeight);
        EXPECT_EQ(1u, d.m_CharacterRects.size()); // the table stays as it was
    }
}

TEST_F(FontTextureTest, AnEstimatePast32BitsEndsAtTheLimit)
{
    Font* font = NewTexturedFont(16);
    font->SetName("Wide");
    // Every 16-bit code from 32 on at the largest size: S / D x 1.1 is far past 2^32.
    std::vector<uint16_t> chars;
    // The counter is wider than 16 bits, since a 16-bit one would wrap after 0xFFFF and the loop
    // would not end.
    for (uint32_t c = 32; c <= 0xFFFF; ++c)
        chars.push_back(static_cast<uint16_t>(c));
    ConsoleCapture console;
    // At up to 500 x 500 pixels each, 65,504 characters come to about 16 billion, nearly four
    // times 2^32. A 32-bit estimate would wrap to a smaller number that might seem to fit.
    EXPECT_FALSE(font->RequestCharacters(chars.data(), static_cast<int>(chars.size()), 500, 0, 1.0f));
    EXPECT_EQ(1u, console.Count("Failed to update dynamic font (Wide) texture")) << console.Text();
    EXPECT_EQ(1u, console.Count("(max size 4096)"));
    EXPECT_EQ(4096u, font->GetImpl().m_TexWidth);
    EXPECT_EQ(4096u, font->GetImpl().m_TexHeight);
}

TEST_F(FontTextureTest, TheGeneratedBuiltinFontLoadsWithItsTextureAndRendersGlyphs)
{
    TemporaryFolder folder;
    const std::string generate = std::string(kTarvoDatagenPath) + " --out '" + folder.Path() + "' > /dev/null 2>&1";
    // Everything below reads the generated file, so a failed generator run has to end the test
    // here.
    ASSERT_EQ(0, std::system(generate.c_str()));
    const core::string path = (folder.Path() + "/Data/tarvo default resources").c_str();
    PathNamePersistentManager manager;
    // The pointers below are resolved through the installed manager, so it must be in place before
    // the first of them.
    ScopedPersistentManager installed(manager);
    Font* font = PPtr<Font>(manager.GetInstanceIDFromPath(path.c_str(), 10102));
    ASSERT_NE(nullptr, font);
    Track(font);
    Texture2D* texture = PPtr<Texture2D>(font->GetTexture());
    ASSERT_NE(nullptr, texture);
    Track(texture);
    const FontImpl& d = font->GetImpl();
    EXPECT_TRUE(font->IsDynamic());
    const std::vector<char> dejaVu = ReadFontFile("DejaVuSans.ttf");
    // The sizes must match first, because std::equal reads as many bytes from the second range as
    // the first one has.
    ASSERT_EQ(dejaVu.size(), d.m_FontData.size());
    EXPECT_TRUE(std::equal(dejaVu.begin(), dejaVu.end(), d.m_FontData.begin()));
    // The face's family joins the names; the texture was reset at load.
    ASSERT_EQ(2u, d.m_FontNames.size());
    EXPECT_EQ("DejaVu Sans", std::string(d.m_FontNames[0].c_str()));
    EXPECT_EQ("Arial", std::string(d.m_FontNames[1].c_str()));
    EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
    EXPECT_EQ(256, texture->GetDataWidth());
    m_Device.uploads.clear();
    ASSERT_TRUE(Request(*font, "Hg", 0));
    EXPECT_EQ(2u, m_Device.uploads.size());
    // Found at size 16 after a request with size 0, so the font's own size is 16 and both name the
    // same entry.
    EXPECT_TRUE(font->IsCharacterInTexture('g', 16, 0, nullptr, 1.0f));
}
