// The motion modules' kernels on particle arrays made by hand: velocity, inherited velocity,
// force, wind, limits and rotation.
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/WindZones.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Pi / 4 radians, 45 degrees: the z speed the rotation module gives with its default curve.
constexpr float kQuarterTurn = 0.7853982f;

// n particles at rest at the origin, newborn, living one second.
struct Motion
{
    ParticleArrays p;
    ParticleSystemSettings settings;
    ParticlePlaybackState state;

    explicit Motion(size_t n)
    {
        // Capacity is rounded up first because the kernels work on groups of four lanes, and
        // counts such as 5 or 6 leave the last group partly filled.
        p.Reserve(ParticleArrays::RoundCapacity(n));
        p.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = 0.0f;
                p.velocity[a][i] = 0.0f;
                p.animatedVelocity[a][i] = 0.0f;
            }
            // Only z is set: the x and y rotation arrays are there only after Enable3DRotation.
            p.rotation[2][i] = 0.0f;
            p.agePercent[i] = 0.0f;
            p.invStartLifetime[i] = 1.0f;
            // Neighbouring particles get different seeds and each run gets the same ones, so
            // random factors differ between particles but repeat between runs.
            p.randomSeed[i] = static_cast<uint32_t>(i * 7919u + 13u);
        }
    }
    // Lifetime L, aged `age` seconds.
    void SetAge(size_t i, float age, float lifetime)
    {
        p.invStartLifetime[i] = 1.0f / lifetime;
        // agePercent runs from 0 to 100, not 0 to 1: age 1.5 of lifetime 3 gives 50.
        p.agePercent[i] = age / lifetime * 100.0f;
    }
    Vector3f Animated(size_t i) const
    {
        return Vector3f(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]);
    }
    Vector3f Velocity(size_t i) const { return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]); }
    void SetVelocity(size_t i, Vector3f v)
    {
        // Reads x, y and z as an array of three, which relies on their lying next to each other in
        // Vector3f.
        for (int a = 0; a < 3; ++a)
            p.velocity[a][i] = (&v.x)[a];
    }
    // The emitter turned 90 degrees about z (its x axis is world y).
    void TurnAboutZ()
    {
        state.localToWorld.SetIdentity();
        state.localToWorld.Get(0, 0) = 0.0f;
        state.localToWorld.Get(1, 0) = 1.0f;
        state.localToWorld.Get(0, 1) = -1.0f;
        state.localToWorld.Get(1, 1) = 0.0f;
        state.worldToLocal = state.localToWorld;
        // The inverse of a rotation is its transpose, so swapping the two off-diagonal entries is
        // enough. World (x, y) becomes local (y, -x), so world x maps to local -y.
        std::swap(state.worldToLocal.Get(1, 0), state.worldToLocal.Get(0, 1));
    }
};

void ExpectVector(const Vector3f& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// A rising curve from 0 at time 0 to `top` at time 1.
void RisingCurve(MinMaxCurve& c, float top)
{
    // Reset comes first since it installs the default keys, and Rebuild last so the polynomials
    // follow the new ones. Slopes of 1 make a straight line, so the value is top * t and its
    // integral top * t^2 / 2.
    c.Reset(MinMaxCurveMode::Curve, top);
    AnimationCurve::Key keys[2];
    keys[0].time = 0.0f;
    keys[0].value = 0.0f;
    keys[1].time = 1.0f;
    keys[1].value = 1.0f;
    for (AnimationCurve::Key& k : keys)
        k.inSlope = k.outSlope = 1.0f;
    c.EnsureMaxCurve().Assign(keys, keys + 2);
    c.Rebuild();
}

template <typename M> struct Holder
{
    M module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, M::GetTypeString()); }
};

// Written and read back under the stream and the tolerant kinds, then the module's check.
template <typename M, typename Check> void RoundTrip(M& in, Check check)
{
    Holder<M> holder;
    holder.module = in;
    const std::vector<uint8_t> bytes = WriteStoredRecord(holder, "Holder");
    const TypeTree tree = StoredTypeTree(holder, "Holder");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Swapped, StoredReadKind::Tolerant})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // A fresh copy per kind, because swapping changes the bytes in place and the other kinds
        // need them in their original order.
        std::vector<uint8_t> data = bytes;
        if (kind == StoredReadKind::Swapped)
        {
            ASSERT_TRUE(SwapObjectBytes(tree, data.data(), data.size()));
        }
        Holder<M> out;
        ReadStoredRecord(data, out, "Holder", kind, &tree);
        // Validate runs before the check, so the callback sees the values after they have been
        // brought within their limits.
        out.module.Validate();
        check(out.module);
    }
}
} // namespace

