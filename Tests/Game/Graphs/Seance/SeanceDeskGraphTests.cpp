// The desk graph on a room holding its 83 names at 1/60 s frames, driven by calling "Begin" and
// raising the room's scene events: the lifecycle (69 node listeners, 13 handlers at the enabling, 81
// after Start, the same 81 after a disable and enable with only the board and the faces looked up
// again, nothing after OnDestroy), the receivers (wrong states, the second pair's mechanism, the
// first pair's chain to "End"), the switch combination (once; a wrong or missing switch), the riddle
// board (an answer out of order, its message finished, a board that lost its typewriter), the
// three-flag gate in one order, the two delays around their cutscenes, the locked touches and the
// hint-set gate in every order. Every chain gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Seance/Seance_Desk.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriter.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <functional>
#include <gc/gc.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::SeanceDeskGraph
{
// Each entry of the included list becomes one string constant: the id is pasted after a "k", so
// DeskSwitch1 gives kDeskSwitch1, and the graph and role arguments are dropped. The include sits
// inside the namespace, so the constants stay local to it, and the macro is undefined right after
// so that another list can be read with another meaning.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Seance/Seance_Desk.literals.inc"
#undef GRAPH_LITERAL

using TarvoEngine::GameObject;

// The component a subscription is made on.
enum class Source
{
    // Receiver, Solved and Locked stand for event components that the binding adds to objects
    // lacking them. Pickup, Switch, Board and Face stand for game scripts that raise the event
    // themselves. SourceOf maps each value to its component type, so a new value needs a case
    // there.
    Receiver,
    Solved,
    Pickup,
    Switch,
    Board,
    Locked,
    Face
};
// One expected handler of the graph. The table adds up by source: five receivers with 2 events, 19
// solved sources with 1, the pickup with 4, eight switches with 4, three locked pieces with 1, the
// board with 9 and two faces with 2, which is 10 + 19 + 4 + 32 + 3 + 9 + 4 = 81.
struct Subscription
{
    const char* object;
    // The component is stored beside the name because one object can carry two sources:
    // kDeskPickup raises four events as a pickup and OnSolved through its solved event component.
    Source source;
    const char* event;
};
// The 81 subscriptions, in the order the binding makes them after the frame step's 13.
const Subscription kSubscriptions[] = {
    {kDeskSolvedItem11, Source::Solved, "OnSolved"},
    {kDeskReceiver1, Source::Receiver, "ItemDropped"},
    {kDeskReceiver1, Source::Receiver, "ItemDroppedInactive"},
    {kDeskSolvedItem7, Source::Solved, "OnSolved"},
    {kDeskSolvedItem10, Source::Solved, "OnSolved"},
    {kDeskSolvedItem13, Source::Solved, "OnSolved"},
    {kDeskSolvedItem15, Source::Solved, "OnSolved"},
    {kDeskSolvedItem16, Source::Solved, "OnSolved"},
    {kDeskSolvedItem17, Source::Solved, "OnSolved"},
    {kDeskReceiver5, Source::Receiver, "ItemDropped"},
    {kDeskReceiver5, Source::Receiver, "ItemDroppedInactive"},
    {kDeskSolvedItem18, Source::Solved, "OnSolved"},
    {kDeskSolvedItem2, Source::Solved, "OnSolved"},
    {kDeskReceiver2, Source::Receiver, "ItemDropped"},
    {kDeskReceiver2, Source::Receiver, "ItemDroppedInactive"},
    {kDeskReceiver3, Source::Receiver, "ItemDropped"},
    {kDeskReceiver3, Source::Receiver, "ItemDroppedInactive"},
    {kDeskSolvedItem3, Source::Solved, "OnSolved"},
    {kDeskPickup, Source::Pickup, "PickedUp"},
    {kDeskPickup, Source::Pickup, "Solved"},
    {kDeskPickup, Source::Pickup, "Unsolved"},
    {kDeskPickup, Source::Pickup, "LockedTouch"},
    {kDeskPickup, Source::Solved, "OnSolved"},
    {kDeskSolvedItem4, Source::Solved, "OnSolved"},
    {kDeskReceiver4, Source::Receiver, "ItemDropped"},
    {kDeskReceiver4, Source::Receiver, "ItemDroppedInactive"},
    {kDeskSolvedItem5, Source::Solved, "OnSolved"},
    {kDeskSwitch1, Source::Switch, "SwitchChanged"},
    {kDeskSwitch1, Source::Switch, "Solved"},
    {kDeskSwitch1, Source::Switch, "Unsolved"},
    {kDeskSwitch1, Source::Switch, "LockedTouch"},
    {kDeskSwitch2, Source::Switch, "SwitchChanged"},
    {kDeskSwitch2, Source::Switch, "Solved"},
    {kDeskSwitch2, Source::Switch, "Unsolved"},
    {kDeskSwitch2, Source::Switch, "LockedTouch"},
    {kDeskSwitch3, Source::Switch, "SwitchChanged"},
    {kDeskSwitch3, Source::Switch, "Solved"},
    {kDeskSwitch3, Source::Switch, "Unsolved"},
    {kDeskSwitch3, Source::Switch, "LockedTouch"},
    {kDeskSwitch4, Source::Switch, "SwitchChanged"},
    {kDeskSwitch4, Source::Switch, "Solved"},
    {kDeskSwitch4, Source::Switch, "Unsolved"},
    {kDeskSwitch4, Source::Switch, "LockedTouch"},
    {kDeskSwitch5, Source::Switch, "SwitchChanged"},
    {kDeskSwitch5, Source::Switch, "Solved"},
    {kDeskSwitch5, Source::Switch, "Unsolved"},
    {kDeskSwitch5, Source::Switch, "LockedTouch"},
    {kDeskSwitch6, Source::Switch, "SwitchChanged"},
    {kDeskSwitch6, Source::Switch, "Solved"},
    {kDeskSwitch6, Source::Switch, "Unsolved"},
    {kDeskSwitch6, Source::Switch, "LockedTouch"},
    {kDeskSwitch7, Source::Switch, "SwitchChanged"},
    {kDeskSwitch7, Source::Switch, "Solved"},
    {kDeskSwitch7, Source::Switch, "Unsolved"},
    {kDeskSwitch7, Source::Switch, "LockedTouch"},
    {kDeskSwitch8, Source::Switch, "SwitchChanged"},
    {kDeskSwitch8, Source::Switch, "Solved"},
    {kDeskSwitch8, Source::Switch, "Unsolved"},
    {kDeskSwitch8, Source::Switch, "LockedTouch"},
    {kDeskSolvedItem6, Source::Solved, "OnSolved"},
    {kDeskSolvedItem8, Source::Solved, "OnSolved"},
    {kDeskSolvedItem9, Source::Solved, "OnSolved"},
    {kDeskLockedItem1, Source::Locked, "OnLockedTouch"},
    {kDeskLockedItem2, Source::Locked, "OnLockedTouch"},
    {kDeskLockedItem3, Source::Locked, "OnLockedTouch"},
    {kDeskSolvedItem12, Source::Solved, "OnSolved"},
    {kDeskSolvedItem14, Source::Solved, "OnSolved"},
    {kDeskSolvedItem1, Source::Solved, "OnSolved"},
    {kDeskRiddleBoard, Source::Board, "CorrectWord1"},
    {kDeskRiddleBoard, Source::Board, "CorrectWord2"},
    {kDeskRiddleBoard, Source::Board, "CorrectWord3"},
    {kDeskRiddleBoard, Source::Board, "CorrectWord4"},
    {kDeskRiddleBoard, Source::Board, "WordOutOfSequence"},
    {kDeskRiddleBoard, Source::Board, "FinishedWriting"},
    {kDeskRiddleBoard, Source::Board, "Solved"},
    {kDeskRiddleBoard, Source::Board, "Unsolved"},
    {kDeskRiddleBoard, Source::Board, "LockedTouch"},
    {kDeskWatchedFace1, Source::Face, "Focused"},
    {kDeskWatchedFace1, Source::Face, "Unfocused"},
    {kDeskWatchedFace2, Source::Face, "Focused"},
    {kDeskWatchedFace2, Source::Face, "Unfocused"},
};
// A node field of the graph's logic and an event on it. Both are looked up by their text, so a
// renamed node or event has to be renamed here too.
struct NodeEvent
{
    const char* node;
    const char* event;
};
// The 69 node events Awake subscribes.
const NodeEvent kNodeEvents[] = {
    {"playAnim1", "Finished"},        {"compareItem1", "Matched"},
    {"compareItem1", "WrongState"},   {"compareItem1", "NotMatched"},
    {"compareItem2", "Matched"},      {"compareItem2", "WrongState"},
    {"compareItem2", "NotMatched"},   {"focusFace1", "Focused"},
    {"playAnim2", "Finished"},        {"cutscene1", "Finished"},
    {"giveItem1", "Added"},           {"playAnim3", "Finished"},
    {"compareItem3", "Matched"},      {"compareItem3", "WrongState"},
    {"compareItem3", "NotMatched"},   {"compareItem4", "Matched"},
    {"compareItem4", "WrongState"},   {"compareItem4", "NotMatched"},
    {"toggleComponent1", "TurnedOn"}, {"toggleComponent1", "TurnedOff"},
    {"toggleComponent1", "Toggled"},  {"playAnim4", "Finished"},
    {"giveItem2", "Added"},           {"visibility1", "Shown"},
    {"visibility1", "Hidden"},        {"visibility1", "Toggled"},
    {"compareItem5", "Matched"},      {"compareItem5", "WrongState"},
    {"compareItem5", "NotMatched"},   {"visibility2", "Shown"},
    {"visibility2", "Hidden"},        {"visibility2", "Toggled"},
    {"giveItem3", "Added"},           {"focusFace2", "Focused"},
    {"visibility3", "Shown"},         {"visibility3", "Hidden"},
    {"visibility3", "Toggled"},       {"playAnim5", "Finished"},
    {"playAnim6", "Finished"},        {"playAnim7", "Finished"},
    {"cutscene2", "Finished"},        {"cutscene3", "Finished"},
    {"cutscene4", "Finished"},        {"focusFace3", "Focused"},
    {"focusFace4", "Focused"},        {"cutscene5", "Finished"},
    {"focusFace5", "Focused"},        {"focusFace6", "Focused"},
    {"focusFace7", "Focused"},        {"showText1", "Finished"},
    {"showText2", "Finished"},        {"showText3", "Finished"},
    {"showText4", "Finished"},        {"playAnim8", "Finished"},
    {"playAnim9", "Finished"},        {"playSound1", "Finished"},
    {"playSound2", "Finished"},       {"playSound3", "Finished"},
    {"playSound4", "Finished"},       {"playSound5", "Finished"},
    {"playSound6", "Finished"},       {"playSound7", "Finished"},
    {"playSound8", "Finished"},       {"playSound9", "Finished"},
    {"playSound10", "Finished"},      {"playSound11", "Finished"},
    {"playSound12", "Finished"},      {"playSound13", "Finished"},
    {"playSound14", "Finished"},
};

// The room's objects by the components their roles need.
const char* const kFaces[] = {kDeskPart3,  kDeskPart4,  kDeskPart10,       kDeskPart11,      kDeskPart14,
                              kDeskPart17, kDeskPart18, kDeskPart20,       kDeskPart21,      kDeskPart23,
                              kDeskPart24, kDeskPart33, kDeskPart35,       kDeskPart36,      kDeskPart39,
                              kDeskPart40, kDeskPart41, kDeskWatchedFace1, kDeskWatchedFace2};
// The nine faces "Begin" unlocks, locked before it.
const char* const kBeginFaces[] = {kDeskWatchedFace1, kDeskPart3,  kDeskPart40, kDeskPart14, kDeskPart18,
                                   kDeskPart20,       kDeskPart11, kDeskPart17, kDeskPart33};
// Objects that need only a puzzle item for their role, so BuildRoom gives them a ProbeItem with
// its hint switched off. The solved and locked items are in here as well. Later steps of BuildRoom
// find these objects by name and add colliders, sounds, clips, visibility or inventory items to
// them.
const char* const kPlainItems[] = {
    kDeskPart1,        kDeskPart2,        kDeskPart5,        kDeskPart6,        kDeskPart7,        kDeskPart8,
    kDeskPart9,        kDeskPart13,       kDeskPart27,       kDeskPart28,       kDeskPart29,       kDeskPart30,
    kDeskPart31,       kDeskPart32,       kDeskPart34,       kDeskPart42,       kDeskSolvedItem1,  kDeskSolvedItem2,
    kDeskSolvedItem3,  kDeskSolvedItem4,  kDeskSolvedItem5,  kDeskSolvedItem6,  kDeskSolvedItem7,  kDeskSolvedItem8,
    kDeskSolvedItem9,  kDeskSolvedItem10, kDeskSolvedItem11, kDeskSolvedItem12, kDeskSolvedItem13, kDeskSolvedItem14,
    kDeskSolvedItem15, kDeskSolvedItem16, kDeskSolvedItem17, kDeskSolvedItem18, kDeskLockedItem1,  kDeskLockedItem2,
    kDeskLockedItem3};
const char* const kReceivers[] = {kDeskReceiver1, kDeskReceiver2, kDeskReceiver3, kDeskReceiver4, kDeskReceiver5};
// The switches in the order the combination reads them, and the side each must show.
const char* const kCombination[] = {kDeskSwitch6, kDeskSwitch8, kDeskSwitch4, kDeskSwitch2,
                                    kDeskSwitch7, kDeskSwitch3, kDeskSwitch1, kDeskSwitch5};
// Runs parallel to kCombination: entry 2 belongs to kDeskSwitch4, which must be on, and entry 7 to
// kDeskSwitch5, which must be off. Reordering one array without the other changes the puzzle the
// tests set up.
constexpr bool kCombinationSides[] = {false, false, true, false, true, true, true, false};
// The 19 objects whose PuzzleItemSolvedEvent the graph listens to: the eighteen solved items and
// the pickup. Place starts that component on each of them, so a name with no such component after
// the graph's Start would break every test that calls Place.
const char* const kSolvedSources[] = {kDeskSolvedItem1,  kDeskSolvedItem2,  kDeskSolvedItem3,  kDeskPickup,
                                      kDeskSolvedItem4,  kDeskSolvedItem5,  kDeskSolvedItem6,  kDeskSolvedItem7,
                                      kDeskSolvedItem8,  kDeskSolvedItem9,  kDeskSolvedItem10, kDeskSolvedItem11,
                                      kDeskSolvedItem12, kDeskSolvedItem13, kDeskSolvedItem14, kDeskSolvedItem15,
                                      kDeskSolvedItem16, kDeskSolvedItem17, kDeskSolvedItem18};
// These three are also in kPlainItems, which is what creates them. This list drives the extra
// collider, the start of their touch events and the checks on all three.
const char* const kLockedItems[] = {kDeskLockedItem1, kDeskLockedItem2, kDeskLockedItem3};
const char* const kCutscenes[] = {kDeskPart15, kDeskPart16, kDeskPart19, kDeskPart22, kDeskPart43};
// Objects that get an audio source with a clip, so that Sounding can tell whether the graph
// started it. All of them are created by earlier steps of BuildRoom, since the sources are added
// to objects found by name.
const char* const kSounding[] = {kDeskPart13,       kDeskPart2,        kDeskPickup,       kDeskReceiver1,
                                 kDeskReceiver5,    kDeskSolvedItem10, kDeskSolvedItem11, kDeskSolvedItem15,
                                 kDeskSolvedItem16, kDeskSolvedItem17, kDeskSolvedItem18, kDeskSolvedItem2,
                                 kDeskSolvedItem3,  kDeskSolvedItem7};
// An object with the legacy clips it must be able to play. One object can hold several, as
// kDeskPart37 does with the board's two animations.
struct AnimatedObject
{
    const char* object;
    std::vector<const char*> clips;
};
const AnimatedObject kAnimated[] = {{kDeskPart12, {kDeskClip6}},       {kDeskPart25, {kDeskClip1}},
                                    {kDeskPart26, {kDeskClip2}},       {kDeskPart37, {kDeskClip8, kDeskClip9}},
                                    {kDeskPart38, {kDeskClip4}},       {kDeskSolvedItem11, {kDeskClip3}},
                                    {kDeskSolvedItem18, {kDeskClip5}}, {kDeskSolvedItem3, {kDeskClip7}}};

// Builds the room, puts the graph on its host and steps the frames. The usual order in a test is
// BuildRoom, then Place, then the raised events, then Frame in some form. Helpers that raise an
// event through an added component, such as Solve, Drop and TouchLocked, work only after Place,
// because the graph's Start is what adds those components.
class SeanceDeskGraphTest : public SaveSceneFixture
{
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    // A quarter of a second is 15 frames at kFrame, so a chain that waits for a clip's end goes on
    // well within the 2000 frames FramesUntil allows by default.
    static constexpr float kClipSeconds = 0.25f;

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = kFrame;
        // Static, so it would carry the last test's time into this one if it were not reset. The
        // counter "now" needs no reset, being a member of a fixture object made anew for each
        // test.
        s_LevelTime = 0.0f;
        // The cutscenes read the level's time.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    // The replacement for an engine call has to be a plain function with no object behind it,
    // which is why the time it returns lives in a static.
    static float LevelTime() { return s_LevelTime; }
    void TearDown() override
    {
        // Let go before the base tears the scene down, so that the fixture holds no reference to
        // the graph's component past that point.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        // The clips were made by Animated and not by the base, so they are destroyed here. This
        // comes after the base's TearDown because the Animation components were given these clips.
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<GameObject> Named(const char* name) { return GameObject::Find(Text(name)); }
    // For names that an earlier step may already have created. A second Make under the same name
    // would leave two objects, and a lookup by name could then return the one without the expected
    // components.
    qv::Ref<GameObject> Obtain(const char* name)
    {
        qv::Ref<GameObject> go = Named(name);
        return go.IsNull() ? Make(name) : go;
    }
    // The object must exist, since the lookup's result is used directly. A component the object
    // lacks comes back null, which Hint and SetSides test for.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    void Animated(const AnimatedObject& a)
    {
        qv::Ref<TarvoEngine::Animation> animation = Obtain(a.object)->AddComponent<TarvoEngine::Animation>();
        for (const char* clip : a.clips)
        {
            // The native clip is kept in the list for TearDown, while the component receives its
            // scripting wrapper. It is added under the clip's own name, the one Playing asks for
            // later.
            legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
            animation->AddClip(
                qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())), Text(clip));
        }
        // The native component is remembered because Frame advances the animations itself with
        // UpdateAnimation. An Animation that is not in this list would start its clip and never
        // reach its end.
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    void FaceWithView(const char* name, float x)
    {
        qv::Ref<GameObject> go = Make(name);
        // The view is a child under its own name, the face's with " View" appended, so that
        // finding the face by name cannot return the view.
        qv::Ref<GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        // The position is set after the parent, as a world position. The faces lie 1.25 apart,
        // from x = -10.75 for the first to 11.75 for the nineteenth, so a move from one face to
        // another has a distance to cover.
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        // The view's camera is disabled because it only describes where the main camera should go.
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Hints->Add(Text("a face hint"));
    }
    void Hinted(const qv::Ref<Game::PuzzleItem>& item, int32_t sets = 0)
    {
        item->hints->Add(Text("a hint"));
        for (int32_t i = 0; i < sets; ++i)
            item->hintSets->Add(qv::New<Game::PuzzleItemHintSet>());
        // Switched off after the hints are in, so that a hint found available later in a test was
        // made so by the graph.
        item->SetHintAvailable(false);
    }
    // Every name on one object with its role's components. `missingSwitch`: that switch has no
    // PuzzleItemSwitch; `boardless`: the board object has no typewriter.
    void BuildRoom(const char* missingSwitch = nullptr)
    {
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        // Woken here by hand, before its main camera is assigned and before the graph is made. The
        // input blocks that the tests count are kept by this controller.
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        hud = Add<Game::HUD>(Make("Seance.HUD"));
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        for (const char* name : kCutscenes)
        {
            cutscenes.push_back(Add<Game::Cutscene>(Make(name)));
            // An empty track array lets the cutscene play through with nothing to move. The room
            // needs only its start and its end.
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        float x = -12.0f;
        // The argument is the value after the addition, so the first face stands at -10.75 and not
        // at -12.
        for (const char* name : kFaces)
            FaceWithView(name, x += 1.25f);
        // Locked up front so that finding them unlocked after "Begin" proves something. The other
        // ten faces are left as they are made, which is why a later test can see kDeskPart35
        // become locked.
        for (const char* name : kBeginFaces)
            On<Game::Face>(name)->Lock();
        // The hint sets are chosen by comparing pointers, not text. This works because kPlainItems
        // holds the very pointers of these constants; a name assembled at run time would match
        // neither. kDeskPart28 gets three sets and kDeskSolvedItem16 two, so index 1, which the
        // hint-set test expects, exists there.
        for (const char* name : kPlainItems)
            Hinted(Add<ProbeItem>(Make(name)), name == kDeskPart28 ? 3 : name == kDeskSolvedItem16 ? 2 : 0);
        for (const char* name : kLockedItems)
            Add<TarvoEngine::BoxCollider>(Named(name));
        for (const char* name : kReceivers)
            Hinted(Add<Game::PuzzleItemReceiveInventory>(Make(name)));
        // The order of creation does not matter to the combination, which the graph reads by name.
        for (const char* name : kCombination)
        {
            qv::Ref<GameObject> go = Make(name);
            // The name is compared as text here. The object left without a switch still gets a
            // ProbeItem, so it can be found and has a state, and only the switch component is
            // absent.
            if (missingSwitch != nullptr && std::string(name) == missingSwitch)
                Add<ProbeItem>(go);
            else
                Hinted(Add<Game::PuzzleItemSwitch>(go));
        }
        board = Add<Game::PuzzleItemTypewriter>(Make(kDeskRiddleBoard));
        Hinted(board);
        Hinted(Add<Game::InventoryItemPickup>(Make(kDeskPickup)));
        // Runs after the plain items because three of the animated names, kDeskSolvedItem3,
        // kDeskSolvedItem11 and kDeskSolvedItem18, are theirs and must be reused. The remaining
        // five are created by Obtain.
        for (const AnimatedObject& a : kAnimated)
            Animated(a);
        for (const char* name : kSounding)
        {
            qv::Ref<TarvoEngine::AudioSource> source = Add<TarvoEngine::AudioSource>(Named(name));
            source->set_clip(Clip((std::string(name) + ".wav").c_str(), 2.0f));
        }
        // These two start hidden because the tests expect the chains to show them. The three in
        // the next loop start visible because their solving is meant to hide them. With the
        // opposite start the visibility checks would pass without the graph doing anything.
        for (const char* name : {kDeskPart8, kDeskReceiver2})
            Add<Game::VisibilityController>(Named(name))->SetVisible(false);
        for (const char* name : {kDeskSolvedItem2, kDeskSolvedItem10, kDeskSolvedItem17})
            Add<Game::VisibilityController>(Named(name))->SetVisible(true);
        // The inventory starts with the three items the drops use, so that Holds can show an item
        // being taken. A test that wants to see one added has to remove it first.
        for (const char* name : {kDeskSolvedItem14, kDeskSolvedItem4, kDeskSolvedItem8})
            inventory->Items->Add(Add<Game::InventoryItem>(Named(name)));
    }
    // The host with its saver; the event components the binding added start after it, as the
    // engine starts them.
    void Place()
    {
        qv::Ref<GameObject> host = Make("Desk Graph");
        graph = Add<Game::Seance_DeskComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        // Finds the rest of the room's objects and adds the event components, so the loops below
        // would find nothing to start before it.
        graph->Start();
        for (const char* name : kSolvedSources)
            On<Game::PuzzleItemSolvedEvent>(name)->Start();
        for (const char* name : kReceivers)
            On<Game::InventoryDroppedOnReceiverEvent>(name)->Start();
        for (const char* name : kLockedItems)
            On<Game::LockedTouchEvent>(name)->Start();
        // The result is dropped on purpose: reading it here uses up a save made while the graph
        // was set up, so the next Saved in a test speaks only of what came after Place.
        Saved();
        ends = 0;
        // Counts each raising of "End". The lifecycle test does not use Place and so runs without
        // this subscriber, which its check for no allocation depends on.
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Seance_Desk::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Seance_Desk::GraphEventArgs>) { ++ends; }));
    }
    void Frame()
    {
        // Time moves first and the graph is updated last. Within one frame the clips, cutscenes
        // and camera have therefore reached their new state before the graph looks at them, and
        // the frame counts in the tests rely on this order.
        now += kFrame;
        s_LevelTime += kFrame;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        // The camera gets both of its steps, the late one straight after the first, as nothing in
        // the room has to run between them.
        camera->Update();
        camera->LateUpdate();
        graph->Update();
    }
    // Returns the number of frames stepped, which tests turn into a duration at 60 frames a
    // second. Reaching the limit does not by itself say that the condition held, so tests check
    // the awaited state again afterwards where it matters.
    template <class F> int FramesUntil(F done, int limit = 2000)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // The graph's own handlers on one event field.
    int32_t GraphHandlers(System::Object* source, const char* event)
    {
        // Only listeners whose target is this graph's logic are counted. Handlers that the event
        // components or the game's scripts put on the same event do not disturb the numbers.
        return GraphFields::ListenersFrom(source, event, graph->logic.get());
    }
    System::Object* SourceOf(const qv::Ref<GameObject>& go, Source source)
    {
        // Null stands for an object not found under its name and, further down, for a component it
        // does not have. Before Start this is the normal case for the event components, and such a
        // subscription must count as 0.
        if (go.IsNull())
            return nullptr;
        switch (source)
        {
        case Source::Receiver:
            return go->GetComponent<Game::InventoryDroppedOnReceiverEvent>().get();
        case Source::Solved:
            return go->GetComponent<Game::PuzzleItemSolvedEvent>().get();
        case Source::Pickup:
            return go->GetComponent<Game::InventoryItemPickup>().get();
        case Source::Switch:
            return go->GetComponent<Game::PuzzleItemSwitch>().get();
        case Source::Board:
            return go->GetComponent<Game::PuzzleItemTypewriter>().get();
        case Source::Locked:
            return go->GetComponent<Game::LockedTouchEvent>().get();
        case Source::Face:
            return go->GetComponent<Game::Face>().get();
        }
        return nullptr;
    }
    // The graph's handlers on each of the 81 subscriptions (on the objects now named so).
    std::vector<int32_t> SceneHandlers()
    {
        // The counts keep the order of kSubscriptions, so comparing them with 81 ones shows that
        // each handler is there exactly once. A sum of 81 could hide one that is absent behind
        // another that is doubled.
        std::vector<int32_t> counts;
        for (const Subscription& s : kSubscriptions)
            counts.push_back(GraphHandlers(SourceOf(Named(s.object), s.source), s.event));
        return counts;
    }
    int32_t TotalSceneHandlers()
    {
        int32_t n = 0;
        for (int32_t c : SceneHandlers())
            n += c;
        return n;
    }
    int32_t NodeListeners() { return GraphFields::NodeListenersOf(graph->logic.get(), kNodeEvents); }
    // Asks for the base type, so it finds receivers, switches, the board, the pickup and the probe
    // items alike.
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    // The tests read two values: 2 on an item the graph has activated and 0 on one it has switched
    // off or locked.
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hint(const char* name)
    {
        // An object without a puzzle item is taken to be a face, which keeps its hint flag itself.
        // kDeskPart20 takes that path, kDeskPart28 the other.
        qv::Ref<Game::PuzzleItem> item = Item(name);
        return item.IsNull() ? On<Game::Face>(name)->HintAvailable : item->get_HintAvailable();
    }
    bool Locked(const char* name) { return On<Game::Face>(name)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    bool Sounding(const char* name) { return On<TarvoEngine::AudioSource>(name)->get_isPlaying(); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // Compares the camera's target and not its position. It turns true as soon as the camera is
    // sent to the face, while steps that wait for the arrival come frames later.
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool CutscenePlaying(const char* name) { return On<Game::Cutscene>(name)->IsPlaying(); }
    // Each chain that takes time holds a block on the input, so a count above 0 means one is still
    // running, and 0 at the end of a test means that every block taken was returned.
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::string Message()
    {
        qv::Ref<System::String> text = hud->get_MessageText();
        return text.IsNull() ? std::string() : text->ToUtf8();
    }
    // Empties the field directly, so that the next Message tells whether a new text was shown and
    // not that an old one is still there.
    void ClearMessage() { FieldOf<qv::Ref<System::String>>(hud.get(), "m_MessageText") = nullptr; }
    void Drop(const char* receiver, const char* item, const char* event = "ItemDropped")
    {
        // Only the event is raised; the drop itself, with the pointer and the viewer, is left out.
        // The receiver's own state is not consulted either, so a drop can be raised on a receiver
        // that the graph has already switched off.
        qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
        args->Item = Named(item);
        Raise(On<Game::InventoryDroppedOnReceiverEvent>(receiver).get(), event, args);
    }
    // Raises the event without touching the puzzle item, whose own solved state stays as it was. A
    // test that needs the item itself solved calls Solve on the item, as the locked-touch test
    // does.
    void Solve(const char* name) { Raise(On<Game::PuzzleItemSolvedEvent>(name).get(), "OnSolved", Args()); }
    void TouchLocked(const char* name) { Raise(On<Game::LockedTouchEvent>(name).get(), "OnLockedTouch", Args()); }
    // Tells the graph that the face was focused without moving the camera there, so CameraOn is
    // not changed by this call alone.
    void Focus(const char* face) { Raise(On<Game::Face>(face).get(), "Focused", Args()); }
    void BoardSays(const char* event) { Raise(board.get(), event, Args()); }
    // The sides follow the order of kCombination and not the switch numbers: sides[0] goes to
    // kDeskSwitch6. The field is written directly, so no SwitchChanged is raised and the graph
    // reads the new sides only at the next SwitchTurned. An object without the switch component is
    // passed over.
    void SetSides(const bool (&sides)[8])
    {
        for (int i = 0; i < 8; ++i)
            if (qv::Ref<Game::PuzzleItemSwitch> s = On<Game::PuzzleItemSwitch>(kCombination[i]); !s.IsNull())
                FieldOf<bool>(s.get(), "isOn") = sides[i];
    }
    // Announces a turn without changing the side. The graph reads the sides afresh from the
    // switches, so which switch is named here makes no difference to the result.
    void SwitchTurned(const char* name) { Raise(On<Game::PuzzleItemSwitch>(name).get(), "SwitchChanged", Args()); }
    static qv::Ref<System::EventArgs> Args() { return qv::New<System::EventArgs>(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static int32_t Id(const char* checkpoint) { return Game::GameProgress::CheckpointId(Text(checkpoint)); }
    bool Reached(const char* checkpoint)
    {
        std::vector<int32_t> ids = Checkpoints();
        return std::find(ids.begin(), ids.end(), Id(checkpoint)) != ids.end();
    }

    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    double now = 0.0;
    int ends = 0;
    static inline float s_LevelTime = 0.0f;
    // Optional so that the replacement begins in SetUp and not when the fixture object is
    // constructed. It ends with that object, after TearDown.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::PuzzleItemTypewriter> board;
    qv::Ref<Game::Seance_DeskComponent> graph;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

TEST_F(SeanceDeskGraphTest, TheLifecycleSubscribesItsListenersAndHandlersInTwoStepsAndTakesThemAllBack)
{
    BuildRoom();
    FailedAsserts asserts;
    qv::Ref<GameObject> host = Make("Desk Graph");
    // The host is inactive before the component is added, so that the engine runs none of the
    // lifecycle and the test can call each step on the logic itself and count after it.
    host->SetActive(false);
    graph = Add<Game::Seance_DeskComponent>(host);
    graph->logic->Awake();
    EXPECT_EQ(NodeListeners(), 69);
    EXPECT_EQ(TotalSceneHandlers(), 0);
    // The enabling binds only the board and the two faces (9 + 2 + 2); Start finds the rest.
    graph->logic->OnEnable();
    EXPECT_EQ(TotalSceneHandlers(), 13);
    // The first 68 entries of the table are what Start adds. The last 13, from index 68 on, are
    // the board's nine events and the four of the two faces.
    for (size_t i = 0; i < std::size(kSubscriptions); ++i)
        EXPECT_EQ(SceneHandlers()[i], i >= 68 ? 1 : 0) << kSubscriptions[i].object << " " << kSubscriptions[i].event;
    graph->logic->Start();
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(81, 1));
    // The event components were added where missing; the game scripts' own events are heard directly.
    for (const char* name : kSolvedSources)
        EXPECT_FALSE(On<Game::PuzzleItemSolvedEvent>(name).IsNull()) << name;
    // Disabled, nothing is heard. Enabled again, the same 81 once each: the references keep their objects
    // (a receiver renamed meanwhile keeps its handlers) while the board and the faces are found by name
    // again (the board renamed is found no more).
    graph->logic->OnDisable();
    EXPECT_EQ(TotalSceneHandlers(), 0);
    qv::Ref<GameObject> receiver = Named(kDeskReceiver1);
    receiver->set_name(Text("Desk receiver renamed"));
    // The receiver carries another name during the enabling. Had the graph searched for it again,
    // its two handlers would be absent from the counts below.
    graph->logic->OnEnable();
    receiver->set_name(Text(kDeskReceiver1));
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(81, 1));
    graph->logic->OnDisable();
    board->get_gameObject()->set_name(Text("Desk board renamed"));
    graph->logic->OnEnable();
    // The name is given back before counting because SceneHandlers finds its objects by name as
    // well. Without this the board's nine would read as 0 whatever the graph had done.
    board->get_gameObject()->set_name(Text(kDeskRiddleBoard));
    EXPECT_EQ(GraphHandlers(board.get(), "WordOutOfSequence"), 0);
    EXPECT_EQ(TotalSceneHandlers(), 81 - 9);
    // The next frame step finds it (once).
    graph->logic->Update();
    // The second step must not subscribe again. If it did, the board's entries would show 2 below.
    graph->logic->Update();
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(81, 1));
    // "End" with no subscriber: nothing raised, nothing allocated.
    const size_t before = GC_get_total_bytes();
    graph->logic->Relay_End_Raise();
    // The collector's total counts all bytes allocated so far and does not go down at a
    // collection, so an equal value proves that no argument object was made for the raise.
    EXPECT_EQ(GC_get_total_bytes(), before);
    graph->logic->OnDisable();
    graph->logic->OnDestroy();
    EXPECT_EQ(NodeListeners(), 0);
    EXPECT_EQ(TotalSceneHandlers(), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(SeanceDeskGraphTest, BeginUnlocksTheNineFacesActivatesFiveObjectsAndSwitchesTheFirstHintOn)
{
    BuildRoom();
    FailedAsserts asserts;
    // Called with the assert list already open, so a warning given while the graph binds the room
    // would fail the test too.
    Place();
    graph->logic->Begin();
    for (const char* face : kBeginFaces)
        EXPECT_FALSE(Locked(face)) << face;
    for (const char* name : {kDeskReceiver3, kDeskReceiver1, kDeskReceiver5, kDeskPart6, kDeskPart32})
        EXPECT_EQ(State(name), 2) << name;
    EXPECT_TRUE(Hint(kDeskSolvedItem7));
    EXPECT_TRUE(Saved());
    // The whole list is compared, so a second checkpoint reached by the same chain would fail
    // here.
    EXPECT_EQ(Checkpoints(), std::vector<int32_t>{Id(kDeskCheckpoint1)});
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty());
}

struct WrongStateCase
{
    // Becomes the end of the test's name, so it must be unique in the suite and made of letters,
    // digits and underscores only.
    const char* what;
    const char* receiver;
};
class SeanceDeskWrongStateTest : public SeanceDeskGraphTest, public ::testing::WithParamInterface<WrongStateCase>
{
};
TEST_P(SeanceDeskWrongStateTest, TheRightItemInTheWrongStateShowsTheTextAndStays)
{
    BuildRoom();
    Place();
    // The item is the one these receivers compare for, but its state differs from the wanted one.
    // That leads the comparison to WrongState and not to NotMatched.
    On<Game::InventoryItem>(kDeskSolvedItem14)->State = Text("Dry");
    Drop(GetParam().receiver, kDeskSolvedItem14);
    EXPECT_EQ(Message(), kDeskWrongStateKey);
    EXPECT_TRUE(Holds(kDeskSolvedItem14));
    // The text is the chain's only effect: the item stays in the inventory and no save is made.
    EXPECT_FALSE(Saved());
    // Dropped while inactive, it is only remembered: nothing is compared.
    ClearMessage();
    Drop(GetParam().receiver, kDeskSolvedItem14, "ItemDroppedInactive");
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(Blocks(), 0);
}
INSTANTIATE_TEST_SUITE_P(Receivers, SeanceDeskWrongStateTest,
                         ::testing::Values(WrongStateCase{"third", kDeskReceiver3},
                                           WrongStateCase{"fourth", kDeskReceiver5},
                                           WrongStateCase{"fifth", kDeskReceiver1}),
                         [](const ::testing::TestParamInfo<WrongStateCase>& info) { return info.param.what; });

TEST_F(SeanceDeskGraphTest, TheSecondPairTakesItsItemInAnyStateShowsItsReceiverAndPlaysTwoClipsHalfASecondLater)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // An arbitrary state, to show that this pair compares the item alone.
    On<Game::InventoryItem>(kDeskSolvedItem8)->State = Text("Anything");
    Drop(kDeskReceiver2, kDeskSolvedItem8);
    EXPECT_FALSE(Holds(kDeskSolvedItem8));
    EXPECT_TRUE(Visible(kDeskReceiver2));
    EXPECT_FALSE(Playing(kDeskPart38, kDeskClip4));
    EXPECT_EQ(Blocks(), 1) << "the delay holds the input";
    const int waited = FramesUntil([&] { return Playing(kDeskPart38, kDeskClip4); });
    // Half a second is 30 frames at 1/60 s. The margin of 2 covers the frame in which the delay
    // starts and the one in which it is seen to end.
    EXPECT_NEAR(waited, 30, 2);
    EXPECT_TRUE(Playing(kDeskPart25, kDeskClip1)) << "the second clip in the same chain";
    // The second clip's end: the receiver off, the item active, a save.
    FramesUntil([&] { return State(kDeskSolvedItem4) == 2; });
    EXPECT_EQ(State(kDeskReceiver2), 0);
    // The item becomes active before the chain is finished, so the test waits for the input to be
    // given back before it asks about the save.
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(SeanceDeskGraphTest, TheFirstPairsItemEndsInItsCheckpointAndRaisesEndOnce)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Drop(kDeskReceiver4, kDeskSolvedItem4);
    // No frame is stepped anywhere in this test: the whole chain, from the comparison to "End",
    // runs inside the call to Drop.
    EXPECT_FALSE(Holds(kDeskSolvedItem4));
    EXPECT_TRUE(Visible(kDeskPart8));
    EXPECT_TRUE(Hint(kDeskPart28));
    EXPECT_TRUE(Hint(kDeskPart31));
    for (const char* name : {kDeskRiddleBoard, kDeskPart8, kDeskPart7, kDeskPart9})
        EXPECT_EQ(State(name), 2) << name;
    EXPECT_EQ(State(kDeskReceiver4), 0);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), std::vector<int32_t>{Id(kDeskCheckpoint13)});
    // A wrong item there: nothing.
    Drop(kDeskReceiver4, kDeskSolvedItem8);
    // Still 1: the item that does not match leads to no further "End", and it stays in the
    // inventory.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(Holds(kDeskSolvedItem8));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(SeanceDeskGraphTest, TheRightCombinationIsTakenOnceWhicheverSwitchTurned)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    SetSides(kCombinationSides);
    // kDeskSwitch3 is the sixth one read, neither the first nor the last, which shows that a turn
    // of any position starts the reading from the beginning.
    SwitchTurned(kDeskSwitch3);
    EXPECT_TRUE(graph->get_CombinationTaken());
    EXPECT_TRUE(Sounding(kDeskPart13));
    EXPECT_TRUE(Locked(kDeskPart35));
    FramesUntil([&] { return Playing(kDeskSolvedItem3, kDeskClip7); });
    EXPECT_TRUE(CameraOn(kDeskPart23));
    FramesUntil([&] { return Reached(kDeskCheckpoint15); });
    EXPECT_TRUE(Reached(kDeskCheckpoint15));
    EXPECT_EQ(State(kDeskSwitch1), 0) << "the eight switches locked";
    EXPECT_FALSE(Hint(kDeskPart20));
    // Uses up the save of the chain so that the check below sees only what the later turns do.
    Saved();
    // Turned away and back: the guard holds.
    On<TarvoEngine::AudioSource>(kDeskPart13)->Stop();
    // The sides are still right, so only the flag for the taken combination keeps these turns from
    // starting the chain again. The sound was stopped just before; were it still playing, a second
    // start could not be told from the first.
    SwitchTurned(kDeskSwitch8);
    SwitchTurned(kDeskSwitch1);
    EXPECT_FALSE(Sounding(kDeskPart13));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty());
}

