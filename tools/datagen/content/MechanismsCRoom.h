#pragma once
// The third mechanisms room (variants "mechanisms-c", "mechanisms-c-broken"): one face before a main
// camera at (0, 0, -10) facing +z on the 640 x 360 screen, with a sliding board (left: 3 x 3 cells
// laid out by the board, two blocks on its two target cells), a wipe surface (middle: a 64 x 64 mask
// drawn over its clean colour, dented and wiped through the scrape relay's collider before it) and a
// tilt slider (right, below: a bead on a level track, its target four fifths along). The touch-screen
// controls and the game controller pick touches; the save path's services and the room's check
// (Game/Graphs/Check/MechanismsCCheck.h) log the solves, focus the slider, save at a fixed frame and
// report the blocks' cells, the wiped distance and the bead's place. The broken preset adds, along
// the top edge away from the replay's touches, a board of one column, a wipe surface without a mask
// and a tilt slider whose track has no length: one warning each. The typewriter on the right (and the
// broken preset's one without paper gears) is tools/datagen/content/MechanismsCTypewriterPart.h's.
// Tests/Classes/PlayerEndToEnd.py
// (cases mechanisms_c, mechanisms_c_broken) plays it with the replay of WritePlaythrough.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/MechanismsCTypewriterPart.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <vector>

class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace MechanismsCRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kCheck,
    kTouchPick,
    kSlidingPieces,
    kGridBlock,
    kWipeSurface,
    kScrapeRelay,
    kDentMesh,
    kTiltSlider,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frames at which the check saves and reports, and the frames a run takes.
constexpr int kSaveFrame = 250;
constexpr int kReportFrame = 260;
constexpr int kRunFrames = 280;
// The wipe surface's colours: clean where the mask is wiped, grime where it is whole (0-255).
constexpr unsigned char kCleanRgb[3] = {230, 220, 90};
constexpr unsigned char kGrimeRgb[3] = {70, 50, 40};

// The drawn boxes, the wipe surface's shader, material and mask: out.scene and out.assets for the
// caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f blockA, blockAStop; // block A's start and where its drag ends (one cell right)
    Vector3f blockB, blockBStop; // block B's (one cell down)
    Vector3f wipeCentre;         // the wipe surface's face centre
    float wipeHalf = 0.0f;       // half its side
    MechanismsCTypewriterPart::Built typewriter;
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/mechanisms-c.touches: the device tilted from frame 10 (the bead runs to its target), block A
// dragged one cell right from frame 30 to 55 and block B one cell down from 65 to 90 (both targets
// clear), then the surface rubbed in one touch, five passes across it, from frame 100.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace MechanismsCRoom
