/*
 * Checks the distance, overlap and time-of-impact queries between pairs of convex shapes.
 * DistanceOf wraps shapes in proxies, places them by transforms and runs the distance query, with
 * a simplex cache carrying the result of one call into the next. Sweep describes the motion that
 * the time-of-impact query follows. The two meet in the last test, which places the shapes at the
 * reported time and measures the gap that is left there.
 */
#include "Runtime/Physics2D/Solver/Collision/Distance.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/TimeOfImpact.h"
#include "Tests/Runtime/Physics2D/Solver/SolverTestSupport.h"

#include <gtest/gtest.h>

using solvertest::kIdentity;
using solvertest::MakeBox;
using solvertest::MakeCircle;
using solvertest::MakeTransform;

namespace
{
// The cache is read for the starting simplex and rewritten with the final one, so passing the same
// cache again makes the next call a warm start. Child 0 suits the shapes used here, which have a
// single child.
b2DistanceOutput DistanceOf(const b2Shape& a, const b2Transform& xfA, const b2Shape& b, const b2Transform& xfB,
                            bool useRadii, b2SimplexCache* cache)
{
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    b2DistanceOutput output;
    b2Distance(&output, cache, &input);
    return output;
}

// The body goes from c0 and a0 at time 0 to c and a at time 1. Equal ends describe a body at rest.
b2Sweep Sweep(b2Vec2 from, b2Vec2 to, float a0 = 0.0f, float a = 0.0f)
{
    b2Sweep sweep;
    sweep.c0 = from;
    sweep.c = to;
    sweep.a0 = a0;
    sweep.a = a;
    return sweep;
}

// A circle whose type number lies outside the registry, as a corrupted shape would carry.
b2CircleShape ShapeOfUnknownType()
{
    b2CircleShape shape = MakeCircle(0.5f);
    shape.m_type = static_cast<b2Shape::Type>(7);
    return shape;
}
} // namespace

TEST(Distance, SeparatedAndOverlappingPolygons)
{
    // The half-size is 0.5, so centres 3 apart leave 3 - 0.5 - 0.5 = 2. Counting the radii takes
    // 0.01 off for each box, which gives 1.98.
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    const struct
    {
        b2Transform xfB;
        bool useRadii;
        float distance;
    } cases[] = {
        {MakeTransform(3.0f, 0.0f, 0.0f), false, 2.0f},
        {MakeTransform(3.0f, 0.0f, 0.0f), true, 1.98f}, // less both contact offsets
        {MakeTransform(0.0f, -2.5f, 0.0f), false, 1.5f},
        {MakeTransform(0.6f, 0.3f, 0.4f), false, 0.0f}, // overlaps end with a triangle around the origin
        {MakeTransform(0.2f, -0.1f, 1.1f), true, 0.0f},
        {MakeTransform(-0.7f, 0.45f, 0.0f), false, 0.0f},
    };
    for (const auto& c : cases)
    {
        // A new cache for each case keeps an earlier simplex from influencing the iteration count.
        b2SimplexCache cache;
        const b2DistanceOutput out = DistanceOf(box, kIdentity, box, c.xfB, c.useRadii, &cache);
        EXPECT_NEAR(out.distance, c.distance, 1e-5f) << c.xfB.p.x << " radii " << c.useRadii;
        EXPECT_LE(out.iterations, 20);
        if (c.distance > 0.0f)
        {
            EXPECT_NEAR(b2Distance(out.pointA, out.pointB), c.distance, 1e-5f);
            // Separated shapes end on a vertex or an edge of the simplex. Three points mean that
            // the triangle encloses the origin, in which case both witness points coincide.
            EXPECT_LE(cache.count, 2);
        }
        else
        {
            EXPECT_EQ(cache.count, 3) << c.xfB.p.x;
            EXPECT_EQ(out.pointA, out.pointB);
        }
    }
    EXPECT_TRUE(b2TestOverlap(&box, 0, &box, 0, kIdentity, MakeTransform(0.5f, 0.2f, 0.3f)));
}