struct CombinationCase
{
    const char* what;
    int wrong;                 // the switch shown on its other side (-1: none)
    const char* missingSwitch; // the switch object without its component
    // Expected both of the graph's flag and of the sound that opens the chain.
    bool taken;
};
class SeanceDeskCombinationTest : public SeanceDeskGraphTest, public ::testing::WithParamInterface<CombinationCase>
{
};
TEST_P(SeanceDeskCombinationTest, TheChainStopsAtTheFirstSwitchThatDoesNotMatch)
{
    const CombinationCase& c = GetParam();
    BuildRoom(c.missingSwitch);
    Place();
    bool sides[8];
    // Comparing two booleans with != flips the side where i equals the wrong index and leaves the
    // rest. With wrong = 4, entry 4 becomes true != true, which is false, while entry 5 stays true
    // != false, which is true. With -1 nothing is flipped.
    for (int i = 0; i < 8; ++i)
        sides[i] = kCombinationSides[i] != (i == c.wrong);
    SetSides(sides);
    // A later switch is not read: its object gone would warn if it were.
    FailedAsserts asserts;
    // The last switch is removed only if the chain should stop before it. For wrong = 7 it must
    // stay, because it is itself the one that does not match and has to be read.
    if (c.wrong >= 0 && c.wrong < 7)
        TarvoEngine::Object::DestroyImmediate(Named(kCombination[7]));
    SwitchTurned(kDeskSwitch3);
    EXPECT_EQ(graph->get_CombinationTaken(), c.taken);
    EXPECT_EQ(Sounding(kDeskPart13), c.taken);
    EXPECT_TRUE(asserts.empty());
}
// The two cases without a component differ only in the side wanted. kDeskSwitch5 is entry 7 and
// must be off, so the unread value fits and the combination is taken. kDeskSwitch1 is entry 6 and
// must be on, so the chain stops there.
INSTANTIATE_TEST_SUITE_P(
    Switches, SeanceDeskCombinationTest,
    ::testing::Values(CombinationCase{"firstWrong", 0, nullptr, false},
                      CombinationCase{"fifthWrong", 4, nullptr, false}, CombinationCase{"lastWrong", 7, nullptr, false},
                      // Without its component a switch is tested with its last value: never read, off.
                      CombinationCase{"offSwitchMissing", -1, kDeskSwitch5, true},
                      CombinationCase{"onSwitchMissing", -1, kDeskSwitch1, false}),
    [](const ::testing::TestParamInfo<CombinationCase>& info) { return info.param.what; });

