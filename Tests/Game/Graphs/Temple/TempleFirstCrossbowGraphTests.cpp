// The Temple's first crossbow section on a room holding its 40 names at 1/60 s frames: the binding,
// "Begin" twice, the first visits of faces F2 and F3, the pick-ups' hints, wrong items, the not-ready
// box on receiver 4 and on the shared receiver, the shared receiver standing for receivers 1 and 4,
// the camera sequence from either order of receivers 3 and 4 (its timeline, once, and a wait restarted
// inside it holding one block), the swap, the cutscene, receiver 5 and the latched crossbow with and
// without the eye shot, "EyeGetsShot" before "Begin", face F1's switch, the flags through the
// component and the saver, and the steps on a missing object or face. Every flow gives the input
// block back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_FirstCrossbowSection.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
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

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameTest::TempleFirstCrossbowGraph
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_FirstCrossbowSection.literals.inc"
#undef GRAPH_LITERAL

constexpr const char* kWrongItem = "Temple.CrossbowSection.WrongItem";
constexpr float kClipSeconds = 0.25f;

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (const std::string& a = asserts[i];
            a.rfind("GameController: ", 0) != 0 && a.rfind("InventoryManager: ", 0) != 0 &&
            a.rfind("InventoryItem: ", 0) != 0 && a.rfind("VisibilityController: ", 0) != 0 &&
            a.rfind("Screen fader: ", 0) != 0 &&
            // The test room's crossbow is a bare one: only its latch is heard.
            a.rfind("PuzzleItemSlider: ", 0) != 0 && a.rfind("PuzzleItemCrossbow: ", 0) != 0)
            all += a + "\n";
    return all;
}

class TempleFirstCrossbowGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, mechanism 1 without its flag pair, focus face 2 without its
    // face, receiver 1 gone before the graph starts.
    enum class Spoil
    {
        None,
        WithoutFlagPair,
        WithoutFocusFace2,
        WithoutReceiver1,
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
    ::Animation* Animated(const char* name, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = Named(name)->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
        return animations.back();
    }
    void FaceWithView(const char* name, float x, bool withFace)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        if (withFace)
        {
            qv::Ref<Game::Face> face = Add<Game::Face>(go);
            face->Locked = true;
            face->Hints->Add(Text("TEMPLE_FACE_HINT"));
            face->HintAvailable = false;
        }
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
    void Pickup(const char* name, int32_t state) { Add<Game::InventoryItem>(Probe(name, state)->get_gameObject()); }
    void Shown(const char* name, bool visible)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(Named(name));
        v->visible = visible;
        v->SetVisible(visible);
    }
    void Receiver(const char* name, std::initializer_list<const char*> expects, int32_t state)
    {
        qv::Ref<Game::PuzzleItemReceiveInventory> receiving = Add<Game::PuzzleItemReceiveInventory>(Make(name));
        for (const char* item : expects)
            receiving->items->Add(On<Game::InventoryItem>(item));
        receiving->SetState(state);
        receiving->hints->Add(Text("TEMPLE_HINT"));
        receiving->hintAvailable = false;
    }
    // Every name on one object with what its role needs; the states no graph sets: receivers 1, 2, 3
    // and the shared one active, receivers 4 and 5 touchable but not active, items 1 and 2 and the
    // swap-out item active, everything else waiting locked; the swap-in item and reveal object 4
    // hidden; mechanism 1's first flag true.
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
        FaceWithView("Temple Start Face", 0.0f, true);
        controller->startFace = On<Game::Face>("Temple Start Face");
        On<Game::Face>("Temple Start Face")->Locked = false;
        float x = 1.0f;
        for (const char* face : {kCrossbowSectionFaceF1, kCrossbowSectionFaceF2, kCrossbowSectionFaceF3,
                                 kCrossbowSectionFaceF4, kCrossbowSectionFaceF5, kCrossbowSectionFaceF6,
                                 kCrossbowSectionFaceF7, kCrossbowSectionFaceF8, kCrossbowSectionFocusFace1,
                                 kCrossbowSectionFocusFace2, kCrossbowSectionFocusFace3, kCrossbowSectionCutsceneFace})
            FaceWithView(face, x++, !(spoil == Spoil::WithoutFocusFace2 && face == kCrossbowSectionFocusFace2));
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        cutscene = Add<Game::Cutscene>(Make(kCrossbowSectionCutscene));
        cutscene->tracks = Game::CutsceneTrackArray::New(0);
        Pickup(kCrossbowSectionItem1, 2);
        Pickup(kCrossbowSectionItem2, 2);
        for (const char* item : {kCrossbowSectionItem3, kCrossbowSectionItem4, kCrossbowSectionItem5})
            Pickup(item, 0);
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        if (spoil != Spoil::WithoutReceiver1)
            Receiver(kCrossbowSectionReceiver1, {kCrossbowSectionItem1}, 2);
        Receiver(kCrossbowSectionReceiver2, {kCrossbowSectionItem2}, 2);
        Receiver(kCrossbowSectionReceiver3, {kCrossbowSectionItem3}, 2);
        Receiver(kCrossbowSectionReceiver4, {kCrossbowSectionItem4}, 1);
        Receiver(kCrossbowSectionReceiver5, {kCrossbowSectionItem5}, 1);
        Receiver(kCrossbowSectionSharedReceiver, {kCrossbowSectionItem1, kCrossbowSectionItem3, kCrossbowSectionItem4},
                 2);
        Probe(kCrossbowSectionSwapOut, 2);
        for (const char* name : {kCrossbowSectionPlacedObject2, kCrossbowSectionSwapIn, kCrossbowSectionMechanism2,
                                 kCrossbowSectionEndObject1, kCrossbowSectionEndObject2, kCrossbowSectionFollowUpHint})
            Probe(name, 0);
        for (const char* name : {kCrossbowSectionRetired1, kCrossbowSectionRetired2, kCrossbowSectionRetired3})
            Probe(name, 2);
        qv::Ref<Game::PuzzleItemCrossbow> crossbow = Add<Game::PuzzleItemCrossbow>(Make(kTempleCrossbow));
        crossbow->SetState(0);
        crossbow->hints->Add(Text("TEMPLE_HINT"));
        crossbow->hintAvailable = false;
        Make(kCrossbowSectionRevealObject4);
        for (const char* name : {kCrossbowSectionReceiver3, kCrossbowSectionReceiver4, kCrossbowSectionReceiver5,
                                 kCrossbowSectionPlacedObject2, kCrossbowSectionSwapIn, kCrossbowSectionRevealObject4})
            Shown(name, false);
        if (spoil != Spoil::WithoutReceiver1)
            Shown(kCrossbowSectionReceiver1, false);
        Shown(kCrossbowSectionSwapOut, true);
        qv::Ref<TarvoEngine::GameObject> mechanism1 = Make(kCrossbowSectionMechanism1);
        if (spoil != Spoil::WithoutFlagPair)
            Add<Game::SavedFlagPair>(mechanism1)->FirstFlag = true;
        Add<Game::AnimationSaver>(mechanism1);
        swapInClip = Animated(kCrossbowSectionSwapIn, kCrossbowSectionSwapInClip);
        mechanism1Clip = Animated(kCrossbowSectionMechanism1, kCrossbowSectionMechanism1Clip);
        mechanism2Clip = Animated(kCrossbowSectionMechanism2, kCrossbowSectionMechanism2Clip);
        Add<TarvoEngine::AudioSource>(Make(kCrossbowSectionEyeSound))->set_clip(Clip("eye.wav", 0.5f));
    }
    void Place()
    {
        graph = Add<Game::Temple_FirstCrossbowSectionComponent>(Make("Temple.FirstCrossbow.Graph"));
        graph->Start();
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
    void Focus(const char* face, const char* event = "Focused")
    {
        Raise(On<Game::Face>(face).get(), event, qv::New<System::EventArgs>());
    }
    void Cock()
    {
        Raise(On<Game::PuzzleItemCrossbow>(kTempleCrossbow).get(), "LatchEngaged", qv::New<System::EventArgs>());
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name)
    {
        qv::Ref<Game::Face> face = On<Game::Face>(name);
        return face.IsNull() ? Item(name)->get_HintAvailable() : bool(face->HintAvailable);
    }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    std::string Message() { return hud->get_MessageText().IsNull() ? std::string() : hud->get_MessageText()->ToUtf8(); }
    void ClearMessage() { FieldOf<qv::Ref<System::String>>(hud.get(), "m_MessageText") = nullptr; }
    qv::Ref<Game::DelayNode> Wait(const char* field)
    {
        return FieldOf<qv::Ref<Game::DelayNode>>(graph->logic.get(), field);
    }
    // Item 1 on receiver 1: receiver 4 active.
    void FillReceiver1()
    {
        Take(kCrossbowSectionItem1);
        Drop(kCrossbowSectionReceiver1, kCrossbowSectionItem1);
    }
    void Fill3()
    {
        Take(kCrossbowSectionItem3);
        Drop(kCrossbowSectionReceiver3, kCrossbowSectionItem3);
    }
    void Fill4()
    {
        Take(kCrossbowSectionItem4);
        Drop(kCrossbowSectionReceiver4, kCrossbowSectionItem4);
    }
    // The camera sequence's phase in this frame: a running wait, a playing clip, a camera move, or
    // "free" once nothing holds input.
    std::string Phase()
    {
        for (const char* wait : {"delay63", "delay64", "delay65", "delay67", "delay68"})
            if (Wait(wait)->HoldsInputBlock())
                return wait;
        if (mechanism1Clip->IsPlaying())
            return "clip2";
        if (mechanism2Clip->IsPlaying())
            return "clip3";
        return Blocks() > 0 ? "move" : "free";
    }
    // The phases until input is free, each with its frames.
    std::vector<std::pair<std::string, int>> Timeline()
    {
        std::vector<std::pair<std::string, int>> phases;
        for (int n = 0; n < 1200; ++n)
        {
            const std::string phase = Phase();
            if (phase == "free")
                break;
            if (phases.empty() || phases.back().first != phase)
                phases.emplace_back(phase, 0);
            ++phases.back().second;
            Frame();
        }
        return phases;
    }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    ::Animation* swapInClip = nullptr;
    ::Animation* mechanism1Clip = nullptr;
    ::Animation* mechanism2Clip = nullptr;
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<Game::Temple_FirstCrossbowSectionComponent> graph;
};

