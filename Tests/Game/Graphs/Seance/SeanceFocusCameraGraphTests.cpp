// The focus camera graph on a room holding its 20 names at 1/60 s frames, driven by raising the
// room's scene events: the lifecycle (21 node listeners from Awake, nothing bound by an enabling
// before Start, 15 handlers after Start, each once again after a disable and enable without a
// look-up, a disabled graph's delay still going on, a version mismatch), the receivers (the right
// item, an inactive receiver, a wrong item), the solved pieces to "End", the button (unarmed, armed
// by receiver 3 or by the property, its timeline, pressed again, pressed inside its delay), leaving
// face 1, "Begin", the armed flag through the host's saver, and the faults: the cameras without
// their Camera, the layer unnamed, a face without its Face, the picture camera's object gone. Every
// flow gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Seance/Seance_FocusCamera.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::SeanceFocusCameraGraph
{
// Each entry of the included list becomes a constant, its name made by pasting k in front of the
// entry's id, so an id FocusFace1 gives kFocusFace1. The graph and role arguments are dropped. All
// the object, clip and layer names used below come from here, apart from the few spelled out in
// this code.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Seance/Seance_FocusCamera.literals.inc"
#undef GRAPH_LITERAL

using TarvoEngine::GameObject;

// An inventory item that BuildRoom adds to the inventory but puts in no receiver's list, so a drop
// of it reaches an active receiver and matches nothing.
constexpr const char* kWrongItem = "Seance.FocusCamera.WrongItem";
// The slot BuildRoom registers the reveal layer's name in. With kMask, the mask expected at the
// end of a press is 1 | (1 << 25) = 33554433.
constexpr int32_t kRevealLayer = 25;
// Bit 0 alone, so the reveal layer's bit is clear at the start and its arrival in the main
// camera's mask can be seen.
constexpr uint32_t kMask = 1u;

// Says which component of the named object raises the event; SourceOf turns it into that
// component.
enum class Source
{
    Receiver,
    Solved,
    Face,
    Button
};
// One handler the graph is expected to hold on a scene object. Several rows may share one object
// and component, as the button's five do, so a row stands for a handler and not for a source.
struct Subscription
{
    const char* object;
    Source source;
    const char* event;
};
// The 15 subscriptions, in binding order.
const Subscription kSubscriptions[] = {
    {kFocusReceiver1, Source::Receiver, "ItemDropped"},
    {kFocusReceiver1, Source::Receiver, "ItemDroppedInactive"},
    {kFocusPiece1, Source::Solved, "OnSolved"},
    {kFocusReceiver2, Source::Receiver, "ItemDropped"},
    {kFocusReceiver2, Source::Receiver, "ItemDroppedInactive"},
    {kFocusFace1, Source::Face, "Focused"},
    {kFocusFace1, Source::Face, "Unfocused"},
    {kFocusPiece2, Source::Solved, "OnSolved"},
    {kFocusReceiver3, Source::Receiver, "ItemDropped"},
    {kFocusReceiver3, Source::Receiver, "ItemDroppedInactive"},
    {kFocusButton, Source::Button, "Pressed"},
    {kFocusButton, Source::Button, "Released"},
    {kFocusButton, Source::Button, "Solved"},
    {kFocusButton, Source::Button, "Unsolved"},
    {kFocusButton, Source::Button, "LockedTouch"},
};
// A node of the graph and one of its events. These are counted apart from the scene handlers
// because they follow Awake and OnDestroy, while the scene handlers come and go with enabling.
struct NodeEvent
{
    const char* node;
    const char* event;
};
// The 21 node events Awake subscribes.
const NodeEvent kNodeEvents[] = {
    {"playAnim1", "Finished"},      {"compareItem1", "Matched"},    {"compareItem1", "WrongState"},
    {"compareItem1", "NotMatched"}, {"focusFace1", "Focused"},      {"compareItem2", "Matched"},
    {"compareItem2", "WrongState"}, {"compareItem2", "NotMatched"}, {"playAnim2", "Finished"},
    {"visibility1", "Shown"},       {"visibility1", "Hidden"},      {"visibility1", "Toggled"},
    {"playAnim3", "Finished"},      {"visibility2", "Shown"},       {"visibility2", "Hidden"},
    {"visibility2", "Toggled"},     {"compareItem3", "Matched"},    {"compareItem3", "WrongState"},
    {"compareItem3", "NotMatched"}, {"focusFace2", "Focused"},      {"playAnim4", "Finished"},
};
// Each animated object with the one clip it gets. The order is that of the names, not of playing:
// solving piece 2 plays clip 3 before clip 2.
const char* const kClips[][2] = {{kFocusAnimated1, kFocusClip1},
                                 {kFocusAnimated2, kFocusClip2},
                                 {kFocusAnimated3, kFocusClip3},
                                 {kFocusAnimated4, kFocusClip4}};

class SeanceFocusCameraGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled.
    struct Faults
    {
        bool pictureWithoutCamera = false;    // FR24's object has no Camera
        bool faceCameraWithoutCamera = false; // FR26's object has no Camera
        bool layerUnnamed = false;            // F22's layer is not in the layer table
        bool face1WithoutFace = false;        // FR4's object has no Face
        bool pictureRenamed = false;          // FR24's object is found by no name
    };

  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    // 15 frames at 1/60 s, far below the frame limits of the waits, so a wait that runs out means
    // the clip was not started or not followed up.
    static constexpr float kClipSeconds = 0.25f;

    // Takes the place of Debug_Break in the version test, where a real break could halt the run.
    static void NoBreak() {}
    // Render counts by the camera's instance id. The map is static because the replaced engine
    // call is a plain function that cannot reach the test object, which is why SetUp has to clear
    // it for each test.
    static inline std::map<int32_t, int32_t> s_Renders;
    static void CountRender(qv::Ref<TarvoEngine::Camera> camera) { ++s_Renders[camera->GetInstanceID()]; }

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = kFrame;
        s_Renders.clear();
        // From here until TearDown resets it, a render of a camera is counted and draws nothing.
        render.emplace(TarvoEngine::icall::Camera_Render, &CountRender);
    }
    void TearDown() override
    {
        // The component reference is let go before the base class tears the scene down. The layer
        // name is global state and must be reset, or it would leak into the next test and hide the
        // unnamed-layer case. The counting render stays in place during the base teardown, and the
        // clips, which this fixture owns as native objects, go last.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        GetTagManager().ResetDefaults();
        render.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<GameObject> Named(const char* name) { return GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Builds a face with a child named "<name> View" that holds the view, a disabled camera and
    // fixed limits. The Face component comes last, when the child is complete. Without it the
    // object and its view still exist, so a look-up by name succeeds and only the component is
    // missing.
    void FaceWithView(const char* name, float x, bool withFace = true)
    {
        qv::Ref<GameObject> go = Make(name);
        qv::Ref<GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        if (withFace)
            Add<Game::Face>(go);
    }
    // Sets the state and hands the item back, so adding and setting fit in one expression. In
    // these tests 2 is active and 0 is inactive.
    template <class T> qv::Ref<T> Stated(const qv::Ref<T>& item, int32_t state)
    {
        item->SetState(state);
        return item;
    }
    // Every name on one object with its role's components; the states no graph sets: the three
    // receivers and the button active, the three items held with a wrong one, the pieces waiting,
    // faces 2 and 3 locked.
    void BuildRoom() { BuildRoom(Faults{}); }
    void BuildRoom(Faults f)
    {
        // Kept for the later checks: the mask PressAndCheckTheSequence expects depends on whether
        // the layer was named.
        faults = f;
        main = Make(kFocusMainCamera);
        mainCamera = main->AddComponent<TarvoEngine::Camera>();
        mainCamera->set_cullingMask(kMask);
        Add<Game::TouchReceiver>(main);
        camera = Add<Game::CameraController>(main);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make("Game Controller")));
        controller->mainCamera = main->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        hud = Add<Game::HUD>(Make("Seance.HUD"));
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        fader = Add<Game::ScreenFader>(Make("Fader"));
        if (!f.layerUnnamed)
            GetTagManager().RegisterLayer(kRevealLayer, core::string(kFocusRevealLayer));
        // The three views stand at x = -2, 0 and 2, so going from one face to another is a real
        // camera move that takes frames.
        FaceWithView(kFocusFace1, -2.0f, !f.face1WithoutFace);
        FaceWithView(kFocusFace2, 0.0f);
        FaceWithView(kFocusFace3, 2.0f);
        On<Game::Face>(kFocusFace2)->Lock();
        On<Game::Face>(kFocusFace3)->Lock();
        for (const auto& [name, clip] : kClips)
        {
            qv::Ref<GameObject> go = Make(name);
            qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
            legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
            animation->AddClip(
                qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())), Text(clip));
            // The native component is kept beside the managed one because Frame advances the
            // animations by hand with its own clock.
            animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
            Add<Game::AnimationSaver>(go);
        }
        for (const char* name : {kFocusPiece1, kFocusPiece2})
            Add<ProbeItem>(Make(name));
        for (const char* name : {kFocusItem1, kFocusItem2, kFocusItem3})
        {
            // The probe item carries the state and the inventory item sits on the same object, so
            // On can find either by one name: State reads the first and Holds asks about the
            // second.
            qv::Ref<Game::InventoryItem> item =
                Add<Game::InventoryItem>(Stated(Add<ProbeItem>(Make(name)), 0)->get_gameObject());
            inventory->Items->Add(item);
        }
        inventory->Items->Add(Add<Game::InventoryItem>(Make(kWrongItem)));
        // Receivers come after the items, since each one looks its expected item up by name while
        // it is being built.
        Receiver(kFocusReceiver1, kFocusItem1);
        Receiver(kFocusReceiver2, kFocusItem2);
        Receiver(kFocusReceiver3, kFocusItem3);
        button = Stated(Add<Game::PuzzleItemButton>(Make(kFocusButton)), 2);
        Make(kFocusShown);
        for (const char* name : {kFocusReceiver1, kFocusReceiver3, kFocusPiece1, kFocusShown, kFocusAnimated2})
        {
            qv::Ref<Game::VisibilityController> visibility = Add<Game::VisibilityController>(Named(name));
            // This compares pointers, not text. It works because the list holds the very constant
            // it is compared with. Only the second animated object starts visible; the other four
            // start hidden, so that their showing can be checked.
            visibility->visible = name == kFocusAnimated2;
            visibility->SetVisible(visibility->visible);
        }
        // The renamed object still gets its camera and pictureCamera still refers to it, but a
        // look-up by the expected name finds nothing. That differs from pictureWithoutCamera,
        // where the object is found and has no Camera.
        qv::Ref<GameObject> picture = Make(f.pictureRenamed ? "Seance.FocusCamera.Renamed" : kFocusPictureCamera);
        if (!f.pictureWithoutCamera)
            pictureCamera = Add<TarvoEngine::Camera>(picture);
        qv::Ref<GameObject> faceCameraObject = Make(kFocusFaceCamera);
        if (!f.faceCameraWithoutCamera)
            faceCamera = Add<TarvoEngine::Camera>(faceCameraObject);
        for (const qv::Ref<TarvoEngine::Camera>& c : {pictureCamera, faceCamera})
            if (!c.IsNull())
                c->set_enabled(false);
    }
    void Receiver(const char* name, const char* expects)
    {
        // The receiver is active from the start and accepts the single item added to its list; a
        // test that needs it inactive sets its state to 0 afterwards.
        qv::Ref<Game::PuzzleItemReceiveInventory> r = Stated(Add<Game::PuzzleItemReceiveInventory>(Make(name)), 2);
        r->items->Add(On<Game::InventoryItem>(expects));
    }
    // The host with its saver; the event components the binding added start after it.
    void Place(bool listen = true)
    {
        qv::Ref<GameObject> host = Make("Focus Camera Graph");
        graph = Add<Game::Seance_FocusCameraComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        graph->Start();
        // Runs the calls still waiting after Start, which is when the event components added by
        // the binding get their own start. The log is cleared after that, so a test's log counts
        // begin with its first action.
        GetDelayedCallManager().Update(0x7fffffff);
        LogLines().clear();
        if (listen)
            graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Seance_FocusCamera::GraphEventHandler>(
                [this](qv::Ref<System::Object> sender, qv::Ref<Game::Seance_FocusCamera::GraphEventArgs>)
                {
                    ++ends;
                    raisedBy = sender.get();
                }));
    }
    void Frame()
    {
        // One frame in a fixed order: clock, animations, camera, fader, then the graph, then the
        // delayed calls. The graph therefore sees this frame's clip, camera and fade state when it
        // updates, and the timing checks below count on that order.
        now += kFrame;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        camera->Update();
        camera->LateUpdate();
        fader->Update();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        // Gives back the number of frames run, which callers multiply by kFrame to get seconds.
        // The default limit of 1200 frames is 20 seconds. Nothing is asserted here, so a caller
        // that depends on the condition has to check it afterwards.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Settle()
    {
        // Runs until no input block is left, again without asserting it. Flows use this before
        // comparing the block count, because the last block may be given back some frames after
        // the last visible effect.
        FramesUntil([&] { return Blocks() == 0; }, 1200);
    }
    int32_t GraphHandlers(System::Object* source, const char* event)
    {
        return GraphFields::ListenersFrom(source, event, graph->logic.get());
    }
    System::Object* SourceOf(const char* name, Source source)
    {
        qv::Ref<GameObject> go = Named(name);
        // A renamed object is no longer found, and a component not yet added comes back null.
        // Before Start the handler counts rely on such a null source counting as 0.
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
    std::vector<System::Object*> Sources()
    {
        std::vector<System::Object*> sources;
        // One entry for each subscription and in the same order, repeats included, because
        // SceneHandlers pairs sources[i] with kSubscriptions[i].
        for (const Subscription& s : kSubscriptions)
            sources.push_back(SourceOf(s.object, s.source));
        return sources;
    }
    std::vector<int32_t> SceneHandlers(const std::vector<System::Object*>& sources)
    {
        std::vector<int32_t> counts;
        for (size_t i = 0; i < sources.size(); ++i)
            counts.push_back(GraphHandlers(sources[i], kSubscriptions[i].event));
        return counts;
    }
    // Looks the sources up by their present names. Once objects have been renamed, use the
    // overload with sources taken earlier, or the counts for those objects would be 0 whatever the
    // graph has bound.
    std::vector<int32_t> SceneHandlers() { return SceneHandlers(Sources()); }
    int32_t NodeListeners() { return GraphFields::NodeListenersOf(graph->logic.get(), kNodeEvents); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    void Drop(const char* receiver, const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    // Raises the event itself and leaves the piece's state alone. The event component is put on
    // the piece by the graph's binding, so the graph must have started first.
    void Solve(const char* name) { Raise(On<Game::PuzzleItemSolvedEvent>(name).get(), "OnSolved", Args()); }
    // Reports the leaving without moving the camera or changing the current face, so the handler
    // can be tried by itself.
    void Unfocus(const char* face) { Raise(On<Game::Face>(face).get(), "Unfocused", Args()); }
    // The button pressed and let go as a finger does.
    void Press()
    {
        button->OnTouchAdded(nullptr);
        button->OnTouchRemoved(nullptr);
    }
    static qv::Ref<System::EventArgs> Args() { return qv::New<System::EventArgs>(); }
    int32_t State(const char* name) { return On<Game::PuzzleItem>(name)->get_State(); }
    bool Locked(const char* name) { return On<Game::Face>(name)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* object, const char* clip)
    {
        return On<TarvoEngine::Animation>(object)->IsPlaying(Text(clip));
    }
    int32_t Blocks() { return controller->InputBlockCount(); }
    // A camera left out by a fault counts as 0. Reading also creates a zero entry for a camera not
    // yet rendered, so a check that s_Renders is empty has to come before the first call.
    int32_t Renders(const qv::Ref<TarvoEngine::Camera>& c) { return c.IsNull() ? 0 : s_Renders[c->GetInstanceID()]; }
    bool Current(const char* face) { return controller->get_CurrentFace() == On<Game::Face>(face); }
    static size_t Logged(const std::string& text)
    {
        // Counts lines that contain the text, not occurrences: a line naming it twice adds 1.
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    void Arm()
    {
        // Arms the button the way a player would, through receiver 3, so item 3 leaves the
        // inventory as well. The assertion below ends this helper alone; the calling test goes on
        // even when it fails.
        Drop(kFocusReceiver3, kFocusItem3);
        ASSERT_TRUE(graph->logic->ButtonArmed);
    }
    // One armed press's sequence to its end, checked step by step.
    void PressAndCheckTheSequence()
    {
        // Settle waits for a count of 0 while the last check compares with this number, so the
        // sequence has to be started with input free.
        const int32_t startBlocks = Blocks();
        // A finished run leaves both faces unlocked and the layer in the mask. They are put back
        // here, otherwise the waits below would end at once on a second press and prove nothing.
        On<Game::Face>(kFocusFace2)->Lock();
        On<Game::Face>(kFocusFace3)->Lock();
        mainCamera->set_cullingMask(kMask);
        const int32_t picturesBefore = Renders(pictureCamera);
        Press();
        EXPECT_EQ(Blocks(), startBlocks + 1) << "the half-second delay's";
        const int toFlash = FramesUntil([&] { return fader->IsFadingToColour(); }, 120);
        // Half a second is 30 frames, and the tolerance of one and a half frames accepts 29 to 31.
        EXPECT_NEAR(toFlash * kFrame, 0.5f, 1.5f * kFrame);
        EXPECT_EQ(Renders(pictureCamera), picturesBefore + (pictureCamera.IsNull() ? 0 : 1)) << "in the flash's frame";
        EXPECT_EQ(Blocks(), startBlocks + 1) << "the second delay's, the first given back";
        // White over half the flash, clear over the other half.
        const int toCovered = FramesUntil([&] { return !fader->IsFadingToColour(); }, 30);
        // 0.05 s is 3 frames, so 2 to 4 pass. The colour is read right after the cover is
        // complete, when it should be full white.
        EXPECT_NEAR(toCovered * kFrame, 0.05f, 1.5f * kFrame);
        const TarvoEngine::Color white = fader->get_CurrentColour();
        EXPECT_FLOAT_EQ(white.r, 1.0f);
        EXPECT_FLOAT_EQ(white.g, 1.0f);
        EXPECT_FLOAT_EQ(white.b, 1.0f);
        const int toUnlock = FramesUntil([&] { return !Locked(kFocusFace2); }, 120);
        // Measured from the press: 90 frames in all, of which the first delay takes 30, so the
        // second one ends about 60 frames after the flash begins. The three waits can each be a
        // little off, hence the wider tolerance of two and a half frames, which accepts 88 to 92.
        EXPECT_NEAR((toFlash + toCovered + toUnlock) * kFrame, 1.5f, 2.5f * kFrame);
        EXPECT_EQ(Renders(pictureCamera), picturesBefore + (pictureCamera.IsNull() ? 0 : 1)) << "once";
        EXPECT_TRUE(Locked(kFocusFace3));
        // Clip 4 waits for the camera to arrive at face 2. The mask must still be the old one at
        // this point, because the reveal and the unlocking of face 3 follow the clip's end.
        FramesUntil([&] { return Playing(kFocusAnimated4, kFocusClip4); }, 300);
        EXPECT_TRUE(Current(kFocusFace2));
        EXPECT_EQ(mainCamera->get_cullingMask(), kMask) << "after the clip";
        FramesUntil([&] { return !Locked(kFocusFace3); }, 300);
        // An unnamed layer has no bit to add, so the mask stays as it was and the sequence still
        // goes on to unlock face 3.
        EXPECT_EQ(mainCamera->get_cullingMask(), faults.layerUnnamed ? kMask : (kMask | (1u << kRevealLayer)));
        Settle();
        EXPECT_EQ(Blocks(), startBlocks);
    }

    Faults faults;
    std::vector<::AnimationClip*> legacyClips;
    // Native components that belong to the scene's objects; unlike the clips they are not
    // destroyed here.
    std::vector<::Animation*> animations;
    // The clock handed to the animations. It runs on through the whole test, so a clip started
    // late is still timed from its own start.
    double now = 0.0;
    int ends = 0;
    // Compared by address with the graph's logic to check who raised "End"; it is not used to
    // reach the object.
    System::Object* raisedBy = nullptr;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Camera_Render)>> render;
    qv::Ref<GameObject> main;
    qv::Ref<TarvoEngine::Camera> mainCamera, pictureCamera, faceCamera;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::PuzzleItemButton> button;
    qv::Ref<Game::Seance_FocusCameraComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

// The host is inactive while the component is added, so the test can call each lifecycle step on
// the logic itself, in its own order, and count handlers between the steps.
TEST_F(SeanceFocusCameraGraphTest, TheLifecycleBindsAtStartRebindsTheHeldObjectsOnceEachAndDestroyUnbindsAll)
{
    BuildRoom();
    GetDelayedCallManager().Update(0x7fffffff);
    LogLines().clear();
    qv::Ref<GameObject> host = Make("Focus Camera Graph");
    host->SetActive(false);
    graph = Add<Game::Seance_FocusCameraComponent>(host);
    graph->logic->Awake();
    EXPECT_EQ(NodeListeners(), 21);
    // An enabling before the first Start finds nothing looked up: nothing bound, nothing logged.
    graph->logic->OnEnable();
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(15, 0));
    graph->logic->Start();
    // Taken after Start, when the added event components exist, and held from here on because the
    // renaming below makes some of the objects unreachable by name.
    const std::vector<System::Object*> held = Sources();
    EXPECT_EQ(SceneHandlers(held), std::vector<int32_t>(15, 1));
    // Faces and the button are only looked for; the two event components are added where missing.
    EXPECT_TRUE(Named(kFocusFace1)->GetComponent<Game::PuzzleItemSolvedEvent>().IsNull());
    EXPECT_EQ(graph->logic->Value_mainCamera(), mainCamera);
    EXPECT_EQ(graph->logic->Value_faceCamera(), Named(kFocusFaceCamera));
    // Renamed objects are not looked for again: the enabling binds the objects held.
    Named(kFocusFace1)->set_name(Text("Seance.FocusCamera.Elsewhere1"));
    Named(kFocusButton)->set_name(Text("Seance.FocusCamera.Elsewhere2"));
    Named(kFocusFaceCamera)->set_name(Text("Seance.FocusCamera.Elsewhere3"));
    // Two rounds, so that a handler left behind by a disabling, or added twice by an enabling,
    // would show as a count other than 0 or 1.
    for (int round = 0; round < 2; ++round)
    {
        graph->logic->OnDisable();
        EXPECT_EQ(SceneHandlers(held), std::vector<int32_t>(15, 0));
        graph->logic->OnEnable();
        EXPECT_EQ(SceneHandlers(held), std::vector<int32_t>(15, 1)) << round;
    }
    EXPECT_FALSE(graph->logic->Value_faceCamera() == nullptr);
    graph->logic->OnDisable();
    graph->logic->OnDestroy();
    EXPECT_EQ(NodeListeners(), 0);
    EXPECT_EQ(SceneHandlers(held), std::vector<int32_t>(15, 0));
    EXPECT_TRUE(LogLines().empty()) << ::testing::PrintToString(LogLines());
}

TEST_F(SeanceFocusCameraGraphTest, DisabledNoHandlerRunsButADelaysEndStillContinuesItsFlow)
{
    BuildRoom();
    Place();
    Arm();
    Press();
    // Called on the logic directly, with the first delay already running. The handlers go, but the
    // delay is kept and its continuation is what the loop below waits for.
    graph->logic->OnDisable();
    Drop(kFocusReceiver1, kFocusItem1);
    EXPECT_TRUE(Holds(kFocusItem1)) << "no handler heard the drop";
    for (int i = 0; i < 200 && Locked(kFocusFace3); ++i)
    {
        // The same steps as Frame, except that the logic is updated directly instead of through
        // its component.
        now += kFrame;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        camera->Update();
        camera->LateUpdate();
        fader->Update();
        graph->logic->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    EXPECT_FALSE(Locked(kFocusFace2));
    EXPECT_FALSE(Locked(kFocusFace3));
    EXPECT_EQ(Renders(pictureCamera), 1);
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(SeanceFocusCameraGraphTest, AVersionMismatchLogsOneLineAndTheComponentForwardsNothing)
{
    BuildRoom();
    LogLines().clear();
    qv::Ref<System::String> version = Game::GraphRuntime::get_Version();
    // The version is shared by all graphs, so it is put back before the first assertion that could
    // leave the test early.
    Game::GraphMasterComponent::S().s_Version = Text("another version");
    qv::Ref<Game::Seance_FocusCameraComponent> broken;
    {
        // In place for the creation, the start, the updates and the switching off and on, so the
        // one-line check below covers all of them.
        ScopedInternalCall<decltype(TarvoEngine::icall::Debug_Break)> brk{TarvoEngine::icall::Debug_Break, &NoBreak};
        broken = Add<Game::Seance_FocusCameraComponent>(Make("Broken"));
        broken->Start();
        for (int i = 0; i < 30; ++i)
            broken->Update();
        broken->set_enabled(false);
        broken->set_enabled(true);
    }
    Game::GraphMasterComponent::S().s_Version = version;
    EXPECT_TRUE(broken->logic.IsNull());
    ASSERT_EQ(LogLines().size(), 1u) << ::testing::PrintToString(LogLines());
    EXPECT_NE(LogLines()[0].find("another version"), std::string::npos);
    // With no logic to forward to, the property swallows the value and reads as false.
    broken->set_ButtonArmed(true);
    EXPECT_FALSE(broken->get_ButtonArmed());
    // Nothing was bound: a drop is not heard.
    Drop(kFocusReceiver3, kFocusItem3);
    EXPECT_TRUE(Holds(kFocusItem3));
}

// A wrong item on an active receiver is not matched; the right item on an inactive one is only kept
// (the next drop's relay uses it).
struct DropCase
{
    const char* name;
    const char* receiver;
    const char* item;
    bool inactive;
    const char* kept; // the chain that records the drop
};
class SeanceFocusCameraDropTest : public SeanceFocusCameraGraphTest, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(SeanceFocusCameraDropTest, AWrongItemOrAnInactiveReceiverIsOnlyRecordedAndTheItemStays)
{
    const DropCase c = GetParam();
    BuildRoom();
    Place();
    if (c.inactive)
        On<Game::PuzzleItem>(c.receiver)->SetState(0);
    Drop(c.receiver, c.item);
    EXPECT_TRUE(Holds(c.item));
    // The kept name is that of a field of the logic, read by name. It shows that the drop was
    // heard and recorded, which tells this case apart from a graph that had bound nothing.
    EXPECT_EQ(FieldOf<qv::Ref<GameObject>>(graph->logic.get(), c.kept), Named(c.item));
    EXPECT_FALSE(graph->logic->ButtonArmed);
    for (const char* shown : {kFocusReceiver1, kFocusReceiver3, kFocusPiece1, kFocusShown})
        EXPECT_FALSE(Visible(shown)) << shown;
    EXPECT_EQ(State(kFocusPiece1), 0);
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, SeanceFocusCameraDropTest,
    ::testing::Values(DropCase{"RightOnInactiveReceiver1", kFocusReceiver1, kFocusItem1, true, "droppedItem1"},
                      DropCase{"WrongOnReceiver1", kFocusReceiver1, kWrongItem, false, "droppedItem1"},
                      DropCase{"WrongOnReceiver2", kFocusReceiver2, kWrongItem, false, "droppedItem2"},
                      DropCase{"RightOnInactiveReceiver2", kFocusReceiver2, kFocusItem2, true, "droppedItem2"},
                      DropCase{"RightOnInactiveReceiver3", kFocusReceiver3, kFocusItem3, true, "droppedItem3"}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(SeanceFocusCameraGraphTest, Receiver1ShowsFocusesFace1ThenClip1ThenItem2Active)
{
    BuildRoom();
    Place();
    // One drop drives the whole chain. What is checked before the first frame happens inside the
    // drop itself: the item is used up, two objects appear and the focus takes its block. Clip 1
    // waits for the camera and item 2 waits for the clip.
    Drop(kFocusReceiver1, kFocusItem1);
    EXPECT_FALSE(Holds(kFocusItem1));
    EXPECT_TRUE(Visible(kFocusReceiver1));
    EXPECT_TRUE(Visible(kFocusShown));
    EXPECT_EQ(Blocks(), 1) << "the focus's";
    EXPECT_FALSE(Playing(kFocusAnimated1, kFocusClip1)) << "after the focus";
    FramesUntil([&] { return Playing(kFocusAnimated1, kFocusClip1); }, 300);
    EXPECT_TRUE(Current(kFocusFace1));
    EXPECT_EQ(State(kFocusItem2), 0) << "after the clip";
    EXPECT_GE(Blocks(), 1) << "the clip's";
    FramesUntil([&] { return State(kFocusItem2) == 2; }, 120);
    EXPECT_EQ(State(kFocusItem2), 2);
    Settle();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

TEST_F(SeanceFocusCameraGraphTest, Receiver2ShowsPiece1AndTheSolvesPlayClips3Then2ThenHideAndRaiseEndOnce)
{
    BuildRoom();
    Place();
    Drop(kFocusReceiver2, kFocusItem2);
    EXPECT_FALSE(Holds(kFocusItem2));
    EXPECT_TRUE(Visible(kFocusPiece1));
    EXPECT_EQ(State(kFocusPiece1), 2);
    Solve(kFocusPiece1);
    EXPECT_EQ(State(kFocusPiece2), 2);
    // Piece 2 has to be solved last: its event starts clip 3, whose end starts clip 2, whose end
    // hides the second animated object and raises "End".
    Solve(kFocusPiece2);
    EXPECT_TRUE(Playing(kFocusAnimated3, kFocusClip3));
    EXPECT_FALSE(Playing(kFocusAnimated2, kFocusClip2));
    FramesUntil([&] { return Playing(kFocusAnimated2, kFocusClip2); }, 120);
    EXPECT_FALSE(Playing(kFocusAnimated3, kFocusClip3));
    EXPECT_TRUE(Visible(kFocusAnimated2));
    EXPECT_EQ(ends, 0);
    FramesUntil([&] { return ends > 0; }, 120);
    EXPECT_FALSE(Visible(kFocusAnimated2));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(raisedBy, graph->logic.get());
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(SeanceFocusCameraGraphTest, WithoutASubscriberEndIsRaisedToNobody)
{
    BuildRoom();
    // With no handler added, raising the event must not fail on an empty delegate, which would
    // show up in the log as an exception. The hiding stands in for "End" as the sign that the flow
    // got there.
    Place(false);
    Solve(kFocusPiece2);
    FramesUntil([&] { return !Visible(kFocusAnimated2); }, 240);
    EXPECT_FALSE(Visible(kFocusAnimated2));
    Settle();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Logged("Exception"), 0u);
}

TEST_F(SeanceFocusCameraGraphTest, TheButtonDoesNothingUnarmedAndEachArmedPressRunsTheWholeSequence)
{
    BuildRoom();
    Place();
    Press();
    // Two seconds, longer than the 1.5 s after which an armed press unlocks face 2, so a sequence
    // started by mistake would be seen.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Renders(pictureCamera), 0);
    EXPECT_TRUE(Locked(kFocusFace2));
    Arm();
    EXPECT_FALSE(Holds(kFocusItem3));
    EXPECT_TRUE(Visible(kFocusReceiver3));
    PressAndCheckTheSequence();
    EXPECT_TRUE(graph->logic->ButtonArmed) << "for good";
    PressAndCheckTheSequence();
    EXPECT_EQ(Renders(pictureCamera), 2);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

TEST_F(SeanceFocusCameraGraphTest, ThePropertySetBeforeReceiver3LetsTheFirstPressRun)
{
    BuildRoom();
    Place();
    // Arms the button with receiver 3 untouched, which is why item 3 is still held at the end.
    graph->set_ButtonArmed(true);
    PressAndCheckTheSequence();
    EXPECT_TRUE(Holds(kFocusItem3));
}

TEST_F(SeanceFocusCameraGraphTest, APressInsideTheDelayRestartsItWithoutASecondBlock)
{
    BuildRoom();
    Place();
    Arm();
    Press();
    // 20 frames are a third of a second, so 10 are left of the first delay. If the second press
    // did not restart it, the flash would come after about 10 more frames instead of 30.
    for (int i = 0; i < 20; ++i)
        Frame();
    Press();
    EXPECT_EQ(Blocks(), 1);
    const int toFlash = FramesUntil([&] { return fader->IsFadingToColour(); }, 120);
    EXPECT_NEAR(toFlash * kFrame, 0.5f, 1.5f * kFrame) << "from the second press";
    FramesUntil([&] { return !Locked(kFocusFace3); }, 400);
    Settle();
    EXPECT_EQ(Blocks(), 0);
    // A single render shows that the two presses led to one continuation, not two.
    EXPECT_EQ(Renders(pictureCamera), 1);
}

// Leaving face 1 renders the face camera once, when its object has one; arriving does nothing.
class SeanceFocusCameraUnfocusTest : public SeanceFocusCameraGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SeanceFocusCameraUnfocusTest, LeavingFace1RendersTheFaceCameraOnceOrWarnsOnceAndGoesOn)
{
    const bool withCamera = GetParam();
    BuildRoom({.faceCameraWithoutCamera = !withCamera});
    Place();
    Raise(On<Game::Face>(kFocusFace1).get(), "Focused", Args());
    // Arriving at face 1 renders nothing. Asked of the whole map, this covers every camera, and it
    // has to stand before the first Renders call.
    EXPECT_TRUE(s_Renders.empty());
    Unfocus(kFocusFace1);
    EXPECT_EQ(Renders(faceCamera), withCamera ? 1 : 0);
    Unfocus(kFocusFace1);
    EXPECT_EQ(Renders(faceCamera), withCamera ? 2 : 0);
    // Two leavings and one warning: the missing camera is reported the first time and passed over
    // quietly after that.
    EXPECT_EQ(Logged(kFocusFaceCamera), withCamera ? 0u : 1u) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(Logged("Exception"), 0u);
}

INSTANTIATE_TEST_SUITE_P(FaceCamera, SeanceFocusCameraUnfocusTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "With" : "Without"; });

TEST_F(SeanceFocusCameraGraphTest, FocusingFace2AwayFromFace1RendersTheFaceCameraOnTheWay)
{
    BuildRoom();
    Place();
    Drop(kFocusReceiver1, kFocusItem1);
    Settle();
    ASSERT_TRUE(Current(kFocusFace1));
    EXPECT_EQ(Renders(faceCamera), 0);
    Arm();
    Press();
    // The press focuses face 2 while face 1 is current, so the leaving is raised by the real
    // camera move here, not by the test. The single render below shows it is raised once on the
    // way.
    FramesUntil([&] { return !Locked(kFocusFace3); }, 400);
    EXPECT_EQ(Renders(faceCamera), 1);
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(SeanceFocusCameraGraphTest, BeginMakesItem1Active)
{
    BuildRoom();
    Place();
    // Takes effect within the call: no frame is run before the states are read, and input is not
    // blocked.
    graph->logic->Begin();
    EXPECT_EQ(State(kFocusItem1), 2);
    EXPECT_EQ(State(kFocusItem2), 0);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(SeanceFocusCameraGraphTest, TheArmedFlagComesBackFromTheHostsSaverAloneAndAReloadedPressRuns)
{
    BuildRoom();
    Place();
    Arm();
    // The record must hold the armed flag and nothing else, so a newly saved field of the graph
    // would make these counts fail and has to be added here on purpose.
    qv::Ref<Game::SavedState> saved = stateSaver->CaptureState();
    qv::Ref<Game::GraphStateSaverState> record = qv::AsObject<Game::GraphStateSaverState>(saved.get());
    ASSERT_FALSE(record.IsNull());
    ASSERT_EQ(record->boolFields->get_Count(), 1);
    EXPECT_EQ(record->boolFields->get_Item(0)->name->ToUtf8(), "ButtonArmed");
    EXPECT_TRUE(record->boolFields->get_Item(0)->value);
    EXPECT_EQ(record->stringFields->get_Count(), 0);
    EXPECT_EQ(record->intFields->get_Count(), 0);
    // The reloaded room: receiver 3 spent and its item gone; the saved flag arms the button.
    TarvoEngine::Object::DestroyImmediate(graph->get_gameObject());
    graph = nullptr;
    qv::Ref<GameObject> host = Make("Focus Camera Graph Again");
    graph = Add<Game::Seance_FocusCameraComponent>(host);
    EXPECT_FALSE(graph->get_ButtonArmed());
    // The state is loaded before Start, and the press afterwards shows that starting does not
    // clear the flag. Receiver 3 gets no second drop, so the saved flag is the sole reason the
    // sequence runs.
    Add<Game::GraphStateSaver>(host)->LoadState(saved, 1);
    EXPECT_TRUE(graph->get_ButtonArmed());
    graph->Start();
    GetDelayedCallManager().Update(0x7fffffff);
    PressAndCheckTheSequence();
}

// Bad scene data: both cameras without their Camera, the layer unnamed. Each warns once naming the
// object or the layer; the mask stays, and every flow runs to its end.
TEST_F(SeanceFocusCameraGraphTest, BrokenSceneDataWarnsOnceForEachFaultAndEveryFlowRunsToItsEnd)
{
    BuildRoom({.pictureWithoutCamera = true, .faceCameraWithoutCamera = true, .layerUnnamed = true});
    Place();
    // This flow comes first because it makes face 1 current. The first press below then leaves it
    // and meets the missing face camera; the second press starts from face 2 and does not. The
    // picture camera and the layer are met by both presses, yet warn once each.
    Drop(kFocusReceiver1, kFocusItem1);
    FramesUntil([&] { return State(kFocusItem2) == 2; }, 400);
    Drop(kFocusReceiver2, kFocusItem2);
    Solve(kFocusPiece1);
    Solve(kFocusPiece2);
    FramesUntil([&] { return ends > 0; }, 400);
    Arm();
    PressAndCheckTheSequence();
    PressAndCheckTheSequence();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Logged(kFocusPictureCamera), 1u) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(Logged(kFocusFaceCamera), 1u) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(Logged(kFocusRevealLayer), 1u) << "one warning a graph: " << ::testing::PrintToString(LogLines());
    EXPECT_EQ(Logged("Exception"), 0u);
}

// A focus on an object without its Face takes no block: flow 1 stops there with input free.
TEST_F(SeanceFocusCameraGraphTest, AFace1WithoutItsFaceTakesNoBlockAndTheFlowStopsThere)
{
    BuildRoom({.face1WithoutFace = true});
    Place();
    Drop(kFocusReceiver1, kFocusItem1);
    EXPECT_TRUE(Visible(kFocusShown));
    // The drop still shows its objects, since that comes before the focus. A block taken here
    // would have no arrival to give it back and would lock input for good.
    EXPECT_EQ(Blocks(), 0);
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_FALSE(Playing(kFocusAnimated1, kFocusClip1));
    EXPECT_EQ(State(kFocusItem2), 0);
    EXPECT_EQ(Blocks(), 0);
}

// FR24 found by no name: the press ends at its render step with one logged null reference.
TEST_F(SeanceFocusCameraGraphTest, APictureCameraFoundByNoNameEndsThePressAtItsRenderWithOneNullReference)
{
    BuildRoom({.pictureRenamed = true});
    Place();
    Arm();
    // Cleared after arming, so the count below belongs to the press alone.
    LogLines().clear();
    Press();
    // 200 frames are over three seconds, well past the 1.5 s at which face 2 would unlock, so the
    // locks show that the flow ended at the render. The free input shows that the first delay's
    // block was given back and no second one was left behind.
    for (int i = 0; i < 200; ++i)
        Frame();
    EXPECT_EQ(Logged("NullReferenceException"), 1u) << ::testing::PrintToString(LogLines());
    EXPECT_TRUE(Locked(kFocusFace2));
    EXPECT_TRUE(Locked(kFocusFace3));
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::SeanceFocusCameraGraph
