// The hub graph on a room holding its 30 names at 1/60 s frames: the arrival (mood, delay and
// particles in one call; the first item and the fade-out a second later; at black the goggles off,
// the fade back and the goggles button in one handler; the focus, the flag and checkpoint 1), the
// two dials on the colour grid's own axes, the first solve's middle cutscene and the reveal after
// it, the final solve's ending up to the movie and the level's end, and a loaded game that puts a
// completed arrival back at once. The flag survives a save through the host's saver; a layer the
// tag manager lacks is warned about by name and its bit stays; a movie nothing can play still ends
// the level. Each chain gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Hub.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Objects/VideoPlayer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace GameTest::LabHubGraph
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Hub.literals.inc"
#undef GRAPH_LITERAL

std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        all += asserts[i] + "\n";
    return all;
}

const bool s_HubParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

// The layers the test's tag manager gives the two layer names.
constexpr uint32_t kLayerIndexA = 14, kLayerIndexB = 15;

// What the platform was asked to play (path, control and scaling mode, colour), and the unloads.
struct Requests
{
    std::vector<std::string> movies;
    int unloads = 0;
};
Requests& Asked()
{
    static Requests r;
    return r;
}
bool RecordMovie(qv::Ref<System::String> path, TarvoEngine::Color& colour,
                 TarvoEngine::FullScreenMovieControlMode control, TarvoEngine::FullScreenMovieScalingMode scaling)
{
    Asked().movies.push_back(path->ToUtf8() + " " + std::to_string(static_cast<int>(control)) + " " +
                             std::to_string(static_cast<int>(scaling)) + (colour.r == 1.0f ? " white" : " other"));
    return true;
}
qv::Ref<TarvoEngine::AsyncOperation> RecordUnload()
{
    ++Asked().unloads;
    return nullptr;
}

class LabHubGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        Asked() = Requests{};
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
        unloadCall.emplace(TarvoEngine::icall::Resources_UnloadUnusedAssets, &RecordUnload);
        // A tag manager of the test's own, so each case names the layers it needs.
        previousTags = GetManagerByIndex(kTagManager);
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerByIndex(kTagManager, tags);
        FindObjectsOfType(::TypeOf<::Material>(), materialsBefore, false);
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        // The grid's cells colour their own material copies at its start.
        std::vector<::Object*> materials;
        FindObjectsOfType(::TypeOf<::Material>(), materials, false);
        for (::Object* m : materials)
            if (std::find(materialsBefore.begin(), materialsBefore.end(), m) == materialsBefore.end())
                DestroySingleObject(m);
        SetManagerByIndex(kTagManager, previousTags);
        DestroySingleObject(tags);
        movieCall.reset();
        unloadCall.reset();
        levelTime.reset();
    }
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    void FaceWithView(const char* name, float x)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Locked = false;
    }
    qv::Ref<Game::VisibilityController> Shown(const char* name, bool visible)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(Make(name));
        // Its start (at the first frame's end) shows what the field says.
        v->visible = visible;
        v->SetVisible(visible);
        return v;
    }
    qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> Dial(const char* name)
    {
        Shown(name, false);
        return Add<Game::PuzzleItemRotateBetweenPointsWithSegments>(Named(name));
    }
    // Every name on one object with the components its role needs. `withGrid` false leaves the grid
    // object without its script; `withMusic` false leaves the music manager out.
    void BuildRoom(bool withGrid = true, bool withMusic = true)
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
        controller->set_CurrentLevelName(Text("Lab"));
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        if (withMusic)
        {
            qv::Ref<TarvoEngine::GameObject> go = Make("Music");
            go->SetActive(false);
            music = Add<Game::MusicManager>(go);
            for (const char* name : {"Default", kHubMood})
            {
                qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
                track->name = Text(name);
                track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
                music->tracks->Add(track);
            }
            go->SetActive(true);
        }
        columnDial = Dial(kHubColumnDial);
        rowDial = Dial(kHubRowDial);
        qv::Ref<TarvoEngine::GameObject> gridObject = Make(kHubColourGrid);
        if (withGrid)
        {
            grid = Add<Game::LabColourGrid>(gridObject);
            for (int i = 0; i < 2 * Game::LabColourGrid::kColumns; ++i)
            {
                auto* native = static_cast<::GameObject*>(
                    GetCachedNativePointer(Make(("Cell " + std::to_string(i)).c_str()).get()));
                cells.push_back(qv::AsObject<TarvoEngine::Renderer>(
                    GetOrCreateScriptingWrapper(::AddComponent<MeshRenderer>(native))));
                grid->cells->Add(cells.back());
            }
        }
        for (const char* name : {kHubFirstPuzzle, kHubFinalPuzzle})
        {
            qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
            item->Author(0);
            item->SetState(0);
        }
        FaceWithView("Lab Start Face", 0.0f);
        controller->startFace = On<Game::Face>("Lab Start Face");
        FaceWithView(kHubFace, 2.0f);
        FaceWithView(kHubLockedFace, -2.0f);
        FaceWithView(kHubEndingFace, 4.0f);
        for (const char* name : {kHubHidden1, kHubHidden2, kHubEndingHidden})
            Shown(name, true);
        for (const char* name : {kHubRevealed1, kHubRevealed2, kHubEndingShown})
            Shown(name, false);
        // The eyepiece on the controller's object, as the Lab has it.
        goggles = Wake(Add<Game::Goggles>(Named(kGameController)));
        hud = Add<Game::HUD>(Make(kLabHud));
        hud->GogglesButton = Make("Goggles Button");
        hud->GogglesButton->SetActive(false);
        Make(kHubSaveEvents);
        player = Add<Game::VideoPlayer>(Make(kHubMoviePlayer));
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        for (const char* name : {kHubMiddleCutscene, kHubEndingCutscene})
        {
            cutscenes.push_back(Add<Game::Cutscene>(Make(name)));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        switched = Add<TarvoEngine::AudioSource>(Make(kHubComponentSwitch));
        auto* particlesObject = static_cast<::GameObject*>(GetCachedNativePointer(Make(kHubParticles).get()));
        particles = ::AddComponent<::ParticleSystem>(particlesObject);
        particles->GetSettings().playOnAwake = false;
        particles->Stop(false);
        cullingCamera = Add<TarvoEngine::Camera>(Make(kHubCullingCamera));
        cullingCamera->set_enabled(false);
        for (const char* name : {kHubDestroyed1, kHubDestroyed2, kHubDestroyed3, kHubDestroyed4, kHubDestroyed5})
            Make(name);
    }
    void NameLayers(bool a, bool b)
    {
        if (a)
            tags->RegisterLayer(kLayerIndexA, kHubLayerA);
        if (b)
            tags->RegisterLayer(kLayerIndexB, kHubLayerB);
    }
    void Place()
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Hub Graph");
        graph = Add<Game::LAB_HubComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        graph->Start();
        // The event components the graph added start as the engine would start them.
        for (const char* name : {kHubFirstPuzzle, kHubFinalPuzzle})
            On<Game::PuzzleItemSolvedEvent>(name)->Start();
        On<Game::GameLoadedEvent>(kHubSaveEvents)->Start();
        // The first frame's end starts the room's own scripts; the eyepiece is worn.
        GetDelayedCallManager().Update(0x7fffffff);
        goggles->TurnOn();
        Saved();
        LogLines().clear();
    }
    // One frame: the cutscenes, the camera, the graph, the fader, the movie player, the frame's end.
    void Frame()
    {
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        player->Update();
        // The end of the frame: what was destroyed goes.
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    bool Gone(const char* name) { return !qv::IsLive(Named(name).get()); }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool GogglesButtonShown() { return hud->GogglesButton->get_activeSelf(); }
    template <class T> qv::Ref<T> Node(const char* name) { return FieldOf<qv::Ref<T>>(graph->logic.get(), name); }
    // The cutscene the camera plays now and whether it cut to it.
    qv::Ref<Game::Cutscene> Playing() { return FieldOf<qv::Ref<Game::Cutscene>>(camera.get(), "m_Cutscene"); }
    bool CutTo() { return FieldOf<bool>(camera.get(), "m_Attach"); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // The managed exceptions logged (the chains' failures), one a line.
    static std::string Exceptions()
    {
        std::string all;
        for (const std::string& line : LogLines())
            if (line.find("Exception") != std::string::npos)
                all += line + "\n";
        return all;
    }
    // The arrival from "Start" to checkpoint 1.
    void Arrive()
    {
        graph->logic->StartInput();
        FramesUntil([&] { return Checkpoints().size() == 1; });
        Saved();
    }
    // The final item solved, up to the frame that destroys the five objects (the ending cutscene's end).
    void PlayToEndingCutsceneEnd()
    {
        Item(kHubFinalPuzzle)->SetState(2);
        Item(kHubFinalPuzzle)->Solve();
        FramesUntil([&] { return Gone(kHubDestroyed1); });
    }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::Object*> materialsBefore;
    Object* previousTags = nullptr;
    TagManager* tags = nullptr;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Handheld_INTERNAL_CALL_PlayFullScreenMovie)>>
        movieCall;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Resources_UnloadUnusedAssets)>> unloadCall;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> columnDial, rowDial;
    qv::Ref<Game::LabColourGrid> grid;
    std::vector<qv::Ref<TarvoEngine::Renderer>> cells;
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::VideoPlayer> player;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    qv::Ref<TarvoEngine::AudioSource> switched;
    ::ParticleSystem* particles = nullptr;
    qv::Ref<TarvoEngine::Camera> cullingCamera;
    qv::Ref<Game::LAB_HubComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

