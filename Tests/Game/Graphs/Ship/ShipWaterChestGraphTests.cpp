// The water-puzzle chest on a room holding its 35 names at 1/60 s frames: the binding (disable and
// enable keep each of the 25 handlers once on its 14 objects), every flow by the event that starts
// it ("Begin", the side faces' first looks, the pulse and the sequence's end, the three stages by
// their flags and a solve that comes before a stage's clip ends, the revealed item and sequence A,
// the drops, the rotating item and sequence B, the eyepiece and its face, the compartment, the
// pickup and its cutscene up to "End" and the mood), each giving the input-block count back, and
// the faults the chest meets: an empty sequence, a rotating item without its sources, a cutscene
// object without its cutscene.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/SnapshotImpostors.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/Ship_ChestWaterPuzzle.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemAutoRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Ship/WaterPuzzleMechanism.h"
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

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::ShipWaterChestGraph
{
// Each entry of the included list becomes a constant named k plus its id and holding its text; the
// graph and role arguments are dropped. The scene objects built below and the lookups in the tests
// use the same constants, so the names cannot drift apart within this file.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/Ship_ChestWaterPuzzle.literals.inc"
#undef GRAPH_LITERAL

using Game::WaterElement;
using Game::WaterElementGroup;
using Game::WaterPuzzleMechanism;

// This item is put in the inventory but not in the receiver's own list, which is what makes a drop
// of it the wrong one.
constexpr const char* kWrongItem = "Ship.WaterChest.WrongItem";
// At 1/60 s a frame this is 15 frames, long enough for a test to catch a clip while it plays and
// short enough to wait for its end.
constexpr float kClipSeconds = 0.25f;

// Reads the event's backing delegate by field name and counts its invocation list. An event nobody
// has subscribed to is a null delegate and not an empty list, so null counts as 0.
int32_t Handlers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// The fixture builds the room by hand (BuildRoom), then adds and starts the graph in it (Place),
// and from there time moves only when a test calls Frame, directly or through FramesUntil and
// Settle. BuildRoom must come first, because Place subscribes a handler that reads the music
// manager and the distance switch.
class ShipWaterChestGraphTest : public SaveSceneFixture
{
  public:
    // Picks the one piece of scene data that BuildRoom leaves out; all the rest of the room stays
    // the same, so a difference in behaviour comes from that piece.
    enum class Spoil
    {
        None,
        EmptySequenceB,      // sequence B without steps
        RotatingWithoutClip, // the rotating item with one clip (one source)
        CutsceneWithout,     // the pickup cutscene's object without its cutscene
    };

  protected:
    void SetUp() override
    {
        // The base set-up runs first and the frame step is written after it, so the 1/60 s holds
        // for the test. The level time is static and would otherwise carry over from the previous
        // test.
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        // The references to the graph and its saver are dropped before the base tears the scene
        // down. The replaced level-time call stays in place until that is done, and the clips made
        // natively in Animated are destroyed last, by hand.
        graph = nullptr;
        saverOnHost = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // There is no null check here: the name must belong to an object that exists. The component
    // itself may be missing, and then the result is null, which Hintable relies on.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Gives the object an animation with one short clip per name. The native clip goes into
    // legacyClips so that TearDown can destroy it, and the clip is registered under the same text
    // the tests later pass to Playing.
    void Animated(const qv::Ref<TarvoEngine::GameObject>& go, std::initializer_list<const char*> clips)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        for (const char* clip : clips)
        {
            legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
            animation->AddClip(
                qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())), Text(clip));
        }
        // The native component is kept as well, because Frame advances the animations itself; one
        // missing from this list would start its clip and never reach the end.
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    // Builds a face with a child object as its view. The world position is set after the
    // parenting, so x is the view's final place, and a different x for each face keeps the camera
    // targets apart.
    void FaceWithView(const char* name, float x, bool locked)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        // The view's camera is switched off; it serves as a target for the main camera and does
        // not draw by itself.
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        qv::Ref<Game::Face> face = Add<Game::Face>(go);
        face->Locked = locked;
        face->Hints->Add(Text("SHIP_FACE_HINT"));
    }
    void Shown(const qv::Ref<TarvoEngine::GameObject>& go, bool visible)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
        v->visible = visible;
        v->SetVisible(visible);
    }
    // Every item gets one hint but starts with the hint not available, so a later true from
    // Hintable shows that something has offered it. The state is set before the graph exists, so
    // the graph does not hear this change.
    template <class T = ProbeItem> qv::Ref<T> Item(const char* name, int32_t state)
    {
        qv::Ref<T> item = Add<T>(Make(name));
        item->SetState(state);
        item->hints->Add(Text("SHIP_HINT"));
        item->hintAvailable = false;
        return item;
    }
    // Makes a group of water elements, all in state 2, and also lists them in the fixture's
    // elements, since Frame updates only what is in that list.
    qv::Ref<WaterElementGroup> Group(const char* name, int count)
    {
        qv::Ref<WaterElementGroup> g = Add<WaterElementGroup>(Make(name));
        for (int i = 0; i < count; ++i)
        {
            qv::Ref<WaterElement> e =
                Add<WaterElement>(Make((std::string(name) + ".element" + std::to_string(i)).c_str()));
            e->SetState(2);
            g->elements->Add(e);
            elements.push_back(e);
        }
        return g;
    }
    // Builds the objects in a state opposite to what the graph should bring about: faces to be
    // opened are locked, things to be hidden are visible, components to be enabled are off. Each
    // expectation in the tests can then fail if the graph does nothing.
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
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        // The object is inactive while the tracks are filled in and is activated only afterwards,
        // so the manager comes up with both in place. Their order counts: the default is index 0
        // and the chest's mood is index 1, the value the pickup test expects at the end.
        musicObject->SetActive(false);
        music = Add<Game::MusicManager>(musicObject);
        for (const char* name : {"Default", kWaterChestMood})
        {
            qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            music->tracks->Add(track);
        }
        musicObject->SetActive(true);
        FaceWithView("Ship Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Ship Start Face");
        // The start face has its view at x 0; the six locked faces that follow take 1 to 6 and the
        // three unlocked ones 7 to 9.
        float x = 1.0f;
        for (const char* face :
             {kWaterMainFace, kWaterMechanismFace, kWaterSideFace1, kWaterSideFace2, kGogglesFace, kWaterStage3Face})
            FaceWithView(face, x++, true);
        for (const char* face : {kFinalFace, kWaterMatchFace, kReturnFace})
            FaceWithView(face, x++, false);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        // In the spoiled room the object is still made under its name but carries no cutscene, and
        // the cutscene member stays null, which Frame has to check.
        if (spoil == Spoil::CutsceneWithout)
            Make(kWaterPickupCutscene);
        else
        {
            cutscene = Add<Game::Cutscene>(Make(kWaterPickupCutscene));
            // A cutscene with an empty track array is enough here: the tests look at what happens
            // around it, not at what it shows.
            cutscene->tracks = Game::CutsceneTrackArray::New(0);
        }
        // The mechanism: two own elements, a first pair of groups and the two pairs it is set to.
        mechanism = Item<WaterPuzzleMechanism>(kWaterMechanism, 0);
        for (int i = 0; i < 2; ++i)
        {
            qv::Ref<WaterElement> e = Add<WaterElement>(Make(("Ship.WaterChest.Own" + std::to_string(i)).c_str()));
            // The mechanism's own elements are also added to the fixture's list, so Frame moves
            // them; the sequences below are made of these two.
            mechanism->elements->Add(e);
            elements.push_back(e);
        }
        // Its hints: the first list, then a set for each sequence.
        for (int i = 0; i < 2; ++i)
        {
            // Two sets, index 0 for sequence A and index 1 for sequence B; the tests read the
            // index back after each sequence has started.
            qv::Ref<Game::PuzzleItem::HintSet> set = qv::New<Game::PuzzleItem::HintSet>();
            set->hints->Add(Text("SHIP_WATER_HINT"));
            mechanism->hintSets->Add(set);
        }
        // The first target group has two elements while the later groups have one, so the loops
        // over the target group are tried with more than a single element.
        mechanism->sourceGroup = Group("Ship.WaterChest.FirstSource", 1);
        mechanism->targetGroup = Group("Ship.WaterChest.FirstTarget", 2);
        Group(kWaterSourceGroupA, 1);
        Group(kWaterTargetGroupA, 1);
        Group(kWaterSourceGroupB, 1);
        Group(kWaterTargetGroupB, 1);
        for (int i = 0; i < 2; ++i)
            mechanism->sequenceA->Add(mechanism->elements->get_Item(i));
        if (spoil != Spoil::EmptySequenceB)
            mechanism->sequenceB->Add(mechanism->elements->get_Item(1));
        Item(kWaterStage1Item, 0);
        // The compartment is a puzzle item and an animated object at once, so its item is made
        // first and the animation is added to the same object.
        Animated(Item(kWaterCompartment, 0)->get_gameObject(), {kWaterCompartmentClip});
        Animated(Make(kWaterStageAnimator), {kWaterStage1Clip, kWaterStage2Clip});
        Item<Game::InventoryItemPickup>(kWaterPickup, 0);
        Animated(Make(kWaterStage3Animator), {kWaterStage3Clip});
        Animated(Make(kWaterSequencePart), {kWaterSequencePartClip});
        // The three sounds play their targets' own clips.
        for (const char* name : {kWaterStageAnimator, kWaterStage3Animator, kWaterPickup})
            Add<TarvoEngine::AudioSource>(Named(name))->set_clip(Clip((std::string(name) + ".wav").c_str(), 0.5f));
        qv::Ref<Game::InventoryItem> piece = Add<Game::InventoryItem>(Make(kChestPiece13));
        // The piece is both in the inventory and in the receiver's list, the wrong item only in
        // the inventory. The receiver starts in state 0, and the drop test uses that for its
        // inactive case before setting state 2.
        inventory->Items->Add(piece);
        inventory->Items->Add(Add<Game::InventoryItem>(Make(kWrongItem)));
        receiver = Item<Game::PuzzleItemReceiveInventory>(kLinkedHintObject3, 0);
        receiver->items->Add(piece);
        // Starts as available, unlike the other items, because the right drop is expected to take
        // this hint away.
        receiver->hintAvailable = true;
        qv::Ref<ProbeItem> revealed = Item(kWaterRevealedItem, 0);
        Shown(revealed->get_gameObject(), false);
        rotating = Item<Game::PuzzleItemAutoRotateBetweenPoints>(kWaterRotatingItem, 0);
        // Both running clips must be assigned before Start is called by hand below; the spoiled
        // room leaves the second one empty at that moment.
        rotating->runningClipA = Clip("runningA.wav", 2.0f);
        if (spoil != Spoil::RotatingWithoutClip)
            rotating->runningClipB = Clip("runningB.wav", 2.0f);
        rotating->Start();

        // The eyepiece on the controller's object, as the frame has it.
        goggles = Add<Game::Goggles>(Named(kShipGoggles));
        for (const char* name : {kWaterHiddenOnPickup, kChestPiece8, kChestPiece8Swap})
            Shown(Make(name), true);
        Shown(Make(kWaterShownOnPickup), false);
        Item(kWaterHintAfterCutscene, 0);
        clips = Add<Game::RandomClipPlayer>(Make(kAmbientSoundObject));
        distance = Add<Game::DistanceImpostor>(Make(kWaterDistanceSwitch));
        // Off at first, so that finding it enabled when "End" arrives proves the graph switched it
        // on before that.
        distance->set_enabled(false);
        // The side faces and the eyepiece face offer their hints until the graph takes them.
        for (const char* face : {kWaterSideFace1, kWaterSideFace2, kGogglesFace})
            On<Game::Face>(face)->HintAvailable = true;
    }
    // Adds the graph and its saver to one object and starts the graph by hand. The End handler
    // records the mood and the distance switch at the moment End fires, since looking at them
    // afterwards could not tell which came first.
    void Place()
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Ship.WaterChest.Graph");
        graph = Add<Game::Ship_ChestWaterPuzzleComponent>(host);
        saverOnHost = Add<Game::GraphStateSaver>(host);
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Ship_ChestWaterPuzzle::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Ship_ChestWaterPuzzle::GraphEventArgs>)
            {
                ++ends;
                moodAtEnd = music->get_Current();
                distanceAtEnd = distance->get_enabled();
            }));
        // Runs the calls that starting has queued, then drops any save and log lines the set-up
        // produced. Saved also clears what it reports, so calling it without using the result
        // makes the next check cover only what follows.
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    static float LevelTime() { return s_LevelTime; }
    // Plays one frame by hand. All clocks advance first, so everything updated in the frame sees
    // the same time; then come animations, cutscene, camera, water elements, mechanism, graph and
    // last the delayed calls. The mechanism runs after its elements and the graph after the
    // mechanism, so a change among the elements can reach the graph in the same frame.
    void Frame()
    {
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        if (!cutscene.IsNull())
            UpdateIfPlaying(cutscene);
        camera->Update();
        camera->LateUpdate();
        for (const qv::Ref<WaterElement>& e : elements)
            e->Update();
        mechanism->Update();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // Steps frames until the condition holds, at most 1200 by default, which is 20 seconds of game
    // time. The result is the number of frames, and the rotating item's test uses it to measure
    // delays. The condition should be checked again afterwards where running into the limit must
    // not pass unnoticed.
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // 120 frames are two seconds, used mostly to show that nothing more happens.
    void Settle(int frames = 120)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }
    // Raises the face's event directly, without moving the camera there or asking whether the face
    // is locked, so only the handlers on that event run.
    void Focus(const char* face, const char* event = "Focused")
    {
        Raise(On<Game::Face>(face).get(), event, qv::New<System::EventArgs>());
    }
    void Solve(const char* name) { On<Game::PuzzleItem>(name)->Solve(); }
    // Takes the item out of its solved state first, so that the Solve after it is a real change
    // once more and its event is raised again.
    void Resolve(const char* name)
    {
        On<Game::PuzzleItem>(name)->Unsolve();
        On<Game::PuzzleItem>(name)->Solve();
    }
    int32_t State(const char* name) { return On<Game::PuzzleItem>(name)->get_State(); }
    bool Hintable(const char* name)
    {
        // The name may belong to a face or to a puzzle item. The face is tried first, and only
        // when there is none is the item asked, so an object needs at least one of the two.
        qv::Ref<Game::Face> face = On<Game::Face>(name);
        return face.IsNull() ? On<Game::PuzzleItem>(name)->get_HintAvailable() : face->HintAvailable;
    }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    // Compares the target the camera has been given and not where it stands, so it is true as soon
    // as the move is ordered.
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    void Drop(const char* item) { receiver->DropItem(On<Game::InventoryItem>(item), TarvoEngine::Vector2{0.5f, 0.5f}); }
    qv::Ref<WaterElementGroup> GroupOf(const char* name) { return On<WaterElementGroup>(name); }
    // Plays the puzzle as a player would: touches each element of the current target group, then
    // lets frames run until the mechanism counts itself as solved. The group is read at the time
    // of the call, so it follows whichever pair is set.
    void FinishTargets()
    {
        qv::Ref<WaterElementGroup> target = mechanism->targetGroup;
        for (int32_t i = 0; i < target->elements->get_Count(); ++i)
            target->elements->get_Item(i)->OnTouchAdded(nullptr);
        FramesUntil([&] { return mechanism->get_IsSolved(); }, 120);
    }
    // "Begin", then the first stage through the mechanism's own solve.
    void PlayToStage1()
    {
        graph->logic->Begin();
        FinishTargets();
        // Both conditions are needed: the block count can be 0 before the stage has begun, and the
        // flag alone does not say that input has been given back.
        FramesUntil([&] { return graph->get_stage1Done() && Blocks() == 0; });
        Saved();
    }
    // On through the compartment, the match and sequence A, to the second stage.
    void PlayToStage2()
    {
        PlayToStage1();
        Solve(kWaterStage1Item);
        FramesUntil([&] { return State(kLinkedHintObject3) == 2; });
        Drop(kChestPiece13);
        FramesUntil([&] { return Blocks() == 0; });
        Solve(kWaterRevealedItem);
        FramesUntil([&] { return Blocks() == 0; });
        FinishTargets();
        FramesUntil([&] { return graph->get_stage2Done() && Blocks() == 0; });
        Saved();
    }

    // Static because the replacement for the engine call is a plain function without access to the
    // fixture.
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    std::vector<qv::Ref<WaterElement>> elements;
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<WaterPuzzleMechanism> mechanism;
    qv::Ref<Game::PuzzleItemReceiveInventory> receiver;
    qv::Ref<Game::PuzzleItemAutoRotateBetweenPoints> rotating;
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::RandomClipPlayer> clips;
    qv::Ref<Game::DistanceImpostor> distance;
    qv::Ref<Game::Ship_ChestWaterPuzzleComponent> graph;
    qv::Ref<Game::GraphStateSaver> saverOnHost;
    int ends = 0;
    // A negative start value cannot be mistaken for a track index, so a missing End would show in
    // the comparison.
    int32_t moodAtEnd = -2;
    bool distanceAtEnd = false;
};

