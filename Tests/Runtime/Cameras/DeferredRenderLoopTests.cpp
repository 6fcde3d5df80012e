// The deferred loop's object preparation: the draw order of the records and the classification
// into G-buffer and forward objects (the shadow distance's edge, objects without a deferred pass,
// shadow-mask mode 2 and baked lighting under a main light of bake usage 1), the shadow
// receivers' bounds, and which sub-shader of a shader draws into the G-buffer.
#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Shaders/MaterialTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{
struct Placed
{
    float depth, extentZ;
    bool deferredPass, receives;
    uint16_t lightmapIndex;
    uint32_t probeUsage; // rendererFlags bits 16-17
};

// The records and nodes of `placed` (view identity: the camera depth is the record's own).
struct Scene
{
    explicit Scene(const std::vector<Placed>& placed)
    {
        nodes.resize(placed.size());
        for (size_t i = 0; i < placed.size(); ++i)
        {
            const Placed& p = placed[i];
            RenderNode& node = nodes[i];
            // Objects stand one unit apart in x by their index, which makes it visible in the
            // bounds which of them were counted.
            node.worldAABB = AABB(Vector3f(static_cast<float>(i), 0.0f, p.depth), Vector3f(0.5f, 0.5f, p.extentZ));
            node.rendererFlags = (p.receives ? kReceiveShadowsFlag : 0u) | (p.probeUsage << kLightProbeUsageShift);
            node.lightmapIndex = p.lightmapIndex;
            node.dynamicLightmapIndex = 0xFFFF;
            RenderObjectRecord r;
            r.nodeIndex = static_cast<uint32_t>(i);
            r.cameraDepth = p.depth;
            r.sortDistance = -p.depth * p.depth;
            r.subShaderIndex = p.deferredPass ? 0 : 0xFFFF; // no shader: no deferred sub-shader
            // Unique keys in placed order leave no ties for the sort to settle.
            r.batchKey = static_cast<uint32_t>(i);
            loop.objects.push_back(r);
        }
        // The loop points into this object's own members, so a Scene must not be copied or moved
        // once built.
        loop.nodes = nodes.data();
        loop.leftovers = &leftovers;
        loop.worldToCamera.SetIdentity();
        loop.shadowDistance = 20.0f;
    }
    void Run()
    {
        JobFence sorted, classified;
        ScheduleJob(sorted, &SortDeferredObjectsJob, &loop);
        // Classification walks the sorted order, so it has to depend on the sort.
        ScheduleJobDepends(classified, &ClassifyDeferredObjects, &loop, sorted);
        WaitForJobFence(classified);
        // The classification fence completes after the sort it depends on, so this fence needs no
        // wait of its own.
        ClearJobFence(sorted);
    }
    // The flags of the object that came from placed index `i`.
    uint8_t FlagsOf(size_t i) const
    {
        // objectFlags runs parallel to the draw order and not to `objects`, so the search goes
        // through `order` and returns the flags at that position.
        for (size_t at = 0; at < loop.order.size(); ++at)
            if (loop.objects[static_cast<size_t>(loop.order[at])].nodeIndex == i)
                return loop.objectFlags[at];
        // No combination of the two flags that the tests expect equals this, so an object missing
        // from the order fails the comparison.
        return 0xFF;
    }
    std::vector<uint32_t> Leftovers() const
    {
        std::vector<uint32_t> out;
        for (const RenderObjectRecord& r : leftovers)
            out.push_back(r.nodeIndex);
        return out;
    }

    std::vector<RenderNode> nodes;
    DeferredRenderLoop loop;
    dynamic_array<RenderObjectRecord> leftovers{kMemTempJobAlloc};
};

constexpr uint8_t kIn = kDeferredInsideShadowDistance;
constexpr uint8_t kFwd = kDeferredDrawnForward;
constexpr uint16_t kNone = 0xFFFF;
} // namespace

TEST(DeferredClassification, TheShadowDistanceEdgeCountsAsInsideAndOnlyReceiversInsideGrowTheBounds)
{
    Scene scene({
        {10.0f, 1.0f, true, true, kNone, 0},  // well inside, a receiver
        {20.0f, 0.1f, true, false, kNone, 0}, // exactly at the distance: inside
        {20.5f, 1.0f, true, true, kNone, 0},  // centre beyond, nearest point inside
        {22.0f, 1.0f, true, true, kNone, 0},  // wholly beyond: a receiver that does not count
    });
    scene.Run();
    EXPECT_EQ(scene.FlagsOf(0), kIn);
    EXPECT_EQ(scene.FlagsOf(1), kIn);
    EXPECT_EQ(scene.FlagsOf(2), kIn);
    EXPECT_EQ(scene.FlagsOf(3), 0);
    EXPECT_TRUE(scene.Leftovers().empty());
    EXPECT_FALSE(scene.loop.forwardReceivers);
    // Three minima, then three maxima, from objects 0 and 2. In x that is 0 - 0.5 to 2 + 0.5, in z
    // 10 - 1 to 20.5 + 1. Object 3 would have stretched them to 3.5 and 23.
    const float expected[6] = {-0.5f, -0.5f, 9.0f, 2.5f, 0.5f, 21.5f};
    for (int a = 0; a < 6; ++a)
        EXPECT_FLOAT_EQ(scene.loop.receiverBounds[a], expected[a]) << a;

    // One object is inside but receives nothing, the other receives but lies beyond the distance;
    // neither may touch the bounds.
    Scene none({{10.0f, 1.0f, true, false, kNone, 0}, {30.0f, 1.0f, true, true, kNone, 0}});
    none.Run();
    for (int a = 0; a < 6; ++a)
        EXPECT_TRUE(std::isinf(none.loop.receiverBounds[a])) << "no receiver inside: the bounds stay infinite";
    EXPECT_FALSE(none.loop.forwardReceivers);
}

