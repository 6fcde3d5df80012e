// The table graph on a room holding its 79 names at 1/64 s frames, driven by raising the room's
// scene events and calling the master's two inputs: the bindings (both handlers of the sequence's
// one Completed, the pick-up's four events, disable and enable), the receivers, the inputs, the
// solved items, the pick-up behind its fades, the closing for two beam orders, signals and the
// eyepiece's cue, the flags kept by the host's state saver, and the broken rooms: a culling step
// without its layer, a closing cutscene without its objects, a null or non-text signal. Every chain
// gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SnapshotImpostors.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Core/Mechanisms/SceneHelpers.h"
#include "Game/Graphs/Lab/LAB_Table.graph.h"
#include "Game/Objects/AnimationEventSounds.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace GameTest::LabTableGraph
{
// Each entry of the included list becomes a string constant named k plus its id, and its graph and
// role arguments are dropped. Undefining the macro right after lets another list give it a
// different meaning.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Table.literals.inc"
#undef GRAPH_LITERAL

using TarvoEngine::GameObject;
using Strings = std::vector<std::string>;

// Raises an event from outside the class that owns it: the delegate list is read from the field of
// that name and its entries are invoked in order. A must be the argument type the event was
// declared with, because the cast of each entry is unchecked and a different type would call the
// handler through the wrong signature.
template <class A> void Raise(System::Object* source, const char* event, qv::Ref<A> args)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    // An event without subscribers holds a null list. Raising it then does nothing, which the
    // tests with a disabled graph rely on.
    if (list.IsNull())
        return;
    // The entries are fetched once before the first call, so the loop's bounds stay fixed whatever
    // the handlers subscribe or unsubscribe.
    qv::Ref<qv::Array<qv::Ref<System::Delegate>>> entries = list->GetInvocationList();
    for (int32_t i = 0; i < entries->Length(); ++i)
        static_cast<qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<A>)>*>(entries->Data()[i].get())
            ->Invoke(source, args);
}

// Joins the captured log into one string with a line break after each entry, so that a failed
// expectation can print what the graph logged on the way.
std::string Logged()
{
    std::string all;
    for (const std::string& line : LogLines())
        all += line + "\n";
    return all;
}

// Does the same for the failed engine asserts collected during a test. An empty result means none
// failed.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        all += asserts[i] + "\n";
    return all;
}

// What a room may lack, for the broken cases.
struct RoomFaults
{
    bool noNearLayer = false;       // layer 4 is not in the layer table
    bool noClosingCutscene = false; // TL69 has no cutscene
    bool noClosingCamera = false;   // the closing cutscene's camera object is gone
};

// Fixture for a room and one table graph. A test calls BuildRoom first and Place second, because
// Place starts components on objects it looks up by name. After that it raises scene events or
// calls the graph's inputs, and moves time forward with Frame. Blocks, Checkpoints and the two
// output counters show how far a chain has come.
class LabTableGraphTest : public SaveSceneFixture
{
  protected:
    // A power of two is exact in binary, so adding frames brings no rounding drift: 32 frames are
    // exactly 0.5 s. The tests that expect a step in an exact update depend on this.
    static constexpr float kFrame = 1.0f / 64.0f;
    // A clip lasts 16 frames at this length, long enough for a test to catch it playing and short
    // enough to wait for.
    static constexpr float kClipSeconds = 0.25f;
    static constexpr int32_t kFirstLayer = 20; // layers 1-4 of the graph: 20-23

    void SetUp() override
    {
        // The base fixture is set up first, and the frame time is set after it so that the base
        // cannot overwrite the value.
        SaveSceneFixture::SetUp();
        s_DeltaTime = kFrame;
        s_LevelTime = 0.0f;
        // The engine call for the time since level load is replaced by LevelTime for as long as
        // this optional holds a value. Frame can then move that clock by hand.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        // The clips are native objects held by raw pointer, so they are destroyed by hand. This
        // comes after the base tear-down, when the Animation components that played them are no
        // longer updated.
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
        // Layer names cannot be taken back one by one: the table starts from its defaults again.
        GetTagManager().ResetDefaults();
    }
    // Static because the replaced engine call takes a plain function, which cannot carry the
    // fixture. That is also why s_LevelTime is static and SetUp has to reset it for each test.
    static float LevelTime() { return s_LevelTime; }
    // Counts layers from 1 as the graph does: Bit(1) is 1 << 20 and Bit(4) is 1 << 23.
    static int32_t Bit(int32_t layer) { return 1 << (kFirstLayer + layer - 1); }

