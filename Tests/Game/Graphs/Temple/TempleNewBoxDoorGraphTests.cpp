// The Temple's new box door on a room holding its 21 names at 1/60 s frames: the watched face's looks
// (the first only, also after the flag was set from outside), item A's sound and cutscene 1, item B's
// flash, held waits, toggle and cutscene 2, item C's likewise to cutscene 3, the finale's flash in the
// cutscene's last frame and "End" 0.1 s later, "Begin" again, each giving the input-block count back;
// and a cutscene already running when item A is solved.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_NewBoxDoor.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::TempleNewBoxDoorGraph
{
// Runs the door graph against a small hand-built room and checks what it leaves on the items,
// faces, camera and saved checkpoints. A test calls BuildRoom, then Place, since the graph ties
// itself to objects by name, and then solves items or raises face events. Frame steps the clocks,
// then the cutscenes, camera, graph and delayed calls; FramesUntil repeats it until a condition
// holds. Solving A leads to B and solving B to C, so later tests get there through PlayItemA and
// PlayItemB. Reading Saved() uses it up, which is why helpers call it and drop the result.
#define GRAPH_LITERAL(graph, id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_NewBoxDoor.literals.inc"
#undef GRAPH_LITERAL

// The item itself is listed with its toggles because it disappears in the same step; BuildRoom
// shows all three first, so finding them hidden proves a change.
const char* const kBToggled[] = {kNewBoxDoorItemBToggle1, kNewBoxDoorItemBToggle2, kNewBoxDoorItemB};
const char* const kCToggled[] = {kNewBoxDoorItemCToggle1, kNewBoxDoorItemCToggle2, kNewBoxDoorItemCToggle3,
                                 kNewBoxDoorItemC};
// Checked twice in the item C test: still shown when the finale's flash starts, hidden once "End"
// has been raised.
const char* const kFinalObjects[] = {kNewBoxDoorFinalObject1, kNewBoxDoorFinalObject2, kNewBoxDoorFinalObject3};

class TempleNewBoxDoorGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // Set after the base's SetUp so that nothing done there can replace it. Waits convert to
        // frames at this rate: 0.05 s is 3 frames, 0.1 s is 6.
        s_DeltaTime = 1.0f / 60.0f;
        // Static, so it would otherwise carry the previous test's time into this one.
        s_LevelTime = 0.0f;
        // From here the engine's time since level load is read from s_LevelTime, so it moves only
        // when Frame adds to it.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        // The graph reference goes before the scene does, and the clock override goes last, so
        // code running during the base's teardown still reads the test's time.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
    }
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The lookup result is used without a null check, so the name must belong to an object the
    // room already holds.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Builds a face with a child view holding a disabled camera. The x values differ from face to
    // face (0 start, 1 watched, 2 entry, 3 cutscene), so no two views share a position.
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
    // State 0 is waiting and 2 is active. The item gets a hint text whatever `hinted` says, so the
    // tests' hint checks turn on the flag and not on a missing text.
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state, bool hinted)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("TEMPLE_HINT"));
        item->hintAvailable = hinted;
        return item;
    }
    void Shown(const qv::Ref<TarvoEngine::GameObject>& go, bool visible)
    {
        // Both the field and the call are given the same value, so the component's authored and
        // current visibility agree from the start.
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
        v->visible = visible;
        v->SetVisible(visible);
    }
    // Every name on one object: the three items waiting but A, hinted; the toggled objects shown; the
    // entry and cutscene faces locked.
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
        // Not one of the graph's names: it gives the controller a face to start on, and the last
        // test a face for its unrelated cutscene.
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        FaceWithView(kNewBoxDoorWatchedFace, 1.0f, false);
        FaceWithView(kNewBoxDoorEntryFace, 2.0f, true);
        FaceWithView(kNewBoxDoorCutsceneFace, 3.0f, true);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        // The order fixes the indices used by Playing and the tests: 0 to 2 are the graph's
        // cutscenes 1 to 3, and 3 is one the graph does not know.
        for (const char* name : {kNewBoxDoorCutscene1, kNewBoxDoorCutscene2, kNewBoxDoorCutscene3, "Other Cutscene"})
        {
            cutscenes.push_back(Add<Game::Cutscene>(Make(name)));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        // Each start value is the opposite of what the graph should produce: A has no hint until
        // the first look offers it, B and C have hints that their solves must withdraw, and the
        // final item has none until the finale.
        Probe(kNewBoxDoorItemA, 2, false);
        Probe(kNewBoxDoorItemB, 0, true);
        Probe(kNewBoxDoorItemC, 0, true);
        Probe(kNewBoxDoorFirstItem, 0, false);
        Probe(kNewBoxDoorFinalHintItem, 0, false);
        for (const char* name :
             {kNewBoxDoorItemBToggle1, kNewBoxDoorItemBToggle2, kNewBoxDoorItemCToggle1, kNewBoxDoorItemCToggle2,
              kNewBoxDoorItemCToggle3, kNewBoxDoorFinalObject1, kNewBoxDoorFinalObject2, kNewBoxDoorFinalObject3})
            Shown(Make(name), true);
        // Probe has already made these two objects, so they are fetched by name; calling Make
        // again would put a second object of the same name in the room.
        for (const char* name : {kNewBoxDoorItemB, kNewBoxDoorItemC})
            Shown(Named(name), true);
        // Half a second long, so the sound is still running when the test looks at it straight
        // after the solve.
        Add<TarvoEngine::AudioSource>(Named(kNewBoxDoorItemA))->set_clip(Clip("itemA.wav", 0.5f));
    }
    void Place()
    {
        graph = Add<Game::Temple_NewBoxDoorComponent>(Make("Temple.NewBoxDoor.Graph"));
        graph->Start();
        // Subscribed after Start, because the handler is added through the component's logic
        // object.
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_NewBoxDoor::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_NewBoxDoor::GraphEventArgs>)
            {
                ++ends;
                // Judged inside the handler, at the moment "End" is raised. If "End" came before
                // the save, the newest checkpoint would still be the second and this would stay
                // false. The empty test comes first because back() needs an element.
                endedAfterCheckpoint3 =
                    !Checkpoints().empty() && Checkpoints().back() == Ids({kNewBoxDoorCheckpoint3})[0];
            }));
        // Calls queued by the set-up run now, and the save mark and log are then cleared, so a
        // test sees just what its own steps cause.
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    void Frame()
    {
        // The clocks move first, so everything updated in this frame reads the same time.
        // Cutscenes and camera go before the graph, which can then react to a cutscene's end in
        // the frame it happens.
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // Returns the number of frames run; the default limit of 1200 is 20 s of game time. Running
    // out does not fail the test, so callers assert the awaited condition afterwards.
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        // The namespace must be spelled out: inside the class the plain name finds this member and
        // hides the shared helper.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Look(const char* event)
    {
        // The event is raised directly on the face, so the camera need not travel there.
        Raise(On<Game::Face>(kNewBoxDoorWatchedFace).get(), event, qv::New<System::EventArgs>());
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(size_t i)
    {
        // A cutscene the camera still holds counts as playing too, even if its own IsPlaying is
        // false.
        return cutscenes[i]->IsPlaying() ||
               FieldOf<qv::Ref<Game::Cutscene>>(camera.get(), "m_Cutscene") == cutscenes[i];
    }
    float Flashed(const char* node)
    {
        // Reads the duration last stored in the named flash node. Tests compare it exactly, since
        // it is a stored constant and not a computed value.
        return FieldOf<float>(FieldOf<qv::Ref<System::Object>>(graph->logic.get(), node).get(), "duration");
    }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // Item A solved and cutscene 1 played to its end (item B active).
    void PlayItemA()
    {
        Item(kNewBoxDoorItemA)->Solve();
        FramesUntil([&] { return State(kNewBoxDoorItemB) == 2; });
        // Item B can wake before input is released, so this second wait, up to 600 frames or 10 s,
        // lets the cutscene finish handing control back.
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
        // Drops checkpoint 1's save mark, so a later EXPECT_TRUE(Saved()) must be earned by a new
        // save.
        Saved();
    }
    void PlayItemB()
    {
        // Needs PlayItemA first: until cutscene 1 has ended, item B is still waiting at 0.
        Item(kNewBoxDoorItemB)->Solve();
        FramesUntil([&] { return State(kNewBoxDoorItemC) == 2; });
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
        Saved();
    }

    // Static because LevelTime is handed over as a plain function pointer and has no fixture
    // object to read from.
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    qv::Ref<Game::Temple_NewBoxDoorComponent> graph;
    int ends = 0;
    bool endedAfterCheckpoint3 = false;
};

// The watched face: the first look offers item A's hint, wakes the first item and saves; a second
// look and an unfocus change nothing. With the flag already set (as a reload restores it) the first
// look does nothing either.
TEST_F(TempleNewBoxDoorGraphTest, OnlyTheFirstLookAtTheWatchedFaceOffersTheHintAndWakesTheFirstItem)
{
    for (bool alreadySet : {false, true})
    {
        BuildRoom();
        Place();
        // Set after Place, over whatever the new graph started with, and before the first event.
        graph->set_focusedOnce(alreadySet);
        Look("Focused");
        EXPECT_EQ(Hintable(kNewBoxDoorItemA), !alreadySet) << alreadySet;
        EXPECT_EQ(State(kNewBoxDoorFirstItem), alreadySet ? 0 : 2) << alreadySet;
        EXPECT_EQ(Saved(), !alreadySet) << alreadySet;
        EXPECT_TRUE(graph->get_focusedOnce());
        // Put back to 0 by hand, so a second wake would show up as 2 instead of being hidden by
        // the first.
        Item(kNewBoxDoorFirstItem)->SetState(0);
        Look("Focused");
        Look("Unfocused");
        EXPECT_EQ(State(kNewBoxDoorFirstItem), 0) << alreadySet;
        EXPECT_FALSE(Saved()) << alreadySet;
        EXPECT_EQ(Blocks(), 0);
        // The second round needs a fresh scene and graph. The SetUp after the last round leaves a
        // live fixture for the TearDown that the test framework still runs.
        TearDown();
        SetUp();
    }
}

TEST_F(TempleNewBoxDoorGraphTest, BeginTwiceUnlocksTheEntryFaceAndNothingElse)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
    {
        graph->logic->Begin();
        EXPECT_FALSE(Locked(kNewBoxDoorEntryFace));
        // Locked again by hand, so the second Begin has to unlock it itself to pass.
        On<Game::Face>(kNewBoxDoorEntryFace)->Locked = true;
    }
    EXPECT_TRUE(Locked(kNewBoxDoorCutsceneFace));
    EXPECT_EQ(State(kNewBoxDoorFirstItem), 0);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

// Item A: the entry face locked, the cutscene face unlocked, A's hint off, its sound, cutscene 1 (2.0,
// 0.065, 0.065); after it item B active and checkpoint 1.
TEST_F(TempleNewBoxDoorGraphTest, ItemAPlaysItsSoundAndTheFirstCutsceneThenWakesItemB)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    // A is built without a hint, so one is switched on here; otherwise the check that the solve
    // withdraws it would pass with nothing done.
    Item(kNewBoxDoorItemA)->hintAvailable = true;
    Item(kNewBoxDoorItemA)->Solve();
    EXPECT_TRUE(Locked(kNewBoxDoorEntryFace));
    EXPECT_FALSE(Locked(kNewBoxDoorCutsceneFace));
    EXPECT_FALSE(Hintable(kNewBoxDoorItemA));
    EXPECT_TRUE(On<TarvoEngine::AudioSource>(kNewBoxDoorItemA)->get_isPlaying());
    // Right after the solve the cutscene may still be waiting to start, so a pending one is
    // accepted as well.
    EXPECT_TRUE(Playing(0) || controller->get_IsCutscenePending());
    EXPECT_EQ(State(kNewBoxDoorItemB), 0);
    FramesUntil([&] { return State(kNewBoxDoorItemB) == 2; });
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kNewBoxDoorCheckpoint1}));
    FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    EXPECT_EQ(Blocks(), 0);
}

