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
const Corner& WaterChestCorner();
const Corner& ChestExteriorCorner();
const Corner& SecondSectionCorner();
const Corner& WeightsCorner();
const Corner& ChronographCorner();
// The Ship's corners, in build order.
const std::vector<const Corner*>& Corners();
// The Ship's set on the frame.
const RoomSet& Set();

} // namespace ShipRoom
