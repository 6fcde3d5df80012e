#pragma once
// The screen-covering quads of the passes that read the depth of what was drawn (camera motion,
// deferred lights and reflections): each corner carries in its normal the camera-space point of
// its viewport position at a given distance, so a shader scales that ray by the stored depth.
#include "Runtime/Core/Math/Rect.h"

#include <cstdint>

class Camera;
class GfxDevice;

// One immediate quad over `rect` (viewport units) at camera distance `depth`, corners (x, y),
// (x, y + h), (x + w, y + h), (x + w, y); vertices at the corners times `units` (the projection's
// size of one viewport unit) with z 0, the viewport position in texture coordinate 0. The caller
// has applied the pass (its vertex `channels`) and set the projection.
void DrawViewportQuadWithRays(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect,
                              float depth, float unitsX = 1.0f, float unitsY = 1.0f);

// The same quad at the near plane (times 1.001) under the unit-square projection (far the
// camera's) and identity view and world; the device's matrices come back afterwards.
void DrawNearPlaneQuadWithRays(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect);