// Item B: the flash, 0.05 s held, B and its two objects toggled, 0.25 s held, cutscene 2 (5.0, 0.0,
// 1.0); after it item C active, B's hint off, checkpoint 2.
TEST_F(TempleNewBoxDoorGraphTest, ItemBFlashesWaitsTogglesWaitsAndPlaysTheSecondCutscene)
{
    BuildRoom();
    Place();
    PlayItemA();
    Item(kNewBoxDoorItemB)->Solve();
    // Read with no Frame since the solve, so the flash has to start inside the Solve call.
    EXPECT_EQ(Flashed("screenFlash2"), 0.1f);
    EXPECT_EQ(Blocks(), 1) << "the 0.05 s wait";
    const int first = FramesUntil([&] { return !Visible(kNewBoxDoorItemB); }, 60);
    // 0.05 s at 60 frames a second is 3 frames; the tolerance of one allows for rounding in the
    // summed frame times.
    EXPECT_NEAR(first, 3, 1) << "0.05 s";
    for (const char* name : kBToggled)
        EXPECT_FALSE(Visible(name)) << name;
    EXPECT_EQ(Blocks(), 1) << "the 0.25 s wait";
    EXPECT_FALSE(Playing(1));
    FramesUntil([&] { return Playing(1); }, 60);
    // The three values differ, so swapped arguments would be caught: in the 5.0, 0.0, 1.0 above,
    // the 0.0 is the exit rate and the 1.0 the blend rate.
    EXPECT_EQ(FieldOf<float>(camera.get(), "m_BlendTime"), 5.0f);
    EXPECT_EQ(FieldOf<float>(camera.get(), "m_BlendRate"), 1.0f);
    EXPECT_EQ(FieldOf<float>(camera.get(), "m_ExitRate"), 0.0f);
    FramesUntil([&] { return State(kNewBoxDoorItemC) == 2; });
    EXPECT_FALSE(Hintable(kNewBoxDoorItemB));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kNewBoxDoorCheckpoint1, kNewBoxDoorCheckpoint2}));
    FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    EXPECT_EQ(Blocks(), 0);
}

