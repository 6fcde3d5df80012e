// The whole Ship (variants "ship", "ship-no-master-cutscene", "ship-duplicate-checkpoint") on the
// Ship's frame (ShipRoom.h): one campaign level with every sub-room's corner in one scene, each built
// as its plain sub-room builds it and moved under a root at its place in a row, in the master's chain
// order. An object two or more of the Ship's graphs name is made once, by the first corner of the
// chain that makes it (or by this part, for the frame's cutscene camera); the later corners find it
// and add their roles (ShipRoom::SharedName, Room::Shared). This part gives the whole Ship's own: the
// master object's graph start, the first-load sequence's objects (the opening face, the level's start
// face before the row; the opening object it hides, its cutscene and sound, the object it switches
// on), the one literal table of every graph the level holds, and the level's story over the corners'
// step tables (ship.touches, RoomWholeReplay.h).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Ship/ship.graph.h"
#include "Game/Objects/Face.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/RoomWholeReplay.h"
#include "tools/datagen/content/ShipRoom.h"

#include <string>
#include <vector>

namespace ShipWholePart
{
namespace
{
using namespace ShipRoom;

enum Own : size_t
{
    kStartEvent = kCornerScripts,
    kCutscene,
    kOwnCount
};

// The whole Ship's own faults beside the frame's.
enum Fault
{
    kNoMasterCutscene = kWholeNoLayerB + 1, // the first-load cutscene's object left out
};

#define SHIP_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Ship/ShipData.def"
#undef SHIP_DATA

// The first-load cutscene's one track: two seconds on its own object.
constexpr float kOpeningSeconds = 2.0f;

// The object the opening shows until it is over: a box above the start face.
const float kOpeningRgb[3] = {0.8f, 0.7f, 0.3f};

bool WholeShapes(SmokeRoom::Content& shapes, int)
{
    return Box(shapes, kMasterOpeningObject, Vector3f(0.0f, 2.0f, 0.0f), Vector3f(2.0f, 0.5f, 0.2f), kOpeningRgb,
               false) != nullptr;
}

// The object the generator placed with the save path's services under that name, or null.
GameObject* PlacedObject(const std::string& name)
{
    std::vector<::Object*> objects;
    FindObjectsOfType(TypeOf<GameObject>(), objects, true);
    for (::Object* o : objects)
        if (auto* go = static_cast<GameObject*>(o); name == go->GetName())
            return go;
    return nullptr;
}

bool WholeBuild(Room& room, int fault)
{
    // The master object hears the graphs' start from the scene's first wake.
    GameObject* master = PlacedObject(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8());
    if (master == nullptr)
        return room.Fail("the whole Ship has no master object");
    room.Add(*master, kStartEvent);
    // The opening face, made first: the level's start face, where the first-load cutscene ends; its
    // view stands before the row of corners, seeing each.
    if (room.Face(kMasterOpeningFace, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -WholeViewDistance()), false,
                  {}) == nullptr)
        return false;
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the master's controller ") + kGameController + " is not the controller's object");
    // The object the opening shows until it is over, and the one switched on after every load.
    GameObject* opening = room.Object(kMasterOpeningObject);
    if (opening == nullptr)
        return false;
    room.Add(*opening, kVisibility);
    GameObject& switched = room.Plain(kMasterSwitchObject, Vector3f(0.0f, 3.0f, -2.0f));
    auto* light = static_cast<Behaviour*>(room.AddComponent(switched, "Light"));
    // The frame's cutscene camera, which every corner's cutscenes share, above the start face's view.
    GameObject& cameraObject = room.Plain(kCutsceneCamera, Vector3f(0.0f, 4.0f, -WholeViewDistance()));
    auto* camera = static_cast<Camera*>(room.AddComponent(cameraObject, "Camera"));
    if (light == nullptr || camera == nullptr)
        return false;
    light->SetEnabled(false);
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    // The first-load cutscene and its sound, left out by the broken variant.
    if (fault == kNoMasterCutscene)
        return room.Ok();
    GameObject& cutsceneObject = room.Plain(kMasterOpeningCutscene, Vector3f(0.0f, 0.0f, 0.0f));
    auto* cutscene = room.Add<Game::Cutscene>(cutsceneObject, kCutscene);
    if (cutscene == nullptr || room.AddComponent(cutsceneObject, "AudioSource") == nullptr)
        return false;
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->target = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&cutsceneObject));
    track->duration = kOpeningSeconds;
    cutscene->tracks = Game::CutsceneTrackArray::New(1);
    cutscene->tracks->Data()[0] = track;
    return room.Ok();
}

std::vector<ObjectRename::Literal> AllLiterals()
{
    std::vector<ObjectRename::Literal> all = {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Ship/ship.literals.inc"
#undef GRAPH_LITERAL
    };
    for (const Corner* c : Corners())
        all.insert(all.end(), c->literals.begin(), c->literals.end());
    return all;
}

