#pragma once
// The Lab's corners on the room frame (tools/datagen/content/RoomFrame.h). A sub-room (variants
// "lab-kinet", "lab-power", "lab-table", "lab-ferrofluid", "lab-bench", "lab-cabinet", "lab-hub") is
// one corner's part file (LabKinetPart.cpp, LabPowerPart.cpp, LabTablePart.cpp, LabFerroFluidPart.cpp,
// LabBenchPart.cpp, LabCabinetPart.cpp, LabHubPart.cpp); the whole Lab (variant "lab",
// LabWholePart.cpp) builds every corner in one scene under the master graph.
#include "tools/datagen/content/RoomFrame.h"

#include <string>
#include <vector>

namespace LabRoom
{
using namespace RoomFrame;

// The HUD's object; a replay toggles the eyepiece with "message Lab.HUD OnGogglesButton".
constexpr const char* kHudObject = "Lab.HUD";
// The light every Lab scene is drawn in: the tutorial's (ambient 0.3, a sun of 1.5 pitched 20 and
// turned 25 degrees), so a colour seen straight on reads 1.575 times its albedo, clamped.
inline const SmokeRoom::RoomLight kLight = {0.3f, Vector3f(20.0f, 25.0f, 0.0f), 1.5f};

// Every corner, registered in LabRoom.cpp; each is defined by its part file.
const Corner& KinetCorner();
const Corner& PowerCorner();
const Corner& TableCorner();
const Corner& FerroFluidCorner();
const Corner& BenchCorner();
const Corner& CabinetCorner();
const Corner& HubCorner();
// The whole Lab (variant "lab", LabWholePart.cpp): every corner in one scene under the master graph,
// with the master's own objects as its build. Its own scripts are the master's; its literals are
// the master's and every corner's.
const Corner& WholeCorner();
// The corners the whole Lab holds, in its build order.
const std::vector<const Corner*>& Corners();
// The whole Lab's campaign, its loaders' level list: the tutorial, the Lab (kLabLevel), a later level.
std::vector<std::string> CampaignLevels();
constexpr int kLabLevel = 1;
// The Lab's set on the frame.
const RoomSet& Set();
} // namespace LabRoom
