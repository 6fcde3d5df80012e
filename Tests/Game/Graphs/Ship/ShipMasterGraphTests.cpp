// The Ship's master graph on a room holding its six names, at 1/60 s frames: its construction (the
// seven graphs between the six 0.1 s delays, then the opening's nodes, with their values), the
// nested graphs' tables as the master sees them, the first binding's order (its own step, then the
// seven's), the chain (the graph start begins the first
// section; each "End" holds input 0.1 s and begins the next graph, the chronograph's ends it), the
// key relays inside the raising call, the first load's opening and every later load's switch, the
// wiring after a disable and enable, and the saver keeping the first-load flag. Each chain gives
// the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/ship.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::ShipMasterGraph
{
using namespace GameTest::GraphFields;

#define SHIP_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Ship/ShipData.def"
#undef SHIP_DATA

// A socket field's value as text: a number, true/false, a colour, "null" or "object".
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
    return At<qv::Ref<System::Object>>(object, f).IsNull() ? "null" : "object";
}

std::string AttributeText(const qv::AttributeUse* uses, uint32_t count, const qv::TypeInfo& attribute)
{
    for (uint32_t i = 0; i < count; ++i)
        if (uses[i].type == &attribute)
            return uses[i].text;
    return "";
}

// The seven graphs in fan-out order, each with the list its "Begin" relay fills first (the first
// section's is empty: its one step wakes the items the list holds) and that list's length.
// Each graph's "End" as its own relay raises it.
template <class G> void RaiseEnd(Game::ship& master, const char* field)
{
    FieldOf<qv::Ref<G>>(&master, field)->Relay_End_Raise();
}
struct Nested
{
    const char* field;
    const char* beginList;
    int32_t listed;
    void (*end)(Game::ship&, const char*);
};
const Nested kNested[] = {
    {"Ship_MiniShipFirstSection", "setPuzzleState44_In_0", 0, &RaiseEnd<Game::Ship_MiniShipFirstSection>},
    {"ShipChestExterior", "unlockFace1_In_0", 7, &RaiseEnd<Game::ShipChestExterior>},
    {"Ship_ChestDarien", "setPuzzleState9_In_0", 1, &RaiseEnd<Game::Ship_ChestDarien>},
    {"Ship_ChestWaterPuzzle", "unlockFace5_In_0", 3, &RaiseEnd<Game::Ship_ChestWaterPuzzle>},
    {"Ship_MiniShipSecondSection", "lockFace1_In_0", 2, &RaiseEnd<Game::Ship_MiniShipSecondSection>},
    {"Ship_RoundTableWeights", "unlockFace1_In_0", 6, &RaiseEnd<Game::Ship_RoundTableWeights>},
    {"Ship_Chronograph", "unlockFace2_In_0", 6, &RaiseEnd<Game::Ship_Chronograph>}};
// The delay between graph k and k + 1.
constexpr const char* kDelays[] = {"delay4", "delay5", "delay7", "delay8", "delay10", "delay12"};

