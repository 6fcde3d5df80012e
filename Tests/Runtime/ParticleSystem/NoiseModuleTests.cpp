// The noise module: its checks, the job split, the field's dependence on seed, position and
// worker count, and its nested jobs inside concurrent update jobs.
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace
{
// n particles spread over a few lattice cells, at rest, half through their lives.
struct NoiseField
{
    // The count is exactly n, while the reserved capacity may be larger because RoundCapacity
    // adjusts it. Tests that walk the arrays therefore stop at Count().
    ParticleArrays p;
    ParticleSystemSettings settings;

    explicit NoiseField(size_t n, uint32_t seed = 7)
    {
        settings.randomSeed = seed;
        p.Reserve(ParticleArrays::RoundCapacity(n));
        p.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            const float f = static_cast<float>(i);
            // Each axis has its own slope, so neighbours differ in all three coordinates. Particle
            // 8, for example, sits at (2.96, -0.38, -1.12).
            p.position[0][i] = 0.37f * f;
            p.position[1][i] = -0.21f * f + 1.3f;
            p.position[2][i] = 0.11f * f - 2.0f;
            for (int a = 0; a < 3; ++a)
            {
                p.velocity[a][i] = 0.0f;
                // The tests read the noise result from animatedVelocity. Starting it at zero lets
                // a non-zero value mean that the module wrote to that particle.
                p.animatedVelocity[a][i] = 0.0f;
            }
            p.agePercent[i] = 50.0f;
            p.invStartLifetime[i] = 1.0f;
            // The product is cut to 32 bits. Since the multiplier is odd, different indices still
            // get different seeds: particle 0 gets 0, particle 2 gets 1013904226.
            p.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
        }
    }
    // Updates the range from first up to Count() with a 0.02 time step in all four lanes. Callers
    // read the arrays straight afterwards, so Update has to finish its jobs before it returns.
    void Run(NoiseModule& m, size_t first = 0) { m.Update(settings, p, first, p.Count(), float4(0.02f), true, 0.5f); }
    // Lays out all x values, then all y, then all z, as raw bytes. Comparing these is stricter
    // than comparing floats: 0.0 and -0.0 differ, and a NaN equals itself if its bits match.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        for (int a = 0; a < 3; ++a)
        {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(p.animatedVelocity[a].data());
            out.insert(out.end(), b, b + p.Count() * sizeof(float));
        }
        return out;
    }
};

// Gives the module a surrounding record with a type name and a field name, which the stored-form
// helpers need to write it and read it back.
struct NoiseHolder
{
    NoiseModule module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "NoiseModule"); }
};
} // namespace

TEST(NoiseModule, ChecksClampTheStoredSettings)
{
    NoiseHolder in;
    in.module.octaves = 7;
    in.module.frequency = 0.0f;
    in.module.quality = 5;
    in.module.octaveScale = 0.5f;
    in.module.octaveMultiplier = 2.0f;
    in.module.strength.Reset(MinMaxCurveMode::Constant, 1e6f);
    // Validate is not called on the source, so the record really carries the out-of-range values
    // and the clamping seen below happens on the reading side.
    const std::vector<uint8_t> bytes = WriteStoredRecord(in, "Holder");
    const TypeTree tree = StoredTypeTree(in, "Holder");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        NoiseHolder out;
        ReadStoredRecord(bytes, out, "Holder", kind, &tree);
        out.module.Validate();
        EXPECT_EQ(out.module.octaves, 4);
        EXPECT_EQ(out.module.frequency, 0.0001f);
        EXPECT_EQ(out.module.quality, 2);
        EXPECT_EQ(out.module.octaveScale, 1.0f);
        EXPECT_EQ(out.module.octaveMultiplier, 1.0f);
        EXPECT_EQ(out.module.strength.scalar, 100000.0f);
        // The remap was never set on the source, so this checks that the default curve mode
        // survives both the round trip and the clamping.
        EXPECT_EQ(out.module.remap.GetMode(), MinMaxCurveMode::Curve);
    }
    // The record above goes past the upper limits of octaves and quality; this module goes past
    // the lower ones.
    NoiseModule low;
    low.octaves = 0;
    low.quality = -1;
    low.Validate();
    EXPECT_EQ(low.octaves, 1);
    EXPECT_EQ(low.quality, 0);

    // The permutation is one of 0..255, stored twice.
    const int32_t* P = GetNoisePermutation();
    std::set<int32_t> seen(P, P + 256);
    // 256 distinct integers whose smallest is 0 and largest is 255 must be every value in that
    // range exactly once, so these three checks prove the permutation.
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    EXPECT_EQ(P[0], 151);
    // The second copy is sampled at its two ends only: entry 256 repeats entry 0 and entry 511
    // repeats entry 255.
    EXPECT_EQ(P[256], 151);
    EXPECT_EQ(P[511], P[255]);
}

