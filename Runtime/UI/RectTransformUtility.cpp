/*
 * Tests whether a screen point hits a UI rectangle, and moves points and rectangle edges onto a
 * canvas's pixel grid. The hit test takes the rectangle's four world corners and either casts a
 * camera ray at the two triangles they form or measures the point's distance to the quad. Snapping
 * picks the canvas that owns the grid, maps from element space to canvas space, rounds, and maps
 * back. No state is kept between calls.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace rect_transform_utility_detail
{
// Fills the corners from the local rectangle in the order (x, y), top of that side, far corner,
// bottom of the far side, then transforms them in place. Array neighbours must stay neighbours on
// the outline: the quad edges and the triangle split depend on it.
void GetWorldCorners(RectTransform& rectTransform, Vector3f corners[4])
{
    const Rectf r = rectTransform.GetRect();
    corners[0] = Vector3f(r.x, r.y, 0.0f);
    corners[1] = Vector3f(r.x, r.y + r.height, 0.0f);
    corners[2] = Vector3f(r.x + r.width, r.y + r.height, 0.0f);
    corners[3] = Vector3f(r.x + r.width, r.y, 0.0f);
    rectTransform.TransformPoints(corners, 4);
}

// The canvas whose pixel grid points snap to: null when snapping does not apply.
RectTransform* FindSnappingCanvas(Transform* element, Canvas* canvas)
{
    // SnapToPixels divides by the scale factor, so a factor of zero must end here.
    if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == kCanvasWorld ||
        canvas->GetRootCanvas().GetScaleFactor() == 0.0f || !canvas->GetEffectivePixelPerfect())
        return nullptr;
    Canvas* snap = canvas;
    // Climbs through consecutive pixel-perfect parents and stops below the first that is not, so
    // nested canvases share one grid.
    while (snap->GetParentCanvas() != nullptr && snap->GetParentCanvas()->GetEffectivePixelPerfect())
        snap = snap->GetParentCanvas();
    Transform& t = snap->GetTransform();
    return t.IsDerivedFrom<RectTransform>() ? static_cast<RectTransform*>(&t) : nullptr;
}

// Rounds in the snapping canvas's space, counting pixels from its rectangle's corner; z is not
// rounded. With scale 2 and r.x = -100, u.x = -49.7 lies 50.3 units in: 100.6 + 0.5 floors to 101,
// which gives -100 + 50.5 = -49.5.
Vector3f SnapToPixels(const Vector3f& v, Transform& element, RectTransform& snap, float scale)
{
    Matrix4x4f worldToSnap, elementToWorld, m, inverse;
    snap.GetWorldToLocalMatrix(worldToSnap);
    element.GetLocalToWorldMatrix(elementToWorld);
    MultiplyMatrices4x4(worldToSnap, elementToWorld, m);
    Matrix4x4f::InvertGaussJordan(m, inverse);
    Vector3f u;
    m.PerspectiveMultiplyPoint3(v, u);
    const Rectf r = snap.GetRect();
    u.x = r.x + std::floor(scale * (u.x - r.x) + 0.5f) / scale;
    u.y = r.y + std::floor(scale * (u.y - r.y) + 0.5f) / scale;
    Vector3f out;
    inverse.PerspectiveMultiplyPoint3(u, out);
    return out;
}

// True only for a point that lies outside the corners' bounds by a margin far above the edge
// tests' rounding (and above the square's underflow), where QuadDistance cannot be 0: most
// graphics under a cast are answered without the four edge distances.
bool ClearlyOutsideQuad(const Vector3f* q, const Vector2f& p)
{
    float xMin = q[0].x, xMax = q[0].x, yMin = q[0].y, yMax = q[0].y;
    for (int i = 1; i < 4; ++i)
    {
        xMin = std::min(xMin, q[i].x);
        xMax = std::max(xMax, q[i].x);
        yMin = std::min(yMin, q[i].y);
        yMax = std::max(yMax, q[i].y);
    }
    float scale = std::max(std::fabs(p.x), std::fabs(p.y));
    for (int i = 0; i < 4; ++i)
    {
        // With an infinite or NaN corner the bounds mean nothing, so the exact test decides.
        if (!std::isfinite(q[i].x) || !std::isfinite(q[i].y))
            return false;
        scale = std::max(scale, std::max(std::fabs(q[i].x), std::fabs(q[i].y)));
    }
    // The margin grows with the largest coordinate. If that is about 1000, also the value of xMax,
    // a point at x = 1002 is rejected and one at 1000.5 goes on to QuadDistance.
    const float margin = scale * 1e-3f + 1e-18f;
    return p.x < xMin - margin || p.x > xMax + margin || p.y < yMin - margin || p.y > yMax + margin;
}
} // namespace rect_transform_utility_detail

namespace RectTransformUtility
{
// Projects p onto the line through a and b; t outside 0 to 1 means an end is nearest. For a =
// (0,0), b = (10,0), p = (13,4), t is 1.3 and the result is 5, the distance to b.
float SegmentDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f ab = b - a;
    const float lengthSquared = SqrMagnitude(ab);
    // A segment of no length would divide by zero below.
    if (lengthSquared == 0.0f)
        return Magnitude(p - a);
    const float t = Dot(p - a, ab) / lengthSquared;
    if (t < 0.0f)
        return Magnitude(p - a);
    if (t > 1.0f)
        return Magnitude(p - b);
    return Magnitude(p - (a + ab * t));
}

// Toggles once per edge crossed by a ray from p toward larger x; an odd count means inside. For a
// square from (0,0) to (10,10), the ray from (5,5) crosses the right edge alone and the result is
// 0, while (13,14) gives 5, its distance to the corner (10,10).
float QuadDistance(const Vector3f* q, const Vector2f& p)
{
    const Vector3f* edges[4][2] = {{&q[0], &q[3]}, {&q[1], &q[0]}, {&q[2], &q[1]}, {&q[3], &q[2]}};
    bool inside = false;
    for (const auto& edge : edges)
    {
        const Vector3f& a = *edge[0];
        const Vector3f& b = *edge[1];
        // The first comparison also ensures that a.y and b.y differ, so the division is defined.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f point(p.x, p.y, 0.0f);
    float best = SegmentDistance(point, q[0], q[1]);
    best = std::min(best, SegmentDistance(point, q[1], q[2]));
    best = std::min(best, SegmentDistance(point, q[2], q[3]));
    return std::min(best, SegmentDistance(point, q[3], q[0]));
}

bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& point, Camera* camera)
{
    if (rectTransform == nullptr)
        return false;
    Vector3f corners[4];
    rect_transform_utility_detail::GetWorldCorners(*rectTransform, corners);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(Vector3f(point.x, point.y, 0.0f));
        // The two triangles share the diagonal from corner 0 to corner 2 and together cover the
        // rectangle.
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    return !rect_transform_utility_detail::ClearlyOutsideQuad(corners, point) && QuadDistance(corners, point) == 0.0f;
}

// The point is in the transform's local space at z = 0 and comes back in that space. The grid
// belongs to the snapping canvas, but the scale is the root canvas's.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    RectTransform* snap = rect_transform_utility_detail::FindSnappingCanvas(transform, canvas);
    if (snap == nullptr)
        return point;
    const Vector3f snapped = rect_transform_utility_detail::SnapToPixels(
        Vector3f(point.x, point.y, 0.0f), *transform, *snap, canvas->GetRootCanvas().GetScaleFactor());
    return Vector2f(snapped.x, snapped.y);
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf();
    const Rectf r = rectTransform->GetRect();
    RectTransform* snap = rect_transform_utility_detail::FindSnappingCanvas(rectTransform, canvas);
    if (snap == nullptr)
        return r;
    const float scale = canvas->GetRootCanvas().GetScaleFactor();
    using rect_transform_utility_detail::SnapToPixels;
    // Edge midpoints are snapped, and just the coordinate across each edge is used: x for left and
    // right, y for bottom and top.
    const Vector3f left = SnapToPixels(Vector3f(r.x, r.y + r.height * 0.5f, 0.0f), *rectTransform, *snap, scale);
    const Vector3f bottom = SnapToPixels(Vector3f(r.x + r.width * 0.5f, r.y, 0.0f), *rectTransform, *snap, scale);
    const Vector3f right =
        SnapToPixels(Vector3f(r.x + r.width, r.y + r.height * 0.5f, 0.0f), *rectTransform, *snap, scale);
    const Vector3f top =
        SnapToPixels(Vector3f(r.x + r.width * 0.5f, r.y + r.height, 0.0f), *rectTransform, *snap, scale);
    Rectf out;
    out.x = left.x;
    out.y = bottom.y;
    // The size follows from the snapped edges, so both sides stay on the grid. At scale 1 with the
    // grid origin at 0, edges 0.4 and 10.6 become 0 and 11, giving width 11, where rounding the
    // width 10.2 would give 10.
    out.width = right.x - left.x;
    out.height = top.y - bottom.y;
    return out;
}
} // namespace RectTransformUtility
