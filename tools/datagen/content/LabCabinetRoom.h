#pragma once
// The cabinet room (variant "lab-cabinet"): every object the cabinet graph looks up by name (its
// literal table, Game/Graphs/Lab/LAB_Cabinet.graph) on exactly one object, with the components its
// chains reach, before a main camera at (0, 0, -10) facing +z on the 640 x 360 screen. The first
// receiver, the three receivers' items, the carrier's third piece and the carrier start active (no
// graph sets them); everything else the graph makes active starts locked. The angle dial turns edge-on
// about x between 0 and 90 degrees and lets go at either stop; the return slider pulls out 1.2 units
// to the right. The pieces are collection pickups of the carrier, whose model (the piece display)
// shows the gathered pieces on its slots. The shown piece objects and the first receiver's shown item
// start hidden; the two hatch layers are in the tag manager; every clip sits on its target with an
// animation saver; the gears, the display, the glow switches and the emitters carry their scripts;
// the graph's faces all look from the main camera's place and own every object, and the first
// emitter's face is reached by spreading two fingers over it. The graph's host carries a
// GraphStateSaver and the player's graph-input driver, through which the replay calls the inputs the
// Lab master would. Generation fails when a name of the table names no object or two, or when the
// slider, the dial or a piece lacks its script. Tests/Classes/PlayerEndToEnd.py (cases lab_cabinet*)
// plays it with the replays of WritePlaythrough.
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <vector>

class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace LabCabinetRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kTouchPick,
    kInventory,
    kReceiver,
    kItem,
    kPickup,
    kCollectionPickup,
    kButton,
    kVisibility,
    kSlider,
    kDial,
    kMirror,
    kCogTrain,
    kItemSlots,
    kSwitch,
    kLayerSaver,
    kFace,
    kFaceView,
    kLimits,
    kCameraController,
    kGraph,
    kStateSaver,
    kInputDriver,
    kAnimationSaver,
    kDropEvent,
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
    kItemRenderer,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The campaign level the room is (its scene's and its controller's name).
constexpr const char* kLevelName = "LabCabinet";
// The graph's host, which the replay's input lines name.
constexpr const char* kHostName = "Lab.Cabinet.Graph";
// The HUD's layer; the item models' layer and their icon cameras' (the inventory's shown and hidden
// layers are the icon layer and the next); the emitters' targets' layer, named "LaserTarget"; the
// hatch's two layers (the graph's names for them).
constexpr int kHudLayer = 5, kModelLayer = 9, kIconLayer = 10, kLaserTargetLayer = 12;
constexpr int kSwingingLayer = 13, kRestingLayer = 14;
// Their names, the graph's.
const char* SwingingLayerName();
const char* RestingLayerName();
// Each clip's length, in seconds.
constexpr float kClipSeconds = 0.5f;

// The drawn boxes, the item models and the clips: out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool unused);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    GameObject* emitterView = nullptr; // the first emitter's face's view
    Vector3f slotCentre;               // the HUD strip's first slot, in pixels from the bottom left
    Vector3f promptCentre;             // the item prompt
};

// False with the reason: a name of the graph's table on no object or on two, the slider, the dial or
// a piece without its script, a script that cannot be added. `noDialScript` (variant
// lab-cabinet-no-dial-script) makes the dial a plain button, which is refused.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool noDialScript, Built& built, std::string& error);

// The campaign's replay FOLDER/lab-cabinet.touches and .moments on slot 0: the "Start" input, a
// wrong item dropped on the first receiver (it stays in the strip), then every chain in a playable
// order to the first emitter swiped onto its target, its face left and "Cab_Beam_Solved" raised,
// the inputs by the driver's message lines; lab-cabinet-continue continues slot 0 after the hatch has
// opened (moment "hatch-open"), lab-cabinet-pieces after the first piece is held ("piece1-held").
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace LabCabinetRoom
