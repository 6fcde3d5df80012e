/*
 * Checks the shapes one at a time, without colliders: building, mass, bounds, point tests, ray
 * casts and cloning. Much of it turns on the contact offset b2_polygonRadius, which is 0.01 by
 * default. A polygon or edge whose radius is no larger counts as thin and answers with its bare
 * core, while a larger radius makes it rounded, with only the part beyond the offset counting as
 * solid. Circles and capsules use their full radius. Most tests are tables of cases that run
 * through the common b2Shape interface.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Physics2D/Solver/SolverTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using solvertest::kIdentity;
using solvertest::LiveLabelBlocks;
using solvertest::MakeBox;
using solvertest::MakeTransform;
using solvertest::Polygon;

namespace
{
// A hit lies at p1 + fraction * (p2 - p1), so the default maxFraction of 1 covers the whole
// segment.
b2RayCastInput Ray(b2Vec2 p1, b2Vec2 p2, float maxFraction = 1.0f)
{
    b2RayCastInput input;
    input.p1 = p1;
    input.p2 = p2;
    input.maxFraction = maxFraction;
    return input;
}

b2CapsuleShape MakeCapsule(b2Vec2 p1, b2Vec2 p2, float radius)
{
    b2CapsuleShape capsule;
    capsule.m_p1 = p1;
    capsule.m_p2 = p2;
    capsule.m_radius = radius;
    return capsule;
}

// The default argument is evaluated at each call, so it follows the current contact offset.
b2EdgeShape MakeEdge(b2Vec2 v1, b2Vec2 v2, float radius = b2_polygonRadius)
{
    b2EdgeShape edge;
    edge.m_vertex1 = v1;
    edge.m_vertex2 = v2;
    edge.m_radius = radius;
    return edge;
}
} // namespace

TEST(PolygonBuilder, RefusesWhatIsNotAConvexCounterClockwisePolygon)
{
    const std::vector<b2Vec2> nine = {{1, 0},          {0.77f, 0.64f},  {0.17f, 0.98f},
                                      {-0.5f, 0.87f},  {-0.94f, 0.34f}, {-0.94f, -0.34f},
                                      {-0.5f, -0.87f}, {0.17f, -0.98f}, {0.77f, -0.64f}};
    // Two rows need more than a look at each corner. The five-pointed star turns left at every
    // vertex, so only its total turn of 720 degrees gives it away. With a NaN, ordered comparisons
    // come out false, so a check that merely looks for too small a value would let it through.
    const struct
    {
        const char* name;
        std::vector<b2Vec2> points;
    } refused[] = {
        {"two points", {{0, 0}, {1, 0}}},
        {"nine points", nine},
        {"clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {"not convex", {{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}}},
        {"collinear run", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},
        {"twice around", {{1, 0}, {-0.81f, 0.59f}, {0.31f, -0.95f}, {0.31f, 0.95f}, {-0.81f, -0.59f}}},
        {"points closer than the slop", {{0, 0}, {1, 0}, {1.004f, 0.0f}, {1, 1}}},
        {"not finite", {{0, 0}, {1, 0}, {1, std::nanf("")}}},
    };
    for (const auto& c : refused)
    {
        b2PolygonShape polygon;
        EXPECT_FALSE(polygon.SetConvex(c.points.data(), static_cast<int32_t>(c.points.size()))) << c.name;
        // A fresh polygon has no vertices, so a count of 0 shows that the refusal came before
        // anything was stored.
        EXPECT_EQ(polygon.m_count, 0) << c.name << ": left unchanged";
    }
    b2PolygonShape octagon;
    // The first eight of the nine points still form a convex polygon, so only the count separates
    // this from the refused row.
    EXPECT_TRUE(octagon.SetConvex(nine.data(), 8)) << "eight points are the most";
    EXPECT_EQ(octagon.m_count, 8);
}

TEST(PolygonBuilder, GivesOutwardUnitNormalsAndTheCentroid)
{
    Polygon triangle({{0, 0}, {3, 0}, {0, 3}}, 0.02f);
    ASSERT_TRUE(triangle.built);
    const b2PolygonShape& p = triangle.shape;
    EXPECT_EQ(p.m_count, 3);
    EXPECT_EQ(p.m_radius, 0.02f) << "the radius is the caller's";
    // Normal i belongs to the edge from vertex i to the next one: along the bottom, then the
    // slanted side, then down the left. Each points to the right of its edge, which is outward for
    // counter-clockwise order.
    EXPECT_NEAR(p.m_normals[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.m_normals[0].y, -1.0f, 1e-6f);
    EXPECT_NEAR(p.m_normals[1].x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(p.m_normals[1].y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(p.m_normals[2].x, -1.0f, 1e-6f);
    // The average of the three corners, (0 + 3 + 0) / 3 = 1 on both axes.
    EXPECT_NEAR(p.m_centroid.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.m_centroid.y, 1.0f, 1e-6f);

    b2PolygonShape segment;
    segment.SetAsSegment(b2Vec2(1, 1), b2Vec2(1, 3));
    EXPECT_EQ(segment.m_count, 2);
    EXPECT_EQ(segment.m_centroid, b2Vec2(1, 2));
    // The segment runs upward, so its right-hand side is +x; the second normal belongs to the way
    // back.
    EXPECT_EQ(segment.m_normals[0], b2Vec2(1, 0));
    EXPECT_EQ(segment.m_normals[1], b2Vec2(-1, 0));
}

TEST(ShapeMass, MatchesTheClosedForms)
{
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2MassData mass;
    circle.ComputeMass(&mass, 1.0f);
    EXPECT_FLOAT_EQ(mass.area, 0.7853982f);
    EXPECT_FLOAT_EQ(mass.mass, 0.7853982f);
    // Half the mass times the squared radius: 0.785 * 0.25 / 2.
    EXPECT_FLOAT_EQ(mass.I, 0.09817477f);
    circle.m_p = b2Vec2(2, 0);
    circle.ComputeMass(&mass, 2.0f);
    EXPECT_FLOAT_EQ(mass.I, 2.0f * 0.7853982f * (0.125f + 4.0f)) << "moved off the origin";

    // A 2 x 1 box around (1, 0): I about its centre is m (w^2 + h^2) / 12, moved by m d^2.
    const b2PolygonShape box = MakeBox(1.0f, 0.5f, 1.0f, 0.0f);
    box.ComputeMass(&mass, 3.0f);
    EXPECT_NEAR(mass.area, 2.0f, 1e-6f);
    EXPECT_NEAR(mass.mass, 6.0f, 1e-5f);
    EXPECT_NEAR(mass.center.x, 1.0f, 1e-6f);
    EXPECT_NEAR(mass.center.y, 0.0f, 1e-6f);
    // Mass 6 gives 6 * 5 / 12 = 2.5 about the centre, plus 6 * 1 for the shift, so 8.5.
    EXPECT_NEAR(mass.I, 6.0f * 5.0f / 12.0f + 6.0f, 1e-4f);

    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(0, 0), b2Vec2(2, 0), 0.5f);
    capsule.ComputeMass(&mass, 1.0f);
    EXPECT_FLOAT_EQ(mass.area, 2.0f + b2_pi * 0.25f);
    EXPECT_EQ(mass.center, b2Vec2(1, 0));
    const float rectMass = 2.0f, circleMass = b2_pi * 0.25f;
    // The caps together count as one disc with its mass 1 away from the middle, hence 1 + 0.125.
    // The final mass.mass moves the sum from the middle at (1, 0) to the origin, a squared
    // distance of 1.
    EXPECT_FLOAT_EQ(mass.I, rectMass * (4.0f + 1.0f) / 12.0f + circleMass * (1.0f + 0.125f) + mass.mass);

    const b2EdgeShape edge = MakeEdge(b2Vec2(0, 0), b2Vec2(2, 2));
    edge.ComputeMass(&mass, 5.0f);
    // An edge has no area, so the density of 5 has no effect, yet the centre is still set to the
    // midpoint.
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.center, b2Vec2(1, 1));
}

TEST(ShapeBounds, GrowByTheRadiusBeyondTheContactOffset)
{
    const b2Transform xf = MakeTransform(1, 2, 0);
    b2PolygonShape box = MakeBox(1.0f, 0.5f);
    b2AABB aabb;
    // With the last argument false the polygon's skin is left out and the box is bounded by its
    // corners alone.
    box.ComputeAABB(&aabb, xf, 0, false);
    EXPECT_EQ(aabb.lowerBound, b2Vec2(0, 1.5f));
    EXPECT_EQ(aabb.upperBound, b2Vec2(2, 2.5f));
    // A radius up to the offset is added whole, while a larger one adds only its excess: 0.26 -
    // 0.01 = 0.25. The margin therefore drops to almost nothing just above the offset.
    const struct
    {
        float radius;
        float margin;
    } cases[] = {{0.01f, 0.01f}, {0.26f, 0.25f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        box.m_radius = c.radius;
        box.ComputeAABB(&aabb, xf, 0, true);
        EXPECT_NEAR(aabb.lowerBound.x, -c.margin, 1e-6f) << c.radius;
        EXPECT_NEAR(aabb.upperBound.y, 2.5f + c.margin, 1e-6f) << c.radius;
        b2EdgeShape edge = MakeEdge(b2Vec2(0, 0), b2Vec2(1, 0), c.radius);
        EXPECT_NEAR(edge.GetAABBRadius(), c.margin, 1e-6f) << c.radius;
    }

    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p = b2Vec2(1, 0);
    // The quarter turn carries the centre from (1, 0) to (0, 1). The radius is included although
    // the flag is false, and the same holds for the capsule below.
    circle.ComputeAABB(&aabb, MakeTransform(0, 0, b2_pi / 2), 0, false);
    EXPECT_NEAR(aabb.lowerBound.x, -0.5f, 1e-6f);
    EXPECT_NEAR(aabb.lowerBound.y, 0.5f, 1e-6f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(0, 0), b2Vec2(2, 1), 0.3f);
    capsule.ComputeAABB(&aabb, kIdentity, 0, false);
    EXPECT_NEAR(aabb.lowerBound.x, -0.3f, 1e-6f);
    EXPECT_NEAR(aabb.upperBound.y, 1.3f, 1e-6f);
}

TEST(ShapePointTests, ThinAndRoundedShapes)
{
    b2PolygonShape box = MakeBox(1.0f, 1.0f);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(0, 0), b2Vec2(2, 0), 0.5f);
    const b2CapsuleShape dot = MakeCapsule(b2Vec2(1, 1), b2Vec2(1, 1), 0.5f);
    const b2EdgeShape edge = MakeEdge(b2Vec2(0, 0), b2Vec2(2, 0), 0.5f);
    // The table keeps addresses, not copies, so the box must stay thin until the loop has run. For
    // the zero-length capsule, (1.3, 1.3) is about 0.42 from the centre and (1.4, 1.4) about 0.57,
    // either side of 0.5. The thick edge reaches 0.49, its radius less the offset.
    const struct
    {
        const char* name;
        const b2Shape* shape;
        b2Vec2 point;
        bool inside;
    } cases[] = {
        {"box edge (strict test)", &box, b2Vec2(1.0f, 0.3f), true},
        {"thin box ignores its skin", &box, b2Vec2(1.005f, 0.0f), false},
        {"circle rim", &circle, b2Vec2(0.0f, 1.0f), true},
        {"beyond the rim", &circle, b2Vec2(0.0f, 1.001f), false},
        {"capsule cap", &capsule, b2Vec2(2.4f, 0.0f), true},
        {"capsule side", &capsule, b2Vec2(1.0f, -0.49f), true},
        {"past the cap", &capsule, b2Vec2(2.51f, 0.0f), false},
        {"zero-length capsule is a circle", &dot, b2Vec2(1.3f, 1.3f), true},
        {"outside it", &dot, b2Vec2(1.4f, 1.4f), false},
        {"thick edge answers as a capsule", &edge, b2Vec2(-0.3f, 0.3f), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shape->TestPoint(kIdentity, c.point), c.inside) << c.name;

    // Rounded: the skin beyond the contact offset counts, corners round off.
    box.m_radius = 0.51f;
    // A radius of 0.51 leaves 0.5 beyond the offset, so the flat side now ends at 1.5.
    EXPECT_TRUE(box.TestPoint(kIdentity, b2Vec2(1.49f, 0.0f)));
    EXPECT_FALSE(box.TestPoint(kIdentity, b2Vec2(1.51f, 0.0f)));
    EXPECT_FALSE(box.TestPoint(kIdentity, b2Vec2(1.4f, 1.4f))) << "0.4 * sqrt 2 beyond the corner";
    // In the box's own frame the point is (0.3, 1.3), which is 0.3 above the top side.
    EXPECT_TRUE(box.TestPoint(MakeTransform(5, 0, 0), b2Vec2(5.3f, 1.3f)));
}

TEST(ShapeRayCasts, CirclesPolygonsAndCapsules)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    // Each fraction is the distance to the surface divided by the ray's length. The capsule's side
    // is met after 2 - 0.5 = 1.5 of 4, so 0.375, and its cap at x = 1.5 after 2.5 of 4, so 0.625.
    // Rays that start inside a circle or capsule report no hit, even though they cross the rim on
    // the way out.
    const struct
    {
        const char* name;
        const b2Shape* shape;
        b2RayCastInput input;
        bool hit;
        float fraction;
        b2Vec2 normal;
    } cases[] = {
        {"circle head-on", &circle, Ray({-3, 0}, {1, 0}), true, 0.5f, {-1, 0}},
        {"circle beyond maxFraction", &circle, Ray({-3, 0}, {1, 0}, 0.4f), false, 0, {}},
        {"circle from inside", &circle, Ray({0, 0}, {3, 0}), false, 0, {}},
        {"circle missed", &circle, Ray({-3, 1.5f}, {3, 1.5f}), false, 0, {}},
        {"box face", &box, Ray({0, -3}, {0, 1}), true, 0.5f, {0, -1}},
        {"box beyond maxFraction", &box, Ray({0, -3}, {0, 1}, 0.45f), false, 0, {}},
        {"box parallel outside a face", &box, Ray({-3, 1.5f}, {3, 1.5f}), false, 0, {}},
        {"capsule side", &capsule, Ray({0, 2}, {0, -2}), true, 0.375f, {0, 1}},
        {"capsule side from below", &capsule, Ray({0.5f, -2}, {0.5f, 2}), true, 0.375f, {0, -1}},
        {"along the axis hits the nearer cap", &capsule, Ray({4, 0}, {0, 0}), true, 0.625f, {1, 0}},
        {"from inside the capsule", &capsule, Ray({0.2f, 0.1f}, {0.2f, 4}), false, 0, {}},
        {"capsule beyond maxFraction", &capsule, Ray({0, 2}, {0, -2}, 0.3f), false, 0, {}},
    };
    for (const auto& c : cases)
    {
        b2RayCastOutput output;
        ASSERT_EQ(c.shape->RayCast(&output, c.input, kIdentity, 0), c.hit) << c.name;
        // On a miss the output holds nothing meaningful, so it must not be read.
        if (!c.hit)
            continue;
        EXPECT_NEAR(output.fraction, c.fraction, 1e-5f) << c.name;
        EXPECT_NEAR(output.normal.x, c.normal.x, 1e-5f) << c.name;
        EXPECT_NEAR(output.normal.y, c.normal.y, 1e-5f) << c.name;
    }

    // Rounded polygon: the nearest edge capsule answers; inside one capsule that capsule is silent.
    box.m_radius = 0.51f;
    b2RayCastOutput output;
    ASSERT_TRUE(box.RayCast(&output, Ray({0, -3}, {0, 1}), kIdentity, 0));
    // The rounded underside is at -1 - 0.5 = -1.5, and the ray starts at -3.
    EXPECT_NEAR(output.fraction, 1.5f / 4.0f, 1e-5f);
    EXPECT_NEAR(output.normal.y, -1.0f, 1e-5f);
    // The ray also leads away from the other three sides, so no other capsule can answer for the
    // silent one.
    EXPECT_FALSE(box.RayCast(&output, Ray({0, -1.2f}, {0, -5}), kIdentity, 0)) << "starts in the bottom capsule";

    // A capsule with one centre: the cap answers.
    const b2CapsuleShape dot = MakeCapsule(b2Vec2(0, 0), b2Vec2(0, 0), 0.5f);
    ASSERT_TRUE(dot.RayCast(&output, Ray({0, 2}, {0, -2}), kIdentity, 0));
    EXPECT_NEAR(output.fraction, 0.375f, 1e-5f);

    // Moved and turned shapes report world normals.
    ASSERT_TRUE(capsule.RayCast(&output, Ray({10, 3}, {10, -3}), MakeTransform(10, 0, b2_pi / 2), 0));
    // The quarter turn stands the capsule upright with its top at y = 1.5. The normal checked next
    // lies along the shape's own x axis, so returning it unrotated would fail.
    EXPECT_NEAR(output.fraction, (3.0f - 1.5f) / 6.0f, 1e-5f);
    EXPECT_NEAR(output.normal.y, 1.0f, 1e-5f);
}

TEST(ShapeRayCasts, ThinEdges)
{
    const b2EdgeShape edge = MakeEdge(b2Vec2(0, 0), b2Vec2(2, 0));
    // Both ends of the edge count as part of it, but a ray must truly cross the line: starting or
    // stopping on it is a miss. Unlike the other shapes, a thin edge also reports hits beyond
    // maxFraction, so a caller has to compare the fraction itself.
    const struct
    {
        const char* name;
        b2RayCastInput input;
        bool hit;
        float fraction;
        float normalY;
    } cases[] = {
        {"from above", Ray({1, 1}, {1, -1}), true, 0.5f, 1.0f},
        {"from below, normal faces the start", Ray({1, -1}, {1, 3}), true, 0.25f, -1.0f},
        {"maxFraction is not consulted", Ray({1, 1}, {1, -1}, 0.1f), true, 0.5f, 1.0f},
        {"through the end point", Ray({2, 1}, {2, -1}), true, 0.5f, 1.0f},
        {"starting on the edge", Ray({1, 0}, {1, -1}), false, 0, 0},
        {"ending on the edge", Ray({1, 1}, {1, 0}), false, 0, 0},
        {"past the end", Ray({2.1f, 1}, {2.1f, -1}), false, 0, 0},
        {"short of the edge", Ray({1, 2}, {1, 1}), false, 0, 0},
    };
    for (const auto& c : cases)
    {
        b2RayCastOutput output;
        ASSERT_EQ(edge.RayCast(&output, c.input, kIdentity, 0), c.hit) << c.name;
        if (!c.hit)
            continue;
        EXPECT_NEAR(output.fraction, c.fraction, 1e-6f) << c.name;
        EXPECT_NEAR(output.normal.y, c.normalY, 1e-6f) << c.name;
    }

    // A thick edge is a capsule of the radius beyond the contact offset.
    const b2EdgeShape thick = MakeEdge(b2Vec2(0, 0), b2Vec2(2, 0), 0.51f);
    b2RayCastOutput output;
    ASSERT_TRUE(thick.RayCast(&output, Ray({1, 2}, {1, -2}), kIdentity, 0));
    // The surface is 0.5 above the line, so the ray travels 1.5 of its 4.
    EXPECT_NEAR(output.fraction, 1.5f / 4.0f, 1e-5f);
}

TEST(ChainShape, ChildEdgesCarryTheirNeighboursAsGhosts)
{
    // The inner block makes sure the chain, its clone and the allocator are all gone before the
    // blocks are counted again.
    const int before = LiveLabelBlocks();
    {
        b2ChainShape chain;
        const b2Vec2 points[4] = {{0, 0}, {1, 0}, {2, 0.5f}, {3, 0.5f}};
        ASSERT_TRUE(chain.CreateChain(points, 4));
        EXPECT_EQ(chain.GetChildCount(), 3);
        // Supplies the ghost behind the last point. No previous vertex is set, so child 0 has no
        // vertex0 while child 2 does get a vertex3.
        chain.SetNextVertex(b2Vec2(4, 0));
        chain.m_radius = 0.2f;

        b2EdgeShape edge;
        chain.GetChildEdge(&edge, 0);
        EXPECT_EQ(edge.m_radius, 0.2f);
        EXPECT_EQ(edge.m_vertex1, points[0]);
        EXPECT_FALSE(edge.m_hasVertex0);
        EXPECT_TRUE(edge.m_hasVertex3);
        EXPECT_EQ(edge.m_vertex3, points[2]);
        chain.GetChildEdge(&edge, 2);
        EXPECT_EQ(edge.m_vertex0, points[1]);
        EXPECT_TRUE(edge.m_hasVertex3);
        EXPECT_EQ(edge.m_vertex3, b2Vec2(4, 0));

        b2BlockAllocator allocator;
        b2Shape* clone = chain.Clone(&allocator);
        const auto* copy = static_cast<const b2ChainShape*>(clone);
        // The clone must own a separate array, because each chain frees its own when it is
        // destroyed.
        EXPECT_NE(copy->m_vertices, chain.m_vertices);
        EXPECT_EQ(copy->m_vertices[3], points[3]);
        EXPECT_TRUE(copy->m_hasNextVertex);
        // The object lives in memory from the block allocator, so it cannot be deleted. The
        // destructor runs first to free the vertex array, then the block goes back with the exact
        // size it was allocated with.
        clone->~b2Shape();
        allocator.Free(clone, sizeof(b2ChainShape));

        // The two points are 0.001 apart, too close for a chain, and the chain still holds its
        // four earlier points when the call is refused.
        const b2Vec2 tooClose[2] = {{0, 0}, {0.001f, 0}};
        EXPECT_FALSE(chain.CreateChain(tooClose, 2));
        EXPECT_EQ(chain.m_count, 4) << "a refused chain is left as it was";
    }
    EXPECT_EQ(LiveLabelBlocks(), before) << "the vertex arrays are freed with their chains";
}

TEST(ShapeClone, CopiesTheWholeShapeIntoTheBlockAllocator)
{
    b2BlockAllocator allocator;
    b2PolygonShape box = MakeBox(1, 2, 3, 4);
    box.m_radius = 0.3f;
    b2Shape* clone = box.Clone(&allocator);
    // The type has to be confirmed before the downcast, which is unchecked.
    ASSERT_EQ(clone->GetType(), b2Shape::e_polygon);
    const auto* copy = static_cast<const b2PolygonShape*>(clone);
    EXPECT_EQ(copy->m_radius, 0.3f);
    EXPECT_EQ(copy->m_count, 4);
    EXPECT_EQ(copy->m_vertices[2], box.m_vertices[2]);
    EXPECT_EQ(copy->m_centroid, box.m_centroid);
    // Destroy first, then release: Free only takes back memory and runs no destructor.
    clone->~b2Shape();
    allocator.Free(clone, sizeof(b2PolygonShape));

    b2CircleShape circle;
    EXPECT_EQ(circle.m_radius, 0.0f) << "circles have no contact-offset default";
    EXPECT_EQ(b2EdgeShape().m_radius, b2_polygonRadius);
    EXPECT_EQ(b2CapsuleShape().GetType(), b2Shape::e_capsule);
}

// The 2D settings rewrite the contact offset between steps: shapes read it at every use.
TEST(ShapeBounds, TheContactOffsetIsReadAtEveryUse)
{
    // A radius of 0.26 lies between the two offsets used here, 0.01 and 0.3, so the same box
    // changes from rounded to thin and back without being touched.
    b2PolygonShape box = MakeBox(1.0f, 1.0f);
    box.m_radius = 0.26f;
    b2AABB aabb;
    box.ComputeAABB(&aabb, kIdentity, 0, true);
    EXPECT_NEAR(aabb.upperBound.x, 1.25f, 1e-6f) << "rounded at the default offset";
    {
        // The offset is a global shared by all tests, so the guard puts the old value back at the
        // end of the block, even if the block is left early.
        ScopedGlobal<float> offset([](float value) { b2_polygonRadius = value; }, 0.3f, b2_polygonRadius);
        box.ComputeAABB(&aabb, kIdentity, 0, true);
        // Since 0.26 is now below the offset, the whole radius is added instead of the excess of
        // 0.25.
        EXPECT_NEAR(aabb.upperBound.x, 1.26f, 1e-6f) << "thin under the larger offset";
        EXPECT_FALSE(box.TestPoint(kIdentity, b2Vec2(1.1f, 0.0f))) << "a thin polygon ignores its skin";
        EXPECT_EQ(b2EdgeShape().m_radius, 0.3f) << "new shapes start at the current offset";
    }
    // Rounded again, the box reaches 1.25, so the point at 1.1 that was outside a moment ago is
    // inside.
    EXPECT_TRUE(box.TestPoint(kIdentity, b2Vec2(1.1f, 0.0f)));
    EXPECT_EQ(b2_polygonRadius, 0.01f);
}
