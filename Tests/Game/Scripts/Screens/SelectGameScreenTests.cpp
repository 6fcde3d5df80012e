// The game screen built in code: five items, the slot's name label and two show behaviours. Each
// show stacks the items by the current slot's levels and the level list; the first show has its
// own fade-in. The slot-name screen lets in only characters its label's font has and reads the
// name back trimmed.
#include "Game/Core/LevelLoader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Scene/ScreenPresentation.h"
#include "Game/Scripts/Screens/SelectGameScreen.h"
#include "Game/UI/Widgets/BitmapFont.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/PanelReveal.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/Scripts/Screens/FrontEndTestSupport.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <optional>

namespace SelectGameScreenTest
{
using Game::SelectGameScreen;

// Builds the screen by hand with one new slot named "Ada" selected. A test gets a fresh screen, so
// its first Show is also the first one the screen counts.
class SelectGameScreenTest : public GameTest::GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        cloud.emplace();
        clock.emplace();
        qv::Ref<TarvoEngine::GameObject> services = Make("Services");
        loader = Add<Game::LevelLoader>(services);
        // Three levels make index 2 the last one, which is the reached level that brings up the
        // levels item in the tests below.
        FrontEndTest::GiveLevels(loader, 3);
        progress = Add<Game::GameProgress>(services);
        qv::Ref<TarvoEngine::GameObject> root = Make("Game Screen");
        screen = Add<SelectGameScreen>(root);
        auto item = [&](const char* name, float y)
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(name);
            go->get_transform()->SetParent(root->get_transform());
            // The items share x = 5, so a test can see that stacking changes the height and leaves
            // x alone.
            go->get_transform()->set_position(TarvoEngine::Vector3{5.0f, y, 0.0f});
            return go;
        };
        // The first two items fix the stack: their distance, here 10, is the step and its sign the
        // direction. The other three start at -50, a height the stack never gives them, so an item
        // that Show left alone can be told from one it placed.
        screen->baseItem = item("Back", 0.0f);
        screen->secondItem = item("Options", 10.0f);
        screen->lastLevelItem = item("Levels", -50.0f);
        screen->currentLevelItem = item("Continue", -50.0f);
        screen->noCurrentLevelItem = item("New Game", -50.0f);
        screen->slotNameLabel = Add<Game::LabelWidget>(item("Name", 40.0f));
        // Labels serve here as plain behaviours; the tests look only at whether they are enabled.
        screen->firstShowBehaviour = Add<Game::LabelWidget>(item("Welcome", 30.0f));
        screen->laterShowBehaviour = Add<Game::LabelWidget>(item("Welcome Back", 30.0f));
        // Inactive from the start, so the stack test can check that Show itself activates the
        // screen.
        root->SetActive(false);
        // No slot is used when the progress reads the files, so once it is ready CreateSlot hands
        // out index 0. The new slot must then be made current, because Show takes the name and the
        // levels from the current slot.
        FrontEndTest::WriteSlotFiles(0);
        progress->Reinitialise(false);
        ASSERT_TRUE(progress->get_Ready());
        const int32_t slot = progress->CreateSlot(Text("Ada"));
        ASSERT_EQ(slot, 0);
        progress->SetCurrentSlot(slot);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, before the base fixture is torn down.
        clock.reset();
        cloud.reset();
        GameFixture::TearDown();
    }
    static float Height(const qv::Ref<TarvoEngine::GameObject>& go) { return go->get_transform()->get_position().y; }

    std::optional<FrontEndTest::ScopedFakeCloud> cloud;
    std::optional<GameTest::FrameClock> clock;
    qv::Ref<Game::LevelLoader> loader;
    qv::Ref<Game::GameProgress> progress;
    qv::Ref<SelectGameScreen> screen;
};

