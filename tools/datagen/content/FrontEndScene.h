#pragma once
// The game's front end ("FrontEnd"): the main menu over eleven screen places on a 640 x 360 screen,
// drawn by a UI camera one unit a pixel (the origin at the bottom left) with the widget event
// camera, every control a block-font label on a grey box whose collider a touch hits. Place 0 the
// save slots (three rows), 1 the new slot's name (a text input the on-screen keyboard types into,
// submitted by the keyboard's done), 3 the game screen (its slot's name; from the bottom: back,
// options, the levels once the last level is reached, then continue or new game), 4 the levels (a
// row of entries, the centred one's title and description, "play"), 5 the chosen level's "start",
// 6 the credits (a
// line rolling up the screen for kCreditsRollSeconds; a tap anywhere ends them) and 9 the current
// slot's deletion, both opened from the options (10), the other places a title and a back button. The game variant
// (tools/datagen/DataGen.cpp) puts it after the title.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>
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

namespace FrontEndScene
{
constexpr float kWidth = 640.0f, kHeight = 360.0f;
constexpr int kUiLayer = 5;
constexpr int kNameLength = 12;
constexpr float kCreditsRollSeconds = 2.0f;
// The game's levels in the loader's order (the level screen's entries).
inline const std::vector<std::string> kGameLevels = {"Tutorial", "Lab"};

// The script classes in the order of their scripts; the block font's atlas and font first.
enum Script : size_t
{
    kAtlasScript,
    kFontScript,
    kEventCamera,
    kPanel,
    kGroup,
    kSprite,
    kLabel,
    kButtonMessage,
    kTextInput,
    kMainMenu,
    kSlotScreen,
    kNameScreen,
    kGameScreen,
    kCreditsScreen,
    kLevelScreenScript,
    kLevelEntry,
    kCenterOnChild,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

struct Sink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<void(Object*)> addComponent;
    std::function<ScriptingObjectPtr(GameObject&, size_t)> addScript;
    Game::WidgetFont* font = nullptr;
};

// A control's place on the screen in the replay's pixels (from the top left): "slot0".."slot2",
// "name" (the name field), "new-game", "continue", "levels", "options", "back" (the game screen's),
// "screen-back" (every other place's back button), "credits" and "delete-slot" (the options
// screen's), "credits-tap" (anywhere on the credits), "delete" (the deletion's confirmation),
// "level0".."levelN" (the level screen's entries of a list of `levelCount`), "level-play" and
// "level-start" (the chosen level's); false for another name.
bool ControlPoint(const std::string& control, float& x, float& y, int32_t levelCount = int32_t(kGameLevels.size()));

// The scene's objects through the sink, the level screen listing `levels` (the loader's); false
// with the reason. The place `missing` (none: -1) is left without its screen (bad scene data).
bool Build(Sink& sink, const std::vector<std::string>& levels, std::string& error, int32_t missing = -1);
} // namespace FrontEndScene
