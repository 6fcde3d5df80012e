/*
 * Runs CullScene on small and large in-memory scenes and checks which entry indices come out
 * visible. The camera helper fills the culling parameters, a test attaches its entry and bounds
 * arrays as the scene list, starts the culling, waits for the jobs and then reads the index list.
 * The large scenes are compared between zero and four workers and against the per-entry tests. The
 * lists point at the caller's arrays, so those must stay alive and unchanged until the wait is
 * over.
 */
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Jobs/Jobs.h"
#include "Tests/Common/ScopedJobWorkers.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// The tests need a pointer that is not null, not a real object, so nothing may dereference it.
BaseRenderer* const kSomeRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t{0x100});

// Random entries in a 200-unit cube: random layers, some pending removals, some shadows-only, some
// empty slots.
struct RandomScene
{
    // entries[i] and bounds[i] describe the same object, so the two must keep equal length and
    // order.
    std::vector<SceneEntry> entries;
    std::vector<AABB> bounds;
    explicit RandomScene(size_t count, uint32_t seed = 7)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f), extent(0.1f, 3.0f);
        std::uniform_int_distribution<int> layer(0, 31), roll(0, 99);
        for (size_t i = 0; i < count; ++i)
        {
            SceneEntry e{kSomeRenderer, static_cast<uint32_t>(layer(random)), -1, 0, 0};
            // Of 100 rolls, 5 set the pending removal, 5 shadow value 3, 5 shadow value 1, 2 drop
            // the renderer and 83 leave a plain entry; a roll of 7 gives value 3.
            const int r = roll(random);
            if (r < 5)
                e.flagsWord |= kSceneEntryRemovalPending;
            else if (r < 10)
                e.flagsWord |= 3u << kSceneEntryShadowCastingShift;
            else if (r < 15)
                e.flagsWord |= 1u << kSceneEntryShadowCastingShift;
            else if (r < 17)
                e.renderer = nullptr;
            entries.push_back(e);
            const float size = extent(random);
            bounds.emplace_back(Vector3f(position(random), position(random), position(random)),
                                Vector3f(size, size, size));
        }
    }
};

// A camera at the origin looking along +z (its view flips z) with a 60 degree field of view, far
// plane 150.
void CameraParameters(CullingParameters& p, int layerMode)
{
    Matrix4x4f projection, clip;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 150.0f);
    Matrix4x4f view;
    view.SetIdentity();
    // The projection sees negative z in view space, so the sign change brings a point at z = 10 to
    // -10, in front of the camera.
    view.Get(2, 2) = -1.0f;
    MultiplyMatrices4x4(projection, view, clip);
    ExtractFrustumPlanes(clip, p.cullingPlanes);
    p.cullingPlaneCount = 6;
    p.cullingMask = 0xFFFFFFFFu & ~(1u << 5);
    p.layerCullMode = layerMode;
    // Spherical mode gives every third layer 0, meaning no limit, and layer 4 a limit of 44;
    // planar mode gives layer 4 30 + 2 * 4 = 38 and has no zeros.
    for (int l = 0; l < 32; ++l)
        p.layerCullDistances[l] = layerMode == kLayerCullSpherical ? (l % 3 == 0 ? 0.0f : 40.0f + l) : 30.0f + 2.0f * l;
}

std::vector<int32_t> Cull(RandomScene& scene, unsigned workers, int layerMode)
{
    // Declared before results, so it is destroyed after it.
    ScopedJobWorkers jobs(workers);
    CullResults results;
    CameraParameters(results.parameters, layerMode);
    results.parameters.rendererLists[kCullListScene] = {scene.bounds.data(), scene.entries.data(),
                                                        scene.entries.size()};
    CullScene(results);
    // The jobs fill the lists, so counts and indices may be read only after this wait.
    results.WaitForJobs();
    const VisibleIndexList& list = results.visible[kCullListScene];
    for (int i = 0; i < kCullListCount; ++i)
    {
        if (i != kCullListScene)
        {
            EXPECT_EQ(results.visible[i].count, 0);
        }
    }
    return std::vector<int32_t>(list.indices, list.indices + list.count);
}

