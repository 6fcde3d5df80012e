// The Temple's master graph on a room holding its three names: its construction (nine graphs, the
// fire's setter and the two shot tests, three graphs, the level end, then the shot's null test), the
// chain (the graph start begins the sarcophagus; each "End" begins the next inside the raise, the
// skull's ends the level), the crossbow's shots routed to the eye or the sandbag with whether the
// fire is lit (a shot at nothing calls neither, also without the eye), the eye shot passed on, the
// unbinding on disable and the saver keeping the master's and the graphs' progress.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/temple.graph.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <string>
#include <vector>

namespace GameTest::TempleMasterGraph
{
using namespace GameTest::GraphFields;

#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

// The twelve graphs in fan-out order, each with the list its "Begin" relay fills first (none for the
// crossbow graph, which has no "Begin"), and its "End" raised as its own relay does.
template <class G> void RaiseEnd(Game::temple& master, const char* field)
{
    FieldOf<qv::Ref<G>>(&master, field)->Relay_End_Raise();
}
struct Nested
{
    const char* field;
    const char* beginList;
    void (*end)(Game::temple&, const char*);
};
const Nested kNested[] = {{"Temple_Sarcophagus", "unlockFace1_In_0", &RaiseEnd<Game::Temple_Sarcophagus>},
                          {"Temple_BoardGame", "unlockFace8_In_0", &RaiseEnd<Game::Temple_BoardGame>},
                          {"Temple_Hammer", "unlockFace14_In_0", &RaiseEnd<Game::Temple_Hammer>},
                          {"Temple_Dagger", "unlockFace7_In_0", &RaiseEnd<Game::Temple_Dagger>},
                          {"Temple_FireRun", "unlockFace7_In_0", &RaiseEnd<Game::Temple_FireRun>},
                          {"Temple_CompassPuzzle", "unlockFace12_In_0", &RaiseEnd<Game::Temple_CompassPuzzle>},
                          {"Temple_Mirror", "unlockFace14_In_0", &RaiseEnd<Game::Temple_Mirror>},
                          {"Temple_PlaquePuzzle", "unlockFace2_In_0", &RaiseEnd<Game::Temple_PlaquePuzzle>},
                          {"Temple_Skull", "unlockFace1_In_0", &RaiseEnd<Game::Temple_Skull>},
                          {"Temple_NewBoxDoor", "unlockFace1_In_0", &RaiseEnd<Game::Temple_NewBoxDoor>},
                          {"Temple_CrossbowFired", nullptr, &RaiseEnd<Game::Temple_CrossbowFired>},
                          {"Temple_FirstCrossbowSection", "unlockFace36_In_0", nullptr}};
enum Graph : size_t
{
    Sarcophagus,
    BoardGame,
    Hammer,
    Dagger,
    FireRun,
    Compass,
    Mirror,
    Plaque,
    Skull,
    NewBoxDoor,
    CrossbowFired,
    FirstSection,
};

class TempleMasterGraphTest : public SaveSceneFixture
{
  protected:
    void TearDown() override
    {
        Game::TouchInterface::S().s_Instance = nullptr;
        graph = nullptr;
        SaveSceneFixture::TearDown();
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The master object, the camera rig, the controller with the save path, and the three named
    // objects (the eye unless `withEye` is false), the crossbow with its script.
    void BuildRoom(bool withEye = true)
    {
        Add<Game::GraphMasterComponent>(Make(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str()));
        qv::Ref<TarvoEngine::GameObject> rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        Add<Game::CameraController>(rig)->SetActive(true);
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        AddSavePath(Make("Managers"));
        sandbag = Make(kSandbagTarget);
        eye = Make(withEye ? kTempleEyeTarget : "Temple.eyeTarget.renamed");
        other = Make("Temple.someWall");
        crossbow = Add<Game::PuzzleItemCrossbow>(Make(kTempleCrossbow));
    }
    // The host with the master's component and the level's one saver, started.
    void Place()
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Temple.Graph");
        host->SetActive(false);
        graph = Add<Game::templeComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        host->SetActive(true);
        graph->Start();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    qv::Ref<System::Object> Part(size_t k)
    {
        return FieldOf<qv::Ref<System::Object>>(graph->logic.get(), kNested[k].field);
    }
    // The list the first relay of "Begin" fills (made empty at construction).
    qv::Ref<Game::GraphObjectList>& BeginList(size_t k)
    {
        return FieldOf<qv::Ref<Game::GraphObjectList>>(Part(k).get(), kNested[k].beginList);
    }
    bool Begun(size_t k) { return !BeginList(k).IsNull() && BeginList(k)->Length() > 0; }
    void Unbegin(size_t k) { BeginList(k) = Game::GraphObjectList::New(0); }
    void UnbeginAll()
    {
        for (size_t k = 0; k < std::size(kNested); ++k)
            if (kNested[k].beginList != nullptr)
                Unbegin(k);
    }
    std::vector<size_t> BegunGraphs()
    {
        std::vector<size_t> begun;
        for (size_t k = 0; k < std::size(kNested); ++k)
            if (kNested[k].beginList != nullptr && Begun(k))
                begun.push_back(k);
        return begun;
    }
    void End(size_t k) { kNested[k].end(*graph->logic, kNested[k].field); }
    void RaiseMaster(const char* event)
    {
        qv::Ref<Game::GraphStartEvent> start = Named(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str())
                                                   ->GetComponent<Game::GraphStartEvent>();
        ASSERT_FALSE(start.IsNull());
        Raise(start.get(), event, qv::New<System::EventArgs>());
    }
    // Which of the crossbow graph's inputs a shot called, and the value it passed: both its flows are
    // stopped at their first test (the eye and the sandbag already hit), so a call only writes its
    // first socket and the parameter.
    struct Shot
    {
        bool atEye;
        bool atSandbag;
        bool passed;
        bool operator==(const Shot&) const = default;
    };
    Shot Fire(qv::Ref<TarvoEngine::GameObject> at, bool expectedParameter)
    {
        System::Object* shots = Part(CrossbowFired).get();
        FieldOf<bool>(shots, "eyeShot") = true;
        FieldOf<bool>(shots, "sandbagHit") = true;
        FieldOf<bool>(shots, "compareBool1_In_0") = false;
        FieldOf<bool>(shots, "compareBool2_In_0") = !expectedParameter;
        FieldOf<bool>(shots, "FireHasBeenLit") = !expectedParameter;
        crossbow->ReportShot(at);
        return Shot{FieldOf<bool>(shots, "compareBool1_In_0"),
                    FieldOf<bool>(shots, "compareBool2_In_0") == expectedParameter,
                    FieldOf<bool>(shots, "FireHasBeenLit") == expectedParameter};
    }
    static std::vector<std::string> MasterWarnings()
    {
        std::vector<std::string> own;
        for (const std::string& line : WarningLines())
            if (line.rfind("2 temple", 0) == 0)
                own.push_back(line);
        return own;
    }

    qv::Ref<Game::GameController> controller;
    qv::Ref<TarvoEngine::GameObject> sandbag;
    qv::Ref<TarvoEngine::GameObject> eye;
    qv::Ref<TarvoEngine::GameObject> other;
    qv::Ref<Game::PuzzleItemCrossbow> crossbow;
    qv::Ref<Game::templeComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

TEST_F(TempleMasterGraphTest, ConstructionMakesTheSeventeenObjectsInOrderAndSetParentReachesThem)
{
    qv::Ref<Game::temple> logic = qv::New<Game::temple>();
    const std::pair<const char*, const qv::TypeInfo*> objects[] = {
        {"Temple_Sarcophagus", &Game::Temple_Sarcophagus::s_Type},
        {"Temple_BoardGame", &Game::Temple_BoardGame::s_Type},
        {"Temple_Hammer", &Game::Temple_Hammer::s_Type},
        {"Temple_Dagger", &Game::Temple_Dagger::s_Type},
        {"Temple_FireRun", &Game::Temple_FireRun::s_Type},
        {"Temple_CompassPuzzle", &Game::Temple_CompassPuzzle::s_Type},
        {"Temple_Mirror", &Game::Temple_Mirror::s_Type},
        {"Temple_PlaquePuzzle", &Game::Temple_PlaquePuzzle::s_Type},
        {"Temple_Skull", &Game::Temple_Skull::s_Type},
        {"setBool10", &Game::SetBoolNode::s_Type},
        {"compareEye11", &Game::CompareGameObjectsNode::s_Type},
        {"compareSandbag12", &Game::CompareGameObjectsNode::s_Type},
        {"Temple_NewBoxDoor", &Game::Temple_NewBoxDoor::s_Type},
        {"Temple_CrossbowFired", &Game::Temple_CrossbowFired::s_Type},
        {"Temple_FirstCrossbowSection", &Game::Temple_FirstCrossbowSection::s_Type},
        {"levelComplete16", &Game::LevelCompleteNode::s_Type},
        {"targetCheck17", &Game::IsGameObjectNullNode::s_Type}};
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
    // The two shot tests compare identity (neither tag nor name) and report a null input.
    for (const char* test : {"compareEye11", "compareSandbag12"})
        for (auto [socket, value] : {std::pair{2, false}, {3, false}, {4, true}})
            EXPECT_EQ(FieldOf<bool>(logic.get(), (std::string(test) + "_In_" + std::to_string(socket)).c_str()), value)
                << test << " socket " << socket;
    EXPECT_FALSE(logic->fireHasBeenLit);
    // SetParent reaches the graphs (each keeps its parent; a node keeps none).
    qv::Ref<TarvoEngine::GameObject> owner = Make("Owner");
    logic->SetParent(owner);
    for (const Nested& n : kNested)
        EXPECT_EQ(FieldOf<qv::Ref<TarvoEngine::GameObject>>(
                      FieldOf<qv::Ref<System::Object>>(logic.get(), n.field).get(), "m_Parent")
                      .get(),
                  owner.get())
            << n.field;
}

// The component's property and each graph's exposed flags: the saver's paths.
TEST_F(TempleMasterGraphTest, TheMasterAndItsGraphsPublishTheirProgressFlags)
{
    auto published = [](const qv::TypeInfo* type)
    {
        int n = 0;
        for (const qv::FieldInfo* f : FieldsOf(type))
            n += f->type == qv::TypeOf<bool>() && (f->flags & qv::kFieldAttrAccessMask) == qv::kFieldAttrPublic;
        return n;
    };
    EXPECT_EQ(published(&Game::temple::s_Type), 1);
    qv::Ref<Game::temple> logic = qv::New<Game::temple>();
    std::vector<int> counts;
    for (const Nested& n : kNested)
        counts.push_back(published(FieldOf<qv::Ref<System::Object>>(logic.get(), n.field)->GetClass()));
    // Each graph's shown flags and its saved-only ones (the dagger's, the mirror's, the crossbow
    // graph's and the first section's last read values).
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 1, 0, 0, 5, 0, 0, 1, 2, 6}));
}

