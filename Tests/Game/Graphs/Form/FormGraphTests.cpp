// The common form of the room graphs on small test graphs: each kind of scene reference across Start,
// disable and enable, the cached property read and the accessor pair, the typed graph events, the
// master's fan-out step by step, and the exposed flag and node field that the state saver keeps.
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/GraphSupport.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Graphs/Form/FormGraph.graph.h"
#include "Tests/Game/Graphs/Form/FormGui.graph.h"
#include "Tests/Game/Graphs/Form/FormMaster.graph.h"
#include "Tests/Game/Graphs/Form/FormProbes.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <gc/gc.h>

namespace GameTest
{
namespace
{
using Strings = std::vector<std::string>;

class FormTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        master = Make("Graph Master");
        Add<Game::GraphMasterComponent>(master);
        Calls().clear();
    }
    static qv::Ref<SignalEvent> Signals(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        return go->GetComponent<SignalEvent>();
    }
    static int32_t HandlersOn(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<SignalEvent> s = Signals(go);
        return s.IsNull() ? 0 : s->SignalHandlerCount();
    }
    qv::Ref<TarvoEngine::GameObject> master;
};

// The standalone test graph with its scene: the door carries the label script, the holder a second
// one, the bare object none.
class FormGraphTest : public FormTest
{
  protected:
    void SetUp() override
    {
        FormTest::SetUp();
        door = Make("Form Door");
        doorHolder = Add<LabelHolder>(door);
        other = Make("Form Other");
        fixed = Make("Form Lookup");
        holderObject = Make("Form Holder");
        holder = Add<LabelHolder>(holderObject);
        bare = Make("Form Bare");
        dial = Make("Form Dial");
        graph = Add<Game::FormGraphComponent>(Make("Room"));
        logic = graph->logic;
        Calls().clear();
    }
    qv::Ref<TarvoEngine::GameObject> door, other, fixed, holderObject, bare, dial;
    qv::Ref<LabelHolder> doorHolder, holder;
    qv::Ref<Game::FormGraphComponent> graph;
    qv::Ref<Game::FormGraph> logic;
};

TEST_F(FormGraphTest, EachReferenceKindKeepsItsRuleAcrossStartDisableAndEnable)
{
    graph->Start();
    EXPECT_EQ(logic->Value_door(), door);
    EXPECT_EQ(logic->Value_fixed(), fixed);
    EXPECT_EQ(logic->Value_holder(), holder);
    EXPECT_TRUE(logic->Value_bare().IsNull()) << "an object without the component gives null";
    EXPECT_TRUE(logic->Value_carried() == nullptr) << "a chain reference is never looked up";

    // Renamed after Start: a look-up-only reference keeps the object through disable and enable.
    fixed->set_name(Text("Renamed Lookup"));
    qv::Ref<TarvoEngine::GameObject> newcomer = Make("Form Lookup");
    graph->set_enabled(false);
    graph->set_enabled(true);
    graph->Update();
    EXPECT_EQ(logic->Value_fixed(), fixed);

    // A second Start while not registered looks every name up again; the component reference whose
    // object is gone keeps the component it had.
    holderObject->set_name(Text("Renamed Holder"));
    graph->set_enabled(false);
    graph->Start();
    EXPECT_EQ(logic->Value_holder(), holder);
    EXPECT_EQ(logic->Value_fixed(), newcomer) << "not registered: the name is looked up again";
}

TEST_F(FormGraphTest, AReferenceDestroyedBeforeStartIsLookedUpAgainAndItsHandlerMoves)
{
    graph->Start();
    ASSERT_EQ(HandlersOn(door), 1);
    TarvoEngine::Object::DestroyImmediate(door);
    qv::Ref<TarvoEngine::GameObject> rebuilt = Make("Form Door");
    graph->Start();
    EXPECT_EQ(logic->Value_door(), rebuilt);
    EXPECT_EQ(HandlersOn(rebuilt), 1);
    Signals(rebuilt)->Signal();
    EXPECT_EQ(Calls(), Strings{"knock"});
}

TEST_F(FormGraphTest, DisableAndEnableThenOneSceneEventIsHandledOnce)
{
    graph->Start();
    for (int round = 0; round < 2; ++round)
    {
        graph->set_enabled(false);
        EXPECT_EQ(HandlersOn(door), 0);
        graph->set_enabled(true);
        graph->Update();
    }
    EXPECT_EQ(HandlersOn(door), 1);
    Signals(door)->Signal();
    EXPECT_EQ(Calls(), Strings{"knock"});
}

