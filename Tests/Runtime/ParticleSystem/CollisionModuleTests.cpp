#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleCollisionCache.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace collision_tests
{
// Owns the system's game object and the plane objects made for it. References from C() and P()
// point into the system and end with it.
struct CollidingSystem
{
    GameObject* go;
    ParticleSystem* ps;
    std::vector<GameObject*> extra;
    CollidingSystem() : go(MakeGameObject("Colliding", true)), ps(AddComponent<ParticleSystem>(go))
    {
        // A fixed seed makes a run repeatable, and the world space setting lets the cases state
        // positions and planes in the same coordinates.
        ps->GetSettings().autoRandomSeed = false;
        ps->GetSettings().randomSeed = 3;
        ps->GetSettings().moveWithTransform = 1;
        // No emission, so the arrays hold exactly the particles given to SetParticles and index 0
        // is the first of them.
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
        ps->GetModules().collisionModule.enabled = true;
    }
    ~CollidingSystem()
    {
        for (GameObject* o : extra)
            DestroyGameObjectTree(o);
        DestroyGameObjectTree(go);
    }
    // A copy would destroy the same game objects a second time in its destructor.
    CollidingSystem(const CollidingSystem&) = delete;
    CollidingSystem& operator=(const CollidingSystem&) = delete;

    CollisionModule& C() { return ps->GetModules().collisionModule; }
    ParticleArrays& P() { return ps->GetArrays(); }

    // A plane through `origin` facing +y (the transform's up axis).
    void AddPlane(int slot, const Vector3f& origin)
    {
        GameObject* o = MakeGameObject("Plane", true);
        // Recorded for the destructor, because the module's slot holds just a PPtr to the
        // transform.
        extra.push_back(o);
        Transform* t = o->QueryComponent<Transform>();
        t->SetPosition(origin);
        C().planes[slot] = PPtr<Transform>(t);
    }
    // Particles of size 0 (a point sphere) with the given positions and velocities.
    void SetParticles(const std::vector<std::pair<Vector3f, Vector3f>>& motion, float lifetime = 10.0f)
    {
        std::vector<ScriptParticle> particles;
        for (const auto& [position, velocity] : motion)
        {
            // Zero initialisation leaves the size at 0, so the module's radius adds nothing and a
            // hit happens at the particle's centre.
            ScriptParticle s{};
            s.position = position;
            s.velocity = velocity;
            s.axisOfRotation = Vector3f(0, 0, 1);
            s.color = 0xffffffffu;
            s.randomSeed = 1;
            // Equal remaining and start lifetimes put a particle at age 0, which the energy loss
            // case counts up from.
            s.remainingLifetime = lifetime;
            s.startLifetime = lifetime;
            particles.push_back(s);
        }
        ps->SetParticles(particles.data(), particles.size());
    }
    // The module's call of one step: the main-thread preparation, then the kernel.
    void Collide(float dt = 0.1f, int32_t budget = 0)
    {
        ParticleUpdateJobData* d = ps->CreateUpdateJobData();
        // Set after the job data is created and before the kernel runs, so the kernel sees the
        // budget the caller asked for. With 0, a Low quality step has to rely on the cache.
        d->state->raycastBudgetRounded = budget;
        // The range starts at particle 0. Only the collision kernel runs here, with no integration
        // step before it, so positions must already be those at the end of the step.
        C().Update(*d, P(), 0, dt);
        ParticleSystem::DestroyUpdateJobData(d);
    }
    Vector3f Velocity(size_t i) { return Vector3f(P().velocity[0][i], P().velocity[1][i], P().velocity[2][i]); }
    Vector3f Position(size_t i) { return Vector3f(P().position[0][i], P().position[1][i], P().position[2][i]); }
};

// Compares per component with a tolerance of 1e-5, since reflection and space changes go through
// float arithmetic.
void ExpectCollisionVector(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Answers every particle with a hit on the plane y = 0 and counts its calls.
class CountingWorld final : public IRaycast
{
  public:
    int calls = 0;
    bool Raycast(const Vector3f&, const Vector3f&, RaycastHit&, float, int32_t, QueryTriggerInteraction) override
    {
        return false;
    }
    void RaycastAll(const Vector3f&, const Vector3f&, float, int32_t, QueryTriggerInteraction,
                    dynamic_array<RaycastHit>&) override
    {
    }
    GameObject* GetHitGameObject(const RaycastHit&) const override { return nullptr; }
    void CollideParticleSegments(const ParticleSegmentBlock* blocks, size_t blockCount, int32_t particleCount,
                                 dynamic_array<ParticleCollisionHit>& hits, int32_t, QueryTriggerInteraction, int32_t,
                                 bool, bool) override
    {
        // Counted per batch, not per particle: four particles in one step add 1.
        ++calls;
        for (size_t b = 0; b < blockCount; ++b)
            for (int k = 0; k < 4; ++k)
            {
                // Blocks hold four lanes each, and an index at or past the particle count marks a
                // lane without a particle. Reporting a hit for it would refer to a particle that
                // does not exist.
                if (blocks[b].index[k] >= particleCount)
                    continue;
                const Vector3f start(blocks[b].startX[k], blocks[b].startY[k], blocks[b].startZ[k]);
                const Vector3f end(blocks[b].endX[k], blocks[b].endY[k], blocks[b].endZ[k]);
                // Accepts a downward crossing with both ends inclusive: a segment from 0.05 to
                // -0.05 hits, one from -0.05 to -0.15 does not. The negated form also skips a
                // segment whose y is NaN.
                if (!(start.y >= 0.0f && end.y <= 0.0f))
                    continue;
                ParticleCollisionHit hit{};
                hit.particleIndex = blocks[b].index[k];
                hit.position = start;
                hit.direction = Normalize(end - start);
                hit.normal = Vector3f(0, 1, 0);
                // The point lies straight below the start, which is the true crossing for vertical
                // segments only; a slanted motion would need interpolation.
                hit.point = Vector3f(start.x, 0.0f, start.z);
                // Any non-zero ID would do here as long as both match; there is no game object
                // behind it, in line with GetHitGameObject returning null.
                hit.colliderInstanceID = 5;
                hit.receiverInstanceID = 5;
                hits.push_back(hit);
            }
    }
    void TestParticleTriggers(TriggerQueryBlock*, size_t, Component* const*, size_t) override {}
};
} // namespace collision_tests

using collision_tests::CollidingSystem;
using collision_tests::ExpectCollisionVector;

TEST(ParticleCollisionCache, CellsRoundTowardMinusInfinityAndYIsFourCellsTall)
{
    // With a cell size of 0.5, x and z divide by 0.5 and y by 2. So y = 1.9 gives 0.95 and cell 0,
    // y = 2.0 gives cell 1, and x = -0.1 gives -0.2, which floors to -1 where truncation would
    // give 0. A coordinate too large for the integer saturates.
    const struct
    {
        Vector3f p;
        int32_t x, y, z;
    } cases[] = {
        {{0.5f, 0, 0}, 1, 0, 0},          {{-0.1f, 0, 0}, -1, 0, 0}, {{0, 1.9f, 0}, 0, 0, 0},
        {{0, 2.0f, 0}, 0, 1, 0},          {{0, 0, -0.5f}, 0, 0, -1}, {{0, -2.0f, 0.49f}, 0, -1, 0},
        {{1e30f, 0, 0}, INT32_MAX, 0, 0},
    };
    for (const auto& c : cases)
    {
        const CollisionCacheCell cell = ParticleCollisionCache::CellOf(c.p, 0.5f);
        EXPECT_EQ(cell.x, c.x) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(cell.y, c.y) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(cell.z, c.z) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(ParticleCollisionCache, FacesFollowTheDominantAxisWithTiesToXThenY)
{
    // Faces run +x, -x, +y, -y, +z, -z as 0 to 5. In a tie x beats y and y beats z, so (0, 1, 1)
    // is +y. The zero vector ties on x without being positive there, hence face 1.
    const struct
    {
        Vector3f d;
        int face;
    } cases[] = {{{1, 1, 0}, 0},  {{1, 0, 0}, 0}, {{0, 1, 1}, 2},  {{0, 0, -1}, 5},
                 {{-1, 0, 0}, 1}, {{0, 0, 0}, 1}, {{0, -2, 1}, 3}, {{0.1f, 0, 0.2f}, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ParticleCollisionCache::FaceIndexOf(c.d), c.face) << c.d.x << " " << c.d.y << " " << c.d.z;
}

TEST(ParticleCollisionCache, NewestHitOfACellAndFaceWinsAndOtherFacesAreApart)
{
    ParticleCollisionCache cache;
    Vector3f normal, point;
    int32_t collider = 0, receiver = 0;
    // The origin moving +x: the key the table must never treat as a marker.
    ASSERT_TRUE(cache.Insert(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 2, 3), 7, 8, 0.5f));
    // Both the cell and the face of this key are 0, so the lookup fails if an all-zero key is used
    // to mean an empty entry.
    ASSERT_TRUE(cache.Lookup(Vector3f(0, 0, 0), Vector3f(1, 0, 0), normal, point, collider, receiver, 0.5f));
    EXPECT_EQ(collider, 7);
    EXPECT_EQ(receiver, 8);
    // Position (0.1, 0.2, 0.3) falls in cell (0, 0, 0), and (5, 1, 0) has x as its dominant axis,
    // so this is the same key as the first insert and must replace it.
    ASSERT_TRUE(
        cache.Insert(Vector3f(0.1f, 0.2f, 0.3f), Vector3f(5, 1, 0), Vector3f(1, 0, 0), Vector3f(4, 5, 6), 9, 10, 0.5f));
    EXPECT_EQ(cache.Size(), 1u);
    // Neither the position nor the direction equals an inserted one. They match by key: 0.4 / 0.5
    // and 1.9 / 2 both floor to 0, and (2, 0, 1) is still face 0.
    ASSERT_TRUE(cache.Lookup(Vector3f(0.4f, 1.9f, 0.4f), Vector3f(2, 0, 1), normal, point, collider, receiver, 0.5f));
    EXPECT_EQ(collider, 9);
    EXPECT_EQ(point.z, 6.0f);
    collider = -1;
    // The same cell seen from the opposite direction is face 1, which has no entry.
    EXPECT_FALSE(cache.Lookup(Vector3f(0, 0, 0), Vector3f(-1, 0, 0), normal, point, collider, receiver, 0.5f));
    EXPECT_EQ(collider, -1) << "a miss leaves the outputs alone";
    // Here the face matches and the cell does not: 0.6 / 0.5 floors to 1.
    EXPECT_FALSE(cache.Lookup(Vector3f(0.6f, 0, 0), Vector3f(1, 0, 0), normal, point, collider, receiver, 0.5f));
}

TEST(ParticleCollisionCache, StartsAgainPastItsEntryLimitAndBadCellSizesAreRaised)
{
    ParticleCollisionCache cache;
    Vector3f normal, point;
    int32_t collider = 0, receiver = 0;
    // With a cell size of 1 each i is a cell of its own, and the inclusive bound makes one insert
    // more than the limit, which forces the table to start again.
    for (size_t i = 0; i <= ParticleCollisionCache::kMaxEntries; ++i)
        cache.Insert(Vector3f(static_cast<float>(i), 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0),
                     static_cast<int32_t>(i), 0, 1.0f);
    EXPECT_LE(cache.Size(), ParticleCollisionCache::kMaxEntries);
    // The entry that overflowed the table must itself survive; starting again after storing it
    // instead of before would lose it.
    EXPECT_TRUE(cache.Lookup(Vector3f(static_cast<float>(ParticleCollisionCache::kMaxEntries), 0, 0), Vector3f(1, 0, 0),
                             normal, point, collider, receiver, 1.0f));
    // 0.00001 is positive but under the smallest size. NaN and infinity need their own handling,
    // as a plain maximum would let infinity through.
    for (float bad :
         {0.0f, -1.0f, 0.00001f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(ParticleCollisionCache::SafeVoxelSize(bad), 0.0001f) << bad;
    EXPECT_EQ(ParticleCollisionCache::SafeVoxelSize(0.25f), 0.25f);
}

TEST(CollisionModule, ValidateClampsScalarsSpeedsRadiusAndCellSize)
{
    CollisionModule m;
    m.m_Bounce.scalar = 3.0f;
    m.m_Dampen.scalar = -1.0f;
    m.m_EnergyLossOnCollision.scalar = std::numeric_limits<float>::quiet_NaN();
    m.maxKillSpeed = -5.0f;
    // Valid alone, but above the maximum once that has been clamped from -5 to 0. The expected 0
    // therefore depends on the maximum being clamped first and the minimum then being limited by
    // it.
    m.minKillSpeed = 2.0f;
    m.radiusScale = 0.0f;
    m.maxCollisionShapes = -4;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.00005f, -2.0f})
    {
        // Each pass validates the whole module again. The other fields are settled by the first
        // pass, so the checks after the loop also show that repeated validation leaves them
        // unchanged.
        m.voxelSize = bad;
        m.Validate();
        EXPECT_EQ(m.voxelSize, 0.0001f) << bad;
    }
    EXPECT_EQ(m.m_Bounce.scalar, 2.0f);
    EXPECT_EQ(m.m_Dampen.scalar, 0.0f);
    EXPECT_EQ(m.m_EnergyLossOnCollision.scalar, 0.0f);
    EXPECT_EQ(m.maxKillSpeed, 0.0f);
    EXPECT_EQ(m.minKillSpeed, 0.0f);
    EXPECT_EQ(m.radiusScale, 0.01f);
    EXPECT_EQ(m.maxCollisionShapes, 0);
}

namespace collision_tests
{
// Gives the module a named field to be stored under. Validation follows the transfer, so a loaded
// value is clamped after it is read, while a written value goes out as it was set.
struct CollisionHolder
{
    CollisionModule module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(module, "CollisionModule");
        module.Validate();
    }
};

// The layout of versions 1 and 2: v1 had plain floats for the three curves.
struct OldCollision
{
    // Selects the layout written by Transfer; it is reported through SetVersion and is not a field
    // of the record.
    int version = 2;
    int32_t type = 1, mode = 0;
    float dampen = 0.25f, bounce = 0.5f, energyLoss = 0.75f;
    float radiusScale = 1.0f;
    static const char* GetTypeString() { return "CollisionModule"; }
    template <typename TF> void Transfer(TF& t)
    {
        // The version has to be declared before the fields, as the reader picks its upgrade by it.
        t.SetVersion(version);
        bool enabled = true;
        t.Transfer(enabled, "enabled");
        // The bool takes one byte, so the stream is padded before the four-byte integers that
        // follow.
        t.Align();
        t.Transfer(type, "type");
        t.Transfer(mode, "collisionMode");
        if (version <= 1)
        {
            t.Transfer(dampen, "dampen");
            t.Transfer(bounce, "bounce");
            t.Transfer(energyLoss, "energyLossOnCollision");
        }
        t.Transfer(radiusScale, "radiusScale");
    }
};
struct OldHolder
{
    // The field name and the type strings equal those of CollisionHolder, which is how the
    // tolerant reader matches the old record to the current module.
    OldCollision module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "CollisionModule"); }
};

// The type tree is built from the old layout because it has to describe the bytes as written. The
// read must be tolerant: it matches fields by that tree, whereas a plain stream read would take
// the old bytes in the current order.
void LoadOld(OldHolder& old, CollisionHolder& loaded)
{
    const std::vector<uint8_t> bytes = WriteStoredRecord(old, "Holder");
    const TypeTree tree = StoredTypeTree(old, "Holder");
    ReadStoredRecord(bytes, loaded, "Holder", StoredReadKind::Tolerant, &tree);
}
} // namespace collision_tests

