// The Temple's skull on a room holding its 29 names at 1/60 s frames: "Begin", the expected item on
// the inactive receiver, a new receiver found at a later Start, the final item's hide relay keeping its
// one subscription, the activator's solve before and after the match (cutscene 2 with its held
// 0.5 s, or cutscene 1 to checkpoint 2), the match, the second item's clips and held wait to the white
// fade, the eyepiece and sequence behind it, the final item's cutscene 4, 15 s held and the black fade
// to "End", and the sequence's object missing. Every chain gives the input block back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_Skull.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/GogglesViewSwitch.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::TempleSkullGraph
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_Skull.literals.inc"
#undef GRAPH_LITERAL

constexpr float kClipSeconds = 0.25f;

class TempleSkullGraphTest : public SaveSceneFixture
{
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
    void Animated(const char* name, std::initializer_list<const char*> clips)
    {
        qv::Ref<TarvoEngine::Animation> animation = Make(name)->AddComponent<TarvoEngine::Animation>();
        for (const char* clip : clips)
        {
            legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
            animation->AddClip(
                qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())), Text(clip));
        }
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
    qv::Ref<ProbeItem> Probe(qv::Ref<TarvoEngine::GameObject> go, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(go);
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("TEMPLE_HINT"));
        item->hintAvailable = false;
        return item;
    }
    void Shown(qv::Ref<TarvoEngine::GameObject> go, bool visible)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
        v->visible = visible;
        v->SetVisible(visible);
    }
    // Every name on one object with what its role needs; the receiver touchable but not active, the
    // activator active, the other items locked; the revealed objects hidden.
    void BuildRoom(bool withSequence = true)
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
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        musicObject->SetActive(false);
        qv::Ref<Game::MusicManager> music = Add<Game::MusicManager>(musicObject);
        for (const char* name : {"Default", kSkullMood})
        {
            qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            music->tracks->Add(track);
        }
        musicObject->SetActive(true);
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        hud = Add<Game::HUD>(Make("Temple HUD"));
        hud->GogglesButton = Make("Goggles Button");
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        float x = 1.0f;
        for (const char* face : {kSkullStartFace, kSkullFace1, kSkullFace2, kSkullFace3, kSkullFace4})
            FaceWithView(face, x++, face != kSkullFace1 && face != kSkullFace4);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        for (const char* name : {kSkullCutscene1, kSkullCutscene2, kSkullCutscene3, kSkullCutscene4})
        {
            cutscenes.push_back(Add<Game::Cutscene>(Make(name)));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        Add<Game::InventoryItem>(Probe(Make(kSkullExpectedItem), 2)->get_gameObject());
        qv::Ref<Game::PuzzleItemReceiveInventory> receiver =
            Add<Game::PuzzleItemReceiveInventory>(Make(kSkullReceiver));
        receiver->items->Add(On<Game::InventoryItem>(kSkullExpectedItem));
        receiver->SetState(1);
        receiver->hints->Add(Text("TEMPLE_HINT"));
        receiver->hintAvailable = true;
        Probe(Make(kSkullActivator), 2);
        Probe(Make(kSkullSecondItem), 0);
        Probe(Make(kSkullFinalItem), 0);
        Animated(kSkullAnimated, {kSkullClip1, kSkullClip2});
        Animated(kSkullLoopObject, {kSkullClip3});
        Add<Game::GogglesViewSwitch>(Make(withSequence ? kSkullSequence : "Temple.elsewhere"));
        // The eyepiece is the controller's (one name, one object).
        Add<Game::Goggles>(Named(kSkullGoggles))->frameTextures = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(3);
        Add<TarvoEngine::AudioSource>(Make(kSkullDelayedSound))->set_clip(Clip("delayed.wav", 0.5f));
        Add<TarvoEngine::AudioSource>(Named(kSkullActivator))->set_clip(Clip("activator.wav", 0.5f));
        for (const char* name : {kSkullReveal1, kSkullReveal2, kSkullReveal3, kSkullReveal4, kSkullReveal5,
                                 kSkullEndReveal1, kSkullEndReveal2, kSkullEndReveal3})
            Shown(Make(name), false);
        for (const char* name : {kSkullReceiver, kSkullFinalItem, kSkullLoopObject, kSkullAnimated})
            Shown(Named(name), false);
    }
    void Place()
    {
        graph = Add<Game::Temple_SkullComponent>(Make("Temple.Skull.Graph"));
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_Skull::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_Skull::GraphEventArgs>) { endedAt.push_back(now); }));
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
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        fader->Update();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 2400)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Settle()
    {
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    }
    void Hold(const char* name) { inventory->Items->Add(On<Game::InventoryItem>(name)); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    void Drop(const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(kSkullReceiver)
            ->DropItem(On<Game::InventoryItem>(item), TarvoEngine::Vector2{0.5f, 0.5f});
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* target, const char* clip)
    {
        return On<TarvoEngine::Animation>(target)->IsPlaying(Text(clip));
    }
    int32_t Blocks() { return controller->InputBlockCount(); }
    bool Sounding(const char* name) { return On<TarvoEngine::AudioSource>(name)->get_isPlaying(); }
    // The graph's own warnings (the test room's scripts warn about their missing renderers).
    static std::vector<std::string> GraphWarnings()
    {
        std::vector<std::string> own;
        for (const std::string& line : WarningLines())
            if (line.rfind("2 Temple_Skull", 0) == 0)
                own.push_back(line);
        return own;
    }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // The activator solved, then unsolved so that it can be solved again.
    void SolveActivator()
    {
        Item(kSkullActivator)->Solve();
        Item(kSkullActivator)->Unsolve();
    }
    // Chains 5 and 6 with the receiver empty, the match, chains 5 and 6 again to checkpoint 2.
    void PlayToSecondItem()
    {
        SolveActivator();
        Settle();
        Hold(kSkullExpectedItem);
        Drop(kSkullExpectedItem);
        SolveActivator();
        FramesUntil([&] { return State(kSkullSecondItem) == 2; });
        Settle();
    }

    static inline float s_LevelTime = 0.0f;
    float now = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    std::vector<float> endedAt;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::Temple_SkullComponent> graph;
};