TEST_F(FormGraphTest, AChainThatPointsAVariableAtAnotherObjectMovesItsSubscriptionAtTheNextRelay)
{
    graph->Start();
    logic->PointAtDoor();
    EXPECT_EQ(HandlersOn(door), 1) << "the writing relay does not bind";
    logic->Look();
    EXPECT_EQ(HandlersOn(door), 2);
    logic->PointAtOther();
    EXPECT_EQ(HandlersOn(door), 2);
    EXPECT_EQ(HandlersOn(other), 0);
    logic->Look();
    EXPECT_EQ(HandlersOn(door), 1);
    EXPECT_EQ(HandlersOn(other), 1);
    Calls().clear();
    Signals(other)->Signal();
    Signals(door)->Signal();
    EXPECT_EQ(Calls(), (Strings{"carried knock", "knock"}));
}

TEST_F(FormGraphTest, AListenerSourceIsBoundInTheFrameStepAndAgainOnceAfterItWasDestroyed)
{
    graph->Start();
    // The event component was added to the dial, which had none.
    EXPECT_EQ(HandlersOn(dial), 1);
    TarvoEngine::Object::DestroyImmediate(dial);
    graph->Update();
    dial = Make("Form Dial");
    graph->Update();
    graph->Update();
    EXPECT_EQ(HandlersOn(dial), 1) << "bound in the next frame step, once";
    Signals(dial)->Signal();
    EXPECT_EQ(Calls(), Strings{"turned"});
    // Disabled, it hears nothing; enabled, the next frame binds it once again.
    graph->set_enabled(false);
    EXPECT_EQ(HandlersOn(dial), 0);
    graph->set_enabled(true);
    graph->Update();
    graph->Update();
    EXPECT_EQ(HandlersOn(dial), 1);
}

TEST_F(FormGraphTest, ACachedReadGivesTheLastValueWithoutTheComponentAndTheAccessorGivesEmpty)
{
    // Before Start the accessor's target is null: the empty text.
    EXPECT_EQ(logic->get_doorLabel()->ToUtf8(), "");
    graph->Start();
    doorHolder->text = Text("first");
    EXPECT_EQ(logic->get_doorLabel()->ToUtf8(), "first");
    logic->ReadLabel();
    doorHolder->text = Text("second");
    logic->ReadLabel();
    // The setter stores the graph's variable into the component.
    logic->set_doorLabel();
    EXPECT_EQ(doorHolder->text->ToUtf8(), "");
    TarvoEngine::Object::DestroyImmediate(doorHolder);
    logic->ReadLabel();
    logic->ReadLabel();
    EXPECT_EQ(Calls(), (Strings{"first", "second", "second", "second"})) << "the last value read";
    EXPECT_EQ(WarningLines(), Strings{"2 Form Door has no LabelHolder: the graph's step there is skipped"})
        << "the property step's reference warns once";
    EXPECT_EQ(logic->Value_label_cache()->ToUtf8(), "second");
    EXPECT_EQ(logic->get_doorLabel()->ToUtf8(), "") << "no component: the empty text";
    // Without the object the read ends its chain with one logged null reference.
    TarvoEngine::Object::DestroyImmediate(door);
    LogLines().clear();
    logic->ReadLabel();
    EXPECT_EQ(LogLines(), Strings{"exception NullReferenceException"});
    EXPECT_EQ(logic->get_doorLabel()->ToUtf8(), "");
}

TEST_F(FormGraphTest, AGraphEventReachesNobodyWithoutAllocatingAndThenEachSubscriberInOrder)
{
    graph->Start();
    logic->Finish();
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 100; ++i)
        logic->Finish();
    EXPECT_EQ(GC_get_total_bytes() - before, 0u) << "a raise without subscribers builds no arguments";

    std::vector<std::pair<int, System::Object*>> heard;
    auto handler = [&](int which)
    {
        return qv::MakeDelegateFromLambda<Game::FormGraph::GraphEventHandler>(
            [&heard, which](qv::Ref<System::Object> sender, qv::Ref<Game::FormGraph::GraphEventArgs> args)
            {
                EXPECT_FALSE(args.IsNull());
                heard.emplace_back(which, sender.get());
            });
    };
    qv::Ref<Game::FormGraph::GraphEventHandler> first = handler(1), second = handler(2);
    logic->add_Done(first);
    logic->add_Done(second);
    logic->Finish();
    System::Object* self = logic.get();
    EXPECT_EQ(heard, (std::vector<std::pair<int, System::Object*>>{{1, self}, {2, self}}));
    logic->remove_Done(first);
    logic->Finish();
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard.back().first, 2);
}

