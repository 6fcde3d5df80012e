#pragma once
// The tutorial's playthrough table (a campaign started on slot 0, then the opening, the first line
// and its tap, the glide to the first face; or the resume) and its replay, written beside the
// room's Data folder as "tutorial.touches" and "tutorial.moments" (or "tutorial-resume.*"), with the
// continued run's "tutorial-continue.*", the hint asked for, "tutorial-hint.*", and the eyepiece put
// on and off after the continue, "tutorial-goggles.*", beside the playthrough's.
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TutorialRoom.h"

#include <string>
#include <vector>

namespace TutorialPlaythrough
{
// The frame the level start (the controller's GameLoaded) comes in, as the player counts its frames.
constexpr int kGameLoadedFrame = 1;
// The frame the level, loaded again for the campaign the replay starts, begins in (its opening's).
constexpr int kCampaignLoadedFrame = 7;
// The continued run ("tutorial-continue.*"): the frame it selects slot 0 in (the default data's
// opening has faded in), the frames from its ContinueGame to the continued level's first, and the
// moment of the table whose checkpoint the save it continues holds (the latest the table reaches
// whose next step starts on the face the resume lands on).
constexpr int kContinueFrame = 200;
constexpr int kContinueLoadFrames = 4;
constexpr const char* kResumeMoment = "receivers-joined";
// tutorial-hint.touches: the table to kHintMoment, then the frames to the spinner's hint revealed
// (the shortest delay after the graph offered it, less than 100 frames before its moment).
constexpr const char* kHintMoment = "first-back";
constexpr int kHintRevealFrames = 1600;
// tutorial-goggles.touches: the continued run's start (slot 0 saved after kResumeMoment: the eyepiece
// available and off, the depth blur on), then the goggles button tapped twice: the eyepiece on (the
// blur off at once), then off (the blur fading back in over kGogglesFadeFrames).
constexpr int kGogglesWornFrames = 40;
constexpr int kGogglesFadeFrames = 30;

// `opening`: the room's flag12 is set. False with the reason.
bool Write(const TutorialRoom::Built& room, bool opening, const std::string& folder, std::string& error);

// The game's replays from its title ("game.touches", "game.moments"): the first slot tapped once
// the front end shows, its name typed and the keyboard done, "new game" tapped on the game screen,
// then the tutorial's table from its opening, by touches and typed text alone; and
// "game-continue.*", slot 0 (saved by a run of the game stopped after kResumeMoment) chosen and
// continued, then the table after that moment; and "game-continue-NN.*", the same from the slot
// just after checkpoint NN (the tutorial's continued table's checkpoints). Their ticks: the
// title's moment, the slot's tap, from that tap to the typing, from the done to the new game's tap,
// a tap's length and from the last tap to the tutorial's first frame. Until the tutorial's
// controller sets its rate (two ticks a frame) the player runs a frame a tick.
constexpr const char* kGameSlotName = "Ada";
constexpr int kGameTitleTicks = 1;
constexpr int kGameSlotTick = 300;
constexpr int kGameNameTicks = 60;
constexpr int kGameMenuTicks = 121;
constexpr int kGameTapTicks = 8;
constexpr int kGameTutorialTicks = 73;
// The tutorial's frames (two ticks each) from the table's last step to its level-end screen's
// "next", and from there to the front end shown again.
constexpr int kGameLevelEndFrames = 150;
constexpr int kGameFrontEndFrames = 300;
// The level the game's list holds after the tutorial, which the tutorial's level-end "next" loads:
// its steps from its first frame on its own scene, whose HUD points "level-end-next" and
// "level-end-menu" are its level-end screen's; its moment `alignMoment` is played in a frame
// `alignFrame` frames after a multiple of `alignCycle`, in the frames the game plays
// (Replay::Played: the fixed steps meet its drags as in its own replay). Its first frame comes
// kGameNextLevelFrames after the tap. `continues`: for each of its moments `resumeAt` (in
// game.touches), its steps from its first frame when the slot saved after that moment is continued
// from the front end, which loads it as soon as the tutorial (kGameTutorialTicks after the tap).
struct NextLevel
{
    struct Continue
    {
        std::string resumeAt;
        std::vector<Playthrough::Step> steps;
    };
    std::vector<Playthrough::Step> steps;
    Playthrough::Scene scene;
    std::string alignMoment;
    int alignFrame = 0;
    int alignCycle = 1;
    std::vector<Continue> continues;
};
constexpr int kGameNextLevelFrames = 64;
// With `next`, game.touches plays on through that level to its end and its level-end screen's "next"
// back to the front end; game-continue leaves the tutorial by its level-end screen's "menu", and
// game-continue-next (the first of `continues`) and game-continue-<moment> (the others, the moment's
// ':' a '-') continue the next level from the front end to its end; game-moves makes wrong
// moves on the way to a new game, and game-levels plays the Lab from the level screen of a slot
// that has reached it.
bool WriteGame(const TutorialRoom::Built& room, const NextLevel* next, const std::string& folder, std::string& error);
} // namespace TutorialPlaythrough
