#pragma once
// The canvas module's part of the managed RectTransformUtility: a hit test of a screen point
// against a UI rectangle, and pixel snapping of points and rectangles on pixel-perfect canvases.
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class Canvas;
class RectTransform;
class Transform;

namespace RectTransformUtility
{
// With a camera: whether the camera's ray through `point` hits the rectangle; without one
// (overlay canvases): whether the point lies in the rectangle's world corners, border included.
bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& point, Camera* camera);
// The point snapped to the canvas's pixel grid when snapping applies, else unchanged.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
// The rectangle with its edges snapped when snapping applies; the zero rectangle without one.
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);

// Distance in the x-y plane from p to the quad q0..q3: 0 inside, else to the nearest edge.
float QuadDistance(const Vector3f* corners, const Vector2f& p);
float SegmentDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b);
} // namespace RectTransformUtility
