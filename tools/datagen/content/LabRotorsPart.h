#pragma once
// The Lab mechanisms room's rotors and letter wheel (tools/datagen/content/LabMechanismsRoom.h):
// three undrawn rotors of top speeds 360, 720 and 1080 degrees a second under one rotor sequence,
// a letter wheel, and the rotors check (Game/Graphs/Check/LabRotorsCheck.h) that steps the sequence
// at frames 20, 40 and 60, turns the wheel to index 2 at frame 15 and reports at frames 10 and 280.
// The bad variant adds a cog train whose second cog has no teeth. Nothing here is drawn or takes
// touches, so the room's frames and replay stay as they were.
#include "tools/datagen/content/LabMechanismsRoom.h"

#include <string>

namespace LabRotorsPart
{
constexpr int kStepFrames[] = {20, 40, 60};
constexpr int kWheelFrame = 15;
constexpr int kWheelIndex = 2;
constexpr int kEarlyFrame = 10;
constexpr float kTopSpeeds[] = {360.0f, 720.0f, 1080.0f};
constexpr float kAcceleration = 1000.0f;

// Adds them through the room's sink (the script indices are the room's); false with the reason.
bool Build(LabMechanismsRoom::Sink& sink, bool bad, std::string& error);
} // namespace LabRotorsPart
