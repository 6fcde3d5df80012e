/*
 * Tests box queries and ray casts against a world that is not stepped, so they see bodies as soon
 * as they are created. The collectors record what the world reports, and their return values
 * decide whether the search goes on. Most tests use a row of three boxes on the x axis, which
 * makes the expected counts and hit points easy to work out.
 */
#include "Tests/Runtime/Physics2D/Solver/Dynamics/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace solvertest;

namespace
{
// The answer goOn is sent back after the fixture is stored, so a collector that stops the query
// still holds the fixture it stopped at.
struct FixtureCollector : b2QueryCallback
{
    bool ReportFixture(b2Fixture* fixture) override
    {
        fixtures.push_back(fixture);
        return goOn;
    }
    bool goOn = true;
    std::vector<b2Fixture*> fixtures;
};

struct ProxyCollector : b2QueryProxyCallback
{
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        proxies.push_back(proxy);
        return true;
    }
    std::vector<b2FixtureProxy*> proxies;
};

// Answers by a policy: the fraction (closest hit), a fixed value, or -1 for one skipped fixture.
struct RayCollector : b2RayCastCallback
{
    enum Policy
    {
        kClosest,
        kFixed,
        kSkipOne
    };
    // The return value steers the cast: 0 ends it, a fraction shortens the ray to that point, 1
    // leaves it at full length and -1 ignores the fixture. The hit is stored first, so skipped
    // fixtures are recorded as well.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        hits.push_back({fixture, point, normal, fraction});
        if (policy == kClosest)
            return fraction;
        if (policy == kSkipOne && fixture == skipped)
            return -1.0f;
        return value;
    }
    struct Hit
    {
        b2Fixture* fixture;
        b2Vec2 point, normal;
        float fraction;
    };
    Policy policy = kFixed;
    float value = 1.0f;
    const b2Fixture* skipped = nullptr;
    std::vector<Hit> hits;
};

// Expects the lower corner first, with lx <= ux and ly <= uy.
b2AABB QueryBox(float lx, float ly, float ux, float uy)
{
    b2AABB box;
    box.lowerBound.Set(lx, ly);
    box.upperBound.Set(ux, uy);
    return box;
}

// Three static unit boxes at x = 3, 6 and 9 on the x axis.
struct QueryRow
{
    QueryRow() : world(b2Vec2(0, -10))
    {
        for (int i = 0; i < 3; ++i)
            bodies[i] = AddBody(world, box, At(3.0f * (i + 1), 0, b2_staticBody));
    }
    // Relies on the bodies having one fixture, so the head of the list is the box itself.
    b2Fixture* Fixture(int i) { return bodies[i]->GetFixtureList(); }

    b2World world;
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* bodies[3];
};
} // namespace

TEST(WorldQuery, EmptyWorldReportsNothing)
{
    b2World world(b2Vec2(0, -10));
    FixtureCollector fixtures;
    world.QueryAABB(&fixtures, QueryBox(-100, -100, 100, 100));
    ProxyCollector proxies;
    world.QueryAABBProxies(&proxies, QueryBox(-100, -100, 100, 100));
    RayCollector rays;
    world.RayCast(&rays, b2Vec2(-100, 0), b2Vec2(100, 0));
    EXPECT_TRUE(fixtures.fixtures.empty());
    EXPECT_TRUE(proxies.proxies.empty());
    EXPECT_TRUE(rays.hits.empty());
}