TEST(VelocityModule, SpacesProceduralFormAndBounds)
{
    Motion m(6);
    VelocityModule v;
    v.x.Reset(MinMaxCurveMode::Constant, 1.0f);
    m.TurnAboutZ();
    // A world-space value on a local system is turned into local space; equal spaces are not.
    v.inWorldSpace = true;
    v.Update(m.settings, m.state, m.p, 0, 6);
    // World x is local -y under this transform. Update adds to animatedVelocity, so the next
    // update leaves the sum (0, -1) + (1, 0) = (1, -1).
    ExpectVector(m.Animated(5), 0, -1, 0);
    v.inWorldSpace = false;
    v.Update(m.settings, m.state, m.p, 0, 6);
    ExpectVector(m.Animated(0), 1, -1, 0);

    // Closed form: Constant 2 on x, 1.5 s old: x + 3 and animatedVelocity x + 2.
    Motion q(4);
    v.x.Reset(MinMaxCurveMode::Constant, 2.0f);
    q.SetAge(1, 1.5f, 3.0f);
    v.UpdateProcedural(q.settings, q.state, q.p, 0, 4);
    EXPECT_NEAR(q.p.position[0][1], 3.0f, 1e-5f);
    EXPECT_NEAR(q.p.animatedVelocity[0][1], 2.0f, 1e-6f);
    EXPECT_NEAR(q.p.position[0][0], 0.0f, 1e-6f) << "a newborn has not moved";

    // A rising curve integrates to t^2 / 2 x lifetime.
    RisingCurve(v.x, 2.0f);
    Motion c(1);
    c.SetAge(0, 1.0f, 2.0f);
    v.UpdateProcedural(c.settings, c.state, c.p, 0, 1);
    // t is 0.5, so the curve integrates to 2 * 0.5^2 / 2 = 0.25 over normalised life; times the
    // lifetime 2 that is 0.5.
    EXPECT_NEAR(c.p.position[0][0], 2.0f * 0.5f * 0.25f * 2.0f, 1e-4f);
    EXPECT_NEAR(c.p.animatedVelocity[0][0], 1.0f, 1e-4f);
    EXPECT_TRUE(v.FitsProcedural());

    // Bounds of Constant -2 over a longest lifetime of 5: x from -10 to 0.
    v.x.Reset(MinMaxCurveMode::Constant, -2.0f);
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    // The box grows from the origin, where a newborn sits, so the unmoved side hi.x stays 0 while
    // lo.x reaches -2 * 5.
    v.CalculateProceduralBounds(lo, hi, Matrix4x4f(Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1)), 5.0f);
    EXPECT_NEAR(lo.x, -10.0f, 1e-5f);
    EXPECT_EQ(hi.x, 0.0f);
    EXPECT_EQ(lo.y, 0.0f);
}

TEST(VelocityModule, RandomConstantsKeepEachParticlesFactorsForLife)
{
    Motion m(8);
    VelocityModule v;
    v.x.Reset(MinMaxCurveMode::RandomBetweenConstants, 1.0f);
    v.x.minScalar = -1.0f;
    v.y.Reset(MinMaxCurveMode::Constant, 3.0f); // a Constant y under a random x reads its own value
    v.Update(m.settings, m.state, m.p, 0, 8);
    std::vector<float> first(8);
    for (size_t i = 0; i < 8; ++i)
    {
        first[i] = m.p.animatedVelocity[0][i];
        // Cleared because Update adds to it; the age then jumps to 50, so a factor that depended
        // on age would show.
        m.p.animatedVelocity[0][i] = 0.0f;
        EXPECT_EQ(m.p.animatedVelocity[1][i], 3.0f);
        m.p.agePercent[i] = 50.0f;
    }
    v.Update(m.settings, m.state, m.p, 0, 8);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(m.p.animatedVelocity[0][i], first[i]) << i;
        uint32_t seeds[4] = {m.p.randomSeed[i], m.p.randomSeed[i], m.p.randomSeed[i], m.p.randomSeed[i]};
        float r[4];
        ParticleRandomFloats(seeds, VelocityModule::kRandomOffset, r);
        EXPECT_NEAR(first[i], -1.0f + 2.0f * r[0], 1e-6f) << "the first draw of the stream";
    }
}

