// The Temple's fire run on a room holding its 22 names at 1/60 s frames: the binding, "Begin", the
// whole run by its events in the order its states lead (the eight checkpoints in the order 1, 2, 4,
// 5, 3, 6, 7, 8, "End" once after the last), the two clips started in one call with only clip B's end
// going on, the drops that are no match, receiver 2's locked touches, and the finale without the
// ambience's clip player. Every flow gives the input block back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_FireRun.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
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

#include <optional>
#include <string>
#include <vector>

namespace GameTest::TempleFireRunGraph
{
// The include is a list of GRAPH_LITERAL entries. This definition turns each entry into one string
// constant named k plus the entry's id and drops the graph and role arguments, so an entry with
// the id FireRunItem1 gives kFireRunItem1. The macro is undefined right after the include so that
// another user of the list can define it differently.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_FireRun.literals.inc"
#undef GRAPH_LITERAL

// Not taken from the literal list: BuildRoom makes no receiver that expects this item, so dropping
// it is a mismatch on each of the three.
constexpr const char* kWrongItem = "Temple.FireRun.WrongItem";

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    // rfind with position 0 can match at index 0 alone, so it is a starts-with test. A message
    // that merely mentions "MusicManager: " further in is still listed. An empty result means that
    // nothing beyond the exempted prefixes failed.
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (asserts[i].rfind("GameController: ", 0) != 0 && asserts[i].rfind("InventoryManager: ", 0) != 0 &&
            asserts[i].rfind("InventoryItem: ", 0) != 0 && asserts[i].rfind("VisibilityController: ", 0) != 0 &&
            asserts[i].rfind("MusicManager: ", 0) != 0 && asserts[i].rfind("Screen fader: ", 0) != 0 &&
            // The test room's receivers take their touches from the tests.
            asserts[i].rfind("LockedTouchEvent: ", 0) != 0)
            all += asserts[i] + "\n";
    return all;
}

