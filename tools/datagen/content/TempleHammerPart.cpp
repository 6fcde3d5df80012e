// The Temple's hammer (variant "temple-hammer") on the Temple's frame (tools/datagen/content/TempleRoom.h):
// every object the Temple_Hammer graph looks up by name, from the Temple's name table, on one board.
// Roles: items A and B are pickups (item A active from the start); parts 1 and 2, items 1 to 5 and the
// locked object are buttons the player taps (the locked object active until placement B); receiver A
// starts active, receiver B locked until item B's pick-up; the wheel is a winder, which the replay
// solves by its Solve message once placement B has released it; faces 1 and 5 have views a little
// apart from the start face's, so the camera moves to them. The replay (temple-hammer.touches,
// .moments, and the -continue run after checkpoint 3) calls "Begin" through the host's driver and plays
// the seven steps to "End" (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_temple_hammer*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_Hammer.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHandleWinder.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TempleHammerPart
{
using namespace TempleRoom;
#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kCutscene,
    kWinder,
    kGauge,
    kOwnCount
};

constexpr const char* kStartFace = "Temple.Hammer.StartFace";
constexpr const char* kDrum = "Temple.Hammer.Drum";
constexpr const char* kWeight = "Temple.Hammer.Weight";
constexpr const char* kGaugeName = "Temple.Hammer.Gauge";

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{0.9f, 0.9f, 0.4f};
constexpr Vector3f kReceiverSize{1.2f, 1.2f, 0.4f};
const Shape kShapes[] = {
    // The top row: the receivers, the parts, the shown and hidden objects (the middle column stays
    // free: the frame's own check casts a ray down it).
    {kHammerReceiverA, {-6.0f, 2.0f, 0.0f}, kReceiverSize, {0.6f, 0.4f, 0.3f}, true},
    {kHammerReceiverB, {-4.5f, 2.0f, 0.0f}, kReceiverSize, {0.4f, 0.4f, 0.6f}, true},
    {kHammerPart1, {-3.0f, 2.0f, 0.0f}, kItem, {0.9f, 0.5f, 0.5f}, true},
    {kHammerPart2, {-1.5f, 2.0f, 0.0f}, kItem, {0.5f, 0.9f, 0.5f}, true},
    {kHammerShownObject, {1.5f, 2.0f, 0.0f}, kItem, {1.0f, 0.8f, 0.1f}, false},
    {kHammerHiddenObject, {3.0f, 2.0f, 0.0f}, kItem, {0.3f, 0.3f, 0.3f}, false},
    {kHammerWheel, {4.5f, 2.0f, 0.0f}, kReceiverSize, {0.6f, 0.6f, 0.3f}, true},
    {kGaugeName, {6.0f, 2.0f, 0.0f}, kItem, {0.4f, 0.6f, 0.6f}, true},
    // The low row: the items and the locked object.
    {kHammerItemA, {-6.0f, -1.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kHammerItemB, {-4.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    {kHammerItem1, {-3.0f, -1.0f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kHammerItem2, {-1.5f, -1.0f, 0.0f}, kItem, {0.5f, 0.3f, 0.7f}, true},
    {kHammerItem3, {1.5f, -1.0f, 0.0f}, kItem, {0.9f, 0.2f, 0.1f}, true},
    {kHammerItem4, {3.0f, -1.0f, 0.0f}, kItem, {0.2f, 0.9f, 0.4f}, true},
    {kHammerItem5, {4.5f, -1.0f, 0.0f}, kItem, {0.5f, 0.9f, 0.9f}, true},
    {kHammerLockedObject, {6.0f, -1.0f, 0.0f}, kItem, {0.7f, 0.4f, 0.4f}, true},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kHammerReceiverA, kHammerReceiverB, kHammerPart1,       kHammerPart2, kHammerWheel,
                                kHammerItemA,     kHammerItemB,     kHammerItem1,       kHammerItem2, kHammerItem3,
                                kHammerItem4,     kHammerItem5,     kHammerLockedObject};

struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view; // where its view stands
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, false},
    {kHammerFace1, {-4.5f, -4.5f, 0.5f}, {-0.4f, 0.2f, -10.4f}, true},
    {kHammerFace2, {-3.0f, -4.5f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kHammerFace3, {-1.5f, -4.5f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kHammerFace4, {1.5f, -4.5f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kHammerFace5, {3.0f, -4.5f, 0.5f}, {0.4f, -0.2f, -10.3f}, true},
};

struct Held
{
    const char* name;
    float rgb[3];
    int state;
    const char* displayKey;
};
const Held kHeld[] = {
    {kHammerItemA, {0.9f, 0.9f, 0.9f}, 2, "ITEM_TEMPLE_HAMMER_ITEM_A"},
    {kHammerItemB, {0.2f, 0.6f, 0.9f}, 0, "ITEM_TEMPLE_HAMMER_ITEM_B"},
};

struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {
    {kHammerPart1, 0}, {kHammerPart2, 0}, {kHammerItem1, 0}, {kHammerItem2, 0},
    {kHammerItem3, 0}, {kHammerItem4, 0}, {kHammerItem5, 0}, {kHammerLockedObject, 2},
};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    return true;
}

bool Build(Room& room, int)
{
    // In the whole Temple receiver A is also the board game's next receiver, and item A its next item
    // (taken at its end): the receiver stands on this board, active from the start.
    for (const Shape& sh : kShapes)
        if (room.Whole() && sh.name == std::string(kHammerReceiverA) && room.Claim(sh.name, sh.at) == nullptr)
            return false;
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    for (const FaceAt& f : kFaces)
        if (room.Face(f.name, f.at, f.view - f.at, f.locked, items) == nullptr)
            return false;
    for (const Held& h : kHeld)
        if (room.Held(h.name, h.state, h.displayKey) == nullptr)
            return false;
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const ButtonAt& b : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(b.name, button);
    }
    // Receiver A active, receiver B locked until item B's pick-up.
    for (const auto& [name, takes, state] :
         {std::tuple{kHammerReceiverA, kHammerItemA, 2}, std::tuple{kHammerReceiverB, kHammerItemB, 0}})
    {
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(name, kReceiver, state);
        if (receiving == nullptr)
            return false;
        // The board game made receiver A first but only hints it: its state is this graph's.
        if (room.Whole())
            receiving->SetState(state);
        receiving->items->Add(room.HeldItem(takes));
        hinted.emplace_back(name, receiving);
    }
    // The wheel, a winder locked until the replay solves it; its drum and weight bare objects, its
    // gauge a puzzle item beside it.
    auto* wheel = room.Item<Game::PuzzleItemHandleWinder>(kHammerWheel, kWinder, 0);
    if (wheel == nullptr)
        return false;
    wheel->drum = ManagedTransform(room.Plain(kDrum, kShapes[6].at));
    wheel->weight = ManagedTransform(room.Plain(kWeight, kShapes[6].at - Vector3f(0.0f, 1.0f, 0.0f)));
    auto* gauge = room.Item<Game::PuzzleItemHandleWinderGauge>(kGaugeName, kGauge, 0);
    if (gauge == nullptr)
        return false;
    wheel->gauge = gauge;
    hinted.emplace_back(kHammerWheel, wheel);
    // What the flows show and hide: the shown object hidden until item 1's solve, the rest shown.
    for (const char* name : {kHammerReceiverA, kHammerReceiverB, kHammerPart1, kHammerPart2, kHammerItem1,
                             kHammerShownObject, kHammerHiddenObject})
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = name != kHammerShownObject;
    if (!room.Ok())
        return false;
    // Every hint starts unavailable; the flows offer them.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    // The cutscene and its camera; the cutscene's controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscene's controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera")))
    {
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    if (OneTrackCutscene(room, room.Plain(kHammerCutscene, Vector3f(-3.0f, -1.0f, -1.0f)), kCutscene) == nullptr)
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"receiver-a", kHammerReceiverA}, {"receiver-b", kHammerReceiverB}, {"item-a", kHammerItemA},
        {"item-b", kHammerItemB},         {"item-1", kHammerItem1},         {"item-2", kHammerItem2},
        {"item-4", kHammerItem4},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. A taken item goes to slot 0 (the strip is empty otherwise).
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace, face5 = kHammerFace5;
    const std::string input = std::string(HammerCorner().hostName) + " CallInput ";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": faces 1 and 2 unlocked, a save.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // Item A taken and on receiver A: the parts and item 1 active (checkpoint 1).
        {Tap("item-a", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), HudDrag("slot0", "receiver-a", start, 22),
         Wait(30), Moment("placed-a")},
        // Item 1: the parts hidden, the shown object shown, the cutscene; after it item 2 active
        // (checkpoint 2).
        {Tap("item-1", start, 2), Wait(20), Look("cutscene"), Wait(200), Moment("cutscene-done")},
        // Item 2: item 3 and item B active (a save); item B taken: receiver B active (checkpoint 3).
        {Tap("item-2", start, 2), Wait(30), Moment("item-2-solved")},
        {Tap("item-b", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item-b-taken")},
        // Item B on receiver B: the wheel released, the camera to face 1, checkpoint 4 at once.
        {HudDrag("slot0", "receiver-b", start, 22), Wait(5), Look("to-face-1"), Wait(120), Moment("placed-b")},
        // The wheel solved: faces 4 and 5, item 4 active, the camera to face 5; there the hidden
        // object hidden (checkpoint 5).
        {Message(std::string(kHammerWheel) + " Solve"), Wait(5), Look("to-face-5"), Wait(120), Moment("wheel-solved")},
        // Item 4: item 5 active (checkpoint 6) and "End".
        {Tap("item-4", face5, 2), Wait(30), Moment("end")},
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
    // A continued run goes on after checkpoint 3 (item B taken).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "item-b-taken", folder, "temple-hammer", error);
}
} // namespace TempleHammerPart

namespace TempleRoom
{
const Corner& HammerCorner()
{
    using namespace TempleHammerPart;
    static const Corner corner{
        "TempleHammer",
        "Temple.Hammer.Graph",
        "temple-hammer",
        {{"temple-hammer",
          "the Temple's hammer (tools/datagen/content/TempleHammerPart.cpp on TempleRoom.h): the Temple_Hammer "
          "graph's 23 objects on the room frame; its replay in temple-hammer.touches, temple-hammer.moments and "
          "temple-hammer-continue.touches",
          0}},
        &Game::Temple_HammerComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::PuzzleItemHandleWinder::s_Type, &Game::PuzzleItemHandleWinderGauge::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_Hammer.literals.inc"
#undef GRAPH_LITERAL
        },
        2,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 5);
    return corner;
}
} // namespace TempleRoom