// The 25 scene subscriptions: each object's component and events, in binding order.
struct Hook
{
    const char* name;
    // The kind selects the component and the events to count in the test below. An object that
    // carries two kinds has two rows.
    int kind; // 0 solved event, 1 face, 2 receiver, 3 pickup, 4 eyepiece on, 5 eyepiece off, 6 mechanism
};
// The rows add up to the 25: four on the pickup, five solved events, two on the receiver, two on
// each of four faces, one each for the eyepiece going on and off, and four on the mechanism.
constexpr Hook kHooks[] = {{kWaterPickup, 3},        {kWaterMechanism, 0},  {kLinkedHintObject3, 2},
                           {kWaterRevealedItem, 0},  {kWaterStage1Item, 0}, {kWaterRotatingItem, 0},
                           {kWaterMechanismFace, 1}, {kGogglesFace, 1},     {kShipGoggles, 4},
                           {kShipGoggles, 5},        {kWaterMechanism, 6},  {kWaterSideFace1, 1},
                           {kWaterSideFace2, 1},     {kWaterCompartment, 0}};

TEST_F(ShipWaterChestGraphTest, DisableAndEnableLeaveEachOfTheTwentyFiveHandlersOnce)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    for (int round = 0; round < 3; ++round)
    {
        // Round 0 counts after the start, round 1 after the disable and round 2 after the enable.
        // A handler left behind shows as 1 in round 1, and one bound twice shows as 2 in round 2.
        const int32_t want = round == 1 ? 0 : 1;
        for (const Hook& h : kHooks)
        {
            std::vector<std::pair<System::Object*, const char*>> events;
            switch (h.kind)
            {
            case 0:
                events = {{On<Game::PuzzleItemSolvedEvent>(h.name).get(), "OnSolved"}};
                break;
            case 1:
                events = {{On<Game::Face>(h.name).get(), "Focused"}, {On<Game::Face>(h.name).get(), "Unfocused"}};
                break;
            case 2:
            {
                auto* e = On<Game::InventoryDroppedOnReceiverEvent>(h.name).get();
                events = {{e, "ItemDropped"}, {e, "ItemDroppedInactive"}};
                break;
            }
            case 3:
            {
                auto* p = On<Game::InventoryItemPickup>(h.name).get();
                events = {{p, "PickedUp"}, {p, "Solved"}, {p, "Unsolved"}, {p, "LockedTouch"}};
                break;
            }
            case 4:
                events = {{goggles.get(), "TurnedOn"}};
                break;
            case 5:
                events = {{goggles.get(), "TurnedOff"}};
                break;
            default:
                events = {{mechanism.get(), "SequenceFinished"},
                          {mechanism.get(), "Solved"},
                          {mechanism.get(), "Unsolved"},
                          {mechanism.get(), "LockedTouch"}};
            }
            for (const auto& [source, event] : events)
            {
                // A missing component would otherwise be read through a null pointer in Handlers;
                // the assert stops the test and names the object.
                ASSERT_NE(source, nullptr) << h.name;
                // The mechanism's solved event component hears its Solved too.
                const int32_t own = h.kind == 6 && std::string(event) == "Solved" ? 1 : 0;
                // For the mechanism's Solved the expected counts are 2, 1 and 2 over the three
                // rounds, because the extra listener is not the graph's and stays while the graph
                // is disabled.
                EXPECT_EQ(Handlers(source, event), want + own) << h.name << " " << event << " round " << round;
            }
        }
        if (round == 0)
            graph->set_enabled(false);
        else if (round == 1)
        {
            graph->set_enabled(true);
            // One update runs before the last count, so the expectation applies once the graph has
            // gone through a frame after being enabled.
            graph->Update();
        }
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipWaterChestGraphTest, BeginTwiceOpensTheChestEachTime)
{
    BuildRoom();
    Place();
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
        {
            // Everything the first Begin changed is put back, so the checks of the second round
            // can only be met by the second Begin.
            for (const char* face : {kWaterMainFace, kWaterMechanismFace, kWaterSideFace1})
                On<Game::Face>(face)->Locked = true;
            On<Game::Face>(kFinalFace)->Locked = false;
            mechanism->SetState(0);
        }
        graph->logic->Begin();
        for (const char* face : {kWaterMainFace, kWaterMechanismFace, kWaterSideFace1})
            EXPECT_FALSE(Locked(face)) << face << round;
        EXPECT_TRUE(Locked(kFinalFace)) << round;
        EXPECT_EQ(State(kWaterMechanism), 2) << round;
        EXPECT_TRUE(CameraOn(kWaterMainFace)) << round;
        EXPECT_TRUE(Saved()) << round;
        FramesUntil([&] { return Blocks() == 0; });
        EXPECT_EQ(Blocks(), 0);
    }
    // Both rounds saved, yet the checkpoint is listed once: reaching it again adds no second
    // entry.
    EXPECT_EQ(Checkpoints(), Ids({kWaterChestCheckpoint1}));
}

