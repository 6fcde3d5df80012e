// 2D queries through the engine entry points: line and ray casts with their filters and orders,
// the start-in-collider pass, ray intersections across z, point overlaps and the manager's slots.
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/Runtime/Physics2D/TestCollider2D.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace query2d_tests
{
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class Query2DTest : public Physics2DTest
{
  protected:
    // Size acts as a half extent: a box at x 5 with the default 0.5 covers 4.5 to 5.5. The
    // expected distances in the tests below are worked out from that.
    TestCollider2D* Add(const char* name, const Vector3f& at, TestCollider2D::Kind kind = TestCollider2D::kBox,
                        float size = 0.5f, bool trigger = false, GameObject* parent = nullptr)
    {
        GameObject* go = MakeObject(name, parent, at);
        auto* c = static_cast<TestCollider2D*>(AddComponent(*go, TypeOf<TestCollider2D>()));
        c->kind = kind;
        c->size = size;
        c->m_IsTrigger = trigger;
        // The object is already active when the component is added, so the shape has to be rebuilt
        // from the fields set after that.
        c->Recreate(nullptr);
        return c;
    }
    // Everything, no filtering.
    static ContactFilter2D All() { return ContactFilter2D(); }
    // Returns as many entries as the cast reported. The buffer has 16 slots, so a test that
    // expects more hits than that needs a larger one.
    std::vector<RaycastHit2D> Line(b2Vec2 from, b2Vec2 to, const ContactFilter2D& filter = All(),
                                   const Collider2D* ignored = nullptr)
    {
        std::vector<RaycastHit2D> hits(16);
        hits.resize(Linecast2D(from, to, filter, ignored, false, hits.data(), 16));
        return hits;
    }
    // The default distance and mask put no limit on the ray. The hits are copied out of the
    // temporary array, so the result can outlive this call.
    std::vector<RaycastHit2D> Intersections(const Ray& ray, float distance = kInf, int32_t mask = -1)
    {
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        GetRayIntersectionAll2D(ray, mask, nullptr, hits, distance);
        return std::vector<RaycastHit2D>(hits.begin(), hits.end());
    }
};

TEST_F(Query2DTest, InfiniteRaysReportDistancesAsFractionsAndFiniteOnesTheirShare)
{
    Add("box", Vector3f(5, 0, 0));
    RaycastHit2D hit;
    // The near face is at 5 - 0.5 = 4.5. The direction has length 2, yet the distance is still 4.5
    // and not 2.25, so the length of the direction does not scale the result. An infinite ray has
    // no length to take a share of, so the fraction carries the distance.
    ASSERT_EQ(Raycast2D(b2Vec2(0, 0), b2Vec2(2, 0), All(), nullptr, false, &hit, 1, kInf), 1);
    EXPECT_NEAR(hit.fraction, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-4f);
    EXPECT_EQ(hit.centroid.x, hit.point.x);
    EXPECT_EQ(hit.normal.x, -1.0f);

    // With a finite length the fraction is the share of it: 4.5 / 10 = 0.45. A length of 4 ends
    // before the face and finds nothing.
    ASSERT_EQ(Raycast2D(b2Vec2(0, 0), b2Vec2(1, 0), All(), nullptr, false, &hit, 1, 10.0f), 1);
    EXPECT_NEAR(hit.fraction, 0.45f, 1e-5f);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_EQ(Raycast2D(b2Vec2(0, 0), b2Vec2(1, 0), All(), nullptr, false, &hit, 1, 4.0f), 0);
}

TEST_F(Query2DTest, StartingInsideReportsTheColliderFirstOnlyWhenAsked)
{
    TestCollider2D* inside = Add("inside", Vector3f(0, 0, 0));
    TestCollider2D* beyond = Add("beyond", Vector3f(4, 0, 0));
    // The segment starts at the centre of the first box. With the setting off that box is passed
    // over altogether, even though the segment leaves through its far side.
    settings->m_QueriesStartInColliders = false;
    std::vector<RaycastHit2D> hits = Line(b2Vec2(0, 0), b2Vec2(8, 0));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, beyond);

    settings->m_QueriesStartInColliders = true;
    // The same segment now gives the enclosing collider first, at fraction 0, ahead of the box the
    // cast runs into.
    hits = Line(b2Vec2(0, 0), b2Vec2(8, 0));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, inside);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].normal.x, -1.0f); // back along the segment
    EXPECT_EQ(hits[0].normal.y, 0.0f);
    EXPECT_EQ(hits[1].collider, beyond);

    // A degenerate segment runs the start pass alone, with a zero normal.
    hits = Line(b2Vec2(0, 0), b2Vec2(0, 0));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].normal.x, 0.0f);

    // The ray intersection always runs it.
    settings->m_QueriesStartInColliders = false;
    RaycastHit2D hit;
    // The ray meets the plane z 0 at the centre of the box and hits it although the setting is
    // off.
    EXPECT_TRUE(manager->GetRayIntersection(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), -1, hit, kInf));
    EXPECT_EQ(hit.collider, inside);
}

