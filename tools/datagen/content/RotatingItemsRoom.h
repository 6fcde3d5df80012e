#pragma once
// The rotating items' room (variant "rotating-items"): one face before a main camera at (0, 0, -10)
// facing +z on the 640 x 360 screen, with a segment dial (five segments, top left), a two-stop lever
// (0 to 90 degrees, bottom left), a turn key (half a turn, bottom right) and a free wheel (top
// right), each a drawn box with a pointer bar, all turning about the view axis. The touch-screen
// controls and the game controller pick touches; the save path's services and the rotating check
// (Game/Graphs/Check/RotatingItemsCheck.h) log the events and save at the key's solve. The broken
// preset adds five bad items along the bottom edge, away from the replay's touches: a dial of 0
// segments, a wheel with a zero axis, a key with a NaN maxSpeed, a lever without a collider and a
// wheel pulled by gravity without a weight point. Tests/Classes/PlayerEndToEnd.py (case
// rotating_items) plays it with the replay of WritePlaythrough.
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

namespace RotatingItemsRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kDial,
    kLever,
    kKey,
    kWheel,
    kCheck,
    kTouchPick,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frame at which the check reports every item's angle and sleep.
constexpr int kReportFrame = 280;

// The drawn boxes (and the broken preset's): out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f dial, lever, key, wheel; // the items' pivots
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/turn.touches and turn.moments: the dial turned from segment 0 on to 2 (let go near 150
// degrees, it snaps to 144), the wheel flicked, the lever pushed past its upper stop and the key
// turned half a turn, each finger moving around its item's pivot.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace RotatingItemsRoom