TEST_F(ShipWaterChestGraphTest, EachSideFacesFirstLookHandsItsHintOnAndSavesOnce)
{
    const struct
    {
        const char* face;
        const char* offered;
        // A pointer to the getter lets one loop check a different flag for each face.
        bool (Game::Ship_ChestWaterPuzzleComponent::*flag)();
    } cases[] = {{kWaterSideFace1, kWaterMechanism, &Game::Ship_ChestWaterPuzzleComponent::get_firstSideFaceVisited},
                 {kWaterSideFace2, kWaterStage1Item, &Game::Ship_ChestWaterPuzzleComponent::get_secondSideFaceVisited}};
    BuildRoom();
    Place();
    for (const auto& c : cases)
    {
        Focus(c.face);
        EXPECT_TRUE((graph.get()->*c.flag)()) << c.face;
        EXPECT_FALSE(Hintable(c.face)) << c.face;
        EXPECT_TRUE(Hintable(c.offered)) << c.face;
        EXPECT_TRUE(Saved()) << c.face;
        // Both hints are set back to how they were before the first look. If the second look
        // handed over again, the face would lose its hint and the item would gain one.
        On<Game::PuzzleItem>(c.offered)->hintAvailable = false;
        On<Game::Face>(c.face)->HintAvailable = true;
        Focus(c.face);
        Focus(c.face, "Unfocused");
        EXPECT_TRUE(Hintable(c.face)) << "the second look changes nothing: " << c.face;
        EXPECT_FALSE(Hintable(c.offered)) << c.face;
        EXPECT_FALSE(Saved()) << c.face;
    }
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipWaterChestGraphTest, TheMechanismFacePulsesTheTargetsAndASequencesEndAlsoUnblocksAndSaves)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    FramesUntil([&] { return Blocks() == 0; });
    // Begin has saved already; that is cleared here so the check further down is about the
    // mechanism's face alone.
    Saved();
    Focus(kWaterMechanismFace);
    qv::Ref<WaterElementGroup> target = mechanism->targetGroup;
    for (int32_t i = 0; i < target->elements->get_Count(); ++i)
        EXPECT_TRUE(target->elements->get_Item(i)->get_IsPulsing()) << i;
    EXPECT_FALSE(Saved());
    // The block is taken by hand and the event raised directly, so the count must go from 1 to 0
    // without any sequence having run.
    controller->BlockInput();
    Raise(mechanism.get(), "SequenceFinished", qv::New<System::EventArgs>());
    EXPECT_EQ(Blocks(), 0) << "one block given back";
    EXPECT_TRUE(Saved());
}