TEST_F(TempleFirstCrossbowGraphTest, EveryNameBindsAndBeginTwiceUnlocksTheSevenFacesOffersThreeHintsAndSavesEachTime)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    for (int i = 0; i < 2; ++i)
    {
        graph->logic->Begin();
        EXPECT_TRUE(Saved()) << i;
    }
    for (const char* face :
         {kCrossbowSectionFaceF3, kCrossbowSectionFaceF4, kCrossbowSectionFaceF5, kCrossbowSectionFaceF2,
          kCrossbowSectionFaceF6, kCrossbowSectionFaceF7, kCrossbowSectionFocusFace3})
        EXPECT_FALSE(Locked(face)) << face;
    for (const char* face : {kCrossbowSectionFaceF1, kCrossbowSectionFaceF8, kCrossbowSectionFocusFace1,
                             kCrossbowSectionFocusFace2, kCrossbowSectionCutsceneFace})
        EXPECT_TRUE(Locked(face)) << face;
    for (const char* hinted : {kCrossbowSectionFaceF3, kCrossbowSectionFaceF2, kCrossbowSectionReceiver1})
        EXPECT_TRUE(Hintable(hinted)) << hinted;
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// The first focus of face F2 or F3 sets its flag, hints what lies on it and saves; a second focus
// and the unfocus do nothing.
struct VisitCase
{
    const char* name;
    const char* face;
    const char* hinted;
    bool Game::Temple_FirstCrossbowSection::*flag;
};
class TempleFirstCrossbowVisitTest : public TempleFirstCrossbowGraphTest,
                                     public ::testing::WithParamInterface<VisitCase>
{
};

TEST_P(TempleFirstCrossbowVisitTest, TheFirstFocusHintsOnceAndSavesOnce)
{
    const VisitCase c = GetParam();
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
    {
        Focus(c.face);
        EXPECT_TRUE((*graph->logic).*c.flag);
        EXPECT_TRUE(Hintable(c.hinted));
        EXPECT_EQ(Saved(), i == 0) << i;
        Focus(c.face, "Unfocused");
        EXPECT_FALSE(Saved());
    }
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, TempleFirstCrossbowVisitTest,
                         ::testing::Values(VisitCase{"F2", kCrossbowSectionFaceF2, kCrossbowSectionItem2,
                                                     &Game::Temple_FirstCrossbowSection::FaceF2Visited},
                                           VisitCase{"F3", kCrossbowSectionFaceF3, kCrossbowSectionSwapOut,
                                                     &Game::Temple_FirstCrossbowSection::FaceF3Visited}),
                         [](const ::testing::TestParamInfo<VisitCase>& info) { return std::string(info.param.name); });

