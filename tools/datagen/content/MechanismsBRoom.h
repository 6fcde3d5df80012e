#pragma once
// The second mechanisms room (variants "mechanisms-b", "mechanisms-b-broken"): one face before a
// main camera at (0, 0, -10) facing +z on the 640 x 360 screen, with a pause-animation item (a box
// braked by holding it; its looping marker moves above it), a trace board of three strokes (the
// symbol is the top bar and the right bar; the left bar is a decoy) with its check lever below.
// The touch-screen controls and the game controller pick touches; the save path's services and the
// room's check (Game/Graphs/Check/MechanismsBCheck.h) log the solves, save at a fixed frame and
// report the pause item's time and the strokes. The broken variant adds, along the bottom edge away
// from the replay's touches, a segment combination watcher whose one combination is shorter than
// its two dials. Tests/Classes/PlayerEndToEnd.py (cases mechanisms_b, mechanisms_b_broken) plays
// it with the replay of WritePlaythrough.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <vector>

class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace MechanismsBRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kCheck,
    kTouchPick,
    kPauseItem,
    kTraceStroke,
    kTraceSymbol,
    kTraceDefinition,
    kLever,
    kRotateSegments,
    kSegmentCombination,
    kDrawerHandle,
    kLampTurner,
    kLampPointer,
    kGyro,
    kFerroFluid,
    kLaserMirror,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frames at which the check saves and reports, and the frames a run takes.
constexpr int kSaveFrame = 300;
constexpr int kReportFrame = 310;
constexpr int kRunFrames = 330;

// The drawn boxes and the marker's clip (and the broken variant's): out.scene and out.assets for
// the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f pauseItem;                      // the pause item's centre
    Vector3f strokeTopFrom, strokeTopTo;     // the top bar's ends on the board's face
    Vector3f strokeRightFrom, strokeRightTo; // the right bar's
    Vector3f lever;                          // the check lever's centre
    Vector3f drawerGrip, drawerPull;         // the drawer handle's grip and where the drag ends
    Vector3f lamp;                           // the lamp's centre
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/mechanisms-b.touches: the pause item held from frame 65 to 115 (it stops at its cycle
// start), the symbol traced in one touch (the top bar, then down the right bar) from frame 125 to
// 185, and the lever tapped at 200; the accelerometer tilted from frame 10 (it levels the gyro
// item), the drawer pulled open from 210 to 240 and the lamp swiped from 250 to 260.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace MechanismsBRoom
