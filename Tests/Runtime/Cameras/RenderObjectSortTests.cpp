// The render loops' orders: the shared sort routine on every size class and key shape, and the
// forward comparators' key precedence, each as a table of cases.
#include "Runtime/Cameras/RenderLoops/RenderObjectSort.h"
#include "Runtime/Jobs/Jobs.h"
#include "Tests/Common/ScopedJobWorkers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
struct Keyed
{
    int key;
    int original; // position before sorting, to tell equal keys apart
};

std::vector<Keyed> MakeKeys(size_t n, int shape)
{
    // The seed depends only on size and shape, so a failing case meets the same keys on every run:
    // n 31 with shape 2 seeds with 31 * 7 + 2 = 219.
    std::mt19937 random(static_cast<unsigned>(n * 7 + static_cast<size_t>(shape)));
    std::vector<Keyed> keys(n);
    for (size_t i = 0; i < n; ++i)
    {
        int key = 0;
        // Random keys repeat for certain at n = 10000, as there are only 1000 values. The organ
        // pipe for n = 6 is 0 1 2 3 2 1.
        if (shape == 0)
            key = static_cast<int>(random() % 1000);
        else if (shape == 1)
            key = 42;
        else // organ pipe: up, then down
            key = static_cast<int>(i < n / 2 ? i : n - i);
        keys[i] = {key, static_cast<int>(i)};
    }
    return keys;
}
} // namespace

TEST(RenderSortRoutine, SortsEverySizeClassAndKeyShape)
{
    const char* const shapes[] = {"random", "equal keys", "organ pipe"};
    for (size_t n : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(65), size_t(66), size_t(10000)})
        for (int shape = 0; shape < 3; ++shape)
        {
            std::vector<Keyed> keys = MakeKeys(n, shape);
            std::vector<Keyed> expected = keys;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
            SortRenderRange(keys.data(), keys.size(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(expected[i].key, keys[i].key) << "n " << n << ", " << shapes[shape] << ", at " << i;
            // A permutation: every original position once.
            std::vector<int> seen(n, 0);
            // Matching keys do not prove this: with 42 everywhere, an element copied over its
            // neighbour would still match. Here the copied one would count 2 and the lost one 0.
            for (const Keyed& k : keys)
                ++seen[static_cast<size_t>(k.original)];
            EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int c) { return c == 1; }))
                << "n " << n << ", " << shapes[shape];
        }
}

TEST(RenderSortRoutine, AnExhaustedBudgetFallsBackToHeapSort)
{
    // Median-of-three killers make the partitions lopsided; the budget halves each level and the
    // heap sort finishes the range.
    std::vector<Keyed> keys(5000);
    // Even places hold their own index and odd ones 5000 - i, giving 0, 4999, 2, 4997 and so on.
    // Each value from 0 to 4999 occurs once, so there is just one sorted order.
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = {static_cast<int>((i % 2) == 0 ? i : keys.size() - i), static_cast<int>(i)};
    auto less = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
    RenderSort::IntroSort(keys.data(), static_cast<ptrdiff_t>(keys.size()), 2, less);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; }));
}

namespace
{
// Objects and nodes for comparator cases: each object names its node.
struct Scene
{
    std::vector<RenderObjectRecord> objects;
    std::vector<RenderNode> nodes;

