#pragma once
// The ui-controls room on a 320 x 240 screen: a WidgetRoot (fixed height 720, so three units a
// pixel, the origin at the screen's centre) holding one panel, seen by an orthographic UI camera of
// size 1 with the event camera. On the panel: a white button (60 x 20 pixels centred at (80, 160))
// that colours and grows while pressed, a checkbox at (240, 160) whose white mark shows on a
// framed box, a toggle button at (160, 40) whose ButtonTween toggles the orange drawer's position
// tween (30 x 30 pixels from (60, 100) to (260, 100) over 0.3 s), each reporting its UI messages
// (UiMessageCheck). The broken preset adds a button with nothing to colour, a volume tween without
// an audio source and a position tween whose end is not a number.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class Camera;
class Object;
class GameObject;
class Shader;
namespace Game
{
class WidgetAtlas;
class WidgetFont;
} // namespace Game
namespace qv
{
struct TypeInfo;
}

namespace UiControlsRoom
{
// Where the built objects go: scene objects placed in the level, native components and assets
// (the atlas texture and material) with their own path IDs, and script instances of
// ScriptClasses()[index].
struct Sink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<void(Object*)> addComponent;
    std::function<void(Object*)> addAsset;
    std::function<ScriptingObjectPtr(GameObject&, size_t)> addScript;
    Shader* widgetShader = nullptr;
    bool broken = false;
    // The block text font (5 x 8 glyphs advancing 6), for a room that asks for one.
    Game::WidgetFont* font = nullptr;
};

// The game and check script classes the room uses (their scripts join the assets in this order).
const std::vector<const qv::TypeInfo*>& ScriptClasses();

// False with the reason when an object or script cannot be made.
bool Build(Sink& sink, std::string& error);

// What the widget rooms share. Their ScriptClasses() begin with these four classes.
enum FrameScript : size_t
{
    kFrameEventCamera, // WidgetEventCamera
    kFrameRoot,        // WidgetRoot
    kFramePanel,       // WidgetPanel
    kFrameAtlas,       // WidgetAtlas
};
struct AtlasRecord
{
    const char* name;
    TarvoEngine::Rect outer, inner;
};
struct Frame
{
    Camera* camera = nullptr;
    GameObject* rootObject = nullptr;
    GameObject* atlasObject = nullptr;
    Game::WidgetAtlas* atlas = nullptr;
};

// A script instance of ScriptClasses()[index] on `go`; null with the reason in `error` (the first).
ScriptingObjectPtr AddScript(Sink& sink, GameObject& go, size_t index, std::string& error);

// The atlas, a 64 x 64 point-sampled texture named `atlasName` (cleared, then `paint`ed; data row 0
// is the bottom) with its widget-shader material of that name; "<prefix>.Camera", an orthographic
// UI camera of size 1 with the event camera; "<prefix>.Root", a WidgetRoot of fixed height 720;
// "<prefix>.Atlas" with the atlas's sprite `records`. False with the reason when one cannot be made.
bool BuildFrame(Sink& sink, const std::string& prefix, const char* atlasName,
                const std::function<void(uint8_t* texels)>& paint, std::initializer_list<AtlasRecord> records,
                Frame& out, std::string& error);
} // namespace UiControlsRoom
