// LOD groups with hand-filled records (nothing creates groups yet): level choice by distance, the
// forced mask, the maximum level, fades and cross-fades, per-camera caches and their lifetime, and
// the per-renderer fade.
#include "Runtime/Rendering/LODGroupManager.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
float CodeAsFloat(uint32_t code)
{
    float f;
    std::memcpy(&f, &code, sizeof f);
    return f;
}

// Three levels ending at metrics 10, 20, 30; cull at 30; the group at the origin.
LODGroupRecord ThreeLevels()
{
    LODGroupRecord r;
    r.levelCount = 3;
    r.levelEnds[0] = 10.0f;
    r.levelEnds[1] = 20.0f;
    r.levelEnds[2] = 30.0f;
    r.cullValue = 30.0f;
    return r;
}

// A camera whose metric equals its distance: tan(fov/2) = 0.5 with bias 1 gives factor 1.
LODCullParameters At(float distance)
{
    LODCullParameters p;
    p.position = Vector3f(0.0f, 0.0f, distance);
    p.fieldOfView = 2.0f * std::atan(0.5f) * 180.0f / 3.14159265358979f;
    return p;
}

class LODGroupManagerTest : public ::testing::Test
{
  protected:
    LODGroupManager manager;
    int camera = 0;
    double now = 1.0;

    LODSelection Cull(float distance, float deltaTime = 0.1f)
    {
        now += 0.01;
        return manager.ComputeCameraLODs(At(distance), &camera, deltaTime, now);
    }
};
} // namespace

TEST_F(LODGroupManagerTest, DistanceChoosesTheLevelAndRecordZeroIsNoGroup)
{
    const int group = manager.AddRecord(ThreeLevels());
    const struct
    {
        float distance;
        uint8_t mask;
    } cases[] = {{5.0f, 1}, {10.5f, 2}, {15.0f, 2}, {25.0f, 4}, {30.5f, 0}, {100.0f, 0}};
    for (const auto& c : cases)
    {
        const LODSelection s = Cull(c.distance);
        ASSERT_EQ(s.count, 2);
        EXPECT_EQ(s.masks[0], 0);
        EXPECT_EQ(s.masks[group], c.mask) << c.distance;
        EXPECT_EQ(s.fades[group], 0.0f) << c.distance;
    }
    // Orthographic cameras use the size alone: 2 * 7.5 / bias 1 = 15.
    LODCullParameters ortho;
    ortho.orthographic = true;
    ortho.orthographicSize = 7.5f;
    ortho.position = Vector3f(0.0f, 0.0f, 1000.0f);
    int other = 0;
    EXPECT_EQ(manager.ComputeCameraLODs(ortho, &other, 0.1f, now).masks[group], 2);
    // The bias divides the metric.
    manager.SetLODBias(2.0f);
    EXPECT_EQ(Cull(25.0f).masks[group], 2);
}

TEST_F(LODGroupManagerTest, AForcedMaskWinsOverDistanceAndTheMaximumLevelCanCullTheGroup)
{
    LODGroupRecord record = ThreeLevels();
    record.forcedLevelMask = 4;
    const int forced = manager.AddRecord(record);
    const int plain = manager.AddRecord(ThreeLevels());
    EXPECT_EQ(Cull(1.0f).masks[forced], 4);
    EXPECT_EQ(Cull(500.0f).masks[forced], 4);
    // The maximum level is the first level shown: 1 starts at bit 2.
    manager.SetMaximumLODLevel(1);
    EXPECT_EQ(Cull(1.0f).masks[plain], 2);
    // 3 on three levels: nothing left to show.
    manager.SetMaximumLODLevel(3);
    EXPECT_EQ(Cull(1.0f).masks[plain], 0);
    EXPECT_EQ(Cull(1.0f).masks[forced], 4);
}

TEST_F(LODGroupManagerTest, FadeWidthsAndPositionFadesGiveTheTransitionValue)
{
    LODGroupRecord band = ThreeLevels();
    band.fadeSettings[0] = 4.0f; // the last 4 units of level 0 blend into level 1
    const int banded = manager.AddRecord(band);
    LODGroupRecord position = ThreeLevels();
    position.startValue = 0.0f;
    position.fadeSettings[1] = CodeAsFloat(kLODFadeByPosition);
    const int positional = manager.AddRecord(position);
    LODSelection s = Cull(8.0f);
    EXPECT_EQ(s.masks[banded], 3);
    EXPECT_FLOAT_EQ(s.fades[banded], 0.5f);
    s = Cull(5.0f);
    EXPECT_EQ(s.masks[banded], 1);
    EXPECT_EQ(s.fades[banded], 0.0f);
    s = Cull(15.0f);
    EXPECT_EQ(s.masks[positional], 2);
    EXPECT_FLOAT_EQ(s.fades[positional], 0.5f);
}

TEST_F(LODGroupManagerTest, AnAnimatedLastLevelFadesOutOverTheFadeDuration)
{
    LODGroupRecord record = ThreeLevels();
    record.fadeSettings[2] = CodeAsFloat(kLODCrossFadeAnimated);
    const int group = manager.AddRecord(record);
    EXPECT_EQ(Cull(25.0f).masks[group], 4);
    // Beyond the cull value with 0.125 s per cull and a 0.5 s duration: 4 steps of 0.25.
    LODSelection s = Cull(40.0f, 0.125f);
    EXPECT_EQ(s.masks[group], 4 | 8);
    EXPECT_EQ(s.fades[group], 1.0f);
    int culls = 0;
    while (s.masks[group] != 8 && culls < 20)
    {
        s = Cull(40.0f, 0.125f);
        ++culls;
    }
    EXPECT_EQ(culls, 4);
    EXPECT_EQ(s.fades[group], 0.0f);
    // Without a time step the target is taken at once.
    EXPECT_EQ(Cull(25.0f, 0.0f).masks[group], 4);
    EXPECT_EQ(Cull(40.0f, 0.0f).masks[group], 8);
}

