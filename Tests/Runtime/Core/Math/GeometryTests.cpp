/*
 * Checks the geometry helpers for boxes, spheres, planes, rays, triangles, frusta and clipped
 * polygons against values worked out by hand. Where two routines answer the same question, such as
 * a fast and a slow box transform or a scalar and a SIMD plane test, one serves as the reference
 * for the other. Many cases sit exactly on a boundary, because whether touching counts as a hit
 * differs from routine to routine. The two helpers at the top supply a per-component comparison
 * and a set of six inward planes whose order the plane tests depend on.
 */
#include "Runtime/Core/Math/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// The tolerance is absolute and applies to each component on its own, so callers pass a larger eps
// for larger coordinates. An eps of 0 demands equal values.
void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], eps) << "component " << i;
}

// The six planes of the box [-1, 1]^3, normals pointing inwards.
void UnitCubePlanes(Plane out[6])
{
    // A point p is inside when dot(normal, p) + distance is not negative: for x = -1 this plane
    // gives -1 + 1 = 0. The order matters to PlaneTests, where index 1 is the face at x = 1 and
    // index 4 has the +z normal.
    out[0] = Plane(Vector3f(1, 0, 0), 1);
    out[1] = Plane(Vector3f(-1, 0, 0), 1);
    out[2] = Plane(Vector3f(0, 1, 0), 1);
    out[3] = Plane(Vector3f(0, -1, 0), 1);
    out[4] = Plane(Vector3f(0, 0, 1), 1);
    out[5] = Plane(Vector3f(0, 0, -1), 1);
}
} // namespace

TEST(Geometry, BoxOverlapEdgeConventions)
{
    // AABB takes a centre and half sizes, so this box spans [-1, 1] and the next one spans x in
    // [1, 3]. They share only the face x = 1, which the strict test rejects and the inclusive test
    // accepts.
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    // Spans x from 1.5 to 3.5, leaving a real gap of 0.5 that the inclusive test must reject too.
    const AABB apart(Vector3f(2.5f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(a, touching));
    EXPECT_TRUE(IntersectAABBAABBInclusive(a, touching));
    EXPECT_FALSE(IntersectAABBAABBInclusive(a, apart));
    EXPECT_TRUE(IntersectAABBAABB(a, AABB(Vector3f(1.5f, 0.5f, -0.5f), Vector3f(1, 1, 1))));

    // MinMaxAABB takes two corners instead of centre and extent. Its overlap test counts the
    // shared face x = 1 as a hit, unlike IntersectAABBAABB.
    const MinMaxAABB m(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), n(Vector3f(1, 0, 0), Vector3f(2, 1, 1));
    EXPECT_TRUE(IntersectMinMaxAABB(m, n));
    EXPECT_FALSE(IntersectMinMaxAABB(m, MinMaxAABB(Vector3f(1.01f, 0, 0), Vector3f(2, 1, 1))));
    // Starts with values that are not the answer, so the result must have been written. The
    // overlap is the larger minimum and the smaller maximum on each axis: x gives [max(0, 0.5),
    // min(1, 3)] = [0.5, 1].
    MinMaxAABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    ASSERT_TRUE(IntersectionMinMaxAABB(m, MinMaxAABB(Vector3f(0.5f, -1, 0.25f), Vector3f(3, 0.5f, 3)), out));
    ExpectNear(out.m_Min, Vector3f(0.5f, 0, 0.25f));
    ExpectNear(out.m_Max, Vector3f(1, 0.5f, 1));

    EXPECT_TRUE(IsAABBInsideAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), a)); // touching faces allowed
    // The inner box now reaches x = 0.6 + 0.5 = 1.1, past the outer face at 1.
    EXPECT_FALSE(IsAABBInsideAABB(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)), a));
}

TEST(Geometry, ClosestPointAndDistance)
{
    // Spans x [0, 2], y [-1, 3] and z [-2, 4].
    const AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    Vector3f p;
    float d = -1;
    // A point inside the box comes back unchanged with distance 0. Since d starts at -1, the zero
    // must have been written by the call.
    ClosestPointToAABB(Vector3f(1.5f, 0, 2), box, p, d);
    EXPECT_EQ(p, Vector3f(1.5f, 0, 2));
    EXPECT_EQ(d, 0.0f);
    // Each coordinate is clamped to the box on its own: 4 becomes 2, 1 stays and -5 becomes -2.
    // The distance is squared, 2 * 2 + 3 * 3 = 13, and no root is taken.
    ClosestPointToAABB(Vector3f(4, 1, -5), box, p, d);
    ExpectNear(p, Vector3f(2, 1, -2));
    EXPECT_FLOAT_EQ(d, 4 + 9);
    EXPECT_FLOAT_EQ(SqrDistancePointAABB(Vector3f(4, 1, -5), box), 13.0f);

    const Sphere s(Vector3f(3, 1, 1), 1.0f); // exactly touching: strict test fails
    EXPECT_FALSE(IntersectAABBSphere(box, s));
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(3, 1, 1), 1.001f)));
}

