/*
 * Checks the values particles get at birth, the gravity applied to them later, and how the module
 * is clamped, stored and upgraded. Random values are not compared with recorded numbers: the tests
 * step generators of their own in the same order, so the order and number of draws are part of
 * what is tested. The module's generator has four lanes and fills particles in blocks of four,
 * lane k serving particle k of each block. Sign and gravity factors come from generators seeded by
 * the particle's own seed and leave the lanes alone. The gravity tests replace the global physics
 * module for the length of a scope.
 */
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The test counts this exact text in the console, so the wording and the double space must match
// what is logged.
const char kGravityWarning[] =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using "
    "a default value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings "
    "to fix this.";

// An emitter at the origin that faces along +z.
const Matrix4x4f kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Forces lane k's next output to seeds[k]: with x = 0 the step gives w ^ (w >> 19).
void ForceNextOutputs(RandomGenerator4& g, const uint32_t seeds[4])
{
    // Folding the seed with its own upper bits undoes the step: for seed 0x80000, w is 0x80001,
    // and w ^ (w >> 19) gives 0x80000 again. This works because a second shift by 19 leaves
    // nothing of a 32-bit value. Only the next output is forced; y and z keep their values and
    // shape the later ones.
    for (int k = 0; k < 4; ++k)
    {
        g.x[k] = 0;
        g.w[k] = seeds[k] ^ (seeds[k] >> 19);
    }
}

// The bytes are copied as they lie in memory, so the result can be compared with the packed words
// in the colour array.
uint32_t Packed(ColorRGBA32 c)
{
    uint32_t v;
    std::memcpy(&v, &c, 4);
    return v;
}

ParticleSystemSettings Settings(uint32_t seed = 42)
{
    ParticleSystemSettings s;
    s.randomSeed = seed;
    s.lengthInSec = 5.0f;
    return s;
}

// The curve's scalar holds the upper end and minScalar the lower one.
void RandomConstants(MinMaxCurve& c, float lo, float hi)
{
    c.Reset(MinMaxCurveMode::RandomBetweenConstants, hi);
    c.minScalar = lo;
}

// The gravity of a physics module, counting the queries.
class GravityOnlyPhysics final : public IPhysics
{
  public:
    // A strength other than 9.81 lets a test tell gravity taken from the module from the built-in
    // default.
    Vector3f gravity{0.0f, -2.0f, 0.0f};
    int queries = 0;
    Vector3f GetGravity() override
    {
        ++queries;
        return gravity;
    }
    // The remaining overrides exist to make the class concrete: they do nothing or return an empty
    // value.
    void OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, ::QueryTriggerInteraction,
                    IOverlapCallback&) override
    {
    }
    bool DescribeCollider(Collider&, ColliderDescription&) override { return false; }
    void CollectEnabledColliders(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetRigidbodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetRigidbodyState(Rigidbody&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(0, 0, 0); }
    bool IsRigidbodyKinematic(Rigidbody&) override { return false; }
    void SetCapsuleHeight(Collider&, float) override {}
    int32_t GetColliderMaterial(Collider&) override { return 0; }
    int32_t GetMeshColliderMesh(Collider&) override { return 0; }
    void* CreateKitMesh(Mesh&, bool, bool, const Matrix4x4f&, int32_t, float) override { return nullptr; }
    bool CookMeshToBytes(Mesh&, bool, bool, bool, dynamic_array<uint8_t>&) override { return false; }
    void ReleaseHeightField(physx::PxHeightField&) override {}
    physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc&) override { return nullptr; }
    void ReleaseTriangleMesh(physx::PxTriangleMesh&) override {}
    void ReleaseConvexMesh(physx::PxConvexMesh&) override {}
    void* CreateMeshFromBakedData(bool, const void*, uint32_t) override { return nullptr; }
    void FreeBlock(void*) override {}
    qv::Object* CreateManagedCollision(Collision&) override { return nullptr; }
};
} // namespace

