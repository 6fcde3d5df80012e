// Exact rays, sweeps, overlaps, penetration depths and bounds of every geometry kind.
#include "Tests/Platform/PhysX/GeometryTestSupport.h"

#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace
{
using namespace geometrytest;

// Absolute slack in world units. Checks on far away coordinates use a wider one, since float
// spacing grows with magnitude.
constexpr PxReal kTol = 1e-3f;
const PxQuat kYUp = RotationZ(90); // turns the plane's +X normal (and a capsule's axis) to +Y

// One row of the ray table. `dir` must have unit length, because the expected position is computed
// as origin + dir * distance. When `hit` is false, `distance` and `normal` are placeholders that
// the loop does not read. `geometry` is a borrowed pointer to a local of the test, which has to
// outlive the table.
struct RayCase
{
    const char* name;
    const PxGeometry* geometry;
    PxTransform pose;
    PxVec3 origin, dir;
    PxReal maxDistance;
    bool hit;
    PxReal distance;
    PxVec3 normal;
};

TEST(GeometryQueryRaycast, PrimitivesGiveExactEntryPointsAndNormals)
{
    const PxSphereGeometry sphere(1);
    // Radius 0.5 and half height 1 along X. The kYUp pose stands it upright, so its top is at 1 +
    // 0.5 = 1.5, and a ray down from y = 5 enters after 3.5.
    const PxCapsuleGeometry capsule(0.5f, 1);
    const PxBoxGeometry box(1, 2, 3), cube(1, 1, 1);
    const PxPlaneGeometry plane;
    const auto hull = MakeConvexMesh(CubePoints(1));
    const PxConvexMeshGeometry convex(hull.get(), PxMeshScale(PxVec3(2, 1, 1), PxQuat()));
    // Here the scale's axes are turned, not the shape's pose, so the factor 2 acts along Y. The
    // hull still ends at x = -1, giving distance 9 from -10, but reaches y = 2, giving distance 8
    // from 10.
    const PxConvexMeshGeometry turnedConvex(hull.get(), PxMeshScale(PxVec3(2, 1, 1), RotationZ(90)));
    const PxVec3 X(1, 0, 0), Y(0, 1, 0);
    // For the cube turned by 45 degrees, the outline is |x| + |y| = r2. At y = 0.3 the ray meets
    // it at x = -(r2 - 0.3), about -1.114, which is 3.886 from the start at -5.
    const PxReal r2 = std::sqrt(2.0f);
    // A ray that starts inside a solid must hit at distance 0 with a normal opposite to its
    // direction, whatever surface is nearest. The plane counts as solid on the side its normal
    // points away from, so a start below it is inside. In "convex posed" the long axis stands
    // upright, the top is at 5 + 2 = 7, and the ray from 20 travels 13.
    const RayCase cases[] = {
        {"sphere front", &sphere, PxTransform(), {-5, 0, 0}, X, 100, true, 4, -X},
        {"sphere miss", &sphere, PxTransform(), {-5, 1.01f, 0}, X, 100, false, 0, {}},
        {"sphere inside", &sphere, PxTransform(), {0.2f, 0, 0}, X, 100, true, 0, -X},
        {"sphere behind", &sphere, PxTransform(), {5, 0, 0}, X, 100, false, 0, {}},
        {"sphere too far", &sphere, PxTransform(), {-5, 0, 0}, X, 3.9f, false, 0, {}},
        {"sphere moved", &sphere, PxTransform(PxVec3(0, 3, 0)), {0, 10, 0}, -Y, 100, true, 6, Y},
        {"capsule cap", &capsule, PxTransform(kYUp), {0, 5, 0}, -Y, 100, true, 3.5f, Y},
        {"capsule side", &capsule, PxTransform(kYUp), {-5, 0.5f, 0}, X, 100, true, 4.5f, -X},
        {"capsule inside", &capsule, PxTransform(kYUp), {0, 1.2f, 0}, -Y, 100, true, 0, Y},
        {"capsule miss", &capsule, PxTransform(kYUp), {-5, 1.6f, 0}, X, 100, false, 0, {}},
        {"box face", &box, PxTransform(PxVec3(10, 0, 0)), {0, 0, 0}, X, 100, true, 9, -X},
        {"box other face", &box, PxTransform(), {0, 0, 10}, PxVec3(0, 0, -1), 100, true, 7, PxVec3(0, 0, 1)},
        {"box turned",
         &cube,
         PxTransform(RotationZ(45)),
         {-5, 0.3f, 0},
         X,
         100,
         true,
         5 - (r2 - 0.3f),
         PxVec3(-1, 1, 0) / r2},
        {"box inside", &box, PxTransform(), {0.5f, 1, 2}, Y, 100, true, 0, -Y},
        {"box miss", &box, PxTransform(), {-5, 2.1f, 0}, X, 100, false, 0, {}},
        {"plane above", &plane, PxTransform(PxVec3(0, 1, 0), kYUp), {3, 5, 2}, -Y, 100, true, 4, Y},
        {"plane below is inside", &plane, PxTransform(PxVec3(0, 1, 0), kYUp), {0, 0, 0}, Y, 100, true, 0, -Y},
        {"plane parallel", &plane, PxTransform(PxVec3(0, 1, 0), kYUp), {0, 5, 0}, X, 100, false, 0, {}},
        {"plane away", &plane, PxTransform(PxVec3(0, 1, 0), kYUp), {0, 5, 0}, Y, 100, false, 0, {}},
        {"convex scaled", &convex, PxTransform(), {-10, 0, 0}, X, 100, true, 8, -X},
        {"convex scale turned", &turnedConvex, PxTransform(), {-10, 0, 0}, X, 100, true, 9, -X},
        {"convex scale turned top", &turnedConvex, PxTransform(), {0, 10, 0}, -Y, 100, true, 8, Y},
        {"convex inside", &convex, PxTransform(), {1.5f, 0, 0}, X, 100, true, 0, -X},
        {"convex miss", &convex, PxTransform(), {-10, 1.1f, 0}, X, 100, false, 0, {}},
        {"convex posed", &convex, PxTransform(PxVec3(0, 5, 0), kYUp), {0, 20, 0}, -Y, 100, true, 13, Y},
    };
    for (const RayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRaycastHit hit;
        const PxU32 count =
            PxGeometryQuery::raycast(c.origin, c.dir, *c.geometry, c.pose, c.maxDistance, PxHitFlag::eDEFAULT, 1, &hit);
        // ASSERT ends the test here, because after a wrong count the hit may be unfilled and the
        // checks below would compare meaningless values.
        ASSERT_EQ(c.hit ? 1u : 0u, count);
        if (!c.hit)
            continue;
        EXPECT_NEAR(c.distance, hit.distance, kTol);
        EXPECT_VEC_NEAR(c.normal, hit.normal, kTol);
        EXPECT_VEC_NEAR(c.origin + c.dir * c.distance, hit.position, kTol);
        // These shapes have no triangle to name, so the index must be the invalid value. That
        // holds for the convex hulls too, although they have polygons.
        EXPECT_EQ(0xFFFFFFFFu, hit.faceIndex);
    }
}

// Back faces can be opened in two independent places: `meshFlags` belongs to the geometry and
// `hitFlags` to the single query. Both have rows of their own. As in the ray table, `distance` and
// `normal` count only when `hit` is true.
struct MeshRayCase
{
    const char* name;
    PxMeshScale scale;
    PxMeshGeometryFlags meshFlags;
    PxHitFlags hitFlags;
    PxVec3 origin, dir;
    bool hit;
    PxReal distance;
    PxVec3 normal;
};

TEST(GeometryQueryRaycast, TriangleMeshIsOneSidedUnlessAskedAndFollowsItsScale)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    // The quad is flat at y = 0, reaches from -1 to 1 in x and z, and faces up. A ray at x = 1.5
    // therefore misses it until a scale of 2 widens it.
    UnitQuad(vertices, indices);
    const auto mesh = MakeTriangleMesh(vertices, indices);
    const PxVec3 down(0, -1, 0), up(0, 1, 0);
    const PxHitFlags both = PxHitFlag::eDEFAULT | PxHitFlag::eMESH_BOTH_SIDES;
    const PxMeshScale identity;
    // A quarter turn of the scale's axes about Y sends the factor 3 to Z, so z = 2.5 is hit while
    // x still ends at 1. Mirroring in y turns the face down, so the ray from above now meets its
    // back. Mirroring in x reverses the triangle winding but must leave the face pointing up, so a
    // facing test on the raw winding would fail that row. With two mirrors the winding is
    // restored. A hit on a back face returns the normal turned towards the ray.
    const MeshRayCase cases[] = {
        {"front", identity, 0, PxHitFlag::eDEFAULT, {0.3f, 5, 0.2f}, down, true, 5, up},
        {"back face", identity, 0, PxHitFlag::eDEFAULT, {0.3f, -5, 0.2f}, up, false, 0, {}},
        {"back face, both sides", identity, 0, both, {0.3f, -5, 0.2f}, up, true, 5, down},
        {"back face, double sided",
         identity,
         PxMeshGeometryFlag::eDOUBLE_SIDED,
         PxHitFlag::eDEFAULT,
         {0.3f, -5, 0.2f},
         up,
         true,
         5,
         down},
        {"outside", identity, 0, PxHitFlag::eDEFAULT, {1.5f, 5, 0}, down, false, 0, {}},
        {"scaled up", PxMeshScale(2), 0, PxHitFlag::eDEFAULT, {1.5f, 5, 0}, down, true, 5, up},
        {"scaled along a turned axis",
         PxMeshScale(PxVec3(3, 1, 1), PxQuat(1.5707963f, PxVec3(0, 1, 0))),
         0,
         PxHitFlag::eDEFAULT,
         {0.5f, 5, 2.5f},
         down,
         true,
         5,
         up},
        {"mirrored in y: old front is now back",
         PxMeshScale(PxVec3(1, -1, 1), PxQuat()),
         0,
         PxHitFlag::eDEFAULT,
         {0.3f, 5, 0.2f},
         down,
         false,
         0,
         {}},
        {"mirrored in y: faces down",
         PxMeshScale(PxVec3(1, -1, 1), PxQuat()),
         0,
         PxHitFlag::eDEFAULT,
         {0.3f, -5, 0.2f},
         up,
         true,
         5,
         down},
        {"mirrored in x keeps facing up",
         PxMeshScale(PxVec3(-1, 1, 1), PxQuat()),
         0,
         PxHitFlag::eDEFAULT,
         {0.3f, 5, 0.2f},
         down,
         true,
         5,
         up},
        {"two mirrors keep facing up",
         PxMeshScale(PxVec3(-1, 1, -2), PxQuat()),
         0,
         PxHitFlag::eDEFAULT,
         {0.3f, 5, 1.5f},
         down,
         true,
         5,
         up},
    };
    for (const MeshRayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PxTriangleMeshGeometry geometry(mesh.get(), c.scale, c.meshFlags);
        PxRaycastHit hit;
        const PxU32 count =
            PxGeometryQuery::raycast(c.origin, c.dir, geometry, PxTransform(), 100, c.hitFlags, 1, &hit);
        ASSERT_EQ(c.hit ? 1u : 0u, count);
        if (!c.hit)
            continue;
        EXPECT_NEAR(c.distance, hit.distance, kTol);
        EXPECT_VEC_NEAR(c.normal, hit.normal, kTol);
        // The quad consists of two triangles, so the valid indices are 0 and 1.
        EXPECT_LT(hit.faceIndex, 2u);
    }
}

