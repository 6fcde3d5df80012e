/*
 * Drives the particle simulation and compares counts, positions, ages and bounds with values
 * worked out by hand. Most tests build a system with a fixed seed and no emission, set the modules
 * they need, start it, and then run update bodies directly on the calling thread or call the
 * emission step alone. The playback tests go through play, stop, prewarm and culling instead. The
 * determinism and stress tests schedule the same update as jobs, wait for them, and compare the
 * particle arrays byte for byte across worker counts. Settings have to be in place before the
 * start, because seeds, prewarming and the procedural choice are settled there.
 */
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
// A playing-field for one test: an object with a system whose seed is fixed and whose emission
// rate is 0, plus short accessors to its arrays, state, settings and modules. It owns the object
// and destroys it with its tree.
struct System
{
    GameObject* go;
    ParticleSystem* ps;
    System() : go(MakeGameObject("Particles", true)), ps(AddComponent<ParticleSystem>(go))
    {
        // Deterministic unless a test asks otherwise; no emission until a test sets one.
        ps->GetSettings().autoRandomSeed = false;
        // A fixed seed makes each run repeat the same random values, which the byte comparisons
        // below depend on.
        ps->GetSettings().randomSeed = 7;
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
    }
    ~System() { DestroyGameObjectTree(go); }
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Starts from the beginning with the test's settings (adding the component may have started
    // it with the defaults already).
    void Start()
    {
        // Play on a system that is already playing does not restart it, so it has to be stopped
        // first for new settings to take effect from time 0.
        ps->Stop(false);
        ps->Play();
    }
    ParticleArrays& P() { return ps->GetArrays(); }
    ParticlePlaybackState& St() { return ps->GetState(); }
    ParticleSystemSettings& S() { return ps->GetSettings(); }
    ParticleModuleSet& M() { return ps->GetModules(); }

    // One update body of dt as the job runs it (frame-derived steps unless flags say otherwise).
    void Run(float dt, uint32_t flags = 0, float maxStep = 0.03f)
    {
        // Runs synchronously, without the job queue: the data is made, used and destroyed here.
        // The step limit is set on the data itself, so a test can choose its own; with the default
        // 0.03 a dt of 0.1 is cut into four steps of 0.025.
        ParticleUpdateJobData* d = ps->CreateUpdateJobData();
        d->maxParticleTimestep = maxStep;
        ParticleSystem::Update(*d, flags, 0, dt);
        ParticleSystem::DestroyUpdateJobData(d);
    }
    // A job data for calling the emission steps directly (freed by the caller).
    ParticleUpdateJobData* Data() { return ps->CreateUpdateJobData(); }
};

// Builds a particle of age 0, since the remaining and the start lifetime are equal. Fields not set
// here are zero, and the size is the same on all axes, so it does not by itself ask for 3D size
// arrays.
ScriptParticle MakeScriptParticle(Vector3f position, Vector3f velocity, float lifetime)
{
    ScriptParticle s{};
    s.position = position;
    s.velocity = velocity;
    s.axisOfRotation = Vector3f(0, 0, 1);
    s.startSize = Vector3f(1, 1, 1);
    s.color = 0xffffffffu;
    s.randomSeed = 1;
    s.remainingLifetime = lifetime;
    s.startLifetime = lifetime;
    return s;
}

void RandomRangeOf(MinMaxCurve& c, float lo, float hi)
{
    c.Reset(MinMaxCurveMode::RandomBetweenConstants, hi);
    c.minScalar = lo;
    // Reset knew only the upper value, so the curve is rebuilt once the lower one has been
    // written.
    c.Rebuild();
}

// Everything a particle holds that the update writes, as bytes.
std::vector<uint8_t> Snapshot(const ParticleArrays& p)
{
    std::vector<uint8_t> out;
    const auto add = [&](const void* data, size_t bytes)
    {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        out.insert(out.end(), b, b + bytes);
    };
    const size_t n = p.Count();
    add(&n, sizeof(n));
    for (int a = 0; a < 3; ++a)
    {
        add(p.position[a].data(), n * 4);
        add(p.velocity[a].data(), n * 4);
    }
    // Only the x size and the z rotation are taken, which are the ones used without 3D size or 3D
    // rotation.
    add(p.size[0].data(), n * 4);
    add(p.rotation[2].data(), n * 4);
    add(p.agePercent.data(), n * 4);
    add(p.invStartLifetime.data(), n * 4);
    add(p.color.data(), n * 4);
    add(p.randomSeed.data(), n * 4);
    return out;
}

// Emission, gravity and random start values: the determinism cases' system.
void ConfigureBusySystem(System& s)
{
    ParticleModuleSet& m = s.M();
    m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 50.0f);
    m.emissionModule.m_BurstCount = 1;
    m.emissionModule.bursts[0].time = 0.5f;
    m.emissionModule.bursts[0].minCount = 5;
    m.emissionModule.bursts[0].maxCount = 15;
    m.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
    // Lifetimes of 0.5 to 1.5 s make particles die during the runs of one and two seconds, so
    // removal and the reordering it causes are compared along with emission.
    RandomRangeOf(m.initialModule.startLifetime, 0.5f, 1.5f);
    RandomRangeOf(m.initialModule.startSpeed, 1.0f, 3.0f);
    RandomRangeOf(m.initialModule.startSize, 0.2f, 0.8f);
    RandomRangeOf(m.initialModule.startRotation, -1.0f, 1.0f);
    s.S().lengthInSec = 1.0f;
}

// The gravity warning (no physics module here) is expected and logged once.
struct QuietGravity
{
    ScopedGlobal<bool> logged{&SetParticleGravityWarningLogged, true, SetParticleGravityWarningLogged(true)};
};
} // namespace

