// The give-and-wait nodes: items added in order ("On Dismissed" only through a shown prompt: none for
// an empty array, a suppressed message or a held item; an object without an item asserted), the
// eyepiece or a lens by name ("" as null; the eyepiece keeps no callback, so its "On Dismissed"
// never comes), a checkpoint entered once in the current slot, exactly one mobile-camera event per
// In, and the touch wait raising "On Touch" after releasing, so its handler can capture again.
#include "Game/Camera/Goggles.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/VisualScripting/Actions/GiveAndWaitNodes.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedResourceManager.h"

#include <functional>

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

class GiveAndWaitNodesTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override { PuzzleFixture::SetUp(); }
    void TearDown() override { PuzzleFixture::TearDown(); }
    static qv::Ref<Game::NodeTargets> Targets(std::initializer_list<qv::Ref<GameObject>> list)
    {
        qv::Ref<Game::NodeTargets> a = Game::NodeTargets::New(int32_t(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
    qv::Ref<GameObject> Item(const char* name)
    {
        qv::Ref<GameObject> go = Make(name);
        Add<Game::InventoryItem>(go);
        return go;
    }
};

TEST_F(GiveAndWaitNodesTest, ItemsAreAddedInOrderAndOnlyAShownPromptRaisesOnDismissed)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<Game::InventoryManager> inventory = Add<Game::InventoryManager>(Make("Inventory"));
    qv::Ref<Game::AddToInventoryNode> node = qv::New<Game::AddToInventoryNode>();
    int added = 0;
    node->add_Added(Counter<Game::AddToInventoryNode>(added));
    node->In(Targets({}), false);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(inventory->Items->get_Count(), 0);
    EXPECT_TRUE(inventory->get_PromptCallback().IsNull());
    // Suppressed: added, with no prompt to dismiss.
    qv::Ref<GameObject> key = Item("Key");
    node->In(Targets({nullptr, key}), true);
    EXPECT_EQ(inventory->Items->get_Count(), 1);
    EXPECT_TRUE(inventory->get_PromptCallback().IsNull());
    // Held already: nothing, also with the message.
    node->In(Targets({key}), false);
    EXPECT_EQ(inventory->Items->get_Count(), 1);
    EXPECT_TRUE(inventory->get_PromptCallback().IsNull());
    EXPECT_EQ(added, 0);
    // A new item with its prompt: "On Dismissed" when the prompt is dismissed; an object without an
    // item is asserted, naming it, and the next target still comes in.
    qv::Ref<GameObject> gem = Item("Gem");
    node->In(Targets({Make("Stone"), gem}), false);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Stone"), std::string::npos) << asserts[0];
    ASSERT_EQ(inventory->Items->get_Count(), 2);
    EXPECT_EQ(inventory->Items->get_Item(1)->get_gameObject(), gem);
    ASSERT_FALSE(inventory->get_PromptCallback().IsNull());
    EXPECT_EQ(added, 0);
    inventory->get_PromptCallback()->Invoke();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, false); }), "NullReferenceException");
}

TEST_F(GiveAndWaitNodesTest, TheGogglesNodeGivesALensByNameOrTheEyepieceForAnEmptyNameAndNeverRaises)
{
    qv::Ref<Game::AddToGogglesNode> node = qv::New<Game::AddToGogglesNode>();
    EXPECT_EQ(FailureOf([&] { node->In(Text("Star")); }), "NullReferenceException");
    qv::Ref<Game::Goggles> goggles = Add<Game::Goggles>(Make("Goggles"));
    int dismissed = 0;
    node->add_Dismissed(Counter<Game::AddToGogglesNode>(dismissed));
    node->In(Text(""));
    EXPECT_TRUE(goggles->get_IsAvailable()) << "\"\" gives the eyepiece itself, as null does";
    EXPECT_TRUE(goggles->get_LastUnlockedSymbol().IsNull());
    node->In(nullptr);
    EXPECT_TRUE(goggles->get_LastUnlockedSymbol().IsNull());
    node->In(Text("Star"));
    ASSERT_FALSE(goggles->get_LastUnlockedSymbol().IsNull());
    EXPECT_EQ(goggles->get_LastUnlockedSymbol()->ToUtf8(), "Star");
    EXPECT_TRUE(node->get_Out());
    // The eyepiece keeps no callback: "On Dismissed" is never raised.
    goggles->TurnOn();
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
} // namespace GiveAndWaitNodesTests
