/*
 * Drives the edge-against-circle and edge-against-polygon colliders with hand-placed shapes and
 * compares the manifolds with distances worked out on paper. The collider first writes a manifold
 * in local coordinates, which is checked for point count, type and feature ids; World then turns
 * it into a world normal and separations. Edges taken from a chain carry ghost vertices, and those
 * decide which neighbour owns a contact and which directions may push. A separation already has
 * both radii subtracted, so touching shapes give zero or less.
 */
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Tests/Runtime/Physics2D/Solver/SolverTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using solvertest::kIdentity;
using solvertest::MakeBox;
using solvertest::MakeCircle;
using solvertest::MakeTransform;

namespace
{
// The middle segment of a straight chain: both ghost vertices, collinear corners.
b2EdgeShape MiddleOfStraightChain()
{
    // The chain may die here because the edge holds its vertices by value. Child 1 runs from (0,
    // 0) to (2, 0), with (-2, 0) and (4, 0) as its ghosts.
    b2ChainShape chain;
    const b2Vec2 points[4] = {{-2, 0}, {0, 0}, {2, 0}, {4, 0}};
    chain.CreateChain(points, 4);
    b2EdgeShape edge;
    chain.GetChildEdge(&edge, 1);
    return edge;
}

// A manifold stores no radii, so the caller must pass the same ones the shapes had during the
// collision. Check the point count first: with no points Initialize writes nothing.
b2WorldManifold World(const b2Manifold& manifold, const b2Transform& xfA, float radiusA, const b2Transform& xfB,
                      float radiusB)
{
    b2WorldManifold world;
    world.Initialize(&manifold, xfA, radiusA, xfB, radiusB);
    return world;
}
} // namespace

// The radii add up to 0.11 and the circle's centre is 0.05 above the line, so distance alone would
// let both edges report in all three rows. At x = 1.01 the centre is about 0.051 from the first
// edge's end, yet that edge must stay silent because its ghost vertex shows that a neighbour
// covers the region. Without this rule a circle rolling over the joint would get two contacts.
TEST(EdgeAndCircle, TheSharedVertexBelongsToOneEdgeUnlessExactlyOverIt)
{
    b2ChainShape chain;
    const b2Vec2 points[3] = {{0, 0}, {1, 0}, {2, 0}};
    ASSERT_TRUE(chain.CreateChain(points, 3));
    b2EdgeShape first, second;
    chain.GetChildEdge(&first, 0);
    chain.GetChildEdge(&second, 1);
    const b2CircleShape circle = MakeCircle(0.1f);

    const struct
    {
        const char* name;
        float x;
        int fromFirst;
        int fromSecond;
        b2Manifold::Type secondType;
    } cases[] = {
        {"just past the vertex", 1.01f, 0, 1, b2Manifold::e_faceA},
        {"exactly over it", 1.0f, 1, 1, b2Manifold::e_circles},
        {"just before it", 0.99f, 1, 0, b2Manifold::e_faceA},
    };
    for (const auto& c : cases)
    {
        const b2Transform xfB = MakeTransform(c.x, 0.05f, 0);
        // One manifold serves both calls, so the collider has to reset the count itself: in the
        // last row the first edge leaves 1 behind and the second must bring it to 0.
        b2Manifold manifold;
        b2CollideEdgeAndCircle(&manifold, &first, kIdentity, &circle, xfB);
        EXPECT_EQ(manifold.pointCount, c.fromFirst) << c.name;
        b2CollideEdgeAndCircle(&manifold, &second, kIdentity, &circle, xfB);
        EXPECT_EQ(manifold.pointCount, c.fromSecond) << c.name;
        // The type means something only where the second edge has a contact; the last row's value
        // is never read.
        if (c.fromSecond == 1)
        {
            EXPECT_EQ(manifold.type, c.secondType) << c.name;
        }
    }
}

