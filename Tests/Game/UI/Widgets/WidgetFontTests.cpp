// The widget font: clamped scales and sizes, the forward chain (self links, two-font swaps,
// refused loops, bounded walks over loops from scene data), sprite resolution with its fallback,
// clearing the atlas, and the text layout: measuring, wrapping, fitting, aligning and the quads.
#include "Managed/TarvoEngine/Font.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Game/UI/Widgets/FontTestSupport.h"

#include <string>

namespace GameTest
{
namespace
{
using Game::LabelWidget;
using Game::WidgetFont;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

class WidgetFontTest : public FontFixture
{
  protected:
    struct Quads
    {
        qv::Ref<Game::Vector3List> v = qv::New<Game::Vector3List>();
        qv::Ref<Game::Vector2List> uv = qv::New<Game::Vector2List>();
        qv::Ref<Game::Color32List> c = qv::New<Game::Color32List>();
    };
    Quads Print(const qv::Ref<WidgetFont>& font, const char* text, bool encoding = true, int32_t effect = 0,
                int32_t alignment = 0, int32_t lineWidth = 0)
    {
        Quads q;
        font->BuildTextGeometry(Text(text), TarvoEngine::Color32{255, 255, 255, 255}, q.v, q.uv, q.c, encoding, 1,
                                TarvoEngine::Color{0, 0, 0, 1}, Vector2{1, 1}, alignment, lineWidth, false, effect);
        return q;
    }
    std::string Wrap(const qv::Ref<WidgetFont>& font, const char* text, float width, int32_t lines)
    {
        return font->WrapLines(Text(text), width, lines, true, 0)->ToUtf8();
    }
};

TEST_F(WidgetFontTest, PixelScaleAndEngineSizeAreClamped)
{
    qv::Ref<WidgetFont> font = TestFont();
    font->SetPixelScale(10.0f);
    EXPECT_EQ(font->GetPixelScale(), 4.0f);
    font->SetPixelScale(0.1f);
    EXPECT_EQ(font->GetPixelScale(), 0.25f);
    font->SetEngineFontSize(200);
    EXPECT_EQ(font->GetEngineFontSize(), 128);
    font->SetEngineFontSize(1);
    EXPECT_EQ(font->GetEngineFontSize(), 4);
    // With an atlas the value is the atlas's (which clamps it itself).
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    font->SetAtlas(atlas);
    font->SetPixelScale(2.0f);
    EXPECT_EQ(atlas->get_PixelScale(), 2.0f);
    EXPECT_EQ(font->GetPixelScale(), 2.0f);
}

TEST_F(WidgetFontTest, ForwardLinksNeverCloseALoop)
{
    qv::Ref<WidgetFont> a = TestFont("A"), b = TestFont("B"), c = TestFont("C");
    a->SetForwardFont(a);
    EXPECT_EQ(a->GetForwardFont(), nullptr);
    b->SetForwardFont(a);
    a->SetForwardFont(b); // B -> A is cleared first
    EXPECT_EQ(a->GetForwardFont().get(), b.get());
    EXPECT_EQ(b->GetForwardFont(), nullptr);
    // A -> B -> C: C -> A would close a loop of three.
    b->SetForwardFont(c);
    const size_t errors = LinesOfType('0');
    c->SetForwardFont(a);
    EXPECT_EQ(c->GetForwardFont(), nullptr);
    EXPECT_EQ(LinesOfType('0'), errors + 1);
    EXPECT_EQ(a->FinalFont().get(), c.get());
    c->glyphData->CharSize = 30;
    EXPECT_EQ(a->GetNominalSize(), 30);
    // HasGlyphData and UsesEngineFont look at the font itself.
    a->glyphData->Clear();
    EXPECT_FALSE(a->HasGlyphData());
    EXPECT_TRUE(a->GetGlyphData()->get_IsValid());
    // A loop stored in scene data: walks and notices end at the repeat with one error.
    c->forwardFont = a;
    const size_t before = LinesOfType('0');
    a->NotifyChanged();
    EXPECT_EQ(a->GetNominalSize(), 30);
    EXPECT_LE(LinesOfType('0'), before + 3);
}

TEST_F(WidgetFontTest, SpriteLookupFallsBackToTheObjectNameAndClearingTheAtlasKeepsTheFontDrawable)
{
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    qv::Ref<WidgetFont> font = TestFont("dot");
    font->glyphData->SpriteName = Text("missing");
    font->SetAtlas(atlas);
    ASSERT_NE(font->ResolveSprite(), nullptr);
    EXPECT_EQ(font->ResolveSprite()->name->ToUtf8(), "dot");
    const Rect r = font->GetTextureRect();
    EXPECT_FLOAT_EQ(r.get_xMin(), 20.0f / 64.0f);
    EXPECT_FLOAT_EQ(r.get_width(), 15.0f / 64.0f);
    font->SetAtlas(nullptr);
    EXPECT_EQ(font->GetMaterial().get(), atlas->get_Material().get());
    EXPECT_FLOAT_EQ(font->GetTextureRect().get_xMin(), 20.0f / 64.0f);
    // Neither the name nor the object is a sprite: the name is cleared.
    qv::Ref<WidgetFont> other = TestFont("nothing");
    other->glyphData->SpriteName = Text("missing");
    other->SetAtlas(atlas);
    EXPECT_EQ(other->ResolveSprite(), nullptr);
    EXPECT_EQ(other->GetSpriteName()->ToUtf8(), "");
    EXPECT_FALSE(other->DependsOnSprite(Text("")));
}

TEST_F(WidgetFontTest, MeasureCountsAdvancesKerningLinesAndStripsCodes)
{
    qv::Ref<WidgetFont> font = TestFont();
    const Vector2 ab = font->MeasureText(Text("AB"), false, 0);
    EXPECT_FLOAT_EQ(ab.x, 1.9f); // 10 + 10 - 1 kerning
    EXPECT_FLOAT_EQ(ab.y, 1.0f);
    const Vector2 two = font->MeasureText(Text("AAA\nA"), false, 0);
    EXPECT_FLOAT_EQ(two.x, 3.0f);
    EXPECT_FLOAT_EQ(two.y, 2.0f);
    // Measuring strips every "[" with a "]" seven later, digits or not.
    EXPECT_FLOAT_EQ(font->MeasureText(Text("[GG0000]A"), true, 0).x, 1.0f);
    EXPECT_FLOAT_EQ(font->MeasureText(Text("[FF0000]A"), false, 0).x, 9.0f);
    EXPECT_FLOAT_EQ(font->MeasureText(nullptr, false, 0).x, 0.0f);
}

TEST_F(WidgetFontTest, WrapLinesCases)
{
    qv::Ref<WidgetFont> font = TestFont();
    struct Case
    {
        const char* text;
        float width;
        int32_t lines;
        const char* expected;
    } cases[] = {
        {"AB AB", 3.0f, 0, "AB\nAB"},                // the second word moves down
        {"AB AB", 3.0f, 1, "AB "},                   // one line: the rest dropped
        {"AA\nBB", 10.0f, 1, "AA"},                  // also at a newline
        {"AA\nBB", 10.0f, 0, "AA\nBB"},              // 0: unlimited
        {"AAAAA", 3.0f, 0, "AAA\nAA"},               // a long word is cut at the last fitting character
        {"AA   AA", 3.0f, 0, "AA\nAA"},              // several spaces commit once, leading ones are dropped
        {"[FF0000]AA[-]", 2.0f, 0, "[FF0000]AA[-]"}, // codes take no width
        {"[GG0000]", 2.0f, 0, "[G\nG0\n00\n0]"},     // not a code when wrapping
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(font, c.text, c.width, c.lines), c.expected) << c.text;
    // Below one pixel the text comes back as it is.
    EXPECT_EQ(Wrap(font, "AB AB", 0.0f, 0), "AB AB");
}

TEST_F(WidgetFontTest, BreakLineReplacesATrailingSpaceOnlyAfterText)
{
    qv::Ref<System::Text::StringBuilder> one = qv::New<System::Text::StringBuilder>();
    one->Append(u' ');
    WidgetFont::BreakLine(one);
    EXPECT_EQ(one->ToString()->ToUtf8(), " \n");
    qv::Ref<System::Text::StringBuilder> two = qv::New<System::Text::StringBuilder>();
    two->Append(Text("A "));
    WidgetFont::BreakLine(two);
    EXPECT_EQ(two->ToString()->ToUtf8(), "A\n");
}

TEST_F(WidgetFontTest, TailThatFitsKeepsTheEnd)
{
    qv::Ref<WidgetFont> font = TestFont();
    EXPECT_EQ(font->TailThatFits(Text("AAAAA"), 2.0f, false, 0)->ToUtf8(), "AA");
    EXPECT_EQ(font->TailThatFits(Text("AA"), 5.0f, false, 0)->ToUtf8(), "AA");
    EXPECT_EQ(font->TailThatFits(Text("AAAAA"), 2.5f, false, 0)->ToUtf8(), "AA");
}

TEST_F(WidgetFontTest, AlignShiftsNeverGoBelowZeroAndOddWidthsAddHalfAPixel)
{
    qv::Ref<WidgetFont> font = TestFont();
    qv::Ref<Game::Vector3List> list = qv::New<Game::Vector3List>();
    Game::Vector3List& v = *list;
    v.Add(Vector3{0, 0, 0});
    font->AlignLine(v, 0, 2, 30, 20);
    EXPECT_EQ(v.Get(0).x, 0.0f);
    font->AlignLine(v, 0, 1, 10, 21);
    EXPECT_FLOAT_EQ(v.Get(0).x, 0.65f); // round(5.5) = 6 (even), + 0.5, over 10
    v.Set(0, Vector3{0, 0, 0});
    font->AlignLine(v, 0, 2, 10, 20);
    EXPECT_FLOAT_EQ(v.Get(0).x, 1.0f);
}

TEST_F(WidgetFontTest, GlyphQuadsColourCodesAndEffects)
{
    qv::Ref<WidgetFont> font = TestFont();
    Quads ab = Print(font, "AB");
    ASSERT_EQ(ab.v->used, 8);
    // A: pen 0 + offset 1, 8 wide, 10 high; corner order top right, bottom right, bottom left, top left.
    EXPECT_FLOAT_EQ(ab.v->Get(0).x, 0.9f);
    EXPECT_FLOAT_EQ(ab.v->Get(1).y, -1.0f);
    EXPECT_FLOAT_EQ(ab.v->Get(2).x, 0.1f);
    // B after A: pen 10 - 1 kerning, offset 0.
    EXPECT_FLOAT_EQ(ab.v->Get(6).x, 0.9f);
    EXPECT_FLOAT_EQ(ab.uv->Get(4).x, 0.19f);
    // Codes colour the following glyphs and "[-]" returns; off, they are drawn.
    Quads coded = Print(font, "[FF0000]A[-]B");
    ASSERT_EQ(coded.v->used, 8);
    EXPECT_EQ(coded.c->Get(0).g, 0);
    EXPECT_EQ(coded.c->Get(0).r, 255);
    EXPECT_EQ(coded.c->Get(4).g, 255);
    EXPECT_EQ(Print(font, "[FF0000]A[-]B", false).v->used, 13 * 4);
    EXPECT_EQ(Print(font, "[GG0000]A").v->used, 9 * 4);
    EXPECT_EQ(Print(font, "[-]A").c->Get(0).g, 255);
    // Shadow: the copy first, one pixel right and down in the effect colour; outline: 5 quads.
    Quads shadow = Print(font, "A", true, 1);
    ASSERT_EQ(shadow.v->used, 8);
    EXPECT_FLOAT_EQ(shadow.v->Get(0).x, 1.0f);
    EXPECT_FLOAT_EQ(shadow.v->Get(0).y, -0.1f);
    EXPECT_EQ(shadow.c->Get(0).r, 0);
    EXPECT_EQ(shadow.c->Get(4).r, 255);
    EXPECT_EQ(Print(font, "A", true, 2).v->used, 20);
    // Spaces only advance; a missing glyph is skipped.
    EXPECT_EQ(Print(font, "A \x01").v->used, 4);
    // A font without glyph data logs one error and draws nothing.
    font->glyphData->Clear();
    const size_t errors = LinesOfType('0');
    EXPECT_EQ(Print(font, "A").v->used, 0);
    EXPECT_GE(LinesOfType('0'), errors + 1);
}

TEST_F(WidgetFontTest, SymbolsMeasureByWidthAdvanceByAdvanceAndTheFirstMatchWins)
{
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    qv::Ref<Game::AtlasSprite> smile = Record("smile", Rect{0, 20, 40, 20}, Rect{0, 20, 40, 20});
    smile->padLeft = 0.1f;
    smile->padRight = 0.1f;
    atlas->get_Sprites()->Add(smile);
    qv::Ref<WidgetFont> font = TestFont("dot");
    font->glyphData->SpriteName = Text("dot");
    font->SetAtlas(atlas);
    font->DefineSymbol(Text(":"), Text("dot"));
    font->DefineSymbol(Text(":)"), Text("smile"));
    // ":" comes first in the list, so ":)" draws the dot and then ")" as a glyph.
    qv::Ref<Game::BitmapSymbol> found = font->FindSymbolAt(Text(":)"), 0, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->SpriteName->ToUtf8(), "dot");
    font->DeleteSymbol(Text(":"));
    EXPECT_FLOAT_EQ(font->MeasureText(Text(":)"), true, 1).x, 4.0f);              // width 40
    EXPECT_EQ(font->WrapLines(Text(":)A"), 4.8f, 0, true, 1)->ToUtf8(), ":)\nA"); // advance 48
    Quads q = Print(font, ":)A");
    EXPECT_EQ(q.v->used, 8);
    EXPECT_FLOAT_EQ(q.v->Get(7).x, 4.9f); // A at pen 48 + 1
}
TEST_F(WidgetFontTest, StoredDataWithoutGlyphsOrSymbolsDrawsNothingAndNeverCrashes)
{
    qv::Ref<WidgetFont> font = TestFont();
    font->glyphData = nullptr;
    font->symbolList = nullptr;
    EXPECT_EQ(font->WrapLines(Text("AB AB"), 2.0f, 0)->ToUtf8(), "AB AB");
    EXPECT_EQ(font->TailThatFits(Text("AB"), 1.0f, false, 0)->ToUtf8(), "AB");
    EXPECT_EQ(font->MeasureText(Text("AB"), true, 1).x, 0.0f);
    EXPECT_EQ(Print(font, "AB").v->used, 0);
    EXPECT_EQ(font->FindSymbolAt(Text(":)"), 0, 2), nullptr);
    EXPECT_FALSE(font->DependsOnSprite(Text("dot")));
    EXPECT_EQ(font->GetSpriteName(), nullptr);
    EXPECT_EQ(font->FindOrCreateSymbol(Text(":)"), false), nullptr);
    qv::Ref<LabelWidget> label = UnderPanel<LabelWidget>("Label");
    label->SetFont(font);
    label->text = nullptr; // as stored data may hold it
    label->get_transform()->set_localScale(Vector3{10, 10, 1});
    EXPECT_EQ(label->GetProcessedText()->ToUtf8(), "");
}

TEST_F(WidgetFontTest, AnEngineFontGivesTheBaselineFromTheTopOfJAndItsCharacterMetrics)
{
    auto* native = static_cast<::Font*>(Object::Produce(::TypeOf<::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    native->ResetDefaults();
    native->m_FontSize = 16;
    native->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(1, 2, 4, -14), 'j', false, 16, 0, 6.0f, 1.0f);
    native->AddCharacterInfo(Rectf(0.5f, 0.5f, 0.25f, 0.25f), Rectf(1, 0, 8, -12), 'A', false, 16, 0, 10.0f, 1.0f);
    qv::Ref<WidgetFont> font = TestFont();
    font->SetEngineFontSize(16);
    font->SetEngineFont(qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(native)));
    EXPECT_TRUE(font->UsesEngineFont());
    EXPECT_EQ(font->GetNominalSize(), 16);
    EXPECT_FLOAT_EQ(font->GetEngineBaseline(), 18.0f); // 16 + the top of "j"
    const Vector2 size = font->MeasureText(Text("AA"), false, 0);
    EXPECT_FLOAT_EQ(size.x, 20.0f / 16.0f);
    EXPECT_FLOAT_EQ(size.y, 1.0f);
    EXPECT_FLOAT_EQ(font->MeasureText(Text(""), false, 0).y, 1.0f);
    // One quad for "A" (a character the font lacks is skipped), never an effect copy.
    Quads q = Print(font, "Az", true, 2);
    ASSERT_EQ(q.v->used, 4);
    EXPECT_FLOAT_EQ(q.v->Get(0).x, 9.0f / 16.0f);   // right
    EXPECT_FLOAT_EQ(q.v->Get(0).y, -18.0f / 16.0f); // top: the baseline below the line's top
    EXPECT_FLOAT_EQ(q.v->Get(1).x, 1.0f / 16.0f);   // left, top
    EXPECT_FLOAT_EQ(q.v->Get(2).y, -30.0f / 16.0f); // bottom
    EXPECT_FLOAT_EQ(q.uv->Get(0).x, 0.75f);         // not flipped: right, bottom first
    EXPECT_FLOAT_EQ(q.uv->Get(0).y, 0.5f);
    font->SetEngineFont(nullptr);
    DestroySingleObject(native);
}
} // namespace
} // namespace GameTest
