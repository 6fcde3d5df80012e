#pragma once
// The slides-and-paths room (variants "slides-and-paths" and "slides-and-paths-broken"): one face
// before a main camera at (0, 0, -10) facing +z on the 640 x 360 screen. Upper left, a pull rod
// (sliding right by 1.5) with the button item it is linked to below it, and a notched trigger slider
// of three notches over 2 (start notch 1; notch 0 shows a lamp and hides a cover above its left end,
// notch 2 the same above its right end). The right half and the lower half of the face are left for
// further groups. The touch-screen controls and the game controller pick touches; the save path's
// services and the room's check (Game/Graphs/Check/SlidesAndPathsCheck.h) log the solves, save at a
// fixed frame and report the poses. The broken variant adds, in the lower left corner away from the
// replay's touches, a trigger slider of one notch (switched off with one warning naming it).
// Tests/Classes/PlayerEndToEnd.py (cases slides_and_paths, slides_and_paths_broken) plays it with the
// replay of WritePlaythrough. Each group of objects is built by a function of its own. The path
// chase group (right half) is tools/datagen/content/SlidesChasePart.h, the track slider group (lower
// left) tools/datagen/content/SlidesTrackPart.h.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SlidesChasePart.h"
#include "tools/datagen/content/SlidesTrackPart.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <vector>

class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace SlidesAndPathsRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kCheck,
    kTouchPick,
    kVisibility,
    kButton,
    kPullRod,
    kTriggerSlider,
    kPathPoint,
    kGatePoint,
    kSnappingMover,
    kPathChase,
    kChaseCheck,
    kTrackSegment,
    kTrackSlider,
    kTrackCheck,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frames at which the check saves and reports, and the frames a run takes.
constexpr int kSaveFrame = 300;
constexpr int kReportFrame = 310;
constexpr int kRunFrames = 330;

// The drawn boxes: out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f rodGrip;         // the rod's centre at rest
    float rodTravel = 0.0f;   // how far it can be pulled (along +x)
    Vector3f triggerNotch[3]; // the trigger slider's centre at each notch
    ChaseBuilt chase;
    TrackBuilt track; // the track slider (tools/datagen/content/SlidesTrackPart.h)
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/slides-and-paths.touches: the rod pulled past its far end from frame 20 to 50, held
// there to 60 and let go (it springs back, the button being unsolved); the trigger slider dragged
// from notch 1 to notch 2 from frame 90 to 110, held to 120 and on to notch 0 by 150 (it solves
// there and lets go of the finger).
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace SlidesAndPathsRoom
