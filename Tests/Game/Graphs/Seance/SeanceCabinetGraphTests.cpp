// The cabinet graph on a room holding its 48 names at 1/60 s frames, driven by calling "Begin" and
// raising the room's scene events: the lifecycle (41 node listeners from Awake, 21 handlers on 17
// subscriptions after Start, each once again after a disable and enable, receiver D carrying both
// its event components), "Begin", the four receivers (a wrong item, receiver B's state, a drop while
// inactive, the guarded locked-touch message), the straight saving chains, chain K's locked test
// and its cached read, chain L's face links, chain R's timeline and its unnamed layer. Every chain
// gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Seance/Seance_Cabinet.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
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
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::SeanceCabinetGraph
{
// Each entry of the included list becomes one constant named k plus its id; the graph and role
// arguments are dropped. Arrays and loops below copy the pointers of these constants, so code that
// compares a name with == compares addresses, and it works only for names that came from these
// same constants.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Seance/Seance_Cabinet.literals.inc"
#undef GRAPH_LITERAL

using TarvoEngine::GameObject;

// BuildRoom puts this item into the inventory like the four real ones, but no receiver lists it,
// so a drop of it is a mismatch everywhere.
constexpr const char* kWrongItem = "Seance.Cabinet.WrongItem";
// The index BuildRoom registers the layer name under. The camera mask shows it as bit 25, that is
// 1 << 25.
constexpr int32_t kRevealLayer = 25;

// Tells SourceOf which event component of an object raises a subscription's event; one object can
// carry more than one of them, as receiver D does.
enum class Source
{
    Receiver,
    Solved,
    LockedTouch
};
// One row is one handler the graph must hold while enabled. SceneHandlers returns its counts in
// row order, so a failing position in the vector leads straight to the row.
struct Subscription
{
    const char* object;
    Source source;
    const char* event;
};
// The 21 handlers' subscriptions, in binding order.
const Subscription kSubscriptions[] = {
    {kCabinetReceiverC, Source::Receiver, "ItemDropped"},
    {kCabinetReceiverC, Source::Receiver, "ItemDroppedInactive"},
    {kCabinetPiece13, Source::Solved, "OnSolved"},
    {kCabinetPiece14, Source::Solved, "OnSolved"},
    {kCabinetPiece12, Source::Solved, "OnSolved"},
    {kCabinetPiece18, Source::Solved, "OnSolved"},
    {kCabinetPiece15, Source::Solved, "OnSolved"},
    {kCabinetReceiverA, Source::Receiver, "ItemDropped"},
    {kCabinetReceiverA, Source::Receiver, "ItemDroppedInactive"},
    {kCabinetPiece21, Source::Solved, "OnSolved"},
    {kCabinetPiece23, Source::Solved, "OnSolved"},
    {kCabinetPiece11, Source::Solved, "OnSolved"},
    {kCabinetPiece29, Source::Solved, "OnSolved"},
    {kCabinetPiece20, Source::Solved, "OnSolved"},
    {kCabinetReceiverB, Source::Receiver, "ItemDropped"},
    {kCabinetReceiverB, Source::Receiver, "ItemDroppedInactive"},
    {kCabinetReceiverD, Source::Receiver, "ItemDropped"},
    {kCabinetReceiverD, Source::Receiver, "ItemDroppedInactive"},
    {kCabinetReceiverD, Source::LockedTouch, "OnLockedTouch"},
    {kCabinetPiece40, Source::Solved, "OnSolved"},
    {kCabinetItemA, Source::Solved, "OnSolved"},
};
// A node is given by the name of its field in the graph's logic, the same naming Dismiss uses to
// reach a node.
struct NodeEvent
{
    const char* node;
    const char* event;
};
// The 41 node events Awake subscribes.
const NodeEvent kNodeEvents[] = {
    {"playAnim1", "Finished"},    {"playAnim6", "Finished"},       {"playAnim7", "Finished"},
    {"compareItem10", "Matched"}, {"compareItem10", "WrongState"}, {"compareItem10", "NotMatched"},
    {"compareItem12", "Matched"}, {"compareItem12", "WrongState"}, {"compareItem12", "NotMatched"},
    {"compareItem14", "Matched"}, {"compareItem14", "WrongState"}, {"compareItem14", "NotMatched"},
    {"cutscene17", "Finished"},   {"playAnim18", "Finished"},      {"focus21", "Focused"},
    {"focus24", "Focused"},       {"focus25", "Focused"},          {"focus28", "Focused"},
    {"compareItem38", "Matched"}, {"compareItem38", "WrongState"}, {"compareItem38", "NotMatched"},
    {"cutscene39", "Finished"},   {"showText41", "Finished"},      {"showText46", "Finished"},
    {"visibility47", "Shown"},    {"visibility47", "Hidden"},      {"visibility47", "Toggled"},
    {"visibility57", "Shown"},    {"visibility57", "Hidden"},      {"visibility57", "Toggled"},
    {"visibility59", "Shown"},    {"visibility59", "Hidden"},      {"visibility59", "Toggled"},
    {"showText63", "Finished"},   {"playSound65", "Finished"},     {"playSound460", "Finished"},
    {"playSound463", "Finished"}, {"playSound466", "Finished"},    {"playSound469", "Finished"},
    {"playSound472", "Finished"}, {"addToInventory67", "Added"},
};

// FaceWithView locks each of these when the room is built, so a test that finds one unlocked knows
// that the graph, or the test itself, did it.
const char* const kFaces[] = {kCabinetFace1,  kCabinetFace2,  kCabinetFace3,  kCabinetFace4,  kCabinetFace5,
                              kCabinetFace6,  kCabinetFace16, kCabinetFace27, kCabinetFace28, kCabinetFace31,
                              kCabinetFace38, kCabinetFace44, kCabinetFace45};
// The pieces and the state each starts in (piece 23 active: its chain opens piece 12).
struct PieceAt
{
    const char* name;
    // In this room 0 stands for locked or inactive and 2 for active; the tests compare State with
    // these two values.
    int32_t state;
};
// Receivers and inventory items are not listed, since BuildRoom makes them separately. The latch
// has its own path there, because one test case needs its object without a puzzle item.
const PieceAt kPieces[] = {{kCabinetLatch, 2},   {kCabinetPiece11, 0}, {kCabinetPiece12, 0}, {kCabinetPiece13, 0},
                           {kCabinetPiece14, 0}, {kCabinetPiece15, 0}, {kCabinetPiece18, 0}, {kCabinetPiece20, 0},
                           {kCabinetPiece21, 0}, {kCabinetPiece22, 0}, {kCabinetPiece23, 2}, {kCabinetPiece24, 0},
                           {kCabinetPiece29, 0}, {kCabinetPiece32, 0}, {kCabinetPiece34, 0}, {kCabinetPiece40, 0},
                           {kCabinetPiece42, 0}, {kCabinetPiece43, 0}};
// These pieces get an audio source with a 0.5 s clip, so that Sounding can tell whether a chain
// started their sound.
const char* const kSounding[] = {kCabinetPiece11, kCabinetPiece13, kCabinetPiece18,
                                 kCabinetPiece23, kCabinetPiece34, kCabinetPiece40};
struct ClipOn
{
    const char* object;
    const char* clip;
};
// AddClip looks the objects up by name, so each must be in kPieces as well and be made before its
// clip is added.
const ClipOn kClips[] = {{kCabinetPiece11, kCabinetClip1},
                         {kCabinetPiece18, kCabinetClip2},
                         {kCabinetPiece32, kCabinetClip3},
                         {kCabinetPiece23, kCabinetClip4}};
// Receiver D and 46 start visible and the rest hidden. A toggle therefore hides the first two and
// shows the others, which gives every toggle a visible result.
const char* const kShowable[] = {kCabinetPiece22, kCabinetPiece24, kCabinetPiece29, kCabinetReceiverD,
                                 kCabinetShown46, kCabinetShown47, kCabinetShown48};

// A test calls BuildRoom, then usually Place, raises a scene event with Drop, Solve or
// TouchLocked, and reads the result. Work done inside the event call can be checked at once;
// delays, camera moves, clips and cutscenes need Frame, FramesUntil or Settle first. The order
// matters: Place starts the graph against the room as it stands, so changes that the start must
// see go before it.
class SeanceCabinetGraphTest : public SaveSceneFixture
{
  protected:
    // Delays are checked by counting these steps: 0.3 s is 18 frames and 3.1 s is 186.
    static constexpr float kFrame = 1.0f / 60.0f;
    // Length of every clip made by AddClip, 30 frames at this step.
    static constexpr float kClipSeconds = 0.5f;

    // The replacement for the level time is installed after the base setup and stays as long as
    // the optional holds it. The level time is static and would keep the last test's value, so it
    // goes back to zero here.
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = kFrame;
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    // Static because it is handed over as a plain function, which has no fixture object to read
    // from; that is also why the time it returns is a static member.
    static float LevelTime() { return s_LevelTime; }
    // The graph reference is dropped before the base teardown and the clips are destroyed after
    // it, since the room's Animation components were given those clips. Resetting the tag manager
    // removes the registered layer, which would otherwise still be there for a later test that
    // needs it unnamed.
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        GetTagManager().ResetDefaults();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    // Lookup is by name alone, so BuildRoom must never give two objects the same name.
    qv::Ref<GameObject> Named(const char* name) { return GameObject::Find(Text(name)); }
    // The object is used without a check, so the name must exist. The component may be missing, in
    // which case the returned reference is null and the caller must not call through it.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Builds a face with its view as a child object. The view's camera is disabled so that only
    // the rig's camera is in use, and the face is locked last. The x values keep the views apart,
    // so moving from one face to another is a real camera move.
    void FaceWithView(const char* name, float x)
    {
        qv::Ref<GameObject> go = Make(name);
        qv::Ref<GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Lock();
    }
    // Gives the item one hint but leaves it unavailable, so a later true from Hint can only come
    // from a call that turned it on. The same item is returned so that the call can be nested.
    template <class T> qv::Ref<T> Hinted(const qv::Ref<T>& item, int32_t state)
    {
        item->hints->Add(Text("a hint"));
        item->SetHintAvailable(false);
        item->SetState(state);
        return item;
    }
    // The Animation component is created for the first clip of an object and reused for further
    // ones. Its native pointer is recorded only on creation; recording it again would make Frame
    // step the same component twice.
    void AddClip(const qv::Ref<GameObject>& go, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->GetComponent<TarvoEngine::Animation>();
        if (animation.IsNull())
        {
            animation = go->AddComponent<TarvoEngine::Animation>();
            animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
        }
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
    }
    // Every name on one object with its role's components; the states no graph sets: receivers B,
    // C and D active, receiver A locked, the four items held (item B in its state), every face
    // locked, piece 23 and the latch active.
    void BuildRoom(bool layerNamed = true, bool latchWithoutItem = false, bool revealWithoutCamera = false)
    {
        // Without its camera the reveal camera's name is a bare object's; the view is another's.
        rig = Make(revealWithoutCamera ? "Seance.Cabinet.View" : kCameraRig);
        if (revealWithoutCamera)
            Make(kCameraRig);
        rigCamera = rig->AddComponent<TarvoEngine::Camera>();
        // Only bit 0 is set, so the layer test can tell the one bit the graph adds from any other
        // change to the mask.
        rigCamera->set_cullingMask(1);
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        // The rig serves as the main camera even when it does not carry the reveal camera's name,
        // so focus moves still work in the test without a reveal camera.
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        hud = Add<Game::HUD>(Make(kCabinetHud));
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        hud->GogglesButton = Make("Goggles Button");
        // Leaving the name unregistered is how the layer test gets a room where the graph's lookup
        // of the layer fails.
        if (layerNamed)
            GetTagManager().RegisterLayer(kRevealLayer, core::string(kCabinetRevealLayer));
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        for (const char* name : {kCabinetCutsceneL, kCabinetCutsceneR})
        {
            cutscenes.push_back(Add<Game::Cutscene>(Make(name)));
            // An empty array rather than none: the cutscene has nothing to animate, yet it can be
            // played and finished.
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        // The step is added before each call, so the first view stands at -6.75 and the thirteenth
        // at 8.25.
        float x = -8.0f;
        for (const char* name : kFaces)
            FaceWithView(name, x += 1.25f);
        for (const PieceAt& p : kPieces)
        {
            // Without its item the latch is still made as a bare object, so looking up its name
            // succeeds and only the component is missing.
            if (p.name == kCabinetLatch && latchWithoutItem)
                Make(p.name);
            else
                Hinted(Add<ProbeItem>(Make(p.name)), p.state);
        }
        // Each object gets a puzzle item first and an inventory item beside it, because chains set
        // an item's state and hints while receivers and the inventory deal with its inventory
        // part. They must exist before the receivers, which look their expected item up by name.
        for (const char* name : {kCabinetItemA, kCabinetItemB, kCabinetItemC, kCabinetItemD, kWrongItem})
        {
            qv::Ref<Game::InventoryItem> item =
                Add<Game::InventoryItem>(Hinted(Add<ProbeItem>(Make(name)), 2)->get_gameObject());
            inventory->Items->Add(item);
        }
        // Receiver B compares this state as well as the item, so item B matches only while it
        // keeps it.
        On<Game::InventoryItem>(kCabinetItemB)->State = Text(kCabinetItemState);
        // Receiver A starts at 0, so tests that drop on it as an active receiver first set it to
        // 2.
        Receiver(kCabinetReceiverA, kCabinetItemA, 0);
        Receiver(kCabinetReceiverB, kCabinetItemB, 2);
        Receiver(kCabinetReceiverC, kCabinetItemC, 2);
        Receiver(kCabinetReceiverD, kCabinetItemD, 2);
        for (const char* name : {kCabinetShown46, kCabinetShown47, kCabinetShown48})
            Make(name);
        // From here on components are added to objects found by name, so this has to follow the
        // creation of the pieces, the receivers and the shown objects.
        for (const char* name : kSounding)
            Add<TarvoEngine::AudioSource>(Named(name))->set_clip(Clip((std::string(name) + ".wav").c_str(), 0.5f));
        for (const ClipOn& c : kClips)
            AddClip(Named(c.object), c.clip);
        for (const char* name : kShowable)
        {
            qv::Ref<Game::VisibilityController> visibility = Add<Game::VisibilityController>(Named(name));
            // The flag is set and then applied through SetVisible, so the stored flag and the
            // actual visibility agree before the graph first toggles anything.
            visibility->visible = name == kCabinetShown46 || name == kCabinetReceiverD;
            visibility->SetVisible(visibility->visible);
        }
    }
    // The expected item must already exist with its inventory component, since it is looked up
    // here and added to the receiver's list.
    void Receiver(const char* name, const char* expects, int32_t state)
    {
        qv::Ref<Game::PuzzleItemReceiveInventory> r = Hinted(Add<Game::PuzzleItemReceiveInventory>(Make(name)), state);
        r->items->Add(On<Game::InventoryItem>(expects));
    }
    // The host with its saver, started.
    void Place()
    {
        // Start is called directly and the pending delayed calls are run once, so the graph is
        // bound before the test raises anything. The log is emptied last, which keeps lines from
        // building and starting the room out of the tests' checks.
        qv::Ref<GameObject> host = Make("Cabinet Graph");
        graph = Add<Game::Seance_CabinetComponent>(host);
        Add<Game::GraphStateSaver>(host);
        graph->Start();
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    // Clips, cutscenes and the camera advance before the graph, so the graph's update sees a
    // clip's end or a camera's arrival in the frame it happens. Delayed calls run last and can
    // pick up what the graph queued in the same frame.
    void Frame()
    {
        // Two clocks move by the same step: this one is passed to the animations, while the other
        // answers the game's own question for the time since the level loaded.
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
    // Runs frames until the condition holds and returns how many it took. Tests turn that number
    // into seconds, or check that it stayed under the limit to prove that the condition was met.
    template <class F> int FramesUntil(F done, int limit = 2000)
    {
        // The namespace must be written out: inside the class the plain name finds this member and
        // hides the free function.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Runs until no input block is held and no cutscene is pending, for at most 1200 frames or 20
    // s. The result is ignored, so a chain that never gives its block back shows up in the check
    // of Blocks that follows.
    void Settle()
    {
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 1200);
    }
    // The graph's logic is passed as the listener to look for, because the count is about the
    // graph's own handlers on that event.
    int32_t GraphHandlers(System::Object* source, const char* event)
    {
        return GraphFields::ListenersFrom(source, event, graph->logic.get());
    }
    // Gives null both when the object is missing and when it lacks the component. BuildRoom adds
    // none of these event components, so they are there only once the graph has been bound. The
    // pointer is borrowed from the component and must not be kept beyond its object.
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
        case Source::LockedTouch:
            return go->GetComponent<Game::LockedTouchEvent>().get();
        }
        // Not reached for the three named values; it gives the function a result for every path.
        return nullptr;
    }
    // Compared as a whole with 21 ones or 21 zeros, so a handler bound twice fails just as a
    // missing one does.
    std::vector<int32_t> SceneHandlers()
    {
        std::vector<int32_t> counts;
        for (const Subscription& s : kSubscriptions)
            counts.push_back(GraphHandlers(SourceOf(s.object, s.source), s.event));
        return counts;
    }
    int32_t NodeListeners() { return GraphFields::NodeListenersOf(graph->logic.get(), kNodeEvents); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // Goes through the receiver's own DropItem, so the receiver decides between its two drop
    // events by itself. Solve and TouchLocked skip that and raise the event directly.
    void Drop(const char* receiver, const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    // Only the event is raised; the piece's puzzle is not played and its state is not touched. A
    // state seen afterwards is therefore the starting one or one the graph set. The graph must be
    // bound first, or there is no event component to raise from.
    void Solve(const char* name) { Raise(On<Game::PuzzleItemSolvedEvent>(name).get(), "OnSolved", Args()); }
    void TouchLocked() { Raise(On<Game::LockedTouchEvent>(kCabinetReceiverD).get(), "OnLockedTouch", Args()); }
    // The message box dismissed: its node reports Finished.
    void Dismiss(const char* node)
    {
        Raise(FieldOf<qv::Ref<System::Object>>(graph->logic.get(), node).get(), "Finished", Args());
    }
    static qv::Ref<System::EventArgs> Args() { return qv::New<System::EventArgs>(); }
    // No text set reads as an empty string, so tests can compare with "" in both cases.
    std::string Message()
    {
        qv::Ref<System::String> text = hud->get_MessageText();
        return text.IsNull() ? std::string() : text->ToUtf8();
    }
    // Empties the text behind the back of the node that showed it. The node does not report
    // Finished, so as far as the graph knows the message is still on screen; Dismiss is the call
    // that ends it.
    void ClearMessage() { FieldOf<qv::Ref<System::String>>(hud.get(), "m_MessageText") = nullptr; }
    // Also works for receivers and inventory items, since the lookup asks for the common puzzle
    // item type.
    int32_t State(const char* name) { return On<Game::PuzzleItem>(name)->get_State(); }
    bool Hint(const char* name) { return On<Game::PuzzleItem>(name)->get_HintAvailable(); }
    bool Locked(const char* name) { return On<Game::Face>(name)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Sounding(const char* name) { return On<TarvoEngine::AudioSource>(name)->get_isPlaying(); }
    bool PanelShown() { return hud->GogglesButton->get_activeSelf(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    // The list grows through a test: after a second chain it must hold the first chain's
    // checkpoint too.
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    qv::Ref<Game::Face> LinkOf(const char* face) { return On<Game::Face>(face)->get_FaceLink(); }

    // Counts lines, not occurrences: a line that holds the text twice adds one.
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // The fixture owns these native clips and destroys them in TearDown; the scripting wrappers
    // made for them in AddClip do not take that over.
    std::vector<::AnimationClip*> legacyClips;
    // Borrowed from the Animation components in the room and used only to step them in Frame.
    std::vector<::Animation*> animations;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    double now = 0.0;
    static inline float s_LevelTime = 0.0f;
    // Optional because the replacement must begin in SetUp, not when the fixture is constructed.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<GameObject> rig;
    qv::Ref<TarvoEngine::Camera> rigCamera;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::Seance_CabinetComponent> graph;
};

// Here the lifecycle is called by hand on the logic instead of through Place. The host is made
// inactive before the component is added, so that each stage can be checked on its own.
TEST_F(SeanceCabinetGraphTest, StartBindsTheTwentyOneHandlersAndADisableAndEnableRebindsEachOnce)
{
    BuildRoom();
    GetDelayedCallManager().Update(0x7fffffff);
    LogLines().clear();
    FailedAsserts asserts;
    qv::Ref<GameObject> host = Make("Cabinet Graph");
    host->SetActive(false);
    graph = Add<Game::Seance_CabinetComponent>(host);
    graph->logic->Awake();
    // Checked before Start on purpose: the node listeners belong to Awake and the scene handlers
    // to Start.
    EXPECT_EQ(NodeListeners(), 41);
    graph->logic->Start();
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(21, 1));
    // Receiver D carries both its event components, added by the binding.
    EXPECT_FALSE(Named(kCabinetReceiverD)->GetComponent<Game::InventoryDroppedOnReceiverEvent>().IsNull());
    EXPECT_FALSE(Named(kCabinetReceiverD)->GetComponent<Game::LockedTouchEvent>().IsNull());
    // Two rounds, because one would not show a handler that a disable leaves behind or an enable
    // adds again only on the next cycle. Each count has to go 1, 0, 1, 0, 1.
    for (int round = 0; round < 2; ++round)
    {
        graph->logic->OnDisable();
        EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(21, 0));
        EXPECT_EQ(NodeListeners(), 41) << "the node listeners stay";
        graph->logic->OnEnable();
        EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(21, 1)) << round;
    }
    EXPECT_EQ(graph->logic->Value_revealCamera(), rigCamera);
    EXPECT_EQ(graph->logic->Value_linkedFace(), On<Game::Face>(kCabinetFace27));
    // Disabling has just been shown to keep the node listeners, so the zero below is the work of
    // OnDestroy.
    graph->logic->OnDisable();
    graph->logic->OnDestroy();
    EXPECT_EQ(NodeListeners(), 0);
    EXPECT_TRUE(asserts.empty());
    EXPECT_TRUE(LogLines().empty()) << ::testing::PrintToString(LogLines());
}

TEST_F(SeanceCabinetGraphTest, BeginUnlocksFaceTwoOnlyAndSavesNothing)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    // The expected value is the comparison itself: false for face 2 and true for the other twelve.
    for (const char* face : kFaces)
        EXPECT_EQ(Locked(face), face != kCabinetFace2) << face;
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
}

// A wrong item on any receiver, and receiver B's item in another state, save nothing and the item
// stays; only the state's drop says so (text 2).
TEST_F(SeanceCabinetGraphTest, AWrongItemOrStateSavesNothingAndOnlyTheWrongStateSaysSo)
{
    BuildRoom();
    Place();
    // The other three receivers start active. Without this, receiver A would take the path for an
    // inactive receiver and its item would not be compared at all.
    On<Game::PuzzleItem>(kCabinetReceiverA)->SetState(2);
    for (const char* receiver : {kCabinetReceiverA, kCabinetReceiverB, kCabinetReceiverC, kCabinetReceiverD})
    {
        Drop(receiver, kWrongItem);
        EXPECT_TRUE(Holds(kWrongItem)) << receiver;
        EXPECT_EQ(Message(), "") << receiver;
    }
    // The item is still the one receiver B lists; only its state differs, which is what separates
    // this message from the silent mismatches above.
    On<Game::InventoryItem>(kCabinetItemB)->State = Text("another state");
    Drop(kCabinetReceiverB, kCabinetItemB);
    EXPECT_EQ(Message(), kCabinetText2);
    EXPECT_TRUE(Holds(kCabinetItemB));
    EXPECT_EQ(State(kCabinetReceiverB), 2);
    Settle();
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
}

// Each receiver's match, as the placement chains give it.
TEST_F(SeanceCabinetGraphTest, EachReceiversItemRunsItsChainToItsCheckpoint)
{
    BuildRoom();
    Place();
    // B: receiver B locked before the camera moves; piece 29 active once it is at face 31.
    Drop(kCabinetReceiverB, kCabinetItemB);
    EXPECT_FALSE(Holds(kCabinetItemB));
    EXPECT_TRUE(Visible(kCabinetPiece29));
    EXPECT_EQ(State(kCabinetReceiverB), 0);
    EXPECT_EQ(State(kCabinetPiece29), 0) << "not before the camera arrives";
    EXPECT_GT(Blocks(), 0) << "the focus holds input";
    Settle();
    EXPECT_EQ(State(kCabinetPiece29), 2);
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint1}));
    // C: pieces 22 and 21 active, receiver C locked, piece 14 hinted.
    Drop(kCabinetReceiverC, kCabinetItemC);
    EXPECT_TRUE(Visible(kCabinetPiece22));
    EXPECT_EQ(State(kCabinetPiece22), 2);
    EXPECT_EQ(State(kCabinetPiece21), 2);
    EXPECT_EQ(State(kCabinetReceiverC), 0);
    EXPECT_TRUE(Hint(kCabinetPiece14));
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint1, kCabinetCheckpoint7}));
    // A, once freed: piece 24 shown, 24 and 34 active, the receiver locked.
    On<Game::PuzzleItem>(kCabinetReceiverA)->SetState(2);
    Drop(kCabinetReceiverA, kCabinetItemA);
    EXPECT_TRUE(Visible(kCabinetPiece24));
    EXPECT_EQ(State(kCabinetPiece24), 2);
    EXPECT_EQ(State(kCabinetPiece34), 2);
    EXPECT_EQ(State(kCabinetReceiverA), 0);
    // D: shown and locked, piece 40 active, 46 and 47 toggled.
    Drop(kCabinetReceiverD, kCabinetItemD);
    EXPECT_TRUE(Visible(kCabinetReceiverD));
    EXPECT_EQ(State(kCabinetReceiverD), 0);
    EXPECT_EQ(State(kCabinetPiece40), 2);
    // The room starts with 46 visible and 47 hidden, so one toggle each swaps them.
    EXPECT_FALSE(Visible(kCabinetShown46));
    EXPECT_TRUE(Visible(kCabinetShown47));
    EXPECT_EQ(Checkpoints(),
              Ids({kCabinetCheckpoint1, kCabinetCheckpoint7, kCabinetCheckpoint4, kCabinetCheckpoint10}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

// Receiver D inactive keeps a drop and says text 1; a locked touch shows text 1 once while it is on
// screen, and again after its dismissal.
TEST_F(SeanceCabinetGraphTest, ReceiverDsMessagesAndTheGuardedLockedTouch)
{
    BuildRoom();
    Place();
    On<Game::PuzzleItem>(kCabinetReceiverD)->SetState(0);
    Drop(kCabinetReceiverD, kCabinetItemD);
    EXPECT_TRUE(Holds(kCabinetItemD));
    EXPECT_EQ(Message(), kCabinetText1);
    EXPECT_EQ(graph->logic->Value_droppedItemD(), Named(kCabinetItemD)) << "kept, not compared";
    // Removes the text left by the drop, so that the next check reads what the touch wrote. The
    // touch does show text 1, so the drop's message has not closed the guard of the locked touch.
    ClearMessage();
    TouchLocked();
    EXPECT_EQ(Message(), kCabinetText1);
    // The text is gone but its node has not finished, so an empty message after the second touch
    // proves that the guard held the text back.
    ClearMessage();
    TouchLocked();
    EXPECT_EQ(Message(), "") << "not again while it is on screen";
    Dismiss("showText41");
    TouchLocked();
    EXPECT_EQ(Message(), kCabinetText1) << "again after its dismissal";
    EXPECT_FALSE(Saved());
}

// The chains that run straight through to their save.
TEST_F(SeanceCabinetGraphTest, TheStraightChainsChangeTheirStatesAndSave)
{
    BuildRoom();
    Place();
    // B (piece 21): faces 5, 3 and 1 unlocked, pieces 14, 15, 13 and 34 active, piece 18's hints off.
    On<Game::PuzzleItem>(kCabinetPiece18)->SetHintAvailable(true);
    Solve(kCabinetPiece21);
    for (const char* face : {kCabinetFace5, kCabinetFace3, kCabinetFace1})
        EXPECT_FALSE(Locked(face)) << face;
    for (const char* piece : {kCabinetPiece14, kCabinetPiece15, kCabinetPiece13, kCabinetPiece34})
        EXPECT_EQ(State(piece), 2) << piece;
    EXPECT_FALSE(Hint(kCabinetPiece18));
    EXPECT_TRUE(Saved());
    // H (piece 23): piece 12 active; J (piece 14): item A active; each saved.
    Solve(kCabinetPiece23);
    EXPECT_EQ(State(kCabinetPiece12), 2);
    EXPECT_TRUE(Saved());
    // Item A starts active in the inventory, so it is reset first to make the chain's change
    // visible.
    On<Game::PuzzleItem>(kCabinetItemA)->SetState(0);
    Solve(kCabinetPiece14);
    EXPECT_EQ(State(kCabinetItemA), 2);
    EXPECT_TRUE(Saved());
    // N (piece 11): six hints off, piece 20 active.
    for (const char* piece :
         {kCabinetPiece11, kCabinetPiece23, kCabinetPiece12, kCabinetPiece14, kCabinetItemA, kCabinetPiece24})
        On<Game::PuzzleItem>(piece)->SetHintAvailable(true);
    Solve(kCabinetPiece11);
    for (const char* piece :
         {kCabinetPiece11, kCabinetPiece23, kCabinetPiece12, kCabinetPiece14, kCabinetItemA, kCabinetPiece24})
        EXPECT_FALSE(Hint(piece)) << piece;
    EXPECT_EQ(State(kCabinetPiece20), 2);
    EXPECT_TRUE(Saved());
    EXPECT_TRUE(Checkpoints().empty()) << "B, H, J and N save no checkpoint";
    // O (piece 20): receiver A active, checkpoint 3; P (item A): checkpoint 9.
    Solve(kCabinetPiece20);
    EXPECT_EQ(State(kCabinetReceiverA), 2);
    Solve(kCabinetItemA);
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint3, kCabinetCheckpoint9}));
    EXPECT_EQ(Blocks(), 0);
}

