// The studio's graph action nodes: showing and hiding objects (controller over renderer), locking
// faces, cutscenes through the controller with Finished only for the cutscene stored last, the
// puzzle-item family's shared loop and the culling-mask bit of a named layer.
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/Nodes/CameraCullingMaskNode.h"
#include "Game/Scripts/Nodes/FaceCutsceneNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemNodes.h"
#include "Game/Scripts/Nodes/VisibilityNode.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <functional>

namespace GraphActionNodesTests
{
using Game::NodeTargets;
using TarvoEngine::GameObject;
using TarvoEngine::MeshRenderer;
using Strings = std::vector<std::string>;
using GameTest::LogContextIds;
using GameTest::LogLines;

// Runs the function and returns the class name of the exception it raised, or an empty string if
// there was none, so a test can compare failures as plain text.
std::string FailureOf(const std::function<void()>& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? "" : e->GetClass()->name;
}

// Shared by the visibility, face, cutscene, puzzle-item and culling tests. Targets builds the node
// input, Shape the objects to show or hide, and Listen connects a probe whose calls are then read
// through GameTest::Calls().
class GraphActionNodesTest : public GameTest::PuzzleFixture
{
  protected:
    // Copies the objects into a node list of exactly that length, in the given order. Null entries
    // are kept, which lets the tests check that nodes step over them.
    static qv::Ref<NodeTargets> Targets(std::initializer_list<qv::Ref<GameObject>> objects)
    {
        qv::Ref<NodeTargets> list = NodeTargets::New(int32_t(objects.size()));
        int32_t i = 0;
        for (const qv::Ref<GameObject>& o : objects)
            list->Data()[i++] = o;
        return list;
    }
    // A shown object with a renderer, and a controller over it when asked.
    qv::Ref<GameObject> Shape(const char* name, bool controlled, bool shown = true)
    {
        qv::Ref<GameObject> o = Make(name);
        Add<MeshRenderer>(o)->set_enabled(shown);
        if (controlled)
        {
            qv::Ref<Game::VisibilityController> c = Add<Game::VisibilityController>(o);
            // Start is called by hand before SetVisible, so the controller is set up when it gets
            // its first state. Controller and renderer then begin in agreement.
            c->Start();
            c->SetVisible(shown);
        }
        return o;
    }
    // Reads the renderer even for a controlled object, so it tells what is really drawn and not
    // just what the controller reports. The object must have a MeshRenderer.
    static bool Drawn(const qv::Ref<GameObject>& o) { return o->GetComponent<MeshRenderer>()->get_enabled(); }
    // Builds the whole expected log line: level prefix, the shared warning text, then the object's
    // name. Comparing whole lines also catches a wrong level.
    static std::string Warning(const char* name)
    {
        return "2 " + Game::GraphRuntimeLiterals::VisibilityNoController()->ToUtf8() + name;
    }
    // Subscribes a probe to the node's three events.
    void Listen(const qv::Ref<Game::VisibilityNode>& node)
    {
        // The member holds the probe for the rest of the test, since the delegates below are built
        // from its raw pointer.
        probe = qv::New<GameTest::NodeEventProbe>();
        using H = Game::VisibilityNode::Handler;
        // The probe's method names become the recorded calls: Shown is listed as "TurnedOn",
        // Hidden as "TurnedOff" and Toggled as "Toggled".
        node->add_Shown(qv::MakeDelegate<H, &GameTest::NodeEventProbe::TurnedOn>(probe.get()));
        node->add_Hidden(qv::MakeDelegate<H, &GameTest::NodeEventProbe::TurnedOff>(probe.get()));
        node->add_Toggled(qv::MakeDelegate<H, &GameTest::NodeEventProbe::Toggled>(probe.get()));
    }
    qv::Ref<GameTest::NodeEventProbe> probe;
};

TEST_F(GraphActionNodesTest, VisibilityGoesThroughTheControllerElseTheRendererAndRaisesOncePerCall)
{
    auto node = qv::New<Game::VisibilityNode>();
    Listen(node);
    // An empty list changes nothing and still raises once.
    node->Show(NodeTargets::New(0));
    EXPECT_EQ(GameTest::Calls(), Strings{"TurnedOn"});
    // A controller wins over the renderer, without a warning; null entries are skipped.
    qv::Ref<GameObject> controlled = Shape("Controlled", true);
    node->Hide(Targets({nullptr, controlled}));
    EXPECT_FALSE(Drawn(controlled));
    EXPECT_FALSE(controlled->GetComponent<Game::VisibilityController>()->get_IsVisible());
    EXPECT_TRUE(LogLines().empty());
    // Two opposite objects under controllers both flip.
    qv::Ref<GameObject> shown = Shape("Shown", true, true);
    qv::Ref<GameObject> hidden = Shape("Hidden", true, false);
    // One object starts shown and the other hidden, so the test tells a flip per object from one
    // common value applied to both.
    node->Toggle(Targets({shown, hidden}));
    EXPECT_FALSE(Drawn(shown));
    EXPECT_TRUE(Drawn(hidden));
    EXPECT_TRUE(LogLines().empty());
    // Without a controller the renderer flips and the warning carries the object; show and hide
    // warn without it; an object with neither only warns.
    qv::Ref<GameObject> plain = Shape("Plain", false, true);
    qv::Ref<GameObject> bare = Make("Bare");
    node->Toggle(Targets({plain}));
    EXPECT_FALSE(Drawn(plain));
    // The plain object was just toggled off, so Show has something to change; the bare one has
    // neither controller nor renderer.
    node->Show(Targets({plain, bare}));
    EXPECT_TRUE(Drawn(plain));
    // The log so far in order: one line from the Toggle of the plain object, then two from Show.
    // The controlled objects added none.
    EXPECT_EQ(LogLines(), (Strings{Warning("Plain"), Warning("Plain"), Warning("Bare")}));
    // Only the Toggle warning carries an instance id; a 0 stands for a line logged without an
    // object.
    EXPECT_EQ(LogContextIds(), (std::vector<int32_t>{plain->GetInstanceID(), 0, 0}));
    // One entry per call since the start of the test, whatever the list held: Show, Hide, Toggle,
    // Toggle, Show.
    EXPECT_EQ(GameTest::Calls(), (Strings{"TurnedOn", "TurnedOff", "Toggled", "Toggled", "TurnedOn"}));
    // A null list raises and raises no event.
    GameTest::Calls().clear();
    // The failure comes before the event, so a subscriber doesn't hear of a call that did nothing.
    EXPECT_EQ(FailureOf([&] { node->Hide(nullptr); }), "NullReferenceException");
    EXPECT_TRUE(GameTest::Calls().empty());
    EXPECT_TRUE(node->get_Out());
}

TEST_F(GraphActionNodesTest, LockFaceLocksEachFaceAndAssertsOncePerOtherObject)
{
    qv::Ref<GameObject> a = Make("Face A");
    qv::Ref<Game::Face> faceA = Add<Game::Face>(a);
    qv::Ref<GameObject> b = Make("Face B");
    qv::Ref<Game::Face> faceB = Add<Game::Face>(b);
    GameTest::FailedAsserts failed;
    auto node = qv::New<Game::LockFaceNode>();
    node->In(NodeTargets::New(0));
    EXPECT_TRUE(failed.empty());
    // Face B stands after a lamp and a null entry, so its lock shows that neither ends the loop.
    // Five entries give two assertions, for the lamp and the door; the null adds none.
    node->In(Targets({a, Make("Lamp"), nullptr, b, Make("Door")}));
    EXPECT_TRUE(faceA->get_Locked());
    EXPECT_TRUE(faceB->get_Locked());
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_NE(failed[0].find("Lamp"), std::string::npos) << failed[0];
    EXPECT_NE(failed[1].find("Door"), std::string::npos) << failed[1];
    EXPECT_EQ(FailureOf([&] { node->In(nullptr); }), "NullReferenceException");
}

// A controller without a camera rig: every start it takes is refused at once and calls back at once.
class TriggerCutsceneTest : public GraphActionNodesTest
{
  protected:
    void SetUp() override
    {
        // The base set-up has to run before the objects below are made.
        GraphActionNodesTest::SetUp();
        controllerObject = Make("Game Controller");
        controller = Add<Game::GameController>(controllerObject);
        cameraObject = Make("Cutscene Camera");
        Add<TarvoEngine::Camera>(cameraObject);
        faceObject = Make("End Face");
        Add<Game::Face>(faceObject);
    }
    qv::Ref<GameObject> NewCutscene(const char* name)
    {
        qv::Ref<GameObject> o = Make(name);
        Add<Game::Cutscene>(o);
        return o;
    }
    // Varies only the three objects a test is interested in; the controller and the remaining
    // settings are the same for every start.
    void Trigger(const qv::Ref<Game::TriggerCutsceneNode>& node, qv::Ref<GameObject> cutscene,
                 qv::Ref<GameObject> camera, qv::Ref<GameObject> face)
    {
        node->In(controllerObject, cutscene, camera, face, true, 2.0f, 0.065f, 0.05f);
    }
    qv::Ref<Game::TriggerCutsceneNode> Listening()
    {
        auto node = qv::New<Game::TriggerCutsceneNode>();
        qv::Ref<GameTest::NodeEventProbe> p = qv::New<GameTest::NodeEventProbe>();
        // Each listening node gets its own probe, and the vector keeps them all for the length of
        // the test. Their calls land in one common list, so tests tell nodes apart by when an
        // entry appears.
        probes.push_back(p);
        node->add_Finished(
            qv::MakeDelegate<Game::TriggerCutsceneNode::Handler, &GameTest::NodeEventProbe::Finished>(p.get()));
        return node;
    }
    qv::Ref<GameObject> controllerObject, cameraObject, faceObject;
    qv::Ref<Game::GameController> controller;
    std::vector<qv::Ref<GameTest::NodeEventProbe>> probes;
};

TEST_F(TriggerCutsceneTest, MissingObjectsAndComponentsWarnAndStartNothing)
{
    GameTest::FailedAsserts failed;
    auto node = Listening();
    qv::Ref<GameObject> cutscene = NewCutscene("Cutscene");
    LogLines().clear(); // the fixture's face and cutscene report their bare set-up
    // Only the end face is missing; a single null object is enough for the warning.
    Trigger(node, cutscene, cameraObject, nullptr);
    const std::string objects = "2 " + Game::GraphRuntimeLiterals::CutsceneMissingObjects()->ToUtf8();
    const std::string components = "2 " + Game::GraphRuntimeLiterals::CutsceneMissingComponents()->ToUtf8();
    EXPECT_EQ(LogLines(), Strings{objects});
    // The cutscene was valid, but nothing is stored once the object check has failed, so a late
    // callback has nothing to match.
    EXPECT_TRUE(node->get_StoredCutscene().IsNull());
    // Now all the objects exist but one lacks its Camera component, which leads to the second,
    // different warning.
    Trigger(node, cutscene, Make("No Camera"), faceObject);
    EXPECT_EQ(LogLines(), (Strings{objects, components}));
    EXPECT_TRUE(GameTest::Calls().empty()) << "no event";
    EXPECT_TRUE(failed.empty()) << "the controller was never asked";
    EXPECT_TRUE(node->get_Out());
}

TEST_F(TriggerCutsceneTest, ARefusedStartFinishesAtOnceAndOnlyTheNodeOfTheEndedCutsceneRaises)
{
    GameTest::FailedAsserts failed;
    auto first = Listening();
    auto second = Listening();
    qv::Ref<GameObject> a = NewCutscene("Cutscene A");
    qv::Ref<GameObject> b = NewCutscene("Cutscene B");
    // The controller has no camera rig: it refuses and calls back at once, so Finished comes.
    Trigger(first, a, cameraObject, faceObject);
    EXPECT_EQ(GameTest::Calls(), Strings{"Finished"});
    EXPECT_FALSE(failed.empty());
    // A refused start must leave no input block behind, or the player would stay locked out.
    EXPECT_EQ(controller->InputBlockCount(), 0);
    Trigger(second, b, cameraObject, faceObject);
    // One more entry, not two: the start of B raises on the second node and leaves the first,
    // which stored A, silent.
    EXPECT_EQ(GameTest::Calls(), (Strings{"Finished", "Finished"}));
    // The controller tells every callback which cutscene ended: only its own node raises.
    GameTest::Calls().clear();
    // The callback is called directly with the cutscene that ended. The first node stored A, so B
    // is ignored; the second stored B and raises again, although its own start has already
    // finished once.
    first->OnCutsceneFinished(b->GetComponent<Game::Cutscene>());
    EXPECT_TRUE(GameTest::Calls().empty());
    second->OnCutsceneFinished(b->GetComponent<Game::Cutscene>());
    EXPECT_EQ(GameTest::Calls(), Strings{"Finished"});
    // Without a subscriber nothing is raised.
    auto silent = qv::New<Game::TriggerCutsceneNode>();
    // This start is refused and calls back like the others, but the node has no handler. The list
    // still holds the single entry from above, so the first node, which also stored A, was not
    // told either.
    Trigger(silent, a, cameraObject, faceObject);
    EXPECT_EQ(GameTest::Calls(), Strings{"Finished"});
}

class PuzzleItemNodesTest : public GraphActionNodesTest
{
  protected:
    // Makes an item with one hint. The default state 2 differs from the 0 that the state node
    // writes later, so a node that did nothing would be noticed.
    qv::Ref<Game::PuzzleItem> Item(const char* name, int32_t state = 2)
    {
        qv::Ref<Game::PuzzleItem> item = Add<Game::PuzzleItem>(Make(name));
        item->hints->Add(Text("a hint"));
        item->SetState(state);
        return item;
    }
};

TEST_F(PuzzleItemNodesTest, TheFamilySkipsNullEntriesAssertsOtherObjectsAndAppliesToTheRest)
{
    GameTest::FailedAsserts failed;
    qv::Ref<Game::PuzzleItem> a = Item("Item A");
    qv::Ref<Game::PuzzleItem> b = Item("Item B");
    qv::Ref<GameObject> gone = Make("Gone");
    Add<Game::PuzzleItem>(gone);
    // The reference is still set after this, so the nodes meet a destroyed object and not a plain
    // null entry.
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<GameObject> lamp = Make("Lamp");
    // One row per node: run creates a new node and hands it the list, and applied reads the result
    // back from an item. This way one loop checks the same rules for three node types.
    struct Case
    {
        const char* what;
        std::function<void(qv::Ref<NodeTargets>)> run;
        std::function<bool(const qv::Ref<Game::PuzzleItem>&)> applied;
    } const cases[] = {
        {"state", [](auto t) { qv::New<Game::SetPuzzleStateNode>()->In(t, 0); },
         [](auto& i) { return i->get_State() == 0; }},
        {"hint set", [](auto t) { qv::New<Game::SetHintSetNode>()->In(t, -1); },
         [](auto& i) { return i->get_HintSetIndex() == -1; }},
        {"hint available", [](auto t) { qv::New<Game::SetHintAvailableNode>()->In(t, false); },
         [](auto& i) { return !i->get_HintAvailable(); }},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so the count of one below belongs to the current node.
        failed.clear();
        // An empty list does nothing and asserts nothing.
        c.run(NodeTargets::New(0));
        EXPECT_TRUE(failed.empty()) << c.what;
        // Everything that could stop the loop lies between the two items: a destroyed object and a
        // lamp without a puzzle item.
        c.run(Targets({nullptr, a->get_gameObject(), gone, lamp, b->get_gameObject()}));
        EXPECT_TRUE(c.applied(a)) << c.what;
        EXPECT_TRUE(c.applied(b)) << c.what << ": the entries after a failed one still run";
        ASSERT_EQ(failed.size(), 1u) << c.what << ": the destroyed entry is skipped silently";
        EXPECT_NE(failed[0].find("Lamp"), std::string::npos) << failed[0];
        EXPECT_EQ(FailureOf([&] { c.run(nullptr); }), "NullReferenceException") << c.what;
    }
    EXPECT_TRUE(qv::New<Game::SetPuzzleStateNode>()->get_Out());
}

TEST_F(PuzzleItemNodesTest, HintAvailabilityPrefersTheItemAndAssertsOnlyForTheFace)
{
    GameTest::FailedAsserts failed;
    qv::Ref<Game::PuzzleItem> item = Item("Both");
    // The item and the face share an object, both with their hint available, so it can be seen
    // which of the two the node changes.
    qv::Ref<Game::Face> face = Add<Game::Face>(item->get_gameObject());
    face->Hints->Add(Text("a face hint"));
    face->HintAvailable = true;
    qv::Ref<GameObject> faceOnly = Make("Face Only");
    qv::Ref<Game::Face> lone = Add<Game::Face>(faceOnly);
    lone->Hints->Add(Text("a face hint"));
    lone->HintAvailable = true;
    auto node = qv::New<Game::SetHintAvailableNode>();
    qv::Ref<GameObject> neither = Make("Neither");
    failed.clear(); // the faces assert their missing views as they wake
    // One target for each path: item and face, face alone, and neither. The first must change the
    // item and leave the face, the second falls back to the face, and the third asserts.
    node->In(Targets({item->get_gameObject(), faceOnly, neither}), false);
    EXPECT_FALSE(item->get_HintAvailable());
    EXPECT_TRUE(face->HintAvailable) << "the item only";
    EXPECT_FALSE(lone->HintAvailable);
    ASSERT_EQ(failed.size(), 1u);
    // The message speaks of the face because that is the last component looked for; a missing item
    // alone asserts nothing, as the second target shows.
    EXPECT_NE(failed[0].find("Face"), std::string::npos) << "the face assertion: " << failed[0];
    EXPECT_NE(failed[0].find("Neither"), std::string::npos) << failed[0];
}

TEST_F(PuzzleItemNodesTest, UnsolvedKeepsTheLockStateAndRaisesNothingAndItemStatesAreStored)
{
    qv::Ref<Game::PuzzleItem> item = Item("Item", 1);
    item->Solve();
    ASSERT_TRUE(item->get_IsSolved());
    auto probe = qv::New<GameTest::NodeEventProbe>();
    // Subscribed after the first Solve, so that solve is not in the list. Unsolved would be
    // recorded as "Stopped" and Solved as "Finished".
    item->add_Unsolved(qv::MakeDelegate<Game::PuzzleItem::Handler, &GameTest::NodeEventProbe::Stopped>(probe.get()));
    item->add_Solved(qv::MakeDelegate<Game::PuzzleItem::Handler, &GameTest::NodeEventProbe::Finished>(probe.get()));
    // Taken after Solve, so the later comparison is with the state that solving left behind, not
    // with the 1 the item was made with.
    const int32_t state = item->get_State();
    qv::New<Game::SetItemUnsolvedNode>()->In(Targets({item->get_gameObject()}));
    EXPECT_FALSE(item->get_IsSolved());
    EXPECT_EQ(item->get_State(), state);
    EXPECT_TRUE(GameTest::Calls().empty());
    item->Solve();
    EXPECT_EQ(GameTest::Calls(), Strings{"Finished"}) << "a later solve raises Solved again";

    // A new collector for the second half, so that only the assertions of the item-state node are
    // counted.
    GameTest::FailedAsserts failed;
    qv::Ref<Game::InventoryItem> key = Add<Game::InventoryItem>(Make("Key"));
    // The second target has a puzzle item but no inventory item: it asserts naming the missing
    // component, while the key still gets its text.
    qv::New<Game::SetInventoryItemStateNode>()->In(Targets({key->get_gameObject(), item->get_gameObject()}),
                                                   Text("Bent"));
    EXPECT_EQ(key->State->ToUtf8(), "Bent");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("InventoryItem"), std::string::npos) << failed[0];
}