// Picking up item 2 withdraws face F2's hints offered by "Begin" and offers receiver 2's (a save, no
// checkpoint); items 3 and 4 offer their receivers' hints with checkpoints 5 and 6.
TEST_F(TempleFirstCrossbowGraphTest, PickUpsMoveTheHintsToTheirReceivers)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    Saved();
    Take(kCrossbowSectionItem2);
    EXPECT_FALSE(Hintable(kCrossbowSectionFaceF2));
    EXPECT_TRUE(Hintable(kCrossbowSectionReceiver2));
    EXPECT_TRUE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
    Take(kCrossbowSectionItem3);
    EXPECT_TRUE(Hintable(kCrossbowSectionReceiver3));
    Take(kCrossbowSectionItem4);
    EXPECT_TRUE(Hintable(kCrossbowSectionReceiver4));
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowSectionCheckpoint5, kCrossbowSectionCheckpoint6}));
}

// A wrong item on an active receiver: not matched, it stays, nothing saved, the receiver unchanged.
TEST_F(TempleFirstCrossbowGraphTest, AWrongItemOnAnyActiveReceiverStaysAndNothingIsSaved)
{
    BuildRoom();
    Place();
    Item(kCrossbowSectionReceiver5)->SetState(2);
    for (const char* receiver :
         {kCrossbowSectionReceiver1, kCrossbowSectionReceiver2, kCrossbowSectionReceiver3, kCrossbowSectionReceiver5})
    {
        Drop(receiver, kWrongItem);
        EXPECT_TRUE(Holds(kWrongItem)) << receiver;
        EXPECT_EQ(State(receiver), 2) << receiver;
        EXPECT_FALSE(Saved()) << receiver;
    }
    EXPECT_FALSE(Item(kCrossbowSectionReceiver1)->get_IsSolved());
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Message(), "");
    EXPECT_FALSE(graph->logic->Receiver3Filled);
}

// Receiver 4 and the shared receiver before receiver 1 is filled: item 4 gets the not-ready box and
// stays; on the shared receiver any other object gets nothing. Once receiver 1 is filled (here from
// the shared receiver, as on receiver 1), item 4 on the shared receiver fills receiver 4.
TEST_F(TempleFirstCrossbowGraphTest, ItemFourBeforeReceiverOneGetsTheNotReadyBoxAndAfterItFillsReceiverFour)
{
    BuildRoom();
    Place();
    Take(kCrossbowSectionItem4);
    Saved();
    for (const char* receiver : {kCrossbowSectionReceiver4, kCrossbowSectionSharedReceiver})
    {
        ClearMessage();
        Drop(receiver, kCrossbowSectionItem4);
        EXPECT_EQ(Message(), kCrossbowSectionNotReadyText) << receiver;
        EXPECT_TRUE(Holds(kCrossbowSectionItem4)) << receiver;
        EXPECT_FALSE(Saved()) << receiver;
    }
    ClearMessage();
    Drop(kCrossbowSectionSharedReceiver, kWrongItem);
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(Holds(kWrongItem));
    // Item 1 on the shared receiver: receiver 1 forward-solved, receiver 4 active, checkpoint 7.
    Take(kCrossbowSectionItem1);
    Drop(kCrossbowSectionSharedReceiver, kCrossbowSectionItem1);
    EXPECT_FALSE(Holds(kCrossbowSectionItem1));
    EXPECT_TRUE(Item(kCrossbowSectionReceiver1)->get_IsSolved());
    EXPECT_EQ(State(kCrossbowSectionReceiver4), 2);
    EXPECT_TRUE(graph->logic->lastSolvedValue) << "the drop's third flow read receiver 1 after its first solved it";
    // Item 4 on the shared receiver now: receiver 4 shown, locked, solved, reveal object 4 shown.
    Drop(kCrossbowSectionSharedReceiver, kCrossbowSectionItem4);
    EXPECT_FALSE(Holds(kCrossbowSectionItem4));
    EXPECT_TRUE(Visible(kCrossbowSectionReceiver4));
    EXPECT_TRUE(Visible(kCrossbowSectionRevealObject4));
    EXPECT_EQ(State(kCrossbowSectionReceiver4), 0);
    EXPECT_TRUE(Item(kCrossbowSectionReceiver4)->get_IsSolved());
    EXPECT_TRUE(graph->logic->Receiver4Filled);
    EXPECT_TRUE(graph->logic->lastSolvedValue);
    EXPECT_EQ(Checkpoints(),
              Ids({kCrossbowSectionCheckpoint6, kCrossbowSectionCheckpoint7, kCrossbowSectionCheckpoint9}));
    // Filled, receiver 4 is inactive again: any drop there gets the box.
    ClearMessage();
    Drop(kCrossbowSectionReceiver4, kWrongItem);
    EXPECT_EQ(Message(), kCrossbowSectionNotReadyText);
    EXPECT_EQ(Blocks(), 0);
}

