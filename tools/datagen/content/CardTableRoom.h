#pragma once
// The card table (variants "card-table" and "card-table-broken"): a main camera looking straight
// down on a table from 10 units above, held by the camera controller on the one face's fixed view
// (640 x 360), with the game controller picking touches. On the table: a tarot card area with three
// slots in a row and two cards below them (red and blue), a card receiver beside them, and a keypad
// of three keys, all of them its solution (available), on the right. The save path's services and
// the card table check (Game/Graphs/Check/CardTableCheck.h) log the keypad's solve, save then, and
// report the slots. The broken variant adds, off the replay's way, an area whose first slot has no
// bounds and a keypad whose one key has no collider, a dial-stop button of 0 segments and a button
// maze of two tiles (its save patched by the player case to name a tile that is gone).
// Tests/Classes/PlayerEndToEnd.py (cases card_table, card_table_broken) plays it with the replay of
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

namespace CardTableRoom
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
    kCard,
    kArea,
    kReceiver,
    kKeypad,
    kCheck,
    kTouchPick,
    kInventoryItem,
    kDialStop,
    kMaze,
    kTurnToken,
    kPushPlate,
    kPathMover,
    kLinkSet,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The frame at which the check reports where things stand.
constexpr int kReportFrame = 280;

// The drawn boxes (and the broken variant's): out.scene and out.assets for the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f cards[2];
    Vector3f slots[3];
    Vector3f keys[3];
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/cards.touches and cards.moments: card 1 dragged into slot 1, card 2 into slot 3, then taps
// on the three keys.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace CardTableRoom
