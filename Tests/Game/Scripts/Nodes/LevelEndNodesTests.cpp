// The locked-touch event and the level-end nodes: graphs hear each locked touch from the relay,
// none listening is no failure, a relay without an item reports and fails in its Start and never
// fires; the level ends reach the controller (none: NullReferenceException), the demo form only
// for the stored end point (2 when none is stored).
#include "Game/Core/GameController.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/UI/UiTestSupport.h"

#include <functional>

namespace
{
using Game::GameController;
using Game::LevelCompleteDemoNode;
using Game::LevelCompleteNode;
using Game::LockedTouchEvent;
using Game::PuzzleItem;

std::string LevelEndFailureOf(const std::function<void()>& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? "" : e->GetClass()->name;
}

// The preferences are the fixture's own, so the end point starts unwritten.
class LevelEndNodesTest : public GameTest::UiFixture
{
  protected:
    qv::Ref<GameController> Controller()
    {
        qv::Ref<GameController> c = Add<GameController>(Make("Game Controller"));
        if (GameController::get_Instance().get() != c.get())
            c->Awake();
        return c;
    }
};

TEST_F(LevelEndNodesTest, TheDemoNodeEndsTheLevelOnlyAtTheStoredEndPoint)
{
    qv::Ref<GameController> controller = Controller();
    auto demo = qv::New<LevelCompleteDemoNode>();
    struct Case
    {
        int32_t stored; // 0: never written
        int32_t endPoint;
        bool ends;
    } const cases[] = {{0, 1, false}, {0, 2, true}, {0, 3, false}, {3, 2, false}, {3, 3, true}, {-1, -1, true}};
    for (const Case& c : cases)
    {
        if (c.stored != 0)
            TarvoEngine::PlayerPrefs::SetInt(Game::GraphRuntimeLiterals::DemoEndPointKey(), c.stored);
        const int32_t before = controller->get_LevelEndedCount();
        demo->In(c.endPoint);
        EXPECT_TRUE(demo->get_Out());
        EXPECT_EQ(controller->get_LevelEndedCount() - before, c.ends ? 1 : 0) << c.stored << " " << c.endPoint;
    }
    auto plain = qv::New<LevelCompleteNode>();
    const int32_t before = controller->get_LevelEndedCount();
    plain->In();
    plain->In();
    EXPECT_TRUE(plain->get_Out());
    EXPECT_EQ(controller->get_LevelEndedCount() - before, 2);
}

TEST_F(LevelEndNodesTest, WithoutAControllerTheLevelEndsFail)
{
    ASSERT_TRUE(GameController::get_Instance().IsNull());
    EXPECT_EQ(LevelEndFailureOf([] { qv::New<LevelCompleteNode>()->In(); }), "NullReferenceException");
    EXPECT_EQ(LevelEndFailureOf([] { qv::New<LevelCompleteDemoNode>()->In(2); }), "NullReferenceException");
    // The demo node at another end point never reaches the controller.
    EXPECT_EQ(LevelEndFailureOf([] { qv::New<LevelCompleteDemoNode>()->In(1); }), "");
    // A destroyed controller gives up the instance.
    qv::Ref<GameController> controller = Controller();
    TarvoEngine::Object::DestroyImmediate(controller->get_gameObject());
    EXPECT_EQ(LevelEndFailureOf([] { qv::New<LevelCompleteNode>()->In(); }), "NullReferenceException");
}

TEST_F(LevelEndNodesTest, GraphsHearEachLockedTouchFromTheRelay)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Locked Drawer");
    qv::Ref<PuzzleItem> item = Add<PuzzleItem>(go);
    qv::Ref<LockedTouchEvent> relay = Add<LockedTouchEvent>(go);
    // Heard by nobody: no failure.
    relay->Start();
    EXPECT_EQ(LevelEndFailureOf([&] { item->RaiseLockedTouch(); }), "");
    std::vector<std::string> heard;
    auto graph = [&](const char* name)
    {
        return qv::MakeDelegateFromLambda<LockedTouchEvent::Handler>(
            [&heard, relay, name](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
            {
                heard.push_back(std::string(name) + (sender.get() == relay.get() ? "" : " (other sender)") +
                                (args.IsNull() ? " (no args)" : ""));
            });
    };
    relay->add_OnLockedTouch(graph("hint"));
    relay->add_OnLockedTouch(graph("sound"));
    item->RaiseLockedTouch();
    item->RaiseLockedTouch();
    EXPECT_EQ(heard, (std::vector<std::string>{"hint", "sound", "hint", "sound"}));
}

TEST_F(LevelEndNodesTest, ARelayWithoutAnItemReportsThenFailsInStartAndNeverFires)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<TarvoEngine::GameObject> go = Make("Bare Panel");
    qv::Ref<LockedTouchEvent> relay = Add<LockedTouchEvent>(go);
    int heard = 0;
    relay->add_OnLockedTouch(qv::MakeDelegateFromLambda<LockedTouchEvent::Handler>(
        [&heard](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++heard; }));
    EXPECT_EQ(LevelEndFailureOf([&] { relay->Start(); }), "NullReferenceException");
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Bare Panel"), std::string::npos);
    qv::Ref<PuzzleItem> late = Add<PuzzleItem>(go);
    late->RaiseLockedTouch();
    EXPECT_EQ(heard, 0);
}
} // namespace
