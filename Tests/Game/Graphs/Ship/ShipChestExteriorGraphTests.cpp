// The chest's exterior on a room holding its 40 names at 1/60 s frames: the binding (disable and
// enable keep each handler once on the 14 event objects), every chain by the event that starts it
// (the inputs, the three faces' looks, the delayed mechanism, the swap under a held touch, the front
// key with its flags, the key piece's states, the key's drops, the inserted key and the finale),
// each giving the input-block count back, and the faults the chest meets: a restarted delay, a face
// the camera cannot reach, two plain saves a frame apart, a reload after the front key and a lost
// key receiver.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/ShipChestExterior.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace GameTest::ShipChestExteriorGraph
{
// Each entry of the included table becomes a constant named k plus its id, holding the entry's
// text; the graph and role columns are dropped. The tests therefore look objects up by the same
// table of names that sits beside the graph, and a changed text there reaches them without an edit
// here.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/ShipChestExterior.literals.inc"
#undef GRAPH_LITERAL

constexpr const char* kWrongItem = "Ship.ChestExterior.WrongItem";
// Must differ from kChestKeyItemState1: the drop cases expect the key in this state to be refused
// with the text box, and only the key piece's solving moves it on.
constexpr const char* kSceneKeyState = "chestKeyAsFound";
// A quarter of a second is about 15 frames at the fixture's step, well under the 120 frames the
// clip loop in the piece 7 test allows.
constexpr float kClipSeconds = 0.25f;

// Counts the handlers on an event by reading its delegate field by name. An event nobody has
// subscribed to holds a null delegate rather than an empty list, so null has to be answered with 0
// before the invocation list is asked for.
int32_t Handlers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    // A search from position 0 with rfind matches a prefix only, so an assertion that merely
    // mentions one of these scripts further along its text is still listed. An empty result means
    // that the graph itself raised nothing.
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (const std::string& a = asserts[i];
            a.rfind("GameController: ", 0) != 0 && a.rfind("InventoryManager: ", 0) != 0 &&
            a.rfind("VisibilityController: ", 0) != 0 && a.rfind("InventoryItem: ", 0) != 0 &&
            a.rfind("HUD: ", 0) != 0 && a.rfind("Screen fader: ", 0) != 0)
            all += a + "\n";
    return all;
}

