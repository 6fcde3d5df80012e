// The cabinet graph on a room holding its 71 names at 1/60 s frames, driven by raising the room's
// scene events (the return slider really returns): the component's properties, the bindings across
// disable and enable, the hatch cycle through the dial and the slider, the slider's two unlock sets,
// the two branches joining in either order, the receivers, the laser sequence, the carrier's lanes
// and the finale, "Cab_Beam_Solved", and the eleven fields through the graph's saver. Each chain
// gives the input-block count back; a missing sound asserts once naming its step and the chain goes
// on.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Cabinet.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Lab/LabItemSlots.h"
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/ReturnSliderItem.h"
#include "Game/Scripts/Saving/LayerSaver.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::LabCabinetGraph
{
// Turns each entry of the literals list into a constant named k plus its id, so kHatchObject and
// the rest hold the text from that include and a renamed scene object needs no edit here. The
// graph and role arguments are dropped. Code below compares some of these names with ==, which
// compares pointers; that works because both sides are the same constant.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Cabinet.literals.inc"
#undef GRAPH_LITERAL

// Reaches a field the class does not expose: the class's field table gives the byte offset, and
// the returned reference points straight into the object. T has to be the field's own type, since
// the cast takes the caller's word for it, and the reference lives no longer than the object.
template <class T> T& FieldAt(System::Object* object, const char* name)
{
    const qv::FieldInfo* field = object->GetClass()->FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}

// Runs every handler of the named event field of a scene component.
template <class A> void Raise(System::Object* source, const char* event, qv::Ref<A> args)
{
    // An event nobody has subscribed to is a null field, so raising it is a silent no-op. Tests
    // that expect a reaction therefore have to call Place() first.
    qv::Ref<System::Delegate> list = FieldAt<qv::Ref<System::Delegate>>(source, event);
    if (list.IsNull())
        return;
    // The delegates are called one by one with a static cast to a handler taking (Object, A), so A
    // has to be the args type the event was declared with: InventoryDroppedEventArgs for the
    // drops, plain EventArgs for the dial and the dismissed message.
    qv::Ref<qv::Array<qv::Ref<System::Delegate>>> entries = list->GetInvocationList();
    for (int32_t i = 0; i < entries->Length(); ++i)
        static_cast<qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<A>)>*>(entries->Data()[i].get())
            ->Invoke(source, args);
}

// Joins the recorded asserts one to a line for a failure message, so a failing count also shows
// which asserts came; with none recorded it gives an empty text.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        all += asserts[i] + "\n";
    return all;
}

// SetUp() names these two slots, and the tests compare get_layer() with the same numbers, so the
// indices and the registration must change together.
constexpr int kLayerSwingingIndex = 20;
constexpr int kLayerRestingIndex = 21;

class LabCabinetGraphTest : public SaveSceneFixture
{
  protected:
    // 15 frames at the fixture's 1/60 s. The tray's second clip is twice this, 30 frames, and the
    // tolerances in the frame counts below rest on these lengths.
    static constexpr float kClipSeconds = 0.25f;

