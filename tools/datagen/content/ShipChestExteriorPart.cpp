// The chest's exterior (variant "ship-chest-exterior") on the Ship's frame (tools/datagen/content/ShipRoom.h):
// every object the ShipChestExterior graph looks up by name, from the Ship's name table, with what
// its chains reach, on one board before a start face of its own; the chest's faces are panels on the
// board whose views stand a little apart, so each focus moves the camera, and every touched piece is
// seen from each of them. The faces start locked and the pieces at rest ("Begin", which the
// driver calls, opens them); the pieces are buttons but for the eighth piece and its twin, two
// sliders end to end along one track: a drag pulls the eighth to its end, where it solves and the
// graph hands the touch on to the twin, which the same drag pulls to its own end. The inventory
// piece is a pickup; the chest key starts in the inventory with its scene state text; the key
// receiver takes it. The ambience's clip player has two groups; the finale's mood is the music's;
// a message box says a key that does not fit. Bad scene data: "--rename-object keyReceiver". The
// replay (ship-chest-exterior.touches, .moments, and the -continue run from checkpoint 6) plays the
// chest from "Begin" to "End" (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_ship_chest_exterior*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Graphs/Ship/ShipChestExterior.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/ShipRoom.h"

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace ShipChestExteriorPart
{
using namespace ShipRoom;
#define SHIP_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/ShipData.def"
#undef SHIP_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kSlider,
    kClipPlayer,
    kMusic,
    kMessageBox,
    kOwnCount
};

