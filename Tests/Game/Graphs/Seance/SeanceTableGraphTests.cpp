// The table graph on a room holding its 72 own names at 1/60 s frames, driven by its inputs and by
// raising the room's scene events: the lifecycle (116 node listeners from Awake, 25 handlers after
// Start, a second pass that looks nothing up, the unwiring and the rebind without a look-up, nothing
// left after OnDestroy), a card placed before the release, "Begin" and "SetPictureFlag" twice, the two
// receivers, the six-clip cascade on both branches, the closing to the level's end (pressed twice,
// and with its end face lost), the release through the host's saver, a refused card set, the four
// riddles' rows, and the same events standalone and nested under a test master (SeanceTableNested.graph)
// giving the same slot file. Every flow gives the input-block count back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LzfCodec.h"
#include "Game/Graphs/Seance/Seance_Table.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/Nodes/MoodAndStopNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemChalkboard.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/Graphs/GraphFieldSupport.h"
#include "Tests/Game/Graphs/Seance/SeanceTableNested.graph.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::SeanceTableGraph
{
// The same .inc list is read twice with two meanings of GRAPH_LITERAL. Here each row becomes a
// constant named k plus its id. In kObjects below, the role picks a macro and just the object rows
// leave text, so a name added to the list reaches both without a second edit here.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Seance/Seance_Table.literals.inc"
#undef GRAPH_LITERAL

using TarvoEngine::GameObject;

// Every object name of the graph (the controller and the cutscene camera are made apart).
const char* const kObjects[] = {
#define GRAPH_LITERAL(graph, id, text, role) GRAPH_OBJECT_##role(text)
#define GRAPH_OBJECT_object(text) text,
#define GRAPH_OBJECT_clip(text)
#define GRAPH_OBJECT_text(text)
#define GRAPH_OBJECT_key(text)
#define GRAPH_OBJECT_checkpoint(text)
#define GRAPH_OBJECT_component(text)
#define GRAPH_OBJECT_mood(text)
#define GRAPH_OBJECT_version(text)
#include "Game/Graphs/Seance/Seance_Table.literals.inc"
#undef GRAPH_LITERAL
};
// By role: the faces (the first two locked), the cutscenes, the sounding and animated objects and the
// objects the graph shows and hides.
const char* const kFaces[] = {kTableObject107, kTableObject44,  kTableObject114, kTableObject112, kTableObject111,
                              kTableObject109, kTableObject110, kTableObject134, kTableObject65,  kTableObject135,
                              kTableObject2,   kTableObject34,  kTableObject54,  kTableObject55,  kTableObject56};
// BuildRoom puts a Cutscene with an empty track array on each of these and keeps it in
// `cutscenes`, which Frame walks. A cutscene object left out here would have no component for the
// graph to play.
const char* const kCutscenes[] = {kTableObject136, kTableObject3,  kTableObject5, kTableObject125,
                                  kTableObject33,  kTableObject51, kTableObject96};
// Each of these gets an AudioSource with a 0.2 s clip, so a test can ask get_isPlaying right after
// the event that should start the sound.
const char* const kSounding[] = {kTableObject20, kTableObject67, kTableObject68,  kTableObject69,
                                 kTableObject70, kTableObject21, kTableObject138, kTableObject16,
                                 kTableObject29, kTableObject37, kTableObject50};
// Each of these gets an Animation holding all 13 clips of kClips, not just its own. A clip started
// on the wrong object therefore still plays there, and the checks by object and clip name tell the
// two apart.
const char* const kAnimated[] = {kTableObject28, kTableObject20, kTableObject113, kTableObject106,
                                 kTableObject1,  kTableObject17, kTableObject140, kTableObject48,
                                 kTableObject16, kTableObject23, kTableObject50,  kTableObject78};
// These start visible except kTableObject39 and kTableObject14, which BuildRoom hides. A test that
// expects one of the others to appear has to hide it first, as the riddle test does with
// kTableObject67.
const char* const kShowable[] = {kTableObject67,  kTableObject68,  kTableObject69,  kTableObject62, kTableObject25,
                                 kTableObject29,  kTableObject30,  kTableObject39,  kTableObject99, kTableObject100,
                                 kTableObject101, kTableObject102, kTableObject103, kTableObject14};
// All of these are made kClipSeconds long, so the waits in the tests do not depend on which clip
// is running.
const char* const kClips[] = {kTableClip1,   kTableClip4,  kTableClip5,  kTableClip8,  kTableClip9,
                              kTableClip12,  kTableClip13, kTableClip27, kTableClip62, kTableClip84,
                              kTableClip104, kTableClipA,  kTableClipB};
// The six clips T60's cascade starts in one frame, by target.
const char* const kCascade[][2] = {{kTableObject17, kTableClip9},  {kTableObject106, kTableClip5},
                                   {kTableObject48, kTableClip13}, {kTableObject113, kTableClip4},
                                   {kTableObject28, kTableClip1},  {kTableObject1, kTableClip8}};
// The state BuildRoom(false) writes on receiver 1's item. It has to differ from kTableItemState,
// or the WrongState branch would not be reached.
constexpr const char* kWrongStateItem = "unmarked";

// Tells which component of the object raises the event. SourceOf turns each value into one
// component type, so a new value needs a case there as well.
enum class Source
{
    Solved,
    Receiver,
    Board,
    Cards
};
// One scene event the graph listens to: the object by name, the component on it and the event's
// name. The object is found again by name at each count, so the name must be the current one when
// SceneHandlers runs.
struct Subscription
{
    const char* object;
    Source source;
    const char* event;
};
// The 25 subscriptions, in binding order.
const Subscription kSubscriptions[] = {
    {kTableObject88, Source::Solved, "OnSolved"},
    {kTableObject7, Source::Solved, "OnSolved"},
    {kTableObject62, Source::Solved, "OnSolved"},
    {kTableObject14, Source::Receiver, "ItemDropped"},
    {kTableObject14, Source::Receiver, "ItemDroppedInactive"},
    {kTableObject70, Source::Board, "Riddle1Solved"},
    {kTableObject70, Source::Board, "Riddle2Solved"},
    {kTableObject70, Source::Board, "Riddle3Solved"},
    {kTableObject70, Source::Board, "Riddle4Solved"},
    {kTableObject70, Source::Board, "Solved"},
    {kTableObject70, Source::Board, "Unsolved"},
    {kTableObject70, Source::Board, "LockedTouch"},
    {kTableObject138, Source::Solved, "OnSolved"},
    {kTableObject139, Source::Solved, "OnSolved"},
    {kTableObject16, Source::Solved, "OnSolved"},
    {kTableObject19, Source::Cards, "OnCardPlaced"},
    {kTableObject22, Source::Solved, "OnSolved"},
    {kTableObject23, Source::Solved, "OnSolved"},
    {kTableObject25, Source::Solved, "OnSolved"},
    {kTableObject37, Source::Receiver, "ItemDropped"},
    {kTableObject37, Source::Receiver, "ItemDroppedInactive"},
    {kTableObject39, Source::Solved, "OnSolved"},
    {kTableObject29, Source::Solved, "OnSolved"},
    {kTableObject52, Source::Solved, "OnSolved"},
    {kTableObject76, Source::Solved, "OnSolved"},
};

// A node of the graph and one of its events, both as text, for NodeListenersOf to find on the
// logic object. An event that a node offers three times over, such as Shown, Hidden and Toggled,
// takes three rows.
struct NodeEvent
{
    const char* node;
    const char* event;
};
// The 116 node events Awake subscribes, in its order.
const NodeEvent kNodeEvents[] = {
    {"playAnim1", "Finished"},      {"playAnim2", "Finished"},      {"playAnim3", "Finished"},
    {"playAnim4", "Finished"},      {"playAnim5", "Finished"},      {"playAnim6", "Finished"},
    {"playAnim7", "Finished"},      {"playAnim8", "Finished"},      {"compareItem1", "Matched"},
    {"compareItem1", "WrongState"}, {"compareItem1", "NotMatched"}, {"visibility1", "Shown"},
    {"visibility1", "Hidden"},      {"visibility1", "Toggled"},     {"playAnim9", "Finished"},
    {"playAnim10", "Finished"},     {"playAnim11", "Finished"},     {"playAnim12", "Finished"},
    {"cutscene1", "Finished"},      {"visibility2", "Shown"},       {"visibility2", "Hidden"},
    {"visibility2", "Toggled"},     {"visibility3", "Shown"},       {"visibility3", "Hidden"},
    {"visibility3", "Toggled"},     {"visibility4", "Shown"},       {"visibility4", "Hidden"},
    {"visibility4", "Toggled"},     {"giveItem1", "Added"},         {"cutscene2", "Finished"},
    {"cutscene3", "Finished"},      {"cutscene4", "Finished"},      {"showText1", "Finished"},
    {"showText2", "Finished"},      {"visibility5", "Shown"},       {"visibility5", "Hidden"},
    {"visibility5", "Toggled"},     {"playAnim13", "Finished"},     {"visibility6", "Shown"},
    {"visibility6", "Hidden"},      {"visibility6", "Toggled"},     {"visibility7", "Shown"},
    {"visibility7", "Hidden"},      {"visibility7", "Toggled"},     {"cutscene5", "Finished"},
    {"compareItem2", "Matched"},    {"compareItem2", "WrongState"}, {"compareItem2", "NotMatched"},
    {"visibility8", "Shown"},       {"visibility8", "Hidden"},      {"visibility8", "Toggled"},
    {"cutscene6", "Finished"},      {"playAnim14", "Finished"},     {"focusFace1", "Focused"},
    {"focusFace2", "Focused"},      {"focusFace3", "Focused"},      {"playAnim15", "Finished"},
    {"playAnim16", "Finished"},     {"playAnim17", "Finished"},     {"focusFace4", "Focused"},
    {"playAnim18", "Finished"},     {"playAnim19", "Finished"},     {"playAnim20", "Finished"},
    {"focusFace5", "Focused"},      {"toggle1", "TurnedOn"},        {"toggle1", "TurnedOff"},
    {"toggle1", "Toggled"},         {"toggle2", "TurnedOn"},        {"toggle2", "TurnedOff"},
    {"toggle2", "Toggled"},         {"toggle3", "TurnedOn"},        {"toggle3", "TurnedOff"},
    {"toggle3", "Toggled"},         {"toggle4", "TurnedOn"},        {"toggle4", "TurnedOff"},
    {"toggle4", "Toggled"},         {"toggle5", "TurnedOn"},        {"toggle5", "TurnedOff"},
    {"toggle5", "Toggled"},         {"toggle6", "TurnedOn"},        {"toggle6", "TurnedOff"},
    {"toggle6", "Toggled"},         {"toggle7", "TurnedOn"},        {"toggle7", "TurnedOff"},
    {"toggle7", "Toggled"},         {"toggle8", "TurnedOn"},        {"toggle8", "TurnedOff"},
    {"toggle8", "Toggled"},         {"cutscene7", "Finished"},      {"toggle9", "TurnedOn"},
    {"toggle9", "TurnedOff"},       {"toggle9", "Toggled"},         {"fade1", "FadedIn"},
    {"fade1", "FadedOut"},          {"visibility9", "Shown"},       {"visibility9", "Hidden"},
    {"visibility9", "Toggled"},     {"visibility10", "Shown"},      {"visibility10", "Hidden"},
    {"visibility10", "Toggled"},    {"playSound1", "Finished"},     {"playSound2", "Finished"},
    {"playSound3", "Finished"},     {"playSound4", "Finished"},     {"playSound5", "Finished"},
    {"playSound6", "Finished"},     {"playSound7", "Finished"},     {"playSound8", "Finished"},
    {"playSound9", "Finished"},     {"playSound10", "Finished"},    {"playSound11", "Finished"},
    {"playSound12", "Finished"},    {"playSound13", "Finished"},    {"playSound14", "Finished"},
    {"playSound15", "Finished"},    {"giveItem2", "Added"}};

// Fixture for the table graph. A test calls BuildRoom, then Riddles if it needs cards, then Place,
// and afterwards raises events and steps Frame. The order matters: Riddles uses the board and card
// area made by BuildRoom, and the graph looks its objects up by name when Place starts it.
class SeanceTableGraphTest : public SaveSceneFixture
{
  protected:
    // Used for the delta time and for both clocks that Frame advances, so a frame count times
    // kFrame is the game time passed: 30 frames are 0.5 s.
    static constexpr float kFrame = 1.0f / 60.0f;
    // 15 frames at kFrame. The limits of 120 frames used while waiting for a clip to end leave
    // ample room for it.
    static constexpr float kClipSeconds = 0.25f;

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = kFrame;
        s_LevelTime = 0.0f;
        // Replaces the engine's level time call with LevelTime for as long as the optional holds a
        // value. Delays then run on the clock Frame advances and not on real time.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    // Static because the replaced call takes a plain function. That is also why the clock it reads
    // is a static member, which SetUp has to put back to zero for each test.
    static float LevelTime() { return s_LevelTime; }
    // Leaves the fixture ready for another SetUp, since the nested test runs the pair by hand in
    // the middle of a test. Clearing `inventory` matters most: BuildRoom adds an InventoryManager
    // just when it is null. The lists must be empty too, because BuildRoom and Riddles append to
    // them and Lay indexes `cards` from 0.
    void TearDown() override
    {
        graph = nullptr;
        nested = nullptr;
        inventory = nullptr;
        cards.clear();
        cutscenes.clear();
        animations.clear();
        SaveSceneFixture::TearDown();
        levelTime.reset();
        // The clips are native objects made by the fixture, so it destroys them itself. They go
        // after the base teardown because the Animation components of the scene were given them.
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
        legacyClips.clear();
    }
    // Looks the object up by its current name at every call. After a rename the old name no longer
    // leads to it, so the lifecycle test puts the board's name back before it counts handlers over
    // all sources.
    qv::Ref<GameObject> Named(const char* name) { return GameObject::Find(Text(name)); }
    // Does not test the object for null. The caller has to know that BuildRoom gave this name an
    // object, and the component too if it goes on to use the result.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Compares the characters and not the pointers, since equal literals need not share an
    // address.
    static bool In(const char* name, std::initializer_list<const char*> names)
    {
        return std::find_if(names.begin(), names.end(), [&](const char* n) { return std::string(n) == name; }) !=
               names.end();
    }
    // The overload for the role arrays such as kFaces; a braced list of names goes to the one
    // above.
    template <size_t N> static bool In(const char* name, const char* const (&names)[N])
    {
        return std::find_if(std::begin(names), std::end(names),
                            [&](const char* n) { return std::string(n) == name; }) != std::end(names);
    }
    // Every name on one object with its role's components: the receivers active with their items held
    // (receiver 1's in another state than S1 unless `marked`), the board and the card area, the two
    // locked faces; `endFaceWithoutView`: the closing's end face has no camera target.
    void BuildRoom(bool marked = true, bool endFaceWithoutView = false)
    {
        qv::Ref<GameObject> rig = Make("Table Rig");
        Add<TarvoEngine::Camera>(rig);
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        // These rates set how long a focus takes. The riddle test allows the camera's move plus
        // 0.5 s to last under 2 s, so much slower rates would break its upper bound.
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        fader = Add<Game::ScreenFader>(Make("Fader"));
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        // Made before the objects, because each animated object takes every clip at the moment it
        // is built.
        for (const char* name : kClips)
            legacyClips.push_back(MakeLegacyClip(name, kClipSeconds));
        // Raised by 0.5 before each use: the first face's view stands at x = -7.5, the next at
        // -7.0. No two views share a place, so going from one face to another is a real move of
        // the camera.
        float x = -8.0f;
        for (const char* name : kObjects)
        {
            // The inventory is on the controller's object, as the frame makes it.
            if (name == std::string(kTableObject158) && inventory.IsNull())
                inventory = Add<Game::InventoryManager>(Named(kGameController));
            // Both objects exist already. Making them again would leave two objects of one name,
            // and a look-up by name could return the bare one.
            if (In(name, {kGameController, kCutsceneCamera}))
                continue;
            qv::Ref<GameObject> go = Make(name);
            if (name == std::string(kTableObject31))
            {
                hud = Add<Game::HUD>(go);
                hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
                hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
            }
            else if (name == std::string(kTableObject70))
                board = Add<Game::PuzzleItemChalkboard>(go);
            else if (name == std::string(kTableObject11))
                Add<Game::PuzzleItemTarotCardArea>(go)->hints->Add(Text("a hint"));
            else if (name == std::string(kTableObject162))
                Add<Game::RandomClipPlayer>(go);
            else if (!In(name, {kTableObject14, kTableObject37}))
                Add<ProbeItem>(go)->hints->Add(Text("a hint"));
            if (In(name, kFaces))
            {
                // Without the view child the face has no FaceView, camera or limits, though the
                // Face itself is still added. The closing test uses this to have its cutscene
                // refused.
                const bool withView = !(endFaceWithoutView && name == std::string(kTableObject44));
                if (withView)
                {
                    qv::Ref<GameObject> view = Make((std::string(name) + " View").c_str());
                    view->get_transform()->SetParent(go->get_transform(), false);
                    view->get_transform()->set_position(TarvoEngine::Vector3{x += 0.5f, 0.0f, -5.0f});
                    Add<Game::FaceView>(view);
                    Add<TarvoEngine::Camera>(view)->set_enabled(false);
                    Add<Game::CameraLimitsFixed>(view);
                }
                // Added after the view child and its components, so they are in place whenever the
                // face looks for them.
                Add<Game::Face>(go);
            }
            if (In(name, kCutscenes))
            {
                // Kept in a list so that Frame can step it. The track array is empty and not null,
                // so code that walks the tracks finds nothing to do.
                cutscenes.push_back(Add<Game::Cutscene>(go));
                cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
            }
            if (In(name, kSounding))
                Add<TarvoEngine::AudioSource>(go)->set_clip(Clip((std::string(name) + ".wav").c_str(), 0.2f));
            if (In(name, kAnimated))
            {
                qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
                // Each native clip is added through its managed wrapper under its own name, which
                // is the name the graph and Playing use to ask for it.
                for (::AnimationClip* clip : legacyClips)
                    animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(clip)),
                                       Text(clip->GetName()));
                // The native component behind the wrapper. Frame drives UpdateAnimation on it
                // directly, with an absolute time.
                animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
            }
            if (In(name, kShowable))
            {
                qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
                // The two hidden ones are receiver 2's result and receiver 1's object. With
                // kTableObject39 hidden at the start, its being visible after the drop proves that
                // the graph showed it.
                v->visible = name != std::string(kTableObject39) && name != std::string(kTableObject14);
                v->SetVisible(v->visible);
            }
        }
        // Runs after the loop because the faces must exist. Begin is tested by the first of the
        // two coming unlocked, so it has to start locked.
        for (const char* name : {kTableObject107, kTableObject44})
            On<Game::Face>(name)->Lock();
        // The collider is what the tests read as K1 on or off.
        Add<TarvoEngine::BoxCollider>(Named(kTableObject86));
        // Starts off, so that finding it on after the closing's solve proves the graph switched
        // it.
        Add<TarvoEngine::Light>(Named(kTableObject98))->set_enabled(false);
        for (const char* name : {kTableObject21, kTableObject29, kTableObject76})
        {
            // All three objects carry an item, but the third is not put in the inventory. The
            // first two are held from the start, so a drop on a receiver can use them.
            qv::Ref<Game::InventoryItem> item = Add<Game::InventoryItem>(Named(name));
            // `marked` matters for kTableObject21 alone; the other two have the expected state in
            // either case.
            item->State = Text(marked || name != std::string(kTableObject21) ? kTableItemState : kWrongStateItem);
            if (name != std::string(kTableObject76))
                inventory->Items->Add(item);
        }
        // Comes last because Receiver looks up the item it expects, and that component is added in
        // the loop above.
        Receiver(kTableObject14, kTableObject21);
        Receiver(kTableObject37, kTableObject29);
    }
    // The board's four riddles over the card area's three slots: the three cards in four orders. The
    // hint item whose set the riddles change gets its three sets.
    void Riddles()
    {
        // Needs BuildRoom before it, which makes the area and the board. The tests call it before
        // Place, so the riddles are there when the graph starts.
        qv::Ref<Game::PuzzleItemTarotCardArea> area = On<Game::PuzzleItemTarotCardArea>(kTableObject11);
        for (const char* name : {"Card A", "Card B", "Card C"})
        {
            cards.push_back(Add<Game::PuzzleItemTarotCard>(Make(name)));
            cards.back()->area = area;
        }
        board->slots = area;
        for (const auto& order : kRiddleOrders)
        {
            // The numbers of a row are indexes into `cards`. Row 1 is {1, 2, 0}, so the second
            // riddle wants card B first, card C second and card A third.
            qv::Ref<Game::ChalkboardRiddle> riddle = qv::New<Game::ChalkboardRiddle>();
            riddle->first = cards[size_t(order[0])];
            riddle->second = cards[size_t(order[1])];
            riddle->third = cards[size_t(order[2])];
            board->riddles->Add(riddle);
        }
        qv::Ref<Game::PuzzleItem> sets = On<Game::PuzzleItem>(kTableObject8);
        // The riddle rows choose a hint set by index, so the sets must exist. The test reads index
        // 0 after the first riddle.
        for (int i = 0; i < 3; ++i)
            sets->hintSets->Add(qv::New<Game::PuzzleItemHintSet>());
    }
    // The slots holding riddle `riddle`'s cards (-1: card B alone in slot 1), then a card placed.
    void Lay(int riddle)
    {
        qv::Ref<Game::PuzzleItemTarotCardArea> area = On<Game::PuzzleItemTarotCardArea>(kTableObject11);
        // Writes the occupants directly, with no dragging of cards. Lay(1) gives slots B, C, A.
        // Lay(-1) gives B and two empty slots, which matches none of the riddles. All three slots
        // are written, so nothing stays from the previous call.
        for (int32_t i = 0; i < 3; ++i)
            area->GetSlot(i)->occupant =
                riddle < 0 ? (i == 0 ? cards[1] : nullptr) : cards[size_t(kRiddleOrders[riddle][i])];
        // Raised after the slots are filled, because the graph asks the board about them while it
        // handles this event.
        PlaceCard();
    }
    void Receiver(const char* name, const char* expects)
    {
        qv::Ref<Game::PuzzleItemReceiveInventory> r = Add<Game::PuzzleItemReceiveInventory>(Named(name));
        // State 2 is the active one the receiver tests start from; receiver 1's test reads 0 once
        // the item has been taken.
        r->SetState(2);
        r->items->Add(On<Game::InventoryItem>(expects));
    }
    // Starts the graph on a host that also has a GraphStateSaver. Start is called by hand, and the
    // delayed calls it leaves are run here, so the first Frame of a test does not carry work left
    // from starting.
    void Place()
    {
        qv::Ref<GameObject> host = Make("Table Graph");
        graph = Add<Game::Seance_TableComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        graph->Start();
        GetDelayedCallManager().Update(0x7fffffff);
        // Takes up any save asked for while starting, so a later Saved() speaks for the test's own
        // steps. The log is cleared for the same reason.
        Saved();
        LogLines().clear();
    }
    // One step of the game. Both clocks move first, so everything below sees the new time.
    // Animations, cutscenes, camera and fader go before the graph, which can then react in the
    // same frame to what has just ended, and the delayed calls run last.
    void Frame()
    {
        now += kFrame;
        s_LevelTime += kFrame;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        // Skips the cutscenes that are not playing, so all of them can stay in the list.
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        fader->Update();
        // Usually one of the two is set: `graph` standalone or `nested` under the master. The null
        // tests let Frame serve both forms, and also a room with no graph placed yet.
        if (!graph.IsNull())
            graph->Update();
        if (!nested.IsNull())
            nested->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        // The qualified name is needed: inside the class the plain name finds this member and
        // hides the shared helper. The result is the number of frames, which the tests multiply by
        // kFrame to get seconds. The default limit of 1200 frames is 20 s.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Runs until no input block is held and no cutscene is pending, for instance before the next
    // card is laid. It returns without a word at the limit, so a test that cares checks Blocks()
    // again afterwards.
    void Settle()
    {
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); });
    }
    // Counts just the listeners whose target is this graph's logic, so handlers of other
    // components on the same event do not matter. It reads `graph` and so does not work for the
    // nested form.
    int32_t GraphHandlers(System::Object* source, const char* event)
    {
        return GraphFields::ListenersFrom(source, event, graph->logic.get());
    }
    System::Object* SourceOf(const Subscription& s)
    {
        qv::Ref<GameObject> go = Named(s.object);
        switch (s.source)
        {
        case Source::Solved:
            return go->GetComponent<Game::PuzzleItemSolvedEvent>().get();
        case Source::Receiver:
            return go->GetComponent<Game::InventoryDroppedOnReceiverEvent>().get();
        case Source::Board:
            return go->GetComponent<Game::PuzzleItemChalkboard>().get();
        case Source::Cards:
            return go->GetComponent<Game::TarotCardPlacedEvent>().get();
        }
        // The four cases cover the enum; this gives the function a value on the path after the
        // switch.
        return nullptr;
    }
    // Gives one count per row of kSubscriptions, in that order, instead of a sum. A missing
    // handler and a doubled one cannot cancel out, and a failed comparison shows which row is
    // wrong.
    std::vector<int32_t> SceneHandlers()
    {
        std::vector<int32_t> counts;
        for (const Subscription& s : kSubscriptions)
            counts.push_back(GraphHandlers(SourceOf(s), s.event));
        return counts;
    }
    int32_t NodeListeners() { return GraphFields::NodeListenersOf(graph->logic.get(), kNodeEvents); }
    // Raises the event alone. The puzzle item's own state does not change by this call, unlike
    // calling Solve() on the item, which the tests do when they need get_IsSolved to be true.
    void Solve(const char* name) { Raise(On<Game::PuzzleItemSolvedEvent>(name).get(), "OnSolved", Args()); }
    void PlaceCard() { Raise(On<Game::TarotCardPlacedEvent>(kTableObject19).get(), "OnCardPlaced", Args()); }
    static qv::Ref<System::EventArgs> Args() { return qv::New<System::EventArgs>(); }
    // Goes through the receiver's DropItem instead of raising ItemDropped, so the receiver's own
    // handling of the item is part of what is tested.
    void Drop(const char* receiver, const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    int32_t State(const char* name) { return On<Game::PuzzleItem>(name)->get_State(); }
    bool Locked(const char* name) { return On<Game::Face>(name)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* object, const char* clip)
    {
        return On<TarvoEngine::Animation>(object)->IsPlaying(Text(clip));
    }
    // The number of input blocks held now. A flow that takes a block must give it back, so most
    // tests end by comparing this with 0 or with the count at their start.
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::string Message()
    {
        // With no message yet the result is an empty string, so a comparison fails cleanly instead
        // of reading a null string.
        qv::Ref<System::String> text = hud->get_MessageText();
        return text.IsNull() ? std::string() : text->ToUtf8();
    }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }

    std::vector<::AnimationClip*> legacyClips;
    // Borrowed pointers: the components belong to the scene's objects. TearDown clears the list
    // before the base teardown so that none is left pointing at a destroyed component.
    std::vector<::Animation*> animations;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    // The absolute time given to the animations, kept as a double apart from the float level time;
    // Frame advances both by kFrame.
    double now = 0.0;
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::PuzzleItemChalkboard> board;
    std::vector<qv::Ref<Game::PuzzleItemTarotCard>> cards;
    // Four of the six orders of three cards, one row per riddle. No two rows are equal, so a laid
    // set answers one riddle and no other.
    static constexpr int kRiddleOrders[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}};
    qv::Ref<Game::Seance_TableComponent> graph;
    qv::Ref<Game::SeanceTableNestedComponent> nested;
    qv::Ref<Game::GraphStateSaver> stateSaver;
};