// Tests call BuildRoom, then Place, then Begin or one of the PlayTo helpers, in that order: Place
// binds the graph to objects by name, so the names must exist by then. Afterwards a test solves
// pieces or raises face events by hand and steps the room with Frame or FramesUntil.
class ShipChestExteriorGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, the key's reveal face without its view, the key receiver
    // under another name.
    enum class Spoil
    {
        // A test picks one fault when it calls BuildRoom; the rest of the room is built the same
        // way in each case.
        None,
        KeyRevealFaceWithoutView,
        KeyReceiverRenamed,
    };

  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // The step that Frame adds to both clocks. Frame counts in the tests rest on it: a
        // half-second delay is 30 frames, and a loop of 60 frames is one second.
        s_DeltaTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // The reference to the graph is let go before the base tears down. The native clips were
        // made here and are held as raw pointers, so they are destroyed by hand, after the base
        // has finished.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // Looks the object up by name on each call and dereferences the result at once, so the name
    // must exist in the room. The component may be missing, which gives a null reference that some
    // tests check for.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Gives the object one clip and keeps its native Animation in the list that Frame advances; an
    // animation left out of that list would never reach its end in these tests.
    void Animated(const qv::Ref<TarvoEngine::GameObject>& go, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        // The graph plays clips through the managed component, so the native clip is wrapped first
        // and registered under the name the graph will ask for.
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    // Without a view the face has no child to serve as camera target, which is the fault the
    // reveal face test needs. The x value sets the views apart, so that arriving at one face can't
    // be mistaken for arriving at another.
    void FaceWithView(const char* name, float x, bool locked, bool withView = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        if (withView)
        {
            qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
            view->get_transform()->SetParent(go->get_transform(), false);
            view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
            Add<Game::FaceView>(view);
            Add<TarvoEngine::Camera>(view)->set_enabled(false);
            Add<Game::CameraLimitsFixed>(view);
        }
        qv::Ref<Game::Face> face = Add<Game::Face>(go);
        face->Locked = locked;
        // The face gets a hint text but starts with the hint withdrawn, so a hint found available
        // later was offered by the chain or by the test itself.
        face->Hints->Add(Text("SHIP_FACE_HINT"));
        face->HintAvailable = false;
    }
    // With hidden false this shows the object instead: the room uses it so for piece 8, while its
    // twin gets true. The field and SetVisible are given the same value so that the authored and
    // the current visibility agree from the start.
    void Hidden(const qv::Ref<TarvoEngine::GameObject>& go, bool hidden = true)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
        v->visible = !hidden;
        v->SetVisible(!hidden);
    }
    // The state is authored and then set, so the piece both starts from and stands in the given
    // state. In these tests 0 is at rest, 2 is woken and 1 is finished with.
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("SHIP_HINT"));
        item->hintAvailable = false;
        return item;
    }
    // Every name on one object with what its role needs: the faces locked and the pieces at rest
    // until "Begin", what the chains show hidden, the chest key in the inventory in its scene state.
    void BuildRoom(Spoil spoil = Spoil::None)
    {
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        // The controller is woken before its camera and start face are filled in; both are set
        // further down, before Place starts the graph.
        controller = Wake(Add<Game::GameController>(Make("Game Controller")));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        hud = Add<Game::HUD>(Make("Ship HUD"));
        hud->GogglesButton = Make("Goggles Button");
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        music = Add<Game::MusicManager>(Make("Music"));
        // The order matters: the default track gets index 0 and the finale's index 1, and the
        // finale test recognises the mood by finding the current index to be 1.
        for (const char* mood : {"Default", kFinaleMood})
        {
            qv::Ref<Game::MusicTrack> track = qv::New<Game::MusicTrack>();
            track->name = Text(mood);
            track->clip = Clip((std::string(mood) + ".wav").c_str(), 5.0f);
            music->tracks->Add(track);
        }
        // Its sources, one a track, are made in its Awake, which the adding ran before the tracks.
        music->Awake();
        ambience = Add<Game::RandomClipPlayer>(Make(kAmbientSoundObject));
        FaceWithView("Ship Start Face", 0.0f, false);
        // The start face is the one face left unlocked, at x 0, apart from the chest's own.
        controller->startFace = On<Game::Face>("Ship Start Face");
        const char* faces[] = {kReturnFace, kChestFace1,       kChestFace2,        kChestFace3,
                               kChestFace4, kChestFace5,       kChestFace6,        kChestFrontKeyFace,
                               kFinalFace,  kChestFrontObject, kChestKeyRevealFace};
        // The faces stand in a row one unit apart, from the return face at x 1 to the key's reveal
        // face at x 11, the eleventh in the list.
        float x = 1.0f;
        for (const char* face : faces)
            FaceWithView(face, x++, true, !(spoil == Spoil::KeyRevealFaceWithoutView && face == kChestKeyRevealFace));
        for (const char* name :
             {kChestPiece1, kChestPiece2, kChestPiece3, kChestPiece4, kChestPiece5, kChestPiece6, kChestPiece7,
              kChestPiece9, kChestPiece10, kChestPiece11, kChestPiece12, kChestPiece13, kChestFrontKeyPiece,
              kChestFinalPiece, kLinkedHintObject1, kLinkedHintObject2, kLinkedHintObject3})
            Probe(name, 0);
        // The swapped piece and its twin hold touches; the twin and the inserted key start hidden.
        for (const char* name : {kChestPiece8, kChestPiece8Swap})
        {
            // Piece 8 and its twin are built alike apart from visibility, since the swap has to
            // move a touch from one receiver to the other. Comparing the name by pointer works
            // because the list holds the very constants it is compared with.
            Probe(name, 0);
            Add<Game::TouchReceiver>(Named(name));
            Hidden(Named(name), name == kChestPiece8Swap);
        }
        Probe(kChestInsertedKey, 0);
        Hidden(Named(kChestInsertedKey));
        for (const char* name : {kRevealObject1, kRevealObject2})
            Hidden(Make(name));
        // The inventory piece is a piece and an item; the chest key and a wrong item are held.
        Add<Game::InventoryItem>(Probe(kInventoryPiece, 0)->get_gameObject());
        qv::Ref<Game::InventoryItem> key = Add<Game::InventoryItem>(Make(kChestKey));
        // The key starts in a state that the receiver's chain refuses. It fits only once the front
        // key piece has been solved, or once a test sets the state by hand.
        key->State = Text(kSceneKeyState);
        Hold(key);
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        // Under the other name the receiver still works as an object, but the graph's lookup by
        // name fails, so the fault lies in the binding alone.
        qv::Ref<Game::PuzzleItemReceiveInventory> receiving = Add<Game::PuzzleItemReceiveInventory>(
            Make(spoil == Spoil::KeyReceiverRenamed ? "Ship.keyReceiver (renamed)" : kKeyReceiver));
        receiving->items->Add(key);
        receiving->SetState(0);
        receiving->hints->Add(Text("SHIP_HINT"));
        receiving->hintAvailable = false;
        // Kept by reference and not found by name, so Drop reaches the receiver in the renamed
        // room too.
        receiver = receiving;
        Animated(Make(kChestAnimatedPart1), kChestAnimationClip1);
        Animated(Make(kChestAnimatedPart2), kChestAnimationClip2);
        Animated(Make(kChestAnimatedPart3), kChestAnimationClip3);
    }
    // The host with its saver, started as the engine would; the event components the graph added
    // start at the first frame's end.
    void Place(const char* hostName = "Ship.ChestExterior.Graph")
    {
        qv::Ref<TarvoEngine::GameObject> host = Make(hostName);
        graph = Add<Game::ShipChestExteriorComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        // Start is called by hand, and only after the saver is on the host. Listen follows it, so
        // the test's handlers are added to the logic once the host has started.
        graph->Start();
        Listen();
        // Runs the calls put off to the end of a frame, which starts the event components the
        // graph has just added; without it their handlers would not yet be in place for the first
        // solved piece.
        GetDelayedCallManager().Update(0x7fffffff);
        // The saves write the host's saver too, as the level's start has it collected.
        saver->CollectSaveables();
        // Saved answers for the time since it was last asked, so calling it and dropping the
        // answer clears what the setup requested. The next check then speaks for the test's own
        // steps only; the log is emptied for the same reason.
        Saved();
        LogLines().clear();
    }
    // Counts the two events the graph raises towards its host. The counters let tests tell raised
    // once from raised twice, which a flag could not.
    void Listen()
    {
        using Logic = Game::ShipChestExterior;
        graph->logic->add_End(qv::MakeDelegateFromLambda<Logic::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Logic::GraphEventArgs>) { ++ends; }));
        // The snapshot is taken inside the handler because the order within the chain is the
        // point: once Solve has returned, a save made before the event looks the same as one made
        // after it.
        graph->logic->add_ChestFrontKeyUncovered(qv::MakeDelegateFromLambda<Logic::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Logic::GraphEventArgs>)
            {
                ++uncovered;
                // What the chain did before it tells the host.
                uncoveredWhile = {Blocks(), CameraOn(kChestFrontKeyFace), Checkpoints()};
            }));
    }
    // One engine frame by hand. Both clocks move first, then the animations and the camera, and
    // the graph after them, so a clip that ended or a camera that arrived in this frame is seen by
    // the graph in the same frame. The deferred calls run last, as at a frame's end.
    void Frame()
    {
        now += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // The default limit of 1200 frames is 20 seconds of room time, so a chain that never finishes
    // cannot hang the test.
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // Hands the item to the receiver directly, without a drag. The position is a fixed point, the
    // same for each drop, so the cases differ only in the item and its state.
    void Drop(const char* item)
    {
        qv::As<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                     TarvoEngine::Vector2{0.5f, 0.5f});
    }
    // Raises the event on the face itself, so a look can be tested without moving the camera there
    // and waiting for it.
    void Focus(const char* face) { Raise(On<Game::Face>(face).get(), "Focused", qv::New<System::EventArgs>()); }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    // Takes a name of either kind: if the object has a Face its hint is read, otherwise its puzzle
    // piece's. For a piece this is the getter's answer; the tests on piece 7 read the field itself
    // instead.
    bool Hintable(const char* name)
    {
        qv::Ref<Game::Face> face = On<Game::Face>(name);
        return face.IsNull() ? Item(name)->get_HintAvailable() : face->HintAvailable;
    }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    // The target is checked for null first. Otherwise a face without a view would count as reached
    // whenever the camera has no target either, since null equals null.
    bool CameraOn(const char* face)
    {
        qv::Ref<Game::Face> f = On<Game::Face>(face);
        return !f->GetCameraTarget().IsNull() && camera->get_TargetCamera() == f->GetCameraTarget();
    }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    std::string KeyState() { return On<Game::InventoryItem>(kChestKey)->State->ToUtf8(); }
    // A box that was never filled has null text; it reads as empty here, so a test can compare
    // with an empty string in both cases.
    std::string Box() { return hud->get_MessageText().IsNull() ? "" : hud->get_MessageText()->ToUtf8(); }
    // Each delay, clip and camera move in the chains holds a block on input while it runs. A count
    // above 0 once a chain is over would leave the player locked out, so most tests end by
    // expecting 0.
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // Counts lines and not occurrences: a line that holds the text twice adds one.
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // "Begin", the camera settled again.
    void Begin()
    {
        // The save that the opening chain asks for is consumed here, so that a later Saved speaks
        // of what follows.
        graph->logic->Begin();
        Saved();
    }
    // From "Begin" to the front key uncovered: piece 8 (its twin woken), the inventory piece, piece 12.
    void PlayToFrontKey()
    {
        // Each solve wakes the piece the next one needs: piece 8 sets the inventory piece to 2,
        // and that one sets piece 12 to 2. The twin is left unsolved, as the way to the front key
        // does not pass through it.
        Begin();
        Item(kChestPiece8)->Solve();
        Item(kInventoryPiece)->Solve();
        Item(kChestPiece12)->Solve();
        // Piece 12 starts a camera move that holds a block. Waiting it out lets the callers start
        // from a count of 0, so a block they see later belongs to their own chain.
        FramesUntil([&] { return Blocks() == 0; });
        Saved();
    }
    // On to the key inserted: the key piece solved, the key dropped.
    void PlayToKeyInserted()
    {
        PlayToFrontKey();
        // Must come before the drop: solving this piece puts the key in the state that fits.
        // Dropped first, the key would be refused with the text box and stay in the inventory.
        Item(kChestFrontKeyPiece)->Solve();
        Drop(kChestKey);
        Saved();
    }

    struct Uncovered
    {
        // No real count is -1, so a snapshot that was never taken fails the comparison with 1
        // instead of passing by chance.
        int32_t blocks = -1;
        bool cameraThere = true;
        std::vector<int32_t> checkpoints;
    };
    // Owned by the fixture and destroyed in TearDown, unlike the animations below, which belong to
    // their game objects and are only borrowed here for stepping.
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    // The time handed to the animations, counted from 0 for each test. It moves by the same step
    // as s_Time but does not depend on where that one starts.
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::RandomClipPlayer> ambience;
    qv::Ref<Game::PuzzleItem> receiver;
    qv::Ref<Game::ShipChestExteriorComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
    int ends = 0, uncovered = 0;
    Uncovered uncoveredWhile;
};