TEST_F(LabHubGraphTest, TheArrivalRunsFromItsThreeStepsToTheFocusAndCheckpointOne)
{
    BuildRoom();
    Place();
    FailedAsserts asserts;
    // Goggles off comes first in the black handler: the fade back and the button follow it.
    int gogglesOffFrame = -1;
    bool fadingBackAtOff = true, buttonAtOff = true;
    int frame = 0;
    goggles->add_TurnedOff(qv::MakeDelegateFromLambda<Game::Goggles::EventHandler>(
        [&](qv::Ref<System::Object>, qv::Ref<Game::GogglesEventArgs>)
        {
            gogglesOffFrame = frame;
            fadingBackAtOff = fader->IsFadingClear();
            buttonAtOff = GogglesButtonShown();
        }));
    // "Start": the mood, the one-second delay (its input block) and the particles in the call.
    graph->logic->StartInput();
    EXPECT_EQ(music->get_Current(), 1) << "the hub's mood";
    EXPECT_EQ(controller->InputBlockCount(), 1);
    EXPECT_TRUE(particles->IsPlaying());
    EXPECT_EQ(Item(kHubFirstPuzzle)->get_State(), 0);
    EXPECT_FALSE(fader->IsFading());
    // Sixty frames on: the first item active and the fade to black in the same frame.
    while (Item(kHubFirstPuzzle)->get_State() != 2 && frame < 200)
    {
        Frame();
        ++frame;
        if (Item(kHubFirstPuzzle)->get_State() != 2)
        {
            EXPECT_FALSE(fader->IsFadingToColour()) << frame;
        }
    }
    EXPECT_NEAR(frame, 60, 1);
    EXPECT_TRUE(fader->IsFadingToColour());
    // At black, in one handler: the goggles off, the fade back in, the goggles button.
    while (gogglesOffFrame < 0 && frame < 300)
    {
        Frame();
        ++frame;
    }
    ASSERT_GE(gogglesOffFrame, 0);
    EXPECT_FALSE(fadingBackAtOff);
    EXPECT_FALSE(buttonAtOff);
    EXPECT_FALSE(goggles->IsOn());
    EXPECT_TRUE(fader->IsFadingClear()) << "the same frame";
    EXPECT_TRUE(GogglesButtonShown()) << "the same frame";
    EXPECT_FALSE(graph->get_introFocused());
    // Faded in: the hub's face; at the face the flag and checkpoint 1.
    FramesUntil([&] { return graph->get_introFocused(); });
    EXPECT_TRUE(CameraOn(kHubFace));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kHubCheckpoint1}));
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_EQ(Exceptions(), "");
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabHubGraphTest, WithoutAMusicManagerTheArrivalEndsAtItsFirstStep)
{
    BuildRoom(true, false);
    Place();
    graph->logic->StartInput();
    const std::string failed = Exceptions();
    EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 1) << "the mood step fails, logged once: " << failed;
    EXPECT_EQ(controller->InputBlockCount(), 0) << "the delay after it never started";
    EXPECT_FALSE(particles->IsPlaying()) << "nor the particles";
    for (int i = 0; i < 90; ++i)
        Frame();
    EXPECT_EQ(Item(kHubFirstPuzzle)->get_State(), 0);
}