// Calls the lifecycle steps by hand on the logic object, in the engine's order, and counts
// listeners after each step. A count of 1 means bound once: 0 would be a lost handler and 2 a
// doubled one.
TEST_F(SeanceTableGraphTest, TheLifecycleBindsOnceAtStartRebindsWithoutALookUpAndDestroyLeavesNothing)
{
    BuildRoom();
    GetDelayedCallManager().Update(0x7fffffff);
    LogLines().clear();
    qv::Ref<GameObject> host = Make("Table Graph");
    // Made inactive before the component is added, so that no lifecycle step runs by itself and
    // the counts belong to the calls below.
    host->SetActive(false);
    graph = Add<Game::Seance_TableComponent>(host);
    graph->logic->Awake();
    EXPECT_EQ(NodeListeners(), 116);
    graph->logic->OnEnable();
    // OnEnable comes before the first Start, when the scene's objects are still unknown, so all 25
    // counts must be 0 although the 116 node listeners exist.
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(25, 0)) << "nothing looked up yet";
    graph->logic->Start();
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(25, 1));
    EXPECT_EQ(graph->logic->Value_selectedItem(), On<Game::InventoryItem>(kTableObject21));
    EXPECT_EQ(graph->logic->Value_cutsceneController7(), Named(kGameController));
    // A second pass while registered looks nothing up: a renamed board stays bound.
    board->get_gameObject()->set_name(Text("Seance.Table.Renamed"));
    // The board's old name is gone by now. If this pass looked it up again it would find nothing
    // and lose the binding, so a count of 1 shows that the kept reference is used.
    graph->logic->Start();
    EXPECT_EQ(GraphHandlers(board.get(), "Riddle1Solved"), 1);
    // Two rounds, because a handler that was not removed or was added twice would show as a
    // growing count. Each round has to go from 1 to 0 and back to 1 while the board still has its
    // other name.
    for (int round = 0; round < 2; ++round)
    {
        graph->logic->OnDisable();
        EXPECT_EQ(GraphHandlers(board.get(), "Riddle1Solved"), 0);
        graph->logic->OnEnable();
        EXPECT_EQ(GraphHandlers(board.get(), "Riddle1Solved"), 1) << round;
    }
    // SceneHandlers finds every source by name, so the name has to be back before all 25 are
    // counted.
    board->get_gameObject()->set_name(Text(kTableObject70));
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(25, 1));
    graph->logic->OnDisable();
    graph->logic->OnDestroy();
    EXPECT_EQ(NodeListeners(), 0);
    EXPECT_EQ(SceneHandlers(), std::vector<int32_t>(25, 0));
    // A failed look-up or a complaint during unwiring would have left a line here; the log was
    // emptied after the room was built.
    EXPECT_TRUE(LogLines().empty()) << ::testing::PrintToString(LogLines());
}

