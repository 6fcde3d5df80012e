// The text-list input on the user's path: lines typed into its field and submitted with Return reach
// the list without their colour codes, the field is cleared and deselected and that Return does not
// select it again (the next one does); a line of codes only, or no list, adds and clears nothing; the
// sample flag fills the list with 30 lines at Start.
#include "Game/Camera/SmallComponents.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/TextListWidget.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::TextListInputSuite
{
// The input method's calls a selected field makes, answered without an input manager.
void SetImeMode(TarvoEngine::IMECompositionMode) {}
qv::Ref<System::String> NoComposition()
{
    return System::String::Empty();
}
void SetImeCursor(TarvoEngine::Vector2&) {}

constexpr int32_t kFieldLayer = 5;
constexpr int32_t kReturn = 13;

class TextListInputTest : public EventCameraFixture
{
  protected:
    void SetUp() override
    {
        EventCameraFixture::SetUp();
        m_Ime.emplace(TarvoEngine::icall::Input_set_imeCompositionMode, &SetImeMode);
        m_Composition.emplace(TarvoEngine::icall::Input_get_compositionString, &NoComposition);
        m_Cursor.emplace(TarvoEngine::icall::Input_INTERNAL_set_compositionCursorPos, &SetImeCursor);
        camera = MakeEventCamera("UI Camera", 1 << kFieldLayer, 0.0f);
        camera->submitKeyA = kReturn;
    }
    // A field (label child) with the input on its object, over a list when asked; started.
    qv::Ref<Game::TextListInput> Entry(bool withList, bool samples = false)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Entry");
        go->set_layer(kFieldLayer);
        qv::Ref<TarvoEngine::GameObject> labelObject = Make("Label");
        labelObject->set_layer(kFieldLayer);
        labelObject->get_transform()->SetParent(go->get_transform(), false);
        Add<Game::LabelWidget>(labelObject);
        field = Add<Game::TextInputWidget>(go);
        list = withList ? Add<Game::TextListWidget>(Make("Log")) : nullptr;
        qv::Ref<Game::TextListInput> input = Add<Game::TextListInput>(go);
        input->textList = list;
        input->sampleLines = samples;
        input->Start();
        return input;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        qv::Ref<Game::ParagraphList> p = list->get_Paragraphs();
        for (int32_t i = 0; i < p->get_Count(); ++i)
            out.push_back(p->get_Item(i)->text->ToUtf8());
        return out;
    }
    bool Selected() const { return Game::WidgetEventCamera::get_Selected().get() == field->get_gameObject().get(); }
    // Return released this frame: the input's Update, then the frame's edges cleared.
    void ReleaseReturn(const qv::Ref<Game::TextListInput>& input)
    {
        Device().keysUp.insert(kReturn);
        input->Update();
        Frame(camera);
    }
    // Types the text into the selected field and presses Return there (the submit).
    void TypeAndSubmit(const char* text)
    {
        field->SetText(Text(text));
        field->OnInput(Text("\r"));
    }

    void TearDown() override
    {
        m_Cursor.reset();
        m_Composition.reset();
        m_Ime.reset();
        EventCameraFixture::TearDown();
    }

    qv::Ref<Game::WidgetEventCamera> camera;
    qv::Ref<Game::TextInputWidget> field;
    qv::Ref<Game::TextListWidget> list;

  private:
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_set_imeCompositionMode)>> m_Ime;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_get_compositionString)>> m_Composition;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_set_compositionCursorPos)>> m_Cursor;
};

TEST_F(TextListInputTest, ASubmittedLineLosesItsCodesClearsTheFieldAndItsReturnDoesNotReselect)
{
    qv::Ref<Game::TextListInput> input = Entry(true);
    ReleaseReturn(input);
    ASSERT_TRUE(Selected()) << "Return selects the field";
    TypeAndSubmit("Hello [FF0000]red[-] world");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Hello red world"}));
    EXPECT_EQ(field->GetText()->ToUtf8(), "");
    EXPECT_FALSE(Selected());
    EXPECT_TRUE(input->get_IgnoreNextReturn());
    ReleaseReturn(input); // the Return that submitted
    EXPECT_FALSE(Selected());
    ReleaseReturn(input);
    EXPECT_TRUE(Selected());
}

TEST_F(TextListInputTest, ALineOfCodesOnlyOrNoListAddsAndClearsNothing)
{
    const struct
    {
        const char* name;
        bool withList;
        const char* typed;
    } cases[] = {{"codes only", true, "[FF0000][-]"}, {"no list", false, "plain words"}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        qv::Ref<Game::TextListInput> input = Entry(k.withList);
        Game::WidgetEventCamera::SetSelection(field, true);
        TypeAndSubmit(k.typed);
        if (k.withList)
        {
            EXPECT_TRUE(Lines().empty());
        }
        EXPECT_EQ(field->GetText()->ToUtf8(), k.typed);
        EXPECT_TRUE(input->get_IgnoreNextReturn());
        ReleaseReturn(input);
        EXPECT_FALSE(Selected());
        Game::WidgetEventCamera::set_Selected(nullptr);
        TarvoEngine::Object::DestroyImmediate(input->get_gameObject());
    }
}

TEST_F(TextListInputTest, TheSampleFlagAddsThirtyLinesAtStart)
{
    Entry(true, true);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 30u);
    for (size_t i : {0u, 1u, 29u})
    {
        const std::string expected =
            std::string(i % 2 == 0 ? Game::Names::kTextListSampleEven : Game::Names::kTextListSampleOdd) +
            Game::Names::kTextListSampleSentence + std::to_string(i) + Game::Names::kTextListSampleClose;
        EXPECT_EQ(lines[i], expected);
    }
    Entry(false, true); // no list: nothing to fill, nothing raised
}
} // namespace GameTest::TextListInputSuite