class LabHubDialTest : public LabHubGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LabHubDialTest, EachDialSetsOnlyItsOwnAxisOfTheGridAndWithoutTheGridScriptTheStepIsSkipped)
{
    const bool withGrid = GetParam();
    BuildRoom(withGrid);
    Place();
    FailedAsserts asserts;
    Raise(columnDial.get(), "SegmentChanged", Game::RotateSegmentChangedArgs::Make(0, 3));
    EXPECT_EQ(graph->logic->Value_columnDialPrevious(), 0);
    EXPECT_EQ(graph->logic->Value_columnDialCurrent(), 3);
    EXPECT_EQ(graph->logic->Value_gridColumn(), 3);
    EXPECT_EQ(graph->logic->Value_gridRow(), 0) << "the row is not touched";
    if (withGrid)
    {
        EXPECT_EQ(grid->get_TargetCell().get(), cells[3].get()) << "column 3 of row 0";
    }
    Raise(rowDial.get(), "SegmentChanged", Game::RotateSegmentChangedArgs::Make(0, 1));
    EXPECT_EQ(graph->logic->Value_rowDialCurrent(), 1);
    EXPECT_EQ(graph->logic->Value_gridColumn(), 3);
    if (withGrid)
    {
        EXPECT_EQ(grid->get_TargetCell().get(), cells[Game::LabColourGrid::kColumns + 3].get());
    }
    Raise(columnDial.get(), "SegmentChanged", Game::RotateSegmentChangedArgs::Make(3, 5));
    EXPECT_EQ(graph->logic->Value_columnDialPrevious(), 3);
    EXPECT_EQ(graph->logic->Value_gridRow(), 1);
    if (withGrid)
    {
        EXPECT_EQ(grid->get_TargetCell().get(), cells[Game::LabColourGrid::kColumns + 5].get());
    }
    EXPECT_EQ(Exceptions(), "");
    // Without the grid script both call steps are skipped; their one reference warns once, naming it.
    EXPECT_EQ(asserts.size(), withGrid ? 0u : 1u) << Listed(asserts);
    if (!withGrid && asserts.size() == 1)
    {
        EXPECT_EQ(asserts[0], std::string(kHubColourGrid) + " has no LabColourGrid: the graph's step there is skipped");
    }
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Grid, LabHubDialTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "WithGrid" : "NoGridScript"; });