TEST(ParticleUpdate, StepsFollowTheScaledTimeAndThePlayState)
{
    QuietGravity quiet;
    // One particle falling from rest: after n even steps of h it has fallen g h^2 n (n + 1) / 2.
    const auto fallen = [](int n, float h) { return 9.81f * h * h * static_cast<float>(n * (n + 1)) / 2.0f; };
    const struct
    {
        float dt, speed;
        int32_t playState;
        float expectedFall;
        bool boundsUpdated, emits;
    } cases[] = {
        {0.1f, 1.0f, 1, fallen(4, 0.025f), true, true},  // max step 0.03: four steps of 0.025
        {0.05f, 2.0f, 1, fallen(4, 0.025f), true, true}, // the speed scales the frame
        {0.02f, 1.0f, 1, fallen(1, 0.02f), true, true},
        {0.1f, 0.0f, 1, 0.0f, false, false}, // speed 0: no step, no emission, no bounds
        {0.1f, 1.0f, 2, 0.0f, true, false},  // paused: bounds only
        {0.1f, 1.0f, 0, 0.0f, true, false},  // stopped: bounds only
    };
    for (const auto& c : cases)
    {
        System s;
        s.M().initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
        s.S().simulationSpeed = c.speed;
        s.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 100.0f);
        s.Start();
        ScriptParticle one = MakeScriptParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 100.0f);
        s.ps->SetParticles(&one, 1);
        // Written after the start, which would otherwise set it back to playing.
        s.St().playState = c.playState;
        // A marker: if it is still 7 after the run, the bounds were not recomputed.
        s.St().boundsMin = Vector3f(7, 7, 7);
        s.Run(c.dt);
        // New particles fill the slots after the first: slot 0 is the one that fell.
        EXPECT_EQ(s.P().Count() > 1, c.emits) << c.dt << " " << c.speed << " " << c.playState;
        EXPECT_NEAR(s.P().position[1][0], -c.expectedFall, 1e-6f) << c.dt << " " << c.speed << " " << c.playState;
        EXPECT_EQ(s.St().boundsMin.x != 7.0f, c.boundsUpdated) << c.dt << " " << c.speed << " " << c.playState;
        // No part of the frame may be left waiting for the next update, also when the system was
        // paused, stopped or at speed 0.
        EXPECT_NEAR(s.St().pendingTime, 0.0f, 1e-6f);
    }
}

TEST(ParticleUpdate, ANonLoopingSystemStopsEmittingAtItsEndAndKeepsItsParticles)
{
    System s;
    s.S().looping = false;
    s.S().lengthInSec = 1.0f;
    s.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 20.0f);
    s.Start();
    // Nine steps reach 0.9 s of the 1 s length, about 18 particles at 20 per second, so emission
    // has not ended yet.
    for (int i = 0; i < 9; ++i)
        s.Run(0.1f);
    EXPECT_FALSE(s.St().emissionStopped);
    const size_t before = s.P().Count();
    EXPECT_GT(before, 10u);
    // This goes on to 1.4 s. Only the 0.1 s up to the end may still emit, which is 2 particles at
    // 20 per second.
    for (int i = 0; i < 5; ++i)
        s.Run(0.1f);
    EXPECT_TRUE(s.St().emissionStopped);
    EXPECT_TRUE(s.St().restartPending);
    // The cycle time is held at the length and does not wrap as it would in a loop.
    EXPECT_EQ(s.St().cycleTime, 1.0f);
    EXPECT_EQ(s.St().playState, 1) << "kept particles keep it playing";
    const size_t after = s.P().Count();
    EXPECT_LE(after - before, 2u) << "at most the last step's particles came";
    s.Run(0.1f);
    EXPECT_EQ(s.P().Count(), after) << "nothing new, nothing died (lifetime 5)";
}

TEST(ParticleUpdate, StartDelayEmitsFromTheCrossingStepOverItsPartAfterTheDelay)
{
    System s;
    // The delay, the steps and the rate are exact in binary, so the counts and times below can be
    // compared without a tolerance.
    s.S().startDelay.Reset(MinMaxCurveMode::Constant, 0.625f);
    s.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 16.0f);
    s.Start();
    // Steps of 0.25: the delay ends 0.125 into the third.
    s.Run(0.25f, 0, 0.3f);
    s.Run(0.25f, 0, 0.3f);
    EXPECT_EQ(s.P().Count(), 0u);
    EXPECT_EQ(s.St().cycleTime, 0.0f) << "the cycle waits for the delay";
    s.Run(0.25f, 0, 0.3f);
    EXPECT_EQ(s.P().Count(), 2u) << "16/s over the last 0.125 s";
    EXPECT_EQ(s.St().cycleTime, 0.125f);
    // A full step after the delay: 16 x 0.25 adds 4 to the 2 already there.
    s.Run(0.25f, 0, 0.3f);
    EXPECT_EQ(s.P().Count(), 6u);
}

TEST(ParticleUpdate, KillingReTestsTheGroupAndAgesByLifetime)
{
    System s;
    s.Start();
    // Lanes 1 and 3 of the group die in this step; the last particle moves into lane 3, is dead
    // too, and the re-test of the group removes it.
    std::vector<ScriptParticle> in;
    const float lifetimes[6] = {10.0f, 0.01f, 10.0f, 0.01f, 10.0f, 0.01f};
    for (int i = 0; i < 6; ++i)
        in.push_back(MakeScriptParticle(Vector3f(static_cast<float>(i), 0, 0), Vector3f(0, 1, 0), lifetimes[i]));
    s.ps->SetParticles(in.data(), in.size());
    // One step of 0.02 outlives the three lifetimes of 0.01.
    s.Run(0.02f);
    ASSERT_EQ(s.P().Count(), 3u);
    std::vector<float> xs;
    for (size_t i = 0; i < 3; ++i)
    {
        xs.push_back(s.P().position[0][i]);
        EXPECT_NEAR(s.P().agePercent[i], 0.2f, 1e-4f) << "0.02 s of 10 s";
        EXPECT_NEAR(s.P().position[1][i], 0.02f, 1e-6f);
    }
    // Removal moves particles from the end into the holes, so the survivors have no fixed order
    // and are sorted before comparing.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 2.0f, 4.0f}));
}

