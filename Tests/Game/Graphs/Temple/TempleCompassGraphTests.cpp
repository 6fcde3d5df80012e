// The Temple's compass on a room holding its 27 names at 1/60 s frames: the binding, "Begin" twice,
// the first key on receiver C (the one continuation it shares with B) or on B, a second drop on
// either, the whole puzzle by its events in the order its states lead (the checkpoints in the order
// 1, 3, 2, 4, 5, 6, "End" once, the toggled objects back as they started), receiver A's locked
// touches, and the switch and eyepiece steps without their objects. Every flow gives the input block
// back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_CompassPuzzle.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/DoorsAndRelays.h"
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
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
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

namespace GameTest::TempleCompassGraph
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_CompassPuzzle.literals.inc"
#undef GRAPH_LITERAL

constexpr const char* kWrongItem = "Temple.Compass.WrongItem";
constexpr float kClipSeconds = 0.25f;
// The objects the two toggles change, as they start: the toggle objects and the groups shown.
const char* const kToggled[] = {kCompassToggle1, kCompassToggle2, kCompassGroup1,
                                kCompassGroup2,  kCompassGroup3,  kCompassGroup4};

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (asserts[i].rfind("GameController: ", 0) != 0 && asserts[i].rfind("InventoryManager: ", 0) != 0 &&
            asserts[i].rfind("InventoryItem: ", 0) != 0 && asserts[i].rfind("VisibilityController: ", 0) != 0 &&
            asserts[i].rfind("Screen fader: ", 0) != 0 && asserts[i].rfind("Goggles: ", 0) != 0 &&
            // The test room's receivers take their touches from the tests.
            asserts[i].rfind("LockedTouchEvent: ", 0) != 0)
            all += asserts[i] + "\n";
    return all;
}

class TempleCompassGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, the switch holder and the eyepiece's object without their
    // components.
    enum class Spoil
    {
        None,
        WithoutSwitchAndEyepiece,
    };

  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    void Animated(const char* name, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = Named(name)->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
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
        item->hintAvailable = false;
        return item;
    }
    void Shown(const char* name, bool visible)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(Named(name));
        v->visible = visible;
        v->SetVisible(visible);
    }
    void Receiver(const char* name, const char* expects, int32_t state)
    {
        qv::Ref<Game::PuzzleItemReceiveInventory> receiving = Add<Game::PuzzleItemReceiveInventory>(Make(name));
        receiving->items->Add(On<Game::InventoryItem>(expects));
        receiving->SetState(state);
        receiving->hints->Add(Text("TEMPLE_HINT"));
        receiving->hintAvailable = false;
    }
    // Every name on one object with what its role needs; the initial states no graph sets: the first
    // key active, receiver C active (so the shared continuation is reached from both), everything
    // else waiting locked; receivers B and C, the groups and the toggle objects shown, the cover and
    // the revealed object shown, the eyepiece on.
    void BuildRoom(Spoil spoil = Spoil::None)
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
        if (spoil != Spoil::WithoutSwitchAndEyepiece)
        {
            eyepiece = Add<Game::Goggles>(Named(kCompassGoggles));
            eyepiece->frameTextures = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(3);
        }
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        float x = 1.0f;
        for (const char* face : {kCompassStartFace, kCompassSecondFace, kCompassCutsceneFace})
            FaceWithView(face, x++, true);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        cutscene = Add<Game::Cutscene>(Make(kCompassCutscene));
        cutscene->tracks = Game::CutsceneTrackArray::New(0);
        // The keys are pickups whose solve is their pick-up.
        Add<Game::InventoryItem>(Probe(kCompassFirstKey, 2)->get_gameObject());
        Add<Game::InventoryItem>(Probe(kCompassSecondKey, 0)->get_gameObject());
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        Receiver(kCompassReceiverA, kCompassSecondKey, 1);
        Receiver(kCompassReceiverB, kCompassFirstKey, 0);
        Receiver(kCompassReceiverC, kCompassFirstKey, 2);
        for (const char* name :
             {kCompassItem1, kCompassItem2, kCompassItem3, kCompassItem4, kCompassHintItem, kCompassFinalHintItem})
            Probe(name, 0);
        On<Game::PuzzleItem>(kCompassHintItem)->hintSets->Add(qv::New<Game::PuzzleItemHintSet>());
        for (const char* name : {kCompassRevealed, kCompassCover, kCompassToggle1, kCompassToggle2, kCompassGroup1,
                                 kCompassGroup2, kCompassGroup3, kCompassGroup4})
            Make(name);
        for (const char* name :
             {kCompassReceiverA, kCompassReceiverB, kCompassReceiverC, kCompassItem1, kCompassItem3, kCompassCover,
              kCompassToggle1, kCompassToggle2, kCompassGroup1, kCompassGroup2, kCompassGroup3, kCompassGroup4})
            Shown(name, true);
        Shown(kCompassRevealed, false);
        Animated(kCompassReceiverA, kCompassReceiverClip);
        Add<Game::AnimationSaver>(Named(kCompassReceiverA));
        Animated(kCompassItem3, kCompassItem3Clip);
        Add<TarvoEngine::AudioSource>(Named(kCompassItem3))->set_clip(Clip("item3.wav", 0.5f));
        qv::Ref<TarvoEngine::GameObject> holder = Make(kCompassSwitchHolder);
        if (spoil != Spoil::WithoutSwitchAndEyepiece)
            Add<Game::SavedFlagPair>(holder)->FirstFlag = false;
    }
    void Place()
    {
        graph = Add<Game::Temple_CompassPuzzleComponent>(Make("Temple.Compass.Graph"));
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_CompassPuzzle::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_CompassPuzzle::GraphEventArgs>)
            {
                ++ends;
                endedAfterCheckpoint6 = !Checkpoints().empty() && Checkpoints().back() == Ids({kCompassCheckpoint6})[0];
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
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
        Raise(On<Game::LockedTouchEvent>(kCompassReceiverA).get(), "OnLockedTouch", qv::New<System::EventArgs>());
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    std::string Message() { return hud->get_MessageText().IsNull() ? std::string() : hud->get_MessageText()->ToUtf8(); }
    void ClearMessage() { FieldOf<qv::Ref<System::String>>(hud.get(), "m_MessageText") = nullptr; }
    // The first key taken and placed on `receiver`, then item 1 solved.
    void PlayFirstKey(const char* receiver)
    {
        Take(kCompassFirstKey);
        Drop(receiver, kCompassFirstKey);
        Item(kCompassItem1)->Solve();
        Saved();
    }
    // On to item 3 active: the second key on receiver A, item 2 solved, both clips played.
    void PlayToItem3()
    {
        PlayFirstKey(kCompassReceiverC);
        Take(kCompassSecondKey);
        Drop(kCompassReceiverA, kCompassSecondKey);
        FramesUntil([&] { return State(kCompassItem2) == 2; });
        Item(kCompassItem2)->Solve();
        FramesUntil([&] { return State(kCompassItem3) == 2; });
        Settle();
        Saved();
    }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::Goggles> eyepiece;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<Game::Temple_CompassPuzzleComponent> graph;
    int ends = 0;
    bool endedAfterCheckpoint6 = false;
};

TEST_F(TempleCompassGraphTest, EveryNameBindsAndBeginTwiceUnlocksTheStartFaceAndSavesTwice)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    for (int i = 0; i < 2; ++i)
    {
        graph->logic->Begin();
        EXPECT_TRUE(Saved()) << i;
    }
    EXPECT_FALSE(Locked(kCompassStartFace));
    EXPECT_TRUE(Locked(kCompassSecondFace));
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// The first key on receiver C (active from the start) or on receiver B (woken by the key's pick-up):
// the one continuation either way; after item 1, B ends shown and C hidden; a second drop on either
// finds both locked and changes nothing.
struct FirstKeyCase
{
    const char* name;
    const char* receiver;
};
class TempleCompassFirstKeyTest : public TempleCompassGraphTest, public ::testing::WithParamInterface<FirstKeyCase>
{
};