TEST_F(SeanceDeskGraphTest, ASwitchObjectGoneEndsTheCombinationWithOneWarningAndTheNextTurnReadsAgain)
{
    BuildRoom();
    Place();
    SetSides(kCombinationSides);
    // kDeskSwitch6 is the first one the combination reads, so the chain ends at its first step
    // although the other seven sides are right.
    TarvoEngine::Object::DestroyImmediate(Named(kDeskSwitch6));
    FailedAsserts asserts;
    SwitchTurned(kDeskSwitch3);
    // A failed reading must leave nothing behind that blocks the next, so the same turn is raised
    // again and has to warn again.
    SwitchTurned(kDeskSwitch3);
    EXPECT_FALSE(graph->get_CombinationTaken());
    ASSERT_EQ(asserts.size(), 2u) << "asserted each time";
    // The warning names the node that read the switch, which tells which of the eight steps
    // stopped.
    EXPECT_NE(asserts[0].find(kSwitchSide1Node), std::string::npos) << asserts[0];
}

TEST_F(SeanceDeskGraphTest, AnAnswerOutOfOrderTurnsTheCameraToTheBoardWhichTypesOnThenTheCheckpoint)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    BoardSays("WordOutOfSequence");
    EXPECT_TRUE(CameraOn(kDeskPart21));
    // CameraOn is already true here because it looks at the target only. The camera has not
    // arrived, as no frame has been stepped yet.
    EXPECT_FALSE(Saved()) << "the checkpoint waits for the camera";
    EXPECT_FALSE(Playing(kDeskPart37, kDeskClip9));
    // At the face the board types on; with nothing left to type it finishes at once (the message's
    // animation starts), and the checkpoint follows.
    FramesUntil([&] { return Reached(kDeskCheckpoint17); });
    EXPECT_TRUE(Playing(kDeskPart37, kDeskClip9));
    // D149: the 0.2 s delay's animation.
    FramesUntil([&] { return Playing(kDeskPart37, kDeskClip8); });
    // The chain ends with the camera sent to kDeskPart20. Waiting for both conditions keeps the
    // test from stopping at a moment when the count is 0 but the camera still belongs to the
    // board.
    FramesUntil([&] { return Blocks() == 0 && CameraOn(kDeskPart20); });
    EXPECT_TRUE(Reached(kDeskCheckpoint17));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(SeanceDeskGraphTest, ABoardThatLostItsTypewriterSkipsTheLetteringWithOneWarningAndStillSaves)
{
    BuildRoom();
    Place();
    // The board's typewriter gone after the binding: its last answer out of order still reaches the graph.
    qv::Ref<Game::PuzzleItemTypewriter> gone = board;
    // Only the component is destroyed; the board's object stays and can still be found. The
    // reference in "gone" keeps the managed object reachable, so its event can be raised with the
    // graph's handler still on it.
    TarvoEngine::Object::DestroyImmediate(board);
    FailedAsserts asserts;
    for (int round = 0; round < 2; ++round)
    {
        Raise(gone.get(), "WordOutOfSequence", Args());
        // In the second round the checkpoint is already held, so this wait ends on the input
        // blocks alone.
        FramesUntil([&] { return Blocks() == 0 && Reached(kDeskCheckpoint17); });
        EXPECT_TRUE(Reached(kDeskCheckpoint17)) << round;
        EXPECT_FALSE(Playing(kDeskPart37, kDeskClip9)) << "no message to finish";
        FramesUntil([&] { return Blocks() == 0; });
    }
    // Warned once for the reference; the second round's checkpoint is one the progress already holds.
    const std::string skipped =
        std::string(kDeskRiddleBoard) + " has no PuzzleItemTypewriter: the graph's step there is skipped";
    // Two asserts for two rounds: the first is the skipped step, given once and not repeated, and
    // the second is about the checkpoint being set again. A warning per round for the skipped step
    // would make it three.
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_EQ(asserts[0], skipped);
    EXPECT_NE(asserts[1], skipped);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(SeanceDeskGraphTest, TheBoardsFinishedMessageAnimatesAtOnceAndFocusesASecondLater)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    BoardSays("FinishedWriting");
    EXPECT_TRUE(Playing(kDeskPart37, kDeskClip9));
    const int frames = FramesUntil([&] { return CameraOn(kDeskPart20); });
    // One second is 60 frames. CameraOn turns true when the camera is sent, so the travel time is
    // not part of this count.
    EXPECT_NEAR(frames, 60, 2);
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(SeanceDeskGraphTest, TheGateFlagsInOrderPlayTheFirstTwoCutscenesWithTheItemAndTheThirdWithout)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // The room starts with this item in the inventory, so it is removed before each of the three
    // solves. Otherwise "added" and "not added" would look the same.
    inventory->Items->Remove(On<Game::InventoryItem>(kDeskSolvedItem14));
    Solve(kDeskSolvedItem2);
    EXPECT_TRUE(graph->get_Item2Hidden());
    EXPECT_FALSE(Visible(kDeskSolvedItem2));
    EXPECT_TRUE(Holds(kDeskSolvedItem14)) << "added";
    EXPECT_TRUE(CutscenePlaying(kDeskPart15));
    // Both waits are needed before the next solve: the cutscene has to be over and the rest of the
    // chain has to have given the input back. A solve raised earlier would mix two chains.
    FramesUntil([&] { return !controller->get_IsCutscenePending(); });
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_TRUE(Reached(kDeskCheckpoint3));
    inventory->Items->Remove(On<Game::InventoryItem>(kDeskSolvedItem14));
    // With kDeskSolvedItem2's flag set and this one added, two of the three are in place and the
    // item is still given. The third solve below is the first to find both others set.
    Solve(kDeskSolvedItem10);
    EXPECT_TRUE(Holds(kDeskSolvedItem14)) << "added";
    EXPECT_TRUE(CutscenePlaying(kDeskPart16));
    FramesUntil([&] { return !controller->get_IsCutscenePending(); });
    FramesUntil([&] { return Blocks() == 0; });
    // Both flags set but not the fourth cutscene's: the second checkpoint of the two-flag test.
    EXPECT_TRUE(Reached(kDeskCheckpoint6));
    inventory->Items->Remove(On<Game::InventoryItem>(kDeskSolvedItem14));
    Solve(kDeskSolvedItem17);
    EXPECT_FALSE(Holds(kDeskSolvedItem14)) << "not added: both others set";
    EXPECT_TRUE(Locked(kDeskPart3));
    EXPECT_FALSE(Locked(kDeskPart41));
    EXPECT_TRUE(CutscenePlaying(kDeskPart19)) << "at once";
    EXPECT_FALSE(Sounding(kDeskSolvedItem15));
    const int frames = FramesUntil([&] { return Sounding(kDeskSolvedItem15); });
    // 3.25 s at 60 frames a second is 195 frames, counted from the solve because the cutscene
    // starts within that call.
    EXPECT_NEAR(frames, 195, 3) << "3.25 s later";
    FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); });
    EXPECT_TRUE(Reached(kDeskCheckpoint9));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(SeanceDeskGraphTest, TheLockedPiecesOffPlayTheirSoundAtOnceAndTheCutsceneHalfASecondLater)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Solve(kDeskSolvedItem16);
    for (const char* name : kLockedItems)
    {
        EXPECT_EQ(State(name), 0) << name;
        // The collider is checked beside the state, as the graph has to switch off both.
        EXPECT_FALSE(On<TarvoEngine::BoxCollider>(name)->get_enabled()) << name;
    }
    EXPECT_TRUE(Sounding(kDeskSolvedItem16));
    EXPECT_FALSE(CutscenePlaying(kDeskPart43));
    const int frames = FramesUntil([&] { return CutscenePlaying(kDeskPart43); });
    // 0.5 s at 60 frames a second is 30 frames.
    EXPECT_NEAR(frames, 30, 2);
    FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); });
    EXPECT_TRUE(Locked(kDeskPart11));
    EXPECT_EQ(State(kDeskPickup), 2);
    EXPECT_TRUE(Reached(kDeskCheckpoint4));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(asserts.empty());
}

