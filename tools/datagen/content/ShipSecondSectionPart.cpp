// The miniature ship's second section (variants "ship-second-section", "ship-second-section-broken") on
// the Ship's frame (tools/datagen/content/ShipRoom.h): every object the Ship_MiniShipSecondSection
// graph looks up by name, from the Ship's name table, with what its chains reach, on one board before
// a start face of its own; the section's seven faces are panels on the board whose views stand a
// little apart, so each focus and each cutscene's end moves the camera, and every touched item is seen
// from each of them. The first receiver starts at rest ("Begin", which the driver calls, wakes it);
// the second and third start active, since the first section's release frees the third and no graph
// wakes the second. The first receiver's item and a wrong item start in the inventory; the other two
// receivers' items are pickups the chains wake. Five cutscenes are seen by the cutscene camera; nine
// finale objects start hidden and the finale's light off. Bad scene data: "ship-second-section-broken"
// (its checks off) leaves the reveal's cutscene object without its Cutscene. The replay
// (ship-second-section.touches, .moments, and the -continue run from checkpoint 6) plays the eleven
// steps with a wrong item first (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_ship_second_section*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Ship/Ship_MiniShipSecondSection.graph.h"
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
namespace ShipSecondSectionPart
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
    kNoRevealCutscene, // the reveal's cutscene object without its Cutscene
};