TEST(ParticleEmission, NewParticlesStartAtWholeGroupsAndCloseTheGap)
{
    // The arrays' own layout: six slots tagged by x; new ones at 4 and 5 end at 3 and 4.
    ParticleArrays p;
    p.Resize(6);
    for (size_t i = 0; i < 6; ++i)
        p.position[0][i] = static_cast<float>(i);
    // New particles are written from a whole group of four, so after three old ones slot 3 is left
    // empty. Only as many entries as the gap is wide are moved, from the end: slot 5 goes to 3 and
    // slot 4 stays, which reverses their order but leaves the array dense.
    ParticleSystem::CloseEmissionGap(p, 4, 3, 2);
    ASSERT_EQ(p.Count(), 5u);
    EXPECT_EQ(p.position[0][3], 5.0f);
    EXPECT_EQ(p.position[0][4], 4.0f);

    // Through the system: three alive, two emitted (no shape: they stay at the emitter).
    System s;
    s.M().shapeModule.enabled = false;
    s.Start();
    std::vector<ScriptParticle> alive;
    for (int i = 0; i < 3; ++i)
        alive.push_back(MakeScriptParticle(Vector3f(10.0f + static_cast<float>(i), 0, 0), Vector3f(0, 0, 0), 10.0f));
    s.ps->SetParticles(alive.data(), alive.size());
    ParticleUpdateJobData* d = s.Data();
    // The first count is the rate particles and the second is the total, so 0 and 2 mean two
    // particles that are not spread over the step.
    ParticleSystem::EmitParticles(*d, s.P(), 0, 2, 0.5f, 0.0f, 0.0f);
    ASSERT_EQ(s.P().Count(), 5u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(s.P().position[0][i], 10.0f + static_cast<float>(i)) << "old particles stay";
    for (size_t i = 3; i < 5; ++i)
    {
        EXPECT_EQ(s.P().position[0][i], 0.0f) << "new ones at the emitter";
        EXPECT_EQ(s.P().agePercent[i], 0.0f);
    }

    // The limit: at "maxNumParticles" 10 with 10 alive nothing is emitted; with 8, two are.
    for (const auto& [alive2, expected] : {std::pair<size_t, size_t>{10, 10}, {8, 10}})
    {
        s.M().initialModule.maxNumParticles = 10;
        std::vector<ScriptParticle> many(alive2, MakeScriptParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f));
        s.ps->SetParticles(many.data(), many.size());
        // Five are asked for each time, but the limit leaves room for none with 10 alive and for 2
        // with 8. The job data made earlier still sees the new limit.
        ParticleSystem::EmitParticles(*d, s.P(), 0, 5, 0.5f, 0.0f, 0.0f);
        EXPECT_EQ(s.P().Count(), expected);
    }
    ParticleSystem::DestroyUpdateJobData(d);
}

TEST(ParticleEmission, PlacementFollowsBirthMomentsAndEmitterMotion)
{
    System s;
    s.M().shapeModule.enabled = false; // placement without a shape offset
    s.S().moveWithTransform = 1;
    s.M().initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 0.0f);
    s.Start();
    // Matrix and velocity are written into the state by hand, so the placement is tested without
    // moving a transform.
    s.St().emitterMatrix.SetTranslate(Vector3f(5, 0, 0));
    s.St().emitterVelocity = Vector3f(10, 0, 0);
    ParticleUpdateJobData* d = s.Data();
    // A burst with two more steps of 0.02 to go: born where the emitter was 0.04 s earlier.
    ParticleSystem::EmitParticles(*d, s.P(), 0, 1, 0.1f, 0.02f, 2.0f);
    ASSERT_EQ(s.P().Count(), 1u);
    // 5 - 10 x 0.04 = 4.6: the emitter is followed back along its velocity to where it was at
    // birth.
    EXPECT_NEAR(s.P().position[0][0], 4.6f, 1e-5f);
    EXPECT_EQ(s.P().agePercent[0], 0.0f);

    // A rate particle half-way through a span of 1 s has lived 0.5 s: with a start lifetime of
    // 0.25 s it dies in the same call.
    s.P().Resize(0);
    s.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 0.25f);
    // With a carry of 0.5 and a span of 1 s the first rate particle is born half-way through, so
    // it has already lived 0.5 s when the step ends.
    s.St().emission.stepFraction = 1.0f;
    s.St().emission.carry = 0.5f;
    ParticleSystem::EmitParticles(*d, s.P(), 1, 1, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ(s.P().Count(), 0u);
    // With a lifetime of 2 s it lives, aged a quarter.
    s.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 2.0f);
    ParticleSystem::EmitParticles(*d, s.P(), 1, 1, 0.5f, 1.0f, 0.0f);
    ASSERT_EQ(s.P().Count(), 1u);
    // 0.5 s of 2 s; the age is kept in percent, not as a fraction.
    EXPECT_NEAR(s.P().agePercent[0], 25.0f, 1e-4f);
    ParticleSystem::DestroyUpdateJobData(d);
}

TEST(ParticleBounds, ParticleProceduralAndEmptyBoxes)
{
    {
        System s;
        s.S().moveWithTransform = 1;
        s.Start();
        EXPECT_FALSE(s.St().proceduralAllowed) << "world space is never procedural";
        // Only the matrix in the state is moved. With no particles the box collapses to the
        // emitter's position plus the margin of 0.71 on each side.
        s.St().localToWorld.SetTranslate(Vector3f(1, 2, 3));
        s.ps->UpdateBounds();
        EXPECT_NEAR(s.St().boundsMin.x, 1.0f - 0.71f, 1e-6f);
        EXPECT_NEAR(s.St().boundsMax.z, 3.0f + 0.71f, 1e-6f);
        Vector3f center, extents;
        s.ps->ComputeWorldBounds(center, extents);
        EXPECT_NEAR(center.y, 2.0f, 1e-6f);
        EXPECT_NEAR(extents.x, 0.71f, 1e-6f);
    }
    {
        // Stretched: 10 units/s, velocity scale 0.1, length scale 2, size 1: 1 + 2 behind.
        System s;
        s.Start();
        // Forces the bounds to be taken from the particle arrays, since this local-space system
        // could otherwise use its settings.
        s.St().nonProcedural = true;
        s.St().renderer.present = true;
        s.St().renderer.renderMode = 1;
        s.St().renderer.velocityScale = 0.1f;
        s.St().renderer.lengthScale = 2.0f;
        s.P().Resize(1);
        for (int a = 0; a < 3; ++a)
        {
            s.P().position[a][0] = 0.0f;
            s.P().velocity[a][0] = a == 0 ? 10.0f : 0.0f;
            // The animated velocity is cleared as well because Resize is not relied on to fill the
            // new slot, and stretching depends on how fast the particle moves.
            s.P().animatedVelocity[a][0] = 0.0f;
        }
        s.P().size[0][0] = 1.0f;
        s.ps->UpdateBounds();
        // Speed 10 x 0.1 gives 1 and length scale 2 x size 1 gives 2. The stretch trails behind
        // the motion along +x, so only the lower side grows by 3 beyond the margin.
        EXPECT_NEAR(s.St().boundsMin.x, -3.0f - 0.71f, 1e-5f);
        EXPECT_NEAR(s.St().boundsMax.x, 0.71f, 1e-5f);
    }
    {
        // Procedural: the settings alone, lifetime 2 and speed 3 in local space.
        System s;
        s.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 2.0f);
        s.M().initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 3.0f);
        s.Start();
        EXPECT_TRUE(s.St().proceduralAllowed);
        s.ps->UpdateBounds();
        // The farthest a particle can get is speed 3 x lifetime 2 = 6 along the emission axis z;
        // nothing goes backwards, so the lower side has the margin alone.
        EXPECT_NEAR(s.St().boundsMax.z, 6.0f + 0.71f, 1e-5f);
        EXPECT_NEAR(s.St().boundsMin.z, -0.71f, 1e-5f);
        // A collision changes the path in a way that the settings cannot predict, so the support
        // has to be asked for again after this module is enabled.
        s.M().collisionModule.enabled = true;
        EXPECT_FALSE(s.ps->SupportsProceduralMode());
    }
}