TEST(InitialModule, GoldenStartValuesFollowTheDrawOrder)
{
    InitialModule m;
    RandomConstants(m.startLifetime, 1.0f, 3.0f);
    RandomConstants(m.startSize, 0.5f, 2.0f);
    RandomConstants(m.startRotation, -1.0f, 1.0f);
    // Half of the particles, on average, get the opposite rotation sign.
    m.randomizeRotationDirection = 0.5f;
    m.startColor.SetMode(static_cast<uint16_t>(MinMaxGradientMode::RandomBetweenColors));
    m.startColor.minColor = ColorRGBAf(1, 0, 0, 1);
    m.startColor.maxColor = ColorRGBAf(0, 0, 1, 1);
    m.emitColorTint = ColorRGBA32(255, 128, 255, 200);
    const ParticleSystemSettings settings = Settings(42);
    // The lanes are seeded from the settings' seed, so this has to come before the start for the
    // hand calculation below to match.
    m.Reseed(settings);
    ParticleArrays p;
    // Eight particles make two full blocks, so the second block shows whether the draws continue
    // correctly from the first.
    p.Resize(8);
    Matrix4x4f emitter = kIdentity;
    emitter.Get(0, 3) = 4.0f; // translation
    emitter.Get(2, 2) = 3.0f; // a scaled z axis: the direction is normalised
    m.StartParticles(settings, p, emitter, 0, 2.5f);

    // By hand: lane k seeded from 42 + 367 k; per block seed, lifetime, size, rotation, colour.
    RandomGenerator lanes[4];
    // The lane seeds are 42, 409, 776 and 1143.
    for (int k = 0; k < 4; ++k)
        lanes[k].Seed(42u + 367u * static_cast<uint32_t>(k));
    for (int block = 0; block < 2; ++block)
    {
        for (int k = 0; k < 4; ++k)
        {
            // A block takes five draws from each lane, so particle 5, which is lane 1 in the
            // second block, gets that lane's sixth to tenth outputs. The statements below must
            // keep the order of the draws.
            const size_t n = static_cast<size_t>(block * 4 + k);
            RandomGenerator& g = lanes[k];
            const uint32_t seed = g.Next();
            const float lifetime = 1.0f + 2.0f * RandomGenerator::ToFloat(g.Next());
            const float size = 0.5f + 1.5f * RandomGenerator::ToFloat(g.Next());
            const float rotation = -1.0f + 2.0f * RandomGenerator::ToFloat(g.Next());
            const float colorFactor = RandomGenerator::ToFloat(g.Next());
            // The sign comes from a separate generator seeded by the particle's seed, so it takes
            // no draw from the lane.
            RandomGenerator direction(seed + InitialModule::kRotationDirectionOffset);
            // The comparison is strict: a factor of exactly 0.5 gives -1.
            const float sign = RandomGenerator::ToFloat(direction.Next()) > 0.5f ? 1.0f : -1.0f;
            // The blend is done on byte colours with an integer factor, and the tint is multiplied
            // in afterwards. The same helpers are used here because a float calculation could
            // round to a different byte.
            const int f = ColorLerpFactor(colorFactor);
            const ColorRGBA32 color = MultiplyColor32(
                LerpColor32(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255), f), m.emitColorTint);

            EXPECT_EQ(p.randomSeed[n], seed) << n;
            EXPECT_FLOAT_EQ(p.invStartLifetime[n], 1.0f / lifetime) << n;
            EXPECT_FLOAT_EQ(p.size[0][n], size) << n;
            EXPECT_FLOAT_EQ(p.rotation[2][n], sign * rotation) << n;
            EXPECT_EQ(p.color[n], Packed(color)) << n;
            EXPECT_EQ(p.position[0][n], 4.0f);
            // The emitter's z axis has length 3, so a direction that was not normalised would give
            // 3 here.
            EXPECT_EQ(p.velocity[2][n], 1.0f);
            EXPECT_EQ(p.velocity[0][n], 0.0f);
            EXPECT_EQ(p.agePercent[n], 0.0f);
        }
    }
    // The generator moved on by exactly those draws.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(m.random.w[k], lanes[k].w) << k;
}

