// The HUD: the goggles and lens buttons, the text box and its alpha, the message mode while an
// item is examined, the selected-item label, flashing, the back-button override and the button
// relay.
#include "Game/Camera/Goggles.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"

#include <algorithm>

namespace GameTest::HUDSuite
{
using Game::HUD;
using Game::HUDButton;

// Extends the inventory fixture with the objects the HUD switches on and off. The tests call the
// HUD directly, then read active flags, label texts and flash components, so no frame has to run
// between a call and its check.
class HUDTest : public InventoryFixture
{
  protected:
    void SetUp() override
    {
        // The base must run first: it provides the hud whose fields are filled in below.
        InventoryFixture::SetUp();
        hud->GogglesButton = Make("Goggles Button");
        // List order matters: the first button stands for "no symbol", so symbol n belongs to
        // index n + 1. With three buttons, symbol 1 is the last that has one.
        for (const char* name : {"Lens None", "Lens 0", "Lens 1"})
            hud->LensButtons->Add(Make(name));
        hud->BackButton = Make("Back");
        hud->HintButton = Make("Hint");
        hud->SelectedItemLabel = Make("Selected Item");
        qv::Ref<TarvoEngine::GameObject> labelObject = Make("Selected Item Text");
        // The label sits on a child, not on SelectedItemLabel itself, so the HUD has to search
        // downwards to set the text.
        labelObject->get_transform()->SetParent(hud->SelectedItemLabel->get_transform());
        Add<Game::LabelWidget>(labelObject);
        hud->TextBox = Make("Text Box");
        hud->TextBoxTitle = AddChildLabel(hud->TextBox, "Title");
        hud->TextBoxDetailRoot = Make("Detail Root");
        hud->TextBoxDetailRoot->get_transform()->SetParent(hud->TextBox->get_transform());
        // Being under the detail root, this label disappears with it; the HUD shows either this
        // root or the no-detail root, never both.
        hud->TextBoxDetail = AddChildLabel(hud->TextBoxDetailRoot, "Detail");
        hud->TextBoxNoDetailRoot = Make("No Detail Root");
        hud->TextBoxNoDetailRoot->get_transform()->SetParent(hud->TextBox->get_transform());
        // The key's text goes before a detail with a colon and a space: "a key" is shown as
        // "FOUND: a key".
        hud->TextBoxDetailKey = Text("FOUND");
        for (auto* target : {&hud->BackFlashTarget, &hud->GogglesFlashTarget, &hud->HintFlashTarget})
        {
            *target = Make("Flash Target");
            // Two flash components go on each target, both off, so a switch that reaches only the
            // first one is noticed by Flashing.
            Add<Game::HUDFlash>(*target)->set_enabled(false);
            Add<Game::HUDFlash>(*target)->set_enabled(false);
        }
    }
    qv::Ref<Game::LabelWidget> AddChildLabel(const qv::Ref<TarvoEngine::GameObject>& parent, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform());
        return Add<Game::LabelWidget>(go);
    }
    // True only when both components are on. It indexes 0 and 1 directly, so the target must carry
    // at least two HUDFlash components, as the SetUp targets do.
    static bool Flashing(const qv::Ref<TarvoEngine::GameObject>& target)
    {
        qv::Ref<qv::Array<qv::Ref<Game::HUDFlash>>> flashes = target->GetComponents<Game::HUDFlash>();
        return (*flashes)[0]->get_enabled() && (*flashes)[1]->get_enabled();
    }
    // Takes each button's own active flag in list order, so one comparison checks both the button
    // that shows and those that must not.
    std::vector<bool> Lenses()
    {
        std::vector<bool> shown;
        for (int32_t i = 0; i < hud->LensButtons->get_Count(); ++i)
            shown.push_back(hud->LensButtons->get_Item(i)->get_activeSelf());
        return shown;
    }
};

TEST_F(HUDTest, TheGogglesButtonHidesUntilTheGogglesAreAvailable)
{
    hud->Start();
    EXPECT_FALSE(hud->GogglesButton->get_activeSelf());
    EXPECT_FALSE(hud->BackButton->get_activeSelf());
    EXPECT_FALSE(hud->HintButton->get_activeSelf());
    // Lifting the hidden flag is not enough; the button also needs the goggles to be available.
    // MakeAvailable then shows it by itself, with no further HUD call.
    goggles->SetButtonHidden(false);
    EXPECT_FALSE(hud->GogglesButton->get_activeSelf()) << "not available yet";
    goggles->MakeAvailable(nullptr);
    EXPECT_TRUE(hud->GogglesButton->get_activeSelf());
    // A second Start must read the present availability instead of hiding the button
    // unconditionally.
    hud->Start();
    EXPECT_TRUE(hud->GogglesButton->get_activeSelf()) << "available at start";
}