    // What a test may take out of the room; the defaults give the full one. A missing sound leaves
    // its object in place without an AudioSource, a missing emitter script puts a plain ProbeItem
    // on the first emitter instead, and a missing emitter object means no object of that name is
    // made. The second emitter is never affected.
    struct Options
    {
        bool finaleSound = true;
        bool laserSound = true;
        bool emitterScript = true;
        bool emitterObject = true;
    };

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // Frame() advances by this amount, and the expected counts are written for it: a
        // half-second delay is 30 frames. Another value would shift each EXPECT_NEAR on frames.
        s_DeltaTime = 1.0f / 60.0f;
        clock.emplace();
        GetTagManager().RegisterLayer(kLayerSwingingIndex, kLayerSwinging);
        GetTagManager().RegisterLayer(kLayerRestingIndex, kLayerResting);
    }
    void TearDown() override
    {
        // The managed references and the clock go before the base teardown. The clips are native
        // objects this fixture made itself, so they are destroyed by hand, after the base has
        // finished.
        graph = nullptr;
        slider = nullptr;
        saverOnHost = nullptr;
        clock.reset();
        SaveSceneFixture::TearDown();
        // The two layer names were registered for this fixture, so they are taken back rather than
        // left for the next one.
        GetTagManager().RegisterLayer(kLayerSwingingIndex, "");
        GetTagManager().RegisterLayer(kLayerRestingIndex, "");
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
        legacyClips.clear();
        animations.clear();
    }
    // Looks the name up afresh at every call and caches nothing, so after an object is renamed and
    // another made under its old name, the helpers built on this find the new one.
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The object has to exist: there is no null check on Named() here. Code that may run without
    // the first emitter goes through Named() and tests the result itself.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Finds the object or makes it. BuildRoom() gives many names several roles, and going through
    // this keeps all their components on one object, where Make() would add a second object of the
    // same name.
    qv::Ref<TarvoEngine::GameObject> Object(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Named(name);
        return go.IsNull() ? Make(name) : go;
    }
    void Animated(const char* name, const char* clip, float seconds = kClipSeconds)
    {
        qv::Ref<TarvoEngine::Animation> animation = Object(name)->GetComponent<TarvoEngine::Animation>();
        // The component is added, and its native pointer noted, just the first time. A second clip
        // on the same object reuses it; noting the pointer twice would make Frame() update that
        // animation twice per frame.
        if (animation.IsNull())
        {
            animation = Object(name)->AddComponent<TarvoEngine::Animation>();
            animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
        }
        // The native clip is kept for TearDown() to destroy; the Animation gets its managed
        // wrapper, registered under the name the tests later pass to Playing().
        legacyClips.push_back(MakeLegacyClip(clip, seconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
    }
    // Builds a face the camera can go to: a child view with its own switched-off camera and fixed
    // limits, and the Face added last, once the view hangs beneath it. The x differs for each
    // face, so going from one to another is a real move that takes frames.
    void FaceWithView(const char* name, float x)
    {
        qv::Ref<TarvoEngine::GameObject> go = Object(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go);
    }
    // Every name on one object with the components its role needs: the receivers active, the
    // items the graph activates locked, the third piece active, the shown objects hidden.
    void BuildRoom() { BuildRoom(Options{}); }
    // Builds the room without the graph, so that Place() finds its names when it runs. State 2 is
    // active and 0 locked throughout; the starting states are picked so that each change the graph
    // makes differs from what was there before.
    void BuildRoom(Options options)
    {
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make("Controller")));
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));

        Add<Game::LabCogTrain>(Object(kHatchGearsObject));
        qv::Ref<TarvoEngine::GameObject> sliderObject = Object(kReturnSliderObject);
        Add<Game::TouchReceiver>(sliderObject);
        slider = Add<Game::ReturnSliderItem>(sliderObject);
        // The slider runs along x with a length of 1, so the 0.8 that Release() sets is four
        // fifths of the way out. Start() is called by hand because no engine loop runs here.
        slider->axis = TarvoEngine::Vector3{1.0f, 0, 0};
        slider->length = 1.0f;
        slider->Start();
        Add<Game::PuzzleItemRotateBetweenPoints>(Object(kAngleDialObject))->releaseOnLimit = true;
        for (const char* name : {kReceiver1Object, kReceiver2Object, kReceiver3Object, kReceiver4Object})
        {
            // The first receiver alone starts active, as the way into the hatch cycle. The other
            // three start locked, and a test that does not run the chain unlocking them sets state
            // 2 itself.
            Add<Game::PuzzleItemReceiveInventory>(Object(name))->SetState(name == kReceiver1Object ? 2 : 0);
            Add<Game::VisibilityController>(Object(name))->SetVisible(true);
        }
        // Starts hidden so that its appearing after the right drop is a visible change.
        Add<Game::VisibilityController>(Object(kReceiver1ShownObject))->SetVisible(false);
        // Each of these is both a puzzle item, whose solve the graph listens for, and an inventory
        // item already held, so that Holds() turning false proves the graph took it.
        for (const char* name : {kReceiver1ItemObject, kReceiver2ItemObject, kReceiver3ItemObject})
        {
            Add<ProbeItem>(Object(name));
            Hold(Add<Game::InventoryItem>(Object(name)));
        }
        Hold(Add<Game::InventoryItem>(Object(kPieceCarrierObject)));
        Hold(Add<Game::InventoryItem>(Object(kWrongItem)));
        // The third piece can be picked up from the start. The first waits for cabObj27's solve
        // and the second for the slider's open set, so both begin locked and their unlocking
        // shows.
        for (const char* name : {kPiece1Object, kPiece2Object, kPiece3Object})
            Add<Game::InventoryCollectionPickup>(Object(name))->SetState(name == kPiece3Object ? 2 : 0);
        for (const char* name : {kLaserEmitter1Object, kKinetLaserEmitter})
        {
            // This has to come before any Object() call for the name, as that call would create
            // the very object the option leaves out. It also wins over the script option when both
            // are off.
            if (!options.emitterObject && name == kLaserEmitter1Object)
                continue;
            if (!options.emitterScript && name == kLaserEmitter1Object)
            {
                Add<ProbeItem>(Object(name));
                continue;
            }
            qv::Ref<Game::PuzzleItemLaserMirror> emitter = Add<Game::PuzzleItemLaserMirror>(Object(name));
            // Two targets and one hint set are what the third receiver's test needs: it expects
            // the second emitter to end at target index 1 and hint set index 0.
            emitter->targets = Game::LampTargets::New(2);
            emitter->hintSets->Add(qv::New<Game::PuzzleItemHintSet>());
        }
        for (const char* name : {kGlowSwitch1Object, kGlowSwitch2Object})
            Add<Game::LabMaterialFloatSwitch>(Object(name));
        Add<Game::LabItemSlots>(Object(kPieceDisplayObject));
        // These twenty need no more than the base puzzle item: a state, a solve and, for some, a
        // hint.
        for (const char* name : {kCabObj03Object, kCabObj12Object, kCabObj13Object, kCabObj17Object, kCabObj18Object,
                                 kCabObj20Object, kCabObj21Object, kCabObj26Object, kCabObj27Object, kCabObj28Object,
                                 kCabObj29Object, kCabObj32Object, kCabObj51Object, kCabObj53Object, kCabObj61Object,
                                 kCabObj62Object, kCabObj68Object, kCabObj69Object, kCabObj70Object, kCabObj71Object})
            Add<ProbeItem>(Object(name));
        // 44, 46 and 48 are the placed looks of pieces 1 to 3 and start hidden; 45, 47 and 49 are
        // their counterparts and start visible. Placing a piece swaps its pair. cabObj29 starts
        // visible because its own solve hides it.
        for (const char* name : {kCabObj29Object, kCabObj44Object, kCabObj45Object, kCabObj46Object, kCabObj47Object,
                                 kCabObj48Object, kCabObj49Object})
            Add<Game::VisibilityController>(Object(name))
                ->SetVisible(name != kCabObj44Object && name != kCabObj46Object && name != kCabObj48Object);
        for (const char* name : {kCabObj08Object, kCabObj09Object})
            Add<Game::LayerSaver>(Object(name));
        // cabObj25's clip carries the object's own name, and kClip14 is on two objects, so a clip
        // name alone does not tell which object is playing.
        const std::pair<const char*, const char*> clips[] = {
            {kHatchObject, kClipHatch},         {kCabObj09Object, kClip9},  {kCabObj14Object, kClip3},
            {kCabObj15Object, kClip4},          {kCabObj23Object, kClip6},  {kCabObj24Object, kClip7},
            {kCabObj25Object, kCabObj25Object}, {kCabObj35Object, kClip10}, {kCabObj50Object, kClip11},
            {kCabObj59Object, kClip13},         {kCabObj65Object, kClip14}, {kCabObj66Object, kClip14}};
        for (const auto& [name, clip] : clips)
            Animated(name, clip);
        // The tray's two clips differ in length, so only the second's end shows.
        Animated(kCabObj19Object, kClip5, kClipSeconds);
        // 0.5 s against the first clip's 0.25 s: the first ends after about 15 frames and the
        // second after about 30, which leaves a gap in which cabObj20 must still be locked.
        Animated(kCabObj54Object, kClip12, 2.0f * kClipSeconds);
        // The faces the camera is sent to get a view, each at its own x. The four added right
        // after have none, since the tests read no more than their locks.
        const std::pair<const char*, float> views[] = {{kCabObj10Object, 2.0f}, {kCabObj11Object, -2.0f},
                                                       {kCabObj16Object, 4.0f}, {kCabObj22Object, -4.0f},
                                                       {kCabObj52Object, 6.0f}, {kCabObj56Object, -6.0f}};
        for (const auto& [name, x] : views)
            FaceWithView(name, x);
        for (const char* name : {kCabObj37Object, kCabObj55Object, kCabObj57Object, kCabObj58Object})
            Add<Game::Face>(Object(name));
        // Five seconds outlast the checks that read get_isPlaying(), so a sound that was started
        // is still running when they look.
        if (options.finaleSound)
            Add<TarvoEngine::AudioSource>(Object(kCabObj50Object))->set_clip(Clip("finale.wav", 5.0f));
        else
            Object(kCabObj50Object);
        if (options.laserSound)
            Add<TarvoEngine::AudioSource>(Object(kCabObj26Object))->set_clip(Clip("laser.wav", 5.0f));
        // Each hinted item has a hint; those the graph offers start unavailable, so its steps show.
        for (const char* name : {kReceiver1Object, kReceiver2Object, kReceiver3Object, kCabObj53Object, kCabObj61Object,
                                 kCabObj62Object, kKinetLaserEmitter, kAngleDialObject, kReturnSliderObject})
        {
            Item(name)->hints->Add(Text("a hint"));
            if (name != kAngleDialObject && name != kReturnSliderObject)
                Item(name)->SetHintAvailable(false);
        }
    }
    // Adds the graph to a finished room and starts it by hand. The order matters: graph->Start()
    // resolves the scene names, so BuildRoom() has to come first, and the event components can be
    // started only afterwards. The closing Saved() drops whatever was noted so far, so later
    // checks see just the test's own saves.
    void Place()
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Cabinet Graph");
        graph = Add<Game::LAB_CabinetComponent>(host);
        saverOnHost = Add<Game::GraphStateSaver>(host);
        graph->Start();
        StartEventComponents();
        Saved();
    }
    // BuildRoom() adds none of these event components, yet they are fetched here without a null
    // check, so this has to follow graph->Start(). Just the object itself is tested for null, for
    // the room built without the first emitter.
    void StartEventComponents()
    {
        for (const char* name :
             {kReturnSliderObject, kCabObj13Object, kCabObj12Object, kCabObj17Object, kCabObj18Object, kCabObj26Object,
              kCabObj29Object, kLaserEmitter1Object, kCabObj27Object, kCabObj03Object, kReceiver1ItemObject,
              kReceiver2ItemObject, kCabObj51Object, kReceiver3ItemObject})
            if (qv::Ref<TarvoEngine::GameObject> source = Named(name); !source.IsNull())
                source->GetComponent<Game::PuzzleItemSolvedEvent>()->Start();
        for (const char* name : {kReceiver1Object, kReceiver2Object, kReceiver3Object, kReceiver4Object})
            On<Game::InventoryDroppedOnReceiverEvent>(name)->Start();
    }
    // One frame in a fixed order: time, clips, camera, slider, and the graph last, so that the
    // graph reads the clip, camera and slider as this frame left them. Moving its update earlier
    // would shift the frame counts.
    void Frame()
    {
        // The clips' clock is the time manager's, which a clip's start reads.
        clock->Step(s_DeltaTime);
        for (::Animation* a : animations)
            a->UpdateAnimation(GetTimeManager().GetCurTime());
        camera->Update();
        camera->LateUpdate();
        // An engine does not update a disabled component, so neither does this loop; the graph
        // hears nothing from a slider that is switched off.
        if (slider->get_enabled())
            slider->Update();
        graph->Update();
    }
    // Runs whole frames until the condition holds and returns how many it took. The default limit
    // is 600 frames, 10 s at 1/60, so a chain that stalls ends the wait; callers check the awaited
    // state again afterwards. The GameTest:: prefix is needed because this member hides the free
    // function of the same name.
    template <class F> int FramesUntil(F done, int limit = 600)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // Raises the receiver's event directly, so the receiver's own state is not asked; a test that
    // cares whether it is active has to set and check that itself. The third argument chooses the
    // event for a drop on an inactive receiver.
    void Drop(const char* receiver, const char* item, const char* event = "ItemDropped")
    {
        qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
        args->Item = Named(item);
        Raise(On<Game::InventoryDroppedOnReceiverEvent>(receiver).get(), event, args);
    }
    // Reports a limit without turning the dial, so the graph's test of the angle against the hatch
    // state is exercised alone.
    void Dial(const char* event)
    {
        Raise(On<Game::PuzzleItemRotateBetweenPoints>(kAngleDialObject).get(), event, qv::New<System::EventArgs>());
    }
    // Fetched through the base class, so the same helper serves the probes, the receivers, the
    // pickups, the mirrors, the dial and the slider.
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hint(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    // Compares the camera's target, not its position, so this is true as soon as a focus is
    // requested, while the move may still be under way.
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    int32_t Layer(const char* name) { return Named(name)->get_layer(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    qv::Ref<Game::LabCogTrain> Gears() { return On<Game::LabCogTrain>(kHatchGearsObject); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // 0 stands for no checkpoint yet; otherwise this is the newest entry in the slot.
    int32_t Last() { return Checkpoints().empty() ? 0 : Checkpoints().back(); }
    static int32_t Id(const char* name) { return Game::GameProgress::CheckpointId(Text(name)); }
    // The slider pulled out and let go by the dial at the angle the hatch state asks for.
    void Release()
    {
        // Pulls the slider to 0.8 of its length so that it has a way to return. The hatch state
        // then picks the limit: 1, closed, goes with the upper one and 2, open, with the lower.
        // The first receiver's item must be in place beforehand, as that is what makes the dial
        // active.
        slider->get_transform()->set_localPosition(TarvoEngine::Vector3{0.8f, 0, 0});
        Dial(graph->get_hatchState() == 1 ? "HitUpperLimit" : "HitLowerLimit");
    }
    // One whole toggle: the release, the return, the clip, the camera; the frames it took.
    int Toggle()
    {
        // Read before the release, since the wait is for any change from it: 1 becomes 2 or 2
        // becomes 1, so the same helper opens and closes.
        const int32_t before = graph->get_hatchState();
        Release();
        return FramesUntil([&] { return graph->get_hatchState() != before; });
    }
    // The first receiver's item placed and the hatch opened, then closed: both unlock sets reached.
    void OpenBothSets()
    {
        // Traced through: the first toggle opens the hatch (1 to 2) and the solve unlocks the open
        // set; the second closes it (2 to 1), and the slider is unsolved so that solving it again
        // is a fresh solve, which unlocks the closed set. The second toggle reaches checkpoint 4
        // again and leaves one assert, which the caller has to clear.
        Drop(kReceiver1Object, kReceiver1ItemObject);
        Toggle();
        slider->Solve();
        Toggle();
        slider->Unsolve();
        slider->Solve();
        Saved();
    }

    // Held in the inventory but matched by no receiver, so a refused drop can be seen by its still
    // being held.
    static constexpr const char* kWrongItem = "Some Other Item";
    // Owned by the fixture and destroyed in TearDown(), unlike the animations below, which are
    // plain pointers to components the scene's objects own.
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    // Optional so that SetUp() can make it after the base set-up and TearDown() can end it before
    // the base teardown.
    std::optional<FrameClock> clock;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::ReturnSliderItem> slider;
    qv::Ref<Game::LAB_CabinetComponent> graph;
    qv::Ref<Game::GraphStateSaver> saverOnHost;
};

TEST_F(LabCabinetGraphTest, AFreshGraphReadsItsHatchClosedAndEveryFlagFalseAndAPropertyFeedsTheNextTest)
{
    BuildRoom();
    // Made after the room and before Place(), so it records what the graph reports while starting
    // but nothing from building the room. The other tests keep the same order.
    FailedAsserts asserts;
    Place();
    EXPECT_EQ(graph->get_hatchState(), 1);
    // Ten flags; with hatchState they make up the eleven fields the saver test counts.
    const bool flags[] = {graph->get_secondAnimDone(), graph->get_firstAnimDone(), graph->get_piece1Held(),
                          graph->get_piece2Held(),     graph->get_piece3Held(),    graph->get_piece1Placed(),
                          graph->get_piece2Placed(),   graph->get_piece3Placed(),  graph->get_closedUnlockDone(),
                          graph->get_openUnlockDone()};
    for (bool flag : flags)
        EXPECT_FALSE(flag);
    // "Start": a delay of 0 that takes no block and leads nowhere.
    graph->logic->StartInput();
    EXPECT_EQ(Blocks(), 0);
    Frames(3);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_FALSE(Saved());
    // The property set to open: the dial's target angle now does nothing, its start angle releases.
    Drop(kReceiver1Object, kReceiver1ItemObject);
    // Set through the component and read on the logic, which shows that both share one value and
    // that the next dial event is tested against it.
    graph->set_hatchState(2);
    EXPECT_EQ(graph->logic->hatchState, 2);
    Dial("HitUpperLimit");
    EXPECT_FALSE(slider->get_Releasing());
    Dial("HitLowerLimit");
    EXPECT_TRUE(slider->get_Releasing());
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabCabinetGraphTest, TheFirstReceiverTakesOnlyItsItemAndAnInactiveDropOnlyCopiesIt)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Nothing may change on a wrong item: it stays held, the receiver stays active at 2 and no
    // save happens.
    Drop(kReceiver1Object, kWrongItem);
    EXPECT_TRUE(Holds(kWrongItem));
    EXPECT_EQ(State(kReceiver1Object), 2);
    EXPECT_FALSE(Saved());
    // Inactive: the item copied, nothing compared.
    Drop(kReceiver1Object, kReceiver1ItemObject, "ItemDroppedInactive");
    // The copied item shows nowhere in the scene, so it is read from the logic's own field by
    // name. Still being held and unsaved shows that the comparison did not run.
    EXPECT_EQ(FieldAt<qv::Ref<TarvoEngine::GameObject>>(graph->logic.get(), "droppedItem1"),
              Named(kReceiver1ItemObject));
    EXPECT_TRUE(Holds(kReceiver1ItemObject));
    EXPECT_FALSE(Saved());
    // The right item: taken, its shown object visible, the receiver locked, the dial active.
    Drop(kReceiver1Object, kReceiver1ItemObject);
    EXPECT_FALSE(Holds(kReceiver1ItemObject));
    EXPECT_TRUE(Visible(kReceiver1ShownObject));
    EXPECT_EQ(State(kReceiver1Object), 0);
    EXPECT_EQ(State(kAngleDialObject), 2);
    EXPECT_EQ(Checkpoints(), Ids({kCheckpoint2}));
    // Its item solved: the receiver's hint, checkpoint 3.
    Item(kReceiver1ItemObject)->Solve();
    EXPECT_TRUE(Hint(kReceiver1Object));
    EXPECT_EQ(Checkpoints(), Ids({kCheckpoint2, kCheckpoint3}));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

// One case: the hatch state set beforehand, the dial event raised and whether the slider should
// let go. All other expectations in the test follow from the last field.
struct DialRow
{
    int32_t hatch;
    const char* event;
    bool releases;
};
class LabCabinetDialTest : public LabCabinetGraphTest, public ::testing::WithParamInterface<DialRow>
{
};

TEST_P(LabCabinetDialTest, TheDialReleasesTheSliderOnlyAtTheAngleTheHatchStateAsksFor)
{
    const DialRow& row = GetParam();
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Drop(kReceiver1Object, kReceiver1ItemObject);
    graph->set_hatchState(row.hatch);
    // No frame runs after this, so everything checked below has to happen inside the event call.
    // For {1, "HitUpperLimit"} the dial locks (0), its hint goes, cabObj61's hint comes, the
    // camera heads for cabObj10 and two blocks are held; for {2, "HitUpperLimit"} the dial stays
    // at 2 and no block is taken.
    Dial(row.event);
    EXPECT_EQ(slider->get_Releasing(), row.releases);
    EXPECT_EQ(State(kAngleDialObject), row.releases ? 0 : 2);
    EXPECT_EQ(State(kReturnSliderObject), 0);
    EXPECT_EQ(Hint(kAngleDialObject), !row.releases);
    EXPECT_EQ(Hint(kCabObj61Object), row.releases);
    EXPECT_EQ(CameraOn(kCabObj10Object), row.releases);
    EXPECT_EQ(Blocks(), row.releases ? 2 : 0) << "the camera's and the returning slider's";
    EXPECT_EQ(graph->get_hatchState(), row.hatch) << "nothing changes the hatch yet";
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}
// Both hatch states meet both limits, and exactly the matching pairs release. The two last rows
// raise the events for leaving a limit, which must not release even where reaching that same limit
// would.
INSTANTIATE_TEST_SUITE_P(Angles, LabCabinetDialTest,
                         ::testing::Values(DialRow{1, "HitUpperLimit", true}, DialRow{2, "HitUpperLimit", false},
                                           DialRow{1, "HitLowerLimit", false}, DialRow{2, "HitLowerLimit", true},
                                           DialRow{1, "LeftUpperLimit", false}, DialRow{2, "LeftLowerLimit", false}));

TEST_F(LabCabinetGraphTest, TheSlidersReturnOpensTheHatchAndTheNextClosesItEachEndingInCheckpointFour)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Drop(kReceiver1Object, kReceiver1ItemObject);
    // Discards the save from the drop, so the check at the end speaks for the toggles.
    Saved();
    Release();
    EXPECT_EQ(State(kReturnSliderObject), 0);
    // Back at rest: both objects on the swinging layer, the hatch opening, the gears forward.
    FramesUntil([&] { return !slider->get_Releasing(); });
    EXPECT_EQ(Layer(kCabObj08Object), kLayerSwingingIndex);
    EXPECT_EQ(Layer(kCabObj09Object), kLayerSwingingIndex);
    EXPECT_TRUE(Playing(kHatchObject, kClipHatch));
    EXPECT_EQ(On<TarvoEngine::Animation>(kHatchObject)->get_Item(Text(kClipHatch))->get_speed(), 1.0f);
    EXPECT_EQ(Gears()->get_Direction(), 1.0f);
    EXPECT_TRUE(Gears()->get_enabled());
    EXPECT_TRUE(CameraOn(kCabObj10Object));
    EXPECT_EQ(Blocks(), 1) << "the clip's: the camera is at cabObj10 and the slider has given its own back";
    // After the clip: cabObj09 at rest, the camera on its way; the hatch still closed until it is there.
    FramesUntil([&] { return !Playing(kHatchObject, kClipHatch); });
    // One frame more, so the graph has surely acted on the clip's end before the layers and the
    // camera target are read.
    Frame();
    EXPECT_EQ(Layer(kCabObj09Object), kLayerRestingIndex);
    EXPECT_EQ(Layer(kCabObj08Object), kLayerSwingingIndex);
    EXPECT_TRUE(CameraOn(kCabObj11Object));
    // The camera already has its new target, yet the hatch still counts as closed and the dial
    // stays locked: the state flips on the camera's arrival, so the player cannot start the next
    // toggle in between.
    EXPECT_EQ(graph->get_hatchState(), 1);
    EXPECT_EQ(State(kAngleDialObject), 0);
    FramesUntil([&] { return graph->get_hatchState() == 2; });
    EXPECT_EQ(State(kAngleDialObject), 2);
    EXPECT_EQ(State(kReturnSliderObject), 2);
    EXPECT_EQ(Last(), Id(kCheckpoint4));
    EXPECT_EQ(Blocks(), 0);
    // The mirror: released at the start angle, the clip backwards, the gears back, cabObj08 at rest.
    Release();
    // The same clip serves for closing, played at speed -1, so its name cannot tell opening from
    // closing; the speed and the gears' direction do.
    FramesUntil([&] { return !slider->get_Releasing(); });
    EXPECT_TRUE(Playing(kHatchObject, kClipHatch));
    EXPECT_EQ(On<TarvoEngine::Animation>(kHatchObject)->get_Item(Text(kClipHatch))->get_speed(), -1.0f);
    EXPECT_EQ(Gears()->get_Direction(), -1.0f);
    EXPECT_EQ(Layer(kCabObj08Object), kLayerSwingingIndex);
    FramesUntil([&] { return graph->get_hatchState() == 1; });
    EXPECT_EQ(Layer(kCabObj08Object), kLayerRestingIndex);
    EXPECT_EQ(State(kAngleDialObject), 2);
    // Checkpoint 4 again: the progress reports it as reached and keeps it once; the game still saves.
    EXPECT_TRUE(Saved());
    // Two toggles reach checkpoint 4 twice, but the list holds it once. The repeat appears as the
    // single assert whose text names the checkpoint, which is why tests with one toggle can demand
    // no asserts at all.
    EXPECT_EQ(Checkpoints(), Ids({kCheckpoint2, kCheckpoint4}));
    ASSERT_EQ(asserts.size(), 1u) << Listed(asserts);
    EXPECT_NE(asserts[0].find(kCheckpoint4), std::string::npos) << asserts[0];
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(LabCabinetGraphTest, AReturnFasterThanTheCameraStillEndsTheToggleWithNoInputBlock)
{
    BuildRoom();
    // Makes the slider come home so early that the 15-frame hatch clip can finish while the camera
    // is still travelling to cabObj10.
    slider->returnSpeed = 8.0f;
    slider->returnTime = 0.05f;
    FailedAsserts asserts;
    Place();
    Drop(kReceiver1Object, kReceiver1ItemObject);
    Release();
    // The hatch's clip ends while the camera still moves to cabObj10; the next focus replaces it.
    int frames = FramesUntil([&] { return !slider->get_Releasing(); });
    // Both waits are added up, giving the frames from the release to the second focus. Staying
    // below 60 proves that the second focus came during the first move; otherwise the test would
    // not reach the case it is about.
    frames += FramesUntil([&] { return CameraOn(kCabObj11Object); });
    EXPECT_LT(frames, 60) << "replaced before a move's second is up";
    FramesUntil([&] { return graph->get_hatchState() == 2; });
    EXPECT_EQ(graph->get_hatchState(), 2);
    // Each camera move takes a block. Were the replaced move to keep its own, the count would stay
    // at 1 and input would remain locked after the toggle.
    EXPECT_EQ(Blocks(), 0) << "the replaced move's block is back too";
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabCabinetGraphTest, TheSlidersSolveUnlocksTheClosedSetOnceAndTheOpenSetOnceWithoutACheckpoint)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Drop(kReceiver1Object, kReceiver1ItemObject);
    // Counted after the drop, which has its own checkpoint, so the later comparison covers just
    // the slider's solves and the toggle.
    const size_t checkpoints = Checkpoints().size();
    const char* closedSet[] = {kCabObj03Object, kCabObj12Object, kReceiver2Object, kCabObj68Object};
    const char* openSet[] = {kCabObj13Object, kCabObj28Object, kPiece2Object, kCabObj69Object};
    // Switched on first, so that its being off after the solve is the graph's doing.
    slider->SetHintAvailable(true);
    slider->Solve();
    for (const char* name : closedSet)
        EXPECT_EQ(State(name), 2) << name;
    for (const char* name : openSet)
        EXPECT_EQ(State(name), 0) << name;
    EXPECT_FALSE(Hint(kReturnSliderObject));
    // Solved again while closed: nothing, the hint stays as the player left it.
    Item(kCabObj03Object)->SetState(0);
    slider->SetHintAvailable(true);
    slider->Unsolve();
    slider->Solve();
    EXPECT_EQ(State(kCabObj03Object), 0);
    EXPECT_TRUE(Hint(kReturnSliderObject));
    // Open: the open set once.
    Toggle();
    slider->Unsolve();
    slider->Solve();
    for (const char* name : openSet)
        EXPECT_EQ(State(name), 2) << name;
    EXPECT_FALSE(Hint(kReturnSliderObject));
    EXPECT_TRUE(graph->get_closedUnlockDone());
    EXPECT_TRUE(graph->get_openUnlockDone());
    // The two unlocks add nothing to the list; the one added entry is from Toggle().
    EXPECT_EQ(Checkpoints().size(), checkpoints + 1) << "only the toggle's checkpoint 4";
    // cabObj03 solved: cabObj53's hint, checkpoint 1.
    Item(kCabObj03Object)->Solve();
    EXPECT_TRUE(Hint(kCabObj53Object));
    EXPECT_EQ(Last(), Id(kCheckpoint1));
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

class LabCabinetBranchTest : public LabCabinetGraphTest, public ::testing::WithParamInterface<bool>
{
};

// With true, cabObj13 goes first: cabObj14 plays kClip3 and firstAnimDone is set. With false,
// cabObj12 goes first: cabObj15 plays kClip4 and secondAnimDone is set. The two flags are thus
// named for their branch, not for the order in which they finish.
TEST_P(LabCabinetBranchTest, TheTwoBranchesJoinOnceInEitherOrder)
{
    const bool openFirst = GetParam();
    {
        BuildRoom();
        FailedAsserts asserts;
        Place();
        OpenBothSets();
        asserts.clear(); // the second toggle's checkpoint 4
        const char* first = openFirst ? kCabObj13Object : kCabObj12Object;
        const char* second = openFirst ? kCabObj12Object : kCabObj13Object;
        const char* firstTarget = openFirst ? kCabObj14Object : kCabObj15Object;
        const char* firstClip = openFirst ? kClip3 : kClip4;
        // Set active so that the join's locking it, back to 0, is a change that can be seen.
        Item(kCabObj61Object)->SetState(2);
        // The first branch: half a second held, the camera, the clip; then it stops at its test.
        Item(first)->Solve();
        EXPECT_EQ(Blocks(), 1);
        // Half a second at 1/60 s is 30 frames; one frame of slack covers where in the frame the
        // delay starts and ends.
        const int held = FramesUntil([&] { return CameraOn(kCabObj16Object); });
        EXPECT_NEAR(held, 30, 1);
        // First wait for the clip to start, then for it to stop. Waiting just for the stop would
        // succeed at once, before the clip had begun.
        FramesUntil([&] { return Playing(firstTarget, firstClip); });
        FramesUntil([&] { return !Playing(firstTarget, firstClip); });
        Frame();
        EXPECT_EQ(openFirst ? graph->get_firstAnimDone() : graph->get_secondAnimDone(), true);
        EXPECT_EQ(State(kCabObj17Object), 0);
        EXPECT_EQ(Blocks(), 0);
        // OpenBothSets() cleared the save mark, so a save seen here would have come from the lone
        // first branch, which must not reach the join's checkpoint.
        EXPECT_FALSE(Saved());
        // The second: the join once.
        Item(second)->Solve();
        FramesUntil([&] { return State(kCabObj17Object) == 2; });
        EXPECT_EQ(State(kCabObj61Object), 0);
        EXPECT_EQ(Last(), Id(kCheckpoint5));
        const size_t after = Checkpoints().size();
        // A further second of frames, in which a second join would add a checkpoint or leave a
        // block behind.
        Frames(60);
        EXPECT_EQ(Checkpoints().size(), after);
        EXPECT_EQ(Blocks(), 0);
        EXPECT_TRUE(asserts.empty()) << Listed(asserts);
    }
}
INSTANTIATE_TEST_SUITE_P(Orders, LabCabinetBranchTest, ::testing::Bool());

TEST_F(LabCabinetGraphTest, TheJoinedItemsLeadToTheTrayWhoseSecondClipAloneActivatesCabObj20)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // cabObj17: two faces unlocked, the branches' face locked, five items active, checkpoint 6.
    Item(kCabObj17Object)->Solve();
    EXPECT_FALSE(Locked(kCabObj55Object));
    EXPECT_FALSE(Locked(kCabObj56Object));
    EXPECT_TRUE(Locked(kCabObj16Object));
    for (const char* name : {kCabObj18Object, kCabObj21Object, kReceiver3Object, kReceiver4Object, kCabObj70Object})
        EXPECT_EQ(State(name), 2) << name;
    EXPECT_EQ(Last(), Id(kCheckpoint6));
    // cabObj18: 30 frames, then both clips in one frame; the shorter first clip's end does nothing.
    Item(kCabObj18Object)->Solve();
    const int held = FramesUntil([&] { return Playing(kCabObj19Object, kClip5); });
    EXPECT_NEAR(held, 30, 1);
    EXPECT_TRUE(Playing(kCabObj54Object, kClip12));
    // Counts from the frame in which both clips were seen playing: 0.25 s is about 15 frames.
    const int first = FramesUntil([&] { return !Playing(kCabObj19Object, kClip5); });
    EXPECT_NEAR(first, 15, 2);
    Frame();
    EXPECT_EQ(State(kCabObj20Object), 0);
    const int second = FramesUntil([&] { return State(kCabObj20Object) == 2; });
    // Adds up the whole wait since the clips began: about 15 frames for the first, the 1 run by
    // Frame() in between and the rest in second, together 0.5 s or 30 frames. Had the first clip's
    // end led on, the sum would be near 16.
    EXPECT_NEAR(first + 1 + second, 30, 2) << "the second clip's length";
    EXPECT_FALSE(Playing(kCabObj54Object, kClip12));
    EXPECT_EQ(Last(), Id(kCheckpoint7));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabCabinetGraphTest, TheSecondAndThirdReceiversTakeTheirItems)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Neither chain that unlocks these two has run here, so they are made active by hand; a
    // refused drop must then leave them at 2.
    Item(kReceiver2Object)->SetState(2);
    Item(kReceiver3Object)->SetState(2);
    // A wrong item on either: nothing, the receiver stays active.
    for (const char* receiver : {kReceiver2Object, kReceiver3Object})
    {
        Drop(receiver, kWrongItem);
        EXPECT_EQ(State(receiver), 2);
    }
    EXPECT_FALSE(Saved());
    // The second: its clip on cabObj09, then cabObj32 active, the receiver locked, checkpoint 12.
    Drop(kReceiver2Object, kReceiver2ItemObject);
    EXPECT_FALSE(Holds(kReceiver2ItemObject));
    EXPECT_TRUE(Playing(kCabObj09Object, kClip9));
    // Still locked while the clip plays, so cabObj32 is activated by the clip's end and not by the
    // drop.
    EXPECT_EQ(State(kCabObj32Object), 0);
    FramesUntil([&] { return State(kCabObj32Object) == 2; });
    EXPECT_EQ(State(kReceiver2Object), 0);
    EXPECT_EQ(Last(), Id(kCheckpoint12));
    // The third: everything in the frame of the drop while its clip plays.
    qv::Ref<Game::PuzzleItemLaserMirror> emitter2 = On<Game::PuzzleItemLaserMirror>(kKinetLaserEmitter);
    // Solved beforehand so that the drop's clearing of it can be seen: afterwards the emitter is
    // unsolved, at target index 1, the second of its two targets.
    emitter2->Solve();
    Drop(kReceiver3Object, kReceiver3ItemObject);
    EXPECT_TRUE(Playing(kCabObj35Object, kClip10));
    EXPECT_EQ(State(kReceiver3Object), 0);
    EXPECT_EQ(emitter2->get_HintSetIndex(), 0);
    EXPECT_TRUE(Hint(kKinetLaserEmitter));
    EXPECT_EQ(State(kLaserEmitter1Object), 2);
    EXPECT_EQ(State(kKinetLaserEmitter), 2);
    EXPECT_FALSE(Locked(kCabObj37Object));
    EXPECT_EQ(emitter2->GetTargetIndex(), 1);
    EXPECT_FALSE(emitter2->get_IsSolved());
    EXPECT_EQ(Last(), Id(kCheckpoint13));
    // The drop's results are there at once, but its clip still holds a block; the chain is over
    // when that comes back.
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_FALSE(Playing(kCabObj35Object, kClip10));
    // The items' own solves: their receivers' hints and checkpoints 11 and 20.
    Item(kReceiver2ItemObject)->Solve();
    EXPECT_TRUE(Hint(kReceiver2Object));
    EXPECT_EQ(Last(), Id(kCheckpoint11));
    Item(kReceiver3ItemObject)->Solve();
    EXPECT_TRUE(Hint(kReceiver3Object));
    EXPECT_EQ(Last(), Id(kCheckpoint20));
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabCabinetGraphTest, TheLaserSequenceRunsStrictlyInTurnAndASecondCallDuringItsDelayTakesNoSecondBlock)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Called as an input of the graph, with no emitter aimed. The camera target is right before
    // any frame has run, which is what makes this focus an instant one.
    graph->logic->LaserAimedAtBeetle();
    EXPECT_TRUE(CameraOn(kCabObj56Object)) << "the instant focus";
    EXPECT_EQ(Blocks(), 1);
    Frames(10);
    graph->logic->LaserAimedAtBeetle();
    EXPECT_EQ(Blocks(), 1) << "the restarted delay keeps its one block";
    // Counted from the second call, 10 frames after the first. A restarted delay gives 30 here;
    // had the first one simply run on, the count would be about 20.
    const int held = FramesUntil([&] { return Playing(kCabObj59Object, kClip13); });
    EXPECT_NEAR(held, 30, 1) << "restarted";
    EXPECT_TRUE(On<TarvoEngine::AudioSource>(kCabObj26Object)->get_isPlaying());
    // Six clips, one at a time, the camera's arrival between the first two.
    const std::pair<const char*, const char*> order[] = {
        {kCabObj59Object, kClip13}, {kCabObj65Object, kClip14}, {kCabObj23Object, kClip6},
        {kCabObj66Object, kClip14}, {kCabObj24Object, kClip7},  {kCabObj25Object, kCabObj25Object}};
    for (size_t i = 0; i < std::size(order); ++i)
    {
        FramesUntil([&] { return Playing(order[i].first, order[i].second); });
        EXPECT_TRUE(Playing(order[i].first, order[i].second)) << i;
        for (size_t j = 0; j < std::size(order); ++j)
        {
            if (j != i && order[j].first != order[i].first)
            {
                EXPECT_FALSE(Playing(order[j].first, order[j].second)) << i << " with " << j;
            }
        }
        if (i == 1)
        {
            EXPECT_TRUE(CameraOn(kCabObj22Object));
        }
        EXPECT_EQ(State(kCabObj26Object), 0);
        // One block throughout, so input stays closed between clips as well and blocks do not pile
        // up.
        EXPECT_EQ(Blocks(), 1) << i;
    }
    FramesUntil([&] { return State(kCabObj26Object) == 2; });
    EXPECT_EQ(Last(), Id(kCheckpoint8));
    EXPECT_EQ(Blocks(), 0);
    // cabObj26 solved: four items active, two faces unlocked, the laser face locked, the glows swapped.
    Item(kCabObj26Object)->Solve();
    for (const char* name : {kCabObj27Object, kCabObj29Object, kReceiver3Object, kCabObj71Object})
        EXPECT_EQ(State(name), 2) << name;
    EXPECT_FALSE(Locked(kCabObj57Object));
    EXPECT_FALSE(Locked(kCabObj58Object));
    EXPECT_TRUE(Locked(kCabObj22Object));
    EXPECT_FALSE(On<Game::LabMaterialFloatSwitch>(kGlowSwitch1Object)->get_IsOn());
    EXPECT_TRUE(On<Game::LabMaterialFloatSwitch>(kGlowSwitch2Object)->get_IsOn());
    EXPECT_EQ(Last(), Id(kCheckpoint9));
    // cabObj27: the first piece active; cabObj29 hides itself and frees the second receiver's item.
    Item(kCabObj27Object)->Solve();
    EXPECT_EQ(State(kPiece1Object), 2);
    EXPECT_EQ(Last(), Id(kCheckpoint14));
    Item(kCabObj29Object)->Solve();
    EXPECT_FALSE(Visible(kCabObj29Object));
    EXPECT_EQ(State(kReceiver2ItemObject), 2);
    EXPECT_EQ(Last(), Id(kCheckpoint10));
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabCabinetGraphTest, AMissingSoundAssertsOnceNamingItsStepAndTheChainGoesOn)
{
    BuildRoom(Options{.finaleSound = false, .laserSound = false, .emitterScript = true});
    FailedAsserts asserts;
    Place();
    graph->logic->LaserAimedAtBeetle();
    FramesUntil([&] { return Playing(kCabObj59Object, kClip13); });
    // The recorder has been open since before Place(), so a count of 1 means that the start was
    // silent and the missing AudioSource was reported once, at its own step, with the sequence
    // already moving on to its first clip.
    ASSERT_EQ(asserts.size(), 1u) << Listed(asserts);
    EXPECT_NE(asserts[0].find("controlAudio2"), std::string::npos) << asserts[0];
    FramesUntil([&] { return State(kCabObj26Object) == 2; });
    EXPECT_EQ(Last(), Id(kCheckpoint8));
    // The finale's: the camera still moves on.
    graph->set_piece1Placed(true);
    graph->set_piece2Placed(true);
    graph->set_piece3Held(true);
    Item(kReceiver4Object)->SetState(2);
    Drop(kReceiver4Object, kPieceCarrierObject);
    ASSERT_EQ(asserts.size(), 2u) << Listed(asserts);
    EXPECT_NE(asserts[1].find("controlAudio1"), std::string::npos) << asserts[1];
    FramesUntil([&] { return State(kCabObj51Object) == 2; });
    EXPECT_TRUE(CameraOn(kCabObj52Object));
    EXPECT_EQ(Blocks(), 0);
}