// The stage flags as the mechanism's solve arrives, and the stage the pair starts (0: none).
struct StageCase
{
    bool first, second;
    int stage;
};
class ShipWaterStageTest : public ShipWaterChestGraphTest, public ::testing::WithParamInterface<StageCase>
{
};

TEST_P(ShipWaterStageTest, TheStageFlagsPickOneStageForEachPairAndNoneForTheSecondAlone)
{
    const StageCase c = GetParam();
    BuildRoom();
    Place();
    // The flags are written directly in place of playing the earlier stages, so each case starts
    // its stage from a fresh room.
    graph->set_stage1Done(c.first);
    graph->set_stage2Done(c.second);
    Solve(kWaterMechanism);
    if (c.stage == 0)
    {
        // The second flag without the first matches no stage. Two seconds pass before the checks,
        // so a stage that started late would still be noticed.
        Settle();
        EXPECT_FALSE(Saved());
        EXPECT_EQ(Blocks(), 0);
        EXPECT_EQ(State(kWaterStage1Item), 0);
        EXPECT_EQ(State(kWaterRotatingItem), 0);
        EXPECT_EQ(State(kWaterPickup), 0);
        return;
    }
    EXPECT_TRUE(CameraOn(kWaterMainFace));
    const char* animator = c.stage == 3 ? kWaterStage3Animator : kWaterStageAnimator;
    const char* clip = c.stage == 1 ? kWaterStage1Clip : c.stage == 2 ? kWaterStage2Clip : kWaterStage3Clip;
    // The clip does not have to start in the frame of the solve, so the test waits for its start
    // first; waiting only for it not to play would be satisfied at once.
    FramesUntil([&] { return Playing(animator, clip); });
    EXPECT_TRUE(Playing(animator, clip));
    FramesUntil([&] { return !Playing(animator, clip); });
    // Two more frames let the steps that follow the clip's end run before their results are read.
    Settle(2);
    switch (c.stage)
    {
    case 1:
        EXPECT_TRUE(Locked(kWaterSideFace1));
        EXPECT_FALSE(Locked(kWaterSideFace2));
        EXPECT_EQ(State(kWaterStage1Item), 2);
        EXPECT_EQ(State(kWaterCompartment), 2);
        EXPECT_TRUE(graph->get_stage1Done());
        break;
    case 2:
        EXPECT_TRUE(Locked(kWaterSideFace2));
        EXPECT_FALSE(Locked(kGogglesFace));
        EXPECT_EQ(State(kWaterRotatingItem), 2);
        EXPECT_TRUE(graph->get_stage2Done());
        break;
    default:
        EXPECT_EQ(State(kWaterPickup), 2);
        EXPECT_FALSE(Locked(kWaterStage3Face));
        EXPECT_TRUE(Locked(kWaterMechanismFace));
    }
    EXPECT_FALSE(Hintable(kWaterMechanism));
    // Only the stage's own checkpoint is listed, since Begin was never called and the earlier
    // stages were never played.
    EXPECT_EQ(Checkpoints(), Ids({c.stage == 1   ? kWaterChestCheckpoint2
                                  : c.stage == 2 ? kWaterChestCheckpoint4
                                                 : kWaterChestCheckpoint5}));
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, ShipWaterStageTest,
                         ::testing::Values(StageCase{false, false, 1}, StageCase{true, false, 2},
                                           StageCase{true, true, 3}, StageCase{false, true, 0}));

