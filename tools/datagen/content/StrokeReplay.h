#pragma once
// A replay of one-finger strokes: each stroke's finger at a fraction of its frames, projected
// through the room's fixed camera, a touch of its own that ends the frame after its last move.
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/Playthrough.h"

#include <functional>
#include <string>
#include <vector>

namespace Playthrough
{
struct Stroke
{
    std::function<Vector3f(float)> at;
    int first, frames;
};

// Around `pivot` at `radius` in the view plane, from `from` to `to` degrees.
std::function<Vector3f(float)> Around(Vector3f pivot, float from, float to, float radius);
// Straight from `from` to `to`.
std::function<Vector3f(float)> Along(Vector3f from, Vector3f to);

// Writes the strokes' lines (at the player's default ticks a frame) to `path`; false with the
// reason (a point behind the camera, a file not written).
bool WriteStrokes(const FixedCamera& camera, const std::vector<Stroke>& strokes, int width, int height,
                  const std::string& path, std::string& error);
} // namespace Playthrough
