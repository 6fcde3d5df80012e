// The Lab's master graph on a room holding its four names and the objects its connections reach, at
// 1/60 s frames: the construction (the seven graphs, then its three nodes with their values), the
// wiring of its lifecycle (its subscriptions after Awake, the master object's once after a disable
// and enable, none after OnDestroy), the scene-loaded start of the first four puzzles, the opening
// cutscene played once at the late start (not at all when the flag is preset or an object is
// missing), and each graph's event running the next graph's input inside the raising call. The
// kinetic, power and table graphs' construction is checked against their tables in one table test.
// Each chain gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Kinet.graph.h"
#include "Game/Graphs/Lab/LAB_Power.graph.h"
#include "Game/Graphs/Lab/LAB_Table.graph.h"
#include "Game/Graphs/Lab/Lab.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::LabMasterGraph
{
using namespace GameTest::GraphFields;

// Turns each entry of the .def list into a constant, so an entry with id HubMood becomes kHubMood.
// The role argument is dropped, and [[maybe_unused]] keeps the entries this test never reads from
// raising warnings. The macro is undefined right after, which leaves the name free for another
// reader of the list.
#define LAB_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LabData.def"
#undef LAB_DATA

// The handlers an object's event lists hold, and those of the logic objects it holds `depth` levels
// down (a graph's nodes and sub-graphs, their nodes).
int32_t Handlers(System::Object* object, int depth)
{
    // Counts subscriptions by walking fields, with depth as the limit. Depth 0 counts the object's
    // own events, 1 adds its nodes, and 2, used on the master, also reaches the nodes inside its
    // sub-graphs. A second subscription of the same handler counts again, which is how the tests
    // notice doubled wiring.
    int32_t n = 0;
    for (const qv::FieldInfo* f : FieldsOf(object->GetClass()))
    {
        if (Is(f->type, System::Delegate::s_Type))
        {
            // An event nobody has subscribed to holds a null list and counts as 0.
            const qv::Ref<System::Delegate>& list = At<qv::Ref<System::Delegate>>(object, f);
            n += list.IsNull() ? 0 : list->GetInvocationList()->Length();
        }
        else if (depth > 0 && Is(f->type, Game::LogicNode::s_Type))
        {
            const qv::Ref<System::Object>& inner = At<qv::Ref<System::Object>>(object, f);
            if (!inner.IsNull())
                n += Handlers(inner.get(), depth - 1);
        }
    }
    return n;
}

// A socket field's value as text: a number, true/false, a text in quotes, "null" or "object".
std::string ValueText(System::Object* object, const qv::FieldInfo* f)
{
    // Each known type is matched before the generic cases. The value type test must stay ahead of
    // the last line, which reads the field as a reference: the bytes of a struct would otherwise
    // be taken for a pointer.
    if (f->type == qv::TypeOf<bool>())
        return At<bool>(object, f) ? "true" : "false";
    if (f->type == qv::TypeOf<int32_t>())
        return std::to_string(At<int32_t>(object, f));
    if (f->type == qv::TypeOf<float>())
    {
        char text[32];
        // %g rounds to six significant digits and drops trailing zeros, so 0.065f prints as
        // "0.065" and 2.0f as "2". The expected tables rely on these short forms.
        std::snprintf(text, sizeof text, "%g", double(At<float>(object, f)));
        return text;
    }
    if (f->type == qv::TypeOf<System::String>())
    {
        const qv::Ref<System::String>& s = At<qv::Ref<System::String>>(object, f);
        // A null string and an empty one both give '', so the tables can't tell them apart.
        return "'" + (s.IsNull() ? std::string() : s->ToUtf8()) + "'";
    }
    if ((f->type->flags & qv::kTypeValueType) != 0)
        return "value";
    return At<qv::Ref<System::Object>>(object, f).IsNull() ? "null" : "object";
}

// The text of an attribute on a class, a method or a field ("" without one).
std::string AttributeText(const qv::AttributeUse* uses, uint32_t count, const qv::TypeInfo& attribute)
{
    // The first use of exactly this attribute type wins. An attribute with empty text gives the
    // same "" as no attribute, and callers that look for a name treat both as unnamed.
    for (uint32_t i = 0; i < count; ++i)
        if (uses[i].type == &attribute)
            return uses[i].text;
    return "";
}

// Holds one room and one placed master graph at a time. A test calls BuildRoom, then Place, then
// advances time with Frame, because nothing here runs the components' updates by itself. Tests
// that need several rooms call TearDown and SetUp themselves between cases.
class LabMasterGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        // Time since level load is answered from the test clock that Frame advances, so durations
        // measured with it depend on the number of frames and not on real time.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    static float LevelTime() { return s_Time; }
    void TearDown() override
    {
        // The singleton and the graph reference are dropped before the base fixture takes the
        // scene down, so neither carries over into the next case.
        Game::TouchInterface::S().s_Instance = nullptr;
        graph = nullptr;
        SaveSceneFixture::TearDown();
        // Released after the base teardown, so code that runs while the scene goes down still
        // reads the test clock.
        levelTime.reset();
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The object has to exist, since the result of the lookup is used without a check.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Makes a face with its view on a child object. x keeps the views apart: 0 for the start face,
    // 2 for the opening's face and -2 for the cabinet's, so a camera target can be traced to one
    // face.
    void FaceWithView(const char* name, float x)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        // Set after the parenting, because this is a world position.
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Locked = false;
    }
    // Starts a beam out as not visible, so that a later true from get_IsVisible can only come from
    // the connection under test.
    void Hidden(const char* name)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(Make(name));
        v->visible = false;
        v->SetVisible(false);
    }
    // The master object, the camera rig and controller, the opening cutscene's four objects (all
    // but `missing`), and the objects the connections' first steps reach: the table's two beams,
    // the kinetic corner's laser, the cabinet's first emitter and the face it focuses.
    void BuildRoom(const char* missing = nullptr)
    {
        // MasterEvent looks this object up again under the same literal name. The two event
        // components are not added here, so MasterListeners allows for their absence.
        Add<Game::GraphMasterComponent>(Make(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str()));
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        // In the case without a controller the component still exists, but on an object called
        // "Elsewhere". A search by name fails, while the test can go on reading the block count
        // and the pending flag. `missing` is compared by address, so callers have to pass the
        // constant itself and not an equal text.
        controller = Wake(Add<Game::GameController>(Make(missing == kGameController ? "Elsewhere" : kGameController)));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        FaceWithView("Lab Start Face", 0.0f);
        controller->startFace = On<Game::Face>("Lab Start Face");
        if (missing != kOpeningFace)
            FaceWithView(kOpeningFace, 2.0f);
        if (missing != kCutsceneCamera)
            Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        if (missing != kOpeningCutscene)
        {
            cutscene = Add<Game::Cutscene>(Make(kOpeningCutscene));
            // An empty array and not null: the cutscene has nothing to animate but can still be
            // played to its end.
            cutscene->tracks = Game::CutsceneTrackArray::New(0);
        }
        // The hub's arrival switches to its mood first.
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        // The object stays inactive until its track is in the list, since a component added to an
        // inactive object wakes only on activation. The manager therefore wakes with the hub's
        // mood already present.
        musicObject->SetActive(false);
        qv::Ref<Game::MusicManager> music = Add<Game::MusicManager>(musicObject);
        qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
        track->name = Text(kHubMood);
        track->clip = Clip("hub.wav", 20.0f);
        music->tracks->Add(track);
        musicObject->SetActive(true);
        Hidden(kTableCabinetBeam);
        Hidden(kTableLaserBeam);
        Add<Game::PuzzleItemLaserMirror>(Make(kKinetLaserEmitter));
        Add<Game::PuzzleItemLaserMirror>(Make("Lab.Cabinet.laserEmitter1"));
        FaceWithView("Lab.Cabinet.cabObj56", -2.0f);
    }
    // The host with the master's component; `preset` is the flag a saved game or the scene gives.
    void Place(bool preset = false)
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Lab.Graph");
        // Inactive while the preset is written. On an active object, Awake would run inside Add,
        // before the flag had its value.
        host->SetActive(false);
        graph = Add<Game::LabComponent>(host);
        // The scene's serialized value, which Awake copies into the logic.
        FieldOf<bool>(graph.get(), "cutscenePlayed") = preset;
        host->SetActive(true);
        graph->Start();
        // Runs the calls queued by waking and starting the graph, so a test begins with that work
        // done.
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        // Logged and Exceptions read the whole log, so lines from building the room must not be
        // counted with the test's own.
        LogLines().clear();
    }
    // One frame in a fixed order: the clock, the cutscene, the camera's two updates, the graph,
    // then the delayed calls. The graph's Update therefore sees the camera as this frame left it.
    // Components not named here get no update.
    void Frame()
    {
        s_Time += s_DeltaTime;
        // The cutscene may be absent from the room, and it is stepped only while it plays.
        if (!cutscene.IsNull() && cutscene->IsPlaying())
        {
            System::Exception* raised = nullptr;
            // Called by name through reflection, with no arguments. An exception comes back in
            // `raised` and is not thrown, so it would pass unnoticed without the check that
            // follows.
            qv::Invoke(qv::FindMethod(cutscene->GetClass(), "Update", 0), cutscene.get(), nullptr, &raised);
            EXPECT_EQ(raised, nullptr);
        }
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // Returns the number of frames used. The default limit of 1200 frames is 20 s of game time.
    // Reaching the limit looks like a normal return, so callers test the condition again or check
    // the count.
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    Game::Lab& Logic() { return *graph->logic; }
    template <class T> qv::Ref<T> Part(const char* field) { return FieldOf<qv::Ref<T>>(graph->logic.get(), field); }
    template <class T> qv::Ref<T> MasterEvent()
    {
        return Named(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str())->GetComponent<T>();
    }
    // The handlers of the master object's three events.
    std::vector<int32_t> MasterListeners()
    {
        qv::Ref<Game::GraphStartEvent> start = MasterEvent<Game::GraphStartEvent>();
        qv::Ref<Game::LevelLoadEvent> level = MasterEvent<Game::LevelLoadEvent>();
        // -1 stands for a missing component and 0 for one without handlers. The test that disables
        // the graph expects 0, so it also shows that the components stay in place.
        return {start.IsNull() ? -1 : Listeners(start.get(), "OnGraphStart"),
                start.IsNull() ? -1 : Listeners(start.get(), "OnGraphLateStart"),
                level.IsNull() ? -1 : Listeners(level.get(), "OnLevelWasLoaded")};
    }
    // The master object's events as their components raise them.
    void RaiseGraphStart(const char* event)
    {
        qv::Ref<Game::GraphStartEvent> start = MasterEvent<Game::GraphStartEvent>();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_FALSE(start.IsNull());
        qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(start.get(), event);
        ASSERT_FALSE(list.IsNull()) << event;
        // Invokes the event's list directly, without the component's Start or LateUpdate. This
        // lets a test raise the two start events separately and repeat the late one.
        static_cast<Game::GraphEventHandler*>(list.get())->Invoke(start, qv::New<System::EventArgs>());
    }
    void RaiseLevelLoaded()
    {
        qv::Ref<Game::LevelLoadEvent> level = MasterEvent<Game::LevelLoadEvent>();
        ASSERT_FALSE(level.IsNull());
        // A default scene and mode are enough here, as the tests look only at what the listeners
        // do.
        level->HandleSceneLoaded(TarvoEngine::SceneManagement::Scene{}, TarvoEngine::SceneManagement::LoadSceneMode{});
    }
    bool Active(const char* nested, const char* delay)
    {
        // Reads the flag kept beside a delay node in a sub-graph: ("LAB_Hub", "delay3") reads
        // delay3_active of the master's LAB_Hub.
        return FieldOf<bool>(FieldOf<qv::Ref<System::Object>>(graph->logic.get(), nested).get(),
                             (std::string(delay) + "_active").c_str());
    }
    int32_t Blocks() { return controller->InputBlockCount(); }
    static std::string Exceptions()
    {
        // Returns the lines themselves and not a count, so a failed comparison with "" prints the
        // exceptions.
        std::string all;
        for (const std::string& line : LogLines())
            if (line.find("Exception") != std::string::npos)
                all += line + "\n";
        return all;
    }
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        // Counts lines, so a text that occurs twice in one line adds 1.
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos;
        return n;
    }

    // Optional because the replacement must start after the base SetUp and end after the base
    // TearDown, which a plain member could not do.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    // BuildRoom fills the next four, and Place fills the graph. After a TearDown they have to be
    // set again before a test uses them.
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<Game::LabComponent> graph;
};

