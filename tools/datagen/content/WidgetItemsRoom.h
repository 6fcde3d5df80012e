#pragma once
// The widget-items room on a 320 x 240 screen, under a WidgetRoot of fixed height 720 (three units a
// pixel, the origin at the screen's centre) seen by an orthographic UI camera with the event camera:
// two equipment slots (44 x 44 pixels at (60, 180) and (260, 180); the first holds the blue gem at
// start, given by id through EquipItems from a one-template item database), a storage grid of two
// cells (50 pixels apart, centred at (135, 45) and (185, 45)) made from an inactive slot prefab, and
// the cursor (an 8-pixel white square following the pointer, showing the held item's icon). Each
// slot reports its UI messages (UiMessageCheck).
#include "tools/datagen/content/UiControlsRoom.h"

namespace WidgetItemsRoom
{
// The same sink as the ui-controls room's.
using Sink = UiControlsRoom::Sink;

const std::vector<const qv::TypeInfo*>& ScriptClasses();

// False with the reason when an object or script cannot be made.
bool Build(Sink& sink, std::string& error);
} // namespace WidgetItemsRoom
