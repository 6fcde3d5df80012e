// The Temple's dagger on a room holding its 14 names at 1/60 s frames: the binding (a name missing at
// Start, disable and enable with each scene handler once), "End" without a subscriber, the version
// check, and every flow by the event that starts it ("Begin", the drops on both receivers active or
// not, item 1's and item 2's solves with the condition item solved, unsolved or without its puzzle
// item, the first cutscene, the clip and the second cutscene to "End"), each giving the input-block
// count back; and the faults it meets: a cutscene without its camera, a clip target lost.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_Dagger.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <gc/gc.h>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::TempleDaggerGraph
{
// The Dagger graph's list is included inside this file's own namespace, so its constants cannot
// clash with those of another graph's tests that use the same `k` prefix.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_Dagger.literals.inc"
#undef GRAPH_LITERAL

// Not one of the graph's names. Neither receiver lists this item, so dropping it tests the
// mismatch path.
constexpr const char* kWrongItem = "Temple.Dagger.WrongItem";
// At 1/60 s a frame this is about 15 frames: long enough to act while the clip plays, short enough
// to keep the tests quick.
constexpr float kClipSeconds = 0.25f;

// Reads the event's delegate field by its name. A field without subscribers is null and counts as
// 0; otherwise the invocation list has one entry for each subscription, so a handler bound twice
// counts as 2.
int32_t Handlers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// The failed assertions but those of the test room's own scripts at their start (no renderers, no
// eyepiece), one a line.
std::string Listed(const FailedAsserts& asserts)
{
    // Messages are skipped only when one of the four prefixes stands at their start, because
    // `rfind` from position 0 can match nowhere else. Everything else is kept in the order it was
    // reported.
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (asserts[i].rfind("GameController: ", 0) != 0 && asserts[i].rfind("InventoryManager: ", 0) != 0 &&
            asserts[i].rfind("InventoryItem: ", 0) != 0 && asserts[i].rfind("VisibilityController: ", 0) != 0)
            all += asserts[i] + "\n";
    return all;
}

// Builds the room, starts the graph and drives time by hand. BuildRoom comes before Place, and
// anything a test wants missing when the graph starts is removed between the two. The play helpers
// at the end carry a test to a later point of the puzzle through the same solves and drops that
// the other tests check one by one.
class TempleDaggerGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, the condition item without a puzzle item, no cutscene
    // camera.
    enum class Spoil
    {
        // The enumeration is public because the condition cases, declared outside the class, name
        // its values.
        None,
        ConditionWithoutPuzzleItem,
        NoCutsceneCamera,
    };

  protected:
    void SetUp() override
    {
        // The level clock is static, so it is set back to zero for each test before the engine's
        // time call is redirected to it.
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        // The legacy clips are destroyed last. They are native objects kept by this fixture, and
        // the scene's animations refer to them until the base tear-down has run.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    void Animated(const qv::Ref<TarvoEngine::GameObject>& go, const char* clip)
    {
        // The clip is made natively and then wrapped for the managed AddClip. The native Animation
        // behind the component is also remembered, because Frame advances it directly. That
        // pointer does not keep the object alive, so a test that destroys the object has to take
        // it out of `animations` first.
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    void FaceWithView(const char* name, float x, bool locked)
    {
        // The camera sits on a child view and starts disabled. `x` keeps the views apart, so a
        // move between two faces is a real one.
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Locked = locked;
    }
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state)
    {
        // The hint starts not offered, so a hint the graph turns on shows up as a change.
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("TEMPLE_HINT"));
        item->hintAvailable = false;
        return item;
    }
    qv::Ref<Game::PuzzleItemReceiveInventory> Receiver(const char* name, const char* expects)
    {
        // The expected item is looked up here by name, so it has to be made before its receiver.
        // The receiver starts active, in state 2, and its hint starts off.
        qv::Ref<Game::PuzzleItemReceiveInventory> receiving = Add<Game::PuzzleItemReceiveInventory>(Make(name));
        receiving->items->Add(On<Game::InventoryItem>(expects));
        receiving->SetState(2);
        receiving->hints->Add(Text("TEMPLE_HINT"));
        receiving->hintAvailable = false;
        // The comparison at the receiver shows it.
        Add<Game::VisibilityController>(receiving->get_gameObject());
        return receiving;
    }
    // Every name on one object with what its role needs; the initial states no graph sets: both
    // receivers active, item 1 active.
    void BuildRoom(Spoil spoil = Spoil::None)
    {
        // The rig is built before the controller that refers to it, and the camera controller is
        // switched on only once the controller has its main camera.
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        // Only the start face is open. The entry face and the two numbered faces begin locked, so
        // each unlock seen later is the graph's doing.
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        FaceWithView(kDaggerEntryFace, 1.0f, true);
        FaceWithView(kDaggerFace1, 2.0f, true);
        FaceWithView(kDaggerFace2, 3.0f, true);
        // Leaving the camera out gives the graph a cutscene that it can ask for but that cannot
        // finish.
        if (spoil != Spoil::NoCutsceneCamera)
            Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        // The order fixes the indexes the tests use: `cutscenes[0]` is the first cutscene and
        // `cutscenes[1]` the second. With no tracks they still start, end and let the graph go on.
        for (const char* name : {kDaggerFirstCutscene, kDaggerSecondCutscene})
        {
            cutscenes.push_back(Add<Game::Cutscene>(Make(name)));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        // The two items are pickups whose solve is their pick-up.
        Add<Game::InventoryItem>(Probe(kDaggerItem1, 2)->get_gameObject());
        // Item 2 starts in state 0. The first cutscene's follow-up raises it to 2, which the tests
        // use as the sign that the follow-up has run.
        Add<Game::InventoryItem>(Probe(kDaggerItem2, 0)->get_gameObject());
        // This item is in the inventory from the start, so a test can drop it without adding it
        // first.
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        Receiver(kDaggerReceiver1, kDaggerItem1);
        Receiver(kDaggerReceiver2, kDaggerItem2);
        // The clip is put on the receiver's own object, so the receiver has to exist by now.
        Animated(Named(kDaggerReceiver2), kDaggerReceiverClip);
        Probe(kDaggerFinalItem, 0);
        // The object gets one hint set. Its index is -1 while none is chosen and 0 once the graph
        // picks this one, so the tests can tell choosing the set from merely offering the hint.
        qv::Ref<ProbeItem> hinted = Probe(kDaggerHintObject, 0);
        qv::Ref<Game::PuzzleItemHintSet> set = qv::New<Game::PuzzleItemHintSet>();
        set->hints->Add(Text("TEMPLE_HINT_SET"));
        hinted->hintSets->Add(set);
        // The bare object keeps the name findable while the component is missing. The graph then
        // starts without complaint and meets the gap only when it reads the condition.
        if (spoil == Spoil::ConditionWithoutPuzzleItem)
            Make(kDaggerConditionItem);
        else
            Probe(kDaggerConditionItem, 2);
    }
    void Place()
    {
        // Starts the graph, subscribes to "End", and runs the delayed calls left by starting
        // before the save check and the log are cleared. Messages from the start are therefore
        // visible only through a FailedAsserts made before this call.
        graph = Add<Game::Temple_DaggerComponent>(Make("Temple.Dagger.Graph"));
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_Dagger::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_Dagger::GraphEventArgs>)
            {
                ++ends;
                // Judged while "End" is being raised: true only if checkpoint 4 is already the
                // last one saved. The first half keeps `back()` from being called on an empty
                // list.
                endedAfterCheckpoint4 = !Checkpoints().empty() && Checkpoints().back() == Ids({kDaggerCheckpoint4})[0];
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    static float LevelTime() { return s_LevelTime; }
    void Frame()
    {
        // `now` is the clock of the native animations, kept beside the two clocks the scripts
        // read, and all three move by the same step. Animations and cutscenes advance before the
        // graph, so its Update can react to a clip that stopped in this same frame. Delayed calls
        // run at the end.
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        // Counts frames up to the limit, by default 1200 or 20 s. Running out is not reported
        // here, so each caller checks the state it was waiting for.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Puts the item straight into the list without solving it. Tests that need the pick-up as well
    // call Solve separately, and that is what starts the graph's pick-up flow.
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    void Drop(const char* receiver, const char* item)
    {
        // Goes through the receiver's own DropItem, so its matching and its events both take part.
        // Raising the event directly would skip the matching.
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Playing() { return On<TarvoEngine::Animation>(kDaggerReceiver2)->IsPlaying(Text(kDaggerReceiverClip)); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    static size_t Logged(const std::string& text)
    {
        // Counts matching lines, not occurrences, so a line that contains the text twice adds 1.
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Item 1 taken and placed: the first cutscene played to its end (item 2 active).
    void PlayFirstPlacement()
    {
        // Solving item 1 saves checkpoint 1, and the follow-up of the drop saves checkpoint 2. The
        // helper waits for item 2 to become active and then for input to be free. The last call
        // clears the save check, so the caller's next `Saved()` speaks only of what the caller
        // did.
        Hold(On<Game::InventoryItem>(kDaggerItem1));
        Item(kDaggerItem1)->Solve();
        Drop(kDaggerReceiver1, kDaggerItem1);
        FramesUntil([&] { return State(kDaggerItem2) == 2; });
        FramesUntil([&] { return Blocks() == 0; }, 600);
        Saved();
    }
    // On to item 2 taken.
    void PlayToItem2Taken()
    {
        // Adds the pick-up of item 2, which locks face 1, offers receiver 2's hint and saves
        // checkpoint 3. The next step of the puzzle is the drop on receiver 2.
        PlayFirstPlacement();
        Hold(On<Game::InventoryItem>(kDaggerItem2));
        Item(kDaggerItem2)->Solve();
        Saved();
    }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    // Owned by the fixture and destroyed in TearDown.
    std::vector<::AnimationClip*> legacyClips;
    // Not owned. Each pointer is usable only while its object lives, and Frame calls through all
    // of them.
    std::vector<::Animation*> animations;
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    qv::Ref<Game::Temple_DaggerComponent> graph;
    int ends = 0;
    bool endedAfterCheckpoint4 = false;
};

TEST_F(TempleDaggerGraphTest, ANameMissingAtStartStaysNullAcrossDisableAndEnableWithOneWarning)
{
    BuildRoom();
    // The object is removed before the graph starts and a new one with the same name is made
    // afterwards. The name could be found by the time the graph is enabled again, so a null value
    // shows that names are looked up at Start alone.
    TarvoEngine::Object::DestroyImmediate(Named(kDaggerHintObject));
    FailedAsserts asserts;
    Place();
    Probe(kDaggerHintObject, 0);
    graph->set_enabled(false);
    graph->set_enabled(true);
    graph->Update();
    EXPECT_TRUE(graph->logic->Value_hintObject() == nullptr) << "enable never looks a name up";
    // Comparing the full text also proves that the message came once, not again on enable.
    EXPECT_EQ(Listed(asserts),
              std::string("Temple_Dagger finds no object named ") + kDaggerHintObject + " (hintObject)\n");
}

// The six scene handlers on their four objects, in binding order.
struct Bound
{
    const char* name;
    bool receiver;
};
constexpr Bound kBound[] = {
    {kDaggerReceiver1, true}, {kDaggerReceiver2, true}, {kDaggerItem2, false}, {kDaggerItem1, false}};

TEST_F(TempleDaggerGraphTest, DisableAndEnableLeaveEachOfTheSixSceneHandlersOnceOnItsObject)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Round 0 looks after Start, round 1 after disabling and round 2 after enabling again, so the
    // wanted counts are 1, 0 and 1. An enable that bound on top of old handlers would give 2. Two
    // events on each of two receivers and one on each of two items make the six.
    for (int round = 0; round < 3; ++round)
    {
        const int32_t want = round == 1 ? 0 : 1;
        for (const Bound& b : kBound)
            if (b.receiver)
            {
                auto* e = On<Game::InventoryDroppedOnReceiverEvent>(b.name).get();
                EXPECT_EQ(Handlers(e, "ItemDropped"), want) << b.name << round;
                EXPECT_EQ(Handlers(e, "ItemDroppedInactive"), want) << b.name << round;
            }
            else
            {
                // BuildRoom does not add this component, so finding it shows that the graph did.
                // The check is an ASSERT because the next line dereferences it.
                ASSERT_FALSE(On<Game::PuzzleItemSolvedEvent>(b.name).IsNull()) << "added: " << b.name;
                EXPECT_EQ(Handlers(On<Game::PuzzleItemSolvedEvent>(b.name).get(), "OnSolved"), want) << b.name << round;
            }
        if (round == 0)
            graph->set_enabled(false);
        else if (round == 1)
        {
            graph->set_enabled(true);
            graph->Update();
        }
    }
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TempleDaggerGraphTest, EndWithoutASubscriberDoesNothingAndAllocatesNothing)
{
    BuildRoom();
    // A separate component is used because Place subscribes to "End", and this test needs the
    // event without a subscriber.
    qv::Ref<Game::Temple_DaggerComponent> alone = Add<Game::Temple_DaggerComponent>(Make("Alone"));
    alone->Start();
    // The first raise is left out of the measurement so that one-time set-up cannot count. The
    // total is the number of bytes allocated so far and does not fall when memory is collected, so
    // a difference of 0 means that the 100 raises allocated nothing.
    alone->logic->Relay_End_Raise();
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 100; ++i)
        alone->logic->Relay_End_Raise();
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
}

TEST_F(TempleDaggerGraphTest, AVersionMismatchLogsOneErrorEndingWithTheRuntimesVersionThenForwardsNothing)
{
    BuildRoom();
    // The version is static and shared by every graph, so it is kept here and put back before the
    // first check. A failing ASSERT leaves the test at once and would otherwise pass the changed
    // version on to later tests.
    qv::Ref<System::String> version = Game::GraphRuntime::get_Version();
    Game::GraphMasterComponent::S().s_Version = Text("another version");
    LogLines().clear();
    qv::Ref<Game::Temple_DaggerComponent> broken = Add<Game::Temple_DaggerComponent>(Make("Broken"));
    broken->Start();
    // The 100 updates would each add a line if the mismatch were reported per frame; the log is
    // expected to hold one in all.
    for (int i = 0; i < 100; ++i)
        broken->Update();
    Game::GraphMasterComponent::S().s_Version = version;
    EXPECT_TRUE(broken->logic.IsNull());
    // Must be an ASSERT, since the lines below index the first entry.
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].substr(0, 2), "0 ") << "an error";
    const std::string line = LogLines()[0];
    // Takes as many characters from the end as the changed version has, so the version must close
    // the line and not merely appear in it.
    EXPECT_EQ(line.substr(line.size() - std::string("another version").size()), "another version");
    // Nothing is bound: the receivers' drops reach no graph.
    EXPECT_TRUE(On<Game::InventoryDroppedOnReceiverEvent>(kDaggerReceiver1).IsNull());
}

TEST_F(TempleDaggerGraphTest, BeginTwiceOnlyUnlocksTheEntryFace)
{
    BuildRoom();
    Place();
    // The second call finds the face already unlocked, and the checks below hold for it in the
    // same way as for the first.
    for (int i = 0; i < 2; ++i)
        graph->logic->Begin();
    EXPECT_FALSE(Locked(kDaggerEntryFace));
    EXPECT_TRUE(Locked(kDaggerFace1));
    for (const char* name : {kDaggerItem1, kDaggerReceiver1, kDaggerReceiver2})
        EXPECT_EQ(State(name), 2) << name;
    EXPECT_EQ(State(kDaggerItem2), 0);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TempleDaggerGraphTest, AWrongItemOnTheActiveReceiverIsNotMatchedAndStaysInTheStrip)
{
    BuildRoom();
    Place();
    Drop(kDaggerReceiver1, kWrongItem);
    EXPECT_TRUE(Holds(kWrongItem));
    // The graph notes the dropped item before it is known to match, so the value changes even
    // though the item is refused and nothing else moves.
    EXPECT_EQ(graph->logic->Value_droppedItem1(), Named(kWrongItem));
    EXPECT_TRUE(Locked(kDaggerFace1));
    EXPECT_EQ(State(kDaggerReceiver1), 2);
    EXPECT_FALSE(cutscenes[0]->IsPlaying() || controller->get_IsCutscenePending());
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(TempleDaggerGraphTest, ADropOnTheInactiveReceiverChangesOnlyItsDroppedItem)
{
    BuildRoom();
    Place();
    // The receiver is switched off and then given the very item it expects, so only its state can
    // be what stops the placement.
    Item(kDaggerReceiver2)->SetState(0);
    Hold(On<Game::InventoryItem>(kDaggerItem2));
    Drop(kDaggerReceiver2, kDaggerItem2);
    EXPECT_EQ(graph->logic->Value_droppedItem2(), Named(kDaggerItem2));
    EXPECT_TRUE(graph->logic->Value_droppedItem1() == nullptr);
    EXPECT_TRUE(Holds(kDaggerItem2));
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(Hintable(kDaggerReceiver2));
    EXPECT_FALSE(Saved());
}

TEST_F(TempleDaggerGraphTest, Item1PickedUpSavesCheckpointOne)
{
    BuildRoom();
    Place();
    // Solving stands for the pick-up here, and the checkpoint is saved within that call, with no
    // frame needed.
    Item(kDaggerItem1)->Solve();
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kDaggerCheckpoint1}));
}