// Receivers 3 and 4 filled in either order: only the second fill starts wait 1, and the sequence runs
// once: 0.1 s, focus 1, 0.5 s, mechanism 1's clip, 0.5 s, focus 2, 1.0 s, mechanism 2's clip, 0.5 s,
// focus 3, then the end steps and checkpoint 10. A drop on the shared receiver then does nothing.
struct OrderCase
{
    const char* name;
    bool thirdFirst;
};
class TempleFirstCrossbowOrderTest : public TempleFirstCrossbowGraphTest,
                                     public ::testing::WithParamInterface<OrderCase>
{
};

TEST_P(TempleFirstCrossbowOrderTest, TheSecondFillRunsTheCameraSequenceOnceToItsEnd)
{
    const OrderCase c = GetParam();
    BuildRoom();
    FailedAsserts asserts;
    Place();
    FillReceiver1();
    (c.thirdFirst ? Fill3() : Fill4());
    EXPECT_EQ(Blocks(), 0) << "one fill starts nothing";
    EXPECT_EQ(Phase(), "free");
    (c.thirdFirst ? Fill4() : Fill3());
    EXPECT_EQ(Blocks(), 1);
    const std::vector<std::pair<std::string, int>> phases = Timeline();
    std::vector<std::string> names;
    for (const auto& [phase, frames] : phases)
        names.push_back(phase);
    EXPECT_EQ(names, (std::vector<std::string>{"delay63", "move", "delay67", "clip2", "delay64", "move", "delay68",
                                               "clip3", "delay65", "move"}));
    const std::pair<const char*, int> waits[] = {
        {"delay63", 6}, {"delay67", 30}, {"delay64", 30}, {"delay68", 60}, {"delay65", 30}};
    for (const auto& [phase, frames] : phases)
        for (const auto& [wait, want] : waits)
        {
            if (phase == wait)
            {
                EXPECT_LE(std::abs(frames - want), 1) << wait << " " << frames;
            }
        }
    EXPECT_EQ(Blocks(), 0);
    for (const char* face : {kCrossbowSectionFaceF1, kCrossbowSectionFaceF8})
        EXPECT_FALSE(Locked(face)) << face;
    for (const char* active : {kCrossbowSectionReceiver5, kCrossbowSectionEndObject1, kCrossbowSectionMechanism2,
                               kCrossbowSectionEndObject2})
        EXPECT_EQ(State(active), 2) << active;
    for (const char* locked : {kCrossbowSectionReceiver3, kCrossbowSectionSharedReceiver})
        EXPECT_EQ(State(locked), 0) << locked;
    const std::vector<int32_t> fills = c.thirdFirst ? Ids({kCrossbowSectionCheckpoint8, kCrossbowSectionCheckpoint9})
                                                    : Ids({kCrossbowSectionCheckpoint9, kCrossbowSectionCheckpoint8});
    std::vector<int32_t> want = Ids({kCrossbowSectionCheckpoint7});
    want.insert(want.end(), fills.begin(), fills.end());
    want.push_back(Ids({kCrossbowSectionCheckpoint10})[0]);
    std::vector<int32_t> got = Checkpoints();
    // The pick-ups' checkpoints 5 and 6 come between: only the receivers' and the sequence's count.
    std::erase_if(got,
                  [](int32_t id) {
                      return id == Ids({kCrossbowSectionCheckpoint5})[0] || id == Ids({kCrossbowSectionCheckpoint6})[0];
                  });
    EXPECT_EQ(got, want);
    // The sequence ran once: no wait runs again; the shared receiver, locked, hears the drop as
    // inactive and nothing follows.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(Phase(), "free");
    Saved();
    Take(kCrossbowSectionItem1);
    Saved();
    Drop(kCrossbowSectionSharedReceiver, kCrossbowSectionItem1);
    EXPECT_TRUE(Holds(kCrossbowSectionItem1));
    EXPECT_EQ(graph->logic->Value_dropped1(), Named(kCrossbowSectionItem1));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

INSTANTIATE_TEST_SUITE_P(Orders, TempleFirstCrossbowOrderTest,
                         ::testing::Values(OrderCase{"ThreeThenFour", true}, OrderCase{"FourThenThree", false}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A second fill inside wait 1 (item 3 back and on the still active shared receiver) restarts it: one
// block, and the sequence still ends with none.
TEST_F(TempleFirstCrossbowGraphTest, WaitOneRestartedWhileItRunsHoldsOneBlock)
{
    BuildRoom();
    Place();
    FillReceiver1();
    Fill3();
    Fill4();
    ASSERT_TRUE(Wait("delay63")->HoldsInputBlock());
    Frame();
    Take(kCrossbowSectionItem3);
    Drop(kCrossbowSectionSharedReceiver, kCrossbowSectionItem3);
    EXPECT_FALSE(Holds(kCrossbowSectionItem3));
    EXPECT_TRUE(Wait("delay63")->HoldsInputBlock());
    EXPECT_EQ(Blocks(), 1);
    Timeline();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Checkpoints().back(), Ids({kCrossbowSectionCheckpoint10})[0]);
}

// A reload between the two fills: the saver keeps the five flags, so the reloaded graph's fill of
// receiver 4 still runs the sequence; a flag set through the component does the same.
TEST_F(TempleFirstCrossbowGraphTest, TheSaverKeepsTheFiveFlagsAndAReloadBetweenTheFillsStillRunsTheSequence)
{
    BuildRoom();
    Place();
    FillReceiver1();
    Fill3();
    graph->logic->FaceF2Visited = true;
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(graph->get_gameObject());
    qv::Ref<Game::GraphStateSaverState> record = qv::As<Game::GraphStateSaverState>(saver->CaptureState());
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(EntriesOf(record), (std::vector<GraphRecordEntry>{{"(graph)", "EyeShot", "false"},
                                                                {"(graph)", "FaceF3Visited", "false"},
                                                                {"(graph)", "FaceF2Visited", "true"},
                                                                {"(graph)", "Receiver4Filled", "false"},
                                                                {"(graph)", "Receiver3Filled", "true"},
                                                                {"(graph)", "lastSolvedValue", "false"}}));
    // The reloaded graph on the same room, the first one gone with its subscriptions.
    graph->OnDisable();
    graph->OnDestroy();
    TarvoEngine::Object::DestroyImmediate(graph->get_gameObject());
    Place();
    EXPECT_FALSE(graph->get_Receiver3Filled());
    Add<Game::GraphStateSaver>(graph->get_gameObject())->LoadState(record, 1);
    EXPECT_TRUE(graph->get_Receiver3Filled());
    EXPECT_TRUE(graph->get_FaceF2Visited());
    Fill4();
    EXPECT_EQ(Blocks(), 1);
    Timeline();
    EXPECT_EQ(Checkpoints().back(), Ids({kCrossbowSectionCheckpoint10})[0]);
    EXPECT_EQ(Blocks(), 0);
}

// The swap: the swap-out item hidden and the swap-in item shown in one step, active (checkpoint 1)
// only after its clip; its solve wakes item 4 (checkpoint 2), also before the clip's end.
TEST_F(TempleFirstCrossbowGraphTest, TheSwapShowsTheSwapInItemAtOnceAndWakesItAfterItsClip)
{
    BuildRoom();
    Place();
    Item(kCrossbowSectionSwapOut)->Solve();
    EXPECT_FALSE(Visible(kCrossbowSectionSwapOut));
    EXPECT_TRUE(Visible(kCrossbowSectionSwapIn));
    EXPECT_TRUE(swapInClip->IsPlaying());
    EXPECT_EQ(State(kCrossbowSectionSwapIn), 0);
    EXPECT_EQ(Blocks(), 1);
    EXPECT_TRUE(Checkpoints().empty());
    Item(kCrossbowSectionSwapIn)->Solve();
    EXPECT_EQ(State(kCrossbowSectionItem4), 2);
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowSectionCheckpoint2}));
    FramesUntil([&] { return State(kCrossbowSectionSwapIn) == 2; });
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowSectionCheckpoint2, kCrossbowSectionCheckpoint1}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

