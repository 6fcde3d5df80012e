/*
 * Builds frustum and pyramid corners, fits spheres around frustum slices, and clips polygons for
 * projected bounds and shadow caster points. The frustum functions share one corner order, near
 * 0-3 and far 4-7 with i and i + 4 on the same side edge, so a change to that order affects them
 * together. ClipPolygonAgainstPlane is the common step of both clipping functions, which give it
 * fixed stack buffers and check the room before each call. Polygons that do not fit are skipped
 * without a report.
 */
#include "Runtime/Core/Math/Geometry/FrustumGeometry.h"

#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>

void GetFrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f out[8])
{
    // Each group of four walks round its face, and i + 4 is the far partner of i.
    // SplitFrustumCorners and the face table of CalculateFrustumBoxCasterPoints rely on both.
    static const Vector3f kCube[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1),
                                      Vector3f(-1, 1, -1),  Vector3f(-1, -1, 1), Vector3f(1, -1, 1),
                                      Vector3f(1, 1, 1),    Vector3f(-1, 1, 1)};
    for (int i = 0; i < 8; ++i)
        m.PerspectiveMultiplyPoint3(kCube[i], out[i]);
}

void SplitFrustumCorners(const Vector3f corners[8], Vector3f out[8], float a, float b)
{
    // Filled before out is written, so out may be the same array as corners.
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        // Both fractions are measured from the near corner: an edge from z = 1 to z = 101 with a =
        // 0.1 and b = 0.5 gives 11 and 51. Values 0 and 1 return the input corners.
        const Vector3f d = corners[i + 4] - corners[i];
        result[i] = corners[i] + d * a;
        result[i + 4] = corners[i] + d * b;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = result[i];
}

// The apex is the matrix position, followed by the four base corners in a loop at range along its
// z axis. The axes are used at their own length, so scale in the matrix scales the pyramid.
void CalculatePyramidCorners(const Matrix4x4f& m, float range, float factor, Vector3f out[5])
{
    const Vector3f p = m.GetPosition(), x = m.GetAxisX(), y = m.GetAxisY(), z = m.GetAxisZ();
    // Half the base width: range 10 and factor 2 put the corners 5 to either side.
    const float h = range / factor;
    out[0] = p;
    out[1] = p + x * -h + y * -h + z * range;
    out[2] = p + x * h - y * h + z * range;
    out[3] = p + x * h + y * h + z * range;
    out[4] = p - x * h + y * h + z * range;
}

// Solves 2c.p - k = |p|^2 for the four points by Cramer's rule, where k = |c|^2 - radius^2.
void CircumsphereOfFourPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                              Vector3f& outCenter, float& outRadius)
{
    const Vector3f p[4] = {p0, p1, p2, p3};
    float sq[4];
    for (int i = 0; i < 4; ++i)
        sq[i] = SqrMagnitude(p[i]);
    // Rows are the points; the four column choices give a, Dx, Dy, Dz and c.
    auto det = [&](auto column)
    {
        Matrix4x4f m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m.Get(r, c) = column(r, c);
        return (double)m.GetDeterminant();
    };
    // The divisor of the results below; it is zero when the points are coplanar.
    const double a = det([&](int r, int c) { return c < 3 ? p[r][c] : 1.0f; });
    // The squared lengths replace a coordinate column in place, which keeps the signs of dx, dy
    // and dz the same as that of a.
    const double dx = det([&](int r, int c) { return c == 0 ? sq[r] : (c < 3 ? p[r][c] : 1.0f); });
    const double dy = det([&](int r, int c) { return c == 1 ? sq[r] : (c < 3 ? p[r][c] : 1.0f); });
    const double dz = det([&](int r, int c) { return c == 2 ? sq[r] : (c < 3 ? p[r][c] : 1.0f); });
    const double cc = det([&](int r, int c) { return c == 0 ? sq[r] : p[r][c - 1]; });
    const double cx = dx * 0.5 / a, cy = dy * 0.5 / a, cz = dz * 0.5 / a;
    outCenter = Vector3f((float)cx, (float)cy, (float)cz);
    // In cc the squared lengths stand first instead of last. Moving a column over three others
    // flips the sign, so cc / a is k itself and is subtracted.
    outRadius = (float)std::sqrt(cx * cx + cy * cy + cz * cz - cc / a);
}