// The 14 event objects, in binding order, with the events the graph hears on each.
enum class Heard
{
    // Heard through a PuzzleItemSolvedEvent that the graph adds to the piece, so the component is
    // there only after Place.
    Solved,
    // Two events on one component: a drop while the receiver is active, and one while it is not.
    Drops,
    // The front key piece needs more than its solving, so the graph subscribes to the piece's own
    // Solved, Unsolved and LockedTouch and adds no event component to it.
    OwnEvents,
    Looks
};
struct Bound
{
    const char* name;
    Heard heard;
};
// A new object that the graph listens to needs an entry here with the right kind; otherwise its
// handlers go unchecked when the graph is disabled and enabled.
constexpr Bound kBound[] = {
    {kChestPiece7, Heard::Solved},      {kInventoryPiece, Heard::Solved},  {kChestPiece12, Heard::Solved},
    {kKeyReceiver, Heard::Drops},       {kChestPiece3, Heard::Solved},     {kChestFrontKeyPiece, Heard::OwnEvents},
    {kChestPiece8, Heard::Solved},      {kChestPiece8Swap, Heard::Solved}, {kReturnFace, Heard::Looks},
    {kChestInsertedKey, Heard::Solved}, {kChestFinalPiece, Heard::Solved}, {kChestPiece13, Heard::Solved},
    {kChestFace2, Heard::Looks},        {kChestFrontObject, Heard::Looks},
};