    // The name must exist in the room, since On uses the result of the lookup without a check.
    // When two objects share a name, a test has to keep its own reference instead.
    qv::Ref<GameObject> Named(const char* name) { return GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // The starting visibility is set explicitly, so that a later change seen through Visible comes
    // from the graph.
    qv::Ref<GameObject> Shown(const char* name, bool visible)
    {
        qv::Ref<GameObject> go = Make(name);
        Add<Game::VisibilityController>(go)->SetVisible(visible);
        return go;
    }
    // May be called more than once for an object. The first call adds the Animation component and
    // later calls add a further clip to the same one, as for the drawer with its two clips.
    qv::Ref<GameObject> Animated(qv::Ref<GameObject> go, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->GetComponent<TarvoEngine::Animation>();
        if (animation.IsNull())
        {
            animation = go->AddComponent<TarvoEngine::Animation>();
            // Registered only when the component is created. A second entry for the drawer would
            // make Frame update its animation twice per frame.
            animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
        }
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        return go;
    }
    // Builds a face with a child object as its camera target. CameraOn compares these targets, so
    // each face needs a view of its own.
    qv::Ref<Game::Face> FaceWithView(const char* name, float x)
    {
        qv::Ref<GameObject> go = Make(name);
        qv::Ref<GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        // The world position is set after the parenting, so x is the view's place in the room
        // whatever the parent's transform is.
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        return Add<Game::Face>(go);
    }
    // Makes a clip of its own for the name and records it in the map, so that SoundsOf can later
    // count that clip in the pool by the same name.
    qv::Ref<TarvoEngine::AudioClip> Sounded(const char* name)
    {
        qv::Ref<TarvoEngine::AudioClip> clip = Clip((std::string(name) + ".wav").c_str(), 5.0f);
        sounds[name] = clip;
        return clip;
    }
    // The item has a hint but starts with it unavailable, so a hint that shows up later was given
    // by a chain. State 2 is what the tests call active and 0 is locked; starting at 1 makes a
    // change to either visible.
    qv::Ref<ProbeItem> Item(qv::Ref<GameObject> go, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(go);
        item->hints->Add(Text("a hint"));
        item->SetState(state);
        item->SetHintAvailable(false);
        return item;
    }

    // Every name on its own object with the components its chains reach.
    void BuildRoom(RoomFaults faults = {})
    {
        // The layer table is shared between tests, so it starts from its defaults before layers 20
        // to 23 get their names. With noNearLayer the index 3 is skipped and layer 23 stays
        // unnamed.
        GetTagManager().ResetDefaults();
        for (int32_t i = 0; i < 4; ++i)
            if (!(faults.noNearLayer && i == 3))
                GetTagManager().RegisterLayer(kFirstLayer + i, core::string(i == 0   ? kTableLayerViewA
                                                                            : i == 1 ? kTableLayerViewB
                                                                            : i == 2 ? kTableLayerReveal
                                                                                     : kTableLayerNear));
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        music = Add<Game::MusicManager>(Make("Music"));
        // The chains pick their music by mood name, so each of the two moods needs a track in the
        // manager under that name.
        for (const char* mood : {kTableMoodBeamOne, kTableMoodBeamThree})
        {
            qv::Ref<Game::MusicTrack> track = qv::New<Game::MusicTrack>();
            track->name = Text(mood);
            track->clip = Sounded(mood);
            music->tracks->Add(track);
        }
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        // This camera object is also the one that Beam1Active moves to the pose. Leaving it out
        // produces the case in which the closing cutscene lacks an object.
        if (!faults.noClosingCamera)
            Add<TarvoEngine::Camera>(Make(kTableCutsceneCamera))->set_enabled(false);
        for (const char* name : {kTableBeamCutscene, kTableClosingCutscene})
        {
            qv::Ref<GameObject> go = Make(name);
            // The comparison is between pointers, which works because the loop copies the very
            // constant it is compared with. With the fault the object itself is still made, so
            // only the component is absent; the signal relay and the random sound are put on that
            // object further down.
            if (name == kTableClosingCutscene && faults.noClosingCutscene)
                continue;
            // The list order matters to the tests: index 0 is the beam cutscene and index 1 the
            // closing one. With noClosingCutscene there is no index 1.
            cutscenes.push_back(Add<Game::Cutscene>(go));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        // x is raised before each call, so the first view stands at -6.5 and the tenth at 7.0. No
        // two faces share a camera position.
        float x = -8.0f;
        for (const char* name :
             {kTableBeamCutsceneFace, kTableStageFace, kTableCabinetFace, kTableBeamFace, kTableClosingFace,
              kTableClosingCutsceneFace, kTableReceiver1Face, kTableUnlockFace1, kTableUnlockFace2, kTableUnlockFace3})
            FaceWithView(name, x += 1.5f);
        // These faces start locked so that the unlocking at the end of the pick-up chain can be
        // observed.
        for (const char* name : {kTableUnlockFace1, kTableUnlockFace2, kTableUnlockFace3})
            On<Game::Face>(name)->Lock();
        for (const char* name : {kTableReceiver1, kTableReceiver2})
            Add<Game::PuzzleItemReceiveInventory>(Make(name))->SetState(2);
        // Both key items start in the inventory, so Holds is true for them until a receiver's
        // chain takes them out.
        for (const char* name : {kTableKeyItem1, kTableKeyItem2})
        {
            qv::Ref<GameObject> go = Make(name);
            Item(go, 2);
            inventory->Items->Add(Add<Game::InventoryItem>(go));
        }
        // This item plays through an AudioSource of its own. Tests therefore ask Sounding about
        // it, while SoundsOf stays at 0.
        Add<TarvoEngine::AudioSource>(Named(kTableKeyItem2))->set_clip(Sounded(kTableKeyItem2));
        // These items start in state 1, neither active nor locked, so the chains that activate or
        // lock them leave a visible change.
        for (const char* name :
             {kTableBeamPanel, kTableTrackedItem, kTableReceiver2Item, kTableDrawerItem, kTableBeamItem1,
              kTableBeamItem2, kTableBeamItem3, kTableDrawerPuzzle, kTableBeamSwitch, kTableBeamTarget})
            Item(Make(name), 1);
        Item(Shown(kTableReceiver1Shown, false), 1);
        // One object carries several roles: a pick-up that also answers as a puzzle item, an
        // inventory item and a sound source. It is not put in the inventory here; a test that
        // checks its removal adds it first.
        qv::Ref<GameObject> pickup = Shown(kTablePickup, false);
        Add<Game::InventoryItemPickup>(pickup)->SetState(1);
        Add<Game::InventoryItem>(pickup);
        Add<TarvoEngine::AudioSource>(pickup)->set_clip(Sounded(kTablePickup));
        for (const char* name :
             {kTableThirdBeam, kTableReceiver2Shown, kTableRevealed1, kTableRevealed2, kTableRevealed3, kTableRevealed4,
              kTableRevealed5, kTableHintMark, kTableLaserBeam, kTableBeamGlow, kTableCabinetBeam})
            Shown(name, false);
        Animated(Shown(kTableStageObject, false), kTableClipStageTurn);
        // The props start visible because the closing hides them at black.
        for (const char* name : {kTableProp1, kTableProp2, kTableProp3, kTableProp4, kTableProp5, kTableProp6,
                                 kTableProp7, kTableProp8, kTableProp9, kTableProp10, kTableProp11, kTableProp12})
            Shown(name, true);
        Animated(Make(kTableArm), kTableClipArmSwing);
        Animated(Shown(kTableCover, true), kTableClipCoverLift);
        // Two clips on one Animation: the first opens the drawer and the second is the one the
        // solved drawer puzzle plays.
        Animated(Animated(Make(kTableDrawer), kTableClipDrawerOpen), kTableClipDrawerSlide);
        Animated(Make(kTableCabinetDoor), kTableClipCabinetOpen);
        // Each lid gets a clip of its own for its sound event, so SoundsOf can tell the cabinet
        // lid from the beam lid.
        for (const char* name : {kTableCabinetLid, kTableBeamLid})
            Add<Game::AnimEventPlayClip>(Animated(Make(name), kTableClipLidOpen))->Clip = Sounded(name);
        for (const char* name : {kTableBeamLens1, kTableBeamLens2, kTableBeamLens3})
            Animated(Make(name), kTableClipLensTurn);
        for (const char* name : {kTableBeamLight1, kTableBeamLight2, kTableBeamLight3})
            Animated(Make(name), kTableClipLightRise);
        Animated(Make(kTableCentrepiece), kTableClipCentreRise);
        // The flag starts true so that its clearing at the end of the pick-up chain can be seen.
        for (const char* name : {kTableDial1, kTableDial2, kTableDial3})
            Add<Game::PuzzleItemRotateSegments>(Make(name))->snapToStartSegment = true;
        // Position and rotation both differ from a new object's, so a camera found at this pose
        // must have been moved there.
        qv::Ref<GameObject> pose = Make(kTableCutsceneCameraPose);
        pose->get_transform()->set_position(TarvoEngine::Vector3{1.0f, 2.0f, -3.0f});
        pose->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(10.0f, 20.0f, 0.0f));
        qv::Ref<GameObject> sequenceObject = Make(kTableLightSequence);
        sequence = Add<Game::LabRotorSequence>(sequenceObject);
        // The three steps start disabled. A solved beam item enables the next one, and the third
        // completes the sequence.
        for (int i = 0; i < 3; ++i)
        {
            qv::Ref<Game::LabRotor> rotor = Add<Game::LabRotor>(Make(("Rotor " + std::to_string(i)).c_str()));
            rotor->set_enabled(false);
            sequence->parts->Add(rotor);
        }
        view = Add<TarvoEngine::Camera>(Make(kTableCamera));
        view->set_enabled(false);
        // The starting mask shows layers 3 and 4 of the graph, bits 22 and 23, and neither of the
        // two views. Tests that need another mask set it themselves.
        view->set_cullingMask(Bit(3) | Bit(4));
        // The room's one controller object may carry the eyepiece too (one name for both).
        qv::Ref<GameObject> eyepieceObject = Named(kGameController);
        if (eyepieceObject.IsNull())
            eyepieceObject = Make(kGameController);
        eyepiece = Add<Game::Goggles>(eyepieceObject);
        // Three textures let the signal test tell where the last frames start: it expects index 1
        // out of 0 to 2.
        eyepiece->frameTextures = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(3);
        // The relay and the random sound share the closing cutscene's object, which exists even
        // when its cutscene component is left out.
        qv::Ref<GameObject> closing = Named(kTableClosingCutscene);
        signals = Add<Game::ValueEventRelay>(closing);
        qv::Ref<Game::RandomEventSound> random = Add<Game::RandomEventSound>(closing);
        random->Clips = qv::New<Game::AudioClipList>();
        random->Clips->Add(Sounded(kTableClosingCutscene));
        ambience = Add<Game::RandomClipPlayer>(Make(kTableAmbience));
        qv::Ref<GameObject> flashObject = Make(kTableFlash);
        flash = Add<Game::LabCurveFlash>(flashObject);
        flash->pattern = qv::Array<float>::New(1);
        flash->pattern->Data()[0] = 0.5f;
        Add<TarvoEngine::AudioSource>(flashObject)->set_clip(Sounded(kTableFlash));
        hud = Add<Game::HUD>(Make(kLabHud));
        hud->GogglesButton = Make("Goggles Button");
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        angle = Add<Game::AngleImpostor>(Make(kTableAngleImpostor));
        // The impostor shows itself on layer 2 and works on the same camera the signals switch.
        // The closing test relies on this when it expects layer 2 back in the mask once the
        // impostor is off.
        qv::Ref<GameObject> nearObject = Make(kTableDistanceImpostor);
        distance = Add<Game::DistanceImpostor>(nearObject);
        distance->impostorRenderer = Add<TarvoEngine::MeshRenderer>(nearObject);
        distance->playerCamera = view;
        distance->layer.m_Mask = Bit(2);
    }
    // The host with its saver, started as the engine would; the event components the graph added
    // start after it.
    void Place()
    {
        // The graph's Start adds the event components to the room's objects, so
        // StartEventComponents has to follow it. The saver sits on the same host as the graph
        // whose flags it keeps.
        qv::Ref<GameObject> host = Make("Table Graph");
        graph = Add<Game::LAB_TableComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        graph->Start();
        StartEventComponents();
        // Called for its effect alone: the tests read Saved as whether a save happened since the
        // last call, so this drops whatever starting the room caused.
        Saved();
        moved = 0;
        beamThree = 0;
        // The outputs are counted from here on, after Start, so the counters hold only what a
        // test's own actions raise.
        graph->logic->add_MovedToHub(qv::MakeDelegateFromLambda<Game::LAB_Table::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::LAB_Table::GraphEventArgs>) { ++moved; }));
        graph->logic->add_Beam_3_Active(qv::MakeDelegateFromLambda<Game::LAB_Table::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::LAB_Table::GraphEventArgs>) { ++beamThree; }));
    }
    // BuildRoom does not add these components. They appear in the graph's Start, and calling this
    // earlier would use null references.
    void StartEventComponents()
    {
        for (const char* name : {kTableReceiver1Shown, kTableReceiver2Item, kTableBeamItem1, kTableBeamItem2,
                                 kTableBeamItem3, kTableDrawerPuzzle, kTableKeyItem1, kTableKeyItem2, kTablePickup})
            On<Game::PuzzleItemSolvedEvent>(name)->Start();
        for (const char* name : {kTableReceiver1, kTableReceiver2})
            On<Game::InventoryDroppedOnReceiverEvent>(name)->Start();
    }
    // One frame: the animations, the cutscenes, the camera, the graph, then the fader.
    void Frame()
    {
        // Both clocks move by the same step: now drives the animations, and s_LevelTime is what
        // the replaced engine call returns.
        now += kFrame;
        s_LevelTime += kFrame;
        // Animations, cutscenes and camera go before the graph, so a clip that ends or a camera
        // that arrives in this frame is already visible to the graph's update. The fader goes
        // last, so a fade the graph starts here takes its first step in the same frame.
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        ++updates;
    }
    // Returns the number of frames run, which the timing tests compare with an exact value. The
    // default limit of 2000 frames is 31.25 s of game time and keeps a chain that never finishes
    // from hanging the test.
    template <class F> int FramesUntil(F done, int limit = 2000)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    qv::Ref<Game::PuzzleItem> PuzzleItemOf(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return PuzzleItemOf(name)->get_State(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // Counts the named clip in the shared sound pool. Objects with an AudioSource of their own do
    // not show up here; Sounding is the check for those.
    int32_t SoundsOf(const char* name) { return PooledWith(sounds[name]); }
    bool Sounding(const char* name) { return On<TarvoEngine::AudioSource>(name)->get_isPlaying(); }
    // Compares the camera's target, not its position, so it turns true as soon as the camera is
    // sent and not when it arrives. Waiting for an arrival needs a second condition.
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    // A chain that holds input raises this count and has to lower it again, so 0 at the end of a
    // test means no chain kept the input blocked.
    int32_t Blocks() { return controller->InputBlockCount(); }
    // Raises the receiver's event directly, so the receiver's own state does not filter the drop.
    // Passing "ItemDroppedInactive" imitates a drop on an inactive receiver.
    void Drop(const char* receiver, qv::Ref<GameObject> item, const char* event = "ItemDropped")
    {
        qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
        args->Item = item;
        Raise(On<Game::InventoryDroppedOnReceiverEvent>(receiver).get(), event, args);
    }
    // Raises the event and nothing more: the item's state and the inventory are changed by the
    // graph's chain or by the test itself.
    void PickUp()
    {
        Raise(On<Game::InventoryItemPickup>(kTablePickup).get(), "PickedUp", qv::New<System::EventArgs>());
    }
    void Signal(qv::Ref<System::Object> value) { signals->Raise(value); }
    // Raises TurnedOn without turning the eyepiece on, which tests the cue apart from the
    // eyepiece's own behaviour.
    void EyepieceOn()
    {
        qv::Ref<Game::GogglesEventArgs> args = qv::New<Game::GogglesEventArgs>();
        args->Value = System::String::Empty();
        Raise(eyepiece.get(), "TurnedOn", args);
    }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static int32_t Id(const char* checkpoint) { return Game::GameProgress::CheckpointId(Text(checkpoint)); }
    // Returns 0 when nothing has been saved yet, so a wait on a checkpoint can call this from its
    // first frame.
    int32_t LastCheckpoint()
    {
        std::vector<int32_t> ids = Checkpoints();
        return ids.empty() ? 0 : ids.back();
    }
    // The beam items made active by the drawer puzzle's chain (checkpoint 7).
    void OpenBeamItems()
    {
        // The assertions below end only this helper when they fail, not the test that called it,
        // so that test runs on and may report further failures.
        PuzzleItemOf(kTableDrawerPuzzle)->Solve();
        FramesUntil([&] { return LastCheckpoint() == Id(kTableCheckpointBeamItems); });
        ASSERT_EQ(State(kTableBeamItem1), 2);
        ASSERT_EQ(Blocks(), 0);
    }
    // Counts lines and not occurrences: a line that holds the words twice still counts once.
    static size_t Mentioning(const Strings& lines, const std::string& words)
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.find(words) != std::string::npos ? 1 : 0;
        return n;
    }

    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    // Held in the order BuildRoom adds them, beam first and closing second.
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    std::map<std::string, qv::Ref<TarvoEngine::AudioClip>> sounds;
    // Kept as a double apart from the level time because the native animation update takes the
    // time as its argument.
    double now = 0.0;
    int updates = 0;
    int moved = 0;
    int beamThree = 0;
    static inline float s_LevelTime = 0.0f;
    // Optional so that the replacement begins in SetUp, after the base fixture, and ends when the
    // fixture is destroyed.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::LabRotorSequence> sequence;
    qv::Ref<TarvoEngine::Camera> view;
    qv::Ref<Game::Goggles> eyepiece;
    qv::Ref<Game::ValueEventRelay> signals;
    qv::Ref<Game::RandomClipPlayer> ambience;
    qv::Ref<Game::LabCurveFlash> flash;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::AngleImpostor> angle;
    qv::Ref<Game::DistanceImpostor> distance;
    qv::Ref<Game::LAB_TableComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

// Raises each source once and looks for the effects of its own chain, together with the absence of
// a neighbour's. The second half calls OnDisable and OnEnable to separate handlers bound to the
// scene from inputs called on the logic.
TEST_F(LabTableGraphTest, EachSubscriptionRunsItsOwnChainOnceAndDisablingStopsOnlyTheSceneHandlers)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // TL11's locked touch runs nothing; its solve and unsolve set the flag.
    Raise(On<Game::PuzzleItem>(kTableTrackedItem).get(), "LockedTouch", qv::New<System::EventArgs>());
    EXPECT_FALSE(graph->get_TrackedItemSolved());
    EXPECT_FALSE(Saved());
    PuzzleItemOf(kTableTrackedItem)->Solve();
    EXPECT_TRUE(graph->get_TrackedItemSolved());
    PuzzleItemOf(kTableTrackedItem)->Unsolve();
    EXPECT_FALSE(graph->get_TrackedItemSolved());
    // Picking TL22 up runs only its pick-up chain: out of the inventory, no hint; its solve gives the
    // drawer's hint and shows TL46.
    inventory->Items->Add(On<Game::InventoryItem>(kTablePickup));
    PickUp();
    EXPECT_FALSE(Holds(kTablePickup));
    // Still no hint: PickedUp and the solve are separate events of the same object, and the hint
    // belongs to the solve.
    EXPECT_FALSE(PuzzleItemOf(kTableDrawerPuzzle)->get_HintAvailable());
    EXPECT_EQ(Blocks(), 1) << "the pick-up's delay" << Logged();
    // Both conditions are needed, since the checkpoint shows that the chain got to its end and the
    // count shows that it let go of the input.
    FramesUntil([&] { return Blocks() == 0 && LastCheckpoint() == Id(kTableCheckpointPickup); });
    EXPECT_EQ(Blocks(), 0);
    PuzzleItemOf(kTablePickup)->Solve();
    EXPECT_TRUE(PuzzleItemOf(kTableDrawerPuzzle)->get_HintAvailable());
    EXPECT_TRUE(Visible(kTableHintMark));
    // One Completed of TL45 runs Q1 (its delay) then Q2 (TL47 locked, TL72's sound), once each.
    PuzzleItemOf(kTableBeamSwitch)->SetState(2);
    // Completed is raised directly, without lighting any step, so both of its handlers are tested
    // apart from the beam items.
    Raise(sequence.get(), "Completed", qv::New<System::EventArgs>());
    EXPECT_EQ(State(kTableBeamSwitch), 0);
    EXPECT_EQ(SoundsOf(kTableFlash), 0) << "an AudioSource of its own, not the pool";
    EXPECT_TRUE(Sounding(kTableFlash));
    EXPECT_EQ(Blocks(), 1) << "one delay, one block";
    // The limit leaves room for the delay, which the closing test measures at 255 updates.
    FramesUntil([&] { return Blocks() == 0; }, 400);
    // Disabled: no scene handler runs; the inputs still run their chains.
    graph->OnDisable();
    // The item still changes its own state here. The flag stays false because the graph's handler
    // is no longer subscribed.
    PuzzleItemOf(kTableTrackedItem)->Solve();
    EXPECT_FALSE(graph->get_TrackedItemSolved());
    // Inputs are plain calls on the logic and need no subscription, so disabling the component
    // does not stop them.
    graph->logic->Beam1Active();
    EXPECT_TRUE(Visible(kTableLaserBeam)) << "the input ran while disabled";
    // Enabled again: every handler once.
    PuzzleItemOf(kTableTrackedItem)->Unsolve();
    // The item was unsolved while nobody listened, so the next solve is a fresh change that the
    // handlers bound again can answer.
    graph->OnEnable();
    PuzzleItemOf(kTableTrackedItem)->Solve();
    EXPECT_TRUE(graph->get_TrackedItemSolved());
    const int32_t before = State(kTableReceiver2Item);
    inventory->Items->Add(On<Game::InventoryItem>(kTableKeyItem2));
    Drop(kTableReceiver2, Named(kTableKeyItem2));
    EXPECT_EQ(SoundsOf(kTableKeyItem2), 0);
    EXPECT_TRUE(Sounding(kTableKeyItem2));
    EXPECT_NE(State(kTableReceiver2Item), before);
    EXPECT_EQ(LastCheckpoint(), Id(kTableCheckpointReceiver2)) << Logged();
    std::vector<int32_t> ids = Checkpoints();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), Id(kTableCheckpointReceiver2)), 1) << "the chain ran once";
}