TEST(GeometryQueryRaycast, MeshHitGivesFaceThroughRemapAndBarycentrics)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    BumpyGrid(12, 3, vertices, indices);
    const auto mesh = MakeTriangleMesh(vertices, indices);
    const PxTransform pose(PxVec3(1, 2, 3), PxQuat(0.4f, PxVec3(0, 1, 0)));
    const PxTriangleMeshGeometry geometry(mesh.get());
    // The fixed seed repeats the same 50 rays on each run, so the index of a failing ray can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<PxReal> spread(-2.5f, 2.5f);
    for (int i = 0; i < 50; ++i)
    {
        // The start is chosen in mesh space and then posed. The straight down direction needs no
        // such step, because the pose turns about Y alone.
        const PxVec3 origin = pose.transform(PxVec3(spread(random), 5, spread(random)));
        PxRaycastHit hit;
        // The hit's u and v are read below, so eUV is requested in addition to the default flags.
        ASSERT_EQ(1u, PxGeometryQuery::raycast(origin, PxVec3(0, -1, 0), geometry, pose, 100,
                                               PxHitFlag::eDEFAULT | PxHitFlag::eUV, 1, &hit));
        // The index must be in range before it is used to read the remap table. It counts
        // triangles in the cooked mesh's order, which may differ from the order of `indices`.
        ASSERT_LT(hit.faceIndex, mesh->getNbTriangles());
        // The source triangle, found through the remap table, rebuilds the hit from u and v.
        const PxU32 source = mesh->getTrianglesRemap()[hit.faceIndex];
        const PxVec3 a = vertices[indices[source * 3]], b = vertices[indices[source * 3 + 1]],
                     c = vertices[indices[source * 3 + 2]];
        // u weights the second corner, v the third, and the first gets the rest. With u = 0.25 and
        // v = 0.5 the point is 0.25a + 0.25b + 0.5c. Swapped corners would give a wrong point even
        // with a correct distance.
        const PxVec3 local = a * (1 - hit.u - hit.v) + b * hit.u + c * hit.v;
        EXPECT_VEC_NEAR(hit.position, pose.transform(local), kTol);
        // The normal must stay within 60 degrees of up, so a flipped or unposed one fails.
        EXPECT_GT(hit.normal.y, 0.5f);
    }
}

