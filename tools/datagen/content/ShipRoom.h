#pragma once
// The Ship's corners on the room frame (tools/datagen/content/RoomFrame.h). A sub-room (variants
// "ship-first-section" and its bad scene data; "ship-weights") is one corner's part file
// (ShipFirstSectionPart.cpp, ShipWeightsPart.cpp), whose frame objects are named "Ship.*".
#include "tools/datagen/content/RoomFrame.h"

#include <string>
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
// The whole Ship (variant "ship" and its bad scene data; ShipWholePart.cpp).
const Corner& WholeCorner();
// The whole Ship's campaign: the loaders' level list.
std::vector<std::string> CampaignLevels();
// Whether two or more of the Ship's graphs name the object or clip, which the whole Ship makes once.
bool SharedName(const std::string& name);
// The Ship's set on the frame.
const RoomSet& Set();

} // namespace ShipRoom