    int Add(uint32_t sortingValue, int16_t queue, float distance, uint32_t batchKey = 1, int shader = 1)
    {
        RenderObjectRecord r;
        r.sortingValue = sortingValue;
        r.renderQueue = static_cast<uint16_t>(queue);
        r.sortDistance = distance;
        r.batchKey = batchKey;
        r.shaderInstanceID = shader;
        // A made-up address, distinct per shader ID (shader 2 gives 32), that must not be
        // dereferenced.
        r.shader = reinterpret_cast<Shader*>(static_cast<uintptr_t>(shader * 16));
        // Read before emplace_back, while size() is still the index the new node will get.
        r.nodeIndex = static_cast<uint32_t>(nodes.size());
        nodes.emplace_back();
        objects.push_back(r);
        return static_cast<int>(objects.size()) - 1;
    }
    // The records take their nodes' keys, as the record build does.
    void CopyKeys()
    {
        // Tests edit nodes after Add, so the records hold those values only once this has run;
        // sort after it, not before.
        for (RenderObjectRecord& r : objects)
            CopyNodeSortKeys(nodes[r.nodeIndex], r);
    }
    // The context keeps a raw pointer into objects. A later Add may reallocate the vector and
    // leave it dangling, so take the context after the last Add and keep the scene alive while
    // sorting.
    RenderObjectSortContext Context(bool depthBuckets = false) const
    {
        return RenderObjectSortContext{objects.data(), depthBuckets};
    }
};

ForwardPassEntry Entry(int object, uint32_t passIndex = 0, bool first = true)
{
    return ForwardPassEntry{nullptr, object, passIndex | (first ? kPassEntryFirstPass : 0u)};
}

// Both arguments are copies, so a test can reuse its scene for the next sort. The result encodes
// each entry as object * 10 + pass: 11 is object 1, pass 1. That stays unambiguous while pass
// indices are below 10.
std::vector<int> Order(std::vector<ForwardPassEntry> entries, Scene scene, bool opaque)
{
    scene.CopyKeys();
    const RenderObjectSortContext context = scene.Context(true);
    if (opaque)
        SortForwardOpaque(entries.data(), entries.size(), context);
    else
        SortForwardTransparent(entries.data(), entries.size(), context);
    std::vector<int> order;
    for (const ForwardPassEntry& e : entries)
        order.push_back(e.objectIndex * 10 + static_cast<int>(e.flags & kPassEntryIndexMask));
    return order;
}
} // namespace

TEST(ForwardSortOrders, ASortingLayerBeatsQueueAndDistance)
{
    for (bool opaque : {true, false})
    {
        Scene s;
        // Object 0: higher layer, lower queue, nearest. Object 1: lower layer, higher queue, farthest.
        s.Add(0x80018000u, opaque ? 2000 : 3000, -1.0f);
        s.Add(0x80008000u, opaque ? 2450 : 3100, -100.0f);
        // Object 1 must win by its lower layer value, 0x80008000 against 0x80018000. Its higher
        // queue alone would place it second in both modes.
        EXPECT_EQ((std::vector<int>{10, 0}), Order({Entry(0), Entry(1)}, s, opaque))
            << (opaque ? "opaque" : "transparent");
    }
}

TEST(ForwardSortOrders, TheFartherTransparentObjectComesFirst)
{
    Scene s;
    s.Add(0x80008000u, 3000, -4.0f);  // near
    s.Add(0x80008000u, 3000, -25.0f); // far
    s.Add(0x80008000u, 3000, -9.0f);
    // The distances are negative and the farthest has the smallest value: -25, -9, -4 is objects
    // 1, 2, 0.
    EXPECT_EQ((std::vector<int>{10, 20, 0}), Order({Entry(0), Entry(1), Entry(2)}, s, false));
}

TEST(ForwardSortOrders, NodesOfOneStaticBatchAreAdjacentInSubMeshOrder)
{
    // Opaque: the batch's nodes at any distance; transparent: at one distance (distance sorts
    // transparent objects before the batch rule).
    for (bool opaque : {true, false})
    {
        Scene s;
        // loose shares layer, queue and batch key with the others, and in the opaque case it is
        // the nearest, yet it must come last because its node keeps its defaults and joins no
        // batch.
        const int loose = s.Add(0x80008000u, 2000, -1.0f, 1);
        const int b2 = s.Add(0x80008000u, 2000, opaque ? -50.0f : -30.0f, 1);
        const int b0 = s.Add(0x80008000u, 2000, opaque ? -10.0f : -30.0f, 1);
        const int b1 = s.Add(0x80008000u, 2000, -30.0f, 1);
        for (auto [object, first] : {std::pair{b2, 2}, std::pair{b0, 0}, std::pair{b1, 1}})
        {
            RenderNode& node = s.nodes[static_cast<size_t>(s.objects[static_cast<size_t>(object)].nodeIndex)];
            // One mesh ID with sub-mesh starts 2, 0 and 1 ties the three nodes together. This must
            // precede Order, which copies the node keys into the records.
            node.meshID = 77;
            node.subMeshStart = first;
            node.subMeshCount = 1;
        }
        // Add numbered them loose 0, b2 1, b0 2 and b1 3, so the expected codes are 20, 30, 10, 0.
        const std::vector<int> batchFirst = {b0 * 10, b1 * 10, b2 * 10, loose * 10};
        EXPECT_EQ(batchFirst, Order({Entry(loose), Entry(b2), Entry(b0), Entry(b1)}, s, opaque))
            << (opaque ? "opaque" : "transparent");
    }
}