TEST_F(ShipChestExteriorGraphTest, DisableAndEnableLeaveEachHandlerOnceOnTheFourteenObjects)
{
    BuildRoom();
    // Created before Place, because a name that can't be found is reported during binding.
    FailedAsserts asserts;
    Place();
    for (int round = 0; round < 3; ++round)
    {
        // Round 0 counts after the start and expects 1, round 1 after disabling and expects 0,
        // round 2 after enabling again and expects 1. A handler left behind shows as 1 in round 1,
        // and one added twice as 2 in round 2.
        const int32_t want = round == 1 ? 0 : 1;
        for (const Bound& b : kBound)
        {
            std::vector<std::pair<System::Object*, const char*>> events;
            switch (b.heard)
            {
            case Heard::Solved:
                // Fatal, since the next line takes the component's event and would read through a
                // null reference.
                ASSERT_FALSE(On<Game::PuzzleItemSolvedEvent>(b.name).IsNull()) << "added: " << b.name;
                events = {{On<Game::PuzzleItemSolvedEvent>(b.name).get(), "OnSolved"}};
                break;
            case Heard::Drops:
                events = {{On<Game::InventoryDroppedOnReceiverEvent>(b.name).get(), "ItemDropped"},
                          {On<Game::InventoryDroppedOnReceiverEvent>(b.name).get(), "ItemDroppedInactive"}};
                break;
            case Heard::OwnEvents:
                events = {{Item(b.name).get(), "Solved"},
                          {Item(b.name).get(), "Unsolved"},
                          {Item(b.name).get(), "LockedTouch"}};
                break;
            case Heard::Looks:
                events = {{On<Game::Face>(b.name).get(), "Focused"}, {On<Game::Face>(b.name).get(), "Unfocused"}};
                break;
            }
            for (auto [source, event] : events)
                EXPECT_EQ(Handlers(source, event), want) << b.name << " " << event << " round " << round;
        }
        if (round == 0)
            graph->set_enabled(false);
        else if (round == 1)
        {
            graph->set_enabled(true);
            // A frame's Update runs after enabling, so the last round sees the state the graph
            // settles in, whether it binds in one or the other.
            graph->Update();
        }
    }
    EXPECT_TRUE(On<Game::PuzzleItemSolvedEvent>(kChestFrontKeyPiece).IsNull()) << "its own events are heard";
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipChestExteriorGraphTest, TheKeyPickedUpBeforeBeginOnlySetsItsFlagAndBeginTwiceOpensTheChestTwice)
{
    BuildRoom();
    Place();
    // Called before Begin on purpose: the flag must be kept for the front key chain, while the
    // room stays locked and no save is made.
    graph->logic->OnChestKeyPickedUp();
    EXPECT_TRUE(graph->get_chestKeyPickedUp());
    EXPECT_FALSE(Saved());
    EXPECT_EQ(State(kChestPiece1), 0);
    EXPECT_TRUE(Locked(kReturnFace));
    EXPECT_FALSE(Hintable(kChestFrontObject));
    const char* pieces[] = {kChestPiece1, kChestPiece2, kChestPiece3, kChestPiece4,  kChestPiece5, kChestPiece6,
                            kChestPiece7, kChestPiece8, kChestPiece9, kChestPiece10, kChestPiece11};
    for (int round = 0; round < 2; ++round)
    {
        graph->logic->Begin();
        for (const char* face :
             {kReturnFace, kChestFace1, kChestFace2, kChestFace3, kChestFace4, kChestFace5, kChestFace6})
            EXPECT_FALSE(Locked(face)) << face << round;
        for (const char* piece : pieces)
            EXPECT_EQ(State(piece), 2) << piece << round;
        EXPECT_TRUE(Saved()) << round;
        EXPECT_EQ(Checkpoints(), Ids({kChestCheckpoint1})) << round;
        // The second round finds them moved on again.
        On<Game::Face>(kChestFace1)->Locked = true;
        // One face and one piece are put back by hand, so the second round passes only if Begin
        // really sets them again. Its checkpoint must still be listed once and not twice.
        Item(kChestPiece5)->SetState(0);
    }
    EXPECT_TRUE(Locked(kChestFrontKeyFace));
    EXPECT_EQ(State(kChestPiece12), 0);
    EXPECT_EQ(Blocks(), 0);
}

