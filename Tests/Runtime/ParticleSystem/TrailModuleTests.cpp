/*
 * Checks particle trails from recording to geometry: how long points live, how the ring of points
 * grows and drops its oldest, when trails are emptied, and which vertices a ribbon gets. Most
 * tests place one particle, move it by hand and run only the trail module's update, so each
 * recorded point has a known x. The minimum distance starts at 0 so that small moves are recorded
 * too.
 */
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace trail_tests
{
struct TrailSystem
{
    GameObject* go;
    ParticleSystem* ps;
    TrailSystem() : go(MakeGameObject("Trails", true)), ps(AddComponent<ParticleSystem>(go))
    {
        ps->GetSettings().autoRandomSeed = false;
        ps->GetSettings().moveWithTransform = 1;
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
        T().enabled = true;
        T().minVertexDistance = 0.0f;
    }
    ~TrailSystem() { DestroyGameObjectTree(go); }
    TrailSystem(const TrailSystem&) = delete;
    TrailSystem& operator=(const TrailSystem&) = delete;

    TrailModule& T() { return ps->GetModules().trailModule; }
    ParticleArrays& P() { return ps->GetArrays(); }
    ParticleTrails& R() { return ps->GetArrays().trails; }

    // Replaces the system's particles with a single one. The arrays are ensured after the
    // constructor has enabled the trail module and before a Step touches the trail data.
    void SetParticle(float startLifetime, float size = 1.0f)
    {
        ScriptParticle s{};
        s.axisOfRotation = Vector3f(0, 0, 1);
        s.startSize = Vector3f(size, size, size);
        s.startLifetime = startLifetime;
        s.remainingLifetime = startLifetime;
        s.randomSeed = 5;
        ps->SetParticles(&s, 1);
        ps->EnsureArraysForModules();
    }
    // Writes the x position first, because Update takes the point it may record from the current
    // position. The rest of the particle simulation does not run.
    void Step(float dt, float x)
    {
        P().position[0][0] = x;
        T().Update(ps->GetSettings(), ps->GetState(), P(), 0, dt);
    }
};
} // namespace trail_tests

using trail_tests::TrailSystem;

TEST(TrailModule, ValidateClampsAndUnknownTextureModesReadZero)
{
    TrailModule m;
    m.ratio = 1.5f;
    m.minVertexDistance = -1.0f;
    m.lifetime.scalar = 2.0f;
    m.widthOverTrail.scalar = -3.0f;
    m.textureMode = 7;
    // The getter already maps the unknown 7 to the first mode while the field still holds 7;
    // Validate then rewrites the field to 0.
    EXPECT_EQ(m.GetTextureMode(), TrailTextureMode::StretchByDistance);
    m.Validate();
    EXPECT_EQ(m.ratio, 1.0f);
    EXPECT_EQ(m.minVertexDistance, 0.0f);
    EXPECT_EQ(m.lifetime.scalar, 1.0f);
    EXPECT_EQ(m.widthOverTrail.scalar, 0.0f);
    EXPECT_EQ(m.textureMode, 0);
    m.textureMode = 3;
    EXPECT_EQ(m.GetTextureMode(), TrailTextureMode::TileByPoint);
}

TEST(TrailModule, PointsLiveTheirShareOfTheStartLifetimeScaledBySize)
{
    for (const bool sized : {false, true})
    {
        TrailSystem s;
        s.T().lifetime.Reset(MinMaxCurveMode::Constant, 0.5f);
        s.T().sizeAffectsLifetime = sized;
        s.SetParticle(4.0f, 2.0f);
        s.Step(0.125f, 0.0f); // one point, stamped 0.125
        ASSERT_EQ(s.R().count[0], 1u);
        s.T().ratio = 0.0f; // records nothing from here on, yet points expire
        // A point lives 4 * 0.5 = 2 s, or 4 s when size 2 scales it. For 2 s, the next step brings
        // the point to age 1.9375, still alive, and the one after to 2.0625, expired. The binary
        // fractions keep these sums exact.
        const float life = sized ? 4.0f : 2.0f;
        s.Step(life - 0.0625f, 1.0f);
        EXPECT_EQ(s.R().count[0], 1u) << sized;
        s.Step(0.125f, 2.0f);
        EXPECT_EQ(s.R().count[0], 0u) << sized;
    }
}