// Receiver 2 filled wakes placed object 2 (checkpoint 3); its solve plays the cutscene, after which
// the cutscene face is unlocked, F4 locked (though "Begin" unlocked it), item 3 active and placed
// object 2 and the retired objects locked (checkpoint 4).
TEST_F(TempleFirstCrossbowGraphTest, PlacedObjectTwoPlaysTheCutsceneAndItsEndWakesItemThree)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    Take(kCrossbowSectionItem2);
    Drop(kCrossbowSectionReceiver2, kCrossbowSectionItem2);
    EXPECT_FALSE(Holds(kCrossbowSectionItem2));
    EXPECT_EQ(State(kCrossbowSectionReceiver2), 0);
    EXPECT_TRUE(Visible(kCrossbowSectionPlacedObject2));
    EXPECT_EQ(State(kCrossbowSectionPlacedObject2), 2);
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowSectionCheckpoint3}));
    Item(kCrossbowSectionPlacedObject2)->Solve();
    EXPECT_TRUE(cutscene->IsPlaying() || controller->get_IsCutscenePending());
    EXPECT_EQ(State(kCrossbowSectionItem3), 0) << "after the cutscene";
    FramesUntil([&] { return State(kCrossbowSectionItem3) == 2; });
    EXPECT_FALSE(Locked(kCrossbowSectionCutsceneFace));
    EXPECT_TRUE(Locked(kCrossbowSectionFaceF4));
    for (const char* retired :
         {kCrossbowSectionPlacedObject2, kCrossbowSectionRetired1, kCrossbowSectionRetired2, kCrossbowSectionRetired3})
        EXPECT_EQ(State(retired), 0) << retired;
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowSectionCheckpoint3, kCrossbowSectionCheckpoint4}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