TEST_F(TempleMasterGraphTest, TheGraphStartBeginsOnlyTheSarcophagusAndTheLateStartNothing)
{
    FailedAsserts asserts; // the nested graphs find none of their names here
    BuildRoom();
    Place();
    UnbeginAll();
    RaiseMaster("OnGraphLateStart");
    EXPECT_EQ(BegunGraphs(), std::vector<size_t>{});
    RaiseMaster("OnGraphStart");
    EXPECT_EQ(BegunGraphs(), std::vector<size_t>{Sarcophagus}) << "inside the raise";
}

// Each graph's "End" begins its successors inside the raise, and only them.
TEST_F(TempleMasterGraphTest, EachEndBeginsTheNextGraphInsideTheRaise)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    const struct
    {
        size_t ended;
        std::vector<size_t> begun;
    } rows[] = {{Sarcophagus, {Plaque, FirstSection}},
                {Plaque, {BoardGame}},
                {BoardGame, {Hammer}},
                {Hammer, {Mirror}},
                {Mirror, {NewBoxDoor}},
                {NewBoxDoor, {Dagger}},
                {Dagger, {FireRun}},
                {FireRun, {Compass}},
                {Compass, {Skull}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(kNested[row.ended].field);
        UnbeginAll();
        End(row.ended);
        EXPECT_EQ(BegunGraphs(), row.begun);
    }
    // The mirror ends after every swap: the door begins again each time.
    Unbegin(NewBoxDoor);
    End(Mirror);
    EXPECT_TRUE(Begun(NewBoxDoor));
    EXPECT_EQ(controller->get_LevelEndedCount(), 0);
    // The crossbow graph's "End" changes nothing; the skull's ends the level once.
    UnbeginAll();
    End(CrossbowFired);
    EXPECT_EQ(BegunGraphs(), std::vector<size_t>{});
    End(Skull);
    EXPECT_EQ(controller->get_LevelEndedCount(), 1);
    EXPECT_EQ(BegunGraphs(), std::vector<size_t>{});
}