TEST_F(GraphActionNodesTest, TheCullingMaskChangesOnlyTheNamedLayersBit)
{
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(Make("Camera"));
    auto node = qv::New<Game::SetCameraCullingMaskNode>();
    // The index is looked up at run time, and the expected masks are computed from it.
    const int32_t water = TarvoEngine::LayerMask::NameToLayer(Text("Water"));
    // A negative index would make the shifts below undefined, and 0 would be the bit that the
    // "Default" row uses.
    ASSERT_GT(water, 0);
    // Rows give the mask before, the call, and the mask after. Setting a set bit or clearing a
    // clear one changes nothing. For "Default", bit 0 goes from 0x55 (0101 0101) to 0x54 (0101
    // 0100) and the other bits stay.
    struct Case
    {
        int32_t before;
        const char* layer;
        bool enabled;
        int32_t after;
    } const cases[] = {
        {0, "Water", true, 1 << water},
        {1 << water, "Water", true, 1 << water},
        {-1, "Water", false, ~(1 << water)},
        {0, "Water", false, 0},
        {0x55, "Default", false, 0x54},
        // A name without a layer leaves the mask alone (and warns, the first time only).
        {0x0f, "No Such Layer", true, 0x0f},
        {-1, "No Such Layer", false, -1},
    };
    for (const Case& c : cases)
    {
        camera->set_cullingMask(c.before);
        node->In(camera, Text(c.layer), c.enabled);
        EXPECT_EQ(camera->get_cullingMask(), c.after) << c.before << " " << c.layer << " " << c.enabled;
    }
    const std::string warning = "2 " + Game::GraphRuntimeLiterals::CullingMaskNoLayer()->ToUtf8() + "No Such Layer";
    // The whole log is compared: two rows use the unknown name but one line appears, and the rows
    // with real layers log nothing.
    EXPECT_EQ(LogLines(), (Strings{warning}));
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, Text("Water"), true); }), "NullReferenceException");
    EXPECT_TRUE(node->get_Out());
}