TEST_F(SeanceTableGraphTest, ACardBeforeTheReleaseShowsItsTextUnsolvesAndSavesWithoutAskingTheBoard)
{
    BuildRoom();
    Place();
    // Solved first, so that the unsolving can be seen; on an unsolved item the check below would
    // pass without the graph doing anything. The bare Saved() then takes up a save this step may
    // have asked for.
    On<Game::PuzzleItem>(kTableObject7)->Solve();
    Saved();
    PlaceCard();
    EXPECT_EQ(Message(), kTableNotReleasedKey);
    EXPECT_FALSE(On<Game::PuzzleItem>(kTableObject7)->get_IsSolved()) << "TR122 unsolved";
    EXPECT_TRUE(Saved());
    // The cached answer is still false, so the graph took the branch for a card before the release
    // without going on to the board.
    EXPECT_FALSE(graph->logic->Value_stepAccepted_cache()) << "the board was not asked";
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(SeanceTableGraphTest, BeginAndSetPictureFlagTwiceEachDoTheirOneThing)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
    {
        graph->logic->Begin();
        EXPECT_FALSE(Locked(kTableObject107));
        // Locked again so that the second round proves Begin unlocks each time and not just on its
        // first call. SetPictureFlag, in contrast, leaves the same value after both rounds.
        On<Game::Face>(kTableObject107)->Lock();
        graph->logic->SetPictureFlag();
        EXPECT_TRUE(graph->get_CardsReleased());
    }
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
}

