#pragma once
// The grid-and-tracks room (variants "grid-and-tracks" and "grid-and-tracks-bad"): a main camera at
// (0, 0, -10) facing +z on the 640 x 360 screen. Left, a 3 x 3 grid of cells 1.5 apart (the
// cells turned so that their local +z is world up; the scene links them), cell 0-2 shut, block A
// on cell 0-0 and block B, two cells wide (extentRight 1), on cell 2-0. Right, a junction track:
// L - J - R along the bottom under "Tracks.Main" and from J a branch up to U under
// "Tracks.Branch", token 1 on L -> J, token 2 on J -> R and a blocker before R. Every cell, block,
// node, token and the blocker is a drawn box. The touch-screen controls, the game controller, the
// save path's services and the grid check (Game/Graphs/Check/GridTracksCheck.h) log the blocks,
// the cells' occupants and the tokens at an early frame and at the report frame, and save at a
// fixed frame. Tests/Classes/PlayerEndToEnd.py (cases grid_and_tracks, grid_and_tracks_bad) plays
// it with the replay of WritePlaythrough. The flipbook at the top middle (and the bad variant's one
// of 0 rows) is tools/datagen/content/GridFlipbookPart.h.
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

namespace GridTracksRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kTouchPick,
    kCheck,
    kGridCell,
    kGridBlock,
    kTrackNode,
    kTrackToken,
    kTrackBlocker,
    kFlipbook,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frames at which the check reports early, saves and reports.
constexpr int kEarlyFrame = 5;
constexpr int kSaveFrame = 260;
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

// FOLDER/grid.touches and grid.moments: block B dragged one cell along +x, block A one cell up,
// token 1 dragged over the junction J up the branch toward U, token 2 dragged toward R into the
// blocker.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace GridTracksRoom