TEST(NoiseModule, JobSplitAndTheRangeItTouches)
{
    const struct
    {
        // The expected values follow from at most 500 particles per job, with the share rounded up
        // to a multiple of 4. For 1001 that is 3 jobs; 1001 / 3 rounds up to 334, then to 336. The
        // share may exceed what is left, so the last job gets 329, and a single particle still
        // yields a share of 4.
        size_t n, jobs, perJob;
    } cases[] = {{0, 0, 0}, {1, 1, 4}, {500, 1, 500}, {501, 2, 252}, {1000, 2, 500}, {1001, 3, 336}};
    for (const auto& k : cases)
    {
        size_t jobs = 0, perJob = 0;
        NoiseModule::SplitJobs(k.n, jobs, perJob);
        EXPECT_EQ(jobs, k.jobs) << k.n;
        EXPECT_EQ(perJob, k.perJob) << k.n;
    }

    // 501 particles from 8: particles 0-7 are never touched, every other one is.
    const ScopedJobWorkers workers(4);
    // 509 less the 8 skipped leaves 501, the smallest count that needs two jobs, so both a
    // non-zero start and a job boundary are covered.
    NoiseField field(509);
    NoiseModule noise;
    field.Run(noise, 8);
    for (size_t i = 0; i < field.p.Count(); ++i)
    {
        // One non-zero axis is enough, as noise on a single axis can happen to be zero.
        const bool moved = field.p.animatedVelocity[0][i] != 0.0f || field.p.animatedVelocity[1][i] != 0.0f ||
                           field.p.animatedVelocity[2][i] != 0.0f;
        EXPECT_EQ(moved, i >= 8) << i;
    }
}

TEST(NoiseModule, TheFieldFollowsTheSeedNotTheWorkers)
{
    NoiseModule noise;
    noise.octaves = 2;
    const auto run = [&noise](uint32_t seed)
    {
        // 2003 particles make five jobs: four of 404 and a last one of 387, which is not a
        // multiple of 4.
        NoiseField field(2003, seed);
        // All runs share one module, and Update advances its scroll. Without the reset, a run
        // could start from the offset left by the one before and differ for that reason alone.
        noise.ResetScrollOffset();
        field.Run(noise);
        return field.Bytes();
    };
    std::vector<uint8_t> reference;
    {
        // The reference is made with no workers. The scope ends before the next comparisons, which
        // therefore run under the surrounding worker setting.
        const ScopedJobWorkers none(0);
        reference = run(7);
    }
    EXPECT_EQ(run(7), reference) << "equal seeds give equal fields";
    EXPECT_NE(run(8), reference) << "different seeds give different fields";
    {
        const ScopedJobWorkers four(4);
        EXPECT_EQ(run(7), reference) << "4 workers give the same bytes as none";
    }
    // Every quality and the per-axis variant give finite values.
    for (int32_t quality = 0; quality < 3; ++quality)
        for (bool separate : {false, true})
        {
            noise.quality = quality;
            noise.separateAxes = separate;
            // Remapping is switched together with the separate axes, so the loop covers six
            // combinations, not twelve. Two octaves stay in force from above.
            noise.remapEnabled = separate;
            NoiseField field(64);
            field.Run(noise);
            for (size_t i = 0; i < 64; ++i)
                for (int a = 0; a < 3; ++a)
                    ASSERT_TRUE(std::isfinite(field.p.animatedVelocity[a][i])) << quality << separate << i;
        }
}

