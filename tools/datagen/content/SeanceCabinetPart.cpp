// The Seance cabinet (variants "seance-cabinet", "seance-cabinet-broken") on the room frame
// (SeanceRoom.h): every name the Seance_Cabinet graph looks up (Game/Graphs/Seance/SeanceData.def) on
// exactly one object with its role's components, in rows before the main camera: the four receivers
// (A locked until chain O frees it, B, C and D active; D without a touch receiver, so a touch on it is
// its locked touch), the pickups C, D and A (A waiting for chain J),
// item B carried from the start in the state receiver B asks for, the twelve solved pieces
// as buttons (piece 12 active, so its chain and piece 23's open each other; the others waiting for
// their chains), the latch, the shown and toggled pieces, the clips on their targets and the sounds'
// sources. The graph's 13 faces stand out of sight below the rows, each seen from the main camera's
// place and owning every object; its two cutscenes are seen by the cutscene camera; the rig (CameraRig)
// is a camera of its own whose mask chain R widens by the cabinet's layer. The host carries the graph
// with its saver and the replay's input driver; in the sub-room an object of its own the check that
// takes item B's state away and gives it back (Game/Graphs/Check/SeanceCabinetItemStates.graph), so
// its replay shows receiver B's wrong-state answer, which the whole level never meets. The broken variant leaves the
// layer out of the tag manager and the latch without its puzzle item. The frame's HUD gets an eyepiece
// button object of its own, which chain R hides for its four-second cutscene.
// The replay (seance-cabinet.touches, .moments, and the -continue run from after chain L's cutscene)
// plays every chain in the pairing's order to checkpoint 11 (CabinetTable).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Check/SeanceCabinetItemStates.graph.h"
#include "Game/Graphs/Seance/Seance_Cabinet.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/SeanceRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace SeanceCabinetPart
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
    kBroken, // the layer out of the tag manager, the latch without its puzzle item
};

enum Own : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kCutscene,
    kSolvedEvent,
    kDropEvent,
    kLockedEvent,
    kMessageBox,
    kItemStates,
    kOwnCount
};

constexpr const char* kStartFaceName = "Seance.Cabinet.StartFace";
constexpr const char* kItemStatesName = "Seance.Cabinet.ItemStates";
constexpr const char* kMessageRoot = "Seance.Cabinet.MessageBox";
constexpr const char* kMessageGrey = "Seance.Cabinet.MessageGrey";
// The layer chain R switches on in the rig's mask.
constexpr int kRevealLayer = 26;
constexpr float kClipSeconds = 0.5f;
// Chain R's cutscene, longer than the flash's 3.0 s delay.
constexpr float kRevealSeconds = 4.0f;
constexpr const char* kPanelButton = "Seance.Cabinet.GogglesButton";

constexpr Vector3f kItemSize{0.8f, 0.8f, 0.4f};
constexpr Vector3f kSmallSize{0.45f, 0.45f, 0.3f};
constexpr float kPieceRgb[3] = {0.55f, 0.5f, 0.6f};
constexpr float kReceiverRgb[3] = {0.3f, 0.6f, 0.3f};
constexpr float kQuietRgb[3] = {0.4f, 0.35f, 0.3f};

// The touched objects in rows before the camera (the middle column stays free: the frame's own check
// casts a ray down it); the HUD strip keeps the bottom.
const std::vector<std::vector<const char*>> kRows = {
    {kCabinetReceiverA, kCabinetReceiverB, kCabinetReceiverC, kCabinetReceiverD, kCabinetItemC, kCabinetItemD,
     kCabinetItemA, kCabinetPiece29},
    {kCabinetPiece18, kCabinetPiece21, kCabinetPiece14, kCabinetPiece15, kCabinetPiece13, kCabinetPiece12,
     kCabinetPiece23, kCabinetPiece11},
    {kCabinetPiece20, kCabinetPiece40, kCabinetLatch},
};
constexpr float kRowTop = 2.6f, kRowApart = 1.4f, kColumnApart = 1.2f;
// The objects the chains name but the player never touches, in a low row without colliders.
const char* const kQuiet[] = {kCabinetPiece22, kCabinetPiece24, kCabinetPiece32, kCabinetPiece34, kCabinetPiece42,
                              kCabinetPiece43, kCabinetShown46, kCabinetShown47, kCabinetShown48};