// Receiver 5 and the crossbow, with the eye not shot and shot: item 5 unsolved, receiver 5 locked and
// the crossbow active either way, its hints only while the eye is not shot; its latch withdraws its
// hints and, while the eye is not shot, offers the follow-up hints. Each flow saves.
struct EyeCase
{
    const char* name;
    bool eyeShot;
};
class TempleFirstCrossbowEyeTest : public TempleFirstCrossbowGraphTest, public ::testing::WithParamInterface<EyeCase>
{
};

TEST_P(TempleFirstCrossbowEyeTest, ReceiverFiveArmsTheCrossbowAndItsLatchMovesTheHintsOn)
{
    const EyeCase c = GetParam();
    BuildRoom();
    Place();
    graph->set_EyeShot(c.eyeShot);
    Item(kCrossbowSectionReceiver5)->SetState(2);
    Take(kCrossbowSectionItem5);
    ASSERT_TRUE(Item(kCrossbowSectionItem5)->get_IsSolved());
    Saved();
    Drop(kCrossbowSectionReceiver5, kCrossbowSectionItem5);
    EXPECT_FALSE(Holds(kCrossbowSectionItem5));
    EXPECT_FALSE(Item(kCrossbowSectionItem5)->get_IsSolved());
    EXPECT_EQ(State(kCrossbowSectionReceiver5), 0);
    EXPECT_EQ(State(kTempleCrossbow), 2);
    EXPECT_EQ(Hintable(kTempleCrossbow), !c.eyeShot);
    EXPECT_TRUE(Saved());
    Cock();
    EXPECT_FALSE(Hintable(kTempleCrossbow));
    EXPECT_EQ(Hintable(kCrossbowSectionFollowUpHint), !c.eyeShot);
    EXPECT_TRUE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Eye, TempleFirstCrossbowEyeTest,
                         ::testing::Values(EyeCase{"NotShot", false}, EyeCase{"Shot", true}),
                         [](const ::testing::TestParamInfo<EyeCase>& info) { return std::string(info.param.name); });

// Mechanism 2's solve wakes item 5 and saves.
TEST_F(TempleFirstCrossbowGraphTest, MechanismTwoWakesItemFive)
{
    BuildRoom();
    Place();
    Item(kCrossbowSectionMechanism2)->Solve();
    EXPECT_EQ(State(kCrossbowSectionItem5), 2);
    EXPECT_TRUE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
}

