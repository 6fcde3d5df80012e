/*
 * Checks the polygon, rounded polygon and circle colliders, along with the two clipping helpers,
 * on layouts whose result can be computed by hand. Most tests start from a manifold with a stale
 * point count, run one collider, check the local result and its ids, then convert it with
 * b2WorldManifold to check normal and separation. Local points, normals and ids depend on which
 * shape is the reference, while the world normal points from A to B either way. Contacts begin
 * where the gap equals the sum of the radii.
 */
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Tests/Runtime/Physics2D/Solver/SolverTestSupport.h"

#include <gtest/gtest.h>

using solvertest::kIdentity;
using solvertest::MakeBox;
using solvertest::MakeCircle;
using solvertest::MakeTransform;

namespace
{
// A capsule as the contacts see it: a segment polygon of the capsule's radius.
b2PolygonShape CapsulePolygon(b2Vec2 p1, b2Vec2 p2, float radius)
{
    // The segment is a polygon of two vertices with opposite normals, and the radius around it
    // forms the sides and round caps.
    b2PolygonShape polygon;
    polygon.SetAsSegment(p1, p2);
    polygon.m_radius = radius;
    return polygon;
}

// Despite the name, the count starts at 7, a value no test expects. A collider that returned early
// without resetting it would fail the checks for 0 points.
b2Manifold EmptyManifold()
{
    b2Manifold manifold;
    manifold.pointCount = 7;
    return manifold;
}
} // namespace

TEST(RoundedPolygons, CapsulesEndToEndMeetAtTheirCorners)
{
    const struct
    {
        float startB;
        bool touching;
    } cases[] = {{1.5f, true}, {1.59f, true}, {1.7f, false}};
    for (const auto& c : cases)
    {
        const b2PolygonShape a = CapsulePolygon(b2Vec2(0, 0), b2Vec2(1, 0), 0.3f);
        const b2PolygonShape b = CapsulePolygon(b2Vec2(c.startB, 0), b2Vec2(c.startB + 1, 0), 0.3f);
        b2Manifold manifold = EmptyManifold();
        b2CollideRoundedPolygons(&manifold, &a, kIdentity, &b, kIdentity);
        if (!c.touching)
        {
            EXPECT_EQ(manifold.pointCount, 0) << c.startB;
            continue;
        }
        ASSERT_EQ(manifold.pointCount, 1) << c.startB;
        // The nearest features are two corners, so the contact is stored as a pair of points
        // instead of a face and a clipped edge.
        EXPECT_EQ(manifold.type, b2Manifold::e_circles);
        EXPECT_EQ(manifold.localPoint, b2Vec2(1, 0)) << "A's corner";
        EXPECT_EQ(manifold.points[0].localPoint, b2Vec2(c.startB, 0)) << "B's corner";
        EXPECT_EQ(manifold.points[0].id.key, 0u);
        b2WorldManifold world;
        world.Initialize(&manifold, kIdentity, 0.3f, kIdentity, 0.3f);
        EXPECT_EQ(world.normal, b2Vec2(1, 0));
        // For startB = 1.5 this is 0.5 - 0.6 = -0.1.
        EXPECT_NEAR(world.separations[0], c.startB - 1.0f - 0.6f, 1e-6f);
    }

    // Swapped, B's corner stays in points[0] and A's in localPoint.
    const b2PolygonShape a = CapsulePolygon(b2Vec2(1.5f, 0), b2Vec2(2.5f, 0), 0.3f);
    const b2PolygonShape b = CapsulePolygon(b2Vec2(0, 0), b2Vec2(1, 0), 0.3f);
    b2Manifold manifold = EmptyManifold();
    b2CollideRoundedPolygons(&manifold, &a, kIdentity, &b, kIdentity);
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.localPoint, b2Vec2(1.5f, 0));
    EXPECT_EQ(manifold.points[0].localPoint, b2Vec2(1, 0));
}

// B lies above the middle of A, so neither of its ends is clipped away and both become contact
// points.
TEST(RoundedPolygons, ParallelCapsulesGiveTwoFacePoints)
{
    const b2PolygonShape a = CapsulePolygon(b2Vec2(0, 0), b2Vec2(1, 0), 0.3f);
    const b2PolygonShape b = CapsulePolygon(b2Vec2(0.2f, 0.5f), b2Vec2(0.8f, 0.5f), 0.3f);
    b2Manifold manifold = EmptyManifold();
    b2CollideRoundedPolygons(&manifold, &a, kIdentity, &b, kIdentity);
    ASSERT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.type, b2Manifold::e_faceA);
    b2WorldManifold world;
    world.Initialize(&manifold, kIdentity, 0.3f, kIdentity, 0.3f);
    EXPECT_NEAR(world.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(world.separations[i], 0.5f - 0.6f, 1e-6f);
        // A's surface is at 0.3 and B's underside at 0.5 - 0.3 = 0.2, which gives 0.25.
        EXPECT_NEAR(world.points[i].y, 0.25f, 1e-6f) << "mid-way between the surfaces";
    }
    // Comparing the sum keeps the check independent of the order of the two points.
    EXPECT_NEAR(world.points[0].x + world.points[1].x, 1.0f, 1e-6f) << "B's two ends, 0.2 and 0.8";
}