TEST(EdgeAndCircle, VertexAndFaceRegions)
{
    b2EdgeShape edge;
    edge.m_vertex1 = b2Vec2(0, 0);
    edge.m_vertex2 = b2Vec2(2, 0);
    const b2CircleShape circle = MakeCircle(0.2f);
    // This is 0.01 + 0.2 = 0.21, taken before the edge's radius is enlarged further down.
    const float r = edge.m_radius + circle.m_radius;

    // Beyond vertex1 of an edge without vertex0: a circles manifold at vertex1.
    b2Manifold manifold;
    // The centre is 0.1 * sqrt 2, about 0.141, from vertex1, which is within 0.21.
    b2CollideEdgeAndCircle(&manifold, &edge, kIdentity, &circle, MakeTransform(-0.1f, 0.1f, 0));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, b2Manifold::e_circles);
    EXPECT_EQ(manifold.localPoint, b2Vec2(0, 0));
    EXPECT_EQ(manifold.points[0].id.cf.indexA, 0);
    EXPECT_EQ(manifold.points[0].id.cf.typeA, b2ContactFeature::e_vertex);
    // The mirror case at the other end: vertex2 is reported as index 1.
    b2CollideEdgeAndCircle(&manifold, &edge, kIdentity, &circle, MakeTransform(2.1f, -0.1f, 0));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.localPoint, b2Vec2(2, 0));
    EXPECT_EQ(manifold.points[0].id.cf.indexA, 1);

    // Face region: the normal turns to the circle's side.
    b2CollideEdgeAndCircle(&manifold, &edge, kIdentity, &circle, MakeTransform(1.0f, -0.15f, 0));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, b2Manifold::e_faceA);
    EXPECT_EQ(manifold.localNormal, b2Vec2(0, -1));
    EXPECT_NEAR(
        World(manifold, kIdentity, edge.m_radius, MakeTransform(1.0f, -0.15f, 0), circle.m_radius).separations[0],
        0.15f - r, 1e-6f);

    // A thick edge: contacts start at its radius plus the circle's, whatever the radius.
    edge.m_radius = 0.5f;
    // The limit is now 0.5 + 0.2 = 0.7. The negative row shows that an edge without ghosts
    // collides on both sides.
    const struct
    {
        float y;
        int points;
    } cases[] = {{0.699f, 1}, {0.701f, 0}, {-0.699f, 1}};
    for (const auto& c : cases)
    {
        b2CollideEdgeAndCircle(&manifold, &edge, kIdentity, &circle, MakeTransform(1.0f, c.y, 0));
        EXPECT_EQ(manifold.pointCount, c.points) << c.y;
    }
}

// The box reaches 0.05 across the segment in both rows, and its own nearest face measures the same
// depth, so the tie must go to the edge. The box spans x from 0.5 to 1.5, inside the segment's 0
// to 2, so clipping keeps both of its corners.
TEST(EdgeAndPolygon, TheSideOfAChainDecidesThePush)
{
    const b2EdgeShape edge = MiddleOfStraightChain();
    ASSERT_TRUE(edge.m_hasVertex0 && edge.m_hasVertex3);
    // normal1 of a left-to-right segment is (0, -1).
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    const struct
    {
        const char* name;
        float y;
        b2Vec2 normal;
    } cases[] = {
        {"behind (normal1 points away): pushed along -normal1", 0.45f, {0, 1}},
        {"in front: pushed along normal1", -0.45f, {0, -1}},
    };
    for (const auto& c : cases)
    {
        const b2Transform xfB = MakeTransform(1.0f, c.y, 0);
        b2Manifold manifold;
        b2CollideEdgeAndPolygon(&manifold, &edge, kIdentity, &box, xfB);
        ASSERT_EQ(manifold.pointCount, 2) << c.name;
        EXPECT_EQ(manifold.type, b2Manifold::e_faceA) << "equal separations keep the edge axis: " << c.name;
        const b2WorldManifold world = World(manifold, kIdentity, edge.m_radius, xfB, box.m_radius);
        EXPECT_NEAR(world.normal.x, c.normal.x, 1e-6f) << c.name;
        EXPECT_NEAR(world.normal.y, c.normal.y, 1e-6f) << c.name;
        // 0.05 of overlap plus the two skins of 0.01 each.
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(world.separations[i], -0.05f - 0.02f, 1e-5f) << c.name;
    }
}