TEST(ParticleBounds, CapacityEstimateAndReserve)
{
    System s;
    EmissionModule& e = s.M().emissionModule;
    e.m_BurstCount = 2;
    e.bursts[0].time = 0.0f;
    e.bursts[0].maxCount = 10;
    e.bursts[1].time = 1.0f;
    e.bursts[1].maxCount = 20;
    // The bursts are 1 s apart. A lifetime of 2 lets both be alive together, 10 + 20; with 0.5 the
    // first is gone before the second comes, so the larger one decides.
    for (const auto& [lifetime, expected] : {std::pair<float, uint64_t>{2.0f, 30}, {0.5f, 20}})
    {
        s.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, lifetime);
        EXPECT_EQ(s.ps->EstimateMaxParticles(), expected) << lifetime;
    }
    // A rate: ceil(lifetime x rate) more.
    e.rateOverTime.Reset(MinMaxCurveMode::Constant, 3.0f);
    // The lifetime is still 0.5 from the last pass: ceil(0.5 x 3) = 2 on top of 20.
    EXPECT_EQ(s.ps->EstimateMaxParticles(), 22u);

    for (const auto& [rate, limit] : {std::pair<float, int32_t>{1.0e6f, 1000000}, {100.0f, 1000}, {1.0e6f, 40}})
    {
        System r;
        r.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, rate);
        r.M().initialModule.maxNumParticles = limit;
        r.ps->ReserveForExpectedParticles();
        const size_t capacity = r.P().Capacity();
        EXPECT_LE(capacity, 50000u);
        // Capacity comes in blocks of 32, so a limit of 40 needs at least 64 slots.
        EXPECT_EQ(capacity % 32, 0u);
        // 49984 is the largest multiple of 32 that does not exceed 50000. Beyond that the reserve
        // is only a start, and the test does not expect it to cover the estimate of a million per
        // second.
        const uint64_t wanted =
            std::min<uint64_t>({r.ps->EstimateMaxParticles(), static_cast<uint64_t>(limit), 49984u});
        EXPECT_GE(capacity, wanted) << rate << " " << limit;
    }
}

TEST(ParticlePlayback, PlayStopAndTheUpdateList)
{
    System s;
    // Undoes the fixed seed of the holder, so that a real restart can be told from a Play that
    // changes nothing by looking at the seed.
    s.S().autoRandomSeed = true;
    s.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 50.0f);
    s.Start();
    const uint32_t seed = s.S().randomSeed;
    for (int i = 0; i < 5; ++i)
        s.Run(0.1f);
    const float cycle = s.St().cycleTime;
    // Cleared by hand to show that the second Play sets it again, even though it leaves the seed
    // and the cycle alone.
    s.St().firstUpdateAfterPlay = false;
    s.ps->Play();
    EXPECT_EQ(s.S().randomSeed, seed) << "no restart, no new seed";
    EXPECT_EQ(s.St().cycleTime, cycle);
    EXPECT_TRUE(s.St().firstUpdateAfterPlay);

    // Stop behaviour 1 keeps the particles; the system leaves the list when the last one dies.
    const size_t alive = s.P().Count();
    ASSERT_GT(alive, 0u);
    s.ps->ScriptStop(1);
    EXPECT_EQ(s.P().Count(), alive);
    EXPECT_TRUE(s.ps->IsPlaying());
    // The end of the frame is where finished systems are taken off the list. Here particles are
    // still alive, so the system has to stay.
    ParticleSystem::EndUpdateAll();
    EXPECT_GE(s.ps->GetUpdateListIndex(), 0);
    // Up to 6 s of steps, longer than the lifetime of 5, with emission stopped.
    for (int i = 0; i < 60 && s.P().Count() > 0; ++i)
        s.Run(0.1f);
    EXPECT_EQ(s.P().Count(), 0u) << "lifetime 5";
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(s.ps->GetUpdateListIndex(), -1);
    EXPECT_FALSE(s.ps->IsPlaying());

    // Play again restarts with a new seed; behaviour 0 clears at once.
    s.ps->Play();
    EXPECT_NE(s.S().randomSeed, seed);
    EXPECT_EQ(s.St().cycleTime, 0.0f);
    s.Run(0.1f);
    ASSERT_GT(s.P().Count(), 0u);
    s.ps->ScriptStop(0);
    EXPECT_EQ(s.P().Count(), 0u);
    EXPECT_EQ(s.St().playState, 0);
}

