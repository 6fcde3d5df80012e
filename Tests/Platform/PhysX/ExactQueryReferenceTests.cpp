// Sphere and capsule sweeps against boxes and hulls (a cooked cube scaled to the box, so the box
// reference holds for it), box sweeps against capsules, and their overlaps,
// checked against a reference in double precision: the exact distance between a point or segment
// and a box (a clamp in the box's frame, minimised along the segment), advanced along the path.
// No hit may come more than 1 mm after first contact, no overlap deeper than 1 mm answer "apart".
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Tests/Platform/PhysX/GeometryTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace
{
using namespace physx;

// 40,000 cases of each kind in the main run; the labelled long run (TARVO_LONG_TESTS) makes them
// 1,000,000.
int CaseCount()
{
    return std::getenv("TARVO_LONG_TESTS") ? 1000000 : 40000;
}

struct Dv
{
    double x = 0, y = 0, z = 0;
    Dv() = default;
    Dv(double a, double b, double c) : x(a), y(b), z(c) {}
    explicit Dv(const PxVec3& v) : x(v.x), y(v.y), z(v.z) {}
    Dv operator+(const Dv& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Dv operator-(const Dv& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Dv operator*(double f) const { return {x * f, y * f, z * f}; }
    double dot(const Dv& o) const { return x * o.x + y * o.y + z * o.z; }
    double length() const { return std::sqrt(dot(*this)); }
};

// A box (centre, unit axes, half extents) and a segment (centre, half vector, radius) in doubles.
struct RefBox
{
    Dv c, axis[3];
    double h[3];
    RefBox(const PxBoxGeometry& box, const PxTransform& pose) : c(pose.p)
    {
        for (int i = 0; i < 3; ++i)
        {
            axis[i] = Dv(i == 0   ? pose.q.getBasisVector0()
                         : i == 1 ? pose.q.getBasisVector1()
                                  : pose.q.getBasisVector2());
            h[i] = i == 0 ? box.halfExtents.x : i == 1 ? box.halfExtents.y : box.halfExtents.z;
        }
    }
    double distance(const Dv& p) const
    {
        const Dv d = p - c;
        double sum = 0;
        for (int i = 0; i < 3; ++i)
        {
            const double s = d.dot(axis[i]), out = std::fabs(s) > h[i] ? std::fabs(s) - h[i] : 0;
            sum += out * out;
        }
        return std::sqrt(sum);
    }
};

struct RefSegment
{
    Dv c, half;
    double r = 0;
    static RefSegment Of(const PxGeometry& g, const PxTransform& pose)
    {
        RefSegment s;
        s.c = Dv(pose.p);
        if (g.getType() == PxGeometryType::eCAPSULE)
        {
            const auto& capsule = static_cast<const PxCapsuleGeometry&>(g);
            s.half = Dv(pose.q.getBasisVector0()) * capsule.halfHeight;
            s.r = capsule.radius;
        }
        else
            s.r = static_cast<const PxSphereGeometry&>(g).radius;
        return s;
    }
};

// Least distance from the segment moved by `shift` to the box (convex along the segment), and the
// segment's closest point.
double SegmentBoxDistance(const RefSegment& seg, const RefBox& box, const Dv& shift, Dv* closest = nullptr)
{
    auto f = [&](double s) { return box.distance(seg.c + shift + seg.half * s); };
    double lo = -1, hi = 1;
    for (int i = 0; i < 100; ++i)
    {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (f(m1) <= f(m2))
            hi = m2;
        else
            lo = m1;
    }
    double best = 0.5 * (lo + hi);
    for (const double end : {-1.0, 1.0})
        if (f(end) < f(best))
            best = end;
    if (closest)
        *closest = seg.c + shift + seg.half * best;
    return f(best);
}

// The box's closest point to p.
Dv BoxClosest(const RefBox& box, const Dv& p)
{
    const Dv d = p - box.c;
    Dv q = box.c;
    for (int i = 0; i < 3; ++i)
        q = q + box.axis[i] * std::clamp(d.dot(box.axis[i]), -box.h[i], box.h[i]);
    return q;
}

// First contact of the segment moving along dir, negative when none within `limit`: each step
// moves it to the plane through the closest points (the distance is convex in the travel, so once
// it stops falling there is no contact ahead).
double RefFirstContact(const RefSegment& seg, const RefBox& box, const Dv& dir, double limit)
{
    double t = 0;
    for (int i = 0; i < 1000; ++i)
    {
        Dv p;
        const double distance = SegmentBoxDistance(seg, box, dir * t, &p);
        const double gap = distance - seg.r;
        if (gap <= 1e-9)
            return t;
        const Dv n = (p - BoxClosest(box, p)) * (1 / distance);
        const double approach = -dir.dot(n);
        if (approach <= 1e-12)
            return -1;
        t += gap / approach;
        if (t > limit)
            return -1;
    }
    return t;
}

TEST(ExactQueryReference, CurvedSweepsAgainstBoxesAndBoxSweepsAgainstCapsulesStopAtFirstContact)
{
    const std::unique_ptr<PxConvexMesh> cube = geometrytest::MakeConvexMesh(geometrytest::CubePoints(1));
    std::mt19937 random(82);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.1f, 1.0f), place(-3, 3);
    int late = 0, missed = 0, hits = 0;
    double worstSphere = 0, worstCapsule = 0;
    const int kCases = CaseCount();
    for (int i = 0; i < kCases; ++i)
    {
        const PxQuat qa = PxQuat(unit(random), unit(random), unit(random), unit(random)).getNormalized();
        const PxQuat qb = PxQuat(unit(random), unit(random), unit(random), unit(random)).getNormalized();
        const PxBoxGeometry box(size(random), size(random), size(random));
        const PxCapsuleGeometry capsule(size(random) * 0.5f, size(random));
        const PxSphereGeometry sphere(size(random) * 0.5f);
        const PxGeometry& curved = i % 2 ? static_cast<const PxGeometry&>(capsule) : sphere;
        const PxTransform boxPose(PxVec3(0), qb);
        const PxTransform curvedPose(PxVec3(place(random), place(random), place(random)) + PxVec3(0, 0, -4), qa);
        // Aimed near the box: the direction to a point around it.
        const PxVec3 dir = (PxVec3(unit(random), unit(random), unit(random)) - curvedPose.p).getNormalized();
        const bool boxMoves = i % 4 == 3; // a box swept against the capsule, the other way round
        const RefBox refBox(box, boxPose);
        const RefSegment refSeg =
            RefSegment::Of(boxMoves ? static_cast<const PxGeometry&>(capsule) : curved, curvedPose);
        if (SegmentBoxDistance(refSeg, refBox, Dv()) <= refSeg.r + 1e-3)
            continue; // starting in contact: not a first-contact case
        // A box moving along -dir sees the capsule come along +dir.
        const double expected = RefFirstContact(refSeg, refBox, Dv(dir), 20);
        PxSweepHit hit;
        const PxConvexMeshGeometry hull(cube.get(), PxMeshScale(box.halfExtents, PxQuat()));
        const PxGeometry& target = i % 8 >= 4 ? static_cast<const PxGeometry&>(hull) : box;
        const bool found = boxMoves ? PxGeometryQuery::sweep(-dir, 20, box, boxPose, capsule, curvedPose, hit)
                                    : PxGeometryQuery::sweep(dir, 20, curved, curvedPose, target, boxPose, hit);
        if (expected < 0)
            continue;
        ++hits;
        if (!found)
        {
            // A graze within the contact tolerance (no deeper than 0.1 mm a millimetre on) may go
            // either way.
            missed +=
                expected < 19.9 && SegmentBoxDistance(refSeg, refBox, Dv(dir) * (expected + 1e-3)) < refSeg.r - 1e-4;
            continue;
        }
        const double error = hit.distance - expected;
        double& worst = i % 2 ? worstCapsule : worstSphere;
        worst = std::max(worst, error);
        late += error > 1e-3;
    }
    EXPECT_GT(hits, kCases / 4);
    EXPECT_EQ(late, 0) << "spheres latest by " << worstSphere << " m, capsules by " << worstCapsule << " m";
    EXPECT_EQ(missed, 0);
}

TEST(ExactQueryReference, CurvedShapesOverlappingBoxesAreNeverApart)
{
    const std::unique_ptr<PxConvexMesh> cube = geometrytest::MakeConvexMesh(geometrytest::CubePoints(1));
    std::mt19937 random(83);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.1f, 1.0f), depth(0.001f, 0.05f);
    int apart = 0, cases = 0;
    const int kCases = CaseCount();
    for (int i = 0; i < kCases; ++i)
    {
        const PxQuat qa = PxQuat(unit(random), unit(random), unit(random), unit(random)).getNormalized();
        const PxQuat qb = PxQuat(unit(random), unit(random), unit(random), unit(random)).getNormalized();
        const PxBoxGeometry box(size(random), size(random), size(random));
        const PxCapsuleGeometry capsule(size(random) * 0.5f, size(random));
        const PxSphereGeometry sphere(size(random) * 0.5f);
        const PxGeometry& curved = i % 2 ? static_cast<const PxGeometry&>(capsule) : sphere;
        const PxTransform boxPose(PxVec3(0), qb);
        // Placed along a random direction so that it sinks `depth` into the box.
        const PxVec3 along = PxVec3(unit(random), unit(random), unit(random)).getNormalized();
        PxTransform pose(along * 6, qa);
        const RefBox refBox(box, boxPose);
        RefSegment seg = RefSegment::Of(curved, pose);
        const double contact = RefFirstContact(seg, refBox, Dv(-along), 12);
        if (contact < 0)
            continue;
        const float sink = depth(random);
        pose.p = pose.p - along * (static_cast<float>(contact) + sink);
        seg = RefSegment::Of(curved, pose);
        const double trueDepth = seg.r - SegmentBoxDistance(seg, refBox, Dv());
        if (trueDepth <= 1e-3)
            continue;
        ++cases;
        PxVec3 direction;
        PxReal found = 0;
        const PxConvexMeshGeometry hull(cube.get(), PxMeshScale(box.halfExtents, PxQuat()));
        const PxGeometry& target = i % 4 >= 2 ? static_cast<const PxGeometry&>(hull) : box;
        apart += !PxGeometryQuery::overlap(curved, pose, target, boxPose) ||
                 !PxGeometryQuery::computePenetration(direction, found, curved, pose, target, boxPose);
    }
    EXPECT_GT(cases, kCases / 2);
    EXPECT_EQ(apart, 0);
}
} // namespace