TEST_F(TempleMasterGraphTest, TheFireRunsEndLightsTheFireAndBeginsTheCompass)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    Unbegin(Compass);
    EXPECT_FALSE(graph->logic->fireHasBeenLit);
    End(FireRun);
    EXPECT_TRUE(Begun(Compass));
    EXPECT_TRUE(graph->logic->fireHasBeenLit);
    EXPECT_TRUE(graph->get_fireHasBeenLit()) << "the component's property is the logic's flag";
}

// The shots, by target and by whether the fire is lit: only the matching input, with the flag.
TEST_F(TempleMasterGraphTest, AShotCallsTheInputOfItsTargetWithWhetherTheFireIsLit)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    const struct
    {
        const char* what;
        qv::Ref<TarvoEngine::GameObject> at;
        Shot before;
        Shot after;
    } rows[] = {{"the eye", eye, {true, false, true}, {true, false, true}},
                {"the sandbag", sandbag, {false, true, true}, {false, true, true}},
                {"another object", other, {false, false, false}, {false, false, false}},
                {"nothing", nullptr, {false, false, false}, {false, false, false}}};
    for (const auto& row : rows)
        EXPECT_EQ(Fire(row.at, false), row.before) << row.what << ", the fire unlit";
    End(FireRun);
    for (const auto& row : rows)
        EXPECT_EQ(Fire(row.at, true), row.after) << row.what << ", the fire lit";
    EXPECT_EQ(graph->logic->Value_firedArgument().get(), nullptr) << "the last shot's";
}

