// Generated test graphs, started by the test event component on the master object: relays in link
// order, outputs read before a branch runs, driven updates, the hookup across disable and enable,
// and the version check. Also the subscription-list rules every event component follows.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/Graphs/BoundObjectGraph.graph.h"
#include "Tests/Game/VisualScripting/Graphs/DrivenGraph.graph.h"
#include "Tests/Game/VisualScripting/Graphs/FrameGraph.graph.h"
#include "Tests/Game/VisualScripting/Graphs/KitGraph.graph.h"
#include "Tests/Game/VisualScripting/Graphs/MismatchGraph.graph.h"
#include "Tests/Game/VisualScripting/Graphs/OpenerGraph.graph.h"
#include "Tests/Game/VisualScripting/Graphs/RelayGraph.graph.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <gc/gc.h>

namespace GameTest
{
namespace
{
using Strings = std::vector<std::string>;

class GeneratedGraphTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        master = Make("Graph Master");
        Add<Game::GraphMasterComponent>(master);
    }
    // The graph's component on a scene object of its own: Awake and OnEnable run as it is added,
    // then Start (before any preset, when `preset` is given, the component is added inactive).
    template <class C> qv::Ref<C> Place(void (*preset)(C*) = nullptr)
    {
        qv::Ref<TarvoEngine::GameObject> room = Make("Room");
        if (preset != nullptr)
            room->SetActive(false);
        qv::Ref<C> component = Add<C>(room);
        if (preset != nullptr)
        {
            preset(component.get());
            room->SetActive(true);
        }
        component->Start();
        return component;
    }
    qv::Ref<SignalEvent> Signals() { return master->GetComponent<SignalEvent>(); }
    qv::Ref<TarvoEngine::GameObject> master;
};

TEST_F(GeneratedGraphTest, RelaysRunInLinkOrderAfterEveryLinkedOutputWasRead)
{
    qv::Ref<Game::RelayGraphComponent> graph = Place<Game::RelayGraphComponent>();
    // The graph added the event component to the master object and subscribed once.
    ASSERT_FALSE(Signals().IsNull());
    EXPECT_EQ(Signals()->SignalHandlerCount(), 1);
    Signals()->Signal();
    // b, c, d in link order (d's relay is declared first); the latch's reset ran, but its cleared
    // branch was decided before it: no "cleared".
    EXPECT_EQ(Calls(), (Strings{"start", "first", "second", "third"}));
    // The node's out parameter wrote the graph variable: total = total + step.
    EXPECT_EQ(graph->logic->Value_total(), 5);
    Signals()->Signal();
    EXPECT_EQ(graph->logic->Value_total(), 10);
}

TEST_F(GeneratedGraphTest, APublishedVariableIsCopiedIntoTheLogicInAwakeAndIsAProperty)
{
    qv::Ref<Game::RelayGraphComponent> graph =
        Place<Game::RelayGraphComponent>([](Game::RelayGraphComponent* c) { c->step = 7; });
    EXPECT_EQ(graph->get_step(), 7);
    Signals()->Signal();
    EXPECT_EQ(graph->logic->Value_total(), 7);
    graph->set_step(-2);
    Signals()->Signal();
    EXPECT_EQ(graph->logic->Value_total(), 5);
}

TEST_F(GeneratedGraphTest, NestedGraphsUpdateFirstAndABoolUpdateRunsOnlyWhileActive)
{
    qv::Ref<Game::DrivenGraphComponent> graph = Place<Game::DrivenGraphComponent>();
    graph->Update();
    EXPECT_EQ(Calls(), (Strings{"inner tick", "outer tick"}));
    // One frame: the countdown answers false at once and is not updated again until its input is.
    Calls().clear();
    Signals()->Signal();
    graph->Update();
    graph->Update();
    EXPECT_EQ(Calls(), (Strings{"inner tick", "outer tick", "countdown 1", "inner tick", "outer tick"}));
    // Three frames: two true updates run the linked relay, the third ends it.
    Calls().clear();
    graph->set_frames(3);
    Signals()->Signal();
    for (int i = 0; i < 4; ++i)
        graph->Update();
    EXPECT_EQ(Calls(),
              (Strings{"inner tick", "outer tick", "countdown 3", "ticked", "inner tick", "outer tick", "countdown 2",
                       "ticked", "inner tick", "outer tick", "countdown 1", "inner tick", "outer tick"}));
}