// Chain K by the latch: locked, no item; not locked, or without its puzzle item (the cached read,
// false), item B given back; then the camera at face 2, face 31 locked, piece 18's clip, piece 18
// active and checkpoint 2.
struct LatchCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    bool withoutItem;
    // Not used when the latch has no puzzle item, since there is nothing to set it on.
    int32_t latchState;
    // Whether item B must be in the inventory once the chain has read the latch.
    bool given;
};
class SeanceCabinetLatchTest : public SeanceCabinetGraphTest, public ::testing::WithParamInterface<LatchCase>
{
};

TEST_P(SeanceCabinetLatchTest, ChainKGivesItemBBackUnlessTheLatchIsLocked)
{
    const LatchCase c = GetParam();
    BuildRoom(true, c.withoutItem);
    Place();
    // With the item missing the lookup gives a null reference, so the state may be set only in the
    // other cases.
    if (!c.withoutItem)
        On<Game::PuzzleItem>(kCabinetLatch)->SetState(c.latchState);
    // The room starts with item B held. It is taken out so that finding it afterwards means the
    // chain gave it back.
    inventory->Items->Remove(On<Game::InventoryItem>(kCabinetItemB));
    Solve(kCabinetPiece29);
    EXPECT_FALSE(Visible(kCabinetPiece29));
    // Read before any frame runs: the latch is judged inside the event call, not after the camera
    // move.
    EXPECT_EQ(Holds(kCabinetItemB), c.given);
    Settle();
    EXPECT_TRUE(Locked(kCabinetFace31));
    EXPECT_EQ(State(kCabinetPiece18), 2);
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint2}));
    EXPECT_EQ(Blocks(), 0);
}
// State 0 keeps the item back and state 2 gives it. The last case also passes 0, but there the
// missing puzzle item decides, and the item is given.
INSTANTIATE_TEST_SUITE_P(Latch, SeanceCabinetLatchTest,
                         ::testing::Values(LatchCase{"locked", false, 0, false}, LatchCase{"open", false, 2, true},
                                           LatchCase{"noItem", true, 0, true}),
                         [](const ::testing::TestParamInfo<LatchCase>& info) { return std::string(info.param.name); });

