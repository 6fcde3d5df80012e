// The give-and-wait nodes: items added in order ("On Dismissed" only through a shown prompt: none for
// an empty array, a suppressed message or a held item; an object without an item asserted), the
// eyepiece or a lens by name ("" as null; the eyepiece keeps no callback, so its "On Dismissed"
// never comes), a checkpoint entered once in the current slot, exactly one mobile-camera event per
// In, and the touch wait raising "On Touch" after releasing, so its handler can capture again.
#include "Game/Camera/Goggles.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/VisualScripting/Actions/GiveAndWaitNodes.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedResourceManager.h"
#include "Tests/Game/TouchTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace GiveAndWaitNodesTests
{
using TarvoEngine::GameObject;

std::string FailureOf(const std::function<void()>& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? "" : e->GetClass()->name;
}

template <class Node> qv::Ref<typename Node::Handler> Counter(int& count)
{
    return qv::MakeDelegateFromLambda<typename Node::Handler>(
        [&count](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++count; });
}

qv::Ref<Game::NodeTargets> Targets(std::initializer_list<qv::Ref<GameObject>> list)
{
    qv::Ref<Game::NodeTargets> a = Game::NodeTargets::New(int32_t(list.size()));
    int32_t i = 0;
    for (const auto& go : list)
        a->Data()[i++] = go;
    return a;
}

class GiveAndWaitNodesTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override { PuzzleFixture::SetUp(); }
    void TearDown() override { PuzzleFixture::TearDown(); }
};

// The inventory's room with the HUD's item prompt.
class GiveToInventoryTest : public GameTest::InventoryFixture
{
  protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        qv::Ref<GameObject> promptObject = Make("Prompt");
        qv::Ref<GameObject> labelObject = Make("Prompt Label");
        labelObject->get_transform()->SetParent(promptObject->get_transform());
        prompt = Add<Game::ItemPrompt>(promptObject);
        prompt->NameLabel = Add<Game::LabelWidget>(labelObject);
        hud->ItemPrompt = prompt;
    }
    // Lets the prompt's minimum time pass and taps it away.
    void DismissPrompt()
    {
        s_DeltaTime = 0.6f;
        prompt->Update();
        prompt->Update();
        prompt->OnTap(TarvoEngine::Vector2{0, 0});
    }
    qv::Ref<Game::ItemPrompt> prompt;
};

TEST_F(GiveToInventoryTest, ItemsAreAddedInOrderAndOnlyAShownPromptRaisesOnDismissed)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<Game::AddToInventoryNode> node = qv::New<Game::AddToInventoryNode>();
    int added = 0;
    node->add_Added(Counter<Game::AddToInventoryNode>(added));
    node->In(Targets({}), false);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(manager->Items->get_Count(), 0);
    EXPECT_FALSE(prompt->get_IsOpen());
    // Suppressed: added, with no prompt to dismiss.
    qv::Ref<GameObject> key = red->get_gameObject();
    node->In(Targets({nullptr, key}), true);
    EXPECT_EQ(manager->Items->get_Count(), 1);
    EXPECT_FALSE(prompt->get_IsOpen());
    // Held already: nothing, also with the message.
    node->In(Targets({key}), false);
    EXPECT_EQ(manager->Items->get_Count(), 1);
    EXPECT_FALSE(prompt->get_IsOpen());
    DismissPrompt();
    EXPECT_EQ(added, 0);
    // A new item with its prompt: "On Dismissed" when the prompt is dismissed; an object without an
    // item is asserted, naming it, and the next target still comes in.
    qv::Ref<GameObject> gem = blue->get_gameObject();
    node->In(Targets({Make("Stone"), gem}), false);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Stone"), std::string::npos) << asserts[0];
    ASSERT_EQ(manager->Items->get_Count(), 2);
    EXPECT_EQ(manager->Items->get_Item(1)->get_gameObject(), gem);
    EXPECT_TRUE(prompt->get_IsOpen());
    EXPECT_EQ(added, 0);
    DismissPrompt();
    EXPECT_FALSE(prompt->get_IsOpen());
    EXPECT_EQ(added, 1);
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, false); }), "NullReferenceException");
}

