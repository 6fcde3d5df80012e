#pragma once
// The workbench room (variant "lab-bench"): every object the workbench graph looks up by name (its
// literal table, Game/Graphs/Lab/LAB_Bench.graph) with the components its chains reach, before a
// main camera at (0, 0, -10) facing +z on the 640 x 360 screen, all on the start face. The
// receivers start active; the five clip targets carry their clips; the two laser faces have views
// and lead back to the start face; the three sounds are sources without clips; the spring handle
// and the lens swing edge-on about x; the emitter is a mirror on a pivot with its laser source, view
// and a target on the "LaserTarget" layer; the graph's host carries a GraphStateSaver. The
// inventory items (the two key items, the pickup and a wrong item no receiver wants) are pickups
// with icon models; the HUD's strip and prompt (tools/datagen/content/HudStripPart.h), the
// touch-screen controls, the controller, the inventory and the save path's services complete it.
// "--rename-object benchSpringSound" (the generator's) leaves the graph no source for the spring's
// sound step. Tests/Classes/PlayerEndToEnd.py (case lab_bench) plays it with the replay of
// WritePlaythrough.
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <vector>

class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace LabBenchRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kTouchPick,
    kInventory,
    kReceiver,
    kItem,
    kPickup,
    kButton,
    kVisibility,
    kGauge,
    kSwitch,
    kLever,
    kLens,
    kMirror,
    kCorruption,
    kFace,
    kFaceView,
    kLimits,
    kCameraController,
    kGraph,
    kStateSaver,
    kAnimationSaver,
    kDropEvent,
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
constexpr const char* kLevelName = "LabBench";
// The HUD's layer; the item models' layer and their icon cameras' (the inventory's shown and hidden
// layers are the icon layer and the next).
constexpr int kHudLayer = 5, kModelLayer = 9, kIconLayer = 10;
// The emitter's target's layer, named "LaserTarget".
constexpr int kLaserTargetLayer = 12;
// Each bench clip's length, in seconds.
constexpr float kClipSeconds = 0.5f;

// The drawn boxes and the five clips: out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool unused);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    GameObject* faceViews[2] = {}; // the laser faces' views
    Vector3f slotCentre;           // the HUD strip's first slot, in pixels from the bottom left
    Vector3f promptCentre;         // the item prompt
};

// False with the reason: a name of the graph's table on no object, a script that cannot be added.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool unused, Built& built, std::string& error);

// FOLDER/lab-bench.touches and lab-bench.moments, by touches only: a wrong item taken and dropped on
// the first receiver (it stays in the strip), the first key taken and placed, the shown item tapped,
// the pickup taken and its presentation tapped away, the release item tapped, the second key taken
// and dropped on the second receiver, the spring handle pushed past its stop and the lens turned
// half a turn by fingers, the emitter swiped onto its target in its view and the view left by the
// HUD's back button. A moment after each.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace LabBenchRoom
