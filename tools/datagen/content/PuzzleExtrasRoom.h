#pragma once
// The last puzzle items' room (variant "puzzle-extras"): one face before a main camera at
// (0, 0, -10) facing +z on the 640 x 360 screen. Left: a two-axis swivel over a message item;
// then the rotary dial (solution 90 degrees) over the segment dial (4 segments, snapping, segment
// 1 solves); in the middle a gravity slider on a Y-shaped track whose left branch falls steeply and
// right branch gently; right: the start button over two timer stages, each a needle over a door,
// and beside them a clock of the local time.
// A tap on the message item shows its text in the HUD's message box over the screen's middle, in
// the game's text font; the next tap closes it.
// The touch-screen controls and the extras check (Game/Graphs/Check/PuzzleExtrasCheck.h) log the
// solves, start the chain at the button (the last stage counts 5 s, the first is armed), log its
// TimedOut and save mid-countdown. Tests/Classes/PlayerEndToEnd.py (case puzzle_extras) plays it
// with the replay of WritePlaythrough. The preset "broken" adds objects of bad scene data, one fault
// each (case puzzle_extras_broken).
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

namespace PuzzleExtrasRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kTouchPick,
    kSwivel,
    kMessage,
    kRotaryDial,
    kSegmentDial,
    kTouchItem,
    kTrackNode,
    kGravitySlider,
    kDoor,
    kNeedle,
    kTimer,
    kCheck,
    kClock,
    kOverlay,
    // The HUD (tools/datagen/content/HudStripPart.h) with its message box and the text font.
    kEventCamera,
    kPanel,
    kTexture,
    kFlash,
    kSlot,
    kViewer,
    kHudButton,
    kLabel,
    kPrompt,
    kHud,
    kMessageBox,
    kAtlas,
    kFont,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
constexpr int kHudLayer = 5;
// The frame written while the message item's text shows in the HUD's message box.
constexpr int kMessageFrame = 300;
// The frame of the save mid-countdown and the frame of the report (after the time-out).
constexpr int kSaveFrame = 420, kReportFrame = 720;

bool BuildShapes(SmokeRoom::Content& out, bool broken);

struct Built
{
    GameObject* mainCamera = nullptr;
    // sliderRest: the steep branch's end, where the slider lies when the replay takes it.
    Vector3f swivel, message, rotaryDial, segmentDial, sliderRest, junction, button;
};

bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/extras.replay: the swivel dragged right, the rotary dial turned
// a quarter, the segment dial swiped, the slider taken from the steep branch's end up through the
// junction and let go on the stem above it, a tap on the start button, then a tap on the message
// item and, 80 frames later, one closing its box.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace PuzzleExtrasRoom