TEST(ParticlePlayback, ScriptsCopyParticlesInAndOut)
{
    System s;
    s.Start();
    std::vector<ScriptParticle> in;
    for (int i = 0; i < 5; ++i)
        in.push_back(MakeScriptParticle(Vector3f(static_cast<float>(i), 0, 0), Vector3f(0, 0, 0), 4.0f));
    in[2].remainingLifetime = 9.0f; // above its start lifetime
    in[3].startSize = Vector3f(1, 2, 1);
    // A size of -1 takes the whole array.
    s.ps->ScriptSetParticles(in.data(), in.size(), -1);
    EXPECT_EQ(s.ps->ScriptGetParticleCount(), 5);
    EXPECT_EQ(in[2].remainingLifetime, 4.0f) << "clamped in the caller's array";
    EXPECT_TRUE(s.St().nonProcedural);
    // One particle with unequal axes is enough to turn 3D size on for the system.
    EXPECT_TRUE(s.St().scriptUsed3DSize);
    EXPECT_FALSE(s.St().scriptUsed3DRotation);
    // The largest axis over the particles given, here the y size of 2 on the fourth.
    EXPECT_EQ(s.St().maxScriptParticleSize, 2.0f);

    std::vector<ScriptParticle> out(2);
    EXPECT_EQ(s.ps->ScriptGetParticles(out.data(), out.size()), 2) << "the short array's length";
    EXPECT_EQ(out[1].position.x, 1.0f);
    std::vector<ScriptParticle> all(8);
    EXPECT_EQ(s.ps->ScriptGetParticles(all.data(), all.size()), 5);
    EXPECT_EQ(all[3].startSize.y, 2.0f);

    // A size within the array takes that many; a dead particle (remaining below 0) is dropped.
    in[0].remainingLifetime = -1.0f;
    // The first three entries are taken, and the one with a negative remaining lifetime is left
    // out, so two arrive.
    s.ps->ScriptSetParticles(in.data(), in.size(), 3);
    EXPECT_EQ(s.ps->ScriptGetParticleCount(), 2);
}

TEST(ParticlePlayback, PrewarmSimulatesTheLongestLifeAndStartsAtCycleZero)
{
    System s;
    s.S().looping = true;
    s.S().prewarm = true;
    s.S().lengthInSec = 2.0f;
    s.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 5.0f);
    s.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 10.0f);
    float prewarm = 0.0f;
    ASSERT_TRUE(s.ps->ComputePrewarm(prewarm, 0.0f));
    // The length is 2 but the lifetime is 5. Simulating one cycle would leave out particles from
    // earlier cycles that are still alive, so the longer time is used.
    EXPECT_NEAR(prewarm, 5.0f, 1e-5f);

    s.Start();
    EXPECT_EQ(s.St().cycleTime, 0.0f);
    EXPECT_EQ(s.St().playState, 1);
    const size_t n = s.P().Count();
    // 10 per second over 5 s is about 50. The range allows for particles that are born or die
    // right at the ends.
    EXPECT_GE(n, 48u);
    EXPECT_LE(n, 51u);
    float youngest = 100.0f, oldest = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        youngest = std::min(youngest, s.P().agePercent[i]);
        oldest = std::max(oldest, s.P().agePercent[i]);
    }
    // The ages must fill the whole life: the youngest was born within the last 0.25 s and the
    // oldest has lived more than 4.75 s.
    EXPECT_LT(youngest, 5.0f);
    EXPECT_GT(oldest, 95.0f);
    EXPECT_LE(oldest, 100.0f);

    // The same through the stepped path (a script touched the particles): as many particles.
    System stepped;
    stepped.S().looping = true;
    stepped.S().lengthInSec = 2.0f;
    stepped.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 5.0f);
    stepped.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 10.0f);
    stepped.Start();
    stepped.ps->SimulateNow(kParticleUpdateUseFixedStep, 5.0f);
    EXPECT_NEAR(static_cast<double>(stepped.P().Count()), static_cast<double>(n), 2.0);
}

TEST(ParticlePlayback, HugeDurationLogsThePrecisionIssueAndStartsWithoutPrewarm)
{
    System s;
    s.S().looping = true;
    s.S().prewarm = true;
    // Floats near 1e8 are 8 apart, so adding a step of a few hundredths of a second to such a time
    // changes nothing.
    s.S().lengthInSec = 1.0e8f;
    s.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 1.0e8f);
    s.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 10.0f);
    ConsoleCapture console;
    s.Start();
    EXPECT_NE(console.Text().find("Precision issue while prewarming particle system - 'Duration' or 'Start "
                                  "Lifetime' is likely a too large value."),
              std::string::npos);
    // Prewarming is dropped as a whole, without particles from a partial run, yet the system still
    // plays and is listed for updates.
    EXPECT_EQ(s.P().Count(), 0u);
    EXPECT_EQ(s.St().playState, 1);
    EXPECT_GE(s.ps->GetUpdateListIndex(), 0);
}

namespace
{
// The clock is passed as a plain function, which cannot capture anything, so the time it returns
// lives in a global that the test moves by hand.
double g_ParticleTestNow = 0.0;
double ParticleTestClock()
{
    return g_ParticleTestNow;
}
} // namespace

