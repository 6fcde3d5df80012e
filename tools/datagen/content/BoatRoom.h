#pragma once
// The Boat room (variant "boat"): every object the Boat graph looks up by name (from its literal
// table, Game/Graphs/Boat/Boat.graph) with what its chains reach, laid out so a player can play it.
// The main camera starts at the overview face (SecondFace) 10 units before the deck; the focus face
// (FocusFace, a box collider over the deck) is its neighbour, its view 5 units before the deck,
// where the key item (a pickup, green), the receiver (grey), the hidden placed object (magenta) and
// the spinner plank (yellow) stand. The end face's view looks at a cyan mark 30 units above. The HUD
// (the item prompt, a strip of two slots along the bottom of a 640 x 360 screen, the drag icon),
// the inventory, the eyepiece, the level loader and the level-end panel complete the level.
// Tests/Classes/PlayerEndToEnd.py (case boat) plays it with the replay of WritePlaythrough.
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

namespace BoatRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kFace,
    kButton,
    kItem,
    kReceiver,
    kVisibility,
    kPlank,
    kCutscene,
    kRewinder,
    kGraph,
    kInventory,
    kFaceView,
    kCameraController,
    kLimits,
    kPickup,
    kItemRenderer,
    kHud,
    kEventCamera,
    kPanel,
    kTexture,
    kFlash,
    kSlot,
    kViewer,
    kHudButton,
    kPrompt,
    kLabel,
    kEndPanel,
    kLoader,
    kGoggles,
    kSaver,
    kGraphSaver,
    kEndGroup,
    kScriptCount
};
// The game script classes the room uses (their scripts join the assets in this order).
const std::vector<const qv::TypeInfo*>& ScriptClasses();

// The room's layers: the item models and the icon cameras' layer, the HUD's.
constexpr int kModelLayer = 9, kIconLayer = 10, kHudLayer = 5;
constexpr int kScreenWidth = 640, kScreenHeight = 360;
constexpr float kEndMarkColour[3] = {0.0f, 1.0f, 1.0f};
constexpr float kLastShownColour[3] = {0.0f, 0.0f, 1.0f};
// The level-end panel's backdrop: a white bar above the end face's mark, shown at the level's end.
constexpr Vector3f kEndBackdropAt{0.0f, 31.6f, -1.2f};

// The drawn boxes (the deck, the puzzle's items, the marks, the key item's icon model): out.scene
// and out.assets for the caller to write before Build adds scripts to them.
bool BuildShapes(SmokeRoom::Content& out);

// Where the scripted objects go: every touch room's sink (the level's objects and components,
// script instances of ScriptClasses()[index]) and the shared assets (clips, textures).
struct Sink : TouchRoomSink
{
    std::function<void(Object*)> addAsset;
};

struct Built
{
    // The objects a replay touches, and the cameras that show them.
    GameObject* focusFace = nullptr;
    GameObject* keyItem = nullptr;
    GameObject* receiver = nullptr;
    GameObject* placed = nullptr;
    GameObject* mainCamera = nullptr;
    GameObject* focusView = nullptr;
    Vector3f slotCentre;   // the strip's first slot, in screen pixels from the bottom left
    Vector3f promptCentre; // the item prompt
};

// False with the reason: a name of the graph's table on no shape, a script that cannot be added.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, Built& built, std::string& error);

// The playthrough (tools/datagen/content/Playthrough.h) that plays the room through, written as
// FOLDER/boat.touches and boat.moments: a spread over the focus face, a tap on the key item and one
// that closes its prompt, the first slot dragged onto the receiver and a tap on the placed object.
// False with the reason.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace BoatRoom
