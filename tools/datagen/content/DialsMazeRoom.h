#pragma once
// The dials-and-maze room (variants "dials-and-maze" and "dials-and-maze-broken"): one face before a
// main camera at (0, 0, -10) facing +z on the 640 x 360 screen, with a switch of a quarter-turn
// throw (middle, a drawn box with a pointer bar, turning about the view axis) and a rotate maze
// (right): a free-turning board with four corners under it joined into three segments (up, right,
// down; the last corner is the goal) and a token on the first corner. The maze's own box collider
// lies before the board, so the game controller hands every touch there to the maze, which passes
// it on to the token or the board. The touch-screen controls and the game controller pick touches;
// the save path's services and the dials check (Game/Graphs/Check/DialsMazeCheck.h) log the events
// and save at the maze's solve. The broken preset adds a corner whose world place is not finite,
// linked from the second corner. The safe dial (left) has steps at 0, 120 and 240 degrees, each
// sliding up a bolt below it; the broken preset adds a wheel lock of 0 segments and a drum without
// its linked item, each switched off with one warning. Tests/Classes/PlayerEndToEnd.py (cases dials_and_maze,
// dials_and_maze_broken) plays it with the replay of WritePlaythrough.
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

namespace DialsMazeRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kCheck,
    kTouchPick,
    kSwitch,
    kMaze,
    kBoard,
    kCorner,
    kToken,
    kSafeDial,
    kSafeLock,
    kDrum,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frame at which the check reports the poses.
constexpr int kReportFrame = 380;
// The corners, relative to the board's centre (the token starts on the first, the last is the goal).
constexpr int kCornerCount = 4;

// The drawn boxes: out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f switchPivot;
    Vector3f corners[kCornerCount]; // world places, in the token's plane
    Vector3f safeDialPivot;
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/dials.replay: the safe dial turned from 0 through 120 to 240 degrees (it solves and lets go),
// the switch turned from off 70 degrees towards on and let go (it runs on to
// its throw), then the token dragged from the first corner through the second and third to the
// goal and a little past.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace DialsMazeRoom