constexpr const char* kStartFace = "Ship.ChestExterior.Board";
constexpr const char* kSceneKeyState = "chestKeyAsFound";
constexpr const char* kMessagePrefix = "Ship.ChestExterior.MessageBox";
constexpr const char* kMessageGrey = "Ship.ChestExterior.MessageBox.Grey";
// The eighth piece's track and its twin's, end to end along x.
constexpr float kSliderLength = 1.0f;

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kPiece{0.9f, 0.9f, 0.4f};
constexpr Vector3f kSmall{0.7f, 0.7f, 0.3f};
const Shape kBoxes[] = {
    // The top row: the mechanisms, the reveal's objects, the linked receivers.
    {kChestAnimatedPart1, {-6.0f, 3.2f, 0.0f}, {1.4f, 0.6f, 0.4f}, {0.6f, 0.6f, 0.7f}, false},
    {kChestAnimatedPart2, {-4.0f, 3.2f, 0.0f}, {1.4f, 0.6f, 0.4f}, {0.7f, 0.5f, 0.3f}, false},
    {kChestAnimatedPart3, {-2.0f, 3.2f, 0.0f}, {1.4f, 0.6f, 0.4f}, {0.5f, 0.7f, 0.5f}, false},
    {kRevealObject1, {0.0f, 3.2f, 0.0f}, kSmall, {0.9f, 0.3f, 0.3f}, false},
    {kRevealObject2, {1.5f, 3.2f, 0.0f}, kSmall, {0.3f, 0.9f, 0.3f}, false},
    {kLinkedHintObject1, {3.0f, 3.2f, 0.0f}, kSmall, {0.4f, 0.4f, 0.4f}, true},
    {kLinkedHintObject2, {4.5f, 3.2f, 0.0f}, kSmall, {0.45f, 0.45f, 0.45f}, true},
    {kLinkedHintObject3, {6.0f, 3.2f, 0.0f}, kSmall, {0.5f, 0.5f, 0.5f}, true},
    // The middle row: the first eleven pieces but the eighth.
    {kChestPiece1, {-7.0f, 1.4f, 0.0f}, kPiece, {0.8f, 0.2f, 0.2f}, true},
    {kChestPiece2, {-5.6f, 1.4f, 0.0f}, kPiece, {0.8f, 0.4f, 0.2f}, true},
    {kChestPiece3, {-4.2f, 1.4f, 0.0f}, kPiece, {0.8f, 0.6f, 0.2f}, true},
    {kChestPiece4, {-2.8f, 1.4f, 0.0f}, kPiece, {0.8f, 0.8f, 0.2f}, true},
    {kChestPiece5, {-1.4f, 1.4f, 0.0f}, kPiece, {0.6f, 0.8f, 0.2f}, true},
    {kChestPiece6, {0.0f, 1.4f, 0.0f}, kPiece, {0.4f, 0.8f, 0.2f}, true},
    {kChestPiece7, {1.4f, 1.4f, 0.0f}, kPiece, {0.2f, 0.8f, 0.4f}, true},
    {kChestPiece9, {2.8f, 1.4f, 0.0f}, kPiece, {0.2f, 0.8f, 0.6f}, true},
    {kChestPiece10, {4.2f, 1.4f, 0.0f}, kPiece, {0.2f, 0.8f, 0.8f}, true},
    {kChestPiece11, {5.6f, 1.4f, 0.0f}, kPiece, {0.2f, 0.6f, 0.8f}, true},
    {kChestPiece12, {7.0f, 1.4f, 0.0f}, kPiece, {0.2f, 0.4f, 0.8f}, true},
    // The low row: the eighth piece's track and its twin, piece 13, the front key, the key's parts.
    {kChestPiece8, {-7.0f, -0.6f, 0.0f}, kPiece, {0.9f, 0.5f, 0.9f}, true},
    {kChestPiece8Swap, {-7.0f + kSliderLength, -0.6f, 0.0f}, kPiece, {0.6f, 0.3f, 0.9f}, true},
    {kChestPiece13, {-3.0f, -0.6f, 0.0f}, kPiece, {0.9f, 0.9f, 0.9f}, true},
    {kChestFrontKeyPiece, {-1.0f, -0.6f, 0.0f}, kPiece, {0.9f, 0.8f, 0.1f}, true},
    {kKeyReceiver, {1.0f, -0.6f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {kChestInsertedKey, {1.0f, -0.6f, -0.3f}, kSmall, {0.9f, 0.7f, 0.1f}, true},
    {kChestFinalPiece, {3.0f, -0.6f, 0.0f}, kPiece, {0.9f, 0.2f, 0.5f}, true},
    {kInventoryPiece, {5.0f, -0.6f, 0.0f}, kPiece, {0.3f, 0.9f, 0.9f}, true},
};

// The touched pieces, which every face holds (the board is one).
const char* const kTouched[] = {kChestPiece3,      kChestPiece7,     kChestPiece8,        kChestPiece8Swap,
                                kChestPiece12,     kChestPiece13,    kChestFrontKeyPiece, kKeyReceiver,
                                kChestInsertedKey, kChestFinalPiece, kInventoryPiece};

// The faces: the board's start face straight before it, the chest's faces panels on the board with
// their views a little apart.
struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view; // where its view stands
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.6f}, {0.0f, 0.0f, -kCameraDistance}},
    {kReturnFace, {-7.5f, -3.0f, 0.3f}, {-0.3f, 0.2f, -10.4f}},
    {kChestFace1, {-5.5f, -3.0f, 0.3f}, {-0.2f, 0.2f, -10.3f}},
    {kChestFace2, {-3.5f, -3.0f, 0.3f}, {-0.1f, 0.2f, -10.2f}},
    {kChestFace3, {-1.5f, -3.0f, 0.3f}, {0.1f, 0.2f, -10.2f}},
    {kChestFace4, {0.5f, -3.0f, 0.3f}, {0.2f, 0.2f, -10.3f}},
    {kChestFace5, {2.5f, -3.0f, 0.3f}, {0.3f, 0.2f, -10.4f}},
    {kChestFace6, {4.5f, -3.0f, 0.3f}, {0.2f, -0.2f, -10.4f}},
    {kChestFrontObject, {6.5f, -3.0f, 0.3f}, {0.1f, -0.2f, -10.3f}},
    // The front key's face is seen from the board's view: a continued run starts there.
    {kChestFrontKeyFace, {0.0f, -0.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}},
    {kChestKeyRevealFace, {1.0f, 3.2f, 0.5f}, {-0.4f, 0.3f, -10.5f}},
    {kFinalFace, {3.0f, 0.0f, 0.5f}, {0.5f, 0.3f, -10.6f}},
};
constexpr Vector3f kPanelSize{1.6f, 0.8f, 0.2f};

// Each clip on its one object, a quarter to a whole second long.
struct ClipOn
{
    const char* clip;
    const char* object;
    float seconds;
};
const ClipOn kClips[] = {
    {kChestAnimationClip1, kChestAnimatedPart1, 0.5f},
    {kChestAnimationClip2, kChestAnimatedPart2, 0.75f},
    {kChestAnimationClip3, kChestAnimatedPart3, 0.25f},
};

// The buttons: every piece but the sliders, the pickup and the receiver, with whether a chain shows
// or hides it and whether it starts hidden.
struct ButtonAt
{
    const char* name;
    bool shown;
    bool hidden;
};
const ButtonAt kButtons[] = {
    {kChestPiece1, false, false},        {kChestPiece2, false, false},       {kChestPiece3, false, false},
    {kChestPiece4, false, false},        {kChestPiece5, false, false},       {kChestPiece6, false, false},
    {kChestPiece7, false, false},        {kChestPiece9, false, false},       {kChestPiece10, false, false},
    {kChestPiece11, false, false},       {kChestPiece12, false, false},      {kChestPiece13, false, false},
    {kChestFrontKeyPiece, false, false}, {kChestInsertedKey, true, true},    {kChestFinalPiece, false, false},
    {kLinkedHintObject1, false, false},  {kLinkedHintObject2, false, false}, {kLinkedHintObject3, false, false},
};