TEST(DeferredClassification, ObjectsWithoutADeferredPassOrWithBakedLightingTheLoopCannotLightGoForwardOnce)
{
    // All stand at depth 5, well inside the distance of 20, so the classes differ only by pass,
    // lightmap and probes.
    const std::vector<Placed> placed = {
        {5.0f, 1.0f, false, true, kNone, 0},  // 0: no deferred pass, a receiver inside
        {5.0f, 1.0f, true, false, 3, 0},      // 1: a static lightmap
        {5.0f, 1.0f, true, false, kNone, 0},  // 2: nothing baked
        {5.0f, 1.0f, true, false, 0xFFFE, 0}, // 3: the "no lightmap" index of realtime-only objects
        {5.0f, 1.0f, true, true, kNone, 1},   // 4: probe-lit, a receiver
    };
    // Index 0xFFFE shows the difference between the rules: mode 2 sends object 3 forward, bake
    // usage 1 does not. Object 4 goes forward under bake usage 1 only while the probe flags are
    // set. The receiver without a deferred pass, object 0, keeps forwardReceivers true throughout.
    const struct
    {
        const char* what;
        int shadowmaskMode;
        bool bakeUsage1;
        uint8_t probeFlags;
        std::vector<uint32_t> leftovers;
        bool forwardReceivers;
    } cases[] = {
        {"plain", 0, false, 3, {0}, true},
        {"shadow-mask mode 2: any static lightmap index but 0xFFFF", 2, false, 3, {0, 1, 3}, true},
        {"a main light of bake usage 1: lightmapped and probe-lit", 0, true, 3, {0, 1, 4}, true},
        {"bake usage 1 without probe cells", 0, true, 0, {0, 1}, true},
    };
    for (const auto& c : cases)
    {
        Scene scene(placed);
        scene.loop.shadowmaskMode = c.shadowmaskMode;
        scene.loop.mainLightBakeUsage1 = c.bakeUsage1;
        scene.loop.probeFlags = c.probeFlags;
        scene.Run();
        std::vector<uint32_t> leftovers = scene.Leftovers();
        // Leftovers arrive in the order the loop produced them. Sorting removes that from the
        // comparison but keeps duplicates, so an object added twice still fails.
        std::sort(leftovers.begin(), leftovers.end());
        EXPECT_EQ(leftovers, c.leftovers) << c.what;
        EXPECT_EQ(scene.loop.forwardReceivers, c.forwardReceivers) << c.what;
        EXPECT_EQ(scene.FlagsOf(0), kIn) << "no deferred pass: forward, without the G-buffer's forward bit";
        for (uint32_t i : c.leftovers)
        {
            // Object 0 has no G-buffer pass to carry the forward bit and was checked above.
            if (i != 0)
            {
                EXPECT_EQ(scene.FlagsOf(i), kIn | kFwd) << c.what << ": object " << i;
            }
        }
    }
}

TEST(DeferredClassification, TheDrawOrderPutsSortingValueAndQueueFirstThenTheBatchKey)
{
    // By batch key alone the order would be 0, 2, 3, 1, with keys 0, 1, 3 and 9. The queue moves
    // object 0 to the end and the sorting value moves object 3 to the front, which leaves 2 before
    // 1.
    Scene scene({{5.0f, 1.0f, true, false, kNone, 0},
                 {6.0f, 1.0f, true, false, kNone, 0},
                 {7.0f, 1.0f, true, false, kNone, 0},
                 {8.0f, 1.0f, true, false, kNone, 0}});
    scene.loop.objects[0].renderQueue = 2001;         // a later queue
    scene.loop.objects[3].sortingValue = 0x80007FFFu; // a lower sorting order first of all
    scene.loop.objects[1].batchKey = 9;
    scene.loop.objects[2].batchKey = 1;
    scene.Run();
    EXPECT_EQ(std::vector<int32_t>(scene.loop.order.begin(), scene.loop.order.end()),
              (std::vector<int32_t>{3, 2, 1, 0}));
}