TEST_F(LabTableGraphTest, AFadeThatEndsWhileTheGraphIsDisabledStillContinuesItsChain)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    PickUp();
    FramesUntil([&] { return fader->IsFadingToColour(); });
    // Only the scene subscriptions are cut. Frame keeps updating the graph and the fader, and the
    // chain goes on from the fade's end, which is not one of the scene events.
    graph->OnDisable();
    FramesUntil([&] { return Visible(kTableStageObject); }, 200);
    EXPECT_TRUE(Visible(kTableStageObject)) << "the fade's end went on while disabled";
    EXPECT_TRUE(CameraOn(kTableStageFace));
}

TEST_F(LabTableGraphTest, TheReceiversTakeTheirItemsTheSecondOnlyOnceTheTrackedItemIsSolvedAndByIdentity)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // TL06 on TL05: out of the inventory at once, TL07 shown; at TL75 TL07 active, TL05 locked, 2.
    Drop(kTableReceiver1, Named(kTableKeyItem1));
    EXPECT_FALSE(Holds(kTableKeyItem1));
    EXPECT_TRUE(Visible(kTableReceiver1Shown));
    EXPECT_NE(State(kTableReceiver1Shown), 2);
    EXPECT_EQ(State(kTableReceiver1), 2);
    // The camera's target is set long before the camera gets there, so the state is the condition
    // that really waits for the arrival.
    FramesUntil([&] { return CameraOn(kTableReceiver1Face) && State(kTableReceiver1Shown) == 2; });
    EXPECT_EQ(State(kTableReceiver1Shown), 2);
    EXPECT_EQ(State(kTableReceiver1), 0);
    EXPECT_EQ(Checkpoints(), std::vector<int32_t>{Id(kTableCheckpointReceiver1)});
    EXPECT_EQ(Blocks(), 0);
    // A drop while the receiver is inactive only records the item.
    Drop(kTableReceiver2, Named(kTableKeyItem2), "ItemDroppedInactive");
    // The item is still held: an inactive drop removes nothing and shows nothing.
    EXPECT_TRUE(Holds(kTableKeyItem2));
    // TL13 on TL12 with TL11 solved, then unsolved: text 1's box only; the item stays.
    PuzzleItemOf(kTableTrackedItem)->Solve();
    // Solving and then unsolving proves that the receiver goes by the flag's present value and not
    // by whether the item was ever solved.
    PuzzleItemOf(kTableTrackedItem)->Unsolve();
    // No text before the drop, so the message checked next must come from the drop.
    EXPECT_TRUE(hud->get_MessageText().IsNull());
    Drop(kTableReceiver2, Named(kTableKeyItem2));
    ASSERT_FALSE(hud->get_MessageText().IsNull());
    EXPECT_EQ(hud->get_MessageText()->ToUtf8(), kTableTrackedItemFirst) << "text 1's box";
    EXPECT_TRUE(Holds(kTableKeyItem2));
    EXPECT_FALSE(Visible(kTableReceiver2Shown));
    EXPECT_EQ(State(kTableReceiver2), 2);
    EXPECT_EQ(Checkpoints().size(), 1u);
    // A copy named TL13: refused by identity.
    PuzzleItemOf(kTableTrackedItem)->Solve();
    // The reference is taken before the copy exists, because afterwards a lookup by name could
    // return either object. The tracked item is solved by now, so the refusal below can only come
    // from the identity check.
    qv::Ref<GameObject> keyItem2 = Named(kTableKeyItem2);
    qv::Ref<GameObject> copy = Make(kTableKeyItem2);
    Drop(kTableReceiver2, copy);
    EXPECT_FALSE(Visible(kTableReceiver2Shown));
    EXPECT_EQ(Checkpoints().size(), 1u);
    // TL13 itself with TL11 solved: TL14 shown, TL15 active, TL11 and TL12 locked, TL13 removed and
    // its sound, checkpoint 3.
    Drop(kTableReceiver2, keyItem2);
    EXPECT_TRUE(Visible(kTableReceiver2Shown));
    EXPECT_EQ(State(kTableReceiver2Item), 2);
    EXPECT_EQ(State(kTableTrackedItem), 0);
    EXPECT_EQ(State(kTableReceiver2), 0);
    // Uses the kept reference and not Holds, which would look the item up by a name that two
    // objects now share.
    EXPECT_FALSE(inventory->Items->Contains(keyItem2->GetComponent<Game::InventoryItem>()));
    EXPECT_TRUE(keyItem2->GetComponent<TarvoEngine::AudioSource>()->get_isPlaying());
    EXPECT_EQ(LastCheckpoint(), Id(kTableCheckpointReceiver2));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabTableGraphTest, TheMastersInputsRunTheFirstCutsceneAndTheCabinetsClipsWithInputHeldBetween)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Beam1Active: TL48 shown, TL02 at TL30's world pose before the cutscene; the rest after it.
    graph->logic->Beam1Active();
    EXPECT_TRUE(Visible(kTableLaserBeam));
    // The local variable moved below is the cutscene camera's transform and hides the fixture's
    // counter of that name within this test.
    qv::Ref<TarvoEngine::Transform> pose = Named(kTableCutsceneCameraPose)->get_transform();
    qv::Ref<TarvoEngine::Transform> moved = Named(kTableCutsceneCamera)->get_transform();
    EXPECT_LT(TarvoEngine::Vector3::Distance(moved->get_position(), pose->get_position()), 1e-4f);
    // A quaternion and its negative are the same rotation, hence the absolute value. A product of
    // 0.9999 still allows an angle of about 1.6 degrees.
    EXPECT_GT(std::abs(TarvoEngine::Quaternion::Dot(moved->get_rotation(), pose->get_rotation())), 0.9999f);
    EXPECT_TRUE(controller->get_IsCutscenePending());
    EXPECT_TRUE(cutscenes[0]->IsPlaying());
    // These three checks run while the cutscene is still playing, so they show that the panel, the
    // ambience group and the checkpoint wait for its end.
    EXPECT_NE(State(kTableBeamPanel), 2);
    EXPECT_EQ(ambience->get_ClipGroup(), 0);
    EXPECT_TRUE(Checkpoints().empty());
    FramesUntil([&] { return !controller->get_IsCutscenePending(); });
    EXPECT_EQ(State(kTableBeamPanel), 2);
    EXPECT_EQ(ambience->get_ClipGroup(), 1);
    EXPECT_EQ(Checkpoints(), std::vector<int32_t>{Id(kTableCheckpointBeamOne)});
    EXPECT_EQ(Blocks(), 0);
    // Cab_Beam_Solved: the camera at TL25 as the call returns, TL31's sound, input held; clip 7 in
    // the 32nd update, then clip 5; TL22 and TL74 active, checkpoint 5, input free at clip 5's end.
    graph->logic->Cab_Beam_Solved();
    EXPECT_TRUE(CameraOn(kTableCabinetFace));
    EXPECT_TRUE(Visible(kTablePickup));
    EXPECT_TRUE(Visible(kTableCabinetBeam));
    EXPECT_EQ(SoundsOf(kTableCabinetLid), 1);
    EXPECT_EQ(Blocks(), 1);
    // 32 updates of 1/64 s are 0.5 s from the call to the lid's clip.
    const int clip7 = FramesUntil([&] { return Playing(kTableCabinetLid, kTableClipLidOpen); }, 100);
    EXPECT_EQ(clip7, 32);
    int held = 0;
    // Input is checked before each frame, so a gap between the delay, the lid's clip and the
    // door's clip would fail in the frame where it opens. The bound of 200 frames ends the loop if
    // the pick-up never becomes active.
    while (State(kTablePickup) != 2 && held < 200)
    {
        EXPECT_GE(Blocks(), 1) << "input held from the delay to clip 5's end";
        Frame();
        ++held;
    }
    EXPECT_TRUE(Playing(kTableCabinetDoor, kTableClipCabinetOpen) || State(kTablePickup) == 2);
    EXPECT_EQ(State(kTableBeamTarget), 2);
    EXPECT_EQ(LastCheckpoint(), Id(kTableCheckpointCabinetBeam));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabTableGraphTest, TheSolvedItemsOpenTheThirdBeamTheDrawerAndTheBeamItems)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // TL07 solved: TL33's sound before the camera arrives; clips 7 then 1; TL09, mood 2, group 2,
    // Beam_3_Active once.
    PuzzleItemOf(kTableReceiver1Shown)->SetState(2);
    PuzzleItemOf(kTableReceiver1Shown)->Solve();
    EXPECT_TRUE(Visible(kTableBeamGlow));
    // The lid's sound comes at once, while its clip waits for the camera, so the two are checked
    // on either side of the move.
    EXPECT_EQ(SoundsOf(kTableBeamLid), 1);
    EXPECT_FALSE(Playing(kTableBeamLid, kTableClipLidOpen)) << "the camera is still on its way";
    FramesUntil([&] { return Playing(kTableBeamLid, kTableClipLidOpen); });
    EXPECT_TRUE(CameraOn(kTableBeamFace));
    FramesUntil([&] { return Playing(kTableArm, kTableClipArmSwing); });
    // The arm has only begun to swing, so the output to the master must not have been raised yet.
    EXPECT_EQ(beamThree, 0);
    FramesUntil([&] { return beamThree > 0; });
    EXPECT_TRUE(Visible(kTableThirdBeam));
    EXPECT_EQ(ambience->get_ClipGroup(), 2);
    // The wait above ends at the first raise, and this check makes sure there was no second one in
    // the same frame.
    EXPECT_EQ(beamThree, 1);
    EXPECT_EQ(Blocks(), 0);
    // TL15 solved: clip 2, TL16 and TL14 hidden, clip 3, TL18 and TL26 active, checkpoint 4.
    PuzzleItemOf(kTableReceiver2Item)->Solve();
    EXPECT_TRUE(Playing(kTableCover, kTableClipCoverLift));
    FramesUntil([&] { return LastCheckpoint() == Id(kTableCheckpointDrawer); });
    EXPECT_FALSE(Visible(kTableCover));
    EXPECT_EQ(State(kTableDrawerItem), 2);
    EXPECT_EQ(State(kTableDrawerPuzzle), 2);
    // TL26 solved: clip 6 on TL17 in the 32nd update, then the five active and checkpoint 7.
    PuzzleItemOf(kTableDrawerPuzzle)->Solve();
    // The same half second as for the cabinet: 32 updates from the solve to the clip.
    const int clip6 = FramesUntil([&] { return Playing(kTableDrawer, kTableClipDrawerSlide); }, 100);
    EXPECT_EQ(clip6, 32);
    FramesUntil([&] { return LastCheckpoint() == Id(kTableCheckpointBeamItems); });
    for (const char* name : {kTableBeamItem1, kTableBeamItem3, kTableBeamItem2, kTableBeamSwitch, kTableBeamTarget})
        EXPECT_EQ(State(name), 2) << name;
    // The hints: TL06 solved gives TL05's and saves; TL13 solved gives TL11's.
    Saved();
    // The save state was read and dropped just before, so the save seen below belongs to this
    // solve.
    PuzzleItemOf(kTableKeyItem1)->Solve();
    EXPECT_TRUE(PuzzleItemOf(kTableReceiver1)->get_HintAvailable());
    EXPECT_TRUE(Saved());
    PuzzleItemOf(kTableKeyItem2)->Solve();
    EXPECT_TRUE(PuzzleItemOf(kTableTrackedItem)->get_HintAvailable());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabTableGraphTest, ThePickUpPlaysBehindTwoFadesWithTheEyepieceOffAndUnlocksAfterTheLastFadeIn)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Turned on beforehand so that the chain has something to turn off.
    eyepiece->TurnOn();
    inventory->Items->Add(On<Game::InventoryItem>(kTablePickup));
    PickUp();
    EXPECT_FALSE(Holds(kTablePickup)) << "in the pick-up's frame";
    const int firstFade = FramesUntil([&] { return fader->IsFadingToColour(); }, 100);
    // Half a second passes between the pick-up and the start of the first fade.
    EXPECT_EQ(firstFade, 32);
    FramesUntil([&] { return Visible(kTableStageObject); });
    // A full progress in the frame the stage object appears means the change happens when the
    // screen is covered.
    EXPECT_FLOAT_EQ(fader->get_Progress(), 1.0f) << "while black";
    EXPECT_FALSE(eyepiece->IsOn());
    EXPECT_TRUE(CameraOn(kTableStageFace));
    // The symbol marks the second black frame: the stage is hidden again and the cue armed, while
    // the dials still wait for the last fade-in.
    FramesUntil([&] { return eyepiece->SymbolIndex() == 0; });
    EXPECT_FALSE(eyepiece->IsOn()) << "the symbol is set while the eyepiece is off";
    EXPECT_FALSE(Visible(kTableStageObject));
    EXPECT_TRUE(graph->get_GogglesCuePending());
    EXPECT_TRUE(On<Game::PuzzleItemRotateSegments>(kTableDial1)->snapToStartSegment) << "the dials come later";
    int blocked = 0;
    // Runs to the checkpoint while checking in each frame that input is held and the face still
    // locked, so neither may be released before the chain's last step.
    while (LastCheckpoint() != Id(kTableCheckpointPickup) && blocked < 400)
    {
        EXPECT_GE(Blocks(), 1);
        EXPECT_TRUE(On<Game::Face>(kTableUnlockFace1)->get_Locked());
        Frame();
        ++blocked;
    }
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear) << "after the last fade-in";
    // A fade started over a running one would raise this count, so 0 shows that the two fades
    // follow one another.
    EXPECT_EQ(fader->get_ReplacedFades(), 0) << "no fade replaced a running one";
    for (const char* name : {kTableDial1, kTableDial2, kTableDial3})
        EXPECT_FALSE(On<Game::PuzzleItemRotateSegments>(name)->snapToStartSegment) << name;
    for (const char* name : {kTableRevealed1, kTableRevealed2, kTableRevealed3, kTableRevealed4, kTableRevealed5})
        EXPECT_TRUE(Visible(name)) << name;
    for (const char* name : {kTableUnlockFace1, kTableUnlockFace2, kTableUnlockFace3})
        EXPECT_FALSE(On<Game::Face>(name)->get_Locked()) << name;
    EXPECT_EQ(Blocks(), 0);
    // The cue: TL22's sound at the first turn-on only.
    EyepieceOn();
    EXPECT_TRUE(Sounding(kTablePickup));
    EXPECT_FALSE(graph->get_GogglesCuePending());
    // The sound is stopped so that the next check can tell a cue played again from one still
    // sounding.
    On<TarvoEngine::AudioSource>(kTablePickup)->Stop();
    EyepieceOn();
    EXPECT_FALSE(Sounding(kTablePickup));
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear);
    EXPECT_EQ(Blocks(), 0);
}