// Item C to the end: its toggle and hint off after 0.05 s, cutscene 3 after 0.25 s more; its end
// flashes in that frame, and 0.1 s later the final objects are toggled, the final hint offered,
// checkpoint 3 saved and "End" raised once, after it.
TEST_F(TempleNewBoxDoorGraphTest, ItemCPlaysTheThirdCutsceneWhoseEndFlashesAndEndsAfterATenthOfASecond)
{
    BuildRoom();
    Place();
    PlayItemA();
    PlayItemB();
    Item(kNewBoxDoorItemC)->Solve();
    EXPECT_EQ(Flashed("screenFlash1"), 0.1f);
    FramesUntil([&] { return !Visible(kNewBoxDoorItemC); }, 60);
    for (const char* name : kCToggled)
        EXPECT_FALSE(Visible(name)) << name;
    EXPECT_FALSE(Hintable(kNewBoxDoorItemC));
    FramesUntil([&] { return Playing(2); }, 60);
    // The third flash's duration turning 0.2 marks the frame in which cutscene 3 ends, and the
    // count to "End" starts from it.
    FramesUntil([&] { return Flashed("screenFlash3") == 0.2f; });
    EXPECT_EQ(Blocks(), 1) << "the 0.1 s wait";
    for (const char* name : kFinalObjects)
        EXPECT_TRUE(Visible(name)) << name << " before the wait";
    const int frames = FramesUntil([&] { return ends == 1; }, 60);
    // 0.1 s is 6 frames, give or take one for rounding.
    EXPECT_NEAR(frames, 6, 1) << "0.1 s";
    for (const char* name : kFinalObjects)
        EXPECT_FALSE(Visible(name)) << name;
    EXPECT_TRUE(Hintable(kNewBoxDoorFinalHintItem));
    EXPECT_TRUE(endedAfterCheckpoint3);
    EXPECT_EQ(Checkpoints(), Ids({kNewBoxDoorCheckpoint1, kNewBoxDoorCheckpoint2, kNewBoxDoorCheckpoint3}));
    FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    EXPECT_EQ(Blocks(), 0);
    // Checked again after the extra frames, so a late second "End" would be noticed.
    EXPECT_EQ(ends, 1);
}