// The nodes of one graph share a parent: a missing layer is warned about once per parent and name,
// however many of its steps reach it; another parent, or another name, warns again.
TEST_F(GraphActionNodesTest, AMissingLayerWarnsOncePerGraphAndName)
{
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(Make("Camera"));
    qv::Ref<GameObject> host = Make("Host");
    qv::Ref<GameObject> other = Make("Other Host");
    qv::Ref<Game::SetCameraCullingMaskNode> nodes[] = {qv::New<Game::SetCameraCullingMaskNode>(),
                                                       qv::New<Game::SetCameraCullingMaskNode>(),
                                                       qv::New<Game::SetCameraCullingMaskNode>()};
    // Nodes 0 and 1 act as steps of one graph under the same host; node 2 belongs to another.
    nodes[0]->SetParent(host);
    nodes[1]->SetParent(host);
    nodes[2]->SetParent(other);
    struct Step
    {
        int node;
        const char* layer;
    } const steps[] = {{0, "Lost B"}, {1, "Lost B"}, {0, "Lost B"}, {1, "Lost A"},
                       {2, "Lost B"}, {2, "Lost A"}, {0, "Lost A"}, {2, "Lost B"}};
    for (const Step& s : steps)
    {
        // Reset before each step, so a change in one step can't hide in the next.
        camera->set_cullingMask(0x21);
        // Even nodes switch the layer on and node 1 switches it off, so a missing layer is shown
        // to leave the mask alone in both directions.
        nodes[s.node]->In(camera, Text(s.layer), s.node % 2 == 0);
        EXPECT_EQ(camera->get_cullingMask(), 0x21) << s.node << " " << s.layer;
    }
    const std::string prefix = "2 " + Game::GraphRuntimeLiterals::CullingMaskNoLayer()->ToUtf8();
    // Of eight steps four warn: host with Lost B, host with Lost A, other with Lost B, other with
    // Lost A. Node 1 repeating node 0's Lost B stays silent, since the parent counts and not the
    // node.
    EXPECT_EQ(LogLines(), (Strings{prefix + "Lost B", prefix + "Lost A", prefix + "Lost B", prefix + "Lost A"}));
}