constexpr const char* kStartFace = "Ship.SecondSection.Board";
constexpr const char* kWrongItem = "Ship.SecondSection.WrongItem";

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{0.9f, 0.9f, 0.4f};
constexpr Vector3f kSmall{0.6f, 0.6f, 0.3f};
const Shape kBoxes[] = {
    // The top row: the finale's objects, its light and the two animated parts.
    {kFinaleObject1, {-6.0f, 3.2f, 0.0f}, kSmall, {0.9f, 0.3f, 0.3f}, false},
    {kSecondFinaleObject2, {-5.0f, 3.2f, 0.0f}, kSmall, {0.9f, 0.5f, 0.3f}, false},
    {kSecondFinaleObject3, {-4.0f, 3.2f, 0.0f}, kSmall, {0.9f, 0.7f, 0.3f}, false},
    {kFinaleObject4, {-3.0f, 3.2f, 0.0f}, kSmall, {0.9f, 0.9f, 0.3f}, false},
    {kSecondFinaleObject5, {-2.0f, 3.2f, 0.0f}, kSmall, {0.7f, 0.9f, 0.3f}, false},
    {kFinaleObject6, {-1.0f, 3.2f, 0.0f}, kSmall, {0.5f, 0.9f, 0.3f}, false},
    {kFinaleObject7, {0.0f, 3.2f, 0.0f}, kSmall, {0.3f, 0.9f, 0.5f}, false},
    {kFinaleObject8, {1.0f, 3.2f, 0.0f}, kSmall, {0.3f, 0.9f, 0.7f}, false},
    {kSecondFinaleObject9, {2.0f, 3.2f, 0.0f}, kSmall, {0.3f, 0.9f, 0.9f}, false},
    {kSecondFinaleSwitchObject, {3.5f, 3.2f, 0.0f}, kSmall, {0.9f, 0.9f, 0.6f}, false},
    {kAnimatedPart1, {5.0f, 3.2f, 0.0f}, {1.4f, 0.6f, 0.4f}, {0.6f, 0.6f, 0.7f}, false},
    {kSecondAnimatedPart2, {6.8f, 3.2f, 0.0f}, {1.4f, 0.6f, 0.4f}, {0.7f, 0.5f, 0.3f}, false},
    // The middle row: the receivers, what their matches show and the reveal.
    {kReceiver1, {-6.0f, 1.2f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {kSecondPlacedItem1, {-6.0f, 1.2f, -0.3f}, kSmall, {0.9f, 0.2f, 0.9f}, false},
    {kSecondReceiver2, {-3.5f, 1.2f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.45f, 0.45f, 0.45f}, true},
    {kSecondPlacedItem2, {-3.5f, 1.2f, -0.3f}, kSmall, {0.7f, 0.2f, 0.9f}, true},
    {kReceiver3, {-1.0f, 1.2f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.4f, 0.4f, 0.4f}, true},
    {kSecondPlacedItem3, {-1.0f, 1.2f, -0.3f}, kSmall, {0.5f, 0.2f, 0.9f}, false},
    {kSecondFadeRevealObject, {1.5f, 1.2f, 0.0f}, {1.2f, 0.8f, 0.4f}, {0.95f, 0.95f, 0.95f}, false},
    {kSecondInventoryItem2, {4.0f, 1.2f, 0.0f}, kItem, {0.2f, 0.9f, 0.5f}, true},
    {kSecondInventoryItem3, {6.0f, 1.2f, 0.0f}, kItem, {0.2f, 0.5f, 0.9f}, true},
    // The low row: the puzzle items and the two hinted objects.
    {kSecondPuzzleItem1, {-6.5f, -0.8f, 0.0f}, kItem, {0.8f, 0.2f, 0.2f}, true},
    {kSecondPuzzleItem2, {-5.0f, -0.8f, 0.0f}, kItem, {0.8f, 0.4f, 0.2f}, true},
    {kSecondPuzzleItem3, {-3.5f, -0.8f, 0.0f}, kItem, {0.8f, 0.6f, 0.2f}, true},
    {kSecondPuzzleItem4, {-2.0f, -0.8f, 0.0f}, kItem, {0.8f, 0.8f, 0.2f}, true},
    {kSecondPuzzleItem5, {-0.5f, -0.8f, 0.0f}, kItem, {0.6f, 0.8f, 0.2f}, true},
    {kSecondPuzzleItem6, {1.0f, -0.8f, 0.0f}, kItem, {0.4f, 0.8f, 0.2f}, true},
    {kSecondHintObject1, {3.0f, -0.8f, 0.0f}, kSmall, {0.6f, 0.6f, 0.6f}, true},
    {kSecondHintObject2, {4.5f, -0.8f, 0.0f}, kSmall, {0.65f, 0.65f, 0.65f}, true},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kReceiver1,         kSecondReceiver2,      kReceiver3,
                                kSecondPlacedItem2, kSecondInventoryItem2, kSecondInventoryItem3,
                                kSecondPuzzleItem1, kSecondPuzzleItem2,    kSecondPuzzleItem3,
                                kSecondPuzzleItem4, kSecondPuzzleItem5,    kSecondPuzzleItem6,
                                kSecondHintObject1, kSecondHintObject2};

struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view; // where its view stands
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.6f}, {0.0f, 0.0f, -kCameraDistance}, false},
    {kFace1, {-6.0f, -3.0f, 0.3f}, {-0.3f, 0.2f, -10.4f}, false},
    {kFace2, {-4.0f, -3.0f, 0.3f}, {-0.2f, 0.2f, -10.3f}, false},
    {kSecondFace3, {-2.0f, -3.0f, 0.3f}, {-0.3f, -0.2f, -10.3f}, true},
    {kSecondFace4, {0.0f, -3.0f, 0.3f}, {0.3f, -0.2f, -10.4f}, true},
    // Face 5 is seen from the board's view: a continued run starts there.
    {kSecondFace5, {2.0f, -3.0f, 0.3f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kSecondFace6, {4.0f, -3.0f, 0.3f}, {-0.4f, 0.3f, -10.6f}, true},
    {kFace7, {6.0f, -3.0f, 0.3f}, {0.2f, 0.3f, -10.5f}, true},
};
constexpr Vector3f kPanelSize{1.6f, 0.8f, 0.2f};

// The held items: the first receiver's item and the wrong item given, the other two pickups.
struct Held
{
    const char* name;
    float rgb[3];
    const char* displayKey;
    bool given;
};
const Held kHeld[] = {
    {kInventoryItem1, {0.9f, 0.2f, 0.5f}, "ITEM_SHIP_SECOND_ITEM1", true},
    {kWrongItem, {0.9f, 0.1f, 0.1f}, "ITEM_SHIP_WRONG_ITEM", true},
    {kSecondInventoryItem2, {0.2f, 0.9f, 0.5f}, "ITEM_SHIP_SECOND_ITEM2", false},
    {kSecondInventoryItem3, {0.2f, 0.5f, 0.9f}, "ITEM_SHIP_SECOND_ITEM3", false},
};

