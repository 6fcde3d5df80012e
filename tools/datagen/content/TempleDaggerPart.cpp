// The Temple's dagger (variants "temple-dagger", "temple-dagger-no-cutscene-camera") on the Temple's
// frame (tools/datagen/content/TempleRoom.h): every object the Temple_Dagger graph looks up by name,
// from the Temple's name table, with what its flows reach, on one board seen from four faces whose
// views stand where the start face's does (so a touch lands alike whichever face the camera is on).
// The initial states no graph sets: both receivers active, item 1 active; item 2, the final item and
// the hint object wait locked, the entry face and faces 1 and 2 locked. Items 1 and 2 are pickups
// (solved when taken); the condition item and the final item are buttons the player taps; a wrong
// item starts in the inventory. Receiver 2's clip is half a second; both cutscenes are seen by the
// cutscene camera. Bad scene data: "--rename-object daggerHintObject" and
// "temple-dagger-no-cutscene-camera" (no cutscene camera: the first cutscene cannot start). The
// replay (temple-dagger.touches, .moments, and the -continue run from checkpoint 2) calls "Begin"
// through the host's driver, refuses a wrong item on receiver 1 and plays the dagger by touches to
// its "End" (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_temple_dagger*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_Dagger.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TempleDaggerPart
{
using namespace TempleRoom;
#define TEMPLE_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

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
    kNoCutsceneCamera, // the cutscene camera left out: the first cutscene cannot start
};

