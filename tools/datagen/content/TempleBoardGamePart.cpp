// The Temple's board game (variant "temple-board-game") on the Temple's frame
// (tools/datagen/content/TempleRoom.h): every object the Temple_BoardGame graph looks up by name, from
// the Temple's name table, on one board. Roles: the expected item (active from the start, as the
// plaque's end leaves it) and the next item (the hammer's first item) are pickups; the first and
// second puzzle items and the hinted item are buttons the player taps; the receiver starts touchable
// but locked (a touch shows the message box) until the expected item's pick-up; the next receiver is
// the hammer's first receiver, locked; the watched face is a panel right of the board, spread onto
// from the start face. The replay (temple-board-game.touches, .moments, and the -continue run after
// checkpoint 2) calls "Begin" through the host's driver, touches the locked receiver and closes its
// box, spreads onto the watched face and back, takes and places the expected item, plays the
// cutscene, solves the second item and takes the next item (Tests/Classes/PlayerEndToEnd.py, cases
// player_e2e_temple_board_game*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_BoardGame.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Screens/MessageBox.h"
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
namespace TempleBoardGamePart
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
    kMessageBox,
    kOwnCount
};

constexpr const char* kStartFace = "Temple.BoardGame.StartFace";
constexpr const char* kMessagePrefix = "Temple.BoardGame.MessageBox";
constexpr const char* kMessageGrey = "Temple.BoardGame.MessageBox.Grey";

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
    // The top row: the receiver, the placed object and the next receiver (the middle column stays
    // free: the frame's own check casts a ray down it).
    {kBoardGameReceiver, {-4.5f, 2.0f, 0.0f}, kReceiverSize, {0.6f, 0.4f, 0.3f}, true},
    {kBoardGamePlacedObject, {-3.0f, 2.0f, 0.0f}, kItem, {1.0f, 0.8f, 0.1f}, false},
    {kHammerReceiverA, {1.5f, 2.0f, 0.0f}, kReceiverSize, {0.4f, 0.4f, 0.6f}, true},
    // The low row: the items.
    {kBoardGameExpectedItem, {-4.5f, -1.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kBoardGameFirstItem, {-3.0f, -1.0f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kBoardGameSecondItem, {-1.5f, -1.0f, 0.0f}, kItem, {0.5f, 0.3f, 0.7f}, true},
    {kBoardGameHintedItem, {1.5f, -1.0f, 0.0f}, kItem, {0.3f, 0.8f, 0.8f}, true},
    {kHammerItemA, {3.0f, -1.0f, 0.0f}, kItem, {0.2f, 0.9f, 0.4f}, true},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kBoardGameReceiver,  kHammerReceiverA,     kBoardGameExpectedItem,
                                kBoardGameFirstItem, kBoardGameSecondItem, kBoardGameHintedItem,
                                kHammerItemA};

struct FaceAt
{
    const char* name;
    Vector3f at;
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, false},
    {kBoardGameFirstFace, {-3.0f, -4.5f, 0.5f}, true},
    {kBoardGameSecondFace, {-1.5f, -4.5f, 0.5f}, true},
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};
// The watched face: a panel of its own right of the board, spread onto from the start face.
constexpr Vector3f kWatchedAt{6.0f, -2.6f, 0.3f};
constexpr Vector3f kWatchedSize{1.6f, 1.6f, 0.2f};
constexpr Vector3f kWatchedView{0.3f, -0.1f, -10.5f};

struct Held
{
    const char* name;
    float rgb[3];
    int state;
    const char* displayKey;
};
const Held kHeld[] = {
    {kBoardGameExpectedItem, {0.9f, 0.9f, 0.9f}, 2, "ITEM_TEMPLE_BOARD_GAME_EXPECTED"},
    {kHammerItemA, {0.2f, 0.9f, 0.4f}, 0, "ITEM_TEMPLE_HAMMER_ITEM_A"},
};

const char* const kButtons[] = {kBoardGameFirstItem, kBoardGameSecondItem, kBoardGameHintedItem};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (Box(shapes, kBoardGameWatchedFace, kWatchedAt, kWatchedSize, {0.25f, 0.25f, 0.35f}, true) == nullptr)
        return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    return MessageBoxGrey(shapes, kMessageGrey);
}