TEST(Geometry, CornersAndTransforms)
{
    // The box runs from the origin to (2, 4, 6). In the corners checked here, index 1 is the x
    // maximum and index 2 the y maximum, which differs from the order around the face used for
    // frustum corners.
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    Vector3f c[8];
    GetAABBCorners(box, c);
    EXPECT_EQ(c[0], Vector3f(0, 0, 0));
    EXPECT_EQ(c[1], Vector3f(2, 0, 0));
    EXPECT_EQ(c[2], Vector3f(0, 4, 0));
    EXPECT_EQ(c[7], Vector3f(2, 4, 6));

    Matrix4x4f m;
    // Rotation combined with unequal scale makes the world box differ from a simply scaled one, so
    // the two transform routines have to agree on more than the translation.
    m.SetTRS(Vector3f(5, -1, 2), EulerToQuaternion(Vector3f(0.4f, 0.9f, -0.3f)), Vector3f(1, 2, 0.5f));
    AABB fast, slow;
    TransformAABB(box, m, fast);
    TransformAABBSlow(box, m, slow);
    ExpectNear(fast.m_Center, slow.m_Center, 1e-4f);
    ExpectNear(fast.m_Extent, slow.m_Extent, 1e-4f); // tight for affine matrices

    MinMaxAABB mm(box), mmOut;
    TransformMinMaxAABB(mm, m, mmOut);
    ExpectNear(mmOut.m_Min, slow.GetMin(), 1e-4f);
    ExpectNear(mmOut.m_Max, slow.GetMax(), 1e-4f);

    const Quaternionf q = EulerToQuaternion(Vector3f(0.2f, -1.0f, 0.7f));
    const Vector3f pos(3, 4, 5);
    AABB byPR, back;
    // Position and rotation without scale must give the same box as the matrix that SetTR builds
    // from them.
    TransformAABBByPositionRotation(box, pos, q, byPR);
    Matrix4x4f tr;
    tr.SetTR(pos, q);
    TransformAABB(box, tr, fast);
    ExpectNear(byPR.m_Center, fast.m_Center, 1e-5f);
    ExpectNear(byPR.m_Extent, fast.m_Extent, 1e-5f);
    // The box passed back has zero extents, so only its centre makes the round trip. A box with
    // size generally grows each time it is refitted around a rotated copy of itself.
    InverseTransformAABB(AABB(byPR.m_Center, Vector3f(0, 0, 0)), pos, q, back);
    ExpectNear(back.m_Center, box.m_Center, 1e-4f);

    // fast still holds the box made with tr, so it is computed again with m before it serves as
    // the reference.
    TransformAABB(box, m, fast);
    AABB aliased = box;
    // Source and destination are the same object here, so the routine must finish reading the
    // input before it overwrites it. The tolerance of 0 asks for the same extents as the call with
    // separate objects.
    TransformAABB(aliased, m, aliased);
    ExpectNear(aliased.m_Extent, fast.m_Extent, 0.0f);
}

