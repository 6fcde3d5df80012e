// The Temple's mirror on a room holding its 21 names at 1/60 s frames: "Begin", the placement (a wrong
// item, the expected one through the held delay and cutscene A), the spinner's first and later solves
// through cutscene B, the swaps flipping the two cameras' layers, faces and hint (and a swap repeated
// inside the delay), the watched item's hint in either order, the reflection rendered after a loaded
// game, the five progress values kept by the saver across a reload; and the faults it meets: a box
// without its reflection or gone, a layer the tag manager lacks. Every flow gives the input block
// back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_Mirror.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/MoodAndStopNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/PlaneProjectionMaterial.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::TempleMirrorGraph
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_Mirror.literals.inc"
#undef GRAPH_LITERAL

constexpr const char* kWrongItem = "Temple.Mirror.WrongItem";
constexpr int32_t kLayerA = 8;
constexpr int32_t kLayerB = 9;
constexpr int32_t kBitA = 1 << kLayerA;
constexpr int32_t kBitB = 1 << kLayerB;

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (asserts[i].rfind("GameController: ", 0) != 0 && asserts[i].rfind("InventoryManager: ", 0) != 0 &&
            asserts[i].rfind("InventoryItem: ", 0) != 0 && asserts[i].rfind("VisibilityController: ", 0) != 0 &&
            asserts[i].rfind("MusicManager: ", 0) != 0 &&
            // The room's spinner box is a probe: the tests raise its swaps themselves.
            asserts[i].rfind("SwapBoxesEvent: no box spinner", 0) != 0)
            all += asserts[i] + "\n";
    return all;
}

class TempleMirrorGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, the spinner box without its reflection, layer B unnamed.
    enum class Spoil
    {
        None,
        SpinnerWithoutReflection,
        NoLayerB,
    };
    // Renders of each camera by instance ID.
    static inline std::map<int32_t, int32_t> s_Renders;
    static void CountRender(qv::Ref<TarvoEngine::Camera> camera) { ++s_Renders[camera->GetInstanceID()]; }

  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        s_Renders.clear();
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
        render.emplace(TarvoEngine::icall::Camera_Render, &CountRender);
        previousTags = GetManagerByIndex(kTagManager);
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerByIndex(kTagManager, tags);
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        SetManagerByIndex(kTagManager, previousTags);
        DestroySingleObject(tags);
        render.reset();
        levelTime.reset();
    }
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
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
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("TEMPLE_HINT"));
        item->hintAvailable = true;
        return item;
    }
    // A box: its reflection's camera (disabled: rendered on request), its visibility and sound.
    void Box(const qv::Ref<TarvoEngine::GameObject>& box, bool reflection, bool visible)
    {
        if (reflection)
        {
            qv::Ref<TarvoEngine::Camera> projection =
                Add<TarvoEngine::Camera>(Make((std::string(box->get_name()->ToUtf8()) + " Reflection").c_str()));
            projection->set_enabled(false);
            Add<Game::PlaneProjectionMaterial>(box)->ProjectionCamera = projection;
            reflections.push_back(projection->GetInstanceID());
        }
        else
            reflections.push_back(0);
        qv::Ref<Game::VisibilityController> shown = Add<Game::VisibilityController>(box);
        shown->visible = visible;
        shown->SetVisible(visible);
        Add<TarvoEngine::AudioSource>(box)->set_clip(Clip((box->get_name()->ToUtf8() + ".wav").c_str(), 0.5f));
    }
    // Every name on one object with what its role needs; the initial states no graph sets: the
    // receiver box active and visible, the spinner group inactive and hidden, every hint available
    // (the flows take them off and put them on), both cameras on the true set-up.
    void BuildRoom(Spoil spoil = Spoil::None)
    {
        tags->RegisterLayer(kLayerA, kMirrorLayerA);
        if (spoil != Spoil::NoLayerB)
            tags->RegisterLayer(kLayerB, kMirrorLayerB);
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
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        musicObject->SetActive(false);
        music = Add<Game::MusicManager>(musicObject);
        for (const char* name : {"Default", kMirrorMood})
        {
            qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            music->tracks->Add(track);
        }
        musicObject->SetActive(true);
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        float x = 1.0f;
        for (const char* face : {kMirrorEntryFace, kMirrorPlacementFace, kMirrorFaceB, kMirrorCutsceneBFace})
            FaceWithView(face, x++, true);
        FaceWithView(kMirrorFaceA, x++, false);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        for (const char* name : {kMirrorCutsceneA, kMirrorCutsceneB})
        {
            cutscenes.push_back(Add<Game::Cutscene>(Make(name)));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        Hold(Add<Game::InventoryItem>(Make(kMirrorExpectedItem)));
        qv::Ref<Game::PuzzleItemReceiveInventory> receiving =
            Add<Game::PuzzleItemReceiveInventory>(Make(kMirrorReceiverBox));
        receiving->items->Add(On<Game::InventoryItem>(kMirrorExpectedItem));
        receiving->SetState(2);
        receiving->hints->Add(Text("TEMPLE_HINT"));
        receiving->hintAvailable = true;
        Box(Named(kMirrorReceiverBox), true, true);
        Box(Probe(kMirrorSpinnerBox, 0)->get_gameObject(), spoil != Spoil::SpinnerWithoutReflection, false);
        for (const char* name : {kMirrorCompanionItem1, kMirrorCompanionItem2, kMirrorSwappedSideItem})
            Probe(name, 0);
        Probe(kMirrorWatchedItem, 2);
        Probe(kMirrorHintItem, 2)->hintAvailable = false;
        Add<TarvoEngine::AudioSource>(Make(kMirrorPlacementSound))->set_clip(Clip("placement.wav", 0.5f));
        Make(kMirrorLoadEvents);
        first = Add<TarvoEngine::Camera>(Make(kMirrorFirstCamera));
        second = Add<TarvoEngine::Camera>(Make(kMirrorSecondCamera));
        first->set_cullingMask(1 | kBitA);
        second->set_cullingMask(1 | kBitB);
    }
    void Place()
    {
        graph = Add<Game::Temple_MirrorComponent>(Make("Temple.Mirror.Graph"));
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_Mirror::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_Mirror::GraphEventArgs>)
            {
                ++ends;
                endedAfterSave = saver->IsSaveRequested();
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    void Frame()
    {
        s_Time += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        AudioFrame();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Settle()
    {
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    void Drop(const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(kMirrorReceiverBox)
            ->DropItem(On<Game::InventoryItem>(item), TarvoEngine::Vector2{0.5f, 0.5f});
    }
    void Swap()
    {
        Raise(On<Game::SwapBoxesEvent>(kMirrorSpinnerBox).get(), "OnSwapBoxes", qv::New<System::EventArgs>());
    }
    void Loaded() { Raise(On<Game::GameLoadedEvent>(kMirrorLoadEvents).get(), "Loaded", qv::New<System::EventArgs>()); }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Sounding(const char* name) { return On<TarvoEngine::AudioSource>(name)->get_isPlaying(); }
    int32_t Playing(const char* node)
    {
        return FieldOf<qv::Ref<Game::PlayAudioSourceNode>>(graph->logic.get(), node)->PlayingCount();
    }
    // Renders of the receiver box's and the spinner box's reflections.
    std::pair<int32_t, int32_t> Renders() { return {s_Renders[reflections[0]], s_Renders[reflections[1]]}; }
    bool CutsceneStarted(size_t i) { return cutscenes[i]->IsPlaying() || controller->get_IsCutscenePending(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // The expected item placed: cutscene A played to its end (the spinner group active).
    void PlayPlacement()
    {
        Drop(kMirrorExpectedItem);
        FramesUntil([&] { return State(kMirrorSpinnerBox) == 2; });
        Settle();
        Saved();
        s_Renders.clear();
    }
    // The camera set-up of each side: the first camera shows A (true) or B (false), the second the
    // other.
    void ExpectSide(bool swapState, int round)
    {
        EXPECT_EQ(first->get_cullingMask(), 1 | (swapState ? kBitA : kBitB)) << round;
        EXPECT_EQ(second->get_cullingMask(), 1 | (swapState ? kBitB : kBitA)) << round;
    }
    void Offer(const char* name) { Item(name)->hintAvailable = true; }
    // One swap played through its delay.
    void PlaySwap()
    {
        Swap();
        Settle();
    }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Camera_Render)>> render;
    Object* previousTags = nullptr;
    TagManager* tags = nullptr;
    std::vector<int32_t> reflections; // the receiver box's, the spinner box's (0: none)
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::MusicManager> music;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    qv::Ref<TarvoEngine::Camera> first;
    qv::Ref<TarvoEngine::Camera> second;
    qv::Ref<Game::Temple_MirrorComponent> graph;
    int ends = 0;
    bool endedAfterSave = false;
};

TEST_F(TempleMirrorGraphTest, EveryNameBindsAndTheSixSceneHandlersSitOnceOnTheirObjects)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    auto handlers = [](System::Object* source, const char* event)
    {
        qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
        return list.IsNull() ? 0 : list->GetInvocationList()->Length();
    };
    for (int round = 0; round < 2; ++round)
    {
        auto* drops = On<Game::InventoryDroppedOnReceiverEvent>(kMirrorReceiverBox).get();
        EXPECT_EQ(handlers(drops, "ItemDropped"), 1) << round;
        EXPECT_EQ(handlers(drops, "ItemDroppedInactive"), 1) << round;
        EXPECT_EQ(handlers(On<Game::PuzzleItemSolvedEvent>(kMirrorSpinnerBox).get(), "OnSolved"), 1) << round;
        EXPECT_EQ(handlers(On<Game::SwapBoxesEvent>(kMirrorSpinnerBox).get(), "OnSwapBoxes"), 1) << round;
        EXPECT_EQ(handlers(On<Game::GameLoadedEvent>(kMirrorLoadEvents).get(), "Loaded"), 1) << round;
        EXPECT_EQ(handlers(On<Game::PuzzleItemSolvedEvent>(kMirrorWatchedItem).get(), "OnSolved"), 1) << round;
        graph->set_enabled(false);
        graph->set_enabled(true);
        graph->Update();
    }
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(graph->get_swapState());
    EXPECT_FALSE(graph->get_itemPlaced() || graph->get_spinnerSolvedBefore() || graph->get_swappedSideReached());
}

TEST_F(TempleMirrorGraphTest, BeginTwiceOnlyUnlocksTheEntryFace)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
        graph->logic->Begin();
    EXPECT_FALSE(Locked(kMirrorEntryFace));
    EXPECT_TRUE(Locked(kMirrorPlacementFace));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(graph->get_swapState());
    EXPECT_TRUE(LogLines().empty());
}

// A wrong item on the active receiver box, and any item on the inactive one: only the dropped item.
struct DropCase
{
    const char* name;
    const char* item;
    bool active;
};
class TempleMirrorDropTest : public TempleMirrorGraphTest, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(TempleMirrorDropTest, ADropThatIsNoPlacementRemovesFlashesAndPlaysNothing)
{
    const DropCase c = GetParam();
    BuildRoom();
    Place();
    if (!c.active)
        Item(kMirrorReceiverBox)->SetState(0);
    Drop(c.item);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(graph->logic->Value_droppedItem(), Named(c.item));
    EXPECT_TRUE(Holds(c.item));
    EXPECT_TRUE(Locked(kMirrorPlacementFace));
    EXPECT_FALSE(Sounding(kMirrorPlacementSound));
    EXPECT_EQ(Blocks(), 0) << "no delay";
    EXPECT_TRUE(Visible(kMirrorReceiverBox));
    EXPECT_FALSE(Visible(kMirrorSpinnerBox));
    EXPECT_FALSE(graph->get_itemPlaced());
    EXPECT_FALSE(CutsceneStarted(0));
    EXPECT_FALSE(Saved());
}

INSTANTIATE_TEST_SUITE_P(Drops, TempleMirrorDropTest,
                         ::testing::Values(DropCase{"WrongItemActive", kWrongItem, true},
                                           DropCase{"ExpectedItemInactive", kMirrorExpectedItem, false}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(TempleMirrorGraphTest, TheExpectedItemHoldsInputForTheDelayThenSwapsTheBoxesAndPlaysCutsceneA)
{
    BuildRoom();
    Place();
    Drop(kMirrorExpectedItem);
    EXPECT_FALSE(Holds(kMirrorExpectedItem));
    EXPECT_FALSE(Locked(kMirrorPlacementFace));
    EXPECT_TRUE(Sounding(kMirrorPlacementSound));
    EXPECT_EQ(Blocks(), 1) << "the delay holds input";
    EXPECT_TRUE(Visible(kMirrorReceiverBox)) << "nothing toggled before the delay";
    EXPECT_FALSE(CutsceneStarted(0));
    EXPECT_EQ(Renders(), std::make_pair(0, 0));
    const int frames = FramesUntil([&] { return Visible(kMirrorSpinnerBox); });
    EXPECT_GE(frames, 5) << "0.1 s";
    EXPECT_LE(frames, 8);
    EXPECT_FALSE(Visible(kMirrorReceiverBox));
    EXPECT_EQ(Renders(), std::make_pair(0, 1)) << "the spinner box's reflection once";
    EXPECT_TRUE(graph->get_itemPlaced());
    EXPECT_FALSE(Hintable(kMirrorReceiverBox));
    EXPECT_TRUE(CutsceneStarted(0));
    EXPECT_EQ(State(kMirrorSpinnerBox), 0) << "after the cutscene";
    FramesUntil([&] { return State(kMirrorSpinnerBox) == 2; });
    for (const char* name : {kMirrorSpinnerBox, kMirrorCompanionItem1, kMirrorCompanionItem2})
        EXPECT_EQ(State(name), 2) << name;
    EXPECT_EQ(music->get_Current(), 1) << "the mirror's mood";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kMirrorCheckpoint1}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(ends, 0);
}

// The spinner solved the first time and again: the group unsolved, its hint off, the first solve's
// sound node or the later one's, cutscene B, then a save.
TEST_F(TempleMirrorGraphTest, TheSpinnersFirstAndLaterSolvesPlayTheirOwnSoundNodeThenCutsceneBThenASave)
{
    BuildRoom();
    Place();
    PlayPlacement();
    for (int solve = 0; solve < 2; ++solve)
    {
        for (const char* name : {kMirrorCompanionItem1, kMirrorCompanionItem2})
            Item(name)->Solve();
        Offer(kMirrorSpinnerBox);
        Item(kMirrorSpinnerBox)->Solve();
        for (const char* name : {kMirrorSpinnerBox, kMirrorCompanionItem1, kMirrorCompanionItem2})
            EXPECT_FALSE(Item(name)->get_IsSolved()) << name << solve;
        EXPECT_FALSE(Hintable(kMirrorSpinnerBox));
        EXPECT_EQ(Playing("playAudio50"), solve == 0 ? 1 : 0) << solve;
        EXPECT_EQ(Playing("playAudio49"), solve == 0 ? 0 : 1) << solve;
        EXPECT_TRUE(Sounding(kMirrorSpinnerBox));
        EXPECT_TRUE(graph->get_spinnerSolvedBefore());
        EXPECT_TRUE(CutsceneStarted(1)) << solve;
        EXPECT_FALSE(Saved()) << "after cutscene B";
        FramesUntil([&] { return !CutsceneStarted(1); });
        Frame();
        EXPECT_TRUE(Saved()) << solve;
        Settle();
        EXPECT_EQ(Blocks(), 0);
    }
    EXPECT_EQ(ends, 0);
}

TEST_F(TempleMirrorGraphTest, EachSwapFlipsTheCamerasLayersFacesAndSideThenRendersSavesAndEndsOnce)
{
    BuildRoom();
    Place();
    PlayPlacement();
    Offer(kMirrorSpinnerBox);
    for (int round = 0; round < 4; ++round)
    {
        const bool side = round % 2 == 1; // the first swap leaves swapState false
        s_Renders.clear();
        Swap();
        EXPECT_EQ(graph->get_swapState(), side) << round;
        EXPECT_EQ(Blocks(), 1) << "the delay holds input";
        EXPECT_EQ(ends, round) << "after the delay";
        Settle();
        ExpectSide(side, round);
        EXPECT_EQ(Locked(kMirrorFaceA), !side) << round;
        EXPECT_EQ(Locked(kMirrorFaceB), side) << round;
        if (side)
            EXPECT_FALSE(Hintable(kMirrorSpinnerBox)) << round;
        else
        {
            EXPECT_EQ(State(kMirrorSwappedSideItem), 2);
            EXPECT_TRUE(graph->get_swappedSideReached());
            EXPECT_FALSE(Hintable(kMirrorHintItem)) << "the watched item is not solved";
        }
        EXPECT_EQ(Renders(), std::make_pair(0, 1)) << round;
        EXPECT_TRUE(Saved()) << round;
        EXPECT_EQ(ends, round + 1) << round;
        EXPECT_TRUE(endedAfterSave) << round;
        EXPECT_EQ(Blocks(), 0);
        Offer(kMirrorSpinnerBox);
    }
    EXPECT_EQ(Checkpoints(), Ids({kMirrorCheckpoint1}));
}

// A second swap inside the delay restarts it with its one block: the flag flips twice, the set-up
// applied once, for the side it ends on.
TEST_F(TempleMirrorGraphTest, ASwapRepeatedInsideTheDelayRestartsItWithOneBlockAndEndsOnce)
{
    BuildRoom();
    Place();
    PlayPlacement();
    Swap();
    Frame();
    Swap();
    EXPECT_EQ(Blocks(), 1);
    EXPECT_TRUE(graph->get_swapState());
    Settle();
    ExpectSide(true, 0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Blocks(), 0);
}

// The watched item solved before any false swap, or after one: the hint item's hint comes on at the
// later of the two, with a save; a solve before the swapped side does nothing.
struct WatchedCase
{
    const char* name;
    bool solvedBeforeSwap;
};
class TempleMirrorWatchedTest : public TempleMirrorGraphTest, public ::testing::WithParamInterface<WatchedCase>
{
};

TEST_P(TempleMirrorWatchedTest, TheHintItemIsHintedOnceTheSwappedSideIsReachedAndTheWatchedItemSolved)
{
    const WatchedCase c = GetParam();
    BuildRoom();
    Place();
    PlayPlacement();
    if (c.solvedBeforeSwap)
    {
        Item(kMirrorWatchedItem)->Solve();
        EXPECT_FALSE(Hintable(kMirrorHintItem)) << "not yet on the swapped side";
        EXPECT_FALSE(Saved());
    }
    PlaySwap();
    Saved();
    EXPECT_EQ(Hintable(kMirrorHintItem), c.solvedBeforeSwap);
    EXPECT_EQ(graph->logic->watchedItemSolved, c.solvedBeforeSwap);
    if (!c.solvedBeforeSwap)
    {
        Item(kMirrorWatchedItem)->Solve();
        EXPECT_TRUE(Hintable(kMirrorHintItem));
        EXPECT_TRUE(Saved());
    }
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Watched, TempleMirrorWatchedTest,
                         ::testing::Values(WatchedCase{"SolvedBeforeTheSwap", true},
                                           WatchedCase{"SolvedAfterTheSwap", false}),
                         [](const ::testing::TestParamInfo<WatchedCase>& info)
                         { return std::string(info.param.name); });

TEST_F(TempleMirrorGraphTest, ALoadedGameRendersTheReceiverBoxUntilTheItemIsPlacedThenTheSpinnerBox)
{
    BuildRoom();
    Place();
    Loaded();
    EXPECT_EQ(Renders(), std::make_pair(1, 0));
    graph->set_itemPlaced(true);
    Loaded();
    EXPECT_EQ(Renders(), std::make_pair(1, 1));
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(LogLines().empty());
}

// The four flags and the watched item's value go through a save file: a reloaded graph goes on with
// the next swap from the side saved (the true set-up after one swap) and renders the placed box.
TEST_F(TempleMirrorGraphTest, TheSaverKeepsTheFourFlagsAndTheWatchedValueSoTheNextSwapAfterAReloadIsRight)
{
    BuildRoom();
    Place();
    qv::Ref<Game::GraphStateSaver> kept = Add<Game::GraphStateSaver>(graph->get_gameObject());
    PlayPlacement();
    Item(kMirrorWatchedItem)->Solve();
    PlaySwap();
    Item(kMirrorSpinnerBox)->Solve();
    Settle();
    qv::Ref<Game::GraphStateSaverState> record = ThroughSaveFile(kept);
    ASSERT_FALSE(record.IsNull());
    std::vector<GraphRecordEntry> flags;
    for (const GraphRecordEntry& e : EntriesOf(record))
        if (std::get<0>(e) == "(graph)")
            flags.push_back(e);
    EXPECT_EQ(flags, (std::vector<GraphRecordEntry>{{"(graph)", "swapState", "false"},
                                                    {"(graph)", "itemPlaced", "true"},
                                                    {"(graph)", "spinnerSolvedBefore", "true"},
                                                    {"(graph)", "swappedSideReached", "true"},
                                                    {"(graph)", "watchedItemSolved", "true"}}));

    // The reloaded room: its graph restored before the load's event, the cameras back as saved.
    qv::Ref<Game::Temple_MirrorComponent> reloaded = Add<Game::Temple_MirrorComponent>(Make("Reloaded Mirror"));
    Add<Game::GraphStateSaver>(reloaded->get_gameObject())->LoadState(record, 1);
    graph->set_enabled(false);
    graph = reloaded;
    graph->Start();
    s_Renders.clear();
    Loaded();
    EXPECT_EQ(Renders(), std::make_pair(0, 1)) << "the placed box";
    PlaySwap();
    EXPECT_TRUE(graph->get_swapState());
    ExpectSide(true, 0);
    EXPECT_FALSE(Locked(kMirrorFaceA));
    EXPECT_TRUE(Locked(kMirrorFaceB));
}

// The spinner box without its reflection: each render step warns once naming the object and the
// flow goes on; a receiver box gone: the load's render is skipped with one warning naming it.
TEST_F(TempleMirrorGraphTest, ABoxWithoutItsReflectionOrGoneIsSkippedWithOneWarningAndTheFlowGoesOn)
{
    BuildRoom(Spoil::SpinnerWithoutReflection);
    Place();
    PlayPlacement();
    EXPECT_TRUE(graph->get_itemPlaced()) << "the placement went on past its render";
    for (int i = 0; i < 2; ++i)
        PlaySwap();
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(Saved());
    const std::string missing = std::string("2 ") + kMirrorSpinnerBox + " has no PlaneProjectionMaterial";
    size_t warned = 0;
    for (const std::string& line : WarningLines())
        warned += line.rfind(missing, 0) == 0 ? 1 : 0;
    EXPECT_EQ(warned, 2u) << "once for each of the two render references: " << ::testing::PrintToString(WarningLines());

    LogLines().clear();
    TarvoEngine::Object::DestroyImmediate(Named(kMirrorReceiverBox));
    graph->set_itemPlaced(false);
    for (int i = 0; i < 2; ++i)
        Loaded();
    EXPECT_EQ(WarningLines(),
              (std::vector<std::string>{"2 Temple_Mirror: receiverBoxLoadRender is missing: its step is "
                                        "skipped"}));
    EXPECT_EQ(Blocks(), 0);
}

// Layer B unknown to the tag manager: its steps leave its bit alone (never bit 31) and the graph
// warns once naming it, however many swaps reach it; layer A still moves, and each swap saves and
// ends.
TEST_F(TempleMirrorGraphTest, ALayerTheTagManagerLacksWarnsByNameLeavesTheMaskAndTheSwapStillSavesAndEnds)
{
    BuildRoom(Spoil::NoLayerB);
    Place();
    PlayPlacement();
    LogLines().clear();
    PlaySwap();
    EXPECT_EQ(first->get_cullingMask(), 1) << "A off, B unknown";
    EXPECT_EQ(second->get_cullingMask(), 1 | kBitB | kBitA) << "A on; bit 9 stays as it was";
    const std::string warning = "2 " + Game::GraphRuntimeLiterals::CullingMaskNoLayer()->ToUtf8() + kMirrorLayerB;
    EXPECT_EQ(WarningLines(), (std::vector<std::string>{warning})) << "its two steps on this side warn once";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Blocks(), 0);

    LogLines().clear();
    PlaySwap();
    EXPECT_EQ(first->get_cullingMask(), 1 | kBitA) << "the true set-up's A";
    EXPECT_EQ(second->get_cullingMask(), 1 | kBitB) << "A off again; bit 9 as it was";
    EXPECT_TRUE(WarningLines().empty()) << "the other side's two steps on B";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::TempleMirrorGraph
