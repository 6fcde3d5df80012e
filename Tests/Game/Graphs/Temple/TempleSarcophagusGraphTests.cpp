// The Temple's sarcophagus on a room holding its 16 names at 1/60 s frames: the binding (disable and
// enable with each scene handler once, the eyepiece never added), "Begin" again, and every chain by
// the event that starts it (the pickup's solve and its message's dismissal, the sarcophagus's solve,
// its 7 s cutscene and the finale to "End", with and without a subscriber, a loaded game solved or
// not, the eyepiece turned on twice, the item solved or not), each giving the input-block count back;
// and a cutscene the camera cannot take.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_Sarcophagus.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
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

namespace GameTest::TempleSarcophagusGraph
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_Sarcophagus.literals.inc"
#undef GRAPH_LITERAL

const char* const kFinalItems[] = {kBoardGameHintedItem,   kSarcophagusFinalItem2, kPlaqueStageItem1,
                                   kSarcophagusFinalItem4, kSarcophagusFinalItem5, kSarcophagusFinalItem6};

int32_t Handlers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (const std::string& a = asserts[i];
            a.rfind("GameController: ", 0) != 0 && a.rfind("InventoryManager: ", 0) != 0 &&
            a.rfind("InventoryItem: ", 0) != 0 && a.rfind("VisibilityController: ", 0) != 0 &&
            a.rfind("Screen fader: ", 0) != 0 && a.rfind("Goggles: ", 0) != 0 && a.rfind("MusicManager: ", 0) != 0 &&
            a.rfind("InventoryItemRenderer: ", 0) != 0)
            all += a + "\n";
    return all;
}

class TempleSarcophagusGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, the controller's object without its eyepiece, no cutscene
    // camera.
    enum class Spoil
    {
        None,
        NoEyepiece,
        NoCutsceneCamera,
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
        return item;
    }
    // Every name on one object with what its role needs: the pickup active and shown, the
    // sarcophagus item and the six final items waiting, the faces locked, the eyepiece off.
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
        qv::Ref<TarvoEngine::GameObject> promptObject = Make("Prompt");
        qv::Ref<TarvoEngine::GameObject> labelObject = Make("Prompt Label");
        labelObject->get_transform()->SetParent(promptObject->get_transform());
        prompt = Add<Game::ItemPrompt>(promptObject);
        prompt->NameLabel = Add<Game::LabelWidget>(labelObject);
        hud->ItemPrompt = prompt;
        if (spoil != Spoil::NoEyepiece)
        {
            eyepiece = Add<Game::Goggles>(Named(kSarcophagusGoggles));
            eyepiece->frameTextures = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(3);
        }
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        musicObject->SetActive(false);
        music = Add<Game::MusicManager>(musicObject);
        for (const char* name : {"Default", kSarcophagusMood})
        {
            qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            music->tracks->Add(track);
        }
        musicObject->SetActive(true);
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        FaceWithView(kSarcophagusBeginFace, 1.0f, true);
        FaceWithView(kSarcophagusEndFace, 2.0f, true);
        if (spoil != Spoil::NoCutsceneCamera)
            Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        cutscene = Add<Game::Cutscene>(Make(kSarcophagusCutscene));
        cutscene->tracks = Game::CutsceneTrackArray::New(0);
        // The pickup's solve is its pick-up; its message shows its icon, touched away.
        Add<Game::InventoryItem>(Probe(kSarcophagusPickup, 2)->get_gameObject())->Renderer =
            Add<Game::InventoryItemRenderer>(Make("Pickup Icon"));
        qv::Ref<Game::VisibilityController> shown = Add<Game::VisibilityController>(Named(kSarcophagusPickup));
        shown->visible = true;
        shown->SetVisible(true);
        Probe(kSarcophagusItem, 0);
        for (const char* name : kFinalItems)
            Probe(name, 0);
        Make(kSarcophagusLoadEvents);
        Add<TarvoEngine::AudioSource>(Make(kSarcophagusHintSound))->set_clip(Clip("hint.wav", 0.5f));
    }
    void Place(bool listen = true)
    {
        graph = Add<Game::Temple_SarcophagusComponent>(Make("Temple.Sarcophagus.Graph"));
        graph->Start();
        if (listen)
            graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_Sarcophagus::GraphEventHandler>(
                [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_Sarcophagus::GraphEventArgs>)
                {
                    ++ends;
                    endedAfterCheckpoint2 =
                        !Checkpoints().empty() && Checkpoints().back() == Ids({kSarcophagusCheckpoint2})[0];
                }));
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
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
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Lets the prompt's shortest time pass and taps it away.
    void DismissPrompt()
    {
        const float frame = s_DeltaTime;
        s_DeltaTime = 0.6f;
        prompt->Update();
        prompt->Update();
        s_DeltaTime = frame;
        prompt->OnTap(TarvoEngine::Vector2{0, 0});
    }
    // The sarcophagus item solved with no event (as a restored save has it).
    void SolvedQuietly() { FieldOf<bool>(Item(kSarcophagusItem).get(), "solved") = true; }
    void Loaded()
    {
        Raise(On<Game::GameLoadedEvent>(kSarcophagusLoadEvents).get(), "Loaded", qv::New<System::EventArgs>());
    }
    bool Sounding() { return On<TarvoEngine::AudioSource>(kSarcophagusHintSound)->get_isPlaying(); }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool CutscenePlaying() { return cutscene->IsPlaying() || controller->get_IsCutscenePending(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::ItemPrompt> prompt;
    qv::Ref<Game::Goggles> eyepiece;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<Game::Temple_SarcophagusComponent> graph;
    int ends = 0;
    bool endedAfterCheckpoint2 = false;
};

// The four scene handlers on their three objects, in binding order: the two solved events' added
// where missing, the load's event too, the eyepiece a game component.
TEST_F(TempleSarcophagusGraphTest, DisableAndEnableLeaveEachOfTheFourSceneHandlersOnceOnItsObject)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    for (int round = 0; round < 3; ++round)
    {
        const int32_t want = round == 1 ? 0 : 1;
        for (const char* item : {kSarcophagusPickup, kSarcophagusItem})
        {
            ASSERT_FALSE(On<Game::PuzzleItemSolvedEvent>(item).IsNull()) << "added: " << item;
            EXPECT_EQ(Handlers(On<Game::PuzzleItemSolvedEvent>(item).get(), "OnSolved"), want) << item << round;
        }
        ASSERT_FALSE(On<Game::GameLoadedEvent>(kSarcophagusLoadEvents).IsNull());
        EXPECT_EQ(Handlers(On<Game::GameLoadedEvent>(kSarcophagusLoadEvents).get(), "Loaded"), want) << round;
        EXPECT_EQ(Handlers(eyepiece.get(), "TurnedOn"), want) << round;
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

TEST_F(TempleSarcophagusGraphTest, AnObjectWithoutTheEyepieceGetsNoneAndItsChainNeverRuns)
{
    BuildRoom(Spoil::NoEyepiece);
    Place();
    EXPECT_TRUE(On<Game::Goggles>(kSarcophagusGoggles).IsNull()) << "a game component is never added";
    EXPECT_FALSE(Sounding());
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

TEST_F(TempleSarcophagusGraphTest, BeginTwiceUnlocksTheBeginFaceAndNothingElse)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
        graph->logic->Begin();
    EXPECT_FALSE(Locked(kSarcophagusBeginFace));
    EXPECT_TRUE(Locked(kSarcophagusEndFace));
    EXPECT_EQ(State(kSarcophagusItem), 0);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(LogLines().empty());
}

// The pickup's solve: into the inventory with its message and hidden at once; only the message's
// dismissal wakes the sarcophagus item and saves checkpoint 1.
TEST_F(TempleSarcophagusGraphTest, ThePickupIsTakenAndHiddenAtOnceAndItsDismissedMessageWakesTheSarcophagus)
{
    BuildRoom();
    Place();
    const int32_t blocks = Blocks();
    Item(kSarcophagusPickup)->Solve();
    EXPECT_TRUE(inventory->Items->Contains(On<Game::InventoryItem>(kSarcophagusPickup)));
    EXPECT_TRUE(prompt->get_IsOpen()) << "its message";
    EXPECT_FALSE(Visible(kSarcophagusPickup)) << "hidden before the dismissal";
    EXPECT_EQ(State(kSarcophagusItem), 0);
    EXPECT_FALSE(Saved());
    DismissPrompt();
    EXPECT_EQ(State(kSarcophagusItem), 2);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kSarcophagusCheckpoint1}));
    EXPECT_EQ(Blocks(), blocks);
    EXPECT_EQ(ends, 0);
}

// The sarcophagus's solve: the cutscene blended in over 7 s; after it the six final items, then the
// mood, checkpoint 2 and "End" once, in that order; with no subscriber the chain completes alike.
struct FinaleCase
{
    const char* name;
    bool listened;
    friend void PrintTo(const FinaleCase& c, std::ostream* os) { *os << c.name; }
};

class TempleSarcophagusFinaleTest : public TempleSarcophagusGraphTest, public ::testing::WithParamInterface<FinaleCase>
{
};