struct ClipOn
{
    const char* clip;
    const char* object;
    float seconds;
};
const ClipOn kClips[] = {
    {kSecondSectionClip1, kAnimatedPart1, 0.5f},
    {kAnimationClip3, kSecondPlacedItem3, 0.25f},
    {kSecondSectionClip2, kSecondAnimatedPart2, 0.75f},
};

// The buttons, with the state each starts in.
struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {
    {kSecondPlacedItem2, 0}, {kSecondPuzzleItem1, 0}, {kSecondPuzzleItem2, 0},
    {kSecondPuzzleItem3, 0}, {kSecondPuzzleItem4, 0}, {kSecondPuzzleItem5, 0},
    {kSecondPuzzleItem6, 2}, {kSecondHintObject1, 0}, {kSecondHintObject2, 0},
};

// What a chain shows, hidden at the start.
const char* const kHidden[] = {
    kSecondPlacedItem1,   kSecondPlacedItem2,   kSecondPlacedItem3,  kSecondFadeRevealObject, kFinaleObject1,
    kSecondFinaleObject2, kSecondFinaleObject3, kFinaleObject4,      kSecondFinaleObject5,    kFinaleObject6,
    kFinaleObject7,       kFinaleObject8,       kSecondFinaleObject9};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& b : kBoxes)
        if (Box(shapes, b.name, b.at, b.size, b.rgb, b.collider) == nullptr)
            return false;
    // The given items wait out of sight; every held item's icon is its model's.
    for (int i = 0; i < int(std::size(kHeld)); ++i)
    {
        if (kHeld[i].given && Box(shapes, kHeld[i].name, Vector3f(-20.0f - 2.0f * float(i), 0.0f, 0.0f), kItem,
                                  kHeld[i].rgb, true) == nullptr)
            return false;
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    }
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

bool Build(Room& room, int fault)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    for (const FaceAt& f : kFaces)
    {
        Game::Face* face = f.name == kStartFace ? room.Face(f.name, f.at, f.view - f.at, f.locked, items)
                                                : room.Face(f.name, f.at, f.view - f.at, f.locked, items, kPanelSize);
        if (face == nullptr)
            return false;
    }
    for (const Held& h : kHeld)
    {
        Game::InventoryItem* item = room.Held(h.name, 0, h.displayKey);
        if (item == nullptr)
            return false;
        if (h.given)
            room.Give(item);
    }
    std::vector<Game::PuzzleItem*> hinted;
    for (const ButtonAt& b : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.push_back(button);
    }
    // The receivers, each taking its item: the first at rest, the others active.
    const std::pair<const char*, const char*> receivers[] = {
        {kReceiver1, kInventoryItem1}, {kSecondReceiver2, kSecondInventoryItem2}, {kReceiver3, kSecondInventoryItem3}};
    for (auto [name, item] : receivers)
    {
        auto* receiver = room.Item<Game::PuzzleItemReceiveInventory>(name, kReceiver, name == kReceiver1 ? 0 : 2);
        if (receiver == nullptr || !room.Ok())
            return false;
        receiver->items->Add(room.HeldItem(item));
        hinted.push_back(receiver);
    }
    for (Game::PuzzleItem* item : hinted)
    {
        const std::string name = item->get_gameObject()->get_name()->ToUtf8();
        const std::string key = "SHIP_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    for (const char* name : kHidden)
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = false;
    if (!room.Ok())
        return false;
    auto* light =
        static_cast<Behaviour*>(room.AddComponent(*room.Object(kSecondFinaleSwitchObject), kFinaleComponentName));
    if (light == nullptr)
        return false;
    light->SetEnabled(false);
    for (const ClipOn& c : kClips)
        room.Clip(c.object, c.clip);
    if (!room.Ok())
        return false;
    // The five cutscenes and their camera; the broken room's reveal cutscene is a plain object.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera"));
    if (camera == nullptr)
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    const char* cutscenes[] = {kSecondCutscene1, kSecondCutscene2, kSecondCutscene3, kSecondCutscene4,
                               kSecondCutscene5};
    float x = -4.0f;
    for (const char* name : cutscenes)
    {
        const Vector3f at(x, 0.2f, -1.0f);
        x += 2.0f;
        if (fault == kNoRevealCutscene && name == kSecondCutscene4)
            room.Plain(name, at);
        else if (OneTrackCutscene(room, room.Plain(name, at), kCutscene) == nullptr)
            return false;
    }
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"receiver1", kReceiver1},       {"receiver2", kSecondReceiver2},  {"receiver3", kReceiver3},
        {"placed2", kSecondPlacedItem2}, {"item2", kSecondInventoryItem2}, {"item3", kSecondInventoryItem3},
        {"puzzle2", kSecondPuzzleItem2}, {"puzzle3", kSecondPuzzleItem3},  {"puzzle4", kSecondPuzzleItem4},
        {"puzzle5", kSecondPuzzleItem5},
    };
}