// The closing for one order of the beam items: each solve starts clips 8 and 9 in one frame and
// lights a step; the third completes it; 255 updates later the fade out; at black the sixteen
// hide, TL64 and TL08 rewind, the camera snaps to TL70 and the cutscene cuts in; after it the
// flash stops, the sequence resets, the impostors go, layers 3 and 4 are off and the hub is next.
class LabTableClosingTest : public LabTableGraphTest, public ::testing::WithParamInterface<std::vector<int>>
{
};

TEST_P(LabTableClosingTest, TheThirdBeamCompletesTheSequenceAndTheClosingMovesToTheHubOnce)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    OpenBeamItems();
    // The flash is enabled by hand so that the end of the chain has something to stop.
    flash->set_enabled(true);
    // Layer 2 is left out on purpose. The closing should turn layers 3 and 4 off, leave layer 1
    // alone and bring layer 2 back through the distance impostor, so the bits go from 20, 22 and
    // 23 to 20 and 21.
    view->set_cullingMask(Bit(1) | Bit(3) | Bit(4));
    struct Beam
    {
        const char* item;
        const char* lens;
        const char* light;
    } const beams[] = {{kTableBeamItem1, kTableBeamLens1, kTableBeamLight1},
                       {kTableBeamItem2, kTableBeamLens2, kTableBeamLight2},
                       {kTableBeamItem3, kTableBeamLens3, kTableBeamLight3}};
    int completed = 0;
    sequence->add_Completed(qv::MakeDelegateFromLambda<Game::LabRotorSequence::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++completed; }));
    const std::vector<int>& order = GetParam();
    for (size_t k = 0; k < order.size(); ++k)
    {
        const Beam& beam = beams[order[k]];
        PuzzleItemOf(beam.item)->Solve();
        EXPECT_TRUE(Playing(beam.lens, kTableClipLensTurn)) << beam.item;
        EXPECT_TRUE(Playing(beam.light, kTableClipLightRise)) << beam.item;
        // The steps light in the order of solving, not by item. For the order 2, 0, 1 the first
        // solve turns the third lens but enables step 0.
        EXPECT_EQ(sequence->parts->get_Item(int32_t(k))->get_enabled(), true) << "step " << k;
        // After the first two solves the sequence must still be open. The light's clip is left to
        // finish before the next item is solved, so the solves do not overlap.
        if (k + 1 < order.size())
        {
            EXPECT_EQ(completed, 0);
            FramesUntil([&] { return !Playing(beam.light, kTableClipLightRise); });
        }
    }
    // No frame has run since the third solve, so the completion and the checks below it happen
    // inside that call.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(State(kTableBeamSwitch), 0);
    EXPECT_TRUE(Sounding(kTableFlash));
    const int fadeOut = FramesUntil([&] { return fader->IsFadingToColour(); }, 400);
    // 255 updates are just under 4 s at 1/64 s a frame.
    EXPECT_EQ(fadeOut, 255) << "the fade out starts in the 255th update after it";
    int guard = 0;
    // The prop is checked before each frame, so it has to be visible up to the very update in
    // which the cutscene becomes pending. The guard stops after 100 frames if that never happens.
    while (!controller->get_IsCutscenePending() && guard++ < 100)
    {
        EXPECT_TRUE(Visible(kTableProp1)) << "hidden only at black";
        Frame();
    }
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kCovered);
    for (const char* name :
         {kTableProp1, kTableProp4, kTableProp12, kTableLaserBeam, kTableThirdBeam, kTableBeamGlow, kTableCabinetBeam})
        EXPECT_FALSE(Visible(name)) << name;
    EXPECT_TRUE(Playing(kTableCentrepiece, kTableClipCentreRise));
    EXPECT_TRUE(Playing(kTableArm, kTableClipArmSwing));
    EXPECT_TRUE(cutscenes[1]->IsPlaying());
    EXPECT_EQ(controller->get_CurrentFace(), On<Game::Face>(kTableClosingFace)) << "TL70 focused at black";
    EXPECT_EQ(moved, 0);
    FramesUntil([&] { return moved > 0; });
    EXPECT_EQ(moved, 1);
    EXPECT_FALSE(flash->get_enabled());
    EXPECT_FALSE(distance->get_enabled());
    EXPECT_FALSE(distance->impostorRenderer->get_enabled()) << "its renderer off";
    EXPECT_FALSE(angle->get_enabled());
    EXPECT_EQ(view->get_cullingMask() & (Bit(3) | Bit(4)), 0) << "layers 3 and 4 off";
    EXPECT_NE(view->get_cullingMask() & Bit(2), 0) << "the distance impostor's layer back in the mask";
    EXPECT_NE(view->get_cullingMask() & Bit(1), 0);
    // 40 frames, or 0.625 s, let the last fade-in finish and would also show a second move to the
    // hub.
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear);
    EXPECT_EQ(fader->get_ReplacedFades(), 0);
    EXPECT_EQ(Blocks(), 0);
    // The sequence counts from its first step again: a fourth solve completes nothing.
    PuzzleItemOf(beams[order[0]].item)->Unsolve();
    // Unsolving first makes this a new solve. It lights one step of three, so the completion count
    // must not move.
    PuzzleItemOf(beams[order[0]].item)->Solve();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