TEST(InitialModule, RotationSignFromTheDirectionShare)
{
    // A seed whose direction factor is exactly 0.
    uint32_t zeroSeed = 0;
    // The mask keeps 23 bits, so about one seed in 8.4 million fits and the search may run for
    // millions of steps. If none fitted, s would wrap round to 0 and end the loop, leaving
    // zeroSeed at 0 for the check below.
    for (uint32_t s = 1; s != 0; ++s)
    {
        RandomGenerator g(s + InitialModule::kRotationDirectionOffset);
        if ((g.Next() & 0x7FFFFFu) == 0)
        {
            zeroSeed = s;
            break;
        }
    }
    ASSERT_NE(zeroSeed, 0u);
    const uint32_t seeds[4] = {zeroSeed, 1u, 2u, 3u};
    const struct
    {
        // The sign is positive where the factor exceeds the share. With share 0 the factor 0 of
        // lane 0 does not, and stays negative while the others turn positive; with share 1 no
        // factor exceeds it, so all are negative.
        float share;
        float expected[4];
    } cases[] = {{0.0f, {-1, 1, 1, 1}}, {1.0f, {-1, -1, -1, -1}}};
    for (const auto& c : cases)
    {
        InitialModule m;
        m.startRotation.Reset(MinMaxCurveMode::Constant, 2.0f);
        m.randomizeRotationDirection = c.share;
        // The particle's seed is the first draw of a start, so forcing the next outputs chooses
        // the seeds. A Reseed after this line would undo it.
        ForceNextOutputs(m.random, seeds);
        ParticleArrays p;
        p.Resize(4);
        m.StartParticles(Settings(), p, kIdentity, 0, 0.0f);
        for (int k = 0; k < 4; ++k)
        {
            // If the forced seeds did not arrive, the sign check would be about other particles,
            // so the test stops here.
            ASSERT_EQ(p.randomSeed[k], seeds[k]);
            EXPECT_EQ(p.rotation[2][k], 2.0f * c.expected[k]) << "share " << c.share << " lane " << k;
        }
    }
}

TEST(InitialModule, OptionalDrawsAreTakenOnlyWhereTheyApply)
{
    // The generator after one start of 4 particles, and the colour factor draw it used last.
    const auto run = [](bool size3D, bool arrays3DSize, bool rotation3D, bool arrays3DRotation, ParticleArrays& p)
    {
        // Each run begins from the same seed, so the returned generator word differs only if a
        // different number of draws was taken.
        InitialModule m;
        // The ranges of the two size curves do not overlap, so a size shows which curve it came
        // from.
        RandomConstants(m.startSize, 1.0f, 2.0f);
        RandomConstants(m.startSizeY, 5.0f, 6.0f);
        m.size3D = size3D;
        m.rotation3D = rotation3D;
        m.emitSizeScale = Vector3f(1.0f, 2.0f, 3.0f);
        // The optional arrays are enabled before the resize, so they are there for the start to
        // fill.
        if (arrays3DSize)
            p.Enable3DSize();
        if (arrays3DRotation)
            p.Enable3DRotation();
        m.Reseed(Settings(9));
        p.Resize(4);
        m.StartParticles(Settings(9), p, kIdentity, 0, 0.0f);
        return m.random.w[0];
    };
    ParticleArrays plain, sized, rotated, both;
    const uint32_t base = run(false, false, false, false, plain);
    EXPECT_EQ(run(false, true, false, false, sized), base) << "size3D off: one size draw";
    EXPECT_EQ(run(false, false, true, false, rotated), base) << "rotation3D without the arrays: no draws";
    // With both the flags and the arrays set, the extra axes take draws of their own and the
    // generator ends up elsewhere.
    EXPECT_NE(run(true, true, true, true, both), base);
    for (int k = 0; k < 4; ++k)
    {
        // With size3D off the single size draw serves all three axes, and the scales 1, 2 and 3
        // are applied to it.
        EXPECT_EQ(sized.size[0][k], plain.size[0][k]);
        EXPECT_EQ(sized.size[1][k], 2.0f * plain.size[0][k]);
        EXPECT_EQ(sized.size[2][k], 3.0f * plain.size[0][k]);
        // The y range starts at 5 and is scaled by 2, which gives at least 10; a reused x draw
        // could reach no more than 4.
        EXPECT_GE(both.size[1][k], 10.0f) << "its own draw, scaled by 2";
    }
}