TEST(ParticlePlayback, CullingAndCatchingUp)
{
    TimeManager* tm =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    const ScopedManager time(kTimeManager, tm);
    const ScopedGlobal<bool> playing(&SetGamePlaying, true, IsGamePlaying());
    tm->SetPlatformClock(&ParticleTestClock);
    g_ParticleTestNow = 10.0;
    // The clock is set to 10 before the reset, so the manager takes that as its starting point and
    // the test's time does not begin with a jump.
    tm->ResetTime(true);
    const auto advance = [&](double seconds)
    {
        // Steps of 0.25 add up exactly in binary, so 0.5 s is two updates and 3 s is twelve.
        for (double t = 0.0; t < seconds; t += 0.25)
        {
            g_ParticleTestNow += 0.25;
            tm->Update();
        }
    };
    {
        // Non-looping, procedural: culled longer than duration plus lifetime, it is cleared.
        System s;
        s.S().looping = false;
        s.S().lengthInSec = 1.0f;
        s.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 1.0f);
        s.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 20.0f);
        s.Start();
        s.Run(0.1f);
        ASSERT_GT(s.P().Count(), 0u);
        s.ps->Cull();
        EXPECT_TRUE(s.St().culled);
        // A culled system gets no updates, but it still counts as playing until enough time has
        // passed.
        EXPECT_EQ(s.ps->GetUpdateListIndex(), -1);
        EXPECT_TRUE(s.ps->IsPlaying());
        advance(3.0);
        // Nothing has updated the system since it was culled. The answer comes from the time
        // passed: 3 s is more than the 1 s length plus the 1 s lifetime.
        EXPECT_FALSE(s.ps->IsPlaying()) << "dead by now";
        s.ps->OnBecameVisible();
        EXPECT_FALSE(s.St().culled);
        EXPECT_EQ(s.P().Count(), 0u);
        EXPECT_EQ(s.St().playState, 0);
    }
    {
        // Looping: caught up by simulation and listed again.
        System s;
        s.S().looping = true;
        s.S().lengthInSec = 1.0f;
        s.M().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 1.0f);
        s.M().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 20.0f);
        s.Start();
        // Culled straight after the start, so the particles counted below come from the catching
        // up alone.
        s.ps->Cull();
        advance(0.5);
        s.ps->OnBecameVisible();
        EXPECT_FALSE(s.St().culled);
        EXPECT_EQ(s.St().playState, 1);
        EXPECT_GE(s.ps->GetUpdateListIndex(), 0);
        EXPECT_NEAR(static_cast<double>(s.P().Count()), 10.0, 1.0) << "0.5 s of 20/s";
    }
    DestroySingleObject(tm);
}

TEST(ParticleUpdate, SameSeedGivesIdenticalArraysOnAnyWorkerCount)
{
    QuietGravity quiet;
    // 60 updates of 1/30 s, each as the job the frame schedules.
    const auto run = [](bool autoSeed)
    {
        System s;
        ConfigureBusySystem(s);
        s.S().autoRandomSeed = autoSeed;
        s.Start();
        ParticleSystemGlobals* g = GetParticleSystemGlobals();
        // The scheduled update takes its time from this global, while Run passes dt itself. It is
        // restored when the run ends.
        const ScopedGlobal<float> frame([g](float v) { g->frameDeltaTime = v; }, 1.0f / 30.0f, g->frameDeltaTime);
        for (int i = 0; i < 60; ++i)
        {
            ParticleUpdateJobData* d = s.ps->CreateUpdateJobData();
            // Raised before the job is scheduled, so it is already set when a worker can begin.
            // From then on the data belongs to the job, and the arrays must not be read until
            // SyncJobs has waited.
            s.ps->jobPending = true;
            ScheduleJob(s.ps->updateFence, &ParticleSystem::UpdateJob, d);
            s.ps->SyncJobs(false);
        }
        return Snapshot(s.P());
    };
    const std::vector<uint8_t> reference = run(false);
    // More than 1000 bytes means at least 21 particles, so two empty results cannot pass as equal.
    ASSERT_GT(reference.size(), 1000u);
    EXPECT_EQ(run(false), reference);
    for (unsigned workers : {0u, 4u})
    {
        const ScopedJobWorkers jobs(workers);
        EXPECT_EQ(run(false), reference) << workers << " workers";
    }

    // Automatic seeds under the fixed seed setting: the generator starts the same each run.
    PlatformSettings fixedSeed = GetPlatformSettings();
    fixedSeed.particleSeed = 7;
    const ScopedGlobal<PlatformSettings> fixed(&SetPlatformSettings, fixedSeed, GetPlatformSettings());
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    const auto setGenerator = [g](const RandomGenerator& r) { g->seedGenerator = r; };
    std::vector<uint8_t> automatic[2];
    for (std::vector<uint8_t>& out : automatic)
    {
        // Automatic seeds are drawn from a shared generator, so it has to be put back to the same
        // start before each run; equal settings alone would not be enough.
        const ScopedGlobal<RandomGenerator> generator(setGenerator, RandomGenerator(GetParticleSeedGeneratorStart()),
                                                      g->seedGenerator);
        out = run(true);
    }
    EXPECT_EQ(automatic[0], automatic[1]);
}

TEST(ParticleUpdate, HostileSettingsLoadClampedAndEmissionStaysUnderTheCeiling)
{
    System source;
    ParticleModuleSet& m = source.M();
    // Written straight into the modules, where nothing limits them. The limits are expected from
    // the load, so the values go through the stored form first.
    m.initialModule.maxNumParticles = std::numeric_limits<int32_t>::max();
    m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, std::numeric_limits<float>::infinity());
    m.emissionModule.m_BurstCount = 2;
    for (int i = 0; i < 2; ++i)
    {
        m.emissionModule.bursts[i].time = 0.0f;
        m.emissionModule.bursts[i].minCount = std::numeric_limits<int32_t>::max();
        m.emissionModule.bursts[i].maxCount = std::numeric_limits<int32_t>::max();
    }
    const std::vector<uint8_t> bytes = WriteStoredForm(*source.ps);
    System s;
    ReadStoredForm(bytes, *s.ps, StoredReadKind::Stream, nullptr);
    EXPECT_EQ(s.M().initialModule.maxNumParticles, kParticleCountCeiling);
    EXPECT_TRUE(std::isfinite(s.M().emissionModule.rateOverTime.scalar));
    EXPECT_LE(s.M().emissionModule.bursts[0].maxCount, kParticleCountCeiling);
    // Two huge bursts and a huge rate are added up here; a result in the upper half of the range
    // would hint at a sum that wrapped around.
    EXPECT_LE(s.ps->EstimateMaxParticles(), std::numeric_limits<uint64_t>::max() / 2);

    s.Start();
    s.Run(0.02f);
    s.Run(0.02f);
    // Both bursts are due at time 0, so the first step already fills the system up to the ceiling
    // and the second must not add to it.
    EXPECT_EQ(s.P().Count(), static_cast<size_t>(kParticleCountCeiling));
    // Set past the load, the limit still never passes the ceiling.
    s.M().initialModule.maxNumParticles = std::numeric_limits<int32_t>::max();
    s.Run(0.02f);
    EXPECT_LE(s.P().Count(), static_cast<size_t>(kParticleCountCeiling));
}