// Released, a set the board refuses plays its answer (the sound, clip A then clip B on the one object),
// then TR122 is unsolved and a save asked; the board stays at riddle 1.
TEST_F(SeanceTableGraphTest, ARefusedSetPlaysItsAnswerThenUnsolvesAndSaves)
{
    BuildRoom();
    Riddles();
    Place();
    // Opens the branch that asks the board. Without it the card would end in the text for a card
    // before the release, as in the test above.
    graph->logic->SetPictureFlag();
    On<Game::PuzzleItem>(kTableObject7)->Solve();
    Saved();
    Lay(-1);
    EXPECT_TRUE(On<TarvoEngine::AudioSource>(kTableObject20)->get_isPlaying());
    EXPECT_TRUE(Playing(kTableObject20, kTableClipA));
    // Clip A lasts 0.25 s, 15 frames, so 120 frames is a generous limit. The next line checks that
    // A has stopped, since both clips play on one object.
    FramesUntil([&] { return Playing(kTableObject20, kTableClipB); }, 120);
    EXPECT_FALSE(Playing(kTableObject20, kTableClipA));
    EXPECT_TRUE(On<Game::PuzzleItem>(kTableObject7)->get_IsSolved()) << "not before clip B ends";
    FramesUntil([&] { return !On<Game::PuzzleItem>(kTableObject7)->get_IsSolved(); }, 120);
    EXPECT_TRUE(Saved());
    // The index counts from 0, so this is still the first riddle.
    EXPECT_EQ(board->get_RiddleIndex(), 0);
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
}