TEST(CollisionModuleStoredForm, RoundTripsAndUpgradesEarlierVersions)
{
    collision_tests::CollisionHolder in;
    in.module.type = 1;
    in.module.quality = 2;
    in.module.voxelSize = 0.25f;
    in.module.m_Bounce.Reset(MinMaxCurveMode::Constant, 3.0f); // stored out of range
    in.module.planes[2] = PPtr<Transform>(42);
    in.module.collidesWith.m_Bits = 0x0F;
    const std::vector<uint8_t> bytes = WriteStoredRecord(in, "Holder");
    const TypeTree tree = StoredTypeTree(in, "Holder");
    // Both readers get the same bytes and must agree when the layout is current.
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        collision_tests::CollisionHolder out;
        ReadStoredRecord(bytes, out, "Holder", kind, &tree);
        EXPECT_EQ(out.module.type, 1);
        EXPECT_EQ(out.module.quality, 2);
        EXPECT_EQ(out.module.voxelSize, 0.25f);
        EXPECT_EQ(out.module.m_Bounce.scalar, 2.0f) << "the check after loading";
        EXPECT_EQ(out.module.planes[2].GetInstanceID(), 42);
        EXPECT_EQ(out.module.collidesWith.m_Bits, 0x0Fu);
    }

    collision_tests::OldHolder v2;
    collision_tests::CollisionHolder world3D, world2D, upgraded;
    // A version 2 record with type 1 and mode 0 has its stored scale of 1 replaced by 0.01 on
    // loading.
    collision_tests::LoadOld(v2, world3D);
    EXPECT_EQ(world3D.module.radiusScale, 0.01f) << "version 2, World, 3D";
    v2.module.mode = 1;
    collision_tests::LoadOld(v2, world2D);
    EXPECT_EQ(world2D.module.radiusScale, 1.0f) << "2D keeps its scale";
    collision_tests::OldHolder v1;
    // In version 1 the three values are plain floats, and the reader has to turn each into a curve
    // whose scalar is that float. Type 0 selects planes, keeping the World radius upgrade out of
    // this case.
    v1.module.version = 1;
    v1.module.type = 0;
    collision_tests::LoadOld(v1, upgraded);
    EXPECT_EQ(upgraded.module.m_Dampen.scalar, 0.25f);
    EXPECT_EQ(upgraded.module.m_Bounce.scalar, 0.5f);
    EXPECT_EQ(upgraded.module.m_EnergyLossOnCollision.scalar, 0.75f);
}