TEST(VelocityModule, MixedModesLoadAndUpdateWithoutMissingCurves)
{
    // x a curve, y and z constants: after a load the constants own no curve records.
    VelocityModule in;
    RisingCurve(in.x, 4.0f);
    in.y.Reset(MinMaxCurveMode::Constant, 2.0f);
    in.z.Reset(MinMaxCurveMode::RandomBetweenConstants, 1.0f);
    // With both limits at 1 the random blend gives 1 whatever the factor, so the result has one
    // expected value.
    in.z.minScalar = 1.0f;
    in.enabled = true;
    RoundTrip(in,
              [](VelocityModule& v)
              {
                  Motion m(5);
                  for (size_t i = 0; i < 5; ++i)
                      m.SetAge(i, 0.5f, 1.0f);
                  v.Update(m.settings, m.state, m.p, 0, 5);
                  ExpectVector(m.Animated(4), 2, 2, 1, 1e-4f);
                  Motion q(5);
                  for (size_t i = 0; i < 5; ++i)
                      q.SetAge(i, 0.5f, 1.0f);
                  v.UpdateProcedural(q.settings, q.state, q.p, 0, 5);
                  // Half a life of 1 s: x moves 4 * 0.5^2 / 2 = 0.5, y 2 * 0.5 = 1 and z 0.5.
                  EXPECT_NEAR(q.p.position[0][3], 4.0f * 0.125f, 1e-4f);
                  EXPECT_NEAR(q.p.position[1][3], 1.0f, 1e-5f);
                  EXPECT_NEAR(q.p.position[2][3], 0.5f, 1e-5f);
                  Vector3f lo(0, 0, 0), hi(0, 0, 0);
                  v.CalculateProceduralBounds(lo, hi, Matrix4x4f(Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1)), 2.0f);
                  // Over a lifetime of 2, x reaches 4 * 1/2 * 2 = 4 and y 2 * 2 = 4.
                  EXPECT_NEAR(hi.x, 4.0f, 1e-4f);
                  EXPECT_NEAR(hi.y, 4.0f, 1e-5f);
                  EXPECT_TRUE(v.FitsProcedural());
              });
    ForceModule force;
    RisingCurve(force.y, 1.0f);
    RoundTrip(force,
              [](ForceModule& f)
              {
                  Motion m(3);
                  // Only y was given a curve here, so both the stepped and the closed-form path
                  // have to read x and z without needing one.
                  f.Update(m.settings, m.state, m.p, 0, 3, float4(1.0f));
                  f.UpdateProcedural(m.settings, m.state, m.p, 0, 3);
                  EXPECT_EQ(m.Velocity(0).x, 0.0f);
              });
}

TEST(InheritVelocityModule, WorldSpaceOnlyModesAndChecks)
{
    Motion m(4);
    InheritVelocityModule inherit;
    inherit.enabled = true;
    inherit.m_Curve.Reset(MinMaxCurveMode::Constant, 0.5f);
    inherit.SetMode(1);
    m.state.emitterVelocity = Vector3f(4, 0, -2);
    // A local-space system changes nothing.
    inherit.Update(m.settings, m.state, m.p, 0, 4);
    ExpectVector(m.Animated(0), 0, 0, 0);
    // Current: half the present emitter velocity in every update.
    m.settings.moveWithTransform = 1;
    inherit.Update(m.settings, m.state, m.p, 0, 4);
    ExpectVector(m.Animated(3), 2, 0, -1);
    inherit.Update(m.settings, m.state, m.p, 0, 4);
    ExpectVector(m.Animated(3), 4, 0, -2);

    // Initial with a constant was applied at birth: the update adds nothing.
    Motion b(4);
    b.settings.moveWithTransform = 1;
    inherit.SetMode(0);
    inherit.Update(b.settings, b.state, b.p, 0, 4);
    ExpectVector(b.Animated(0), 0, 0, 0);
    // Initial with a curve: the birth velocity x the curve of the age; without the birth arrays
    // nothing is read.
    RisingCurve(inherit.m_Curve, 1.0f);
    inherit.Update(b.settings, b.state, b.p, 0, 4);
    ExpectVector(b.Animated(0), 0, 0, 0);
    // The birth velocities are stored in arrays that need this call first; until then the update
    // above had nothing to scale.
    b.p.EnableEmitterVelocity();
    for (size_t i = 0; i < 4; ++i)
    {
        b.p.emitterVelocity[0][i] = 2.0f;
        b.p.emitterVelocity[1][i] = 0.0f;
        b.p.emitterVelocity[2][i] = 0.0f;
        b.p.agePercent[i] = 50.0f;
    }
    inherit.Update(b.settings, b.state, b.p, 0, 4);
    ExpectVector(b.Animated(2), 1, 0, 0, 1e-4f);

    // Checks: the scalar is clamped; a mode outside {0, 1} is Initial on read and in the setter.
    InheritVelocityModule stored;
    stored.m_Curve.Reset(MinMaxCurveMode::Constant, 250000.0f);
    // Written to the field directly, since SetMode would replace 2 with 0 before it could be
    // stored.
    stored.m_Mode = 2;
    RoundTrip(stored,
              [](InheritVelocityModule& read)
              {
                  EXPECT_EQ(read.m_Curve.scalar, 100000.0f);
                  EXPECT_EQ(read.m_Mode, 0);
              });
    for (int32_t mode : {-1, 2, 1 << 20})
    {
        inherit.SetMode(mode);
        EXPECT_EQ(inherit.m_Mode, 0) << mode;
    }
    inherit.m_Mode = 5; // written behind the setter's back: still read as Initial
    EXPECT_EQ(inherit.GetMode(), InheritVelocityMode::Initial);
}