TEST(Distance, WarmStartFromTheCacheGivesTheSameAnswer)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    const b2CircleShape circle = MakeCircle(0.25f);
    b2SimplexCache cache;
    const b2DistanceOutput cold = DistanceOf(box, kIdentity, circle, MakeTransform(2, 0.3f, 0), true, &cache);
    // Uses the cache left by the cold call. The circle has moved by just 0.01, so the old simplex
    // is still a good start and must not cost more iterations.
    const b2DistanceOutput warm = DistanceOf(box, kIdentity, circle, MakeTransform(2.01f, 0.3f, 0), true, &cache);
    // Centre gap 1.5 less the circle's 0.25 and the box's contact offset.
    EXPECT_NEAR(cold.distance, 1.24f, 1e-5f);
    EXPECT_NEAR(warm.distance, 1.25f, 1e-5f);
    EXPECT_LE(warm.iterations, cold.iterations);
}

TEST(Distance, CacheWhoseMetricChangedMoreThanTwiceIsDiscarded)
{
    // Two cached vertices of B, 1 apart: the new metric is 1.
    const b2Vec2 pointsA[1] = {b2Vec2(0, 0)};
    const b2Vec2 pointsB[2] = {b2Vec2(1, 0), b2Vec2(1, 1)};
    b2DistanceProxy proxyA, proxyB;
    // The proxies point into these local arrays without copying them, so the arrays must outlive
    // every use of the proxies.
    proxyA.m_vertices = pointsA;
    proxyA.m_count = 1;
    proxyB.m_vertices = pointsB;
    proxyB.m_count = 2;

    // The cached simplex is dropped when the new metric is below half the old one or above twice
    // the old one. With a new metric of 1, 0.49 is dropped as 0.98 < 1 and 2.01 as 1 < 1.005,
    // while 0.5 and 2 sit on the limits and are kept.
    const struct
    {
        float cachedMetric;
        int count;
    } cases[] = {{0.49f, 1}, {0.5f, 2}, {1.0f, 2}, {2.0f, 2}, {2.01f, 1}};
    for (const auto& c : cases)
    {
        b2SimplexCache cache;
        cache.count = 2;
        cache.metric = c.cachedMetric;
        cache.indexA[0] = 0;
        cache.indexA[1] = 0;
        // The indices are stored in reverse, so the first vertex tells a kept cache (index 1) from
        // a restart (index 0).
        cache.indexB[0] = 1;
        cache.indexB[1] = 0;
        b2Simplex simplex;
        simplex.ReadCache(&cache, &proxyA, kIdentity, &proxyB, kIdentity);
        EXPECT_EQ(simplex.m_count, c.count) << c.cachedMetric;
        if (c.count == 1)
        {
            // Started over from vertex 0 of each proxy.
            EXPECT_EQ(simplex.m_v1.indexB, 0);
            // A lone vertex carries the whole barycentric weight.
            EXPECT_EQ(simplex.m_v1.a, 1.0f);
        }
        else
        {
            EXPECT_EQ(simplex.m_v1.indexB, 1);
        }
    }
}

TEST(Distance, TouchingCirclesOverlapAndASmallGapDoesNot)
{
    const b2CircleShape circle = MakeCircle(0.5f);
    // Two radii of 0.5 touch at a centre distance of 1, which counts as overlap. A gap of 2e-6
    // already counts as apart, so the tolerance has to stay below it.
    const struct
    {
        float centreDistance;
        bool overlap;
    } cases[] = {{0.9f, true}, {1.0f, true}, {1.0f + 2e-6f, false}, {1.5f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(b2TestOverlap(&circle, 0, &circle, 0, kIdentity, MakeTransform(c.centreDistance, 0, 0)), c.overlap)
            << c.centreDistance;
}

TEST(Distance, ProxyOfAnUnknownTypeStaysEmptyAndAnswersApart)
{
    const b2CircleShape bad = ShapeOfUnknownType();
    const b2CircleShape circle = MakeCircle(0.5f);
    b2DistanceProxy proxy;
    proxy.Set(&bad, 0);
    EXPECT_EQ(proxy.m_count, 0);
    EXPECT_EQ(proxy.m_vertices, nullptr);
    // Index 0 is returned even though there are no vertices, so a caller must check m_count before
    // using it.
    EXPECT_EQ(proxy.GetSupport(b2Vec2(1, 0)), 0);

    // Placed on top of each other, they still do not overlap.
    EXPECT_FALSE(b2TestOverlap(&bad, 0, &circle, 0, kIdentity, kIdentity));
    EXPECT_FALSE(b2TestOverlap(&circle, 0, &bad, 0, kIdentity, kIdentity));
    b2SimplexCache cache;
    // The count of 2 imitates a cache left by an earlier call. Its indices must not be used on an
    // empty proxy, and the query resets the count to 0.
    cache.count = 2;
    const b2DistanceOutput out = DistanceOf(circle, kIdentity, bad, kIdentity, true, &cache);
    EXPECT_EQ(out.distance, b2_maxFloat);
    EXPECT_EQ(cache.count, 0);

    b2TOIInput input;
    input.proxyA.Set(&circle, 0);
    input.proxyB.Set(&bad, 0);
    input.sweepA = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));
    input.sweepB = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));
    input.tMax = 1.0f;
    b2TOIOutput toi;
    b2TimeOfImpact(&toi, &input);
    // With an empty proxy there is nothing to hit, so the whole interval up to tMax is reported
    // free.
    EXPECT_EQ(toi.state, b2TOIOutput::e_separated);
    EXPECT_EQ(toi.t, 1.0f);
}

