// Particles against 2D colliders: the query object on hand-made records, then whole particle
// systems with a 2D collision module bouncing off a collider, also from two threads at once.
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics2D/ParticleIntersectQuery2D.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/Runtime/Physics2D/TestCollider2D.h"

#include <cmath>
#include <thread>
#include <vector>

namespace particle2d_tests
{
// Runs during static initialisation, so the particle classes are registered with the suite before
// a test body here adds a ParticleSystem. The bool only gives the call a place at namespace scope.
const bool s_ParticleClasses2D = AddSuiteClassList(&RegisterParticleSystemClass);

// One particle's movement in the plane: the segment from its old to its new position, and its
// radius. It stays an aggregate because the tests write lanes as brace lists in this field order.
struct Lane
{
    float fromX, fromY, toX, toY, radius;
};

// One record per four lanes; missing lanes are filler (index = the particle count).
std::vector<ParticleSegmentBlock> Blocks(const std::vector<Lane>& lanes)
{
    // Rounds up to whole records: 5 lanes give (5 + 3) / 4 = 2 records with 8 slots. No lanes give
    // no records, so the loop below never reaches lanes[0] of an empty vector.
    std::vector<ParticleSegmentBlock> blocks((lanes.size() + 3) / 4);
    for (size_t i = 0; i < blocks.size() * 4; ++i)
    {
        ParticleSegmentBlock& b = blocks[i / 4];
        const int k = static_cast<int>(i % 4);
        // A filler slot repeats the geometry of lane 0, so only its index tells it from a real
        // particle. A query that ignored the index would report lane 0 again.
        const Lane lane = i < lanes.size() ? lanes[i] : lanes[0];
        b.startX[k] = lane.fromX;
        b.startY[k] = lane.fromY;
        // Both ends share one z that no test passes in, so a hit that reports 0.25 must have taken
        // it from the record.
        b.startZ[k] = 0.25f;
        b.endX[k] = lane.toX;
        b.endY[k] = lane.toY;
        b.endZ[k] = 0.25f;
        b.radius[k] = lane.radius;
        // One lane gives the indices 0, 1, 1, 1. The value 1 equals the particle count and is
        // therefore out of range for a real particle.
        b.index[k] = static_cast<int32_t>(i < lanes.size() ? i : lanes.size());
    }
    return blocks;
}

// Add puts colliders into the world and Collide sends lanes through the manager's public entry
// point. Tests that need to see the gathered proxies drive ParticleIntersectQuery2D themselves
// instead.
class Particle2DTest : public Physics2DTest
{
  protected:
    // Makes a collider whose faces lie `size` away from its centre, so a box of size 1 at the
    // origin has its top face at y = 1.
    TestCollider2D* Add(const char* name, const Vector3f& at, float size = 0.5f, bool trigger = false,
                        TestCollider2D::Kind kind = TestCollider2D::kBox)
    {
        GameObject* go = MakeObject(name, nullptr, at);
        auto* c = static_cast<TestCollider2D*>(AddComponent(*go, TypeOf<TestCollider2D>()));
        c->kind = kind;
        c->size = size;
        c->m_IsTrigger = trigger;
        // Has to come last: kind, size and the trigger flag are set straight on the members after
        // the component was added, and the shape must be built again from them.
        c->Recreate(nullptr);
        return c;
    }
    // Returns one entry per reported hit, not per lane, so callers find the lane through
    // particleIndex. The default mask of -1 has each layer bit set.
    std::vector<ParticleCollisionHit> Collide(const std::vector<Lane>& lanes, int32_t maxColliders = 64,
                                              int32_t layerMask = -1)
    {
        std::vector<ParticleSegmentBlock> blocks = Blocks(lanes);
        dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
        ParticleCollision2DArgs args;
        args.blocks = blocks.data();
        args.blockCount = blocks.size();
        // The number of lanes, not of slots: it must equal the index that Blocks gives its
        // fillers, or they would count as particles.
        args.particleCount = static_cast<int32_t>(lanes.size());
        args.layerMask = layerMask;
        args.maxColliders = maxColliders;
        args.hits = &hits;
        manager->IntersectParticles(args);
        // Copied out because the temporary array ends with this call, while the tests go on
        // reading the hits.
        return std::vector<ParticleCollisionHit>(hits.begin(), hits.end());
    }
};

TEST_F(Particle2DTest, ASweptParticleStopsAtTheFaceItMeetsFirst)
{
    TestCollider2D* box = Add("box", Vector3f(0, 0, 0), 1.0f);
    Add("big", Vector3f(20, 0, 0), 3.0f);
    // Down onto the top face; one sideways miss; one too small to collide; one at rest deep inside
    // the big box, 1.5 below its top face.
    std::vector<ParticleCollisionHit> hits =
        Collide({{0, 3, 0, -3, 0.1f}, {3, 3, 3, -3, 0.1f}, {0.5f, 3, 0.5f, -3, 0.0001f}, {20, 1.5f, 20, 1.5f, 0.1f}});
    // Only lanes 0 and 3 hit. Lane 1 runs at x = 3, between the small box, which ends at x = 1,
    // and the big one, which begins at x = 17. Lane 2 crosses the small box, but its radius of
    // 0.0001 rules it out.
    ASSERT_EQ(hits.size(), 2u);
    const ParticleCollisionHit& top = hits[0];
    EXPECT_EQ(top.particleIndex, 0);
    EXPECT_EQ(top.colliderInstanceID, box->GetInstanceID());
    EXPECT_EQ(top.receiverInstanceID, box->GetInstanceID()) << "no rigid body: the collider itself";
    EXPECT_NEAR(top.normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(top.direction.y, -1.0f, 1e-6f);
    // `position` is where the sweep began, at y = 3, while `point` is where the particle's centre
    // ends up.
    EXPECT_EQ(top.position.y, 3.0f);
    EXPECT_EQ(top.point.z, 0.25f) << "the old z";
    // The sweep stops within the solver's target separation of the surface.
    EXPECT_NEAR(top.point.y, 1.1f, 2 * b2_linearSlop);
    // The centre halts one radius above the face, at y = 1 + 0.1, and a straight fall gives it no
    // sideways shift.
    EXPECT_NEAR(top.point.x, 0.0f, 1e-5f);

    // At rest, deep inside: time 0, no direction, pushed out by the largest correction only.
    const ParticleCollisionHit& inside = hits[1];
    // The second hit belongs to lane 3, so the index is that of the particle and is not renumbered
    // after the two lanes without a hit.
    EXPECT_EQ(inside.particleIndex, 3);
    EXPECT_EQ(inside.direction.x, 0.0f);
    EXPECT_EQ(inside.direction.y, 0.0f);
    EXPECT_NEAR(inside.normal.y, 1.0f, 1e-5f);
    // Clearing the face at y = 3 would take a move of 1.6 (1.5 of depth plus the radius 0.1). The
    // result shows a single capped step from y = 1.5 instead.
    EXPECT_NEAR(inside.point.y, 1.5f + b2_maxLinearCorrection, 1e-5f);
}

TEST_F(Particle2DTest, TriggersLayersAndTheProxyCapDecideWhatIsGathered)
{
    TestCollider2D* trigger = Add("trigger", Vector3f(0, 0, 0), 1.0f, true);
    // The same lane is cast with the setting off and then on, so the setting alone accounts for
    // the difference.
    settings->m_QueriesHitTriggers = false;
    EXPECT_TRUE(Collide({{0, 3, 0, -3, 0.1f}}).empty());
    settings->m_QueriesHitTriggers = true;
    ASSERT_EQ(Collide({{0, 3, 0, -3, 0.1f}}).size(), 1u);
    trigger->GetGameObject().SetLayer(4);
    // The mask clears bit 4 only. Triggers are still allowed at this point, so it is the layer
    // that removes the hit.
    EXPECT_TRUE(Collide({{0, 3, 0, -3, 0.1f}}, 64, ~(1 << 4)).empty());

    // Three boxes along the path; with a cap of one only the first gathered proxy counts.
    Add("a", Vector3f(5, 0, 0));
    Add("b", Vector3f(5, -2, 0));
    // The arguments are the layer mask, the proxy cap and the particle count. Mask bit 0 leaves
    // out the trigger, which now sits on layer 4.
    ParticleIntersectQuery2D query(1 << 0, 1, 1);
    std::vector<ParticleSegmentBlock> blocks = Blocks({{5, 3, 5, -3, 0.1f}});
    // Must run before the world query, which takes m_Bounds as its search box.
    query.ComputeBounds(blocks.data(), blocks.size());
    World().QueryAABBProxies(&query, query.m_Bounds);
    ASSERT_EQ(query.m_Proxies.size(), 1u);
    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    query.CollideParticles(blocks.data(), blocks.size(), hits);
    ASSERT_EQ(hits.size(), 1u);
    // The order in which the world hands out proxies is not assumed: the expected collider is read
    // from the one gathered proxy, not named as "a" or "b".
    EXPECT_EQ(hits[0].colliderInstanceID,
              static_cast<const Collider2D*>(query.m_Proxies[0].fixture->GetUserData())->GetInstanceID());
}

TEST_F(Particle2DTest, OfTwoCollidersTouchedAtOnceTheLaterProxyWins)
{
    Add("first", Vector3f(0, 0, 0), 1.0f);
    Add("second", Vector3f(0.5f, 0, 0), 1.0f);
    ParticleIntersectQuery2D query(-1, 64, 1);
    // The first box covers x from -1 to 1 and the second from -0.5 to 1.5, so x = 0.25 lies in
    // both. With no movement both contacts have time 0, and neither can win by being earlier.
    std::vector<ParticleSegmentBlock> blocks = Blocks({{0.25f, 0, 0.25f, 0, 0.1f}}); // inside both at time 0
    query.ComputeBounds(blocks.data(), blocks.size());
    World().QueryAABBProxies(&query, query.m_Bounds);
    ASSERT_EQ(query.m_Proxies.size(), 2u);
    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    query.CollideParticles(blocks.data(), blocks.size(), hits);
    ASSERT_EQ(hits.size(), 1u);
    // The winner is looked up through the second gathered proxy, so the test holds whichever box
    // the world reports first.
    EXPECT_EQ(hits[0].colliderInstanceID,
              static_cast<const Collider2D*>(query.m_Proxies[1].fixture->GetUserData())->GetInstanceID());
}

TEST_F(Particle2DTest, RecordsThatAreEmptyOrNotFiniteFindNothing)
{
    Add("box", Vector3f(0, 0, 0), 1.0f);
    const float nan = std::nanf("");
    // NaN is placed in a start coordinate, in the radius and in both y values. The second lane
    // would hit the box with a finite radius, so an empty result is not due to its path.
    EXPECT_TRUE(Collide({{nan, 3, 0, -3, 0.1f}, {0, 3, 0, -3, nan}, {0, nan, 0, nan, 0.1f}}).empty());
    ParticleIntersectQuery2D empty(-1, 64, 0);
    empty.ComputeBounds(nullptr, 0);
    // With no records to enclose, the lower bound stays above the upper one, and such a box
    // overlaps nothing.
    EXPECT_GT(empty.m_Bounds.lowerBound.x, empty.m_Bounds.upperBound.x) << "inverted";
    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    ParticleCollision2DArgs args;
    // Only the output array is set, so this is a request without particles. It must return
    // normally and add no hit.
    args.hits = &hits;
    manager->IntersectParticles(args);
    EXPECT_TRUE(hits.empty());
}

// A system of particles falling at a box through its 2D collision module.
struct FallingSystem
{
    // Emission is set to zero so that the system holds just the particles placed here, which the
    // tests count. The fixed seed keeps runs repeatable.
    explicit FallingSystem(float x, int count = 1000)
        : go(MakeGameObject("Particles", true)), ps(AddComponent<ParticleSystem>(go))
    {
        ps->GetSettings().autoRandomSeed = false;
        ps->GetSettings().randomSeed = 11;
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
        CollisionModule& c = ps->GetModules().collisionModule;
        c.enabled = true;
        c.type = 1;          // the world
        c.collisionMode = 1; // 2D
        // With full bounce and no dampening a hit only turns the normal speed round, so the tests
        // can expect the speed of 5 again afterwards.
        c.m_Bounce.Reset(MinMaxCurveMode::Constant, 1.0f);
        c.m_Dampen.Reset(MinMaxCurveMode::Constant, 0.0f);
        ps->Stop(false);
        ps->Play();
        std::vector<ScriptParticle> particles;
        for (int i = 0; i < count; ++i)
        {
            ScriptParticle s{};
            // A hundred columns run from x - 0.9 to x + 0.9, within a box of size 1 centred on x,
            // so no particle falls past its side. Each further hundred forms a row 0.02 higher:
            // 1000 particles fill ten rows, from y = 3.0 to 3.18.
            s.position = Vector3f(x - 0.9f + 1.8f * static_cast<float>(i % 100) / 99.0f,
                                  3.0f + 0.02f * static_cast<float>(i / 100), 0);
            s.velocity = Vector3f(0, -5, 0);
            s.startSize = Vector3f(0.1f, 0.1f, 0.1f);
            s.axisOfRotation = Vector3f(0, 0, 1);
            s.color = 0xffffffffu;
            s.randomSeed = 1;
            // A life of 100 s far outlasts the runs of at most 2 s, so no particle dies of age and
            // a changed count would point to something else.
            s.remainingLifetime = s.startLifetime = 100.0f;
            particles.push_back(s);
        }
        ps->SetParticles(particles.data(), particles.size());
    }
    ~FallingSystem() { DestroyGameObjectTree(go); }
    // The destructor destroys `go`, so a copy would destroy the same object a second time.
    FallingSystem(const FallingSystem&) = delete;
    FallingSystem& operator=(const FallingSystem&) = delete;

    // Fixed steps of 0.02 s for `seconds`, each as the update job runs it.
    void Run(float seconds)
    {
        // Adding 0.5 rounds to the nearest step before the cast cuts the fraction off: 0.5 s gives
        // 25 steps even if the division falls just short of 25.
        for (int step = 0; step < static_cast<int>(seconds / 0.02f + 0.5f); ++step)
        {
            // The job data serves one step only. It is created anew each time round and must be
            // destroyed after Update, which reads it.
            ParticleUpdateJobData* d = ps->CreateUpdateJobData();
            ParticleSystem::Update(*d, kParticleUpdateUseFixedStep, 0, 0.02f);
            ParticleSystem::DestroyUpdateJobData(d);
        }
    }
    // Positions are stored as one array per axis, and index 1 is y. A system without particles
    // returns the starting value 1e9.
    float LowestY() const
    {
        const ParticleArrays& p = ps->GetArrays();
        float lowest = 1e9f;
        for (size_t i = 0; i < p.Count(); ++i)
            lowest = std::min(lowest, p.position[1][i]);
        return lowest;
    }

    GameObject* go;
    ParticleSystem* ps;
};

TEST_F(Particle2DTest, ParticlesOfASystemBounceOffTheTopFace)
{
    Add("box", Vector3f(0, 0, 0), 1.0f);
    FallingSystem falling(0.0f);
    ASSERT_EQ(falling.ps->GetArrays().Count(), 1000u);
    // At speed 5 the lowest row needs at most 2 / 5 = 0.4 s to the face at y = 1, and the highest
    // 2.18 / 5, about 0.44 s. Half a second is enough for each row to hit and turn.
    falling.Run(0.5f);
    // Bounce 1 mirrors (0, -5) to (0, 5).
    const ParticleArrays& p = falling.ps->GetArrays();
    size_t rising = 0;
    for (size_t i = 0; i < p.Count(); ++i)
        if (p.velocity[1][i] > 4.99f && std::fabs(p.velocity[0][i]) < 1e-4f)
            ++rising;
    EXPECT_EQ(rising, p.Count()) << "every particle met the face and went back up";
    // `p` refers to the system's own arrays, so the checks below see the state after these further
    // 75 steps.
    falling.Run(1.5f);
    EXPECT_EQ(p.Count(), 1000u);
    EXPECT_GT(falling.LowestY(), 1.0f) << "no particle passed the top face";
}

TEST_F(Particle2DTest, TwoSystemsCollideFromTwoThreadsAtOnce)
{
    Add("left", Vector3f(-5, 0, 0), 1.0f);
    Add("right", Vector3f(5, 0, 0), 1.0f);
    // Both systems are built on the main thread before a worker starts. Each worker then steps its
    // own system, and the physics world with the two boxes is what they share.
    FallingSystem left(-5.0f, 400), right(5.0f, 400);
    std::thread a([&] { left.Run(1.0f); });
    std::thread b([&] { right.Run(1.0f); });
    // Both joins must come before the particles are read here, and before the thread objects end,
    // since destroying a joinable std::thread terminates the program.
    a.join();
    b.join();
    EXPECT_GT(left.LowestY(), 1.0f);
    EXPECT_GT(right.LowestY(), 1.0f);
}
// A trigger shape on a game object with only a 2D collider: the 2D module alone finds it and tests
// the particles' segments (start inside or crossing), the radius aside.
TEST_F(Particle2DTest, ATriggerShapeWithOnlyA2DColliderIsFoundByThe2DModule)
{
    TestCollider2D* box = Add("box", Vector3f(0, 0, 0), 1.0f, true);
    // The system only supplies three live particles. Their positions and velocities are
    // overwritten below.
    FallingSystem falling(0.0f, 3);
    ParticleArrays& p = falling.ps->GetArrays();
    const float at[3][4] = {{0, 0, 0, 0}, {3, 0, 0, 0}, {3, 0.2f, 6, 0}}; // x, y and the velocity
    for (int i = 0; i < 3; ++i)
    {
        p.position[0][i] = at[i][0];
        p.position[1][i] = at[i][1];
        p.velocity[0][i] = at[i][2];
        p.velocity[1][i] = at[i][3];
    }
    TriggerModule& t = falling.ps->GetModules().triggerModule;
    t.enabled = true;
    t.enter = static_cast<int32_t>(ParticleTriggerAction::Callback);
    // Slot 5 is used while the test fills no other, so the search for shapes must not stop at an
    // empty slot.
    t.collisionShapes[5] = PPtr<Component>(box);
    // The shapes are collected here, so the module has to be enabled and its slot filled
    // beforehand.
    ParticleUpdateJobData* d = falling.ps->CreateUpdateJobData();
    EXPECT_EQ(d->triggerShapes.count, 0) << "no 3D collider";
    EXPECT_EQ(d->triggerShapes.count2D, 1);
    // With a step of 1 s the segment starts at position minus velocity. Particle 2 ends at x = 3
    // with velocity 6, so it came from x = -3 and crossed the box between -1 and 1.
    t.Update(*d, p, 0, 1.0f);
    ParticleSystem::DestroyUpdateJobData(d);
    EXPECT_EQ(std::vector<uint32_t>(p.triggerEnter.begin(), p.triggerEnter.end()), (std::vector<uint32_t>{0, 2}));
    // Particles 0 and 2 met the shape and stand at the end of their life, while particle 1, at
    // rest at x = 3, keeps its age.
    EXPECT_EQ(p.agePercent[0], 100.0f);
    EXPECT_LT(p.agePercent[1], 100.0f);
    EXPECT_EQ(p.agePercent[2], 100.0f) << "its segment from x = -3 crosses the box";
}
} // namespace particle2d_tests
