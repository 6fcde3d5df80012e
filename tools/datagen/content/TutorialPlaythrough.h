#pragma once
// The tutorial's playthrough table (a campaign started on slot 0, then the opening, the first line
// and its tap, the glide to the first face; or the resume) and its replay, written beside the
// room's Data folder as "tutorial.touches" and "tutorial.moments" (or "tutorial-resume.*").
#include "tools/datagen/content/TutorialRoom.h"

#include <string>

namespace TutorialPlaythrough
{
// The frame the level start (the controller's GameLoaded) comes in, as the player counts its frames.
constexpr int kGameLoadedFrame = 1;
// The frame the level, loaded again for the campaign the replay starts, begins in (its opening's).
constexpr int kCampaignLoadedFrame = 7;

// `opening`: the room's flag12 is set. False with the reason.
bool Write(const TutorialRoom::Built& room, bool opening, const std::string& folder, std::string& error);
} // namespace TutorialPlaythrough