TEST_F(LabHubGraphTest, TheFirstSolveBlendsIntoTheMiddleCutsceneAndItsEndRevealsTheFinalItemInOneCall)
{
    BuildRoom();
    Place();
    FailedAsserts asserts;
    Arrive();
    Item(kHubFirstPuzzle)->Solve();
    EXPECT_EQ(controller->InputBlockCount(), 1) << "the half-second delay";
    const int held = FramesUntil([&] { return camera->IsInCutscene(); });
    EXPECT_NEAR(held, 30, 1);
    EXPECT_EQ(Playing().get(), On<Game::Cutscene>(kHubMiddleCutscene).get());
    EXPECT_FALSE(CutTo()) << "the middle cutscene blends in";
    EXPECT_FALSE(Visible(kHubRowDial));
    // Its end: the face locked, two hidden, the dials shown, the final item active, two revealed
    // and checkpoint 2, all in the frame the cutscene ends.
    FramesUntil([&] { return On<Game::Face>(kHubLockedFace)->get_Locked(); });
    EXPECT_FALSE(Visible(kHubHidden1));
    EXPECT_FALSE(Visible(kHubHidden2));
    EXPECT_TRUE(Visible(kHubRowDial));
    EXPECT_TRUE(Visible(kHubColumnDial));
    EXPECT_EQ(Item(kHubFinalPuzzle)->get_State(), 2);
    EXPECT_TRUE(Visible(kHubRevealed1));
    EXPECT_TRUE(Visible(kHubRevealed2));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kHubCheckpoint1, kHubCheckpoint2}));
    FramesUntil([&] { return !camera->IsInCutscene(); });
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_EQ(Exceptions(), "");
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabHubGraphTest, TheFinalSolvePlaysTheEndingThenTheMovieAndOnlyItsFinishedEndsTheLevel)
{
    movieCall.emplace(TarvoEngine::icall::Handheld_INTERNAL_CALL_PlayFullScreenMovie, &RecordMovie);
    BuildRoom();
    Place();
    FailedAsserts asserts;
    // A Finished before this graph started its movie runs only the flag test.
    Raise(player.get(), "Finished", qv::New<System::EventArgs>());
    EXPECT_EQ(controller->get_LevelEndedCount(), 0);
    EXPECT_TRUE(switched->get_enabled());

    Item(kHubFinalPuzzle)->SetState(2);
    Item(kHubFinalPuzzle)->Solve();
    const int held = FramesUntil([&] { return fader->IsFadingToColour(); });
    EXPECT_NEAR(held, 30, 1);
    // At black, in one call: the swap, the goggles off, the fade back in and the ending cutscene, cut to.
    FramesUntil([&] { return !Visible(kHubEndingHidden); });
    EXPECT_TRUE(Visible(kHubEndingShown));
    EXPECT_FALSE(goggles->IsOn());
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_TRUE(camera->IsInCutscene());
    EXPECT_EQ(Playing().get(), On<Game::Cutscene>(kHubEndingCutscene).get());
    EXPECT_TRUE(CutTo());
    // The cutscene's end: the five destroyed; nothing unloaded and no movie yet.
    FramesUntil([&] { return Gone(kHubDestroyed1); });
    for (const char* name : {kHubDestroyed1, kHubDestroyed2, kHubDestroyed3, kHubDestroyed4, kHubDestroyed5})
        EXPECT_TRUE(Gone(name)) << name;
    EXPECT_EQ(Asked().unloads, 0);
    EXPECT_EQ(player->State, Game::VideoPlayer::kIdle);
    // The single-frame delay's second update: the unload, then the movie (not skippable, scaling 3,
    // white) from the wide folder of this 2:1 screen.
    Frame();
    EXPECT_EQ(Asked().unloads, 1);
    EXPECT_EQ(player->State, Game::VideoPlayer::kFadingOut);
    EXPECT_TRUE(graph->logic->Value_movieStarted());
    FramesUntil([&] { return player->State == Game::VideoPlayer::kPlayed; });
    ASSERT_EQ(Asked().movies.size(), 1u);
    EXPECT_EQ(Asked().movies[0],
              Game::GraphRuntimeLiterals::MovieFolderWide()->ToUtf8() + "/" + kHubEndingMovie + " 3 3 white");
    EXPECT_EQ(controller->get_LevelEndedCount(), 0) << "the level waits for the movie";
    // Its Finished: the component off, then the level's end, once.
    FramesUntil([&] { return player->State == Game::VideoPlayer::kFadingBack; });
    EXPECT_FALSE(switched->get_enabled());
    EXPECT_EQ(controller->get_LevelEndedCount(), 1);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(controller->get_LevelEndedCount(), 1);
    EXPECT_EQ(Asked().unloads, 1);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_EQ(Exceptions(), "");
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabHubGraphTest, AMovieNothingCanPlayIsNamedOnceAndItsFinishedStillEndsTheLevel)
{
    // The player's own internal call with no movie player behind it: the request goes nowhere.
    BuildRoom();
    Place();
    PlayToEndingCutsceneEnd();
    Frame();
    ASSERT_EQ(player->State, Game::VideoPlayer::kFadingOut);
    const int frames = FramesUntil([&] { return controller->get_LevelEndedCount() > 0; });
    // The 0.5 s fade, then one second on the frame clock.
    EXPECT_NEAR(frames, 90, 2);
    size_t naming = 0;
    for (const std::string& line : LogLines())
        naming += line.find(kHubEndingMovie) != std::string::npos ? 1 : 0;
    EXPECT_EQ(naming, 1u);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(controller->get_LevelEndedCount(), 1);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_EQ(Exceptions(), "");
}