TEST_F(GeneratedGraphTest, DisableRemovesEachHandlerOnceAndEnableAddsItOnce)
{
    qv::Ref<Game::RelayGraphComponent> graph = Place<Game::RelayGraphComponent>();
    qv::Ref<SignalEvent> signals = Signals();
    ASSERT_EQ(signals->SignalHandlerCount(), 1);
    graph->Update();
    EXPECT_EQ(signals->SignalHandlerCount(), 1);
    graph->set_enabled(false);
    EXPECT_EQ(signals->SignalHandlerCount(), 0);
    signals->Signal();
    EXPECT_TRUE(Calls().empty());
    graph->set_enabled(true);
    graph->Update();
    graph->Update();
    EXPECT_EQ(signals->SignalHandlerCount(), 1);
    signals->Signal();
    EXPECT_EQ(Calls(), (Strings{"start", "first", "second", "third"}));
}

TEST_F(GeneratedGraphTest, ASteadyFrameOfDrivenNodesAllocatesNothing)
{
    FrameClock clock;
    qv::Ref<Game::FrameGraphComponent> graph = Place<Game::FrameGraphComponent>();
    graph->logic->StartDelays();
    graph->Update();
    const size_t before = GC_get_total_bytes();
    for (int frame = 0; frame < 10; ++frame)
    {
        clock.Step(0.1);
        graph->Update();
    }
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    EXPECT_TRUE(Calls().empty()) << "the delays still run";
}

TEST_F(GeneratedGraphTest, AGraphOfAnotherVersionLogsOnceKeepsNoLogicAndForwardsNothing)
{
    qv::Ref<Game::MismatchGraphComponent> graph = Add<Game::MismatchGraphComponent>(Make("Room"));
    const Strings once{"0 [Graphs] The graph was generated for another runtime version; the runtime is " +
                       Game::GraphRuntime::get_Version()->ToUtf8()};
    EXPECT_EQ(LogLines(), once);
    EXPECT_TRUE(graph->logic.IsNull());
    // A hundred frames through the engine's message path: nothing more is logged, nothing runs.
    graph->Start();
    for (int frame = 0; frame < 100; ++frame)
        graph->get_gameObject()->SendMessage(Text("Update"));
    graph->set_enabled(false);
    graph->set_enabled(true);
    EXPECT_EQ(LogLines(), once);
    EXPECT_TRUE(Calls().empty());
    // The published variable reads its type's zero and ignores writes.
    EXPECT_EQ(graph->get_level(), 0);
    graph->set_level(9);
    EXPECT_EQ(graph->get_level(), 0);
    TarvoEngine::Object::DestroyImmediate(graph->get_gameObject());
    EXPECT_EQ(LogLines(), once);
}

TEST_F(GeneratedGraphTest, ABoundSceneObjectIsFoundByNameAndItsEventComponentIsHooked)
{
    qv::Ref<TarvoEngine::GameObject> door = Make("Test Door");
    qv::Ref<Game::BoundObjectGraphComponent> graph = Place<Game::BoundObjectGraphComponent>();
    EXPECT_EQ(graph->logic->Value_door(), door);
    qv::Ref<SignalEvent> knocks = door->GetComponent<SignalEvent>();
    ASSERT_FALSE(knocks.IsNull());
    knocks->Signal();
    knocks->Value(3);
    EXPECT_EQ(Calls(), (Strings{"knock", "value", "knock"}));
    // Disabled: unhooked; enabled again: hooked once.
    graph->set_enabled(false);
    EXPECT_EQ(knocks->SignalHandlerCount(), 0);
    graph->set_enabled(true);
    EXPECT_EQ(knocks->SignalHandlerCount(), 1);
    Calls().clear();
    knocks->Signal();
    EXPECT_EQ(Calls(), Strings{"knock"});
}