// Field names on the master, looked up by reflection, so each must match the member's spelling
// exactly.
constexpr const char* kNested[] = {"LAB_Cabinet",    "LAB_Bench", "LAB_Power", "LAB_Table",
                                   "Lab_FerroFluid", "LAB_Kinet", "LAB_Hub"};

// Works on a bare logic object with no scene and no Awake, so what it finds was made by
// construction alone.
TEST_F(LabMasterGraphTest, ConstructionMakesTheSevenGraphsThenItsThreeNodesWithTheirValues)
{
    qv::Ref<Game::Lab> logic = qv::New<Game::Lab>();
    const qv::TypeInfo* expected[] = {
        &Game::LAB_Cabinet::s_Type, &Game::LAB_Bench::s_Type,       &Game::LAB_Power::s_Type,
        &Game::LAB_Table::s_Type,   &Game::Lab_FerroFluid::s_Type,  &Game::LAB_Kinet::s_Type,
        &Game::LAB_Hub::s_Type,     &Game::CompareBoolNode::s_Type, &Game::TriggerCutsceneNode::s_Type,
        &Game::SetBoolNode::s_Type};
    // Runs parallel to `expected`: entry i of one belongs to entry i of the other, and both follow
    // the order of the members.
    const char* names[] = {"LAB_Cabinet", "LAB_Bench", "LAB_Power",     "LAB_Table",       "Lab_FerroFluid",
                           "LAB_Kinet",   "LAB_Hub",   "cutsceneCheck", "openingCutscene", "cutsceneDone"};
    // Fields are made in their order: each part is made, of its class, after the one before.
    uint32_t last = 0;
    for (size_t i = 0; i < std::size(names); ++i)
    {
        const qv::FieldInfo* f = logic->GetClass()->FindField(names[i]);
        ASSERT_NE(f, nullptr) << names[i];
        // The comparison is strict, so two members swapped in the class fail here even when both
        // have the right type.
        EXPECT_GT(f->offset, last) << names[i];
        last = f->offset;
        const qv::Ref<System::Object>& part = At<qv::Ref<System::Object>>(logic.get(), f);
        ASSERT_FALSE(part.IsNull()) << names[i];
        // The class is compared by address, so a derived class would not pass.
        EXPECT_EQ(part->GetClass(), expected[i]) << names[i];
    }
    // The tested value false; the cutscene cuts in, 2 s, both lerps 0.065, its objects null.
    std::vector<std::string> values;
    // The sockets stand in the same order as the nine expected texts. They are compared as one
    // list, so a failure shows the whole row with the value that differs.
    for (const char* socket : {"cutsceneCheck_In_0", "openingCutscene_In_0", "openingCutscene_In_1",
                               "openingCutscene_In_2", "openingCutscene_In_3", "openingCutscene_In_4",
                               "openingCutscene_In_5", "openingCutscene_In_6", "openingCutscene_In_7"})
        values.push_back(ValueText(logic.get(), logic->GetClass()->FindField(socket)));
    EXPECT_EQ(values,
              (std::vector<std::string>{"false", "null", "null", "null", "null", "true", "2", "0.065", "0.065"}));
    EXPECT_FALSE(logic->cutscenePlayed);
    // Its descriptive names.
    qv::EnsureDescribed(&Game::Lab::s_Type);
    const qv::TypeInfo& type = Game::Lab::s_Type;
    EXPECT_EQ(AttributeText(type.attributes.items, type.attributes.count, Game::MetaFriendlyName::s_Type), "Untitled");
    EXPECT_EQ(AttributeText(type.attributes.items, type.attributes.count, Game::MetaNodePath::s_Type), "Graphs");
    // The component is a type of its own and needs its own call before its attributes are read.
    qv::EnsureDescribed(&Game::LabComponent::s_Type);
    const qv::TypeInfo& component = Game::LabComponent::s_Type;
    EXPECT_EQ(AttributeText(component.attributes.items, component.attributes.count,
                            TarvoEngine::ComponentMenuAttribute::s_Type),
              "Nodeloom/Graphs/Lab");
}