TEST_F(Query2DTest, EachColliderOnceWithItsNearestHitAndNonAllocWritesOnlyItsLength)
{
    // Two fixtures of one collider: boxes over x 3.5..5.5 and 4.5..6.5.
    TestCollider2D* pair = Add("pair", Vector3f(5, 0, 0), TestCollider2D::kBoxPair, 1.0f);
    // The fixtures are entered at x 3.5 and 4.5. The nearer one stands for the collider, so the
    // fraction is 3.5 / 10 = 0.35 and there is no second entry.
    std::vector<RaycastHit2D> hits = Line(b2Vec2(0, 0), b2Vec2(10, 0));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, pair);
    EXPECT_NEAR(hits[0].fraction, 0.35f, 1e-5f);

    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    EXPECT_EQ(OverlapPoint2D(b2Vec2(5, 0), All(), nullptr, colliders), 1); // inside both fixtures

    // The circles sit at x 12, 14, 16 and 18, so the first one is entered at 11.5. With the pair
    // that makes five colliders on the ray for a capacity of two.
    for (int i = 0; i < 4; ++i)
        Add("circle", Vector3f(12.0f + 2.0f * i, 0, 0), TestCollider2D::kCircle);
    RaycastHit2D slots[3];
    // A marker in the slot past the capacity; it has to keep its value through the cast.
    slots[2].fraction = 42.0f;
    EXPECT_EQ(Raycast2D(b2Vec2(0, 0), b2Vec2(1, 0), All(), nullptr, false, slots, 2, kInf), 2);
    EXPECT_EQ(slots[0].collider, pair);
    EXPECT_NEAR(slots[1].fraction, 11.5f, 1e-3f);
    EXPECT_EQ(slots[2].fraction, 42.0f) << "written past the capacity";
    EXPECT_EQ(Raycast2D(b2Vec2(0, 0), b2Vec2(1, 0), All(), nullptr, false, slots, 0, kInf), 0);
}