// The four riddles answered in order: riddle 1's row (focus, 0.5 s, clip A, 0.8 s, T20 shows TR127, K1
// off on TR86 and cutscene T36; after it K1 on, hint set 0 and the pieces reset, clip B, TR123 unsolved,
// C2), then C3 and C4; riddle 4 moves the clip group to 2 at once, its row ends in T122: K1 off and
// cutscene T28 at once, the seven faces locked after it, C5, input held the 10.35 s.
TEST_F(SeanceTableGraphTest, TheFourRiddlesRunTheirRowsToTheirCheckpoints)
{
    BuildRoom();
    Riddles();
    Place();
    graph->logic->SetPictureFlag();
    On<Game::PuzzleItem>(kTableObject7)->Solve();
    // Hidden by hand because BuildRoom leaves it visible. Otherwise the wait for it to be shown
    // would end at once and prove nothing.
    On<Game::VisibilityController>(kTableObject67)->SetVisible(false);
    Lay(0);
    // The board moves on as soon as it accepts the set, while the row for the solved riddle has
    // yet to run.
    EXPECT_EQ(board->get_RiddleIndex(), 1);
    EXPECT_GE(Blocks(), 1) << "the focus holds input";
    EXPECT_EQ(controller->get_CurrentFace(), On<Game::Face>(kTableObject56));
    // The camera's move, then 0.5 s.
    const int toClip = FramesUntil([&] { return Playing(kTableObject20, kTableClipA); }, 240);
    // The pause is counted after the camera's move, so the total must be above 0.5 s, more than 30
    // frames. The upper bound catches a row that waits far too long.
    EXPECT_GT(toClip * kFrame, 0.5f);
    EXPECT_LT(toClip * kFrame, 2.0f);
    // Clip A has started but the 0.8 s after it have not passed, so the object must still be
    // hidden here.
    EXPECT_FALSE(Visible(kTableObject67));
    FramesUntil([&] { return Visible(kTableObject67); }, 200);
    EXPECT_FALSE(On<TarvoEngine::BoxCollider>(kTableObject86)->get_enabled()) << "K1 off on TR86";
    EXPECT_TRUE(controller->get_IsCutscenePending()) << "cutscene T36";
    FramesUntil([&] { return !Checkpoints().empty(); }, 600);
    EXPECT_TRUE(On<TarvoEngine::BoxCollider>(kTableObject86)->get_enabled()) << "K1 on on TR87";
    EXPECT_EQ(On<Game::PuzzleItem>(kTableObject8)->get_HintSetIndex(), 0);
    EXPECT_TRUE(On<Game::PuzzleItem>(kTableObject8)->get_HintAvailable());
    EXPECT_FALSE(On<Game::PuzzleItem>(kTableObject7)->get_IsSolved()) << "TR123";
    EXPECT_EQ(On<Game::RandomClipPlayer>(kTableObject162)->get_ClipGroup(), 1);
    EXPECT_EQ(Checkpoints(), Ids({kTableCheckpoint2}));
    // The row can go on holding input after its checkpoint. Letting it end keeps the next card
    // from arriving in the middle of it.
    Settle();
    for (int riddle = 1; riddle < 3; ++riddle)
    {
        Lay(riddle);
        // The first riddle gave one checkpoint, so Lay(1) is done at two of them and Lay(2) at
        // three.
        FramesUntil([&] { return int(Checkpoints().size()) == riddle + 1; }, 900);
        Settle();
    }
    EXPECT_EQ(Checkpoints(), Ids({kTableCheckpoint2, kTableCheckpoint3, kTableCheckpoint4}));
    EXPECT_EQ(State(kTableObject86), 0) << "T17 on TR115";
    Lay(3);
    // Checked without a frame in between, so the change has to come with the card and not at the
    // end of the row.
    EXPECT_EQ(On<Game::RandomClipPlayer>(kTableObject162)->get_ClipGroup(), 2) << "at the focus's start";
    FramesUntil([&] { return !On<TarvoEngine::BoxCollider>(kTableObject86)->get_enabled(); }, 400);
    EXPECT_TRUE(controller->get_IsCutscenePending()) << "cutscene T28 with K1 off";
    const char* const locked[] = {kTableObject114, kTableObject112, kTableObject111, kTableObject109,
                                  kTableObject110, kTableObject134, kTableObject65};
    // The fourth entry in the slot is C5: C2, C3 and C4 were there already. The faces are read
    // afterwards because they are locked when the cutscene ends.
    FramesUntil([&] { return Checkpoints().size() == 4; }, 600);
    for (const char* face : locked)
        EXPECT_TRUE(Locked(face)) << face;
    EXPECT_EQ(State(kTableObject18), 2) << "T19";
    EXPECT_FALSE(Visible(kTableObject99)) << "T135";
    EXPECT_EQ(Checkpoints().back(), Ids({kTableCheckpoint5}).front());
    EXPECT_GE(Blocks(), 1) << "T122's 10.35 s";
    // 10.35 s are 621 frames, inside Settle's limit of 1200. The check after it shows that the
    // block was given back.
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

// Receiver 1 wants its item in state S1: another state shows T58's text and keeps the item; in S1 the
// item goes, TR132 is shown and active, the receiver locked and a save asked.
class SeanceTableReceiver1Test : public SeanceTableGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SeanceTableReceiver1Test, Receiver1WantsItsItemInStateS1)
{
    const bool marked = GetParam();
    BuildRoom(marked);
    Place();
    Drop(kTableObject14, kTableObject21);
    if (!marked)
    {
        EXPECT_EQ(Message(), kTableWrongStateKey);
        EXPECT_TRUE(Holds(kTableObject21));
        // The result object must not have become active, which together with the item still being
        // held shows that the drop changed nothing.
        EXPECT_NE(State(kTableObject62), 2);
        EXPECT_FALSE(Saved());
        return;
    }
    EXPECT_FALSE(Holds(kTableObject21));
    EXPECT_TRUE(Visible(kTableObject62));
    EXPECT_EQ(State(kTableObject62), 2) << "TR132";
    // The receiver is out of use after taking its item, so a second drop does not start from the
    // same state.
    EXPECT_EQ(On<Game::PuzzleItemReceiveInventory>(kTableObject14)->get_State(), 0) << "TR14";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(State, SeanceTableReceiver1Test, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "S1" : "Other"; });