TEST_F(LabMasterGraphTest, ItsWiringIsMadeOnceAtAwakeBoundOnceAfterADisableAndEnableAndGoneAfterOnDestroy)
{
    BuildRoom();
    // Awake alone: the sub-graphs' own node subscriptions, then the master's seven.
    qv::Ref<Game::Lab> bare = qv::New<Game::Lab>();
    // Taken before Awake: the expected 0 shows that construction subscribes nothing, so whatever
    // is counted later comes from Awake.
    const int32_t before = Handlers(bare.get(), 2);
    bare->Awake();
    int32_t nested = 0;
    for (const char* name : kNested)
    {
        // Depth 1 takes in the sub-graph's own events and those of its nodes. The master's
        // handlers on the sub-graphs' events are therefore already part of `nested`.
        qv::Ref<System::Object> sub = FieldOf<qv::Ref<System::Object>>(bare.get(), name);
        nested += Handlers(sub.get(), 1);
    }
    EXPECT_EQ(before, 0);
    const std::pair<const char*, const char*> events[] = {
        {"LAB_Cabinet", "Cab_Beam_Solved"}, {"LAB_Bench", "LaserSolved"},        {"LAB_Table", "MovedToHub"},
        {"LAB_Table", "Beam_3_Active"},     {"LAB_Kinet", "LaserPuzzle2Solved"}, {"LAB_Kinet", "LaserPuzzleSolved"}};
    for (const auto& [sub, event] : events)
        EXPECT_EQ(Listeners(FieldOf<qv::Ref<System::Object>>(bare.get(), sub).get(), event), 1) << sub << " " << event;
    EXPECT_EQ(Listeners(FieldOf<qv::Ref<System::Object>>(bare.get(), "openingCutscene").get(), "Finished"), 1);
    // Six of the master's seven subscriptions are inside `nested`. The seventh, on Finished, sits
    // on the master's own node, which gives the + 1.
    EXPECT_EQ(Handlers(bare.get(), 2), nested + 1) << "the seven: six on the sub-graphs, one on the node";
    // Each sub-graph subscribed its nodes once: as many handlers as the same graph woken alone.
    qv::Ref<Game::LAB_Table> table = qv::New<Game::LAB_Table>();
    table->Awake();
    // The master adds two handlers to this sub-graph, on MovedToHub and Beam_3_Active. Without
    // them it must equal the graph woken alone: 71 - 2 = 69, the number the table test expects for
    // LAB_Table.
    EXPECT_EQ(Handlers(FieldOf<qv::Ref<System::Object>>(bare.get(), "LAB_Table").get(), 1) - 2,
              Handlers(table.get(), 1));
    bare->OnDestroy();
    EXPECT_EQ(Handlers(bare.get(), 2), 0);

    // On its host: the master object's three events heard once each, none while disabled, once
    // again after the next frame's step.
    Place();
    // In the order graph start, late start, level load.
    EXPECT_EQ(MasterListeners(), (std::vector<int32_t>{1, 1, 1}));
    graph->set_enabled(false);
    EXPECT_EQ(MasterListeners(), (std::vector<int32_t>{0, 0, 0}));
    // Disabling the component has to reach each sub-graph too, or a disabled Lab would leave parts
    // of itself registered.
    for (const char* name : kNested)
        EXPECT_FALSE(FieldOf<bool>(Part<System::Object>(name).get(), "registered")) << name;
    graph->set_enabled(true);
    // The return to the events happens in the frame step and not inside set_enabled. The second
    // frame shows that registering is not repeated: the counts stay 1 and do not become 2.
    Frame();
    Frame();
    EXPECT_EQ(MasterListeners(), (std::vector<int32_t>{1, 1, 1}));
    for (const char* name : kNested)
        EXPECT_TRUE(FieldOf<bool>(Part<System::Object>(name).get(), "registered")) << name;
    // Destroyed: no handler left anywhere in the graph, none on the master object.
    qv::Ref<Game::Lab> logic = graph->logic;
    // `logic` keeps the logic object alive after its component is gone, so its events can still be
    // counted.
    TarvoEngine::Object::DestroyImmediate(graph);
    EXPECT_EQ(Handlers(logic.get(), 2), 0);
    EXPECT_EQ(MasterListeners(), (std::vector<int32_t>{0, 0, 0}));
    graph = nullptr;
}