TEST_F(SeanceCabinetGraphTest, ChainLLinksTheSixFacesToFace27AfterItsCutscene)
{
    BuildRoom();
    Place();
    Solve(kCabinetPiece18);
    EXPECT_EQ(State(kCabinetPiece18), 0) << "locked before the cutscene";
    EXPECT_TRUE(Sounding(kCabinetPiece13));
    EXPECT_TRUE(Locked(kCabinetFace16)) << "not before the cutscene ends";
    Settle();
    EXPECT_FALSE(Locked(kCabinetFace16));
    EXPECT_FALSE(Locked(kCabinetFace27));
    // Linking a face does not unlock it: face 2 stays locked because this test never calls Begin,
    // and it still gets its link below.
    EXPECT_TRUE(Locked(kCabinetFace2));
    for (const char* face : {kCabinetFace1, kCabinetFace2, kCabinetFace3, kCabinetFace4, kCabinetFace5, kCabinetFace6})
        EXPECT_EQ(LinkOf(face), On<Game::Face>(kCabinetFace27)) << face;
    EXPECT_EQ(State(kCabinetReceiverC), 2);
    EXPECT_TRUE(Hint(kCabinetLatch));
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint6}));
    EXPECT_EQ(Blocks(), 0);
}

// Chain R: the panel hidden through the cutscene; 3.0 s after its start the flash, 0.1 s after the
// flash's start the three toggles and the layer; after the cutscene the panel shown and checkpoint
// 11. Without the layer in the table: one warning naming it, the mask kept, checkpoint 11 still.
class SeanceCabinetLayerTest : public SeanceCabinetGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SeanceCabinetLayerTest, ChainRsTimedBranchAndItsCutscene)
{
    const bool named = GetParam();
    BuildRoom(named);
    Place();
    // Switched on first, so that both the hiding at the start and the showing at the end are
    // changes the chain has to make.
    hud->GogglesButton->SetActive(true);
    Solve(kCabinetPiece40);
    EXPECT_FALSE(Locked(kCabinetFace38));
    EXPECT_FALSE(Locked(kCabinetFace45));
    EXPECT_EQ(State(kCabinetPiece42), 2);
    EXPECT_EQ(State(kCabinetPiece43), 2);
    EXPECT_EQ(State(kCabinetReceiverD), 0);
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(Sounding(kCabinetPiece40));
    EXPECT_FALSE(Visible(kCabinetShown48));
    const int toToggles = FramesUntil([&] { return Visible(kCabinetShown48); }, 400);
    // 3.1 s is 186 frames; the tolerance of three frames accepts 183 to 189.
    EXPECT_NEAR(toToggles * kFrame, 3.1f, 3 * kFrame) << "3.0 s to the flash, 0.1 s into it";
    EXPECT_FALSE(Visible(kCabinetShown46));
    EXPECT_FALSE(Visible(kCabinetReceiverD));
    // With the layer named, the mask goes from 1 to 1 plus bit 25; unnamed, it stays 1. The next
    // check takes bit 25 out and expects 1 in both cases.
    EXPECT_EQ((rigCamera->get_cullingMask() & (1 << kRevealLayer)) != 0, named);
    EXPECT_EQ(rigCamera->get_cullingMask() & ~(1 << kRevealLayer), 1) << "no other bit";
    Settle();
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint11}));
    EXPECT_EQ(Blocks(), 0);
    // Only warnings that name the layer count, so an unrelated warning does not disturb the
    // result.
    size_t warned = 0;
    for (const std::string& line : WarningLines())
        warned += line.find(kCabinetRevealLayer) != std::string::npos ? 1 : 0;
    EXPECT_EQ(warned, named ? 0u : 1u) << ::testing::PrintToString(WarningLines());
}
INSTANTIATE_TEST_SUITE_P(Layer, SeanceCabinetLayerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "named" : "unnamed"); });
// The timed chains: G's face steps on the first frame at 0.3 s, its clip 0.2 s after the camera's
// arrival; I's state after its clip; M's clip only once the camera is at face 28. A second start of
// G while its delay runs takes no second block.
TEST_F(SeanceCabinetGraphTest, TheTimedChainsWaitForTheirDelaysCamerasAndClips)
{
    BuildRoom();
    Place();
    // Every face starts locked, so face 3 is opened first and its locking by the chain can be
    // timed.
    On<Game::Face>(kCabinetFace3)->Unlock();
    Solve(kCabinetPiece15);
    EXPECT_EQ(State(kCabinetPiece34), 0);
    EXPECT_TRUE(Sounding(kCabinetPiece34));
    const int32_t held = Blocks();
    EXPECT_EQ(held, 1) << "the delay's block";
    // One frame of the first delay passes before the restart. That is what lets the count below
    // tell a restart, 18 frames, from the first delay running on, 17.
    Frame();
    Solve(kCabinetPiece15);
    EXPECT_EQ(Blocks(), held) << "a restarted delay takes no second block";
    const int frames = FramesUntil([&] { return Locked(kCabinetFace3); }, 60);
    // 0.3 s at 1/60 s a frame is 18 frames, and an exact count is expected: the face step must
    // come on the first frame that reaches the delay.
    EXPECT_EQ(frames, 18) << "0.3 s from the restart";
    EXPECT_FALSE(Locked(kCabinetFace6));
    Settle();
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint5}));
    EXPECT_TRUE(Hint(kCabinetPiece21));
    EXPECT_EQ(Blocks(), 0);
    // I: piece 23's sound and clip, then it is active again and progress saved.
    On<Game::PuzzleItem>(kCabinetPiece23)->SetState(0);
    Solve(kCabinetPiece12);
    EXPECT_TRUE(Sounding(kCabinetPiece23));
    EXPECT_EQ(State(kCabinetPiece23), 0);
    Settle();
    EXPECT_EQ(State(kCabinetPiece23), 2);
    EXPECT_TRUE(Saved());
    // M: piece 11's sound, face 16 locked, face 28 unlocked; the clip after the camera, then piece 11
    // active, the latch hinted, checkpoint 8.
    On<Game::Face>(kCabinetFace16)->Unlock();
    Solve(kCabinetPiece13);
    EXPECT_TRUE(Sounding(kCabinetPiece11));
    EXPECT_TRUE(Locked(kCabinetFace16));
    EXPECT_FALSE(Locked(kCabinetFace28));
    Settle();
    EXPECT_EQ(State(kCabinetPiece11), 2);
    EXPECT_TRUE(Hint(kCabinetLatch));
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint5, kCabinetCheckpoint8}));
    EXPECT_EQ(Blocks(), 0);
}