// The graph's faces and whether each starts locked (face 31 is focused before any chain unlocks it;
// face 44 is chain R's end face).
struct FaceRow
{
    const char* name;
    bool locked;
};
const FaceRow kFaces[] = {{kCabinetFace1, true},   {kCabinetFace2, true},  {kCabinetFace3, true},
                          {kCabinetFace4, true},   {kCabinetFace5, true},  {kCabinetFace6, true},
                          {kCabinetFace16, true},  {kCabinetFace27, true}, {kCabinetFace28, true},
                          {kCabinetFace31, false}, {kCabinetFace38, true}, {kCabinetFace44, false},
                          {kCabinetFace45, true}};

// The held items: item B carried from the start (a pickup out of sight), the three pickups on the rows.
struct HeldRow
{
    const char* name;
    float rgb[3];
    const char* displayKey;
    int state;
    bool carried;
};
const HeldRow kHeld[] = {{kCabinetItemB, {0.9f, 0.3f, 0.3f}, "ITEM_SEANCE_CABINET_B", 2, true},
                         {kCabinetItemC, {0.3f, 0.3f, 0.9f}, "ITEM_SEANCE_CABINET_C", 2, false},
                         {kCabinetItemD, {0.3f, 0.9f, 0.9f}, "ITEM_SEANCE_CABINET_D", 2, false},
                         {kCabinetItemA, {0.9f, 0.9f, 0.3f}, "ITEM_SEANCE_CABINET_A", 1, false}};
constexpr Vector3f kCarriedAt{-20.0f, 0.0f, 0.0f};

// A receiver takes items by drops only; one without a touch receiver answers a touch on it with its
// locked touch (the controller hands a touch only to an active item that can take it).
struct ReceiverRow
{
    const char* name;
    const char* item;
    int state;
    bool takesTouches;
};
const ReceiverRow kReceivers[] = {{kCabinetReceiverA, kCabinetItemA, 0, true},
                                  {kCabinetReceiverB, kCabinetItemB, 2, true},
                                  {kCabinetReceiverC, kCabinetItemC, 2, true},
                                  {kCabinetReceiverD, kCabinetItemD, 2, false}};

// The puzzle items that are buttons and the state each starts in.
struct ButtonRow
{
    const char* name;
    int state;
};
const ButtonRow kButtons[] = {{kCabinetPiece11, 1}, {kCabinetPiece12, 2}, {kCabinetPiece13, 1}, {kCabinetPiece14, 1},
                              {kCabinetPiece15, 1}, {kCabinetPiece18, 1}, {kCabinetPiece20, 1}, {kCabinetPiece21, 1},
                              {kCabinetPiece23, 1}, {kCabinetPiece29, 1}, {kCabinetPiece40, 1}, {kCabinetPiece22, 1},
                              {kCabinetPiece24, 1}, {kCabinetPiece34, 1}, {kCabinetPiece42, 1}, {kCabinetPiece43, 1}};
// The objects whose solving the graph follows.
const char* const kSolvedSources[] = {kCabinetPiece11, kCabinetPiece12, kCabinetPiece13, kCabinetPiece14,
                                      kCabinetPiece15, kCabinetPiece18, kCabinetPiece20, kCabinetPiece21,
                                      kCabinetPiece23, kCabinetPiece29, kCabinetPiece40, kCabinetItemA};
// The objects the graph shows, hides or toggles, and whether each starts shown.
struct ShownRow
{
    const char* name;
    bool visible;
};
const ShownRow kShown[] = {{kCabinetPiece22, false},  {kCabinetPiece24, false}, {kCabinetPiece29, false},
                           {kCabinetReceiverD, true}, {kCabinetShown46, false}, {kCabinetShown47, false},
                           {kCabinetShown48, false}};
struct ClipOn
{
    const char* object;
    const char* clip;
};
const ClipOn kClips[] = {{kCabinetPiece11, kCabinetClip1},
                         {kCabinetPiece18, kCabinetClip2},
                         {kCabinetPiece32, kCabinetClip3},
                         {kCabinetPiece23, kCabinetClip4}};
