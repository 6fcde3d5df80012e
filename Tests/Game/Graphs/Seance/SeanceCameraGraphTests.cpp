// The camera graph on a room holding its 45 names at 1/60 s frames, driven by calling "Begin" and
// raising the room's scene events: the lifecycle (41 node listeners from Awake, nothing bound by an
// enabling before Start, 23 handlers after Start, each once again after a disable and enable,
// "Begin" while unregistered), the receivers (a wrong item, a drop on an inactive receiver, the
// first receiver's cutscene by the screen's size, the second and third), the shutter (its press,
// its release unarmed and armed, the refusal cleared so a later release takes the picture), the
// snapshots, the flash sequence (its timeline, once, preset), the solved pieces, the closing, the
// flags through the host's saver, and the faults: a picture camera lost, the rig's layer unnamed, a
// call on a null object, a graph disabled while its delay holds input. Every chain gives the
// input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SnapshotImpostors.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Seance/Seance_Camera.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ViewEffects.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Scene/MaterialSwitcher.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/TextureFlipbook.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <gc/gc.h>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::SeanceCameraGraph
{
// Each entry of the included list becomes a constexpr const char* named k plus its id; the graph
// and role arguments are dropped. The kCamera names used below without a declaration in these
// tests come from here, so a name changed in the list changes the built room and the expectations
// together.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Seance/Seance_Camera.literals.inc"
#undef GRAPH_LITERAL

using TarvoEngine::GameObject;

// No receiver's item list holds this name. BuildRoom still makes it an InventoryItem and puts it
// in the inventory, so it can be dropped like the right ones.
constexpr const char* kWrongItem = "Seance.CameraPuzzle.WrongItem";
// BuildRoom registers the rig's layer name at this index. The flash test then expects the culling
// mask to go from 1 to 1 | (1 << 24), which is 16777217.
constexpr int32_t kRevealLayer = 24;

// Tells SourceOf which component of a named object raises the event. One object can appear in the
// table with more than one event but is looked up through one component per row.
enum class Source
{
    Receiver,
    Solved,
    Face,
    Button
};
// One row of the table below: the object's name, the component on it that raises the event, and
// the event's name. SceneHandlers resolves a row afresh at each call, so a row whose object was
// destroyed is noticed.
struct Subscription
{
    const char* object;
    Source source;
    const char* event;
};
// The 23 subscriptions, in binding order.
const Subscription kSubscriptions[] = {
    {kCameraReceiver1, Source::Receiver, "ItemDropped"},
    {kCameraReceiver1, Source::Receiver, "ItemDroppedInactive"},
    {kCameraPiece1, Source::Solved, "OnSolved"},
    {kCameraReceiver2, Source::Receiver, "ItemDropped"},
    {kCameraReceiver2, Source::Receiver, "ItemDroppedInactive"},
    {kCameraFace1, Source::Face, "Focused"},
    {kCameraFace1, Source::Face, "Unfocused"},
    {kCameraPiece2, Source::Solved, "OnSolved"},
    {kCameraReceiver3, Source::Receiver, "ItemDropped"},
    {kCameraReceiver3, Source::Receiver, "ItemDroppedInactive"},
    {kCameraShutter, Source::Button, "Pressed"},
    {kCameraShutter, Source::Button, "Released"},
    {kCameraShutter, Source::Button, "Solved"},
    {kCameraShutter, Source::Button, "Unsolved"},
    {kCameraShutter, Source::Button, "LockedTouch"},
    {kCameraPiece3, Source::Solved, "OnSolved"},
    {kCameraFace2, Source::Face, "Focused"},
    {kCameraFace2, Source::Face, "Unfocused"},
    {kCameraFlashFace, Source::Face, "Focused"},
    {kCameraFlashFace, Source::Face, "Unfocused"},
    {kCameraItem1, Source::Solved, "OnSolved"},
    {kCameraItem2, Source::Solved, "OnSolved"},
    {kCameraFlashPiece, Source::Solved, "OnSolved"},
};
// A node field of the logic class and one event of that node. The table goes whole to
// NodeListenersOf, which gives one total, so a missing listener shows as 40 and not as a named
// row.
struct NodeEvent
{
    const char* node;
    const char* event;
};
// The 41 node events Awake subscribes.
const NodeEvent kNodeEvents[] = {
    {"compareItem1", "Matched"},     {"compareItem1", "WrongState"}, {"compareItem1", "NotMatched"},
    {"compareItem2", "Matched"},     {"compareItem2", "WrongState"}, {"compareItem2", "NotMatched"},
    {"visibility1", "Shown"},        {"visibility1", "Hidden"},      {"visibility1", "Toggled"},
    {"compareItem3", "Matched"},     {"compareItem3", "WrongState"}, {"compareItem3", "NotMatched"},
    {"cutscene1", "Finished"},       {"cutscene2", "Finished"},      {"cutscene3", "Finished"},
    {"cutscene4", "Finished"},       {"visibility2", "Shown"},       {"visibility2", "Hidden"},
    {"visibility2", "Toggled"},      {"visibility3", "Shown"},       {"visibility3", "Hidden"},
    {"visibility3", "Toggled"},      {"visibility4", "Shown"},       {"visibility4", "Hidden"},
    {"visibility4", "Toggled"},      {"visibility5", "Shown"},       {"visibility5", "Hidden"},
    {"visibility5", "Toggled"},      {"playAnim1", "Finished"},      {"cutscene5", "Finished"},
    {"visibility6", "Shown"},        {"visibility6", "Hidden"},      {"visibility6", "Toggled"},
    {"playSound1", "Finished"},      {"playSound2", "Finished"},     {"playSound3", "Finished"},
    {"playSound4", "Finished"},      {"playSound5", "Finished"},     {"checkScreen1", "SmallScreen"},
    {"checkScreen1", "LargeScreen"}, {"cutscene6", "Finished"},
};

// The room's objects by the components their roles need.
const char* const kFaces[] = {kCameraFace1,     kCameraPictureFace, kCameraFace2,        kCameraFace3,
                              kCameraFace4,     kCameraClosingFace, kCameraFace5,        kCameraRefusalFace,
                              kCameraFlashFace, kCameraFace6,       kCameraFlashEndFace, kCameraEntryFace};
// Locked until a chain unlocks them.
const char* const kLockedFaces[] = {kCameraEntryFace, kCameraPictureFace, kCameraFace3,
                                    kCameraFace4,     kCameraFace5,       kCameraFace6};
// BuildRoom makes one Cutscene for each of these and keeps it for Frame to advance. The large and
// the small one are alternatives for receiver 1, chosen by the screen's size.
const char* const kCutscenes[] = {kCameraCutsceneLarge,   kCameraClosingCutscene, kCameraPictureCutscene,
                                  kCameraRefusalCutscene, kCameraFlashCutscene,   kCameraCutsceneSmall};
// Each becomes a ProbeItem in state 0 with its hint unavailable, so a later state of 1 or 2 or an
// available hint is the work of the graph or of the test itself.
const char* const kPieces[] = {kCameraPiece1, kCameraPiece2,   kCameraPiece3,     kCameraPiece4,
                               kCameraPiece5, kCameraFlagPair, kCameraHintObject, kCameraFlashPiece};
// These get an AudioSource with a 2 s clip. The objects must exist by then: the receivers, the
// piece, the refusal's object and the shutter are made earlier in BuildRoom.
const char* const kSounding[] = {kCameraReceiver1, kCameraReceiver2, kCameraPiece2, kCameraRefusalSound,
                                 kCameraShutter};
// These get a VisibilityController. All start hidden except the flash piece, which the flash
// sequence swaps for the flipbook.
const char* const kShowable[] = {kCameraReceiver1, kCameraPiece1,   kCameraReceiver3,   kCameraShown1,
                                 kCameraShown2,    kCameraFlipbook, kCameraFlashResult, kCameraFlashPiece};

// Builds the room, hosts the graph and moves time by hand. A test calls BuildRoom, then Place,
// then raises events through Drop, Solve, Focus, Press and Release, and steps with Frame,
// FramesUntil or Settle. BuildRoom must come first because the graph looks its objects up by name
// at Start. Nothing advances between calls, so a state read right after an event is what that
// event's chain left within the same call.
class SeanceCameraGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled.
    struct Faults
    {
        bool pictureWithoutCamera = false; // the picture camera's object has no Camera
        bool layerUnnamed = false;         // the rig's layer is not in the layer table
        bool flashCutsceneRenamed = false; // the flash's cutscene object is found by no name
        // Leaves out ProgressiveBlurCapture, so a snapshot step shows itself by a logged warning;
        // this is how the snapshot test sees that a step ran.
        bool snapshotWithoutCapture = false;
    };

  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    // Length of the shake clip: 30 frames at 1/60 s, well short of the 2.5 s that pass before the
    // flash sequence's next step.
    static constexpr float kClipSeconds = 0.5f;

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = kFrame;
        // The level clock is static and would otherwise keep the value the previous test left in
        // it.
        s_LevelTime = 0.0f;
        // Replaces the engine's time-since-level-load call by LevelTime, so code that reads that
        // clock sees the time Frame adds up and not real time.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
        // Done before and after each test, because the screen test writes SmallScreen on the
        // instance the game code reads too.
        Game::DeviceSettings::ForgetRun();
    }
    // Static because it is passed as a plain function in place of the internal call; that is also
    // why the time it returns is a static member.
    static float LevelTime() { return s_LevelTime; }
    void TearDown() override
    {
        graph = nullptr;
        Game::DeviceSettings::ForgetRun();
        SaveSceneFixture::TearDown();
        // Layer names cannot be taken back one by one: the table starts from its defaults again.
        GetTagManager().ResetDefaults();
        // The native clips were made by the fixture and are held by raw pointer, so it destroys
        // them itself. This comes after the base TearDown, once the rig whose Animation uses them
        // has been dealt with.
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    // Gives null when no object has the name. SourceOf tests for that; most other callers rely on
    // BuildRoom having made the object.
    qv::Ref<GameObject> Named(const char* name) { return GameObject::Find(Text(name)); }
    // Dereferences the object without a check, so the name must exist. The component may still be
    // missing, and the result is then null.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Makes a face with a child that holds its view, camera and limits. The camera starts disabled
    // like the cutscene and picture cameras. Face is added last, when the child it belongs with is
    // already complete.
    void FaceWithView(const char* name, float x)
    {
        qv::Ref<GameObject> go = Make(name);
        qv::Ref<GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go);
    }
    // Gives the item one hint but marks it unavailable, so Hint() turning true can only come from
    // a later step. The item is returned to let the call wrap an Add.
    template <class T> qv::Ref<T> Hinted(const qv::Ref<T>& item, int32_t state)
    {
        item->hints->Add(Text("a hint"));
        item->SetHintAvailable(false);
        item->SetState(state);
        return item;
    }
    // Every name on one object with its role's components; the states no graph sets: receivers 1
    // and 3 and the shutter active, item 1 and item 3 held, the rest waiting.
    void BuildRoom() { BuildRoom(Faults{}); }
    // The order matters: things found by name are made before the step that looks them up. Items
    // precede the receivers that list them, faces precede their locking, and every object that
    // sounds or shows precedes the loops that add those components. Each fault leaves out or
    // renames exactly one thing.
    void BuildRoom(Faults f)
    {
        faults = f;
        rig = Make(kCameraRig);
        rigCamera = rig->AddComponent<TarvoEngine::Camera>();
        // Only layer 0 is drawn at first, so the bit the flash adds for its layer stands out in
        // the mask.
        rigCamera->set_cullingMask(1);
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        qv::Ref<TarvoEngine::Animation> animation = rig->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(kCameraShakeClip, kClipSeconds));
        // The clip is a native object; the managed Animation takes it through its scripting
        // wrapper, under the same name the shake test later asks IsPlaying for.
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(kCameraShakeClip));
        // The native side of the rig's Animation is kept because Frame advances it directly with
        // its own clock.
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
        Add<Game::AnimationSaver>(rig);
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        // Looked up and not made, so this name must already belong to an existing object when the
        // line runs.
        goggles = Add<Game::Goggles>(Named(kCameraGoggles));
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        hud = Add<Game::HUD>(Make("Seance.HUD"));
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        // PanelShown reads this object's active flag; the flash sequence is expected to hide it
        // and bring it back.
        hud->GogglesButton = Make("Goggles Button");
        qv::Ref<GameObject> musicObject = Make("Music");
        // The object stays inactive while the tracks are filled in, so the manager wakes at the
        // SetActive(true) below with both tracks present.
        musicObject->SetActive(false);
        music = Add<Game::MusicManager>(musicObject);
        // The order gives the tracks their numbers: "Default" is 0 and the closing's mood is 1,
        // which is the value the closing test expects from get_Current().
        for (const char* name : {"Default", kCameraClosingMood})
        {
            qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            music->tracks->Add(track);
        }
        musicObject->SetActive(true);
        // With the layer unnamed, the graph's lookup by name finds nothing and the rig's mask
        // stays at 1.
        if (!f.layerUnnamed)
            GetTagManager().RegisterLayer(kRevealLayer, core::string(kCameraRevealLayer));
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        for (const char* name : kCutscenes)
        {
            // Comparing pointers is enough, since kCutscenes is filled from the very same
            // constants. A text that merely reads alike would not match.
            const bool renamed = f.flashCutsceneRenamed && name == kCameraFlashCutscene;
            cutscenes.push_back(Add<Game::Cutscene>(Make(renamed ? "Seance.CameraPuzzle.Renamed" : name)));
            // An empty array, not null: the cutscenes carry no tracks, as the tests look only at
            // whether they play and when they finish.
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        // The step is added before use, so the twelve views stand at x = -6.75, -5.5 and so on up
        // to 7.0, and no two share a place.
        float x = -8.0f;
        for (const char* name : kFaces)
            FaceWithView(name, x += 1.25f);
        for (const char* name : kLockedFaces)
            On<Game::Face>(name)->Lock();
        for (const char* name : kPieces)
            Hinted(Add<ProbeItem>(Make(name)), 0);
        // Each item carries both a ProbeItem, for its state and hint, and an InventoryItem, for
        // the inventory and the receivers. Item 2 starts in state 0 and the other two in state 2.
        for (const char* name : {kCameraItem1, kCameraItem2, kCameraItem3})
            Add<Game::InventoryItem>(
                Hinted(Add<ProbeItem>(Make(name)), name == kCameraItem2 ? 0 : 2)->get_gameObject());
        // Items 1 and 3 and the wrong one are in the inventory from the start. Item 2 is left out,
        // so a test that drops it must Hold it first.
        Hold(On<Game::InventoryItem>(kCameraItem1));
        Hold(On<Game::InventoryItem>(kCameraItem3));
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        // Each receiver lists its item by looking the component up, so this must follow the items'
        // loop. Receiver 2 waits in state 0 until item 2 is solved.
        Receiver(kCameraReceiver1, kCameraItem1, 2);
        Receiver(kCameraReceiver2, kCameraItem2, 0);
        Receiver(kCameraReceiver3, kCameraItem3, 2);
        shutter = Hinted(Add<Game::PuzzleItemButton>(Make(kCameraShutter)), 2);
        for (const char* name : {kCameraShown1, kCameraShown2, kCameraFlashResult, kCameraRefusalSound})
            Make(name);
        // The flipbook and the material switcher share one object, which is also among the
        // showable ones.
        qv::Ref<GameObject> flipbookObject = Make(kCameraFlipbook);
        flipbook = Add<Game::TextureFlipbook>(flipbookObject);
        switcher = Add<Game::MaterialSwitcher>(flipbookObject);
        for (const char* name : kSounding)
        {
            qv::Ref<TarvoEngine::AudioSource> source = Add<TarvoEngine::AudioSource>(Named(name));
            // The 2 s length keeps a sound playing well past the event that started it, so
            // Sounding() can be read right after the call.
            source->set_clip(Clip((std::string(name) + ".wav").c_str(), 2.0f));
        }
        for (const char* name : kShowable)
        {
            qv::Ref<Game::VisibilityController> visibility = Add<Game::VisibilityController>(Named(name));
            // The field is set first and then passed through SetVisible, so the starting state is
            // applied and not just stored.
            visibility->visible = name == kCameraFlashPiece;
            visibility->SetVisible(visibility->visible);
        }
        qv::Ref<GameObject> picture = Make(kCameraPictureCamera);
        // The object is made either way. The fault is a missing component on a present object,
        // unlike the test that destroys the object, and the two end differently.
        if (!f.pictureWithoutCamera)
            Add<TarvoEngine::Camera>(picture)->set_enabled(false);
        qv::Ref<GameObject> snapshot = Make(kCameraSnapshot);
        if (!f.snapshotWithoutCapture)
            Add<Game::ProgressiveBlurCapture>(snapshot);
        Add<Game::SavedFlagPair>(Named(kCameraFlagPair));
        impostor = Add<Game::FaceImpostor>(Make(kCameraFaceViews));
    }
    // Requires the expected item to exist already; its InventoryItem becomes the receiver's single
    // accepted one.
    void Receiver(const char* name, const char* expects, int32_t state)
    {
        qv::Ref<Game::PuzzleItemReceiveInventory> r = Hinted(Add<Game::PuzzleItemReceiveInventory>(Make(name)), state);
        r->items->Add(On<Game::InventoryItem>(expects));
    }
    // The host with its saver; the event components the binding added start after it.
    void Place(bool listen = true)
    {
        // BuildRoom must have run: the graph looks the room up at Start, and the helpers read the
        // components Start adds.
        qv::Ref<GameObject> host = Make("Camera Graph");
        graph = Add<Game::Seance_CameraComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        graph->Start();
        // Runs the delayed calls that adding and starting components queued, so everything is
        // started before the test acts.
        GetDelayedCallManager().Update(0x7fffffff);
        // The result is dropped: saves from building and starting are put aside here, as the log
        // lines are below, so later checks speak of the test's own steps.
        Saved();
        LogLines().clear();
        // The standalone case: the graph raises its two events with nobody listening.
        if (!listen)
            return;
        // The checkpoints are copied inside the handler, which is what lets a test show that
        // checkpoint 8 was saved before the event was raised and not merely by the end.
        graph->logic->add_PictureTaken(qv::MakeDelegateFromLambda<Game::Seance_Camera::GraphEventHandler>(
            [this](qv::Ref<System::Object> sender, qv::Ref<Game::Seance_Camera::GraphEventArgs>)
            {
                ++pictures;
                raisedBy = sender.get();
                pictureAfter = Checkpoints();
            }));
        // Same idea for the closing: endAfter holds the checkpoints as they stood when the event
        // came.
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Seance_Camera::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Seance_Camera::GraphEventArgs>)
            {
                ++ends;
                endAfter = Checkpoints();
            }));
    }
    // One step of the whole room. Time moves first, then clips and cutscenes, then the camera,
    // then the graph, so the graph's Update sees clips and cutscenes that ended in this same
    // frame. Delayed calls run last.
    void Frame()
    {
        now += kFrame;
        s_LevelTime += kFrame;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // Returns how many frames were run, which the flash test turns into seconds. The default limit
    // of 2000 frames is about 33 s of game time. Tests assert the awaited state afterwards.
    template <class F> int FramesUntil(F done, int limit = 2000)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Waits for both conditions, since a cutscene can be pending while no block is held. It gives
    // up after 1200 frames, 20 s, and asserts nothing, which is why callers check Blocks()
    // themselves.
    void Settle()
    {
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 1200);
    }
    // Counts only the listeners whose target is this graph's logic, so handlers that other
    // components put on the same event do not disturb the 0 and 1 the tests expect.
    int32_t GraphHandlers(System::Object* source, const char* event)
    {
        return GraphFields::ListenersFrom(source, event, graph->logic.get());
    }
    // Null when the object is gone or lacks the component. The count for such a row must then not
    // be 1, as the test with piece 3 destroyed relies on.
    System::Object* SourceOf(const char* name, Source source)
    {
        qv::Ref<GameObject> go = Named(name);
        if (go.IsNull())
            return nullptr;
        switch (source)
        {
        case Source::Receiver:
            return go->GetComponent<Game::InventoryDroppedOnReceiverEvent>().get();
        case Source::Solved:
            return go->GetComponent<Game::PuzzleItemSolvedEvent>().get();
        case Source::Face:
            return go->GetComponent<Game::Face>().get();
        case Source::Button:
            return go->GetComponent<Game::PuzzleItemButton>().get();
        }
        return nullptr;
    }
    // One count per row in table order. Comparing whole vectors shows at which row a handler is
    // missing or bound twice, which a sum would hide.
    std::vector<int32_t> SceneHandlers()
    {
        std::vector<int32_t> counts;
        for (const Subscription& s : kSubscriptions)
            counts.push_back(GraphHandlers(SourceOf(s.object, s.source), s.event));
        return counts;
    }
    int32_t NodeListeners() { return GraphFields::NodeListenersOf(graph->logic.get(), kNodeEvents); }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // Goes straight to the receiver and does not check that the item is held; whether the item
    // leaves the inventory is for the test to see with Holds.
    void Drop(const char* receiver, const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    // Raises the event alone, without changing the item's own state. The event component is one
    // that the graph's Start adds where it is missing, so Place has to come first.
    void Solve(const char* name) { Raise(On<Game::PuzzleItemSolvedEvent>(name).get(), "OnSolved", Args()); }
    // Raises the face's event without moving the camera controller, so a snapshot step can be
    // tested without any travel.
    void Focus(const char* face, bool on) { Raise(On<Game::Face>(face).get(), on ? "Focused" : "Unfocused", Args()); }
    // The shutter pressed and let go as a finger does (its release solves it).
    void Press() { shutter->OnTouchAdded(nullptr); }
    // Also works without a press before it. The graph then takes its release path without the
    // press's checkpoint 9.
    void Release() { shutter->OnTouchRemoved(nullptr); }
    static qv::Ref<System::EventArgs> Args() { return qv::New<System::EventArgs>(); }
    // The friendly name a field of the logic class carries ("" without one).
    static std::string EventFriendlyName(const char* field)
    {
        const qv::TypeInfo* type = &Game::Seance_Camera::s_Type;
        // Must run before type->fields is read; the loop after it relies on the description being
        // filled in.
        qv::EnsureDescribed(type);
        for (const qv::FieldInfo& f : type->fields)
            if (std::string(f.name) == field)
                for (uint32_t i = 0; i < f.attributeCount; ++i)
                    if (f.attributes[i].type == &Game::MetaFriendlyName::s_Type)
                        return f.attributes[i].text;
        return "";
    }
    // Asks for the base class, so the same helper serves the probe items, the receivers and the
    // shutter.
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hint(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* name) { return On<Game::Face>(name)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Sounding(const char* name) { return On<TarvoEngine::AudioSource>(name)->get_isPlaying(); }
    bool CutscenePlaying(const char* name) { return On<Game::Cutscene>(name)->IsPlaying(); }
    // Reads a private field by name, so renaming the field in the controller breaks this at run
    // time and not at compile time.
    bool Shaking() { return FieldOf<bool>(camera.get(), "m_Shaking"); }
    bool PanelShown() { return hud->GogglesButton->get_activeSelf(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    // The ids come in the order they were saved. Comparisons with Ids() therefore check the order
    // of the steps as well as the set.
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Receiver 3 takes item 3: the camera armed.
    void Arm()
    {
        // The assertion below returns from Arm only and not from the calling test, so a test goes
        // on even if arming failed, with the failure recorded.
        Drop(kCameraReceiver3, kCameraItem3);
        ASSERT_TRUE(graph->logic->CameraArmed);
    }

    Faults faults;
    // Raw pointers to native clips that the fixture destroys in TearDown.
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    // Frame walks this list, so a cutscene made outside BuildRoom would not advance.
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    // The clock handed to the native animations. It moves together with s_LevelTime; code that
    // steps time by hand must raise both.
    double now = 0.0;
    int pictures = 0;
    int ends = 0;
    // The sender of the last "Picture taken", kept as a bare pointer for an identity check against
    // the graph's logic.
    System::Object* raisedBy = nullptr;
    std::vector<int32_t> pictureAfter, endAfter;
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<GameObject> rig;
    qv::Ref<TarvoEngine::Camera> rigCamera;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::PuzzleItemButton> shutter;
    qv::Ref<Game::TextureFlipbook> flipbook;
    qv::Ref<Game::MaterialSwitcher> switcher;
    qv::Ref<Game::FaceImpostor> impostor;
    qv::Ref<Game::Seance_CameraComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

// The logic's lifecycle methods are called by hand to look at the bindings between them. The host
// is inactive, so the engine does not run them on its own.
TEST_F(SeanceCameraGraphTest, TheLifecycleBindsAtStartRebindsEachHandlerOnceAndBeginWorksUnregistered)
{
    BuildRoom();
    GetDelayedCallManager().Update(0x7fffffff);
    LogLines().clear();
    FailedAsserts asserts;
    qv::Ref<GameObject> host = Make("Camera Graph");
    host->SetActive(false);
    graph = Add<Game::Seance_CameraComponent>(host);
    graph->logic->Awake();
    EXPECT_EQ(NodeListeners(), 41);
    // An enabling before the first Start finds nothing looked up: nothing bound, nothing logged.
    graph->logic->OnEnable();
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(23, 0));
    graph->logic->Start();
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(23, 1));
    // "Begin" runs whether or not the graph is registered.
    graph->logic->OnDisable();
    graph->logic->Begin();
    EXPECT_FALSE(Locked(kCameraEntryFace));
    graph->logic->OnEnable();
    // Faces and the button are only looked for; the two event components are added where missing.
    EXPECT_TRUE(Named(kCameraFace1)->GetComponent<Game::PuzzleItemSolvedEvent>().IsNull());
    // Two rounds, because a handler that was not removed would show only at the next enabling, as
    // a 2 in place of a 1.
    for (int round = 0; round < 2; ++round)
    {
        graph->logic->OnDisable();
        EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(23, 0));
        graph->logic->OnEnable();
        EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(23, 1)) << round;
    }
    // The look-up-only references, the rig's camera and the cutscene inputs were found at Start.
    EXPECT_EQ(graph->logic->Value_rigCamera(), rigCamera);
    // The cutscene node's controller input must resolve to the GameController's object.
    EXPECT_EQ(graph->logic->Value_cutsceneController6(), Named(kGameController));
    graph->logic->OnDisable();
    graph->logic->OnDestroy();
    // Destroying takes the 41 node listeners away; disabling had already removed the scene
    // handlers.
    EXPECT_EQ(NodeListeners(), 0);
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(23, 0));
    EXPECT_TRUE(asserts.empty());
    EXPECT_TRUE(LogLines().empty()) << ::testing::PrintToString(LogLines());
}