TEST(GeometryQueryRaycast, MeshMultipleAndAnyHits)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    // Three quads are stacked at y = 0, 1 and 2. Each adds four vertices, so its indices are
    // shifted by layer * 4; without the shift the layers would all use the first quad's vertices.
    for (PxU32 layer = 0; layer < 3; ++layer)
        UnitQuad(vertices, indices, PxReal(layer), layer * 4);
    const auto mesh = MakeTriangleMesh(vertices, indices);
    const PxTriangleMeshGeometry geometry(mesh.get());
    const PxVec3 origin(0.2f, 5, 0.3f), down(0, -1, 0);
    PxRaycastHit hits[10];
    // From y = 5 the layers lie at distances 3, 4 and 5, and the hits must come back nearest
    // first.
    ASSERT_EQ(3u, PxGeometryQuery::raycast(origin, down, geometry, PxTransform(), 100,
                                           PxHitFlag::eDEFAULT | PxHitFlag::eMESH_MULTIPLE, 10, hits));
    EXPECT_NEAR(3, hits[0].distance, kTol);
    EXPECT_NEAR(4, hits[1].distance, kTol);
    EXPECT_NEAR(5, hits[2].distance, kTol);
    // With room for two, the two nearest must be kept. Simply stopping at the first two found
    // would depend on the order in which triangles are visited.
    ASSERT_EQ(2u, PxGeometryQuery::raycast(origin, down, geometry, PxTransform(), 100,
                                           PxHitFlag::eDEFAULT | PxHitFlag::eMESH_MULTIPLE, 2, hits));
    EXPECT_NEAR(4, hits[1].distance, kTol);
    // Without eMESH_MULTIPLE the mesh gives its nearest hit alone, however large the buffer is.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(origin, down, geometry, PxTransform(), 100, PxHitFlag::eDEFAULT, 10, hits));
    EXPECT_NEAR(3, hits[0].distance, kTol);
    // The trailing `true` asks for any hit, which overrides eMESH_MULTIPLE and limits the answer
    // to one. Which layer it names is left unchecked.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(origin, down, geometry, PxTransform(), 100,
                                           PxHitFlag::eDEFAULT | PxHitFlag::eMESH_MULTIPLE, 10, hits, true));
    // With eMESH_ANY the single hit may come from any layer, so its distance is only bounded to
    // the range 3 to 5.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(origin, down, geometry, PxTransform(), 100,
                                           PxHitFlag::eDEFAULT | PxHitFlag::eMESH_ANY, 10, hits));
    EXPECT_GE(hits[0].distance, 3 - kTol);
    EXPECT_LE(hits[0].distance, 5 + kTol);
    // A reach of 2.5 ends above the top layer, which is 3 away.
    EXPECT_EQ(0u, PxGeometryQuery::raycast(origin, down, geometry, PxTransform(), 2.5f,
                                           PxHitFlag::eDEFAULT | PxHitFlag::eMESH_MULTIPLE, 10, hits));
    // No room for hits must give a count of 0, even though this ray crosses the mesh.
    EXPECT_EQ(0u, PxGeometryQuery::raycast(origin, down, geometry, PxTransform(), 100, PxHitFlag::eDEFAULT, 0, hits));
}