// 0: the emitter with its script; 1: without it; 2: no object of that name.
class LabCabinetEmitterTest : public LabCabinetGraphTest, public ::testing::WithParamInterface<int>
{
  protected:
    // Counts log lines, not asserts: a failed graph input is recorded in the log, separately from
    // the list in FailedAsserts.
    static size_t NullReferences()
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find("NullReferenceException") != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_P(LabCabinetEmitterTest,
       LaserBeamActiveSwitchesTheFirstEmitterOnWithoutItsScriptDoesNothingAndWithoutItsObjectFails)
{
    const int kind = GetParam();
    // For 2 the script option is false as well, but BuildRoom() looks at the object option first,
    // so no emitter of that name is made at all.
    BuildRoom(Options{.finaleSound = true, .laserSound = true, .emitterScript = kind == 0, .emitterObject = kind != 2});
    FailedAsserts asserts;
    Place();
    // Cleared after the graph has started, so a null reference counted below belongs to the
    // LaserBeamActive() call.
    LogLines().clear();
    graph->logic->LaserBeamActive();
    if (kind == 0)
    {
        EXPECT_EQ(State(kLaserEmitter1Object), 2);
        EXPECT_TRUE(On<Game::PuzzleItemLaserMirror>(kLaserEmitter1Object)->get_LaserOn());
    }
    else if (kind == 1)
    {
        EXPECT_EQ(State(kLaserEmitter1Object), 0);
    }
    EXPECT_EQ(NullReferences(), kind == 2 ? 1u : 0u) << "one null reference, at the first call step";
    EXPECT_EQ(Blocks(), 0);
    EXPECT_FALSE(Saved());
    // Without its script the skipped call step warns once, naming the object and the script; without
    // its object the name was reported once, at Start.
    EXPECT_EQ(asserts.size(), kind == 0 ? 0u : 1u) << Listed(asserts);
    if (kind == 1 && asserts.size() == 1)
    {
        EXPECT_EQ(asserts[0], std::string(kLaserEmitter1Object) +
                                  " has no PuzzleItemLaserMirror: the graph's step there is skipped");
    }
    if (kind == 2 && asserts.size() == 1)
    {
        EXPECT_EQ(asserts[0], std::string("LAB_Cabinet finds no object named ") + kLaserEmitter1Object +
                                  " (laserEmitter1Activate)");
    }
    // The other inputs still run: the laser sequence reaches its checkpoint.
    graph->logic->LaserAimedAtBeetle();
    FramesUntil([&] { return Last() == Id(kCheckpoint8); });
    EXPECT_EQ(Last(), Id(kCheckpoint8));
    EXPECT_EQ(Blocks(), 0);
}
INSTANTIATE_TEST_SUITE_P(Emitters, LabCabinetEmitterTest, ::testing::Values(0, 1, 2));

TEST_F(LabCabinetGraphTest, TheSolvedFirstEmitterRaisesCabBeamSolvedOnceToASubscriberAndNothingWithout)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    qv::Ref<Game::PuzzleItem> emitter = Item(kLaserEmitter1Object);
    // With no subscriber the event field is empty, and the solve must pass quietly. It is unsolved
    // afterwards so that the next solve raises again.
    emitter->Solve();
    EXPECT_FALSE(Saved());
    emitter->Unsolve();
    int raised = 0;
    qv::Ref<System::Object> sender;
    qv::Ref<Game::LAB_Cabinet::GraphEventHandler> handler =
        qv::MakeDelegateFromLambda<Game::LAB_Cabinet::GraphEventHandler>(
            [&](qv::Ref<System::Object> s, qv::Ref<Game::LAB_Cabinet::GraphEventArgs>)
            {
                ++raised;
                sender = s;
            });
    // The handler captures raised and sender by reference, so it must not outlive this test body;
    // it is removed again below.
    graph->logic->add_Cab_Beam_Solved(handler);
    emitter->Solve();
    EXPECT_EQ(raised, 1);
    // The sender is the graph's logic object, not the component that hosts it.
    EXPECT_EQ(sender.get(), static_cast<System::Object*>(graph->logic.get()));
    graph->logic->remove_Cab_Beam_Solved(handler);
    emitter->Unsolve();
    emitter->Solve();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

// One order of picking up and placing. finaleAfterFirst says whether the first drop already
// completes the three, in which case later stays empty.
struct CarrierRow
{
    const char* name;
    std::vector<int> held;  // picked up before the first drop
    std::vector<int> later; // picked up before a second drop
    bool finaleAfterFirst;
};
class LabCabinetCarrierTest : public LabCabinetGraphTest, public ::testing::WithParamInterface<CarrierRow>
{
};

TEST_P(LabCabinetCarrierTest, TheCarrierPlacesEveryHeldPieceAndTheLastPlacedRunsTheFinaleOnce)
{
    const CarrierRow& row = GetParam();
    // Pieces are numbered from 1, so index 0 is unused in all four arrays. The checkpoints run
    // backwards: pieces 1, 2 and 3 have 17, 16 and 15.
    const char* pieces[] = {nullptr, kPiece1Object, kPiece2Object, kPiece3Object};
    const char* shown[] = {nullptr, kCabObj44Object, kCabObj46Object, kCabObj48Object};
    const char* hidden[] = {nullptr, kCabObj45Object, kCabObj47Object, kCabObj49Object};
    const char* checkpoint[] = {nullptr, kCheckpoint17, kCheckpoint16, kCheckpoint15};
    {
        BuildRoom();
        FailedAsserts asserts;
        Place();
        Item(kReceiver4Object)->SetState(2);
        for (int p : row.held)
        {
            Item(pieces[p])->Solve();
            EXPECT_EQ(Last(), Id(checkpoint[p])) << row.name;
            Raise(On<Game::InventoryCollectionPickup>(pieces[p]).get(), "MessageDismissed",
                  qv::New<System::EventArgs>());
        }
        const size_t before = Checkpoints().size();
        Drop(kReceiver4Object, kPieceCarrierObject);
        // Holds for the row without pieces too: a matching drop uses up the carrier even when
        // there is nothing to place.
        EXPECT_FALSE(Holds(kPieceCarrierObject)) << row.name << ": the carrier is taken at every match";
        for (int p = 1; p <= 3; ++p)
        {
            const bool placed = std::find(row.held.begin(), row.held.end(), p) != row.held.end();
            EXPECT_EQ(Visible(shown[p]), placed) << row.name << " lane " << p;
            EXPECT_EQ(Visible(hidden[p]), !placed) << row.name << " lane " << p;
        }
        // The receiver locks when the finale begins and stays active otherwise, so its state is
        // used below to tell whether the finale has started.
        EXPECT_EQ(State(kReceiver4Object), row.finaleAfterFirst ? 0 : 2) << row.name;
        if (!row.later.empty())
        {
            EXPECT_EQ(Checkpoints().size(), before) << row.name;
            for (int p : row.later)
                Item(pieces[p])->Solve();
            // The first drop took the carrier, so it goes back into the inventory before it can be
            // dropped again.
            Hold(On<Game::InventoryItem>(kPieceCarrierObject));
            Drop(kReceiver4Object, kPieceCarrierObject);
            EXPECT_TRUE(Visible(kCabObj46Object));
            EXPECT_EQ(State(kReceiver4Object), 0) << row.name;
        }
        // Reached by OneAndThreeThenTwo after its second drop and by AllThree after its first.
        // None stays at 2 and goes to the other branch, where no checkpoint may have been added.
        if (State(kReceiver4Object) == 0)
        {
            // The finale: the sound, the camera, the face unlocked, then the clip, cabObj51, checkpoint 18.
            EXPECT_TRUE(On<TarvoEngine::AudioSource>(kCabObj50Object)->get_isPlaying());
            // The clip waits for the camera's move, while the sound starts in the drop itself.
            EXPECT_FALSE(Playing(kCabObj50Object, kClip11));
            FramesUntil([&] { return Playing(kCabObj50Object, kClip11); });
            EXPECT_TRUE(CameraOn(kCabObj52Object));
            EXPECT_FALSE(Locked(kCabObj52Object));
            FramesUntil([&] { return State(kCabObj51Object) == 2; });
            EXPECT_EQ(Last(), Id(kCheckpoint18));
            Item(kCabObj51Object)->Solve();
            EXPECT_TRUE(Hint(kCabObj62Object));
            EXPECT_EQ(Last(), Id(kCheckpoint19));
            const std::vector<int32_t> all = Checkpoints();
            EXPECT_EQ(std::count(all.begin(), all.end(), Id(kCheckpoint18)), 1) << row.name << ": the finale once";
        }
        else
        {
            EXPECT_EQ(Checkpoints().size(), before) << row.name;
        }
        // Placing uses up the held flag, so a piece cannot be placed a second time by a later
        // drop.
        EXPECT_FALSE(graph->get_piece1Held() || graph->get_piece2Held() || graph->get_piece3Held()) << row.name;
        EXPECT_EQ(Blocks(), 0) << row.name;
        EXPECT_TRUE(asserts.empty()) << row.name << "\n" << Listed(asserts);
    }
}
// The row's name becomes the test's name, so each one must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Pieces, LabCabinetCarrierTest,
                         ::testing::Values(CarrierRow{"OneAndThreeThenTwo", {1, 3}, {2}, false},
                                           CarrierRow{"AllThree", {1, 2, 3}, {}, true},
                                           CarrierRow{"None", {}, {}, false}),
                         [](const ::testing::TestParamInfo<CarrierRow>& info) { return std::string(info.param.name); });

