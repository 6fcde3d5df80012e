// The graphs' start and late-start signals, the scene-load relay and the lifecycle relays, heard
// through handlers as a generated graph subscribes them.
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

namespace GameTest
{
namespace
{
using Strings = std::vector<std::string>;
using TarvoEngine::SceneManagement::LoadSceneMode;
using TarvoEngine::SceneManagement::Scene;

// What the last handler saw (static storage, which the collector scans).
qv::Ref<System::Object> g_Sender;
qv::Ref<System::EventArgs> g_Args;

qv::Ref<Game::GraphEventHandler> Note(const char* text)
{
    return qv::MakeDelegateFromLambda<Game::GraphEventHandler>(
        [label = text](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back(label); });
}

class GraphEventTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        master = Make("Graph Master");
    }
    qv::Ref<TarvoEngine::GameObject> master;
};

TEST_F(GraphEventTest, StartThenLateStartReachTheSubscribersInOrderOnceEach)
{
    qv::Ref<Game::GraphStartEvent> start = Add<Game::GraphStartEvent>(master);
    start->add_OnGraphStart(Note("first graph start"));
    start->add_OnGraphLateStart(Note("first graph late start"));
    start->add_OnGraphStart(Note("second graph start"));
    start->add_OnGraphLateStart(Note("second graph late start"));
    start->Start();
    EXPECT_EQ(Calls(), (Strings{"first graph start", "second graph start"}));
    // A graph started after the component's start hears only the late start.
    start->add_OnGraphStart(Note("late graph start"));
    start->add_OnGraphLateStart(Note("late graph late start"));
    Calls().clear();
    start->LateUpdate();
    EXPECT_EQ(Calls(), (Strings{"first graph late start", "second graph late start", "late graph late start"}));
    // Later frames, and a disable and enable of the started component, raise nothing.
    Calls().clear();
    start->LateUpdate();
    start->set_enabled(false);
    start->set_enabled(true);
    start->Start();
    start->LateUpdate();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GraphEventTest, TheStartFlagsAdvanceWithoutSubscribersAndTheLateStartWaitsForTheStart)
{
    qv::Ref<Game::GraphStartEvent> start = Add<Game::GraphStartEvent>(master);
    start->add_OnGraphLateStart(Note("late start"));
    // A late update before the start raises nothing and does not use the late start up.
    start->LateUpdate();
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(start->LateStarted());

    qv::Ref<Game::GraphStartEvent> silent = Add<Game::GraphStartEvent>(Make("Other Master"));
    silent->Start();
    silent->LateUpdate();
    EXPECT_TRUE(silent->Started());
    EXPECT_TRUE(silent->LateStarted());
    silent->add_OnGraphStart(Note("start"));
    silent->add_OnGraphLateStart(Note("late start"));
    silent->Start();
    silent->LateUpdate();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GraphEventTest, ASceneLoadIsRelayedWithItsSceneAndModeUntilTheComponentIsDestroyed)
{
    qv::Ref<Game::LevelLoadEvent> level = Add<Game::LevelLoadEvent>(master); // hooked as it wakes
    level->Awake();                                                          // hooked once
    level->add_OnLevelWasLoaded(qv::MakeDelegateFromLambda<Game::LevelLoadEventHandler>(
        [](qv::Ref<System::Object> from, qv::Ref<Game::LevelLoadEventArgs> args)
        {
            g_Sender = from;
            Calls().push_back("loaded " + std::to_string(args->get_Scene().get_handle()) + " mode " +
                              std::to_string(static_cast<int>(args->get_LoadSceneMode())));
        }));
    NotifySceneLoaded(7, static_cast<int32_t>(LoadSceneMode::Additive));
    EXPECT_EQ(Calls(), (Strings{"loaded 7 mode 1"}));
    EXPECT_EQ(g_Sender, qv::Ref<System::Object>(level));
    g_Sender = nullptr;
    TarvoEngine::Object::DestroyImmediate(master);
    NotifySceneLoaded(8, static_cast<int32_t>(LoadSceneMode::Single));
    EXPECT_EQ(Calls(), (Strings{"loaded 7 mode 1"}));
}

// Two levels in turn, as a single load integrates each: the scene's objects wake (the master's
// relay with them) and its graph subscribes in OnEnable; the notification follows, before any Start
// (none runs here).
// Each level's master hears its own load once; the first, destroyed with its scene before the
// second's notification, hears nothing more.
TEST_F(GraphEventTest, EachLevelsMasterHearsItsOwnLoadOnceBeforeAnyStart)
{
    auto integrate = [this](const char* level, int32_t handle)
    {
        qv::Ref<TarvoEngine::GameObject> levelMaster = Make(level);
        qv::Ref<Game::LevelLoadEvent> load = Add<Game::LevelLoadEvent>(levelMaster);
        load->add_OnLevelWasLoaded(qv::MakeDelegateFromLambda<Game::LevelLoadEventHandler>(
            [level](qv::Ref<System::Object>, qv::Ref<Game::LevelLoadEventArgs> args)
            { Calls().push_back(std::string(level) + " heard " + std::to_string(args->get_Scene().get_handle())); }));
        NotifySceneLoaded(handle, static_cast<int32_t>(LoadSceneMode::Single));
        return levelMaster;
    };
    qv::Ref<TarvoEngine::GameObject> tutorial = integrate("Tutorial Master", 11);
    EXPECT_EQ(Calls(), (Strings{"Tutorial Master heard 11"}));
    TarvoEngine::Object::DestroyImmediate(tutorial);
    integrate("Lab Master", 12);
    EXPECT_EQ(Calls(), (Strings{"Tutorial Master heard 11", "Lab Master heard 12"}));
}

TEST_F(GraphEventTest, TheObjectLifecycleIsRelayedAsOftenAsItComesAndTheGraphLifecycleWithTheEmptyArgs)
{
    qv::Ref<TarvoEngine::GameObject> door = Make("Door");
    qv::Ref<Game::GameObjectLifecycleEvent> relay = Add<Game::GameObjectLifecycleEvent>(door);
    relay->add_OnEnableEvent(Note("enable"));
    relay->add_OnDisableEvent(Note("disable"));
    relay->add_OnDestroyEvent(Note("destroy"));
    for (int round = 0; round < 2; ++round)
    {
        door->SetActive(false);
        door->SetActive(true);
    }
    TarvoEngine::Object::DestroyImmediate(door);
    EXPECT_EQ(Calls(), (Strings{"disable", "enable", "disable", "enable", "disable", "destroy"}));

    qv::Ref<Game::GraphLifecycleEvent> graph = qv::New<Game::GraphLifecycleEvent>();
    graph->add_OnGraphDisable(qv::MakeDelegateFromLambda<Game::GraphEventHandler>(
        [](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
        {
            g_Sender = sender;
            g_Args = args;
        }));
    graph->GraphEnabled();
    graph->GraphDestroyed();
    EXPECT_TRUE(g_Args.IsNull());
    graph->GraphDisabled();
    EXPECT_EQ(g_Args, System::EventArgs::get_Empty());
    EXPECT_EQ(g_Sender, qv::Ref<System::Object>(graph));
    g_Sender = nullptr;
    g_Args = nullptr;
}
} // namespace
} // namespace GameTest