// The playthrough's table: each row a step of the player's and the frames its chain needs to settle,
// ending on the moment it names; the faces are where the camera stands when the row begins (a
// cutscene ends on its face). The strip holds the first receiver's item (slot 0) and the wrong item
// (slot 1); each pickup then takes slot 1 behind the wrong item.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string board = kStartFace, face3 = kSecondFace3, face4 = kSecondFace4, face5 = kSecondFace5,
                      face6 = kSecondFace6;
    const std::string input = std::string("Ship.SecondSection.Graph") + " CallInput ";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the first faces locked, the first receiver active (checkpoint 1).
        {Message(input + "Begin"), Wait(20), Moment("begun")},
        // The wrong item on the first receiver: not its item, it stays in the strip.
        {HudDrag("slot1", "receiver1", board, 22), Wait(30), Moment("wrong-refused")},
        // The first item: face 3, the receiver solved, the first cutscene; then two items (checkpoint 2).
        {HudDrag("slot0", "receiver1", board, 22), Wait(60), Look("first-cutscene"), Wait(300), Moment("first-match")},
        // The second receiver's item taken, its prompt closed (checkpoint 3).
        {Tap("item2", face3, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item2-taken")},
        // On the second receiver: the placed item woken, the receiver at rest, a save.
        {HudDrag("slot1", "receiver2", face3, 22), Wait(30), Moment("second-match")},
        // The placed item: face 4, the second cutscene; then the second item (checkpoint 4).
        {Tap("placed2", face3, 2), Wait(360), Moment("second-cutscene")},
        // The second item: the third cutscene; then the third (checkpoint 5).
        {Tap("puzzle2", face4, 2), Wait(360), Moment("third-cutscene")},
        // The third item: faces swapped, the animated part, face 5 focused (checkpoint 6).
        {Tap("puzzle3", face3, 2), Wait(150), Moment("face5")},
        // The third receiver's item taken (checkpoint 7), then matched (checkpoint 8).
        {Tap("item3", face5, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item3-taken")},
        {HudDrag("slot1", "receiver3", face5, 22), Wait(30), Moment("third-match")},
        // The fourth item: half a second to black, the reveal shown, the reveal cutscene as it fades
        // in (checkpoint 9).
        {Tap("puzzle4", face5, 2), Wait(31), Look("black"), Wait(330), Moment("revealed")},
        // The fifth item: half a second, nine shown, the light, two clips, the finale cutscene, "End".
        {Tap("puzzle5", face6, 2), Wait(60), Look("finale-clips"), Wait(360), Moment("end")},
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
    // A continued run goes on from face 5's checkpoint.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "face5", folder, "ship-second-section", error);
}
} // namespace ShipSecondSectionPart

namespace ShipRoom
{
const Corner& SecondSectionCorner()
{
    using namespace ShipSecondSectionPart;
    static const Corner corner{
        "ShipSecondSection",
        "Ship.SecondSection.Graph",
        "ship-second-section",
        {{"ship-second-section",
          "the miniature ship's second section (tools/datagen/content/ShipSecondSectionPart.cpp on ShipRoom.h): the "
          "Ship_MiniShipSecondSection graph's 44 objects on the room frame; its replay in ship-second-section.touches, "
          "ship-second-section.moments and ship-second-section-continue.touches",
          kPlain},
         {"ship-second-section-broken",
          "ship-second-section built with its checks off: the reveal's cutscene object without its Cutscene",
          kNoRevealCutscene, false}},
        &Game::Ship_MiniShipSecondSectionComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Ship/Ship_MiniShipSecondSection.literals.inc"
#undef GRAPH_LITERAL
        },
        4,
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