// A face looked at twice: the return face's first look offers piece 3's hint once and saves
// nothing; every look at the second face or the chest's front sets its flag and saves.
struct Look
{
    const char* face;
    bool saves;
};
class ShipChestLookTest : public ShipChestExteriorGraphTest, public ::testing::WithParamInterface<Look>
{
};

// The same body serves both kinds of look: the saves field decides whether a save is expected each
// time or a hint the first time only.
TEST_P(ShipChestLookTest, ALookSetsItsFlagAndSavesOrOffersItsHintOnce)
{
    const Look look = GetParam();
    BuildRoom();
    Place();
    Begin();
    for (int i = 0; i < 2; ++i)
    {
        Focus(look.face);
        Raise(On<Game::Face>(look.face).get(), "Unfocused", qv::New<System::EventArgs>());
        EXPECT_EQ(Saved(), look.saves) << look.face << " look " << i;
        if (!look.saves)
        {
            EXPECT_EQ(Hintable(kChestPiece3), i == 0) << "offered on the first look only";
            // Withdrawn after each look, so that the second pass tells a new offer from the old
            // one: at i 0 the hint must be on, at i 1 it must still be off.
            Item(kChestPiece3)->SetHintAvailable(false);
        }
    }
    // The face is compared as a string, by its text and not its pointer. Each line checks both
    // ways: the flag is set for its own face and stays clear for the other two.
    EXPECT_TRUE(graph->get_returnFaceVisited() == (look.face == std::string(kReturnFace)));
    EXPECT_TRUE(graph->get_chestFace2Visited() == (look.face == std::string(kChestFace2)));
    EXPECT_TRUE(graph->get_chestFrontObjectVisited() == (look.face == std::string(kChestFrontObject)));
    EXPECT_EQ(Checkpoints(), Ids({kChestCheckpoint1}));
}

INSTANTIATE_TEST_SUITE_P(Faces, ShipChestLookTest,
                         ::testing::Values(Look{kReturnFace, false}, Look{kChestFace2, true},
                                           Look{kChestFrontObject, true}));

TEST_F(ShipChestExteriorGraphTest, PieceSevenHoldsHalfASecondPlaysItsClipAndWakesPieceThirteenAsTheClipEnds)
{
    BuildRoom();
    Place();
    Begin();
    Item(kChestPiece7)->Solve();
    EXPECT_EQ(Blocks(), 1);
    // Solved again while the delay runs: the delay starts again and still holds one block.
    for (int i = 0; i < 10; ++i)
        Frame();
    // Ten frames of the first delay have passed. If it were not restarted the clip would start
    // some 20 frames from here; the 30 expected below show that the half second begins anew.
    Item(kChestPiece7)->Unsolve();
    Item(kChestPiece7)->Solve();
    EXPECT_EQ(Blocks(), 1);
    const int held = FramesUntil([&] { return Playing(kChestAnimatedPart2, kChestAnimationClip2); });
    EXPECT_NEAR(held, 30, 1) << "restarted";
    EXPECT_EQ(Blocks(), 1) << "the clip holds the block the delay gave back";
    int frames = 0;
    // The piece must stay at 0 while the clip plays, and the loop leaves in the very frame the
    // clip is found stopped. The check after it runs no further frame, so waking the piece one
    // frame late would fail.
    while (Playing(kChestAnimatedPart2, kChestAnimationClip2) && frames++ < 120)
    {
        EXPECT_EQ(State(kChestPiece13), 0);
        Frame();
    }
    EXPECT_EQ(State(kChestPiece13), 2) << "in the frame the clip is found over";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kChestCheckpoint1})) << "a plain save";
    EXPECT_EQ(Blocks(), 0);
    // Piece 13: the water puzzle's receiver hintable, its flag, checkpoint 2.
    Item(kChestPiece13)->Solve();
    EXPECT_TRUE(Hintable(kLinkedHintObject3));
    EXPECT_TRUE(graph->get_chestPiece13Solved());
    EXPECT_EQ(Checkpoints(), Ids({kChestCheckpoint1, kChestCheckpoint2}));
}