TEST_F(LabMasterGraphTest, EachSceneLoadStartsTheFirstFourPuzzlesInTheCallAndNothingElse)
{
    BuildRoom();
    Place();
    const int32_t start = Blocks();
    // The second round shows that the reaction is not limited to one use: another load starts the
    // same four delays again after the first ones have run out.
    for (int round = 0; round < 2; ++round)
    {
        // In the notification's call: each of the four "Start"s has run its delay.
        RaiseLevelLoaded();
        // Checked before any frame. Even a delay of no length is still active here, because it
        // ends in a later step and not inside the call that starts it.
        for (const char* name : {"Lab_FerroFluid", "LAB_Bench", "LAB_Power", "LAB_Cabinet"})
            EXPECT_TRUE(Active(name, "delay1")) << name << " round " << round;
        EXPECT_EQ(Blocks(), start + 1) << "the ferrofluid's five seconds; the three instant delays hold none";
        // The table, the kinetic corner and the hub start only through the connections.
        EXPECT_FALSE(Active("LAB_Hub", "delay3"));
        for (int d = 1; d <= 6; ++d)
            EXPECT_FALSE(Active("LAB_Table", ("delay" + std::to_string(d)).c_str())) << d;
        // The ferrofluid's five seconds give the last block back.
        const int frames = FramesUntil([&] { return Blocks() == start; });
        // 5 s at 1/60 s a frame is 300 frames. The tolerance of 2 covers rounding in the summed
        // float time and the frame in which the end is noticed.
        EXPECT_NEAR(frames, 300, 2) << "round " << round;
    }
    EXPECT_EQ(Exceptions(), "");
}

TEST_F(LabMasterGraphTest, TheLateStartPlaysTheOpeningCutsceneOnceAndItsEndSetsTheFlag)
{
    BuildRoom();
    Place();
    const int32_t start = Blocks();
    // The graph start has no reaction.
    RaiseGraphStart("OnGraphStart");
    // The event does have a handler, since RaiseGraphStart fails on a null list. It simply must
    // not ask for a cutscene.
    EXPECT_FALSE(controller->get_IsCutscenePending());
    RaiseGraphStart("OnGraphLateStart");
    // The request is made inside the call, but the camera enters the cutscene only in a later
    // frame, hence the wait below.
    EXPECT_TRUE(controller->get_IsCutscenePending()) << "asked in the late start's call";
    // The node's socket starts out null, so by now the graph must have found the room's cutscene
    // and handed it over.
    EXPECT_EQ(
        FieldOf<qv::Ref<Game::Cutscene>>(Part<Game::TriggerCutsceneNode>("openingCutscene").get(), "cutscene").get(),
        cutscene.get());
    FramesUntil([&] { return camera->IsInCutscene(); });
    EXPECT_TRUE(camera->IsInCutscene());
    // The true given to openingCutscene_In_4 arrives at the camera as this field.
    EXPECT_TRUE(FieldOf<bool>(camera.get(), "m_Attach")) << "it cuts in";
    // Still false while the cutscene runs. Setting it at the beginning would mark an interrupted
    // opening as played.
    EXPECT_FALSE(graph->get_cutscenePlayed());
    // Its Finished sets the flag; the cutscene over, input is free again.
    FramesUntil([&] { return graph->get_cutscenePlayed(); });
    EXPECT_TRUE(graph->get_cutscenePlayed());
    // Waits for the camera and the block count together, because the flag may be set while the
    // camera is still leaving the cutscene.
    FramesUntil([&] { return !camera->IsInCutscene() && Blocks() == start; });
    EXPECT_EQ(Blocks(), start);
    // A second late start plays nothing.
    RaiseGraphStart("OnGraphLateStart");
    // The compare node now finds the flag true, so the request is never made.
    EXPECT_FALSE(controller->get_IsCutscenePending());
    // A few more frames, in case a cutscene were to begin late and not in the call.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(camera->IsInCutscene());
    EXPECT_EQ(Blocks(), start);
    EXPECT_EQ(Exceptions(), "");
}

