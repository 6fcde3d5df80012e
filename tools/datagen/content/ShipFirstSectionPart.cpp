// The miniature ship's first section (variants "ship-first-section", "ship-first-section-no-receive",
// "ship-first-section-no-face-camera") on the Ship's frame (tools/datagen/content/ShipRoom.h): every
// object the Ship_MiniShipFirstSection graph looks up by name, from the Ship's name table, with what
// its chains reach, on one board seen from seven faces whose views stand a little apart before it.
// The receiver cutscene's face is the start face; the first face, a panel at the board's top left,
// is reached from it by a spread (its first look offers the first item's hint). The first item and
// the hinted item start active and the first faces unlocked (no graph sets them); what the chains
// wake starts locked, and what they show hidden. The receiver item and the chest key are pickups; a
// wrong item starts in the inventory. Each clip is a quarter to a whole second; both cutscenes are
// seen by the cutscene camera. Bad scene data: "--rename-object shipReceiver",
// "ship-first-section-no-receive" (the receiver a plain button) and
// "ship-first-section-no-face-camera" (the reveal face without its view). The replay
// (ship-first-section.touches, .moments, and the -continue run from the release's checkpoint) plays
// the section by touches from the first look to the finale's "End" (Tests/Classes/PlayerEndToEnd.py,
// cases player_e2e_ship_first_section*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Ship/Ship_MiniShipFirstSection.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/ShipRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace ShipFirstSectionPart
{
using namespace ShipRoom;
#define SHIP_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/ShipData.def"
#undef SHIP_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kCutscene,
    kOwnCount
};

enum Fault
{
    kPlain,
    kNoReceive,    // the receiver a plain button, without its receiving script
    kNoFaceCamera, // the reveal face without its view: the camera cannot go there
};

constexpr const char* kWrongItem = "Ship.FirstSection.WrongItem";