TEST_F(SeanceTableGraphTest, Receiver2TakesItsItemInAnyStateAndFocusesItsFaceThenSaves)
{
    BuildRoom(false);
    Place();
    Drop(kTableObject37, kTableObject29);
    EXPECT_FALSE(Holds(kTableObject29));
    EXPECT_TRUE(Visible(kTableObject39));
    EXPECT_EQ(State(kTableObject39), 2);
    // Checked right after the drop, before any frame. The save belongs to the end of the focus, so
    // asking for it earlier would be out of order.
    EXPECT_FALSE(Saved()) << "after the focus";
    // The face becomes current before the camera has arrived, so Settle is still needed to let the
    // focus finish and the save be asked.
    FramesUntil([&] { return controller->get_CurrentFace() == On<Game::Face>(kTableObject54); }, 300);
    Settle();
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

// TR62 solved: TR62 hidden, then by TR159's lock the sound alone (locked) or TR121 given first; 0.5 s;
// the six clips in one frame; only T8's end goes on, to C8.
class SeanceTableCascadeTest : public SeanceTableGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SeanceTableCascadeTest, TR62SolvedStartsTheSixClipsInOneFrameAndOnlyTheLastGoesOnToC8)
{
    const bool locked = GetParam();
    BuildRoom();
    Place();
    // BuildRoom puts this item in the inventory. It has to be gone first, or the free branch could
    // not be seen to give it and the locked branch would seem to.
    inventory->Items->Remove(On<Game::InventoryItem>(kTableObject21));
    // State 0 takes the locked branch and 2 the free one. The graph reads it when the solve is
    // raised, so it is set before that.
    On<Game::PuzzleItem>(kTableObject13)->SetState(locked ? 0 : 2);
    Solve(kTableObject62);
    EXPECT_FALSE(Visible(kTableObject62));
    EXPECT_EQ(Holds(kTableObject21), !locked) << "TR121 given only when not locked";
    EXPECT_TRUE(On<TarvoEngine::AudioSource>(kTableObject16)->get_isPlaying());
    const int toCascade = FramesUntil([&] { return Playing(kTableObject17, kTableClip9); }, 120);
    // 0.5 s are 30 frames. The tolerance of one and a half frames accepts 29, 30 or 31, as the
    // delay may start or end on either side of a frame step.
    EXPECT_NEAR(toCascade * kFrame, 0.5f, 1.5f * kFrame);
    // No frame passes between finding the first clip and these checks, so a clip started even one
    // frame later would fail.
    for (const auto& [object, clip] : kCascade)
        EXPECT_TRUE(Playing(object, clip)) << object;
    // This clip belongs to the step after the cascade. It must not run yet, since it waits for one
    // of the six to end.
    EXPECT_FALSE(Playing(kTableObject16, kTableClip27));
    FramesUntil([&] { return Playing(kTableObject16, kTableClip27); }, 120);
    FramesUntil([&] { return !Checkpoints().empty(); }, 120);
    EXPECT_EQ(Checkpoints(), Ids({kTableCheckpoint8}));
    EXPECT_EQ(State(kTableObject16), 2) << "T10 on TR116";
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lock, SeanceTableCascadeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Locked" : "Free"; });

// TR52 solved: K2 on, the sound and the closing cutscene; black 4.5 s after; C13, then the level's end,
// after the cutscene. Solved again inside the delay: the delay starts over without a second block.
// Without its end face's camera target the cutscene is refused and calls back at once: C13 and the
// level's end all the same.
struct ClosingCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and hold just
    // letters, digits or underscores.
    const char* name;
    // Raises the solve a second time one second after the first, well inside the 4.5 s delay.
    bool twice;
    bool endFaceWithoutView;
};
class SeanceTableClosingTest : public SeanceTableGraphTest, public ::testing::WithParamInterface<ClosingCase>
{
};