class ShipMasterGraphTest : public SaveSceneFixture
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
    // The master object, the camera rig, the controller with the save path, the fader, and the
    // opening's objects (its cutscene unless `withCutscene` is false).
    void BuildRoom(bool withCutscene = true)
    {
        Add<Game::GraphMasterComponent>(Make(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str()));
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
        FaceWithView("Ship Start Face", 0.0f);
        controller->startFace = Named("Ship Start Face")->GetComponent<Game::Face>();
        FaceWithView(kMasterOpeningFace, 2.0f);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        qv::Ref<TarvoEngine::GameObject> cutsceneObject = Make(kMasterOpeningCutscene);
        if (withCutscene)
        {
            cutscene = Add<Game::Cutscene>(cutsceneObject);
            cutscene->tracks = Game::CutsceneTrackArray::New(0);
        }
        sound = Add<TarvoEngine::AudioSource>(cutsceneObject);
        sound->set_clip(Clip("opening.wav", 3.0f));
        opening = Add<Game::VisibilityController>(Make(kMasterOpeningObject));
        opening->SetVisible(true);
        light = Add<TarvoEngine::Light>(Make(kMasterSwitchObject));
        light->set_enabled(false);
    }
    // The host with the master's component (and its saver), started.
    void Place(bool firstLoad = true)
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Ship.Graph");
        host->SetActive(false);
        graph = Add<Game::shipComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        FieldOf<bool>(graph.get(), "firstLoad") = firstLoad;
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
    qv::Ref<System::Object> Part(const char* field)
    {
        return FieldOf<qv::Ref<System::Object>>(graph->logic.get(), field);
    }
    bool Active(const char* delay)
    {
        return FieldOf<bool>(graph->logic.get(), (std::string(delay) + "_active").c_str());
    }
    // Whether graph k's "Begin" has run: its first relay filled its list (the first section's
    // wakes the probe its list was given).
    bool Begun(size_t k)
    {
        if (k == 0)
            return probe->get_State() == 2;
        const qv::Ref<GraphObjectListOf>& list =
            FieldOf<qv::Ref<GraphObjectListOf>>(Part(kNested[k].field).get(), kNested[k].beginList);
        return !list.IsNull() && list->Length() == kNested[k].listed;
    }
    void GiveFirstSectionAProbe()
    {
        probe = Add<Game::PuzzleItemButton>(Make("Probe"));
        qv::Ref<GraphObjectListOf> list = GraphObjectListOf::New(1);
        list->Data()[0] = probe->get_gameObject();
        FieldOf<qv::Ref<GraphObjectListOf>>(Part(kNested[0].field).get(), kNested[0].beginList) = list;
    }
    void End(size_t k) { kNested[k].end(*graph->logic, kNested[k].field); }
    void RaiseMaster(const char* event)
    {
        qv::Ref<Game::GraphStartEvent> start = Named(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str())
                                                   ->GetComponent<Game::GraphStartEvent>();
        ASSERT_FALSE(start.IsNull());
        Raise(start.get(), event, qv::New<System::EventArgs>());
    }
    void GameLoaded() { Raise(controller.get(), "GameLoaded", qv::Ref<System::EventArgs>()); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    using GraphObjectListOf = Game::GraphObjectList;

    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<TarvoEngine::AudioSource> sound;
    qv::Ref<Game::VisibilityController> opening;
    qv::Ref<TarvoEngine::Light> light;
    qv::Ref<Game::PuzzleItemButton> probe;
    qv::Ref<Game::shipComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

TEST_F(ShipMasterGraphTest, ConstructionMakesTheTwentyThreeObjectsInOrderWithTheirValues)
{
    qv::Ref<Game::ship> logic = qv::New<Game::ship>();
    const std::pair<const char*, const qv::TypeInfo*> objects[] = {
        {"Ship_MiniShipFirstSection", &Game::Ship_MiniShipFirstSection::s_Type},
        {"ShipChestExterior", &Game::ShipChestExterior::s_Type},
        {"Ship_ChestDarien", &Game::Ship_ChestDarien::s_Type},
        {"delay4", &Game::DelayNode::s_Type},
        {"delay5", &Game::DelayNode::s_Type},
        {"Ship_ChestWaterPuzzle", &Game::Ship_ChestWaterPuzzle::s_Type},
        {"delay7", &Game::DelayNode::s_Type},
        {"delay8", &Game::DelayNode::s_Type},
        {"Ship_MiniShipSecondSection", &Game::Ship_MiniShipSecondSection::s_Type},
        {"delay10", &Game::DelayNode::s_Type},
        {"Ship_RoundTableWeights", &Game::Ship_RoundTableWeights::s_Type},
        {"delay12", &Game::DelayNode::s_Type},
        {"Ship_Chronograph", &Game::Ship_Chronograph::s_Type},
        {"visibility14", &Game::VisibilityNode::s_Type},
        {"triggerCutscene15", &Game::TriggerCutsceneNode::s_Type},
        {"fadeScreen16", &Game::FadeScreenNode::s_Type},
        {"fadeScreen17", &Game::FadeScreenNode::s_Type},
        {"compareBool18", &Game::CompareBoolNode::s_Type},
        {"setBool19", &Game::SetBoolNode::s_Type},
        {"toggleComponent20", &Game::ToggleComponentNode::s_Type},
        {"saveProgress22", &Game::SaveProgressNode::s_Type},
        {"toggleComponent23", &Game::ToggleComponentNode::s_Type},
        {"playAudio25", &Game::PlayAudioSourceNode::s_Type}};
    // The objects come first among the fields, each after the one before, of its class; then the
    // variables and references.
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
    // SetParent reaches the graphs (each keeps its parent).
    qv::Ref<TarvoEngine::GameObject> owner = Make("Owner");
    logic->SetParent(owner);
    for (const Nested& n : kNested)
        EXPECT_EQ(FieldOf<qv::Ref<TarvoEngine::GameObject>>(
                      FieldOf<qv::Ref<System::Object>>(logic.get(), n.field).get(), "m_Parent")
                      .get(),
                  owner.get())
            << n.field;
    // The delays: 0.1 s, not a single frame, holding input; the cutscene cut in, 2 s, both lerps
    // 0.065; the fades 2 s and 0 s to opaque black; the flag true.
    std::vector<std::string> values;
    for (const char* delay : kDelays)
        for (int i = 0; i < 3; ++i)
            values.push_back(ValueText(logic.get(), (std::string(delay) + "_In_" + std::to_string(i)).c_str()));
    for (int i = 4; i < 8; ++i)
        values.push_back(ValueText(logic.get(), ("triggerCutscene15_In_" + std::to_string(i)).c_str()));
    // (The fades' colour is the graph's variable, copied into their sockets when they run.)
    for (const char* socket : {"fadeScreen16_FadeIn_0", "fadeScreen17_FadeOut_0", "black", "compareBool18_In_0"})
        values.push_back(ValueText(logic.get(), socket));
    std::vector<std::string> expected;
    for (size_t d = 0; d < std::size(kDelays); ++d)
        expected.insert(expected.end(), {"0.1", "false", "true"});
    expected.insert(expected.end(), {"true", "2", "0.065", "0.065", "2", "0", "(0 0 0 1)", "false"});
    EXPECT_EQ(values, expected);
    EXPECT_TRUE(logic->firstLoad);
    qv::EnsureDescribed(&Game::shipComponent::s_Type);
    const qv::TypeInfo& component = Game::shipComponent::s_Type;
    EXPECT_EQ(AttributeText(component.attributes.items, component.attributes.count,
                            TarvoEngine::ComponentMenuAttribute::s_Type),
              "Nodeloom/Graphs/ship");
}

// The nested graphs as the master holds them: their node counts (nodes, not sub-graphs), their
// published flags in order, and their inputs and events the master drives and hears.
TEST_F(ShipMasterGraphTest, TheNestedGraphsHoldTheirNodesAndPublishedFlags)
{
    struct Row
    {
        const char* field;
        int nodes;
        std::vector<std::string> flags;
    };
    const Row rows[] = {
        {"Ship_MiniShipFirstSection", 50, {"firstFaceVisited", "chestFrontKeyUncovered"}},
        {"ShipChestExterior",
         62,
         {"returnFaceVisited", "chestFrontObjectVisited", "chestFace2Visited", "chestPiece13Solved",
          "chestKeyPickedUp"}},
        {"Ship_MiniShipSecondSection", 53, {}},
        // The weights table of 163 nodes (a larger listing with 175 is not the one built).
        {"Ship_RoundTableWeights", 163, {"item9Solved", "weight5Placed", "weight6Placed"}},
    };
    qv::Ref<Game::ship> logic = qv::New<Game::ship>();
    for (const Row& row : rows)
    {
        qv::Ref<System::Object> sub = FieldOf<qv::Ref<System::Object>>(logic.get(), row.field);
        int nodes = 0;
        std::vector<std::string> flags;
        for (const qv::FieldInfo* f : FieldsOf(sub->GetClass()))
        {
            if (Is(f->type, Game::LogicNode::s_Type) && !At<qv::Ref<System::Object>>(sub.get(), f).IsNull())
                ++nodes;
            if (f->type == qv::TypeOf<bool>() && (f->flags & qv::kFieldAttrAccessMask) == qv::kFieldAttrPublic)
                flags.push_back(f->name);
        }
        EXPECT_EQ(nodes, row.nodes) << row.field;
        EXPECT_EQ(flags, row.flags) << row.field << ": its published flags, in order";
    }
}

// The first binding's fan-out as its warnings record it: on a room with the master's names but its
// opening object's, and none of the seven graphs', the master's own step binds first, then the seven
// in fan-out order.
TEST_F(ShipMasterGraphTest, TheFirstBindingIsTheMastersOwnStepThenTheSevenInFanOutOrder)
{
    FailedAsserts asserts;
    BuildRoom();
    TarvoEngine::Object::DestroyImmediate(Named(kMasterOpeningObject));
    LogLines().clear();
    qv::Ref<TarvoEngine::GameObject> host = Make("Ship.Graph");
    host->SetActive(false);
    graph = Add<Game::shipComponent>(host);
    host->SetActive(true);
    graph->Start();
    const std::vector<std::string> graphs = GameTest::GraphsInMissingObjectWarnings(WarningLines());
    std::vector<std::string> expected{"ship"};
    for (const Nested& n : kNested)
        expected.push_back(n.field);
    EXPECT_EQ(graphs, expected);
    EXPECT_EQ(Logged("ship finds no object named " + std::string(kMasterOpeningObject)), 1u);
}

TEST_F(ShipMasterGraphTest, TheGraphStartBeginsTheFirstSectionAndTheLateStartNothing)
{
    BuildRoom();
    Place();
    GiveFirstSectionAProbe();
    RaiseMaster("OnGraphLateStart");
    for (size_t k = 0; k < std::size(kNested); ++k)
        EXPECT_FALSE(Begun(k)) << kNested[k].field;
    RaiseMaster("OnGraphStart");
    EXPECT_TRUE(Begun(0)) << "inside the raise";
    for (size_t k = 1; k < std::size(kNested); ++k)
        EXPECT_FALSE(Begun(k)) << kNested[k].field;
}

TEST_F(ShipMasterGraphTest, EachEndHoldsInputATenthOfASecondThenBeginsTheNextAndTheLastEndsTheChain)
{
    BuildRoom();
    Place();
    const int32_t start = Blocks();
    for (size_t k = 0; k + 1 < std::size(kNested); ++k)
    {
        SCOPED_TRACE(kNested[k].field);
        End(k);
        EXPECT_TRUE(Active(kDelays[k]));
        EXPECT_EQ(Blocks(), start + 1);
        EXPECT_FALSE(Begun(k + 1)) << "not inside the raise";
        const int frames = FramesUntil([&] { return Begun(k + 1); });
        EXPECT_NEAR(frames, 6, 1) << "0.1 s at 1/60 s";
        EXPECT_EQ(Blocks(), start);
        for (size_t other = k + 2; other < std::size(kNested); ++other)
            EXPECT_FALSE(Begun(other)) << kNested[other].field;
    }
    // The chronograph's "End": no delay starts (it would block inside the raise).
    End(6);
    EXPECT_EQ(Blocks(), start);
}

TEST_F(ShipMasterGraphTest, TwoEndsInOneFrameRunTheirDelaysApartAndARepeatedEndRestartsItsOwnWithOneBlock)
{
    BuildRoom();
    Place();
    const int32_t start = Blocks();
    End(1);
    End(3);
    EXPECT_TRUE(Active(kDelays[1]));
    EXPECT_TRUE(Active(kDelays[3]));
    EXPECT_EQ(Blocks(), start + 2);
    // Three frames on, the second graph's "End" again: its delay starts over, still one block.
    for (int i = 0; i < 3; ++i)
        Frame();
    End(1);
    EXPECT_EQ(Blocks(), start + 2);
    const int fourth = FramesUntil([&] { return Begun(4); });
    EXPECT_FALSE(Begun(2)) << "the restarted delay still runs";
    EXPECT_EQ(Blocks(), start + 1);
    const int third = FramesUntil([&] { return Begun(2); });
    EXPECT_NEAR(fourth + third, 6, 1) << "0.1 s from the second raise";
    EXPECT_EQ(Blocks(), start);
}

TEST_F(ShipMasterGraphTest, TheKeyEventsRunTheOtherGraphsInputInsideTheRaise)
{
    BuildRoom();
    Place();
    qv::Ref<System::Object> first = Part("Ship_MiniShipFirstSection");
    qv::Ref<System::Object> exterior = Part("ShipChestExterior");
    EXPECT_FALSE(FieldOf<bool>(exterior.get(), "chestKeyPickedUp"));
    FieldOf<qv::Ref<Game::Ship_MiniShipFirstSection>>(graph->logic.get(), "Ship_MiniShipFirstSection")
        ->Relay_ChestKeyPickedUp_Raise();
    EXPECT_TRUE(FieldOf<bool>(exterior.get(), "chestKeyPickedUp"));
    EXPECT_FALSE(FieldOf<bool>(first.get(), "chestFrontKeyUncovered"));
    FieldOf<qv::Ref<Game::ShipChestExterior>>(graph->logic.get(), "ShipChestExterior")
        ->Relay_ChestFrontKeyUncovered_Raise();
    EXPECT_TRUE(FieldOf<bool>(first.get(), "chestFrontKeyUncovered"));
    for (const char* delay : kDelays)
        EXPECT_FALSE(Active(delay)) << delay;
}

TEST_F(ShipMasterGraphTest, TheFirstLoadIsBlackAtOnceFadesInWithTheCutsceneAndItsSoundThenHidesSwitchesAndSaves)
{
    FailedAsserts asserts; // the nested graphs find none of their names here
    BuildRoom();
    Place();
    const int32_t start = Blocks();
    GameLoaded();
    EXPECT_FALSE(graph->logic->firstLoad);
    EXPECT_FALSE(graph->get_firstLoad()) << "the component's property is the logic's flag";
    // Black at once: the end values set, no NaN.
    EXPECT_EQ(fader->get_Progress(), 1.0f);
    EXPECT_FALSE(std::isnan(fader->get_CurrentColour().r));
    EXPECT_EQ(fader->get_CurrentColour().a, 1.0f);
    EXPECT_EQ(Blocks(), start + 1) << "the 0 s fade holds its block until the fader's next update";
    // The next update ends it: the 2 s fade-in, the cutscene and its sound in that call.
    Frame();
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_TRUE(camera->IsInCutscene());
    EXPECT_TRUE(sound->get_isPlaying());
    EXPECT_TRUE(opening->get_IsVisible());
    EXPECT_FALSE(light->get_enabled());
    EXPECT_FALSE(Saved());
    FramesUntil([&] { return !camera->IsInCutscene() && !fader->IsFading(); });
    EXPECT_FALSE(opening->get_IsVisible()) << "object 1 hidden after the cutscene";
    EXPECT_TRUE(light->get_enabled()) << "object 7's component on";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Blocks(), start);
    // A later load: only the switch, no fade, no cutscene, no save.
    light->set_enabled(false);
    opening->SetVisible(true);
    GameLoaded();
    EXPECT_TRUE(light->get_enabled()) << "object 8's component on";
    EXPECT_TRUE(opening->get_IsVisible());
    EXPECT_FALSE(camera->IsInCutscene());
    EXPECT_EQ(Blocks(), start);
    Frame();
    EXPECT_FALSE(fader->IsFading());
    EXPECT_FALSE(Saved());
}