TEST_F(HUDTest, TheLensButtonOfTheSymbolShowsAloneAndAnIndexPastTheListLeavesThem)
{
    // Symbol -1 maps to index 0, the "Lens None" button.
    goggles->SetSymbol(-1);
    hud->ShowGogglesButton(true);
    EXPECT_EQ(Lenses(), (std::vector<bool>{true, false, false})) << "no symbol: the first button";
    goggles->SetSymbol(1);
    hud->ShowGogglesButton(true);
    EXPECT_EQ(Lenses(), (std::vector<bool>{false, false, true}));
    // Symbol 2 maps to index 3 in a list of three. The lens buttons keep the state left by symbol
    // 1, while the goggles button still follows the argument.
    goggles->SetSymbol(2);
    hud->ShowGogglesButton(false);
    EXPECT_EQ(Lenses(), (std::vector<bool>{false, false, true})) << "one past the list";
    EXPECT_FALSE(hud->GogglesButton->get_activeSelf());
}

TEST_F(HUDTest, TheTextBoxShowsTheNoDetailRootForAnEmptyDetailAndTheKeysTextBeforeADetail)
{
    // An empty string and a null must take the same path, since callers may pass either for "no
    // detail".
    for (const char* detail : {"", static_cast<const char*>(nullptr)})
    {
        hud->ShowTextBox(Text("TITLE"), detail ? Text(detail) : nullptr);
        EXPECT_TRUE(hud->TextBox->get_activeSelf());
        EXPECT_EQ(hud->TextBoxTitle->GetText()->ToUtf8(), "TITLE");
        EXPECT_FALSE(hud->TextBoxDetailRoot->get_activeSelf());
        EXPECT_TRUE(hud->TextBoxNoDetailRoot->get_activeSelf());
    }
    // The box is still open from the loop, so this call must swap both roots, not just turn one
    // on.
    hud->ShowTextBox(Text("TITLE"), Text("a key"));
    EXPECT_TRUE(hud->TextBoxDetailRoot->get_activeSelf());
    EXPECT_FALSE(hud->TextBoxNoDetailRoot->get_activeSelf());
    EXPECT_EQ(hud->TextBoxDetail->GetText()->ToUtf8(), "FOUND: a key");
}

TEST_F(HUDTest, ADetailWithNoLabelToShowItInIsDroppedWithOneWarningAndTheTitleStillShows)
{
    FailedAsserts asserts;
    // Without the label the HUD must fall back to the no-detail root; showing the detail root
    // would leave an empty frame.
    hud->TextBoxDetail = nullptr;
    LogLines().clear();
    hud->ShowTextBox(Text("TITLE"), Text("1/2"));
    EXPECT_TRUE(hud->TextBox->get_activeSelf());
    EXPECT_EQ(hud->TextBoxTitle->GetText()->ToUtf8(), "TITLE");
    EXPECT_FALSE(hud->TextBoxDetailRoot->get_activeSelf());
    EXPECT_TRUE(hud->TextBoxNoDetailRoot->get_activeSelf());
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("no detail label"), std::string::npos) << asserts[0];
    // The failure is reported as an assert and as exactly one log line, counted from the clear
    // above.
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                            [](const std::string& l) { return l.find("no detail label") != std::string::npos; }),
              1);
}

TEST_F(HUDTest, TextAlphaZeroHidesTheBoxAndAnyPositiveAlphaShowsIt)
{
    hud->ShowTextBox(Text("TITLE"), Text("x"));
    // The order goes through both transitions twice: shown, hidden, shown again at 0.01, hidden.
    // The limit is exactly zero, and the labels receive the alpha even when the box is being
    // hidden.
    for (float alpha : {0.5f, 0.0f, 0.01f, 0.0f})
    {
        hud->SetTextBoxAlpha(alpha);
        EXPECT_EQ(hud->TextBox->get_activeSelf(), alpha > 0) << alpha;
        EXPECT_FLOAT_EQ(hud->TextBoxTitle->get_Alpha(), alpha);
        EXPECT_FLOAT_EQ(hud->TextBoxDetail->get_Alpha(), alpha);
    }
}

TEST_F(HUDTest, MessageModeZeroBecomesTwoWhileTheItemLabelShows)
{
    red->DisplayNameKey = Text("ITEM_RED");
    struct Case
    {
        bool examining;
        // Only a request for 0 during examination is changed: {true, 0} gives 2, while {true, 1}
        // stays 1.
        int32_t asked, used;
    } const cases[] = {{false, 0, 0}, {false, 1, 1}, {true, 0, 2}, {true, 1, 1}, {true, 2, 2}};
    for (const Case& c : cases)
    {
        // Each case sets the selection state itself, so none depends on the one before it.
        if (c.examining)
            hud->ShowSelectedItem(red, true);
        else
            hud->HideSelectedItem();
        hud->ShowMessage(Text("Locked."), nullptr, c.asked, 0.0f);
        EXPECT_EQ(hud->get_MessageMode(), c.used) << c.examining << " " << c.asked;
    }
}