// Both orders name each of the three items once. The second differs from the items' own order, so
// a step tied to a fixed item would fail.
INSTANTIATE_TEST_SUITE_P(BeamOrders, LabTableClosingTest,
                         ::testing::Values(std::vector<int>{0, 1, 2}, std::vector<int>{2, 0, 1}));

TEST_F(LabTableGraphTest, SignalsSwitchTheViewsWithTheirFramesAndSoundsAndANullOrOtherValueIsNoSignal)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // One row per signal: the value sent, whether the eyepiece's frames should play, and which
    // view should be on afterwards. The last four rows, an unknown text, null, a non-text object
    // and an empty text, expect no change.
    struct Case
    {
        qv::Ref<System::Object> value;
        bool frames;
        int view; // 0: unchanged
    } const cases[] = {
        {Text(kTableSignalViewAFrames), true, 1}, {Text(kTableSignalViewA), false, 1},
        {Text(kTableSignalViewBFrames), true, 2}, {Text(kTableSignalViewB), false, 2},
        {Text("Table.Elsewhere"), false, 0},      {nullptr, false, 0},
        {qv::New<System::EventArgs>(), false, 0}, {System::String::Empty(), false, 0},
    };
    for (const Case& c : cases)
    {
        // A null value has no class to name, so it gets its label by hand.
        const std::string label = c.value.IsNull() ? "null" : c.value->GetClass()->name;
        // The mask starts with the wrong view on. For view A it goes from bits 22 and 21 to 22 and
        // 20, so a signal that did nothing cannot pass.
        view->set_cullingMask(Bit(3) | (c.view == 1 ? Bit(2) : Bit(1)));
        const int32_t before = view->get_cullingMask();
        // Sounds of earlier rows may still be in the pool, so the checks compare with this count
        // and not with a fixed number.
        const int32_t sounds = SoundsOf(kTableClosingCutscene);
        // The frames are started and the playing flag is then cleared, so a true flag after the
        // signal can only come from that signal.
        eyepiece->PlayLastFrames(0);
        FieldOf<bool>(eyepiece.get(), "m_FramesPlaying") = false;
        LogLines().clear();
        Signal(c.value);
        EXPECT_TRUE(LogLines().empty()) << label << ": no failure";
        EXPECT_EQ(eyepiece->get_FramesPlaying(), c.frames) << label;
        if (c.frames)
        {
            EXPECT_EQ(eyepiece->get_FrameIndex(), 1) << "the last frames of three";
        }
        if (c.view == 0)
        {
            EXPECT_EQ(view->get_cullingMask(), before) << label;
            EXPECT_EQ(SoundsOf(kTableClosingCutscene), sounds) << label;
            continue;
        }
        // The expected mask also holds layer 3, which belongs to neither view and must survive the
        // switch.
        const int32_t on = c.view == 1 ? Bit(1) : Bit(2), off = c.view == 1 ? Bit(2) : Bit(1);
        EXPECT_EQ(view->get_cullingMask(), Bit(3) | on) << label;
        EXPECT_EQ(view->get_cullingMask() & off, 0);
        EXPECT_EQ(SoundsOf(kTableClosingCutscene), sounds + 1) << label;
    }
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabTableGraphTest, TheEyepieceCueWaitsForItsFlagAndBothFlagsComeBackFromTheHostsSaver)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    EyepieceOn();
    EXPECT_FALSE(Sounding(kTablePickup)) << "not armed: nothing";
    PuzzleItemOf(kTableTrackedItem)->Solve();
    graph->set_GogglesCuePending(true);
    // The record is taken with both flags true, the opposite of their starting values, so a flag
    // that was not restored would show.
    qv::Ref<Game::GraphStateSaverState> record = qv::As<Game::GraphStateSaverState>(stateSaver->CaptureState());
    ASSERT_FALSE(record.IsNull());
    // Other entries of the record are skipped. The comparison also fixes the order in which the
    // two flags are written.
    Strings flags;
    for (const GraphRecordEntry& e : EntriesOf(record))
        if (std::get<1>(e) == "TrackedItemSolved" || std::get<1>(e) == "GogglesCuePending")
            flags.push_back(std::get<1>(e) + "=" + std::get<2>(e));
    EXPECT_EQ(flags, (Strings{"TrackedItemSolved=true", "GogglesCuePending=true"}));
    // A reloaded scene's graph starts with both false and takes them back from the record.
    TarvoEngine::Object::DestroyImmediate(graph->get_gameObject());
    qv::Ref<GameObject> host = Make("Reloaded Table Graph");
    graph = Add<Game::LAB_TableComponent>(host);
    qv::Ref<Game::GraphStateSaver> reloaded = Add<Game::GraphStateSaver>(host);
    EXPECT_FALSE(graph->get_TrackedItemSolved());
    // The record is loaded before Start, and the flags are read after it, so Start must not set
    // them back.
    reloaded->LoadState(record, 1);
    graph->Start();
    EXPECT_TRUE(graph->get_TrackedItemSolved());
    EXPECT_TRUE(graph->get_GogglesCuePending());
    // The reloaded graph's first turn-on plays the cue, once; the second receiver accepts TL13.
    EyepieceOn();
    EXPECT_TRUE(Sounding(kTablePickup));
    EXPECT_FALSE(graph->get_GogglesCuePending());
    Drop(kTableReceiver2, Named(kTableKeyItem2));
    EXPECT_EQ(State(kTableReceiver2Item), 2);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabTableGraphTest, ACullingStepWithoutItsLayerWarnsOnceNamingItAndTheClosingGoesOn)
{
    BuildRoom(RoomFaults{.noNearLayer = true});
    FailedAsserts asserts;
    Place();
    graph->logic->Relay_cutscene2_In();
    // Both layers are on before the closing reaches its culling steps, so the named one has a bit
    // to lose and the unnamed one a bit to keep.
    view->set_cullingMask(Bit(3) | Bit(4));
    LogLines().clear();
    FramesUntil([&] { return moved > 0; });
    EXPECT_EQ(moved, 1) << "the chain went on";
    // Counting the lines with the layer's name checks two things at once: the warning says which
    // layer is missing, and it is not repeated.
    EXPECT_EQ(Mentioning(LogLines(), kTableLayerNear), 1u);
    EXPECT_EQ(view->get_cullingMask() & Bit(3), 0);
    EXPECT_NE(view->get_cullingMask() & Bit(4), 0) << "the unnamed layer's bit stays";
    // A lookup that returns -1 for a missing layer, used as a shift count modulo 32, would touch
    // bit 31. This checks that the failed step sets no such bit.
    EXPECT_EQ(view->get_cullingMask() & (1 << 31), 0);
    EXPECT_EQ(Blocks(), 0);
}