// Both boxes offer a face with the same separation of -0.01, and A must win the tie. Were the
// choice left to rounding, the reference and the ids could flip from step to step.
TEST(Polygons, EqualBoxesFaceToFaceUseAsFace)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Manifold manifold = EmptyManifold();
    b2CollidePolygons(&manifold, &box, kIdentity, &box, MakeTransform(0, 0.99f, 0));
    ASSERT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.type, b2Manifold::e_faceA);
    b2WorldManifold world;
    world.Initialize(&manifold, kIdentity, box.m_radius, MakeTransform(0, 0.99f, 0), box.m_radius);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(world.separations[i], -0.01f - 0.02f, 1e-5f) << "overlap and both skins";
    // Point ids: A's face, B's vertices.
    EXPECT_EQ(manifold.points[0].id.cf.typeA, b2ContactFeature::e_face);
    // Contact points are matched between steps by this key, so two points of one manifold need
    // different keys.
    EXPECT_NE(manifold.points[0].id.key, manifold.points[1].id.key);

    // The gap is 0.025 against 0.02 of skin.
    b2CollidePolygons(&manifold, &box, kIdentity, &box, MakeTransform(0, 1.025f, 0));
    EXPECT_EQ(manifold.pointCount, 0) << "farther apart than the two skins";
}

// The diamond's lowest corner is at 1.45 - 0.5 = 0.95, which is 0.05 below the box's top. Its own
// slanted faces are at best about 0.67 deep, so B's face is the clear choice.
TEST(Polygons, ADeeperFaceOnBMakesBTheReference)
{
    // A diamond's corner pressed into a big box's top: B's face separates more.
    const b2Vec2 diamond[4] = {{0.5f, 0}, {0, 0.5f}, {-0.5f, 0}, {0, -0.5f}};
    b2PolygonShape a;
    ASSERT_TRUE(a.SetConvex(diamond, 4));
    const b2PolygonShape b = MakeBox(1.0f, 1.0f);
    const b2Transform xfA = MakeTransform(0.1f, 1.45f, 0);
    b2Manifold manifold = EmptyManifold();
    b2CollidePolygons(&manifold, &a, xfA, &b, kIdentity);
    // The other end of the incident edge is 0.45 above the top face, too far to be a contact.
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, b2Manifold::e_faceB);
    EXPECT_EQ(manifold.points[0].id.cf.typeB, b2ContactFeature::e_face) << "ids named from A's side";
    EXPECT_EQ(manifold.points[0].id.cf.indexA, 3) << "A's bottom vertex";
    b2WorldManifold world;
    world.Initialize(&manifold, xfA, a.m_radius, kIdentity, b.m_radius);
    EXPECT_NEAR(world.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(world.normal.y, -1.0f, 1e-6f) << "from A to B";
    EXPECT_NEAR(world.separations[0], -0.05f - 0.02f, 1e-5f);
}

// The choice between the two faces is arbitrary but has to stay fixed, because it determines the
// vertices and therefore the contact ids.
TEST(Polygons, TheIncidentEdgeIsTheLaterOfTwoEquallyAntiParallelFaces)
{
    const b2Vec2 diamond[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    b2PolygonShape poly2;
    ASSERT_TRUE(poly2.SetConvex(diamond, 4));
    // Reference face with normal (0, 1): faces 2 and 3 of the diamond face it equally.
    const b2PolygonShape poly1 = MakeBox(1.0f, 1.0f);
    b2ClipVertex c[2];
    b2FindIncidentEdge(c, &poly1, kIdentity, 2, &poly2, kIdentity);
    // Confirms that index 2 really names the upward face, on which the expected ids depend.
    ASSERT_EQ(poly1.m_normals[2], b2Vec2(0, 1));
    EXPECT_EQ(c[0].id.cf.indexB, 3);
    // Edge 3 is the last one, so its second vertex wraps round to 0.
    EXPECT_EQ(c[1].id.cf.indexB, 0);
    EXPECT_EQ(c[0].id.cf.indexA, 2);
    EXPECT_EQ(c[0].v, b2Vec2(0, -1));
}

// B's centre sits 0.1 to the right of its origin, so x = 0.65 puts the centres exactly 0.75 apart.
// That equals the radii's sum and still counts as touching; 0.651 does not.
TEST(Circles, TouchAtTheSumOfTheRadii)
{
    const b2CircleShape a = MakeCircle(0.5f);
    const b2CircleShape b = MakeCircle(0.25f, b2Vec2(0.1f, 0));
    const struct
    {
        float x;
        int points;
    } cases[] = {{0.65f, 1}, {0.651f, 0}, {0.2f, 1}};
    for (const auto& c : cases)
    {
        b2Manifold manifold = EmptyManifold();
        b2CollideCircles(&manifold, &a, kIdentity, &b, MakeTransform(c.x, 0, 0));
        EXPECT_EQ(manifold.pointCount, c.points) << c.x;
    }

    // Coinciding centres keep the normal (1, 0).
    b2Manifold manifold = EmptyManifold();
    const b2CircleShape centred = MakeCircle(0.25f);
    // The two bodies are turned differently to show that the fallback normal is a world direction
    // and does not follow either rotation.
    b2CollideCircles(&manifold, &a, MakeTransform(2, 3, 0.4f), &centred, MakeTransform(2, 3, -1));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, b2Manifold::e_circles);
    b2WorldManifold world;
    world.Initialize(&manifold, MakeTransform(2, 3, 0.4f), 0.5f, MakeTransform(2, 3, -1), 0.25f);
    EXPECT_EQ(world.normal, b2Vec2(1, 0));
    EXPECT_FLOAT_EQ(world.separations[0], -0.75f);

    b2WorldManifold untouched;
    untouched.normal = b2Vec2(7, 7);
    manifold.pointCount = 0;
    untouched.Initialize(&manifold, kIdentity, 0.5f, kIdentity, 0.25f);
    EXPECT_EQ(untouched.normal, b2Vec2(7, 7)) << "no points leave the output alone";
}