// Covers a reference that dies while the graph runs, and the two events' cost and metadata.
TEST_F(SeanceCameraGraphTest, ADestroyedReferenceIsNullWithItsShadowAndPictureTakenCarriesItsFriendlyName)
{
    BuildRoom();
    Place();
    TarvoEngine::Object::DestroyImmediate(Named(kCameraPiece3));
    // Disabling and enabling makes the graph look at its references again. The destroyed one must
    // read as null, and so must the field that remembers what was bound.
    graph->set_enabled(false);
    graph->set_enabled(true);
    EXPECT_TRUE(graph->logic->Value_piece3Solved() == nullptr);
    EXPECT_TRUE(FieldOf<qv::Ref<GameObject>>(graph->logic.get(), "m_piece3Solved_bound") == nullptr);
    const std::vector<int32_t> bound = SceneHandlers();
    // Piece 3 has a single row in the table, so 23 - 1 = 22 rows remain bound once.
    EXPECT_EQ(std::count(bound.begin(), bound.end(), 1), 22);
    // "Picture taken" with no subscriber: nothing, and nothing allocated.
    qv::Ref<Game::Seance_CameraComponent> alone = Add<Game::Seance_CameraComponent>(Make("Alone"));
    alone->logic->Relay_PictureTaken_Raise();
    GC_gcollect();
    // This total only grows, so a collection during the loop cannot hide an allocation. Two raises
    // in each of 50 rounds must leave it unchanged.
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 50; ++i)
    {
        alone->logic->Relay_PictureTaken_Raise();
        alone->logic->Relay_End_Raise();
    }
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    EXPECT_EQ(EventFriendlyName("PictureTaken"), "Picture taken");
    EXPECT_EQ(EventFriendlyName("End"), "End");
}