TEST(NoiseModule, OneDimensionalAxesReadOneCoordinateEach)
{
    NoiseModule noise;
    noise.quality = static_cast<int32_t>(NoiseQuality::OneDimensional);
    NoiseField base(8);
    // Both runs use the same module with no scroll reset between them, so the exact comparisons
    // below depend on the default scroll speed leaving the offset alone.
    base.Run(noise);
    // Moving the particles along x changes only the z component (x reads y, y reads z).
    NoiseField moved(8);
    for (size_t i = 0; i < 8; ++i)
        moved.p.position[0][i] += 0.3f;
    moved.Run(noise);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(moved.p.animatedVelocity[0][i], base.p.animatedVelocity[0][i]) << i;
        EXPECT_EQ(moved.p.animatedVelocity[1][i], base.p.animatedVelocity[1][i]) << i;
    }
    // Asks only that some z value among the eight differs, since a single particle could give the
    // same value at both places.
    EXPECT_NE(std::memcmp(moved.p.animatedVelocity[2].data(), base.p.animatedVelocity[2].data(), 8 * sizeof(float)), 0);

    // The default remap leaves values within +-2f unchanged and clamps the rest to it (outputs are
    // damped by 1 / f, so the bound reads 2).
    NoiseModule remapped;
    remapped.remapEnabled = true;
    // With f = 5 the remap limit is 10 before damping and 10 / 5 = 2 after it. A raw value of 4
    // comes out as 0.8 either way, while 12 would be cut to 2.
    remapped.frequency = 5.0f;
    NoiseModule plain;
    plain.frequency = 5.0f;
    // Both fields have the same seed and positions, so the remap is the only difference between
    // the two results.
    NoiseField a(32), b(32);
    a.Run(remapped);
    b.Run(plain);
    int inside = 0;
    for (size_t i = 0; i < 32; ++i)
        for (int k = 0; k < 3; ++k)
        {
            const float unmapped = b.p.animatedVelocity[k][i];
            inside += std::fabs(unmapped) < 2.0f;
            EXPECT_NEAR(a.p.animatedVelocity[k][i], std::fmax(std::fmin(unmapped, 2.0f), -2.0f), 1e-4f) << i;
        }
    // Of the 96 values, more than 20 must lie inside the bound. Otherwise the comparison could
    // pass on clamped values alone and say little about the part that should stay unchanged.
    EXPECT_GT(inside, 20);
}

TEST(NoiseModule, HostileValuesInMemory)
{
    // A quality that bypassed the check logs and changes nothing; the scroll still runs.
    NoiseModule noise;
    // One above the highest value Validate lets through, written directly to the field so that no
    // clamp intervenes.
    noise.quality = 3;
    noise.scrollSpeed.Reset(MinMaxCurveMode::Constant, 2.0f);
    NoiseField field(8);
    const std::vector<uint8_t> before = field.Bytes();
    {
        ConsoleCapture console;
        field.Run(noise);
        EXPECT_TRUE(console.Contains("Unexpected number of dimensions passed to particle noise"));
    }
    EXPECT_EQ(field.Bytes(), before);
    // One step of 0.02 at speed 2 gives 0.04, so the scroll advanced exactly once although no
    // particle changed.
    EXPECT_NEAR(noise.scrollOffset, 0.04f, 1e-7f);
    noise.ResetScrollOffset();
    EXPECT_EQ(noise.scrollOffset, 0.0f);

    // NaN and huge positions saturate the lattice index instead of reading outside the table.
    float a = 0.0f, b = 0.0f;
    // The outputs are not compared with anything. The loop requires only that each call returns,
    // and a memory checker would also report a stray table read.
    for (float v : {NAN, 1e30f, -1e30f, INFINITY, -INFINITY})
    {
        PerlinNoiseDerivatives1D(v, 0.5f, a, b);
        PerlinNoiseDerivatives2D(v, -v, 0.5f, a, b);
        PerlinNoiseDerivatives3D(v, v, -v, 0.5f, a, b);
    }
    noise.quality = 2;
    noise.octaves = 99; // in memory only: the kernel still takes at most four
    // The axis cycles with i % 3 and the value with i % 2, so over eight particles each axis
    // receives both a NaN and a value close to the largest float.
    for (size_t i = 0; i < 8; ++i)
        field.p.position[i % 3][i] = i % 2 ? NAN : 3e38f;
    field.Run(noise);
}