TEST_F(TempleDaggerGraphTest, Item1OnReceiver1PlaysTheFirstCutsceneThenWakesItem2AndSavesCheckpointTwo)
{
    BuildRoom();
    Place();
    // Item 1 is put in the inventory without being solved. That is why the list further down holds
    // checkpoint 2 alone, without checkpoint 1.
    Hold(On<Game::InventoryItem>(kDaggerItem1));
    Drop(kDaggerReceiver1, kDaggerItem1);
    EXPECT_FALSE(Holds(kDaggerItem1));
    EXPECT_TRUE(On<Game::VisibilityController>(kDaggerReceiver1)->get_IsVisible()) << "receiver 1 shown";
    EXPECT_FALSE(Locked(kDaggerFace1));
    EXPECT_EQ(State(kDaggerReceiver1), 0);
    // The cutscene may be playing already or still be pending within the drop's own call, so both
    // are accepted.
    EXPECT_TRUE(cutscenes[0]->IsPlaying() || controller->get_IsCutscenePending());
    EXPECT_EQ(State(kDaggerItem2), 0) << "after the cutscene";
    FramesUntil([&] { return State(kDaggerItem2) == 2; });
    EXPECT_EQ(State(kDaggerItem2), 2);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kDaggerCheckpoint2}));
    FramesUntil([&] { return Blocks() == 0; }, 600);
    EXPECT_EQ(Blocks(), 0);
    // Receiver 1 is locked now: a later drop only keeps its item.
    Hold(On<Game::InventoryItem>(kWrongItem));
    // Receiver 1 is in state 0 since the placement, so this drop takes the inactive path, which
    // still records the item.
    Drop(kDaggerReceiver1, kWrongItem);
    EXPECT_EQ(graph->logic->Value_droppedItem1(), Named(kWrongItem));
}