// The Ship's place in the campaign (CampaignLevels), the frames a corner's table waits before its
// first step, and a camera's move between two faces.
constexpr int kShipLevel = 3, kStartFrames = 39, kMoveFrames = 90;
// The first load's black, its 2 s fade-in and the cutscene, with the first section's own start: every
// input block given back by the level's 300th frame; a continued load holds less.
constexpr int kOpeningFrames = 330;

// The prompt of a pickup tapped 20 frames before closed.
std::vector<Playthrough::Step> PieceTakenSteps()
{
    using namespace Playthrough;
    return {Wait(58), HudTap("prompt", 2), Wait(20), Moment("piece13-taken")};
}

// A chronograph pickup tapped from the level's start face before the weights' "End" began the
// chronograph (its faces are locked, the camera stays, the pickup sleeps): nothing answers.
std::vector<Playthrough::Step> EarlyChronographSteps()
{
    using namespace Playthrough;
    return {Wait(10), Tap(kChronoPickupA, kMasterOpeningFace, 2), Wait(60), Moment("pickup-a")};
}

// The way to the first section's reveal face: a spread on it from the start face, a pinch back.
constexpr const char* kRevealWay = "ShipFirstSection.reveal";

// The way to a face of the chronograph its chains leave open: a spread on it from the start face.
constexpr const char* kChronographWay = "ShipChronograph.open";

// The master chains the seven graphs: each one's "End" raises the next one's "Begin" 0.1 s later
// (the first section's comes with the graph start); the first section's ChestKeyPickedUp and the
// chest exterior's ChestFrontKeyUncovered reach the other graph inside the raise. The chronograph's
// "Begin" raises its "End" at once; the story ends with its last item, which ends the level. No
// continued replay goes on from a moment after which the steps are played where a chain took the
// camera (a focus, the water chest's main face) and a load does not take it again.
const std::vector<RoomWholeReplay::Piece>& Story()
{
    static const std::vector<RoomWholeReplay::Piece> story = {
        // The level's strip holds every corner's given item from the start, in the corners' order (the
        // first section's, the two chests', the second section's two, the chronograph's), then what
        // is taken, each last.
        {.corner = "ShipFirstSection",
         .input = nullptr,
         .from = nullptr,
         .slotOffset = 0,
         .settle = 80,
         .slots = {0, 6}},
        {.corner = "ShipChronograph",
         .input = nullptr,
         .from = nullptr,
         .slotOffset = 0,
         .early = true,
         .steps = &EarlyChronographSteps},
        // The chest exterior's thirteenth piece is the water chest's pickup: taken, its prompt closed.
        {.corner = "ShipChestExterior",
         .input = "Begin",
         .from = "ShipFirstSection",
         .slotOffset = 0,
         .until = "piece13",
         .slots = {6}},
        {.corner = "ShipChestExterior",
         .input = nullptr,
         .from = "ShipFirstSection",
         .slotOffset = 0,
         .steps = &PieceTakenSteps,
         .stays = true},
        {.corner = "ShipChestExterior",
         .input = "Begin",
         .from = "ShipFirstSection",
         .slotOffset = 0,
         .after = "piece13",
         .slots = {6, 8},
         .stays = true},
        // The first chest's receiver is the chest exterior's second linked object, on its board.
        {.corner = "ShipChestDarien",
         .input = "Begin",
         .from = "ShipChestExterior",
         .slotOffset = 0,
         .until = "reveal-4"},
        {.corner = "ShipChestDarien",
         .input = "Begin",
         .from = "ShipChestExterior",
         .slotOffset = 0,
         .after = "reveal-4",
         .until = "placed",
         .slots = {7, 1},
         .on = "ShipChestExterior",
         .noResumeAt = {"placed"}},
        // The piece placed, the graph brings the camera to the chest's place face; its end waits out
        // the water chest's "Begin", whose camera move holds input.
        {.corner = "ShipChestDarien",
         .input = "Begin",
         .from = "ShipChestExterior",
         .slotOffset = 0,
         .broughtThere = true,
         .settle = 90,
         .after = "placed",
         .noResumeAt = {"end"}},
        // The water chest's "Begin" brings the camera to its main face; its receiver is the chest
        // exterior's third linked object, on its board, and the match face is focused by its chain.
        {.corner = "ShipWaterChest",
         .input = "Begin",
         .from = "ShipChestDarien",
         .slotOffset = 0,
         .broughtThere = true,
         .until = "compartment",
         .noResumeAt = {"stage1"}},
        {.corner = "ShipWaterChest",
         .input = "Begin",
         .from = "ShipChestDarien",
         .slotOffset = 0,
         .after = "compartment",
         .until = "matched",
         .slots = {6, 2},
         .on = "ShipChestExterior"},
        {.corner = "ShipWaterChest",
         .input = "Begin",
         .from = "ShipChestDarien",
         .slotOffset = 0,
         .broughtThere = true,
         .after = "matched",
         .noResumeAt = {"stage2", "stage3"}},
        // The second section's first item and wrong item are the strip's fourth and fifth; each item
        // it takes goes last.
        {.corner = "ShipSecondSection",
         .input = "Begin",
         .from = "ShipWaterChest",
         .slotOffset = 0,
         .until = "first-match",
         .slots = {3, 4},
         .noResumeAt = {"first-match"}},
        {.corner = "ShipSecondSection",
         .input = "Begin",
         .from = "ShipWaterChest",
         .slotOffset = 0,
         .after = "first-match",
         .until = "item3-taken",
         .slots = {3, 6},
         .stays = true},
        // Its third receiver stands in the first section, on the reveal face that section unlocked.
        {.corner = "ShipSecondSection",
         .input = "Begin",
         .from = "ShipWaterChest",
         .slotOffset = 0,
         .after = "item3-taken",
         .until = "third-match",
         .slots = {3, 6},
         .on = kRevealWay},
        {.corner = "ShipSecondSection",
         .input = "Begin",
         .from = "ShipWaterChest",
         .slotOffset = 0,
         .after = "third-match",
         .slots = {3, 6}},
        // The weights table's strip follows the six items the level holds by then.
        {.corner = "ShipWeights", .input = "Begin", .from = "ShipSecondSection", .slotOffset = 6},
        // The chronograph's wrong item is the strip's fifth; what it takes follows the six items held.
        {.corner = "ShipChronograph",
         .input = "Begin",
         .from = "ShipWeights",
         .slotOffset = 5,
         .until = "weights-woken",
         .slots = {4}},
        // From the weights' item's cutscene on its chains have locked its first face: a continued run
        // enters it by a face still open. Its view's cutscene ends on a face far from the shared
        // cutscene camera: the move holds input longer.
        {.corner = "ShipChronograph",
         .input = "Begin",
         .from = "ShipWeights",
         .slotOffset = 5,
         .settle = 90,
         .settleBefore = "view",
         .after = "weights-woken",
         .slots = {4},
         .on = kChronographWay,
         .stays = true},
    };
    return story;
}