// "Begin", twice, unlocks the start face and nothing else; the expected item on the receiver before
// the activator's solve only keeps the dropped item: it stays held, the receiver unsolved.
TEST_F(TempleSkullGraphTest, BeginUnlocksTheStartFaceAndAnInactiveDropOnlyKeepsTheItem)
{
    BuildRoom();
    Place();
    On<Game::Face>(kSkullStartFace)->Locked = true;
    for (int i = 0; i < 2; ++i)
    {
        graph->logic->Begin();
        EXPECT_FALSE(Locked(kSkullStartFace)) << i;
    }
    Hold(kSkullExpectedItem);
    Drop(kSkullExpectedItem);
    EXPECT_EQ(graph->logic->Value_droppedItem(), Named(kSkullExpectedItem));
    EXPECT_TRUE(Holds(kSkullExpectedItem));
    EXPECT_FALSE(Item(kSkullReceiver)->get_IsSolved());
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(GraphWarnings().empty()) << ::testing::PrintToString(GraphWarnings());
}

// The receiver destroyed and a new one under its name found at a later Start (not registered): every
// receiver variable is bound to the new object, the drop handlers moved with it, so a drop on the new
// receiver, woken by the activator, is the match (checkpoint 1).
TEST_F(TempleSkullGraphTest, ANewReceiverFoundAtALaterStartTakesEveryReceiverVariableAndTheDrops)
{
    BuildRoom();
    Place();
    TarvoEngine::Object::DestroyImmediate(Named(kSkullReceiver));
    qv::Ref<Game::PuzzleItemReceiveInventory> receiver = Add<Game::PuzzleItemReceiveInventory>(Make(kSkullReceiver));
    receiver->items->Add(On<Game::InventoryItem>(kSkullExpectedItem));
    receiver->SetState(1);
    Shown(receiver->get_gameObject(), true);
    graph->logic->SetRegistered(false);
    graph->Start();
    const qv::Ref<Game::Temple_Skull>& logic = graph->logic;
    for (const auto& bound :
         {logic->Value_receiverToRead(), logic->Value_receiverEvents(), logic->Value_receiverToShow(),
          logic->Value_receiverToSolve(), logic->Value_receiverToActivate(), logic->Value_receiverHints()})
        EXPECT_EQ(bound, receiver->get_gameObject());
    SolveActivator();
    Settle();
    EXPECT_EQ(receiver->get_State(), 2);
    Hold(kSkullExpectedItem);
    Drop(kSkullExpectedItem);
    EXPECT_EQ(logic->Value_droppedItem(), Named(kSkullExpectedItem));
    EXPECT_TRUE(receiver->get_IsSolved());
    EXPECT_EQ(Checkpoints(), Ids({kSkullCheckpoint1}));
}

