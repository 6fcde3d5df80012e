#pragma once
// The Lab mechanisms room's notched slider (tools/datagen/content/LabMechanismsRoom.h). Right of
// the door, a slider of ten notches over kTrackLength along +x from kTrackStart (a notch every
// 0.3), solved resting in notch 3 (kSolutionAt). Its check (Game/Graphs/Check/LabNotchedSliderCheck.h)
// logs each release's notch, the solve and, at LabDoorCompassPart::kReportFrame, its place. The
// bad variant adds, along the bottom edge, a notched slider of one notch, a swinging target without
// an anchor and a crossbow without a bolt: one warning each, naming its object.
#include "tools/datagen/content/LabMechanismsRoom.h"

#include <string>

namespace LabNotchedSliderPart
{
constexpr float kTrackLength = 2.7f;
const Vector3f kTrackStart{5.5f, 1.0f, 0.0f};
// Where a finger lets go for the slider to settle in its solution notch.
const Vector3f kSolutionAt{6.4f, 1.0f, 0.0f};

// The drawn pieces (and the bad variant's).
bool BuildShapes(SmokeRoom::Content& out, bool bad);
// Adds the scripts through the room's sink (the script indices are the room's); false with the reason.
bool Build(LabMechanismsRoom::Sink& sink, const SmokeRoom::Content& shapes, bool bad, std::string& error);
} // namespace LabNotchedSliderPart
