/*
 * Answers overlap, distance and ray queries on boxes, spheres, planes and triangles, and moves
 * boxes between spaces. Planes keep their front side: a shape is rejected only when it lies wholly
 * behind one plane, so a shape outside near a corner of the volume can still pass.
 * PreparePlanesSIMD must run before the two prepared-plane tests, which read its regrouped layout
 * and take the count it returns. The tests differ on whether touching counts, so they cannot be
 * swapped for one another freely.
 */
#include "Runtime/Core/Math/Geometry/Intersection.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Centre through the full matrix, extents through the absolute 3x3 entries.
void TransformCenterExtent(const AABB& box, const Vector3f& center, const float r[3][3], AABB& out)
{
    // Absolute entries add up the farthest reach of the corners on each axis. A unit-extent box
    // turned 45 degrees about z gets 0.707 + 0.707 = 1.414 in x and y.
    Vector3f e;
    for (int i = 0; i < 3; ++i)
        e[i] = std::fabs(r[i][0]) * box.m_Extent.x + std::fabs(r[i][1]) * box.m_Extent.y +
               std::fabs(r[i][2]) * box.m_Extent.z;
    out.m_Center = center;
    out.m_Extent = e;
}

void RotationRows(const Matrix3x3f& m, float r[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m.Get(i, j);
}

// Signed distance of the corner farthest along the normal; below 0 the whole box is behind. Normal
// (1, 0, 0), distance 0, centre x = -2 and extent 1 give -2 + 1 = -1.
float BoxPlaneDistance(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    return Dot(n, box.m_Center) +
           (std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z) +
           p.distance;
}
} // namespace

void ClosestPointToAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    // Taken relative to the centre and clamped to the extents axis by axis. With extent 1, an
    // offset of 3 is clamped to 1 and adds 2 * 2 = 4 to the squared distance.
    Vector3f v = point - box.m_Center;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = box.m_Extent[i];
        if (v[i] < -e)
        {
            const float d = v[i] + e;
            sum += d * d;
            v[i] = -e;
        }
        else if (v[i] > e)
        {
            const float d = v[i] - e;
            sum += d * d;
            v[i] = e;
        }
    }
    // A zero sum means inside or on the surface. The point itself is returned, free of the
    // rounding from subtracting and re-adding the centre.
    if (sum != 0.0f)
    {
        outPoint = v + box.m_Center;
        outSqrDistance = sum;
    }
    else
    {
        outPoint = point;
        outSqrDistance = 0.0f;
    }
}

// The same sum as in ClosestPointToAABB without the point; 0 inside and on the surface.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float v = point[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (v < -e)
            sum += (v + e) * (v + e);
        else if (v > e)
            sum += (v - e) * (v - e);
    }
    return sum;
}

void GetAABBCorners(const AABB& box, Vector3f out[8])
{
    // Bits 0, 1 and 2 of the index choose the positive side in x, y and z: corner 5 is +x, -y, +z.
    // This is not the loop order of frustum corners.
    for (int i = 0; i < 8; ++i)
    {
        out[i] = Vector3f(box.m_Center.x + ((i & 1) ? box.m_Extent.x : -box.m_Extent.x),
                          box.m_Center.y + ((i & 2) ? box.m_Extent.y : -box.m_Extent.y),
                          box.m_Center.z + ((i & 4) ? box.m_Extent.z : -box.m_Extent.z));
    }
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m.Get(i, j);
    const AABB in = box; // out may alias box
    TransformCenterExtent(in, m.MultiplyPoint3(in.m_Center), r, out);
}

void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    float r[3][3];
    RotationRows(m, r);
    const AABB in = box;
    TransformCenterExtent(in, m.MultiplyVector3(in.m_Center) + position, r, out);
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    // The conjugate is the inverse rotation only for a unit quaternion.
    QuaternionToMatrix3x3(Conjugate(rotation), m);
    float r[3][3];
    RotationRows(m, r);
    const AABB in = box;
    // Undoes the placement in reverse order: the position is removed first, then the rotation.
    TransformCenterExtent(in, m.MultiplyVector3(in.m_Center - position), r, out);
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    // Inverted infinite bounds, so the first corner sets both.
    Vector3f lo(kInfinity, kInfinity, kInfinity), hi(-kInfinity, -kInfinity, -kInfinity);
    for (const Vector3f& c : corners)
    {
        const Vector3f p = m.MultiplyPoint3(c);
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
    out.m_Center = (lo + hi) * 0.5f;
    out.m_Extent = (hi - lo) * 0.5f;
}

// box needs its minimum at or below its maximum; an inverted box would come out as an ordinary
// one, because the corners are sorted again. out is written last and may be box itself.
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out)
{
    Vector3f lo(kInfinity, kInfinity, kInfinity), hi(-kInfinity, -kInfinity, -kInfinity);
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f c((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y,
                         (i & 4) ? box.m_Max.z : box.m_Min.z);
        const Vector3f p = m.MultiplyPoint3(c);
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
    out.m_Min = lo;
    out.m_Max = hi;
}

// Shared faces count as inside. The negated condition makes a NaN bound fail.
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (!(innerMin[i] >= outerMin[i] && innerMax[i] <= outerMax[i]))
            return false;
    return true;
}