// The tree walk must find exactly what a test of every triangle finds: scaled or not, posed or
// not, for rays that start far away or run along an axis.
TEST(GeometryQueryRaycast, MeshTreeAgreesWithEveryTriangle)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    BumpyGrid(30, 4, vertices, indices);
    const auto mesh = MakeTriangleMesh(vertices, indices);
    struct Placement
    {
        PxMeshScale scale;
        PxTransform pose;
    };
    // The rows separate the causes of a mismatch: plain, scale alone, scale with pose, and pose
    // alone. The scales are positive on purpose of the reference below, whose facing test reads
    // the transformed winding and would need its sign reversed for a mirrored mesh.
    const Placement placements[] = {
        {PxMeshScale(), PxTransform()},
        {PxMeshScale(PxVec3(1.5f, 2, 0.7f), RotationZ(20)), PxTransform()},
        {PxMeshScale(PxVec3(1.5f, 2, 0.7f), RotationZ(20)), PxTransform(PxVec3(3, -2, 1), RotationZ(-15))},
        {PxMeshScale(), PxTransform(PxVec3(-40, 7, 2), RotationZ(10))},
    };
    for (const Placement& place : placements)
    {
        const PxTriangleMeshGeometry geometry(mesh.get(), place.scale);
        // The order matters: a vertex is scaled first, then rotated, then moved by `place.pose.p`.
        // With a non-uniform scale, swapping the factors would give a different shape.
        const PxMat33 linear = PxMat33(place.pose.q) * place.scale.toMat33();
        // The engine restarts for each placement, so the same rays, relative to the pose, are
        // tried against all four.
        std::mt19937 random(11);
        std::uniform_real_distribution<PxReal> spread(-6, 6), tilt(-0.6f, 0.6f);
        int hitsSeen = 0;
        for (int i = 0; i < 300; ++i)
        {
            // Every fifth ray runs straight along the pose's Y axis. Its zero components are the
            // special case for tests of a ray against a box, where dividing by the direction gives
            // infinities.
            PxVec3 dir = i % 5 == 0 ? PxVec3(0, -1, 0) : PxVec3(tilt(random), -1, tilt(random)).getNormalized();
            dir = place.pose.q.rotate(dir);
            PxVec3 origin = place.pose.transform(PxVec3(spread(random), 6, spread(random)));
            // Every third ray starts 500 further back, still within the reach of 1000 given to the
            // query.
            if (i % 3 == 0)
                origin -= dir * 500; // far back along the ray
            // This stays at PX_MAX_F32 when no triangle is hit, and the expected count is derived
            // from that.
            PxReal best = PX_MAX_F32;
            for (PxU32 t = 0; t < indices.size() / 3; ++t)
            {
                const PxVec3 a = linear * vertices[indices[t * 3]] + place.pose.p,
                             b = linear * vertices[indices[t * 3 + 1]] + place.pose.p,
                             c = linear * vertices[indices[t * 3 + 2]] + place.pose.p;
                const PxVec3 e1 = b - a, e2 = c - a, p = dir.cross(e2);
                // The determinant is near zero when the ray runs parallel to the triangle or the
                // triangle has no area. Dividing by it would give useless values of u, v and dist,
                // so such triangles are skipped.
                const PxReal det = e1.dot(p);
                if (std::fabs(det) < 1e-9f)
                    continue;
                const PxVec3 s = origin - a, q = s.cross(e1);
                // Solves origin + dir * dist = a + e1 * u + e2 * v by Cramer's rule, directly in
                // world space and without any tree.
                const PxReal u = s.dot(p) / det, v = dir.dot(q) / det, dist = e2.dot(q) / det;
                // The last condition accepts front faces only. The query runs with default flags
                // on a one-sided mesh, so a reference that counted back faces would report hits
                // the query rightly leaves out.
                if (u >= 0 && v >= 0 && u + v <= 1 && dist >= 0 && e1.cross(e2).dot(dir) < 0)
                    best = std::min(best, dist);
            }
            PxRaycastHit hit;
            const PxU32 count =
                PxGeometryQuery::raycast(origin, dir, geometry, place.pose, 1000, PxHitFlag::eDEFAULT, 1, &hit);
            ASSERT_EQ(best < PX_MAX_F32 ? 1u : 0u, count) << i;
            if (count)
            {
                // At distances near 500 neighbouring floats are about 3e-5 apart and the errors
                // add up along the calculation, so the rays moved back get ten times the
                // tolerance.
                EXPECT_NEAR(best, hit.distance, kTol * (i % 3 == 0 ? 10 : 1)) << i;
                ++hitsSeen;
            }
        }
        // Agreement on misses alone would prove little, so over a third of the 300 rays must hit.
        EXPECT_GT(hitsSeen, 100);
    }
}

// The mesh's tree is made by the first ray: threads that all ask at once share one tree and agree.
TEST(GeometryQueryRaycast, MeshRaysFromManyThreadsAtOnceAgree)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    BumpyGrid(20, 4, vertices, indices);
    // A mesh makes its tree once, so each round needs a new mesh to bring about the first use
    // again. Ten rounds give the threads ten chances to collide.
    for (int round = 0; round < 10; ++round)
    {
        const auto mesh = MakeTriangleMesh(vertices, indices);
        const PxTriangleMeshGeometry geometry(mesh.get());
        // Each thread writes its own element and the vector is not resized while they run, so the
        // results need no lock. The value -1 marks a ray that missed.
        std::vector<PxReal> distances(4, -1);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < distances.size(); ++t)
            threads.emplace_back(
                [&, t]
                {
                    PxRaycastHit hit;
                    if (PxGeometryQuery::raycast(PxVec3(0.3f, 5, -0.2f), PxVec3(0, -1, 0), geometry, PxTransform(), 100,
                                                 PxHitFlag::eDEFAULT, 1, &hit))
                        distances[t] = hit.distance;
                });
        for (std::thread& thread : threads)
            thread.join();
        // Exact equality is intended: the same ray through the same tree must do the same
        // arithmetic on every thread.
        for (PxReal d : distances)
            EXPECT_EQ(d, distances[0]);
        // If all the threads missed, their -1 values would agree too. This rules that out.
        EXPECT_GT(distances[0], 0);
    }
}

// One row of the sweep table. `inflation` grows the shapes' reach: two unit spheres 5 apart touch
// after 3, and after 2.5 with an inflation of 0.5. A row with `hit` false leaves
// `expectedDistance` and `normal` unread. The geometry pointers are borrowed from the test's
// locals.
struct SweepCase
{
    const char* name;
    const PxGeometry* moving;
    PxTransform from;
    PxVec3 dir;
    PxReal distance;
    const PxGeometry* target;
    PxTransform targetPose;
    PxHitFlags flags;
    PxReal inflation;
    bool hit;
    PxReal expectedDistance;
    PxVec3 normal;
};

