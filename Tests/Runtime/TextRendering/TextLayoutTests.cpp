// The layout engine over a static font of known metrics (ascent 12, descent -3, line height 15,
// 'a' 10 wide, 'W' 16, a space 4): tabs, alignment, wrapping, dropped lines, the character limit,
// image quads, kerning and hostile markup values; and a dynamic DejaVu font, pixel-correct.
#include "FontTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/TextRendering/TextLayout.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Lays out short strings whose pen positions can be added up by hand and compares cursors, lines,
// vertices and triangle indices with those sums. A test takes its settings from Settings, adjusts
// them and passes them to Lay, which calls Prepare before Run and copies the results out. The
// settings point into the fixture's text and vertex buffer, so they hold only until the next
// Settings call. Character i owns vertices 4i to 4i + 3, tags and line breaks included. A static
// glyph is as wide as its advance, so its right edge is also the next pen position before kerning.
CharacterInfo StaticGlyph(uint32_t index, float advance)
{
    CharacterInfo info;
    info.index = index;
    info.uv = {0.0f, 0.0f, 0.25f, 0.25f};
    info.vert = {0.0f, 10.0f, advance, -10.0f};
    info.advance = advance;
    return info;
}

// Holds copies, because the TextLayout they come from is local to Lay. The triangle lists are kept
// per material and index into the shared vertices.
struct LayoutResult
{
    bool fits = false;
    Rectf extents;
    std::vector<Vector2f> cursor;
    std::vector<UILineInfo> lines;
    std::vector<UIVertex> vertices;
    std::vector<uint16_t> triangles[kTextMaterialCount];
    int materials = 0;
    int errors = 0;
};
} // namespace

class TextLayoutTest : public FontTest
{
  protected:
    // Members are initialised before this body runs, so m_DeviceScope has already been handed the
    // null device when the texture class is initialised.
    TextLayoutTest() : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr())
    {
        Texture::InitializeClass();
        m_Device.SetRenderer(kGfxRendererOpenGLES3);
    }

    Font* StaticFont()
    {
        Font* font = NewFont();
        font->m_FontSize = 16;
        font->m_LineSpacing = 15.0f;
        font->GetImpl().m_Ascent = 12.0f;
        font->GetImpl().m_Descent = -3.0f;
        for (const auto& [c, advance] : {std::pair<char, float>{'a', 10.0f}, {'b', 10.0f}, {'W', 16.0f}, {' ', 4.0f}})
            font->GetImpl().m_CharacterRects.push_back(StaticGlyph(static_cast<uint32_t>(c), advance));
        // Comes after the last rectangle is added, so that the rebuilt cache covers all four
        // glyphs.
        font->RebuildCharacterCache();
        return font;
    }

    // Copies the text into the fixture because the settings keep only a raw pointer to it; a
    // temporary string from the caller would be gone before Run.
    TextLayoutSettings Settings(Font* font, const std::u16string& text)
    {
        m_Text = text;
        TextLayoutSettings s;
        s.text = reinterpret_cast<const uint16_t*>(m_Text.data());
        s.length = static_cast<int32_t>(m_Text.size());
        s.font = font;
        s.maxHeight = 1000.0f;
        s.pixelCorrect = true;
        // With the space 4 wide, tab stops lie 16 apart.
        s.tabSize = 4;
        // One quad for each character and one more for the end of the text: "aWa" needs 16
        // vertices.
        m_Vertices.resize(4 * (m_Text.size() + 1));
        s.output = &m_Vertices;
        return s;
    }

    static LayoutResult Lay(const TextLayoutSettings& s)
    {
        TextLayout layout(s);
        // An EXPECT rather than an ASSERT, as a function that returns a value cannot use the
        // ASSERT macros.
        EXPECT_TRUE(layout.Prepare());
        LayoutResult r;
        r.fits = layout.Run(&r.errors);
        r.extents = layout.GetExtents();
        r.cursor.assign(layout.GetCursorPositions().begin(), layout.GetCursorPositions().end());
        r.lines.assign(layout.GetLines().begin(), layout.GetLines().end());
        // The buffer is sized for the whole text, so only the part the layout reports as used is
        // copied. A dropped line makes that part shorter.
        r.vertices.assign(s.output->begin(), s.output->begin() + layout.GetVertexCount());
        r.materials = layout.GetMaterialCount();
        for (int m = 0; m < kTextMaterialCount; ++m)
            r.triangles[m].assign(layout.GetTriangles(m).begin(), layout.GetTriangles(m).end());
        return r;
    }

    std::u16string m_Text;
    dynamic_array<UIVertex> m_Vertices;
    GfxDeviceNull m_Device;
    // Declared after m_Device, so it is destroyed first and the device outlives the scope that
    // refers to it.
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<SystemFontHooks> m_Fonts{&SetSystemFontHooks, SystemFontHooks{nullptr, nullptr}, GetSystemFontHooks()};
};

