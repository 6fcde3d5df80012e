// The kinetic corner's graph on a room holding its 24 names at 1/60 s frames, driven by raising the
// room's scene events: the binding (each scene handler once, after a disable and enable too; the
// event components added; a movie face without its Face heard by nobody, silently), the laser's
// input and solve by target, the two receivers (the arm item only; the cell by its state text), the
// return lever, the movie face's first look (the eyepiece's movie or the plain one), the movie's end
// with and without the eyepiece, a refused movie ending as a played one, and the exposed flags kept
// by the host's saver. Each chain gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Kinet.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/PropertyDrivers.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Objects/VideoPlayer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::LabKinetGraph
{
// Each entry of the list becomes a constant named k plus its id, so kKinetArm and the other names
// used below are not typed by hand. The graph and role arguments are dropped. The macro has to
// exist before the include and is undefined after it, so that a later list can define its own.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Kinet.literals.inc"
#undef GRAPH_LITERAL

// Runs with the program's static initialisers, so the particle system class is listed before a
// test body starts; BuildRoom adds a native ParticleSystem for the sparks.
const bool s_KinetParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

// How many handlers an event list holds.
int32_t Handlers(System::Object* source, const char* event)
{
    // The event is read as a field by its name. A null delegate means that nobody subscribed and
    // counts as 0. The invocation list keeps duplicates, so a handler added twice counts as 2,
    // which is what lets the tests tell once from twice.
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// One assert per line, for the text after a failed expectation; googletest builds that text only
// when the expectation fails.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        all += asserts[i] + "\n";
    return all;
}

// What the platform's movie player was asked (path, control mode, scaling), and its answer.
std::vector<std::string>& Movies()
{
    // Static because RecordMovie is a plain function and cannot reach the fixture. The list
    // therefore outlives a test, and SetUp clears it.
    static std::vector<std::string> asked;
    return asked;
}
bool& MoviePlayable()
{
    // Shared between tests like the list above. SetUp puts it back to true, so a test that refuses
    // movies does not affect the next one.
    static bool playable = true;
    return playable;
}
// Takes the place of the platform's movie call while movieCall is set. The colour is ignored, and
// the answer is whatever MoviePlayable holds at that moment.
bool RecordMovie(qv::Ref<System::String> path, TarvoEngine::Color&, TarvoEngine::FullScreenMovieControlMode control,
                 TarvoEngine::FullScreenMovieScalingMode scaling)
{
    // The two modes are written as numbers after the path, separated by spaces: control mode 2
    // with scaling 1 gives the path followed by " 2 1", the form LookCase::modes is compared with.
    Movies().push_back(path->ToUtf8() + " " + std::to_string(static_cast<int>(control)) + " " +
                       std::to_string(static_cast<int>(scaling)));
    return MoviePlayable();
}

// A test calls BuildRoom, then Place, then raises events and steps time with Frame or FramesUntil.
// Place has to come after BuildRoom because the graph binds to the room's named objects when it
// starts. No engine loop runs here: a component that needs a frame gets it from Frame.
class LabKinetGraphTest : public SaveSceneFixture
{
  protected:
    // At 1/60 s a frame, a clip lasts about 15 frames, far below the 600 at which FramesUntil
    // gives up.
    static constexpr float kClipSeconds = 0.25f;

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // Held in an optional so that the replacement starts here and ends at a chosen point in
        // TearDown, not when the fixture is destroyed.
        movieCall.emplace(TarvoEngine::icall::Handheld_INTERNAL_CALL_PlayFullScreenMovie, &RecordMovie);
        Movies().clear();
        MoviePlayable() = true;
        // Frame adds this value to its own clock, so animations and scripts advance by the same
        // step.
        s_DeltaTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // The instance is static and was set by hand in BuildRoom; left in place, it would point
        // the next test at this test's controls.
        Game::TouchInterface::S().s_Instance = nullptr;
        graph = nullptr;
        SaveSceneFixture::TearDown();
        // The movie replacement and the clips go after the base TearDown, so both are still there
        // for whatever that step runs. The clips are native objects created by Animated, so the
        // fixture has to destroy them itself.
        movieCall.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The object must exist, since the result of the search is used directly. A component the
    // object lacks comes back as a null reference, which the test without a Face relies on.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Creates the object as well, so further components are added through Named afterwards, as
    // BuildRoom does for the coil. Each clip is registered under its own name, the name Playing
    // asks for.
    void Animated(const char* name, std::initializer_list<const char*> clips)
    {
        qv::Ref<TarvoEngine::Animation> animation = Make(name)->AddComponent<TarvoEngine::Animation>();
        for (const char* clip : clips)
        {
            legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
            animation->AddClip(
                qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())), Text(clip));
        }
        // Kept as a native pointer because Frame advances the animations itself; one not on this
        // list would never reach the end of its clip.
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    void FaceWithView(const char* name, float x, bool locked)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        // A world position, set after the parenting so that the parent's transform cannot shift
        // it. The two faces use x = 2 and x = -2, which keeps their views apart. The Face itself
        // is added last, when its view is complete.
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Locked = locked;
    }
    // Starts the object hidden, so a later Visible that returns true can only come from a step of
    // the graph.
    qv::Ref<Game::VisibilityController> Hidden(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
        v->SetVisible(false);
        return v;
    }
    // Every name with the components its role needs. `mirror`: KL01 is the laser mirror (else a
    // plain item); `face`: KL19 carries its Face.
    void BuildRoom(bool mirror = true, bool face = true)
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
        goggles = Add<Game::Goggles>(Make("Goggles"));
        // Awake is called only if adding the component has not already made it the instance, so it
        // does not run a second time.
        if (Game::Goggles::get_Instance().get() != goggles.get())
            goggles->Awake();
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        touches = Add<Game::ControlManagerPC>(Make("Controls"));
        // Set by hand so that code asking for the touch interface finds this object; the tests
        // read the captured state from the same one.
        Game::TouchInterface::S().s_Instance = touches;

        qv::Ref<TarvoEngine::GameObject> laser = Make(kKinetLaserEmitter);
        if (mirror)
        {
            qv::Ref<Game::PuzzleItemLaserMirror> m = Add<Game::PuzzleItemLaserMirror>(laser);
            // Two entries, so that both targets used by the laser cases, 0 and 1, are valid
            // indices.
            m->targets = Game::LampTargets::New(2);
            m->targets->Data()[0] = Make("Target 0")->get_transform();
            m->targets->Data()[1] = Make("Target 1")->get_transform();
        }
        else
            Add<ProbeItem>(laser);
        qv::Ref<Game::InventoryItem> cell = Add<Game::InventoryItem>(Make(kChargedCell));
        // The cell begins charged and held. The lever test changes only this text, so the same
        // object takes both branches of the gauge's receiver.
        cell->State = Text(kChargedState);
        Hold(cell);
        // The tests read state 0 as locked and 2 as active. The arm's receiver starts active and
        // the gauge's locked, so the arm has to be placed before the cell can be used; the prism
        // starts at 1 and ends at 2.
        Add<Game::PuzzleItemReceiveInventory>(Make(kKinetArmReceiver))->SetState(2);
        Add<Game::VisibilityController>(Named(kKinetArmReceiver))->SetVisible(true);
        qv::Ref<TarvoEngine::GameObject> armItem = Make(kKinetArmItem);
        Add<ProbeItem>(armItem);
        Hold(Add<Game::InventoryItem>(armItem));
        Animated(kKinetArm, {kKinetArmSwing});
        Add<Game::PuzzleItemReceiveInventory>(Make(kKinetGaugeReceiver))->SetState(0);
        qv::Ref<TarvoEngine::GameObject> lever = Make(kKinetReturnLever);
        Add<ProbeItem>(lever)->SetState(0);
        Hidden(lever);
        Add<Game::TremblingGauge>(Make(kKinetGauge));
        Animated(kKinetHatch, {kKinetHatchOpen});
        for (const char* name : {kKinetLensMark, kKinetLensTrace, kKinetBeam})
            Hidden(Make(name));
        qv::Ref<TarvoEngine::GameObject> prism = Make(kKinetPrism);
        Add<ProbeItem>(prism)->SetState(1);
        Hidden(prism);
        for (const char* name : {kKinetHintA, kKinetHintB, kKinetHintC, kKinetSecondTarget})
            Add<ProbeItem>(Make(name));
        for (const char* name : {kKinetLampA, kKinetLampB})
            Add<Game::LabMaterialFloatSwitch>(Make(name));
        if (face)
        {
            FaceWithView(kKinetMovieFace, 2.0f, true);
            On<Game::Face>(kKinetMovieFace)->Hints->Add(Text("LAB_KINET_FACE_HINT"));
            On<Game::Face>(kKinetMovieFace)->HintAvailable = false;
        }
        else
            Make(kKinetMovieFace);
        projector = Add<Game::VideoPlayer>(Make(kKinetProjector));
        FaceWithView(kKinetScreenFace, -2.0f, false);
        // Added on the native side, with play on awake off and a stop, so that IsPlaying is false
        // until the charged run starts the sparks.
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(Make(kKinetSparks).get()));
        sparks = ::AddComponent<::ParticleSystem>(native);
        sparks->GetSettings().playOnAwake = false;
        sparks->Stop(false);
        Animated(kKinetCoil, {kKinetCoilHum});
        coil = Add<Game::MaterialSlotPropertyDriver>(Named(kKinetCoil));
        // Not zero, so that the 0 expected after the eyepiece movie is a real change and not the
        // starting value.
        coil->SetValue(1.0f);
        // Hints start unavailable here, so the graph's hint steps show.
        for (const char* name : {kKinetLaserEmitter, kKinetArmReceiver, kKinetPrism, kKinetHintA, kKinetHintB,
                                 kKinetHintC, kKinetSecondTarget})
            if (qv::Ref<Game::PuzzleItem> item = Item(name); !item.IsNull())
            {
                item->hints->Add(Text("LAB_KINET_HINT"));
                item->SetHintAvailable(false);
            }
    }
    void Place()
    {
        // The graph starts first because its binding adds the solved and drop event components.
        // Before that, On would return null for them in the two loops below, which start them by
        // hand.
        graph = Add<Game::LAB_KinetComponent>(Make("Kinet Graph"));
        hostSaver = Add<Game::GraphStateSaver>(graph->get_gameObject());
        graph->Start();
        for (const char* name : {kKinetLaserEmitter, kKinetReturnLever, kKinetArmItem})
            On<Game::PuzzleItemSolvedEvent>(name)->Start();
        for (const char* name : {kKinetArmReceiver, kKinetGaugeReceiver})
            On<Game::InventoryDroppedOnReceiverEvent>(name)->Start();
        // The result is dropped on purpose: this uses up any save made during the start, so the
        // next Saved speaks only of the test's own steps. The same bare call appears between steps
        // of the tests.
        Saved();
    }
    void Frame()
    {
        // The clock moves first and the graph runs last, so an animation, camera move or movie
        // that ends in this frame is seen by the graph in the same frame. The fader is stepped
        // only while its object is active, as the engine would do.
        now += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        camera->Update();
        camera->LateUpdate();
        projector->Update();
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        graph->Update();
    }
    template <class F> int FramesUntil(F done, int limit = 600)
    {
        // Returns the number of frames run; the default limit of 600 is 10 seconds. A wait that
        // times out does not fail by itself, so a test either expects fewer than 600 or checks the
        // awaited state afterwards.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    // Looks for the very same component, not one with an equal name or state.
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    void Drop(const char* receiver, const char* item)
    {
        // Raises the event directly and does not look at the inventory, so an item that was
        // already taken can be dropped again; the arm test uses this for its second drop during
        // the swing.
        qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
        args->Item = Named(item);
        Raise(On<Game::InventoryDroppedOnReceiverEvent>(receiver).get(), "ItemDropped", args);
    }
    // Only the event is raised: the camera does not travel to the face and its lock is not
    // checked.
    void Focus(const char* face) { Raise(On<Game::Face>(face).get(), "Focused", qv::New<System::EventArgs>()); }
    // Ends the movie as the graph hears it, without the player having played anything. The
    // player's own state is untouched, so it may still be on its way to asking for the movie.
    void MovieOver() { Raise(projector.get(), "Finished", qv::New<System::EventArgs>()); }
    // Writes the private flag directly, so putting the eyepiece on or off takes no frames and
    // needs no input.
    void Eyepiece(bool on) { FieldOf<bool>(goggles.get(), "m_On") = on; }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    float Gauge() { return On<Game::TremblingGauge>(kKinetGauge)->get_Target(); }
    bool LampOn(const char* name) { return On<Game::LabMaterialFloatSwitch>(name)->get_IsOn(); }
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // The arm placed and the charged cell dropped: the movie face unlocked (chains C, D, E).
    void PlayToMovieFace()
    {
        // Needs BuildRoom and Place first. Each wait lets one chain finish before the next begins:
        // the swing makes the gauge's receiver active, and the hatch unlocks the movie face. The
        // closing Saved uses up the saves made on the way.
        Drop(kKinetArmReceiver, kKinetArmItem);
        FramesUntil([&] { return Item(kKinetGaugeReceiver)->get_IsActive(); });
        Drop(kKinetGaugeReceiver, kChargedCell);
        FramesUntil([&] { return !On<Game::Face>(kKinetMovieFace)->get_Locked(); });
        EXPECT_EQ(controller->InputBlockCount(), 0);
        Saved();
    }
    // The handlers the graph has on each of its ten scene events.
    std::vector<int32_t> SceneHandlers()
    {
        // Ten entries in a fixed order, compared whole with a vector of ten equal counts. Each
        // source is used without a null check, so this works only after Place and in a room whose
        // movie face has its Face.
        return {Handlers(On<Game::PuzzleItemSolvedEvent>(kKinetLaserEmitter).get(), "OnSolved"),
                Handlers(On<Game::InventoryDroppedOnReceiverEvent>(kKinetArmReceiver).get(), "ItemDropped"),
                Handlers(On<Game::InventoryDroppedOnReceiverEvent>(kKinetArmReceiver).get(), "ItemDroppedInactive"),
                Handlers(On<Game::InventoryDroppedOnReceiverEvent>(kKinetGaugeReceiver).get(), "ItemDropped"),
                Handlers(On<Game::InventoryDroppedOnReceiverEvent>(kKinetGaugeReceiver).get(), "ItemDroppedInactive"),
                Handlers(On<Game::PuzzleItemSolvedEvent>(kKinetReturnLever).get(), "OnSolved"),
                Handlers(On<Game::PuzzleItemSolvedEvent>(kKinetArmItem).get(), "OnSolved"),
                Handlers(On<Game::Face>(kKinetMovieFace).get(), "Focused"),
                Handlers(On<Game::Face>(kKinetMovieFace).get(), "Unfocused"),
                Handlers(projector.get(), "Finished")};
    }
    // Counts the two graph events.
    void CountEvents()
    {
        // The delegates capture the fixture, and the counters are never reset, so call this once
        // in a test and before the event is expected.
        graph->logic->add_LaserPuzzleSolved(qv::MakeDelegateFromLambda<Game::LAB_Kinet::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::LAB_Kinet::GraphEventArgs>) { ++solvedAtFirst; }));
        graph->logic->add_LaserPuzzle2Solved(qv::MakeDelegateFromLambda<Game::LAB_Kinet::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::LAB_Kinet::GraphEventArgs>) { ++solvedAtSecond; }));
    }

    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Handheld_INTERNAL_CALL_PlayFullScreenMovie)>>
        movieCall;
    // These clips belong to the fixture and are destroyed in TearDown; the pointers in animations
    // are only borrowed from components in the scene.
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    double now = 0.0;
    int solvedAtFirst = 0, solvedAtSecond = 0;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<Game::VideoPlayer> projector;
    qv::Ref<Game::MaterialSlotPropertyDriver> coil;
    qv::Ref<Game::LAB_KinetComponent> graph;
    qv::Ref<Game::GraphStateSaver> hostSaver;
    ::ParticleSystem* sparks = nullptr;
};