// Strict, so boxes that only touch do not intersect, nor do two zero-size boxes at the same place.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Touching counts, so flat or zero-size boxes can intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Touching counts. Written as a rejection, so unlike the two tests above a NaN bound does not
// reject.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    return true;
}

// out is left alone when the boxes are apart. Touching boxes give a result with zero thickness.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    out.m_Min = Max(a.m_Min, b.m_Min);
    out.m_Max = Min(a.m_Max, b.m_Max);
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    // Squared distances avoid a root. The strict comparison means touching does not count and a
    // radius of 0 never intersects.
    return SqrDistancePointAABB(sphere.m_Center, box) < sphere.m_Radius * sphere.m_Radius;
}

// With a count of 0 nothing rejects the box and the answer is true.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

// Bit i selects planes[i], and the loop ends once no higher bit is left: mask 5 tests planes 0 and
// 2, mask 0 accepts the box.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned mask)
{
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1u) && BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

// Regroups planes by four: one vector each of normal x, y and z, then one of distances. out needs
// as many vectors as the returned count.
int PreparePlanesSIMD(const Plane* planes, int count, Vector4f* out)
{
    const int prepared = PreparedPlaneCount(count);
    for (int g = 0; g < prepared / 4; ++g)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            int i = g * 4 + lane;
            // Spare lanes repeat the last plane. Testing it twice cannot change an answer, whereas
            // unset lanes could.
            if (i >= count)
                i = count - 1;
            out[g * 4 + 0][lane] = planes[i].normal.x;
            out[g * 4 + 1][lane] = planes[i].normal.y;
            out[g * 4 + 2][lane] = planes[i].normal.z;
            out[g * 4 + 3][lane] = planes[i].distance;
        }
    }
    return prepared;
}

bool IntersectAABBPlanesSIMD(const AABB& box, const Vector4f* p, int preparedCount)
{
#if defined(__SSE2__)
    // Clears the sign bit, which is fabs for four lanes at once.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y), cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y), ez = _mm_set1_ps(box.m_Extent.z);
    for (int g = 0; g < preparedCount / 4; ++g)
    {
        const __m128 nx = _mm_loadu_ps(&p[g * 4 + 0].x), ny = _mm_loadu_ps(&p[g * 4 + 1].x);
        const __m128 nz = _mm_loadu_ps(&p[g * 4 + 2].x), d = _mm_loadu_ps(&p[g * 4 + 3].x);
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz));
        const __m128 reach =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(nx, absMask), ex), _mm_mul_ps(_mm_and_ps(ny, absMask), ey)),
                       _mm_mul_ps(_mm_and_ps(nz, absMask), ez));
        const __m128 dist = _mm_add_ps(_mm_add_ps(dot, reach), d);
        // One lane below zero is enough to reject. NaN compares false and does not reject, as in
        // BoxPlaneDistance's callers.
        if (_mm_movemask_ps(_mm_cmplt_ps(dist, _mm_setzero_ps())) != 0)
            return false;
    }
    return true;
#else
    for (int i = 0; i < preparedCount; ++i)
    {
        // Finds the plane's group and lane: i = 6 reads lane 2 of the vectors starting at p + 4.
        const Vector4f* g = p + (i / 4) * 4;
        const int lane = i % 4;
        if (BoxPlaneDistance(box, Plane(Vector3f(g[0][lane], g[1][lane], g[2][lane]), g[3][lane])) < 0.0f)
            return false;
    }
    return true;
#endif
}

bool IntersectSpherePlanesSIMD(const Sphere& sphere, const Vector4f* p, int preparedCount)
{
    for (int g = 0; g < preparedCount / 4; ++g)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            const float dist = p[g * 4 + 0][lane] * sphere.m_Center.x + p[g * 4 + 1][lane] * sphere.m_Center.y +
                               p[g * 4 + 2][lane] * sphere.m_Center.z + p[g * 4 + 3][lane];
            // The centre must lie more than the radius behind, so a touching sphere is kept. This
            // presumes unit normals.
            if (dist < -sphere.m_Radius)
                return false;
        }
    }
    return true;
}

