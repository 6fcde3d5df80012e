#pragma once
// The whole Lab's replay ("lab.touches", "lab.moments" and a continued replay per resume point):
// every corner's step table (LabRoom::Corner::replaySteps) played in the story's order on slot 0's
// campaign, each table split at its "message HOST CallInput NAME" lines, which the Lab's master
// raises by its connections instead. A corner's steps are played in the Lab's names: its short
// object names resolved by its object map, its "start" face its first face, its strip slots moved
// along the Lab's one strip, its moments under "<replayName>:". The story stops before the first
// piece whose input comes from a corner the Lab does not hold.
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/LabRoom.h"
#include "tools/datagen/content/Playthrough.h"

#include <map>
#include <string>
#include <vector>

namespace LabWholeReplay
{
// What the whole Lab's frame tells the replay.
struct Lab
{
    std::vector<const LabRoom::Corner*> corners;                 // the corners the Lab holds
    std::map<std::string, std::string> starts;                   // a corner's level name -> its first face's name
    std::map<std::string, std::vector<Playthrough::Step>> enter; // level name -> from the Lab's start face to it
    std::map<std::string, std::vector<Playthrough::Step>> leave; // level name -> from its faces back
    std::vector<Playthrough::Step> campaign; // slot 0's campaign begun at the Lab, to its first frame
    std::vector<Playthrough::Step> resumed;  // slot 0 continued, to the level's first frame
    int openingFrames = 0;                   // the opening cutscene, from the first frame to its end
};

// One piece of the story: a corner's steps after its CallInput line `input` (null: from its first
// step), up to its next CallInput line, or the piece's own steps in the corner's names; `from` the
// corner whose event raises that input through the master (null: none); its strip slot N is the
// Lab's slot N + slotOffset. An early piece plays those steps before the connection has fired (its
// moments "<replayName>:early-<moment>"): they must change nothing.
struct Piece
{
    const char* corner; // the corner's level name
    const char* input;
    const char* from;
    int slotOffset;
    bool early = false;
    // The camera is on the corner already, brought by the chain the connection runs: the piece before
    // is not left and this one not entered.
    bool broughtThere = false;
    // Frames more before each of the piece's moments (its chains run longer in the whole Lab), and
    // before its moment `settleBefore` (null: its last), when the chain a connection starts holds input.
    int slack = 0;
    int settle = 0;
    const char* settleBefore = nullptr;
    // Only the steps after the moment `after` (null: from the first), up to the moment `until`
    // (null: to the last): a table whose steps another corner's connection must come between.
    const char* after = nullptr;
    const char* until = nullptr;
    // The piece's own steps where the corner's table has none (what only the whole Lab plays).
    std::vector<Playthrough::Step> (*steps)() = nullptr;
};

// The story's pieces, in order.
const std::vector<Piece>& Story();

// The steps of the whole story as far as the Lab's corners allow, each piece entered from the Lab's
// start face and left back to it, with each step's piece (null: the Lab's own); false with the
// reason (a corner's table without the input a piece names, a corner the Lab tells no way to).
bool Steps(const LabRoom::Built& built, const Lab& lab, std::vector<Playthrough::Step>& steps,
           std::vector<const Piece*>& owners, std::string& error);

// Writes FOLDER/lab.touches and .moments, and FOLDER/lab-continue-<moment>.touches and .moments for
// each of `resumeAt` (none: each moment of a piece, an early piece's aside, after which the piece
// goes on from its corner's first face or ends), whose look
// "lab:resumed" follows the load and moment "lab:resumed-settled" the start's input block; false with
// the reason.
bool Write(const LabRoom::Built& built, const Lab& lab, const std::vector<std::string>& resumeAt,
           const std::string& folder, std::string& error);
// The whole Lab's writeReplay: its corners, their first faces and the ways to them from the frame's
// Built, slot 0's campaign, and the resume points Write chooses.
bool WriteLab(const LabRoom::Built& built, const std::string& folder, std::string& error);

// The whole Lab as a level of the game, entered from the level before it: its story's steps from
// the Lab's first frame (every step a touch: the eyepiece toggled by its HUD button at the HUD
// point "goggles", `gogglesAt` in pixels from the bottom left; what only a replay's messages do, a
// save asked for and the table's cutscene signals, left out), the same from the first frame of the
// Lab continued from the slot saved after the story's moment `resumeAt`, the scene they are played
// on ("level-end-next" and "level-end-menu" its level-end screen's buttons), and the frame
// lab.touches reaches its moment "lab:opening" in (a continued play meets the fixed steps as that
// one when its own falls as many frames after a multiple of kFixedStepCycle). False with the reason.
constexpr int kFixedStepCycle = 6;
struct InGameSteps
{
    std::vector<Playthrough::Step> steps;
    std::vector<Playthrough::Step> continued;
    Playthrough::Scene scene;
    int openingFrame = 0;
};
bool InGame(const LabRoom::Built& built, Vector3f gogglesAt, const std::string& resumeAt, InGameSteps& out,
            std::string& error);
} // namespace LabWholeReplay