// A wrong item on any active receiver is not matched; the right item on an inactive one is only kept.
struct DropCase
{
    // Becomes the case's suffix in the test name, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* receiver;
    const char* item;
    // Puts the receiver into state 0 before the drop. For receiver 2 that is already its starting
    // state.
    bool inactive;
};
class SeanceCameraDropTest : public SeanceCameraGraphTest, public ::testing::WithParamInterface<DropCase>
{
};

// Nothing may have happened in either case: the item is still held, nothing saved, nothing shown
// or armed, no cutscene queued and no input block left behind.
TEST_P(SeanceCameraDropTest, AWrongItemOrAnInactiveReceiverSavesNothingAndTheItemStays)
{
    const DropCase c = GetParam();
    BuildRoom();
    Place();
    if (c.inactive)
        Item(c.receiver)->SetState(0);
    Drop(c.receiver, c.item);
    EXPECT_TRUE(Holds(c.item));
    EXPECT_FALSE(Saved());
    EXPECT_FALSE(graph->logic->CameraArmed);
    EXPECT_FALSE(Visible(kCameraShown1));
    EXPECT_FALSE(controller->get_IsCutscenePending());
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drops, SeanceCameraDropTest,
                         ::testing::Values(DropCase{"WrongOnReceiver1", kCameraReceiver1, kWrongItem, false},
                                           DropCase{"WrongOnReceiver3", kCameraReceiver3, kWrongItem, false},
                                           DropCase{"WrongOnInactiveReceiver2", kCameraReceiver2, kWrongItem, true},
                                           DropCase{"RightOnInactiveReceiver1", kCameraReceiver1, kCameraItem1, true},
                                           DropCase{"RightOnInactiveReceiver3", kCameraReceiver3, kCameraItem3, true}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// Receiver 1's item: ML30 shown, the receiver locked before its sound, the cutscene that suits the
// screen on face 1; after it item 2 active and checkpoint 2.
class SeanceCameraScreenTest : public SeanceCameraGraphTest, public ::testing::WithParamInterface<bool>
{
};

// Runs once for each screen size and checks that the other cutscene stays silent.
TEST_P(SeanceCameraScreenTest, Receiver1TakesItsItemAndPlaysTheCutsceneOfTheScreensSize)
{
    const bool small = GetParam();
    BuildRoom();
    Place();
    // Set after the graph has started: the screen is asked about when the chain reaches its check,
    // not at Start.
    Game::DeviceSettings::get_Instance()->SmallScreen = small;
    Drop(kCameraReceiver1, kCameraItem1);
    // Read before anything else moves. No frame has run since the drop, so the lock is part of the
    // drop's own call.
    const int32_t stateAtSound = State(kCameraReceiver1);
    EXPECT_FALSE(Holds(kCameraItem1));
    EXPECT_TRUE(Visible(kCameraShown1));
    EXPECT_EQ(stateAtSound, 0);
    EXPECT_TRUE(Sounding(kCameraReceiver1));
    const char* played = small ? kCameraCutsceneSmall : kCameraCutsceneLarge;
    const char* other = small ? kCameraCutsceneLarge : kCameraCutsceneSmall;
    // The cutscene does not start in the drop's call but within some frames; 300 frames allow it 5
    // s.
    FramesUntil([&] { return CutscenePlaying(played); }, 300);
    EXPECT_TRUE(CutscenePlaying(played));
    EXPECT_FALSE(CutscenePlaying(other));
    EXPECT_EQ(State(kCameraItem2), 0) << "after the cutscene";
    // Item 2 is still in state 0 while the cutscene plays, so its activation waits for the
    // cutscene's end.
    FramesUntil([&] { return State(kCameraItem2) == 2; });
    EXPECT_EQ(Checkpoints(), Ids({kCameraCheckpoint2}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(controller->get_CurrentFace() == On<Game::Face>(kCameraFace1));
}

INSTANTIATE_TEST_SUITE_P(Screen, SeanceCameraScreenTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Small" : "Large"; });

// Follows item 2 from its solving to its receiver, then arms the camera through receiver 3.
TEST_F(SeanceCameraGraphTest, Receiver2PlaysItsSoundBeforeItsLockAndReceiver3ArmsTheCamera)
{
    BuildRoom();
    Place();
    Solve(kCameraItem2);
    EXPECT_EQ(State(kCameraReceiver2), 2);
    // BuildRoom leaves item 2 out of the inventory, so it is put there before the drop.
    Hold(On<Game::InventoryItem>(kCameraItem2));
    bool soundBeforeLock = false;
    On<Game::PuzzleItemReceiveInventory>(kCameraReceiver2)->SetState(2);
    Drop(kCameraReceiver2, kCameraItem2);
    soundBeforeLock = Sounding(kCameraReceiver2) && State(kCameraReceiver2) == 0;
    EXPECT_TRUE(soundBeforeLock);
    EXPECT_TRUE(Visible(kCameraPiece1));
    EXPECT_EQ(State(kCameraPiece1), 2);
    Arm();
    EXPECT_EQ(State(kCameraReceiver3), 0);
    EXPECT_TRUE(Hint(kCameraShutter));
    // The order follows the steps: 3 from item 2's solving, 4 from receiver 2, 7 from receiver 3.
    EXPECT_EQ(Checkpoints(), Ids({kCameraCheckpoint3, kCameraCheckpoint4, kCameraCheckpoint7}));
    EXPECT_EQ(Blocks(), 0);
}

// Uses the shutter twice, unarmed and then armed. The second half works only if the refusal left
// the button unsolved and active, because a release takes effect by solving it.
TEST_F(SeanceCameraGraphTest, TheShutterUnarmedRefusesAndIsNotSolvedAfterItSoAReleaseAfterArmingTakesThePicture)
{
    BuildRoom();
    Place();
    Press();
    // The press alone moves piece 3 from 0 to 1 and the flash piece from 0 to 2. Piece 3 reaches 2
    // only when the picture is taken.
    EXPECT_EQ(State(kCameraPiece3), 1);
    EXPECT_EQ(State(kCameraFlashPiece), 2);
    EXPECT_EQ(Checkpoints(), Ids({kCameraCheckpoint9}));
    Release();
    EXPECT_TRUE(Sounding(kCameraRefusalSound));
    EXPECT_FALSE(shutter->get_IsSolved()) << "cleared by the refusal";
    FramesUntil([&] { return CutscenePlaying(kCameraRefusalCutscene); }, 300);
    EXPECT_TRUE(CutscenePlaying(kCameraRefusalCutscene));
    Settle();
    // The refusal saves nothing beyond the press's checkpoint 9, leaves the shutter in state 2 and
    // the picture face locked.
    EXPECT_EQ(Checkpoints(), Ids({kCameraCheckpoint9}));
    EXPECT_EQ(State(kCameraShutter), 2);
    EXPECT_TRUE(Locked(kCameraPictureFace));
    // Armed, the next press and release take the picture: the shutter locked, the picture face
    // unlocked, piece 3 active, the shutter's sound, the picture cutscene; then checkpoint 8 and one
    // "Picture taken" with the graph as sender.
    Arm();
    Press();
    Release();
    EXPECT_EQ(State(kCameraShutter), 0);
    EXPECT_FALSE(Locked(kCameraPictureFace));
    EXPECT_EQ(State(kCameraPiece3), 2);
    EXPECT_TRUE(Sounding(kCameraShutter));
    // The event is not raised in the release's call; it waits for the picture cutscene to end.
    EXPECT_EQ(pictures, 0);
    FramesUntil([&] { return CutscenePlaying(kCameraPictureCutscene); }, 300);
    FramesUntil([&] { return pictures > 0; });
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(raisedBy, graph->logic.get());
    EXPECT_EQ(pictureAfter.back(), Ids({kCameraCheckpoint8})[0]);
    Settle();
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(Blocks(), 0);
    // Every press saves checkpoint 9; the second is noted as reached already, nothing else warns.
    EXPECT_EQ(WarningLines(), std::vector<std::string>{"2 GameProgress: checkpoint already reached: " +
                                                       std::string(kCameraCheckpoint9)});
}

// Counts warnings to see which focus events run a snapshot step.
TEST_F(SeanceCameraGraphTest, LeavingFace1FocusingTheFlashFaceAndEachReleaseRefreshTheSnapshotOnly)
{
    BuildRoom({.snapshotWithoutCapture = true});
    Place();
    // Without the capture component each of the two references warns once when its step runs.
    Focus(kCameraFace1, true);
    // Focusing face 1 does nothing; leaving it gives the first warning, and focusing the flash
    // face gives the second. Leaving the flash face and both events of face 2 add none.
    EXPECT_TRUE(WarningLines().empty());
    Focus(kCameraFace1, false);
    EXPECT_EQ(WarningLines().size(), 1u);
    Focus(kCameraFlashFace, true);
    Focus(kCameraFlashFace, false);
    Focus(kCameraFace2, true);
    Focus(kCameraFace2, false);
    EXPECT_EQ(WarningLines().size(), 2u) << ::testing::PrintToString(WarningLines());
    EXPECT_FALSE(Saved());
    // A release takes the snapshot step after its solved chain (the refusal).
    Arm();
    Saved();
    Release();
    EXPECT_EQ(State(kCameraShutter), 0) << "armed: the picture";
    // Still two: a reference that has warned once stays quiet when its step runs again.
    EXPECT_EQ(WarningLines().size(), 2u);
    for (const std::string& line : WarningLines())
        EXPECT_NE(line.find("ProgressiveBlurCapture"), std::string::npos) << line;
}

TEST_F(SeanceCameraGraphTest, TheFlashSequencePlaysOnceOnItsTimeline)
{
    BuildRoom();
    Place();
    // Makes the goggles available first, so that hiding their panel and bringing it back can both
    // be seen.
    goggles->MakeAvailable(nullptr);
    Item(kCameraFlashPiece)->SetState(2);
    Solve(kCameraFlashPiece);
    // In the solved event: the flag, the flash face locked, the panel hidden, the shake and its clip,
    // the piece swapped for the flipbook, which runs free.
    EXPECT_TRUE(graph->logic->FlashSequencePlayed);
    // The flash face is not among the faces BuildRoom locks, so this lock was set by the chain
    // itself.
    EXPECT_TRUE(Locked(kCameraFlashFace));
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(Shaking());
    EXPECT_TRUE(On<TarvoEngine::Animation>(kCameraRig)->IsPlaying(Text(kCameraShakeClip)));
    EXPECT_FALSE(Visible(kCameraFlashPiece));
    EXPECT_TRUE(Visible(kCameraFlipbook));
    EXPECT_TRUE(flipbook->playing);
    EXPECT_FALSE(flipbook->clampToEnd);
    // At least one block, since the shake and the first delay may both hold input at this moment.
    EXPECT_GE(Blocks(), 1);
    // A second solve does nothing.
    Solve(kCameraFlashPiece);
    // 2.5 s: the material (the switcher's, on a renderer in the room) and the flipbook again, clamped.
    const int toMaterial = FramesUntil([&] { return flipbook->clampToEnd; }, 400);
    // 2.5 s is 150 frames at 1/60 s. The tolerance of one and a half frames accepts 149 to 151.
    EXPECT_NEAR(toMaterial * kFrame, 2.5f, 1.5f * kFrame);
    EXPECT_FALSE(Shaking()) << "the clip ended before";
    EXPECT_TRUE(Visible(kCameraFlipbook));
    const int toFlash = FramesUntil([&] { return !Visible(kCameraFlipbook); }, 400);
    // Counted from the clamped flipbook: 0.8 s is 48 frames, so 47 to 49 pass. The flash thus
    // comes about 3.3 s after the solve.
    EXPECT_NEAR(toFlash * kFrame, 0.8f, 1.5f * kFrame);
    // The flash frame: the result shown, the panel back, five faces unlocked, the
    // layer on, both flags, pieces 4 and 5 active, the hint, the cutscene under way.
    EXPECT_TRUE(Visible(kCameraFlashResult));
    EXPECT_TRUE(PanelShown());
    for (const char* face : {kCameraFlashFace, kCameraFace3, kCameraFace4, kCameraFace5, kCameraFace6})
        EXPECT_FALSE(Locked(face)) << face;
    // Layer 0 must stay on: the chain adds its layer's bit to the mask and does not replace the
    // mask.
    EXPECT_EQ(rigCamera->get_cullingMask(), 1 | (1 << kRevealLayer));
    qv::Ref<Game::SavedFlagPair> flags = On<Game::SavedFlagPair>(kCameraFlagPair);
    EXPECT_TRUE(flags->FirstFlag && flags->SecondFlag);
    EXPECT_EQ(State(kCameraPiece4), 2);
    EXPECT_EQ(State(kCameraPiece5), 2);
    EXPECT_TRUE(Hint(kCameraHintObject));
    // Checkpoint 10 waits for the flash's cutscene to end, so nothing is saved at the flash frame.
    EXPECT_TRUE(Checkpoints().empty());
    FramesUntil([&] { return !Checkpoints().empty(); });
    EXPECT_EQ(Checkpoints(), Ids({kCameraCheckpoint10}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

TEST_F(SeanceCameraGraphTest, TheFlashFlagSetBeforeKeepsTheWholeSequenceFromRunning)
{
    BuildRoom();
    Place();
    // Set through the component, as a loaded save would leave it, before the piece is solved.
    graph->set_FlashSequencePlayed(true);
    Solve(kCameraFlashPiece);
    // 300 frames are 5 s, longer than the sequence's 3.3 s to the flash, so even a late step would
    // have shown by now.
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_TRUE(Visible(kCameraFlashPiece));
    EXPECT_FALSE(Shaking());
    EXPECT_TRUE(Locked(kCameraFace3));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

// The solved pieces: each its own steps and checkpoint.
TEST_F(SeanceCameraGraphTest, TheSolvedItemsHintActivateAndToggleThenSaveTheirCheckpoint)
{
    BuildRoom();
    Place();
    // Shown 1 is turned on while shown 2 stays hidden as BuildRoom left it. One event must then
    // switch them opposite ways, which tells a toggle from a plain show or hide.
    On<Game::VisibilityController>(kCameraShown1)->SetVisible(true);
    Solve(kCameraItem1);
    EXPECT_TRUE(Hint(kCameraReceiver1));
    Solve(kCameraItem2);
    EXPECT_EQ(State(kCameraReceiver2), 2);
    Solve(kCameraPiece1);
    EXPECT_EQ(State(kCameraPiece2), 2);
    EXPECT_FALSE(Visible(kCameraShown1)) << "toggled off";
    EXPECT_TRUE(Visible(kCameraShown2)) << "toggled on";
    Solve(kCameraPiece3);
    // Piece 1's solving adds nothing here: 1 is from item 1, 3 from item 2 and 5 from piece 3.
    EXPECT_EQ(Checkpoints(), Ids({kCameraCheckpoint1, kCameraCheckpoint3, kCameraCheckpoint5}));
    EXPECT_EQ(Blocks(), 0);
}

// Checks first what the solving does in its own call, then what waits for the cutscene.
TEST_F(SeanceCameraGraphTest, TheClosingSwitchesTheMoodInItsEventAndRaisesEndOnceAfterCheckpoint6)
{
    BuildRoom();
    Place();
    Solve(kCameraPiece2);
    EXPECT_TRUE(Sounding(kCameraPiece2));
    EXPECT_TRUE(impostor->get_CurrentView().IsNull());
    EXPECT_TRUE(impostor->get_LayerShown());
    EXPECT_EQ(music->get_Current(), 1) << "the closing's mood, before the cutscene's first frame";
    // Either is right at this point: no frame has run, so the cutscene may still be queued.
    EXPECT_TRUE(controller->get_IsCutscenePending() || CutscenePlaying(kCameraClosingCutscene));
    EXPECT_EQ(ends, 0);
    FramesUntil([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    // Taken inside the handler, so checkpoint 6 was saved before "End" was raised.
    EXPECT_EQ(endAfter, Ids({kCameraCheckpoint6}));
    Settle();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Blocks(), 0);
}

// Captures both flags on one host and loads them into a second one that starts without them.
TEST_F(SeanceCameraGraphTest, TheTwoFlagsComeBackFromTheHostsSaverSoAReloadedReleaseTakesThePicture)
{
    BuildRoom();
    Place();
    Arm();
    graph->set_FlashSequencePlayed(true);
    qv::Ref<Game::SavedState> record = stateSaver->CaptureState();
    ASSERT_FALSE(record.IsNull());
    qv::Ref<GameObject> other = Make("Camera Graph Again");
    qv::Ref<Game::Seance_CameraComponent> again = Add<Game::Seance_CameraComponent>(other);
    // The new graph begins unarmed, so the true below can only come from the loaded record.
    EXPECT_FALSE(again->get_CameraArmed());
    Add<Game::GraphStateSaver>(other)->LoadState(record, 1);
    EXPECT_TRUE(again->get_CameraArmed());
    EXPECT_TRUE(again->get_FlashSequencePlayed());
}

// The standalone host, no subscriber: the picture's and the closing's ends only save.
TEST_F(SeanceCameraGraphTest, WithoutSubscribersThePictureAndTheClosingOnlySave)
{
    BuildRoom();
    Place(false);
    Arm();
    Release();
    // Two checkpoints mean 7 from arming and 8 from the picture. There was no press, so 9 is
    // missing.
    FramesUntil([&] { return Checkpoints().size() == 2; });
    Solve(kCameraPiece2);
    // The third is the closing's 6. Waiting on the number of saves is needed here because no
    // handler counts the events.
    FramesUntil([&] { return Checkpoints().size() == 3; });
    Settle();
    EXPECT_EQ(Checkpoints(), Ids({kCameraCheckpoint7, kCameraCheckpoint8, kCameraCheckpoint6}));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
    EXPECT_EQ(Logged("Exception"), 0u);
}

// Bad scene data: the picture camera without its Camera, the rig's layer unnamed, the flash's
// cutscene renamed. The picture is taken without rendering (one warning), the mask is left with one
// warning naming the layer, and the flash's cutscene warns and never finishes: no checkpoint 10.
TEST_F(SeanceCameraGraphTest, BrokenSceneDataWarnsOnceForEachFaultAndStopsBeforeCheckpoint10)
{
    BuildRoom({.pictureWithoutCamera = true, .layerUnnamed = true, .flashCutsceneRenamed = true});
    Place();
    Arm();
    Press();
    Release();
    // State 0 shows that the shutter was locked, a step that follows the render, so the missing
    // Camera did not stop the chain.
    EXPECT_EQ(State(kCameraShutter), 0) << "the chain went on";
    FramesUntil([&] { return pictures > 0; });
    EXPECT_EQ(pictures, 1);
    Settle();
    ASSERT_EQ(Logged("has no Camera"), 1u) << ::testing::PrintToString(LogLines());
    Solve(kCameraFlashPiece);
    // The flash frame is reached although its cutscene cannot be found, since the cutscene comes
    // at the end of that frame's steps.
    FramesUntil([&] { return Visible(kCameraFlashResult); }, 400);
    EXPECT_EQ(rigCamera->get_cullingMask(), 1);
    EXPECT_EQ(Logged(kCameraRevealLayer), 1u);
    EXPECT_FALSE(Locked(kCameraFace3)) << "the chain went on after the mask";
    // 400 frames, about 6.7 s, give a checkpoint 10 time to appear if the missing cutscene counted
    // as finished.
    for (int i = 0; i < 400; ++i)
        Frame();
    // 7 from arming, 9 from the press, 8 after the picture.
    EXPECT_EQ(Checkpoints(), Ids({kCameraCheckpoint7, kCameraCheckpoint9, kCameraCheckpoint8}));
    EXPECT_EQ(Blocks(), 0);
}

// A call on a null object ends its chain with one logged exception; the next event runs again.
TEST_F(SeanceCameraGraphTest, APictureCameraObjectGoneEndsThePictureAtItsRenderWithOneLoggedException)
{
    BuildRoom();
    Place();
    Arm();
    TarvoEngine::Object::DestroyImmediate(Named(kCameraPictureCamera));
    // Cleared right before the release, so the one exception counted below belongs to the
    // release's chain.
    LogLines().clear();
    Release();
    EXPECT_EQ(Logged("NullReferenceException"), 1u) << ::testing::PrintToString(LogLines());
    // The lock and the unlocking of the picture face come after the render in the chain, so
    // neither has happened. No block is left either.
    EXPECT_EQ(State(kCameraShutter), 2) << "the chain ended at the render";
    EXPECT_TRUE(Locked(kCameraPictureFace));
    EXPECT_EQ(Blocks(), 0);
}

// Stops the graph in the middle of its 2.5 s delay and checks that the held input is released
// exactly once.
TEST_F(SeanceCameraGraphTest, AGraphDisabledInItsDelayKeepsTheBlockUntilEnabledAndGivesItBackOnce)
{
    BuildRoom();
    Place();
    const int32_t start = Blocks();
    Solve(kCameraFlashPiece);
    // The clip runs 30 frames, so 120 are ample. Once it has ended, only the delay's block should
    // be left.
    FramesUntil([&] { return !On<TarvoEngine::Animation>(kCameraRig)->IsPlaying(Text(kCameraShakeClip)); }, 120);
    Frame();
    EXPECT_EQ(Blocks(), start + 1) << "the first delay's";
    graph->set_enabled(false);
    // Only the clocks move, by 5 s and so past the delay's end. Frame is not used because it would
    // call the graph's Update itself.
    for (int i = 0; i < 300; ++i)
    {
        now += kFrame;
        s_LevelTime += kFrame;
    }
    EXPECT_EQ(Blocks(), start + 1) << "kept while no Update runs";
    graph->set_enabled(true);
    // Enabled again, the sequence carries on to its checkpoint; the count then returns to the
    // starting value, neither above nor below it.
    FramesUntil([&] { return !Checkpoints().empty(); });
    Settle();
    EXPECT_EQ(Blocks(), start);
}
} // namespace GameTest::SeanceCameraGraph