TEST_F(SelectGameScreenTest, TheStackFollowsTheSlotsLevels)
{
    // (current level, reached level, second item's height): what shows and where the top item goes.
    const struct
    {
        // -1 as the current level means that none is in progress, and -1 as the reached level that
        // none has been reached yet.
        int32_t current, reached;
        float second;
        bool levelsShown, continueShown;
        float levelsAt, topAt;
    } cases[] = {
        {-1, -1, 10.0f, false, false, -50.0f, 20.0f}, // a new slot: "new game" right above the second item
        {1, 1, 10.0f, false, true, -50.0f, 20.0f},    // a level in progress, the last not reached
        {2, 2, 10.0f, true, true, 20.0f, 30.0f},      // the last level reached: the levels item first
        {-1, 2, 10.0f, true, false, 20.0f, 30.0f},    // finished: "new game" above the levels item
        {-1, 2, -10.0f, true, false, -20.0f, -30.0f}, // the second item below the base: the stack grows down
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("current " + std::to_string(c.current) + " reached " + std::to_string(c.reached));
        // The cases share one slot and run in an order in which the reached level never goes down.
        progress->SetFurthestLevel(c.reached);
        // Having no current level is a state of its own, set by a separate call and not by passing
        // -1 as a level.
        if (c.current < 0)
            progress->ClearCurrentLevel();
        else
            progress->SetCurrentLevel(c.current);
        // Puts the levels item back to -50 before each show. Otherwise the height 20 left by the
        // third case would satisfy the fourth even if Show placed nothing.
        screen->secondItem->get_transform()->set_position(TarvoEngine::Vector3{5.0f, c.second, 0.0f});
        screen->lastLevelItem->get_transform()->set_position(TarvoEngine::Vector3{5.0f, -50.0f, 0.0f});
        screen->Show();
        EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(screen->baseItem->get_activeSelf() && screen->secondItem->get_activeSelf());
        EXPECT_EQ(screen->lastLevelItem->get_activeSelf(), c.levelsShown);
        EXPECT_EQ(screen->currentLevelItem->get_activeSelf(), c.continueShown);
        EXPECT_EQ(screen->noCurrentLevelItem->get_activeSelf(), !c.continueShown);
        // With the base at 0 and the second item at 10, the levels item goes to 20 and the top
        // item to 30. When the levels item is hidden it keeps -50 and the top item takes 20
        // instead. With the second item at -10 the same steps give -20 and -30.
        EXPECT_FLOAT_EQ(Height(screen->lastLevelItem), c.levelsAt);
        // Both top items get the same height whichever is shown, so one simply replaces the other.
        EXPECT_FLOAT_EQ(Height(screen->currentLevelItem), c.topAt);
        EXPECT_FLOAT_EQ(Height(screen->noCurrentLevelItem), c.topAt);
        EXPECT_FLOAT_EQ(screen->noCurrentLevelItem->get_transform()->get_position().x, 5.0f);
        EXPECT_EQ(screen->slotNameLabel->GetText()->ToUtf8(), "Ada");
    }
}

TEST_F(SelectGameScreenTest, EveryShowStaggersTheItemsItLeavesShown)
{
    // The reveals of the stack, bottom first; Show decides which are shown before they get delays.
    qv::Ref<TarvoEngine::GameObject> items[] = {screen->baseItem, screen->secondItem, screen->lastLevelItem,
                                                screen->noCurrentLevelItem, screen->currentLevelItem};
    // Sits on the screen's own object, where Show finds it. The element order is the order of the
    // turns, so the array has to list the items from the bottom up.
    qv::Ref<Game::StaggeredReveal> stagger = Add<Game::StaggeredReveal>(screen->get_gameObject());
    stagger->elements = qv::Array<qv::Ref<Game::PanelReveal>>::New(5);
    for (int i = 0; i < 5; ++i)
        stagger->elements->Data()[i] = Add<Game::PanelReveal>(items[i]);
    auto delay = [&](int i) { return stagger->elements->Data()[i]->delay; };
    progress->ClearCurrentLevel();
    screen->Show();
    // Turns start at 0.4 and are 0.15 apart, and only shown items use one up. With the levels item
    // hidden, "New Game" at index 3 takes the third turn: 0.4 + 2 * 0.15 = 0.7.
    EXPECT_FLOAT_EQ(delay(0), 0.4f);
    EXPECT_FLOAT_EQ(delay(1), 0.55f);
    EXPECT_FLOAT_EQ(delay(3), 0.7f) << "the hidden levels item takes no turn";
    // The reached level brings up the levels item and the current level "Continue", so four items
    // are shown and the last one waits 0.4 + 3 * 0.15 = 0.85.
    progress->SetFurthestLevel(2);
    progress->SetCurrentLevel(1);
    screen->Show();
    EXPECT_FLOAT_EQ(delay(2), 0.7f) << "now shown, the levels item takes its turn";
    EXPECT_FLOAT_EQ(delay(4), 0.85f);
}

TEST_F(SelectGameScreenTest, TheFirstShowHasItsOwnBehaviourAndFade)
{
    screen->firstFadeInDuration = 1.5f;
    // The argument goes in and out: the screen overwrites it only after its first show and
    // otherwise leaves the caller's value standing.
    float duration = 0.25f;
    screen->GetFirstFadeInDuration(duration);
    EXPECT_EQ(duration, 0.25f) << "never shown: the menu's own";
    screen->Show();
    screen->GetFirstFadeInDuration(duration);
    EXPECT_EQ(duration, 1.5f);
    EXPECT_TRUE(screen->firstShowBehaviour->get_enabled());
    EXPECT_FALSE(screen->laterShowBehaviour->get_enabled());
    screen->Show();
    // Has to be set again, as the call after the first show left 1.5 in it.
    duration = 0.25f;
    screen->GetFirstFadeInDuration(duration);
    EXPECT_EQ(duration, 0.25f);
    EXPECT_FALSE(screen->firstShowBehaviour->get_enabled());
    EXPECT_TRUE(screen->laterShowBehaviour->get_enabled());
    EXPECT_EQ(screen->get_ShowCount(), 2);
}

