#pragma once
// The machine parts' room (variants "machine-parts" and "machine-parts-broken"): a main camera at
// (0, 0, -10) facing +z on the 640 x 360 screen before an 8-node rope hanging from an anchor box at
// the top left (nodes laid out to the right at first, so that the rope falls and swings) and a
// 9 x 9 soft surface at the bottom right (a puzzle item with a touch receiver and a touch-dented
// mesh, shaded by its normals so that a dent shows, with its dust: a particle effect of a fixed
// seed that the surface moves and switches). The game controller hands a touch on the
// surface to the surface's receiver; the save path's services are there for the checks that save.
// The machine check (Game/Graphs/Check/MachinePartsCheck.h) builds the ropes and reports the rope
// and the surface at kReportFrames. The broken variant adds, away from the rub, a rope whose gravity
// is not a number, whose iterations are 10^9 and whose link misses a node, and a surface without a
// collider. The typewriter's parts join the room (tools/datagen/content/TypewriterPreset.h), their
// scripts after kScriptCount. Tests/Classes/PlayerEndToEnd.py (cases machine_parts,
// machine_parts_broken, machine_parts_paper) plays it with the rub of WriteRub.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"
#include "tools/datagen/content/TypewriterPreset.h"

#include <functional>
#include <string>
#include <vector>

class Object;
class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace MachinePartsRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kCheck,
    kTouchPick,
    kRope,
    kRopeNode,
    kRopeLink,
    kSurfaceItem,
    kDentMesh,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
constexpr int kRopeNodes = 8;
// The frames at which the check reports the ropes and the surfaces.
constexpr int kReportFrames[] = {60, 120};

// The drawn boxes and surfaces (and the broken variant's): out.scene, out.assets and out.shaders
// (the boxes' and the dust's unlit shader first, then the surfaces' shaded one) for the caller to
// write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f surface; // the dent surface's front face centre, in the world
    TypewriterPreset::Built typewriter;
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/rub.replay: a finger rubbing fast to and fro across the surface's middle ("TICK touch ID
// PHASE X Y" lines at two ticks a frame) from kRubFirstFrame for kRubFrames frames, then a second
// finger turning the typewriter's spinner.
constexpr int kRubFirstFrame = 20;
constexpr int kRubFrames = 60;
bool WriteRub(const Built& built, const std::string& folder, std::string& error);
} // namespace MachinePartsRoom
