// Box sweeps against boxes and hulls checked against an exact first contact found another way: the
// earliest of every vertex meeting a face and every edge meeting an edge along the path.
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Tests/Platform/PhysX/GeometryTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace
{
using namespace physx;
using namespace geometrytest;

struct D3
{
    double x = 0, y = 0, z = 0;
    D3() = default;
    D3(double a, double b, double c) : x(a), y(b), z(c) {}
    explicit D3(const PxVec3& v) : x(v.x), y(v.y), z(v.z) {}
    D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double f) const { return {x * f, y * f, z * f}; }
    double dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
    D3 cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

// A convex polytope in world space: corners, faces as corner loops with their normals, edges once.
// The shape is fixed; place() poses its corners.
struct Polytope
{
    std::vector<PxVec3> local;
    std::vector<std::vector<int>> faces;
    std::vector<std::pair<int, int>> edges;
    std::vector<D3> corners, normals;
    double radius = 0; // of a ball about the origin of its pose holding it

    Polytope(std::vector<PxVec3> points, std::vector<std::vector<int>> loops)
        : local(std::move(points)), faces(std::move(loops)), corners(local.size()), normals(faces.size())
    {
        for (const PxVec3& v : local)
            radius = std::max<double>(radius, v.magnitude());
        // Loops turn one way about their outward normals, so each edge comes once as (low, high).
        for (const auto& face : faces)
            for (size_t i = 0; i < face.size(); ++i)
                if (face[i] < face[(i + 1) % face.size()])
                    edges.emplace_back(face[i], face[(i + 1) % face.size()]);
    }
    void place(const PxTransform& pose)
    {
        for (size_t i = 0; i < local.size(); ++i)
            corners[i] = D3(pose.transform(local[i]));
        for (size_t f = 0; f < faces.size(); ++f)
        {
            const D3& a = corners[faces[f][0]];
            normals[f] = (corners[faces[f][1]] - a).cross(corners[faces[f][2]] - a);
        }
    }
};

Polytope BoxPolytope(const PxVec3& half)
{
    std::vector<PxVec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    return Polytope(corners, {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}});
}

Polytope HullPolytope(const PxConvexMesh& mesh)
{
    std::vector<std::vector<int>> faces;
    for (const PxHullPolygon& polygon : mesh.m_Polygons)
    {
        std::vector<int>& face = faces.emplace_back();
        for (int i = 0; i < polygon.mNbVerts; ++i)
            face.push_back(mesh.m_Indices[polygon.mIndexBase + i]);
    }
    return Polytope(mesh.m_Vertices, faces);
}

// Where the ray o + t d meets the convex face before `best`, or `best`.
double RayFace(const D3& o, const D3& d, const Polytope& p, size_t f, double best)
{
    const std::vector<int>& face = p.faces[f];
    const D3& n = p.normals[f];
    const double along = n.dot(d);
    if (std::fabs(along) < 1e-15)
        return best;
    const double t = n.dot(p.corners[face[0]] - o) / along;
    if (t < 0 || t >= best)
        return best;
    const D3 hit = o + d * t;
    int sign = 0;
    for (size_t i = 0; i < face.size(); ++i)
    {
        const D3& e0 = p.corners[face[i]];
        const D3& e1 = p.corners[face[(i + 1) % face.size()]];
        const double side = n.dot((e1 - e0).cross(hit - e0));
        const int s = side > 1e-12 ? 1 : side < -1e-12 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign)
            return best;
        if (s != 0)
            sign = s;
    }
    return t;
}

// First contact of `moving` travelling along d against the still `target`.
double FirstContact(const Polytope& moving, const Polytope& target, const D3& d)
{
    double best = std::numeric_limits<double>::infinity();
    for (const D3& v : moving.corners)
        for (size_t f = 0; f < target.faces.size(); ++f)
            best = RayFace(v, d, target, f, best);
    for (const D3& v : target.corners)
        for (size_t f = 0; f < moving.faces.size(); ++f)
            best = RayFace(v, d * -1, moving, f, best);
    // Edge p + s e meets edge q + u f after moving t: s e + t d - u f = q - p.
    for (const auto& [a0, a1] : moving.edges)
    {
        const D3& p = moving.corners[a0];
        const D3 e = moving.corners[a1] - p;
        for (const auto& [b0, b1] : target.edges)
        {
            const D3& q = target.corners[b0];
            const D3 minusF = q - target.corners[b1];
            const D3 dxf = d.cross(minusF);
            const double det = e.dot(dxf);
            if (std::fabs(det) < 1e-12)
                continue;
            const D3 r = q - p;
            const double t = e.dot(r.cross(minusF)) / det;
            if (t < 0 || t >= best)
                continue;
            const double s = r.dot(dxf) / det;
            const double u = e.dot(d.cross(r)) / det;
            if (s >= 0 && s <= 1 && u >= 0 && u <= 1)
                best = t;
        }
    }
    return best;
}