TEST(TrailModule, AFullRingDoublesKeepingOrderUpToItsCap)
{
    TrailSystem s;
    s.SetParticle(10.0f);
    for (int k = 0; k < 5; ++k)
        s.Step(0.01f, static_cast<float>(k));
    ParticleTrails& r = s.R();
    EXPECT_EQ(r.maxPoints, 8u);
    ASSERT_EQ(r.count[0], 5u);
    // Points are read from the oldest at start and wrap at maxPoints, so growing the ring must
    // keep this order.
    for (uint64_t k = 0; k < 5; ++k)
        EXPECT_EQ(r.points[(r.start[0] + k) % r.maxPoints].values[0], static_cast<float>(k)) << k;
    s.T().UpdateVertexCount(s.P());
    // Five points and the live head give two vertices each, 12, plus one repeated vertex at either
    // end: 14.
    EXPECT_EQ(s.T().trailVertexCount, 2u * 5u + 4u);

    // Close points are not recorded; exactly at the distance neither.
    s.T().minVertexDistance = 1.0f;
    s.Step(0.01f, 4.5f);
    // Distance is measured from the last recorded point at x = 4, not from the previous position:
    // 5.0 is exactly 1 away and is skipped, 5.5 is 1.5 away and is recorded.
    s.Step(0.01f, 5.0f);
    EXPECT_EQ(r.count[0], 5u);
    s.Step(0.01f, 5.5f);
    EXPECT_EQ(r.count[0], 6u);

    TrailSystem endless;
    endless.T().lifetime.Reset(MinMaxCurveMode::Constant, 1.0f);
    endless.SetParticle(1e5f);
    // The steps cover 10 s of a far longer point lifetime, so points leave only because the ring
    // is full. With 4096 kept, the newest is 9999 and the oldest 9999 - 4095 = 5904.
    for (int k = 0; k < 10000; ++k)
        endless.Step(0.001f, static_cast<float>(k));
    EXPECT_EQ(endless.R().maxPoints, ParticleTrails::kMaxPoints);
    EXPECT_LE(endless.R().count[0], 4096u);
    const ParticleTrails& e = endless.R();
    EXPECT_EQ(e.points[e.head[0]].values[0], 9999.0f) << "the newest point is kept";
    EXPECT_EQ(e.points[e.start[0]].values[0], 9999.0f - 4095.0f) << "the oldest are dropped";
}

namespace trail_tests
{
struct TrailHolder
{
    TrailModule module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "TrailModule"); }
};
} // namespace trail_tests

TEST(TrailModule, AChangedWorldSpaceOnLoadEmptiesTheTrailsAtTheNextUpdate)
{
    trail_tests::TrailHolder stored;
    stored.module.worldSpace = true;
    stored.module.textureMode = 2;
    stored.module.ratio = 0.25f;
    const std::vector<uint8_t> bytes = WriteStoredRecord(stored, "Holder");
    const TypeTree tree = StoredTypeTree(stored, "Holder");
    for (const bool before : {false, true})
    {
        TrailSystem s;
        s.SetParticle(10.0f);
        s.T().worldSpace = before;
        s.Step(0.01f, 0.0f);
        s.Step(0.01f, 1.0f);
        ASSERT_EQ(s.R().count[0], 2u);
        trail_tests::TrailHolder loaded;
        loaded.module.worldSpace = before;
        ReadStoredRecord(bytes, loaded, "Holder", StoredReadKind::Tolerant, &tree);
        EXPECT_EQ(loaded.module.textureMode, 2);
        EXPECT_EQ(loaded.module.ratio, 0.25f);
        EXPECT_EQ(loaded.module.resetTrailsPending, !before) << before;
        // The load only raises a flag, and only if worldSpace differed from the stored true. It is
        // handed to the live module, whose next update does the emptying.
        s.T().resetTrailsPending = loaded.module.resetTrailsPending;
        // With ratio 0 the step records nothing, so the count shows the reset alone.
        s.T().ratio = 0.0f;
        s.Step(0.01f, 2.0f);
        EXPECT_EQ(s.R().count[0], before ? 2u : 0u) << before;
    }
}