TEST_F(TempleMasterGraphTest, WithoutTheEyeAShotAtNothingCallsNeitherInputAndTheMissingEyeIsWarnedOnce)
{
    FailedAsserts asserts;
    BuildRoom(false);
    Place();
    const std::vector<std::string> warned = MasterWarnings();
    EXPECT_EQ(warned,
              (std::vector<std::string>{std::string("2 temple finds no object named ") + kTempleEyeTarget + " (eye)"}));
    EXPECT_EQ(Fire(nullptr, false), (Shot{false, false, false}));
    EXPECT_EQ(Fire(sandbag, false), (Shot{false, true, true}));
    EXPECT_EQ(MasterWarnings(), warned) << "no warning again at a shot";
    End(Skull);
    EXPECT_EQ(controller->get_LevelEndedCount(), 1) << "the level still ends";
}

TEST_F(TempleMasterGraphTest, TheEyeShotGoesOnToTheFirstSection)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    auto* first =
        FieldOf<qv::Ref<Game::Temple_FirstCrossbowSection>>(graph->logic.get(), "Temple_FirstCrossbowSection").get();
    EXPECT_FALSE(first->EyeShot);
    FieldOf<qv::Ref<Game::Temple_CrossbowFired>>(graph->logic.get(), "Temple_CrossbowFired")
        ->Relay_EyeHasBeenShot_Raise();
    EXPECT_TRUE(first->EyeShot);
}