TEST(InitialModule, StartResetsOptionalArraysAndClampsTheLifetime)
{
    InitialModule m;
    // A lifetime of 0 would make the inverse infinite. The expected 100000 means that the start
    // holds the lifetime at 0.00001 or more.
    m.startLifetime.Reset(MinMaxCurveMode::Constant, 0.0f);
    ParticleArrays p;
    p.EnableAxisOfRotation();
    p.EnableAngularVelocity();
    p.Enable3DRotation();
    p.EnableEmitterVelocity();
    p.EnableLightBits();
    p.EnableTrails();
    p.EnableCustomData(0);
    p.SetSubEmitterAccumulatorCount(1);
    p.Resize(6);
    // Non-zero leftovers imitate slots used by earlier particles; without them the resets could
    // not be told from fresh arrays.
    for (size_t i = 0; i < 6; ++i)
    {
        p.angularVelocity[0][i] = 9.0f;
        p.emitterVelocity[1][i] = 9.0f;
        p.customData[0][2][i] = 9.0f;
        p.subEmitterAccumulators[0][i] = 9.0f;
        p.lightBits.set(i, true);
        p.trails.count[i] = 2;
    }
    // The start covers indices 2 to 5, so the first index need not be a multiple of four, and
    // particles 0 and 1 must keep their values.
    m.StartParticles(Settings(), p, kIdentity, 2, 0.0f);
    EXPECT_EQ(p.angularVelocity[0][0], 9.0f) << "particles before the first index are kept";
    EXPECT_TRUE(p.lightBits.test(1));
    for (size_t i = 2; i < 6; ++i)
    {
        EXPECT_EQ(p.invStartLifetime[i], 100000.0f);
        EXPECT_EQ(p.angularVelocity[0][i], 0.0f);
        EXPECT_EQ(p.emitterVelocity[1][i], 0.0f);
        EXPECT_EQ(p.customData[0][2][i], 0.0f);
        EXPECT_EQ(p.subEmitterAccumulators[0][i], 0.0f);
        EXPECT_FALSE(p.lightBits.test(i));
        EXPECT_EQ(p.trails.count[i], 0u);
        EXPECT_EQ(p.axisOfRotation[2][i], 1.0f) << "no emit axis: (0, 0, 1)";
    }
}

TEST(InitialModule, GravityFromPhysicsOrTheDefaultWithOneWarning)
{
    // The warning is logged once per process through a global flag. It is cleared here so that a
    // test which ran earlier and logged it cannot change the count below; the third argument hands
    // over the previous value.
    const ScopedGlobal<bool> warning(&SetParticleGravityWarningLogged, false, SetParticleGravityWarningLogged(false));
    GravityOnlyPhysics physics;
    InitialModule m;
    {
        // The fake is installed for this inner block alone, so the second half of the test can run
        // with no physics module.
        const ScopedGlobal<IPhysics*> module(&SetPhysicsModule, &physics, GetPhysicsModule());
        EXPECT_EQ(m.GetGravity().y, 0.0f);
        EXPECT_EQ(physics.queries, 0) << "a modifier of 0 never asks";
        m.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
        EXPECT_EQ(m.GetGravity().y, -2.0f);
        EXPECT_EQ(physics.queries, 1);
    }
    const ScopedGlobal<IPhysics*> stripped(&SetPhysicsModule, nullptr, GetPhysicsModule());
    ConsoleCapture console;
    // A modifier of 0 returns before the default is looked up, so it must not log the warning
    // either.
    m.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
    EXPECT_EQ(m.GetGravity().y, 0.0f);
    EXPECT_FALSE(console.Contains("gravityModifier"));
    m.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
    // Gravity is asked for twice on purpose: both calls give the default, but the flag lets the
    // warning through once.
    EXPECT_FLOAT_EQ(m.GetGravity().y, -9.81f);
    EXPECT_FLOAT_EQ(m.GetGravity().y, -9.81f);
    EXPECT_EQ(console.Count(kGravityWarning), 1u);
}