// The closing cutscene without its component, or without its camera object: one warning each, no
// Finished, so Q4 does not run; the black frame's own steps and the fade in still do.
class LabTableBrokenClosingTest : public LabTableGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LabTableBrokenClosingTest, WarnsOnceAndNeverMovesToTheHub)
{
    const bool noCutscene = GetParam();
    BuildRoom(noCutscene ? RoomFaults{.noClosingCutscene = true} : RoomFaults{.noClosingCamera = true});
    FailedAsserts asserts;
    Place();
    // The flash doubles as a probe: the steps after the cutscene would disable it, so finding it
    // enabled shows that they did not run.
    flash->set_enabled(true);
    LogLines().clear();
    graph->logic->Relay_fade5_FadeOut();
    // A fixed 120 frames, 1.875 s, because the output that ends the intact chain is not expected
    // here and there is nothing to wait for.
    for (int i = 0; i < 120; ++i)
        Frame();
    // The expected text is taken from the graph runtime's own literals, so the test follows a
    // change of wording there.
    const std::string warning = (noCutscene ? Game::GraphRuntimeLiterals::CutsceneMissingComponents()
                                            : Game::GraphRuntimeLiterals::CutsceneMissingObjects())
                                    ->ToUtf8();
    EXPECT_EQ(Mentioning(LogLines(), warning), 1u);
    EXPECT_FALSE(Visible(kTableProp1)) << "the black frame's steps ran";
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(flash->get_enabled()) << "Q4 did not run";
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear);
    // The failed cutscene must not leave input held, even though its end is never reported.
    EXPECT_EQ(Blocks(), 0);
}