TEST_F(GiveAndWaitNodesTest, TheGogglesNodeGivesALensByNameOrTheEyepieceForAnEmptyNameAndNeverRaises)
{
    qv::Ref<Game::AddToGogglesNode> node = qv::New<Game::AddToGogglesNode>();
    EXPECT_EQ(FailureOf([&] { node->In(Text("Star")); }), "NullReferenceException");
    qv::Ref<Game::Goggles> goggles = Add<Game::Goggles>(Make("Goggles"));
    for (const char* name : {"Moon", "Star"})
    {
        qv::Ref<Game::GogglesSymbol> symbol = qv::New<Game::GogglesSymbol>();
        symbol->name = Text(name);
        goggles->symbols->Add(symbol);
    }
    auto unlocked = [&] {
        return std::vector<bool>{goggles->symbols->get_Item(0)->unlocked, goggles->symbols->get_Item(1)->unlocked};
    };
    int dismissed = 0;
    node->add_Dismissed(Counter<Game::AddToGogglesNode>(dismissed));
    node->In(Text(""));
    EXPECT_TRUE(goggles->get_IsAvailable()) << "\"\" gives the eyepiece itself, as null does";
    EXPECT_EQ(unlocked(), (std::vector<bool>{false, false}));
    node->In(nullptr);
    EXPECT_EQ(unlocked(), (std::vector<bool>{false, false}));
    EXPECT_EQ(goggles->SymbolIndex(), -1);
    node->In(Text("Star"));
    EXPECT_EQ(unlocked(), (std::vector<bool>{false, true}));
    EXPECT_EQ(goggles->SymbolIndex(), 1) << "the new lens is selected";
    EXPECT_TRUE(node->get_Out());
    // The eyepiece keeps no callback: "On Dismissed" is never raised.
    goggles->TurnOn();
    qv::Ref<System::String> lens;
    EXPECT_TRUE(goggles->TryGetSymbolName(lens));
    ASSERT_FALSE(lens.IsNull());
    EXPECT_EQ(lens->ToUtf8(), "Star");
    goggles->TurnOff();
    EXPECT_EQ(dismissed, 0);
}

TEST_F(GiveAndWaitNodesTest, ACheckpointEntersTheCurrentSlotOnce)
{
    qv::Ref<Game::AddTelemetryCheckpointNode> node = qv::New<Game::AddTelemetryCheckpointNode>();
    EXPECT_EQ(FailureOf([&] { node->In(Text("Stairs")); }), "NullReferenceException");
    qv::Ref<Game::GameProgress> progress = Add<Game::GameProgress>(Make("Progress"));
    ASSERT_FALSE(progress->get_CurrentSlot().IsNull());
    node->In(Text("Stairs"));
    node->In(Text("Stairs"));
    EXPECT_TRUE(node->get_Out());
    ASSERT_FALSE(progress->get_CurrentSlot()->checkpoints.IsNull());
    EXPECT_EQ(progress->get_CurrentSlot()->checkpoints->get_Count(), 1);
    node->In(Text("Attic"));
    EXPECT_EQ(progress->get_CurrentSlot()->checkpoints->get_Count(), 2);
}

TEST_F(GiveAndWaitNodesTest, TheMobileCameraTestRaisesExactlyOneEventPerIn)
{
    GameTest::ScopedResourceManager resources;
    Game::DeviceSettings::ForgetRun();
    qv::Ref<Game::AreMobileCamerasEnabledNode> node = qv::New<Game::AreMobileCamerasEnabledNode>();
    int enabled = 0, disabled = 0;
    node->add_MobileCamerasEnabled(Counter<Game::AreMobileCamerasEnabledNode>(enabled));
    node->add_MobileCamerasDisabled(Counter<Game::AreMobileCamerasEnabledNode>(disabled));
    for (bool flag : {true, false, false, true})
    {
        Game::DeviceSettings::get_Instance()->PreferenceFlagA = flag;
        const int before = enabled + disabled;
        node->In();
        EXPECT_EQ(enabled + disabled, before + 1);
    }
    EXPECT_EQ(enabled, 2);
    EXPECT_EQ(disabled, 2);
    Game::DeviceSettings::ForgetRun();
}