TEST(InitialModule, ApplyGravityPerModeAndClearsTheStepAccumulators)
{
    GravityOnlyPhysics physics;
    const ScopedGlobal<IPhysics*> module(&SetPhysicsModule, &physics, GetPhysicsModule());
    ParticleSystemSettings settings = Settings();
    settings.moveWithTransform = 1; // world
    ParticlePlaybackState state;
    ParticleArrays p;
    p.EnableAngularVelocity();
    // Five particles are one block of four and a single one left over, so the remainder is covered
    // too.
    p.Resize(5);
    // Gravity is added to the velocities in place, so each case has to start from the same values
    // again. The accumulators get non-zero values so that clearing them can be seen.
    const auto reset = [&p]
    {
        for (size_t i = 0; i < 5; ++i)
        {
            p.randomSeed[i] = 100u + static_cast<uint32_t>(i);
            for (int a = 0; a < 3; ++a)
            {
                p.velocity[a][i] = 1.0f;
                p.animatedVelocity[a][i] = 7.0f;
            }
            p.angularVelocity[2][i] = 3.0f;
        }
    };
    InitialModule m;
    m.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.5f);
    reset();
    m.ApplyGravity(settings, state, p, 0, 5, 0.1f, false);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(p.velocity[1][i], 1.0f - 0.5f * 0.1f * 2.0f);
        // The animated velocity is cleared on each call, the angular velocity only when the last
        // argument is true.
        EXPECT_EQ(p.animatedVelocity[0][i], 0.0f);
        EXPECT_EQ(p.angularVelocity[2][i], 3.0f) << "kept without the flag";
    }
    // Random between constants: each particle's own factor from its seed.
    RandomConstants(m.gravityModifier, 0.0f, 1.0f);
    reset();
    m.ApplyGravity(settings, state, p, 0, 5, 0.1f, true);
    for (size_t i = 0; i < 5; ++i)
    {
        // The factor depends on the particle's seed and a fixed offset, so it is the same in each
        // step of the particle's life. The velocity ends between 1.0 for r = 0 and just above 0.8
        // as r nears 1.
        RandomGenerator g(p.randomSeed[i] + InitialModule::kGravityModifierOffset);
        const float r = RandomGenerator::ToFloat(g.Next());
        EXPECT_FLOAT_EQ(p.velocity[1][i], 1.0f - 0.2f * r) << i;
        EXPECT_EQ(p.angularVelocity[2][i], 0.0f);
    }
    // Local space: gravity turned by the world-to-local rotation (a half turn about x here).
    settings.moveWithTransform = 0;
    // The matrix flips y and z, so gravity (0, -2, 0) becomes (0, 2, 0) and one second takes the
    // velocity from 1 to 3.
    state.worldToLocal = Matrix4x4f{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    m.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
    reset();
    m.ApplyGravity(settings, state, p, 0, 5, 1.0f, false);
    EXPECT_FLOAT_EQ(p.velocity[1][0], 3.0f);
    // Tiny gravity is skipped in the constant modes.
    physics.gravity = Vector3f(0.0f, 1e-5f, 0.0f);
    reset();
    m.ApplyGravity(settings, state, p, 0, 5, 1.0f, false);
    // A float can tell 1.00001 from 1, so this exact match shows that the addition was skipped and
    // not lost to rounding.
    EXPECT_EQ(p.velocity[1][0], 1.0f);
}

