#pragma once
// The ui-forms room on a 320 x 240 screen: a WidgetRoot of fixed height 240 (one unit a pixel, the
// origin at the screen's centre) holding one panel, seen by an orthographic UI camera of size 1
// with the event camera; the sprites and labels use the block font's white atlas. On the panel:
// - a saved name field (140 x 20 pixels centred at (80, 30) from the top left; preferences key
//   "playerName", the person's-name validator) whose label starts at its left;
// - a popup (100 x 20 centred at (240, 30)) of "Red", "Green" and "Blue", not animated, opening
//   below with its items 14 pixels apart from 4 below its bottom, showing the choice on its label;
// - a list clipped to 120 x 120 pixels at (20, 100)..(140, 220): 20 rows of 110 x 20 every 24
//   pixels (a grid of one cell a line), row j red (j + 1) x 10, each forwarding its pointer
//   messages to the draggable panel, with a vertical bar 6 wide at x 150.
// The field, the popup and the rows report their UI messages (UiMessageCheck). The broken preset adds a
// draggable panel without a panel, paging without a grid, a validator without a field, a relay
// aimed at its own object and a grid whose step is not a number.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <functional>
#include <string>
#include <vector>

class Object;
class GameObject;
namespace qv
{
struct TypeInfo;
}
namespace Game
{
class WidgetFont;
}

namespace UiFormsRoom
{
// Where the built objects go (as in the ui-controls room), and the block font made beforehand with
// the scripts kAtlasScript and kFontScript (its atlas holds the sprite "white" too).
struct Sink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<void(Object*)> addComponent;
    std::function<ScriptingObjectPtr(GameObject&, size_t)> addScript;
    Game::WidgetFont* font = nullptr;
    bool broken = false;
};

inline constexpr size_t kAtlasScript = 2, kFontScript = 3;

// The game and check script classes the room uses (their scripts join the assets in this order).
const std::vector<const qv::TypeInfo*>& ScriptClasses();

// False with the reason when an object or script cannot be made.
bool Build(Sink& sink, std::string& error);
} // namespace UiFormsRoom
