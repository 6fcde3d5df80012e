// Labels: the text and its setters' rules (null text, password mode), lazy layout (wrapping,
// line limits, shrink to fit, a zero scale), the fill through the font on a panel, the atlas's
// refresh of fonts and labels, and the localize component with and without a text manager.
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Game/UI/Widgets/FontTestSupport.h"

namespace GameTest
{
namespace
{
using Game::LabelWidget;
using Game::LocalizeComponent;
using Game::TextManager;
using Game::WidgetFont;
using TarvoEngine::Vector3;

// Drives labels through their setters and checks what the next layout, fill or language change
// makes of them. Label hangs a label under the fixture's panel, and Processed asks for its
// laid-out text, which is also what makes pending layout run, so some tests call it just for that
// effect. Manager builds a two-language text manager from in-memory assets for the localize tests.
// Those assets are native objects the fixture keeps as raw pointers, so TearDown has to destroy
// them itself, after the manager that refers to them.
class LabelWidgetTest : public FontFixture
{
  protected:
    // Order matters: the manager goes first, while the fixture's world still stands, then the
    // world, and last the native assets that the manager's language array pointed to.
    void TearDown() override
    {
        // Most tests here create no manager, so the instance is asked for only when one is active.
        if (TextManager::get_IsActive())
            TarvoEngine::Object::DestroyImmediate(TextManager::get_Instance()->get_gameObject());
        FontFixture::TearDown();
        for (::TextAsset* asset : m_Assets)
            DestroySingleObject(asset);
    }
    // The local scale is the text size: at scale 10 one font unit is 10 units of the panel. The z
    // scale stays 1, which the layout tests check again afterwards.
    qv::Ref<LabelWidget> Label(const qv::Ref<WidgetFont>& font, const char* text, float scale = 10.0f)
    {
        qv::Ref<LabelWidget> label = UnderPanel<LabelWidget>("Label");
        label->SetFont(font);
        label->SetText(Text(text));
        label->get_transform()->set_localScale(Vector3{scale, scale, 1});
        return label;
    }
    std::string Processed(const qv::Ref<LabelWidget>& label) { return label->GetProcessedText()->ToUtf8(); }
    // The object is switched off before the component is added and on again once both languages
    // are in place, so activation never meets a missing or half-filled language array.
    qv::Ref<TextManager> Manager(const char* english, const char* french)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Texts");
        go->SetActive(false);
        qv::Ref<TextManager> m = go->AddComponent<TextManager>();
        m->languages = Game::TextAssetArray::New(2);
        (*m->languages)[0] = Asset("English", english);
        (*m->languages)[1] = Asset("French", french);
        go->SetActive(true);
        return m;
    }