TEST(ForwardSortOrders, TwoPassesOfOneObjectKeepPassOrderWithOthersBetween)
{
    Scene s;
    s.Add(0x80008000u, 2000, -5.0f, 3);
    s.Add(0x80008000u, 2000, -6.0f, 3);
    // Object 0's second pass is handed in ahead of its first, so the input order cannot satisfy
    // the check by itself.
    const std::vector<int> order =
        Order({Entry(0, 1, false), Entry(1, 0, true), Entry(0, 0, true), Entry(1, 1, false)}, s, true);
    const auto at = [&](int value) { return std::find(order.begin(), order.end(), value) - order.begin(); };
    EXPECT_LT(at(0), at(1)) << "object 0: pass 0 before pass 1";
    EXPECT_LT(at(10), at(11)) << "object 1: pass 0 before pass 1";
}

TEST(ForwardSortOrders, OpaqueNearerFirstWithinOneBatchKeyAndDepthBucketsFirstAcross)
{
    Scene s;
    s.Add(0x80008000u, 2000, -400.0f, 5); // far: another depth bucket
    s.Add(0x80008000u, 2000, -1.0f, 5);
    s.Add(0x80008000u, 2000, -1.5f, 5);
    // All three share batch key 5, so distance is what separates them: -1, then -1.5, then -400,
    // although the far object was added first.
    EXPECT_EQ((std::vector<int>{10, 20, 0}), Order({Entry(0), Entry(1), Entry(2)}, s, true));
}

namespace
{
// Many objects sharing most keys (two layers, three queues, few batch keys and shaders, depths in
// a few buckets, some static batches), one or two passes each, in random order.
struct CrowdedScene
{
    Scene scene;
    std::vector<ForwardPassEntry> entries;
    explicit CrowdedScene(int objects)
    {
        std::mt19937 random(static_cast<unsigned>(objects));
        for (int i = 0; i < objects; ++i)
        {
            const int shader = static_cast<int>(random() % 3) + 1;
            // Distances run from 0 to -7 or, times 300, to -2100. The compiler picks the order in
            // which these arguments draw numbers, so compare results within one run and do not
            // hard-code an expected order.
            const int o = scene.Add(random() % 4 == 0 ? 0x80018000u : 0x80008000u,
                                    static_cast<int16_t>(2000 + 450 * static_cast<int>(random() % 3)),
                                    -static_cast<float>(random() % 8) * (random() % 2 == 0 ? 1.0f : 300.0f),
                                    static_cast<uint32_t>(random() % 5) << 20, shader);
            // This reference holds only until the next Add, whose emplace_back may reallocate
            // nodes.
            RenderNode& node = scene.nodes.back();
            if (random() % 6 == 0)
            {
                node.meshID = static_cast<uint32_t>(random() % 3);
                node.subMeshStart = static_cast<int>(random() % 4);
                node.subMeshCount = 1;
            }
            node.lightmapIndex = static_cast<uint16_t>(random() % 3 == 0 ? 0 : 0xFFFF);
            scene.objects.back().meshAndSubMesh = static_cast<uint32_t>(random() % 3) << 16;
            // Object index and flags together are unique per entry, which lets the tests compare
            // sorted entries by these two fields.
            entries.push_back(Entry(o, 0, true));
            if (random() % 3 == 0)
                entries.push_back(Entry(o, 1, false));
        }
        scene.CopyKeys();
        std::shuffle(entries.begin(), entries.end(), random);
    }
};
} // namespace

