#pragma once
// Frustum corners and slices, bounding spheres and polygon clipping for culling and shadows.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"

class Matrix4x4f;

// Corners of the NDC cube (-1,-1,-1), (+1,-1,-1), (+1,+1,-1), (-1,+1,-1), then the same at z = +1,
// transformed by the (inverse view-projection) matrix with the divide by w; |w| <= 1e-7 gives (0,0,0).
void GetFrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f out[8]);
// Near corners 0-3 and far corners 4-7; the slice between fractions a and b of the depth.
void SplitFrustumCorners(const Vector3f corners[8], Vector3f out[8], float a, float b);
void CalculatePyramidCorners(const Matrix4x4f& m, float range, float factor, Vector3f out[5]);
void FrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// Coplanar points have no finite answer.
void CircumsphereOfFourPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                              Vector3f& outCenter, float& outRadius);

// Sutherland-Hodgman against one plane, keeping the front side. outVertices needs room for
// 2 * vertexCount points; every emitted intersection is also appended to intersections (room
// for vertexCount points) and counted in intersectionCount. False when nothing remains.
bool ClipPolygonAgainstPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, int& outCount,
                             Vector3f* outVertices, int& intersectionCount, Vector3f* intersections);

// Clips each polygon (at most 64, at most 128 clipped vertices in all; the rest is skipped) and
// grows the caller-initialised box by the projected vertices; x and y end clamped to [-1, 1].
void ClipAndProjectPolygonBounds(const Vector3f* vertices, const int* polygonVertexCounts, int polygonCount,
                                 const Plane& plane, const Matrix4x4f& m, MinMaxAABB& inOutBounds);

// Clips the frustum faces to the box and appends the remaining points plus, for each, the point
// where a ray from it against direction leaves the box.
void CalculateFrustumBoxCasterPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                     dynamic_array<Vector3f>& outPoints);