struct NotYetCase
{
    const char* what;
    bool solved;
    bool withItem;
    // How many of the three touches, one on each locked piece, must show the text.
    int texts;
};
class SeanceDeskNotYetTest : public SeanceDeskGraphTest, public ::testing::WithParamInterface<NotYetCase>
{
};
TEST_P(SeanceDeskNotYetTest, ALockedTouchShowsItsTextWhileTheWatchedItemIsUnsolved)
{
    const NotYetCase& c = GetParam();
    BuildRoom();
    // Removed before Place so that the graph never finds the item when it binds. Only the puzzle
    // item goes, and the object stays under its name.
    if (!c.withItem)
        TarvoEngine::Object::DestroyImmediate(On<Game::PuzzleItem>(kDeskSolvedItem16));
    Place();
    // Solves the item itself and not just its event, because a touch reads the solved state from
    // the item.
    if (c.solved)
        Item(kDeskSolvedItem16)->Solve();
    // Opened after the setup, so only warnings given by the touches are counted.
    FailedAsserts asserts;
    int texts = 0;
    for (const char* name : kLockedItems)
    {
        TouchLocked(name);
        // The message is cleared after each touch, otherwise the first text would be counted three
        // times.
        texts += Message() == kDeskNotYetKey ? 1 : 0;
        ClearMessage();
    }
    EXPECT_EQ(texts, c.texts);
    // Without the item the read is skipped with one warning for the reference.
    EXPECT_EQ(asserts.size(), c.withItem ? 0u : 1u);
}
// Without its item the state counts as unsolved, so all three touches show the text, and the three
// reads together warn once.
INSTANTIATE_TEST_SUITE_P(WatchedItem, SeanceDeskNotYetTest,
                         ::testing::Values(NotYetCase{"unsolved", false, true, 3}, NotYetCase{"solved", true, true, 0},
                                           NotYetCase{"withoutItsItem", false, false, 3}),
                         [](const ::testing::TestParamInfo<NotYetCase>& info) { return info.param.what; });