TEST(CollisionModule, PlaneHitsMirrorOrFlattenTheMotionByBounceAndDampen)
{
    // Bounce scales the motion along the normal and dampen then takes a share of the result. In
    // the last row (1, -1, 0) mirrors to (1, 1, 0) and loses half, giving (0.5, 0.5, 0). With
    // bounce 0 in the second row the part into the plane vanishes and the sliding part stays.
    const struct
    {
        float bounce, dampen;
        Vector3f in, out;
    } cases[] = {
        {1.0f, 0.0f, {0, -1, 0}, {0, 1, 0}},
        {0.0f, 0.0f, {1, -1, 0}, {1, 0, 0}},
        {1.0f, 0.5f, {1, -1, 0}, {0.5f, 0.5f, 0}},
    };
    for (const auto& c : cases)
    {
        CollidingSystem s;
        // Slot 1 is used and slot 0 stays empty, so an empty slot must not end the search for
        // planes.
        s.AddPlane(1, Vector3f(0, 0, 0));
        s.C().m_Bounce.Reset(MinMaxCurveMode::Constant, c.bounce);
        s.C().m_Dampen.Reset(MinMaxCurveMode::Constant, c.dampen);
        // Just through the plane after a step of 0.1 s.
        s.SetParticles({{Vector3f(0, -0.1f, 0), c.in}});
        s.Collide();
        ExpectCollisionVector(s.Velocity(0), c.out, "velocity");
        EXPECT_GE(s.Position(0).y, 0.0f) << "back on the plane's front";
    }
}