TEST(ForceModule, AccelerationPerFrameFactorsAndClosedForm)
{
    Motion m(5);
    ForceModule f;
    f.y.Reset(MinMaxCurveMode::Constant, -9.81f);
    for (int update = 1; update <= 2; ++update)
    {
        f.Update(m.settings, m.state, m.p, 0, 5, float4(0.02f));
        // Each update adds -9.81 * 0.02 = -0.1962 to the velocity itself, so the second one ends
        // at twice that.
        EXPECT_NEAR(m.p.velocity[1][4], -0.1962f * static_cast<float>(update), 1e-5f);
    }

    // Random constants -1..1: with randomizePerFrame the factor changes between updates,
    // without it each particle keeps one.
    f.y.Reset(MinMaxCurveMode::Constant, 0.0f);
    f.x.Reset(MinMaxCurveMode::RandomBetweenConstants, 1.0f);
    f.x.minScalar = -1.0f;
    // Returns the velocity gained by particle 1 in each of three updates. Each call starts a new
    // Motion, so seeds and ages are equal between calls, while f is captured by reference and its
    // frame generator carries on from call to call.
    const auto deltas = [&f](bool perFrame)
    {
        f.randomizePerFrame = perFrame;
        Motion q(4);
        std::vector<float> out;
        for (int update = 0; update < 3; ++update)
        {
            // Velocity accumulates, so the effect of one update is the difference; with dt 1 it
            // equals the acceleration.
            const float before = q.p.velocity[0][1];
            f.Update(q.settings, q.state, q.p, 0, 4, float4(1.0f));
            out.push_back(q.p.velocity[0][1] - before);
        }
        return out;
    };
    const std::vector<float> fixed = deltas(false);
    EXPECT_EQ(fixed[0], fixed[1]);
    EXPECT_EQ(fixed[1], fixed[2]);
    ParticleSystemSettings seeded;
    seeded.randomSeed = 99;
    f.SeedFrameRandom(seeded);
    const std::vector<float> jitter = deltas(true);
    EXPECT_NE(jitter[0], jitter[1]);
    EXPECT_NE(jitter[1], jitter[2]);
    // Seeding again from the same settings restarts the generator, which would otherwise continue
    // where the last run ended.
    f.SeedFrameRandom(seeded);
    EXPECT_EQ(deltas(true), jitter) << "the reseeded generator repeats";
    EXPECT_FALSE(f.FitsProcedural()) << "per-frame factors have no closed form";

    // Closed form: Constant 2 on a particle 3 s old gives vx + 6 and x + 9.
    ForceModule c;
    c.x.Reset(MinMaxCurveMode::Constant, 2.0f);
    Motion q(2);
    q.SetAge(1, 3.0f, 6.0f);
    c.UpdateProcedural(q.settings, q.state, q.p, 0, 2);
    EXPECT_NEAR(q.p.velocity[0][1], 6.0f, 1e-5f);
    EXPECT_NEAR(q.p.position[0][1], 9.0f, 1e-4f);
    // A rising curve 0..a integrates to a t^2 / 2 and a t^3 / 6.
    RisingCurve(c.x, 6.0f);
    Motion r(1);
    r.SetAge(0, 1.0f, 2.0f);
    c.UpdateProcedural(r.settings, r.state, r.p, 0, 1);
    // Curve time is age over lifetime, so each integration multiplies by the lifetime once more: 2
    // for the velocity, 2 * 2 = 4 for the position. With t = 0.5 that gives 1.5 and 0.5.
    EXPECT_NEAR(r.p.velocity[0][0], 2.0f * 6.0f * 0.125f, 1e-4f);
    EXPECT_NEAR(r.p.position[0][0], 4.0f * 6.0f * 0.125f / 6.0f, 1e-4f);
    // Bounds: Constant 2 over a longest lifetime of 4 reaches x = 16.
    c.x.Reset(MinMaxCurveMode::Constant, 2.0f);
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    c.CalculateProceduralBounds(lo, hi, Matrix4x4f(Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1)), 4.0f);
    EXPECT_NEAR(hi.x, 16.0f, 1e-4f);
    EXPECT_EQ(lo.x, 0.0f);

    // A world-space force on a local system under a turned transform is turned into local space.
    Motion w(1);
    w.TurnAboutZ();
    ForceModule world;
    world.inWorldSpace = true;
    world.x.Reset(MinMaxCurveMode::Constant, 1.0f);
    world.Update(w.settings, w.state, w.p, 0, 1, float4(1.0f));
    ExpectVector(w.Velocity(0), 0, -1, 0);
}

