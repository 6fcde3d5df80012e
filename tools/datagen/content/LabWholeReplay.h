#pragma once
// The whole Lab's replay ("lab.touches", "lab.moments" and a continued replay per resume point): the
// Lab's story over its corners' step tables on the room's whole-level replay (RoomWholeReplay.h).
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/LabRoom.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/RoomWholeReplay.h"

#include <string>
#include <vector>

namespace LabWholeReplay
{
using RoomWholeReplay::Piece;

// The story's pieces, in order.
const std::vector<Piece>& Story();

// The whole Lab's writeReplay: its corners, their first faces and the ways to them from the frame's
// Built, slot 0's campaign, its story, and the resume points RoomWholeReplay::Write chooses.
bool WriteLab(const LabRoom::Built& built, const std::string& folder, std::string& error);

// The whole Lab as a level of the game, entered from the level before it: its story's steps from
// the Lab's first frame (every step a touch: the eyepiece toggled by its HUD button at the HUD
// point "goggles", `gogglesAt` in pixels from the bottom left; what only a replay's message does, a
// save asked for, left out), the same from the first frame of the
// Lab continued from the slot saved after each of the story's moments `resumeAt`, the scene they are played
// on ("level-end-next" and "level-end-menu" its level-end screen's buttons), and the frame
// lab.touches reaches its moment "lab:opening" in, as the game counts them (a continued play meets the fixed steps as
// that one when its own falls as many frames after a multiple of kFixedStepCycle). False with the reason.
constexpr int kFixedStepCycle = RoomWholeReplay::kFixedStepCycle;
struct InGameSteps
{
    std::vector<Playthrough::Step> steps;
    std::vector<std::vector<Playthrough::Step>> continued; // one for each resume moment, in order
    Playthrough::Scene scene;
    int openingFrame = 0;
};
bool InGame(const LabRoom::Built& built, Vector3f gogglesAt, const std::vector<std::string>& resumeAt, InGameSteps& out,
            std::string& error);
} // namespace LabWholeReplay