TEST(TimeOfImpact, OverlappedAndSeparatedSweeps)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    // The first case overlaps at the start, so it answers time 0 although B moves away. The others
    // pass 5 units above A; the limit of 0.75 shows that a separated result returns tMax and not a
    // fixed 1.
    const struct
    {
        b2Vec2 fromB, toB;
        float tMax;
        b2TOIOutput::State state;
        float t;
    } cases[] = {
        {b2Vec2(0.5f, 0), b2Vec2(3, 0), 1.0f, b2TOIOutput::e_overlapped, 0.0f},
        {b2Vec2(0, 5), b2Vec2(10, 5), 1.0f, b2TOIOutput::e_separated, 1.0f},
        {b2Vec2(0, 5), b2Vec2(10, 5), 0.75f, b2TOIOutput::e_separated, 0.75f},
    };
    for (const auto& c : cases)
    {
        b2TOIInput input;
        input.proxyA.Set(&box, 0);
        input.proxyB.Set(&box, 0);
        input.sweepA = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));
        input.sweepB = Sweep(c.fromB, c.toB);
        input.tMax = c.tMax;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        EXPECT_EQ(output.state, c.state) << c.fromB.x << "," << c.fromB.y;
        EXPECT_EQ(output.t, c.t);
    }
}

TEST(TimeOfImpact, ThinFastBoxStopsAtTheTargetSeparationFromAStaticEdge)
{
    b2EdgeShape edge;
    edge.m_vertex1 = b2Vec2(-10, 0);
    edge.m_vertex2 = b2Vec2(10, 0);
    const b2PolygonShape box = MakeBox(0.05f, 0.05f);
    const struct
    {
        b2Vec2 from, to;
        float a0, a;
    } cases[] = {
        {b2Vec2(0, 5), b2Vec2(0, -5), 0.0f, 0.0f},
        {b2Vec2(-1, 20), b2Vec2(1.5f, -30), 0.0f, 0.0f},
        {b2Vec2(0.3f, 4), b2Vec2(0.2f, -4), 0.0f, 3.0f}, // spinning as it falls
    };
    const float target = 0.005f; // radii 0.02 less three slops
    for (const auto& c : cases)
    {
        b2TOIInput input;
        input.proxyA.Set(&edge, 0);
        input.proxyB.Set(&box, 0);
        input.sweepA = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));
        input.sweepB = Sweep(c.from, c.to, c.a0, c.a);
        input.tMax = 1.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        ASSERT_EQ(output.state, b2TOIOutput::e_touching) << c.from.y;
        ASSERT_GT(output.t, 0.0f);
        ASSERT_LT(output.t, 1.0f);

        b2Transform xfA, xfB;
        // Both sweeps are evaluated at the same reported time, so the gap measured is the one at
        // the moment of impact.
        input.sweepA.GetTransform(&xfA, output.t);
        input.sweepB.GetTransform(&xfB, output.t);
        b2SimplexCache cache;
        // The radii are left out because the target separation is measured between the bare
        // vertices and edges. The tolerance of 0.00125 is a quarter of the 0.005 slop.
        const b2DistanceOutput gap = DistanceOf(edge, xfA, box, xfB, false, &cache);
        EXPECT_NEAR(gap.distance, target, 0.00125f) << c.from.y;
    }
}