// The radii add up to 0.01 + 0.5 = 0.51, and each expected separation is the distance from the box
// minus that. The corner row is offset by (0.3, 0.4), which has length 0.5 and direction (0.6,
// 0.8).
TEST(PolygonAndCircle, FaceCornerAndInsideRegions)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CircleShape circle = MakeCircle(0.5f);
    // The row beyond the corner is only 0.47 past the top face, so a face test alone would accept
    // it. Its distance to the corner is about 0.586, which is what rules it out.
    const struct
    {
        const char* name;
        b2Vec2 center;
        int points;
        b2Vec2 worldNormal;
        float separation;
    } cases[] = {
        {"centre on the top edge", {0.3f, 1.0f}, 1, {0, 1}, -0.51f},
        {"centre inside", {0.0f, 0.8f}, 1, {0, 1}, -0.71f},
        {"above a face", {0.2f, 1.4f}, 1, {0, 1}, -0.11f},
        {"beyond a corner", {1.3f, 1.4f}, 1, {0.6f, 0.8f}, 0.5f - 0.51f},
        {"beyond the corner, too far", {1.35f, 1.47f}, 0, {}, 0},
        {"beyond a face, too far", {0.0f, 1.52f}, 0, {}, 0},
    };
    for (const auto& c : cases)
    {
        b2Manifold manifold = EmptyManifold();
        // The circle's centre is at its own origin, so the angle of 0.3 must not affect the
        // result.
        const b2Transform xfB = MakeTransform(c.center.x, c.center.y, 0.3f);
        b2CollidePolygonAndCircle(&manifold, &box, kIdentity, &circle, xfB);
        ASSERT_EQ(manifold.pointCount, c.points) << c.name;
        if (c.points == 0)
            continue;
        // Corner contacts also use this type, with the normal aimed from the corner at the centre.
        EXPECT_EQ(manifold.type, b2Manifold::e_faceA) << c.name;
        b2WorldManifold world;
        world.Initialize(&manifold, kIdentity, box.m_radius, xfB, circle.m_radius);
        EXPECT_NEAR(world.normal.x, c.worldNormal.x, 1e-5f) << c.name;
        EXPECT_NEAR(world.normal.y, c.worldNormal.y, 1e-5f) << c.name;
        EXPECT_NEAR(world.separations[0], c.separation, 1e-5f) << c.name;
    }
}

// A point is kept while its distance along the normal, minus the offset, is at most zero. With
// offset 0.5 the two points measure -1.5 and 0.5, so the crossing lies at 1.5 / 2 = 0.75 of the
// way, at x = -1 + 0.75 * 2 = 0.5.
TEST(ClipSegmentToLine, KeepsTheBackAndAddsTheCrossing)
{
    b2ClipVertex in[2];
    in[0].v = b2Vec2(-1, 0);
    // The key overlays the four id bytes, so it must be cleared before indexB is written.
    in[0].id.key = 0;
    in[0].id.cf.indexB = 4;
    in[1].v = b2Vec2(1, 0);
    in[1].id.key = 0;
    b2ClipVertex out[2];
    EXPECT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 2.0f, 1), 2) << "both behind";
    EXPECT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), -2.0f, 1), 0) << "both in front";
    ASSERT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 0.5f, 3), 2);
    EXPECT_EQ(out[0].v, in[0].v);
    EXPECT_EQ(out[1].v, b2Vec2(0.5f, 0));
    EXPECT_EQ(out[1].id.cf.indexA, 3);
    EXPECT_EQ(out[1].id.cf.indexB, 4) << "from the first input point";
    EXPECT_EQ(out[1].id.cf.typeA, b2ContactFeature::e_vertex);
    EXPECT_EQ(out[1].id.cf.typeB, b2ContactFeature::e_face);
}