  private:
    // Makes the native asset, remembers it for TearDown and returns its managed wrapper. The
    // asset's name matters: it is the language name the tests later pass to set_CurrentLanguage.
    qv::Ref<TarvoEngine::TextAsset> Asset(const char* name, const std::string& bytes)
    {
        auto* asset = static_cast<::TextAsset*>(
            Object::Produce(::TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(asset);
        asset->SetName(name);
        // The length is passed along, so the text is taken by size and not up to a terminator.
        asset->SetScriptText(core::string(bytes.data(), bytes.size()));
        return WrapperOf<TarvoEngine::TextAsset>(asset);
    }
    std::vector<::TextAsset*> m_Assets;
};

TEST_F(LabelWidgetTest, NullTextStoresEmptyAndPasswordModeRules)
{
    qv::Ref<LabelWidget> label = Label(TestFont(), "abc");
    // Null is stored as an empty string, so readers of GetText can use the result without a null
    // check.
    label->SetText(nullptr);
    ASSERT_NE(label->GetText(), nullptr);
    EXPECT_EQ(label->GetText()->ToUtf8(), "");
    label->SetText(Text("abc"));
    label->SetPassword(true);
    // Turning password mode on switches multi-line and codes off. The rule works both ways:
    // turning either back on ends password mode.
    EXPECT_FALSE(label->IsMultiLine());
    EXPECT_FALSE(label->GetEncoding());
    EXPECT_EQ(Processed(label), "***");
    label->SetShowLastPasswordChar(true);
    // Three characters give two stars and the last one in clear. The empty text below has no last
    // character to show and must stay empty.
    EXPECT_EQ(Processed(label), "**c");
    label->SetText(Text(""));
    EXPECT_EQ(Processed(label), "");
    // Multi-line, codes on or a count other than 1 each end password mode.
    label->SetMultiLine(true);
    EXPECT_FALSE(label->IsPassword());
    // The setter before has just ended password mode, so it is turned on again before each further
    // setter; otherwise the next check would hold without that setter doing anything.
    label->SetPassword(true);
    label->SetEncoding(true);
    EXPECT_FALSE(label->IsPassword());
    label->SetPassword(true);
    label->SetMaxLineCount(3);
    EXPECT_FALSE(label->IsPassword());
}

TEST_F(LabelWidgetTest, WrapAndLineLimits)
{
    qv::Ref<LabelWidget> label = Label(TestFont(), "A\nB\nC");
    EXPECT_EQ(Processed(label), "A\nB\nC"); // width 0, no line limit: unchanged
    label->SetMaxLineCount(2);
    EXPECT_EQ(Processed(label), "A\nB"); // width 0 wraps at 100000
    label->SetText(Text("AB AB"));
    label->SetMaxLineCount(0);
    // The width is given in scaled units and divided by the scale: 30 / 10 = 3. "AB AB" is wider
    // than that, so the line breaks at the space, and the space itself is dropped.
    label->SetIntProperty(30); // 3 font units at scale 10
    EXPECT_EQ(Processed(label), "AB\nAB");
    // The relative size is in font units, not scaled ones: two lines of height 1 give y = 2, and x
    // = 3 corresponds to the width of 30.
    EXPECT_FLOAT_EQ(label->get_RelativeSize().y, 2.0f);
    EXPECT_FLOAT_EQ(label->get_RelativeSize().x, 3.0f);
    // Layout is lazy: unchanged settings leave the processed text alone.
    EXPECT_FALSE(label->HasChanged());
}

TEST_F(LabelWidgetTest, ShrinkToFitStepsDownToTheFirstScaleThatFits)
{
    qv::Ref<WidgetFont> font = TestFont();
    // The label starts at scale 30, above this character size of 20, and is expected to end at
    // exactly 20.
    font->glyphData->CharSize = 20;
    qv::Ref<LabelWidget> label = Label(font, "A\nA", 30.0f);
    label->SetMaxLineCount(2);
    label->SetShrinkToFit(true);
    // The text is thrown away; the call is there to run the layout, which writes the fitted scale
    // back to the transform. Without it the scale read below would still be 30.
    Processed(label);
    const Vector3 s = label->get_transform()->get_localScale();
    EXPECT_EQ(s.x, 20.0f);
    EXPECT_EQ(s.y, 20.0f);
    EXPECT_EQ(s.z, 1.0f);
}

TEST_F(LabelWidgetTest, AZeroScaleGivesTheSmallScaleAndNoText)
{
    qv::Ref<LabelWidget> label = Label(TestFont(), "AB", 0.0f);
    // The layout replaces the zero scale with 0.01 in x and y, so later divisions by the scale
    // have something to work with. The text comes out empty all the same.
    EXPECT_EQ(Processed(label), "");
    const Vector3 s = label->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(s.x, 0.01f);
    EXPECT_FLOAT_EQ(s.y, 0.01f);
    EXPECT_EQ(s.z, 1.0f);
    // Without a font: size (1, 1), nothing drawn.
    qv::Ref<LabelWidget> bare = UnderPanel<LabelWidget>("Bare");
    EXPECT_EQ(bare->get_RelativeSize().x, 1.0f);
}

TEST_F(LabelWidgetTest, FillDrawsThroughTheFontAndSnapsToTheFontSize)
{
    qv::Ref<WidgetFont> font = TestFont();
    qv::Ref<LabelWidget> label = Label(font, "AB");
    label->set_Pivot(Game::WidgetPivot::TopLeft);
    // With this style every glyph is drawn twice: 2 glyphs x 4 vertices x 2 copies = the 16
    // positions expected below.
    label->SetEffectStyle(1);
    EXPECT_TRUE(label->RefreshGeometry(panel, true));
    EXPECT_EQ(label->get_Geometry()->positions->used, 16);
    EXPECT_EQ(label->get_Material().get(), font->GetMaterial().get());
    // Snapping goes to the nearest whole number and does not cut off: 3.3 becomes 3, -2.6 becomes
    // -3 and not -2, and a depth of 0.4 becomes 0.
    label->get_transform()->set_localPosition(Vector3{3.3f, -2.6f, 0.4f});
    label->MakePixelPerfect();
    const Vector3 p = label->get_transform()->get_localPosition();
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, -3.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(label->get_transform()->get_localScale().x, 10.0f);
}

// Labels of one font share its material, which lets the panel merge them into a single draw call.
TEST_F(LabelWidgetTest, ThreeLabelsOfOneFontOnOnePanelAreOneDraw)
{
    qv::Ref<WidgetFont> font = TestFont();
    const char* texts[] = {"AB", "A", "B A"};
    for (const char* t : texts)
        Label(font, t);
    panel->LateUpdate();
    ASSERT_EQ(panel->GetDrawCalls()->used, 1);
    // Five visible glyphs (2 + 1 + 2) at two triangles each make 10; the space in "B A" adds no
    // geometry.
    EXPECT_EQ(panel->GetDrawCalls()->Get(0)->GetTriangleCount(), 2 * 5);
}

TEST_F(LabelWidgetTest, AnAtlasChangeRefreshesItsFontsAndTheirLabels)
{
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    qv::Ref<WidgetFont> font = TestFont("dot");
    font->SetAtlas(atlas);
    qv::Ref<LabelWidget> label = Label(font, "A");
    // Lays the label out first, so that its changed mark is clear and the mark seen after the
    // atlas change can come only from that change.
    Processed(label);
    EXPECT_FALSE(label->HasChanged());
    // Nothing is called on the label here: the atlas has to reach it through the font that uses
    // the atlas. The refresh keeps the same font and atlas objects, as the last two checks show.
    atlas->set_PixelScale(2.0f);
    EXPECT_TRUE(label->HasChanged());
    EXPECT_EQ(label->GetFont().get(), font.get());
    EXPECT_EQ(font->GetAtlas().get(), atlas.get());
}

TEST_F(LabelWidgetTest, LocalizeTakesTheLabelTextAsKeyOnceAndFollowsLanguageChanges)
{
    qv::Ref<LabelWidget> label = Label(TestFont(), "hi");
    qv::Ref<LocalizeComponent> loc = label->get_gameObject()->AddComponent<LocalizeComponent>();
    // No manager: the key is the text, the language stays.
    loc->Localize();
    EXPECT_EQ(label->GetText()->ToUtf8(), "hi");
    // The language stays null, so the later call with a manager still counts as a change and
    // localizes.
    EXPECT_EQ(loc->language, nullptr);
    qv::Ref<TextManager> m = Manager("hi=Hello\n", "hi=Bonjour\n");
    m->set_CurrentLanguage(Text("English"));
    loc->Localize();
    EXPECT_EQ(label->GetText()->ToUtf8(), "Hello");
    // The key was taken on the first call, when the text was "hi". It must not be taken again from
    // "Hello", which has no entry in either language.
    EXPECT_EQ(loc->key->ToUtf8(), "hi");
    EXPECT_EQ(loc->language->ToUtf8(), "English");
    // The broadcast of the same language does nothing; another one localizes again.
    label->SetText(Text("changed"));
    // The component already holds "English", so the hand-set text survives.
    loc->OnLocalize(m);
    EXPECT_EQ(label->GetText()->ToUtf8(), "changed");
    // Changing the language tells the component by itself, with no call to Localize. The lookup
    // uses the kept key "hi", so the text "changed" does not get in the way.
    m->set_CurrentLanguage(Text("French"));
    EXPECT_EQ(label->GetText()->ToUtf8(), "Bonjour");
    EXPECT_EQ(loc->language->ToUtf8(), "French");
}
TEST_F(LabelWidgetTest, LocalizeSetsAnInputFieldsDefaultTextOrASpritesName)
{
    qv::Ref<TextManager> m = Manager("hi=Hello\nicon=dot\n", "hi=Bonjour\nicon=frame\n");
    m->set_CurrentLanguage(Text("English"));
    // A field's own label: the default text changes, and a label still showing the old one follows.
    qv::Ref<LabelWidget> label = Label(TestFont(), "old");
    // The input field sits on the label's parent and names the label as its own, which is how the
    // component on the label comes to change the field's default text.
    qv::Ref<Game::TextInputWidget> input =
        label->get_transform()->get_parent()->get_gameObject()->AddComponent<Game::TextInputWidget>();
    input->textLabel = label;
    // Equal to the label's text on purpose: that is what marks the label as still showing the
    // default.
    input->defaultText = Text("old");
    qv::Ref<LocalizeComponent> loc = label->get_gameObject()->AddComponent<LocalizeComponent>();
    // With a key set beforehand, the label's text "old" is not taken as the key.
    loc->key = Text("hi");
    loc->Localize();
    EXPECT_EQ(input->GetDefaultText()->ToUtf8(), "Hello");
    EXPECT_EQ(label->GetText()->ToUtf8(), "Hello");
    // A sprite widget without a label takes the text as its sprite name.
    qv::Ref<Game::SpriteWidget> sprite = UnderPanel<Game::SpriteWidget>("Icon");
    sprite->set_Atlas(FrameAtlas());
    qv::Ref<LocalizeComponent> icon = sprite->get_gameObject()->AddComponent<LocalizeComponent>();
    icon->key = Text("icon");
    icon->Localize();
    EXPECT_EQ(sprite->get_SpriteName()->ToUtf8(), "dot");
    // The sprite's component hears the change too: "icon" now gives "frame" where English gave
    // "dot".
    m->set_CurrentLanguage(Text("French"));
    EXPECT_EQ(sprite->get_SpriteName()->ToUtf8(), "frame");
}
} // namespace
} // namespace GameTest
