#pragma once
// Bounding-box conversions and overlap tests. The comparisons (strict or inclusive) and epsilons
// are part of the contract: callers depend on the exact answers at the edges.
#include "Runtime/Core/Math/Geometry/Shapes.h"

class Matrix4x4f;
struct Quaternionf;

// --- box conversions and transforms ---
void ClosestPointToAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
void GetAABBCorners(const AABB& box, Vector3f out[8]);
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Transforms the eight corners: for projective matrices or where a tight box matters.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out);
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer);

// --- overlap tests ---
bool IntersectAABBAABB(const AABB& a, const AABB& b);          // touching boxes do not overlap
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b); // touching boxes overlap
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned mask);

// Planes regrouped four at a time as (all normal x, all normal y, all normal z, all d); the last
// group repeats the last plane. out needs room for PreparedPlaneCount(count) Vector4f. Returns
// the prepared count (count rounded up to a multiple of 4).
constexpr int PreparedPlaneCount(int count)
{
    return (count + 3) & ~3;
}
int PreparePlanesSIMD(const Plane* planes, int count, Vector4f* out);
bool IntersectAABBPlanesSIMD(const AABB& box, const Vector4f* preparedPlanes, int preparedCount);
bool IntersectSpherePlanesSIMD(const Sphere& sphere, const Vector4f* preparedPlanes, int preparedCount);

// Flags: bit 0 uniform scale, bit 1 the matrix may scale non-uniformly.
enum IntersectionScaleFlags
{
    kTransformUniformScale = 1,
    kTransformNonUniformScale = 2,
};
bool IntersectSphereTransformedAABB(const AABB& localBox, const Matrix4x4f& localToWorld, int scaleFlags,
                                    const Sphere& worldSphere);

// Möller-Trumbore; edges and t = 0 count as hits.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// t is written whenever the ray is not parallel; the result is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint);

// --- distances and shapes ---
float PointDepthBehindPlanes(const Vector3f& point, const Plane* planes, int count);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