TEST(Geometry, PlaneTests)
{
    Plane planes[6];
    UnitCubePlanes(planes);
    // Along x the three boxes span [-0.5, 0.5], [0.7, 1.7] and [2.5, 3.5], against a cube that
    // ends at 1.
    const AABB inside(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB straddling(Vector3f(1.2f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB outside(Vector3f(3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(IntersectAABBFrustum(inside, planes));
    EXPECT_TRUE(IntersectAABBFrustum(straddling, planes));
    EXPECT_FALSE(IntersectAABBFrustum(outside, planes));
    // With no planes to test nothing can reject a box, so even the outside one passes. An empty
    // mask on the next line means the same.
    EXPECT_TRUE(IntersectAABBPlanes(outside, planes, 0));
    EXPECT_TRUE(IntersectAABBPlaneMask(outside, planes, 0));
    EXPECT_TRUE(IntersectAABBPlaneMask(outside, planes, 0x3d)); // the failing plane 1 is masked out
    // Bit 1 selects the plane at x = 1 alone. The centre is at distance -3 + 1 = -2 and the half
    // size adds back only 0.5, so the box is wholly behind it.
    EXPECT_FALSE(IntersectAABBPlaneMask(outside, planes, 0x02));

    // Prepared planes: 5 planes give 8; the second group holds the fifth plane four times.
    Vector4f prepared[8];
    // The return value is the plane count rounded up to a multiple of four. Each group of four
    // planes fills four vectors, holding the x, y and z of the normals and then the distances, so
    // the second group begins at prepared[4].
    ASSERT_EQ(PreparePlanesSIMD(planes, 5, prepared), 8);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(prepared[4][lane], planes[4].normal.x);
        EXPECT_EQ(prepared[6][lane], planes[4].normal.z);
        EXPECT_EQ(prepared[7][lane], planes[4].distance);
    }
    Vector4f six[8];
    const int count = PreparePlanesSIMD(planes, 6, six);
    // The SIMD test must agree with the scalar one box by box. The last box spans z in [1, 2] and
    // only touches a face: -1.5 + 1 + 0.5 = 0. The one at y = -1.6 ends at -1.1, just outside.
    for (const AABB& b : {inside, straddling, outside, AABB(Vector3f(0, -1.6f, 0), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(0, 0, 1.5f), Vector3f(0.5f, 0.5f, 0.5f))})
        EXPECT_EQ(IntersectAABBPlanesSIMD(b, six, count), IntersectAABBPlanes(b, planes, 6));
    // The centre is 0.9 behind the plane at x = 1, less than the radius of 1. In the next case it
    // is 1.1 behind and the sphere is out.
    EXPECT_TRUE(IntersectSpherePlanesSIMD(Sphere(Vector3f(1.9f, 0, 0), 1.0f), six, count));
    EXPECT_FALSE(IntersectSpherePlanesSIMD(Sphere(Vector3f(2.1f, 0, 0), 1.0f), six, count));

    // Depth behind planes: the smallest penetration.
    const Plane two[2] = {Plane(Vector3f(1, 0, 0), 0), Plane(Vector3f(0, 1, 0), -1.5f)};
    // The point is 2 behind the first plane and 0.5 behind the second (1 - 1.5), and the smaller
    // depth is returned. In front of both planes the depth is 0.
    EXPECT_FLOAT_EQ(PointDepthBehindPlanes(Vector3f(-2, 1, 0), two, 2), 0.5f);
    EXPECT_EQ(PointDepthBehindPlanes(Vector3f(1, 2, 0), two, 2), 0.0f);
}

TEST(Geometry, RaysAndSegments)
{
    const Plane ground(Vector3f(0, 1, 0), 0);
    float t = -1;
    // t counts multiples of the direction vector and not units of length: 2 - 2 * t = 0 gives t =
    // 1, although the plane is 2 away.
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -2, 0)), ground, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    t = -1;
    // An origin on the plane is reported as no hit, yet t is still written as 0. Callers must look
    // at the return value and not at t alone.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(1, 0, 0), Vector3f(0, 1, 0)), ground, t)); // origin on the plane
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 0, 0)), ground, t)); // parallel

    Vector3f hit;
    // The segment falls from y = 1 to y = -3 and crosses the ground a quarter of the way along.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, -3, 0), ground, hit));
    ExpectNear(hit, Vector3f(0, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(5, 0, 0), ground, hit)); // lies in the plane
    // The line would reach the ground at t = 1.5, beyond the end of the segment.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 3, 0), Vector3f(0, 1, 0), ground, hit)); // t > 1

    // A right triangle in the plane z = 0 whose long edge is x + y = 1. Vertices and edges count
    // as hits, whereas (0.6, 0.6) sums to 1.2 and misses.
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1)), a, b, c, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0, 0, 1), Vector3f(0, 0, -1)), a, b, c));          // exactly a vertex
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, -1)), a, b, c));    // on the edge
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 0), Vector3f(0, 0, -1)), a, b, c, t)); // t = 0
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.6f, 0.6f, 1), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, -1), Vector3f(0, 0, -1)), a, b, c)); // behind
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(1, 0, 0)), a, b, c));   // parallel

    EXPECT_FLOAT_EQ(TriangleArea(a, Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);
}