void FrustumSliceBoundingSphere(const Vector3f c[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& p0 = c[0];
    const Vector3f& p1 = c[3];
    const Vector3f& p2 = c[5];
    const Vector3f& p3 = c[7];
    // Corners 5 and 7 are opposite far corners. A sphere holding both has at least half their
    // distance as radius, so if the near points fit too, none smaller exists for these four.
    Vector3f m = (p2 + p3) * 0.5f;
    float r2 = SqrMagnitude(p2 - m);
    if (SqrMagnitude(p0 - m) <= r2 && SqrMagnitude(p1 - m) <= r2)
    {
        outCenter = m;
        outRadius = std::sqrt(r2);
        return;
    }
    m = (p0 + p1) * 0.5f;
    r2 = SqrMagnitude(p0 - m);
    if (SqrMagnitude(p2 - m) <= r2 && SqrMagnitude(p3 - m) <= r2)
    {
        outCenter = m;
        outRadius = std::sqrt(r2);
        return;
    }
    // Neither midpoint sphere holds the four points, so take the one passing through all of them.
    CircumsphereOfFourPoints(p0, p1, p2, p3, outCenter, outRadius);
}

// Writes the end point of an edge, not its start, so the output begins at vertex 1 and a kept
// vertex appears once. A triangle with one vertex behind the plane gives four vertices and two
// intersections. outCount is reset here, but intersectionCount is not: the caller zeroes it and
// may gather the cuts of several polygons. outVertices must not overlap vertices, because vertex 0
// is read again for the last edge.
bool ClipPolygonAgainstPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, int& outCount,
                             Vector3f* outVertices, int& intersectionCount, Vector3f* intersections)
{
    outCount = 0;
    if (vertexCount < 3)
        return false;
    for (int j = 0; j < vertexCount; ++j)
    {
        const int k = j + 1 == vertexCount ? 0 : j + 1;
        // A vertex exactly on the plane counts as in front and is kept.
        const bool behindJ = plane.GetDistanceToPoint(vertices[j]) < 0.0f;
        const bool behindK = plane.GetDistanceToPoint(vertices[k]) < 0.0f;
        if (!behindJ && !behindK)
        {
            outVertices[outCount++] = vertices[k];
        }
        else if (behindJ != behindK)
        {
            Vector3f hit;
            // Can refuse an edge whose ends are almost equally far from the plane; a front end
            // point is still written below.
            if (IntersectSegmentPlane(vertices[j], vertices[k], plane, hit))
            {
                outVertices[outCount++] = hit;
                intersections[intersectionCount++] = hit;
            }
            if (!behindK)
                outVertices[outCount++] = vertices[k];
        }
    }
    return outCount > 0;
}