TEST_P(TempleCompassFirstKeyTest, TheFirstKeyOnEitherReceiverLocksBothWakesItem1AndItem1LeavesBShownAndCHidden)
{
    const FirstKeyCase c = GetParam();
    BuildRoom();
    Place();
    Take(kCompassFirstKey);
    EXPECT_EQ(State(kCompassReceiverB), 2) << "woken by the pick-up";
    EXPECT_TRUE(Saved());
    Drop(c.receiver, kCompassFirstKey);
    EXPECT_FALSE(Holds(kCompassFirstKey));
    EXPECT_EQ(State(kCompassReceiverB), 0);
    EXPECT_EQ(State(kCompassReceiverC), 0);
    EXPECT_EQ(State(kCompassItem1), 2);
    EXPECT_FALSE(Locked(kCompassSecondFace));
    EXPECT_EQ(Checkpoints(), Ids({kCompassCheckpoint1}));
    // A second drop: inactive, nothing.
    Hold(On<Game::InventoryItem>(kWrongItem));
    for (const char* receiver : {kCompassReceiverB, kCompassReceiverC})
        Drop(receiver, kWrongItem);
    EXPECT_TRUE(Holds(kWrongItem));
    EXPECT_EQ(graph->logic->Value_droppedItemB(), Named(kWrongItem));
    EXPECT_EQ(graph->logic->Value_droppedItemC(), Named(kWrongItem));
    EXPECT_EQ(Checkpoints(), Ids({kCompassCheckpoint1}));
    // Item 1: shown and hidden in its own flow, ends hidden; the second key active, the hint set and
    // hint, checkpoint 3.
    Item(kCompassItem1)->Solve();
    EXPECT_TRUE(Visible(kCompassRevealed));
    EXPECT_FALSE(Visible(kCompassItem1));
    EXPECT_TRUE(Visible(kCompassReceiverB));
    EXPECT_FALSE(Visible(kCompassReceiverC));
    EXPECT_EQ(State(kCompassSecondKey), 2);
    EXPECT_EQ(Item(kCompassHintItem)->get_HintSetIndex(), 0);
    EXPECT_TRUE(Hintable(kCompassHintItem));
    EXPECT_EQ(Checkpoints(), Ids({kCompassCheckpoint1, kCompassCheckpoint3}));
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Receivers, TempleCompassFirstKeyTest,
                         ::testing::Values(FirstKeyCase{"OnC", kCompassReceiverC},
                                           FirstKeyCase{"OnB", kCompassReceiverB}),
                         [](const ::testing::TestParamInfo<FirstKeyCase>& info)
                         { return std::string(info.param.name); });

