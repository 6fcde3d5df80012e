// The particle segment query of the 3D physics module, alone and as the particle collision module
// reaches it from update jobs.
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using ParticleQueryTest = PhysicsComponentTest;

namespace particle_query_tests
{
// The constant exists for its initialiser: the call runs during static initialisation, so the
// particle system class is listed before a test body adds that component.
const bool s_ParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

// Particles from `starts` along `motion`, radius r; the last block padded with the count.
std::vector<ParticleSegmentBlock> Blocks(const std::vector<Vector3f>& starts, const Vector3f& motion, float r)
{
    // Rounds up to whole blocks of four lanes: 5 starts give (5 + 3) / 4 = 2 blocks, and an empty
    // list gives none.
    std::vector<ParticleSegmentBlock> blocks((starts.size() + 3) / 4);
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int k = 0; k < 4; ++k)
        {
            const size_t i = b * 4 + static_cast<size_t>(k);
            // Padding lanes repeat the first start of their own block, so they carry a real
            // segment that could hit something. With 5 starts, lanes 1 to 3 of the second block
            // copy start 4, and only their index of 5 marks them as surplus.
            const Vector3f s = starts[i < starts.size() ? i : b * 4];
            const Vector3f e = s + motion;
            ParticleSegmentBlock& block = blocks[b];
            block.startX[k] = s.x;
            block.startY[k] = s.y;
            block.startZ[k] = s.z;
            block.endX[k] = e.x;
            block.endY[k] = e.y;
            block.endZ[k] = e.z;
            block.radius[k] = r;
            block.index[k] = static_cast<int32_t>(i < starts.size() ? i : starts.size());
        }
    return blocks;
}

// Runs one query on a local raycaster, without touching the global raycast interface. The count is
// passed apart from the number of blocks, so a caller can give a count below what the blocks hold.
// The defaults admit all layers, dynamic bodies and interior starts, and each test narrows one of
// them.
dynamic_array<ParticleCollisionHit> Collide(const std::vector<ParticleSegmentBlock>& blocks, int32_t count,
                                            int32_t layerMask = -1, int32_t maxColliders = 256, bool dynamic = true,
                                            bool interior = true)
{
    PhysXRaycast raycast;
    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    raycast.CollideParticleSegments(blocks.data(), blocks.size(), count, hits, layerMask, kQueryTriggerUseGlobal,
                                    maxColliders, dynamic, interior);
    return hits;
}

// A particle system shooting `count` particles of size `size` at +z speed 10 from z = 3.8 over the
// square [-0.4, 0.4]^2, colliding with the 3D world at quality High.
struct Shooter
{
    // Owned by this struct: the destructor destroys the object tree, and the component goes with
    // it. Copying is deleted because two copies would destroy the same tree twice.
    GameObject* go;
    ParticleSystem* ps;
    Shooter(size_t count, float size) : go(MakeGameObject("Shooter", true)), ps(AddComponent<ParticleSystem>(go))
    {
        ps->GetSettings().autoRandomSeed = false;
        ps->GetSettings().moveWithTransform = 1;
        ParticleModuleSet& m = ps->GetModules();
        // With no emission and no gravity, the particles set below are the only ones and their z
        // speed stays at 10 until they collide, which the bounce check relies on.
        m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
        m.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
        m.collisionModule.enabled = true;
        m.collisionModule.type = 1;
        m.collisionModule.radiusScale = 1.0f;
        std::vector<ScriptParticle> particles(count);
        // Side of the smallest square grid that holds the count: 1000 particles give 32, 200 give
        // 15. A count of zero gives 0, but then the loop that divides by it does not run.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (size_t i = 0; i < count; ++i)
        {
            ScriptParticle& s = particles[i];
            s = ScriptParticle{};
            const float u = static_cast<float>(static_cast<int>(i) % side) / static_cast<float>(side);
            const float v = static_cast<float>(static_cast<int>(i) / side) / static_cast<float>(side);
            // Since u and v stay below 1, x and y stay below 0.4, inside the wall's face. At speed
            // 10 a 0.1 s step would carry z from 3.8 to 4.8, past the face at 4.5, so every
            // particle has to meet the wall within one step.
            s.position = Vector3f(-0.4f + 0.8f * u, -0.4f + 0.8f * v, 3.8f);
            s.velocity = Vector3f(0, 0, 10);
            s.axisOfRotation = Vector3f(0, 0, 1);
            s.startSize = Vector3f(size, size, size);
            s.color = 0xffffffffu;
            s.startLifetime = 100.0f;
            s.remainingLifetime = 100.0f;
        }
        ps->SetParticles(particles.data(), particles.size());
        ps->raycastBudget = static_cast<int32_t>(count);
    }
    ~Shooter() { DestroyGameObjectTree(go); }
    Shooter(const Shooter&) = delete;
    Shooter& operator=(const Shooter&) = delete;
    // One step of 0.1 s as the frame's update job.
    ParticleUpdateJobData* Data()
    {
        ParticleUpdateJobData* d = ps->CreateUpdateJobData();
        // Equal to the step length, so the 0.1 s step does not exceed the limit.
        d->maxParticleTimestep = 0.1f;
        d->deltaTime = 0.1f;
        return d;
    }
    void ExpectBounced(const char* what)
    {
        const ParticleArrays& p = ps->GetArrays();
        // Without this, an empty system would pass the comparison below as 0 == 0. A failure here
        // returns from this helper only, and the calling test carries on.
        ASSERT_GT(p.Count(), 0u) << what;
        size_t bounced = 0;
        // A particle counts only if its z speed has turned from 10 to about -10 and it lies on the
        // near side of the face at 4.5. One that missed the wall would be at 4.8, still moving
        // forward.
        for (size_t i = 0; i < p.Count(); ++i)
            if (p.velocity[2][i] < -9.99f && p.position[2][i] < 4.5f)
                ++bounced;
        EXPECT_EQ(bounced, p.Count()) << what;
    }
};
} // namespace particle_query_tests

