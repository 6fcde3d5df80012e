// The whole Temple (variants "temple", "temple-no-master-object", "temple-duplicate-checkpoint") on the
// Temple's frame (TempleRoom.h): one campaign level with every sub-room's corner in one scene, each
// built as its plain sub-room builds it and moved under a root at its place in a row, in the master's
// chain order. An object two or more of the Temple's graphs name is made once, by the first corner of
// the chain that makes it; the later corners find it and add their roles (TempleRoom::SharedName,
// Room::Shared). This part gives the whole Temple's own: the master object's graph start, the level's
// start face before the row and the one literal table of every graph the level holds.
#include "Game/Graphs/Temple/temple.graph.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/RoomWholeReplay.h"
#include "tools/datagen/content/TempleRoom.h"

#include <string>
#include <vector>

namespace TempleWholePart
{
namespace
{
using namespace TempleRoom;

enum Own : size_t
{
    kStartEvent = kCornerScripts,
    kLevelEnd,
    kLevelEndGroup,
    kOwnCount
};

// The whole Temple's own faults beside the frame's.
enum Fault
{
    kNoMasterObject = kWholeNoLayerB + 1, // the master object inactive and named otherwise: nothing begins
};

#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

// The level's start face, made first: its view stands before the row of corners, seeing each.
constexpr const char* kStartFace = "Temple.StartFace";
// The level's end panel, which records the campaign completed when the skull's end ends the level.
constexpr const char* kLevelEndName = "Temple.LevelEnd";

// The level's own objects are the frame's, its start face and the master object: no shapes of its own.
bool WholeShapes(SmokeRoom::Content&, int)
{
    return true;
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
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the master's controller ") + kGameController + " is not the controller's object");
    // The master object hears the graphs' start from the scene's first wake. The broken variant has
    // none: its object is inactive (a master component claims the role on its wake, whatever its
    // object's name) and named otherwise, so the master warns once and nothing begins.
    const std::string masterName = Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8();
    GameObject* master = PlacedObject(masterName);
    if (master == nullptr)
        return room.Fail("the whole Temple has no master object");
    room.Add(*master, kStartEvent);
    if (room.Face(kStartFace, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -WholeViewDistance()), false, {}) ==
        nullptr)
        return false;
    if (AddLevelEndPanel(room, kLevelEndName, kLevelEnd, kLevelEndGroup) == nullptr)
        return false;
    if (fault == kNoMasterObject)
    {
        master->SetName((masterName + " (renamed)").c_str());
        master->SetActive(false);
    }
    return room.Ok();
}

// The Temple's place in the campaign (CampaignLevels), the frames a corner's table waits before its
// first step, and a camera's move between two faces.
constexpr int kTempleLevel = 4, kStartFrames = 39, kMoveFrames = 90;
// The first load holds no input: the graph start's "Begin" comes with the level's first frames.
constexpr int kOpeningFrames = 30;

// The hammer's item A, held since the board game's end, on its receiver A.
std::vector<Playthrough::Step> ItemAPlacedSteps()
{
    using namespace Playthrough;
    return {HudDrag("slot0", "receiver-a", "start", 22), Wait(30), Moment("placed-a")};
}

// The compass's first key tapped from the level's start face before the compass's "Begin" (its faces
// locked, the camera stays, the key asleep): nothing answers.
std::vector<Playthrough::Step> EarlyCompassSteps()
{
    using namespace Playthrough;
    return {Wait(10), Tap("first-key", kStartFace, 2), Wait(60), Moment("first-key")};
}

// The master chains the graphs inside each "End": the sarcophagus's "Begin" comes with the graph
// start, its "End" raises the plaque's "Begin" and the first crossbow section's.
const std::vector<RoomWholeReplay::Piece>& Story()
{
    static const std::vector<RoomWholeReplay::Piece> story = {
        {.corner = "TempleSarcophagus", .input = "Begin", .from = nullptr, .slotOffset = 2},
        {.corner = "TempleCompass",
         .input = nullptr,
         .from = nullptr,
         .slotOffset = 3,
         .early = true,
         .steps = &EarlyCompassSteps},
        {.corner = "TemplePlaque", .input = "Begin", .from = "TempleSarcophagus", .slotOffset = 3},
        // The first crossbow section to its crossbow latched at face F1, which looks at the crossbow on
        // the shots' mount; the strip holds the two given items and the sarcophagus's pickup before its
        // own.
        {.corner = "TempleFirstCrossbow",
         .input = "Begin",
         .from = "TempleSarcophagus",
         .slotOffset = 3,
         .settle = 120,
         .settleBefore = "cutscene-done",
         .until = "face-f1-left"},
        // The shots the master passes on from the crossbow: at the sandbag before the fire is lit
        // (nothing), past the eye (the return face), at the eye (its "EyeHasBeenShot" goes on to the
        // first section's "EyeGetsShot"; checkpoint 1), each inside the raise of the crossbow's shot.
        {.corner = "TempleCrossbowShots", .input = nullptr, .from = nullptr, .slotOffset = 3},
        {.corner = "TempleCrossbowShots",
         .input = "Fired at sandbag false",
         .from = "TempleCrossbowShots",
         .slotOffset = 3,
         .stays = true},
        {.corner = "TempleCrossbowShots",
         .input = "Fired at eye false",
         .from = "TempleCrossbowShots",
         .slotOffset = 3,
         .stays = true},
        {.corner = "TempleCrossbowShots",
         .input = "Fired at eye false",
         .from = "TempleCrossbowShots",
         .slotOffset = 3,
         .until = "eye-done",
         .stays = true,
         .call = 1},
        {.corner = "TempleBoardGame",
         .input = "Begin",
         .from = "TemplePlaque",
         .slotOffset = 3,
         .settle = 120,
         .settleBefore = "cutscene-done"},
        // The hammer's item A is the board game's next item, taken at its end: the strip's fourth, put
        // on receiver A at once.
        {.corner = "TempleHammer", .input = "Begin", .from = "TempleBoardGame", .slotOffset = 3, .until = "begun"},
        {.corner = "TempleHammer",
         .input = nullptr,
         .from = "TempleBoardGame",
         .slotOffset = 3,
         .steps = &ItemAPlacedSteps,
         .stays = true},
        {.corner = "TempleHammer",
         .input = "Begin",
         .from = "TempleBoardGame",
         .slotOffset = 3,
         .after = "placed-a",
         .stays = true},
        // The mirror's and the dagger's wrong items are the strip's first two, what they take goes last.
        {.corner = "TempleMirror", .input = "Begin", .from = "TempleHammer", .slotOffset = 0, .slots = {0, 3}},
        // The door's first cutscene comes after the mirror's second swap's, which holds input longer.
        {.corner = "TempleNewBoxDoor",
         .input = "Begin",
         .from = "TempleMirror",
         .slotOffset = 3,
         .settle = 120,
         .settleBefore = "item-a-done"},
        {.corner = "TempleDagger", .input = "Begin", .from = "TempleNewBoxDoor", .slotOffset = 0, .slots = {1, 3}},
        {.corner = "TempleFireRun",
         .input = "Begin",
         .from = "TempleDagger",
         .slotOffset = 3,
         .settle = 120,
         .settleBefore = "end"},
        // Once the fire run's end has lit the fire (and woken the sandbag, its final item), the shot at
        // the sandbag: checkpoint 2 and the crossbow graph's "End", which begins nothing.
        {.corner = "TempleCrossbowShots",
         .input = "Fired at eye false",
         .from = "TempleFireRun",
         .slotOffset = 3,
         .after = "eye-done",
         .call = 1},
        {.corner = "TempleCrossbowShots",
         .input = "Fired at sandbag true",
         .from = "TempleCrossbowShots",
         .slotOffset = 3,
         .stays = true},
        {.corner = "TempleCompass",
         .input = "Begin",
         .from = "TempleFireRun",
         .slotOffset = 3,
         .settle = 120,
         .settleBefore = "item-3-solved"},
        {.corner = "TempleSkull",
         .input = "Begin",
         .from = "TempleCompass",
         .slotOffset = 3,
         .slack = 100,
         .settle = 200,
         .settleBefore = "revealed"},
    };
    return story;
}

// The whole Temple's resume points in the story's order: the first moment after each checkpoint's
// save where the player may act, a look aside (the first crossbow section's ninth is saved as its
// camera sequence starts, which holds input: its point is the sequence's end, the tenth's).
const std::vector<std::string>& ResumePoints()
{
    static const std::vector<std::string> points = {
        "temple-sarcophagus:pickup-taken",
        "temple-sarcophagus:end",
        "temple-plaque:end",
        "temple-first-crossbow:swapped",
        "temple-first-crossbow:swap-in-solved",
        "temple-first-crossbow:item-4-taken",
        "temple-first-crossbow:receiver-1-filled",
        "temple-first-crossbow:receiver-2-filled",
        "temple-first-crossbow:cutscene-done",
        "temple-first-crossbow:receiver-3-filled",
        "temple-first-crossbow:sequence-done",
        "temple-crossbow-shots:eye-done",
        "temple-board-game:expected-taken",
        "temple-board-game:placed",
        "temple-board-game:end",
        "temple-hammer:placed-a",
        "temple-hammer:cutscene-done",
        "temple-hammer:item-b-taken",
        "temple-hammer:placed-b",
        "temple-hammer:wheel-solved",
        "temple-hammer:end",
        "temple-mirror:spinner-ready",
        "temple-new-box-door:item-a-done",
        "temple-new-box-door:item-b-done",
        "temple-new-box-door:end",
        "temple-dagger:item-1-taken",
        "temple-dagger:first-placed",
        "temple-dagger:item-2-taken",
        "temple-dagger:end",
        "temple-fire-run:item-2-taken",
        "temple-fire-run:item-1-taken",
        "temple-fire-run:item-1-placed",
        "temple-fire-run:clips-done",
        "temple-fire-run:item-3-taken",
        "temple-fire-run:item-3-placed",
        "temple-fire-run:item-2-placed",
        "temple-fire-run:end",
        "temple-crossbow-shots:end",
        "temple-compass:first-key-placed",
        "temple-compass:item-1-solved",
        "temple-compass:receiver-a-done",
        "temple-compass:item-2-solved",
        "temple-compass:item-3-solved",
        "temple-compass:end",
        "temple-skull:placed",
        "temple-skull:second-ready",
    };
    return points;
}

// The whole Temple's writeReplay: temple.touches and its continued replays ("temple-continue-<moment>").
bool WriteTemple(const Built& built, const std::string& folder, std::string& error)
{
    RoomWholeReplay::Level temple = RoomWholeReplay::FrameOf(built, Corners(), kTempleLevel, kStartFrames, kMoveFrames);
    temple.name = "temple";
    temple.title = "Temple";
    temple.openingFrames = kOpeningFrames;
    temple.resumedFrames = kOpeningFrames;
    temple.story = Story();
    // The campaign's last level: its end goes back to the front end.
    temple.ending = RoomWholeReplay::FrontEndAgainSteps(temple.name);
    // A loaded game whose sarcophagus is solved shows its end face: the way back to the start face first.
    const std::vector<Playthrough::Step>& back = temple.leave.at("TempleSarcophagus");
    temple.resumed.insert(temple.resumed.end(), back.begin(), back.end());
    // A resume point in each corner the story plays, each just after a checkpoint's save, from which
    // the continued run's way back (the corner entered from the start face) meets the steps after it.
    return RoomWholeReplay::Write(built, temple, ResumePoints(), folder, error);
}

std::vector<ObjectRename::Literal> AllLiterals()
{
    std::vector<ObjectRename::Literal> all = {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/temple.literals.inc"
#undef GRAPH_LITERAL
    };
    for (const Corner* c : Corners())
        all.insert(all.end(), c->literals.begin(), c->literals.end());
    return all;
}
} // namespace
} // namespace TempleWholePart

std::vector<std::string> TempleRoom::CampaignLevels()
{
    return {"Tutorial", "Lab", "Seance", "Ship", WholeCorner().levelName};
}

const TempleRoom::Corner& TempleRoom::WholeCorner()
{
    using namespace TempleWholePart;
    static const Corner corner{
        "Temple",
        "Temple.Graph",
        nullptr,
        {{"temple",
          "the whole Temple (tools/datagen/content/TempleWholePart.cpp on TempleRoom.h): every Temple corner in one "
          "scene, each under a root at its place, the objects several graphs name made once, with the master object",
          kWholePlain},
         {"temple-no-master-object",
          "temple with its master object inactive and named otherwise (checks off): one warning, nothing begins",
          kNoMasterObject, false},
         {"temple-duplicate-checkpoint",
          "temple with a checkpoint added whose hash is another's, which generation refuses naming both",
          kWholeDuplicateCheckpoint}},
        &Game::templeComponent::s_Type,
        {&Game::GraphStartEvent::s_Type, &Game::LevelEndPanel::s_Type, &Game::PanelGroupAlpha::s_Type},
        AllLiterals(),
        8,
        {},
        &WholeShapes,
        &WholeBuild,
        &WriteTemple};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 3);
    return corner;
}