// Even without characters there is the end-of-text quad. Its four corners fall on one point, at x
// = 0 and one ascent (12) below the line's top.
TEST_F(TextLayoutTest, AnEmptyTextIsOneLineOfTheTopSizeThatFits)
{
    const LayoutResult r = Lay(Settings(StaticFont(), u""));
    EXPECT_TRUE(r.fits);
    ASSERT_EQ(1u, r.lines.size());
    EXPECT_EQ(15, r.lines[0].height);
    EXPECT_FLOAT_EQ(0.0f, r.lines[0].topY);
    EXPECT_FLOAT_EQ(0.0f, r.lines[0].leading);
    ASSERT_EQ(4u, r.vertices.size());
    for (const UIVertex& v : r.vertices)
    {
        EXPECT_FLOAT_EQ(0.0f, v.position.x);
        EXPECT_FLOAT_EQ(12.0f, v.position.y); // the baseline
    }
    EXPECT_EQ((Rectf{0.0f, 0.0f, 0.0f, 15.0f}), r.extents);
}

TEST_F(TextLayoutTest, PenPositionsFollowAdvancesTabsKerningQuadsAndAlignment)
{
    Font* font = StaticFont();
    // The pair is ordered: "ab" moves closer by 2, while "ba" keeps the full advance of 10.
    font->GetImpl().m_KerningValues[{uint16_t('a'), uint16_t('b')}] = -2.0f;
    // The index counts raw characters, tags included: the quad tag is 31 characters long, so the
    // 'a' after it is character 31. That tag moves the pen by size times width, 20 x 2 = 40. A pen
    // already on a tab stop goes on to the next one, which is why "W\tW" gives 32 and not 16.
    const struct
    {
        const char16_t* text;
        int alignment;
        bool rich;
        int index;
        float x;
    } cases[] = {
        {u"a\tW", 0, false, 2, 16.0f}, // tab width 4 x 4: from 10 to 16
        {u"W\tW", 0, false, 2, 32.0f}, // from 16 to 32
        {u"a W", 0, false, 2, 14.0f},
        {u"a b", 0, false, 2, 12.0f}, // a space keeps the kerning pair
        {u"ab", 0, false, 1, 8.0f},   // kerning moves the quad
        {u"ba", 0, false, 1, 10.0f},
        {u"aa", 2, false, 1, -10.0f}, // right: the line ends at 0
        {u"aa", 1, false, 0, -10.0f}, // centred on 0
        {u"<quad size=20 width=2 height=1>a", 0, true, 31, 40.0f},
        {u"<b>a</b>a", 0, true, 8, 10.0f}, // tag characters take no room
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        TextLayoutSettings s = Settings(font, c.text);
        s.alignment = c.alignment;
        s.richText = c.rich;
        const LayoutResult r = Lay(s);
        EXPECT_TRUE(r.fits);
        // Guards the vertex lookup below, which would otherwise read past the end if fewer quads
        // came back.
        ASSERT_LT(static_cast<size_t>(4 * c.index), r.vertices.size());
        EXPECT_FLOAT_EQ(c.x, r.vertices[static_cast<size_t>(4 * c.index)].position.x);
    }
}

// The line is 10 + 16 + 10 = 36 wide. Vertex 4i + 1 is on a quad's right edge and vertex 4i on its
// left.
TEST_F(TextLayoutTest, ARightAlignedLineEndsAtZeroAndItsExtentsStartAtTheNegativeWidth)
{
    TextLayoutSettings s = Settings(StaticFont(), u"aWa");
    s.alignment = 2;
    const LayoutResult r = Lay(s);
    ASSERT_EQ(16u, r.vertices.size());
    EXPECT_FLOAT_EQ(0.0f, r.vertices[2 * 4 + 1].position.x); // right edge of the last glyph
    EXPECT_FLOAT_EQ(-36.0f, r.vertices[0].position.x);
    EXPECT_EQ((Rectf{-36.0f, 0.0f, 36.0f, 15.0f}), r.extents);
}