// The forward sorts split over workers above a size: any worker count gives the serial order,
// also at the edges of the split (just under and over the size, few entries per job).
TEST(ForwardSortOrders, SortsOnWorkersGiveTheSerialOrder)
{
    // About a third of the objects bring a second entry, so 3000 objects make near 4000 entries
    // and 3500 near 4670; it is the entry count that the sorts receive.
    for (int objects : {100, 3000, 3500, 20000})
    {
        const CrowdedScene crowd(objects);
        for (bool opaque : {true, false})
        {
            const RenderObjectSortContext context = crowd.scene.Context(true);
            std::vector<ForwardPassEntry> expected = crowd.entries;
            SortRenderRange(expected.data(), expected.size(),
                            [&context, opaque](const ForwardPassEntry& a, const ForwardPassEntry& b) {
                                return opaque ? ForwardOpaqueLess(context, a, b)
                                              : ForwardTransparentLess(context, a, b);
                            });
            for (unsigned workers : {0u, 1u, 4u, 7u})
            {
                ScopedJobWorkers jobs(workers);
                std::vector<ForwardPassEntry> sorted = crowd.entries;
                if (opaque)
                    SortForwardOpaque(sorted.data(), sorted.size(), context);
                else
                    SortForwardTransparent(sorted.data(), sorted.size(), context);
                ASSERT_EQ(expected.size(), sorted.size());
                // An exact match at each index requires that the comparators never treat two
                // different entries as equal; with ties, each split could leave its own valid
                // order.
                for (size_t i = 0; i < sorted.size(); ++i)
                    ASSERT_TRUE(expected[i].objectIndex == sorted[i].objectIndex &&
                                expected[i].flags == sorted[i].flags)
                        << objects << " objects, " << (opaque ? "opaque" : "transparent") << ", " << workers
                        << " workers, at " << i;
            }
        }
    }
}

// Run under the tsan preset: sorts from the main thread and from inside jobs at once.
TEST(ForwardSortOrders, SortsOnWorkersStress)
{
    const CrowdedScene crowd(12000);
    const RenderObjectSortContext context = crowd.scene.Context(true);
    std::vector<ForwardPassEntry> expected = crowd.entries;
    SortRenderRange(expected.data(), expected.size(),
                    [&context](const ForwardPassEntry& a, const ForwardPassEntry& b)
                    { return ForwardOpaqueLess(context, a, b); });
    ScopedJobWorkers jobs(4);
    // Each job sorts its own copy of the entries, while the crowd and the context are shared and
    // only read.
    struct Nested
    {
        const CrowdedScene* crowd;
        const RenderObjectSortContext* context;
        std::vector<ForwardPassEntry> entries;
    };
    for (int round = 0; round < 10; ++round)
    {
        // The jobs get raw pointers to these elements, so nested must stay put and alive until
        // both fences have been waited for.
        Nested nested[2] = {{&crowd, &context, crowd.entries}, {&crowd, &context, crowd.entries}};
        JobFence fences[2];
        for (int n = 0; n < 2; ++n)
            ScheduleJob(
                fences[n],
                [](void* data)
                {
                    Nested& job = *static_cast<Nested*>(data);
                    SortForwardOpaque(job.entries.data(), job.entries.size(), *job.context);
                },
                &nested[n]);
        // The main thread sorts while the jobs may still be running; their results may be read
        // only after the waits below.
        std::vector<ForwardPassEntry> here = crowd.entries;
        SortForwardOpaque(here.data(), here.size(), context);
        for (JobFence& fence : fences)
            WaitForJobFence(fence);
        // Object * 4 plus the low two flag bits packs both fields into one number for the failure
        // message: object 5, pass 1 gives 21.
        for (const std::vector<ForwardPassEntry>* sorted : {&here, &nested[0].entries, &nested[1].entries})
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(expected[i].objectIndex * 4 + static_cast<int>(expected[i].flags & 3),
                          (*sorted)[i].objectIndex * 4 + static_cast<int>((*sorted)[i].flags & 3))
                    << "round " << round << ", at " << i;
    }
}