PxQuat RandomRotation(std::mt19937& random)
{
    std::normal_distribution<PxReal> g;
    return PxQuat(g(random), g(random), g(random), g(random)).getNormalized();
}

TEST(SweepReference, BoxCastsStopAtFirstContactWithBoxesAndHulls)
{
    std::mt19937 random(1035);
    std::uniform_real_distribution<PxReal> size(0.1f, 1.2f), gap(0.01f, 2.0f), aim(-0.6f, 0.6f);
    std::vector<PxVec3> points;
    for (int i = 0; i < 10; ++i)
    {
        const PxQuat q = RandomRotation(random);
        points.push_back(q.rotate(PxVec3(0, 0, 1)) * size(random));
    }
    const std::unique_ptr<PxConvexMesh> hull = MakeConvexMesh(points);
    ASSERT_NE(hull, nullptr);
    Polytope hullShape = HullPolytope(*hull), unitBox = BoxPolytope(PxVec3(1)), movingBox = BoxPolytope(PxVec3(1));
    int hits = 0, short_ = 0, late = 0, missed = 0, phantom = 0;
    constexpr int kSweeps = 100000;
    for (int i = 0; i < kSweeps; ++i)
    {
        const bool againstHull = i % 2 == 1;
        const PxTransform targetPose(PxVec3(0), RandomRotation(random));
        const PxVec3 targetHalf(size(random), size(random), size(random));
        // Boxes of any size are the unit box scaled in its own frame.
        for (int c = 0; c < 8; ++c)
            unitBox.local[c] = PxVec3(c & 1 ? targetHalf.x : -targetHalf.x, c & 2 ? targetHalf.y : -targetHalf.y,
                                      c & 4 ? targetHalf.z : -targetHalf.z);
        Polytope& target = againstHull ? hullShape : unitBox;
        target.place(targetPose);
        const PxVec3 half(size(random), size(random), size(random));
        for (int c = 0; c < 8; ++c)
            movingBox.local[c] = PxVec3(c & 1 ? half.x : -half.x, c & 2 ? half.y : -half.y, c & 4 ? half.z : -half.z);
        const PxReal targetRadius = againstHull ? static_cast<PxReal>(target.radius) : targetHalf.magnitude();
        const PxVec3 away = RandomRotation(random).rotate(PxVec3(1, 0, 0));
        const PxTransform pose(away * (half.magnitude() + targetRadius + gap(random)), RandomRotation(random));
        movingBox.place(pose);
        const PxVec3 dir = (-away + PxVec3(aim(random), aim(random), aim(random))).getNormalized();
        const double reference = FirstContact(movingBox, target, D3(dir));

        PxSweepHit hit;
        const bool found = againstHull ? PxGeometryQuery::sweep(dir, 10, PxBoxGeometry(half), pose,
                                                                PxConvexMeshGeometry(hull.get()), targetPose, hit)
                                       : PxGeometryQuery::sweep(dir, 10, PxBoxGeometry(half), pose,
                                                                PxBoxGeometry(targetHalf), targetPose, hit);
        const bool expected = reference <= 10;
        hits += expected;
        if (found && hit.distance < reference - 1e-3)
            ++short_;
        else if (found && expected && hit.distance > reference + 1e-3)
            ++late;
        // A path that grazes a corner may go either way within float precision.
        else if (!found && expected && reference < 9.99)
            ++missed;
        else if (found && !expected)
            ++phantom;
    }
    EXPECT_GT(hits, kSweeps / 4);
    EXPECT_EQ(short_, 0);
    EXPECT_EQ(late, 0);
    EXPECT_LE(missed, kSweeps / 10000);
    EXPECT_EQ(phantom, 0);
}
} // namespace