TEST(Geometry, SphereAgainstTransformedBox)
{
    const AABB local(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    // World box spans x in [8, 12].
    EXPECT_TRUE(IntersectSphereTransformedAABB(local, m, kTransformUniformScale, Sphere(Vector3f(13.5f, 0, 0), 1.6f)));
    // The nearest face is x = 12, which is 1.5 from the centre, so radius 1.6 reaches it and 1.4
    // does not. The calls with the non-uniform type must give the same answers for this matrix.
    EXPECT_FALSE(IntersectSphereTransformedAABB(local, m, kTransformUniformScale, Sphere(Vector3f(13.5f, 0, 0), 1.4f)));
    EXPECT_TRUE(
        IntersectSphereTransformedAABB(local, m, kTransformNonUniformScale, Sphere(Vector3f(13.5f, 0, 0), 1.6f)));
    EXPECT_FALSE(
        IntersectSphereTransformedAABB(local, m, kTransformNonUniformScale, Sphere(Vector3f(13.5f, 0, 0), 1.4f)));

    Matrix4x4f n;
    // Rotation about z and scale along y leave the z faces at -1 and 1. The spheres on the z axis
    // can therefore be judged by hand: at 1.4 the gap is 0.4, within a radius of 0.5, and at 5 it
    // is 4.
    n.SetTRS(Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0, 0, 0.5f)), Vector3f(1, 3, 1)); // non-uniform, orthogonal
    AABB world;
    TransformAABBSlow(local, n, world);
    EXPECT_TRUE(IntersectSphereTransformedAABB(local, n, kTransformNonUniformScale, Sphere(Vector3f(0, 0, 0), 0.1f)));
    EXPECT_FALSE(IntersectSphereTransformedAABB(local, n, kTransformNonUniformScale, Sphere(Vector3f(0, 0, 5), 0.5f)));
    EXPECT_TRUE(
        IntersectSphereTransformedAABB(local, n, kTransformNonUniformScale, Sphere(Vector3f(0, 0, 1.4f), 0.5f)));

    // A skewed (sheared) matrix takes the face-normal path.
    Matrix4x4f shear = Matrix4x4f::identity;
    // Adds y to x, so the x and y columns are no longer perpendicular. The z faces stay at -1 and
    // 1, which leaves gaps of 0.2 and 2 for the two spheres of radius 0.3.
    shear.Get(0, 1) = 1.0f;
    EXPECT_TRUE(
        IntersectSphereTransformedAABB(local, shear, kTransformNonUniformScale, Sphere(Vector3f(0, 0, 1.2f), 0.3f)));
    EXPECT_FALSE(
        IntersectSphereTransformedAABB(local, shear, kTransformNonUniformScale, Sphere(Vector3f(0, 0, 3), 0.3f)));
}

TEST(Geometry, FrustumCornersSplitsAndSpheres)
{
    Vector3f c[8];
    // The argument takes clip space back to the target space, so the identity yields the clip cube
    // itself. Indices 0 to 3 go around the face z = -1, and 4 to 7 repeat that order at z = 1.
    GetFrustumCornersFromMatrix(Matrix4x4f::identity, c);
    const Vector3f expected[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                                  Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], expected[i]);

    Vector3f split[8];
    SplitFrustumCorners(c, split, 0, 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(split[i], c[i]);
    // The two fractions run along the edges from near corner to far corner. Here z goes from -1 to
    // 1, so 0.25 gives -0.5 and 0.5 gives 0.
    SplitFrustumCorners(c, split, 0.25f, 0.5f);
    EXPECT_EQ(split[0], Vector3f(-1, -1, -0.5f));
    EXPECT_EQ(split[4], Vector3f(-1, -1, 0));

    // A perspective frustum: corners are the near/far rectangles.
    Matrix4x4f proj, inv;
    // At 90 degrees and aspect 1 the half size equals the depth: 1 at the near plane and 10 at the
    // far one. The view looks down -z, and the function needs the inverse of the projection.
    proj.SetPerspective(90, 1, 1, 10);
    Matrix4x4f::InvertGaussJordan(proj, inv);
    GetFrustumCornersFromMatrix(inv, c);
    ExpectNear(c[0], Vector3f(-1, -1, -1), 1e-4f);
    ExpectNear(c[6], Vector3f(10, 10, -10), 1e-3f);

    // Bounding sphere of a slice holds all eight corners.
    Vector3f centre;
    float radius;
    FrustumSliceBoundingSphere(c, centre, radius);
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(Magnitude(c[i] - centre), radius * 1.0001f) << i;

    Vector3f cc;
    float cr;
    // All four points lie at distance 1 from the origin. The second call shifts the same points by
    // (2, 2, 1), and the centre must shift with them.
    CircumsphereOfFourPoints(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), cc, cr);
    ExpectNear(cc, Vector3f(0, 0, 0));
    EXPECT_NEAR(cr, 1.0f, 1e-6f);
    CircumsphereOfFourPoints(Vector3f(3, 2, 1), Vector3f(1, 2, 1), Vector3f(2, 3, 1), Vector3f(2, 2, 2), cc, cr);
    ExpectNear(cc, Vector3f(2, 2, 1), 1e-5f);

    Matrix4x4f pm;
    pm.SetTranslate(Vector3f(1, 2, 3));
    Vector3f pyramid[5];
    // The apex is the translation (1, 2, 3). The base lies 4 further along z and reaches 2 to
    // either side, so indices 1 and 3 are opposite corners.
    CalculatePyramidCorners(pm, 4.0f, 2.0f, pyramid);
    EXPECT_EQ(pyramid[0], Vector3f(1, 2, 3));
    EXPECT_EQ(pyramid[1], Vector3f(-1, 0, 7));
    EXPECT_EQ(pyramid[3], Vector3f(3, 4, 7));
}

