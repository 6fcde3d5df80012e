// The Seance's master graph on a room holding its six names, at 1/60 s frames: its construction (the
// four graphs, then its eight nodes with their values), the first binding's order (its own step, then
// the four graphs'), the graph start's three Begins in order inside the raise, the picture and End
// connections, the introduction on a pending load and none on a later one, a missing cutscene or
// controller, the wiring after a disable and enable, and the saver keeping the introduction's flag
// and the nested graphs' published flags. Each chain gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Seance/Seance.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/FadeScreenNode.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/Nodes/FaceCutsceneNodes.h"
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/Nodes/VisibilityNode.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Game/VisualScripting/Nodes/ComparisonNodes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::SeanceMasterGraph
{
using namespace GameTest::GraphFields;

#define SEANCE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Seance/SeanceData.def"
#undef SEANCE_DATA

// A socket field's value as text: a number, true/false, a colour, a list's length ("[n]"), "null" or
// "object".
std::string ValueText(System::Object* object, const char* name)
{
    const qv::FieldInfo* f = object->GetClass()->FindField(name);
    if (f == nullptr)
        return "missing";
    char text[64];
    if (f->type == qv::TypeOf<bool>())
        return At<bool>(object, f) ? "true" : "false";
    if (f->type == qv::TypeOf<float>())
    {
        std::snprintf(text, sizeof text, "%g", double(At<float>(object, f)));
        return text;
    }
    if (f->type == qv::TypeOf<TarvoEngine::Color>())
    {
        const TarvoEngine::Color& c = At<TarvoEngine::Color>(object, f);
        std::snprintf(text, sizeof text, "(%g %g %g %g)", double(c.r), double(c.g), double(c.b), double(c.a));
        return text;
    }
    if (f->type == qv::TypeOf<qv::Ref<Game::GraphObjectList>>())
    {
        const qv::Ref<Game::GraphObjectList>& list = At<qv::Ref<Game::GraphObjectList>>(object, f);
        return list.IsNull() ? "null" : "[" + std::to_string(list->Length()) + "]";
    }
    return At<qv::Ref<System::Object>>(object, f).IsNull() ? "null" : "object";
}

// The faces each nested graph's "Begin" unlocks: the camera's entry face, the cabinet's second face,
// the table's master face (the desk's nine are its Begin list's).
const char* const kBeginFaces[] = {kCameraEntryFace, kCabinetFace2, kTableObject107};

class SeanceMasterGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        s_Time = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    static float LevelTime() { return s_Time; }
    void TearDown() override
    {
        Game::TouchInterface::S().s_Instance = nullptr;
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    qv::Ref<Game::Face> FaceWithView(const char* name, float x, bool locked = false)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        qv::Ref<Game::Face> face = Add<Game::Face>(go);
        face->Locked = locked;
        return face;
    }
    // The master object, the camera rig, the controller (without its GameController when `withController`
    // is false) with the save path, the fader, and the introduction's objects (its cutscene unless
    // `withCutscene` is false).
    void BuildRoom(bool withCutscene = true, bool withController = true)
    {
        Add<Game::GraphMasterComponent>(Make(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str()));
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        qv::Ref<TarvoEngine::GameObject> controllerObject = Make(withController ? kGameController : "Other Controller");
        controller = Wake(Add<Game::GameController>(controllerObject));
        if (!withController)
            Make(kGameController);
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        FaceWithView("Seance Start Face", 0.0f);
        controller->startFace = Named("Seance Start Face")->GetComponent<Game::Face>();
        FaceWithView(kMasterIntroFace, 2.0f);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        qv::Ref<TarvoEngine::GameObject> cutsceneObject = Make(kMasterIntroCutscene);
        if (withCutscene)
        {
            cutscene = Add<Game::Cutscene>(cutsceneObject);
            cutscene->tracks = Game::CutsceneTrackArray::New(0);
        }
        sound = Add<TarvoEngine::AudioSource>(Make(kMasterIntroSound));
        sound->set_clip(Clip("intro.wav", 3.0f));
        intro = Add<Game::VisibilityController>(Make(kMasterIntroObject));
        intro->SetVisible(true);
    }
    // The host with the master's component (and its saver), started.
    void Place(bool introPending = true)
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Seance.Graph");
        host->SetActive(false);
        graph = Add<Game::SeanceComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        FieldOf<bool>(graph.get(), "IntroPending") = introPending;
        host->SetActive(true);
        graph->Start();
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    void Frame()
    {
        s_Time += s_DeltaTime;
        UpdateIfPlaying(cutscene);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    template <class G> qv::Ref<G> Part(const char* field) { return FieldOf<qv::Ref<G>>(graph->logic.get(), field); }
    void RaiseMaster(const char* event)
    {
        qv::Ref<Game::GraphStartEvent> start = Named(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str())
                                                   ->GetComponent<Game::GraphStartEvent>();
        ASSERT_FALSE(start.IsNull());
        Raise(start.get(), event, qv::New<System::EventArgs>());
    }
    void GameLoaded() { Raise(controller.get(), "GameLoaded", qv::Ref<System::EventArgs>()); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    // The lines logged so far that hold `text`, in order.
    static std::vector<std::string> LinesWith(const std::string& text)
    {
        std::vector<std::string> lines;
        for (const std::string& line : LogLines())
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    // Whether the desk's "Begin" has run: its first relay filled its list of nine faces.
    bool DeskBegun()
    {
        const qv::Ref<Game::GraphObjectList>& list =
            FieldOf<qv::Ref<Game::GraphObjectList>>(Part<Game::Seance_Desk>("Seance_Desk").get(), "unlockFace1_In_0");
        return !list.IsNull() && list->Length() == 9;
    }

    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<TarvoEngine::AudioSource> sound;
    qv::Ref<Game::VisibilityController> intro;
    qv::Ref<Game::SeanceComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

TEST_F(SeanceMasterGraphTest, ConstructionMakesTheFourGraphsThenTheEightNodesWithTheirValues)
{
    qv::Ref<Game::Seance> logic = qv::New<Game::Seance>();
    const std::pair<const char*, const qv::TypeInfo*> objects[] = {
        {"Seance_Desk", &Game::Seance_Desk::s_Type},
        {"Seance_Camera", &Game::Seance_Camera::s_Type},
        {"Seance_Cabinet", &Game::Seance_Cabinet::s_Type},
        {"Seance_Table", &Game::Seance_Table::s_Type},
        {"setBool5", &Game::SetBoolNode::s_Type},
        {"fadeIn6", &Game::FadeScreenNode::s_Type},
        {"compareBool7", &Game::CompareBoolNode::s_Type},
        {"introCutscene8", &Game::TriggerCutsceneNode::s_Type},
        {"blackOut9", &Game::FadeScreenNode::s_Type},
        {"visibility10", &Game::VisibilityNode::s_Type},
        {"saveProgress11", &Game::SaveProgressNode::s_Type},
        {"playAudio12", &Game::PlayAudioSourceNode::s_Type}};
    const std::vector<const qv::FieldInfo*> fields = FieldsOf(logic->GetClass());
    size_t at = 0;
    while (at < fields.size() && std::string(fields[at]->name) != objects[0].first)
        ++at;
    ASSERT_LT(at, fields.size());
    for (const auto& [name, type] : objects)
    {
        ASSERT_LT(at, fields.size());
        EXPECT_EQ(std::string(fields[at]->name), name);
        const qv::Ref<System::Object>& part = At<qv::Ref<System::Object>>(logic.get(), fields[at]);
        ASSERT_FALSE(part.IsNull()) << name;
        EXPECT_EQ(part->GetClass(), type) << name;
        ++at;
    }
    // SetParent reaches the four graphs.
    qv::Ref<TarvoEngine::GameObject> owner = Make("Owner");
    logic->SetParent(owner);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(FieldOf<qv::Ref<TarvoEngine::GameObject>>(
                      FieldOf<qv::Ref<System::Object>>(logic.get(), objects[k].first).get(), "m_Parent")
                      .get(),
                  owner.get())
            << objects[k].first;
    // The fade-in 2 s and the black-out 0 s, both opaque black; the cutscene cut in, 2 s, both lerps
    // 0.065; the visibility and audio nodes' lists empty, no clip; the flag true.
    const char* const sockets[] = {"fadeIn6_FadeIn_0",    "blackOut9_FadeOut_0", "black",
                                   "introCutscene8_In_4", "introCutscene8_In_5", "introCutscene8_In_6",
                                   "introCutscene8_In_7", "visibility10_Hide_0", "playAudio12_Play_0",
                                   "playAudio12_Play_1",  "compareBool7_In_0"};
    std::vector<std::string> values;
    for (const char* socket : sockets)
        values.push_back(ValueText(logic.get(), socket));
    EXPECT_EQ(values, (std::vector<std::string>{"2", "0", "(0 0 0 1)", "true", "2", "0.065", "0.065", "[0]", "[0]",
                                                "null", "false"}));
    EXPECT_TRUE(logic->IntroPending);
    EXPECT_EQ(std::string(Game::Seance::s_Type.name), "Seance");
    EXPECT_EQ(std::string(Game::SeanceComponent::s_Type.name), "SeanceComponent");
}

// The first binding's fan-out as its warnings record it: on a room with the master's names but its
// hidden object's, and none of the four graphs', the master's own step binds first, then the desk,
// the camera, the cabinet and the table in field order.
TEST_F(SeanceMasterGraphTest, TheFirstBindingIsTheMastersOwnStepThenTheDeskTheCameraTheCabinetAndTheTable)
{
    FailedAsserts asserts;
    BuildRoom();
    TarvoEngine::Object::DestroyImmediate(Named(kMasterIntroObject));
    LogLines().clear();
    qv::Ref<TarvoEngine::GameObject> host = Make("Seance.Graph");
    host->SetActive(false);
    graph = Add<Game::SeanceComponent>(host);
    host->SetActive(true);
    graph->Start();
    const std::vector<std::string> graphs = GameTest::GraphsInMissingObjectWarnings(WarningLines());
    EXPECT_EQ(graphs,
              (std::vector<std::string>{"Seance", "Seance_Desk", "Seance_Camera", "Seance_Cabinet", "Seance_Table"}));
    EXPECT_EQ(LinesWith("Seance finds no object named " + std::string(kMasterIntroObject)).size(), 1u);
}

TEST_F(SeanceMasterGraphTest, TheGraphStartBeginsTheCameraTheCabinetAndTheTableInOrderInsideTheRaise)
{
    FailedAsserts asserts;
    BuildRoom();
    // The three faces without their Face: each Begin's unlock reports its object, in call order.
    for (const char* name : kBeginFaces)
        Make(name);
    Place();
    RaiseMaster("OnGraphLateStart");
    EXPECT_TRUE(LinesWith("Unlock Face: ").empty()) << "the late start runs nothing";
    RaiseMaster("OnGraphStart");
    // Each report is an assertion and a warning: the faces named, repeats collapsed, in call order.
    std::vector<std::string> named;
    for (const std::string& line : LinesWith("Unlock Face: "))
        for (const char* face : kBeginFaces)
            if (line.find(face) != std::string::npos && (named.empty() || named.back() != face))
                named.push_back(face);
    EXPECT_EQ(named, (std::vector<std::string>(std::begin(kBeginFaces), std::end(kBeginFaces))));
    EXPECT_FALSE(DeskBegun()) << "the desk waits for the camera's end";
}

TEST_F(SeanceMasterGraphTest, TheGraphStartUnlocksTheThreeFacesInOneCall)
{
    FailedAsserts asserts;
    BuildRoom();
    std::vector<qv::Ref<Game::Face>> faces;
    float x = 4.0f;
    for (const char* name : kBeginFaces)
        faces.push_back(FaceWithView(name, x += 1.0f, true));
    Place();
    const int32_t start = Blocks();
    RaiseMaster("OnGraphStart");
    for (size_t k = 0; k < faces.size(); ++k)
        EXPECT_FALSE(faces[k]->Locked) << kBeginFaces[k];
    EXPECT_EQ(Blocks(), start);
}

// The connections, each inside the raising call; the desk's "End" reaches nothing.
TEST_F(SeanceMasterGraphTest, ThePictureReleasesTheCardsAndTheCameraEndBeginsTheDesk)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    qv::Ref<Game::Seance_Table> table = Part<Game::Seance_Table>("Seance_Table");
    qv::Ref<Game::Seance_Camera> cameraGraph = Part<Game::Seance_Camera>("Seance_Camera");
    const int32_t start = Blocks();
    EXPECT_FALSE(table->CardsReleased);
    cameraGraph->Relay_PictureTaken_Raise();
    EXPECT_TRUE(table->CardsReleased) << "inside the raise";
    EXPECT_FALSE(DeskBegun());
    cameraGraph->Relay_End_Raise();
    EXPECT_TRUE(DeskBegun()) << "inside the raise";
    // The desk's "End": the master has nothing on it (the empty handler is subscribed all the same).
    EXPECT_EQ(Listeners(Part<Game::Seance_Desk>("Seance_Desk").get(), "End"), 1);
    Part<Game::Seance_Desk>("Seance_Desk")->Relay_End_Raise();
    EXPECT_TRUE(graph->logic->IntroPending) << "the introduction's flag untouched";
    EXPECT_EQ(Blocks(), start);
    Frame();
    EXPECT_FALSE(fader->IsFading());
}

TEST_F(SeanceMasterGraphTest, APendingLoadIsBlackAtOnceFadesInWithTheSoundAndTheCutThenHidesAndSavesOnce)
{
    FailedAsserts asserts; // the nested graphs find none of their names here
    BuildRoom();
    Place();
    const int32_t start = Blocks();
    GameLoaded();
    EXPECT_FALSE(graph->logic->IntroPending);
    EXPECT_FALSE(graph->get_IntroPending()) << "the component's property is the logic's flag";
    EXPECT_EQ(fader->get_Progress(), 1.0f) << "black at once";
    EXPECT_FALSE(std::isnan(fader->get_CurrentColour().r));
    EXPECT_EQ(fader->get_CurrentColour().a, 1.0f);
    EXPECT_FALSE(camera->IsInCutscene());
    // The black-out's end: the 2 s fade-in, the sound and the cut cutscene in that call.
    Frame();
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_TRUE(sound->get_isPlaying());
    EXPECT_TRUE(camera->IsInCutscene());
    EXPECT_TRUE(intro->get_IsVisible());
    EXPECT_FALSE(Saved());
    const int frames = FramesUntil([&] { return !fader->IsFading(); });
    EXPECT_NEAR(frames, 120, 3) << "2 s at 1/60 s";
    FramesUntil([&] { return !camera->IsInCutscene(); });
    EXPECT_FALSE(intro->get_IsVisible()) << "hidden after the cutscene";
    EXPECT_TRUE(Saved());
    EXPECT_FALSE(Saved()) << "one save";
    EXPECT_EQ(Blocks(), start);
}

// A later load: nothing while the flag is false; the property set true plays the introduction again.
TEST_F(SeanceMasterGraphTest, ALaterLoadDoesNothingUntilThePropertySetsTheFlagAgain)
{
    FailedAsserts asserts;
    BuildRoom();
    Place(false);
    const int32_t start = Blocks();
    GameLoaded();
    Frame();
    EXPECT_FALSE(fader->IsFading());
    EXPECT_FALSE(camera->IsInCutscene());
    EXPECT_FALSE(sound->get_isPlaying());
    EXPECT_TRUE(intro->get_IsVisible());
    EXPECT_EQ(Blocks(), start);
    EXPECT_FALSE(Saved());
    graph->set_IntroPending(true);
    GameLoaded();
    EXPECT_FALSE(graph->logic->IntroPending);
    Frame();
    EXPECT_TRUE(camera->IsInCutscene());
    FramesUntil([&] { return !camera->IsInCutscene() && !fader->IsFading(); });
    EXPECT_FALSE(intro->get_IsVisible());
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Blocks(), start);
}

TEST_F(SeanceMasterGraphTest, WithoutItsCutsceneTheLoadWarnsClearsTheScreenKeepsTheObjectAndSavesNothing)
{
    FailedAsserts asserts;
    BuildRoom(false);
    Place();
    const int32_t start = Blocks();
    GameLoaded();
    FramesUntil([&] { return !fader->IsFading() && Blocks() == start; }, 300);
    EXPECT_EQ(Blocks(), start);
    EXPECT_FALSE(fader->IsFading()) << "the screen clears";
    EXPECT_FALSE(camera->IsInCutscene());
    EXPECT_TRUE(sound->get_isPlaying()) << "the sound comes before the cutscene";
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_TRUE(intro->get_IsVisible()) << "no Finished: the object stays";
    EXPECT_FALSE(Saved());
    EXPECT_FALSE(asserts.empty()) << "the missing cutscene is reported";
}

TEST_F(SeanceMasterGraphTest, WithoutAGameControllerOnTheControllerObjectNoIntroductionAndNoWarning)
{
    FailedAsserts asserts; // the nested graphs find none of their names here
    BuildRoom(true, false);
    Place();
    // The load is raised on the controller that has the component: the master does not hear it.
    EXPECT_EQ(Listeners(controller.get(), "GameLoaded"), 0);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_TRUE(graph->logic->IntroPending) << "the load was not heard";
    EXPECT_FALSE(fader->IsFading());
    EXPECT_FALSE(camera->IsInCutscene());
    EXPECT_TRUE(LogLines().empty()) << "no message for the missing component: " << LogLines().front();
}

TEST_F(SeanceMasterGraphTest, DisableAndEnableTakeTheFiveHandlersOffThenOnOnceAndTheGraphsStayWired)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    qv::Ref<Game::GraphStartEvent> start =
        Named(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str())->GetComponent<Game::GraphStartEvent>();
    ASSERT_FALSE(start.IsNull());
    qv::Ref<Game::Seance_Camera> cameraGraph = Part<Game::Seance_Camera>("Seance_Camera");
    auto heard = [&]
    {
        return std::vector<int32_t>{
            Listeners(controller.get(), "ModeStarted"), Listeners(controller.get(), "ModeEnded"),
            Listeners(controller.get(), "GameLoaded"),  Listeners(start.get(), "OnGraphStart"),
            Listeners(start.get(), "OnGraphLateStart"), Listeners(cameraGraph.get(), "PictureTaken"),
            Listeners(cameraGraph.get(), "End")};
    };
    EXPECT_EQ(heard(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1}));
    graph->set_enabled(false);
    EXPECT_EQ(heard(), (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 1})) << "the Awake's subscriptions stay";
    graph->set_enabled(true);
    Frame();
    EXPECT_EQ(heard(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1}));
    // One introduction for one load after the re-enabling.
    GameLoaded();
    Frame();
    EXPECT_TRUE(camera->IsInCutscene());
    FramesUntil([&] { return !camera->IsInCutscene() && !fader->IsFading(); });
    EXPECT_TRUE(Saved());
    EXPECT_FALSE(Saved());
}