TEST(DeferredClassification, TheJobsGiveTheSameOrderAndClassesOnWorkersRunAfterRun)
{
    std::vector<Placed> placed;
    // Depths 0 to 36 fall on both sides of the distance of 20. Every fifth object has no deferred
    // pass and every third has a lightmap, so all the classes are mixed along the list.
    for (int i = 0; i < 600; ++i)
        placed.push_back(Placed{static_cast<float>(i % 37), 1.0f, i % 5 != 0, i % 2 == 0,
                                static_cast<uint16_t>(i % 3 == 0 ? 2 : 0xFFFF), 0});
    auto run = [](const std::vector<Placed>& objects)
    {
        Scene scene(objects);
        scene.loop.shadowmaskMode = 2;
        scene.Run();
        // Copied out, because the scene and its arrays end with this call.
        return std::make_pair(std::vector<int32_t>(scene.loop.order.begin(), scene.loop.order.end()),
                              std::vector<uint8_t>(scene.loop.objectFlags.begin(), scene.loop.objectFlags.end()));
    };
    // Has to run before the workers are set up, as it is the reference for the rounds below.
    const auto serial = run(placed);
    ScopedJobWorkers workers(4);
    // Repeated because a race between jobs need not show in a single run.
    for (int round = 0; round < 20; ++round)
        EXPECT_EQ(run(placed), serial) << "round " << round;
}

TEST(DeferredLightLayers, OnlyTheFourLowestExcludedLayersGetStencilBitsHighestBitFirst)
{
    // The mask unites the layers that the lights leave out: ~0x3 and ~0x30 give 0x3 | 0x30 = 0x33,
    // so layers 0, 1, 4 and 5 take bits 3 to 0. A culling mask of 0 would exclude all 32 layers
    // and use up the four bits. The last row puts layer 31 in the sign bit, which must be handled
    // like any other.
    const struct
    {
        std::vector<int32_t> lights;
        int32_t mask;
        std::vector<std::pair<int, int>> bits; // layer -> bit; every other layer -1
        int32_t count;
    } cases[] = {
        {{}, 0, {}, 0},                     // no light: nothing excluded
        {{-1}, 0, {}, 0},                   // a light of every layer excludes none
        {{0}, 0, {}, 0},                    // a mask of 0 is left out
        {{~(1 << 5)}, 1 << 5, {{5, 3}}, 1}, // one excluded layer: bit 3
        {{~0x3, ~0x30}, 0x33, {{0, 3}, {1, 2}, {4, 1}, {5, 0}}, 4},
        {{~0x7F}, 0x7F, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}, 7}, // past the fourth: counted, no bit
        {{0x7FFFFFFF}, static_cast<int32_t>(0x80000000u), {{31, 3}}, 1},
    };
    for (const auto& c : cases)
    {
        const int32_t mask = LightLayerExclusionMask(c.lights.data(), c.lights.size());
        EXPECT_EQ(mask, c.mask);
        LightLayerStencilTable table;
        BuildLightLayerStencilBits(table, mask);
        // Counts the excluded layers and not the bits given out: 0x7F has seven layers and four
        // bits.
        EXPECT_EQ(table.count, c.count) << std::hex << mask;
        EXPECT_EQ(table.layerMask, mask);
        // Checks all 32 layers, so a bit given to a layer that is not excluded is caught too.
        for (int layer = 0; layer < 32; ++layer)
        {
            int expected = -1;
            for (const auto& [l, bit] : c.bits)
                if (l == layer)
                    expected = bit;
            EXPECT_EQ(table.bitOfLayer[layer], expected) << std::hex << mask << " layer " << std::dec << layer;
        }
    }
}

class DeferredSubShaderTest : public MaterialTest
{
};

TEST_F(DeferredSubShaderTest, OnlyAnActiveSubShaderWithADeferredPassDrawsIntoTheGBuffer)
{
    // The test writes to the global capabilities; this copy confines the change to its scope.
    ScopedGraphicsCapsCopy caps;
    auto load = [&](const char* name)
    {
        TestShaderBuilder builder(name);
        AddMaterialTestProperties(builder);
        SerializedPass forwardPass = MakeTestPass("F", "ForwardBase");
        builder.AddProgramPair(forwardPass, kGood);
        SerializedPass deferred = MakeTestPass("D", "Deferred");
        builder.AddProgramPair(deferred, kGood);
        // The forward pass comes first, so the search has to look past the first pass.
        builder.AddSubShader({forwardPass, deferred});
        return Load(builder);
    };
    // Set before loading, because that is when the passes are dropped; changing the flag
    // afterwards would not alter a loaded shader.
    GetGraphicsCaps().hasDeferredPath = false;
    EXPECT_EQ(FindDeferredSubShader(*load("Test/Dropped")), -1) << "without the path its passes are dropped at load";
    GetGraphicsCaps().hasDeferredPath = true;
    Shader* both = load("Test/DeferredAndForward");
    EXPECT_EQ(FindDeferredSubShader(*both), both->GetActiveSubShaderIndex());
    // With the path available, the missing deferred pass is the reason for -1 here.
    EXPECT_EQ(FindDeferredSubShader(*MakeShader("Test/ForwardOnly")), -1);
}