const float kKeyRgb[3] = {0.9f, 0.8f, 0.1f};
const float kInventoryPieceRgb[3] = {0.3f, 0.9f, 0.9f};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& b : kBoxes)
        if (Box(shapes, b.name, b.at, b.size, b.rgb, b.collider) == nullptr)
            return false;
    // The chest key, held from the start, waits out of sight.
    if (Box(shapes, kChestKey, Vector3f(-20.0f, 0.0f, 0.0f), kPiece, kKeyRgb, true) == nullptr)
        return false;
    if (!HeldModel(shapes, kChestKey, 0, kKeyRgb) || !HeldModel(shapes, kInventoryPiece, 1, kInventoryPieceRgb) ||
        !MessageBoxGrey(shapes, kMessageGrey))
        return false;
    for (const ClipOn& c : kClips)
    {
        const Shape* on = nullptr;
        for (const Shape& b : kBoxes)
            if (std::string(b.name) == c.object)
                on = &b;
        if (on == nullptr || !LiftClip(shapes, c.clip, on->at, c.seconds))
            return false;
    }
    return true;
}

bool Build(Room& room, int)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    // In the whole Ship the chests' receivers stand on this board (they are its second and third
    // linked objects): its faces hold them, so an item is dropped on them from here.
    if (room.Whole())
        items.insert(items.end(), {kLinkedHintObject2, kLinkedHintObject3});
    // The faces: the board's (the start face) unlocked, the chest's locked until "Begin"; the chest's
    // are panels with colliders of their own.
    for (const FaceAt& f : kFaces)
    {
        const bool start = f.name == kStartFace;
        Game::Face* face = start ? room.Face(f.name, f.at, f.view - f.at, false, items)
                                 : room.Face(f.name, f.at, f.view - f.at, true, items, kPanelSize);
        if (face == nullptr)
            return false;
        face->HintAvailable = false;
    }
    // The chest key in the inventory in its scene state; the inventory piece a pickup at rest.
    Game::InventoryItem* key = room.Held(kChestKey, 0, "ITEM_SHIP_CHEST_KEY");
    Game::InventoryItem* piece = room.Held(kInventoryPiece, 0, "ITEM_SHIP_INVENTORY_PIECE");
    if (key == nullptr || piece == nullptr)
        return false;
    key->State = System::String::FromUtf8(kSceneKeyState);
    room.Give(key);
    std::vector<Game::PuzzleItem*> hinted;
    for (const ButtonAt& b : kButtons)
    {
        // In the whole Ship the second and third linked objects are the chests' receivers, and the
        // thirteenth piece the water chest's pickup (solved when picked up), which take this graph's
        // hints and events themselves; a button beside them would answer for them.
        if (room.Whole() && (std::string(b.name) == kLinkedHintObject2 || std::string(b.name) == kLinkedHintObject3 ||
                             std::string(b.name) == kChestPiece13))
            continue;
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.push_back(button);
        if (b.shown)
            if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(b.name), kVisibility))
                visibility->visible = !b.hidden;
    }
    // The eighth piece and its twin: sliders along x that solve at their end while still held; the
    // twin starts hidden where the eighth's track ends.
    for (const char* name : {kChestPiece8, kChestPiece8Swap})
    {
        auto* slider = room.Item<Game::PuzzleItemSlider>(name, kSlider, 0);
        if (slider == nullptr)
            return false;
        slider->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        slider->slideLength = kSliderLength;
        slider->solveOnlyWhenReleased = false;
        slider->damping = 1.0f;
        hinted.push_back(slider);
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = name == kChestPiece8;
    }
    // The key receiver takes the chest key.
    auto* receiver = room.Item<Game::PuzzleItemReceiveInventory>(kKeyReceiver, kReceiver, 0);
    if (receiver == nullptr || !room.Ok())
        return false;
    receiver->items->Add(room.HeldItem(kChestKey));
    hinted.push_back(receiver);
    // Every hint starts unavailable; the chains offer them.
    for (Game::PuzzleItem* item : hinted)
    {
        std::string name = item->get_gameObject()->get_name()->ToUtf8();
        const std::string hint = "SHIP_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(hint.c_str()));
        item->hintAvailable = false;
    }
    for (const char* name : {kRevealObject1, kRevealObject2})
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = false;
    for (const ClipOn& c : kClips)
        room.Clip(c.object, c.clip);
    // The ambience with two groups, the music with the finale's mood, the box for a key that does not
    // fit.
    GameObject& ambience = room.Plain(kAmbientSoundObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* player = room.Add<Game::RandomClipPlayer>(ambience, kClipPlayer);
    if (player == nullptr || !room.Moods(kMusic, {kFinaleMood}) ||
        room.HudMessageBox(kMessagePrefix, kMessageBox, kMessageGrey) == nullptr)
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"piece3", kChestPiece3},
        {"piece7", kChestPiece7},
        {"piece8", kChestPiece8},
        {"piece12", kChestPiece12},
        {"piece13", kChestPiece13},
        {"front-key", kChestFrontKeyPiece},
        {"receiver", kKeyReceiver},
        {"inserted-key", kChestInsertedKey},
        {"final-piece", kChestFinalPiece},
        {"inventory-piece", kInventoryPiece},
        {"board", kStartFace},
    };
}