// True leaves out the cutscene component and false the camera object.
INSTANTIATE_TEST_SUITE_P(MissingCutscene, LabTableBrokenClosingTest, ::testing::Bool());

TEST_F(LabTableGraphTest, ARestartedDelayTakesNoSecondBlockAndAFadeDuringAFadeKeepsTheCountRight)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // The drawer puzzle solved twice inside its delay: one block, one clip.
    PuzzleItemOf(kTableDrawerPuzzle)->Solve();
    EXPECT_EQ(Blocks(), 1);
    // One frame passes so that the second solve arrives while the delay is already running.
    Frame();
    // The event is raised on the component directly, which enters the chain again without
    // unsolving the item first.
    Raise(On<Game::PuzzleItemSolvedEvent>(kTableDrawerPuzzle).get(), "OnSolved", qv::New<System::EventArgs>());
    EXPECT_EQ(Blocks(), 1) << "a restarted delay takes no second block";
    FramesUntil([&] { return LastCheckpoint() == Id(kTableCheckpointBeamItems); });
    // Zero shows that the restarted delay gave back exactly the one block it took.
    EXPECT_EQ(Blocks(), 0);
    // A fade started while the pick-up's first fade runs replaces it: its block is given back, the
    // chain goes on from the fade that replaced it, and the count ends where it began.
    PickUp();
    FramesUntil([&] { return fader->IsFadingToColour(); });
    const int32_t replaced = fader->get_ReplacedFades();
    // The relay is called as an input, in the middle of the first fade, so the fader has to drop
    // the running fade for the new one.
    graph->logic->Relay_fade1_FadeOut();
    EXPECT_EQ(fader->get_ReplacedFades(), replaced + 1);
    FramesUntil([&] { return LastCheckpoint() == Id(kTableCheckpointPickup); });
    // The replaced fade took a block before it was dropped. If that block were not given back, the
    // count would end above 0 here.
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear);
}
} // namespace GameTest::LabTableGraph