// Across the edge's own normal the box overlaps by 1, while its top face is only 0.05 deep, so the
// box's face becomes the reference.
TEST(EdgeAndPolygon, APolygonFaceWinsOnlyByAClearMargin)
{
    // A vertical edge whose end pokes 0.05 into a wide box's top face.
    b2EdgeShape edge;
    edge.m_vertex1 = b2Vec2(0, 0);
    edge.m_vertex2 = b2Vec2(0, 1);
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2Transform xfB = MakeTransform(0.0f, -0.95f, 0);
    b2Manifold manifold;
    b2CollideEdgeAndPolygon(&manifold, &edge, kIdentity, &box, xfB);
    // The edge's other end is 0.95 above the top face and is dropped, leaving one point.
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, b2Manifold::e_faceB);
    EXPECT_EQ(manifold.localNormal, box.m_normals[2]) << "the box's top face, in its own coordinates";
    EXPECT_EQ(manifold.points[0].localPoint, b2Vec2(0, 0)) << "the edge's end, in the edge's coordinates";
    // The clip id (the edge's vertex against the box's face 2) with its two sides exchanged.
    EXPECT_EQ(manifold.points[0].id.cf.typeA, b2ContactFeature::e_face);
    EXPECT_EQ(manifold.points[0].id.cf.indexA, 2);
    EXPECT_EQ(manifold.points[0].id.cf.typeB, b2ContactFeature::e_vertex);
    const b2WorldManifold world = World(manifold, kIdentity, edge.m_radius, xfB, box.m_radius);
    EXPECT_NEAR(world.normal.y, -1.0f, 1e-6f) << "from the edge to the box";
    EXPECT_NEAR(world.separations[0], -0.05f - 0.02f, 1e-5f);

    // The top face now lies at -0.03, and a gap of 0.03 exceeds the skins' 0.02.
    b2CollideEdgeAndPolygon(&manifold, &edge, kIdentity, &box, MakeTransform(0.0f, -1.03f, 0));
    EXPECT_EQ(manifold.pointCount, 0) << "beyond both skins";
}

TEST(EdgeAndPolygon, CollinearChainSegmentsOnlyAdmitFacesNearTheirNormal)
{
    // A short middle segment of a straight chain under a long tilted box whose bottom face dips
    // 0.02 below the segment's middle. The face is far shallower than the box's lowest corner, so
    // it wins while its normal is within 1 - 0.0349 of the segment's (tilts up to about 15
    // degrees); beyond that only the segment's own face may separate.
    b2ChainShape chain;
    const b2Vec2 points[4] = {{-0.2f, 0}, {0, 0}, {0.2f, 0}, {0.4f, 0}};
    ASSERT_TRUE(chain.CreateChain(points, 4));
    b2EdgeShape edge;
    chain.GetChildEdge(&edge, 1);
    const b2PolygonShape box = MakeBox(2.0f, 0.5f);
    // cos 10 is about 0.985 and passes the 0.9651 limit; cos 20 is about 0.940 and fails it.
    const struct
    {
        float degrees;
        b2Manifold::Type type;
    } cases[] = {{10.0f, b2Manifold::e_faceB}, {20.0f, b2Manifold::e_faceA}};
    for (const auto& c : cases)
    {
        const float angle = c.degrees * b2_degreesToRadians;
        const b2Vec2 bottomNormal(std::sin(angle), -std::cos(angle));
        // The face's middle is the centre plus 0.5 along bottomNormal. Stepping back only 0.48
        // from (0.1, 0) leaves that middle 0.02 past the segment, whatever the tilt.
        const b2Vec2 center = b2Vec2(0.1f, 0.0f) - (0.5f - 0.02f) * bottomNormal;
        const b2Transform xfB = MakeTransform(center.x, center.y, angle);
        b2Manifold manifold;
        b2CollideEdgeAndPolygon(&manifold, &edge, kIdentity, &box, xfB);
        ASSERT_GE(manifold.pointCount, 1) << c.degrees;
        EXPECT_EQ(manifold.type, c.type) << c.degrees;
        const b2WorldManifold world = World(manifold, kIdentity, edge.m_radius, xfB, box.m_radius);
        EXPECT_GT(world.normal.y, 0.9f) << "up, away from the chain's back: " << c.degrees;
    }
}