// The kit graph with a door and a lamp in the scene (the door carries the script its steps use).
class KitGraphTest : public GeneratedGraphTest
{
  protected:
    void SetUp() override
    {
        GeneratedGraphTest::SetUp();
        door = Make("Kit Door");
        holder = Add<LabelHolder>(door);
        lamp = Make("Kit Lamp");
    }
    qv::Ref<SignalEvent> DoorSignals() { return door->GetComponent<SignalEvent>(); }
    qv::Ref<TarvoEngine::GameObject> door, lamp;
    qv::Ref<LabelHolder> holder;
};

TEST_F(KitGraphTest, EnableBindsNothingStartBindsWhatIsFoundAndAMissingNameStaysNull)
{
    qv::Ref<Game::KitGraphComponent> graph = Add<Game::KitGraphComponent>(Make("Room"));
    // Awake and the first OnEnable ran: no look-up, no event component anywhere.
    EXPECT_TRUE(DoorSignals().IsNull());
    EXPECT_TRUE(Signals().IsNull());
    EXPECT_TRUE(graph->logic->Value_door() == nullptr);
    graph->Start();
    EXPECT_EQ(graph->logic->Value_door(), door);
    EXPECT_EQ(graph->logic->Value_lamp(), lamp);
    EXPECT_TRUE(graph->logic->Value_missing() == nullptr);
    // A component variable holds the named object's component, null without it.
    EXPECT_EQ(graph->logic->Value_doorHolder(), holder);
    EXPECT_TRUE(graph->logic->Value_lampHolder().IsNull());
    ASSERT_FALSE(DoorSignals().IsNull());
    EXPECT_EQ(DoorSignals()->SignalHandlerCount(), 1);
    ASSERT_FALSE(Signals().IsNull());
    EXPECT_EQ(Signals()->SignalHandlerCount(), 1);
    // Two variables fill the empty object list's elements 0 and 1; the missing object reaches its
    // node as null; the latch's reset ran first, yet the branch read before it still runs.
    Signals()->Signal();
    EXPECT_EQ(Calls(), (Strings{"list 2: Kit Door, Kit Lamp", "object null", "ran"}));
    Calls().clear();
    Signals()->Signal();
    EXPECT_EQ(Calls(), (Strings{"list 2: Kit Door, Kit Lamp", "object null", "ran"})) << "the list keeps length 2";
    EXPECT_EQ(DoorSignals()->SignalHandlerCount(), 1) << "passing the unchanged door moves nothing";
    EXPECT_TRUE(lamp->GetComponent<LabelHolder>().IsNull()) << "a game script is never added";
}

TEST_F(KitGraphTest, AGameScriptsEventIsHeardWhereTheScriptIs)
{
    qv::Ref<LabelHolder> lampHolder = Add<LabelHolder>(lamp);
    qv::Ref<Game::KitGraphComponent> graph = Place<Game::KitGraphComponent>();
    lampHolder->RaiseChanged();
    EXPECT_EQ(Calls(), Strings{"ran"});
    graph->set_enabled(false);
    lampHolder->RaiseChanged();
    EXPECT_EQ(Calls(), Strings{"ran"}) << "unbound while disabled";
}

TEST_F(KitGraphTest, DisableThenEnableRemovesAndAddsEachHandlerOnce)
{
    qv::Ref<Game::KitGraphComponent> graph = Place<Game::KitGraphComponent>();
    qv::Ref<SignalEvent> knocks = DoorSignals();
    graph->set_enabled(false);
    EXPECT_EQ(knocks->SignalHandlerCount(), 0);
    EXPECT_EQ(Signals()->SignalHandlerCount(), 0);
    knocks->Signal();
    EXPECT_TRUE(Calls().empty());
    graph->set_enabled(true);
    graph->Update();
    graph->set_enabled(false);
    graph->set_enabled(true);
    graph->Update();
    EXPECT_EQ(knocks->SignalHandlerCount(), 1);
    EXPECT_EQ(Signals()->SignalHandlerCount(), 1);
    knocks->Signal();
    EXPECT_EQ(Calls(), (Strings{"poked poked", "after", "written"})) << "one run of the door's chain";
}