TEST(ParticleUpdate, RenderModulePassColoursAndSizes)
{
    System s;
    s.Start();
    ScriptParticle one = MakeScriptParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    one.startSize = Vector3f(2, 2, 2);
    one.color = 0x80402010u;
    s.ps->SetParticles(&one, 1);
    ColorRGBA32 colors[4];
    float sizes[4] = {0, 0, 0, 0};
    ParticleRenderScratch scratch;
    // The scratch only points at buffers owned by the caller, which must hold at least count
    // entries. They have four each, a whole group, although one particle is drawn.
    scratch.count = 1;
    scratch.colors = colors;
    scratch.sizes[0] = sizes;
    ParticleSystem::ApplyRenderModules(s.M(), s.P(), scratch);
    uint32_t packed = 0;
    // Copies the bytes into an integer instead of casting the pointer, which keeps clear of the
    // aliasing rules.
    std::memcpy(&packed, &colors[0], 4);
    EXPECT_EQ(packed, 0x80402010u) << "no colour module: the start colour";
    EXPECT_EQ(sizes[0], 2.0f);
}

TEST(ParticleUpdateStress, ManySystemsUpdateAsConcurrentJobs)
{
    QuietGravity quiet;
    constexpr int kSystems = 8;
    constexpr int kFrames = 30;
    // Runs the same frames twice over in manner: waiting after each schedule lets one job run at a
    // time, while leaving the wait to the end of the frame lets the eight overlap.
    const auto run = [](bool concurrent)
    {
        std::vector<std::unique_ptr<System>> systems;
        for (int i = 0; i < kSystems; ++i)
        {
            // The holder can be neither copied nor moved, so the vector keeps pointers. The
            // addresses also stay fixed while the vector grows.
            systems.push_back(std::make_unique<System>());
            ConfigureBusySystem(*systems.back());
            // Each system has its own seed, so results that ended up in the wrong system would
            // show as a difference.
            systems.back()->S().randomSeed = static_cast<uint32_t>(100 + i);
            systems.back()->Start();
        }
        ParticleSystemGlobals* g = GetParticleSystemGlobals();
        const ScopedGlobal<float> frame([g](float v) { g->frameDeltaTime = v; }, 1.0f / 30.0f, g->frameDeltaTime);
        for (int f = 0; f < kFrames; ++f)
        {
            for (auto& s : systems)
            {
                ParticleUpdateJobData* d = s->ps->CreateUpdateJobData();
                s->ps->jobPending = true;
                ScheduleJob(s->ps->updateFence, &ParticleSystem::UpdateJob, d);
                if (!concurrent)
                    s->ps->SyncJobs(false);
            }
            // The end of the frame: every job waited for.
            ParticleSystem::EndUpdateAll();
            for (auto& s : systems)
                s->ps->SyncJobs(true);
        }
        std::vector<std::vector<uint8_t>> out;
        for (auto& s : systems)
            out.push_back(Snapshot(s->P()));
        return out;
    };
    std::vector<std::vector<uint8_t>> sequential;
    {
        // The inner block ends this scope before the one with four workers begins, so the two
        // settings do not overlap.
        const ScopedJobWorkers none(0);
        sequential = run(false);
    }
    const ScopedJobWorkers jobs(4);
    // A race need not show the first time, so the comparison is made three times.
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(run(true), sequential) << "round " << round;
}