TEST_F(ShipWaterChestGraphTest, ASolveBeforeTheStageClipEndsStartsTheSameStageAgain)
{
    BuildRoom();
    Place();
    Solve(kWaterMechanism);
    FramesUntil([&] { return Playing(kWaterStageAnimator, kWaterStage1Clip); });
    // The stage flag is not yet set while the clip plays, so this second solve still finds both
    // flags false and selects stage 1 again instead of moving on to stage 2.
    Resolve(kWaterMechanism);
    FramesUntil([&] { return graph->get_stage1Done() && Blocks() == 0; });
    // Another second passes after the stage is done, so that a second stage set off by the extra
    // solve would have time to show in the states below.
    Settle(60);
    EXPECT_EQ(State(kWaterRotatingItem), 0) << "no second stage";
    EXPECT_FALSE(Locked(kWaterSideFace2));
    EXPECT_EQ(Checkpoints(), Ids({kWaterChestCheckpoint2}));
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipWaterChestGraphTest, TheSaverKeepsTheSixFlagsSoAReloadAfterStageOneSelectsStageTwo)
{
    BuildRoom();
    Place();
    PlayToStage1();
    // Sets a second flag, so the record holds more than the stage flag and both can be checked
    // after loading.
    Focus(kWaterSideFace1);
    qv::Ref<Game::SavedState> record = saverOnHost->CaptureState();
    std::map<std::string, int> saved;
    qv::Ref<Game::GraphStateSaverState> state = qv::Cast<Game::GraphStateSaverState>(record);
    for (int32_t i = 0; i < state->boolFields->get_Count(); ++i)
        ++saved[state->boolFields->get_Item(i)->name->ToUtf8()];
    // The size has to be checked before the lookup below, because indexing a map with a missing
    // key inserts it and would change the count.
    EXPECT_EQ(saved.size(), 6u) << "the exposed flags only";
    EXPECT_EQ(saved["stage1Done"], 1);
    // A fresh graph as after a reload: the record brings the stage flag back.
    qv::Ref<Game::Ship_ChestWaterPuzzle> logic = graph->logic;
    // The flags are cleared on the same graph in place of loading a scene; only the record can
    // make them true again.
    logic->stage1Done = false;
    logic->firstSideFaceVisited = false;
    saverOnHost->LoadState(record, 1);
    EXPECT_TRUE(graph->get_stage1Done());
    EXPECT_TRUE(graph->get_firstSideFaceVisited());
    EXPECT_FALSE(graph->get_stage2Done());
    // The mechanism is still solved from stage 1, so it has to be unsolved before it can report a
    // solve again. With the first flag restored, that solve must lead to stage 2.
    Resolve(kWaterMechanism);
    FramesUntil([&] { return graph->get_stage2Done() && Blocks() == 0; });
    EXPECT_TRUE(graph->get_stage2Done()) << "stage 2, not stage 1 again";
    EXPECT_EQ(State(kWaterRotatingItem), 2);
    EXPECT_EQ(Checkpoints(), Ids({kWaterChestCheckpoint1, kWaterChestCheckpoint2, kWaterChestCheckpoint4}));
}

