#pragma once
// The slides-and-paths room's track slider (lower left of the face, along y = -2.2): three
// segments, each under a block of its own (left, middle, right, 2.5 apart, linked in that order), and
// a slider on the middle one whose track runs 2.5 along +x from x = -4.75, resting mid-track. The
// right segment is its solution; pushed to the far end it moves onto it, and let go it goes under
// the right block. SlidesTrackCheck (Game/Graphs/Check/SlidesTrackCheck.h) logs its solve and its
// re-parenting and reports where it rests. The broken preset adds, in the lower left corner away from
// the replay's touches, a track slider without currentSegment (switched off with one warning
// naming it).
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <utility>
#include <vector>

namespace SlidesAndPathsRoom
{
struct TrackScripts
{
    size_t receiver, segment, slider, check;
};

struct TrackBuilt
{
    Vector3f grip; // the slider's centre at rest
    Vector3f end;  // its centre at the far end of its track
};

bool AddTrackShapes(SmokeRoom::Content& out, bool broken);

// False with the reason.
bool BuildTrackSlider(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool broken, const TrackScripts& scripts,
                      int32_t reportFrame, TrackBuilt& built, std::string& error);

// The finger's key frames: on the slider at rest from frame 170, past the far end by frame 200, held
// there to 210.
std::vector<std::pair<int, Vector3f>> TrackStroke(const TrackBuilt& built);
} // namespace SlidesAndPathsRoom