const char* const kSounding[] = {kCabinetPiece11, kCabinetPiece13, kCabinetPiece18,
                                 kCabinetPiece23, kCabinetPiece34, kCabinetPiece40};
const char* const kCutscenes[] = {kCabinetCutsceneL, kCabinetCutsceneR};

std::map<std::string, Vector3f> Layout()
{
    std::map<std::string, Vector3f> at;
    for (size_t r = 0; r < kRows.size(); ++r)
        for (size_t c = 0; c < kRows[r].size(); ++c)
        {
            // Four columns each side of the free middle one.
            const float column = c < 4 ? float(c) - 4.0f : float(c) - 3.0f;
            at[kRows[r][c]] = Vector3f(column * kColumnApart, kRowTop - float(r) * kRowApart, 0.0f);
        }
    for (size_t i = 0; i < std::size(kQuiet); ++i)
        at[kQuiet[i]] = Vector3f((float(i) - 4.0f) * 0.7f, -1.6f, 0.0f);
    return at;
}

bool CabinetShapes(SmokeRoom::Content& out, int)
{
    const std::map<std::string, Vector3f> layout = Layout();
    for (const auto& [name, at] : layout)
    {
        bool quiet = false;
        for (const char* q : kQuiet)
            quiet = quiet || name == q;
        const bool receiver = name.find("Receiver") != std::string::npos;
        const float(&rgb)[3] = quiet ? kQuietRgb : receiver ? kReceiverRgb : kPieceRgb;
        if (Box(out, name.c_str(), at, quiet ? kSmallSize : kItemSize, rgb, !quiet) == nullptr)
            return false;
    }
    if (Box(out, kCabinetItemB, kCarriedAt, kItemSize, kHeld[0].rgb, true) == nullptr)
        return false;
    for (const ClipOn& c : kClips)
        if (!LiftClip(out, c.clip, layout.at(c.object), kClipSeconds))
            return false;
    for (size_t i = 0; i < std::size(kHeld); ++i)
        if (!HeldModel(out, kHeld[i].name, int(i), kHeld[i].rgb))
            return false;
    return MessageBoxGrey(out, kMessageGrey);
}