// Faults: a face of chain B without its Face is reported and skipped, the states still change; the
// rig without its Camera ends chain R's timed branch at the mask with one logged null reference,
// and the cutscene's end still saves checkpoint 11.
TEST_F(SeanceCabinetGraphTest, AFaceWithoutFaceIsSkippedAndARigWithoutCameraEndsOnlyTheTimedBranch)
{
    BuildRoom(true, false, true);
    // Only the component goes; the object keeps its name, so the graph finds the object without a
    // Face. It is done before Place so that the start already sees it that way.
    TarvoEngine::Object::DestroyImmediate(On<Game::Face>(kCabinetFace3));
    Place();
    // Collected from here on, after the start, so the single assert expected below belongs to the
    // solve of piece 21.
    FailedAsserts asserts;
    Solve(kCabinetPiece21);
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_FALSE(Locked(kCabinetFace5));
    EXPECT_FALSE(Locked(kCabinetFace1));
    EXPECT_EQ(State(kCabinetPiece13), 2);
    EXPECT_TRUE(Saved());
    // The reveal camera's name belongs to a bare object in this room, so the value is null,
    // although the rig under its other name still has a camera for the focus moves.
    EXPECT_TRUE(graph->logic->Value_revealCamera().IsNull());
    LogLines().clear();
    Solve(kCabinetPiece40);
    // A result of 400 would mean the limit was reached. Staying below it shows that the toggles
    // still happen, since they come before the mask step that fails.
    EXPECT_LT(FramesUntil([&] { return Visible(kCabinetShown48); }, 400), 400);
    Settle();
    EXPECT_EQ(Logged("NullReferenceException"), 1u) << ::testing::PrintToString(LogLines());
    // The end of the cutscene is a separate path from the timed branch, so the checkpoint is saved
    // and the input block given back even though that branch stopped.
    EXPECT_EQ(Checkpoints(), Ids({kCabinetCheckpoint11}));
    EXPECT_EQ(Blocks(), 0);
}
} // namespace GameTest::SeanceCabinetGraph