TEST_F(LabKinetGraphTest, EachSceneHandlerIsSubscribedOnceAfterStartAndAfterADisableAndEnable)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // The solved and drop sources carry their event components, added by the binding.
    for (const char* name : {kKinetLaserEmitter, kKinetReturnLever, kKinetArmItem})
        EXPECT_FALSE(On<Game::PuzzleItemSolvedEvent>(name).IsNull()) << name;
    for (const char* name : {kKinetArmReceiver, kKinetGaugeReceiver})
        EXPECT_FALSE(On<Game::InventoryDroppedOnReceiverEvent>(name).IsNull()) << name;
    const std::vector<int32_t> once(10, 1);
    EXPECT_EQ(SceneHandlers(), once);
    // Disabled: nothing is subscribed (a scene event reaches no chain); the event components stay.
    graph->OnDisable();
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(10, 0));
    EXPECT_FALSE(On<Game::InventoryDroppedOnReceiverEvent>(kKinetArmReceiver).IsNull());
    // Two rounds, because a handler left behind by OnDisable would add up: the counts would read 2
    // after the first round and 3 after the second.
    graph->OnEnable();
    EXPECT_EQ(SceneHandlers(), once);
    graph->OnDisable();
    graph->OnEnable();
    EXPECT_EQ(SceneHandlers(), once);
    // Enabled again, one drop is handled once: the arm swings and the item leaves the inventory.
    Drop(kKinetArmReceiver, kKinetArmItem);
    EXPECT_FALSE(Holds(kKinetArmItem));
    EXPECT_TRUE(Playing(kKinetArm, kKinetArmSwing));
    EXPECT_EQ(controller->InputBlockCount(), 1);
    FramesUntil([&] { return Item(kKinetGaugeReceiver)->get_IsActive(); });
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabKinetGraphTest, AMovieFaceWithoutItsFaceIsHeardByNobodyAndNothingIsAddedOrLogged)
{
    // The movie face is built as a bare object. SceneHandlers cannot be used in this room, since
    // it reads the Face's events, so two of the other sources are checked one by one.
    BuildRoom(true, false);
    FailedAsserts asserts;
    Place();
    EXPECT_TRUE(On<Game::Face>(kKinetMovieFace).IsNull());
    // The other nine are bound.
    EXPECT_EQ(Handlers(projector.get(), "Finished"), 1);
    EXPECT_EQ(Handlers(On<Game::PuzzleItemSolvedEvent>(kKinetLaserEmitter).get(), "OnSolved"), 1);
    // A few frames, so that something logged from the graph's update would show up as well as
    // something logged at its start.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

// One run of the laser test. Without a mirror there is nothing to aim, and target is not applied.
struct LaserCase
{
    const char* what;
    bool mirror;
    int target;
    int first, second; // "LaserPuzzleSolved", "LaserPuzzle2Solved" raised
    bool secondTargetHint;
};
class LabKinetLaserTest : public LabKinetGraphTest, public ::testing::WithParamInterface<LaserCase>
{
};

TEST_P(LabKinetLaserTest, TheBeamInputLightsTheLaserAndItsSolveReportsItsTargetOnce)
{
    const LaserCase& c = GetParam();
    BuildRoom(c.mirror);
    FailedAsserts asserts;
    Place();
    CountEvents();
    // The graph's input is called directly; it is not one of the ten scene events.
    graph->logic->Beam_3_Active();
    if (c.mirror)
    {
        EXPECT_TRUE(On<Game::PuzzleItemLaserMirror>(kKinetLaserEmitter)->get_LaserOn());
    }
    EXPECT_TRUE(Item(kKinetLaserEmitter)->get_HintAvailable());
    EXPECT_TRUE(Visible(kKinetBeam));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kKinetBeamOn}));
    // Aimed before the solve, because the solve's chain reads the target while it runs.
    if (c.mirror)
        On<Game::PuzzleItemLaserMirror>(kKinetLaserEmitter)->SetTarget(c.target);
    Item(kKinetLaserEmitter)->Solve();
    // Target 1 gives 0 and 1 with the second target's hint on. Without a mirror the target reads
    // as 0, so the run follows the first branch and gives 1 and 0, the same as target 0.
    EXPECT_EQ(solvedAtFirst, c.first);
    EXPECT_EQ(solvedAtSecond, c.second);
    EXPECT_FALSE(Item(kKinetLaserEmitter)->get_HintAvailable());
    EXPECT_EQ(Item(kKinetSecondTarget)->get_HintAvailable(), c.secondTargetHint);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // Without its mirror, the call's and the property's references each warn once, naming it.
    const std::string skipped =
        std::string(kKinetLaserEmitter) + " has no PuzzleItemLaserMirror: the graph's step there is skipped";
    // One message comes from lighting the laser and one from reading its target, both with the
    // same text.
    EXPECT_EQ(asserts.size(), c.mirror ? 0u : 2u) << Listed(asserts);
    for (size_t i = 0; i < asserts.size(); ++i)
        EXPECT_EQ(asserts[i], skipped);
}

