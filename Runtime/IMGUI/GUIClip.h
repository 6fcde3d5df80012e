#pragma once
// The clip stack of one GUI state: nested group rectangles with their scroll and render offsets,
// the GUI matrix scripts set and the matrices derived from both. It re-expresses the current
// event's mouse in the innermost group's coordinates, says whether the mouse is inside the visible
// area and, on repaint, loads the projection and the clip-texture matrix with which the shaders
// mask GUI drawing (no scissor: the viewport always covers the whole target). Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Input/InputEvent.h"

#include <cstddef>
#include <cstdint>

struct GUIClipEntry
{
    Rectf physicalRect; // absolute GUI coordinates, inside the parent's
    Rectf givenRect;    // as pushed, in the parent's coordinates
    Vector2f scrollOffset;
    Vector2f globalScrollOffset; // sum of the scroll offsets from the root
    Vector2f renderOffset;
    Matrix4x4f entryMatrix;
    Matrix4x4f clipTextureMatrix;
    float textScale;
};

struct GUIClipState
{
    // Reused from pass to pass: pushes allocate only while the array grows.
    dynamic_array<GUIClipEntry> entries{kMemEditorGui};
    Matrix4x4f userMatrix = Matrix4x4f::identity;
    Matrix4x4f userInverse = Matrix4x4f::identity;
    Matrix4x4f combined = Matrix4x4f::identity;
    Matrix4x4f combinedInverse = Matrix4x4f::identity;
    Vector2f absoluteMouse;
    Vector2f absoluteLastMouse;
    Rectf visibleRect;
    int32_t mouseInside = 0; // -1 while the mouse is in the top entry's physical rectangle
};

namespace GUIClip
{
// Around every OnGUI call, window function and window pass: roots the stack at (-10000, -10000,
// 40000, 40000) scrolled by (10000, 10000), so the root's coordinates are absolute ones, and puts
// the event's absolute mouse back at the end (an unbalanced pass is reported once there).
void BeginOnGUI(GUIClipState& clip, InputEvent& event);
void EndOnGUI(GUIClipState& clip, InputEvent& event);
// `scrollOffset` comes back adjusted for the part of the rectangle cut off by the parent.
void Push(GUIClipState& clip, InputEvent& event, const Rectf& rect, Vector2f& scrollOffset,
          const Vector2f& renderOffset, bool resetOffset);
void Pop(GUIClipState& clip, InputEvent& event);
// Between the top entry's coordinates and absolute ones; (0, 0) for an empty stack.
Vector2f Unclip(const GUIClipState& clip, const Vector2f& point);
Vector2f Clip(const GUIClipState& clip, const Vector2f& point);
// A matrix without an inverse is refused with an error and changes nothing.
void SetMatrix(GUIClipState& clip, InputEvent& event, const Matrix4x4f& matrix);
// Loads the device's clip-texture matrix: `rect` onto the mask's inner texels 0.0625..0.9375, times
// `matrix`. An empty axis maps every point to -1, outside the mask.
void SetClipTextureMatrix(const Rectf& rect, const Matrix4x4f& matrix);
// Makes the top entry current: matrices, mouse, visible rectangle and, on repaint, the device.
void Apply(GUIClipState& clip, InputEvent& event);
void UpdateMouse(GUIClipState& clip, InputEvent& event);
// Keeps at most `count` entries (0 empties the stack after an OnGUI call that threw).
void Resize(GUIClipState& clip, size_t count);
} // namespace GUIClip