TEST_F(GiveAndWaitNodesTest, TheSmallScreenTestReadsTheFlagAtEachIn)
{
    GameTest::ScopedResourceManager resources;
    Game::DeviceSettings::ForgetRun();
    qv::Ref<Game::CheckSmallScreenNode> node = qv::New<Game::CheckSmallScreenNode>();
    std::string seen;
    node->add_SmallScreen(qv::MakeDelegateFromLambda<Game::CheckSmallScreenNode::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { seen += 'S'; }));
    node->add_LargeScreen(qv::MakeDelegateFromLambda<Game::CheckSmallScreenNode::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { seen += 'L'; }));
    // The flag changed between calls (the debug menu's toggle) decides the next call only.
    for (bool small : {false, true, true, false})
    {
        Game::DeviceSettings::get_Instance()->SmallScreen = small;
        node->In();
    }
    EXPECT_EQ(seen, "LSSL");
    Game::DeviceSettings::ForgetRun();
}

TEST_F(GiveAndWaitNodesTest, TheTouchWaitRaisesOnTouchAfterReleasingSoItsHandlerCanCaptureAgain)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<Game::WaitForTouchNode> node = qv::New<Game::WaitForTouchNode>();
    EXPECT_EQ(FailureOf([&] { node->In(); }), "NullReferenceException");
    qv::Ref<Game::TouchInterface> touches = Add<Game::TouchInterface>(Make("Touches"));
    ASSERT_EQ(Game::TouchInterface::S().s_Instance, touches);
    int touched = 0;
    bool capturedAtEvent = true;
    node->add_Touched(qv::MakeDelegateFromLambda<Game::WaitForTouchNode::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
        {
            capturedAtEvent = touches->get_IsInputCaptured();
            if (++touched == 1)
                node->In();
        }));
    node->In();
    EXPECT_TRUE(node->get_Out());
    EXPECT_TRUE(touches->get_IsInputCaptured());
    touches->TouchBegan(0, 10.0f, 10.0f);
    EXPECT_EQ(touched, 1);
    EXPECT_FALSE(capturedAtEvent);
    EXPECT_TRUE(touches->get_IsInputCaptured()) << "captured again by the handler";
    touches->TouchBegan(1, 20.0f, 20.0f);
    EXPECT_EQ(touched, 2);
    EXPECT_FALSE(touches->get_IsInputCaptured());
    EXPECT_TRUE(asserts.empty()) << "no double capture";
}
// A message box holds the input when the wait begins (a line's wait after a cutscene that ended
// under the box): the box's tap closes the box, and only the next tap answers the wait.
TEST_F(GiveAndWaitNodesTest, ATouchWaitBegunUnderAnotherOwnerTakesTheTapAfterTheOwnersOwn)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<Game::TouchInterface> touches = Add<Game::TouchInterface>(Make("Touches"));
    qv::Ref<GameTest::TouchProbe> handler = Add<GameTest::TouchProbe>(Make("Handler"));
    touches->set_TouchHandler(handler);
    std::vector<std::string> heard;
    touches->CaptureInput(qv::MakeDelegateFromLambda<Game::TouchInterface::Callback>(
        [&](TarvoEngine::Vector2)
        {
            heard.push_back("box");
            touches->ReleaseInput();
        }));
    qv::Ref<Game::WaitForTouchNode> node = qv::New<Game::WaitForTouchNode>();
    node->add_Touched(qv::MakeDelegateFromLambda<Game::WaitForTouchNode::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { heard.push_back("wait"); }));
    node->In();
    EXPECT_TRUE(asserts.empty()) << "the wait took the box's input";
    touches->TouchBegan(0, 10.0f, 10.0f);
    EXPECT_EQ(heard, std::vector<std::string>{"box"});
    EXPECT_TRUE(touches->get_IsInputCaptured());
    EXPECT_FALSE(handler->get_enabled()) << "the scene took a touch between the two owners";
    touches->TouchBegan(1, 20.0f, 20.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"box", "wait"}));
    EXPECT_FALSE(touches->get_IsInputCaptured());
    EXPECT_TRUE(handler->get_enabled());
}
} // namespace GiveAndWaitNodesTests