TEST(ExternalForcesModule, DirectionalSphericalPulseAndSpace)
{
    EXPECT_NEAR(ExternalForcesModule::PulsedStrength(2.0f, 1.0f, 0.5f, 0.0f), 1.999f * 2.0f, 1e-6f);
    // With a pulse magnitude of 0 the strength is the main value even at time 7; the zones below
    // use 0 to get a steady wind.
    EXPECT_EQ(ExternalForcesModule::PulsedStrength(2.0f, 0.0f, 0.5f, 7.0f), 2.0f);

    WindZone directional;
    directional.windMain = 2.0f;
    directional.windPulseMagnitude = 0.0f;
    WindZone spherical;
    spherical.mode = static_cast<int32_t>(WindMode::Spherical);
    spherical.radius = 10.0f;
    spherical.windMain = 1.0f;
    spherical.windPulseMagnitude = 0.0f;

    ExternalForcesModule module;
    dynamic_array<WindSource> sources(kMemTempJobAlloc);
    ExternalForcesModule::GatherWindSources(sources, 0.0f);
    EXPECT_TRUE(sources.empty()) << "nothing inserts zones outside tests";
    {
        WindZoneNode node;
        // The list refers to the zone itself: changing directional further down takes effect at
        // the next gather without inserting it again. The zone therefore has to stay alive while
        // its node is listed.
        InsertWindZone(node, directional);
        ExternalForcesModule::GatherWindSources(sources, 0.0f);
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].direction.z, 1.0f);
        Motion m(3);
        for (int update = 1; update <= 2; ++update)
        {
            module.Update(m.settings, m.state, sources.data(), sources.size(), m.p, 0, 3, float4(0.1f));
            EXPECT_NEAR(m.p.velocity[2][2], 0.2f * static_cast<float>(update), 1e-6f);
        }
        // A local system under a turned transform: the forward axis is brought into local space.
        directional.placement.SetIdentity();
        directional.placement.Get(0, 2) = 1.0f; // forward along world x
        directional.placement.Get(2, 2) = 0.0f;
        // sources is a snapshot, so the new placement counts only after gathering again, which
        // replaces the old entries.
        ExternalForcesModule::GatherWindSources(sources, 0.0f);
        Motion t(1);
        t.TurnAboutZ();
        module.Update(t.settings, t.state, sources.data(), sources.size(), t.p, 0, 1, float4(1.0f));
        // Wind along world x is local -y here, with strength 2 for one second.
        ExpectVector(t.Velocity(0), 0, -2, 0);
    }
    EXPECT_FALSE(GetWindZoneList().IsListed()) << "a destroyed node leaves the list";

    WindZoneNode node;
    InsertWindZone(node, spherical);
    ExternalForcesModule::GatherWindSources(sources, 0.0f);
    Motion m(3);
    // Three cases in one sphere of radius 10: particle 0 inside at distance 5, particle 1 outside
    // at 12, and particle 2 on the centre, where no direction towards it exists.
    m.p.position[0][0] = 5.0f;
    m.p.position[0][1] = 12.0f;
    // The module tests the sphere against these bounds and can skip it whole, so they have to be
    // set to cover the three positions.
    m.state.boundsMin = Vector3f(0, 0, 0);
    m.state.boundsMax = Vector3f(12, 0, 0);
    module.multiplier = 2.0f;
    module.Update(m.settings, m.state, sources.data(), sources.size(), m.p, 0, 3, float4(0.5f));
    ExpectVector(m.Velocity(0), -0.75f, 0, 0); // falloff 0.75 x force 1 x 2 x 0.5, towards the centre
    ExpectVector(m.Velocity(1), 0, 0, 0);
    ExpectVector(m.Velocity(2), 0, 0, 0);
    // A sphere missing the system's bounds is skipped whole.
    m.state.boundsMin = Vector3f(20, 20, 20);
    m.state.boundsMax = Vector3f(30, 30, 30);
    module.Update(m.settings, m.state, sources.data(), sources.size(), m.p, 0, 3, float4(0.5f));
    ExpectVector(m.Velocity(0), -0.75f, 0, 0);
    // node and spherical are locals, while the list is shared with other tests, so the zone is
    // taken out before they go away.
    RemoveWindZone(node);
}

TEST(ExternalForcesModule, TheUpdateJobReadsTheZonesGatheredForIt)
{
    GameObject* go = MakeGameObject("Wind", true);
    ParticleSystem* ps = AddComponent<ParticleSystem>(go);
    ParticleModuleSet& m = ps->GetModules();
    // Emission and gravity are turned off so that the wind alone moves the one particle set by
    // hand.
    m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
    m.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
    m.externalForcesModule.enabled = true;
    ps->Stop(false);
    ps->Play();
    ScriptParticle particle{};
    particle.startSize = Vector3f(1, 1, 1);
    particle.randomSeed = 1;
    particle.remainingLifetime = particle.startLifetime = 10.0f;
    ps->SetParticles(&particle, 1);
    WindZone zone;
    zone.windMain = 2.0f;
    zone.windPulseMagnitude = 0.0f;
    WindZoneNode node;
    InsertWindZone(node, zone);
    for (int update = 1; update <= 3; ++update)
    {
        ParticleUpdateJobData* d = ps->CreateUpdateJobData();
        ParticleSystem::Update(*d, kParticleUpdateUseFixedStep, 0, 0.1f);
        ParticleSystem::DestroyUpdateJobData(d);
    }
    // Stops the test here if the particle is gone, since index 0 below would then be out of range.
    ASSERT_EQ(ps->GetArrays().Count(), 1u);
    EXPECT_NEAR(ps->GetArrays().velocity[2][0], 0.6f, 1e-5f) << "0.2 per update of 0.1 s";
    RemoveWindZone(node);
    DestroyGameObjectTree(go);
}