// The final item's solve with `registered` false: its hide relay refreshes the final item's
// subscription with it, which stays one handler; the item is hidden, the closing objects shown.
TEST_F(TempleSkullGraphTest, TheFinalItemsHideRelayKeepsItsOneSubscription)
{
    BuildRoom();
    Place();
    const auto handlers = [&]
    {
        qv::Ref<System::Delegate> list =
            FieldOf<qv::Ref<System::Delegate>>(On<Game::PuzzleItemSolvedEvent>(kSkullFinalItem).get(), "OnSolved");
        return list.IsNull() ? 0 : list->GetInvocationList()->Length();
    };
    EXPECT_EQ(handlers(), 1);
    graph->logic->SetRegistered(false);
    Item(kSkullFinalItem)->SetState(2);
    Shown(Named(kSkullFinalItem), true);
    Item(kSkullFinalItem)->Solve();
    EXPECT_EQ(handlers(), 1);
    EXPECT_FALSE(Visible(kSkullFinalItem));
    for (const char* shown : {kSkullEndReveal1, kSkullEndReveal2, kSkullEndReveal3})
        EXPECT_TRUE(Visible(shown)) << shown;
}

// The activator with the receiver empty: the receiver active, cutscene 2 at once (holding input while
// it plays), 0.5 s held beside it. A second solve while both run restarts the delay, which still holds
// one block, and cutscene 2 is refused (one warning, its block given back); the delay gives its block
// back 0.5 s after the restart, the cutscene later; then no block is left and no checkpoint saved.
TEST_F(TempleSkullGraphTest, TheActivatorBeforeTheMatchWakesTheReceiverAndHoldsHalfASecond)
{
    BuildRoom();
    Place();
    SolveActivator();
    EXPECT_EQ(State(kSkullReceiver), 2);
    EXPECT_TRUE(cutscenes[1]->IsPlaying() || controller->get_IsCutscenePending()) << "cutscene 2 at once";
    EXPECT_EQ(Blocks(), 2) << "the cutscene's and the delay's";
    for (int i = 0; i < 12; ++i)
        Frame();
    SolveActivator();
    EXPECT_EQ(Blocks(), 2) << "the restarted delay holds one block, the refused cutscene none";
    EXPECT_FALSE(Sounding(kSkullDelayedSound));
    const int frames = FramesUntil([&] { return Blocks() == 1; });
    EXPECT_NEAR(frames, 30, 2) << "0.5 s from the restart";
    EXPECT_TRUE(Sounding(kSkullDelayedSound)) << "after the delay";
    EXPECT_FALSE(Sounding(kSkullActivator));
    Settle();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(Checkpoints().empty());
}