// Systems sharing one template light, with a custom-data stream, step on four workers as they do
// alone: the same particles, the same custom data and the same lights placed at them.
TEST(ParticleUpdateStress, LitSystemsWithCustomDataUpdateAsConcurrentJobs)
{
    QuietGravity quiet;
    constexpr int kSystems = 8;
    constexpr int kFrames = 30;
    Light* light = static_cast<Light*>(Object::Produce(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
    light->ResetDefaults();
    light->SetType(kLightPoint);
    light->SetRange(3.0f);
    // Counts the lights seen over the runs made so far. It is checked after the sequential run,
    // because equal results would prove nothing about lights if none had been placed.
    size_t lit = 0;
    const auto run = [light, &lit](bool concurrent)
    {
        std::vector<std::unique_ptr<System>> systems;
        for (int i = 0; i < kSystems; ++i)
        {
            systems.push_back(std::make_unique<System>());
            System& s = *systems.back();
            ConfigureBusySystem(s);
            LightsModule& lights = s.M().lightsModule;
            lights.enabled = true;
            lights.ratio = 0.5f;
            // All eight systems refer to the same light by its ID, so the concurrent jobs share it
            // as their template.
            lights.light.SetInstanceID(light->GetInstanceID());
            CustomDataModule& custom = s.M().customDataModule;
            custom.enabled = true;
            custom.mode[0] = static_cast<int32_t>(CustomDataMode::Vector);
            // Two components are in use, and the second gets the random range of 0 to 4. That is
            // the array read back below as customData[0][1].
            custom.vectorComponentCount[0] = 2;
            RandomRangeOf(custom.vector[0][1], 0.0f, 4.0f);
            s.S().randomSeed = static_cast<uint32_t>(200 + i);
            s.Start();
        }
        ParticleSystemGlobals* g = GetParticleSystemGlobals();
        const ScopedGlobal<float> frame([g](float v) { g->frameDeltaTime = v; }, 1.0f / 30.0f, g->frameDeltaTime);
        for (int f = 0; f < kFrames; ++f)
        {
            for (auto& s : systems)
            {
                ParticleUpdateJobData* d = s->ps->CreateUpdateJobData();
                s->ps->jobPending = true;
                ScheduleJob(s->ps->updateFence, &ParticleSystem::UpdateJob, d);
                if (!concurrent)
                    s->ps->SyncJobs(false);
            }
            ParticleSystem::EndUpdateAll();
            for (auto& s : systems)
                s->ps->SyncJobs(true);
        }
        std::vector<std::vector<uint8_t>> out;
        for (auto& s : systems)
        {
            std::vector<uint8_t> bytes = Snapshot(s->P());
            const ParticleArrays& p = s->P();
            const auto* custom = reinterpret_cast<const uint8_t*>(p.customData[0][1].data());
            bytes.insert(bytes.end(), custom, custom + p.Count() * sizeof(float));
            // Light positions are added in the order of the visit, so a light given to another
            // particle or visited in another order also fails the comparison.
            s->M().lightsModule.ForEachActiveLight(
                [&](const ParticleLightNode& n)
                {
                    ++lit;
                    const Vector3f at = n.GetPosition();
                    const auto* b = reinterpret_cast<const uint8_t*>(&at);
                    bytes.insert(bytes.end(), b, b + sizeof(at));
                });
            out.push_back(std::move(bytes));
        }
        return out;
    };
    std::vector<std::vector<uint8_t>> sequential;
    {
        const ScopedJobWorkers none(0);
        sequential = run(false);
    }
    ASSERT_GT(lit, 0u) << "no particle carried a light";
    const ScopedJobWorkers jobs(4);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(run(true), sequential) << "round " << round;
    // The systems lived inside run and are gone by now, so none of them still refers to the light.
    DestroySingleObject(light);
}

TEST(ParticleEmission, WorldSpaceEmitterVelocityAndInheritanceAtBirth)
{
    System s;
    s.S().moveWithTransform = 1;
    s.M().initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 0.0f);
    s.Start();
    Transform* t = s.go->QueryTransform();
    ASSERT_NE(t, nullptr);
    // The frame preparation reads the transform: one unit in 0.1 s is 10 units/s.
    s.ps->SimulateNow(0, 0.1f);
    t->SetPosition(Vector3f(1, 0, 0));
    s.ps->SimulateNow(0, 0.1f);
    EXPECT_NEAR(s.St().emitterVelocity.x, 10.0f, 1e-4f);
    EXPECT_NEAR(s.St().emitterMatrix.GetPosition().x, 1.0f, 1e-6f);

    // Inherit velocity at birth: a constant 0.5 adds half the emitter velocity once; a curve
    // keeps the emitter velocity in the particle instead.
    s.P().Resize(0);
    InheritVelocityModule& inherit = s.M().inheritVelocityModule;
    inherit.enabled = true;
    inherit.m_Mode = 0;
    inherit.m_Curve.Reset(MinMaxCurveMode::Constant, 0.5f);
    ParticleUpdateJobData* d = s.Data();
    ParticleSystem::EmitParticles(*d, s.P(), 0, 1, 0.1f, 0.0f, 0.0f);
    ASSERT_EQ(s.P().Count(), 1u);
    EXPECT_NEAR(s.P().velocity[0][0], 5.0f, 1e-4f);
    s.P().Resize(0);
    inherit.m_Curve.Reset(MinMaxCurveMode::Curve, 1.0f);
    // The arrays for the emitter velocity exist only while a module needs them, so they have to be
    // made after the switch to a curve and before emitting into them.
    s.ps->EnsureArraysForModules();
    ASSERT_TRUE(s.P().hasEmitterVelocity);
    ParticleSystem::EmitParticles(*d, s.P(), 0, 1, 0.1f, 0.0f, 0.0f);
    ASSERT_EQ(s.P().Count(), 1u);
    // The start speed is 0 and a curve adds nothing at birth, so the particle's own velocity stays
    // 0 and the 10 is found in the separate array.
    EXPECT_EQ(s.P().velocity[0][0], 0.0f);
    EXPECT_NEAR(s.P().emitterVelocity[0][0], 10.0f, 1e-4f);
    ParticleSystem::DestroyUpdateJobData(d);
}

TEST(ParticleEmission, PerLaneGravityOfAFullCapacityStaysInsideTheArrays)
{
    QuietGravity quiet;
    System s;
    // A range instead of a constant gives each particle its own gravity, so the values are worked
    // out per lane and not once for the call.
    RandomRangeOf(s.M().initialModule.gravityModifier, 0.5f, 1.5f);
    s.M().shapeModule.enabled = false; // the start velocity stays along +z
    s.Start();
    const size_t n = std::max<size_t>(s.P().Capacity(), 32);
    // Spreads the births evenly over the span: with n = 32 the particles are 1/32 of the 0.1 s
    // apart, so the first has lived 0 and the last about 0.097 s.
    s.St().emission.stepFraction = 1.0f / static_cast<float>(n);
    s.St().emission.carry = 0.0f;
    ParticleUpdateJobData* d = s.Data();
    // As many rate particles as the arrays hold, each lane having lived its own time.
    ParticleSystem::EmitParticles(*d, s.P(), n, n, 0.5f, 0.1f, 0.0f);
    ASSERT_EQ(s.P().Count(), n);
    // The particles fit exactly, so emitting them must not have made the arrays grow.
    EXPECT_EQ(s.P().Capacity(), n);
    EXPECT_EQ(s.P().velocity[1][0], 0.0f) << "the first lived no time";
    EXPECT_LT(s.P().velocity[1][n - 1], 0.0f) << "the last fell for most of the span";
    ParticleSystem::DestroyUpdateJobData(d);
}

TEST(ParticleEmission, TheShapePlacesNewParticlesAndAimsThem)
{
    System s;
    ShapeModule& shape = s.M().shapeModule;
    shape.type = static_cast<int32_t>(ShapeType::SphereSurface);
    shape.radius.value = 2.0f;
    s.M().initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 3.0f);
    s.Start();
    ParticleUpdateJobData* d = s.Data();
    // Six particles are one whole group of four and a part of a second, so the shape is checked
    // for a partly filled group as well.
    ParticleSystem::EmitParticles(*d, s.P(), 0, 6, 0.5f, 0.0f, 0.0f);
    ASSERT_EQ(s.P().Count(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        const Vector3f p(s.P().position[0][i], s.P().position[1][i], s.P().position[2][i]);
        const Vector3f v(s.P().velocity[0][i], s.P().velocity[1][i], s.P().velocity[2][i]);
        EXPECT_NEAR(Magnitude(p), 2.0f, 1e-3f) << i;
        EXPECT_NEAR(Magnitude(v), 3.0f, 1e-3f) << i;
        // The product reaches 2 x 3 = 6 only if velocity and offset point the same way; a particle
        // aimed inwards would give -6.
        EXPECT_NEAR(Dot(p, v), 6.0f, 1e-2f) << "along the offset";
    }
    ParticleSystem::DestroyUpdateJobData(d);
}