TEST(Geometry, PolygonClipping)
{
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    const Plane keepRight(Vector3f(1, 0, 0), 0); // x >= 0
    Vector3f out[8], hits[4];
    int n = 0, hitCount = 0;
    // The two corners at x = 1 survive, and the bottom and top edges each add a crossing at x = 0.
    // That makes four vertices, two of them also counted as hits.
    ASSERT_TRUE(ClipPolygonAgainstPlane(4, square, keepRight, n, out, hitCount, hits));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(hitCount, 2);
    for (int i = 0; i < n; ++i)
        EXPECT_GE(out[i].x, 0.0f);

    hitCount = 0;
    // The plane keeps x >= 5, so nothing is left and the count becomes 0. The call after it is
    // refused because two vertices form no polygon.
    EXPECT_FALSE(ClipPolygonAgainstPlane(4, square, Plane(Vector3f(1, 0, 0), -5), n, out, hitCount, hits));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(ClipPolygonAgainstPlane(2, square, keepRight, n, out, hitCount, hits));
    // This plane keeps x >= -5 and cuts nothing, so the four corners all remain.
    ASSERT_TRUE(ClipPolygonAgainstPlane(4, square, Plane(Vector3f(1, 0, 0), 5), n, out, hitCount, hits));
    EXPECT_EQ(n, 4);

    // Project the clipped square through an identity "projection": x clamps to [-1, 1].
    const Vector3f wide[4] = {Vector3f(-3, -0.5f, 0), Vector3f(3, -0.5f, 0), Vector3f(3, 0.5f, 0.5f),
                              Vector3f(-3, 0.5f, 0.5f)};
    const int counts[1] = {4};
    MinMaxAABB bounds;
    bounds.Init();
    // The plane keeps z >= -1, so the polygon is not cut and only the clamp changes it: x goes
    // from 3 to 1, while y = -0.5 and z = 0.5 are already in range.
    ClipAndProjectPolygonBounds(wide, counts, 1, Plane(Vector3f(0, 0, 1), 1), Matrix4x4f::identity, bounds);
    EXPECT_EQ(bounds.m_Min.x, -1.0f);
    EXPECT_EQ(bounds.m_Max.x, 1.0f);
    EXPECT_EQ(bounds.m_Min.y, -0.5f);
    EXPECT_EQ(bounds.m_Max.z, 0.5f);
}

TEST(Geometry, FrustumBoxCasterPoints)
{
    Vector3f c[8];
    GetFrustumCornersFromMatrix(Matrix4x4f::identity, c); // the cube [-1, 1]^3
    const MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    dynamic_array<Vector3f> points(kMemDefault);
    // The box and the frustum share [0, 1] on each axis. The direction points down, so points are
    // extended upwards, to the box top at y = 2.
    CalculateFrustumBoxCasterPoints(c, Vector3f(0, -1, 0), box, points);
    ASSERT_FALSE(points.empty());
    // Every point lies inside the box; the extruded ones reach the top face (against the direction).
    bool reachesTop = false;
    for (const Vector3f& p : points)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GE(p[i], -1e-5f);
            EXPECT_LE(p[i], 2 + 1e-5f);
        }
        // Extending along y leaves x as it was, so no point may pass the frustum side at x = 1
        // even though the box goes on to 2.
        EXPECT_LE(p.x, 1 + 1e-5f);
        reachesTop |= std::fabs(p.y - 2) < 1e-5f;
    }
    EXPECT_TRUE(reachesTop);

    // A frustum entirely outside the box leaves the output unchanged.
    const MinMaxAABB far(Vector3f(10, 10, 10), Vector3f(11, 11, 11));
    dynamic_array<Vector3f> none(kMemDefault);
    CalculateFrustumBoxCasterPoints(c, Vector3f(0, -1, 0), far, none);
    EXPECT_TRUE(none.empty());
}