// The whole puzzle: the match (the receiver solved, its hints off, the activator's on, three shown,
// checkpoint 1); the activator again (face 1 locked, face 2 unlocked, the animated object toggled,
// cutscene 1; after it the activator locked, the second item active, checkpoint 2); the second item
// (four shown, clip 1 held and clip 3 looping; after clip 1, clip 2 and 2.0 s held, then the white
// fade; white: the eyepiece on, the sequence armed and playing, face 3 unlocked, face 4 locked, the
// final item active and shown); the final item (the sequence stopped, the item hidden, three shown;
// 15 s held and the black fade, "End" once, at least 16 s after the solve). The block count is back
// at 0 after every chain; clip 3 loops to the end.
TEST_F(TempleSkullGraphTest, TheSkullPlaysFromTheMatchToEnd)
{
    BuildRoom();
    Place();
    SolveActivator();
    Settle();
    Hold(kSkullExpectedItem);
    Drop(kSkullExpectedItem);
    EXPECT_FALSE(Holds(kSkullExpectedItem));
    EXPECT_TRUE(Item(kSkullReceiver)->get_IsSolved());
    EXPECT_FALSE(Hintable(kSkullReceiver));
    EXPECT_TRUE(Hintable(kSkullActivator));
    for (const char* shown : {kSkullReceiver, kSkullReveal1, kSkullReveal2})
        EXPECT_TRUE(Visible(shown)) << shown;
    EXPECT_EQ(Checkpoints(), Ids({kSkullCheckpoint1}));

    SolveActivator();
    EXPECT_TRUE(Sounding(kSkullActivator));
    EXPECT_TRUE(Locked(kSkullFace1));
    EXPECT_FALSE(Locked(kSkullFace2));
    EXPECT_TRUE(Visible(kSkullAnimated)) << "toggled";
    EXPECT_EQ(State(kSkullSecondItem), 0) << "after cutscene 1";
    FramesUntil([&] { return State(kSkullSecondItem) == 2; });
    EXPECT_EQ(State(kSkullActivator), 0);
    EXPECT_EQ(Checkpoints(), Ids({kSkullCheckpoint1, kSkullCheckpoint2}));
    Settle();
    EXPECT_EQ(Blocks(), 0);

    Item(kSkullSecondItem)->Solve();
    for (const char* shown : {kSkullReveal3, kSkullReveal4, kSkullReveal5, kSkullLoopObject})
        EXPECT_TRUE(Visible(shown)) << shown;
    EXPECT_TRUE(Playing(kSkullAnimated, kSkullClip1));
    EXPECT_TRUE(Playing(kSkullLoopObject, kSkullClip3));
    EXPECT_EQ(Blocks(), 1) << "clip 1 alone holds input";
    FramesUntil([&] { return Playing(kSkullAnimated, kSkullClip2); });
    EXPECT_EQ(Blocks(), 1) << "the 2.0 s wait";
    const int waited = FramesUntil([&] { return fader->get_State() != Game::ScreenFader::kClear; });
    EXPECT_NEAR(waited, 120, 2);
    FramesUntil([&] { return State(kSkullFinalItem) == 2; });
    EXPECT_TRUE(On<Game::Goggles>(kSkullGoggles)->IsOn());
    EXPECT_TRUE(On<Game::GogglesViewSwitch>(kSkullSequence)->get_Armed());
    EXPECT_FALSE(Locked(kSkullFace3));
    EXPECT_TRUE(Locked(kSkullFace4));
    EXPECT_TRUE(Visible(kSkullFinalItem));
    Settle();
    EXPECT_EQ(Blocks(), 0);

    const float solvedAt = now;
    Item(kSkullFinalItem)->Solve();
    EXPECT_FALSE(Visible(kSkullFinalItem));
    for (const char* shown : {kSkullEndReveal1, kSkullEndReveal2, kSkullEndReveal3})
        EXPECT_TRUE(Visible(shown)) << shown;
    FramesUntil([&] { return !endedAt.empty(); }, 1500);
    ASSERT_EQ(endedAt.size(), 1u);
    EXPECT_GE(endedAt[0] - solvedAt, 16.0f - 0.05f);
    EXPECT_TRUE(Playing(kSkullLoopObject, kSkullClip3)) << "the loop plays on";
    Settle();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(endedAt.size(), 1u);
}

// The sequence's object renamed: one warning at binding; behind the white fade its arm and play steps
// are skipped with one warning each and the chain goes on (the eyepiece on, the final item active and
// shown); the final item's solve skips the stop with one warning and still reaches "End"; the block
// count is back at 0 after each.
TEST_F(TempleSkullGraphTest, WithoutTheSequenceTheWhiteFadeAndTheEndGoOn)
{
    BuildRoom(false);
    FailedAsserts asserts;
    graph = Add<Game::Temple_SkullComponent>(Make("Temple.Skull.Graph"));
    graph->Start();
    graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_Skull::GraphEventHandler>(
        [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_Skull::GraphEventArgs>) { endedAt.push_back(now); }));
    EXPECT_EQ(GraphWarnings(), (std::vector<std::string>{std::string("2 Temple_Skull finds no object named ") +
                                                         kSkullSequence + " (sequenceToArm)"}));
    LogLines().clear();
    PlayToSecondItem();
    Item(kSkullSecondItem)->Solve();
    FramesUntil([&] { return State(kSkullFinalItem) == 2; });
    EXPECT_EQ(GraphWarnings(),
              (std::vector<std::string>{"2 Temple_Skull: sequenceToArm is missing: its step is skipped",
                                        "2 Temple_Skull: sequenceToPlay is missing: its step is skipped"}));
    EXPECT_TRUE(On<Game::Goggles>(kSkullGoggles)->IsOn());
    EXPECT_TRUE(Visible(kSkullFinalItem));
    Settle();
    EXPECT_EQ(Blocks(), 0);
    LogLines().clear();
    Item(kSkullFinalItem)->Solve();
    EXPECT_EQ(GraphWarnings(),
              (std::vector<std::string>{"2 Temple_Skull: sequenceToStop is missing: its step is skipped"}));
    EXPECT_FALSE(Visible(kSkullFinalItem));
    FramesUntil([&] { return !endedAt.empty(); }, 1500);
    EXPECT_EQ(endedAt.size(), 1u);
    Settle();
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::TempleSkullGraph