TEST_F(ShipChestExteriorGraphTest, PieceEightSolvedUnderATouchHandsTheTouchToItsTwinAndTheTwinFreesTheInventoryPiece)
{
    BuildRoom();
    Place();
    Begin();
    qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
    touch->finger = 0;
    // Stands in for a finger still on piece 8 as it is solved and hidden. Unless the touch is
    // handed on, the player would have to lift the finger and press again to move the twin.
    On<Game::TouchReceiver>(kChestPiece8)->AddTouch(touch);
    Item(kChestPiece8)->Solve();
    EXPECT_FALSE(Visible(kChestPiece8));
    EXPECT_TRUE(Visible(kChestPiece8Swap));
    EXPECT_EQ(State(kChestPiece8Swap), 2);
    EXPECT_EQ(State(kInventoryPiece), 2);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(On<Game::TouchReceiver>(kChestPiece8)->get_TouchCount(), 0);
    ASSERT_EQ(On<Game::TouchReceiver>(kChestPiece8Swap)->get_TouchCount(), 1) << "the same touch moves the twin";
    EXPECT_EQ(On<Game::TouchReceiver>(kChestPiece8Swap)->GetTouch(0), touch);
    // Piece 3 offers the inventory piece's hint, checkpoint 3.
    Item(kChestPiece3)->Solve();
    EXPECT_TRUE(Hintable(kInventoryPiece));
    // The twin: its clip, then the inventory piece's state, its receiver hintable, checkpoint 5.
    Item(kChestPiece8Swap)->Solve();
    EXPECT_TRUE(Playing(kChestAnimatedPart1, kChestAnimationClip1));
    EXPECT_EQ(Blocks(), 1);
    FramesUntil([&] { return Hintable(kLinkedHintObject2); });
    EXPECT_EQ(On<Game::InventoryItem>(kInventoryPiece)->State->ToUtf8(), kInventoryPieceState);
    EXPECT_EQ(Checkpoints(), Ids({kChestCheckpoint1, kChestCheckpoint3, kChestCheckpoint5}));
    // The inventory piece: piece 12 wakes, a hint withdrawn, checkpoint 4.
    Item(kLinkedHintObject1)->SetHintAvailable(true);
    // The hint was switched on just before, since a withdrawal could not be seen on a hint that
    // was already off.
    Item(kInventoryPiece)->Solve();
    EXPECT_EQ(State(kChestPiece12), 2);
    EXPECT_FALSE(Hintable(kLinkedHintObject1));
    // The list keeps the order in which the checkpoints were reached and not their numbers, so 5
    // stands before 4 here.
    EXPECT_EQ(Checkpoints(), Ids({kChestCheckpoint1, kChestCheckpoint3, kChestCheckpoint5, kChestCheckpoint4}));
    EXPECT_EQ(Blocks(), 0);
}

// The front key uncovered with the three faces' flags and the key's: the hints each case offers.
struct FrontKeyCase
{
    const char* label;
    // The first four are inputs, the next three the hints expected. The front's hint needs the
    // front unseen and the key picked up, piece 7's needs piece 13 unsolved, and the second face's
    // needs that face unseen. With nothing seen and no key that gives false, true, true.
    bool frontSeen, face2Seen, piece13Solved, keyPickedUp;
    bool frontHint, piece7Hint, face2Hint;
};
class ShipFrontKeyTest : public ShipChestExteriorGraphTest, public ::testing::WithParamInterface<FrontKeyCase>
{
};

TEST_P(ShipFrontKeyTest, TheFrontKeyWakesItsPieceSavesCheckpointSixOffersTheHintsItsFlagsCallForAndTellsTheHost)
{
    const FrontKeyCase c = GetParam();
    BuildRoom();
    Place();
    Begin();
    // The flags are set directly and not by playing the looks, so that each case starts from the
    // same room and no hint is left over from an earlier chain.
    graph->set_chestFrontObjectVisited(c.frontSeen);
    graph->set_chestFace2Visited(c.face2Seen);
    graph->set_chestPiece13Solved(c.piece13Solved);
    graph->set_chestKeyPickedUp(c.keyPickedUp);
    // Wakes piece 12 by hand in place of the solves that lead to it, which keeps their checkpoints
    // out of the list compared below.
    Item(kChestPiece12)->SetState(2);
    Item(kChestPiece12)->Solve();
    EXPECT_EQ(State(kChestFrontKeyPiece), 2);
    EXPECT_EQ(State(kKeyReceiver), 2);
    EXPECT_FALSE(Locked(kChestFrontKeyFace));
    EXPECT_TRUE(Locked(kChestFace1));
    EXPECT_TRUE(Hintable(kChestFrontKeyPiece));
    EXPECT_EQ(Hintable(kChestFrontObject), c.frontHint) << c.label;
    EXPECT_EQ(Item(kChestPiece7)->hintAvailable, c.piece7Hint) << c.label;
    EXPECT_EQ(Hintable(kChestFace2), c.face2Hint) << c.label;
    // Fatal, because the checks after it read the snapshot, which is filled only when the event
    // was raised.
    ASSERT_EQ(uncovered, 1);
    EXPECT_EQ(uncoveredWhile.checkpoints, Ids({kChestCheckpoint1, kChestCheckpoint6})) << "saved before";
    EXPECT_EQ(uncoveredWhile.blocks, 1) << "raised while the camera's move holds its block";
    EXPECT_FALSE(uncoveredWhile.cameraThere && Blocks() == 0);
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
    // The key picked up afterwards changes no hint.
    graph->logic->OnChestKeyPickedUp();
    EXPECT_EQ(Hintable(kChestFrontObject), c.frontHint);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ShipFrontKeyTest,
    ::testing::Values(FrontKeyCase{"all seen, the key not picked up", true, true, true, false, false, false, false},
                      FrontKeyCase{"nothing seen, the key picked up", false, false, false, true, true, true, true},
                      FrontKeyCase{"nothing seen, the key not picked up", false, false, false, false, false, true,
                                   true},
                      FrontKeyCase{"the front seen, the key picked up", true, false, true, true, false, false, true}));

