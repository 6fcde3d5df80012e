// The Seance desk (variants "seance-desk", "seance-desk-broken") on the room frame (SeanceRoom.h):
// every name the Seance_Desk graph looks up (Game/Graphs/Seance/SeanceData.def) on exactly one object
// with its role's components, in rows before the main camera: the five receivers (the first, third and
// fifth wait for "Begin", the second hidden until the graph shows it, the fourth active), the eight
// switches (inactive until the switches' animation), the four held items, each a pickup on the desk
// (the solved item 14 and 8 to take, the 4th locked until the second receiver's mechanism, the pickup
// until the fourth cutscene), the solved, hint and state items (those no chain activates active), the
// three locked pieces with their colliders, the clips on their targets, the sound sources, the five
// cutscenes with the controller's object and one camera, the HUD's message box, and the graph's 19
// faces (nine locked until "Begin"), which all look from the main camera's place and own every object:
// the two watched faces in the last row, reached by a spread, the others out of sight. The riddle board
// is a typewriter (the mechanisms-c room's, MechanismsCTypewriterPart.h) at the right, its wheel on
// 'H', its words "H" to "HHHH". The host carries the graph with its saver and the replay's input
// driver; in the sub-room an object of its own the check that spoils the carried item's state and
// restores it (Game/Graphs/Check/SeanceDeskItemStates.graph), so its replay shows the wrong-state
// answer, which the whole level never meets. The broken variant renames switch 6 and makes the
// board a plain item, its typewriter on an object of its own the graph does not name.
// The replay (seance-desk.touches, .moments, and the -continue run from after the combination, which
// types the board's words from the first again) plays every entry group to "End" (DeskTable).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/SeanceDeskItemStates.graph.h"
#include "Game/Graphs/Seance/Seance_Desk.graph.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriter.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriterButton.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Typewriter/CarriageFeed.h"
#include "Game/UI/Typewriter/PlatenRotator.h"
#include "Game/UI/Typewriter/PrintedTextDisplay.h"
#include "Game/UI/Typewriter/SwingArm.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "tools/datagen/content/MechanismsCTypewriterPart.h"
#include "tools/datagen/content/SeanceRoom.h"

#include <map>
#include <string>
#include <vector>

