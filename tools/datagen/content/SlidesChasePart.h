#pragma once
// The slides-and-paths room's path chase (right half of the face, along y = 2): points P0 to P4
// (Slides.ChaseP0 to Slides.ChaseP4) 1 apart from x = 2 and the solution Slides.ChaseGoal above P2;
// the player's token (Slides.ChaseToken, an end-snapping mover carrying the chase item) starts on
// P0, the chaser (Slides.Chaser) on P4, and an unconnected gate point stands in the lower right.
// SlidesChaseCheck (Game/Graphs/Check/SlidesChaseCheck.h) logs the chase's state changes and reports
// where both tokens stand. The broken preset names the player's home point Slides.ChaseStart, so
// the key a good run saved for it no longer resolves (one warning naming the token).
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <utility>
#include <vector>

namespace SlidesAndPathsRoom
{
struct ChaseScripts
{
    size_t receiver, point, gate, mover, chase, check;
};

struct ChaseBuilt
{
    Vector3f points[5]; // P0 to P4
};

bool AddChaseShapes(SmokeRoom::Content& out);

// False with the reason.
bool BuildChase(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool broken, const ChaseScripts& scripts,
                int32_t reportFrame, ChaseBuilt& built, std::string& error);

// Two moves, each a finger's key frames: from P0 most of the way to P1 (frames 215 to 223), then
// from P1 most of the way to P2 (frames 245 to 253); let go, the token snaps onto the point. The
// chaser steps to P3, then onto the player on P2: caught, both walk home.
std::vector<std::vector<std::pair<int, Vector3f>>> ChaseStrokes(const ChaseBuilt& built);
} // namespace SlidesAndPathsRoom