void ClipAndProjectPolygonBounds(const Vector3f* vertices, const int* counts, int polygonCount, const Plane& plane,
                                 const Matrix4x4f& m, MinMaxAABB& bounds)
{
    const int kMaxPolygons = 64;
    const int kMaxVertices = 128;
    Vector3f clipped[kMaxVertices];
    int used = 0;
    const Vector3f* polygon = vertices;
    // The step adds counts[i] before raising i and also runs after a continue, so the vertices of
    // a skipped polygon are passed over.
    for (int i = 0; i < polygonCount && i < kMaxPolygons; polygon += counts[i], ++i)
    {
        const int n = counts[i];
        // Skip polygons whose clipped form might not fit the fixed buffer.
        if (n < 3 || used + 2 * n > kMaxVertices)
            continue;
        // The cut points are not needed here. The room check limits n to 64, so they fit.
        Vector3f scratch[kMaxVertices];
        int outCount = 0, hits = 0;
        if (!ClipPolygonAgainstPlane(n, polygon, plane, outCount, clipped + used, hits, scratch))
            continue;
        used += outCount;
    }
    for (int i = 0; i < used; ++i)
    {
        Vector3f p;
        m.PerspectiveMultiplyPoint3(clipped[i], p);
        bounds.Encapsulate(p);
    }
    // Each bound is limited from one side only. A box from 1.5 to 2 in x ends with minimum 1.5 and
    // maximum 1, so minimum above maximum means it lay off to the side.
    bounds.m_Min.x = std::fmax(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::fmax(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::fmin(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::fmin(bounds.m_Max.y, 1.0f);
}

namespace
{
// Working set of the caster-point clipping: polygons as runs of vertices.
struct PolygonSet
{
    static const int kMaxPolygons = 128;
    static const int kMaxVertices = 256;
    Vector3f vertices[kMaxVertices];
    // Polygon i occupies count[i] vertices from start[i]; the runs follow each other without gaps.
    int start[kMaxPolygons];
    int count[kMaxPolygons];
    int polygons = 0;
    // The next free vertex. Setting this and polygons to 0 empties the set.
    int used = 0;

    // Room for a polygon of up to n vertices at the end.
    bool HasRoom(int n) const { return polygons < kMaxPolygons && used + n <= kMaxVertices; }
    // Drops a polygon with fewer than three vertices or without room, leaving the set unchanged.
    void Add(const Vector3f* v, int n)
    {
        if (n < 3 || !HasRoom(n))
            return;
        start[polygons] = used;
        count[polygons] = n;
        for (int i = 0; i < n; ++i)
            vertices[used + i] = v[i];
        used += n;
        ++polygons;
    }
};

// Slab test of the ray from origin along dir; appends the exit (or entry) point.
void AppendBoxExit(const Vector3f& origin, const Vector3f& dir, const MinMaxAABB& box, dynamic_array<Vector3f>& out)
{
    // The range of t inside the slabs seen so far; each axis narrows it.
    float t0 = -1e30f, t1 = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        const float d = dir[axis], o = origin[axis];
        // A ray parallel to the slab never crosses its faces, so it misses if it starts outside
        // and otherwise sets no limit. This also avoids dividing by almost zero.
        if (std::fabs(d) <= 1e-10f)
        {
            if (o < box.m_Min[axis] || o > box.m_Max[axis])
                return;
            continue;
        }
        float ta = (box.m_Min[axis] - o) / d;
        float tb = (box.m_Max[axis] - o) / d;
        // A negative direction meets the maximum face first; the swap keeps ta as the entry.
        if (ta > tb)
        {
            const float t = ta;
            ta = tb;
            tb = t;
        }
        t0 = std::fmax(t0, ta);
        t1 = std::fmin(t1, tb);
        // The slab ranges do not meet, so the ray misses the box and nothing is appended.
        if (t0 > t1)
            return;
    }
    if (t1 >= 0.0f)
        out.push_back(origin + dir * t1);
    else if (t0 >= 0.0f)
        out.push_back(origin + dir * t0);
}
} // namespace

void CalculateFrustumBoxCasterPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                     dynamic_array<Vector3f>& outPoints)
{
    // Each row walks round its quad. Winding does not matter, since clipping looks only at
    // distances.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
    // The normals point into the box, so clipping keeps the inside: for a minimum y of 2, a point
    // at y = 5 has distance 3.
    const Plane boxPlanes[6] = {
        Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
        Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
        Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z),
    };

    // Two ping-pong sets in fixed buffers (about 8 KB of stack).
    PolygonSet sets[2];
    PolygonSet* src = &sets[0];
    PolygonSet* dst = &sets[1];
    for (const auto& face : kFaces)
    {
        const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
        src->Add(quad, 4);
    }

    for (int p = 0; p < 6 && src->polygons > 0; ++p)
    {
        // The set still holds polygons from an earlier plane and must be emptied before it is
        // refilled.
        dst->polygons = dst->used = 0;
        Vector3f hits[PolygonSet::kMaxVertices];
        int hitCount = 0;
        for (int i = 0; i < src->polygons; ++i)
        {
            const int n = src->count[i];
            // Clipping may add one vertex per edge; skip what the fixed buffers cannot hold.
            if (!dst->HasRoom(2 * n) || hitCount + n > PolygonSet::kMaxVertices)
                continue;
            int outCount = 0;
            // Clips straight into the free end of dst. The result is registered only with three or
            // more vertices; otherwise the next polygon overwrites it.
            Vector3f* target = dst->vertices + dst->used;
            if (ClipPolygonAgainstPlane(n, src->vertices + src->start[i], boxPlanes[p], outCount, target, hitCount,
                                        hits) &&
                outCount >= 3)
            {
                dst->start[dst->polygons] = dst->used;
                dst->count[dst->polygons] = outCount;
                dst->used += outCount;
                ++dst->polygons;
            }
        }
        // The cut through this plane closes the clipped body for the later planes.
        if (p < 5)
            dst->Add(hits, hitCount);
        // After the swap src holds the newest result, both for the next plane and after the loop.
        PolygonSet* t = src;
        src = dst;
        dst = t;
    }

    if (src->polygons > 0)
    {
        int total = 0;
        for (int i = 0; i < src->polygons; ++i)
            total += src->count[i];
        // A vertex adds itself and at most one ray point.
        outPoints.reserve(outPoints.size() + 2 * (size_t)total);
        const Vector3f back = -direction;
        for (int i = 0; i < src->polygons; ++i)
        {
            for (int k = 0; k < src->count[i]; ++k)
            {
                // A corner shared by several faces is appended once for each, so the output can
                // hold duplicates.
                const Vector3f v = src->vertices[src->start[i] + k];
                outPoints.push_back(v);
                AppendBoxExit(v, back, box, outPoints);
            }
        }
    }
}