TEST(ClampVelocityModule, DampedLimitsPerAxisAndChecks)
{
    ClampVelocityModule clamp;
    clamp.magnitude.Reset(MinMaxCurveMode::Constant, 4.0f);
    clamp.dampen = 0.5f;
    // The excess over the limit shrinks by the factor (1 - dampen)^(30 dt). Speed 10 over limit 4
    // has 6 to lose: one thirtieth of a second leaves 4 + 6 * 0.5 = 7, two leave 4 + 6 * 0.25 =
    // 5.5, and dt 0 changes nothing.
    const struct
    {
        float dt, expected;
    } cases[] = {{1.0f / 30.0f, 7.0f}, {1.0f / 15.0f, 5.5f}, {0.0f, 10.0f}};
    for (const auto& k : cases)
    {
        Motion m(2);
        // Speed 10 split between velocity and animatedVelocity: the total is limited.
        m.p.animatedVelocity[1][0] = 2.0f;
        m.SetVelocity(0, Vector3f(0, 8, 0));
        m.SetVelocity(1, Vector3f(0, 3, 0)); // below the limit: unchanged
        clamp.Update(m.settings, m.state, m.p, 0, 2, float4(k.dt));
        EXPECT_NEAR(m.p.velocity[1][0] + m.p.animatedVelocity[1][0], k.expected, 1e-4f) << k.dt;
        EXPECT_NEAR(m.p.velocity[1][1], 3.0f, 1e-6f);
    }
    // A motion near zero becomes none.
    Motion z(1);
    z.p.animatedVelocity[0][0] = 0.001f;
    clamp.Update(z.settings, z.state, z.p, 0, 1, float4(0.1f));
    // The correction goes into the velocity, which becomes the opposite of animatedVelocity, so
    // the sum is 0.
    EXPECT_EQ(z.p.velocity[0][0], -0.001f);

    // Per axis, limits 1, dampen 1: (3, -3, 0.5) becomes (1, -1, 0.5).
    ClampVelocityModule axes;
    axes.separateAxis = true;
    Motion a(1);
    a.SetVelocity(0, Vector3f(2, -2, 0.5f));
    a.p.animatedVelocity[0][0] = 1.0f;
    a.p.animatedVelocity[1][0] = -1.0f;
    // The limit acts on the total of velocity and animatedVelocity: x is 2 + 1 = 3 before and 1
    // after, while z at 0.5 is under its limit.
    axes.Update(a.settings, a.state, a.p, 0, 1, float4(1.0f / 60.0f));
    ExpectVector(a.Velocity(0) + a.Animated(0), 1, -1, 0.5f);
    // In another space the limits act along the module's axes: world x 10, world y 1 on a local
    // system turned 90 degrees (local x is world y).
    axes.inWorldSpace = true;
    axes.x.Reset(MinMaxCurveMode::Constant, 10.0f);
    Motion w(1);
    w.TurnAboutZ();
    w.SetVelocity(0, Vector3f(3, 0, 0));
    axes.Update(w.settings, w.state, w.p, 0, 1, float4(1.0f / 60.0f));
    // Local x speed 3 is world y speed 3, where the limit is 1. A limit applied along local x
    // would be 10 and leave the 3 unchanged.
    ExpectVector(w.Velocity(0), 1, 0, 0);

    // Checks: dampen into [0, 1], limits at least 0.
    const struct
    {
        float stored, expected;
    } dampens[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    for (const auto& k : dampens)
    {
        ClampVelocityModule in;
        in.dampen = k.stored;
        in.magnitude.Reset(MinMaxCurveMode::Constant, -3.0f);
        RoundTrip(in,
                  [&k](ClampVelocityModule& read)
                  {
                      EXPECT_EQ(read.dampen, k.expected) << k.stored;
                      EXPECT_EQ(read.magnitude.scalar, 0.0f);
                  });
    }
}

TEST(RotationModules, SignsAxesSpeedAndClosedForm)
{
    Motion m(8);
    m.p.EnableAngularVelocity();
    // The modules add to the angular velocities, so the arrays are zeroed between cases. x and y
    // are touched only when they exist.
    const auto clear = [&m]()
    {
        for (int a = 0; a < 3; ++a)
            if (a == 2 || m.p.has3DRotation)
                for (size_t i = 0; i < 8; ++i)
                    m.p.angularVelocity[a][i] = 0.0f;
    };
    clear();
    RotationModule rotation;
    // The second argument sets how many particles turn the other way: 0 leaves all eight positive,
    // 1 makes them all negative, and 0.5 gives a mix.
    rotation.Update(m.p, 0.0f, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(m.p.angularVelocity[2][i], kQuarterTurn, 1e-7f) << i;
    clear();
    rotation.Update(m.p, 1.0f, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(m.p.angularVelocity[2][i], -kQuarterTurn, 1e-7f) << i;

    // Separate axes: (1, 2, pi/4) x one sign per particle.
    m.p.Enable3DRotation();
    clear();
    rotation.separateAxes = true;
    rotation.x.Reset(MinMaxCurveMode::Constant, 1.0f);
    rotation.y.Reset(MinMaxCurveMode::Constant, 2.0f);
    rotation.Update(m.p, 0.5f, 0, 8);
    int negative = 0;
    for (size_t i = 0; i < 8; ++i)
    {
        // The z speed is a positive constant, so its sign shows the particle's direction, and x
        // and y have to carry the same one.
        const float sign = m.p.angularVelocity[2][i] > 0.0f ? 1.0f : -1.0f;
        negative += sign < 0.0f;
        EXPECT_EQ(m.p.angularVelocity[0][i], sign * 1.0f);
        EXPECT_EQ(m.p.angularVelocity[1][i], sign * 2.0f);
    }
    // Both signs have to occur among the eight; the fixed seeds make the outcome the same in each
    // run.
    EXPECT_GT(negative, 0);
    EXPECT_LT(negative, 8);

    // Both modules add: rotation, then rotation by speed with the same sign.
    rotation.separateAxes = false;
    RotationBySpeedModule bySpeed;
    RisingCurve(bySpeed.curve, 1.0f);
    // Speeds map from 0..10 to curve time 0..1: speed 5 reads 0.5, and speed 20 would read 2 but
    // is held at 1.
    bySpeed.range = Vector2f(0.0f, 10.0f);
    clear();
    m.SetVelocity(0, Vector3f(3, 4, 0));  // speed 5: curve(0.5)
    m.SetVelocity(1, Vector3f(0, 20, 0)); // speed 20: curve(1)
    rotation.Update(m.p, 0.0f, 0, 8);
    bySpeed.Update(m.p, 0.0f, 0, 8);
    EXPECT_NEAR(m.p.angularVelocity[2][0], kQuarterTurn + 0.5f, 1e-5f);
    EXPECT_NEAR(m.p.angularVelocity[2][1], kQuarterTurn + 1.0f, 1e-5f);
    EXPECT_NEAR(m.p.angularVelocity[2][2], kQuarterTurn, 1e-5f) << "at rest: curve(0)";

    // The stored range (5, 5) reads (5, 5.001).
    RotationBySpeedModule stored;
    stored.range = Vector2f(5.0f, 5.0f);
    RoundTrip(stored,
              [](RotationBySpeedModule& read)
              {
                  EXPECT_EQ(read.range.x, 5.0f);
                  // The end is pushed up by 0.001, so a range stored with equal ends still has a
                  // width to divide by.
                  EXPECT_EQ(read.range.y, 5.0f + 0.001f);
              });

    // Without angular velocities nothing is written.
    Motion bare(4);
    // bare never called EnableAngularVelocity, so there are no arrays to write to and both updates
    // have to leave it alone.
    rotation.Update(bare.p, 0.0f, 0, 4);
    bySpeed.Update(bare.p, 0.0f, 0, 4);
    EXPECT_FALSE(bare.p.hasAngularVelocity);

    // Closed form: Constant 2, 3 s old, positive sign: rotation z + 6.
    RotationModule two;
    two.curve.Reset(MinMaxCurveMode::Constant, 2.0f);
    Motion q(1);
    q.SetAge(0, 3.0f, 4.0f);
    two.UpdateProcedural(q.p, 0.0f, 0, 1);
    EXPECT_NEAR(q.p.rotation[2][0], 6.0f, 1e-5f);
}

TEST(MotionModules, TheUpdatePassRunsThemInOrderOnAProceduralAndASteppedSystem)
{
    GameObject* go = MakeGameObject("Motion", true);
    ParticleSystem* ps = AddComponent<ParticleSystem>(go);
    ParticleModuleSet& m = ps->GetModules();
    m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
    m.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
    m.rotationModule.enabled = true;
    m.rotationModule.separateAxes = true;
    // Called once the rotation settings are in place, since they decide which arrays are needed.
    ps->EnsureArraysForModules();
    EXPECT_TRUE(ps->GetArrays().has3DRotation) << "separate axes need the x and y arrays";
    m.velocityModule.enabled = true;
    m.velocityModule.x.Reset(MinMaxCurveMode::Constant, 2.0f);
    m.forceModule.enabled = true;
    m.forceModule.x.Reset(MinMaxCurveMode::Constant, 1.0f);
    // Asked again after each change: constants allow the closed form, while a per-frame random
    // factor or the clamp module rules it out.
    EXPECT_TRUE(ps->SupportsProceduralMode());
    m.forceModule.randomizePerFrame = true;
    EXPECT_FALSE(ps->SupportsProceduralMode());
    m.forceModule.randomizePerFrame = false;
    // The clamp runs after the force and the velocity: the total stays at its limit.
    m.clampVelocityModule.enabled = true;
    m.clampVelocityModule.magnitude.Reset(MinMaxCurveMode::Constant, 1.5f);
    EXPECT_FALSE(ps->SupportsProceduralMode());
    ps->Stop(false);
    ps->Play();
    ScriptParticle particle{};
    particle.startSize = Vector3f(1, 1, 1);
    particle.randomSeed = 1;
    particle.remainingLifetime = particle.startLifetime = 10.0f;
    ps->SetParticles(&particle, 1);
    // The velocity module brings 2 in each step and the force adds 0.02 more, so without the clamp
    // the total would be past 1.5 every time.
    for (int update = 0; update < 4; ++update)
    {
        ParticleUpdateJobData* d = ps->CreateUpdateJobData();
        ParticleSystem::Update(*d, kParticleUpdateUseFixedStep, 0, 0.02f);
        ParticleSystem::DestroyUpdateJobData(d);
    }
    const ParticleArrays& p = ps->GetArrays();
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_NEAR(p.velocity[0][0] + p.animatedVelocity[0][0], 1.5f, 1e-5f);
    // Four passes without clearing would add up to pi.
    EXPECT_NEAR(p.angularVelocity[2][0], kQuarterTurn, 1e-6f) << "the Initial module clears it each pass";
    DestroyGameObjectTree(go);
}

TEST(MotionModules, TheClosedFormPrewarmMovesParticlesByTheirIntegrals)
{
    GameObject* go = MakeGameObject("Closed form", true);
    ParticleSystem* ps = AddComponent<ParticleSystem>(go);
    ps->GetSettings().autoRandomSeed = false;
    ParticleModuleSet& m = ps->GetModules();
    m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 20.0f);
    m.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
    // No start speed and no gravity, so the position comes from the velocity and force modules
    // alone and can be worked out from the age.
    m.initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 0.0f);
    // A life of 4 s outlasts the one second simulated, so about 20 particles are emitted and none
    // dies.
    m.initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 4.0f);
    m.velocityModule.enabled = true;
    m.velocityModule.x.Reset(MinMaxCurveMode::Constant, 2.0f);
    m.forceModule.enabled = true;
    m.forceModule.y.Reset(MinMaxCurveMode::Constant, 2.0f);
    m.rotationModule.enabled = true;
    ps->EnsureArraysForModules();
    ASSERT_TRUE(ps->SupportsProceduralMode());
    ps->Stop(false);
    ps->Play();
    ParticleUpdateJobData* d = ps->CreateUpdateJobData();
    ParticleSystem::Update(*d, kParticleUpdateQueueEmission, 0, 1.0f);
    ParticleSystem::DestroyUpdateJobData(d);
    const ParticleArrays& p = ps->GetArrays();
    ASSERT_GT(p.Count(), 10u);
    size_t aged = 0;
    for (size_t i = 0; i < p.Count(); ++i)
    {
        const float age = p.agePercent[i] * 0.01f * 4.0f;
        // Newborn particles pass the checks with zeros, so the count makes sure that enough have
        // aged for the checks to mean something.
        aged += age > 0.1f;
        EXPECT_NEAR(p.position[0][i], 2.0f * age, 1e-3f) << i;
        EXPECT_NEAR(p.position[1][i], age * age, 1e-3f) << i;
        EXPECT_NEAR(p.velocity[1][i], 2.0f * age, 1e-3f) << i;
        // The turning direction is chosen per particle, so only the size is compared.
        EXPECT_NEAR(std::fabs(p.rotation[2][i]), kQuarterTurn * age, 1e-3f) << i;
    }
    EXPECT_GT(aged, 5u);
    // The procedural bounds hold the displacement the curves can give over a whole life.
    ps->UpdateBounds();
    // A full life of 4 s gives x = 2 * 4 = 8 and y = 2 * 4^2 / 2 = 16.
    EXPECT_GE(ps->GetState().boundsMax.x, 8.0f);
    EXPECT_GE(ps->GetState().boundsMax.y, 16.0f);
    DestroyGameObjectTree(go);
}
