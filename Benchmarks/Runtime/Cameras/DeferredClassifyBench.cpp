// The deferred loop's object preparation over 10,000 opaque records (the draw-order sort, then the
// classification's shadow-distance tests, receiver bounds and forward leftovers) against a plain
// loop doing the same bounds tests over the same nodes and std::sort-ing the same 64-bit keys
// (sorting value and queue, lightmap word, batch key). The aim is a ratio within 1.5x.
// Figures: release preset, `tools/run-benchmarks.sh build/release --full --filter DeferredClassify`.
#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Times the sort and classification of one fixed set of draw records, through DeferredRenderLoop
// and in a plain loop. Both benchmarks take their input from the scene that DeferredScene() builds
// on first use. An iteration starts by copying the records, so the sort meets the same unsorted
// order again and both sides pay for the copy. Leftovers are cleared each time and so hold one
// pass's records.
constexpr int kDeferredRecordCount = 10000;

struct DeferredBenchScene
{
    DeferredBenchScene() : nodes(kDeferredRecordCount)
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> depth(1.0f, 60.0f);
        for (int i = 0; i < kDeferredRecordCount; ++i)
        {
            RenderNode& node = nodes[static_cast<size_t>(i)];
            const float z = depth(random);
            node.worldAABB = AABB(Vector3f(static_cast<float>(i % 100), 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f));
            node.rendererFlags = (i % 3) != 0 ? kReceiveShadowsFlag : 0u;
            // Every seventh node gets a lightmap index from 0 to 3; 0xFFFF stands for none. Along
            // with the sub-shader index below, this decides the leftovers: 1,429 lightmapped
            // records plus 1,000 with sub-shader 0xFFFF, less 143 that are both, give 2,286 in the
            // plain loop.
            node.lightmapIndex = (i % 7) == 0 ? static_cast<uint16_t>(i % 4) : 0xFFFF;
            node.dynamicLightmapIndex = 0xFFFF;
            RenderObjectRecord r;
            r.nodeIndex = static_cast<uint32_t>(i);
            r.cameraDepth = z;
            r.sortDistance = -z * z;
            r.subShaderIndex = (i % 10) != 0 ? 0 : 0xFFFF;
            // One of 64 values in bits 20 to 25, so the key fits in the low half of the plain
            // loop's 64-bit key.
            r.batchKey = static_cast<uint32_t>(random() % 64) << 20;
            r.renderQueue = 2000;
            r.lightmapWord = static_cast<uint32_t>(node.lightmapIndex) | 0xFFFF0000u;
            records.push_back(r);
        }
        view.SetIdentity();
    }
    std::vector<RenderNode> nodes;
    std::vector<RenderObjectRecord> records;
    Matrix4x4f view;
};

DeferredBenchScene& DeferredScene()
{
    static DeferredBenchScene scene;
    return scene;
}

void BM_DeferredClassify10000(benchmark::State& state)
{
    DeferredBenchScene& scene = DeferredScene();
    dynamic_array<RenderObjectRecord> leftovers{kMemTempJobAlloc};
    for (auto _ : state)
    {
        DeferredRenderLoop loop;
        loop.nodes = scene.nodes.data();
        // The loop gets a fresh copy of the records, so nothing a pass does to them reaches the
        // next one; the nodes are shared through a pointer.
        loop.objects.assign(scene.records.data(), scene.records.data() + scene.records.size());
        loop.worldToCamera = scene.view;
        loop.shadowDistance = 40.0f;
        loop.shadowmaskMode = 2;
        leftovers.clear();
        loop.leftovers = &leftovers;
        SortDeferredObjectsJob(&loop);
        ClassifyDeferredObjects(&loop);
        benchmark::DoNotOptimize(loop.receiverBounds);
    }
    state.counters["leftovers"] = static_cast<double>(leftovers.size());
    state.SetItemsProcessed(state.iterations() * kDeferredRecordCount);
}
BENCHMARK(BM_DeferredClassify10000)->Unit(benchmark::kMicrosecond);

// The peer: the same records copied, the same 64-bit keys std::sorted, the same bounds tests.
void BM_DeferredClassifyPlainLoop10000(benchmark::State& state)
{
    DeferredBenchScene& scene = DeferredScene();
    std::vector<RenderObjectRecord> copy;
    std::vector<uint64_t> keys;
    std::vector<uint8_t> flags;
    std::vector<RenderObjectRecord> leftovers;
    for (auto _ : state)
    {
        copy.assign(scene.records.begin(), scene.records.end());
        keys.clear();
        // Queue from bit 48 up, lightmap index in bits 32 to 47, batch key in the low 32. A record
        // with lightmap 2 therefore sorts ahead of one with 0xFFFF whatever their batch keys, as
        // the queues are all 2000.
        for (size_t i = 0; i < copy.size(); ++i)
            keys.push_back((static_cast<uint64_t>(copy[i].renderQueue) << 48) |
                           (static_cast<uint64_t>(copy[i].lightmapWord & 0xFFFF) << 32) | copy[i].batchKey);
        // Only the keys are sorted; the loop below walks the records in their original order.
        std::sort(keys.begin(), keys.end());
        flags.assign(copy.size(), 0);
        leftovers.clear();
        // Inverted bounds let the first receiver set all six values, and stay inverted if there is
        // none.
        float bounds[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
        for (size_t i = 0; i < copy.size(); ++i)
        {
            const RenderNode& node = scene.nodes[copy[i].nodeIndex];
            const Vector3f& e = node.worldAABB.m_Extent;
            // A box counts as inside while its near side is within 40, the shadowDistance of the
            // other benchmark: depth 40.3 with half extent 0.5 gives 39.8 and passes, 40.6 gives
            // 40.1 and fails.
            const bool inside = !(copy[i].cameraDepth > 40.0f && copy[i].cameraDepth - e.z > 40.0f);
            if (inside)
            {
                flags[i] = 1;
                if ((node.rendererFlags & kReceiveShadowsFlag) != 0)
                    for (int a = 0; a < 3; ++a)
                    {
                        bounds[a] = std::min(bounds[a], node.worldAABB.m_Center[a] - e[a]);
                        bounds[3 + a] = std::max(bounds[3 + a], node.worldAABB.m_Center[a] + e[a]);
                    }
            }
            // This test ignores distance, so a record beyond the shadow range can still be left
            // over.
            if (copy[i].subShaderIndex == 0xFFFF || node.lightmapIndex != 0xFFFF)
                leftovers.push_back(copy[i]);
        }
        benchmark::DoNotOptimize(bounds);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kDeferredRecordCount);
}
BENCHMARK(BM_DeferredClassifyPlainLoop10000)->Unit(benchmark::kMicrosecond);
} // namespace