TEST_F(ParticleQueryTest, SpheresStopAtTheNearestFaceOnlyOfWhatTheyMayHit)
{
    // The box reaches half a unit from its centre, so its near face is at z = 4.5. The segments
    // run on to z = 10, through the second box as well, so reporting this one shows that the
    // nearest hit wins.
    BoxCollider* near = Add<BoxCollider>(MakeObject("Near", nullptr, Vector3f(0, 0, 5)));
    Add<BoxCollider>(MakeObject("Far", nullptr, Vector3f(0, 0, 8)));
    BoxCollider* trigger = Add<BoxCollider>(MakeObject("Trigger", nullptr, Vector3f(3, 0, 2)));
    trigger->SetIsTrigger(true);
    // Starts 0, 1 and 4 face the near box, start 2 crosses only the trigger, and start 3 meets
    // nothing. The fifth start also forces a second, padded block.
    const std::vector<Vector3f> starts = {{0, 0, 0}, {0.2f, 0.1f, 0}, {3, 0, 0}, {10, 0, 0}, {0, 0.3f, 0}};
    const auto blocks = particle_query_tests::Blocks(starts, Vector3f(0, 0, 10), 0.1f);

    const dynamic_array<ParticleCollisionHit> hits = particle_query_tests::Collide(blocks, 5);
    std::vector<int32_t> hitIndices;
    for (const ParticleCollisionHit& h : hits)
    {
        hitIndices.push_back(h.particleIndex);
        EXPECT_EQ(h.colliderInstanceID, near->GetInstanceID());
        // With no rigidbody on the object, the collider itself is the receiver.
        EXPECT_EQ(h.receiverInstanceID, near->GetInstanceID());
        EXPECT_NEAR(h.normal.z, -1.0f, 1e-4f);
        EXPECT_NEAR(h.point.z, 4.5f - 0.1f, 1e-3f) << "the sphere's centre at contact";
        EXPECT_NEAR(h.direction.z, 1.0f, 1e-6f);
        // The hit's position is the start of the segment, not the contact.
        EXPECT_EQ(h.position.z, 0.0f);
    }
    EXPECT_EQ(hitIndices, (std::vector<int32_t>{0, 1, 4})) << "the trigger and open space hit nothing";

    // Both blocks are still passed, but only indices 0 and 1 are below the count, so start 4 no
    // longer adds its hit.
    EXPECT_EQ(particle_query_tests::Collide(blocks, 2).size(), 2u) << "lanes at or past the count are skipped";
    EXPECT_TRUE(particle_query_tests::Collide(blocks, 5, 0).empty()) << "masked layers";
    EXPECT_TRUE(particle_query_tests::Collide(blocks, 5, -1, 0).empty()) << "no colliders allowed";
    EXPECT_EQ(particle_query_tests::Collide(blocks, 5, -1, 0x7FFFFFFF).size(), 3u)
        << "a huge stored limit sizes nothing";
}