// The board's boxes: name, centre, size, colour, collider.
struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{1.0f, 1.0f, 0.4f};
constexpr Vector3f kSmall{0.8f, 0.8f, 0.3f};
const Shape kBoxes[] = {
    // The top row: what the chains animate, switch and show.
    {kAnimatedPart1, {-4.5f, 3.0f, 0.0f}, {1.6f, 0.8f, 0.4f}, {0.6f, 0.6f, 0.7f}, false},
    {kFinalePart, {-2.5f, 3.0f, 0.0f}, {1.6f, 0.8f, 0.4f}, {0.7f, 0.5f, 0.3f}, false},
    {kSwitchTarget, {-0.5f, 3.0f, 0.0f}, kSmall, {0.9f, 0.9f, 0.6f}, false},
    {kFinaleShowObject1, {1.5f, 3.0f, 0.0f}, kSmall, {0.9f, 0.3f, 0.3f}, false},
    {kFinaleShowObject2, {3.0f, 3.0f, 0.0f}, kSmall, {0.3f, 0.9f, 0.3f}, false},
    {kFinaleShowObject3, {4.5f, 3.0f, 0.0f}, kSmall, {0.3f, 0.3f, 0.9f}, false},
    {kFinaleShowObject4, {6.0f, 3.0f, 0.0f}, kSmall, {0.9f, 0.9f, 0.3f}, false},
    // The middle row: the items the section's chains run on.
    {kFirstItem, {-7.0f, 0.8f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    {kHintedItem, {-5.0f, 0.8f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kReceiverItem, {-3.0f, 0.8f, 0.0f}, kItem, {0.2f, 0.9f, 0.5f}, true},
    {kShipReceiver, {-1.0f, 0.8f, 0.0f}, {1.4f, 1.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {kInsertedItem, {1.0f, 0.8f, 0.0f}, kItem, {0.9f, 0.2f, 0.9f}, true},
    {kRevealedItem, {3.0f, 0.8f, 0.0f}, kItem, {0.2f, 0.9f, 0.9f}, true},
    {kFinaleItem, {5.0f, 0.8f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kChestKey, {7.0f, 0.8f, 0.0f}, kItem, {0.9f, 0.8f, 0.1f}, true},
    // The low row: the two swap sequences, the released items, the chest's front.
    {kSwapItemA1, {-7.0f, -1.2f, 0.0f}, kSmall, {0.8f, 0.2f, 0.2f}, true},
    {kSwapItemA2, {-5.8f, -1.2f, 0.0f}, kSmall, {0.8f, 0.4f, 0.2f}, true},
    {kSwapItemA3, {-4.6f, -1.2f, 0.0f}, kSmall, {0.8f, 0.6f, 0.2f}, true},
    {kSwapItemB1, {-3.0f, -1.2f, 0.0f}, kSmall, {0.2f, 0.2f, 0.8f}, true},
    {kSwapItemB2, {-1.8f, -1.2f, 0.0f}, kSmall, {0.2f, 0.4f, 0.8f}, true},
    {kSwapItemB3, {-0.6f, -1.2f, 0.0f}, kSmall, {0.2f, 0.6f, 0.8f}, true},
    {kReleasedItemA, {1.5f, -1.2f, 0.0f}, kSmall, {0.5f, 0.8f, 0.5f}, true},
    {kReceiver3, {3.0f, -1.2f, 0.0f}, kSmall, {0.4f, 0.4f, 0.4f}, true},
    {kReleasedItemB, {4.5f, -1.2f, 0.0f}, kSmall, {0.5f, 0.5f, 0.8f}, true},
    {kChestFrontObject, {6.5f, -1.2f, 0.0f}, {1.4f, 0.8f, 0.4f}, {0.6f, 0.4f, 0.2f}, true},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kFirstItem,    kHintedItem,    kReceiverItem,    kShipReceiver, kInsertedItem,
                                kRevealedItem, kFinaleItem,    kChestKey,        kSwapItemA1,   kSwapItemA2,
                                kSwapItemA3,   kSwapItemB1,    kSwapItemB2,      kSwapItemB3,   kReleasedItemA,
                                kReceiver3,    kReleasedItemB, kChestFrontObject};

// The faces: the receiver cutscene's (the start face) straight before the board, the others' views
// a little apart, so each focus moves the camera; the first face a panel of its own (its collider
// takes the spread), the others plain objects.
struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view; // where its view stands
    bool locked;
};
const FaceAt kFaces[] = {
    {kReceiverCutsceneFace, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, false},
    {kFirstFace, {-7.5f, 2.9f, 0.3f}, {-0.3f, 0.2f, -10.4f}, false},
    {kRevealFace, {3.0f, 0.0f, 0.5f}, {0.4f, 0.0f, -10.3f}, true},
    {kFocusFace, {5.0f, 0.0f, 0.5f}, {0.3f, -0.2f, -10.2f}, true},
    {kSideFaceA, {-6.0f, -3.0f, 0.5f}, {-0.4f, -0.3f, -10.6f}, true},
    {kSideFaceB, {6.0f, -3.0f, 0.5f}, {0.4f, -0.3f, -10.6f}, true},
    {kReturnFace, {0.0f, -2.0f, 0.5f}, {0.0f, -0.3f, -10.4f}, false},
};
constexpr Vector3f kFirstFaceSize{1.6f, 1.0f, 0.2f};

// The held items: the receiver item and the chest key on the board, the wrong item given.
struct Held
{
    const char* name;
    float rgb[3];
    const char* displayKey;
};
const Held kHeld[] = {
    {kReceiverItem, {0.2f, 0.9f, 0.5f}, "ITEM_SHIP_RECEIVER_ITEM"},
    {kChestKey, {0.9f, 0.8f, 0.1f}, "ITEM_SHIP_CHEST_KEY"},
    {kWrongItem, {0.9f, 0.1f, 0.1f}, "ITEM_SHIP_WRONG_ITEM"},
};

// Each clip on its one object, a quarter to a whole second long.
struct ClipOn
{
    const char* clip;
    const char* object;
    float seconds;
};
const ClipOn kClips[] = {
    {kAnimatedPartClip, kAnimatedPart1, 0.5f},
    {kRevealClip, kRevealedItem, 0.25f},
    {kAnimationClip3, kFinaleItem, 0.75f},
    {kFinalePartClip, kFinalePart, 1.0f},
};

// The puzzle items as buttons, with the state each starts in, whether it starts hidden and whether
// a chain shows or hides it (its visibility controller).
struct ButtonAt
{
    const char* name;
    int state;
    bool hidden;
    bool shown;
};
const ButtonAt kButtons[] = {
    {kFirstItem, 2, false, false},    {kHintedItem, 2, false, false},    {kInsertedItem, 0, true, true},
    {kRevealedItem, 0, false, false}, {kFinaleItem, 0, false, false},    {kSwapItemA1, 2, false, true},
    {kSwapItemA2, 0, true, true},     {kSwapItemA3, 0, true, true},      {kSwapItemB1, 2, false, true},
    {kSwapItemB2, 0, true, true},     {kSwapItemB3, 0, true, true},      {kReleasedItemA, 0, false, false},
    {kReceiver3, 0, false, false},    {kReleasedItemB, 0, false, false}, {kChestFrontObject, 0, false, false},
};

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& b : kBoxes)
        if (Box(shapes, b.name, b.at, b.size, b.rgb, b.collider) == nullptr)
            return false;
    // The wrong item waits out of sight; every held item's icon is its model's.
    const float wrongRgb[3] = {0.9f, 0.1f, 0.1f};
    if (Box(shapes, kWrongItem, Vector3f(-20.0f, 0.0f, 0.0f), kItem, wrongRgb, true) == nullptr)
        return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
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

// A cutscene of half a second on its own object, seen by the cutscene camera; false on a failure.
bool Cutscene(Room& room, const char* name, Vector3f at)
{
    return OneTrackCutscene(room, room.Plain(name, at), kCutscene) != nullptr;
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    // The faces first: the receiver cutscene's is the start face. Without its view the reveal face
    // is a plain object with its Face.
    Game::Face* start = nullptr;
    for (const FaceAt& f : kFaces)
    {
        Game::Face* face = nullptr;
        const Vector3f viewFrom = f.view - f.at;
        if (fault == kNoFaceCamera && f.name == kRevealFace)
        {
            GameObject& go = room.Plain(f.name, f.at);
            face = room.Add<Game::Face>(go, kFace);
            if (face != nullptr)
                face->Locked = f.locked;
        }
        else if (f.name == kFirstFace || (room.Whole() && f.name == kRevealFace))
            face = room.Face(f.name, f.at, viewFrom, f.locked, items, kFirstFaceSize);
        else
            face = room.Face(f.name, f.at, viewFrom, f.locked, items);
        if (face == nullptr)
            return false;
        // The return face's hint waits for the chest key.
        if (f.name == kReturnFace)
            face->HintAvailable = false;
        if (start == nullptr)
            start = face;
        else if (f.name == kFirstFace)
        {
            // The first face: a spread on it from the start face, the back button back.
            start->AdjacentFaces->Add(face->get_transform());
            face->FaceLink = start;
        }
        else if (room.Whole() && f.name == kRevealFace)
        {
            // In the whole level the reveal locks this corner's first face, and the second section
            // gets back here for its third receiver: a spread on the reveal face from the level's
            // start face, a pinch back to it.
            room.StartFace()->AdjacentFaces->Add(face->get_transform());
            face->FaceLink = room.StartFace();
        }
    }
    // The pickups (locked until the chains wake them) and the wrong item in the inventory.
    for (const Held& h : kHeld)
    {
        Game::InventoryItem* item = room.Held(h.name, 0, h.displayKey);
        if (item == nullptr)
            return false;
        if (h.name == kWrongItem)
            room.Give(item);
    }
    // The buttons, pressed into the board.
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const ButtonAt& b : kButtons)
    {
        // In the whole Ship the chest's front is the chest exterior's face and the third receiver the
        // second section's, which take this section's hint and release themselves; a button on them
        // would take their touches.
        if (room.Whole() && (std::string(b.name) == kChestFrontObject || std::string(b.name) == kReceiver3))
            continue;
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(b.name, button);
        if (b.shown)
            if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(b.name), kVisibility))
                visibility->visible = !b.hidden;
    }
    // The receiver, locked until the receiver cutscene; it takes the receiver item. Without its
    // receiving script it is a plain button.
    Game::PuzzleItem* receiver = nullptr;
    if (fault == kNoReceive)
        receiver = room.Item<Game::PuzzleItemButton>(kShipReceiver, kButton, 0);
    else if (auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(kShipReceiver, kReceiver, 0))
    {
        receiving->items->Add(room.HeldItem(kReceiverItem));
        receiver = receiving;
    }
    if (receiver == nullptr || !room.Ok())
        return false;
    hinted.emplace_back(kShipReceiver, receiver);
    // Every hint starts unavailable; the chains offer them.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "SHIP_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    // The finale's objects hidden, its light off.
    for (const char* name : {kFinaleShowObject1, kFinaleShowObject2, kFinaleShowObject3, kFinaleShowObject4})
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = false;
    if (!room.Ok())
        return false;
    auto* light = static_cast<Behaviour*>(room.AddComponent(*room.Object(kSwitchTarget), kFinaleComponentName));
    if (light == nullptr)
        return false;
    light->SetEnabled(false);
    // The clips on their objects.
    for (const ClipOn& c : kClips)
        room.Clip(c.object, c.clip);
    if (!room.Ok())
        return false;
    // The two cutscenes and their camera; a cutscene that cannot start would hold the section, so its
    // controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera"));
    if (camera == nullptr || !Cutscene(room, kReceiverCutscene, Vector3f(-1.0f, 0.8f, -1.0f)) ||
        !Cutscene(room, kFinaleCutscene, Vector3f(0.0f, -2.0f, -1.0f)))
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"first-face", kFirstFace},       {"first-item", kFirstItem},   {"hinted-item", kHintedItem},
        {"receiver-item", kReceiverItem}, {"receiver", kShipReceiver},  {"inserted-item", kInsertedItem},
        {"revealed-item", kRevealedItem}, {"finale-item", kFinaleItem}, {"chest-key", kChestKey},
        {"swap-a1", kSwapItemA1},         {"swap-a2", kSwapItemA2},     {"swap-b1", kSwapItemB1},
        {"swap-b2", kSwapItemB2},
    };
}