TEST_F(LabCabinetGraphTest, DisabledTheGraphHearsNoSceneEventButItsClipsStillLeadOnAndEnabledItHearsEachOnce)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Drop(kReceiver1Object, kReceiver1ItemObject);
    Release();
    FramesUntil([&] { return Playing(kHatchObject, kClipHatch); });
    // Disabled in the middle of the hatch's clip, so the wait for the clip's end is already
    // running. That wait must survive, or the toggle would stop half-way and keep its block.
    graph->OnDisable();
    // A scene event reaches nothing; the opening clip's end still moves the chain on.
    Item(kCabObj03Object)->Solve();
    EXPECT_FALSE(Hint(kCabObj53Object));
    FramesUntil([&] { return graph->get_hatchState() == 2; });
    EXPECT_EQ(Last(), Id(kCheckpoint4));
    // Enabled again: each scene event once.
    graph->OnEnable();
    graph->OnDisable();
    graph->OnEnable();
    // It was solved while the graph was deaf, so it has to be unsolved before a solve can be
    // heard.
    Item(kCabObj03Object)->Unsolve();
    Item(kCabObj03Object)->Solve();
    const std::vector<int32_t> all = Checkpoints();
    EXPECT_EQ(std::count(all.begin(), all.end(), Id(kCheckpoint1)), 1);
    EXPECT_TRUE(Hint(kCabObj53Object));
    // A sound source fetched once is kept while registered, even when its object is replaced.
    qv::Ref<TarvoEngine::AudioSource> first = On<TarvoEngine::AudioSource>(kCabObj50Object);
    // Renamed first, so that a lookup of the old name now finds the new object. Start() runs
    // again, and the field must still hold the source fetched the first time.
    Named(kCabObj50Object)->set_name(Text("Old Finale Sound"));
    Add<TarvoEngine::AudioSource>(Make(kCabObj50Object));
    graph->Start();
    EXPECT_EQ(FieldAt<qv::Ref<TarvoEngine::AudioSource>>(graph->logic.get(), "audioSource1"), first);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabCabinetGraphTest, TheSaverKeepsTheElevenFieldsAndARestoredOpenHatchClosesWithTheDialAndAHeldPieceIsPlaced)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Drop(kReceiver1Object, kReceiver1ItemObject);
    Toggle();
    // The hatch is open at this point, so this sets openUnlockDone and not closedUnlockDone; the
    // restored pair below has to show the same difference.
    slider->Solve();
    Item(kPiece1Object)->Solve();
    ASSERT_EQ(graph->get_hatchState(), 2);
    qv::Ref<Game::SavedState> record = saverOnHost->CaptureState();
    // A fresh logic as after a reload: the record restores the eleven fields and no binding state.
    qv::Ref<Game::LAB_Cabinet> logic = graph->logic;
    // Changed away from the captured values, 2, true and true, so that their return proves the
    // load wrote them.
    logic->hatchState = 1;
    logic->piece1Held = false;
    logic->openUnlockDone = false;
    // Noted before the load, to show that the fields binding the graph to the scene are left as
    // they are.
    const bool registered = FieldAt<bool>(logic.get(), "registered");
    const qv::Ref<TarvoEngine::GameObject> bound = FieldAt<qv::Ref<TarvoEngine::GameObject>>(logic.get(), "receiver4");
    saverOnHost->LoadState(record, 1);
    EXPECT_EQ(graph->get_hatchState(), 2);
    EXPECT_TRUE(graph->get_piece1Held());
    EXPECT_TRUE(graph->get_openUnlockDone());
    EXPECT_FALSE(graph->get_closedUnlockDone()) << "the closed set was never unlocked in this run";
    EXPECT_EQ(FieldAt<bool>(logic.get(), "registered"), registered);
    EXPECT_EQ(FieldAt<qv::Ref<TarvoEngine::GameObject>>(logic.get(), "receiver4"), bound);
    // Maps each saved field name to how often it occurs, over the bool and int lists together. The
    // checks on hatchState and piece1Held below therefore read a count of 1, not the saved value,
    // which for hatchState is 2. The size is tested first because operator[] would add a missing
    // name.
    std::map<std::string, int> saved;
    qv::Ref<Game::GraphStateSaverState> s = qv::Cast<Game::GraphStateSaverState>(record);
    for (int32_t i = 0; i < s->boolFields->get_Count(); ++i)
        ++saved[s->boolFields->get_Item(i)->name->ToUtf8()];
    for (int32_t i = 0; i < s->intFields->get_Count(); ++i)
        ++saved[s->intFields->get_Item(i)->name->ToUtf8()];
    EXPECT_EQ(saved.size(), 11u);
    EXPECT_EQ(saved["hatchState"], 1);
    EXPECT_EQ(saved["piece1Held"], 1);
    // The restored open hatch closes at the dial's start angle; the held piece is placed.
    Release();
    FramesUntil([&] { return graph->get_hatchState() == 1; });
    EXPECT_EQ(Layer(kCabObj08Object), kLayerRestingIndex);
    Item(kReceiver4Object)->SetState(2);
    // piece1Held came back from the record alone, having been set false above, so the piece
    // showing now proves that the restored flag is used.
    Drop(kReceiver4Object, kPieceCarrierObject);
    EXPECT_TRUE(Visible(kCabObj44Object));
    EXPECT_TRUE(graph->get_piece1Placed());
    EXPECT_EQ(Blocks(), 0);
    // One toggle before the capture and one after the load both reach checkpoint 4; the second is
    // the single repeat reported here.
    ASSERT_EQ(asserts.size(), 1u) << Listed(asserts);
    EXPECT_NE(asserts[0].find(kCheckpoint4), std::string::npos) << "the second toggle's checkpoint 4 only";
}
} // namespace GameTest::LabCabinetGraph