TEST_F(ParticleQueryTest, DynamicBodiesAndInteriorStartsOnlyWhenAsked)
{
    GameObject* bodyObject = MakeObject("Body", nullptr, Vector3f(0, 0, 5));
    Add<Rigidbody>(bodyObject)->SetUseGravity(false);
    BoxCollider* box = Add<BoxCollider>(bodyObject);
    const auto blocks = particle_query_tests::Blocks({{0, 0, 0}}, Vector3f(0, 0, 10), 0.1f);
    EXPECT_TRUE(particle_query_tests::Collide(blocks, 1, -1, 256, false).empty());
    const dynamic_array<ParticleCollisionHit> hits = particle_query_tests::Collide(blocks, 1, -1, 256, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].colliderInstanceID, box->GetInstanceID());
    // When the collider sits on a rigidbody, the receiver is the body while the collider ID still
    // names the box.
    EXPECT_EQ(hits[0].receiverInstanceID, bodyObject->QueryComponent<Rigidbody>()->GetInstanceID());

    // A sphere starting inside: found only with interior collisions, pushed back toward its start.
    const auto inside = particle_query_tests::Blocks({{0, 0, 4.9f}}, Vector3f(0, 0, 0.05f), 0.1f);
    // The sphere moves from z = 4.9 to 4.95 with radius 0.1, so it stays within the box's 4.5 to
    // 5.5 and never crosses a face.
    EXPECT_TRUE(particle_query_tests::Collide(inside, 1, -1, 256, true, false).empty());
    const dynamic_array<ParticleCollisionHit> interior = particle_query_tests::Collide(inside, 1, -1, 256, true, true);
    ASSERT_EQ(interior.size(), 1u);
    EXPECT_NEAR(Magnitude(interior[0].normal), 1.0f, 1e-4f);
}

TEST_F(ParticleQueryTest, AThousandParticlesBounceOffAStaticBoxFace)
{
    Add<BoxCollider>(MakeObject("Wall", nullptr, Vector3f(0, 0, 5)));
    PhysXRaycast raycast;
    // Declared after the raycaster and before the shooter: destruction runs in reverse, so the
    // raycaster outlives both the slot that points to it and the system that uses it.
    const ScopedGlobal<IRaycast*> slot(&SetRaycastInterface, &raycast, GetRaycastInterface());
    particle_query_tests::Shooter shooter(1000, 0.05f);
    ParticleUpdateJobData* d = shooter.Data();
    // Called directly on the test's thread over the full range, so no fence is needed before the
    // arrays are read.
    ParticleSystem::Update(*d, 0, 1000, 0.1f);
    ParticleSystem::DestroyUpdateJobData(d);
    shooter.ExpectBounced("one step");
}

// Many systems' update jobs query the world at once on four workers (run under tsan too).
TEST_F(ParticleQueryTest, UpdateJobsCollideWithTheWorldConcurrently)
{
    Add<BoxCollider>(MakeObject("Wall", nullptr, Vector3f(0, 0, 5)));
    // Spans x from 1.5 to 2.5, out of reach of particles that stay within 0.4 of the axis.
    Add<BoxCollider>(MakeObject("Side", nullptr, Vector3f(2, 0, 5)));
    PhysXRaycast raycast;
    const ScopedGlobal<IRaycast*> slot(&SetRaycastInterface, &raycast, GetRaycastInterface());
    const ScopedJobWorkers jobs(4);
    for (int round = 0; round < 4; ++round)
    {
        std::vector<std::unique_ptr<particle_query_tests::Shooter>> shooters;
        for (int i = 0; i < 8; ++i)
        {
            // Held by pointer because a shooter can be neither copied nor moved.
            shooters.push_back(std::make_unique<particle_query_tests::Shooter>(200, 0.05f));
            // Medium quality for half: their caches are their own.
            shooters.back()->ps->GetModules().collisionModule.quality = i % 2;
        }
        // All eight jobs are scheduled before the first sync so that they can overlap. Syncing
        // inside this loop would run them one after another.
        for (auto& s : shooters)
        {
            ParticleUpdateJobData* d = s->Data();
            s->ps->jobPending = true;
            ScheduleJob(s->ps->updateFence, &ParticleSystem::UpdateJob, d);
        }
        for (auto& s : shooters)
        {
            // The job writes the particle arrays, so it must be finished before they are read, and
            // before the shooters are destroyed at the end of the round.
            s->ps->SyncJobs(false);
            s->ExpectBounced("concurrent jobs");
        }
    }
}
