#pragma once
// The mechanisms room (variant "mechanisms"): one face before a main camera at (0, 0, -10) facing
// +z on the 640 x 360 screen, held by the camera controller on the face's fixed view, with the game
// controller picking touches. On it: a notched slider of three notches along +x (top left, target
// notch 2) over its track, a track slider (top right) driving a panel below it along x, and three
// toggle buttons under a toggle combination whose first and third are required (bottom). The save
// path's services and the mechanisms check (Game/Graphs/Check/MechanismsCheck.h) log the events and
// save at the combination's solve. The broken preset adds bad items along the bottom edge, away from
// the replay's touches: a notched slider of one notch, a gear wheel of 0 teeth, two cogs driving each
// other, a panel following on axis index 3 and an item holder without visibility controller.
// Tests/Classes/PlayerEndToEnd.py (cases mechanisms, mechanisms_broken) plays it with the replay of
// WritePlaythrough.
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

namespace MechanismsRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kCameraController,
    kCameraLimits,
    kFace,
    kFaceView,
    kNotchedSlider,
    kToggle,
    kCombination,
    kCheck,
    kTouchPick,
    kPanelSlider,
    kDrivenPosition,
    kGearWheel,
    kDrivenCog,
    kItemHolder,
    kDrivenSlide,
    kInventoryItem,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frame at which the check reports where things stand.
constexpr int kReportFrame = 280;

// The drawn boxes (and the broken preset's): out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f slider, sliderEnd; // the slider's start and end
    Vector3f panelSlider;       // the track slider's start
    Vector3f toggles[3];
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/mechanisms.touches and mechanisms.moments: the slider dragged from its start past its end,
// the track slider dragged half its track, then taps on the first and the third toggle.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace MechanismsRoom