INSTANTIATE_TEST_SUITE_P(Targets, LabKinetLaserTest,
                         ::testing::Values(LaserCase{"target0", true, 0, 1, 0, false},
                                           LaserCase{"target1", true, 1, 0, 1, true},
                                           LaserCase{"noMirrorCachedZero", false, 0, 1, 0, false}),
                         [](const ::testing::TestParamInfo<LaserCase>& info) { return info.param.what; });

TEST_F(LabKinetGraphTest, TheArmReceiverTakesOnlyTheArmItemAndItsPickupOffersTheHint)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // The arm item taken: the receiver's hint, KC5.
    Item(kKinetArmItem)->Solve();
    EXPECT_TRUE(Item(kKinetArmReceiver)->get_HintAvailable());
    EXPECT_EQ(Checkpoints(), Ids({kKinetArmTaken}));
    Saved();
    // The cell refused: it stays, nothing moves.
    Drop(kKinetArmReceiver, kChargedCell);
    EXPECT_TRUE(Holds(kChargedCell));
    EXPECT_FALSE(Playing(kKinetArm, kKinetArmSwing));
    // A refused drop asks for no save either; the bare Saved before it makes this check
    // meaningful.
    EXPECT_FALSE(Saved());
    // The arm item: taken, the arm swings forward holding the input; a second drop during the
    // swing restarts it without a second block.
    Drop(kKinetArmReceiver, kKinetArmItem);
    EXPECT_FALSE(Holds(kKinetArmItem));
    EXPECT_TRUE(Playing(kKinetArm, kKinetArmSwing));
    EXPECT_EQ(controller->InputBlockCount(), 1);
    Frame();
    Drop(kKinetArmReceiver, kKinetArmItem);
    // A second block here would never be given back, as the swing ends only once, and the count
    // after it would stay at 1.
    EXPECT_EQ(controller->InputBlockCount(), 1);
    EXPECT_FALSE(Item(kKinetGaugeReceiver)->get_IsActive());
    // After the swing: the gauge's receiver active, the arm's locked, KC2.
    FramesUntil([&] { return Item(kKinetGaugeReceiver)->get_IsActive(); });
    EXPECT_EQ(Item(kKinetArmReceiver)->get_State(), 0);
    EXPECT_EQ(Checkpoints(), Ids({kKinetArmTaken, kKinetArmPlaced}));
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabKinetGraphTest, TheCellsStateTextDecidesBetweenTheChargedRunAndTheLeverThatHandsItBack)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Drop(kKinetArmReceiver, kKinetArmItem);
    FramesUntil([&] { return Item(kKinetGaugeReceiver)->get_IsActive(); });
    Saved();
    // Taken before the wrong state text is tried, so that the later comparison shows a save
    // without a new checkpoint.
    const size_t checkpoints = Checkpoints().size();
    // Another object: nothing.
    Drop(kKinetGaugeReceiver, kKinetArmItem);
    EXPECT_EQ(Item(kKinetGaugeReceiver)->get_State(), 2);
    EXPECT_FALSE(Saved());
    // Another state text: the gauge low, the lever shown, active and unsolved, B off, A on, a save.
    On<Game::InventoryItem>(kChargedCell)->State = Text("Drained");
    // Solved in advance, so that the unsolved state expected after the drop proves that the graph
    // resets it. This also runs the lever's own chain, whose save is used up by the next line.
    Item(kKinetReturnLever)->Solve();
    Saved();
    Drop(kKinetGaugeReceiver, kChargedCell);
    EXPECT_FLOAT_EQ(Gauge(), 0.1f);
    EXPECT_EQ(Item(kKinetGaugeReceiver)->get_State(), 0);
    EXPECT_TRUE(Visible(kKinetReturnLever));
    EXPECT_EQ(Item(kKinetReturnLever)->get_State(), 2);
    EXPECT_FALSE(Item(kKinetReturnLever)->get_IsSolved());
    EXPECT_FALSE(Holds(kChargedCell));
    EXPECT_FALSE(LampOn(kKinetLampB));
    EXPECT_TRUE(LampOn(kKinetLampA));
    EXPECT_FALSE(Playing(kKinetArm, kKinetArmSwing));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints().size(), checkpoints) << "no checkpoint";
    // The lever solved: the receiver active, the lever locked and hidden, the cell back, the gauge
    // at rest, a save.
    Item(kKinetReturnLever)->Solve();
    EXPECT_EQ(Item(kKinetGaugeReceiver)->get_State(), 2);
    EXPECT_EQ(Item(kKinetReturnLever)->get_State(), 0);
    EXPECT_FALSE(Visible(kKinetReturnLever));
    EXPECT_TRUE(Holds(kChargedCell));
    EXPECT_FLOAT_EQ(Gauge(), 0.0f);
    EXPECT_TRUE(Saved());
    // Charged: the gauge full, the arm back, B on, A off, the sparks; then the hatch, and after it
    // the receiver hidden, the movie face unlocked with its hint, KC3 and the coil's loop.
    On<Game::InventoryItem>(kChargedCell)->State = Text(kChargedState);
    Drop(kKinetGaugeReceiver, kChargedCell);
    EXPECT_FLOAT_EQ(Gauge(), 1.0f);
    EXPECT_TRUE(Playing(kKinetArm, kKinetArmSwing));
    EXPECT_TRUE(LampOn(kKinetLampB));
    EXPECT_FALSE(LampOn(kKinetLampA));
    EXPECT_TRUE(sparks->IsPlaying());
    EXPECT_EQ(controller->InputBlockCount(), 1);
    // The two waits belong in this order: the hatch must be seen playing first, or the wait for it
    // to stop would be over at once. In between, the receiver is still visible and the face still
    // locked, which shows that both changes wait for the hatch.
    FramesUntil([&] { return Playing(kKinetHatch, kKinetHatchOpen); });
    EXPECT_TRUE(Visible(kKinetArmReceiver));
    EXPECT_TRUE(On<Game::Face>(kKinetMovieFace)->get_Locked());
    FramesUntil([&] { return !Playing(kKinetHatch, kKinetHatchOpen); });
    EXPECT_FALSE(Visible(kKinetArmReceiver));
    EXPECT_FALSE(On<Game::Face>(kKinetMovieFace)->get_Locked());
    EXPECT_TRUE(On<Game::Face>(kKinetMovieFace)->HintAvailable);
    EXPECT_EQ(Checkpoints().back(), Game::GameProgress::CheckpointId(Text(kKinetCellCharged)));
    EXPECT_TRUE(Playing(kKinetCoil, kKinetCoilHum));
    // Sixty frames are 1 second, four lengths of the 0.25 s clip, so a clip played only once would
    // have stopped by now.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_TRUE(Playing(kKinetCoil, kKinetCoilHum)) << "looping";
    EXPECT_EQ(controller->InputBlockCount(), 0) << "the loop holds no input";
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