class LabHubLoadTest : public LabHubGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LabHubLoadTest, ALoadedGameRestoresTheFlagAndPutsACompletedArrivalBackAtOnce)
{
    const bool arrived = GetParam();
    BuildRoom();
    NameLayers(true, true);
    Place();
    FailedAsserts asserts;
    if (arrived)
        Arrive();
    // The host's saver holds the flag, the logic's one published field.
    std::set<std::string> saved;
    for (const GraphRecordEntry& e : EntriesOf(qv::Cast<Game::GraphStateSaverState>(stateSaver->CaptureState())))
        if (std::get<0>(e) == "(graph)")
            saved.insert(std::get<1>(e) + "=" + std::get<2>(e));
    EXPECT_EQ(saved, (std::set<std::string>{std::string("introFocused=") + (arrived ? "true" : "false")}));
    saver->CollectSaveables();
    progress->RequestSave();
    ASSERT_TRUE(Saved());
    // A fresh scene's state: the flag at its construction value, elsewhere the camera, the
    // particles stopped, layer A shown and B not.
    graph->set_introFocused(false);
    camera->FocusInstant(On<Game::Face>(kHubEndingFace)->GetCameraTarget());
    particles->Stop(false);
    const int32_t mask = 0x3 | (1 << kLayerIndexA);
    cullingCamera->set_cullingMask(mask);
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_EQ(graph->get_introFocused(), arrived) << "restored before Loaded";
    EXPECT_EQ(CameraOn(kHubFace), arrived) << "at once";
    EXPECT_EQ(particles->IsPlaying(), arrived);
    EXPECT_EQ(cullingCamera->get_cullingMask(), arrived ? 0x3 | (1 << kLayerIndexB) : mask);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_EQ(Exceptions(), "");
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

INSTANTIATE_TEST_SUITE_P(Arrival, LabHubLoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Arrived" : "NotArrived"; });

// Which of the two layers the tag manager names, and what the load leaves.
struct LayerCase
{
    const char* name;
    bool nameA;
    int32_t after;
    std::vector<const char*> unnamed; // the layers warned about, in order
    friend void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }
};

class LabHubLayerTest : public LabHubGraphTest, public ::testing::WithParamInterface<LayerCase>
{
};

TEST_P(LabHubLayerTest, ALayerTheTagManagerLacksIsWarnedAboutByNameAndItsBitStays)
{
    const std::string prefix = "2 " + Game::GraphRuntimeLiterals::CullingMaskNoLayer()->ToUtf8();
    const LayerCase& c = GetParam();
    std::vector<std::string> warnings;
    for (const char* layer : c.unnamed)
        warnings.push_back(prefix + layer);
    BuildRoom();
    NameLayers(c.nameA, false);
    Place();
    graph->set_introFocused(true);
    cullingCamera->set_cullingMask(0x3 | (1 << kLayerIndexA));
    Raise(On<Game::GameLoadedEvent>(kHubSaveEvents).get(), "Loaded", qv::New<System::EventArgs>());
    EXPECT_TRUE(CameraOn(kHubFace));
    EXPECT_EQ(cullingCamera->get_cullingMask(), c.after);
    EXPECT_EQ(WarningLines(), warnings);
    EXPECT_EQ(Exceptions(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Layers, LabHubLayerTest,
    ::testing::Values(LayerCase{"LayerBUnnamed", true, 0x3, {kHubLayerB}},
                      // B is set before A is cleared: the warnings come in that order.
                      LayerCase{"NeitherNamed", false, 0x3 | (1 << kLayerIndexA), {kHubLayerB, kHubLayerA}}),
    [](const ::testing::TestParamInfo<LayerCase>& p) { return p.param.name; });
} // namespace GameTest::LabHubGraph