// Subscriptions 6-17, made by the Awake step (the graphs' events, then the nodes'), one handler each;
// after OnDestroy none remains.
TEST_F(SeanceMasterGraphTest, TheAwakeSubscribesTheTwelveGraphAndNodeEventsOnceAndOnDestroyTakesThemOff)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    const std::pair<const char*, const char*> events[] = {
        {"Seance_Desk", "End"},     {"Seance_Camera", "PictureTaken"}, {"Seance_Camera", "End"},
        {"fadeIn6", "FadedIn"},     {"fadeIn6", "FadedOut"},           {"introCutscene8", "Finished"},
        {"blackOut9", "FadedIn"},   {"blackOut9", "FadedOut"},         {"visibility10", "Shown"},
        {"visibility10", "Hidden"}, {"visibility10", "Toggled"},       {"playAudio12", "Finished"}};
    auto heard = [&]
    {
        std::vector<int32_t> counts;
        for (const auto& [source, event] : events)
            counts.push_back(Listeners(FieldOf<qv::Ref<System::Object>>(graph->logic.get(), source).get(), event));
        return counts;
    };
    EXPECT_EQ(heard(), std::vector<int32_t>(std::size(events), 1));
    graph->OnDestroy();
    EXPECT_EQ(heard(), std::vector<int32_t>(std::size(events), 0));
}