// Another cutscene running when item A is solved: cutscene 1 is refused with one warning, item B stays
// locked and no block is held.
TEST_F(TempleNewBoxDoorGraphTest, ACutsceneAlreadyRunningRefusesTheFirstWithOneWarningAndHoldsNoBlock)
{
    BuildRoom();
    Place();
    // Taken before the other cutscene starts, so returning to this count means that cutscene has
    // released its input block.
    const int32_t before = Blocks();
    controller->PlayCutscene(cutscenes[3], On<TarvoEngine::Camera>(kCutsceneCamera),
                             On<Game::Face>("Temple Start Face"), nullptr, 0, 0.5f, 0.065f, 0.065f);
    FailedAsserts asserts;
    // Cleared after the unrelated cutscene has started, so the one expected warning must come from
    // item A's solve or later.
    LogLines().clear();
    Item(kNewBoxDoorItemA)->Solve();
    FramesUntil([&] { return Blocks() == before && !controller->get_IsCutscenePending(); }, 600);
    // Thirty more frames, half a second, give a late warning or a late wake of item B the chance
    // to appear.
    FramesUntil([] { return false; }, 30);
    EXPECT_EQ(WarningLines(), (std::vector<std::string>{"2 GameController: a cutscene is already playing"}));
    EXPECT_EQ(State(kNewBoxDoorItemB), 0);
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::TempleNewBoxDoorGraph
