#pragma once
// The Lab mechanisms room's door and eye compass (tools/datagen/content/LabMechanismsRoom.h). Top
// middle, a door panel hinged at its left end that opens upwards (solved past 70 degrees); bottom
// left, a compass dial of eight letters (notch 1 "O", 2 "W", 3 "L", so one turn spells "OWL") with
// three letter wheels to its right and an eye above them that follows the finger and turns back
// up when the word is right. Their check (Game/Graphs/Check/LabDoorCompassCheck.h) logs the solves,
// saves at kSaveFrame and reports the poses at kReportFrame, both past the room's 300-frame replay.
// The bad variant adds, along the bottom edge, a clock whose startHours is not a number and an
// inactive compass with a null letter wheel. WritePlaythrough writes FOLDER/lab.replay: the
// notched slider dragged into notch 3 (tools/datagen/content/LabNotchedSliderPart.h), the door
// opened to kDoorOpenTo degrees, then the word spelt in one drag and let go.
#include "tools/datagen/content/LabMechanismsRoom.h"

#include <string>

namespace LabDoorCompassPart
{
constexpr int kSaveFrame = 330;
constexpr int kReportFrame = 390;
constexpr float kDoorOpenTo = 100.0f;

// The drawn pieces (and the bad variant's).
bool BuildShapes(SmokeRoom::Content& out, bool bad);
// Adds the scripts through the room's sink (the script indices are the room's); false with the reason.
bool Build(LabMechanismsRoom::Sink& sink, const SmokeRoom::Content& shapes, bool bad, std::string& error);
// FOLDER/lab.replay; false with the reason.
bool WritePlaythrough(const LabMechanismsRoom::Built& built, const std::string& folder, std::string& error);
} // namespace LabDoorCompassPart