TEST(GeometryQuerySweep, KnownAnswers)
{
    const PxSphereGeometry sphere(1), smallSphere(0.5f);
    const PxCapsuleGeometry capsule(0.5f, 1);
    const PxBoxGeometry cube(1, 1, 1), smallCube(0.5f, 0.5f, 0.5f);
    const PxPlaneGeometry plane;
    const auto hull = MakeConvexMesh(CubePoints(1));
    const PxConvexMeshGeometry convex(hull.get());
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    UnitQuad(vertices, indices);
    const auto quad = MakeTriangleMesh(vertices, indices);
    // The scale of 3 widens the quad to 3 on each side of the centre, so the rows at x = 0.5 and
    // 2.7 both land on its surface.
    const PxTriangleMeshGeometry mesh(quad.get(), PxMeshScale(3));
    const PxVec3 X(1, 0, 0), Y(0, 1, 0);
    // An endless sweep cannot be handled by computing its end point: (1, 0, 0) times infinity is
    // infinite in x and NaN in y and z. PX_MAX_F32 has its own row because it is finite but
    // overflows when squared.
    const PxReal inf = std::numeric_limits<PxReal>::infinity();
    const PxHitFlags def = PxHitFlag::eDEFAULT;
    const PxTransform origin;
    // The plane's normal points up in this pose, so everything below y = 0 is solid.
    const PxTransform ground(PxVec3(), kYUp);
    // In "sphere on box edge" the centre passes 0.5 above the edge, so contact comes sqrt(1 -
    // 0.25) = 0.866 before x = -1, at 5 - 1 - 0.866 = 3.134, and the normal runs from the edge to
    // the centre. The turned small cube leads with a corner at 0.707, giving 3.293. For an initial
    // overlap the distance is 0 and the normal opposes the motion; with eMTD the normal is instead
    // the direction that pushes the moving shape out, -X for a sphere at x = -1.5.
    const SweepCase cases[] = {
        {"sphere on sphere", &sphere, PxTransform(PxVec3(-5, 0, 0)), X, 10, &sphere, origin, def, 0, true, 3, -X},
        {"infinite distance", &sphere, PxTransform(PxVec3(-5, 0, 0)), X, inf, &sphere, origin, def, 0, true, 3, -X},
        {"largest distance", &sphere, PxTransform(PxVec3(-5, 0, 0)), X, PX_MAX_F32, &sphere, origin, def, 0, true, 3,
         -X},
        {"too short", &sphere, PxTransform(PxVec3(-5, 0, 0)), X, 2.9f, &sphere, origin, def, 0, false, 0, {}},
        {"moving away", &sphere, PxTransform(PxVec3(-5, 0, 0)), -X, inf, &sphere, origin, def, 0, false, 0, {}},
        {"passing by", &sphere, PxTransform(PxVec3(-5, 2.01f, 0)), X, inf, &sphere, origin, def, 0, false, 0, {}},
        {"inflated", &sphere, PxTransform(PxVec3(-5, 0, 0)), X, 10, &sphere, origin, def, 0.5f, true, 2.5f, -X},
        {"sphere on box face", &sphere, PxTransform(PxVec3(-5, 0, 0)), X, 10, &cube, origin, def, 0, true, 3, -X},
        {"sphere on box edge", &sphere, PxTransform(PxVec3(-5, 1.5f, 0)), X, 10, &cube, origin, def, 0, true,
         5 - 1 - std::sqrt(0.75f), PxVec3(-std::sqrt(0.75f), 0.5f, 0)},
        {"sphere on capsule", &smallSphere, PxTransform(PxVec3(0.7f, 5, 0)), -Y, 10, &capsule, origin, def, 0, true, 4,
         Y},
        {"capsule on plane", &capsule, PxTransform(PxVec3(0, 5, 0)), -Y, 10, &plane, ground, def, 0, true, 4.5f, Y},
        {"turned capsule on plane", &capsule, PxTransform(PxVec3(0, 5, 0), kYUp), -Y, 10, &plane, ground, def, 0, true,
         3.5f, Y},
        {"capsule on sphere", &capsule, PxTransform(PxVec3(0.5f, 5, 0)), -Y, 10, &sphere, PxTransform(PxVec3(1, 0, 0)),
         def, 0, true, 3.5f, Y},
        {"box on box", &smallCube, PxTransform(PxVec3(-5, 0, 0)), X, 10, &cube, origin, def, 0, true, 3.5f, -X},
        {"turned box on box", &smallCube, PxTransform(PxVec3(-5, 0, 0), RotationZ(45)), X, 10, &cube, origin, def, 0,
         true, 5 - 1 - std::sqrt(0.5f), -X},
        {"box on plane", &cube, PxTransform(PxVec3(0, 4, 0), RotationZ(45)), -Y, inf, &plane, ground, def, 0, true,
         4 - std::sqrt(2.0f), Y},
        {"convex on box", &convex, PxTransform(PxVec3(-5, 0, 0)), X, 10, &cube, origin, def, 0, true, 3, -X},
        {"box on convex", &cube, PxTransform(PxVec3(0, 0, 6)), PxVec3(0, 0, -1), inf, &convex, origin, def, 0, true, 4,
         PxVec3(0, 0, 1)},
        {"sphere on mesh", &smallSphere, PxTransform(PxVec3(0.5f, 5, 0)), -Y, 10, &mesh, origin, def, 0, true, 4.5f, Y},
        {"capsule on mesh", &capsule, PxTransform(PxVec3(0.5f, 5, 0)), -Y, inf, &mesh, origin, def, 0, true, 4.5f, Y},
        {"box on mesh", &smallCube, PxTransform(PxVec3(2.7f, 5, 0)), -Y, 10, &mesh, origin, def, 0, true, 4.5f, Y},
        {"mesh back face", &smallSphere, PxTransform(PxVec3(0.5f, -5, 0)), Y, 10, &mesh, origin, def, 0, false, 0, {}},
        {"mesh back face, both sides", &smallSphere, PxTransform(PxVec3(0.5f, -5, 0)), Y, 10, &mesh, origin,
         PxHitFlags(def | PxHitFlag::eMESH_BOTH_SIDES), 0, true, 4.5f, -Y},
        {"initial overlap", &sphere, PxTransform(PxVec3(-1.5f, 0, 0)), Y, 10, &sphere, origin, def, 0, true, 0, -Y},
        {"initial overlap with MTD", &sphere, PxTransform(PxVec3(-1.5f, 0, 0)), Y, 10, &sphere, origin,
         PxHitFlags(def | PxHitFlag::eMTD), 0, true, 0, -X},
        {"initial overlap with plane, MTD", &sphere, PxTransform(PxVec3(0, 0.5f, 0)), X, 10, &plane, ground,
         PxHitFlags(def | PxHitFlag::eMTD), 0, true, 0, Y},
    };
    for (const SweepCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxSweepHit hit;
        const bool found = PxGeometryQuery::sweep(c.dir, c.distance, *c.moving, c.from, *c.target, c.targetPose, hit,
                                                  c.flags, c.inflation);
        // A wrong result ends the test before the hit is read, since a sweep that found nothing
        // may leave it unfilled.
        ASSERT_EQ(c.hit, found);
        if (!found)
            continue;
        // The distance is held to a tighter limit than kTol, while the normal is allowed twice
        // kTol.
        EXPECT_NEAR(c.expectedDistance, hit.distance, 1e-4f);
        EXPECT_VEC_NEAR(c.normal, hit.normal, 2 * kTol);
    }
}