TEST_F(LabMasterGraphTest, APresetFlagOrAMissingObjectPlaysNoCutsceneAndOnlyTheMissingObjectWarns)
{
    // Each case has one reason to play nothing: either the flag is already true or one of the four
    // objects can't be found by name.
    struct Case
    {
        bool preset;
        const char* missing;
    } const cases[] = {{true, nullptr},
                       {false, kGameController},
                       {false, kOpeningCutscene},
                       {false, kCutsceneCamera},
                       {false, kOpeningFace}};
    const std::string warning = Game::GraphRuntimeLiterals::CutsceneMissingObjects()->ToUtf8();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.missing == nullptr ? "preset" : c.missing);
        BuildRoom(c.missing);
        Place(c.preset);
        const int32_t start = Blocks();
        RaiseGraphStart("OnGraphLateStart");
        EXPECT_FALSE(controller->get_IsCutscenePending());
        // 60 frames are one second of game time, enough to notice a cutscene that starts a little
        // after the call.
        for (int i = 0; i < 60; ++i)
            Frame();
        EXPECT_FALSE(camera->IsInCutscene());
        // With an object missing the flag stays false, so the opening does not count as played and
        // a later late start would try again.
        EXPECT_EQ(graph->get_cutscenePlayed(), c.preset) << "only its Finished sets the flag";
        // The preset flag stops the chain at the compare node, so the cutscene node never runs and
        // logs nothing. With an object missing the node does run, and it warns once.
        EXPECT_EQ(Logged(warning), c.preset ? 0u : 1u);
        EXPECT_EQ(Blocks(), start);
        EXPECT_EQ(Exceptions(), "");
        // A fresh scene for the next case.
        TearDown();
        // Readies the fixture for the next case and, after the last one, for the TearDown that the
        // test framework still calls.
        SetUp();
    }
}

// Each connection: the sub-graph raising its event, and what the next graph's input does first.
struct Connection
{
    const char* name;
    // Takes the graph as an argument because every round places a new one.
    std::function<void(Game::Lab&)> raise;
    // Looks its objects up when called. The list is built before the rooms, so a reference stored
    // in it would point at nothing or at an earlier scene.
    std::function<bool()> ran;
};

TEST_F(LabMasterGraphTest, EachGraphsEventRunsTheNextGraphsInputInsideTheRaisingCall)
{
    // Each entry raises the event from inside the sub-graph, as its own nodes would, without
    // playing the puzzle. In C1 the cabinet raises Cab_Beam_Solved, the master's handler calls the
    // table's input, and the table shows its cabinet beam.
    const Connection connections[] = {
        {"C1 cabinet beam solved: the table's cabinet beam",
         [](Game::Lab& l) { FieldOf<qv::Ref<Game::LAB_Cabinet>>(&l, "LAB_Cabinet")->Relay_Cab_Beam_Solved_Raise(); },
         [this] { return On<Game::VisibilityController>(kTableCabinetBeam)->get_IsVisible(); }},
        {"C2 bench laser solved: the table's laser beam",
         [](Game::Lab& l) { FieldOf<qv::Ref<Game::LAB_Bench>>(&l, "LAB_Bench")->Relay_LaserSolved_Raise(); },
         [this] { return On<Game::VisibilityController>(kTableLaserBeam)->get_IsVisible(); }},
        {"C3 moved to the hub: the hub's arrival",
         [](Game::Lab& l) { FieldOf<qv::Ref<Game::LAB_Table>>(&l, "LAB_Table")->Relay_MovedToHub_Raise(); },
         [this] { return Active("LAB_Hub", "delay3"); }},
        {"C4 third beam: the kinetic corner's laser",
         [](Game::Lab& l) { FieldOf<qv::Ref<Game::LAB_Table>>(&l, "LAB_Table")->Relay_Beam_3_Active_Raise(); },
         [this] { return On<Game::PuzzleItemLaserMirror>(kKinetLaserEmitter)->get_LaserOn(); }},
        {"C5 second laser puzzle: the cabinet's first emitter",
         [](Game::Lab& l) { FieldOf<qv::Ref<Game::LAB_Kinet>>(&l, "LAB_Kinet")->Relay_LaserPuzzle2Solved_Raise(); },
         [this] { return On<Game::PuzzleItemLaserMirror>("Lab.Cabinet.laserEmitter1")->get_State() == 2; }},
        {"C6 laser puzzle: the cabinet's face at once",
         [](Game::Lab& l) { FieldOf<qv::Ref<Game::LAB_Kinet>>(&l, "LAB_Kinet")->Relay_LaserPuzzleSolved_Raise(); },
         [this] { return camera->get_TargetCamera() == On<Game::Face>("Lab.Cabinet.cabObj56")->GetCameraTarget(); }},
    };
    for (const Connection& c : connections)
    {
        SCOPED_TRACE(c.name);
        BuildRoom();
        Place();
        const int32_t start = Blocks();
        // The effect must be absent first, or the check after the raise would prove nothing.
        EXPECT_FALSE(c.ran());
        c.raise(Logic());
        // No frame runs between the raise and this check, so a connection that waited for the next
        // update would fail.
        EXPECT_TRUE(c.ran()) << "inside the raising call";
        // The input may start a longer chain that blocks touches. Up to 600 frames, 10 s, are
        // given for the count to return to its first value.
        FramesUntil([&] { return Blocks() == start; }, 600);
        EXPECT_EQ(Blocks(), start);
        TearDown();
        SetUp();
    }
}