TEST_F(ShipChestExteriorGraphTest, TheKeyPiecesStatesSetTheKeysAndEachIsSaved)
{
    BuildRoom();
    Place();
    PlayToFrontKey();
    // Solving the piece frees the key and undoing it jams the key again, so the key's state
    // follows the piece both ways. Each Saved below also clears the request, which is what makes
    // the last one meaningful.
    Item(kChestFrontKeyPiece)->Solve();
    EXPECT_EQ(KeyState(), kChestKeyItemState1);
    EXPECT_TRUE(Saved());
    Item(kChestFrontKeyPiece)->Unsolve();
    EXPECT_EQ(KeyState(), kChestKeyItemState2);
    EXPECT_TRUE(Saved());
    // A touch while locked does nothing.
    Raise(Item(kChestFrontKeyPiece).get(), "LockedTouch", qv::New<System::EventArgs>());
    EXPECT_EQ(KeyState(), kChestKeyItemState2);
    EXPECT_FALSE(Saved());
}

// The chest key dropped on the active receiver: in its scene state or jammed, the box; another
// item, nothing; fitting, the inserted key.
struct KeyDrop
{
    const char* label;
    const char* item;
    const char* keyState; // nullptr: the scene's
    // At most one of the two is true: a refused key shows the box, a fitting one is taken, and for
    // another item both stay false.
    bool box, matched;
};
class ShipKeyDropTest : public ShipChestExteriorGraphTest, public ::testing::WithParamInterface<KeyDrop>
{
};

TEST_P(ShipKeyDropTest, OnlyTheFittingKeyIsTakenAndAKeyInAnotherStateShowsTheBox)
{
    const KeyDrop d = GetParam();
    BuildRoom();
    Place();
    PlayToFrontKey();
    for (const char* name : {kChestFace2, kChestFrontObject})
        On<Game::Face>(name)->SetHintAvailable(true);
    // The three hints are switched on first, so that a taken key can be seen to withdraw them and
    // a refused one to leave them alone.
    Item(kChestPiece4)->SetHintAvailable(true);
    if (d.keyState != nullptr)
        On<Game::InventoryItem>(kChestKey)->State = Text(d.keyState);
    Drop(d.item);
    EXPECT_EQ(Box(), d.box ? kChestWrongStateTextKey : "") << d.label;
    EXPECT_EQ(Holds(d.item), !d.matched) << d.label;
    EXPECT_EQ(Visible(kChestInsertedKey), d.matched) << d.label;
    // The front key piece is never solved in this test, as the key's state is set by hand; a 1
    // here comes from the drop's own chain.
    EXPECT_EQ(State(kChestFrontKeyPiece), d.matched ? 1 : 2) << d.label;
    EXPECT_EQ(State(kKeyReceiver), d.matched ? 1 : 2) << d.label;
    EXPECT_EQ(State(kChestInsertedKey), d.matched ? 2 : 0) << d.label;
    for (const char* name : {kChestFace2, kChestFrontObject, kChestPiece4})
        EXPECT_EQ(Hintable(name), !d.matched) << d.label << " " << name;
    EXPECT_EQ(Saved(), d.matched) << d.label;
    EXPECT_EQ(Blocks(), 0);
    if (!d.matched)
        return;
    // Done: a later drop arrives inactive and is only kept.
    Hold(On<Game::InventoryItem>(kWrongItem));
    // The receiver stands at 1 by now. That the graph's dropped item becomes the wrong item proves
    // the inactive drop was heard, while the inventory and the box show that nothing else came of
    // it.
    Drop(kWrongItem);
    EXPECT_EQ(graph->logic->Value_droppedItem(), Named(kWrongItem));
    EXPECT_TRUE(Holds(kWrongItem));
    EXPECT_EQ(Box(), "");
}

INSTANTIATE_TEST_SUITE_P(Drops, ShipKeyDropTest,
                         ::testing::Values(KeyDrop{"the scene's state", kChestKey, nullptr, true, false},
                                           KeyDrop{"jammed", kChestKey, kChestKeyItemState2, true, false},
                                           KeyDrop{"another item", kWrongItem, nullptr, false, false},
                                           KeyDrop{"fitting", kChestKey, kChestKeyItemState1, false, true}));