TEST_F(Query2DTest, FiltersDecideOnTriggersIgnoredLayersDepthAndNormalAngles)
{
    Add("trigger", Vector3f(2, 10, 0), TestCollider2D::kBox, 0.5f, true);
    // A trigger is hit when both the filter and the settings allow it; either one alone can
    // refuse. The trigger lies at y 10, clear of the casts along y 0 further down.
    const struct
    {
        bool filterTriggers, settingsTriggers;
        size_t hits;
    } triggerCases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const auto& c : triggerCases)
    {
        ContactFilter2D filter;
        filter.useTriggers = c.filterTriggers;
        settings->m_QueriesHitTriggers = c.settingsTriggers;
        EXPECT_EQ(Line(b2Vec2(0, 10), b2Vec2(3, 10), filter).size(), c.hits)
            << c.filterTriggers << " " << c.settingsTriggers;
    }

    // The boxes differ in x and in z: a cast to x 3 reaches the near one alone, and a cast to x 8
    // passes both.
    TestCollider2D* near = Add("near", Vector3f(2, 0, 3));
    TestCollider2D* far = Add("far", Vector3f(5, 0, 0));
    std::vector<RaycastHit2D> hits = Line(b2Vec2(0, 0), b2Vec2(8, 0), All(), near);
    ASSERT_EQ(hits.size(), 1u) << "the ignored collider neither counts nor stops the cast";
    EXPECT_EQ(hits[0].collider, far);

    near->GetGameObject().SetLayer(3);
    ContactFilter2D layers;
    layers.useLayerMask = true;
    // Every layer but 3, which leaves out the near box. The mask 0 after it admits no layer, so
    // the far box goes as well.
    layers.layerMask = ~(1 << 3);
    EXPECT_EQ(Line(b2Vec2(0, 0), b2Vec2(3, 0), layers).size(), 0u);
    layers.layerMask = 0;
    EXPECT_EQ(Line(b2Vec2(0, 0), b2Vec2(8, 0), layers).size(), 0u);

    // The near box is at depth 3. Limits given as 5 and 1 act as 1 to 5, which holds 3, and the
    // outside flag turns that answer round. The two rows with a NaN limit find nothing, with the
    // flag or without it.
    const struct
    {
        float minDepth, maxDepth;
        bool outside;
        size_t hits;
    } depthCases[] = {{5, 1, false, 1},        {5, 1, true, 0},      {4, 10, false, 0},
                      {-kInf, kInf, false, 1}, {kNaN, 10, false, 0}, {0, kNaN, true, 0}};
    for (const auto& c : depthCases)
    {
        ContactFilter2D depth;
        depth.useDepth = true;
        depth.minDepth = c.minDepth;
        depth.maxDepth = c.maxDepth;
        depth.useOutsideDepth = c.outside;
        EXPECT_EQ(Line(b2Vec2(0, 0), b2Vec2(3, 0), depth).size(), c.hits) << c.minDepth << " " << c.maxDepth;
    }

    // A ray up into the bottom face meets the normal (0, -1): 270 degrees.
    const struct
    {
        float lo, hi;
        bool outside;
        size_t hits;
    } angleCases[] = {
        {269, 271, false, 1}, {0, 180, false, 0}, {269, 271, true, 0}, {400, -20, false, 1}, {kNaN, kNaN, false, 1}};
    // The limits 400 and -20 are in reverse order and still accept 270. Unlike the NaN rows for
    // depth, NaN at both ends of the angle range lets the hit through.
    for (const auto& c : angleCases)
    {
        ContactFilter2D angle;
        angle.useNormalAngle = true;
        angle.minNormalAngle = c.lo;
        angle.maxNormalAngle = c.hi;
        angle.useOutsideNormalAngle = c.outside;
        EXPECT_EQ(Line(b2Vec2(5, -3), b2Vec2(5, 0), angle).size(), c.hits) << c.lo << " " << c.hi;
    }
}