Game::PuzzleItem* Hinted(Game::PuzzleItem* item, const std::string& name)
{
    if (item == nullptr)
        return nullptr;
    const std::string key = "SEANCE_CABINET_HINT_" + name.substr(name.rfind('.') + 1);
    item->hints->Add(System::String::FromUtf8(key.c_str()));
    item->hintAvailable = false;
    return item;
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

Camera* DisabledCamera(Room& room, GameObject& go)
{
    auto* camera = static_cast<Camera*>(room.AddComponent(go, "Camera"));
    if (camera == nullptr)
        return nullptr;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    return camera;
}

bool CabinetBuild(Room& room, int fault)
{
    const Vector3f seenFrom(0.0f, 0.0f, -kCameraDistance);
    // The start face before the rows, owning every object.
    Game::Face* start = room.Face(kStartFaceName, Vector3f(0.0f, 0.0f, 0.6f), seenFrom - Vector3f(0.0f, 0.0f, 0.6f),
                                  false, {}, Vector3f(20.0f, 11.0f, 0.4f));
    if (start == nullptr)
        return false;
    start->OwnsAllObjects = true;
    // The graph's faces out of sight below the rows, seen from the main camera's place (so a touch lands
    // alike whichever face the camera is on), each linked back to the start face until chain L.
    float x = -7.0f;
    for (const FaceRow& f : kFaces)
    {
        const Vector3f at(x += 1.0f, -20.0f, 0.0f);
        Game::Face* face = room.Face(f.name, at, seenFrom - at, f.locked, {});
        if (face == nullptr)
            return false;
        face->OwnsAllObjects = true;
        face->FaceLink = start;
    }
    // The held items: item B carried from the start in the state receiver B asks for, which no graph
    // gives it.
    std::map<std::string, Game::InventoryItem*> held;
    for (const HeldRow& h : kHeld)
        held[h.name] = room.Held(h.name, h.state, h.displayKey);
    if (!room.Ok())
        return false;
    held[kCabinetItemB]->State = System::String::FromUtf8(kCabinetItemState);
    room.Give(held[kCabinetItemB]);
    for (const HeldRow& h : kHeld)
        Hinted(ScriptOn<Game::InventoryItemPickup>(*room.Object(h.name)), h.name);
    for (const ReceiverRow& r : kReceivers)
    {
        GameObject* go = room.Object(r.name);
        if (go == nullptr)
            return false;
        Game::PuzzleItemReceiveInventory* receiver = nullptr;
        if (r.takesTouches)
            receiver = room.Item<Game::PuzzleItemReceiveInventory>(r.name, kReceiver, r.state);
        else if ((receiver = room.Add<Game::PuzzleItemReceiveInventory>(*go, kReceiver)) != nullptr)
            receiver->SetState(r.state);
        if (Hinted(receiver, r.name) == nullptr)
            return false;
        receiver->items->Add(held[r.item]);
        room.Add(*go, kDropEvent);
    }
    // Receiver D answers a touch it takes no touch for (its locked touch) with the graph's text 1.
    room.Add(*room.Object(kCabinetReceiverD), kLockedEvent);
    for (const ButtonRow& b : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (Hinted(button, b.name) == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
    }
    // The latch, not locked, so chain K gives item B back; in the broken room a box without its item.
    if (fault != kBroken)
    {
        auto* latch = room.Item<Game::PuzzleItemButton>(kCabinetLatch, kButton, 2);
        if (Hinted(latch, kCabinetLatch) == nullptr)
            return false;
        latch->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        latch->pressDistance = 0.1f;
    }
    for (const char* name : kSolvedSources)
        room.Add(*room.Object(name), kSolvedEvent);
    for (const ShownRow& s : kShown)
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(s.name), kVisibility))
            v->visible = s.visible;
    for (const ClipOn& c : kClips)
        room.Clip(c.object, c.clip);
    for (const char* name : kSounding)
        if (auto* source = static_cast<AudioSource*>(room.AddComponent(*room.Object(name), "AudioSource")))
            source->SetPlayOnAwake(false);
    if (!room.Ok())
        return false;

    // The cutscenes, seen by the one camera; their controller is the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    if (DisabledCamera(room, room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f))) == nullptr)
        return false;
    float cx = -3.0f;
    for (const char* name : kCutscenes)
    {
        Game::Cutscene* cutscene =
            OneTrackCutscene(room, room.Plain(name, Vector3f(cx += 1.5f, -22.0f, 0.0f)), kCutscene);
        if (cutscene == nullptr)
            return false;
        // Chain R's cutscene outlasts its flash (3.0 s in), so the panel comes back after both.
        if (std::string(name) == kCabinetCutsceneR)
            cutscene->tracks->Data()[0]->duration = kRevealSeconds;
    }
    // The HUD's eyepiece button, which chain R hides for its cutscene (the frame's HUD has none): an
    // object of its own, shown from the start.
    GameObject& button = room.Plain(kPanelButton, Vector3f(0.0f, -26.0f, 0.0f));
    room.Hud()->GogglesButton = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&button));
    // The rig: a camera of its own drawing the default layer, beside the main camera.
    if (DisabledCamera(room, room.Plain(kCameraRig, Vector3f(6.0f, 4.0f, -kCameraDistance))) == nullptr)
        return false;
    // The HUD's message box, which the graph's texts show; and in the sub-room the check of item B's
    // states, driven by the replay's input lines.
    if (room.HudMessageBox(kMessageRoot, kMessageBox, kMessageGrey) == nullptr)
        return false;
    if (!room.Whole())
    {
        GameObject& states = room.Plain(kItemStatesName, Vector3f(0.0f, -24.0f, 0.0f));
        room.Add(states, kItemStates);
        room.Add(states, kInputDriver);
    }
    return room.Ok();
}

std::map<std::string, std::string> CabinetObjects(const Built&)
{
    return {
        {"face", kStartFaceName},         {"receiverA", kCabinetReceiverA}, {"receiverB", kCabinetReceiverB},
        {"receiverC", kCabinetReceiverC}, {"receiverD", kCabinetReceiverD}, {"itemA", kCabinetItemA},
        {"itemC", kCabinetItemC},         {"itemD", kCabinetItemD},         {"piece11", kCabinetPiece11},
        {"piece12", kCabinetPiece12},     {"piece13", kCabinetPiece13},     {"piece14", kCabinetPiece14},
        {"piece15", kCabinetPiece15},     {"piece18", kCabinetPiece18},     {"piece20", kCabinetPiece20},
        {"piece21", kCabinetPiece21},     {"piece23", kCabinetPiece23},     {"piece29", kCabinetPiece29},
        {"piece40", kCabinetPiece40},
    };
}