TEST_P(SeanceTableClosingTest, TheLastSolveFadesToBlackBehindTheClosingAndEndsTheLevelOnce)
{
    const ClosingCase c = GetParam();
    BuildRoom(true, c.endFaceWithoutView);
    Place();
    // The closing is compared with the count at its start, so the test holds whatever blocks were
    // there before.
    const int32_t start = Blocks();
    Solve(kTableObject52);
    EXPECT_TRUE(On<TarvoEngine::Light>(kTableObject98)->get_enabled()) << "K2 on";
    EXPECT_TRUE(On<TarvoEngine::AudioSource>(kTableObject50)->get_isPlaying());
    EXPECT_GE(Blocks(), start + 1);
    if (c.twice)
    {
        for (int i = 0; i < 60; ++i)
            Frame();
        // Taken just before the second solve, so the next check sees that call's effect alone. A
        // second block here would never be given back, since the restarted delay ends once.
        const int32_t held = Blocks();
        Solve(kTableObject52);
        EXPECT_EQ(Blocks(), held) << "the delay restarted keeps its one block";
    }
    // Accepts a fade that is running or one that is already complete, so the frame is caught even
    // if the fade is over by the time the condition is read.
    const int toBlack = FramesUntil([&] { return fader->IsFadingToColour() || fader->get_State() == 1; }, 600);
    // With two solves toBlack counts from the second one. Adding the 60 frames before it gives the
    // time from the first: 1 s plus the full 4.5 s delay is 5.5 s. If the delay had not restarted,
    // the sum would stay near 4.5 s.
    EXPECT_NEAR((toBlack + (c.twice ? 60 : 0)) * kFrame, c.twice ? 5.5f : 4.5f, 2.0f * kFrame);
    FramesUntil([&] { return controller->get_LevelEndedCount() > 0; }, 600);
    // Exactly one, also after two solves: the wait above would be satisfied by more.
    EXPECT_EQ(controller->get_LevelEndedCount(), 1);
    EXPECT_EQ(Checkpoints(), Ids({kTableCheckpoint13}));
    Settle();
    EXPECT_EQ(Blocks(), start);
    EXPECT_FALSE(controller->get_IsCutscenePending());
}