constexpr const char* kWrongItem = "Temple.Dagger.WrongItem";
constexpr const char* kStartFace = "Temple.Dagger.StartFace";

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{1.0f, 1.0f, 0.4f};
const Shape kBoxes[] = {
    // The top row: the two receivers and the hint object (the middle column stays free: the frame's
    // own check casts a ray down it).
    {kDaggerReceiver1, {-3.5f, 2.0f, 0.0f}, {1.4f, 1.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {kDaggerReceiver2, {-1.5f, 2.0f, 0.0f}, {1.4f, 1.4f, 0.4f}, {0.4f, 0.4f, 0.6f}, true},
    {kDaggerHintObject, {3.0f, 2.0f, 0.0f}, kItem, {0.8f, 0.7f, 0.3f}, true},
    // The low row: the two items, the condition item and the final item.
    {kDaggerItem1, {-4.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    {kDaggerItem2, {-1.5f, -1.0f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kDaggerConditionItem, {1.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.9f, 0.5f}, true},
    {kDaggerFinalItem, {4.5f, -1.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kDaggerReceiver1,     kDaggerReceiver2, kDaggerHintObject, kDaggerItem1,
                                kDaggerConditionItem, kDaggerFinalItem, kDaggerItem2};

// The faces: the start face (a frame object) straight before the board, the graph's three faces
// beside it, their views where the start face's stands.
struct FaceAt
{
    const char* name;
    Vector3f at;
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, false},
    {kDaggerEntryFace, {-2.0f, -3.0f, 0.5f}, true},
    {kDaggerFace1, {0.0f, -3.0f, 0.5f}, true},
    {kDaggerFace2, {2.0f, -3.0f, 0.5f}, true},
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};

struct Held
{
    const char* name;
    float rgb[3];
    int state;
    const char* displayKey;
};
const Held kHeld[] = {
    {kDaggerItem1, {0.2f, 0.6f, 0.9f}, 2, "ITEM_TEMPLE_DAGGER_ITEM1"},
    {kDaggerItem2, {0.9f, 0.6f, 0.2f}, 0, "ITEM_TEMPLE_DAGGER_ITEM2"},
    {kWrongItem, {0.9f, 0.1f, 0.1f}, 0, "ITEM_TEMPLE_DAGGER_WRONG_ITEM"},
};

constexpr float kClipSeconds = 0.5f;

// The tapped items as buttons, with the state each starts in.
struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {{kDaggerConditionItem, 2}, {kDaggerFinalItem, 0}, {kDaggerHintObject, 0}};

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& b : kBoxes)
        if (Box(shapes, b.name, b.at, b.size, b.rgb, b.collider) == nullptr)
            return false;
    const float wrongRgb[3] = {0.9f, 0.1f, 0.1f};
    if (Box(shapes, kWrongItem, Vector3f(-20.0f, 0.0f, 0.0f), kItem, wrongRgb, true) == nullptr)
        return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    return LiftClip(shapes, kDaggerReceiverClip, kBoxes[1].at, kClipSeconds);
}

// A cutscene of half a second on its own object, seen by the cutscene camera; false on a failure.
bool Cutscene(Room& room, const char* name, Vector3f at)
{
    return OneTrackCutscene(room, room.Plain(name, at), kCutscene) != nullptr;
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    for (const FaceAt& f : kFaces)
        if (room.Face(f.name, f.at, kView - f.at, f.locked, items) == nullptr)
            return false;
    for (const Held& h : kHeld)
    {
        Game::InventoryItem* item = room.Held(h.name, h.state, h.displayKey);
        if (item == nullptr)
            return false;
        if (h.name == kWrongItem)
            room.Give(item);
    }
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
    // The receivers, active from the start (no graph sets them), each taking its item.
    for (const auto& [receiverName, itemName] :
         {std::pair{kDaggerReceiver1, kDaggerItem1}, std::pair{kDaggerReceiver2, kDaggerItem2}})
    {
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(receiverName, kReceiver, 2);
        if (receiving == nullptr)
            return false;
        receiving->items->Add(room.HeldItem(itemName));
        hinted.emplace_back(receiverName, receiving);
        // The comparison at the receiver shows it.
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(receiverName), kVisibility))
            visibility->visible = true;
    }
    if (!room.Ok())
        return false;
    // Every hint starts unavailable; the flows offer them. The hint object has one hint set.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
        if (name == kDaggerHintObject)
        {
            qv::Ref<Game::PuzzleItemHintSet> set = qv::New<Game::PuzzleItemHintSet>();
            set->hints->Add(System::String::FromUtf8((key + "_SET").c_str()));
            item->hintSets->Add(set);
        }
    }
    if (!room.Clip(kDaggerReceiver2, kDaggerReceiverClip))
        return false;
    // The two cutscenes and their camera; a cutscene that cannot start would hold the dagger, so its
    // controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    if (fault != kNoCutsceneCamera)
    {
        GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
        auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera"));
        if (camera == nullptr)
            return false;
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    if (!Cutscene(room, kDaggerFirstCutscene, Vector3f(-3.5f, 2.0f, -1.0f)) ||
        !Cutscene(room, kDaggerSecondCutscene, Vector3f(-1.5f, 2.0f, -1.0f)))
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"item-1", kDaggerItem1},
        {"item-2", kDaggerItem2},
        {"receiver-1", kDaggerReceiver1},
        {"receiver-2", kDaggerReceiver2},
        {"condition-item", kDaggerConditionItem},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. The strip holds the wrong item (slot 0) from the start; the item
// taken goes to slot 1.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(DaggerCorner().hostName) + " CallInput ";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the entry face unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // The wrong item on the active receiver 1: not its item, it stays in the strip.
        {HudDrag("slot0", "receiver-1", start, 22), Wait(30), Moment("wrong-refused")},
        // Item 1 taken, its prompt closed (checkpoint 1).
        {Tap("item-1", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item-1-taken")},
        // Item 1 on receiver 1: face 1 unlocked, the receiver locked, the first cutscene; after it
        // item 2 is active (checkpoint 2).
        {HudDrag("slot1", "receiver-1", start, 22), Wait(40), Look("first-cutscene"), Wait(320),
         Moment("first-placed")},
        // The condition item tapped (solved), then item 2 taken: face 1 locked, receiver 2 and the
        // hint object hinted (checkpoint 3).
        {Tap("condition-item", start, 2), Wait(20), Tap("item-2", start, 2), Wait(78), HudTap("prompt", 2), Wait(20),
         Moment("item-2-taken")},
        // Item 2 on receiver 2: the clip (input held), then the second cutscene; after it face 2, the
        // final item (checkpoint 4) and "End".
        {HudDrag("slot1", "receiver-2", start, 22), Wait(10), Look("receiver-clip"), Wait(60), Look("second-cutscene"),
         Wait(320), Moment("end")},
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
    // A continued run goes on from checkpoint 2 (after the first cutscene).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "first-placed", folder, "temple-dagger", error);
}
} // namespace TempleDaggerPart

namespace TempleRoom
{
const Corner& DaggerCorner()
{
    using namespace TempleDaggerPart;
    static const Corner corner{
        "TempleDagger",
        "Temple.Dagger.Graph",
        "temple-dagger",
        {{"temple-dagger",
          "the Temple's dagger (tools/datagen/content/TempleDaggerPart.cpp on TempleRoom.h): the Temple_Dagger "
          "graph's 14 objects on the room frame; its replay in temple-dagger.touches, temple-dagger.moments and "
          "temple-dagger-continue.touches",
          kPlain},
         {"temple-dagger-no-cutscene-camera", "temple-dagger without the cutscene camera", kNoCutsceneCamera, false}},
        &Game::Temple_DaggerComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_Dagger.literals.inc"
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
} // namespace TempleRoom
