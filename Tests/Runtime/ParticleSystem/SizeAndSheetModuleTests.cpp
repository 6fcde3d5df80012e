/*
 * Checks the modules that turn a particle's age, speed and seed into render sizes and sprite sheet
 * positions. RenderParticles owns the arrays and hands out pointers to them: Input for what a
 * module reads, Sizes or the sheet array for what it writes. The size modules multiply into the
 * sizes already there, so a check normally starts with a new set, unless it wants two factors to
 * combine. SheetStoredSystem sends whole module sets through the stored form to show that loading
 * also applies the limits.
 */
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <set>

namespace
{
// Render-side arrays of count entries plus the spare slots, allocated exactly so that the
// sanitizer sees any write past them.
struct RenderParticles
{
    // Rounds the slot count up to a multiple of four, so 5 particles get 8 slots. A module working
    // in blocks of four may write up to there and no further.
    explicit RenderParticles(size_t n) : count(n), slots((n + 3) & ~size_t(3))
    {
        age.reset(new float[slots]());
        seeds.reset(new uint32_t[slots]());
        for (int k = 0; k < 3; ++k)
        {
            velocity[k].reset(new float[slots]());
            animated[k].reset(new float[slots]());
            // Allocated without zeroing, since the loop below fills all slots, the spare ones
            // included.
            sizes[k].reset(new float[slots]);
        }
        sheet.reset(new float[slots]());
        for (size_t i = 0; i < slots; ++i)
        {
            // The seed depends on the index alone, so particle i has the same seed in two separate
            // sets. Tests use this to look at one particle at two ages. The multiplier is odd, so
            // the seeds within a set differ.
            seeds[i] = static_cast<uint32_t>(i * 2654435761u + 17u);
            for (int k = 0; k < 3; ++k)
                sizes[k][i] = 2.0f;
        }
    }
    // The pointers are borrowed and stay valid only while this object lives. The count given is
    // the real one, not the padded one.
    ParticleRenderInput Input() const
    {
        ParticleRenderInput in;
        in.count = count;
        in.agePercent = age.get();
        in.randomSeed = seeds.get();
        for (int k = 0; k < 3; ++k)
        {
            in.velocity[k] = velocity[k].get();
            in.animatedVelocity[k] = animated[k].get();
        }
        return in;
    }
    // Fills the member array on each call and returns it, so the result also depends on this
    // object staying alive.
    float* const* Sizes()
    {
        for (int k = 0; k < 3; ++k)
            sizePointers[k] = sizes[k].get();
        return sizePointers;
    }
    size_t count, slots;
    std::unique_ptr<float[]> age;
    std::unique_ptr<uint32_t[]> seeds;
    std::unique_ptr<float[]> velocity[3], animated[3], sizes[3];
    std::unique_ptr<float[]> sheet;
    float* sizePointers[3] = {nullptr, nullptr, nullptr};
};

// The component's fields after its base, to load a module set through its stored form.
struct SheetStoredSystem
{
    ParticleSystemSettings settings;
    ParticlePlaybackState state;
    ParticleModuleSet modules;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <typename TF> void Transfer(TF& t) { TransferParticleSystemFields(t, settings, state, modules, 0); }
};
} // namespace