TEST_F(ShipMasterGraphTest, AClearedFlagOnlySwitchesTheComponentOn)
{
    BuildRoom();
    Place(false);
    const int32_t start = Blocks();
    GameLoaded();
    EXPECT_TRUE(light->get_enabled());
    EXPECT_TRUE(opening->get_IsVisible());
    EXPECT_EQ(Blocks(), start);
    Frame();
    EXPECT_FALSE(camera->IsInCutscene());
    EXPECT_FALSE(fader->IsFading());
}

TEST_F(ShipMasterGraphTest, WithoutItsCutsceneTheFirstLoadWarnsClearsTheScreenAndLeavesTheObjectShown)
{
    FailedAsserts asserts;
    BuildRoom(false);
    Place();
    const int32_t start = Blocks();
    GameLoaded();
    FramesUntil([&] { return !fader->IsFading() && Blocks() == start; }, 300);
    EXPECT_EQ(Blocks(), start);
    EXPECT_FALSE(fader->IsFading()) << "the screen clears";
    EXPECT_TRUE(opening->get_IsVisible()) << "no Finished: object 1 stays";
    EXPECT_FALSE(light->get_enabled());
    EXPECT_FALSE(asserts.empty()) << "the missing cutscene is reported";
}

TEST_F(ShipMasterGraphTest, DisableAndEnableTakeTheControllerAndGraphStartHandlersOffThenOnOnce)
{
    BuildRoom();
    Place();
    qv::Ref<Game::GraphStartEvent> start =
        Named(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str())->GetComponent<Game::GraphStartEvent>();
    ASSERT_FALSE(start.IsNull());
    auto heard = [&]
    {
        return std::vector<int32_t>{Listeners(controller.get(), "ModeStarted"),
                                    Listeners(controller.get(), "ModeEnded"), Listeners(controller.get(), "GameLoaded"),
                                    Listeners(start.get(), "OnGraphStart"), Listeners(start.get(), "OnGraphLateStart")};
    };
    EXPECT_EQ(heard(), (std::vector<int32_t>{1, 1, 1, 1, 1}));
    graph->set_enabled(false);
    EXPECT_EQ(heard(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    const qv::Ref<TarvoEngine::GameObject> held = graph->logic->Value_controllerEvents();
    graph->set_enabled(true);
    Frame();
    EXPECT_EQ(heard(), (std::vector<int32_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(graph->logic->Value_controllerEvents().get(), held.get()) << "the object it held, no look-up";
}

TEST_F(ShipMasterGraphTest, TheSaverKeepsTheFirstLoadFlagSoAReloadDoesNotReplayTheOpening)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    GameLoaded();
    FramesUntil([&] { return !camera->IsInCutscene() && !fader->IsFading(); });
    ASSERT_TRUE(Saved());
    // The saver's record holds the flag under its field's path, and the nested graphs' public flags
    // under theirs.
    FieldOf<qv::Ref<Game::ShipChestExterior>>(graph->logic.get(), "ShipChestExterior")->chestKeyPickedUp = true;
    qv::Ref<Game::SavedState> record = stateSaver->CreateState();
    stateSaver->SaveState(record);
    qv::Ref<Game::shipComponent> fresh = Add<Game::shipComponent>(Make("Ship.Graph.Again"));
    qv::Ref<Game::GraphStateSaver> again = Add<Game::GraphStateSaver>(fresh->get_gameObject());
    qv::Ref<Game::ShipChestExterior> exterior =
        FieldOf<qv::Ref<Game::ShipChestExterior>>(fresh->logic.get(), "ShipChestExterior");
    EXPECT_TRUE(fresh->logic->firstLoad);
    EXPECT_FALSE(exterior->chestKeyPickedUp);
    again->LoadState(record, 0);
    EXPECT_FALSE(fresh->logic->firstLoad) << "restored before any GameLoaded reads it";
    EXPECT_TRUE(exterior->chestKeyPickedUp) << "a nested graph's flag under its path";
    // Its next load takes the later branch: no fade, only the switch.
    light->set_enabled(false);
    fresh->Start();
    LogLines().clear();
    GameLoaded();
    EXPECT_FALSE(fader->IsFading());
    EXPECT_TRUE(light->get_enabled());
}
} // namespace GameTest::ShipMasterGraph
