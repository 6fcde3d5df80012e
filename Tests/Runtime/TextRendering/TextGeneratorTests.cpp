// The scripting API's text generator: the best-fit search over a dynamic font, overflow turning it
// off, anchoring and the y flip, the rectangle it reports, a static font's size override, no font,
// and script sizes that are not numbers.
#include "FontTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <limits>
#include <set>

class TextGeneratorTest : public FontTest
{
  protected:
    TextGeneratorTest() : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr())
    {
        Texture::InitializeClass();
        m_Device.SetRenderer(kGfxRendererOpenGLES3);
    }

    // A static font (of size 20 unless given): ascent 16, descent -4, line height 20, 'a' 10 wide.
    Font* StaticFont20(int size = 20)
    {
        Font* font = NewFont();
        font->m_FontSize = size;
        font->m_LineSpacing = 20.0f;
        font->GetImpl().m_Ascent = 16.0f;
        font->GetImpl().m_Descent = -4.0f;
        CharacterInfo a;
        a.index = 'a';
        a.uv = {0.0f, 0.0f, 0.25f, 0.25f};
        a.vert = {0.0f, 12.0f, 10.0f, -12.0f};
        a.advance = 10.0f;
        font->GetImpl().m_CharacterRects.push_back(a);
        font->RebuildCharacterCache();
        return font;
    }
    Font* DynamicSans(int size)
    {
        Font* font = NewDynamicFont("DejaVuSans.ttf", size);
        AttachTexture(*font, 0);
        font->SetupDynamicFont();
        return font;
    }
    static std::set<int32_t> CachedSizes(const Font& font)
    {
        std::set<int32_t> sizes;
        for (const CharacterInfo& info : font.GetImpl().m_CharacterCache)
            sizes.insert(info.size);
        return sizes;
    }

    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<SystemFontHooks> m_Fonts{&SetSystemFontHooks, SystemFontHooks{nullptr, nullptr}, GetSystemFontHooks()};
};

TEST_F(TextGeneratorTest, BestFitSearchesTheRangeAndKeepsTheLargestSizeThatFits)
{
    // The height of one line at 23 points is the box: 23 fits and 24 does not.
    Font* probe = DynamicSans(16);
    TextGenerator measure;
    TextGeneratorSettings one;
    one.extents = Vector2f(1000.0f, 1000.0f);
    float height23 = 0.0f, height24 = 0.0f;
    for (const auto& [size, out] : {std::pair<float, float*>{23.0f, &height23}, {24.0f, &height24}})
    {
        one.fontSize = size;
        // The rectangle's height with vertical overflow and updated bounds is the text's own.
        TextGeneratorSettings own = one;
        own.verticalOverflow = kTextOverflow;
        own.updateBounds = true;
        measure.Populate("Hg", probe, own, nullptr);
        *out = measure.m_RectSize.y;
    }
    ASSERT_LT(height23, height24);

    Font* font = DynamicSans(16);
    TextGenerator generator;
    TextGeneratorSettings s;
    s.fontSize = 14.0f;
    s.resizeForBestFit = true;
    s.minSize = 10.0f;
    s.maxSize = 40.0f;
    s.extents = Vector2f(1000.0f, height23);
    uint32_t error = 99;
    generator.Populate("Hg", font, s, &error);
    EXPECT_TRUE(generator.m_Valid);
    EXPECT_EQ(0u, error);
    EXPECT_EQ(23, generator.m_FontSizeUsedForBestFit);
    // The binary search tries 14, 27, 20, 23, 25, 24 (then 23 again), never the range's ends.
    EXPECT_EQ((std::set<int32_t>{14, 20, 23, 24, 25, 27}), CachedSizes(*font));

    // With both overflows best fit is off: one layout at the unclamped size.
    Font* once = DynamicSans(16);
    TextGeneratorSettings both = s;
    both.fontSize = 50.0f;
    both.verticalOverflow = both.horizontalOverflow = kTextOverflow;
    generator.Populate("Hg", once, both, nullptr);
    EXPECT_EQ(50, generator.m_FontSizeUsedForBestFit);
    EXPECT_EQ((std::set<int32_t>{50}), CachedSizes(*once));
}