TEST_F(LODGroupManagerTest, AnimatedCrossFadesBlendBetweenNeighbouringLevels)
{
    LODGroupRecord record = ThreeLevels();
    record.fadeSettings[0] = record.fadeSettings[1] = CodeAsFloat(kLODCrossFadeBothWays);
    const int group = manager.AddRecord(record);
    // Level 0 chosen from nothing: no animation applies to mask 0 from level 0's point of view
    // (mode bit 1 sees mask 0 as "the level before"), so it fades in.
    LODSelection s = Cull(5.0f);
    EXPECT_EQ(s.masks[group], 1);
    EXPECT_EQ(s.fades[group], 1.0f);
    while (s.fades[group] > 0.0f)
        s = Cull(5.0f);
    EXPECT_EQ(s.masks[group], 1);
    // Moving to level 1: the previous level alone becomes both with fade 1, then fades to level 1.
    s = Cull(15.0f);
    EXPECT_EQ(s.masks[group], 3);
    EXPECT_EQ(s.fades[group], 1.0f);
    s = Cull(15.0f);
    EXPECT_FLOAT_EQ(s.fades[group], 0.8f);
    s = Cull(15.0f);
    EXPECT_FLOAT_EQ(s.fades[group], 0.6f);
    // Back to level 0 while blending: level 0's next-level rule turns the fade around.
    s = Cull(5.0f);
    EXPECT_EQ(s.masks[group], 3);
    EXPECT_FLOAT_EQ(s.fades[group], 0.8f);
}

TEST_F(LODGroupManagerTest, CachesRefreshAfterAMillisecondAndIdleCamerasLoseThem)
{
    const int group = manager.AddRecord(ThreeLevels());
    int first = 0, second = 0;
    EXPECT_EQ(manager.ComputeCameraLODs(At(5.0f), &first, 0.1f, 1.0).masks[group], 1);
    // Within a millisecond the previous result is reused.
    EXPECT_EQ(manager.ComputeCameraLODs(At(25.0f), &first, 0.1f, 1.0005).masks[group], 1);
    EXPECT_EQ(manager.ComputeCameraLODs(At(25.0f), &first, 0.1f, 1.002).masks[group], 4);
    manager.ComputeCameraLODs(At(5.0f), &second, 0.1f, 1.4);
    EXPECT_EQ(manager.GetCacheCount(), 2);
    manager.PruneCaches(1.4);
    EXPECT_EQ(manager.GetCacheCount(), 2);
    // The first camera has not culled for more than 0.5 s.
    manager.ComputeCameraLODs(At(5.0f), &second, 0.1f, 1.6);
    manager.PruneCaches(1.6);
    EXPECT_EQ(manager.GetCacheCount(), 1);
    manager.RemoveCamera(&second);
    EXPECT_EQ(manager.GetCacheCount(), 0);
    // A cache made before a group was added grows with the records.
    manager.ComputeCameraLODs(At(5.0f), &first, 0.1f, 2.0);
    const int later = manager.AddRecord(ThreeLevels());
    const LODSelection s = manager.ComputeCameraLODs(At(15.0f), &first, 0.1f, 2.1);
    ASSERT_EQ(s.count, 3);
    EXPECT_EQ(s.masks[later], 2);
    // ... also within the refresh interval: a group added after the last computation is chosen at once.
    const int latest = manager.AddRecord(ThreeLevels());
    EXPECT_EQ(manager.ComputeCameraLODs(At(5.0f), &first, 0.1f, 2.1005).masks[latest], 1);
}

TEST_F(LODGroupManagerTest, ANewCacheIsComputedInTheFirstMillisecondToo)
{
    const int group = manager.AddRecord(ThreeLevels());
    int early = 0;
    EXPECT_EQ(manager.ComputeCameraLODs(At(5.0f), &early, 0.1f, 0.0).masks[group], 1);
    EXPECT_EQ(manager.ComputeCameraLODs(At(5.0f), &camera, 0.1f, 0.0005).masks[group], 1);
}

TEST(LODFade, EachRendererGetsItsShareOfTheGroupFade)
{
    const struct
    {
        uint8_t renderer, group;
        float fade, expected;
    } cases[] = {
        {1, 1, 0.3f, -0.3f},   // one level: minus the fade
        {1, 1, -0.2f, 0.0f},   // never above 0
        {3, 3, 0.3f, 0.0f},    // shows both levels
        {1, 7, 0.3f, 0.0f},    // more than two levels
        {1, 3, 0.3f, 0.3f},    // the lower of two
        {2, 3, 0.3f, 0.7f},    // the upper of two
        {1, 3, 0.0f, 0.001f},  // clamped into (0, 0.5)
        {1, 3, 0.7f, 0.7f},    // above one half
        {1, 3, 1.0f, 0.999f},  // clamped into (0.5, 1)
        {4, 12, 0.25f, 0.25f}, // levels 2 and 3
        {8, 12, 0.25f, 0.75f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ComputeLODFade(c.renderer, c.group, c.fade), c.expected)
            << int(c.renderer) << " " << int(c.group) << " " << c.fade;
}

TEST(LODGroupManagerGlobal, OneManagerExistsFromStartUpWithRecordZero)
{
    ASSERT_NE(GetLODGroupManagerPtr(), nullptr);
    EXPECT_GE(GetLODGroupManagerPtr()->GetRecordCount(), 1);
    EXPECT_EQ(GetLODGroupManagerPtr()->GetFadeDuration(), 0.5f);
}
