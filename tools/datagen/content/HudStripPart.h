#pragma once
// The HUD a room played by touches needs for its inventory: the UI camera (orthographic over the
// screen's pixels) with its panel, a strip of slots along the bottom with the drag icon, the back
// button and the item prompt, all on the HUD layer and named "<prefix>.<part>". The room hands in
// its own script indices and its grey texture (the back button's and the prompt's backdrop).
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Component;
class GameObject;
class Object;
class Texture2D;
namespace Game
{
class MessageBox;
class WidgetFont;
} // namespace Game

namespace HudStripPart
{
// The indices, in the room's script list, of the HUD's scripts.
struct Scripts
{
    size_t eventCamera, panel, texture, flash, slot, viewer, hudButton, label, prompt, hud;
};

struct Sink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<void(Object*)> addComponent;
    // The room's script of that index on the object, or null (the room keeps the reason).
    std::function<ScriptingObjectPtr(GameObject&, size_t)> add;
};

struct Layout
{
    int width = 640, height = 360; // the screen, in pixels
    int hudLayer = 5;
    int slots = 2;
};

struct Built
{
    Vector3f slotCentre;   // the strip's first slot, in screen pixels from the bottom left
    Vector3f promptCentre; // the item prompt
    // Where a touch begins on a HUD control (each slot of the strip, the back button), in screen
    // pixels from the bottom left.
    std::vector<Rectf> controls;
};

// False when a script cannot be added.
bool Build(const Sink& sink, const Scripts& scripts, const std::string& prefix, Texture2D* grey, const Layout& layout,
           Built& built);

// What the message box is made with: a new object at a place (or the room's own of that name), a
// component the level writes added to an object, the room's script of that index on an object.
struct BoxSink
{
    std::function<GameObject&(const std::string&, Vector3f)> plain;
    std::function<Component*(GameObject&, const char*)> component;
    std::function<ScriptingObjectPtr(GameObject&, size_t)> add;
};

// The indices, in the room's script list, of the message box's scripts.
struct BoxScripts
{
    size_t panel, texture, label, box;
};

// The HUD's message box, which the rooms' texts show: "<root>" with a panel of its own on the HUD
// layer, its box over the screen's middle (switched off until a message shows) holding the grey
// backdrop, the label in `font` above it (no font: the label draws no glyphs) and the continue
// prompt; a touch closes it. Null when an object, a script or `grey` is missing.
Game::MessageBox* BuildMessageBox(const BoxSink& sink, const BoxScripts& scripts, const std::string& root,
                                  Texture2D* grey, const Layout& layout, Game::WidgetFont* font);

// The strip's slots lie this many pixels apart, left to right from Built::slotCentre.
constexpr float kSlotPitch = 80.0f;

// A readable 4 x 4 texture of one grey level (the HUD's backdrop), or null.
Texture2D* MakeFilledTexture(const char* name, unsigned char fill);

// A message box's grey (BuildMessageBox) among the assets; false when it cannot be made.
bool MessageBoxGrey(SmokeRoom::Content& shapes, const char* name);

// An inventory item's icon rig in `out`, at `at` out of sight: "<name>Shape" (a box) under
// "<name>Model" on the model layer, "<name>IconCamera" 3 units before it drawing the icon layer
// only on a clear backdrop (the item renderer moves the model there for the icon), and the examine
// view "<name>ExamineCamera", resting disabled. False when the box cannot be made.
bool AddItemModel(SmokeRoom::Content& out, const std::string& name, Vector3f at, Vector3f size, const float (&rgb)[3],
                  int modelLayer, int iconLayer);
} // namespace HudStripPart
