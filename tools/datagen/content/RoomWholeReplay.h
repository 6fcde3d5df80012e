#pragma once
// A room's whole-level replay ("<name>.touches", "<name>.moments" and a continued replay per resume
// point): the corners' step tables (RoomFrame::Corner::replaySteps) played in a story's order on slot
// 0's campaign, each table split at its "message HOST CallInput NAME" lines, which the room's master
// raises by its connections instead. A corner's steps are played in the level's names: its short
// object names resolved by its object map (an object several graphs share is the one the first
// corner made, where that corner placed it), its "start" face its first face, its strip slots moved
// along the level's one strip, its moments under "<replayName>:". The story stops before the first
// piece whose corner the level does not hold. The Lab (LabWholeReplay.h) and the Ship
// (ShipWholePart.cpp) tell their frames and stories through a Level.
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/RoomFrame.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace RoomWholeReplay
{
// One piece of the story: a corner's steps after its CallInput line `input` (null: from its first
// step), up to its next CallInput line, or the piece's own steps in the corner's names; `from` the
// corner whose event raises that input through the master (null: none); its strip slot N is the
// level's slot N + slotOffset. An early piece plays those steps before the connection has fired (its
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
    // Frames more before each of the piece's moments (its chains run longer in the whole level), and
    // before its moment `settleBefore` (null: its last), when the chain a connection starts holds input.
    int slack = 0;
    int settle = 0;
    const char* settleBefore = nullptr;
    // Only the steps after the moment `after` (null: from the first), up to the moment `until`
    // (null: to the last): a table whose steps another corner's connection must come between.
    const char* after = nullptr;
    const char* until = nullptr;
    // The piece's own steps where the corner's table has none (what only the whole level plays).
    std::vector<Playthrough::Step> (*steps)() = nullptr;
    // The level's slot of each of the corner's first strip slots (its slot k is the level's slots[k]),
    // where the level's strip holds other corners' items between them; later slots take slotOffset.
    std::vector<int> slots = {};
    // The way (a corner's level name, or another way the level tells in its starts, enter and
    // leave) whose face every step of the piece is played from, entered and left as that way's
    // (null: the piece's own corner's): an object several graphs share stands where the first corner
    // that names it placed it, so a later corner's steps on it are played there.
    const char* on = nullptr;
    // The camera stays where the piece before (of the same corner, split where the strip's slots
    // change) left it: that one is not left and this one not entered (a continued run enters it).
    bool stays = false;
    // Which of the corner's calls of `input` the piece follows (0: the first): a table that calls one
    // input twice in a row is played after the last.
    size_t call = 0;
    // Answers no save keeps (a board's words, a riddle's cards): a continued replay resumed at a
    // moment of the piece after its moment `againAfter` and before `againUntil` first plays the
    // piece's steps after `againAfter` up to that moment again, their moments and looks
    // "<replayName>:again-<moment>".
    const char* againAfter = nullptr;
    const char* againUntil = nullptr;
    // The piece's moments after which the camera stands on a face a chain took it to, and the piece's
    // next pinch (with the wait after it) only brings it back to the corner's first face: a continued
    // replay from one, which enters the corner by that face, goes on from there without them.
    std::vector<std::string> backByPinch = {};
    // The piece's moments no continued replay goes on from, though the rules would choose them: the
    // camera stands where a chain took it, and the piece's next steps leave from there.
    std::vector<std::string> noResumeAt = {};
};

// What a whole level's frame tells the replay.
struct Level
{
    std::string name;  // the files' and the level's own moments' name ("lab": "lab:opening", ...)
    std::string title; // for the errors ("Lab": "the whole Lab's replay ...")
    std::vector<const RoomFrame::Corner*> corners;               // the corners the level holds
    std::map<std::string, std::string> starts;                   // a corner's level name -> its first face's name
    std::map<std::string, std::vector<Playthrough::Step>> enter; // level name -> from the start face to it
    std::map<std::string, std::vector<Playthrough::Step>> leave; // level name -> from its faces back
    std::vector<Playthrough::Step> campaign; // slot 0's campaign begun at the level, to its first frame
    std::vector<Playthrough::Step> resumed;  // slot 0 continued, to the level's first frame
    int openingFrames = 0;                   // the first load's opening, from the first frame to "<name>:opening"
    int resumedFrames = 0;                   // a continued load's own input blocks, to "<name>:resumed-settled"
    std::vector<Piece> story;
    // The level's own steps after the story's last piece, played when the story runs to its end.
    std::vector<Playthrough::Step> ending;
};

constexpr int kFixedStepCycle = Playthrough::kFixedStepCycle;

// The campaign's last level's ending (Level::ending): its level-end panel's first group faded in, a
// tap, its message faded out and its last group in, a tap, and the front end loaded again (moment
// "<name>:front-end-again"). The panel takes a tap anywhere: the HUD point "level-end".
std::vector<Playthrough::Step> FrontEndAgainSteps(const std::string& name);

// The level's replay scene: the corners' own points by their level names ("<level name>:<point>"),
// then the objects.
Playthrough::Scene SceneOf(const RoomFrame::Built& built, const Level& level);

// The steps of the whole story as far as the level's corners allow, from its first frame (the
// opening, then each piece entered from the start face and left back to it), with each step's piece
// (null: the level's own); false with the reason (a corner's table without the input a piece names,
// a corner the level tells no way to).
bool Steps(const RoomFrame::Built& built, const Level& level, std::vector<Playthrough::Step>& steps,
           std::vector<const Piece*>& owners, std::string& error);

// A continued replay resumed at `moment` of `piece` (null: the level's own), its steps from
// continued[rest] on those after the moment: when the piece lists the moment in backByPinch, the
// first pinch among them (and the wait after it) left out, since the load's way in stands on the
// corner's first face already. False with the reason (no pinch follows).
bool DropPinchBack(const Level& level, const Piece* piece, const std::string& moment,
                   std::vector<Playthrough::Step>& continued, size_t rest, std::string& error);

// Writes FOLDER/<name>.touches and .moments, and FOLDER/<name>-continue-<moment>.touches and .moments
// for each of `resumeAt` (none: each moment of a piece, an early piece's aside, after which the piece
// goes on from its corner's first face or ends), whose look "<name>:resumed" follows the load and
// moment "<name>:resumed-settled" the load's input blocks, and which enters the piece it plays first
// (after a piece's last moment, the next piece when that one stays: by its own way), then plays the
// piece's unsaved answers again (Piece::againAfter); each moment sends the loader's LogInputBlocks.
// False with the reason.
bool Write(const RoomFrame::Built& built, const Level& level, const std::vector<std::string>& resumeAt,
           const std::string& folder, std::string& error);

// A level's frame as RoomFrame builds every whole level: each corner entered by a spread on its first
// face from the start face (then `moveFrames` for the camera) and left by two pinches; the campaign
// begun at `campaignLevel` and the continue, each `startFrames` more to the level's first frame.
Level FrameOf(const RoomFrame::Built& built, const std::vector<const RoomFrame::Corner*>& corners, int campaignLevel,
              int startFrames, int moveFrames);
} // namespace RoomWholeReplay