TEST(SceneCulling, ResultsDoNotDependOnTheWorkerCountAndMatchThePerEntryTests)
{
    RandomScene scene(20000);
    for (int mode : {kLayerCullPlanar, kLayerCullSpherical})
    {
        const std::vector<int32_t> serial = Cull(scene, 0, mode);
        const std::vector<int32_t> parallel = Cull(scene, 4, mode);
        EXPECT_EQ(serial, parallel) << "layer mode " << mode;
        ASSERT_TRUE(std::is_sorted(serial.begin(), serial.end()));
        // Keeps the comparisons from passing on an empty or tiny list.
        ASSERT_GT(serial.size(), 100u);
        CullingParameters p;
        CameraParameters(p, mode);
        std::vector<int32_t> expected;
        // The reference applies the per-entry tests in index order, which is also the ascending
        // order that culling must deliver on any worker count.
        for (size_t i = 0; i < scene.entries.size(); ++i)
            if (PassesBaseCullTest(scene.entries[i], p) && IntersectAABBPlanes(scene.bounds[i], p.cullingPlanes, 6) &&
                PassesLayerDistanceTest(scene.entries[i], scene.bounds[i], p))
                expected.push_back(static_cast<int32_t>(i));
        EXPECT_EQ(serial, expected);
        for (int32_t i : serial)
        {
            const SceneEntry& e = scene.entries[static_cast<size_t>(i)];
            EXPECT_EQ(e.flagsWord & kSceneEntryRemovalPending, 0u);
            // A word with both top bits set is at least 0xC0000000, so this holds only if they are
            // not both set.
            EXPECT_LT(e.flagsWord, 0xC0000000u);
            EXPECT_NE(e.renderer, nullptr);
            EXPECT_NE(e.layer, 5u);
        }
    }
}

TEST(SceneCulling, LODGroupsCullByTheCamerasActiveMasksOnAnyWorkerCount)
{
    // A third of the entries in groups 1-70 of collection 0 (groups 64-70 have no mask: past the
    // camera's count), each showing in random levels; the camera's active masks are random too.
    RandomScene scene(20000, 11);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> group(1, 70), mask(0, 255), roll(0, 2);
    for (SceneEntry& e : scene.entries)
        if (roll(random) == 0)
        {
            // Only removal and shadow bits were set before, so OR is enough to store the group.
            // The level mask goes in the upper half of lodWord and is read back with >> 16.
            e.flagsWord |= static_cast<uint32_t>(group(random));
            e.lodWord = static_cast<uint32_t>(mask(random)) << 16;
        }
    std::vector<uint8_t> active(64);
    for (uint8_t& m : active)
        m = static_cast<uint8_t>(mask(random));
    active[0] = 0;
    const uint8_t* collections[1] = {active.data()};
    const auto cull = [&](unsigned workers)
    {
        ScopedJobWorkers jobs(workers);
        CullResults results;
        CameraParameters(results.parameters, kLayerCullSpherical);
        results.parameters.lodMasks = collections;
        results.parameters.lodCollectionCount = 1;
        results.parameters.lodMaskCount = static_cast<int32_t>(active.size());
        results.parameters.rendererLists[kCullListScene] = {scene.bounds.data(), scene.entries.data(),
                                                            scene.entries.size()};
        CullScene(results);
        results.WaitForJobs();
        const VisibleIndexList& list = results.visible[kCullListScene];
        return std::vector<int32_t>(list.indices, list.indices + list.count);
    };
    const std::vector<int32_t> serial = cull(0);
    EXPECT_EQ(serial, cull(4));
    size_t grouped = 0, droppedByLevel = 0;
    for (int32_t i : serial)
    {
        const SceneEntry& e = scene.entries[static_cast<size_t>(i)];
        const uint32_t g = e.flagsWord & kSceneEntryLODGroupField;
        if (g == 0)
            continue;
        ++grouped;
        ASSERT_LT(g, 64u) << "groups past the masks are never visible";
        // An entry shows if one of its levels is active: 0b0110 & 0b0100 passes, 0b0110 & 0b1001
        // does not.
        EXPECT_NE(active[g] & (e.lodWord >> 16), 0u);
    }
    CullingParameters p;
    CameraParameters(p, kLayerCullSpherical);
    for (size_t i = 0; i < scene.entries.size(); ++i)
    {
        const SceneEntry& e = scene.entries[i];
        const uint32_t g = e.flagsWord & kSceneEntryLODGroupField;
        // The size check must come before active[g]: groups 64 to 70 would read past the 64 masks.
        if (g != 0 && PassesBaseCullTest(e, p) && IntersectAABBPlanes(scene.bounds[i], p.cullingPlanes, 6) &&
            PassesLayerDistanceTest(e, scene.bounds[i], p) &&
            (g >= active.size() || (active[g] & (e.lodWord >> 16)) == 0))
            ++droppedByLevel;
    }
    // Both outcomes have to occur often enough for the checks above to mean something.
    EXPECT_GT(grouped, 20u);
    EXPECT_GT(droppedByLevel, 20u) << "seen by the camera but at a level it does not show";
}

