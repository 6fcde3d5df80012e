#pragma once
// The Lab ferrofluid room (variant "lab-ferrofluid"): every object the Lab_FerroFluid graph looks up
// by name (from its literal table, Game/Graphs/Lab/Lab_FerroFluid.graph) with what its chains reach,
// on one face seen by the main camera from 10 units before it, on a 640 x 360 screen: the pool
// (two shape sets; the second's combination of positions 1 and 2 shows its solution), the fixed
// dial (left, active) and the placed dial (right, hidden and locked), five segments each with a
// pointer bar, the dial piece (a pickup, green) and its receiver (grey, active), and the hidden
// revealed item (a button, magenta). The HUD's prompt and strip (tools/datagen/content/HudStripPart.h),
// the inventory and the graph's host with its GraphStateSaver complete it. The graph's bad scene
// data: "--rename-object ferroFluidObject" (the generator's, the pool named otherwise) and the variant
// "lab-ferrofluid-no-pool-script" (the pool a plain button). Tests/Classes/PlayerEndToEnd.py (cases
// lab_ferrofluid*) plays them with the replay of WritePlaythrough.
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <vector>

namespace qv
{
struct TypeInfo;
}

namespace LabFerroFluidRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kTouchPick,
    kFace,
    kFaceView,
    kLimits,
    kCameraController,
    kFerroFluid,
    kDial,
    kReceiver,
    kVisibility,
    kItem,
    kPickup,
    kButton,
    kInventory,
    kGraph,
    kGraphSaver,
    kEventCamera,
    kPanel,
    kTexture,
    kFlash,
    kSlot,
    kViewer,
    kHudButton,
    kLabel,
    kPrompt,
    kHud,
    kItemRenderer,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The campaign level the room is (its scene's and its controller's name).
constexpr const char* kLevelName = "LabFerroFluid";
// The HUD's layer; the piece's model and its icon camera's layer (the inventory's shown and hidden
// layers are the icon layer and the next).
constexpr int kHudLayer = 5, kModelLayer = 9, kIconLayer = 10;
// The dials' segments: the fixed dial is turned onto the first, the placed one onto the second;
// together they show the second shape set's solution.
constexpr int kSegments = 5;
constexpr int kFixedDialSegment = 1, kPlacedDialSegment = 2;

// The room's bad scene data.
enum class Fault
{
    None,
    NoPoolScript, // the pool is a plain button: the pool's calls are skipped
};

// The drawn boxes and the pool's atlases: out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool unused);

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f fixedDial, placedDial, piece, receiver, revealed; // the items' centres
    Vector3f slotCentre, promptCentre;                         // in screen pixels from the bottom left
};

// False with the reason.
bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, Fault fault, Built& built, std::string& error);

// FOLDER/lab-ferrofluid.touches and .moments: the fixed dial turned onto its segment, the piece
// taken, its prompt closed, its slot dragged onto the receiver ("dial-placed", checkpoint 2), the
// placed dial turned ("pool-solved" once the pool has held the solution, checkpoint 1), the revealed
// item tapped ("revealed-solved") and the fixed dial, active again, turned on a segment ("dial-freed"); and
// FOLDER/lab-ferrofluid-continue.touches, the steps after "dial-placed", for a run that continues the saved game.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace LabFerroFluidRoom