TEST(SizeModule, DefaultRampScalesByAgeAndNeverGoesNegative)
{
    SizeModule module;
    module.enabled = true;
    RenderParticles p(5);
    // Ages are percentages of the lifetime. Five of them reach into a second block of four, and
    // their mixed order shows that each slot uses its own age.
    const float ages[5] = {0.0f, 50.0f, 100.0f, 25.0f, 75.0f};
    for (int i = 0; i < 5; ++i)
        p.age[i] = ages[i];
    module.Update(p.Input(), false, p.Sizes());
    EXPECT_NEAR(p.sizes[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(p.sizes[0][1], 1.0f, 1e-4f); // half its life: half of 2
    EXPECT_NEAR(p.sizes[0][2], 2.0f, 1e-4f);
    // Without 3D size only x is scaled.
    EXPECT_EQ(p.sizes[1][1], 2.0f);

    // Negative values give size 0, in every mode.
    struct Case
    {
        MinMaxCurveMode mode;
        float minScalar, scalar;
    };
    // A negative factor would turn the size of 2 negative, so the result must stop at 0. The
    // minimum matters for the random row, where both ends are below 0.
    const Case cases[] = {{MinMaxCurveMode::Constant, 0.0f, -1.0f},
                          {MinMaxCurveMode::RandomBetweenConstants, -3.0f, -1.0f},
                          {MinMaxCurveMode::Curve, 0.0f, -2.0f}};
    for (const Case& c : cases)
    {
        SizeModule negative;
        negative.curves[0].Reset(c.mode, c.scalar);
        negative.curves[0].minScalar = c.minScalar;
        negative.curves[0].Rebuild();
        RenderParticles q(3);
        for (int i = 0; i < 3; ++i)
            q.age[i] = 60.0f;
        negative.Update(q.Input(), false, q.Sizes());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(q.sizes[0][i], 0.0f) << static_cast<int>(c.mode);
    }
}

TEST(SizeModule, AxesFollowTheSizeLayoutAndSeparateAxes)
{
    SizeModule module;
    module.curves[0].Reset(MinMaxCurveMode::Constant, 2.0f);
    module.curves[1].Reset(MinMaxCurveMode::Constant, 3.0f);
    module.curves[2].Reset(MinMaxCurveMode::Constant, 4.0f);
    struct Case
    {
        bool size3D, separate;
        float x, y, z;
    };
    // Starting from size 2, the curves give 4, 6 and 8. Without 3D size only x changes, even when
    // separate axes are on. With 3D size but no separate axes, the first curve drives all three.
    const Case cases[] = {{false, true, 4.0f, 2.0f, 2.0f},
                          {true, false, 4.0f, 4.0f, 4.0f},
                          {true, true, 4.0f, 6.0f, 8.0f},
                          {false, false, 4.0f, 2.0f, 2.0f}};
    for (const Case& c : cases)
    {
        module.separateAxes = c.separate;
        RenderParticles p(2);
        module.Update(p.Input(), c.size3D, p.Sizes());
        EXPECT_EQ(p.sizes[0][1], c.x);
        EXPECT_EQ(p.sizes[1][1], c.y);
        EXPECT_EQ(p.sizes[2][1], c.z);
        float single[3] = {2.0f, 2.0f, 2.0f};
        SingleParticle particle;
        // The path for a single particle must give the same sizes as the array path, so both are
        // held to the same expected values.
        module.UpdateSingle(particle, c.size3D, single);
        EXPECT_EQ(single[0], c.x);
        EXPECT_EQ(single[1], c.y);
        EXPECT_EQ(single[2], c.z);
    }

    // Random between constants: one factor per particle, the same on all axes and every frame.
    module.separateAxes = false;
    module.curves[0].Reset(MinMaxCurveMode::RandomBetweenConstants, 1.5f);
    // Factors between 0.5 and 1.5 on a size of 2 give sizes from 1 to 3.
    module.curves[0].minScalar = 0.5f;
    // Both sets have the same seeds but ages of 0 and 90, so equal sizes show that the random
    // factor does not depend on age.
    RenderParticles a(16), b(16);
    for (int i = 0; i < 16; ++i)
        b.age[i] = 90.0f;
    module.Update(a.Input(), true, a.Sizes());
    module.Update(b.Input(), true, b.Sizes());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_GE(a.sizes[0][i], 1.0f);
        EXPECT_LE(a.sizes[0][i], 3.0f);
        EXPECT_EQ(a.sizes[0][i], a.sizes[1][i]);
        EXPECT_EQ(a.sizes[0][i], a.sizes[2][i]);
        EXPECT_EQ(a.sizes[0][i], b.sizes[0][i]);
    }
}

TEST(SizeBySpeedModule, RangeMapsSpeedAndBothModulesMultiply)
{
    SizeBySpeedModule module;
    module.range = Vector2f(2.0f, 4.0f);
    RenderParticles p(3);
    const float speeds[3] = {1.0f, 3.0f, 5.0f};
    for (int i = 0; i < 3; ++i)
    {
        // The speed is split between the two velocities in the ratio 0.6 to 0.8. As 0.36 + 0.64 =
        // 1, only the length of their sum gives the listed speed; a module that ignored one of
        // them would fail.
        p.velocity[0][i] = speeds[i] * 0.6f;
        p.animated[1][i] = speeds[i] * 0.8f;
    }
    module.Update(p.Input(), false, p.Sizes());
    EXPECT_NEAR(p.sizes[0][0], 0.0f, 1e-5f); // below 2: t = 0
    // Speed 3 in the range 2 to 4 gives t = (3 - 2) / (4 - 2) = 0.5, which the default ramp turns
    // into half of size 2.
    EXPECT_NEAR(p.sizes[0][1], 1.0f, 1e-4f); // half way
    EXPECT_NEAR(p.sizes[0][2], 2.0f, 1e-4f); // above 4: t = 1
    float single[3] = {2.0f, 2.0f, 2.0f};
    SingleParticle particle;
    // The sum (1.8, 2.4, 0) has length 3, the same middle speed as above.
    particle.velocity = Vector3f(1.8f, 0.0f, 0.0f);
    particle.animatedVelocity = Vector3f(0.0f, 2.4f, 0.0f);
    module.UpdateSingle(particle, false, single);
    EXPECT_NEAR(single[0], 1.0f, 1e-4f);

    // Equal ends would make the mapping divide by zero, so Validate moves the lower end down by
    // 0.001.
    module.range = Vector2f(3.0f, 3.0f);
    module.Validate();
    EXPECT_FLOAT_EQ(module.range.x, 2.999f);
    EXPECT_EQ(module.range.y, 3.0f);

    // Size first, then size by speed: the factors multiply.
    SizeModule size;
    size.curves[0].Reset(MinMaxCurveMode::Constant, 2.0f);
    SizeBySpeedModule bySpeed;
    bySpeed.curves[0].Reset(MinMaxCurveMode::Constant, 3.0f);
    RenderParticles q(1);
    size.Update(q.Input(), false, q.Sizes());
    bySpeed.Update(q.Input(), false, q.Sizes());
    // The start size of 2 times 2 times 3. A module that overwrote the size instead would leave 3
    // or 6.
    EXPECT_EQ(q.sizes[0][0], 12.0f);
}

TEST(SizeBySpeedModule, StoredRangeIsCheckedOnLoad)
{
    SheetStoredSystem stored;
    stored.modules.sizeBySpeedModule.range = Vector2f(3.0f, 3.0f);
    stored.modules.uvModule.tilesY = 0;
    stored.modules.uvModule.rowIndex = 9;
    const std::vector<uint8_t> bytes = WriteStoredRecord(stored, SheetStoredSystem::GetTypeString());
    SheetStoredSystem loaded;
    ReadStoredRecord(bytes, loaded, SheetStoredSystem::GetTypeString(), StoredReadKind::Stream);
    EXPECT_FLOAT_EQ(loaded.modules.sizeBySpeedModule.range.x, 2.999f);
    // The tile count is raised from 0 to 1 first, and row 9 is then limited to the last row of
    // that sheet, which is 0.
    EXPECT_EQ(loaded.modules.uvModule.tilesY, 1);
    EXPECT_EQ(loaded.modules.uvModule.rowIndex, 0);

    stored.modules.uvModule.tilesY = 4; // the write ran the checks too
    // The first write already lowered the row in stored to 0, so it is set to 9 again. With four
    // rows the limit is now 3.
    stored.modules.uvModule.rowIndex = 9;
    const std::vector<uint8_t> rows = WriteStoredRecord(stored, SheetStoredSystem::GetTypeString());
    ReadStoredRecord(rows, loaded, SheetStoredSystem::GetTypeString(), StoredReadKind::Stream);
    EXPECT_EQ(loaded.modules.uvModule.tilesY, 4);
    EXPECT_EQ(loaded.modules.uvModule.rowIndex, 3);
}

TEST(UVModule, ValidateClampsEveryField)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    UVModule m;
    m.animationType = 7;
    m.tilesX = 100000;
    m.tilesY = 0;
    m.rowIndex = 9;
    m.cycles = 2.7f;
    m.flipU = 1.5f;
    m.flipV = nan;
    m.frameOverTime.scalar = 1.0f;
    m.startFrame.scalar = -1.0f;
    m.Validate();
    EXPECT_EQ(m.animationType, 1);
    EXPECT_EQ(m.tilesX, UVModule::kMaxTiles);
    EXPECT_EQ(m.tilesY, 1);
    // The limit follows the corrected tile count: tilesY became 1, so 0 is the one valid row.
    EXPECT_EQ(m.rowIndex, 0);
    EXPECT_EQ(m.cycles, 2.0f);
    EXPECT_EQ(m.flipU, 1.0f);
    EXPECT_EQ(m.flipV, 0.0f);
    // Kept just below 1 so that a position times the tile count stays under that count: 0.9999 *
    // 16 is 15.9984, which is tile 15, while 1.0 would give tile 16.
    EXPECT_FLOAT_EQ(m.frameOverTime.scalar, 0.9999f);
    EXPECT_TRUE(m.frameOverTime.IsPolynomialReady());
    EXPECT_EQ(m.startFrame.scalar, 0.0f);
    // Cycles are cut to whole numbers of at least 1. So 0.5 does not become 0, NaN also gives 1,
    // and a huge value stops at the largest int, as far as a float can hold it.
    const float cycles[] = {0.5f, nan, 1e30f, -4.0f};
    const float expected[] = {1.0f, 1.0f, 2147483647.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        m.cycles = cycles[i];
        m.Validate();
        EXPECT_EQ(m.cycles, expected[i]) << i;
    }
}