TEST(CollisionModule, ParticlesBehindAPlaneStillHitItAndUnresolvedPlanesAreSkipped)
{
    CollidingSystem s;
    // Plane slots: a missing object, an object that is not a Transform, then the plane.
    s.C().planes[0] = PPtr<Transform>(987654);
    s.C().planes[1] = PPtr<Transform>(s.go->GetInstanceID()); // a GameObject, not a Transform
    s.AddPlane(4, Vector3f(0, 2, 0));
    s.C().collisionMessages = true;
    // The first particle is one unit under the plane at y = 2 and is moving further away, yet
    // counts as hitting it: a plane is a half space, not a surface to be crossed. The second is in
    // front of it and rising.
    s.SetParticles({{Vector3f(0, 1, 0), Vector3f(0, -1, 0)}, {Vector3f(0, 5, 0), Vector3f(0, 1, 0)}});
    s.Collide();
    ExpectCollisionVector(s.Velocity(0), Vector3f(0, 1, 0), "behind and moving away: reflected toward the plane");
    ExpectCollisionVector(s.Velocity(1), Vector3f(0, 1, 0), "in front: untouched");
    ASSERT_EQ(s.P().collisionEvents.size(), 1u);
    // The event names the plane's Transform, not its game object.
    EXPECT_EQ(s.P().collisionEvents[0].colliderInstanceID, s.C().planes[4].GetInstanceID());

    CollidingSystem none;
    none.C().planes[0] = PPtr<Transform>(987654);
    none.C().collisionMessages = true;
    none.SetParticles({{Vector3f(0, -1, 0), Vector3f(0, -1, 0)}});
    none.Collide();
    ExpectCollisionVector(none.Velocity(0), Vector3f(0, -1, 0), "no plane, no hit");
    EXPECT_TRUE(none.P().collisionEvents.empty());
}