// Holds the room and the means to drive it. A test calls BuildRoom first, then Place, which starts
// the graph on the finished room, and then raises events with Take, Drop, LockedTouch or an item's
// Solve. Time passes in Frame alone, so whatever is checked before the first frame happened inside
// the call itself.
class TempleFireRunGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, the ambience object without its clip player.
    enum class Spoil
    {
        None,
        // The object itself is still made under its name, so a lookup by name succeeds and just
        // the component is absent.
        AmbienceWithoutClipPlayer,
    };

  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // Frame advances all its clocks by this step. The level time is static and would otherwise
        // carry over from the test before, so it is set back to zero here.
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        // The graph is let go before the base takes the scene down. The level time replacement
        // stays until that is done, so a read of the time during tear-down still gets the test's
        // clock. The clips go last because the room's Animation components were given them.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The result of the lookup is used unchecked, so the name must belong to an object the room
    // has already made.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // The object must exist already. The clip is registered under its own name, which is the name
    // Playing asks for. legacyClips owns the native clip until TearDown, while animations keeps a
    // plain pointer to the native component so that Frame can step it by hand.
    void Animated(const char* name, const char* clip, float seconds)
    {
        qv::Ref<TarvoEngine::Animation> animation = Named(name)->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, seconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    void FaceWithView(const char* name, float x, bool locked)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        // Set after the parenting, as a world position: the view ends at (x, 0, -5) whatever its
        // parent's place.
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Locked = locked;
    }
    // An item with one hint text whose hint starts switched off, so a later true from Hintable
    // comes from the run and not from the set-up. The state is 2 for an active item and 0 for one
    // still waiting.
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("TEMPLE_HINT"));
        item->hintAvailable = false;
        return item;
    }
    // Needs an object made earlier by Probe or Receiver. Starting hidden is what gives a later
    // Visible check its meaning: the object can be seen because the run showed it.
    void Hidden(const char* name)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(Named(name));
        v->visible = false;
        v->SetVisible(false);
    }
    // The expected item is looked up while the receiver is built, so BuildRoom has to make the
    // items before the receivers. As in Probe, the hint starts switched off.
    void Receiver(const char* name, const char* expects, int32_t state)
    {
        qv::Ref<Game::PuzzleItemReceiveInventory> receiving = Add<Game::PuzzleItemReceiveInventory>(Make(name));
        receiving->items->Add(On<Game::InventoryItem>(expects));
        receiving->SetState(state);
        receiving->hints->Add(Text("TEMPLE_HINT"));
        receiving->hintAvailable = false;
    }
    // Every name on one object with what its role needs; the initial states no graph sets: receiver
    // 1 and receiver 3 active, item 2 active (the dagger's finale), everything else waiting locked;
    // the placed objects, receiver 2 and the finale object hidden.
    void BuildRoom(float clipA, float clipB, Spoil spoil = Spoil::None)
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
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        // Kept inactive until both tracks are in the list, so that the music manager becomes
        // active with its tracks in place. Their order matters: "Default" is index 0 and the fire
        // run's mood index 1, the value the finale tests expect from get_Current.
        musicObject->SetActive(false);
        music = Add<Game::MusicManager>(musicObject);
        for (const char* name : {"Default", kFireRunMood})
        {
            qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            music->tracks->Add(track);
        }
        musicObject->SetActive(true);
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        // Spreads the views out: the start face has x 0 and the four faces below get 1, 2, 3 and
        // 4. All four start locked, so an unlocked one shows what the graph did.
        float x = 1.0f;
        for (const char* face : {kFireRunEntryFaceA, kFireRunEntryFaceB, kFireRunFinaleFace, kFireRunEndFace})
            FaceWithView(face, x++, true);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        cutscene = Add<Game::Cutscene>(Make(kFireRunCutscene));
        // An empty array and not null: the cutscene has nothing to animate but can still be
        // played.
        cutscene->tracks = Game::CutsceneTrackArray::New(0);
        // The three items are pickups whose solve is their pick-up.
        Add<Game::InventoryItem>(Probe(kDaggerFinalItem, 2)->get_gameObject());
        Add<Game::InventoryItem>(Probe(kFireRunItem1, 0)->get_gameObject());
        Add<Game::InventoryItem>(Probe(kFireRunItem3, 0)->get_gameObject());
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        Receiver(kFireRunReceiver1, kFireRunItem1, 2);
        Receiver(kFireRunReceiver2, kDaggerFinalItem, 0);
        Receiver(kFireRunReceiver3, kFireRunItem3, 2);
        // The other hidden objects are made and hidden in the loop below; this one was already
        // made by Receiver, and a second Make would give two objects of one name.
        Hidden(kFireRunReceiver2);
        for (const char* name : {kFireRunPlacedObject1, kFireRunPlacedObject3, kFireRunFinaleObject})
        {
            Probe(name, 0);
            Hidden(name);
        }
        for (const char* name : {kFireRunMechanism, kFireRunItem3Companion, kFireRunHintAnchor, kSandbagTarget})
            Probe(name, 0);
        // A plain object without a Probe: it takes part through its clip alone and no test asks
        // for its state.
        Make(kFireRunSecondAnimated);
        Animated(kFireRunMechanism, kFireRunClipA, clipA);
        Animated(kFireRunSecondAnimated, kFireRunClipB, clipB);
        // Both clips' plays are saved.
        for (const char* name : {kFireRunMechanism, kFireRunSecondAnimated})
            Add<Game::AnimationSaver>(Named(name));
        // In the spoiled room the ambience reference stays null, so a test that uses that room
        // must not read through it.
        qv::Ref<TarvoEngine::GameObject> ambienceObject = Make(kAmbienceObject);
        if (spoil != Spoil::AmbienceWithoutClipPlayer)
            ambience = Add<Game::RandomClipPlayer>(ambienceObject);
    }
    // Starts the graph by hand, listens for "End", runs the delayed calls and then drops the saves
    // and log lines gathered so far. What a test reads later from Saved or LogLines therefore
    // belongs to its own steps and not to the set-up.
    void Place()
    {
        graph = Add<Game::Temple_FireRunComponent>(Make("Temple.FireRun.Graph"));
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_FireRun::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_FireRun::GraphEventArgs>)
            {
                // The last checkpoint is looked at inside the event, because afterwards nothing
                // would tell whether checkpoint 8 came before "End" or after it. The empty check
                // guards back(), which must not be called on an empty list.
                ++ends;
                endedAfterCheckpoint8 = !Checkpoints().empty() && Checkpoints().back() == Ids({kFireRunCheckpoint8})[0];
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    // One step of 1/60 s. The clocks move first so that everything below sees the same new time.
    // The animations and the cutscene run before the graph, so an end reached in this frame is
    // there for the graph's Update in the same frame, and the delayed calls run last.
    void Frame()
    {
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        UpdateIfPlaying(cutscene);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // The qualified name is needed, since a plain FramesUntil would find this member and not the
    // shared helper. The default limit of 1200 frames is 20 s of test time. The returned frame
    // count lets the clips test measure a duration.
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Waits until no input block is held and no cutscene is pending, for at most 600 frames, or 10
    // s. It asserts nothing itself, so tests that care check Blocks() afterwards.
    void Settle()
    {
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    }
    // Adds to the list directly, without solving the item, so the graph gets no pick-up from it.
    // Take is the way to pick up.
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // The item goes into the inventory before its Solve, so it is already held when the graph
    // reacts to the pick-up.
    void Take(const char* item)
    {
        Hold(On<Game::InventoryItem>(item));
        Item(item)->Solve();
    }
    void Drop(const char* receiver, const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    void LockedTouch()
    {
        Raise(On<Game::LockedTouchEvent>(kFireRunReceiver2).get(), "OnLockedTouch", qv::New<System::EventArgs>());
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    // Read from the saved progress in the order of saving and not from the graph, so a match shows
    // that the checkpoints were recorded, and in which order.
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // A message that was never set, or was cleared, is null; it is turned into an empty string
    // here so that a comparison fails plainly instead of reading through null.
    std::string Message() { return hud->get_MessageText().IsNull() ? std::string() : hud->get_MessageText()->ToUtf8(); }
    // Writes the HUD's field by its name, so a rename of m_MessageText has to be followed here.
    void ClearMessage() { FieldOf<qv::Ref<System::String>>(hud.get(), "m_MessageText") = nullptr; }
    // On to the mechanism active: item 2 and item 1 taken, item 1 placed.
    void PlayToMechanism()
    {
        // The order matters: solving this item is what takes item 1 from state 0 to 2, and item 1
        // has to be taken before it can be placed. The last line drops the saves made on the way,
        // so callers see just their own.
        Take(kDaggerFinalItem);
        Take(kFireRunItem1);
        Drop(kFireRunReceiver1, kFireRunItem1);
        Saved();
    }
    // On to the clips' ends.
    void PlayMechanism()
    {
        PlayToMechanism();
        Item(kFireRunMechanism)->Solve();
        // Item 3 turns active at clip B's end, when clip A may still be playing and holding input.
        // Settle waits for that too.
        FramesUntil([&] { return State(kFireRunItem3) == 2; });
        Settle();
        Saved();
    }

    // Static because LevelTime stands in for an internal call as a plain function and has no
    // fixture to read from. The other clock, now, is a member and starts at zero with each test's
    // new fixture.
    static inline float s_LevelTime = 0.0f;
    // Optional so that the replacement starts in SetUp and ends at a chosen point of TearDown, not
    // with the fixture's own lifetime.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::RandomClipPlayer> ambience;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<Game::Temple_FireRunComponent> graph;
    int ends = 0;
    bool endedAfterCheckpoint8 = false;
};

TEST_F(TempleFireRunGraphTest, EveryNameBindsAndBeginTwiceOnlyUnlocksTheTwoEntryFaces)
{
    BuildRoom(0.25f, 0.5f);
    // Created after the room and before Place, so that it catches what fails while the graph binds
    // its names.
    FailedAsserts asserts;
    Place();
    // The second call must add nothing: no further unlock, no item made active, no save and no
    // input block left behind.
    for (int i = 0; i < 2; ++i)
        graph->logic->Begin();
    EXPECT_FALSE(Locked(kFireRunEntryFaceA));
    EXPECT_FALSE(Locked(kFireRunEntryFaceB));
    EXPECT_TRUE(Locked(kFireRunFinaleFace));
    EXPECT_EQ(State(kFireRunItem1), 0);
    EXPECT_EQ(State(kFireRunReceiver2), 0);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(LogLines().empty());
}

// The run in the order its states lead: each step's states, hints and shown objects, the checkpoints
// in the order 1, 2, 4, 5, 3, 6, 7, 8, and "End" once after the last.
TEST_F(TempleFireRunGraphTest, TheRunInItsOrderSavesCheckpointsOneTwoFourFiveThreeSixSevenEightThenEndsOnce)
{
    BuildRoom(0.25f, 0.5f);
    Place();
    // One pick-up opens two paths: item 1 can now be taken, and receiver 2 is active long before
    // its drop at the end of the run.
    Take(kDaggerFinalItem);
    EXPECT_EQ(State(kFireRunItem1), 2);
    EXPECT_EQ(State(kFireRunReceiver2), 2);
    Take(kFireRunItem1);
    EXPECT_TRUE(Hintable(kFireRunReceiver1));
    // No frame runs between this drop and the checks below, so the whole reaction has to happen
    // within the call: the item leaves the inventory, the placed object shows, the mechanism turns
    // active and the receiver goes back to 0.
    Drop(kFireRunReceiver1, kFireRunItem1);
    EXPECT_FALSE(Holds(kFireRunItem1));
    EXPECT_TRUE(Visible(kFireRunPlacedObject1));
    EXPECT_EQ(State(kFireRunPlacedObject1), 2);
    EXPECT_EQ(State(kFireRunMechanism), 2);
    EXPECT_EQ(State(kFireRunReceiver1), 0);
    EXPECT_TRUE(Hintable(kFireRunMechanism));
    EXPECT_FALSE(Hintable(kFireRunReceiver1));
    EXPECT_EQ(Checkpoints(), Ids({kFireRunCheckpoint1, kFireRunCheckpoint2, kFireRunCheckpoint4}));
    Item(kFireRunMechanism)->Solve();
    EXPECT_FALSE(Hintable(kFireRunMechanism));
    // Clip B lasts 0.5 s here, so this takes about 30 frames.
    FramesUntil([&] { return State(kFireRunItem3) == 2; });
    EXPECT_EQ(State(kFireRunItem3Companion), 2);
    Settle();
    Take(kFireRunItem3);
    EXPECT_TRUE(Hintable(kFireRunReceiver3));
    Drop(kFireRunReceiver3, kFireRunItem3);
    EXPECT_TRUE(Visible(kFireRunPlacedObject3));
    EXPECT_EQ(State(kFireRunReceiver3), 0);
    EXPECT_EQ(State(kFireRunPlacedObject3), 2);
    // Receiver 2 has been active since the first pick-up, but its hint is checked here, after
    // receiver 3 has its item, when the dagger is the next thing to place.
    EXPECT_TRUE(Hintable(kFireRunReceiver2));
    Hold(On<Game::InventoryItem>(kDaggerFinalItem));
    Drop(kFireRunReceiver2, kDaggerFinalItem);
    EXPECT_TRUE(Visible(kFireRunReceiver2));
    EXPECT_TRUE(Hintable(kFireRunHintAnchor));
    EXPECT_EQ(State(kFireRunReceiver2), 0);
    EXPECT_EQ(Checkpoints(), Ids({kFireRunCheckpoint1, kFireRunCheckpoint2, kFireRunCheckpoint4, kFireRunCheckpoint5,
                                  kFireRunCheckpoint3, kFireRunCheckpoint6, kFireRunCheckpoint7}));
    // Placed object 3 solved: the anchor's hint off and the cutscene; the finale after it.
    Item(kFireRunPlacedObject3)->Solve();
    EXPECT_FALSE(Hintable(kFireRunHintAnchor));
    // Either answer will do: the cutscene may already play or may still be waiting to start. In
    // both cases "End" must not have come yet.
    EXPECT_TRUE(cutscene->IsPlaying() || controller->get_IsCutscenePending());
    EXPECT_EQ(ends, 0);
    FramesUntil([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(endedAfterCheckpoint8);
    EXPECT_EQ(State(kSandbagTarget), 2);
    EXPECT_FALSE(Locked(kFireRunFinaleFace));
    EXPECT_EQ(ambience->get_ClipGroup(), 2);
    EXPECT_EQ(music->get_Current(), 1) << "the finale's mood";
    EXPECT_TRUE(Visible(kFireRunFinaleObject));
    // Another 120 frames, or 2 s, in which a second "End" or a repeated checkpoint would show.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Checkpoints(), Ids({kFireRunCheckpoint1, kFireRunCheckpoint2, kFireRunCheckpoint4, kFireRunCheckpoint5,
                                  kFireRunCheckpoint3, kFireRunCheckpoint6, kFireRunCheckpoint7, kFireRunCheckpoint8}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// The mechanism's two clips start in its solve's call, each holding input; item 3 waits for clip B's
// end, whether clip A ends before it or after.
struct ClipsCase
{
    const char* name;
    // Lengths in seconds. The two cases differ in which clip is the longer one.
    float clipA, clipB;
};
class TempleFireRunClipsTest : public TempleFireRunGraphTest, public ::testing::WithParamInterface<ClipsCase>
{
};

TEST_P(TempleFireRunClipsTest, BothClipsStartInTheSolvesCallAndOnlyClipBsEndMakesItem3Active)
{
    const ClipsCase c = GetParam();
    BuildRoom(c.clipA, c.clipB);
    Place();
    PlayToMechanism();
    Item(kFireRunMechanism)->Solve();
    EXPECT_TRUE(Playing(kFireRunMechanism, kFireRunClipA));
    EXPECT_TRUE(Playing(kFireRunSecondAnimated, kFireRunClipB));
    EXPECT_EQ(Blocks(), 2) << "each clip holds input";
    // Counts the frames from the solve to item 3's activation; divided by 60 this is the wait in
    // seconds. The tolerance of 0.05 s is three frames, so a clip B of 0.5 s allows about 27 to 33
    // frames. In the case with A at 0.75 s and B at 0.25 s, waiting for clip A would give about 45
    // and fail.
    const int frames = FramesUntil([&] { return State(kFireRunItem3) == 2; });
    EXPECT_FALSE(Playing(kFireRunSecondAnimated, kFireRunClipB));
    EXPECT_NEAR(float(frames) / 60.0f, c.clipB, 0.05f);
    // With A at 0.25 s and B at 0.5 s, clip A is over by now and both sides are false. With 0.75 s
    // and 0.25 s it still plays and both are true.
    EXPECT_EQ(Playing(kFireRunMechanism, kFireRunClipA), c.clipA > c.clipB) << "clip A plays on without holding B";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints().back(), Ids({kFireRunCheckpoint5})[0]);
    // When B ends first, clip A still has about half a second to play, and its input block goes
    // with its end.
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Clips, TempleFireRunClipsTest,
                         ::testing::Values(ClipsCase{"AEndsFirst", 0.25f, 0.5f}, ClipsCase{"BEndsFirst", 0.75f, 0.25f}),
                         [](const ::testing::TestParamInfo<ClipsCase>& info) { return std::string(info.param.name); });

// A wrong item on each active receiver, and the right one on an inactive one: only the receiver's
// dropped item changes.
struct DropCase
{
    const char* name;
    const char* receiver;
    const char* item;
    // Chooses the receiver's state before the drop: 2 when true, 0 when false.
    bool active;
};
class TempleFireRunDropTest : public TempleFireRunGraphTest, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(TempleFireRunDropTest, ADropThatIsNoMatchChangesOnlyTheReceiversDroppedItem)
{
    const DropCase c = GetParam();
    BuildRoom(0.25f, 0.5f);
    Place();
    // Overrides the room's own state where the case needs it: receiver 2 starts at 0 and is raised
    // to 2 for the wrong item, while receivers 1 and 3 start at 2 and are lowered to 0 for their
    // right ones.
    Item(c.receiver)->SetState(c.active ? 2 : 0);
    Hold(On<Game::InventoryItem>(c.item));
    Drop(c.receiver, c.item);
    // Made a std::string so that the comparisons below compare text; two const char pointers would
    // compare addresses. The match picks which of the graph's three values belongs to the receiver
    // under test.
    const std::string receiver = c.receiver;
    const qv::Ref<TarvoEngine::GameObject> dropped = receiver == kFireRunReceiver1 ? graph->logic->Value_droppedItem1()
                                                     : receiver == kFireRunReceiver2
                                                         ? graph->logic->Value_droppedItem2()
                                                         : graph->logic->Value_droppedItem3();
    // The graph notes the dropped object even when nothing else follows from the drop, and the
    // item stays in the inventory.
    EXPECT_EQ(dropped, Named(c.item));
    EXPECT_TRUE(Holds(c.item));
    EXPECT_EQ(State(c.receiver), c.active ? 2 : 0);
    for (const char* name : {kFireRunPlacedObject1, kFireRunPlacedObject3, kFireRunReceiver2})
        EXPECT_FALSE(Visible(name)) << name;
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, TempleFireRunDropTest,
    ::testing::Values(DropCase{"WrongOnReceiver1", kFireRunReceiver1, kWrongItem, true},
                      DropCase{"WrongOnReceiver2", kFireRunReceiver2, kWrongItem, true},
                      DropCase{"WrongOnReceiver3", kFireRunReceiver3, kWrongItem, true},
                      DropCase{"Item1OnInactiveReceiver1", kFireRunReceiver1, kFireRunItem1, false},
                      DropCase{"Item3OnInactiveReceiver3", kFireRunReceiver3, kFireRunItem3, false}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(TempleFireRunGraphTest, ALockedTouchOnReceiver2ShowsItsMessageEachTime)
{
    BuildRoom(0.25f, 0.5f);
    Place();
    for (int i = 0; i < 2; ++i)
    {
        // Without this the first touch's text would still be there, and the second round would
        // pass even if the second touch did nothing.
        ClearMessage();
        LockedTouch();
        EXPECT_EQ(Message(), kFireRunTouchText) << i;
    }
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

// The ambience object without its clip player: the finale skips the clip group with one warning
// naming the object and goes on to the mood, the show, checkpoint 8 and "End".
TEST_F(TempleFireRunGraphTest, TheFinaleSkipsTheClipGroupWithoutTheClipPlayerAndStillEnds)
{
    BuildRoom(0.25f, 0.25f, Spoil::AmbienceWithoutClipPlayer);
    Place();
    // Brings the run to item 3 with both clips over; what is left are the two drops and the
    // finale.
    PlayMechanism();
    Take(kFireRunItem3);
    Drop(kFireRunReceiver3, kFireRunItem3);
    Hold(On<Game::InventoryItem>(kDaggerFinalItem));
    Drop(kFireRunReceiver2, kDaggerFinalItem);
    Item(kFireRunPlacedObject3)->Solve();
    FramesUntil([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(endedAfterCheckpoint8);
    EXPECT_TRUE(Visible(kFireRunFinaleObject));
    EXPECT_EQ(music->get_Current(), 1);
    // The whole list is compared, so this asks for exactly one warning: a second one, or one
    // naming another object, fails the test.
    EXPECT_EQ(WarningLines(), (std::vector<std::string>{std::string("2 ") + kAmbienceObject +
                                                        " has no RandomClipPlayer: the graph's step there is "
                                                        "skipped"}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::TempleFireRunGraph