TEST_F(Query2DTest, RayIntersectionsCrossTheZPlanesNearestFirst)
{
    TestCollider2D* at[3];
    // The boxes lie in the planes z 1, 2 and 3, one behind the other along z.
    for (int i = 0; i < 3; ++i)
        at[i] = Add("layer", Vector3f(0, 0, 1.0f + i));
    // Coming down from z 10, the ray meets z 3 after 7 units, then z 2 and z 1, so the order is
    // the reverse of creation. The length is infinite, and the fraction therefore equals the
    // distance.
    std::vector<RaycastHit2D> down = Intersections(Ray(Vector3f(0.1f, 0, 10), Vector3f(0, 0, -1)));
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(down[0].collider, at[2]);
    EXPECT_EQ(down[1].collider, at[1]);
    EXPECT_EQ(down[2].collider, at[0]);
    EXPECT_NEAR(down[0].distance, 7.0f, 1e-4f);
    EXPECT_EQ(down[0].fraction, down[0].distance);
    EXPECT_NEAR(down[0].point.x, 0.1f, 1e-6f);

    // From z -10 the first plane is 11 units away and the last 13, all within the length of 20.
    // The first fraction is 11 / 20 = 0.55.
    std::vector<RaycastHit2D> up = Intersections(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), 20.0f);
    ASSERT_EQ(up.size(), 3u);
    EXPECT_EQ(up[0].collider, at[0]);
    EXPECT_NEAR(up[0].fraction, 11.0f / 20.0f, 1e-5f);

    // A slanted ray meets each plane at its own point: only the planes where that point is inside.
    std::vector<RaycastHit2D> slanted = Intersections(Ray(Vector3f(-3, 0, 4), Vector3f(1, 0, -1)));
    // At z 3 the ray is at x -2, at z 2 it is at x -1, and at z 1 it is at x 0. Boxes that reach
    // from -0.5 to 0.5 contain just the last of these points.
    ASSERT_EQ(slanted.size(), 1u);
    EXPECT_EQ(slanted[0].collider, at[0]);

    EXPECT_TRUE(Intersections(Ray(Vector3f(0, 0, 10), Vector3f(1, 0, 0))).empty()) << "parallel to the planes";
    EXPECT_TRUE(Intersections(Ray(Vector3f(0, 0, 10), Vector3f(0, 0, -1)), kInf, 0).empty()) << "mask 0";
    EXPECT_TRUE(Intersections(Ray(Vector3f(0, 0, 10), Vector3f(0, 0, 1))).empty()) << "away from them";
}

TEST_F(Query2DTest, ASingleHitCastFindsTheFirstHitOfTheFullCast)
{
    // Colliders of every kind, some triggers, some on layer 5, some at depth 2; the single-hit
    // cast clips the world's cast at each accepted hit and must still answer the full cast's first.
    std::mt19937 random(122);
    std::uniform_real_distribution<float> at(-10.0f, 10.0f);
    std::vector<TestCollider2D*> colliders;
    // The different moduli mix the properties: collider 30 is at depth 2 and on layer 5 but is no
    // trigger, while collider 35 is a trigger at depth 2 on the default layer.
    for (int i = 0; i < 60; ++i)
    {
        const auto kind = static_cast<TestCollider2D::Kind>(i % 4);
        TestCollider2D* c =
            Add("c", Vector3f(at(random), at(random), i % 5 == 0 ? 2.0f : 0.0f), kind, 0.6f, i % 7 == 0);
        if (i % 6 == 0)
            c->GetGameObject().SetLayer(5);
        colliders.push_back(c);
    }
    settings->m_QueriesStartInColliders = false;
    // The filter turns away layer 5, depth 2 and normals beyond 200 degrees. Some colliders
    // nearest to a ray are thus refused, and a refused hit must not shorten the single-hit cast.
    ContactFilter2D filter;
    filter.useLayerMask = true;
    filter.layerMask = ~(1 << 5);
    filter.useDepth = true;
    filter.minDepth = -1.0f;
    filter.maxDepth = 1.0f;
    filter.useNormalAngle = true;
    filter.minNormalAngle = 0.0f;
    filter.maxNormalAngle = 200.0f;
    for (int ray = 0; ray < 300; ++ray)
    {
        const b2Vec2 origin(at(random), at(random));
        const b2Vec2 direction(at(random), at(random));
        // The index wraps round the 60 colliders, so over 300 rays each one is ignored five times.
        const Collider2D* ignored = colliders[static_cast<size_t>(ray) % colliders.size()];
        // There are 60 colliders and each is reported at most once, so 64 slots hold the full
        // answer and the count is never cut off by the capacity.
        RaycastHit2D all[64];
        const int32_t count = Raycast2D(origin, direction, filter, ignored, false, all, 64, 15.0f);
        RaycastHit2D first;
        ASSERT_EQ(Raycast2D(origin, direction, filter, ignored, false, &first, 1, 15.0f), count > 0 ? 1 : 0) << ray;
        if (count == 0)
            continue;
        // Compared exactly, without a tolerance: clipping the cast must not change the fraction
        // that is reported.
        EXPECT_EQ(first.fraction, all[0].fraction) << ray;
        // When two colliders are hit at the same fraction, either may come first. A different
        // collider is accepted if the second entry of the full cast ties with the single hit.
        EXPECT_TRUE(first.collider == all[0].collider || first.fraction == all[1].fraction) << ray;
    }
}