TEST(TrailModule, ParticlesOutliveTheirTrailsWhenTheyDoNotDieWithThem)
{
    // Without dieWithParticles the particle stays past its 1 s until its last point, recorded near
    // the end, has lived its 0.5 s: about 15 steps of 0.1 s instead of at most 10.
    for (const bool dieWithParticles : {true, false})
    {
        TrailSystem s;
        s.T().dieWithParticles = dieWithParticles;
        s.T().lifetime.Reset(MinMaxCurveMode::Constant, 0.5f);
        s.ps->GetModules().initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
        ScriptParticle particle{};
        particle.axisOfRotation = Vector3f(0, 0, 1);
        particle.startSize = Vector3f(1, 1, 1);
        particle.velocity = Vector3f(1, 0, 0);
        particle.startLifetime = 1.0f;
        particle.remainingLifetime = 1.0f;
        s.ps->SetParticles(&particle, 1);
        s.ps->Play();
        // Steps of 0.1 s through the update body: the particle lives 1 s, its points 0.5 s.
        std::vector<size_t> counts;
        float xAtDeath = 0.0f;
        for (int step = 0; step < 20; ++step)
        {
            ParticleUpdateJobData* d = s.ps->CreateUpdateJobData();
            d->maxParticleTimestep = 0.1f;
            ParticleSystem::Update(*d, 0, 0, 0.1f);
            ParticleSystem::DestroyUpdateJobData(d);
            counts.push_back(s.P().Count());
            if (s.P().Count() == 1 && s.P().agePercent[0] > 100.0f)
            {
                // Zero means not yet set; by this time the velocity of 1 along x has moved the
                // particle well away from 0.
                if (xAtDeath == 0.0f)
                    xAtDeath = s.P().position[0][0];
                EXPECT_EQ(s.P().position[0][0], xAtDeath) << "a kept particle does not move";
            }
        }
        const size_t lived = static_cast<size_t>(std::count(counts.begin(), counts.end(), 1u));
        if (dieWithParticles)
            EXPECT_LE(lived, 10u);
        else
        {
            EXPECT_GE(lived, 14u) << "kept while its points last";
            EXPECT_LE(lived, 17u);
            EXPECT_EQ(counts.back(), 0u) << "gone once its last point expired";
        }
    }
}

namespace
{
// The generator writes raw bytes into an array of these, so field order and size must match its
// vertex layout.
struct TrailVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

std::vector<TrailVertex> Ribbon(TrailSystem& s, const Vector3f& scale = Vector3f(1, 1, 1))
{
    ParticleTrailJobRecord r;
    r.shared = {&s.P(), &s.ps->GetModules()};
    r.viewMatrix.SetIdentity();
    r.cameraToWorld.SetIdentity();
    r.systemLocalToWorld.SetIdentity();
    r.systemScale = scale;
    // The count must be refreshed first, since it sizes the buffer the generator fills.
    s.T().UpdateVertexCount(s.P());
    std::vector<TrailVertex> out(s.T().trailVertexCount);
    const uint32_t written =
        GenerateParticleTrails(r, reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(out.size()));
    EXPECT_EQ(written, out.size()) << "the scheduled count";
    return out;
}
} // namespace

TEST(TrailGeometry, OneHistoryPointMakesSixVerticesHeadFirst)
{
    TrailSystem s;
    s.SetParticle(10.0f);
    s.Step(0.01f, 0.0f);
    s.P().position[0][0] = 1.0f; // the head moved on along x
    ASSERT_EQ(s.R().count[0], 1u);
    const std::vector<TrailVertex> v = Ribbon(s);
    ASSERT_EQ(v.size(), 6u);
    // The live head and the one recorded point give two vertices each. The first and the last
    // vertex are doubled, hence three at x = 1 and three at x = 0.
    const float xs[6] = {1, 1, 1, 0, 0, 0};
    const float vs[6] = {1, 1, 0, 1, 0, 0};
    for (int n = 0; n < 6; ++n)
    {
        EXPECT_FLOAT_EQ(v[n].x, xs[n]) << n;
        EXPECT_FLOAT_EQ(v[n].v, vs[n]) << n;
        EXPECT_FLOAT_EQ(std::fabs(v[n].y), 0.5f) << "width 1 across the ribbon";
    }
    EXPECT_FLOAT_EQ(v[0].y, v[3].y) << "the first side stays on one side";
    EXPECT_FLOAT_EQ(v[2].y, -v[0].y);

    // Scale 2 doubles the width.
    const std::vector<TrailVertex> scaled = Ribbon(s, Vector3f(2, 2, 2));
    EXPECT_FLOAT_EQ(std::fabs(scaled[0].y - scaled[2].y), 2.0f);
}

TEST(TrailGeometry, TextureModeThreeCountsThePoints)
{
    TrailSystem s;
    s.SetParticle(10.0f);
    for (int k = 0; k < 4; ++k)
        s.Step(0.01f, static_cast<float>(k));
    // Moving the head without a Step adds no point, so four points and the head make five: 3 + 2 +
    // 2 + 2 + 3 = 12 vertices, with u counting from 0 at the head to 4 at the oldest.
    s.P().position[0][0] = 4.0f;
    s.T().textureMode = 3;
    const std::vector<TrailVertex> v = Ribbon(s);
    ASSERT_EQ(v.size(), 2u * (4u + 2u));
    // Point n's vertices: the head three, the interior points two each, the last three.
    const size_t firsts[5] = {0, 3, 5, 7, 9};
    for (int n = 0; n <= 4; ++n)
        EXPECT_FLOAT_EQ(v[firsts[n]].u, static_cast<float>(n)) << n;
    EXPECT_FLOAT_EQ(v[11].u, 4.0f);
}