TEST(UVModule, WholeSheetAndSingleRowPositions)
{
    UVModule m;
    m.tilesX = 4;
    m.tilesY = 4;
    m.Validate();
    RenderParticles p(3);
    p.age[1] = 50.0f;
    p.age[2] = 100.0f;
    m.Update(p.Input(), p.sheet.get());
    EXPECT_NEAR(p.sheet[0], 0.0f, 1e-6f);
    // Half of 0.9999 is 0.49995, and times 16 tiles that is 7.9992, so the particle shows frame 7
    // and not 8.
    EXPECT_NEAR(p.sheet[1], 0.49995f, 1e-5f);
    EXPECT_NEAR(p.sheet[2], 0.9999f, 1e-5f);
    const int frames[3] = {0, 7, 15};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<int>(std::floor(p.sheet[i] * 16.0f)), frames[i]);

    // Two cycles: the end of the sheet at half the life, then back to the start.
    m.cycles = 2.0f;
    RenderParticles c(2);
    c.age[0] = 50.0f;
    // At 51 percent, two cycles amount to 1.02 passes, so the position is about 0.02 into the
    // second pass. At exactly 50 percent it must still be at the end of the first.
    c.age[1] = 51.0f;
    m.Update(c.Input(), c.sheet.get());
    EXPECT_NEAR(c.sheet[0], 0.9999f, 1e-5f);
    EXPECT_LT(c.sheet[1], 0.05f);

    // A constant middle frame for every particle.
    UVModule middle;
    middle.tilesX = middle.tilesY = 4;
    // The start frame is an offset and the curve over time adds nothing, so age must make no
    // difference, as the particle at age 70 shows.
    middle.startFrame.Reset(MinMaxCurveMode::Constant, 0.5f);
    middle.frameOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
    RenderParticles k(5);
    k.age[3] = 70.0f;
    middle.Update(k.Input(), k.sheet.get());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(k.sheet[i], 0.5f);

    // Single row 2 of 4 keeps to the third row.
    UVModule row;
    row.tilesX = row.tilesY = 4;
    row.animationType = 1;
    row.rowIndex = 2;
    row.randomRow = false;
    row.Validate();
    RenderParticles r(50);
    for (int i = 0; i < 50; ++i)
        r.age[i] = 2.0f * i;
    row.Update(r.Input(), r.sheet.get());
    for (int i = 0; i < 50; ++i)
    {
        // With four rows, row 2 covers the positions from 2/4 up to, but not including, 3/4, for
        // ages from 0 to 98.
        EXPECT_GE(r.sheet[i], 0.5f);
        EXPECT_LT(r.sheet[i], 0.75f);
    }

    // Random rows: one row per particle for its life, every row in use.
    row.randomRow = true;
    RenderParticles young(64), old(64);
    for (int i = 0; i < 64; ++i)
        old.age[i] = 80.0f;
    row.Update(young.Input(), young.sheet.get());
    row.Update(old.Input(), old.sheet.get());
    std::set<int> rows;
    for (int i = 0; i < 64; ++i)
    {
        // The position times the number of rows, rounded down, gives the row. Particle i has the
        // same seed in both sets, so its row must match at ages 0 and 80.
        const int a = static_cast<int>(std::floor(young.sheet[i] * 4.0f));
        EXPECT_EQ(a, static_cast<int>(std::floor(old.sheet[i] * 4.0f)));
        rows.insert(a);
    }
    EXPECT_EQ(rows, (std::set<int>{0, 1, 2, 3}));
}