// Item 2 picked up with the condition item solved, unsolved, or without its puzzle item after a read
// that gave true: face 1 locked, receiver 2 hinted, the hint object's hint set and hint only when
// the condition holds, checkpoint 3 after them either way.
struct ConditionCase
{
    const char* name;
    TempleDaggerGraphTest::Spoil spoil;
    bool solved;  // the condition item's solved flag (none: without its puzzle item)
    bool earlier; // a read before, while the item was solved (the cached value)
    // Expected both for the hint object and for the cached value after the solve.
    bool hinted;
};
class TempleDaggerConditionTest : public TempleDaggerGraphTest, public ::testing::WithParamInterface<ConditionCase>
{
};

TEST_P(TempleDaggerConditionTest, Item2PickedUpLocksFace1HintsReceiver2AndTheHintObjectOnlyWhenTheConditionHolds)
{
    const ConditionCase c = GetParam();
    BuildRoom(c.spoil);
    Place();
    // Writes the cached value directly instead of running a real earlier read, which would need
    // the solved item to lose its puzzle item afterwards.
    if (c.earlier)
        graph->logic->lastConditionValue = true;
    // The condition is settled before item 2 is picked up, because the graph reads it during that
    // solve.
    if (c.spoil == Spoil::None && c.solved)
        Item(kDaggerConditionItem)->Solve();
    PlayFirstPlacement();
    Hold(On<Game::InventoryItem>(kDaggerItem2));
    Item(kDaggerItem2)->Solve();
    EXPECT_TRUE(Locked(kDaggerFace1));
    EXPECT_TRUE(Hintable(kDaggerReceiver2));
    // The condition decides only the hint object. The lock on face 1, receiver 2's hint and
    // checkpoint 3 come in all four cases.
    EXPECT_EQ(Hintable(kDaggerHintObject), c.hinted);
    EXPECT_EQ(Item(kDaggerHintObject)->get_HintSetIndex(), c.hinted ? 0 : -1);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kDaggerCheckpoint1, kDaggerCheckpoint2, kDaggerCheckpoint3}));
    EXPECT_EQ(graph->logic->lastConditionValue, c.hinted);
    EXPECT_EQ(Blocks(), 0);
    // Without its puzzle item the read warns once, naming the object.
    EXPECT_EQ(WarningLines(), c.spoil == Spoil::None
                                  ? std::vector<std::string>{}
                                  : std::vector<std::string>{std::string("2 ") + kDaggerConditionItem +
                                                             " has no PuzzleItem: the graph's step "
                                                             "there is skipped"});
}