// Non-uniform scale is measured in world space along the box axes, since it would turn the sphere
// into an ellipsoid in box space. Otherwise the sphere is moved into box space and tested there.
// The caller's flags must match the matrix.
bool IntersectSphereTransformedAABB(const AABB& box, const Matrix4x4f& m, int flags, const Sphere& sphere)
{
    const float r = sphere.m_Radius;
    if (flags & kTransformNonUniformScale)
    {
        const Vector3f v = sphere.m_Center - m.MultiplyPoint3(box.m_Center);
        // The box centre lies inside the sphere, so the axis work can be skipped.
        if (SqrMagnitude(v) < r * r)
            return true;
        Vector3f columns[3], axes[3];
        float lengths[3];
        for (int j = 0; j < 3; ++j)
        {
            columns[j] = m.GetAxis(j);
            lengths[j] = Magnitude(columns[j]);
            // A collapsed axis stays as it is instead of being divided by zero.
            axes[j] = lengths[j] > 0.0f ? columns[j] / lengths[j] : columns[j];
        }
        // The largest cosine between two axes; 0 when they are perpendicular.
        const float skew = std::fmax(std::fabs(Dot(axes[0], axes[1])),
                                     std::fmax(std::fabs(Dot(axes[1], axes[2])), std::fabs(Dot(axes[2], axes[0]))));
        const bool orthogonal = !(skew > 1e-4f);
        if (!orthogonal)
        {
            // Skewed axes: measure along the face normals (rows of the inverse transpose).
            Matrix4x4f axesMatrix;
            axesMatrix.SetBasis(axes[0], axes[1], axes[2]);
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffineTransform(axesMatrix, inverse);
            inverse.Transpose();
            for (int j = 0; j < 3; ++j)
            {
                const Vector3f row(inverse.Get(j, 0), inverse.Get(j, 1), inverse.Get(j, 2));
                const float len = Magnitude(row);
                axes[j] = len > 1e-5f ? row / len : Vector3f(0, 0, 0);
            }
        }
        float d[3];
        for (int j = 0; j < 3; ++j)
        {
            // A face normal is perpendicular to the other two columns, so only its own column adds
            // to the half width along it.
            const float h = orthogonal ? box.m_Extent[j] * lengths[j] : box.m_Extent[j] * Dot(columns[j], axes[j]);
            // How far the centre lies outside this pair of faces, or 0 between them: offset 5 with
            // half width 3 gives 2.
            d[j] = std::fmax(0.0f, std::fabs(Dot(v, axes[j])) - std::fabs(h));
        }
        if (orthogonal)
            return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r * r;
        // On skewed axes the largest gap is only a lower bound of the distance, so a sphere just
        // missing an edge or corner may still be accepted.
        return std::fmax(d[0], std::fmax(d[1], d[2])) < r;
    }
    // The inverse scale, read from the x axis alone. Without the uniform-scale flag the axes are
    // taken as unit length.
    const float s = (flags & kTransformUniformScale) ? 1.0f / Magnitude(m.GetAxisX()) : 1.0f;
    const Vector3f rel = sphere.m_Center - m.GetPosition();
    // The dot product carries the scale once and the division needs it once more, hence s * s. At
    // scale 2, an offset of 4 along x gives 8 * 0.25 = 2.
    const Vector3f local(s * s * Dot(rel, m.GetAxisX()), s * s * Dot(rel, m.GetAxisY()),
                         s * s * Dot(rel, m.GetAxisZ()));
    const float localRadius = s * r;
    return SqrDistancePointAABB(local, box) < localRadius * localRadius;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a, e2 = c - a;
    const Vector3f p = Cross(ray.m_Direction, e2);
    const float det = Dot(e1, p);
    // A tiny determinant means the ray runs along the triangle's plane or the triangle is
    // degenerate. Both signs are accepted, so triangles are hit from either side.
    if (std::fabs(det) < 1e-6f)
        return false;
    const float inv = 1.0f / det;
    const Vector3f t = ray.m_Origin - a;
    // u and v are the hit's weights for b and c; the hit is inside when both are at least 0 and
    // their sum is at most 1.
    const float u = Dot(t, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(t, e1);
    const float v = Dot(ray.m_Direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // For a = (0,0,0), b = (1,0,0), c = (0,1,0) and a ray from (0.25, 0.25, -1) along +z, det is
    // -1, u and v are 0.25 and dist is 1.
    const float dist = Dot(e2, q) * inv;
    if (dist < 0.0f)
        return false;
    // Written only on a hit, in multiples of the direction's length.
    outT = dist;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float denom = Dot(plane.normal, ray.m_Direction);
    if (std::fabs(denom) <= 1e-6f)
        return false;
    outT = (-Dot(plane.normal, ray.m_Origin) - plane.distance) / denom;
    // outT is set even when the plane is behind the origin; only a nearly parallel ray leaves it
    // alone. An origin on the plane gives false.
    return outT > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f ab = b - a;
    const float denom = Dot(plane.normal, ab);
    // Also refuses a segment lying in the plane, where no single point exists.
    if (std::fabs(denom) <= 1e-6f)
        return false;
    // Distances of -1 at a and 3 at b give t = 1 / 4. Both end points count as hits.
    const float t = (-Dot(plane.normal, a) - plane.distance) / denom;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = a + ab * t;
    return true;
}

// Picks the negative distance nearest to zero and returns its size: -3, -1 and 2 give 1. A point
// behind no plane gives 0.
float PointDepthBehindPlanes(const Vector3f& point, const Plane* planes, int count)
{
    float closest = 0.0f;
    bool behind = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        if (d < 0.0f && (!behind || d > closest))
        {
            closest = d;
            behind = true;
        }
    }
    return behind ? std::fabs(closest) : 0.0f;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Half the parallelogram spanned by two edges: perpendicular edges of 3 and 4 give 6, and
    // collinear points give 0.
    return 0.5f * Magnitude(Cross(b - a, c - a));
}