TEST_F(ShipWaterChestGraphTest, TheRevealedItemPlaysSequenceAWithInputHeldAndSetsTheNextGroups)
{
    BuildRoom();
    Place();
    PlayToStage1();
    Solve(kWaterStage1Item);
    FramesUntil([&] { return State(kLinkedHintObject3) == 2; });
    // Stage 1 left the compartment in state 2; the solve of the next item brings it back to 0.
    EXPECT_EQ(State(kWaterCompartment), 0);
    EXPECT_EQ(Checkpoints(), Ids({kWaterChestCheckpoint1, kWaterChestCheckpoint2, kWaterChestCheckpoint3}));
    Drop(kChestPiece13);
    FramesUntil([&] { return Blocks() == 0; });
    Saved();
    Solve(kWaterRevealedItem);
    EXPECT_FALSE(Visible(kWaterRevealedItem));
    EXPECT_TRUE(CameraOn(kWaterMechanismFace));
    // Element 0 belongs to sequence A alone, so its movement marks the point where the water has
    // started and the groups should have been exchanged.
    FramesUntil([&] { return mechanism->elements->get_Item(0)->get_IsMoving(); }, 120);
    EXPECT_EQ(mechanism->targetGroup, GroupOf(kWaterTargetGroupA));
    EXPECT_EQ(mechanism->sourceGroup, GroupOf(kWaterSourceGroupA));
    EXPECT_FALSE(mechanism->get_IsSolved());
    EXPECT_EQ(On<Game::PuzzleItem>(kWaterMechanism)->get_HintSetIndex(), 0);
    EXPECT_TRUE(Hintable(kWaterMechanism));
    EXPECT_GE(Blocks(), 1) << "held while the water runs";
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_FALSE(mechanism->elements->get_Item(1)->get_IsMoving()) << "both steps played";
    EXPECT_TRUE(Saved()) << "the sequence's end saves";
}