// The whole puzzle after the first key: the second key on receiver A (cover hidden, A's clip, then A
// locked and toggled with the toggle objects, item 2, checkpoint 2), item 2 (the seven toggled, item
// 3's clip, item 3, the switch flag, checkpoint 4), item 3 with the eyepiece on (the sound, the face,
// the eyepiece off, the cutscene, item 4, checkpoint 5), item 4 (the final hint, checkpoint 6, "End"
// once); the toggle objects and groups end as they started but the groups, toggled once.
TEST_F(TempleCompassGraphTest, TheWholePuzzleSavesOneThreeTwoFourFiveSixAndEndsOnceWithTheTogglesBack)
{
    BuildRoom();
    Place();
    PlayFirstKey(kCompassReceiverC);
    Take(kCompassSecondKey);
    EXPECT_EQ(State(kCompassReceiverA), 2);
    Drop(kCompassReceiverA, kCompassSecondKey);
    EXPECT_FALSE(Visible(kCompassCover));
    EXPECT_EQ(Blocks(), 1) << "A's clip holds input";
    EXPECT_EQ(State(kCompassItem2), 0) << "after the clip";
    FramesUntil([&] { return State(kCompassItem2) == 2; });
    EXPECT_EQ(State(kCompassReceiverA), 0);
    EXPECT_FALSE(Visible(kCompassReceiverA));
    EXPECT_FALSE(Visible(kCompassToggle1));
    EXPECT_FALSE(Visible(kCompassToggle2));
    Settle();
    Item(kCompassItem2)->Solve();
    EXPECT_EQ(State(kCompassItem2), 0);
    EXPECT_FALSE(Visible(kCompassItem3)) << "toggled once";
    EXPECT_EQ(Blocks(), 1) << "item 3's clip holds input";
    FramesUntil([&] { return State(kCompassItem3) == 2; });
    EXPECT_TRUE(On<Game::SavedFlagPair>(kCompassSwitchHolder)->FirstFlag);
    Settle();
    eyepiece->TurnOn();
    ASSERT_TRUE(eyepiece->IsOn());
    Item(kCompassItem3)->Solve();
    EXPECT_TRUE(On<TarvoEngine::AudioSource>(kCompassItem3)->get_isPlaying());
    EXPECT_FALSE(Locked(kCompassCutsceneFace));
    EXPECT_FALSE(eyepiece->IsOn());
    EXPECT_TRUE(cutscene->IsPlaying() || controller->get_IsCutscenePending());
    FramesUntil([&] { return State(kCompassItem4) == 2; });
    Settle();
    Item(kCompassItem4)->Solve();
    EXPECT_TRUE(Hintable(kCompassFinalHintItem));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(endedAfterCheckpoint6);
    EXPECT_EQ(Checkpoints(), Ids({kCompassCheckpoint1, kCompassCheckpoint3, kCompassCheckpoint2, kCompassCheckpoint4,
                                  kCompassCheckpoint5, kCompassCheckpoint6}));
    for (const char* name : {kCompassToggle1, kCompassToggle2})
        EXPECT_TRUE(Visible(name)) << name << " toggled twice";
    for (const char* name : {kCompassGroup1, kCompassGroup2, kCompassGroup3, kCompassGroup4})
        EXPECT_FALSE(Visible(name)) << name << " toggled once";
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

TEST_F(TempleCompassGraphTest, ALockedTouchOnReceiverAShowsItsMessageEachTime)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
    {
        ClearMessage();
        LockedTouch();
        EXPECT_EQ(Message(), kCompassLockedText) << i;
    }
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

// The switch holder without its flag pair and the controller without the eyepiece: each step skips
// with one warning naming the object and the component, and the flows go on to checkpoints 4 and 5.
// Gone altogether, the switch holder's step skips with one warning naming the reference.
TEST_F(TempleCompassGraphTest, TheSwitchAndEyepieceStepsSkipAMissingComponentOrObjectWithOneWarningAndGoOn)
{
    BuildRoom(Spoil::WithoutSwitchAndEyepiece);
    Place();
    PlayToItem3();
    Item(kCompassItem3)->Solve();
    FramesUntil([&] { return State(kCompassItem4) == 2; });
    EXPECT_EQ(Checkpoints().back(), Ids({kCompassCheckpoint5})[0]);
    EXPECT_EQ(WarningLines(),
              (std::vector<std::string>{
                  std::string("2 ") + kCompassSwitchHolder + " has no SavedFlagPair: the graph's step there is skipped",
                  std::string("2 ") + kCompassGoggles + " has no Goggles: the graph's step there is skipped"}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(TempleCompassGraphTest, ASwitchHolderGoneIsSkippedWithOneWarningNamingTheReference)
{
    BuildRoom();
    Place();
    PlayFirstKey(kCompassReceiverC);
    Take(kCompassSecondKey);
    Drop(kCompassReceiverA, kCompassSecondKey);
    FramesUntil([&] { return State(kCompassItem2) == 2; });
    Settle();
    TarvoEngine::Object::DestroyImmediate(Named(kCompassSwitchHolder));
    LogLines().clear();
    Item(kCompassItem2)->Solve();
    FramesUntil([&] { return State(kCompassItem3) == 2; });
    EXPECT_EQ(Checkpoints().back(), Ids({kCompassCheckpoint4})[0]);
    EXPECT_EQ(WarningLines(),
              (std::vector<std::string>{"2 Temple_CompassPuzzle: switchHolder is missing: its step is skipped"}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::TempleCompassGraph
