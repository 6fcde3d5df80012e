// The Ship's weights table on a room holding its 95 names at 1/60 s frames: the binding (disable
// and enable keep each handler once on the 37 event objects), the drops (a wrong weight, an inactive
// receiver, a weight not yet ready), the first weight's whole chain, the table's loads and tilt, the
// items that make weights ready or wake receivers, the slider's gate, the item receivers, the last
// two weights in either order up to "End" and the mood, each giving the input-block count back, and
// the faults the table meets: a restarted closing delay, four clips ending in one frame, and a table
// without its script or not found.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/Ship_RoundTableWeights.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Scene/Scales.h"
#include "Game/Scripts/Ship/SpringSliderPuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameTest::ShipWeightsGraph
{
// Each entry of the included list becomes a string constant named after its id, for example
// kFinaleMood or kWeightReadyState; the graph and role arguments are dropped. The macro has to be
// defined before the include and is undefined right after it, so that another list can be expanded
// with a different definition.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/Ship_RoundTableWeights.literals.inc"
#undef GRAPH_LITERAL

// Every animation clip in the room lasts this long: 0.25 s is 15 frames at 1/60 s, far less than
// the 120 frames of the closing delay that the tests measure.
constexpr float kClipSeconds = 0.25f;

// The scene name of a table role ("weight3"); the shared ones are the other graphs' objects.
std::string N(const std::string& role)
{
    // These six roles take their scene names from the graph's literals. Any other role falls
    // through to the prefix below, so "weight3" becomes "Ship.table.weight3" while "face1" gives
    // kFace7.
    const std::pair<const char*, const char*> shared[] = {{"face1", kFace7},
                                                          {"animatedPart2", kFinaleObject1},
                                                          {"animatedPart6", kFinaleObject7},
                                                          {"visibleObject7", kFinaleObject6},
                                                          {"visibleObject9", kFinaleObject8},
                                                          {"ambientSoundObject", kAmbientSoundObject}};
    for (const auto& [r, name] : shared)
        if (role == r)
            return name;
    return "Ship.table." + role;
}
std::string ClipName(int k)
{
    return "weightsAnimationClip" + std::to_string(k);
}
std::string Checkpoint(int k)
{
    return "weightsCheckpoint" + std::to_string(k);
}
std::vector<int32_t> Ids(std::initializer_list<int> ks)
{
    // The ids keep the order of the arguments, and the tests compare the whole vector with the
    // slot's list, so an extra, repeated or reordered checkpoint fails the comparison.
    std::vector<int32_t> ids;
    for (int k : ks)
        ids.push_back(Game::GameProgress::CheckpointId(System::String::FromUtf8(Checkpoint(k))));
    return ids;
}

int32_t Handlers(System::Object* source, const char* event)
{
    // Reads the delegate stored behind the event by its field name. An event nobody subscribes to
    // holds a null delegate, which counts as 0; otherwise the length of the invocation list shows
    // a handler that was bound twice as 2.
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// A test calls BuildRoom first and Place second, because the graph looks for its objects by name
// when it binds. After that it acts through Drop, Solve or Raise and lets time pass with Frame or
// FramesUntil; nothing advances between those calls.
class ShipWeightsGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // The tests' frame counts rest on this step: 2 s are 120 frames. The level time is static
        // and would otherwise carry over from the test before, so it is set to zero here.
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        // Replaces the engine's level clock with s_LevelTime for as long as the optional holds a
        // value. TearDown empties it by hand, after the base class has finished, so the base's
        // teardown still reads the test's clock.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        // The order matters: the graph reference goes before the base teardown, and the native
        // clips are destroyed after it, since the Animation components built by Animated were
        // given those clips.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const std::string& role)
    {
        // Searches the scene anew at each call, so an object destroyed by a test is no longer
        // found. On() uses the result without a null check and therefore needs a role that exists.
        return TarvoEngine::GameObject::Find(Text(N(role).c_str()));
    }
    template <class T> qv::Ref<T> On(const std::string& role) { return Named(role)->GetComponent<T>(); }
    qv::Ref<TarvoEngine::GameObject> MakeRole(const std::string& role)
    {
        // Reuses the object when the role already has one, so that several helpers can add to it.
        // "weight3" gets its Animation first, then its probe and its inventory item, all on one
        // object; a second object of the same name would split them.
        qv::Ref<TarvoEngine::GameObject> go = Named(role);
        return go.IsNull() ? Make(N(role).c_str()) : go;
    }
    void Animated(const std::string& role, const std::vector<int>& clips)
    {
        qv::Ref<TarvoEngine::GameObject> go = MakeRole(role);
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        for (int k : clips)
        {
            // The native clip is kept in legacyClips because TearDown has to destroy it; the
            // Animation gets the managed wrapper, registered under the same name that Playing asks
            // for later.
            legacyClips.push_back(MakeLegacyClip(ClipName(k).c_str(), kClipSeconds));
            animation->AddClip(
                qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                Text(ClipName(k).c_str()));
        }
        // Frame steps the native component directly, so its pointer is collected here. An
        // Animation added without this helper would stand still in these tests.
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    void FaceWithView(const std::string& role, float x, bool locked)
    {
        qv::Ref<TarvoEngine::GameObject> go = MakeRole(role);
        qv::Ref<TarvoEngine::GameObject> view = Make((N(role) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        // Set after the parenting, so x is the world position wherever the face stands. BuildRoom
        // passes a different x for each face (startFace 0, mainFace 1, sideAFace 2 and so on),
        // which keeps the views apart.
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        qv::Ref<Game::Face> face = Add<Game::Face>(go);
        face->Locked = locked;
    }
    void Shown(const std::string& role, bool visible)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(MakeRole(role));
        // The field and the applied state are set together, so that the component starts out
        // consistent whichever of the two is read.
        v->visible = visible;
        v->SetVisible(visible);
    }
    qv::Ref<ProbeItem> Probe(const std::string& role, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(MakeRole(role));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("SHIP_HINT"));
        // Starts withdrawn, with a hint text present, so a true reading from Hintable later in a
        // test comes from a change made after the room was built.
        item->hintAvailable = false;
        return item;
    }
    // Every name on one object with what its role needs; receivers 1-4 start active (no graph
    // activates them). `withScales` false leaves the table without its script.
    void BuildRoom(bool withScales = true)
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
        // The music wakes with its mood, so it has the mood's source.
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        // The object is inactive while the manager is added and its track filled in; activating it
        // at the end of this block is what wakes the manager, with the list complete.
        musicObject->SetActive(false);
        music = Add<Game::MusicManager>(musicObject);
        qv::Ref<Game::MusicTrack> track = qv::New<Game::MusicTrack>();
        track->name = Text(kFinaleMood);
        track->clip = Clip("finaleMood.wav", 5.0f);
        // The mood is the only track, which is why the tests expect get_Current() to be 0 once it
        // plays.
        music->tracks->Add(track);
        musicObject->SetActive(true);
        FaceWithView("startFace", 0.0f, false);
        controller->startFace = On<Game::Face>("startFace");
        float x = 1.0f;
        for (const char* face : {"mainFace", "sideAFace", "sideBFace", "cutsceneFace"})
            FaceWithView(face, x++, false);
        // Faces 4, 5, 6 and 16 start open and the other fifteen locked. Faces 1, 2, 3, 18 and 19
        // are among the locked ones, so the test of Begin can see them open.
        for (int k = 1; k <= 19; ++k)
            FaceWithView("face" + std::to_string(k), x++, k != 4 && k != 5 && k != 6 && k != 16);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        cutscene = Add<Game::Cutscene>(MakeRole("cutsceneObject"));
        // The cutscene has no tracks, but it still starts and is stepped by Frame while it reports
        // that it is playing.
        cutscene->tracks = Game::CutsceneTrackArray::New(0);
        if (withScales)
            scales = Add<Game::Scales>(MakeRole("roundTable"));
        else
            MakeRole("roundTable");
        clips = Add<Game::RandomClipPlayer>(MakeRole("ambientSoundObject"));
        // Animated objects, with their clips.
        Animated("weight2", {8});
        Animated("weight3", {9});
        Animated("weight4", {10});
        Animated("weight5", {11});
        // The clip number is derived from the role: animatedItem1 to 4 get clips 2 to 5, and the
        // placedItem7 to 10 below get clips 20 to 23. No clip number is shared between two roles.
        for (int k = 1; k <= 4; ++k)
            Animated("animatedItem" + std::to_string(k), {k + 1});
        for (int k = 7; k <= 10; ++k)
            Animated("placedItem" + std::to_string(k), {k + 13});
        const std::pair<const char*, std::vector<int>> parts[] = {
            {"animatedPart1", {1}},      {"animatedPart2", {6}},          {"animatedPart3", {26}},
            {"animatedPart4", {12}},     {"animatedPart6", {14, 15, 16}}, {"animatedPart7", {7}},
            {"animatedPart8", {17, 25}}, {"animatedPart9", {18}},         {"animatedPart10", {19}},
            {"animatedPart11", {24}},    {"animatedPart12", {27}},        {"sideAPart", {28, 30, 31, 33}},
            {"sideBPart", {29, 32}}};
        for (const auto& [role, ks] : parts)
            Animated(role, ks);
        for (const char* role : {"animatedPart6", "visibleObject7", "visibleObject9"})
            Shown(role, true);
        for (const char* role : {"visibleObject8", "animatedPart12"})
            Shown(role, false);
        // The weights and items to place: puzzle items picked up, inventory items dropped.
        for (int k = 1; k <= 10; ++k)
        {
            // Ten things can be placed: weight1 to weight6 and item7 to item10. Each begins in
            // state 0, and its counterpart on the table, such as placedWeight3 or placedItem7,
            // begins hidden until a drop is accepted.
            const std::string role = (k <= 6 ? "weight" : "item") + std::to_string(k);
            Probe(role, 0);
            Add<Game::InventoryItem>(Named(role));
            Shown((k <= 6 ? "placedWeight" : "placedItem") + std::to_string(k), false);
        }
        // Shown from the start, so that the test which sends this weight to the strip can see it
        // disappear.
        Shown("weight6", true);
        for (int k = 1; k <= 16; ++k)
            Probe("puzzleItem" + std::to_string(k), 0);
        // These four begin in state 2, the active one, unlike the sixteen puzzle items above.
        for (int k = 1; k <= 4; ++k)
            Probe("animatedItem" + std::to_string(k), 2);
        for (int k = 1; k <= 10; ++k)
        {
            const std::string role = "receiver" + std::to_string(k);
            qv::Ref<Game::PuzzleItemReceiveInventory> receiving = Add<Game::PuzzleItemReceiveInventory>(MakeRole(role));
            // A receiver accepts the one item that carries its own number, so weight2 on receiver1
            // is a wrong drop. The items must exist by now, since On() looks them up.
            receiving->items->Add(On<Game::InventoryItem>((k <= 6 ? "weight" : "item") + std::to_string(k)));
            receiving->SetState(k <= 4 ? 2 : 0);
            receiving->hints->Add(Text("SHIP_HINT"));
            receiving->hintAvailable = false;
        }
        qv::Ref<TarvoEngine::GameObject> sliderObject = MakeRole("springSlider");
        Add<Game::TouchReceiver>(sliderObject);
        slider = Add<Game::SpringSliderPuzzleItem>(sliderObject);
        // With this axis and a length of 1, a local x of 0.5 puts the slider halfway along its
        // travel.
        slider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        slider->length = 1.0f;
        slider->hints->Add(Text("SHIP_HINT"));
        slider->hintAvailable = false;
    }
    void Place()
    {
        graph = Add<Game::Ship_RoundTableWeightsComponent>(Make("Ship.Weights.Graph"));
        // Start is called by hand so that the graph finds its objects and binds its handlers
        // before the test goes on, and so that logic is there for the End handler below.
        graph->Start();
        // Counts the Ends and notes which mood is current at that very moment; reading the music
        // after the wait would not show which of the two came first.
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Ship_RoundTableWeights::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Ship_RoundTableWeights::GraphEventArgs>)
            {
                ++ends;
                moodAtEnd = music->get_Current();
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        // The result is dropped on purpose. Building and binding may have left a save behind, and
        // the tests want their own Saved() calls to answer for their own steps.
        Saved();
        // Messages from building and binding are cleared, so Logged counts what the test itself
        // causes. Failed asserts are gathered separately by FailedAsserts and are not touched
        // here.
        LogLines().clear();
    }
    static float LevelTime() { return s_LevelTime; }
    void Frame()
    {
        // The clocks advance before anything is stepped, so the whole frame sees one time. Clips
        // come first, then cutscene, camera, slider and graph, with the delayed calls last. The
        // table's Scales and the saver are not stepped here; tests that need them call Update or
        // Tick themselves.
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        if (cutscene->IsPlaying())
            UpdateIfPlaying(cutscene);
        camera->Update();
        camera->LateUpdate();
        slider->Update();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        // The qualified name is needed, because inside the class the plain name finds this member
        // instead of the free function. The result is the number of frames run, which the delay
        // checks compare with 120; the default limit of 1200 frames is 20 s of game time.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Asks for the base type, so the same helper, and with it State and Hintable, serves probes,
    // receivers and the slider.
    qv::Ref<Game::PuzzleItem> Item(const std::string& role) { return On<Game::PuzzleItem>(role); }
    int32_t State(const std::string& role) { return Item(role)->get_State(); }
    bool Hintable(const std::string& role) { return Item(role)->get_HintAvailable(); }
    bool Visible(const std::string& role) { return On<Game::VisibilityController>(role)->get_IsVisible(); }
    bool Locked(const std::string& face) { return On<Game::Face>(face)->get_Locked(); }
    bool CameraOn(const std::string& face)
    {
        // Compares the target the camera was given, not where it stands, so this can be true in
        // the same call that starts the move.
        return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget();
    }
    bool Playing(const std::string& role, int clip)
    {
        return On<TarvoEngine::Animation>(role)->IsPlaying(Text(ClipName(clip).c_str()));
    }
    // Blocks are counted, not a flag: clips, delays and the slider's return can each hold one, and
    // input is free again only when all are given back.
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    bool Holds(const std::string& role) { return inventory->Items->Contains(On<Game::InventoryItem>(role)); }
    // Held in the strip (weights 3-5 in the ready state when `ready`), then dropped on a receiver.
    void Drop(const std::string& role, int receiver, bool ready = true)
    {
        // An item already in the strip is not added twice, but one that has left it is put back.
        // After a successful drop, a second Drop of the same item therefore finds it in the strip
        // again.
        qv::Ref<Game::InventoryItem> item = On<Game::InventoryItem>(role);
        if (!inventory->Items->Contains(item))
            inventory->Items->Add(item);
        // With ready left at true this state is written to any item, also to those that do not
        // need it; passing false leaves the item's state as it is.
        if (ready)
            item->State = Text(kWeightReadyState);
        On<Game::PuzzleItemReceiveInventory>("receiver" + std::to_string(receiver))
            ->DropItem(item, TarvoEngine::Vector2{0.5f, 0.5f});
    }
    void Settle()
    {
        // Twice the usual limit, 40 s of game time, because a closing sequence chains several
        // clips and delays.
        FramesUntil([&] { return Blocks() == 0; }, 2400);
    }
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        // Counts lines, not occurrences: a line that holds the text twice adds 1.
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Reads a field of the graph's logic by its exact name, so renaming that field breaks the test
    // when it runs and not when it compiles.
    template <class T> qv::Ref<T> Node(const char* name) { return FieldOf<qv::Ref<T>>(graph->logic.get(), name); }

    // Static because the replaced engine call is a plain function without an object to read from.
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    // The clock handed to the animations. As a plain member it starts from 0 for each test, since
    // the fixture is built anew.
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<Game::Scales> scales;
    qv::Ref<Game::RandomClipPlayer> clips;
    qv::Ref<Game::SpringSliderPuzzleItem> slider;
    qv::Ref<Game::Ship_RoundTableWeightsComponent> graph;
    int ends = 0;
    // Starts at a value that is no track, so 0 here can only mean that the mood was already
    // playing when End was raised.
    int32_t moodAtEnd = -1;
};

// The 37 are the ten receivers' drop events, the 26 solved events gathered in the list (6 weights,
// 4 items, 11 puzzle items, 4 animated items and the slider), and puzzleItem9 itself, whose own
// events are bound as well.
TEST_F(ShipWeightsGraphTest, DisableAndEnableLeaveEachHandlerOnceOnTheThirtySevenObjects)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    std::vector<std::string> solved;
    for (int k = 1; k <= 6; ++k)
        solved.push_back("weight" + std::to_string(k));
    for (int k = 7; k <= 10; ++k)
        solved.push_back("item" + std::to_string(k));
    for (int k : {2, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14})
        solved.push_back("puzzleItem" + std::to_string(k));
    for (int k = 1; k <= 4; ++k)
        solved.push_back("animatedItem" + std::to_string(k));
    solved.push_back("springSlider");
    for (int round = 0; round < 3; ++round)
    {
        // Round 0 looks at the fresh binding, round 1 at the disabled graph, round 2 at the graph
        // enabled again. For puzzleItem9 the relay stays throughout, so its Solved counts 2, 1, 2,
        // while Unsolved and LockedTouch count 1, 0, 1.
        const int32_t want = round == 1 ? 0 : 1;
        for (int k = 1; k <= 10; ++k)
        {
            auto* e = On<Game::InventoryDroppedOnReceiverEvent>("receiver" + std::to_string(k)).get();
            EXPECT_EQ(Handlers(e, "ItemDropped"), want) << k << " " << round;
            EXPECT_EQ(Handlers(e, "ItemDroppedInactive"), want) << k << " " << round;
        }
        for (const std::string& role : solved)
            EXPECT_EQ(Handlers(On<Game::PuzzleItemSolvedEvent>(role).get(), "OnSolved"), want) << role << round;
        // The item's own Solved also carries its solved event's relay.
        for (const char* event : {"Solved", "Unsolved", "LockedTouch"})
            EXPECT_EQ(Handlers(Item("puzzleItem9").get(), event), want + (event[0] == 'S' ? 1 : 0)) << event << round;
        if (round == 0)
            graph->set_enabled(false);
        else if (round == 1)
        {
            graph->set_enabled(true);
            // One Update runs before the handlers are counted again, so the enabled graph has had
            // its first frame.
            graph->Update();
        }
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipWeightsGraphTest, BeginTwiceUnlocksTheSixFacesWakesFiveItemsAndSavesItsCheckpointEachTime)
{
    BuildRoom();
    Place();
    for (int run = 0; run < 2; ++run)
    {
        graph->logic->Begin();
        for (const char* face : {"face1", "face2", "face3", "mainFace", "face18", "face19"})
            EXPECT_FALSE(Locked(face)) << face;
        for (const char* item : {"weight1", "puzzleItem8", "puzzleItem14", "puzzleItem15", "puzzleItem16"})
            EXPECT_EQ(State(item), 2) << item;
        EXPECT_TRUE(Saved()) << run;
        // Holds for the second run too: beginning again saves again but leaves a single entry in
        // the list.
        EXPECT_EQ(Checkpoints(), Ids({1}));
    }
    EXPECT_EQ(Blocks(), 0);
}

// A drop that changes nothing but the receiver's recorded item.
struct RefusedDrop
{
    const char* weight;
    int receiver;
    bool ready;
    const char* why;
};
// In the first row receiver1 is active but takes weight1. In the last, weight3 matches receiver3,
// which is active, so the lacking ready state is all that remains to refuse it.
constexpr RefusedDrop kRefusedDrops[] = {
    {"weight2", 1, false, "another weight's receiver"},
    {"weight1", 5, false, "an inactive receiver"},
    {"weight3", 3, false, "not yet in the ready state"},
};

TEST_F(ShipWeightsGraphTest, AWrongWeightAnInactiveReceiverOrAWeightNotReadyChangesNothing)
{
    BuildRoom();
    Place();
    for (const RefusedDrop& d : kRefusedDrops)
    {
        Drop(d.weight, d.receiver, d.ready);
        EXPECT_TRUE(Holds(d.weight)) << d.why;
        // The graph notes what was dropped on a receiver even when it refuses it; the checks below
        // show that nothing else follows from that note.
        EXPECT_EQ(FieldOf<qv::Ref<TarvoEngine::GameObject>>(graph->logic.get(),
                                                            ("droppedItem" + std::to_string(d.receiver)).c_str()),
                  Named(d.weight))
            << d.why;
        for (int k = 1; k <= 6; ++k)
            EXPECT_FALSE(Visible("placedWeight" + std::to_string(k))) << d.why;
        EXPECT_FALSE(Saved()) << d.why;
    }
    EXPECT_EQ(scales->leftWeight + scales->rightWeight, 0.0f);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipWeightsGraphTest, TheFirstWeightLoadsSideAThenComesBackToTheMainFaceAndSolvesItsReceiver)
{
    BuildRoom();
    Place();
    // Passed without the ready state, which this weight does not need.
    Drop("weight1", 1, false);
    EXPECT_FALSE(Holds("weight1"));
    EXPECT_TRUE(Visible("placedWeight1"));
    EXPECT_EQ(scales->leftWeight, 8.0f);
    EXPECT_TRUE(CameraOn("sideAFace"));
    FramesUntil([&] { return Playing("sideAPart", 28); });
    // Asserted again because the wait also ends when its frame limit runs out, and would then go
    // unnoticed.
    EXPECT_TRUE(Playing("sideAPart", 28));
    FramesUntil([&] { return Playing("animatedPart3", 26); });
    EXPECT_TRUE(CameraOn("mainFace"));
    // Clip 26 has only just started at this point, so the next puzzle item still rests and the
    // receiver is still unsolved; both change once the clip has ended.
    EXPECT_EQ(State("puzzleItem1"), 0) << "woken after the part's clip";
    EXPECT_FALSE(Item("receiver1")->get_IsSolved());
    FramesUntil([&] { return Item("receiver1")->get_IsSolved(); });
    EXPECT_EQ(State("puzzleItem1"), 2);
    EXPECT_EQ(State("puzzleItem6"), 2);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({3}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

// Which weights are placed, and what the table holds then and tilts to at rest.
struct Loads
{
    std::vector<int> weights;
    // The tilt is -0.3 per unit by which the left side is heavier: 36 against 0 gives -10.8, and
    // 36 against 36 gives 0. Weights 1, 3, 4 and 6 load the left, so 2 and 5 bring the whole 36 on
    // the right.
    float left, right, tilt;
};
class ShipWeightsLoadsTest : public ShipWeightsGraphTest, public ::testing::WithParamInterface<Loads>
{
};

TEST_P(ShipWeightsLoadsTest, TheWeightsLoadTheirSidesAndTheTableTiltsByTheDifference)
{
    const Loads& l = GetParam();
    BuildRoom();
    Place();
    // These two receivers start at 0 and are activated by hand here; in the graph it is solving
    // weight6 that wakes them.
    for (int k : {5, 6})
        Item("receiver" + std::to_string(k))->SetState(2);
    for (int k : l.weights)
        Drop("weight" + std::to_string(k), k);
    EXPECT_EQ(scales->leftWeight, l.left);
    EXPECT_EQ(scales->rightWeight, l.right);
    // Frame does not step the table, so it is updated directly. 6000 steps of 1/60 s are 100 s,
    // enough to come to rest within the 0.05 allowed below.
    for (int i = 0; i < 6000; ++i)
        scales->Update();
    EXPECT_NEAR(scales->get_Angle(), l.tilt, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Placed, ShipWeightsLoadsTest,
                         ::testing::Values(Loads{{1, 3, 4, 6}, 36.0f, 0.0f, -10.8f},
                                           Loads{{1, 2, 3, 4, 5, 6}, 36.0f, 36.0f, 0.0f}));

TEST_F(ShipWeightsGraphTest, TheFifthItemMakesWeightFourReadyWithAPlainSave)
{
    BuildRoom();
    Place();
    Item("puzzleItem5")->SetState(2);
    Item("puzzleItem5")->Solve();
    EXPECT_FALSE(Item("weight4")->get_IsSolved());
    EXPECT_EQ(System::Utf8OrEmpty(On<Game::InventoryItem>("weight4")->State), kWeightReadyState);
    EXPECT_TRUE(Hintable("receiver4"));
    EXPECT_TRUE(Saved());
    // The save carries no checkpoint, so the slot's list stays empty although something was
    // written.
    EXPECT_TRUE(Checkpoints().empty());
}

TEST_F(ShipWeightsGraphTest, WeightSixGoesToTheStripHiddenThenWakesTheLastReceiversAndLaterMakesWeightFiveReady)
{
    BuildRoom();
    Place();
    Item("weight6")->SetState(2);
    Item("weight6")->Solve();
    EXPECT_TRUE(Holds("weight6"));
    EXPECT_FALSE(Visible("weight6"));
    EXPECT_EQ(State("receiver5"), 2);
    EXPECT_EQ(State("receiver6"), 2);
    EXPECT_TRUE(Hintable("receiver5"));
    EXPECT_TRUE(Hintable("receiver6"));
    EXPECT_EQ(Blocks(), 1) << "the eleventh part's clip holds input";
    // The checkpoint marks the end of the chain: by then the clip has finished, weight5 is ready
    // and the input block has been returned.
    FramesUntil([&] { return Checkpoints() == Ids({16}); });
    EXPECT_EQ(System::Utf8OrEmpty(On<Game::InventoryItem>("weight5")->State), kWeightReadyState);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipWeightsGraphTest, TheNinthItemSolvedUnsolvedSolvedGatesTheSliderWithASaveEachTime)
{
    BuildRoom();
    Place();
    const bool want[] = {true, false, true};
    for (int i = 0; i < 3; ++i)
    {
        if (want[i])
            Item("puzzleItem9")->Solve();
        else
            Item("puzzleItem9")->Unsolve();
        EXPECT_EQ(slider->get_CanSlide(), want[i]) << i;
        EXPECT_TRUE(Saved()) << i;
    }
    // The gate is the slider's own, kept in its record.
    qv::Ref<Game::SavedState> record = slider->CaptureState();
    // The last round left the gate open, so the record holds true. Closing it before loading makes
    // sure that the value checked next comes from the record.
    slider->set_CanSlide(false);
    slider->LoadState(record, 0);
    EXPECT_TRUE(slider->get_CanSlide());
}

TEST_F(ShipWeightsGraphTest, TheNinthItemPlacedWithdrawsTheSlidersHintAndOffersItsReceiver)
{
    BuildRoom();
    Place();
    Item("item9")->SetState(2);
    Item("item9")->Solve();
    EXPECT_TRUE(graph->get_item9Solved());
    EXPECT_FALSE(Hintable("springSlider"));
    EXPECT_TRUE(Hintable("receiver9"));
    EXPECT_TRUE(Saved());
}

TEST_F(ShipWeightsGraphTest, TheSeventhItemIsRecordedOnTheInactiveReceiverAndPlacedOnceItIsActive)
{
    BuildRoom();
    Place();
    Drop("item7", 7, false);
    EXPECT_TRUE(Holds("item7"));
    EXPECT_EQ(graph->logic->Value_droppedItem7(), Named("item7"));
    EXPECT_FALSE(Saved());
    Item("puzzleItem6")->SetState(2);
    Item("puzzleItem6")->Solve();
    EXPECT_EQ(State("receiver7"), 2);
    // Clears the save answer left by solving puzzleItem6, so that the later check speaks for the
    // drop alone.
    Saved();
    Drop("item7", 7, false);
    EXPECT_FALSE(Holds("item7"));
    EXPECT_TRUE(Visible("placedItem7"));
    EXPECT_TRUE(Item("receiver7")->get_IsSolved());
    // Once solved, the receiver goes back to the inactive state, which is why the repeated drop at
    // the end is only recorded.
    EXPECT_EQ(State("receiver7"), 0);
    EXPECT_EQ(State("puzzleItem10"), 2);
    EXPECT_TRUE(Saved());
    EXPECT_TRUE(Checkpoints().empty()) << "a plain save";
    // Dropped again on the resting receiver: only recorded.
    Drop("item7", 7, false);
    // Drop itself returned the item to the strip, and the resting receiver did not take it out
    // again.
    EXPECT_TRUE(Holds("item7"));
    EXPECT_FALSE(Saved());
}

// The last two weights in either order: the first returns to the main face with its checkpoint, the
// second runs the closing sequence to "End" and the mood.
class ShipLastWeightsTest : public ShipWeightsGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ShipLastWeightsTest, TheSecondOfTheLastTwoWeightsRunsTheClosingSequenceToEndThenTheMood)
{
    const bool sixFirst = GetParam();
    const int first = sixFirst ? 6 : 5, second = sixFirst ? 5 : 6;
    BuildRoom();
    FailedAsserts asserts;
    Place();
    for (int k : {5, 6})
        Item("receiver" + std::to_string(k))->SetState(2);
    Drop("weight" + std::to_string(first), first);
    FramesUntil([&] { return !Checkpoints().empty(); });
    // The checkpoint tells which weight came first: 18 for weight6, 17 for weight5.
    EXPECT_EQ(Checkpoints(), Ids({sixFirst ? 18 : 17}));
    EXPECT_TRUE(CameraOn("mainFace"));
    EXPECT_TRUE(sixFirst ? graph->get_weight6Placed() : graph->get_weight5Placed());
    EXPECT_FALSE(sixFirst ? graph->get_weight5Placed() : graph->get_weight6Placed());
    EXPECT_TRUE(Item("receiver" + std::to_string(first))->get_IsSolved());
    Settle();
    const int32_t start = Blocks();

    slider->set_CanSlide(true);
    // Moves the slider halfway along its travel, so there is a way back and the return can be
    // observed.
    slider->get_transform()->set_localPosition(TarvoEngine::Vector3{0.5f, 0.0f, 0.0f});
    Drop("weight" + std::to_string(second), second);
    FramesUntil([&] { return cutscene->IsPlaying() || controller->get_IsCutscenePending(); });
    EXPECT_TRUE(Item("receiver" + std::to_string(second))->get_IsSolved());
    EXPECT_TRUE(slider->get_ReturningToStart()) << "sent home in the cutscene's call";
    EXPECT_GE(Blocks(), start + 1);
    // The count starts when the cutscene is pending or playing and ends when clip 6 starts: 2 s at
    // 60 frames a second make 120, with 2 frames of tolerance.
    const int held = FramesUntil([&] { return Playing("animatedPart2", 6); });
    EXPECT_NEAR(held, 120, 2) << "2 s held";
    EXPECT_EQ(Checkpoints(), Ids({sixFirst ? 18 : 17})) << "the second weight saves no checkpoint";
    asserts.clear();
    // Cleared here so that the count of one warning covers only the part from the clip to the end
    // of the sequence.
    LogLines().clear();
    FramesUntil([&] { return ends > 0; }, 2400);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(Visible("animatedPart6"));
    EXPECT_TRUE(Visible("visibleObject8"));
    EXPECT_EQ(clips->get_ClipGroup(), 2) << "group 3 clamped";
    EXPECT_EQ(Logged("clip group 3"), 1u) << "one warning";
    // Together with ends being 1, this shows that the handler ran while the mood had not started;
    // the next check shows that it starts afterwards.
    EXPECT_NE(moodAtEnd, 0) << "End comes before the mood";
    EXPECT_EQ(music->get_Current(), 0);
    Settle();
    EXPECT_EQ(Blocks(), start);
}

// Bool() yields false and true: weight5 first in one run, weight6 first in the other.
INSTANTIATE_TEST_SUITE_P(Order, ShipLastWeightsTest, ::testing::Bool());

TEST_F(ShipWeightsGraphTest, TheClosingSequenceRunAgainRestartsItsDelayWithOneBlock)
{
    BuildRoom();
    Place();
    // With weight5 marked as placed, the end of clip 33 on side A counts as the second of the last
    // two weights. Raising Finished by hand thus enters the closing sequence without any drop.
    graph->set_weight5Placed(true);
    qv::Ref<Game::PlayAnimationNode> side = Node<Game::PlayAnimationNode>("playAnimation33");
    Raise(side.get(), "Finished", qv::New<System::EventArgs>());
    // 30 frames are 0.5 s, so the sequence is entered again while its 2 s delay is still running.
    for (int i = 0; i < 30; ++i)
        Frame();
    const int32_t during = Blocks();
    Raise(side.get(), "Finished", qv::New<System::EventArgs>());
    // The slider, home already, gives its return's block back at its next step.
    Frame();
    EXPECT_EQ(Blocks(), during) << "the restarted delay keeps its one block";
    const int held = FramesUntil([&] { return Playing("animatedPart2", 6); });
    // The restart begins a new 120 frames, of which one was already run above, leaving 119. Had
    // the first delay simply gone on, clip 6 would start about 30 frames sooner.
    EXPECT_NEAR(held, 119, 2) << "counted from the restart";
    Settle();
    // Input can be free before the sequence is over, so the test waits for End separately and then
    // settles once more before counting the blocks.
    FramesUntil([&] { return ends > 0; }, 2400);
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipWeightsGraphTest, FourClipsEndingInOneFrameAndTheNextAllReachTheSlotFile)
{
    BuildRoom();
    Place();
    for (int k = 1; k <= 2; ++k)
        Item("animatedItem" + std::to_string(k))->Solve();
    // One frame between the pairs: items 1 and 2 have their clips end together, items 3 and 4 one
    // frame later.
    Frame();
    for (int k = 3; k <= 4; ++k)
        Item("animatedItem" + std::to_string(k))->Solve();
    EXPECT_EQ(Blocks(), 0) << "the four clips hold no input";
    // The first pair's save starts writing; the second pair's arrives a frame later.
    FramesUntil([&] { return saver->IsSaveRequested(); });
    // Frame never ticks the saver, so the request stays pending until this call, which lets the
    // test choose when the write begins.
    saver->Tick();
    Item("puzzleItem16")->SetState(2);
    FramesUntil([&] { return saver->IsSaveRequested(); });
    // Each pass lets the running write finish before ticking again, so that a request held back by
    // it gets its turn. Ten passes bound the loop: a request that never clears fails the check
    // below instead of hanging the test.
    for (int i = 0; i < 10 && saver->IsSaveRequested(); ++i)
    {
        saver->WaitForWriter();
        saver->Tick();
    }
    saver->WaitForWriter();
    EXPECT_FALSE(saver->IsSaveRequested()) << "the request that met a running write was written after it";
}

// The table's script missing, or the table not found: no load; the camera still moves in the first
// case, while the second ends each placement before its focus step with one null reference.
TEST_F(ShipWeightsGraphTest, WithoutTheTablesScriptThePlacementWarnsLoadsNothingAndTheCameraMoves)
{
    // The table object exists but has no Scales, so the fixture's scales reference stays null and
    // must not be used in this test.
    BuildRoom(false);
    FailedAsserts asserts;
    Place();
    Drop("weight1", 1, false);
    EXPECT_EQ(Logged("has no Scales"), 1u);
    EXPECT_TRUE(CameraOn("sideAFace"));
    FramesUntil([&] { return Item("receiver1")->get_IsSolved(); });
    EXPECT_EQ(Checkpoints(), Ids({3}));
}

TEST_F(ShipWeightsGraphTest, ATableNotFoundIsReportedAtBindingAndEachPlacementStopsAtItsLoad)
{
    BuildRoom();
    // Destroyed between building and placing, so that the graph's search by name fails while it
    // binds.
    TarvoEngine::Object::DestroyImmediate(Named("roundTable"));
    // Has to exist before Place, since the report is made during binding.
    FailedAsserts asserts;
    Place();
    const std::string missing = "Ship_RoundTableWeights finds no object named " + N("roundTable") + " (roundTable1)";
    size_t reported = 0;
    for (size_t i = 0; i < asserts.size(); ++i)
        reported += asserts[i] == missing ? 1 : 0;
    // Compares complete messages, so a report that names another reference or object is not
    // counted.
    EXPECT_EQ(reported, 1u) << "one report for the six references";
    for (int k : {1, 2})
        Drop("weight" + std::to_string(k), k, false);
    // One for each of the two drops. The exception ends up in the log and does not leave DropItem,
    // so the test can go on and make the second drop.
    EXPECT_EQ(Logged("NullReferenceException"), 2u);
    EXPECT_FALSE(CameraOn("sideAFace"));
    EXPECT_FALSE(CameraOn("sideBFace"));
    EXPECT_TRUE(Visible("placedWeight1")) << "the match itself ran";
    // Each placement stopped before its focus step, so no input block was left behind.
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::ShipWeightsGraph