// The whole Ship's writeReplay: ship.touches and its continued replays ("ship-continue-<moment>").
bool WriteShip(const Built& built, const std::string& folder, std::string& error)
{
    RoomWholeReplay::Level ship = RoomWholeReplay::FrameOf(built, Corners(), kShipLevel, kStartFrames, kMoveFrames);
    ship.name = "ship";
    ship.title = "Ship";
    ship.openingFrames = kOpeningFrames;
    ship.resumedFrames = kOpeningFrames;
    ship.story = Story();
    ship.starts[kRevealWay] = kRevealFace;
    ship.enter[kRevealWay] = {Playthrough::Spread(kRevealFace, "start"), Playthrough::Wait(kMoveFrames)};
    ship.leave[kRevealWay] = {Playthrough::Pinch(kRevealFace, kRevealFace), Playthrough::Wait(kMoveFrames)};
    ship.starts[kChronographWay] = kChronoOpenFace42;
    ship.enter[kChronographWay] = {Playthrough::Spread(kChronoOpenFace42, "start"), Playthrough::Wait(kMoveFrames)};
    ship.leave[kChronographWay] = ship.leave.at("ShipChronograph");
    // A continued replay at every moment a continued run can go on from (the corner entered from the
    // start face meets the steps after it), as the Lab's.
    return RoomWholeReplay::Write(built, ship, {}, folder, error);
}
} // namespace
} // namespace ShipWholePart

std::vector<std::string> ShipRoom::CampaignLevels()
{
    return {"Tutorial", "Lab", "Seance", WholeCorner().levelName, "Temple"};
}

const ShipRoom::Corner& ShipRoom::WholeCorner()
{
    using namespace ShipWholePart;
    static const Corner corner{
        "Ship",
        "Ship.Graph",
        nullptr,
        {{"ship",
          "the whole Ship (tools/datagen/content/ShipWholePart.cpp on ShipRoom.h): every Ship corner in one scene, "
          "each under a root at its place, the objects several graphs name made once, with the master object",
          kWholePlain},
         {"ship-no-master-cutscene", "ship without the first-load cutscene's object (checks off)", kNoMasterCutscene,
          false},
         {"ship-duplicate-checkpoint",
          "ship with a checkpoint added whose hash is another's, which generation refuses naming both",
          kWholeDuplicateCheckpoint}},
        &Game::shipComponent::s_Type,
        {&Game::GraphStartEvent::s_Type, &Game::Cutscene::s_Type},
        AllLiterals(),
        8,
        {},
        &WholeShapes,
        &WholeBuild,
        &WriteShip};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 2);
    return corner;
}