namespace SeanceDeskPart
{
using namespace SeanceRoom;
namespace
{
#define SEANCE_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Seance/SeanceData.def"
#undef SEANCE_DATA

enum Fault
{
    kPlain,
    kBroken, // switch 6 renamed, the board without its typewriter
};
constexpr const char* kRenamedSwitch = "Seance.Desk.Switch6 Renamed";
constexpr const char* kStartFaceName = "Seance.Desk.Face";
// The object of the check that spoils and restores the carried item's state.
constexpr const char* kItemStatesName = "Seance.Desk.ItemStates";
// The HUD's message box, which the graph's texts show.
constexpr const char* kMessageRoot = "Seance.Desk.MessageBox";
constexpr const char* kMessageGrey = "Seance.Desk.MessageGrey";

constexpr Vector3f kItemSize{0.55f, 0.55f, 0.4f};
constexpr float kClipSeconds = 0.5f;
constexpr float kItemRgb[3] = {0.55f, 0.5f, 0.6f};
constexpr float kReceiverRgb[3] = {0.3f, 0.6f, 0.3f};
constexpr float kSwitchRgb[3] = {0.7f, 0.6f, 0.2f};
constexpr float kBoardRgb[3] = {0.2f, 0.2f, 0.3f};

// The corner's scripts, after the frame's and its graph, in the order of the corner's list.
enum Own : size_t
{
    kReceiver = kCornerScripts,
    kButton,
    kSwitch,
    kBoard,
    kCutscene,
    kSolvedEvent,
    kDropEvent,
    kLockedEvent,
    // The riddle board's typewriter parts.
    kRelay,
    kWheel,
    kHammerKey,
    kTypewriterKey,
    kSwingArm,
    kCarriage,
    kPlaten,
    kPaper,
    kMessageBox,
    kItemStates,
    kOwnCount
};
// The riddle board: a typewriter at the right of the rows (its boxes "<board>.Wheel", ".HammerKey", ...),
// its wheel on 'H'. Its four words are typed with the hammer key alone: the replay types the second
// first (out of order), then all four in order; none has an answer to type.
constexpr Vector3f kBoardOrigin{8.9f, -1.0f, 0.0f};
constexpr float kBoardScale = 0.6f;
const char* const kBoardWords[] = {"H", "HH", "HHH", "HHHH"};
// The typewriter's object: the board's (the broken room's board is a plain item, its typewriter on an
// object of its own beside it, which the graph does not name).
const char* BoardMachine(int fault)
{
    return fault == kBroken ? "Seance.Desk.RiddleBoard.Machine" : kDeskRiddleBoard;
}

// The rows before the camera: the receivers and the held items high, the switches low enough for a
// finger's travel up; the HUD strip keeps the bottom. Each name once, in its row from the left.
const std::vector<std::vector<const char*>> kRows = {
    {kDeskReceiver1, kDeskReceiver2, kDeskReceiver3, kDeskReceiver4, kDeskReceiver5, kDeskSolvedItem8, kDeskSolvedItem4,
     kDeskSolvedItem5, kDeskPickup, kDeskSolvedItem14},
    {kDeskPart27, kDeskPart28, kDeskPart29, kDeskPart30, kDeskPart31, kDeskPart32, kDeskPart34, kDeskPart42,
     kDeskPart12, kDeskPart25, kDeskPart26},
    {kDeskSolvedItem1, kDeskSolvedItem2, kDeskSolvedItem3, kDeskSolvedItem6, kDeskSolvedItem7, kDeskSolvedItem9,
     kDeskSolvedItem10, kDeskSolvedItem11, kDeskSolvedItem12, kDeskSolvedItem13, kDeskSolvedItem15},
    {kDeskSolvedItem16, kDeskSolvedItem17, kDeskSolvedItem18, kDeskPart1, kDeskPart2, kDeskPart5, kDeskPart6,
     kDeskPart7, kDeskPart8, kDeskPart9, kDeskPart13},
    {kDeskSwitch1, kDeskSwitch2, kDeskSwitch3, kDeskSwitch4, kDeskSwitch5, kDeskSwitch6, kDeskSwitch7, kDeskSwitch8,
     kDeskLockedItem1, kDeskLockedItem2, kDeskLockedItem3},
    {kDeskPart37, kDeskPart38},
};
// The watched faces stand in the last row's free places, a spread on each reaching it.
constexpr size_t kWatchedRow = 5, kWatchedColumn = 3;
const char* const kWatchedFaces[] = {kDeskWatchedFace1, kDeskWatchedFace2};
constexpr float kRowTop = 4.2f, kRowApart = 1.15f, kColumnApart = 1.4f;

// The graph's faces, in a row out of the camera's sight below the others; locked until "Begin" unlocks them.
const char* const kFaces[] = {kDeskPart3,  kDeskPart4,  kDeskPart10,       kDeskPart11,      kDeskPart14,
                              kDeskPart17, kDeskPart18, kDeskPart20,       kDeskPart21,      kDeskPart23,
                              kDeskPart24, kDeskPart33, kDeskPart35,       kDeskPart36,      kDeskPart39,
                              kDeskPart40, kDeskPart41, kDeskWatchedFace1, kDeskWatchedFace2};
const char* const kBeginFaces[] = {kDeskWatchedFace1, kDeskPart3,  kDeskPart40, kDeskPart14, kDeskPart18,
                                   kDeskPart20,       kDeskPart11, kDeskPart17, kDeskPart33};
const char* const kHintFaces[] = {kDeskPart20, kDeskWatchedFace1, kDeskWatchedFace2};
const char* const kCutscenes[] = {kDeskPart15, kDeskPart16, kDeskPart19, kDeskPart22, kDeskPart43};
const char* const kReceivers[] = {kDeskReceiver1, kDeskReceiver2, kDeskReceiver3, kDeskReceiver4, kDeskReceiver5};
const char* const kSwitches[] = {kDeskSwitch1, kDeskSwitch2, kDeskSwitch3, kDeskSwitch4,
                                 kDeskSwitch5, kDeskSwitch6, kDeskSwitch7, kDeskSwitch8};
const char* const kLockedItems[] = {kDeskLockedItem1, kDeskLockedItem2, kDeskLockedItem3};
// The objects whose solving the graph follows (each gets its event component here).
const char* const kSolvedSources[] = {kDeskSolvedItem1,  kDeskSolvedItem2,  kDeskSolvedItem3,  kDeskPickup,
                                      kDeskSolvedItem4,  kDeskSolvedItem5,  kDeskSolvedItem6,  kDeskSolvedItem7,
                                      kDeskSolvedItem8,  kDeskSolvedItem9,  kDeskSolvedItem10, kDeskSolvedItem11,
                                      kDeskSolvedItem12, kDeskSolvedItem13, kDeskSolvedItem14, kDeskSolvedItem15,
                                      kDeskSolvedItem16, kDeskSolvedItem17, kDeskSolvedItem18};
// The plain puzzle items (state, hint and solved items): buttons, inactive unless the table says.
const char* const kButtons[] = {
    kDeskSolvedItem1,  kDeskSolvedItem2,  kDeskSolvedItem3,  kDeskSolvedItem5,  kDeskSolvedItem6,  kDeskSolvedItem7,
    kDeskSolvedItem9,  kDeskSolvedItem10, kDeskSolvedItem11, kDeskSolvedItem12, kDeskSolvedItem13, kDeskSolvedItem15,
    kDeskSolvedItem16, kDeskSolvedItem17, kDeskSolvedItem18, kDeskPart1,        kDeskPart2,        kDeskPart5,
    kDeskPart6,        kDeskPart7,        kDeskPart8,        kDeskPart9,        kDeskPart13,       kDeskPart27,
    kDeskPart28,       kDeskPart29,       kDeskPart30,       kDeskPart31,       kDeskPart32,       kDeskPart34,
    kDeskPart42,       kDeskLockedItem1,  kDeskLockedItem2,  kDeskLockedItem3};
// The items no chain activates start active; the graph activates every other.
const char* const kActiveButtons[] = {kDeskSolvedItem5, kDeskSolvedItem6,  kDeskSolvedItem7,
                                      kDeskSolvedItem9, kDeskSolvedItem12, kDeskSolvedItem13};
// Hint sets the graph selects: the riddle steps' three on part 28, the hint-set gate's second on 16.
const std::pair<const char*, int> kHintSets[] = {{kDeskPart28, 3}, {kDeskSolvedItem16, 2}};
struct ClipOn
{
    const char* object;
    const char* clip;
};
const ClipOn kClips[] = {
    {kDeskPart25, kDeskClip1},      {kDeskPart26, kDeskClip2},       {kDeskSolvedItem11, kDeskClip3},
    {kDeskPart38, kDeskClip4},      {kDeskSolvedItem18, kDeskClip5}, {kDeskPart12, kDeskClip6},
    {kDeskSolvedItem3, kDeskClip7}, {kDeskPart37, kDeskClip8},       {kDeskPart37, kDeskClip9}};
const char* const kSounding[] = {kDeskPart13,       kDeskPart2,        kDeskPickup,       kDeskReceiver1,
                                 kDeskReceiver5,    kDeskSolvedItem10, kDeskSolvedItem11, kDeskSolvedItem15,
                                 kDeskSolvedItem16, kDeskSolvedItem17, kDeskSolvedItem18, kDeskSolvedItem2,
                                 kDeskSolvedItem3,  kDeskSolvedItem7};
// The held items, each a pickup on the desk: the three the receivers take (the solved item 14 taken first,
// the 4th locked until the second receiver's mechanism), then the pickup the graph activates.
struct HeldRow
{
    const char* name;
    float rgb[3];
    const char* displayKey;
    int state;
    bool received;
};
const HeldRow kHeld[] = {{kDeskSolvedItem14, {0.9f, 0.3f, 0.3f}, "ITEM_SEANCE_DESK_PEN", 2, true},
                         {kDeskSolvedItem8, {0.3f, 0.3f, 0.9f}, "ITEM_SEANCE_DESK_SEAL", 2, true},
                         {kDeskSolvedItem4, {0.3f, 0.9f, 0.9f}, "ITEM_SEANCE_DESK_KEY", 0, true},
                         {kDeskPickup, {0.9f, 0.9f, 0.3f}, "ITEM_SEANCE_DESK_PLANCHETTE", 1, false}};

std::map<std::string, Vector3f> Layout()
{
    std::map<std::string, Vector3f> at;
    for (size_t r = 0; r < kRows.size(); ++r)
        for (size_t c = 0; c < kRows[r].size(); ++c)
            at[kRows[r][c]] = Vector3f((float(c) - 5.0f) * kColumnApart, kRowTop - float(r) * kRowApart, 0.0f);
    return at;
}

bool DeskShapes(SmokeRoom::Content& out, int fault)
{
    // The board: the typewriter's boxes (in the broken room a plain box without its typewriter).
    if (!MechanismsCTypewriterPart::AddShapes(out, BoardMachine(fault), kBoardOrigin, kBoardScale) ||
        (fault == kBroken &&
         Box(out, kDeskRiddleBoard, kBoardOrigin + Vector3f(0.0f, 2.2f, 0.0f), kItemSize, kBoardRgb, true) == nullptr))
        return false;
    const std::map<std::string, Vector3f> layout = Layout();
    for (const auto& [name, at] : layout)
    {
        const bool receiver = name.find("Receiver") != std::string::npos;
        const bool sw = name.find("Switch") != std::string::npos;
        const float(&rgb)[3] = receiver ? kReceiverRgb : sw ? kSwitchRgb : kItemRgb;
        // The clips' targets and the sounds' sources take no touch; every item does.
        const bool touched = name.find("Part") == std::string::npos || name == kDeskPart8;
        if (Box(out, name.c_str(), at, kItemSize, rgb, touched) == nullptr)
            return false;
    }
    for (const ClipOn& c : kClips)
        if (!LiftClip(out, c.clip, layout.at(c.object), kClipSeconds))
            return false;
    for (size_t i = 0; i < std::size(kHeld); ++i)
        if (!HeldModel(out, kHeld[i].name, int(i), kHeld[i].rgb))
            return false;
    return MessageBoxGrey(out, kMessageGrey);
}

template <class T> qv::Ref<T> Wrap(::Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

// The object's script of class T, or null.
template <class T> T* ScriptOn(GameObject& go)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<GameBehaviour*>(&go.GetComponentAtIndex(i)))
            if (qv::Ref<T> script = qv::As<T>(qv::Ref<System::Object>(behaviour->GetInstance())); !script.IsNull())
                return script.get();
    return nullptr;
}

Game::PuzzleItem* Hinted(Game::PuzzleItem* item, const char* name, int sets = 0)
{
    if (item == nullptr)
        return nullptr;
    item->hints->Add(System::String::FromUtf8((std::string("HINT_") + name).c_str()));
    for (int i = 0; i < sets; ++i)
        item->hintSets->Add(qv::New<Game::PuzzleItemHintSet>());
    item->hintAvailable = false;
    return item;
}

// The typewriter on its boxes, its scripts the frame's and the corner's.
bool BuildBoard(Room& room, int fault)
{
    const std::pair<const qv::TypeInfo*, size_t> scripts[] = {
        {&Game::TouchReceiver::s_Type, kTouchReceiver},
        {&Game::LabelWidget::s_Type, kLabel},
        {&Game::MessageRelay::s_Type, kRelay},
        {&Game::PuzzleItemRotateBetweenPointsWithSegments::s_Type, kWheel},
        {&Game::PuzzleItemTypewriterHammerButton::s_Type, kHammerKey},
        {&Game::PuzzleItemTypewriterButton::s_Type, kTypewriterKey},
        {&Game::SwingArm::s_Type, kSwingArm},
        {&Game::CarriageFeed::s_Type, kCarriage},
        {&Game::PlatenRotator::s_Type, kPlaten},
        {&Game::PrintedTextDisplay::s_Type, kPaper},
        {&Game::PuzzleItemTypewriter::s_Type, kBoard},
    };
    MechanismsCTypewriterPart::Rig rig;
    rig.add = [&](GameObject& go, const qv::TypeInfo& type) -> ScriptingObjectPtr
    {
        for (const auto& [t, script] : scripts)
            if (t == &type)
                return room.Add(go, script);
        room.Fail(std::string("the board has no script ") + type.name);
        return nullptr;
    };
    rig.ok = [&] { return room.Ok(); };
    rig.make = [&](const std::string& name, Vector3f at) -> GameObject& { return room.Plain(name.c_str(), at); };
    std::string error;
    Game::PuzzleItemTypewriter* board = MechanismsCTypewriterPart::BuildTypewriter(
        rig, room.Shapes(), BoardMachine(fault), kBoardOrigin, kBoardScale, true, error);
    if (board == nullptr)
        return room.Ok() ? room.Fail("the riddle board: " + error) : false;
    board->SetState(1);
    Hinted(board, kDeskRiddleBoard);
    for (size_t i = 0; i < std::size(kBoardWords); ++i)
    {
        qv::Ref<Game::PuzzleItemTypewriter::Word> word = qv::New<Game::PuzzleItemTypewriter::Word>();
        word->wordKey = System::String::FromUtf8(kBoardWords[i]);
        word->number = int32_t(i) + 1;
        board->words->Add(word);
    }
    return room.Ok();
}

bool DeskBuild(Room& room, int fault)
{
    const std::map<std::string, Vector3f> layout = Layout();
    const Vector3f seenFrom(0.0f, 0.0f, -kCameraDistance);
    // The start face before the rows, owning every object.
    Game::Face* start = room.Face(kStartFaceName, Vector3f(0.0f, 0.0f, 0.6f), seenFrom - Vector3f(0.0f, 0.0f, 0.6f),
                                  false, {}, Vector3f(20.0f, 11.0f, 0.4f));
    if (start == nullptr)
        return false;
    start->OwnsAllObjects = true;
    // The graph's faces out of sight below the rows, seen from the main camera's place; the watched
    // faces in the last row, with a collider a spread reaches them by.
    float x = -9.0f;
    for (const char* name : kFaces)
    {
        Vector3f at(x += 0.9f, -20.0f, 0.0f);
        Vector3f size(0.0f, 0.0f, 0.0f);
        for (size_t i = 0; i < std::size(kWatchedFaces); ++i)
            if (std::string(kWatchedFaces[i]) == name)
            {
                at = Vector3f((float(kWatchedColumn + i) - 5.0f) * kColumnApart,
                              kRowTop - float(kWatchedRow) * kRowApart, 0.0f);
                size = kItemSize;
            }
        bool locked = false;
        for (const char* f : kBeginFaces)
            locked = locked || std::string(f) == name;
        Game::Face* face = room.Face(name, at, seenFrom - at, locked, {}, size);
        if (face == nullptr)
            return false;
        face->OwnsAllObjects = true;
        face->FaceLink = start;
    }
    // The watched faces are reached from the start face, the second from the first.
    Game::Face* watched1 = ScriptOn<Game::Face>(*room.Object(kDeskWatchedFace1));
    Game::Face* watched2 = ScriptOn<Game::Face>(*room.Object(kDeskWatchedFace2));
    if (watched1 == nullptr || watched2 == nullptr)
        return room.Fail("the watched faces have no Face");
    start->AdjacentFaces->Add(watched1->get_transform());
    start->AdjacentFaces->Add(watched2->get_transform());
    watched1->AdjacentFaces->Add(watched2->get_transform());
    for (const char* name : kHintFaces)
        if (Game::Face* face = ScriptOn<Game::Face>(*room.Object(name)))
        {
            face->Hints->Add(System::String::FromUtf8((std::string("HINT_") + name).c_str()));
            face->HintAvailable = false;
        }

    // The held items, each a pickup on the desk.
    std::map<std::string, Game::InventoryItem*> held;
    for (const HeldRow& h : kHeld)
        held[h.name] = room.Held(h.name, h.state, h.displayKey);
    if (!room.Ok())
        return false;
    Hinted(ScriptOn<Game::InventoryItemPickup>(*room.Object(kDeskPickup)), kDeskPickup);
    // The carried item is in the state the three receivers that ask for one ask for: no graph changes it.
    held[kDeskSolvedItem14]->State = System::String::FromUtf8(kDeskState1);
    // The receivers: the fourth active, the others waiting for "Begin" or the graph; the second hidden.
    for (const char* name : kReceivers)
    {
        const bool fourth = std::string(name) == kDeskReceiver4;
        auto* receiver = room.Item<Game::PuzzleItemReceiveInventory>(name, kReceiver, fourth ? 2 : 1);
        if (Hinted(receiver, name) == nullptr)
            return false;
        room.Add(*room.Object(name), kDropEvent);
        for (const HeldRow& h : kHeld)
            if (h.received)
                receiver->items->Add(held[h.name]);
    }
    if (auto* v = room.Add<Game::VisibilityController>(*room.Object(kDeskReceiver2), kVisibility))
        v->visible = false;
    // The switches: inactive until the switches' animation, thrown a quarter turn about the screen's x axis.
    for (const char* name : kSwitches)
    {
        auto* sw = room.Item<Game::PuzzleItemSwitch>(name, kSwitch, 1);
        if (Hinted(sw, name) == nullptr)
            return false;
        sw->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        sw->maxSpeed = 720.0f;
    }
    // The riddle board (in the broken room a plain item without its typewriter).
    if (fault == kBroken)
        Hinted(room.Item(kDeskRiddleBoard, kButton, 1), kDeskRiddleBoard);
    if (!BuildBoard(room, fault))
        return false;
    // The plain items.
    for (const char* name : kButtons)
    {
        bool active = false;
        for (const char* a : kActiveButtons)
            active = active || std::string(a) == name;
        int sets = 0;
        for (const auto& [n, count] : kHintSets)
            if (std::string(n) == name)
                sets = count;
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, active ? 2 : 1);
        if (Hinted(button, name, sets) == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
    }
    for (const char* name : kSolvedSources)
        room.Add(*room.Object(name), kSolvedEvent);
    for (const char* name : kLockedItems)
        room.Add(*room.Object(name), kLockedEvent);
    // The pieces the graph hides and shows.
    for (const char* name : {kDeskSolvedItem2, kDeskSolvedItem10, kDeskSolvedItem17, kDeskPart8})
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            v->visible = std::string(name) != kDeskPart8;
    for (const ClipOn& c : kClips)
        room.Clip(c.object, c.clip);
    for (const char* name : kSounding)
        if (auto* source = static_cast<AudioSource*>(room.AddComponent(*room.Object(name), "AudioSource")))
            source->SetPlayOnAwake(false);
    if (!room.Ok())
        return false;

    // The cutscenes: half a second each on its own object, seen by the one camera; their controller is the
    // frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera"));
    if (camera == nullptr)
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    float cx = -4.0f;
    for (const char* name : kCutscenes)
    {
        GameObject& object = room.Plain(name, Vector3f(cx += 1.5f, -22.0f, 0.0f));
        auto* cutscene = room.Add<Game::Cutscene>(object, kCutscene);
        if (cutscene == nullptr)
            return false;
        qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
        track->target = Wrap<TarvoEngine::GameObject>(&object);
        track->duration = 0.5f;
        cutscene->tracks = Game::CutsceneTrackArray::New(1);
        cutscene->tracks->Data()[0] = track;
    }
    // The HUD's message box; and in the sub-room the check of the carried item's states, driven by the
    // replay's input lines.
    if (room.HudMessageBox(kMessageRoot, kMessageBox, kMessageGrey) == nullptr)
        return false;
    if (!room.Whole())
    {
        GameObject& states = room.Plain(kItemStatesName, Vector3f(0.0f, -24.0f, 0.0f));
        room.Add(states, kItemStates);
        room.Add(states, kInputDriver);
    }
    // Bad scene data: switch 6 named otherwise.
    if (fault == kBroken)
        room.Object(kDeskSwitch6)->SetName(kRenamedSwitch);
    return room.Ok();
}

// The replay's timings in frames of 1/60 s: a finger's travel up a switch, and what the chains take.
constexpr float kSwitchTravel = -150.0f;
constexpr int kSwitchFrames = 20, kSwitchSettleFrames = 60, kCutsceneFrames = 240;
// A chain's camera move to a face (its input block held until it arrives), and a riddle's two moves with
// the second a second after the first.
constexpr int kFocusFrames = 150, kRiddleFrames = 300;

std::map<std::string, std::string> DeskObjects(const Built& built)
{
    return {
        {"face", kStartFaceName},
        {"receiver1", kDeskReceiver1},
        {"receiver2", kDeskReceiver2},
        {"receiver3", kDeskReceiver3},
        {"receiver4", kDeskReceiver4},
        {"receiver5", kDeskReceiver5},
        {"item1", kDeskSolvedItem1},
        {"item2", kDeskSolvedItem2},
        {"item3", kDeskSolvedItem3},
        {"item4", kDeskSolvedItem4},
        {"item5", kDeskSolvedItem5},
        {"item6", kDeskSolvedItem6},
        {"item7", kDeskSolvedItem7},
        {"item8", kDeskSolvedItem8},
        {"item9", kDeskSolvedItem9},
        {"item10", kDeskSolvedItem10},
        {"item11", kDeskSolvedItem11},
        {"item12", kDeskSolvedItem12},
        {"item13", kDeskSolvedItem13},
        {"item14", kDeskSolvedItem14},
        {"item15", kDeskSolvedItem15},
        {"item16", kDeskSolvedItem16},
        {"item17", kDeskSolvedItem17},
        {"item18", kDeskSolvedItem18},
        {"pickup", kDeskPickup},
        {"switch1", kDeskSwitch1},
        {"switch3", kDeskSwitch3},
        {"switch4", kDeskSwitch4},
        {"switch7", kDeskSwitch7},
        {"watched1", kDeskWatchedFace1},
        {"watched2", kDeskWatchedFace2},
        {"hammer", std::string(BoardMachine(built.fault)) + ".HammerKey"},
        {"return", std::string(BoardMachine(built.fault)) + ".ReturnKey"},
        {"locked1", kDeskLockedItem1},
        {"locked2", kDeskLockedItem2},
        {"locked3", kDeskLockedItem3},
    };
}

using Rows = std::vector<std::vector<Playthrough::Step>>;

// The board's four words typed in order (the hammer key n times, then the return key): each brings its
// hints, the camera to the board's face, its lettering step (checkpoint 17), its message finished at once
// (nothing to type), the board's animation and a second later the camera to the next face.
Rows RiddlesInOrder(const std::string& face)
{
    using namespace Playthrough;
    Rows rows;
    for (size_t word = 1; word <= std::size(kBoardWords); ++word)
    {
        std::vector<Step> row;
        for (size_t i = 0; i < word; ++i)
            row.insert(row.end(), {Tap("hammer", face, 3), Wait(10)});
        row.insert(row.end(), {Tap("return", face, 3), Wait(kRiddleFrames), Moment("riddle-" + std::to_string(word))});
        rows.push_back(row);
    }
    return rows;
}

// The replay up to the combination, the rows after it, and the riddles in order (which the continued run
// types again after the combination: the board's progress is not saved).
struct DeskRows
{
    Rows before;
    Rows after;
    Rows riddles;
};

// The sub-room's table spoils the carried item's state before its wrong-state row and restores it
// after; the whole level (`whole`), where the item keeps the state its data gives it, has neither.
DeskRows DeskTable(bool whole)
{
    using namespace Playthrough;
    const std::string host = DeskCorner().hostName;
    const std::string states = std::string(kItemStatesName) + " CallInput ";
    const std::string face = "start";
    // A pickup touched, its presentation over and tapped away: the item goes to the strip.
    auto take = [&](const char* object) -> std::vector<Step> {
        return {Tap(object, face, 2), Wait(78), HudTap("prompt", 2), Wait(18)};
    };
    // A text of the graph's in the message box, closed by a touch once it has been up a second.
    auto text = [&](const std::string& name) -> std::vector<Step>
    { return {Wait(40), Look(name + "-text"), Wait(50), Tap("face", face), Wait(20), Moment(name)}; };
    auto turn = [&](const char* sw) { return DragBy(sw, face, 0.0f, kSwitchTravel, kSwitchFrames); };
    auto row = [](std::vector<Step> a, const std::vector<Step>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    DeskRows table;
    table.before = {
        // "Begin": nine faces unlocked, three receivers active, the first checkpoint.
        {Wait(10), Message(host + " CallInput Begin"), Wait(10), Moment("begun")},
        // The solved item 14 ("Inked") taken (its solved event: a hint, a save); it takes slot 0.
        row(take("item14"), {Moment("item14-taken")}),
    };
    // On the fifth receiver in the wrong state: the wrong state's text; it stays in the strip.
    if (!whole)
        table.before.push_back(
            row({Message(states + "Spoil"), HudDrag("slot0", "receiver5", face, 22)}, text("wrong-state")));
    std::vector<Step> third = {HudDrag("slot0", "receiver3", face, 22), Wait(40), Moment("third-receiver")};
    if (!whole)
        third.insert(third.begin(), Message(states + "Restore"));
    const Rows gate = {
        // On the third receiver it is taken: its sound, the solved item 17 active, the receiver off, a save.
        third,
        // The gate's pieces hidden in the order 17, 10, 2, each given its item by a receiver's match: the
        // solved item 14 given back and the cutscene at once, its sound 3.25 s later (checkpoint 9).
        // The item given back is presented until a tap on its prompt.
        {Tap("item17", face, 2), Wait(kCutsceneFrames), HudTap("prompt", 2), Wait(18), Moment("first-cutscene")},
        // On the fifth receiver: taken, its sound, the camera's focus, the solved item 10 active.
        {HudDrag("slot0", "receiver5", face, 22), Wait(kFocusFrames), Moment("fifth-receiver")},
        // The solved item 14 given back, a sound and the cutscene (checkpoint 6: the pickup's not yet seen).
        {Tap("item10", face, 2), Wait(kCutsceneFrames), HudTap("prompt", 2), Wait(18), Moment("second-cutscene")},
        // The first and second locked pieces touched while locked and the solved item 16 unsolved: the
        // not-yet text each time.
        row({Tap("locked1", face, 2)}, text("not-yet-first")),
        row({Tap("locked3", face, 2)}, text("not-yet-second")),
        // On the first receiver: taken, its sound, the camera's focus, the solved item 2 active.
        {HudDrag("slot0", "receiver1", face, 22), Wait(kFocusFrames), Moment("first-receiver")},
        // The gate's last piece: its sound and cutscene, then the locked pieces active (checkpoint 3).
        {Tap("item2", face, 2), Wait(kCutsceneFrames), Moment("third-cutscene")},
        // The second locked piece touched while still locked (the gate's last piece made the other two
        // active) and the solved item 16 unsolved: the text. The pickup touched while locked: its locked touch.
        row({Tap("locked2", face, 2)}, text("not-yet")),
        {Tap("pickup", face, 2), Wait(20), Moment("pickup-locked")},
        // The solved item 16: the three locked pieces off, their sound, half a second later the cutscene,
        // then the pickup active (4).
        {Tap("item16", face, 2), Wait(kCutsceneFrames), Moment("fourth-cutscene")},
        // The pickup taken (solved, then picked up): its sound, the cutscene, its flag with the solved item 10
        // hidden: a sound, the solved item 18's animation and the item active (5). It takes slot 0.
        row(take("pickup"), {Wait(kCutsceneFrames), Moment("pickup-cutscene")}),
        // The solved items no gate holds: 18 (the solved item 8 active, 10); 15 (a sound, two pieces off,
        // a face locked and another unlocked and focused, the solved item 11's animation, the item active);
        // 11 (a hint off, a sound, a piece active, 8); 7 (a sound, faces, the camera's focus, an animation,
        // the solved item 14 active, 2); 13 (a save); 6 (two items active, 16); 1 and 9 (hints).
        {Tap("item18", face, 2), Wait(20), Moment("item18")},
        {Tap("item15", face, 2), Wait(kFocusFrames), Moment("item15")},
        {Tap("item11", face, 2), Wait(20), Moment("item11")},
        {Tap("item7", face, 2), Wait(kFocusFrames), Moment("item7")},
        // A moment after item 6's checkpoint, so a run continued from its save taps 1 and 9 again.
        {Tap("item13", face, 2), Wait(20), Tap("item6", face, 2), Wait(20), Moment("item6")},
        {Tap("item1", face, 2), Wait(20), Tap("item9", face, 2), Wait(20), Moment("singles")},
        // The watched faces: back to the start face by a pinch (the last chain's camera move left it), the
        // first reached by a spread, then the second (the first left), then back to the start face by a
        // pinch; the solved item 12 last of the three: the hint set chosen.
        {Pinch("watched1", face), Wait(60), Spread("watched1", face), Wait(60), Spread("watched2", face), Wait(60),
         Pinch("watched2", face), Wait(60), Moment("watched")},
        {Tap("item12", face, 2), Wait(20), Moment("hint-set")},
        // The second word typed first ("HH"): out of order, the camera to the board's face, the board types
        // on (nothing left: its message is finished at once, its animation, a second later the camera to the
        // next face), checkpoint 17.
        {Tap("hammer", face, 3), Wait(10), Tap("hammer", face, 3), Wait(10), Tap("return", face, 3),
         Wait(kRiddleFrames), Moment("out-of-order")},
    };
    table.before.insert(table.before.end(), gate.begin(), gate.end());
    table.riddles = RiddlesInOrder(face);
    table.before.insert(table.before.end(), table.riddles.begin(), table.riddles.end());
    const Rows switches = {
        // The solved item 5: the switches' animation, then the switches active (checkpoint 14).
        {Tap("item5", face, 2), Wait(60), Moment("switches-active")},
        // Four switches thrown on; each turn before the last tests a wrong combination.
        {turn("switch4"), Wait(kSwitchSettleFrames), Moment("one-on")},
        {turn("switch7"), Wait(kSwitchSettleFrames), turn("switch3"), Wait(kSwitchSettleFrames)},
        // The last: the combination, its sound, the camera's focus and the animation, the solved item 3
        // active (checkpoint 15).
        {turn("switch1"), Wait(150), Moment("combination")},
    };
    table.before.insert(table.before.end(), switches.begin(), switches.end());
    table.after = {
        // The solved item 3: a piece active, its sound, a save.
        {Tap("item3", face, 2), Wait(20), Moment("item3")},
        // The solved item 8 taken (checkpoint 11: the second receiver active), on the second receiver:
        // half a second, two clips, the solved item 4 active.
        row(take("item8"),
            {Moment("item8-taken"), HudDrag("slot1", "receiver2", face, 22), Wait(120), Moment("mechanism")}),
        // The solved item 4 taken (checkpoint 12) and on the fourth receiver: checkpoint 13 and "End".
        row(take("item4"), {Moment("item4-taken"), HudDrag("slot1", "receiver4", face, 22), Wait(30), Moment("end")}),
    };
    return table;
}

std::vector<Playthrough::Step> Flat(const Rows& rows)
{
    std::vector<Playthrough::Step> steps;
    for (const std::vector<Playthrough::Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    return steps;
}

std::vector<Playthrough::Step> Steps(bool whole)
{
    const DeskRows table = DeskTable(whole);
    Rows rows = table.before;
    rows.insert(rows.end(), table.after.begin(), table.after.end());
    return Flat(rows);
}

// The whole level's steps.
std::vector<Playthrough::Step> DeskSteps(const Built&)
{
    return Steps(true);
}

bool DeskReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, DeskObjects(built));
    // Each moment logs the input blocks held: none where the player may act.
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // The continued run types the board's words from the first again after the combination.
    const DeskRows table = DeskTable(false);
    Rows continued = table.before;
    continued.insert(continued.end(), table.riddles.begin(), table.riddles.end());
    continued.insert(continued.end(), table.after.begin(), table.after.end());
    const std::vector<Playthrough::Step> campaign = Steps(false);
    return Playthrough::WriteCampaign(campaign, scene, 39, "combination", folder, "seance-desk", error) &&
           Playthrough::WriteContinue(Flat(continued), campaign, scene, 39, "combination", folder,
                                      "seance-desk-continue", error);
}
} // namespace
} // namespace SeanceDeskPart