TEST(GeometryQuerySweep, HitPositionLiesOnTheTargetSurface)
{
    const PxSphereGeometry sphere(1);
    const PxBoxGeometry cube(1, 1, 1);
    PxSweepHit hit;
    // The sphere meets the face x = -1 squarely, so the contact keeps the centre's y and z. A
    // position taken from the sphere's centre would have x = -2.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 10, sphere, PxTransform(PxVec3(-5, 0.5f, 0.25f)), cube,
                                       PxTransform(), hit));
    EXPECT_VEC_NEAR(PxVec3(-1, 0.5f, 0.25f), hit.position, kTol);
    ASSERT_TRUE(
        PxGeometryQuery::sweep(PxVec3(1, 0, 0), 10, sphere, PxTransform(PxVec3(-5, 0, 0)), sphere, PxTransform(), hit));
    EXPECT_VEC_NEAR(PxVec3(-1, 0, 0), hit.position, kTol);
    // Far from the origin the answer keeps the precision the coordinates have.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, 0, 1), 100, cube, PxTransform(PxVec3(3000, 20, 2950)), sphere,
                                       PxTransform(PxVec3(3000, 20.5f, 3000)), hit));
    EXPECT_NEAR(48, hit.distance, 1e-2f);
    EXPECT_VEC_NEAR(PxVec3(0, 0, -1), hit.normal, 1e-2f);
}

// One pair with its expected answer. The loop also asks with the two sides swapped, so a row needs
// to be written in one order only.
struct PairCase
{
    const char* name;
    const PxGeometry* a;
    PxTransform poseA;
    const PxGeometry* b;
    PxTransform poseB;
    bool overlap;
};

TEST(GeometryQueryOverlap, EveryKindPair)
{
    const PxSphereGeometry sphere(1);
    const PxCapsuleGeometry capsule(0.5f, 1);
    const PxBoxGeometry cube(1, 1, 1), bigBox(5, 5, 5);
    const PxPlaneGeometry plane;
    const auto hull = MakeConvexMesh(CubePoints(1));
    const PxConvexMeshGeometry convex(hull.get());
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    UnitQuad(vertices, indices);
    const auto quad = MakeTriangleMesh(vertices, indices);
    // Scaled by 2, the quad reaches 2 in x and z. "mesh sphere beside" has its nearest point at
    // 3.1 - 1 = 2.1, just past the edge.
    const PxTriangleMeshGeometry mesh(quad.get(), PxMeshScale(2));
    const PxTransform o;
    auto at = [](PxReal x, PxReal y, PxReal z, const PxQuat& q = PxQuat()) { return PxTransform(PxVec3(x, y, z), q); };
    const PxQuat t45 = RotationZ(45);
    const PxTransform ground(PxVec3(), kYUp);
    // Rows come in pairs close to either side of contact. A cube turned by 45 degrees reaches r2 =
    // 1.414, so it touches an unturned one at 2.414: 2.3 overlaps and 2.5 does not. A unit sphere
    // at (1.5, 1.5) is 0.707 from the cube's edge, and at (1.75, 1.75) it is 1.06 away. In "mesh
    // capsule" the centre is below the quad and the side reaches 0.1 through it, so an overlap
    // does not depend on which way the face looks.
    const PairCase cases[] = {
        {"sphere sphere", &sphere, o, &sphere, at(1.99f, 0, 0), true},
        {"sphere sphere apart", &sphere, o, &sphere, at(2.01f, 0, 0), false},
        {"sphere box corner", &sphere, at(1.5f, 1.5f, 0), &cube, o, true},
        {"sphere box corner apart", &sphere, at(1.75f, 1.75f, 0), &cube, o, false},
        {"box box turned, boxes of the bounds meet", &cube, o, &cube, at(2.5f, 0, 0, t45), false},
        {"box box turned", &cube, o, &cube, at(2.3f, 0, 0, t45), true},
        {"box box edge to edge", &cube, at(0, 0, 0, PxQuat(0.785398f, PxVec3(1, 0, 0))), &cube, at(2.3f, 2.3f, 0, t45),
         false},
        {"box inside box", &cube, o, &bigBox, at(0.1f, 0, 0), true},
        {"capsule box", &capsule, at(0, 1.45f, 0), &cube, o, true},
        {"capsule box apart", &capsule, at(0, 1.55f, 0), &cube, o, false},
        {"capsules crossing", &capsule, o, &capsule, at(0, 0, 0, PxQuat(1.57f, PxVec3(0, 1, 0))), true},
        {"capsules parallel apart", &capsule, o, &capsule, at(0, 1.01f, 0), false},
        {"plane sphere", &plane, ground, &sphere, at(5, 0.9f, 0), true},
        {"plane sphere apart", &plane, ground, &sphere, at(5, 1.1f, 0), false},
        {"box plane", &cube, at(0, 1.3f, 0, t45), &plane, ground, true},
        {"box plane apart", &cube, at(0, 1.5f, 0, t45), &plane, ground, false},
        {"plane plane", &plane, ground, &plane, o, true},
        {"convex sphere", &convex, o, &sphere, at(1.5f, 1.5f, 0), true},
        {"convex sphere apart", &convex, o, &sphere, at(1.75f, 1.75f, 0), false},
        {"convex box", &convex, at(0, 0, 0, t45), &cube, at(2.3f, 0, 0), true},
        {"convex box apart", &convex, at(0, 0, 0, t45), &cube, at(2.5f, 0, 0), false},
        {"mesh sphere", &mesh, o, &sphere, at(1, 0.9f, 1), true},
        {"mesh sphere apart", &mesh, o, &sphere, at(1, 1.1f, 1), false},
        {"mesh sphere beside", &mesh, o, &sphere, at(3.1f, 0, 0), false},
        {"mesh box", &mesh, o, &cube, at(0, 1.3f, 0, t45), true},
        {"mesh capsule", &capsule, at(0, -0.4f, 0), &mesh, o, true},
        {"mesh convex apart", &convex, at(0, 1.1f, 0), &mesh, o, false},
        {"mesh convex", &convex, at(0, -0.9f, 0), &mesh, o, true},
        {"mesh plane", &mesh, at(0, 0, 0, PxQuat(0.3f, PxVec3(1, 0, 0))), &plane, ground, true},
        {"mesh plane apart", &mesh, at(0, 0.1f, 0), &plane, ground, false},
        {"mesh mesh crossing", &mesh, o, &mesh, at(0, 0, 0, PxQuat(1.0f, PxVec3(1, 0, 0))), true},
        {"mesh mesh parallel", &mesh, o, &mesh, at(0, 0.5f, 0), false},
    };
    for (const PairCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both orders are tested because a pair of different kinds may be solved by one routine
        // with swapped arguments, where mixed up poses would show in one order alone.
        EXPECT_EQ(c.overlap, PxGeometryQuery::overlap(*c.a, c.poseA, *c.b, c.poseB));
        EXPECT_EQ(c.overlap, PxGeometryQuery::overlap(*c.b, c.poseB, *c.a, c.poseA));
    }
}

