#pragma once
// The Lab's mechanisms room (variants "lab-mechanisms" and "lab-mechanisms-bad"): one face before a
// main camera at (0, 0, -10) facing +z on the 640 x 360 screen. Top left, a four-point track: A and
// B on a line, from the junction B a branch up to C and a sliding section (the bridge, whose point
// S a handle's puzzle slider drives down to its end marker) down to S; the token, a path slider
// hosted by its puzzle item with the slid-over-point relay, starts on A -> B. Bottom right, a point
// slider (the bolt, marks at 0, 1/2 and 1 of its 4 units) with two chained indicator lamps that need
// its second mark. Every point and mark is a small drawn box. The touch-screen controls, the game
// controller, the save path's services and the lab check (Game/Graphs/Check/LabMechanismsCheck.h)
// log the points, the lamps and the poses and save at a fixed frame. The bad variant adds, along
// the bottom edge away from the replay's touches, a token without InitialTo and an opposing plate
// of 0 segments. Tests/Classes/PlayerEndToEnd.py (cases lab_mechanisms, lab_mechanisms_bad) plays
// it with the replay of WritePlaythrough. The door and the eye compass are
// tools/datagen/content/LabDoorCompassPart.h's, with their own replay (case lab_door_compass); the
// notched slider (and its bad rows) tools/datagen/content/LabNotchedSliderPart.h's.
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

namespace LabMechanismsRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kTouchPick,
    kCheck,
    kPathPoint,
    kSlidingPathPoint,
    kPathSlider,
    kPathSliderItem,
    kSlidOverPointEvent,
    kDriver,
    kPointSlider,
    kVisibility,
    kIndicator,
    kPlate,
    kRotor,
    kRotorSequence,
    kLetterWheel,
    kRotorsCheck,
    kCogTrain,
    kDoor,
    kCompassDial,
    kEyeCompass,
    kEye,
    kFace,
    kFaceView,
    kCompassCheck,
    kClock,
    kSwingingTarget,
    kNotchedSlider,
    kMeshBlender,
    kNotchedSliderCheck,
    kCrossbow,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frames at which the check saves and reports.
constexpr int kSaveFrame = 220;
constexpr int kReportFrame = 280;

// The drawn boxes (and the bad variant's): out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool bad);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool bad, Built& built, std::string& error);

// FOLDER/lab.touches and lab.moments: the token dragged from A over the junction B up to C, then
// the bolt dragged from its first mark onto its second.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace LabMechanismsRoom