TEST_F(SelectGameScreenTest, TheNameTakesOnlyTheFontsCharactersAndComesBackTrimmed)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Name Screen");
    qv::Ref<Game::SlotNameScreen> naming = Add<Game::SlotNameScreen>(root);
    EXPECT_EQ(naming->GetName()->ToUtf8(), Game::SlotNameScreen::kNoInputName) << "no text input";
    qv::Ref<TarvoEngine::GameObject> field = Make("Field");
    field->get_transform()->SetParent(root->get_transform());
    qv::Ref<Game::LabelWidget> label = Add<Game::LabelWidget>(field);
    qv::Ref<Game::WidgetFont> font = Add<Game::WidgetFont>(Make("Font"));
    // Gives the font exactly three visible characters and the space. The space needs a glyph like
    // any other character, or names of two words couldn't be typed.
    for (char16_t c : std::u16string(u"Ad a"))
        font->glyphData->GetGlyph(int32_t(c), true);
    label->font = font;
    qv::Ref<Game::TextInputWidget> input = Add<Game::TextInputWidget>(field);
    input->textLabel = label;
    naming->inputObject = field;
    naming->Show();
    // An accepted character comes back unchanged; 0 means that it is dropped.
    EXPECT_EQ(naming->ValidateCharacter(Text(""), u'A'), u'A');
    EXPECT_EQ(naming->ValidateCharacter(Text("A"), u' '), u' ');
    EXPECT_EQ(naming->ValidateCharacter(Text("A"), u'\u263A'), 0) << "no glyph";
    EXPECT_EQ(naming->ValidateCharacter(Text("A"), u'Z'), 0) << "no glyph";
    // Only the outer spaces go; the one inside "Ad a" stays, and a name of nothing but spaces
    // reads as empty. Text set directly doesn't pass through ValidateCharacter.
    for (const auto& [typed, read] :
         {std::pair<const char*, const char*>{"  Ad a ", "Ad a"}, {"   ", ""}, {"Ada", "Ada"}})
    {
        input->SetText(Text(typed));
        EXPECT_EQ(naming->GetName()->ToUtf8(), read) << typed;
    }
    // The name is trimmed, cut to the limit and trimmed again. "  Adaline " becomes "Adaline" and
    // then "Adal", where cutting first would leave "Ad". "Ad  aaa" is cut to "Ad" and two spaces,
    // which the second trim removes.
    input->maxLength = 4;
    for (const auto& [typed, read] :
         {std::pair<const char*, const char*>{"  Adaline ", "Adal"}, {" Ad aa", "Ad a"}, {"Ad  aaa", "Ad"}})
    {
        input->SetText(Text(typed));
        EXPECT_EQ(naming->GetName()->ToUtf8(), read) << typed << ": kept to the input's limit";
    }
    input->maxLength = 0;
    naming->Show();
    EXPECT_EQ(naming->GetName()->ToUtf8(), "") << "a show clears the text";
}

// Global because the stub that reads it is a plain function. It keeps its value between passes, so
// the loop below sets it to true again before each show.
bool g_KeyboardVisible = true;
bool StubKeyboardVisible()
{
    return g_KeyboardVisible;
}

TEST_F(SelectGameScreenTest, EachShowClearsAndSelectsTheInputAndADismissedKeyboardDeselectsItNextFrame)
{
    GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::TouchScreenKeyboard_get_visible)> visible{
        TarvoEngine::icall::TouchScreenKeyboard_get_visible, &StubKeyboardVisible};
    qv::Ref<TarvoEngine::GameObject> root = Make("Name Screen");
    qv::Ref<Game::SlotNameScreen> naming = Add<Game::SlotNameScreen>(root);
    qv::Ref<TarvoEngine::GameObject> field = Make("Field");
    field->get_transform()->SetParent(root->get_transform());
    qv::Ref<Game::TextInputWidget> input = Add<Game::TextInputWidget>(field);
    input->textLabel = Add<Game::LabelWidget>(field);
    naming->inputObject = field;
    // The second pass starts from a deselected input and a dismissed keyboard, and shows that
    // neither carries over into the next show.
    for (int show = 0; show < 2; ++show)
    {
        g_KeyboardVisible = true;
        naming->Show();
        input->SetText(Text("Ann"));
        naming->Show();
        EXPECT_EQ(naming->GetName()->ToUtf8(), "") << show << ": the show cleared the text";
        // Compares names, so the selected object is recognised as the field that holds the input.
        EXPECT_TRUE(qv::StringEquals(Game::WidgetEventCamera::get_Selected()->get_name(), field->get_name()));
        naming->Update();
        EXPECT_FALSE(Game::WidgetEventCamera::get_Selected().IsNull()) << "the keyboard is up: still editing";
        g_KeyboardVisible = false;
        // One update after the keyboard has gone is enough; the update before it, with the
        // keyboard still up, had to leave the selection alone.
        naming->Update();
        EXPECT_TRUE(Game::WidgetEventCamera::get_Selected().IsNull()) << "dismissed: deselected";
    }
}
} // namespace SelectGameScreenTest