// `direction` is the way to move `a`, not `b`. Swapping the shapes reverses it, as "box on plane"
// and "plane under box" show.
struct PenetrationCase
{
    const char* name;
    const PxGeometry* a;
    PxTransform poseA;
    const PxGeometry* b;
    PxTransform poseB;
    PxVec3 direction;
    PxReal depth;
};

TEST(GeometryQueryPenetration, DirectionTimesDepthSeparates)
{
    const PxSphereGeometry sphere(1), small(0.2f);
    const PxCapsuleGeometry capsule(0.5f, 1);
    const PxBoxGeometry cube(1, 1, 1);
    const PxPlaneGeometry plane;
    const auto hull = MakeConvexMesh(CubePoints(1));
    const PxConvexMeshGeometry convex(hull.get());
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    UnitQuad(vertices, indices);
    const auto quad = MakeTriangleMesh(vertices, indices);
    const PxTriangleMeshGeometry mesh(quad.get(), PxMeshScale(2));
    const PxTransform o;
    auto at = [](PxReal x, PxReal y, PxReal z, const PxQuat& q = PxQuat()) { return PxTransform(PxVec3(x, y, z), q); };
    const PxTransform ground(PxVec3(), kYUp);
    const PxVec3 X(1, 0, 0), Y(0, 1, 0);
    // The shortest way out must win. The small sphere at x = 0.5 leaves through the +X face after
    // 0.5 + 0.2 = 0.7, while +Y would take 0.9 + 0.2 = 1.1. The two cubes overlap by 0.2 in x and
    // 1.8 in y, so X is chosen. The one-sided mesh is the exception: a sphere centred 0.3 below it
    // is pushed up through the front, 1 + 0.3 = 1.3, although 0.7 downwards would also free it.
    const PenetrationCase cases[] = {
        {"sphere sphere", &sphere, o, &sphere, at(1.5f, 0, 0), -X, 0.5f},
        {"sphere box face", &sphere, at(0, 1.8f, 0), &cube, o, Y, 0.2f},
        {"small sphere deep in box", &small, at(0.5f, 0.1f, 0), &cube, o, X, 0.7f},
        {"box box", &cube, o, &cube, at(1.8f, 0.2f, 0), -X, 0.2f},
        {"box on plane", &cube, at(0, 0.7f, 0), &plane, ground, Y, 0.3f},
        {"plane under box", &plane, ground, &cube, at(0, 0.7f, 0), -Y, 0.3f},
        {"capsule in box", &capsule, at(0, 0.8f, 0), &cube, o, Y, 0.7f},
        {"capsule capsule", &capsule, o, &capsule, at(0, 0.9f, 0, PxQuat(1.57f, PxVec3(0, 1, 0))), -Y, 0.1f},
        {"convex sphere", &convex, o, &sphere, at(0, 0, 1.5f), PxVec3(0, 0, -1), 0.5f},
        {"convex box", &convex, o, &cube, at(0, 1.6f, 0), -Y, 0.4f},
        {"sphere on mesh", &sphere, at(0.5f, 0.7f, 0), &mesh, o, Y, 0.3f},
        {"sphere under one-sided mesh", &sphere, at(0.5f, -0.3f, 0), &mesh, o, Y, 1.3f},
        {"mesh over box", &mesh, o, &cube, at(0, 0.6f, 0), -Y, 0.4f},
        {"box in mesh", &cube, at(0.5f, 0.9f, 0.5f), &mesh, o, Y, 0.1f},
    };
    for (const PenetrationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxVec3 direction;
        // A negative start value makes the depth check fail if the query returns true without
        // writing the depth.
        PxReal depth = -1;
        ASSERT_TRUE(PxGeometryQuery::computePenetration(direction, depth, *c.a, c.poseA, *c.b, c.poseB));
        EXPECT_NEAR(c.depth, depth, kTol);
        EXPECT_VEC_NEAR(c.direction, direction, kTol);
        // Moving the first geometry by just over direction * depth separates the pair.
        PxTransform moved = c.poseA;
        // The extra 0.01 is ten times the accepted error of the depth, so an answer that passed
        // the checks above cannot fail here through rounding.
        moved.p += direction * (depth + 0.01f);
        EXPECT_FALSE(PxGeometryQuery::overlap(*c.a, moved, *c.b, c.poseB));
    }
    PxVec3 direction;
    PxReal depth;
    // These three pairs are 0.1 apart. The query must answer false, and the outputs are not read
    // because they mean nothing without a penetration.
    EXPECT_FALSE(PxGeometryQuery::computePenetration(direction, depth, sphere, o, sphere, at(2.1f, 0, 0)));
    EXPECT_FALSE(PxGeometryQuery::computePenetration(direction, depth, cube, at(0, 1.1f, 0), plane, ground));
    EXPECT_FALSE(PxGeometryQuery::computePenetration(direction, depth, sphere, at(0, 1.1f, 0), mesh, o));
}