TEST(NoiseModule, DerivativesMatchTheFieldsSlopes)
{
    // A and B are the partial derivatives of one noise value, so the mixed second derivatives
    // agree: dA/dy = dB/dx (central differences).
    const float h = 1e-3f;
    // The sample points include negative coordinates, where rounding towards zero and rounding
    // down pick different lattice cells.
    for (float x : {0.3f, 1.7f, -2.45f})
        for (float y : {0.2f, -0.6f})
        {
            float a0, b0, a1, b1, a2, b2, a3, b3;
            // A is sampled on either side in y and B on either side in x, so only a0, a1, b2 and
            // b3 enter the comparison.
            PerlinNoiseDerivatives2D(x, y + h, 1.0f, a0, b0);
            PerlinNoiseDerivatives2D(x, y - h, 1.0f, a1, b1);
            PerlinNoiseDerivatives2D(x + h, y, 1.0f, a2, b2);
            PerlinNoiseDerivatives2D(x - h, y, 1.0f, a3, b3);
            EXPECT_NEAR((a0 - a1) / (2 * h), (b2 - b3) / (2 * h), 2e-2f) << x << " " << y;
            // The same identity in three dimensions, with z held at 0.4 so that only the x and y
            // slopes are involved.
            PerlinNoiseDerivatives3D(x, y + h, 0.4f, 1.0f, a0, b0);
            PerlinNoiseDerivatives3D(x, y - h, 0.4f, 1.0f, a1, b1);
            PerlinNoiseDerivatives3D(x + h, y, 0.4f, 1.0f, a2, b2);
            PerlinNoiseDerivatives3D(x - h, y, 0.4f, 1.0f, a3, b3);
            EXPECT_NEAR((a0 - a1) / (2 * h), (b2 - b3) / (2 * h), 2e-2f) << x << " " << y;
        }
}

TEST(NoiseModuleStress, NestedNoiseJobsInsideConcurrentUpdateJobs)
{
    constexpr int kSystems = 6;
    const auto run = [](bool concurrent)
    {
        std::vector<std::unique_ptr<NoiseField>> fields;
        std::vector<std::unique_ptr<NoiseModule>> modules;
        for (int i = 0; i < kSystems; ++i)
        {
            // Counts run from 1800 to 1985, so every system needs four noise jobs per update.
            // Seeds, octaves and axis modes vary, so data mixed up between systems would show in
            // the bytes.
            fields.push_back(std::make_unique<NoiseField>(1800 + 37 * i, 100 + i));
            modules.push_back(std::make_unique<NoiseModule>());
            modules.back()->octaves = 1 + i % 3;
            modules.back()->separateAxes = i % 2 == 1;
            // Scrolling makes each step depend on the one before: the offset grows by 0.02 per
            // step. Each module is used by one outer job only, so its steps stay in order.
            modules.back()->scrollSpeed.Reset(MinMaxCurveMode::Constant, 1.0f);
        }
        struct Work
        {
            NoiseField* field;
            NoiseModule* module;
        };
        // Filled completely before anything is scheduled, because the jobs receive pointers to its
        // elements and a growing vector could move them. The fields and modules live on the heap
        // and do not move.
        std::vector<Work> work;
        for (int i = 0; i < kSystems; ++i)
            work.push_back({fields[i].get(), modules[i].get()});
        const auto job = [](void* data)
        {
            Work& w = *static_cast<Work*>(data);
            for (int step = 0; step < 4; ++step)
                w.field->Run(*w.module);
        };
        std::vector<JobFence> fences(kSystems);
        for (int i = 0; i < kSystems; ++i)
        {
            ScheduleJob(fences[i], job, &work[i]);
            // Waiting here lets one system finish before the next starts. In the concurrent case
            // all six may overlap.
            if (!concurrent)
                WaitForJobFence(fences[i]);
        }
        // All jobs must be done before the bytes are read and before the local vectors they point
        // into are destroyed.
        for (JobFence& f : fences)
            WaitForJobFence(f);
        std::vector<std::vector<uint8_t>> out;
        for (auto& f : fields)
            out.push_back(f->Bytes());
        return out;
    };
    std::vector<std::vector<uint8_t>> sequential;
    {
        const ScopedJobWorkers none(0);
        sequential = run(false);
    }
    // One worker is the tight case: an outer job can occupy it while its own noise jobs still have
    // to run, so a wait that merely slept could hang.
    for (unsigned workers : {1u, 4u})
    {
        const ScopedJobWorkers jobs(workers);
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(run(true), sequential) << workers << " workers, round " << round;
    }
}