TEST_F(FormGraphTest, TheSaverKeepsTheExposedFlagAndTheNodesIntFieldAndNothingOfTheBindings)
{
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(graph->get_gameObject());
    graph->Start();
    logic->PointAtDoor();
    logic->Look();
    logic->armed = false;
    FieldOf<qv::Ref<PlainStepProbe>>(logic.get(), "counter")->steps = 9;
    qv::Ref<Game::GraphStateSaverState> record = ThroughSaveFile(saver);
    ASSERT_FALSE(record.IsNull());
    // The registered flag, the shadows, the references and the sockets are not public: not there.
    EXPECT_EQ(EntriesOf(record),
              (std::vector<GraphRecordEntry>{{"(graph)", "armed", "false"}, {"counter", "steps", "9"}}));

    // A fresh graph (as a reloaded scene builds it) takes both back.
    qv::Ref<Game::FormGraphComponent> reloaded = Add<Game::FormGraphComponent>(Make("Reloaded Room"));
    qv::Ref<Game::GraphStateSaver> reloadedSaver = Add<Game::GraphStateSaver>(reloaded->get_gameObject());
    EXPECT_TRUE(reloaded->logic->armed);
    reloadedSaver->LoadState(record, 1);
    EXPECT_FALSE(reloaded->logic->armed);
    EXPECT_EQ(FieldOf<qv::Ref<PlainStepProbe>>(reloaded->logic.get(), "counter")->steps, 9);
}

// The master with its two sub-graphs, and the scene object all three bind to.
class FormMasterTest : public FormTest
{
  protected:
    void SetUp() override
    {
        FormTest::SetUp();
        Add<StepSource>(Make("Step Source"));
        Calls().clear();
    }
    static Strings Take()
    {
        Strings taken = Calls();
        Calls().clear();
        return taken;
    }
};

// Only a graph with a node marked `gui` has a GUI pass (the others stay off the GUI module's list).
template <class C> constexpr bool kHasGUIPass = requires(C& c)
{
    c.OnGUI();
};
static_assert(kHasGUIPass<Game::FormGuiComponent> && kHasGUIPass<Game::FormGuiInner>);
static_assert(!kHasGUIPass<Game::FormGraphComponent> && !kHasGUIPass<Game::FormMasterComponent>);

TEST_F(FormTest, TheGUIPassReachesTheSubGraphThenEachMarkedNodeAndAFailingOneStopsOnlyItself)
{
    qv::Ref<Game::FormGuiComponent> graph = Add<Game::FormGuiComponent>(Make("Room"));
    Calls().clear();
    graph->OnGUI();
    EXPECT_EQ(Calls(), (Strings{"inner OnGUI", "outer OnGUI", "inner OnGUI"}));
    Calls().clear();
    LogLines().clear();
    graph->logic->Break();
    graph->OnGUI();
    EXPECT_EQ(Calls(), (Strings{"inner OnGUI", "inner OnGUI"}));
    EXPECT_EQ(LogLines(), Strings{"exception NullReferenceException"}) << "logged once, the pass went on";
    Calls().clear();
    graph->OnGUI();
    EXPECT_EQ(Calls(), (Strings{"inner OnGUI", "outer OnGUI", "inner OnGUI"}));
}