TEST(CollisionModule, EnergyLossAgesByHitsAndKillSpeedsKill)
{
    CollidingSystem s;
    s.AddPlane(0, Vector3f(0, 0, 0));
    s.C().m_EnergyLossOnCollision.Reset(MinMaxCurveMode::Constant, 0.5f);
    s.SetParticles({{Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0)}});
    // Each hit at an energy loss of 0.5 adds 50 to the age in percent. The third would reach 150
    // but stops just above 100, the value that marks a particle as dead.
    const float expected[] = {50.0f, 100.0f, 100.00001f};
    for (float age : expected)
    {
        // The previous bounce left the particle in front of the plane and moving away, so both
        // values are put back to make the next step hit again.
        s.P().position[1][0] = -0.1f;
        s.P().velocity[1][0] = -1.0f;
        s.Collide();
        EXPECT_FLOAT_EQ(s.P().agePercent[0], age);
    }

    CollidingSystem fast;
    fast.AddPlane(0, Vector3f(0, 0, 0));
    // A limit of 0 makes any speed above 0 fatal on a hit, here 0.01. The second particle moves
    // faster but is 3 units above the plane, which shows that the limit applies to hits alone.
    fast.C().maxKillSpeed = 0.0f;
    fast.C().Validate();
    fast.SetParticles({{Vector3f(0, -0.1f, 0), Vector3f(0, -0.01f, 0)}, {Vector3f(0, 3, 0), Vector3f(0, -1, 0)}});
    fast.Collide();
    EXPECT_GT(fast.P().agePercent[0], 100.0f) << "every moving hit dies";
    EXPECT_EQ(fast.P().agePercent[1], 0.0f) << "no hit, no death";

    CollidingSystem slow;
    slow.AddPlane(0, Vector3f(0, 0, 0));
    // The particle leaves the plane at speed 1, under the minimum of 2. It is killed through its
    // age while its velocity is still reflected.
    slow.C().minKillSpeed = 2.0f;
    slow.SetParticles({{Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0)}});
    slow.Collide();
    EXPECT_GT(slow.P().agePercent[0], 100.0f);
    ExpectCollisionVector(slow.Velocity(0), Vector3f(0, 1, 0), "still bounced");
}