bool Build(Room& room, int)
{
    // In the whole Temple the hinted item is also the sarcophagus's first final item: it stands on
    // this board, where its touch closes the receiver's box.
    for (const Shape& s : kShapes)
        if (room.Whole() && s.name == std::string(kBoardGameHintedItem) && room.Claim(s.name, s.at) == nullptr)
            return false;
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    Game::Face* start = nullptr;
    for (const FaceAt& f : kFaces)
    {
        Game::Face* face = room.Face(f.name, f.at, kView - f.at, f.locked, items);
        if (face == nullptr)
            return false;
        if (start == nullptr)
            start = face;
    }
    // The watched face; from the start face a spread reaches it, the back button returns.
    Game::Face* watched = room.FaceOn(kBoardGameWatchedFace, kWatchedView - kWatchedAt, false, items);
    if (watched == nullptr)
        return false;
    start->AdjacentFaces->Add(watched->get_transform());
    watched->FaceLink = start;
    for (const Held& h : kHeld)
        if (room.Held(h.name, h.state, h.displayKey) == nullptr)
            return false;
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const char* name : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(name, button);
    }
    // The receiver touchable but locked until the expected item's pick-up; the next receiver locked.
    for (const auto& [name, takes, state] :
         {std::tuple{kBoardGameReceiver, kBoardGameExpectedItem, 1}, std::tuple{kHammerReceiverA, kHammerItemA, 0}})
    {
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(name, kReceiver, state);
        if (receiving == nullptr)
            return false;
        receiving->items->Add(room.HeldItem(takes));
        hinted.emplace_back(name, receiving);
    }
    // The placed object, hidden until the match.
    if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(kBoardGamePlacedObject), kVisibility))
        visibility->visible = false;
    if (!room.Ok())
        return false;
    // Every hint starts unavailable; the flows offer them.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    if (room.HudMessageBox(kMessagePrefix, kMessageBox, kMessageGrey) == nullptr)
        return false;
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
    if (OneTrackCutscene(room, room.Plain(kBoardGameCutscene, Vector3f(-3.0f, -1.0f, -1.0f)), kCutscene) == nullptr)
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"receiver", kBoardGameReceiver},      {"expected-item", kBoardGameExpectedItem},
        {"first-item", kBoardGameFirstItem},   {"second-item", kBoardGameSecondItem},
        {"next-item", kHammerItemA},           {"watched-face", kBoardGameWatchedFace},
        {"hinted-item", kBoardGameHintedItem},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. A taken item goes to slot 0 (the strip is empty otherwise).
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(BoardGameCorner().hostName) + " CallInput ";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the first face unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // The receiver touched while locked: the box (closable after its second's hold), closed by a
        // touch.
        {Tap("receiver", start, 2), Wait(20), Look("box-shown"), Wait(90), Tap("hinted-item", start, 2), Wait(20),
         Moment("box-closed")},
        // The watched face's first look: the receiver's and the hinted item's hints (a save); back.
        {Spread("watched-face", start), Wait(60), Moment("watched"), HudTap("back", 2), Wait(60),
         Moment("watched-left")},
        // The expected item taken, its prompt closed: the receiver active (checkpoint 1).
        {Tap("expected-item", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("expected-taken")},
        // The expected item on the receiver: the placed object shown, the first item active
        // (checkpoint 2).
        {HudDrag("slot0", "receiver", start, 22), Wait(30), Moment("placed")},
        // The first item: the cutscene; after it the second face unlocked, the second item active.
        {Tap("first-item", start, 2), Wait(20), Look("cutscene"), Wait(160), Moment("cutscene-done")},
        // The second item: the next item active (a save); the next item taken: checkpoint 3, "End".
        {Tap("second-item", start, 2), Wait(30), Moment("second-solved")},
        {Tap("next-item", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("end")},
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
    // A continued run goes on after checkpoint 2 (the expected item placed).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "placed", folder, "temple-board-game", error);
}
} // namespace TempleBoardGamePart

namespace TempleRoom
{
const Corner& BoardGameCorner()
{
    using namespace TempleBoardGamePart;
    static const Corner corner{
        "TempleBoardGame",
        "Temple.BoardGame.Graph",
        "temple-board-game",
        {{"temple-board-game",
          "the Temple's board game (tools/datagen/content/TempleBoardGamePart.cpp on TempleRoom.h): the "
          "Temple_BoardGame graph's 14 objects on the room frame; its replay in temple-board-game.touches, "
          "temple-board-game.moments and temple-board-game-continue.touches",
          0}},
        &Game::Temple_BoardGameComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::MessageBox::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_BoardGame.literals.inc"
#undef GRAPH_LITERAL
        },
        2,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 4);
    return corner;
}
} // namespace TempleRoom