TEST(GeometryQueryBounds, TightBoxesScaledAboutTheCentre)
{
    const PxSphereGeometry sphere(1);
    const PxCapsuleGeometry capsule(0.5f, 1);
    const PxBoxGeometry box(1, 2, 3);
    const auto hull = MakeConvexMesh(CubePoints(1));
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    UnitQuad(vertices, indices);
    const auto quad = MakeTriangleMesh(vertices, indices);
    // `inflation` is a factor, not a margin, and 1 leaves the box as it is. It scales about the
    // centre of the box: a unit sphere at (1, 2, 3) with 1.5 runs from -0.5 to 2.5 in x.
    struct Case
    {
        const char* name;
        const PxGeometry* geometry;
        PxTransform pose;
        PxReal inflation;
        PxVec3 minimum, maximum;
    };
    const PxConvexMeshGeometry convex(hull.get(), PxMeshScale(PxVec3(2, 1, 1), PxQuat()));
    const PxTriangleMeshGeometry mesh(quad.get(), PxMeshScale(PxVec3(3, 1, 1), PxQuat()));
    const PxReal r2 = std::sqrt(2.0f);
    // The convex row stretches x to 2 before turning by 45 degrees, so the corner (2, 1) lands at
    // (2 + 1) / r2 = 1.5 * r2, about 2.121. A box built by turning the hull's own bounds without
    // the scale would be too small. The mesh is flat, and standing upright its box has no
    // thickness: x is 1 on both sides.
    const Case cases[] = {
        {"sphere", &sphere, PxTransform(PxVec3(1, 2, 3)), 1, {0, 1, 2}, {2, 3, 4}},
        {"sphere inflated", &sphere, PxTransform(PxVec3(1, 2, 3)), 1.5f, {-0.5f, 0.5f, 1.5f}, {2.5f, 3.5f, 4.5f}},
        {"capsule", &capsule, PxTransform(kYUp), 1, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
        {"box turned", &box, PxTransform(RotationZ(90)), 1, {-2, -1, -3}, {2, 1, 3}},
        {"convex scaled and turned",
         &convex,
         PxTransform(PxVec3(0, 0, 1), RotationZ(45)),
         1,
         {-1.5f * r2, -1.5f * r2, 0},
         {1.5f * r2, 1.5f * r2, 2}},
        {"mesh scaled and turned", &mesh, PxTransform(PxVec3(1, 0, 0), kYUp), 1, {1, -3, -1}, {1, 3, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PxBounds3 b = PxGeometryQuery::getWorldBounds(*c.geometry, c.pose, c.inflation);
        EXPECT_VEC_NEAR(c.minimum, b.minimum, kTol);
        EXPECT_VEC_NEAR(c.maximum, b.maximum, kTol);
    }
    // A plane has no end, so its box is huge except where an axis-aligned normal limits it. Facing
    // up at y = 2, it is bounded above at exactly 2 and open downwards and sideways.
    const PxBounds3 plane = PxGeometryQuery::getWorldBounds(PxPlaneGeometry(), PxTransform(PxVec3(0, 2, 0), kYUp));
    EXPECT_EQ(2.0f, plane.maximum.y);
    EXPECT_LT(plane.minimum.y, -1e30f);
    EXPECT_GT(plane.maximum.x, 1e30f);
}

// A box grown by a NaN point keeps its numbers (the NaN loses per axis), and a NaN box takes the point's.
TEST(GeometryQuery, BoundsMinimumAndMaximumLetANumberWinOverNaN)
{
    const PxReal nan = std::numeric_limits<PxReal>::quiet_NaN();
    struct Case
    {
        const char* name;
        PxVec3 a, b, minimum, maximum;
    };
    // The NaN rows try both sides because a plain `b < a ? b : a` returns `a` whenever the
    // comparison is false, so it would drop a NaN on the right but keep one on the left. Each axis
    // is decided alone: against (nan, 0, nan), the point (1, 2, 3) has the minimum (1, 0, 3).
    const Case cases[] = {
        {"numbers", {1, -2, 3}, {-1, 2, 3}, {-1, -2, 3}, {1, 2, 3}},
        {"infinities", {-INFINITY, 0, 5}, {0, INFINITY, -5}, {-INFINITY, 0, -5}, {0, INFINITY, 5}},
        {"nan right", {1, 2, 3}, {nan, 0, nan}, {1, 0, 3}, {1, 2, 3}},
        {"nan left", {nan, 4, nan}, {1, 2, 3}, {1, 2, 3}, {1, 4, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.minimum, c.a.minimum(c.b));
        EXPECT_EQ(c.maximum, c.a.maximum(c.b));
    }
    // An empty box takes on the first point as both of its corners. The NaN point that follows
    // must leave them unchanged.
    PxBounds3 grown = PxBounds3::empty();
    grown.include(PxVec3(1, 2, 3));
    grown.include(PxVec3(nan, nan, nan));
    EXPECT_EQ(PxVec3(1, 2, 3), grown.minimum);
    EXPECT_EQ(PxVec3(1, 2, 3), grown.maximum);
    // With NaN on both sides there is no number to prefer, so NaN stays. It is checked with isnan
    // because NaN does not compare equal even to itself.
    EXPECT_TRUE(std::isnan(PxVec3(nan).minimum(PxVec3(nan)).x));
}

TEST(GeometryQuery, UnusableInputAnswersNothing)
{
    const PxSphereGeometry sphere(1);
    const PxTriangleMeshGeometry noMesh(nullptr);
    const PxConvexMeshGeometry noHull(nullptr);
    const PxReal nan = std::numeric_limits<PxReal>::quiet_NaN();
    PxRaycastHit hit;
    PxSweepHit sweepHit;
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(nan, 0, 0), PxVec3(1, 0, 0), sphere, PxTransform(), 10,
                                           PxHitFlag::eDEFAULT, 1, &hit));
    // This ray would meet the sphere, so the count of 0 comes from the null buffer alone.
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(-5, 0, 0), PxVec3(1, 0, 0), sphere, PxTransform(), 10,
                                           PxHitFlag::eDEFAULT, 1, nullptr));
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(-5, 0, 0), PxVec3(1, 0, 0), noMesh, PxTransform(), 10,
                                           PxHitFlag::eDEFAULT, 1, &hit));
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(-5, 0, 0), PxVec3(1, 0, 0), noHull, PxTransform(), 10,
                                           PxHitFlag::eDEFAULT, 1, &hit));
    // The two spheres coincide, which would normally count as a hit at distance 0. The NaN
    // distance must therefore be refused before an initial overlap is reported.
    EXPECT_FALSE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), nan, sphere, PxTransform(), sphere, PxTransform(), sweepHit));
    EXPECT_FALSE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 10, noHull, PxTransform(), sphere,
                                        PxTransform(PxVec3(3, 0, 0)), sweepHit));
    // Both shapes sit at the same place, so the missing mesh or hull is the reason for the answer,
    // not a gap between them.
    EXPECT_FALSE(PxGeometryQuery::overlap(noMesh, PxTransform(), sphere, PxTransform()));
    EXPECT_FALSE(PxGeometryQuery::overlap(noHull, PxTransform(), sphere, PxTransform()));
}
} // namespace