const SeanceRoom::Corner& SeanceRoom::DeskCorner()
{
    using namespace SeanceDeskPart;
    static const Corner corner{
        "SeanceDesk",
        "Seance.Desk.Graph",
        "seance-desk",
        {{"seance-desk",
          "the Seance desk (tools/datagen/content/SeanceDeskPart.cpp on SeanceRoom.h): the Seance_Desk graph's 83 "
          "names "
          "with the components its chains reach, its 19 faces, five cutscenes and the graph's host with its saver; its "
          "replay in seance-desk.touches, seance-desk.moments and seance-desk-continue.touches",
          kPlain},
         {"seance-desk-broken", "seance-desk with switch 6 named otherwise and the riddle board without its typewriter",
          kBroken, false}},
        &Game::Seance_DeskComponent::s_Type,
        {&Game::PuzzleItemReceiveInventory::s_Type, &Game::PuzzleItemButton::s_Type, &Game::PuzzleItemSwitch::s_Type,
         &Game::PuzzleItemTypewriter::s_Type, &Game::Cutscene::s_Type, &Game::PuzzleItemSolvedEvent::s_Type,
         &Game::InventoryDroppedOnReceiverEvent::s_Type, &Game::LockedTouchEvent::s_Type, &Game::MessageRelay::s_Type,
         &Game::PuzzleItemRotateBetweenPointsWithSegments::s_Type, &Game::PuzzleItemTypewriterHammerButton::s_Type,
         &Game::PuzzleItemTypewriterButton::s_Type, &Game::SwingArm::s_Type, &Game::CarriageFeed::s_Type,
         &Game::PlatenRotator::s_Type, &Game::PrintedTextDisplay::s_Type, &Game::MessageBox::s_Type,
         &Game::SeanceDeskItemStatesComponent::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Seance/Seance_Desk.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &DeskShapes,
        &DeskBuild,
        &DeskReplay,
        &DeskObjects,
        &DeskSteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 18);
    return corner;
}