TEST_F(KitGraphTest, ADestroyedMasterObjectIsBoundAgainTheNextFrame)
{
    qv::Ref<Game::KitGraphComponent> graph = Place<Game::KitGraphComponent>();
    TarvoEngine::Object::DestroyImmediate(master);
    graph->Update();
    master = Make("Graph Master");
    Add<Game::GraphMasterComponent>(master);
    EXPECT_TRUE(Signals().IsNull());
    graph->Update();
    ASSERT_FALSE(Signals().IsNull());
    EXPECT_EQ(Signals()->SignalHandlerCount(), 1);
    graph->Update();
    EXPECT_EQ(Signals()->SignalHandlerCount(), 1);
    Signals()->Signal();
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(KitGraphTest, CallAndPropertyStepsUseTheComponentAndSkipWithoutIt)
{
    Place<Game::KitGraphComponent>();
    // The call runs, its Out leads on; the out parameter writes the field, which the next relay reads.
    DoorSignals()->Signal();
    EXPECT_EQ(Calls(), (Strings{"poked poked", "after", "written"}));
    EXPECT_EQ(holder->text->ToUtf8(), "written");
    // Without the component: no call, Out still leads on, the write is dropped, the read is empty. The
    // reference's missing component is warned about once (its call and property steps share it),
    // naming the object and the component; the next run skips alike and says nothing more.
    // The name the graph's missing object goes by was warned about once, at Start.
    TarvoEngine::Object::DestroyImmediate(holder);
    const Strings warning = {"2 KitGraph finds no object named No Such Object (missing)",
                             "2 Kit Door has no LabelHolder: the graph's step there is skipped"};
    for (int run = 0; run < 2; ++run)
    {
        Calls().clear();
        DoorSignals()->Signal();
        EXPECT_EQ(Calls(), (Strings{"after", ""})) << run;
        EXPECT_EQ(LogLines(), warning) << run;
    }
}

TEST_F(KitGraphTest, AFailingChainLogsOnceWhileTheRaisersOtherHandlersAndTheFrameGoOn)
{
    qv::Ref<Game::KitGraphComponent> graph = Place<Game::KitGraphComponent>();
    // The first OnValue chain calls a component on the missing object: it stops there ("after" never
    // runs) and is logged once; the second handler of the same raise still starts both countdowns.
    // (Its name was warned about at Start, once, on the graph's object.)
    Signals()->Value(1);
    EXPECT_EQ(LogLines(), (Strings{"2 KitGraph finds no object named No Such Object (missing)",
                                   "exception NullReferenceException"}));
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(LogContextIds().size(), 2u);
    EXPECT_EQ(LogContextIds()[1], graph->get_gameObject()->GetInstanceID());
    // The frame: the first countdown's chain fails the same way; the second still updates.
    graph->Update();
    EXPECT_EQ(Calls(), (Strings{"countdown 3", "countdown 3"}));
    EXPECT_EQ(LogLines(), (Strings{"2 KitGraph finds no object named No Such Object (missing)",
                                   "exception NullReferenceException", "exception NullReferenceException"}));
    // The graph stays subscribed and handles the next event.
    Calls().clear();
    Signals()->Signal();
    EXPECT_EQ(Calls(), (Strings{"list 2: Kit Door, Kit Lamp", "object null", "ran"}));
}

TEST_F(KitGraphTest, AnExposedInputRunsItsRelaysAndAnExposedEventReachesItsSubscribers)
{
    qv::Ref<Game::KitGraphComponent> graph = Place<Game::KitGraphComponent>();
    qv::Ref<Game::KitGraph> logic = graph->logic;
    int32_t opened = 0;
    qv::Ref<System::Object> sender;
    qv::Ref<Game::KitGraph::GraphEventHandler> handler = qv::MakeDelegateFromLambda<Game::KitGraph::GraphEventHandler>(
        [&](qv::Ref<System::Object> s, qv::Ref<Game::KitGraph::GraphEventArgs>)
        {
            ++opened;
            sender = s;
        });
    logic->Open(); // nobody subscribed: nothing raised
    logic->add_Opened(handler);
    logic->Open();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(sender.get(), static_cast<System::Object*>(logic.get()));
    logic->remove_Opened(handler);
    logic->Open();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Calls(), (Strings{"object null", "object null", "object null"}));
    // A nested graph's input run from the master's relay raises its event into the master's handler.
    Calls().clear();
    logic->OpenInner();
    EXPECT_EQ(Calls(), Strings{"ran"});
}