TEST_F(TextLayoutTest, TrailingSpacesCrossTheWrapWidthAndAlignmentIgnoresThem)
{
    TextLayoutSettings s = Settings(StaticFont(), u"aa     aa");
    s.wrapWidth = 25.0f;
    s.alignment = 2;
    const LayoutResult r = Lay(s);
    // Spaces that run past the wrap width do not count as a failure to fit; the words themselves
    // are only 20 wide.
    EXPECT_TRUE(r.fits);
    ASSERT_EQ(2u, r.lines.size());
    EXPECT_EQ(7, r.lines[1].startCharIdx);
    // The first line ends with its last 'a' at 0; the widest line counts the five spaces.
    EXPECT_FLOAT_EQ(0.0f, r.cursor[1].x + 10.0f);
    // The width is two letters and five spaces, 20 + 20 = 40. The rectangle starts at minus that
    // width although the first 'a' stands at -20.
    EXPECT_FLOAT_EQ(-40.0f, r.extents.x);
    EXPECT_FLOAT_EQ(40.0f, r.extents.width);
    // The second line sits one line height lower and also ends at 0.
    EXPECT_FLOAT_EQ(15.0f, r.cursor[8].y - r.cursor[0].y);
    // Character 8 is the last 'a' of the second line, so its left edge is one advance before 0.
    EXPECT_FLOAT_EQ(-10.0f, r.cursor[8].x);
}

TEST_F(TextLayoutTest, AWordLongerThanTheWrapBreaksBeforeTheCrossingCharacter)
{
    TextLayoutSettings s = Settings(StaticFont(), u"aaaaa");
    s.wrapWidth = 25.0f;
    const LayoutResult r = Lay(s);
    // Splitting a word reports that the text does not fit, even though the height of 1000 has
    // ample room for three lines.
    EXPECT_FALSE(r.fits);
    ASSERT_EQ(3u, r.lines.size());
    // Two letters reach 20 and a third would reach 30, past 25, so lines start at characters 0, 2
    // and 4.
    EXPECT_EQ(2, r.lines[1].startCharIdx);
    EXPECT_EQ(4, r.lines[2].startCharIdx);
    EXPECT_FLOAT_EQ(0.0f, r.cursor[2].x);
    EXPECT_FLOAT_EQ(10.0f, r.cursor[3].x);
    EXPECT_FLOAT_EQ(30.0f, r.cursor[4].y - r.cursor[0].y);
    EXPECT_FLOAT_EQ(20.0f, r.extents.width);
}

// The first line ends at 15 and the second would end at 30, past the limit of 20. Either way the
// result is that the text does not fit; the flag only decides whether the second line is still
// produced.
TEST_F(TextLayoutTest, ALineBelowTheMaximumHeightIsDroppedUnlessOutOfBoundsGenerationIsOn)
{
    for (const bool outOfBounds : {false, true})
    {
        SCOPED_TRACE(outOfBounds);
        TextLayoutSettings s = Settings(StaticFont(), u"a\na");
        s.maxHeight = 20.0f;
        s.generateOutOfBounds = outOfBounds;
        const LayoutResult r = Lay(s);
        EXPECT_FALSE(r.fits);
        ASSERT_EQ(outOfBounds ? 2u : 1u, r.lines.size());
        // The kept line has 'a' and the line break, 2 x 4 vertices. The full text has three
        // characters and the end quad, 4 x 4.
        EXPECT_EQ(outOfBounds ? 16u : 8u, r.vertices.size());
        EXPECT_EQ(outOfBounds ? 4u : 2u, r.cursor.size());
        // Only the letters get triangles, six indices each; the line break and the end quad have
        // vertices alone.
        EXPECT_EQ(outOfBounds ? 12u : 6u, r.triangles[0].size());
        // A dropped line must take its triangles with it, or they would point at vertices beyond
        // the reported count.
        for (uint16_t index : r.triangles[0])
            EXPECT_LT(index, r.vertices.size());
        EXPECT_FLOAT_EQ(outOfBounds ? 30.0f : 15.0f, r.extents.height);
    }
}