TEST(CollisionModule, LowQualityQueriesEveryFifthFrameAndTheCacheAnswersBetween)
{
    // The state carried from frame to frame by the caller: the countdown to the next querying
    // frame and the cached budget. Both must start at 0 for the first frame to query.
    int32_t countdown = 0, cached = 0;
    std::vector<int32_t> budgets;
    for (int frame = 0; frame < 10; ++frame)
        budgets.push_back(CollisionModule::FrameRaycastBudget(2, 100, countdown, cached));
    EXPECT_EQ(budgets, (std::vector<int32_t>{100, 0, 0, 0, 0, 100, 0, 0, 0, 0}));
    // The countdown is left as the Low frames ended it, so this also shows that High does not wait
    // for it.
    EXPECT_EQ(CollisionModule::FrameRaycastBudget(0, 100, countdown, cached), 100) << "High takes part every frame";

    collision_tests::CountingWorld world;
    // Installed before the system runs and removed before world is destroyed, by order of
    // declaration.
    const ScopedGlobal<IRaycast*> slot(&SetRaycastInterface, &world, GetRaycastInterface());
    CollidingSystem s;
    s.C().type = 1;
    s.C().quality = 2;
    s.C().radiusScale = 0.01f;
    // Four particles crossing y = 0 in one cell, falling 1 unit per second.
    const auto reset = [&s]()
    {
        s.SetParticles({{Vector3f(0.1f, -0.05f, 0.1f), Vector3f(0, -1, 0)},
                        {Vector3f(0.2f, -0.05f, 0.1f), Vector3f(0, -1, 0)},
                        {Vector3f(0.1f, -0.05f, 0.2f), Vector3f(0, -1, 0)},
                        {Vector3f(0.2f, -0.05f, 0.2f), Vector3f(0, -1, 0)}});
    };
    // The budget loop above used the same variables; clearing them makes frame 0 of this loop a
    // querying frame again.
    countdown = 0;
    cached = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        reset();
        // A budget of 4 covers the four particles in frames 0 and 5. In the other frames it is 0,
        // and the bounce must come from entries stored by the last query.
        s.Collide(0.1f, CollisionModule::FrameRaycastBudget(2, 4, countdown, cached));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(s.Velocity(i).y, 1.0f, 1e-5f) << "frame " << frame << " particle " << i;
    }
    EXPECT_EQ(world.calls, 2) << "frames 0 and 5";
    ASSERT_NE(s.C().GetCache(), nullptr);

    // Back to High and to Low again: the cache keeps its entries.
    s.C().quality = 0;
    // High queries even though the cache could answer, raising the count to 3. The Low step after
    // it has no budget, so a bounce there proves that the entries outlived the change of quality.
    reset();
    s.Collide(0.1f, 4);
    EXPECT_EQ(world.calls, 3);
    s.C().quality = 2;
    reset();
    s.Collide(0.1f, 0);
    EXPECT_EQ(world.calls, 3);
    EXPECT_NEAR(s.Velocity(0).y, 1.0f, 1e-5f) << "answered from the cache";
}