// The parameter is an order of indices into the test's setters, so {2, 0, 1} solves the item first
// and then focuses the two faces.
class SeanceDeskHintSetTest : public SeanceDeskGraphTest, public ::testing::WithParamInterface<std::vector<int>>
{
};
TEST_P(SeanceDeskHintSetTest, TheHintSetChangesOnlyWhenTheLastOfTheThreeFlagsIsSet)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    const std::vector<std::function<void()>> setters = {
        [&] { Focus(kDeskWatchedFace1); }, [&] { Focus(kDeskWatchedFace2); }, [&] { Solve(kDeskSolvedItem12); }};
    const std::vector<int>& order = GetParam();
    for (size_t i = 0; i < order.size(); ++i)
    {
        setters[order[i]]();
        // The index stays -1 after the first and second flag and becomes 1 with the third,
        // whichever that is. It is read after each step, so a change that comes too early fails at
        // the step that caused it.
        EXPECT_EQ(Item(kDeskSolvedItem16)->get_HintSetIndex(), i + 1 == order.size() ? 1 : -1) << i;
    }
    EXPECT_TRUE(graph->get_WatchedFace1Seen() && graph->get_WatchedFace2Seen() && graph->get_Item12Solved());
    EXPECT_TRUE(asserts.empty());
}
// All 3! = 6 orders, so each of the three flags is the last one twice.
INSTANTIATE_TEST_SUITE_P(Orders, SeanceDeskHintSetTest,
                         ::testing::Values(std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 1},
                                           std::vector<int>{1, 0, 2}, std::vector<int>{1, 2, 0},
                                           std::vector<int>{2, 0, 1}, std::vector<int>{2, 1, 0}));