INSTANTIATE_TEST_SUITE_P(Closing, SeanceTableClosingTest,
                         ::testing::Values(ClosingCase{"Once", false, false}, ClosingCase{"Twice", true, false},
                                           ClosingCase{"EndFaceWithoutView", false, true}),
                         [](const ::testing::TestParamInfo<ClosingCase>& info)
                         { return std::string(info.param.name); });

TEST_F(SeanceTableGraphTest, TheReleaseComesBackFromTheHostsSaverAlone)
{
    BuildRoom();
    Place();
    graph->logic->SetPictureFlag();
    qv::Ref<Game::SavedState> saved = stateSaver->CaptureState();
    qv::Ref<Game::GraphStateSaverState> record = qv::AsObject<Game::GraphStateSaverState>(saved.get());
    ASSERT_FALSE(record.IsNull());
    // One bool and nothing else: the release flag is the graph's whole saved state, so a field
    // added to the record by accident fails here.
    ASSERT_EQ(record->boolFields->get_Count(), 1);
    EXPECT_EQ(record->boolFields->get_Item(0)->name->ToUtf8(), "CardsReleased");
    EXPECT_EQ(record->stringFields->get_Count(), 0);
    EXPECT_EQ(record->intFields->get_Count(), 0);
    // A second host whose graph is never started. Its flag begins false, so finding it true after
    // LoadState can come from the saved record alone.
    qv::Ref<GameObject> other = Make("Table Graph Again");
    qv::Ref<Game::Seance_TableComponent> again = Add<Game::Seance_TableComponent>(other);
    EXPECT_FALSE(again->get_CardsReleased());
    Add<Game::GraphStateSaver>(other)->LoadState(saved, 1);
    EXPECT_TRUE(again->get_CardsReleased());
}
// The table standalone on its own component and nested under a test master (the kit's fan-out, as the
// Seance's master holds it): the same scene events give the same slot file, the release under the
// sub-graph's field name instead of the graph's root.
class SeanceTableNestedTest : public SeanceTableGraphTest
{
  protected:
    // A card before the release, the item on receiver 1, TR62's cascade to C8 and the closing to C13
    // and the level's end; the slot file decompressed, after its header.
    std::string Play(bool inMaster)
    {
        BuildRoom();
        // Both forms use a host of the same name, so a difference in the slot file cannot come
        // from the host's name.
        qv::Ref<GameObject> host = Make("Table Graph");
        // Just one of the two members is set, and Frame updates that one. The other stays null
        // from TearDown, so helpers that read `graph` must not be called in the nested form.
        if (inMaster)
            nested = Add<Game::SeanceTableNestedComponent>(host);
        else
            graph = Add<Game::Seance_TableComponent>(host);
        stateSaver = Add<Game::GraphStateSaver>(host);
        if (inMaster)
            nested->Start();
        else
            graph->Start();
        GetDelayedCallManager().Update(0x7fffffff);
        // The level's saver collects the saveable components, the host's saver among them.
        saver->CollectSaveables();
        Saved();
        // Holds the answers after the card and after the drop. Both must be true, so each of the
        // two steps asked for its own save.
        std::vector<bool> saved;
        PlaceCard();
        saved.push_back(Saved());
        Drop(kTableObject14, kTableObject21);
        saved.push_back(Saved());
        Solve(kTableObject62);
        FramesUntil([&] { return !Checkpoints().empty(); }, 300);
        // Lets the cascade give its blocks back before the closing starts, so the two flows do not
        // overlap and both runs write in the same order.
        Settle();
        Solve(kTableObject52);
        FramesUntil([&] { return controller->get_LevelEndedCount() > 0; }, 900);
        Settle();
        EXPECT_EQ(saved, std::vector<bool>(2, true)) << (inMaster ? "nested" : "standalone");
        EXPECT_EQ(Checkpoints(), Ids({kTableCheckpoint8, kTableCheckpoint13}));
        EXPECT_EQ(controller->get_LevelEndedCount(), 1);
        EXPECT_EQ(Blocks(), 0);
        std::ifstream file(Game::SaveManager::GetLocalSlotPath(0), std::ios::binary);
        // Reads the whole file as bytes. If it cannot be opened the vector is empty, and the
        // checks on decompressing and on the text then report it.
        const std::vector<uint8_t> packed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::vector<uint8_t> content;
        std::string error;
        EXPECT_TRUE(Game::LzfCodec::Decompress(packed.data(), packed.size(), content, error)) << error;
        // A content no longer than the header gives an empty string. Two empty results would
        // compare equal, but the caller first looks for the graph's path in the text, which fails
        // on an empty one.
        return content.size() > Game::SaveFileHeader::kSize
                   ? std::string(content.begin() + Game::SaveFileHeader::kSize, content.end())
                   : std::string();
    }
};

TEST_F(SeanceTableNestedTest, TheSameEventsGiveTheSameSlotFileStandaloneAndNestedUnderAMaster)
{
    const std::string standalone = Play(false);
    // Ends the first scene and opens a fresh one inside the same test. The framework's own SetUp
    // and TearDown stand around this pair, so the calls stay balanced.
    TearDown();
    SetUp();
    std::string inMaster = Play(true);
    const std::string root = "<path>(graph)</path>", field = "<path>table</path>";
    EXPECT_NE(standalone.find(root), std::string::npos) << standalone;
    size_t at = 0;
    int moved = 0;
    // Rewrites the sub-graph's path to the root's, so the two files can be compared whole. The
    // search goes on from the same position, which cannot loop because the inserted text does not
    // contain the searched one.
    while ((at = inMaster.find(field, at)) != std::string::npos)
        inMaster.replace(at, field.size(), root), ++moved;
    // One replacement means one saved field has moved. The comparison alone would not tell how
    // many paths were rewritten to make the files equal.
    EXPECT_EQ(moved, 1) << "CardsReleased";
    EXPECT_EQ(inMaster, standalone);
}
} // namespace GameTest::SeanceTableGraph