TEST(NoiseModuleStress, UpdateJobsOfManySystemsWithNoiseAndPerFrameForces)
{
    // The inner call sets the flag and returns its earlier value, which is then the value put back
    // when the test ends.
    const ScopedGlobal<bool> quiet(&SetParticleGravityWarningLogged, true, SetParticleGravityWarningLogged(true));
    constexpr int kSystems = 6;
    const auto run = [](bool concurrent)
    {
        std::vector<GameObject*> objects;
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < kSystems; ++i)
        {
            objects.push_back(MakeGameObject("Noisy", true));
            ParticleSystem* ps = AddComponent<ParticleSystem>(objects.back());
            // Fixed seeds, 40 to 45, are needed because every call of run builds new systems, and
            // their bytes must match those of the earlier call.
            ps->GetSettings().autoRandomSeed = false;
            ps->GetSettings().randomSeed = static_cast<uint32_t>(40 + i);
            ParticleModuleSet& m = ps->GetModules();
            // Twelve frames of 1/30 s make 0.4 s, so about 1200 particles are emitted, and with a
            // lifetime of 2 s none should expire. That is enough for several noise jobs per
            // system.
            m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 3000.0f);
            m.initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 2.0f);
            m.noiseModule.enabled = true;
            m.noiseModule.octaves = 2;
            m.noiseModule.scrollSpeed.Reset(MinMaxCurveMode::Constant, 0.5f);
            m.forceModule.enabled = true;
            m.forceModule.randomizePerFrame = true;
            m.forceModule.x.Reset(MinMaxCurveMode::RandomBetweenConstants, 1.0f);
            // Reset sets the upper constant to 1, and this sets the lower one, so the force along
            // x is drawn between -1 and 1.
            m.forceModule.x.minScalar = -1.0f;
            m.clampVelocityModule.enabled = true;
            m.clampVelocityModule.magnitude.Reset(MinMaxCurveMode::Constant, 3.0f);
            // The restart comes after the seed and modules are configured, so the simulation
            // begins with these settings.
            ps->Stop(false);
            ps->Play();
            systems.push_back(ps);
        }
        ParticleSystemGlobals* g = GetParticleSystemGlobals();
        const ScopedGlobal<float> frame([g](float v) { g->frameDeltaTime = v; }, 1.0f / 30.0f, g->frameDeltaTime);
        for (int f = 0; f < 12; ++f)
        {
            for (ParticleSystem* ps : systems)
            {
                ParticleUpdateJobData* d = ps->CreateUpdateJobData();
                ps->jobPending = true;
                ScheduleJob(ps->updateFence, &ParticleSystem::UpdateJob, d);
                // Finishes this system before the next is scheduled, which gives the sequential
                // reference.
                if (!concurrent)
                    ps->SyncJobs(false);
            }
            // Every system is synchronised before the next frame creates new job data for it.
            for (ParticleSystem* ps : systems)
                ps->SyncJobs(true);
        }
        std::vector<std::vector<uint8_t>> out;
        for (ParticleSystem* ps : systems)
        {
            const ParticleArrays& p = ps->GetArrays();
            std::vector<uint8_t> bytes;
            for (int a = 0; a < 3; ++a)
            {
                // Velocity and position together add 24 bytes per particle. They are copied out
                // here because the arrays belong to systems destroyed just below.
                const uint8_t* v = reinterpret_cast<const uint8_t*>(p.velocity[a].data());
                bytes.insert(bytes.end(), v, v + p.Count() * sizeof(float));
                const uint8_t* x = reinterpret_cast<const uint8_t*>(p.position[a].data());
                bytes.insert(bytes.end(), x, x + p.Count() * sizeof(float));
            }
            out.push_back(bytes);
        }
        for (GameObject* go : objects)
            DestroyGameObjectTree(go);
        return out;
    };
    std::vector<std::vector<uint8_t>> sequential;
    {
        const ScopedJobWorkers none(0);
        sequential = run(false);
    }
    // Six floats of 4 bytes for 500 particles make 12000 bytes. Exceeding that means more than 500
    // particles, the point at which the noise splits into several jobs.
    ASSERT_GT(sequential[0].size(), 6u * 4u * 500u) << "enough particles for several noise jobs";
    const ScopedJobWorkers jobs(4);
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(run(true), sequential) << "round " << round;
}