// Division truncates toward zero and the remainder takes the sign of the dividend: -7 / 2 is -3
// with remainder -1, and 7 / -2 is -3 with remainder 1.
TEST(GraphNodeMath, IntegerDivisionAndRemainderByZeroRaiseInsteadOfTrapping)
{
    // INT32_MIN / -1 is the special row: the true quotient 2147483648 does not fit an int32_t, and
    // the plain C++ operators are undefined there. The helpers must return INT32_MIN with
    // remainder 0.
    struct Case
    {
        int32_t a, b, quotient, remainder;
    } const cases[] = {
        {7, 2, 3, 1},  {-7, 2, -3, -1}, {7, -2, -3, 1}, {INT32_MIN, -1, INT32_MIN, 0}, {INT32_MIN, 1, INT32_MIN, 0},
        {5, -1, -5, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Game::NodeMath::Divide(c.a, c.b), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(Game::NodeMath::Remainder(c.a, c.b), c.remainder) << c.a << " % " << c.b;
    }
    // Zero divided by zero raises like any other dividend, and so does INT32_MIN, the value with
    // the special case above.
    for (int32_t a : {0, 1, INT32_MIN})
    {
        EXPECT_EQ(FailureOf([a] { Game::NodeMath::Divide(a, 0); }), "DivideByZeroException");
        EXPECT_EQ(FailureOf([a] { Game::NodeMath::Remainder(a, 0); }), "DivideByZeroException");
    }
}
} // namespace GraphActionNodesTests