TEST_F(ShipChestExteriorGraphTest, TheInsertedKeyRevealsAtItsFaceAndTheFinalPieceEndsAtTheFinalFaceInThatFrame)
{
    BuildRoom();
    Place();
    PlayToKeyInserted();
    Item(kChestInsertedKey)->Solve();
    EXPECT_FALSE(Visible(kChestInsertedKey));
    EXPECT_EQ(Blocks(), 1) << "the camera's move";
    EXPECT_FALSE(Visible(kRevealObject1));
    // Waits for the first object to appear and checks the camera in that same frame, so a reveal
    // before the camera arrives would be caught.
    FramesUntil([&] { return Visible(kRevealObject1); });
    EXPECT_TRUE(CameraOn(kChestKeyRevealFace));
    EXPECT_TRUE(Visible(kRevealObject2));
    EXPECT_EQ(State(kChestFinalPiece), 2);
    EXPECT_TRUE(Playing(kChestAnimatedPart3, kChestAnimationClip3));
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_FALSE(Saved()) << "the reveal saves nothing";
    Item(kChestFinalPiece)->Solve();
    EXPECT_FALSE(Locked(kFinalFace));
    EXPECT_NE(music->get_Current(), 1) << "the mood waits for the camera";
    int frames = 0;
    while (ends == 0 && frames++ < 600)
    {
        // Taken before the frame is stepped: if the camera already stood at the final face with
        // input free and the loop is still running, the end was missed in the frame of arrival.
        const bool before = CameraOn(kFinalFace) && Blocks() == 0;
        Frame();
        EXPECT_FALSE(before) << "not ended at the face";
    }
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(music->get_Current(), 1);
    EXPECT_EQ(ambience->get_ClipGroup(), 1);
    // One more second of frames, to show that the end is raised once and not in each frame the
    // camera rests at the face.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestExteriorGraphTest, AKeyRevealFaceWithoutACameraTargetWarnsOnceAndHoldsNoBlock)
{
    BuildRoom(Spoil::KeyRevealFaceWithoutView);
    FailedAsserts asserts;
    Place();
    PlayToKeyInserted();
    asserts.clear();
    // Emptied just before the solve, so that the single warning counted below belongs to this
    // chain.
    LogLines().clear();
    Item(kChestInsertedKey)->Solve();
    EXPECT_EQ(Logged("has no camera target"), 1u) << "one warning";
    EXPECT_EQ(Blocks(), 0);
    // A second of frames gives a late retry time to show itself, as a reveal or as a block that is
    // held after all.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_FALSE(Visible(kRevealObject1)) << "the chain waits for a focus that never comes";
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestExteriorGraphTest, TwoLooksSavedAFrameApartBothReachTheSlotFileAndTheFlagsComeBackFromIt)
{
    BuildRoom();
    Place();
    Begin();
    graph->logic->OnChestKeyPickedUp();
    // The first look's save starts writing; the second's is asked for a frame later, maybe while
    // the writer is still busy.
    Focus(kChestFace2);
    // Starts writing the first save, so that the second look falls into the time when the writer
    // may still be at work.
    saver->Tick();
    Frame();
    Focus(kChestFrontObject);
    // A request made during a write stays pending, so waiting and ticking are repeated until it is
    // taken. The limit of ten ends the loop if it never is, and the check after it then fails.
    for (int i = 0; i < 10 && saver->IsSaveRequested(); ++i)
    {
        saver->WaitForWriter();
        saver->Tick();
    }
    saver->WaitForWriter();
    EXPECT_FALSE(saver->IsSaveRequested());
    // The flags lost, then taken back from the level state the slot's file holds.
    graph->set_chestFace2Visited(false);
    graph->set_chestFrontObjectVisited(false);
    // The key's pickup saves nothing by itself; its flag reaches the file with the looks' saves
    // that follow it, so it must come back too.
    graph->set_chestKeyPickedUp(false);
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_TRUE(graph->get_chestFace2Visited());
    EXPECT_TRUE(graph->get_chestFrontObjectVisited()) << "the second save reached the file";
    EXPECT_TRUE(graph->get_chestKeyPickedUp());
    // This face was never looked at, so the load must leave its flag clear and not simply set all
    // of them.
    EXPECT_FALSE(graph->get_returnFaceVisited());
    // The front key after the load: both faces seen, so only piece 7's hint besides its own.
    Item(kChestPiece12)->SetState(2);
    Item(kChestPiece12)->Solve();
    EXPECT_TRUE(Hintable(kChestFrontKeyPiece));
    EXPECT_TRUE(Item(kChestPiece7)->hintAvailable);
    EXPECT_FALSE(Hintable(kChestFace2));
    EXPECT_FALSE(Hintable(kChestFrontObject));
    EXPECT_EQ(uncovered, 1);
}

TEST_F(ShipChestExteriorGraphTest, AKeyReceiverUnderAnotherNameIsWarnedAboutOnceAndTheKeyIsNeverTaken)
{
    BuildRoom(Spoil::KeyReceiverRenamed);
    FailedAsserts asserts;
    Place();
    EXPECT_EQ(Listed(asserts),
              std::string("ShipChestExterior finds no object named ") + kKeyReceiver + " (keyReceiver)\n");
    // Binding again must not repeat the message; the list compared at the end still holds a single
    // line.
    graph->set_enabled(false);
    graph->set_enabled(true);
    graph->Update();
    PlayToFrontKey();
    Item(kChestFrontKeyPiece)->Solve();
    // The graph can't wake a receiver it did not find, so the test does. The drop then fails for
    // want of a listener and not because the receiver is asleep.
    receiver->SetState(2);
    Drop(kChestKey);
    EXPECT_TRUE(Holds(kChestKey));
    EXPECT_FALSE(Visible(kChestInsertedKey));
    EXPECT_EQ(State(kChestInsertedKey), 0);
    EXPECT_EQ(Listed(asserts),
              std::string("ShipChestExterior finds no object named ") + kKeyReceiver + " (keyReceiver)\n")
        << "once, at binding";
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::ShipChestExteriorGraph