struct LookCase
{
    const char* what;
    bool eyepiece;
    const char* movie;
    const char* modes; // control mode (3: none, 2: a touch ends it), scaling
};
class LabKinetLookTest : public LabKinetGraphTest, public ::testing::WithParamInterface<LookCase>
{
};

TEST_P(LabKinetLookTest, TheMovieFacesFirstLookPlaysTheEyepiecesMovieOrThePlainOne)
{
    const LookCase& c = GetParam();
    BuildRoom();
    // Fixed at 16:9 because the expected path below begins with the wide movie folder.
    TarvoEngine::Camera::get_main()->set_aspect(16.0f / 9.0f);
    FailedAsserts asserts;
    Place();
    PlayToMovieFace();
    // A movie end this graph did not start: nothing.
    MovieOver();
    EXPECT_FALSE(Visible(kKinetPrism));
    EXPECT_FALSE(graph->logic->MoviePlaying);
    Eyepiece(c.eyepiece);
    Focus(kKinetMovieFace);
    EXPECT_TRUE(graph->logic->MoviePlaying);
    EXPECT_TRUE(graph->get_MoviePlaying()) << "the component's property";
    FramesUntil([&] { return !Movies().empty(); });
    // Stops the test here, because after a wait that timed out the list is empty and reading its
    // first entry would be out of range.
    ASSERT_EQ(Movies().size(), 1u);
    EXPECT_EQ(Movies()[0], Game::GraphRuntimeLiterals::MovieFolderWide()->ToUtf8() + "/" + c.movie + " " + c.modes);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

INSTANTIATE_TEST_SUITE_P(Eyepiece, LabKinetLookTest,
                         ::testing::Values(LookCase{"on", true, kKinetEyepieceMovie, "3 2"},
                                           LookCase{"off", false, kKinetPlainMovie, "2 1"}),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return info.param.what; });

