#pragma once
// The box spinner's room (variant "box-spinner"): one face before a main camera at (0, 0, -10)
// facing +z on the 640 x 360 screen, with a box spinner of four segments (left), two sliders that
// slide 2 units to the right onto their targets (middle, clear of the default data's
// check target at the origin and the ray above it) and a snap lever (right), each a drawn
// box, the box and the lever with a pointer bar, all turning about the view axis. The touch-screen
// controls and the game controller pick touches; the save path's services and the box check
// (Game/Graphs/Check/BoxSpinnerCheck.h) log the solves and the box's swap event and save at the
// lever's solve. The broken preset adds small items with bad scene data along the bottom edge,
// away from the replay's touches: a zoom ring with equal stops, a winder of 0 steps (its gauge sound)
// and a winder without a gauge. Tests/Classes/PlayerEndToEnd.py
// (cases box_spinner, box_spinner_broken) plays it with the replay of WritePlaythrough.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <functional>
#include <string>
#include <vector>

class Object;
class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace BoxSpinnerRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kBox,
    kSlider,
    kLever,
    kCheck,
    kTouchPick,
    kZoomRing,
    kWinder,
    kWinderGauge,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frame at which the check reports the poses.
constexpr int kReportFrame = 340;

// The drawn boxes (and the broken preset's): out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f box, lever;             // the pivots
    Vector3f sliderA, sliderB;       // the sliders' rest places
    Vector3f sliderAEnd, sliderBEnd; // and their targets
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/box.replay: the box turned from segment 0 past a quarter turn (let go at 100 degrees, it
// snaps to 90), each slider dragged from its rest a little past its target, and the lever pulled
// down 60 degrees and let go (it falls into its lower stop).
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace BoxSpinnerRoom