TEST(SceneCulling, LayerDistancesPlanarAndSpherical)
{
    // Entries straight ahead at 10 and 100 units, on layers 0 and 1.
    std::vector<SceneEntry> entries = {{kSomeRenderer, 0, -1, 0, 0},
                                       {kSomeRenderer, 0, -1, 0, 0},
                                       {kSomeRenderer, 1, -1, 0, 0},
                                       {kSomeRenderer, 1, -1, 0, 0}};
    const Vector3f half(0.1f, 0.1f, 0.1f);
    std::vector<AABB> bounds = {AABB(Vector3f(0, 0, 10), half), AABB(Vector3f(0, 0, 100), half),
                                AABB(Vector3f(0, 0, 10), half), AABB(Vector3f(0, 0, 100), half)};
    struct Case
    {
        int mode;
        float layer0, layer1;
        std::vector<int32_t> visible;
    };
    // Entries 0 and 1 are layer 0 at 10 and 100 units, entries 2 and 3 the same on layer 1. With
    // limits 5 and 200 both on layer 0 fall away and both on layer 1 stay, hence 2 and 3.
    const Case cases[] = {
        {kLayerCullSpherical, 0.0f, 50.0f, {0, 1, 2}}, // 0 means no limit
        {kLayerCullSpherical, 5.0f, 200.0f, {2, 3}},
        {kLayerCullPlanar, 50.0f, 150.0f, {0, 2, 3}}, // prepared: far-plane offset 0 + distance
    };
    for (const Case& c : cases)
    {
        CullResults results;
        CameraParameters(results.parameters, c.mode);
        results.parameters.layerCullDistances[0] = c.layer0;
        results.parameters.layerCullDistances[1] = c.layer1;
        results.parameters.rendererLists[kCullListScene] = {bounds.data(), entries.data(), entries.size()};
        CullScene(results);
        results.WaitForJobs();
        const VisibleIndexList& list = results.visible[kCullListScene];
        EXPECT_EQ(std::vector<int32_t>(list.indices, list.indices + list.count), c.visible) << c.mode;
    }
}

TEST(SceneCulling, EmptyListsScheduleNothing)
{
    CullResults results;
    CameraParameters(results.parameters, kLayerCullPlanar);
    // No renderer list is set here, so no job is started and the counts can be read without a
    // wait.
    const JobFence fence = CullScene(results);
    EXPECT_TRUE(fence.IsEmpty());
    for (const VisibleIndexList& list : results.visible)
        EXPECT_EQ(list.count, 0);
}
} // namespace
