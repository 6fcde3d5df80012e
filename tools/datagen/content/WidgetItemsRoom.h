#pragma once
// The widget-items room on a 320 x 240 screen, under a WidgetRoot of fixed height 720 (three units a
// pixel, the origin at the screen's centre) seen by an orthographic UI camera with the event camera:
// two equipment slots (44 x 44 pixels at (60, 180) and (260, 180); the first holds the blue gem at
// start, given by id through EquipItems from a one-template item database), a storage grid of two
// cells (50 pixels apart, centred at (135, 45) and (185, 45)) made from an inactive slot prefab, and
// the cursor (an 8-pixel white square following the pointer, showing the held item's icon). Each
// slot and the image button report their UI messages (UiMessageCheck). Above, an image button
// (20 x 20 at (160, 200), "frame" idle, the gem pressed) and a label typing "Gem found." from
// (100, 232) (its components reported by ComponentsCheck); at (290, 120) a flip-book red, green,
// magenta at 4 frames a second, once; at (160, 110) a horizontal list of seven items 20 wide every
// 30 in a 120 x 30 window that centres an item after a drag; at (10, 30) to (90, 110) a map camera's
// view of a 160 x 160 map (green, its left 10 red) that a drag pans and that springs back inside.
// The broken preset adds a storage of 0 x 0 cells, a storage without a slot prefab, a typewriter
// without a label, a flip-book without an atlas and a map camera without content.
#include "tools/datagen/content/UiControlsRoom.h"

namespace WidgetItemsRoom
{
// The same sink as the ui-controls room's, with the text font.
using Sink = UiControlsRoom::Sink;
// The text font's script class in ScriptClasses().
constexpr size_t kFontScript = 13;

const std::vector<const qv::TypeInfo*>& ScriptClasses();

// False with the reason when an object or script cannot be made.
bool Build(Sink& sink, std::string& error);
} // namespace WidgetItemsRoom