TEST_F(TextGeneratorTest, AnAnchoredLineIsPlacedInTheRectangleAndFlippedUp)
{
    TextGenerator generator;
    TextGeneratorSettings s;
    s.anchor = 4;
    s.extents = Vector2f(200.0f, 100.0f);
    s.pivot = Vector2f(0.5f, 0.5f);
    generator.Populate("aaaaaa", StaticFont20(), s, nullptr);
    ASSERT_TRUE(generator.m_Valid);
    ASSERT_EQ(28, generator.m_VertexCount);
    ASSERT_EQ(7u, generator.m_Characters.size());
    // Centred on x = 0, the line's top at +10 and its bottom at -10.
    EXPECT_FLOAT_EQ(-30.0f, generator.m_Vertices[0].position.x);
    EXPECT_FLOAT_EQ(30.0f, generator.m_Vertices[5 * 4 + 1].position.x);
    EXPECT_FLOAT_EQ(-30.0f, generator.m_Characters[0].cursorPos.x);
    EXPECT_FLOAT_EQ(10.0f, generator.m_Characters[0].cursorPos.y);
    EXPECT_FLOAT_EQ(10.0f, generator.m_Characters[5].charWidth);
    ASSERT_EQ(1u, generator.m_Lines.size());
    EXPECT_FLOAT_EQ(10.0f, generator.m_Lines[0].topY);
    EXPECT_EQ(20, generator.m_Lines[0].height);
    // The glyph's top edge (12 above the baseline at 16) lands 6 below the line's top.
    EXPECT_FLOAT_EQ(6.0f, generator.m_Vertices[0].position.y);
    EXPECT_NEAR(200.0f, generator.m_RectSize.x, 1e-3);

    // Horizontal overflow with updated bounds reports the text's own width; without, the box's.
    for (const bool update : {true, false})
    {
        TextGeneratorSettings o = s;
        o.horizontalOverflow = kTextOverflow;
        o.updateBounds = update;
        o.scaleFactor = 2.0f;
        generator.Populate("aaaaaa", StaticFont20(), o, nullptr);
        EXPECT_NEAR(update ? 60.0f : 400.0f, generator.m_RectSize.x, 1e-3) << update;
    }
}

TEST_F(TextGeneratorTest, AStaticFontAtAnotherSizeReportsTheOverrideAndDrawsEmptyQuads)
{
    for (const float size : {20.0f, 0.0f, 16.0f})
    {
        SCOPED_TRACE(size);
        Font* font = StaticFont20(16);
        TextGenerator generator;
        TextGeneratorSettings s;
        s.fontSize = size;
        s.extents = Vector2f(200.0f, 100.0f);
        uint32_t error = 0;
        generator.Populate("aa", font, s, &error);
        ASSERT_TRUE(generator.m_Valid);
        const bool overridden = size == 20.0f;
        EXPECT_EQ(overridden ? 1u : 0u, error);
        EXPECT_FLOAT_EQ(overridden ? 0.0f : 10.0f, generator.m_Characters[0].charWidth);
        EXPECT_EQ(overridden, generator.m_Vertices[0].position.x == generator.m_Vertices[1].position.x);
    }
}

TEST_F(TextGeneratorTest, NoFontIsErrorFourAndSizesThatAreNoNumbersBecomeZero)
{
    TextGenerator generator;
    TextGeneratorSettings s;
    uint32_t error = 0;
    generator.Populate("a", nullptr, s, &error);
    EXPECT_EQ(kTextGeneratorNoFont, error);
    EXPECT_FALSE(generator.m_Valid);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float fontSize, scale, minSize, maxSize;
        int32_t used;
    } cases[] = {
        {20.0f, nan, 10.0f, 40.0f, 0},
        {nan, 1.0f, nan, nan, 0},
        {3e9f, 1.0f, 1e10f, 3e38f, 500},
        {20.0f, 1.0f, -3e9f, 30.0f, 30}, // a minimum below the int range: the search still ends at 30
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fontSize);
        TextGeneratorSettings b;
        b.fontSize = c.fontSize;
        b.scaleFactor = c.scale;
        b.minSize = c.minSize;
        b.maxSize = c.maxSize;
        b.resizeForBestFit = true;
        b.extents = Vector2f(100.0f, 100.0f);
        generator.Populate("a", StaticFont20(), b, nullptr);
        EXPECT_TRUE(generator.m_Valid);
        EXPECT_EQ(c.used, generator.m_FontSizeUsedForBestFit);
    }
}