TEST_F(HUDTest, TheSelectedItemLabelShowsTheDisplayNameAndTheBackButtonWhenAsked)
{
    red->DisplayNameKey = Text("ITEM_RED");
    // Start hides the back button, so the later check proves that a false second argument leaves
    // it hidden.
    hud->Start();
    hud->ShowSelectedItem(red, false);
    EXPECT_TRUE(hud->SelectedItemLabel->get_activeSelf());
    qv::Ref<Game::LabelWidget> label = hud->SelectedItemLabel->GetComponentInChildren<Game::LabelWidget>(true);
    EXPECT_EQ(label->GetText()->ToUtf8(), "ITEM_RED");
    EXPECT_FALSE(hud->BackButton->get_activeSelf());
    hud->HideSelectedItem();
    // The name label and the back button are decided separately: the item's own flag suppresses
    // the label, while the argument still brings up the button.
    red->ShowNameWhenSelected = false;
    hud->ShowSelectedItem(red, true);
    EXPECT_FALSE(hud->SelectedItemLabel->get_activeSelf());
    EXPECT_TRUE(hud->BackButton->get_activeSelf());
    hud->HideSelectedItem();
    EXPECT_FALSE(hud->BackButton->get_activeSelf());
}

TEST_F(HUDTest, ClearingTheFlashesSparesTheHintButton)
{
    // The item needs a slot in the viewer before a flash can be asked for by its name.
    Game::InventoryManager::AddItem(red, nullptr, true);
    hud->FlashInventoryBackButton(true);
    hud->FlashGogglesButton(true);
    hud->FlashHintButton(true);
    hud->FlashInventoryItem(Text("Red"));
    qv::Ref<Game::InventorySlot> slot = viewer->Slots->get_Item(0);
    EXPECT_TRUE(slot->Flash->get_enabled());
    EXPECT_TRUE(Flashing(hud->BackFlashTarget));
    // What "Clear Flash HUD" asks for.
    hud->FlashInventoryItem(nullptr);
    hud->FlashInventoryBackButton(false);
    hud->FlashGogglesButton(false);
    hud->FlashCameraButton(false);
    EXPECT_FALSE(slot->Flash->get_enabled());
    EXPECT_FALSE(Flashing(hud->BackFlashTarget));
    EXPECT_FALSE(Flashing(hud->GogglesFlashTarget));
    // The hint flash has its own call, which the sequence above does not make, so it keeps
    // running.
    EXPECT_TRUE(Flashing(hud->HintFlashTarget));
    // A null target and one without a flash component must both be ignored; reaching the end of
    // the test is the check.
    HUD::SetFlashing(nullptr, true);
    HUD::SetFlashing(Make("No Flash"), true);
}

TEST_F(HUDTest, ASecondBackOverrideAssertsAndReplacesTheFirst)
{
    int first = 0, second = 0;
    FailedAsserts asserts;
    hud->SetBackOverride(qv::MakeDelegateFromLambda<HUD::Callback>([&first] { ++first; }));
    EXPECT_TRUE(asserts.empty());
    // The replacement takes effect despite the assert, so the press below raises second to 1 and
    // leaves first at 0.
    hud->SetBackOverride(qv::MakeDelegateFromLambda<HUD::Callback>([&second] { ++second; }));
    EXPECT_EQ(asserts.size(), 1u);
    hud->OnBackButton();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    hud->SetBackOverride(nullptr);
    EXPECT_EQ(asserts.size(), 1u) << "clearing never asserts";
    // While input is blocked, a back press must not reach the override.
    controller->BlockInput();
    hud->SetBackOverride(qv::MakeDelegateFromLambda<HUD::Callback>([&first] { ++first; }));
    hud->OnBackButton();
    EXPECT_EQ(first, 0) << "blocked";
    controller->UnblockInput();
    // The callback holds a reference to a local of this test, so it is removed before that local
    // goes out of scope.
    hud->SetBackOverride(nullptr);
}

TEST_F(HUDTest, TheButtonRelayCallsTheHandlersOfItsAction)
{
    Game::InventoryManager::AddItem(red, nullptr, true);
    manager->SelectItem(red);
    qv::Ref<HUDButton> back = Add<HUDButton>(Make("Back Relay"));
    back->Action = HUDButton::kBack;
    back->OnClick();
    EXPECT_TRUE(manager->get_Selected().IsNull()) << "back deselects";
    qv::Ref<HUDButton> mode = Add<HUDButton>(Make("Mode Relay"));
    mode->Action = HUDButton::kMode;
    // The mode button works while held: a click does nothing, press turns the mode on and release
    // turns it off.
    mode->OnClick();
    EXPECT_FALSE(controller->get_IsModeActive()) << "the mode button answers its press only";
    mode->OnPress(true);
    EXPECT_TRUE(controller->get_IsModeActive());
    mode->OnPress(false);
    EXPECT_FALSE(controller->get_IsModeActive());
    qv::Ref<HUDButton> lens = Add<HUDButton>(Make("Lens Relay"));
    lens->Action = HUDButton::kLens;
    lens->OnClick();
    EXPECT_EQ(goggles->SymbolIndex(), 0);
    qv::Ref<HUDButton> eyepiece = Add<HUDButton>(Make("Goggles Relay"));
    eyepiece->Action = HUDButton::kGoggles;
    eyepiece->OnClick();
    EXPECT_TRUE(goggles->IsOn());
}
} // namespace GameTest::HUDSuite