TEST_F(LabKinetGraphTest, TheEyepieceMoviesEndShowsTheLensFocusesTheScreenAndEndsTheSequence)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    PlayToMovieFace();
    Eyepiece(true);
    Focus(kKinetMovieFace);
    // Its end (the player's Finished): the prism and the marks shown, the coil stopped at 0, the
    // camera to the screen face, MoviePlaying cleared.
    MovieOver();
    // No frame is run after the event, so this whole group of changes has to happen inside the
    // handler itself.
    EXPECT_FALSE(graph->logic->MoviePlaying);
    for (const char* name : {kKinetPrism, kKinetLensMark, kKinetLensTrace})
        EXPECT_TRUE(Visible(name)) << name;
    EXPECT_FALSE(Playing(kKinetCoil, kKinetCoilHum));
    EXPECT_FLOAT_EQ(coil->Value, 0.0f);
    EXPECT_FALSE(graph->logic->MovieSequenceDone);
    // At the screen face: the hatch closes; then the prism active, the hints, the sequence done,
    // the movie face's hint off, KC4.
    FramesUntil([&] { return Playing(kKinetHatch, kKinetHatchOpen); });
    // The hatch closes with the same clip that opened it, so its playing again marks the arrival
    // of the camera.
    EXPECT_TRUE(CameraOn(kKinetScreenFace));
    FramesUntil([&] { return graph->logic->MovieSequenceDone; });
    EXPECT_TRUE(graph->get_MovieSequenceDone());
    EXPECT_EQ(Item(kKinetPrism)->get_State(), 2);
    for (const char* name : {kKinetHintA, kKinetPrism, kKinetHintB, kKinetHintC})
        EXPECT_TRUE(Item(name)->get_HintAvailable()) << name;
    EXPECT_FALSE(On<Game::Face>(kKinetMovieFace)->HintAvailable);
    EXPECT_EQ(Checkpoints().back(), Game::GameProgress::CheckpointId(Text(kKinetMovieSeen)));
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // The face again: no movie.
    Focus(kKinetMovieFace);
    EXPECT_FALSE(graph->logic->MoviePlaying);
    for (int i = 0; i < 60; ++i)
        Frame();
    // Zero or one: the end was raised by hand right after the look, so the player may or may not
    // have asked for the first movie in the frames that followed. A second request would mean that
    // the finished sequence was ignored.
    EXPECT_TRUE(Movies().size() <= 1u) << "only the first look's";
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabKinetGraphTest, ThePlainMoviesEndOnlyFocusesTheScreenAndTheNextLookPlaysAgain)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    PlayToMovieFace();
    Eyepiece(false);
    Focus(kKinetMovieFace);
    // The player's own end, after its fade and pause.
    EXPECT_LT(FramesUntil([&] { return !graph->logic->MoviePlaying; }), 600);
    EXPECT_FALSE(Visible(kKinetPrism));
    EXPECT_TRUE(Playing(kKinetCoil, kKinetCoilHum)) << "still looping";
    // Both are awaited, since the touches and the input block are released separately and either
    // may come last.
    FramesUntil([&] { return !touches->get_IsInputCaptured() && controller->InputBlockCount() == 0; });
    EXPECT_TRUE(CameraOn(kKinetScreenFace));
    EXPECT_FALSE(graph->logic->MovieSequenceDone);
    EXPECT_FALSE(Playing(kKinetHatch, kKinetHatchOpen));
    // Puts the player back by hand before the second look, as nothing in this test does it through
    // the room.
    projector->Reset();
    Focus(kKinetMovieFace);
    EXPECT_TRUE(graph->logic->MoviePlaying) << "the sequence is not done";
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabKinetGraphTest, ARefusedMovieEndsAsAPlayedOneFadesBackAndFreesTheTouches)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    PlayToMovieFace();
    // Set before the look, because the recorder reads it when the player finally asks, some frames
    // after the focus.
    MoviePlayable() = false;
    Eyepiece(false);
    Focus(kKinetMovieFace);
    EXPECT_TRUE(touches->get_IsInputCaptured());
    // The player's own Finished, after its fade and pause: chain I runs, MoviePlaying clears.
    const int frames = FramesUntil([&] { return !graph->logic->MoviePlaying; });
    EXPECT_LT(frames, 600);
    // One request, so a refusal is not tried again.
    EXPECT_EQ(Movies().size(), 1u);
    FramesUntil([&] { return !touches->get_IsInputCaptured(); });
    // The wait above does not report a timeout, so the release is checked here.
    EXPECT_FALSE(touches->get_IsInputCaptured()) << "released after the fade back";
    EXPECT_LT(FramesUntil([&] { return controller->InputBlockCount() == 0; }), 600);
    EXPECT_TRUE(CameraOn(kKinetScreenFace));
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabKinetGraphTest, TheHostsSaverKeepsBothExposedFlagsAndAReloadedGraphPlaysNoSecondMovie)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    PlayToMovieFace();
    Eyepiece(true);
    Focus(kKinetMovieFace);
    MovieOver();
    FramesUntil([&] { return graph->logic->MovieSequenceDone; });
    // A movie started again by the property (as a designer may) so that both flags are set.
    graph->logic->MoviePlaying = true;
    qv::Ref<Game::GraphStateSaverState> record = ThroughSaveFile(hostSaver);
    // The entries are read from the record next, so a null one has to end the test.
    ASSERT_FALSE(record.IsNull());
    // Only the two flags: the nodes, shadows and the registered flag are not public.
    EXPECT_EQ(EntriesOf(record), (std::vector<GraphRecordEntry>{{"(graph)", "MovieSequenceDone", "true"},
                                                                {"(graph)", "MoviePlaying", "true"}}));
    // A fresh graph, as a reloaded scene builds it, takes both back and plays no movie at the face.
    graph->OnDisable();
    // The first graph was disabled just before, so only the new one will answer the scene's
    // events. The record is loaded before Start, so the flags are already in place when the graph
    // begins to listen.
    qv::Ref<Game::LAB_KinetComponent> reloaded = Add<Game::LAB_KinetComponent>(Make("Reloaded Graph"));
    qv::Ref<Game::GraphStateSaver> reloadedSaver = Add<Game::GraphStateSaver>(reloaded->get_gameObject());
    EXPECT_FALSE(reloaded->logic->MovieSequenceDone);
    reloadedSaver->LoadState(record, 1);
    EXPECT_TRUE(reloaded->logic->MovieSequenceDone);
    EXPECT_TRUE(reloaded->logic->MoviePlaying);
    reloaded->Start();
    // Counted from here, because the first graph's look may already have added a request.
    const size_t asked = Movies().size();
    // Cleared so that a movie started by the next look would show as true again; only the restored
    // MovieSequenceDone then holds it back.
    reloaded->logic->MoviePlaying = false;
    Focus(kKinetMovieFace);
    EXPECT_FALSE(reloaded->logic->MoviePlaying);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(Movies().size(), asked);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}
} // namespace GameTest::LabKinetGraph