TEST(CollisionModule, Collision2DFindsNothingAndSaysNothing)
{
    CollidingSystem s;
    s.C().type = 1;
    // Mode 1 is 2D. Messages are on and the motion is one that would hit a plane at y = 0, so an
    // empty event list means that nothing was found.
    s.C().collisionMode = 1;
    s.C().collisionMessages = true;
    s.SetParticles({{Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0)}});
    // Capturing starts before the step, so anything it prints is seen.
    ConsoleCapture console;
    s.Collide();
    ExpectCollisionVector(s.Velocity(0), Vector3f(0, -1, 0), "no 2D collider exists");
    EXPECT_TRUE(s.P().collisionEvents.empty());
    EXPECT_EQ(console.Text(), "");
}

TEST(CollisionModule, PlanesAndEventsFollowALocalSimulationSpace)
{
    CollidingSystem s;
    s.ps->GetSettings().moveWithTransform = 0;
    // The system sits at y = 5: the world's plane y = 0 is local y = -5.
    s.ps->GetState().localToWorld.SetTranslate(Vector3f(0, 5, 0));
    // The two matrices are set by hand and must be inverses of each other: planes go into local
    // space through one, event points back to world space through the other.
    s.ps->GetState().worldToLocal.SetTranslate(Vector3f(0, -5, 0));
    s.AddPlane(0, Vector3f(0, 0, 0));
    s.C().collisionMessages = true;
    // Local y = -5.1 is 0.1 under the plane, which lies at local y = -5. Mirrored about it the
    // particle ends at -4.9.
    s.SetParticles({{Vector3f(0, -5.1f, 0), Vector3f(0, -1, 0)}});
    s.Collide();
    ExpectCollisionVector(s.Velocity(0), Vector3f(0, 1, 0), "velocity");
    EXPECT_NEAR(s.Position(0).y, -4.9f, 1e-5f);
    ASSERT_EQ(s.P().collisionEvents.size(), 1u);
    EXPECT_NEAR(s.P().collisionEvents[0].values[1], 0.0f, 1e-5f) << "the event's point is in world space";

    // A plane holds the points where normal · p + distance = 0, so a distance of -1 along +y means
    // y = 1. The matrix lifts it by 2 to y = 3, giving a distance of -3.
    const CollisionPlane tilted{Vector3f(0, 1, 0), -1.0f, 3}; // y = 1
    Matrix4x4f worldToLocal;
    worldToLocal.SetTranslate(Vector3f(0, 2, 0));
    CollisionPlane local;
    CollisionModule::TransformPlanesToSimulationSpace(&tilted, 1, worldToLocal, &local);
    EXPECT_NEAR(local.distance, -3.0f, 1e-5f) << "y = 3 locally";
    EXPECT_EQ(local.instanceID, 3);
}
