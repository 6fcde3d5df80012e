// The Temple's board game on a room holding its 14 names at 1/60 s frames: the binding and "Begin",
// wrong and early drops, the expected item's pick-up and placement, the watched face's first look
// (once), the cutscene and its follow-up, the closing with "End" after checkpoint 3, and the receiver's
// locked touches. Every flow gives the input block back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_BoardGame.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameTest::TempleBoardGameGraph
{
// Drives the board game's graph by hand and checks what it leaves in item states, hints, face
// locks, checkpoints and saves. A test calls BuildRoom and then Place, because the graph binds to
// objects that must already exist under their names. After that it solves or drops items or raises
// component events, and steps Frame only where a flow has to run on in time. The object names and
// texts come from the graph's own literal list, each entry becoming a constant named k plus its
// id, so no spelling is repeated here.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_BoardGame.literals.inc"
#undef GRAPH_LITERAL

// Not one of the graph's names: it stands for an item the receiver does not list.
constexpr const char* kWrongItem = "Temple.BoardGame.WrongItem";

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    // rfind with position 0 can match only at the start of the text, so an assertion is dropped
    // for its prefix alone; one that merely mentions "GameController: " further on is still
    // listed.
    for (size_t i = 0; i < asserts.size(); ++i)
        if (const std::string& a = asserts[i];
            a.rfind("GameController: ", 0) != 0 && a.rfind("InventoryManager: ", 0) != 0 &&
            a.rfind("InventoryItem: ", 0) != 0 && a.rfind("VisibilityController: ", 0) != 0 &&
            a.rfind("Screen fader: ", 0) != 0 && a.rfind("LockedTouchEvent: ", 0) != 0)
            all += a + "\n";
    // Empty when nothing but the room's own assertions failed, which lets a test compare with ""
    // and print the leftovers on failure.
    return all;
}

class TempleBoardGameGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        // The level clock is static and outlives the fixture object, so without this a test would
        // start at the time the previous one reached.
        s_LevelTime = 0.0f;
        // From here until TearDown the engine's level time is read from s_LevelTime, which moves
        // only when Frame is called.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    // The graph reference is let go before the scene is torn down, and the level clock's
    // replacement goes last, so code that runs during the teardown still reads the test's clock.
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
    }
    // Static because it is handed over as a plain function pointer, which is also why the value it
    // returns is a static member.
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Builds a face with a child holding its view, camera and limits. The view's camera starts
    // disabled so that it does not compete with the rig's, and x keeps the views of different
    // faces apart.
    void FaceWithView(const char* name, float x, bool locked)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Locked = locked;
    }
    // Makes a puzzle item in the given state; in this room 0 is locked and 2 is active. It has a
    // hint text but the hint is switched off last, so a later true from Hintable comes from the
    // flow under test.
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("TEMPLE_HINT"));
        item->hintAvailable = false;
        return item;
    }
    // Every name on one object with what its role needs; the states no graph sets: the expected item
    // active (the plaque's end), the receiver locked until its pick-up, the rest waiting locked; the
    // placed object hidden.
    void BuildRoom()
    {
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
        hud = Add<Game::HUD>(Make("Temple HUD"));
        hud->GogglesButton = Make("Goggles Button");
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        // The start face took x = 0, so the first, second and watched faces get 1, 2 and 3, all of
        // them locked.
        float x = 1.0f;
        for (const char* face : {kBoardGameFirstFace, kBoardGameSecondFace, kBoardGameWatchedFace})
            FaceWithView(face, x++, true);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        cutscene = Add<Game::Cutscene>(Make(kBoardGameCutscene));
        cutscene->tracks = Game::CutsceneTrackArray::New(0);
        // The pick-ups carry both a ProbeItem and an InventoryItem on one object, so the same name
        // works for Item, Take, Holds and Drop. The expected item starts at 2, the hammer item at
        // 0.
        for (const auto& [name, state] : {std::pair{kBoardGameExpectedItem, 2}, std::pair{kHammerItemA, 0}})
            Add<Game::InventoryItem>(Probe(name, state)->get_gameObject());
        // Held from the start, so a test can drop it without picking it up first.
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        qv::Ref<Game::PuzzleItemReceiveInventory> receiving =
            Add<Game::PuzzleItemReceiveInventory>(Make(kBoardGameReceiver));
        // The lookup goes by name, so the expected item has to be made before the receiver.
        receiving->items->Add(On<Game::InventoryItem>(kBoardGameExpectedItem));
        receiving->SetState(0);
        receiving->hints->Add(Text("TEMPLE_HINT"));
        receiving->hintAvailable = false;
        for (const char* name : {kBoardGameFirstItem, kBoardGameSecondItem, kBoardGameHintedItem, kHammerReceiverA})
            Probe(name, 0);
        qv::Ref<Game::VisibilityController> placed = Add<Game::VisibilityController>(Make(kBoardGamePlacedObject));
        placed->visible = false;
        placed->SetVisible(false);
    }
    // Starts the graph and subscribes to "End", then clears the traces of the setup so that a test
    // sees only what its own steps cause. Call it after BuildRoom.
    void Place()
    {
        graph = Add<Game::Temple_BoardGameComponent>(Make("Temple.BoardGame.Graph"));
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_BoardGame::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_BoardGame::GraphEventArgs>)
            {
                ++ends;
                // Evaluated while "End" is being raised, so it records whether checkpoint 3 was
                // already the latest one at that moment; checking after the flow could not tell
                // the order. The empty test guards back().
                endedAfterCheckpoint3 =
                    !Checkpoints().empty() && Checkpoints().back() == Ids({kBoardGameCheckpoint3})[0];
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        // Reading Saved also resets it, so this discards any save made during the setup.
        Saved();
        LogLines().clear();
    }
    // One frame in a fixed order: the clocks move first so that everything below reads the new
    // time, then the cutscene, the camera and the graph run, and the delayed calls come last,
    // including those queued earlier in the same frame.
    void Frame()
    {
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        UpdateIfPlaying(cutscene);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // Runs frames until no input block is held and no cutscene is pending, for at most 600 frames,
    // which is 10 seconds at 1/60 s.
    void Settle()
    {
        GameTest::FramesUntil([this] { Frame(); },
                              [&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // A pick-up is two things: the item enters the inventory and its puzzle item is solved. The
    // solve is what the graph reacts to, so Hold alone leaves the graph's states as they were.
    void Take(const char* item)
    {
        Hold(On<Game::InventoryItem>(item));
        Item(item)->Solve();
    }
    // Goes straight to the receiver, with no touch or drag. It does not put the item in the
    // inventory, so the caller must have done that with Hold or Take.
    void Drop(const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(kBoardGameReceiver)
            ->DropItem(On<Game::InventoryItem>(item), TarvoEngine::Vector2{0.5f, 0.5f});
    }
    // Looks up the base type, so it finds the probes and the receiver alike.
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    std::string Message() { return hud->get_MessageText().IsNull() ? std::string() : hud->get_MessageText()->ToUtf8(); }
    // Writes the field directly, so that a text shown twice in a row can be told from one left
    // over from the first time.
    void ClearMessage() { FieldOf<qv::Ref<System::String>>(hud.get(), "m_MessageText") = nullptr; }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<Game::Temple_BoardGameComponent> graph;
    int ends = 0;
    bool endedAfterCheckpoint3 = false;
};

TEST_F(TempleBoardGameGraphTest, EveryNameBindsAndBeginTwiceUnlocksTheFirstFaceOnly)
{
    BuildRoom();
    // Declared after the room is built and before the graph starts, so it collects what fails
    // while the names are bound and while "Begin" runs.
    FailedAsserts asserts;
    Place();
    // The second pass shows that repeating "Begin" neither saves nor moves on to the second face.
    for (int i = 0; i < 2; ++i)
    {
        graph->logic->Begin();
        EXPECT_FALSE(Saved()) << i;
    }
    EXPECT_FALSE(Locked(kBoardGameFirstFace));
    EXPECT_TRUE(Locked(kBoardGameSecondFace));
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// Before its pick-up the receiver is locked: the expected item's drop only keeps the item. Once it is
// active a wrong item only changes the dropped item: it stays, nothing is saved.
TEST_F(TempleBoardGameGraphTest, AnEarlyOrWrongDropOnlyKeepsTheDroppedItem)
{
    BuildRoom();
    Place();
    // Hold and not Take: the item is in the inventory but was never solved, so the receiver is
    // still at 0 when the drop arrives.
    Hold(On<Game::InventoryItem>(kBoardGameExpectedItem));
    Drop(kBoardGameExpectedItem);
    EXPECT_EQ(graph->logic->Value_droppedItem(), Named(kBoardGameExpectedItem));
    EXPECT_TRUE(Holds(kBoardGameExpectedItem));
    EXPECT_EQ(State(kBoardGameFirstItem), 0);
    EXPECT_FALSE(Saved());
    // Set by hand, because waking the receiver through the pick-up would also save checkpoint 1
    // and spoil the checks for no save below.
    Item(kBoardGameReceiver)->SetState(2);
    Drop(kWrongItem);
    EXPECT_EQ(graph->logic->Value_droppedItem(), Named(kWrongItem));
    EXPECT_TRUE(Holds(kWrongItem));
    EXPECT_EQ(State(kBoardGameReceiver), 2);
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
}

// The whole game in the order its states lead: the pick-up (checkpoint 1), the placement (checkpoint
// 2), the first item's cutscene and its follow-up (a save), the second item (a save), the next item's
// pick-up (checkpoint 3, then "End" once).
TEST_F(TempleBoardGameGraphTest, TheWholeGameSavesOneTwoThreeAndEndsOnceAfterCheckpointThree)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    Take(kBoardGameExpectedItem);
    EXPECT_EQ(State(kBoardGameReceiver), 2);
    EXPECT_EQ(Checkpoints(), Ids({kBoardGameCheckpoint1}));
    Drop(kBoardGameExpectedItem);
    EXPECT_FALSE(Holds(kBoardGameExpectedItem));
    EXPECT_TRUE(On<Game::VisibilityController>(kBoardGamePlacedObject)->get_IsVisible());
    EXPECT_EQ(State(kBoardGameFirstItem), 2);
    EXPECT_EQ(State(kBoardGameReceiver), 0);
    EXPECT_TRUE(Hintable(kBoardGameFirstItem));
    EXPECT_EQ(Checkpoints(), Ids({kBoardGameCheckpoint1, kBoardGameCheckpoint2}));
    // Clears the placement's save, so the check after the cutscene can be met only by a save made
    // from here on.
    Saved();
    Item(kBoardGameFirstItem)->Solve();
    // Right after the solve the cutscene may still be waiting to start, so pending counts as well
    // as playing.
    EXPECT_TRUE(cutscene->IsPlaying() || controller->get_IsCutscenePending());
    EXPECT_EQ(State(kBoardGameSecondItem), 0) << "after the cutscene";
    // Stops on the very frame the second item becomes active, so the face and save checks below
    // see the follow-up itself.
    GameTest::FramesUntil([this] { Frame(); }, [&] { return State(kBoardGameSecondItem) == 2; }, 600);
    EXPECT_FALSE(Locked(kBoardGameSecondFace));
    EXPECT_TRUE(Locked(kBoardGameFirstFace));
    EXPECT_TRUE(Saved());
    // The follow-up can be done while input is still blocked, so the flow is left to finish before
    // the next item is solved.
    Settle();
    Item(kBoardGameSecondItem)->Solve();
    EXPECT_EQ(State(kHammerItemA), 2);
    EXPECT_TRUE(Saved());
    // Paired with the count of 1 below, this shows that "End" comes from the hammer item's pick-up
    // and not from the second item.
    EXPECT_EQ(ends, 0);
    Take(kHammerItemA);
    EXPECT_TRUE(Hintable(kHammerReceiverA));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(endedAfterCheckpoint3);
    EXPECT_EQ(Checkpoints(), Ids({kBoardGameCheckpoint1, kBoardGameCheckpoint2, kBoardGameCheckpoint3}));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// The watched face's first focus offers the receiver's and the hinted item's hints and saves; later
// focuses and the unfocus do nothing. The flag is the graph's own, not saved.
TEST_F(TempleBoardGameGraphTest, TheWatchedFacesFirstFocusHintsOnceAndSavesOnce)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
    {
        // The event is raised on the face directly, so the camera never travels and the face may
        // stay locked.
        Raise(On<Game::Face>(kBoardGameWatchedFace).get(), "Focused", qv::New<System::EventArgs>());
        EXPECT_TRUE(Hintable(kBoardGameReceiver));
        EXPECT_TRUE(Hintable(kBoardGameHintedItem));
        // True on the first pass and false on the second. The read resets the flag, so the check
        // after "Unfocused" covers that event alone.
        EXPECT_EQ(Saved(), i == 0) << i;
        Raise(On<Game::Face>(kBoardGameWatchedFace).get(), "Unfocused", qv::New<System::EventArgs>());
        EXPECT_FALSE(Saved());
    }
    EXPECT_TRUE(graph->logic->Value_hintsOffered());
    EXPECT_TRUE(Checkpoints().empty());
}

TEST_F(TempleBoardGameGraphTest, ALockedTouchOnTheReceiverShowsItsMessageEachTime)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
    {
        // Without this the second pass would succeed on the first pass's text even if the second
        // touch showed nothing.
        ClearMessage();
        Raise(On<Game::LockedTouchEvent>(kBoardGameReceiver).get(), "OnLockedTouch", qv::New<System::EventArgs>());
        EXPECT_EQ(Message(), kBoardGameLockedText) << i;
    }
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::TempleBoardGameGraph