TEST_P(TempleSarcophagusFinaleTest, TheSolvePlaysTheSevenSecondCutsceneThenWakesSixItemsSwitchesTheMoodAndEnds)
{
    const FinaleCase& c = GetParam();
    BuildRoom();
    Place(c.listened);
    const int32_t blocks = Blocks();
    Item(kSarcophagusItem)->Solve();
    EXPECT_TRUE(CutscenePlaying());
    FramesUntil([&] { return FieldOf<qv::Ref<Game::Cutscene>>(camera.get(), "m_Cutscene") == cutscene; }, 10);
    EXPECT_EQ(FieldOf<float>(camera.get(), "m_BlendTime"), 7.0f) << "blended in over 7 s";
    EXPECT_EQ(FieldOf<float>(camera.get(), "m_BlendRate"), 0.065f);
    EXPECT_EQ(FieldOf<float>(camera.get(), "m_ExitRate"), 0.065f);
    EXPECT_FALSE(FieldOf<bool>(camera.get(), "m_Attach")) << "no cut";
    for (const char* name : kFinalItems)
        EXPECT_EQ(State(name), 0) << name << " before the cutscene's end";
    FramesUntil([&] { return State(kPlaqueStageItem1) == 2; });
    for (const char* name : kFinalItems)
        EXPECT_EQ(State(name), 2) << name;
    EXPECT_EQ(music->get_Current(), 1) << "the sarcophagus's mood";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kSarcophagusCheckpoint2}));
    EXPECT_EQ(ends, c.listened ? 1 : 0);
    EXPECT_EQ(endedAfterCheckpoint2, c.listened);
    FramesUntil([&] { return Blocks() == blocks && !CutscenePlaying(); }, 600);
    EXPECT_EQ(Blocks(), blocks);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

INSTANTIATE_TEST_SUITE_P(End, TempleSarcophagusFinaleTest,
                         ::testing::Values(FinaleCase{"Listened", true}, FinaleCase{"NoSubscriber", false}),
                         [](const ::testing::TestParamInfo<FinaleCase>& p) { return p.param.name; });

// A loaded game: the camera on the end face at once when the sarcophagus item is solved, else left.
TEST_F(TempleSarcophagusGraphTest, ALoadedGamePutsTheCameraOnTheEndFaceOnlyWhenTheSarcophagusIsSolved)
{
    for (bool solved : {false, true})
    {
        BuildRoom();
        if (solved)
            SolvedQuietly();
        Place();
        Loaded();
        EXPECT_EQ(CameraOn(kSarcophagusEndFace), solved) << solved;
        EXPECT_FALSE(CutscenePlaying()) << solved;
        EXPECT_EQ(Blocks(), 0) << solved;
        EXPECT_TRUE(LogLines().empty()) << solved;
        TearDown();
        SetUp();
    }
}

// The eyepiece turned on twice: the hint sound once while the sarcophagus item is unsolved (the flag
// not saved: a new graph object plays it again), never once it is solved.
TEST_F(TempleSarcophagusGraphTest, TheEyepieceTurnedOnPlaysTheHintSoundOnceOnlyWhileUnsolved)
{
    for (bool solved : {false, true})
    {
        BuildRoom();
        if (solved)
            SolvedQuietly();
        Place();
        int played = 0;
        for (int i = 0; i < 2; ++i)
        {
            eyepiece->TurnOn();
            played += Sounding() ? 1 : 0;
            On<TarvoEngine::AudioSource>(kSarcophagusHintSound)->Stop();
            eyepiece->TurnOff();
            Frame();
        }
        EXPECT_EQ(played, solved ? 0 : 1) << solved;
        EXPECT_EQ(FieldOf<bool>(graph->logic.get(), "hintSoundPlayed"), !solved) << solved;
        EXPECT_FALSE(Saved()) << solved;
        EXPECT_EQ(Blocks(), 0) << solved;
        TearDown();
        SetUp();
    }
}

// A cutscene the camera cannot take (no cutscene camera): one warning, no block kept, nothing pending,
// so the finale never runs and the next cutscene would still play.
TEST_F(TempleSarcophagusGraphTest, ACutsceneWithoutItsCameraWarnsOnceAndLeavesNothingPending)
{
    BuildRoom(Spoil::NoCutsceneCamera);
    FailedAsserts asserts;
    Place();
    Item(kSarcophagusItem)->Solve();
    FramesUntil([] { return false; }, 30);
    EXPECT_FALSE(CutscenePlaying());
    EXPECT_EQ(WarningLines(),
              (std::vector<std::string>{"2 " + Game::GraphRuntimeLiterals::CutsceneMissingObjects()->ToUtf8()}));
    for (const char* name : kFinalItems)
        EXPECT_EQ(State(name), 0) << name;
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::TempleSarcophagusGraph