TEST_F(Query2DTest, InputThatIsNotFiniteFindsNothingAndSaysNothing)
{
    // The box sits where the casts from x -3 and the ray from z -5 would hit it if their input
    // were finite, so an empty answer comes from the bad value and not from a miss.
    Add("box", Vector3f(0, 0, 0));
    ConsoleCapture console;
    RaycastHit2D hit;
    const b2Vec2 bad(kNaN, 0);
    EXPECT_EQ(Raycast2D(bad, b2Vec2(1, 0), All(), nullptr, true, &hit, 1, kInf), 0);
    EXPECT_EQ(Raycast2D(b2Vec2(-3, 0), bad, All(), nullptr, true, &hit, 1, kInf), 0);
    EXPECT_EQ(Raycast2D(b2Vec2(-3, 0), b2Vec2(1, 0), All(), nullptr, true, &hit, 1, kNaN), 0);
    EXPECT_EQ(Linecast2D(b2Vec2(-3, 0), b2Vec2(kInf, 0), All(), nullptr, true, &hit, 1), 0);
    EXPECT_FALSE(manager->GetRayIntersection(Ray(Vector3f(0, 0, kNaN), Vector3f(0, 0, 1)), -1, hit, kInf));
    EXPECT_FALSE(manager->GetRayIntersection(Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), -1, hit, kNaN));
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    EXPECT_EQ(OverlapPoint2D(bad, All(), nullptr, colliders), 0);
    // A zero direction casts nothing beyond the start pass.
    EXPECT_EQ(Raycast2D(b2Vec2(-3, 0), b2Vec2(0, 0), All(), nullptr, false, &hit, 1, kInf), 0);
    // Covers all the calls above, since the capture was opened before the first of them.
    EXPECT_EQ(console.Text(), "");
}

TEST_F(Query2DTest, TheManagerNamesTheHitObjectAndFindsCollidersByID)
{
    Rigidbody2D* body = MakeBody("body", 1);
    // The collider is on a child of the body's object. A hit on it names the object that carries
    // the body, while the loose collider has no body above it and names its own object.
    TestCollider2D* child =
        Add("child", Vector3f(0, 0, 0), TestCollider2D::kBox, 0.5f, false, body->GetGameObjectPtr());
    TestCollider2D* loose = Add("loose", Vector3f(4, 0, 0));
    RaycastHit2D hit;
    hit.collider = child;
    EXPECT_EQ(manager->GetHitGameObject(hit), body->GetGameObjectPtr());
    hit.collider = loose;
    EXPECT_EQ(manager->GetHitGameObject(hit), loose->GetGameObjectPtr());
    hit.collider = nullptr;
    EXPECT_EQ(manager->GetHitGameObject(hit), nullptr);

    GameObject* bare = MakeObject("bare");
    // A collider is found through its game object's ID or its own. The object without a collider,
    // the 0 and the unknown ID add nothing and leave no gap: two entries fill the front of the
    // output in the order of the input.
    const int32_t ids[] = {loose->GetGameObject().GetInstanceID(), child->GetInstanceID(), bare->GetInstanceID(), 0,
                           123456789};
    Collider2D* out[5] = {};
    ASSERT_EQ(manager->GetCollidersFromInstanceIDs(ids, 5, out), 2);
    EXPECT_EQ(out[0], loose);
    EXPECT_EQ(out[1], child);
}
} // namespace query2d_tests