TEST_F(FormMasterTest, EveryMasterStepReachesItsSubGraphsInTheFanOutOrder)
{
    // Constructor: the sub-graphs in field order, then the master's own nodes. Awake: each
    // sub-graph's Awake, then the master's own node events. SetParent: the sub-graphs, then its own
    // nodes, in field order. The first OnEnable binds nothing yet: the master object lacks the event
    // component, which the frame step adds.
    qv::Ref<Game::FormMasterComponent> graph = Add<Game::FormMasterComponent>(Make("Room"));
    EXPECT_EQ(Take(), (Strings{"first construct", "second construct", "master construct", "first subscribe",
                               "master subscribe", "first SetParent", "second SetParent", "master SetParent"}));
    // Start: its own binding (the master object first), then each sub-graph's Start.
    graph->Start();
    EXPECT_EQ(Take(), (Strings{"FormMaster bind Graph Master", "FormMaster bind Step Source",
                               "FormFirst bind Step Source", "FormSecond bind Step Source"}));
    // Update: its frame step (nothing changed), each sub-graph's Update, then its own nodes.
    graph->Update();
    EXPECT_EQ(Take(), (Strings{"first Update", "second Update", "master Update"}));
    // OnDisable: the sub-graphs first, then its own unbinding.
    graph->set_enabled(false);
    EXPECT_EQ(Take(), (Strings{"FormFirst unbind Step Source", "FormSecond unbind Step Source",
                               "FormMaster unbind Graph Master", "FormMaster unbind Step Source"}));
    // OnEnable: its own rebinding, the master object first (its event component is there now), then
    // each sub-graph's; the next Update's frame step finds everything bound.
    graph->set_enabled(true);
    EXPECT_EQ(Take(), (Strings{"FormMaster bind Graph Master", "FormMaster bind Step Source",
                               "FormFirst bind Step Source", "FormSecond bind Step Source"}));
    graph->Update();
    EXPECT_EQ(Take(), (Strings{"first Update", "second Update", "master Update"}));
    // The sub-graphs talk through the master: the first's event runs the second's input.
    qv::Ref<Game::FormFirst> first = FieldOf<qv::Ref<Game::FormFirst>>(graph->logic.get(), "first");
    first->Finish();
    EXPECT_EQ(Take(), Strings{"second In"});
    // OnDestroy: each sub-graph's, then the master's own nodes and handlers; the handler of the
    // sub-graph's event, removed by a new delegate on the same method, hears nothing after.
    graph->OnDestroy();
    EXPECT_EQ(Take(), (Strings{"first OnDestroy", "first unsubscribe", "second OnDestroy", "master OnDestroy",
                               "master unsubscribe"}));
    first->Finish();
    EXPECT_TRUE(Take().empty());
}

// A name no object carries at Start is bad scene data: asserted and warned about once for the graph
// and the name, not again when the graph is disabled, enabled and started again; the references of
// the other names bind as before, and the flag is no saved field.
TEST_F(FormGraphTest, ANameMissingAtStartIsAssertedAndWarnedOnceForTheGraphAndName)
{
    TarvoEngine::Object::DestroyImmediate(other);
    FailedAsserts asserts;
    LogLines().clear();
    graph->Start();
    graph->set_enabled(false);
    graph->set_enabled(true);
    graph->Update();
    graph->set_enabled(false);
    graph->Start(); // not registered: every name is looked up again
    graph->set_enabled(true);
    EXPECT_EQ(WarningLines(), Strings{"2 FormGraph finds no object named Form Other (other)"});
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_TRUE(logic->Value_other() == nullptr);
    EXPECT_EQ(logic->Value_door(), door);
    EXPECT_EQ(HandlersOn(door), 1);
    // Another graph of the same class reports the name once for itself.
    qv::Ref<Game::FormGraphComponent> second = Add<Game::FormGraphComponent>(Make("Second Room"));
    second->Start();
    EXPECT_EQ(WarningLines().size(), 2u);
    EXPECT_EQ(asserts.size(), 2u);
}

// A node's list input as the relays fill it: element 3 written into a list of three grows it to four
// and keeps elements 0 to 2; a later run writing fewer elements leaves its length and the rest.
TEST_F(FormGraphTest, AListFilledAtElementThreeKeepsTheFirstThreeAndNeverShrinks)
{
    qv::Ref<Game::GraphObjectList> list = Game::GraphObjectList::New(0);
    for (int32_t k = 0; k < 3; ++k)
        Game::SetListElement(list, k, k == 1 ? other : door);
    Game::SetListElement(list, 3, fixed);
    ASSERT_EQ(list->Length(), 4);
    EXPECT_EQ(list->Data()[0], door);
    EXPECT_EQ(list->Data()[1], other);
    EXPECT_EQ(list->Data()[2], door);
    EXPECT_EQ(list->Data()[3], fixed);
    Game::SetListElement(list, 0, bare);
    ASSERT_EQ(list->Length(), 4);
    EXPECT_EQ(list->Data()[0], bare);
    EXPECT_EQ(list->Data()[3], fixed);
}
} // namespace
} // namespace GameTest
