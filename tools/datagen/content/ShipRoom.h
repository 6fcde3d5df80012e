#pragma once
// The Ship's corners on the room frame (tools/datagen/content/RoomFrame.h). A sub-room (variants
// "ship-first-section" and its bad scene data; "ship-weights") is one corner's part file
// (ShipFirstSectionPart.cpp, ShipWeightsPart.cpp), whose frame objects are named "Ship.*".
#include "tools/datagen/content/RoomFrame.h"

#include <vector>

namespace ShipRoom
{
using namespace RoomFrame;

// Every corner, registered in ShipRoom.cpp; each is defined by its part file.
const Corner& FirstSectionCorner();
const Corner& ChestDarienCorner();

// The chest's water puzzle (ShipWaterChestPart.cpp, variants "ship-water-chest" and its bad data).
const Corner& WaterChestCorner();

const Corner& ChestExteriorCorner();
const Corner& SecondSectionCorner();

const Corner& WeightsCorner();
// The Ship's corners, in build order.
const std::vector<const Corner*>& Corners();
// The Ship's set on the frame.
const RoomSet& Set();

// A HUD message box for a corner whose graph shows texts: its grey backdrop among the shapes
// ("<prefix>.Grey"), then its objects ("<prefix>", ".Box", ".Backdrop", ".Label", ".Prompt") on a
// panel of the HUD layer over the screen's middle, the MessageBox script the corner's own script
// `script` (MessageBoxScripts appends it to a corner's list); a touch closes it. False on a failure.
constexpr size_t kMessageBoxScripts = 1;
bool MessageBoxShapes(SmokeRoom::Content& shapes, const std::string& prefix);
bool MessageBoxOn(Room& room, const std::string& prefix, size_t script);
std::vector<const qv::TypeInfo*> MessageBoxScripts(std::vector<const qv::TypeInfo*> scripts);

// A cutscene of half a second on its own object at `at` (its Cutscene the corner's own script
// `script`), one track moving that object; false on a failure.
bool CutsceneOn(Room& room, const char* name, Vector3f at, size_t script);
} // namespace ShipRoom
