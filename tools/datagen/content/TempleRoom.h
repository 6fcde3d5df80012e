#pragma once
// The Temple's corners on the room frame (tools/datagen/content/RoomFrame.h). A sub-room (variants
// "temple-dagger" and its bad scene data) is one corner's part file (TempleDaggerPart.cpp), whose
// frame objects are named "Temple.*".
#include "tools/datagen/content/RoomFrame.h"

#include <vector>

namespace TempleRoom
{
using namespace RoomFrame;

// Every corner, registered in TempleRoom.cpp; each is defined by its part file.
const Corner& DaggerCorner();
const Corner& MirrorCorner();
const Corner& FireRunCorner();
const Corner& CompassCorner();
const Corner& SarcophagusCorner();
const Corner& NewBoxDoorCorner();
const Corner& FirstCrossbowCorner();
const Corner& BoardGameCorner();
const Corner& HammerCorner();
const Corner& PlaqueCorner();
// The Temple's corners, in build order.
const std::vector<const Corner*>& Corners();
// The Temple's set on the frame.
const RoomSet& Set();
} // namespace TempleRoom