using Rows = std::vector<std::vector<Playthrough::Step>>;

// The replay's timings in frames of 1/60 s: a camera move to a face (its input block held until it
// arrives), a clip after it, a cutscene, and chain R's cutscene with the flash 3.0 s in.
constexpr int kFocusFrames = 150, kCutsceneFrames = 240;

// The replay to after chain L's cutscene (checkpoint 6), and the rows after it: every chain in the
// pairing's order, so the slot reaches checkpoints 1, 2, 6, 7, 5, 8, 3, 9, 4, 10 and 11.
struct CabinetRows
{
    Rows before;
    Rows after;
};

// The sub-room's table spoils item B's state before its wrong-state row and restores it after; the
// whole level (`whole`), where item B keeps the state its data gives it, has neither.
CabinetRows CabinetTable(bool whole)
{
    using namespace Playthrough;
    const std::string host = CabinetCorner().hostName;
    const std::string states = std::string(kItemStatesName) + " CallInput ";
    const std::string face = "start";
    // A pickup touched, its presentation over and tapped away: the item goes to the strip.
    auto take = [&](const char* object) -> std::vector<Step> {
        return {Tap(object, face, 2), Wait(78), HudTap("prompt", 2), Wait(18)};
    };
    // A text of the graph's in the message box, closed by a touch once it has been up a second.
    auto text = [&](const std::string& name) -> std::vector<Step>
    { return {Wait(40), Look(name + "-text"), Wait(50), Tap("face", face), Wait(20), Moment(name)}; };
    auto row = [](std::vector<Step> a, const std::vector<Step>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    CabinetRows table;
    // "Begin": face 2 unlocked, nothing saved.
    table.before = {{Wait(10), Message(host + " CallInput Begin"), Wait(10), Moment("begun")}};
    // Item B (slot 0) on receiver B in no state: text 2; it stays in the strip.
    if (!whole)
        table.before.push_back(
            row({Message(states + "Spoil"), HudDrag("slot0", "receiverB", face, 22)}, text("wrong-state")));
    std::vector<Step> placed = {HudDrag("slot0", "receiverB", face, 22), Wait(kFocusFrames), Moment("receiver-b")};
    if (!whole)
        placed.insert(placed.begin(), Message(states + "Restore"));
    const Rows before = {
        // Receiver D touched (it takes items, no touches): its locked touch, raised by the touch's frames
        // and its release, shows text 1 once; dismissed, a second touch shows it again.
        row({Tap("receiverD", face, 2)}, text("receiver-d-touched")),
        row({Tap("receiverD", face, 2)}, text("receiver-d-again")),
        // Item B in its state on receiver B: piece 29 shown, the receiver locked, the camera to face 31;
        // there piece 29 active (checkpoint 1).
        placed,
        // K: piece 29 hidden, item B given back (the latch not locked), the camera to face 2, face 31
        // locked, piece 18's sound and clip 2, then piece 18 active (checkpoint 2). Item B takes slot 0.
        {Tap("piece29", face, 2), Wait(kFocusFrames + 60), Moment("chain-k")},
        // L: piece 18 locked, its sound, cutscene L; after it faces 16 and 27 unlocked, face 2 locked, the
        // six faces linked to face 27's, receiver C active (checkpoint 6).
        {Tap("piece18", face, 2), Wait(kCutsceneFrames), Moment("chain-l")},
    };
    table.before.insert(table.before.end(), before.begin(), before.end());
    table.after = {
        // Item C taken (slot 1) and on receiver C: pieces 22 and 21 (checkpoint 7).
        take("itemC"),
        {HudDrag("slot1", "receiverC", face, 22), Wait(30), Moment("receiver-c")},
        // B: faces 5, 3 and 1 unlocked, pieces 14, 15, 13 and 34 active; J: item A active.
        {Tap("piece21", face, 2), Wait(20), Tap("piece14", face, 2), Wait(20), Moment("chains-b-j")},
        // G: 0.3 s, face 6 unlocked and focused; 0.2 s after the camera arrives clip 3 (checkpoint 5).
        {Tap("piece15", face, 2), Wait(kFocusFrames + 60), Moment("chain-g")},
        // M: face 28 unlocked and focused, clip 1 after it arrives, piece 11 active (checkpoint 8).
        {Tap("piece13", face, 2), Wait(kFocusFrames + 60), Moment("chain-m")},
        // I: piece 23's sound and clip 4, then piece 23 active; H: piece 12 active; N: piece 20 active;
        // O: receiver A freed (checkpoint 3).
        {Tap("piece12", face, 2), Wait(60), Tap("piece23", face, 2), Wait(20), Tap("piece11", face, 2), Wait(20),
         Tap("piece20", face, 2), Wait(20), Moment("chains-i-o")},
        // Item A taken (its solving: checkpoint 9) and on receiver A: piece 24 shown (checkpoint 4).
        row(take("itemA"),
            {Moment("item-a-taken"), HudDrag("slot1", "receiverA", face, 22), Wait(30), Moment("receiver-a")}),
        // Item D taken and on receiver D: the receiver locked, piece 40 active, 46 and 47 toggled
        // (checkpoint 10).
        row(take("itemD"), {HudDrag("slot1", "receiverD", face, 22), Wait(30), Moment("receiver-d")}),
        // Receiver D touched once locked (state 0, its collider off): the controller's ray passes it
        // over, so no locked touch and no text.
        {Tap("receiverD", face, 2), Wait(40), Moment("locked-touch")},
        // R: the panel hidden, cutscene R (4 s); 3.0 s in the white flash (0.2 s), 0.1 s into it the
        // toggles and the layer; after the cutscene the panel shown (checkpoint 11).
        {Wait(10), Look("panel-before"), Tap("piece40", face, 2), Wait(60), Look("in-cutscene"), Wait(129),
         Look("white"), Wait(190), Look("panel-after"), Moment("end")},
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
    const CabinetRows table = CabinetTable(whole);
    Rows rows = table.before;
    rows.insert(rows.end(), table.after.begin(), table.after.end());
    return Flat(rows);
}

// The whole level's steps.
std::vector<Playthrough::Step> CabinetSteps(const Built&)
{
    return Steps(true);
}

bool CabinetReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, CabinetObjects(built));
    // Each moment logs the input blocks held: none where the player may act.
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // A continued run goes on from after chain L's cutscene (checkpoint 6).
    return Playthrough::WriteCampaign(Steps(false), scene, 39, "chain-l", folder, "seance-cabinet", error);
}
} // namespace
} // namespace SeanceCabinetPart