// The cases pair what the item says with what was read before. "Unsolved" starts from a cached
// true and ends false, so a successful read replaces the cache. Without the puzzle item the read
// falls back on the cache: true stays true and the hint comes, while false stays false and it does
// not.
INSTANTIATE_TEST_SUITE_P(
    Condition, TempleDaggerConditionTest,
    ::testing::Values(ConditionCase{"Solved", TempleDaggerGraphTest::Spoil::None, true, false, true},
                      ConditionCase{"Unsolved", TempleDaggerGraphTest::Spoil::None, false, true, false},
                      ConditionCase{"WithoutPuzzleItemAfterTrue",
                                    TempleDaggerGraphTest::Spoil::ConditionWithoutPuzzleItem, false, true, true},
                      ConditionCase{"WithoutPuzzleItemAtFirst",
                                    TempleDaggerGraphTest::Spoil::ConditionWithoutPuzzleItem, false, false, false}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

TEST_F(TempleDaggerGraphTest, Item2OnReceiver2PlaysTheClipThenTheSecondCutsceneThenEndOnceAfterCheckpointFour)
{
    BuildRoom();
    Place();
    PlayToItem2Taken();
    Drop(kDaggerReceiver2, kDaggerItem2);
    EXPECT_FALSE(Holds(kDaggerItem2));
    EXPECT_FALSE(Hintable(kDaggerReceiver2));
    EXPECT_TRUE(Playing());
    // One block is held from the drop on, while the clip plays and before any cutscene has been
    // asked for.
    EXPECT_EQ(Blocks(), 1) << "the clip holds input";
    EXPECT_FALSE(cutscenes[1]->IsPlaying() || controller->get_IsCutscenePending());
    // The second cutscene starts only from the Update in which the clip has stopped.
    bool both = false;
    // The condition is evaluated after each frame, and `both` remembers whether the clip and the
    // cutscene were ever seen together. Checking only the last frame would miss an overlap that
    // had already passed.
    const int frames = FramesUntil(
        [&]
        {
            const bool started = cutscenes[1]->IsPlaying() || controller->get_IsCutscenePending();
            both = both || (started && Playing());
            return started;
        });
    // A count of 0 would mean that the cutscene had started inside the drop itself. The 0.25 s
    // clip keeps it back for about 15 frames.
    EXPECT_GE(frames, 1) << "not in the drop's own call";
    EXPECT_FALSE(both) << "never while the clip plays";
    EXPECT_EQ(ends, 0);
    FramesUntil([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(endedAfterCheckpoint4);
    EXPECT_FALSE(Locked(kDaggerFace2));
    EXPECT_EQ(State(kDaggerFinalItem), 2);
    // A further 2 s of frames give a repeated "End" time to appear.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kDaggerCheckpoint1, kDaggerCheckpoint2, kDaggerCheckpoint3, kDaggerCheckpoint4}));
    FramesUntil([&] { return Blocks() == 0; }, 600);
    EXPECT_EQ(Blocks(), 0);
}

// The condition item destroyed before item 2's solve: the read ends the flow with one logged null
// reference after the lock and receiver 2's hint; no hint object step, no checkpoint 3.
TEST_F(TempleDaggerGraphTest, AConditionItemLostEndsTheSolvedFlowAtTheReadWithOneNullReference)
{
    BuildRoom();
    Place();
    PlayFirstPlacement();
    // Destroyed after the graph has started and bound it, so this is a lost object and not a name
    // missing at Start. An object that merely lacks its puzzle item gives a warning and the flow
    // goes on; a destroyed one ends the flow at the read.
    TarvoEngine::Object::DestroyImmediate(Named(kDaggerConditionItem));
    // Cleared so that the count of null references below covers this solve alone.
    LogLines().clear();
    Hold(On<Game::InventoryItem>(kDaggerItem2));
    Item(kDaggerItem2)->Solve();
    EXPECT_TRUE(Locked(kDaggerFace1));
    EXPECT_TRUE(Hintable(kDaggerReceiver2));
    EXPECT_FALSE(Hintable(kDaggerHintObject));
    EXPECT_EQ(Logged("NullReferenceException"), 1u);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

// A cutscene without its camera warns and never finishes: no follow-up, no "End", no block held.
TEST_F(TempleDaggerGraphTest, AFirstCutsceneWithoutItsCameraWarnsAndNothingFollows)
{
    BuildRoom(Spoil::NoCutsceneCamera);
    FailedAsserts asserts;
    Place();
    Hold(On<Game::InventoryItem>(kDaggerItem1));
    Drop(kDaggerReceiver1, kDaggerItem1);
    // Checked right after the drop, so the warning comes with the attempt to play. The 300 frames
    // that follow are 5 s in which a late follow-up would show.
    EXPECT_EQ(WarningLines().size(), 1u) << ::testing::PrintToString(WarningLines());
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_EQ(State(kDaggerItem2), 0);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(Blocks(), 0);
}

// The clip's target destroyed while its clip plays: the block is given back and the chain goes on
// (its Finished is raised).
TEST_F(TempleDaggerGraphTest, Receiver2DestroyedMidClipGivesTheBlockBack)
{
    BuildRoom();
    Place();
    PlayToItem2Taken();
    Drop(kDaggerReceiver2, kDaggerItem2);
    // One frame of about 15 has passed, so the clip is still playing when its object goes.
    Frame();
    ::Animation* driven =
        static_cast<::Animation*>(GetCachedNativePointer(On<TarvoEngine::Animation>(kDaggerReceiver2).get()));
    // The raw pointer leaves the list before the object is destroyed; otherwise the next Frame
    // would update an animation that no longer exists. `erase` needs a valid position, and the
    // pointer is there because BuildRoom gave this receiver its clip through Animated.
    animations.erase(std::find(animations.begin(), animations.end(), driven));
    TarvoEngine::Object::DestroyImmediate(Named(kDaggerReceiver2));
    Frame();
    Frame();
    // The clip that held the input block can no longer finish by itself, so reaching zero shows
    // that the graph noticed the loss and let go. The wait also covers whatever the rest of the
    // chain holds.
    FramesUntil([&] { return Blocks() == 0; }, 600);
    EXPECT_EQ(Blocks(), 0);
}

// The saver beside the component keeps the condition's last value and nothing of the bindings.
TEST_F(TempleDaggerGraphTest, TheSaverKeepsTheLastConditionValueOnly)
{
    BuildRoom();
    Place();
    graph->logic->lastConditionValue = true;
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(graph->get_gameObject());
    qv::Ref<Game::GraphStateSaverState> record = qv::As<Game::GraphStateSaverState>(saver->CaptureState());
    ASSERT_FALSE(record.IsNull());
    // The full list is compared, so a binding or a dropped item that found its way into the record
    // would fail the test.
    EXPECT_EQ(EntriesOf(record), (std::vector<GraphRecordEntry>{{"(graph)", "lastConditionValue", "true"}}));
    // The record is loaded into a second component that has not been started. Its flag can be true
    // only because the loading put it there.
    qv::Ref<Game::Temple_DaggerComponent> reloaded = Add<Game::Temple_DaggerComponent>(Make("Reloaded"));
    Add<Game::GraphStateSaver>(reloaded->get_gameObject())->LoadState(record, 1);
    EXPECT_TRUE(reloaded->logic->lastConditionValue);
}
} // namespace GameTest::TempleDaggerGraph