// Queries test the enlarged boxes of the broad phase, not the shapes, so a fixture can be reported
// slightly outside its outline.
TEST(WorldQuery, BoxQueriesReportFatBoxesTouchingAlongAnEdgeAndStopOnFalse)
{
    QueryRow row;
    const b2FixtureProxy* proxy = row.Fixture(0)->GetProxy(0);
    // The edge is read back from the broad phase instead of being computed as 3.5 plus a margin,
    // so the test does not depend on the margin's size.
    const float edge = row.world.GetContactManager().m_broadPhase.GetFatAABB(proxy->proxyId).upperBound.x;
    FixtureCollector touching;
    row.world.QueryAABB(&touching, QueryBox(edge, -1, edge + 0.5f, 1));
    ASSERT_EQ(touching.fixtures.size(), 1u);
    EXPECT_EQ(touching.fixtures[0], row.Fixture(0));

    // Moving the query 0.001 past the edge loses the fixture, so a shared edge counts as overlap
    // but a gap does not.
    FixtureCollector beyond;
    row.world.QueryAABB(&beyond, QueryBox(edge + 0.001f, -1, edge + 0.5f, 1));
    EXPECT_TRUE(beyond.fixtures.empty());

    ProxyCollector proxies;
    row.world.QueryAABBProxies(&proxies, QueryBox(0, -1, 20, 1));
    ASSERT_EQ(proxies.proxies.size(), 3u);
    for (const b2FixtureProxy* p : proxies.proxies)
        EXPECT_EQ(p->childIndex, 0);

    FixtureCollector first;
    first.goOn = false;
    row.world.QueryAABB(&first, QueryBox(0, -1, 20, 1));
    EXPECT_EQ(first.fixtures.size(), 1u);
}

TEST(WorldQuery, RayCastAnswersSteerTheCast)
{
    QueryRow row;
    const b2Vec2 from(0, 0), to(12, 0);

    RayCollector closest;
    closest.policy = RayCollector::kClosest;
    row.world.RayCast(&closest, from, to);
    ASSERT_FALSE(closest.hits.empty());
    // The tree may report boxes in any order, so the first hit need not be the nearest. As each
    // answer shortens the ray, a later hit can only be closer, which makes the last one the
    // nearest.
    float nearest = 1.0f;
    for (const RayCollector::Hit& hit : closest.hits)
        nearest = std::min(nearest, hit.fraction);
    // The first box's left face is at 3 - 0.5 = 2.5 on a ray of length 12.
    EXPECT_FLOAT_EQ(nearest, 2.5f / 12.0f);
    const RayCollector::Hit& last = closest.hits.back();
    EXPECT_EQ(last.fixture, row.Fixture(0));
    EXPECT_NEAR(last.point.x, 2.5f, 1e-5f);
    EXPECT_FLOAT_EQ(last.normal.x, -1.0f);

    // Skipping the nearest clips nothing: the other two are still reported.
    RayCollector skip;
    skip.policy = RayCollector::kSkipOne;
    skip.skipped = row.Fixture(0);
    row.world.RayCast(&skip, from, to);
    EXPECT_EQ(skip.hits.size(), 3u);

    // The default policy returns value, so 0 ends the cast at the first hit and the default of 1
    // below lets all three through.
    RayCollector stop;
    stop.value = 0.0f;
    row.world.RayCast(&stop, from, to);
    EXPECT_EQ(stop.hits.size(), 1u);

    RayCollector all;
    row.world.RayCast(&all, from, to);
    EXPECT_EQ(all.hits.size(), 3u);

    // Zero length: traversed, and a polygon refuses a ray that starts inside it.
    RayCollector point;
    row.world.RayCast(&point, b2Vec2(3, 0), b2Vec2(3, 0));
    EXPECT_TRUE(point.hits.empty());
}

TEST(WorldQuery, CallbacksMayQueryAgainFromInside)
{
    QueryRow row;
    // Runs a full query from inside each callback. The world pointer must be set before the outer
    // query starts.
    struct Nested : b2QueryCallback
    {
        bool ReportFixture(b2Fixture*) override
        {
            FixtureCollector inner;
            world->QueryAABB(&inner, QueryBox(0, -1, 20, 1));
            innerCounts.push_back(inner.fixtures.size());
            return true;
        }
        b2World* world;
        std::vector<size_t> innerCounts;
    } nested;
    nested.world = &row.world;
    row.world.QueryAABB(&nested, QueryBox(0, -1, 20, 1));
    // Three outer reports, each with an inner query that found 3 fixtures.
    EXPECT_EQ(nested.innerCounts, std::vector<size_t>(3, 3u));
}
