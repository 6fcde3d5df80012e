// Random poses checked against the queries' own promises: a penetration push separates exactly, a
// sweep stops at first contact, a ray agrees with the sweep of a very small sphere.
#include "Tests/Platform/PhysX/GeometryTestSupport.h"

#include <random>

namespace
{
using namespace geometrytest;

// The list `all` stores addresses of this object's own members, so an instance must stay where it
// was built: a moved one would still point into the old object. The hull must also outlive both
// convex geometries, which keep a raw pointer to it.
struct Shapes
{
    PxSphereGeometry sphere{0.7f};
    PxCapsuleGeometry capsule{0.4f, 0.8f};
    PxBoxGeometry box{0.5f, 0.8f, 0.3f};
    std::unique_ptr<PxConvexMesh> hull;
    PxConvexMeshGeometry convex, mirrored;
    std::vector<const PxGeometry*> all;

    Shapes()
    {
        std::mt19937 random(2);
        std::normal_distribution<PxReal> normal;
        std::vector<PxVec3> points;
        for (int i = 0; i < 40; ++i)
            points.push_back(PxVec3(normal(random), normal(random), normal(random)).getNormalized() * 0.9f);
        hull = MakeConvexMesh(points);
        // The stretch axes are turned 0.5 radians about Z, so this scale also skews the hull
        // instead of only lengthening it along its own axes.
        convex = PxConvexMeshGeometry(hull.get(), PxMeshScale(PxVec3(1.2f, 0.7f, 1), PxQuat(0.5f, PxVec3(0, 0, 1))));
        // One negative factor makes the determinant -1 * 0.8 * 1.1 = -0.88, which reverses the
        // winding of the hull's faces. The queries must still see a solid with outward normals.
        mirrored = PxConvexMeshGeometry(hull.get(), PxMeshScale(PxVec3(-1, 0.8f, 1.1f), PxQuat()));
        all = {&sphere, &capsule, &box, &convex, &mirrored};
    }
};

// Each draw advances one shared engine, so a pose depends on the draws before it. Adding, removing
// or reordering calls changes the later trials of a test.
struct RandomPoses
{
    std::mt19937 random{17};
    PxReal uniform(PxReal lo, PxReal hi) { return std::uniform_real_distribution<PxReal>(lo, hi)(random); }
    PxQuat rotation()
    {
        // Four normally distributed numbers, normalized, give rotations without a preferred axis;
        // uniform numbers would crowd towards the corners of a cube.
        std::normal_distribution<PxReal> normal;
        return PxQuat(normal(random), normal(random), normal(random), normal(random)).getNormalized();
    }
    PxVec3 direction()
    {
        std::normal_distribution<PxReal> normal;
        return PxVec3(normal(random), normal(random), normal(random)).getNormalized();
    }
    PxTransform near(PxReal spread) { return PxTransform(direction() * uniform(0, spread), rotation()); }
};

TEST(GeometryQueryProperties, PenetrationPushIsExactAndAgreesWithOverlap)
{
    Shapes shapes;
    RandomPoses poses;
    int penetrating = 0;
    for (size_t i = 0; i < shapes.all.size(); ++i)
        for (size_t j = 0; j < shapes.all.size(); ++j)
            for (int trial = 0; trial < 40; ++trial)
            {
                const PxGeometry& a = *shapes.all[i];
                const PxGeometry& b = *shapes.all[j];
                // The centres end up at most 1.8 + 0.3 = 2.1 apart, which mixes deep overlaps,
                // shallow ones and separated pairs.
                const PxTransform poseA = poses.near(1.8f), poseB = poses.near(0.3f);
                SCOPED_TRACE(testing::Message() << "pair " << i << "," << j << " trial " << trial);
                PxVec3 direction;
                PxReal depth;
                const bool overlaps = PxGeometryQuery::overlap(a, poseA, b, poseB);
                const bool penetrates = PxGeometryQuery::computePenetration(direction, depth, a, poseA, b, poseB);
                ASSERT_EQ(overlaps, penetrates);
                if (!penetrates)
                    continue;
                ++penetrating;
                EXPECT_NEAR(1.0f, direction.magnitude(), 1e-4f);
                PxTransform moved = poseA;
                // The push moves the first shape out of the second. With depth 0.3, a move of
                // 0.302 must free the pair and one of 0.298 must not, which bounds the depth from
                // both sides.
                moved.p += direction * (depth + 2e-3f);
                EXPECT_FALSE(PxGeometryQuery::overlap(a, moved, b, poseB)) << depth;
                if (depth > 4e-3f)
                {
                    moved.p = poseA.p + direction * (depth - 2e-3f);
                    EXPECT_TRUE(PxGeometryQuery::overlap(a, moved, b, poseB)) << depth;
                }
            }
    // The loops run 5 * 5 * 40 = 1000 trials. This count fails the test if too few of them reached
    // the checks after the `continue`.
    EXPECT_GT(penetrating, 200);
}

TEST(GeometryQueryProperties, SweepStopsAtFirstContact)
{
    Shapes shapes;
    RandomPoses poses;
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    BumpyGrid(16, 3, vertices, indices);
    const auto grid = MakeTriangleMesh(vertices, indices);
    const PxTriangleMeshGeometry mesh(grid.get(), PxMeshScale(PxVec3(1, 1.5f, 1), PxQuat()));
    std::vector<const PxGeometry*> targets = shapes.all;
    targets.push_back(&mesh);
    int hits = 0;
    for (size_t i = 0; i < shapes.all.size(); ++i)
        for (size_t j = 0; j < targets.size(); ++j)
            for (int trial = 0; trial < 30; ++trial)
            {
                const PxGeometry& moving = *shapes.all[i];
                const PxGeometry& target = *targets[j];
                const bool toMesh = &target == &mesh;
                PxTransform from(poses.direction() * 4, poses.rotation());
                // Aiming at a point 0.8 from the origin, near the target's centre, gives both
                // solid hits and near misses.
                PxVec3 dir = (poses.direction() * 0.8f - from.p).getNormalized();
                if (toMesh)
                {
                    // From above, so the one-sided grid shows its front.
                    from.p = PxVec3(poses.uniform(-2, 2), 3, poses.uniform(-2, 2));
                    dir = PxVec3(poses.uniform(-0.4f, 0.4f), -1, poses.uniform(-0.4f, 0.4f)).getNormalized();
                }
                const PxTransform at = toMesh ? PxTransform() : PxTransform(PxVec3(), poses.rotation());
                // A sweep that starts in overlap reports distance 0 and has no first contact to
                // check, so such starts are dropped.
                if (PxGeometryQuery::overlap(moving, from, target, at))
                    continue;
                SCOPED_TRACE(testing::Message() << "pair " << i << "," << j << " trial " << trial);
                PxSweepHit hit;
                const PxReal length = 10;
                if (!PxGeometryQuery::sweep(dir, length, moving, from, target, at, hit))
                {
                    // A reported miss is checked by sampling the whole path every 0.1.
                    for (PxReal t = 0; t <= length; t += 0.1f)
                        ASSERT_FALSE(
                            PxGeometryQuery::overlap(moving, PxTransform(from.p + dir * t, from.q), target, at))
                            << t;
                    continue;
                }
                ++hits;
                ASSERT_GE(hit.distance, 0);
                EXPECT_NEAR(1.0f, hit.normal.magnitude(), 1e-3f);
                EXPECT_LT(hit.normal.dot(dir), 1e-3f);
                for (PxReal t = 0; t < hit.distance - 2e-3f; t += 0.1f)
                    ASSERT_FALSE(PxGeometryQuery::overlap(moving, PxTransform(from.p + dir * t, from.q), target, at))
                        << t;
                // The coarse steps can end well short of contact: for 2.35 the last one is 2.3,
                // and this tests 2.348. The clamp keeps a contact nearer than 2e-3 from testing a
                // pose behind the start.
                EXPECT_FALSE(PxGeometryQuery::overlap(
                    moving, PxTransform(from.p + dir * std::max(0.0f, hit.distance - 2e-3f), from.q), target, at));
                // At this slope, going 5e-3 past contact sinks at least 5e-3 * 0.2 = 1e-3 along
                // the normal. A shallower graze may slide by without a measurable overlap.
                if (hit.normal.dot(dir) < -0.2f)
                {
                    EXPECT_TRUE(PxGeometryQuery::overlap(
                        moving, PxTransform(from.p + dir * (hit.distance + 5e-3f), from.q), target, at));
                }
            }
    EXPECT_GT(hits, 100);
}

TEST(GeometryQueryProperties, RayAgreesWithASweptPoint)
{
    Shapes shapes;
    RandomPoses poses;
    const PxSphereGeometry point(1e-4f);
    PxPlaneGeometry plane;
    std::vector<const PxGeometry*> targets = shapes.all;
    targets.push_back(&plane);
    for (size_t j = 0; j < targets.size(); ++j)
        for (int trial = 0; trial < 80; ++trial)
        {
            const PxTransform at(poses.direction() * 0.2f, poses.rotation());
            const PxVec3 origin = poses.direction() * 3;
            const PxVec3 dir = (poses.direction() * 0.9f - origin).getNormalized();
            SCOPED_TRACE(testing::Message() << "shape " << j << " trial " << trial);
            PxRaycastHit ray;
            PxSweepHit sweep;
            const bool rayHit =
                PxGeometryQuery::raycast(origin, dir, *targets[j], at, 10, PxHitFlag::eDEFAULT, 1, &ray) == 1;
            const bool sweepHit = PxGeometryQuery::sweep(dir, 10, point, PxTransform(origin), *targets[j], at, sweep);
            if (rayHit != sweepHit)
            {
                // Only a graze can tell them apart: a ray along a face, or a point passing an edge
                // within the sweep's contact tolerance.
                if (rayHit)
                {
                    EXPECT_LT(std::fabs(ray.normal.dot(dir)), 0.05f);
                }
                else
                {
                    // The ray missed but the sweep hit, so a sphere ten times the swept radius
                    // must touch the shape at the reported distance.
                    EXPECT_TRUE(PxGeometryQuery::overlap(PxSphereGeometry(1e-3f),
                                                         PxTransform(origin + dir * sweep.distance), *targets[j], at));
                }
                continue;
            }
            if (!rayHit)
                continue;
            // The sphere stops early by about its radius divided by the slope: 1e-4 head on, and
            // 1e-3 on a face met at slope 0.1.
            EXPECT_NEAR(ray.distance, sweep.distance, 2e-3f);
            // Normals are left out for a start inside, which an origin behind the plane can give,
            // and for grazes, where ray and sphere may settle on different faces.
            if (ray.distance > 0 && std::fabs(ray.normal.dot(dir)) > 0.1f)
                EXPECT_VEC_NEAR(ray.normal, sweep.normal, 2e-2f);
        }
}
} // namespace