// A node kind of a corner graph: how many, and the values its sockets start with, as "v1,v2,..." of
// the named socket fields ("In_1"; "~In_0" tells only whether a text is empty) with the count of
// nodes starting so. No values: the table gives none.
struct NodeKind
{
    // Nodes are grouped by the declared type of their field, and this is compared with that type.
    const qv::TypeInfo* type;
    int32_t count;
    // Added to the node's field name after an underscore: "In_0" on delay1 reads the field
    // delay1_In_0.
    std::vector<std::string> sockets;
    // The counts must add up to `count`. For example, 5 nodes starting with "true" and 3 with
    // "false" make up 8.
    std::map<std::string, int32_t> starts;
};

// A corner graph as its tables give it.
struct CornerGraph
{
    const char* name;
    // A factory, so the table holds no live graph and each one is made when its turn comes.
    std::function<qv::Ref<Game::LogicNode>()> make;
    std::function<void(System::Object*, char)> step; // 'a' Awake, 'd' OnDestroy, 'u' Update
    const qv::TypeInfo* component;
    const char* friendly;
    const char* menu;
    // The sum of the counts in `kinds`; a new node in a graph means changing both.
    int32_t nodes;
    std::vector<NodeKind> kinds;
    int32_t subscriptions;
    // Covers both animation kinds: LAB_Table has 14 PlayAnimationNode and 2
    // PlayNamedAnimationNode, so 16.
    int32_t animations;              // driven every frame
    // Only delays with an "_active" field beside them are listed.
    std::vector<std::string> delays; // the driven delays' durations, in field order
    // The method and its shown name can differ, as in "StartInput=Start".
    std::vector<std::string> inputs; // "method=friendly"
    std::vector<std::string> events;
    // The public instance fields. They are the same names the saver test expects in a record for
    // these graphs, so adding one here affects that list too.
    std::vector<std::string> published; // "name=value"
};

// Gives the three unrelated graph classes one function signature. The cast is unchecked, so G must
// be the object's real class, and a letter other than 'a' or 'd' runs Update.
template <class G> void Step(System::Object* graph, char step)
{
    G* g = static_cast<G*>(graph);
    if (step == 'a')
        g->Awake();
    else if (step == 'd')
        g->OnDestroy();
    else
        g->Update();
}

// One node's starting values of the named sockets.
std::string Starts(System::Object* graph, const std::string& node, const std::vector<std::string>& sockets)
{
    // Builds a line such as "0.5,false,true" for one delay node and the sockets In_0 to In_2.
    // Equal lines are then counted, so the table needs no node names.
    std::string text;
    for (const std::string& socket : sockets)
    {
        const bool textness = socket[0] == '~';
        const std::string field = node + "_" + (textness ? socket.substr(1) : socket);
        const qv::FieldInfo* f = graph->GetClass()->FindField(field.c_str());
        // An unknown socket gives "missing", which shows up in the comparison without stopping the
        // run.
        std::string value = f == nullptr ? "missing" : ValueText(graph, f);
        // A quoted text longer than its two quotes is replaced by "text", while '' stays as it is.
        // The table thus fixes whether a text is given, not its wording.
        if (textness && value.size() > 2 && value[0] == '\'')
            value = "text";
        text += (text.empty() ? "" : ",") + value;
    }
    return text;
}