// Disabling takes the crossbow's and the master object's handlers off after the graphs'; enabling
// puts them back once; destroying takes the master's handlers off the graphs' events.
TEST_F(TempleMasterGraphTest, DisableUnbindsTheShotsAndTheGraphStartAndEnableBindsThemOnce)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    qv::Ref<Game::GraphStartEvent> start =
        Named(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str())->GetComponent<Game::GraphStartEvent>();
    ASSERT_FALSE(start.IsNull());
    auto heard = [&]
    {
        return std::vector<int32_t>{Listeners(crossbow.get(), "Fired"), Listeners(start.get(), "OnGraphStart"),
                                    Listeners(start.get(), "OnGraphLateStart")};
    };
    // The first section hears the crossbow's latch, not its shots.
    EXPECT_EQ(heard(), (std::vector<int32_t>{1, 1, 1}));
    graph->set_enabled(false);
    EXPECT_EQ(heard(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Fire(eye, false), (Shot{false, false, false})) << "deaf while disabled";
    graph->set_enabled(true);
    graph->Update();
    EXPECT_EQ(heard(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(Fire(eye, false), (Shot{true, false, true}));
    auto* skull = FieldOf<qv::Ref<Game::Temple_Skull>>(graph->logic.get(), "Temple_Skull").get();
    EXPECT_EQ(Listeners(skull, "End"), 1);
    graph->logic->OnDestroy();
    EXPECT_EQ(Listeners(skull, "End"), 0);
}

// The one saver beside the component keeps the master's flag and the graphs' fields under their
// paths, restored before the game's load is announced: a reloaded Temple with the fire lit still
// routes the sandbag shot with the fire lit.
TEST_F(TempleMasterGraphTest, TheSaverKeepsTheFireAndTheGraphsProgressAcrossAReload)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    End(FireRun);
    FieldOf<qv::Ref<Game::Temple_Hammer>>(graph->logic.get(), "Temple_Hammer")->solvedBefore = true;
    FieldOf<qv::Ref<Game::Temple_Mirror>>(graph->logic.get(), "Temple_Mirror")->swapState = false;
    qv::Ref<Game::SavedState> record = stateSaver->CreateState();
    stateSaver->SaveState(record);
    graph->get_gameObject()->SetActive(false);
    // The reloaded scene's host awakes first; the saver restores it at the load.
    qv::Ref<TarvoEngine::GameObject> host = Make("Temple.Graph.Again");
    qv::Ref<Game::templeComponent> fresh = Add<Game::templeComponent>(host);
    qv::Ref<Game::GraphStateSaver> again = Add<Game::GraphStateSaver>(host);
    EXPECT_FALSE(fresh->logic->fireHasBeenLit);
    again->LoadState(record, 0);
    EXPECT_TRUE(fresh->logic->fireHasBeenLit);
    EXPECT_TRUE(FieldOf<qv::Ref<Game::Temple_Hammer>>(fresh->logic.get(), "Temple_Hammer")->solvedBefore);
    EXPECT_FALSE(FieldOf<qv::Ref<Game::Temple_Mirror>>(fresh->logic.get(), "Temple_Mirror")->swapState);
    fresh->Start();
    graph = fresh;
    EXPECT_EQ(Listeners(crossbow.get(), "Fired"), 1);
    EXPECT_EQ(Fire(sandbag, true), (Shot{false, true, true})) << "the sandbag live after the reload";
}

// A "Begin" that fails inside the raise (here the plaque's first list gone) is caught at that
// graph's entry: the master's next call still runs.
TEST_F(TempleMasterGraphTest, AFailingBeginInsideTheRaiseLeavesTheMastersNextCallRunning)
{
    FailedAsserts asserts;
    BuildRoom();
    Place();
    UnbeginAll();
    BeginList(Plaque) = nullptr;
    End(Sarcophagus);
    EXPECT_TRUE(Begun(FirstSection));
    size_t failures = 0;
    for (const std::string& line : LogLines())
        failures += line.find("NullReferenceException") != std::string::npos;
    EXPECT_GE(failures, 1u) << "the plaque's failure is logged";
}
} // namespace GameTest::TempleMasterGraph