// The class attribute of that kind's text, "" without one.
std::string GraphClassAttribute(const qv::TypeInfo& type, const qv::TypeInfo& attribute)
{
    qv::EnsureDescribed(&type);
    for (uint32_t i = 0; i < type.attributes.count; ++i)
        if (type.attributes.items[i].type == &attribute)
            return type.attributes.items[i].text;
    return "";
}

TEST(GeneratedGraphMetadata, GraphsCarryTheirFriendlyNameNodePathAndComponentMenuPath)
{
    struct Case
    {
        const qv::TypeInfo& logic;
        const qv::TypeInfo& component;
        const char* friendly;
        const char* menu;
    } const cases[] = {
        {Game::KitGraph::s_Type, Game::KitGraphComponent::s_Type, "KitGraph", "Nodeloom/Graphs/KitGraph"},
        {Game::OpenerGraph::s_Type, Game::OpenerGraphComponent::s_Type, "Opener", "Nodeloom/Graphs/OpenerGraph"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GraphClassAttribute(c.logic, Game::MetaNodePath::s_Type), "Graphs") << c.friendly;
        EXPECT_EQ(GraphClassAttribute(c.logic, Game::MetaFriendlyName::s_Type), c.friendly);
        EXPECT_EQ(GraphClassAttribute(c.component, TarvoEngine::ComponentMenuAttribute::s_Type), c.menu);
    }
}

class EventListTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        source = Add<SignalEvent>(Make("Source"));
        listener = qv::New<Listener>();
        listener->source = source;
    }
    template <auto M> qv::Ref<SignalEvent::Handler> H()
    {
        return qv::MakeDelegate<SignalEvent::Handler, M>(listener.get());
    }
    Strings RaiseOnce()
    {
        Calls().clear();
        source->Signal();
        return Calls();
    }
    qv::Ref<SignalEvent> source;
    qv::Ref<Listener> listener;
};

TEST_F(EventListTest, HandlersRunInSubscriptionOrderAndRemovalTakesTheLastEqualOne)
{
    // No subscriber: no args object is built.
    EXPECT_EQ(RaiseOnce(), Strings{});
    EXPECT_EQ(SignalEvent::s_ArgsBuilt, 0);
    // Added twice runs twice; one args object per raise, the component as sender.
    source->add_OnSignal(H<&Listener::First>());
    source->add_OnSignal(H<&Listener::Second>());
    source->add_OnSignal(H<&Listener::First>());
    EXPECT_EQ(RaiseOnce(), (Strings{"first", "second (same args)", "first"}));
    EXPECT_EQ(SignalEvent::s_ArgsBuilt, 1);
    EXPECT_EQ(listener->lastSender.get(), static_cast<System::Object*>(source.get()));
    qv::Ref<System::EventArgs> previous = listener->lastArgs;
    RaiseOnce();
    EXPECT_FALSE(listener->lastArgs == previous);
    // A removal that names no subscription changes nothing.
    source->remove_OnSignal(H<&Listener::RemovesSecond>());
    EXPECT_EQ(source->SignalHandlerCount(), 3);
    // A freshly made equal handler removes the last equal entry.
    source->remove_OnSignal(H<&Listener::First>());
    EXPECT_EQ(RaiseOnce(), (Strings{"first", "second (same args)"}));
    source->remove_OnSignal(H<&Listener::First>());
    source->remove_OnSignal(H<&Listener::Second>());
    EXPECT_EQ(source->SignalHandlerCount(), 0);
}

TEST_F(EventListTest, AHandlerRemovedDuringARaiseStillRunsInThatRaise)
{
    source->add_OnSignal(H<&Listener::RemovesSecond>());
    source->add_OnSignal(H<&Listener::Second>());
    EXPECT_EQ(RaiseOnce(), (Strings{"removes", "second"}));
    EXPECT_EQ(RaiseOnce(), Strings{"removes"});
}

TEST_F(EventListTest, AnEventWithDataPassesItsArgsRecord)
{
    source->add_OnValue(H<&Listener::First>());
    source->Value(42);
    qv::Ref<SignalEventArgs> args = qv::As<SignalEventArgs>(listener->lastArgs);
    ASSERT_FALSE(args.IsNull());
    EXPECT_EQ(args->get_Value(), 42);
}
} // namespace
} // namespace GameTest