// The playthrough's table: each row a step of the player's and the frames its chain needs to
// settle, ending on the moment it names; the faces are where the camera stands when the row begins.
// The strip holds the wrong item (slot 0) from the start; the receiver item takes slot 1.
std::vector<Playthrough::Step> ReplaySteps(const Built& built)
{
    using namespace Playthrough;
    const std::string start = kReceiverCutsceneFace, first = kFirstFace, focus = kFocusFace;
    // Without the reveal face's view the camera stays where it was.
    const std::string reveal = built.fault == kNoFaceCamera ? start : std::string(kRevealFace);
    const std::vector<std::vector<Step>> rows = {
        // The first face seen: the first item's hint.
        {Wait(10), Spread("first-face", start), Wait(60), Moment("first-face")},
        // The first item: half a second held, the part's clip, the receiver item active.
        {Tap("first-item", first, 2), Wait(90), Moment("part-animated")},
        // The receiver item taken, its prompt closed (checkpoint 2).
        {Tap("receiver-item", first, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item-taken")},
        // The swap sequences, two steps each.
        {Tap("swap-a1", first, 2), Wait(10), Tap("swap-a2", first, 2), Wait(10), Tap("swap-b1", first, 2), Wait(10),
         Tap("swap-b2", first, 2), Wait(10), Moment("swapped")},
        // The hinted item: the receiver cutscene, then the receiver active (checkpoint 3).
        {Tap("hinted-item", first, 2), Wait(60), Look("receiver-cutscene"), Wait(330), Moment("receiver-active")},
        // The wrong item on the receiver: not its item, it stays in the strip.
        {HudDrag("slot0", "receiver", start, 22), Wait(30), Moment("wrong-refused")},
        // The receiver item: the inserted item shown and active, the receiver solved, a save.
        {HudDrag("slot1", "receiver", start, 22), Wait(30), Moment("matched")},
        // The inserted item: the faces swapped, the reveal face focused, the revealed item's clip.
        {Tap("inserted-item", start, 2), Wait(120), Moment("revealed")},
        // The revealed item: the release (checkpoint 1 as the camera starts for the focus face).
        {Tap("revealed-item", reveal, 2), Wait(90), Moment("released")},
        // The chest key taken, its prompt closed (checkpoint 4, "ChestKeyPickedUp").
        {Wait(20), Tap("chest-key", focus, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("key-taken")},
        // The finale item: half a second, four shown, the light, two clips, the cutscene, "End".
        {Tap("finale-item", focus, 2), Wait(120), Look("finale-clips"), Wait(180), Moment("end")},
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
    // A continued run goes on from the release's checkpoint.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "released", folder, "ship-first-section", error);
}
} // namespace ShipFirstSectionPart

namespace ShipRoom
{
const Corner& FirstSectionCorner()
{
    using namespace ShipFirstSectionPart;
    static const Corner corner{
        "ShipFirstSection",
        "Ship.FirstSection.Graph",
        "ship-first-section",
        {{"ship-first-section",
          "the miniature ship's first section (tools/datagen/content/ShipFirstSectionPart.cpp on ShipRoom.h): the "
          "Ship_MiniShipFirstSection graph's 36 objects on the room frame; its replay in ship-first-section.touches, "
          "ship-first-section.moments and ship-first-section-continue.touches",
          kPlain},
         {"ship-first-section-no-receive",
          "ship-first-section with the receiver a plain button, without its receiving script", kNoReceive},
         {"ship-first-section-no-face-camera", "ship-first-section with the reveal face without its view",
          kNoFaceCamera}},
        &Game::Ship_MiniShipFirstSectionComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Ship/Ship_MiniShipFirstSection.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 3);
    return corner;
}
} // namespace ShipRoom