TEST_F(SeanceMasterGraphTest, TheSaverKeepsTheIntroductionsFlagAndTheNestedFlagsSoAReloadPlaysNoIntroduction)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    GameLoaded();
    FramesUntil([&] { return !camera->IsInCutscene() && !fader->IsFading(); });
    ASSERT_TRUE(Saved());
    Part<Game::Seance_Camera>("Seance_Camera")->CameraArmed = true;
    Part<Game::Seance_Table>("Seance_Table")->CardsReleased = true;
    Part<Game::Seance_Desk>("Seance_Desk")->CombinationTaken = true;
    qv::Ref<Game::SavedState> record = stateSaver->CreateState();
    stateSaver->SaveState(record);
    qv::Ref<Game::SeanceComponent> fresh = Add<Game::SeanceComponent>(Make("Seance.Graph.Again"));
    qv::Ref<Game::GraphStateSaver> again = Add<Game::GraphStateSaver>(fresh->get_gameObject());
    EXPECT_TRUE(fresh->logic->IntroPending);
    again->LoadState(record, 0);
    EXPECT_FALSE(fresh->logic->IntroPending) << "restored before any GameLoaded reads it";
    EXPECT_TRUE(FieldOf<qv::Ref<Game::Seance_Camera>>(fresh->logic.get(), "Seance_Camera")->CameraArmed);
    EXPECT_TRUE(FieldOf<qv::Ref<Game::Seance_Table>>(fresh->logic.get(), "Seance_Table")->CardsReleased);
    EXPECT_TRUE(FieldOf<qv::Ref<Game::Seance_Desk>>(fresh->logic.get(), "Seance_Desk")->CombinationTaken);
    EXPECT_FALSE(FieldOf<qv::Ref<Game::Seance_Desk>>(fresh->logic.get(), "Seance_Desk")->Item12Solved);
    // The reloaded graph's load plays nothing.
    fresh->Start();
    intro->SetVisible(true);
    GameLoaded();
    Frame();
    EXPECT_FALSE(camera->IsInCutscene());
    EXPECT_TRUE(intro->get_IsVisible());
}
} // namespace GameTest::SeanceMasterGraph
