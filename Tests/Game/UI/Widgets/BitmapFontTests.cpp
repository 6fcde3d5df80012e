// Bitmap font data: the glyph table's lookup and creation, trimming, kerning in whole pairs,
// the texture size check and the symbol metrics from an atlas sprite.
#include "Tests/Game/UI/Widgets/FontTestSupport.h"

namespace GameTest
{
namespace
{
using Game::BitmapFont;
using Game::BitmapGlyph;
using Game::BitmapSymbol;
using TarvoEngine::Rect;

class BitmapFontTest : public FontFixture
{
};

// A plain lookup of an unknown code gives null and stores nothing; asking with `true` creates the
// glyph and adds it to the stored list, where a second request finds the same object.
TEST_F(BitmapFontTest, GetGlyphCreatesOnceAndTheTableIsBuiltFromTheStoredList)
{
    qv::Ref<BitmapFont> font = qv::New<BitmapFont>();
    EXPECT_EQ(font->GetGlyph('A'), nullptr);
    qv::Ref<BitmapGlyph> a = font->GetGlyph('A', true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(font->GetGlyph('A', true).get(), a.get());
    EXPECT_EQ(font->savedGlyphs->Count(), 1);
    EXPECT_EQ(a->Index, 'A');
    // Loaded data: the lookup is built from the list on first use; a later code wins.
    qv::Ref<BitmapFont> loaded = qv::New<BitmapFont>();
    // Two glyphs share the code 'x'. The lookup is filled in list order, so the second one, with
    // advance 7, replaces the first.
    for (int32_t advance : {3, 7})
    {
        qv::Ref<BitmapGlyph> g = qv::New<BitmapGlyph>();
        g->Index = 'x';
        g->Advance = advance;
        loaded->savedGlyphs->Add(g);
    }
    EXPECT_EQ(loaded->GetGlyph('x')->Advance, 7);
    // Clear has to empty the lookup as well as the list, or 'x' would still be found after it.
    loaded->Clear();
    EXPECT_EQ(loaded->GetGlyph('x'), nullptr);
    EXPECT_EQ(loaded->savedGlyphs->Count(), 0);
}

TEST_F(BitmapFontTest, TrimKeepsVisiblePixelsWhereTheyWereDrawn)
{
    qv::Ref<BitmapGlyph> g = qv::New<BitmapGlyph>();
    g->X = 2;
    g->Y = 3;
    g->Width = 10;
    g->Height = 10;
    // The arguments are the left, top, right and bottom limits in the glyph's own coordinates. The
    // glyph spans 2 to 12: the left edge moves to 4, the right edge to 9, so the width is 5 and
    // the offset grows by the 2 cut on the left. Rows 3 to 13 lie within 0 to 20 and stay.
    g->Trim(4, 0, 9, 20);
    EXPECT_EQ(g->X, 4);
    EXPECT_EQ(g->Width, 5);
    EXPECT_EQ(g->OffsetX, 2);
    EXPECT_EQ(g->Y, 3);
    EXPECT_EQ(g->Height, 10);
}

TEST_F(BitmapFontTest, KerningIsReadInWholePairs)
{
    qv::Ref<BitmapGlyph> g = qv::New<BitmapGlyph>();
    EXPECT_EQ(g->GetKerning('A'), 0);
    g->SetKerning('A', -1);
    // The same character again replaces the amount, so the list still holds one pair, which is two
    // values.
    g->SetKerning('A', -3);
    EXPECT_EQ(g->Kerning->Count(), 2);
    EXPECT_EQ(g->GetKerning('A'), -3);
    // A stored odd list: its last value is no pair; a new pair goes after the last whole one.
    qv::Ref<BitmapFont> font = qv::New<BitmapFont>();
    qv::Ref<BitmapGlyph> odd = qv::New<BitmapGlyph>();
    odd->Index = 'B';
    odd->Kerning = qv::New<Game::IntList>();
    for (int32_t v : {int32_t{'A'}, -2, int32_t{'B'}})
        odd->Kerning->Add(v);
    font->savedGlyphs->Add(odd);
    // 'B' stands last with no amount after it; the lookup must not read past the end and gives 0.
    EXPECT_EQ(odd->GetKerning('B'), 0);
    // The count is taken before the first GetGlyph, as that call builds the lookup, cuts the stray
    // value off the stored list and logs the warning.
    const size_t warnings = LinesOfType('2');
    EXPECT_EQ(font->GetGlyph('B').get(), odd.get());
    EXPECT_EQ(LinesOfType('2'), warnings + 1);
    EXPECT_EQ(odd->Kerning->Count(), 2);
    qv::Ref<BitmapGlyph> odd2 = qv::New<BitmapGlyph>();
    odd2->Kerning = qv::New<Game::IntList>();
    for (int32_t v : {int32_t{'A'}, -2, int32_t{'B'}})
        odd2->Kerning->Add(v);
    // This list did not go through a font, so the stray 'B' is still there. The new pair takes its
    // place and leaves 'A', -2, 'C', 4.
    odd2->SetKerning('C', 4);
    EXPECT_EQ(odd2->Kerning->Count(), 4);
    EXPECT_EQ(odd2->GetKerning('C'), 4);
    EXPECT_EQ(odd2->GetKerning('A'), -2);
}

TEST_F(BitmapFontTest, ATextureSizeOfZeroMakesTheFontInvalidWithOneError)
{
    qv::Ref<BitmapFont> font = qv::New<BitmapFont>();
    EXPECT_FALSE(font->get_IsValid());
    // With a glyph in the font, the count of 0 below comes from the bad texture size and not from
    // an empty table.
    font->GetGlyph('A', true);
    font->TexWidth = 64;
    font->TexHeight = 0;
    // Both getters run between the two readings of the log, and together they may add just one
    // error.
    const size_t errors = LinesOfType('0');
    EXPECT_FALSE(font->get_IsValid());
    EXPECT_EQ(font->get_GlyphCount(), 0);
    EXPECT_EQ(LinesOfType('0'), errors + 1);
    // The glyph was kept while the size was bad, so a good height brings the count back to 1.
    font->TexHeight = 64;
    EXPECT_TRUE(font->get_IsValid());
    EXPECT_EQ(font->get_GlyphCount(), 1);
}

TEST_F(BitmapFontTest, SymbolMetricsComeFromTheSpriteAndItsMargins)
{
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    // The margins are fractions of the sprite's size: 0.1 of 40 and 0.2 of 20 both give an offset
    // of 4 pixels. The advance is the left offset plus the width, 4 + 40 = 44.
    qv::Ref<Game::AtlasSprite> smile = Record("smile", Rect{0, 20, 40, 20}, Rect{0, 20, 40, 20});
    smile->padLeft = 0.1f;
    smile->padTop = 0.2f;
    atlas->get_Sprites()->Add(smile);
    qv::Ref<BitmapSymbol> symbol = qv::New<BitmapSymbol>();
    symbol->Sequence = Text(":)");
    // The symbol needs a sprite name, an atlas and a sprite of that name in it; the calls take
    // away one of these at a time before the one that succeeds.
    EXPECT_FALSE(symbol->Validate(atlas)); // no sprite name
    symbol->SpriteName = Text("missing");
    EXPECT_FALSE(symbol->Validate(atlas));
    symbol->SpriteName = Text("smile");
    EXPECT_FALSE(symbol->Validate(nullptr));
    ASSERT_TRUE(symbol->Validate(atlas));
    EXPECT_EQ(symbol->get_OffsetX(), 4);
    EXPECT_EQ(symbol->get_OffsetY(), 4);
    EXPECT_EQ(symbol->get_Width(), 40);
    EXPECT_EQ(symbol->get_Height(), 20);
    EXPECT_EQ(symbol->get_Advance(), 44);
    EXPECT_FLOAT_EQ(symbol->get_UvRect().get_width(), 40.0f / 64.0f);
    EXPECT_EQ(symbol->get_Length(), 2);
}
} // namespace
} // namespace GameTest
