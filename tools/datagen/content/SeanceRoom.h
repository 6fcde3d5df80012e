#pragma once
// The Seance's corners on the room frame (tools/datagen/content/RoomFrame.h). A sub-room (variants
// "seance-desk", "seance-desk-broken") is one corner's part file (SeanceDeskPart.cpp), as is the camera
// (SeanceCameraPart.cpp: "seance-camera", "seance-camera-small", "seance-camera-broken") and the focus camera
// (SeanceFocusCameraPart.cpp: "seance-focus-camera", "seance-focus-camera-broken") and the table
// (SeanceTablePart.cpp: "seance-table", "seance-table-broken"); later corners
// of the room register beside them.
#include "tools/datagen/content/RoomFrame.h"

#include <string>
#include <vector>

namespace SeanceRoom
{
using namespace RoomFrame;

// The HUD's object.
constexpr const char* kHudObject = "Seance.HUD";

// Every corner, registered in SeanceRoom.cpp; each is defined by its part file.
const Corner& DeskCorner();
const Corner& CameraCorner();
// The cabinet (SeanceCabinetPart.cpp: "seance-cabinet", "seance-cabinet-broken").
const Corner& CabinetCorner();
const Corner& FocusCameraCorner();
const Corner& TableCorner();
const std::vector<const Corner*>& Corners();
// The whole Seance (variant "seance" and its bad scene data; SeanceWholePart.cpp).
const Corner& WholeCorner();
// The whole Seance's campaign: the loaders' level list.
std::vector<std::string> CampaignLevels();
// Whether two or more of the Seance's graphs name the object or clip, which the whole Seance makes once.
bool SharedName(const std::string& name);
// The Seance's set on the frame.
const RoomSet& Set();
} // namespace SeanceRoom