TEST_F(SeanceDeskGraphTest, ADelayThatEndsWhileTheGraphIsDisabledStillContinuesItsChain)
{
    BuildRoom();
    Place();
    Drop(kDeskReceiver2, kDeskSolvedItem8);
    // Disabled while the half-second delay is running. Frame goes on calling the graph's Update,
    // and that is what lets the delay count down.
    graph->OnDisable();
    // No scene handler runs while disabled: none is subscribed.
    EXPECT_EQ(TotalSceneHandlers(), 0);
    // The master forwards the frames of a disabled nested graph alike: the delay ends and goes on.
    FramesUntil([&] { return Playing(kDeskPart38, kDeskClip4); }, 60);
    EXPECT_TRUE(Playing(kDeskPart38, kDeskClip4));
    // The delay's input block must be returned even though the graph is disabled; otherwise the
    // player would be left without input.
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(SeanceDeskGraphTest, TheEightFlagsComeBackFromTheHostsSaver)
{
    BuildRoom();
    Place();
    SetSides(kCombinationSides);
    SwitchTurned(kDeskSwitch3);
    Solve(kDeskSolvedItem2);
    Focus(kDeskWatchedFace2);
    // At this point three flags are set: the combination, the second item hidden and the second
    // face seen. The others are still false.
    qv::Ref<Game::SavedState> record = stateSaver->CaptureState();
    ASSERT_FALSE(record.IsNull());
    // A reloaded scene's graph starts with all false and takes the flags back from the record.
    qv::Ref<GameObject> other = Make("Desk Graph Again");
    qv::Ref<Game::Seance_DeskComponent> again = Add<Game::Seance_DeskComponent>(other);
    EXPECT_FALSE(again->get_CombinationTaken());
    // The saver is added beside the graph on the new host, as Place does it. This graph has not
    // been started, so the flags can come only from the record.
    Add<Game::GraphStateSaver>(other)->LoadState(record, 1);
    EXPECT_TRUE(again->get_CombinationTaken());
    EXPECT_TRUE(again->get_Item2Hidden());
    EXPECT_TRUE(again->get_WatchedFace2Seen());
    // Flags that were false in the record must stay false, which rules out a load that simply sets
    // them all.
    EXPECT_FALSE(again->get_Item10Hidden());
    EXPECT_FALSE(again->get_PickupCutsceneDone());
}
} // namespace GameTest::SeanceDeskGraph