TEST_F(LabMasterGraphTest, TheKineticPowerAndTableGraphsAreBuiltAsTheirTablesGiveThem)
{
    using namespace Game;
    const std::vector<std::string> animation = {"In_2", "In_3", "In_4", "In_5", "In_6"};
    // The same four sockets as openingCutscene_In_4 to In_7 in the construction test: the cut, the
    // seconds and the two lerps. "false,2,0.065,0.065" is a cutscene that does not cut in.
    const std::vector<std::string> cutscene = {"In_4", "In_5", "In_6", "In_7"};
    const std::vector<std::string> delay = {"In_0", "In_1", "In_2"};
    // The kinds of each graph cover all its nodes: 50, 100 and 94. A kind left out makes the
    // `listed` sum fall short even when the listed ones are right.
    const CornerGraph graphs[] = {
        {"LAB_Kinet",
         [] { return qv::New<LAB_Kinet>(); },
         &Step<LAB_Kinet>,
         &LAB_KinetComponent::s_Type,
         "LAB_Kinet",
         "Nodeloom/Graphs/LAB_Kinet",
         50,
         {{&SetHintAvailableNode::s_Type, 8, {"In_1"}, {{"true", 5}, {"false", 3}}},
          {&SetPuzzleStateNode::s_Type, 7, {"In_1"}, {{"2", 4}, {"0", 3}}},
          {&PlayAnimationNode::s_Type,
           5,
           animation,
           {{"1,0,true,true,true", 2}, {"-1,0,true,true,true", 2}, {"1,2,true,false,true", 1}}},
          {&VisibilityNode::s_Type, 5, {}, {}},
          {&SaveProgressAndCheckpointNode::s_Type, 5, {"~In_0"}, {{"text", 5}}},
          {&SaveProgressNode::s_Type, 2, {}, {}},
          {&FocusOnFaceNode::s_Type, 2, {}, {}},
          {&CompareBoolNode::s_Type, 2, {}, {}},
          {&SetBoolNode::s_Type, 2, {}, {}},
          {&CompareGogglesStateNode::s_Type, 2, {}, {}},
          {&CompareInventoryItemNode::s_Type, 1, {"In_2", "~In_4"}, {{"true,''", 1}}},
          {&RemoveFromInventoryNode::s_Type, 1, {}, {}},
          {&AddToInventoryNode::s_Type, 1, {"In_1"}, {{"false", 1}}},
          {&CompareGameObjectsNode::s_Type, 1, {"In_2", "In_3", "In_4"}, {{"false,false,true", 1}}},
          {&CompareStringNode::s_Type, 1, {"~In_0", "~In_1"}, {{"'',text", 1}}},
          {&CompareIntNode::s_Type, 1, {"In_0", "In_1"}, {{"0,0", 1}}},
          {&SetItemUnsolvedNode::s_Type, 1, {}, {}},
          {&UnlockFaceNode::s_Type, 1, {}, {}},
          {&ParticleSystemNode::s_Type, 1, {"Play_1"}, {{"false", 1}}},
          // The clip of the looping animation (wrap mode 2).
          {&StopSavedAnimationNode::s_Type, 1, {"In_1"}, {{std::string("'") + kKinetCoilHum + "'", 1}}}},
         26,
         5,
         {},
         {"Beam_3_Active=Beam_3_Active"},
         {"LaserPuzzle2Solved", "LaserPuzzleSolved"},
         {"MovieSequenceDone=false", "MoviePlaying=false"}},
        {"LAB_Power",
         [] { return qv::New<LAB_Power>(); },
         &Step<LAB_Power>,
         &LAB_PowerComponent::s_Type,
         "LAB_Power",
         "Nodeloom/Graphs/LAB_Power",
         100,
         {{&PlayAnimationNode::s_Type, 17, animation, {{"1,0,true,true,true", 5}, {"-1,0,true,true,true", 12}}},
          {&SetPuzzleStateNode::s_Type, 16, {"In_1"}, {{"2", 8}, {"0", 8}}},
          {&SaveProgressAndCheckpointNode::s_Type, 12, {"~In_0"}, {{"text", 12}}},
          {&SetHintAvailableNode::s_Type, 9, {"In_1"}, {{"true", 7}, {"false", 2}}},
          {&CompareBoolNode::s_Type, 5, {}, {}},
          {&ParticleSystemNode::s_Type, 5, {"Play_1"}, {{"false", 5}}},
          {&CompareInventoryItemNode::s_Type, 4, {"In_2", "~In_4"}, {{"true,''", 2}, {"true,text", 2}}},
          {&FocusOnFaceNode::s_Type, 4, {}, {}},
          {&VisibilityNode::s_Type, 4, {}, {}},
          {&SetHintSetNode::s_Type, 4, {"In_1"}, {{"0", 3}, {"1", 1}}},
          {&DelayNode::s_Type, 3, delay, {{"0,false,true", 1}, {"1,false,true", 2}}},
          {&AudioSourceControlNode::s_Type, 3, {}, {}},
          {&TriggerCutsceneNode::s_Type, 2, cutscene, {{"false,2,0.065,0.065", 2}}},
          {&AddToInventoryNode::s_Type, 2, {"In_1"}, {{"false", 2}}},
          {&SetInventoryItemStateNode::s_Type, 2, {"In_1"}, {{std::string("'") + kChargedState + "'", 2}}},
          {&SetBoolNode::s_Type, 2, {}, {}},
          {&SaveProgressNode::s_Type, 2, {}, {}},
          {&RemoveFromInventoryNode::s_Type, 1, {}, {}},
          {&SetItemUnsolvedNode::s_Type, 1, {}, {}},
          {&UnlockFaceNode::s_Type, 1, {}, {}},
          {&SwitchAmbientMoodNode::s_Type, 1, {"~In_0"}, {{"text", 1}}}},
         49,
         17,
         {"0", "1", "1"},
         {"StartInput=Start"},
         {},
         {"FirstStage=true", "FourthReceiverDone=false"}},
        {"LAB_Table",
         [] { return qv::New<LAB_Table>(); },
         &Step<LAB_Table>,
         &LAB_TableComponent::s_Type,
         "LAB_Table",
         "Nodeloom/Graphs/LAB_Table",
         94,
         {{&PlayAnimationNode::s_Type, 14, animation, {{"1,0,true,true,true", 14}}},
          {&VisibilityNode::s_Type, 11, {}, {}},
          {&SetPuzzleStateNode::s_Type, 9, {"In_1"}, {{"2", 6}, {"0", 3}}},
          {&SaveProgressAndCheckpointNode::s_Type, 7, {"~In_0"}, {{"text", 7}}},
          {&DelayNode::s_Type,
           6,
           delay,
           {{"1,false,true", 1}, {"0.5,false,true", 3}, {"3,false,true", 1}, {"0.2,false,true", 1}}},
          {&FadeScreenNode::s_Type, 6, {}, {}},
          {&SetCameraCullingMaskNode::s_Type, 6, {"In_2"}, {{"true", 2}, {"false", 4}}},
          {&FocusOnFaceInstantNode::s_Type, 4, {}, {}},
          {&CompareStringNode::s_Type, 4, {"~In_0", "~In_1"}, {{"'',text", 4}}},
          {&SetHintAvailableNode::s_Type, 3, {"In_1"}, {{"true", 3}}},
          {&SetBoolNode::s_Type, 3, {}, {}},
          {&AudioSourceControlNode::s_Type, 3, {}, {}},
          {&TriggerCutsceneNode::s_Type, 2, cutscene, {{"false,0,0.065,1", 1}, {"true,0,0.065,1", 1}}},
          {&FocusOnFaceNode::s_Type, 2, {}, {}},
          {&RemoveFromInventoryNode::s_Type, 2, {}, {}},
          {&SwitchAmbientMoodNode::s_Type, 2, {"~In_0"}, {{"text", 2}}},
          {&CompareBoolNode::s_Type, 2, {}, {}},
          {&PlayNamedAnimationNode::s_Type, 2, {"~In_1", "In_2", "In_3", "In_4"}, {{"text,-50,0,true", 2}}},
          {&CompareInventoryItemNode::s_Type, 1, {"In_2", "~In_4"}, {{"true,''", 1}}},
          {&CompareGameObjectsNode::s_Type, 1, {"In_2", "In_3", "In_4"}, {{"false,false,true", 1}}},
          {&CopyTransformNode::s_Type, 1, {"In_2"}, {{"false", 1}}},
          {&UnlockFaceNode::s_Type, 1, {}, {}},
          {&SaveProgressNode::s_Type, 1, {}, {}},
          {&ShowTextNode::s_Type, 1, {"~In_0"}, {{"text", 1}}}},
         69,
         16,
         {"1", "0.5", "0.5", "0.5", "3", "0.2"},
         {"Cab_Beam_Solved=Cab_Beam_Solved", "Beam1Active=Beam1Active"},
         {"MovedToHub", "Beam_3_Active"},
         {"TrackedItemSolved=false", "GogglesCuePending=false"}},
    };
    // One object with an animation component on which nothing is played. It serves below as the
    // target of every animation node, so each node finds its animation stopped.
    qv::Ref<TarvoEngine::GameObject> animated = Make("Animated");
    Add<TarvoEngine::Animation>(animated);
    for (const CornerGraph& g : graphs)
    {
        SCOPED_TRACE(g.name);
        qv::Ref<LogicNode> logic = g.make();
        System::Object* graph = logic.get();
        const qv::TypeInfo* type = graph->GetClass();
        qv::EnsureDescribed(type);
        // The nodes by kind, each kind's starting values.
        std::map<const qv::TypeInfo*, std::vector<std::string>> nodes;
        int32_t total = 0;
        std::vector<std::string> published, events, delays;
        for (const qv::FieldInfo& f : type->fields)
        {
            if (Is(f.type, LogicNode::s_Type))
            {
                nodes[f.type].push_back(f.name);
                ++total;
            }
            // The access bits are compared as a whole, so a field with any other access is left
            // out, as are statics.
            if ((f.flags & qv::kFieldAttrAccessMask) == qv::kFieldAttrPublic && !f.IsStatic())
                published.push_back(std::string(f.name) + "=" + ValueText(graph, &f));
            // Among the fields, a friendly name marks an event that the graph offers to others.
            if (!AttributeText(f.attributes, f.attributeCount, MetaFriendlyName::s_Type).empty())
                events.push_back(AttributeText(f.attributes, f.attributeCount, MetaFriendlyName::s_Type));
            // A delay counts as driven when the graph keeps an active flag for it. Its duration is
            // read from In_0.
            if (f.type == &DelayNode::s_Type && type->FindField((std::string(f.name) + "_active").c_str()) != nullptr)
                delays.push_back(ValueText(graph, type->FindField((std::string(f.name) + "_In_0").c_str())));
        }
        EXPECT_EQ(total, g.nodes);
        int32_t listed = 0;
        for (const NodeKind& k : g.kinds)
        {
            listed += k.count;
            // Indexing the map adds an empty list for a kind the graph lacks, so the count
            // compares as 0 and the loop goes on.
            EXPECT_EQ(int32_t(nodes[k.type].size()), k.count) << k.type->name;
            if (k.starts.empty())
                continue;
            std::map<std::string, int32_t> starts;
            // Tallies the nodes by their starting values. One changed socket moves a node to
            // another line and shifts two counts.
            for (const std::string& node : nodes[k.type])
                ++starts[Starts(graph, node, k.sockets)];
            EXPECT_EQ(starts, k.starts) << k.type->name;
        }
        // Together with the count of each kind and the total, this leaves no room for a node of a
        // kind the table doesn't name.
        EXPECT_EQ(listed, g.nodes) << "every kind listed";
        EXPECT_EQ(delays, g.delays) << "the driven delays in field order";
        EXPECT_EQ(published, g.published);
        EXPECT_EQ(events, g.events);
        // The inputs and the descriptive names.
        std::vector<std::string> inputs;
        // Among the methods, a friendly name marks an input.
        for (const qv::MethodInfo* m : type->methods)
        {
            const std::string friendly = AttributeText(m->attributes, m->attributeCount, MetaFriendlyName::s_Type);
            if (!friendly.empty())
                inputs.push_back(std::string(m->name) + "=" + friendly);
        }
        EXPECT_EQ(inputs, g.inputs);
        EXPECT_EQ(AttributeText(type->attributes.items, type->attributes.count, MetaFriendlyName::s_Type), g.friendly);
        EXPECT_EQ(AttributeText(type->attributes.items, type->attributes.count, MetaNodePath::s_Type), "Graphs");
        qv::EnsureDescribed(g.component);
        EXPECT_EQ(AttributeText(g.component->attributes.items, g.component->attributes.count,
                                TarvoEngine::ComponentMenuAttribute::s_Type),
                  g.menu);
        // Awake subscribes every node event once; OnDestroy takes every one off.
        g.step(graph, 'a');
        // Nothing outside listens to this lone graph's events, so the count is made of its own
        // subscriptions to its nodes.
        EXPECT_EQ(Handlers(graph, 1), g.subscriptions);
        g.step(graph, 'd');
        EXPECT_EQ(Handlers(graph, 1), 0);
        // Every frame's Update drives each animation node: one whose target stopped reports its end.
        int32_t driven = 0;
        // The target is written straight into each node, with no animation started through it. The
        // handlers are already off by now, so an end reported in the update below sets off no
        // further node that could change these targets.
        for (const auto& [kind, names] : nodes)
            for (const std::string& node : names)
                if (kind == &PlayAnimationNode::s_Type || kind == &PlayNamedAnimationNode::s_Type)
                    FieldOf<qv::Ref<TarvoEngine::GameObject>>(
                        FieldOf<qv::Ref<System::Object>>(graph, node.c_str()).get(),
                        kind == &PlayAnimationNode::s_Type ? "target" : "currentTarget") = animated;
        g.step(graph, 'u');
        // A node clears its target when it reports the end, so a null target shows that Update
        // reached it. A node left out of Update would still hold `animated`.
        for (const auto& [kind, names] : nodes)
            for (const std::string& node : names)
                if (kind == &PlayAnimationNode::s_Type || kind == &PlayNamedAnimationNode::s_Type)
                    driven += FieldOf<qv::Ref<TarvoEngine::GameObject>>(
                                  FieldOf<qv::Ref<System::Object>>(graph, node.c_str()).get(),
                                  kind == &PlayAnimationNode::s_Type ? "target" : "currentTarget")
                                  .IsNull();
        // 5 for LAB_Kinet, 17 for LAB_Power and 16 for LAB_Table. An animation node that Update
        // forgot would lower the number, and in play its end would never be reported.
        EXPECT_EQ(driven, g.animations);
    }
}
} // namespace GameTest::LabMasterGraph