// "EyeGetsShot" before "Begin": the flag, and the source's own clip plays; without a clip the flag
// still is set and nothing plays.
class TempleFirstCrossbowShotTest : public TempleFirstCrossbowGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TempleFirstCrossbowShotTest, EyeGetsShotBeforeBeginMarksTheEyeAndPlaysTheSourcesOwnClip)
{
    const bool withClip = GetParam();
    BuildRoom();
    Place();
    qv::Ref<TarvoEngine::AudioSource> source = On<TarvoEngine::AudioSource>(kCrossbowSectionEyeSound);
    if (!withClip)
        source->set_clip(nullptr);
    graph->logic->EyeGetsShot();
    EXPECT_TRUE(graph->get_EyeShot());
    EXPECT_EQ(source->get_isPlaying(), withClip);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, TempleFirstCrossbowShotTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "WithClip" : "WithoutClip"); });

// Face F1's focus clears mechanism 1's first flag and its unfocus sets it, every time.
TEST_F(TempleFirstCrossbowGraphTest, FaceOneSwitchesMechanismOnesFirstFlagOnEveryFocusChange)
{
    BuildRoom();
    Place();
    std::vector<bool> flags;
    for (int i = 0; i < 2; ++i)
        for (const char* event : {"Focused", "Unfocused"})
        {
            Focus(kCrossbowSectionFaceF1, event);
            flags.push_back(On<Game::SavedFlagPair>(kCrossbowSectionMechanism1)->FirstFlag);
        }
    EXPECT_EQ(flags, (std::vector<bool>{false, true, false, true}));
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// Bad scene data. Mechanism 1 without its flag pair: F1's steps skip with one warning naming the
// object and the component. Gone: one warning naming the reference.
TEST_F(TempleFirstCrossbowGraphTest, TheSwitchStepsSkipAMissingFlagPairOrObjectWithOneWarning)
{
    BuildRoom(Spoil::WithoutFlagPair);
    Place();
    for (int i = 0; i < 2; ++i)
    {
        Focus(kCrossbowSectionFaceF1);
        Focus(kCrossbowSectionFaceF1, "Unfocused");
    }
    EXPECT_EQ(WarningLines(), (std::vector<std::string>{std::string("2 ") + kCrossbowSectionMechanism1 +
                                                        " has no SavedFlagPair: the graph's step there is skipped"}));
    LogLines().clear();
    TarvoEngine::Object::DestroyImmediate(Named(kCrossbowSectionMechanism1));
    Focus(kCrossbowSectionFaceF1);
    Focus(kCrossbowSectionFaceF1, "Unfocused");
    EXPECT_EQ(WarningLines(), (std::vector<std::string>{
                                  "2 Temple_FirstCrossbowSection: mechanism1Switch is missing: its step is skipped"}));
}

// Receiver 1 not in the room: item 1 on the shared receiver still matches (it leaves the inventory),
// its solve step is skipped with one warning, and receiver 4 is woken with checkpoint 7.
TEST_F(TempleFirstCrossbowGraphTest, ASolveStepOnAMissingReceiverIsSkippedAndTheFlowGoesOn)
{
    BuildRoom(Spoil::WithoutReceiver1);
    Place();
    Take(kCrossbowSectionItem1);
    LogLines().clear();
    Drop(kCrossbowSectionSharedReceiver, kCrossbowSectionItem1);
    EXPECT_FALSE(Holds(kCrossbowSectionItem1));
    EXPECT_EQ(State(kCrossbowSectionReceiver4), 2);
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowSectionCheckpoint7}));
    const std::vector<std::string> warnings = WarningLines();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                         "2 Temple_FirstCrossbowSection: receiver1 is missing: its step is skipped"),
              1)
        << ::testing::PrintToString(warnings);
    EXPECT_EQ(Blocks(), 0);
}

// Focus face 2 without its face: focus 2 warns once and takes no block; the sequence stops there
// with the block count at 0.
TEST_F(TempleFirstCrossbowGraphTest, AFocusFaceWithoutItsFaceEndsTheSequenceThereWithNoBlockHeld)
{
    BuildRoom(Spoil::WithoutFocusFace2);
    Place();
    FillReceiver1();
    Fill3();
    Fill4();
    LogLines().clear();
    const std::vector<std::pair<std::string, int>> phases = Timeline();
    std::vector<std::string> names;
    for (const auto& [phase, frames] : phases)
        names.push_back(phase);
    EXPECT_EQ(names, (std::vector<std::string>{"delay63", "move", "delay67", "clip2", "delay64"}));
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(State(kCrossbowSectionReceiver5), 1) << "the end steps never come";
    EXPECT_EQ(WarningLines().size(), 1u) << ::testing::PrintToString(WarningLines());
}
} // namespace GameTest::TempleFirstCrossbowGraph
