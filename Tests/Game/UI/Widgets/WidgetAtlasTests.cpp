// The sprite atlas: lookups, name filters, the replacement chain (with loops from scene data), the
// pixel scale and its refresh, premultiplied detection and unit conversion.
#include "Game/Core/GameNames.h"
#include "Tests/Game/UI/Widgets/SpriteTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace
{
using Game::AtlasSprite;
using Game::WidgetAtlas;
using TarvoEngine::Rect;

class WidgetAtlasTest : public SpriteFixture
{
  protected:
    // Copied into a vector so that a comparison covers the order as well as the names, and a
    // failure prints both lists.
    static std::vector<std::string> Names(const qv::Ref<Game::StringList>& list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            out.push_back(list->get_Item(i)->ToUtf8());
        return out;
    }
    // The first character of a log line is its level. Errors and warnings go into one total, so a
    // test that expects 1 also proves that nothing else was reported beside it.
    static int ErrorsAndWarnings()
    {
        int n = 0;
        for (const std::string& line : LogLines())
            n += line[0] == '0' || line[0] == '2' ? 1 : 0;
        return n;
    }
};

TEST_F(WidgetAtlasTest, LookupsTakeTheFirstUsableRecordOfTheFinalAtlas)
{
    qv::Ref<WidgetAtlas> a = Atlas("A");
    const Rect r{0, 0, 4, 4};
    // A record with an empty name is really in the list, so the null returned for an empty lookup
    // below means that such a name is refused, not just missing.
    a->sprites->Add(Record("", r, r));
    // Two records share a name and differ in xMin, which tells them apart: the lookup must return
    // the one with 1, the first in the list.
    a->sprites->Add(Record("x", Rect{1, 0, 4, 4}, r));
    a->sprites->Add(Record("x", Rect{2, 0, 4, 4}, r));
    EXPECT_EQ(a->GetSprite(Text("x"))->outerRect.m_XMin, 1.0f);
    EXPECT_EQ(a->GetSprite(Text("")), nullptr);
    EXPECT_EQ(a->GetSprite(nullptr), nullptr);
    EXPECT_EQ(a->GetSprite(Text("X")), nullptr);
    // A new record carries the placeholder name.
    EXPECT_EQ(qv::New<AtlasSprite>()->name->ToUtf8(), std::string(Game::Names::kNewAtlasSpriteName));
    // With A -> B only B's list is searched.
    qv::Ref<WidgetAtlas> b = Atlas("B");
    b->sprites->Add(Record("y", r, r));
    // From here A's own records are out of reach: "x" is no longer found through A, and
    // get_Sprites hands out B's list itself, not a copy.
    a->set_ReplacementAtlas(b);
    EXPECT_EQ(a->GetSprite(Text("x")), nullptr);
    EXPECT_NE(a->GetSprite(Text("y")), nullptr);
    EXPECT_EQ(a->get_Sprites().get(), b->sprites.get());
}

TEST_F(WidgetAtlasTest, NullAndNonFiniteRecordsAreNeverHandedOut)
{
    qv::Ref<WidgetAtlas> a = Atlas("A");
    const Rect r{0, 0, 4, 4};
    // The three unusable entries, a null, a NaN rectangle and an infinite padding, stand ahead of
    // the good one, so a lookup has to step over each of them to reach xMin 3.
    a->sprites->Add(nullptr);
    a->sprites->Add(Record("x", Rect{NAN, 0, 4, 4}, r));
    qv::Ref<AtlasSprite> padded = Record("x", r, r);
    padded->padLeft = INFINITY;
    a->sprites->Add(padded);
    a->sprites->Add(Record("x", Rect{3, 0, 4, 4}, r));
    LogLines().clear();
    EXPECT_EQ(a->GetSprite(Text("x"))->outerRect.m_XMin, 3.0f);
    // The same lookup again meets the same bad records, and the count below still has to be one.
    EXPECT_EQ(a->GetSprite(Text("x"))->outerRect.m_XMin, 3.0f);
    EXPECT_EQ(ErrorsAndWarnings(), 1) << "one warning for the atlas";
    EXPECT_EQ(Names(a->GetSpriteNames()), std::vector<std::string>{"x"});
}

TEST_F(WidgetAtlasTest, NameFilters)
{
    qv::Ref<WidgetAtlas> a = Atlas("A");
    const Rect r{0, 0, 1, 1};
    for (const char* n : {"button blue big", "Blue Button", "red button", "bluebutton", "", "blue"})
        a->sprites->Add(Record(n, r, r));
    // A filter equal to a whole name, ignoring case, returns that name alone, so "blue button"
    // does not list "button blue big". Otherwise every word must occur somewhere in the name, in
    // any order, which is how "button  blue" also finds "bluebutton". Extra spaces make no words,
    // and a filter without words returns every name that is not empty.
    const struct
    {
        const char* filter;
        std::vector<std::string> names;
    } cases[] = {
        {"blue button", {"Blue Button"}},
        {"BLUE BUTTON", {"Blue Button"}},
        {"button  blue", {"button blue big", "Blue Button", "bluebutton"}},
        {"Red", {"red button"}},
        {"   ", {"button blue big", "Blue Button", "red button", "bluebutton", "blue"}},
        {"", {"button blue big", "Blue Button", "red button", "bluebutton", "blue"}},
        {"green", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(a->GetSpriteNames(Text(c.filter))), c.names) << "'" << c.filter << "'";
    EXPECT_LT(WidgetAtlas::CompareNames(Text("a"), Text("b")), 0);
}

TEST_F(WidgetAtlasTest, ReplacementLinksNeverCloseALoop)
{
    qv::Ref<WidgetAtlas> a = Atlas("A"), b = Atlas("B"), c = Atlas("C");
    // An atlas cannot replace itself; the link simply stays null.
    a->set_ReplacementAtlas(a);
    EXPECT_EQ(a->get_ReplacementAtlas(), nullptr);
    // Between two atlases the later link wins and the opposite one is dropped. A longer loop is
    // handled differently below: there the new link is refused and the existing ones stay.
    b->set_ReplacementAtlas(a);
    a->set_ReplacementAtlas(b); // B -> A is cleared first
    EXPECT_EQ(a->get_ReplacementAtlas().get(), b.get());
    EXPECT_EQ(b->get_ReplacementAtlas(), nullptr);
    // A -> B -> C; C -> A would close a loop of three and is refused with an error.
    b->set_ReplacementAtlas(c);
    LogLines().clear();
    c->set_ReplacementAtlas(a);
    EXPECT_EQ(c->get_ReplacementAtlas(), nullptr);
    EXPECT_EQ(ErrorsAndWarnings(), 1);
    // ChainContains follows the links one way, from A to C but not back. AreRelated accepts either
    // direction, and a null atlas is related to nothing.
    EXPECT_TRUE(a->ChainContains(c));
    EXPECT_FALSE(c->ChainContains(a));
    EXPECT_TRUE(WidgetAtlas::AreRelated(c, a));
    EXPECT_FALSE(WidgetAtlas::AreRelated(c, nullptr));
    EXPECT_EQ(a->FinalAtlas().get(), c.get());
}

TEST_F(WidgetAtlasTest, ALoopFromSceneDataEndsEveryWalkWithOneError)
{
    qv::Ref<WidgetAtlas> a = Atlas("A"), b = Atlas("B"), c = Atlas("C");
    // The fields are written directly, because the setter would refuse the link that closes the
    // loop.
    a->replacementAtlas = b;
    b->replacementAtlas = c;
    c->replacementAtlas = a;
    c->sprites->Add(Record("x", Rect{0, 0, 1, 1}, Rect{0, 0, 1, 1}));
    LogLines().clear();
    // The walk from A stops before it would reach A again, so C counts as the final atlas, and its
    // records and pixel scale are the ones used.
    EXPECT_EQ(a->FinalAtlas().get(), c.get());
    EXPECT_NE(a->GetSprite(Text("x")), nullptr);
    EXPECT_EQ(a->GetSpriteNames()->get_Count(), 1);
    EXPECT_FALSE(a->ChainContains(Atlas("D")));
    a->set_PixelScale(2.0f);
    a->RefreshUsers();
    EXPECT_EQ(c->pixelScale, 2.0f);
    // One error for each atlas a walk started at (A, and C where the pixel scale refreshes).
    EXPECT_EQ(ErrorsAndWarnings(), 2);
    // A chain longer than 32 links ends there too.
    auto chain = qv::New<System::Collections::Generic::List<qv::Ref<WidgetAtlas>>>();
    for (int i = 0; i < 40; ++i)
        chain->Add(Atlas("Link"));
    // 40 atlases give 39 links. The walk follows 32 of them from item 0 and so ends at item 32,
    // although that atlas has a replacement of its own.
    for (int i = 0; i + 1 < 40; ++i)
        chain->get_Item(i)->replacementAtlas = chain->get_Item(i + 1);
    EXPECT_EQ(chain->get_Item(0)->FinalAtlas().get(), chain->get_Item(32).get());
}

TEST_F(WidgetAtlasTest, PixelScaleClampsAndRefreshesRelatedSprites)
{
    qv::Ref<WidgetAtlas> b = FrameAtlas();
    qv::Ref<WidgetAtlas> a = Atlas("A");
    a->set_ReplacementAtlas(b);
    qv::Ref<Game::SpriteWidget> sprite = Make("Sprite")->AddComponent<Game::SpriteWidget>();
    sprite->set_Atlas(a);
    sprite->set_SpriteName(Text("dot"));
    qv::Ref<AtlasSprite> first = sprite->GetAtlasSprite();
    ASSERT_NE(first, nullptr);
    // The record replaced in the list: only a refresh makes the sprite resolve it again.
    qv::Ref<AtlasSprite> second = Record("dot", Rect{20, 0, 15, 9}, Rect{20, 0, 15, 9});
    // Swaps the record without telling the sprite, which still holds the one it found before. The
    // sprite points at A while the record is in B, so the refresh has to reach users of related
    // atlases too.
    b->sprites->set_Item(1, second);
    // Set through A but stored in B, and 10 is limited to 4.
    a->set_PixelScale(10.0f);
    EXPECT_EQ(b->pixelScale, 4.0f);
    EXPECT_EQ(sprite->GetAtlasSprite().get(), second.get());
    qv::Ref<AtlasSprite> third = Record("dot", Rect{20, 0, 15, 9}, Rect{20, 0, 15, 9});
    b->sprites->set_Item(1, third);
    // The scale is already 4, so the sprite goes on holding the second record although the list
    // now has the third.
    a->set_PixelScale(4.0f);
    EXPECT_EQ(sprite->GetAtlasSprite().get(), second.get()) << "the same scale refreshes nothing";
    // The lower limit is 0.25. NaN cannot be limited by comparison and becomes 1 instead.
    a->set_PixelScale(0.0f);
    EXPECT_EQ(a->get_PixelScale(), 0.25f);
    a->set_PixelScale(NAN);
    EXPECT_EQ(a->get_PixelScale(), 1.0f);
}

TEST_F(WidgetAtlasTest, PremultipliedDetectionWaitsForASecondMaterial)
{
    qv::Ref<WidgetAtlas> a = Atlas("A");
    qv::Ref<TarvoEngine::Shader> premultiplied = NamedShader("Widgets/Premultiplied");
    // The first material leaves the flag false even with a premultiplied shader. From the second
    // assignment on, the flag follows the shader, both to true and back to false.
    a->set_Material(MaterialWith(premultiplied, nullptr));
    EXPECT_FALSE(a->get_IsPremultiplied());
    a->set_Material(MaterialWith(premultiplied, nullptr));
    EXPECT_TRUE(a->get_IsPremultiplied());
    a->set_Material(MaterialWith(NamedShader("Widgets/Unlit"), nullptr));
    EXPECT_FALSE(a->get_IsPremultiplied());
}

TEST_F(WidgetAtlasTest, UnitsConvertWithTheTextureAndRoundBackToWholePixels)
{
    qv::Ref<WidgetAtlas> a = Atlas("A");
    a->sprites->Add(Record("x", Rect{3, 5, 10, 4}, Rect{4, 6, 8, 2}));
    LogLines().clear();
    // Converting divides by the texture's size, so without a texture the units and the records
    // stay as they are and one message is logged.
    a->set_Units(Game::AtlasUnits::Normalized);
    EXPECT_EQ(a->get_Units(), Game::AtlasUnits::Pixels) << "no texture, no change";
    EXPECT_EQ(ErrorsAndWarnings(), 1);
    a->set_Material(MaterialWith(NamedShader("Widgets/Unlit"), Texture(64, 32)));
    a->set_Units(Game::AtlasUnits::Normalized);
    // Pixels count from the top and texture coordinates from the bottom, so the top edge at 5
    // becomes yMax: 1 - 5 / 32 = 0.84375. The left edge is 3 / 64.
    const Rect n = a->sprites->get_Item(0)->outerRect;
    EXPECT_FLOAT_EQ(n.get_xMin(), 3.0f / 64.0f);
    EXPECT_FLOAT_EQ(n.get_yMax(), 1.0f - 5.0f / 32.0f);
    // Off-grid texture coordinates come back as whole pixels.
    a->sprites->get_Item(0)->outerRect = Rect{0.05f, 0.3f, 0.2f, 0.31f};
    // On 64 x 32 these coordinates fall between pixels: x 0.05 is 3.2 and the top edge is (1 -
    // 0.61) * 32 = 12.48. Each edge must still come out whole.
    a->set_Units(Game::AtlasUnits::Pixels);
    const Rect p = a->sprites->get_Item(0)->outerRect;
    for (float v : {p.get_xMin(), p.get_yMin(), p.get_xMax(), p.get_yMax()})
        EXPECT_EQ(v, std::round(v));
    // Once the edges are whole, a further round trip has to return exactly the same rectangle, so
    // switching units repeatedly does not make the records drift.
    a->set_Units(Game::AtlasUnits::Normalized);
    a->set_Units(Game::AtlasUnits::Pixels);
    EXPECT_TRUE(a->sprites->get_Item(0)->outerRect == p);
}
} // namespace
} // namespace GameTest