namespace
{
struct InitialHolder
{
    InitialModule module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "InitialModule"); }
};
// The version 2 layout, cut down to a few fields. It stores gravityModifier as a plain float where
// the current module has a curve.
struct InitialV2
{
    // When false, the field is left out of both the bytes and the type tree, because both are made
    // by the same Transfer.
    bool storeGravity = true;
    float gravityModifier = 0.5f;
    float startLifetimeScalar = 2.0f;
    static const char* GetTypeString() { return "InitialModule"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        bool enabled = false;
        t.Transfer(enabled, "enabled");
        t.Align();
        // This is the one curve in the old record; the other start curves are absent and keep
        // whatever the loading module had.
        MinMaxCurve lifetime;
        lifetime.Reset(MinMaxCurveMode::Constant, startLifetimeScalar);
        t.Transfer(lifetime, "startLifetime");
        if (storeGravity)
            t.Transfer(gravityModifier, "gravityModifier");
    }
};
struct InitialV2Holder
{
    InitialV2 module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "InitialModule"); }
};
} // namespace

TEST(InitialModuleStoredForm, RoundTripAndVersionTwoGravity)
{
    // The values chosen here must differ from the defaults, or a field that was not stored would
    // go unnoticed.
    InitialHolder in;
    RandomConstants(in.module.startSpeed, 1.0f, 4.0f);
    in.module.startColor.SetMode(static_cast<uint16_t>(MinMaxGradientMode::OneGradient));
    in.module.maxNumParticles = 77;
    in.module.size3D = true;
    in.module.randomizeRotationDirection = 0.25f;
    RandomConstants(in.module.gravityModifier, -1.0f, 2.0f);
    const std::vector<uint8_t> bytes = WriteStoredRecord(in, "Holder");
    const TypeTree tree = StoredTypeTree(in, "Holder");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        InitialHolder out;
        ReadStoredRecord(bytes, out, "Holder", kind, &tree);
        EXPECT_EQ(out.module.startSpeed.minScalar, 1.0f);
        EXPECT_EQ(out.module.startColor.GetMode(), MinMaxGradientMode::OneGradient);
        EXPECT_EQ(out.module.maxNumParticles, 77);
        EXPECT_TRUE(out.module.size3D);
        EXPECT_EQ(out.module.randomizeRotationDirection, 0.25f);
        EXPECT_EQ(out.module.gravityModifier.GetMode(), MinMaxCurveMode::RandomBetweenConstants);
        EXPECT_EQ(out.module.gravityModifier.minScalar, -1.0f);
    }
    for (bool stored : {true, false})
    {
        InitialV2Holder old;
        old.module.storeGravity = stored;
        const std::vector<uint8_t> oldBytes = WriteStoredRecord(old, "Holder");
        const TypeTree oldTree = StoredTypeTree(old, "Holder");
        InitialHolder out;
        // The 9 is there to be replaced: a stored float becomes a constant curve of 0.5, and a
        // missing one must give 0 instead of leaving the old value.
        out.module.gravityModifier.Reset(MinMaxCurveMode::Constant, 9.0f);
        ReadStoredRecord(oldBytes, out, "Holder", StoredReadKind::Tolerant, &oldTree);
        EXPECT_EQ(out.module.gravityModifier.GetMode(), MinMaxCurveMode::Constant);
        EXPECT_EQ(out.module.gravityModifier.scalar, stored ? 0.5f : 0.0f);
        EXPECT_FALSE(out.module.enabled) << "a stored false loads as false";
        EXPECT_EQ(out.module.startLifetime.scalar, 2.0f);
    }
}