const SeanceRoom::Corner& SeanceRoom::CabinetCorner()
{
    using namespace SeanceCabinetPart;
    static const Corner corner{
        "SeanceCabinet",
        "Seance.Cabinet.Graph",
        "seance-cabinet",
        {{"seance-cabinet",
          "the Seance cabinet (tools/datagen/content/SeanceCabinetPart.cpp on SeanceRoom.h): the Seance_Cabinet "
          "graph's names with the components its chains reach, its 13 faces, two cutscenes, the rig and the graph's "
          "host with its saver; its replay in seance-cabinet.touches, seance-cabinet.moments and "
          "seance-cabinet-continue.touches",
          kPlain},
         {"seance-cabinet-broken",
          "seance-cabinet with the cabinet's layer out of the tag manager and the latch without its puzzle item",
          kBroken, false, kCabinetRevealLayer}},
        &Game::Seance_CabinetComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::PuzzleItemSolvedEvent::s_Type, &Game::InventoryDroppedOnReceiverEvent::s_Type,
         &Game::LockedTouchEvent::s_Type, &Game::MessageBox::s_Type, &Game::SeanceCabinetItemStatesComponent::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Seance/Seance_Cabinet.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {{kRevealLayer, kCabinetRevealLayer}},
        &CabinetShapes,
        &CabinetBuild,
        &CabinetReplay,
        &CabinetObjects,
        &CabinetSteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 8);
    return corner;
}