// The playthrough's table: each row a step of the player's and the frames its chain needs to settle,
// ending on the moment it names; the faces are where the camera stands when the row begins. The
// strip holds the chest key (slot 0) from the start; the inventory piece takes slot 1.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string board = kStartFace, front = kChestFrontKeyFace, reveal = kChestKeyRevealFace;
    const std::string input = std::string("Ship.ChestExterior.Graph") + " CallInput ";
    // The eighth piece pulled over both tracks and a little past, in pixels from where it stands.
    const float pixelsPerUnit = float(kScreenHeight) / (2.0f * kCameraDistance * std::tan(3.14159265f / 6.0f));
    const float swapTravel = (2.0f * kSliderLength + 0.5f) * pixelsPerUnit;
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the faces unlocked, eleven pieces active (checkpoint 1).
        {Message(input + "Begin"), Wait(20), Moment("begun")},
        // Piece 7: half a second held, the mechanism, then piece 13 active; piece 13 (checkpoint 2).
        {Tap("piece7", board, 2), Wait(90), Tap("piece13", board, 2), Wait(20), Moment("piece13")},
        // Piece 3: the inventory piece's hint (checkpoint 3).
        {Tap("piece3", board, 2), Wait(20), Moment("piece3")},
        // The eighth piece pulled: solved at its end, its twin takes the drag on to its own end, whose
        // mechanism frees the inventory piece (checkpoint 5).
        {DragBy("piece8", board, swapTravel, 0.0f, 60), Wait(90), Moment("swapped")},
        // The inventory piece taken, its prompt closed: piece 12 active (checkpoint 4).
        {Tap("inventory-piece", board, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("piece-taken")},
        // Piece 12: the front key uncovered, its face focused (checkpoint 6).
        {Tap("piece12", board, 2), Wait(90), Moment("front-key")},
        // The key in its scene state: the box, closed by a touch.
        {HudDrag("slot0", "receiver", front, 22), Wait(20), Look("box-shown"), Wait(70), Tap("board", front), Wait(20),
         Moment("box-closed")},
        // The front key piece solved, the key fits; dropped again, it is taken.
        {Tap("front-key", front, 2), Wait(20), HudDrag("slot0", "receiver", front, 22), Wait(30), Moment("inserted")},
        // The inserted key worked: its face focused, the reveal, the final piece active.
        {Tap("inserted-key", front, 2), Wait(120), Moment("revealed")},
        // The final piece: its face focused, the mood, the clip group, "End".
        {Tap("final-piece", reveal, 2), Wait(120), Moment("end")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    return steps;
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, ReplayObjects(built));
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // A continued run goes on from the front key's checkpoint.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "front-key", folder, "ship-chest-exterior", error);
}
} // namespace ShipChestExteriorPart

namespace ShipRoom
{
const Corner& ChestExteriorCorner()
{
    using namespace ShipChestExteriorPart;
    static const Corner corner{
        "ShipChestExterior",
        "Ship.ChestExterior.Graph",
        "ship-chest-exterior",
        {{"ship-chest-exterior",
          "the chest's exterior (tools/datagen/content/ShipChestExteriorPart.cpp on ShipRoom.h): the "
          "ShipChestExterior graph's 40 objects on the room frame; its replay in ship-chest-exterior.touches, "
          "ship-chest-exterior.moments and ship-chest-exterior-continue.touches",
          0}},
        &Game::ShipChestExteriorComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::PuzzleItemSlider::s_Type,
         &Game::RandomClipPlayer::s_Type, &Game::MusicManager::s_Type, &Game::MessageBox::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Ship/ShipChestExterior.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 6);
    return corner;
}
} // namespace ShipRoom