TEST_F(ShipWaterChestGraphTest, DropsOnTheReceiverInactiveWrongAndRight)
{
    BuildRoom();
    Place();
    // The receiver is still in state 0. The graph remembers the dropped object in both values but
    // shows nothing and saves nothing.
    Drop(kChestPiece13);
    EXPECT_EQ(graph->logic->Value_droppedItem(), Named(kChestPiece13)) << "kept only";
    EXPECT_EQ(graph->logic->Value_lastDroppedItem(), Named(kChestPiece13));
    EXPECT_FALSE(Visible(kWaterRevealedItem));
    EXPECT_FALSE(Saved());
    // From here the receiver is active, so the wrong item and the right one take the same path and
    // differ only in whether the receiver's list holds them.
    receiver->SetState(2);
    Drop(kWrongItem);
    EXPECT_TRUE(inventory->Items->Contains(On<Game::InventoryItem>(kWrongItem))) << "it stays in the strip";
    EXPECT_FALSE(Visible(kWaterRevealedItem));
    EXPECT_FALSE(Saved());
    Drop(kChestPiece13);
    EXPECT_TRUE(Visible(kWaterRevealedItem));
    EXPECT_EQ(State(kWaterRevealedItem), 2);
    EXPECT_FALSE(Hintable(kLinkedHintObject3));
    EXPECT_TRUE(CameraOn(kWaterMatchFace));
    // The save comes some frames after the drop, so it is polled; the call that finds it also
    // clears it.
    FramesUntil([&] { return Saved(); });
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipWaterChestGraphTest, TheRotatingItemHoldsThenPlaysSequenceBAndSetsTheLastGroups)
{
    BuildRoom();
    Place();
    goggles->TurnOn();
    Solve(kWaterRotatingItem);
    EXPECT_EQ(Blocks(), 1);
    const int held = FramesUntil([&] { return Playing(kWaterSequencePart, kWaterSequencePartClip); });
    // About 30 frames, half a second, pass between the solve and the part's clip; one frame of
    // tolerance covers where the delay falls between two updates.
    EXPECT_NEAR(held, 30, 1);
    FramesUntil([&] { return !goggles->IsOn(); });
    EXPECT_FALSE(graph->logic->Value_gogglesOn()) << "the eyepiece's off ran inside the call";
    EXPECT_TRUE(CameraOn(kWaterMechanismFace)) << "the instant jump";
    const int waited = FramesUntil([&] { return mechanism->elements->get_Item(1)->get_IsMoving(); });
    // Counted from the frame in which the eyepiece was found off: about 60 frames, one second,
    // until the water starts.
    EXPECT_NEAR(waited, 60, 2);
    EXPECT_EQ(mechanism->targetGroup, GroupOf(kWaterTargetGroupB));
    EXPECT_EQ(On<Game::PuzzleItem>(kWaterMechanism)->get_HintSetIndex(), 1);
    EXPECT_TRUE(Hintable(kWaterMechanism));
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipWaterChestGraphTest, TheEyepieceOnAtItsFaceRunsTheItemAndEitherOffStopsIt)
{
    BuildRoom();
    Place();
    goggles->TurnOn();
    EXPECT_TRUE(graph->logic->Value_gogglesOn());
    EXPECT_FALSE(rotating->get_IsRunning()) << "away from the face: the flag only";
    Focus(kGogglesFace);
    EXPECT_TRUE(rotating->get_IsRunning());
    EXPECT_TRUE(graph->get_gogglesDiscovered());
    EXPECT_FALSE(Hintable(kGogglesFace));
    EXPECT_TRUE(Hintable(kWaterRotatingItem));
    qv::Ref<TarvoEngine::AudioSource> sound = On<TarvoEngine::AudioSource>(kWaterStageAnimator);
    EXPECT_TRUE(sound->get_isPlaying()) << "the discovery's sound";
    // The sound is stopped by hand so that, if the later visit played it again, isPlaying would
    // show it.
    sound->Stop();
    // Off twice (running, then not), and the face left: each stop, no error.
    goggles->TurnOff();
    EXPECT_FALSE(rotating->get_IsRunning());
    // The eyepiece is already off, so the event is raised directly to reach the handler a second
    // time while the item is not running.
    Raise(goggles.get(), "TurnedOff", qv::New<Game::GogglesEventArgs>());
    Focus(kGogglesFace, "Unfocused");
    EXPECT_FALSE(rotating->get_IsRunning());
    // A later start only runs it.
    On<Game::Face>(kGogglesFace)->HintAvailable = true;
    rotating->hintAvailable = false;
    goggles->TurnOn();
    Focus(kGogglesFace);
    EXPECT_TRUE(rotating->get_IsRunning());
    EXPECT_TRUE(Hintable(kGogglesFace)) << "the hand-over comes once";
    EXPECT_FALSE(sound->get_isPlaying()) << "and the sound";
    EXPECT_FALSE(Hintable(kWaterRotatingItem));
    EXPECT_TRUE(LogLines().empty()) << (LogLines().empty() ? "" : LogLines()[0]);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipWaterChestGraphTest, TheCompartmentsSolveShowsItsText)
{
    BuildRoom();
    Place();
    // The display is added only in this test, since it is the one that reads the message text.
    hud = Add<Game::HUD>(Make("HUD"));
    Solve(kWaterCompartment);
    ASSERT_FALSE(hud->get_MessageText().IsNull());
    EXPECT_EQ(hud->get_MessageText()->ToUtf8(), kWaterCompartmentText);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipWaterChestGraphTest, ThePickupPlaysTheCutsceneThenEndsBeforeTheMood)
{
    BuildRoom();
    Place();
    // The current track is noted first, so that the value recorded at End can be compared with it
    // and the change placed after End.
    const int32_t moodBefore = music->get_Current();
    Raise(On<Game::InventoryItemPickup>(kWaterPickup).get(), "PickedUp", qv::New<System::EventArgs>());
    EXPECT_TRUE(Visible(kWaterShownOnPickup));
    EXPECT_FALSE(Visible(kWaterHiddenOnPickup));
    // The cutscene may be waiting to start rather than playing already; either is accepted, and
    // the piece must still be visible at this point.
    EXPECT_TRUE(cutscene->IsPlaying() || controller->get_IsCutscenePending());
    EXPECT_TRUE(Visible(kChestPiece8));
    FramesUntil([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(Visible(kChestPiece8));
    EXPECT_FALSE(Visible(kChestPiece8Swap));
    EXPECT_TRUE(Hintable(kWaterHintAfterCutscene));
    EXPECT_EQ(clips->get_ClipGroup(), 2);
    EXPECT_TRUE(distanceAtEnd) << "switched on before End";
    EXPECT_EQ(moodAtEnd, moodBefore) << "the mood changes after End";
    EXPECT_EQ(music->get_Current(), 1);
    // Two more seconds make sure that End does not fire again once the mood has changed.
    Settle();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Blocks(), 0);
}

// Bad scene data the chest survives: each warns as its owner does and the chest plays on.
TEST_F(ShipWaterChestGraphTest, AnEmptySequenceBWarnsOnceAndGivesItsBlockBackNextUpdate)
{
    BuildRoom(Spoil::EmptySequenceB);
    Place();
    Solve(kWaterRotatingItem);
    // The exchange of the groups marks that the empty sequence has been started; only then are the
    // warnings counted.
    FramesUntil([&] { return mechanism->targetGroup == GroupOf(kWaterTargetGroupB); });
    size_t sequenceWarnings = 0;
    for (const std::string& line : WarningLines())
        sequenceWarnings += line.find("empty water sequence") != std::string::npos ? 1 : 0;
    EXPECT_EQ(sequenceWarnings, 1u);
    // The limit is 30 frames instead of 1200, so a block given back only after a long wait does
    // not pass.
    FramesUntil([&] { return Blocks() == 0; }, 30);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(Saved()) << "the sequence's end came";
}

TEST_F(ShipWaterChestGraphTest, ARotatingItemWithOneSourceRunsAndStopsSilentlyWithoutError)
{
    BuildRoom(Spoil::RotatingWithoutClip);
    Place();
    // The same steps as in the eyepiece test, but with only one running clip set: the item must
    // still report running and stopped, and nothing may be logged.
    goggles->TurnOn();
    Focus(kGogglesFace);
    EXPECT_TRUE(rotating->get_IsRunning());
    goggles->TurnOff();
    Focus(kGogglesFace, "Unfocused");
    EXPECT_FALSE(rotating->get_IsRunning());
    EXPECT_TRUE(LogLines().empty()) << (LogLines().empty() ? "" : LogLines()[0]);
}

TEST_F(ShipWaterChestGraphTest, ACutsceneObjectWithoutItsCutsceneWarnsAndNeverEnds)
{
    BuildRoom(Spoil::CutsceneWithout);
    Place();
    Raise(On<Game::InventoryItemPickup>(kWaterPickup).get(), "PickedUp", qv::New<System::EventArgs>());
    // Two seconds are allowed to pass, after which End must still be missing while input is free:
    // the chest does not finish, but the player is not left blocked.
    Settle();
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(WarningLines().empty());
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::ShipWaterChestGraph