TEST(InitialModule, ValidateClamps)
{
    InitialModule m;
    // Validate raises this to 0.05, well above the floor a start applies to the lifetime it has
    // drawn.
    m.startLifetime.scalar = 0.0f;
    // Speed may be negative, so its range runs to 100000 on both sides of zero.
    m.startSpeed.scalar = -1e9f;
    m.startSize.scalar = std::nanf("");
    m.startSizeZ.scalar = 1e9f;
    m.gravityModifier.scalar = 1e9f;
    m.startRotation.scalar = 1e9f;
    m.maxNumParticles = -4;
    // The share is a fraction and is held to at most 1.
    m.randomizeRotationDirection = 3.0f;
    m.Validate();
    EXPECT_EQ(m.startLifetime.scalar, 0.05f);
    EXPECT_EQ(m.startSpeed.scalar, -100000.0f);
    EXPECT_EQ(m.startSize.scalar, 0.0f);
    EXPECT_EQ(m.startSizeZ.scalar, 100000.0f);
    EXPECT_EQ(m.gravityModifier.scalar, 100000.0f);
    EXPECT_EQ(m.startRotation.scalar, 1e9f) << "rotations are not clamped";
    EXPECT_EQ(m.maxNumParticles, 0);
    EXPECT_EQ(m.randomizeRotationDirection, 1.0f);
}

TEST(InitialModule, ProceduralBatchSkipsBlocksThatAreAlreadyDead)
{
    InitialModule m;
    m.startLifetime.Reset(MinMaxCurveMode::Constant, 2.0f);
    m.Reseed(Settings());
    ParticleArrays p;
    p.EnableEmitterVelocity();
    // Room for 64 and a size of 32 leave space for all three blocks of the batch, so the count of
    // 4 comes from the dead blocks and not from a full buffer.
    p.Reserve(64);
    p.Resize(32);
    // Ten particles 0.25 s apart: particle I is 1 + 0.25 I s old against a lifetime of 2, so the
    // first block (ages 1..1.75) lives and the other two (2..2.75, 3..3.25) are dead.
    ProceduralEmissionBatch batch;
    batch.time = 1.0f;
    batch.baseAge = 1.0f;
    batch.spacingStart = 0.0f;
    batch.spacingStep = 0.25f;
    batch.count = 10;
    batch.spacedCount = 10;
    // The call reports through this how many particles it placed; p.Count() stays at 32 and says
    // nothing about it.
    size_t count = 0;
    // The copy is taken after the reseed and before the batch, so it can replay the batch's draws
    // below.
    const RandomGenerator4 before = m.random;
    m.StartProceduralBatch(Settings(), p, kIdentity, Vector3f(1, 2, 3), batch, count);
    EXPECT_EQ(count, 4u) << "only the first block lives";
    for (size_t i = 0; i < 4; ++i)
    {
        const float age = 1.0f + 0.25f * static_cast<float>(i);
        // The ages 1, 1.25, 1.5 and 1.75 of a life of 2 are 50, 62.5, 75 and 87.5 percent.
        EXPECT_FLOAT_EQ(p.agePercent[i], age / 2.0f * 100.0f) << i;
        EXPECT_EQ(p.invStartLifetime[i], 0.5f);
        EXPECT_EQ(p.emitterVelocity[1][i], 2.0f) << "the caller's emitter velocity";
    }
    // Draws: the living block seed, lifetime, size, rotation, colour; each dead block its lifetime.
    RandomGenerator4 expected = before;
    uint32_t sink[4];
    // Seven draws: five for the living block and one for each of the two dead ones, which are
    // given up once their lifetime is known. All four lanes step together, so comparing lane 0 is
    // enough.
    for (int d = 0; d < 5 + 2; ++d)
        expected.Next(sink);
    EXPECT_EQ(m.random.w[0], expected.w[0]);

    // A batch that does not fit the capacity stops short instead of writing past it.
    ParticleArrays small;
    // The limit is the capacity, which may be larger than the size of 1, so the check below
    // compares with Capacity() and not with Count().
    small.Resize(1);
    ProceduralEmissionBatch big;
    big.count = 1000;
    size_t placed = 0;
    m.StartProceduralBatch(Settings(), small, kIdentity, Vector3f(0, 0, 0), big, placed);
    EXPECT_LE(placed, small.Capacity());
}