// With four vertices to a quad, 16383 quads use 65532 vertices, which 16-bit indices can still
// address. One of those quads is the end of the text, so 16382 letters are drawn.
TEST_F(TextLayoutTest, ALongTextIsCutToTheSixteenBitLimitWithTheError)
{
    ConsoleCapture console;
    const std::u16string text(20000, u'a');
    const LayoutResult r = Lay(Settings(StaticFont(), text));
    EXPECT_TRUE(console.Contains("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_EQ(16383u, r.cursor.size());
    EXPECT_EQ(4u * 16383u, r.vertices.size());
    EXPECT_EQ(6u * 16382u, r.triangles[0].size());
    // A quad's indices run 1, 2, 0, 2, 3, 0 from its first vertex, so the third from last is the
    // final quad's vertex 2.
    EXPECT_EQ(65526, r.triangles[0][r.triangles[0].size() - 3]); // 4 x 16381 + 2
}

// Sizes near the 32-bit limits, a zero height, nan, inf and 1e39, which is beyond float range,
// must not reach the positions, texture coordinates or extents as non-finite numbers.
TEST_F(TextLayoutTest, HostileMarkupValuesLayOutFiniteWithMaterialZero)
{
    const struct
    {
        const char16_t* text;
        bool warns;
    } cases[] = {
        {u"<size=2000000000>a</size>", false},
        {u"<size=-2000000000>a</size>", false},
        {u"<material=-1>a</material>", true},
        {u"<material=9>a</material>", true},
        {u"<quad height=0>a", false},
        {u"<quad width=nan>a", false},
        {u"<quad width=inf height=1e-30>a", false},
        {u"<quad material=8 x=1e39>a", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        ConsoleCapture console;
        TextLayoutSettings s = Settings(StaticFont(), c.text);
        s.richText = true;
        // A finite wrap width makes the line breaking deal with the extreme advances too.
        s.wrapWidth = 300.0f;
        const LayoutResult r = Lay(s);
        // The message is expected exactly for the material values outside 0 to 7, here -1, 8 and
        // 9.
        EXPECT_EQ(c.warns, console.Contains("Only 8 materials are allowed per TextMesh."));
        // A rejected index falls back to material 0 and does not raise the count.
        EXPECT_EQ(1, r.materials);
        for (const UIVertex& v : r.vertices)
        {
            EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
            EXPECT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y));
        }
        for (const Vector2f& p : r.cursor)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_TRUE(std::isfinite(r.extents.x) && std::isfinite(r.extents.y) && std::isfinite(r.extents.width) &&
                    std::isfinite(r.extents.height));
    }
}

TEST_F(TextLayoutTest, MaterialTagsFillTheirOwnTriangleLists)
{
    TextLayoutSettings s = Settings(StaticFont(), u"a<material=2>b</material><quad material=1>");
    s.richText = true;
    const LayoutResult r = Lay(s);
    // The count is the highest material used plus one, here 2 + 1.
    EXPECT_EQ(3, r.materials);
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 0, 2, 3, 0}), r.triangles[0]);
    EXPECT_EQ((std::vector<uint16_t>{53, 54, 52, 54, 55, 52}), r.triangles[2]); // 'b' is character 13
    ASSERT_EQ(6u, r.triangles[1].size());
    // An image quad draws with the vertices of its tag's '<', character 25: 1 for 'a', 12 for the
    // opening tag, 1 for 'b' and 11 for the closing tag.
    EXPECT_EQ(4 * 25 + 1, r.triangles[1][0]);
}

TEST_F(TextLayoutTest, ADynamicFontPlacesGlyphsOnWholePixelsAtTheirFreeTypeMetrics)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    AttachTexture(*font, 0);
    font->SetupDynamicFont();
    const LayoutResult r = Lay(Settings(font, u"Hg H"));
    EXPECT_TRUE(r.fits);
    for (const UIVertex& v : r.vertices)
    {
        EXPECT_FLOAT_EQ(std::floor(v.position.x), v.position.x);
        EXPECT_FLOAT_EQ(std::floor(v.position.y), v.position.y);
    }
    // Each quad is the glyph's rectangle at the pen, and the pen moves by the rounded advance.
    float pen = 0.0f;
    // The expected pen is the sum of rounded advances, not the rounded sum: two advances of 9.4
    // would give 18, not 19. Left and right edges are rounded separately, each before the
    // whole-number pen is added.
    for (int i = 0; i < 4; ++i)
    {
        const uint16_t c = static_cast<uint16_t>(m_Text[static_cast<size_t>(i)]);
        EXPECT_FLOAT_EQ(pen, r.cursor[static_cast<size_t>(i)].x) << i;
        Rectf vert, uv;
        bool flipped = false;
        // The space has no rectangle to compare, but its advance still moves the pen.
        if (c != ' ')
        {
            ASSERT_TRUE(font->GetCharacterInfo(c, 16, 0, vert, uv, flipped, nullptr, 1.0f));
            EXPECT_FLOAT_EQ(pen + std::floor(vert.x + 0.5f), r.vertices[static_cast<size_t>(4 * i)].position.x);
            EXPECT_FLOAT_EQ(pen + std::floor(vert.x + vert.width + 0.5f),
                            r.vertices[static_cast<size_t>(4 * i + 1)].position.x);
        }
        pen += std::floor(font->GetCharacterAdvance(c, 16, 0, nullptr, 1.0f) + 0.5f);
    }
    EXPECT_FLOAT_EQ(pen, r.extents.width);
    EXPECT_EQ(1u, r.lines.size());
}
