/*
 * Checks the solver's bounding-box tree, the broad phase built on it and the stack used for
 * traversals. Tests create proxies from boxes, move or destroy them, then compare what queries,
 * ray casts and pair searches report with results worked out independently. The broad phase
 * buffers proxies that were created, touched or moved out of their enlarged box; UpdatePairs
 * searches for each of them, hands the user data of overlapping proxies to AddPair and empties the
 * buffer. The callback types here record what arrives and steer the traversal by their return
 * value. CheckTree walks the hierarchy afterwards to confirm that its structure still holds.
 */
#include "Runtime/Physics2D/Solver/Collision/BroadPhase.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
// Stores the corners exactly as given, without ordering them or testing for finite values; the
// test of non-finite boxes relies on that.
b2AABB Box(float lx, float ly, float ux, float uy)
{
    b2AABB box;
    box.lowerBound.Set(lx, ly);
    box.upperBound.Set(ux, uy);
    return box;
}

// Turns an index into a distinct user-data pointer that is compared but not dereferenced. The
// added 1 keeps index 0 from becoming a null pointer.
void* Tag(int i)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(i + 1));
}

// Answering true keeps the query running to its end. The ids stay in a vector, so both the
// visiting order and a leaf reported twice remain visible.
struct LeafCollector
{
    bool QueryCallback(int32_t proxyId)
    {
        ids.push_back(proxyId);
        return true;
    }
    std::vector<int32_t> ids;
};

// Keeps pairs in order of arrival, repeats included, so that tests can see whether the broad phase
// removed duplicates.
struct PairRecorder
{
    void AddPair(void* a, void* b) { pairs.emplace_back(a, b); }
    std::vector<std::pair<void*, void*>> pairs;
};

// Walks the hierarchy and checks what every query relies on: parent links, heights, each inner
// box holding its children's, sibling heights within one. Returns the leaf count.
int CheckSubtree(const b2DynamicTree& tree, int32_t id, int32_t parent)
{
    const b2TreeNode* node = tree.GetNode(id);
    // The parent passed down is the node the walk came from, so a stale link shows up at once.
    EXPECT_EQ(node->parent, parent);
    if (node->IsLeaf())
    {
        EXPECT_EQ(node->height, 0);
        return 1;
    }
    // A node that is not a leaf has two children, so both are read without a null test.
    const b2TreeNode* c1 = tree.GetNode(node->child1);
    const b2TreeNode* c2 = tree.GetNode(node->child2);
    EXPECT_EQ(node->height, 1 + std::max(c1->height, c2->height));
    EXPECT_LE(std::abs(c1->height - c2->height), 1);
    EXPECT_TRUE(node->aabb.Contains(c1->aabb));
    EXPECT_TRUE(node->aabb.Contains(c2->aabb));
    return CheckSubtree(tree, node->child1, id) + CheckSubtree(tree, node->child2, id);
}

// An empty tree counts as 0 leaves. For any other tree the root must have b2_nullNode as its
// parent.
int CheckTree(const b2DynamicTree& tree)
{
    return tree.GetRoot() == b2_nullNode ? 0 : CheckSubtree(tree, tree.GetRoot(), b2_nullNode);
}

// The order queries report leaves in (callers see it): depth first, the second child first, each
// node's box tested against the query.
void OverlapOrder(const b2DynamicTree& tree, int32_t id, const b2AABB& query, std::vector<int32_t>& out)
{
    const b2TreeNode* node = tree.GetNode(id);
    if (!b2TestOverlap(node->aabb, query))
        return;
    if (node->IsLeaf())
    {
        out.push_back(id);
        return;
    }
    // This is the order an explicit stack gives when child1 is pushed before child2. Swapping the
    // two calls would break the comparison with Query.
    OverlapOrder(tree, node->child2, query, out);
    OverlapOrder(tree, node->child1, query, out);
}

// Takes the first `limit` leaves, then ends the query.
struct StoppingCollector
{
    // With a limit of 2 the first leaf answers 1 < 2, true, and the second 2 < 2, false. The leaf
    // that ends the query is therefore still recorded.
    bool QueryCallback(int32_t proxyId)
    {
        ids.push_back(proxyId);
        return static_cast<int>(ids.size()) < limit;
    }
    int limit;
    std::vector<int32_t> ids;
};
} // namespace

TEST(DynamicTree, GrowingPastSixteenNodesKeepsEveryId)
{
    b2DynamicTree tree;
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    std::vector<int32_t> ids;
    // One proxy takes a node, every further one a leaf and a parent: eight proxies fill 15 nodes,
    // the ninth needs nodes 16 and 17.
    for (int i = 0; i < 9; ++i)
    {
        ids.push_back(tree.CreateProxy(Box(3.0f * i, 0, 3.0f * i + 1, 1), Tag(i)));
        EXPECT_EQ(tree.GetNodeCapacity(), tree.GetNodeCount() <= 16 ? 16 : 32) << i;
    }
    EXPECT_EQ(tree.GetNodeCount(), 17);
    EXPECT_EQ(tree.GetNodeCapacity(), 32);
    // Proxy ids are node indices, so they must stay valid when the node pool moves to larger
    // storage. The stored box is 0.1 wider on each side: proxy 2 starts at x = 6 and its box at
    // 5.9.
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(tree.GetUserData(ids[i]), Tag(i));
        EXPECT_FLOAT_EQ(tree.GetFatAABB(ids[i]).lowerBound.x, 3.0f * i - 0.1f);
    }
    EXPECT_EQ(CheckTree(tree), 9);
}

// Boxes arriving in sorted order are the hard case, since each lands at the same end; without
// rebalancing the tree could grow into a long chain.
TEST(DynamicTree, SortedInsertionStaysBalanced)
{
    b2DynamicTree tree;
    for (int i = 0; i < 1000; ++i)
        tree.CreateProxy(Box(1.0f * i, 0, 1.0f * i + 0.5f, 0.5f), Tag(i));
    // A binary tree of 1000 leaves needs a height of at least 10, as 2^10 = 1024, so 20 leaves
    // room for imperfect balance but not for a chain.
    EXPECT_LE(tree.GetHeight(), 20);
    EXPECT_EQ(CheckTree(tree), 1000);
}

TEST(DynamicTree, MoveWithinTheFatBoxStaysAndALargeMoveExtendsAlongTheMotion)
{
    b2BroadPhase broadPhase;
    const int32_t id = broadPhase.CreateProxy(Box(0, 0, 1, 1), Tag(0));
    PairRecorder recorder;
    // Creating a proxy buffers it as moved. The search empties the buffer, so the counts below
    // come from the moves alone.
    broadPhase.UpdatePairs(&recorder);
    EXPECT_EQ(broadPhase.GetMoveCount(), 0);

    // The enlarged box spans -0.1 to 1.1 on both axes and still contains the new box, so the tree
    // is left alone and nothing is buffered.
    broadPhase.MoveProxy(id, Box(0.05f, -0.05f, 1.05f, 0.95f), b2Vec2(0.05f, -0.05f));
    EXPECT_EQ(broadPhase.GetMoveCount(), 0);

    broadPhase.MoveProxy(id, Box(1, -2, 2, -1), b2Vec2(1, -2));
    EXPECT_EQ(broadPhase.GetMoveCount(), 1);
    // The box gains the 0.1 margin plus twice the displacement, on the side the proxy is heading
    // for. For a displacement of (1, -2) the upper x becomes 2 + 0.1 + 2 = 4.1 and the lower y
    // becomes -2 - 0.1 - 4 = -6.1.
    const b2AABB& fat = broadPhase.GetFatAABB(id);
    EXPECT_FLOAT_EQ(fat.lowerBound.x, 1.0f - 0.1f);
    EXPECT_FLOAT_EQ(fat.upperBound.x, 2.0f + 0.1f + 2.0f);
    EXPECT_FLOAT_EQ(fat.lowerBound.y, -2.0f - 0.1f - 4.0f);
    EXPECT_FLOAT_EQ(fat.upperBound.y, -1.0f + 0.1f);
}

TEST(BroadPhase, PairsAreDistinctOrderedAndSkipDestroyedMoves)
{
    b2BroadPhase broadPhase;
    std::vector<int32_t> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(broadPhase.CreateProxy(Box(10.0f * i, 0, 10.0f * i + 1, 1), Tag(i)));
    // 3 and 7 overlap; both moved, so each finds the other.
    broadPhase.MoveProxy(ids[7], Box(30.5f, 0, 31.5f, 1), b2Vec2(0, 0));
    PairRecorder recorder;
    broadPhase.UpdatePairs(&recorder);
    // The overlap is found from both sides but reported once, with the lower proxy first whichever
    // side found it.
    ASSERT_EQ(recorder.pairs.size(), 1u);
    EXPECT_EQ(recorder.pairs[0], std::make_pair(Tag(3), Tag(7)));

    // A moved proxy destroyed before the search leaves a hole that the search skips.
    broadPhase.TouchProxy(ids[3]);
    // Both are touched, so the buffer still holds proxy 3 when 7 is destroyed. Its search runs and
    // finds no neighbour left.
    broadPhase.TouchProxy(ids[7]);
    broadPhase.DestroyProxy(ids[7]);
    recorder.pairs.clear();
    broadPhase.UpdatePairs(&recorder);
    EXPECT_TRUE(recorder.pairs.empty());
    EXPECT_EQ(broadPhase.GetProxyCount(), 9);

    // A proxy is never paired with itself, and touching keeps nothing buffered after a search.
    broadPhase.TouchProxy(ids[0]);
    // Touching twice buffers the same proxy again. Its search meets its own leaf and nothing else,
    // as the boxes stand 10 apart.
    broadPhase.TouchProxy(ids[0]);
    broadPhase.UpdatePairs(&recorder);
    EXPECT_TRUE(recorder.pairs.empty());
}

TEST(BroadPhase, ManyMovesGrowTheBuffers)
{
    b2BroadPhase broadPhase;
    // 40 proxies on one spot: 780 distinct pairs, each found from both sides.
    for (int i = 0; i < 40; ++i)
        broadPhase.CreateProxy(Box(0, 0, 1, 1), Tag(i));
    PairRecorder recorder;
    broadPhase.UpdatePairs(&recorder);
    // 40 * 39 / 2 = 780. The size shows that the two findings of a pair were merged, and the set
    // below that no entry repeats.
    EXPECT_EQ(recorder.pairs.size(), 780u);
    std::set<std::pair<void*, void*>> distinct(recorder.pairs.begin(), recorder.pairs.end());
    EXPECT_EQ(distinct.size(), 780u);
}

TEST(DynamicTree, BoxesThatAreNotFiniteStayOutOfTheHierarchy)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each box puts the bad value into a different one of the four coordinates, so a test that
    // skipped one of them would be noticed.
    const b2AABB bad[] = {Box(nan, 0, 1, 1), Box(0, 0, inf, 1), Box(0, -inf, 1, 1), Box(0, 0, 1, nan)};
    for (const b2AABB& badBox : bad)
    {
        b2BroadPhase broadPhase;
        std::vector<int32_t> healthy;
        for (int i = 0; i < 8; ++i)
            healthy.push_back(broadPhase.CreateProxy(Box(2.0f * i, 0, 2.0f * i + 1, 1), Tag(i)));
        // The proxy still gets a valid id that can be moved, tested and destroyed, although no
        // query can reach it yet.
        const int32_t sick = broadPhase.CreateProxy(badBox, Tag(100));
        // A healthy proxy moved to a bad box keeps its place.
        const b2AABB before = broadPhase.GetFatAABB(healthy[2]);
        // The old box was copied by value above, so the comparison does not read the moved proxy
        // twice. Proxy 2 starts at 3.9, which none of the bad boxes would give.
        broadPhase.MoveProxy(healthy[2], badBox, b2Vec2(nan, 0));
        EXPECT_EQ(broadPhase.GetFatAABB(healthy[2]).lowerBound.x, before.lowerBound.x);

        LeafCollector all;
        broadPhase.GetTree().Query(&all, Box(-100, -100, 100, 100));
        EXPECT_EQ(all.ids.size(), 8u);
        EXPECT_EQ(std::count(all.ids.begin(), all.ids.end(), sick), 0);
        EXPECT_EQ(CheckTree(broadPhase.GetTree()), 8);
        // Even the box reaching to infinity, which would cover all the others, has to answer that
        // it overlaps none.
        for (int i = 0; i < 8; ++i)
            EXPECT_FALSE(broadPhase.TestOverlap(sick, healthy[i]));

        // A finite move brings it in, and it pairs again.
        broadPhase.MoveProxy(sick, Box(4.5f, 0, 5.5f, 1), b2Vec2(0, 0));
        PairRecorder recorder;
        broadPhase.UpdatePairs(&recorder);
        EXPECT_EQ(CheckTree(broadPhase.GetTree()), 9);
        // The new proxy can stand on either side of a pair, so the other side is collected. Its
        // enlarged box runs from 4.4 to 5.6, which meets proxy 2 (3.9 to 5.1) but not proxy 3,
        // which starts at 5.9.
        std::set<void*> partners;
        for (const auto& pair : recorder.pairs)
            if (pair.second == Tag(100) || pair.first == Tag(100))
                partners.insert(pair.first == Tag(100) ? pair.second : pair.first);
        EXPECT_EQ(partners, (std::set<void*>{Tag(2)}));
        broadPhase.DestroyProxy(sick);
    }
    // Destroying a proxy that never entered the hierarchy.
    b2DynamicTree tree;
    const int32_t id = tree.CreateProxy(bad[0], Tag(0));
    tree.DestroyProxy(id);
    // No parent node was made for a proxy outside the hierarchy, so giving back its single node
    // leaves zero.
    EXPECT_EQ(tree.GetNodeCount(), 0);
}

TEST(DynamicTree, QueriesMatchABruteForceScanUnderRandomMoves)
{
    // A fixed seed makes a failing pass repeatable with the same standard library.
    std::mt19937 rng(105);
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f);
    std::uniform_real_distribution<float> step(-2.0f, 2.0f);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    b2DynamicTree tree;
    struct Item
    {
        int32_t id;
        b2AABB box;
    };
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i)
    {
        const float x = pos(rng), y = pos(rng);
        const b2AABB box = Box(x, y, x + size(rng), y + size(rng));
        items.push_back({tree.CreateProxy(box, Tag(i)), box});
    }
    for (int pass = 0; pass < 50; ++pass)
    {
        // Steps reach 2 units per axis against a margin of 0.1, so many moves take a leaf out and
        // insert it again. The enlarged box has to hold the real one after each move, or queries
        // would miss it.
        for (Item& item : items)
        {
            const b2Vec2 d(step(rng), step(rng));
            item.box.lowerBound += d;
            item.box.upperBound += d;
            tree.MoveProxy(item.id, item.box, d);
            ASSERT_TRUE(tree.GetFatAABB(item.id).Contains(item.box));
        }
        // Remove and re-add a few.
        for (int k = 0; k < 5; ++k)
        {
            Item& item = items[rng() % items.size()];
            tree.DestroyProxy(item.id);
            // The new proxy may get another id, so it is stored back; the offset from items.data()
            // is the item's index and keeps its tag unchanged. Drawing the same item twice is
            // therefore harmless.
            item.id = tree.CreateProxy(item.box, Tag(static_cast<int>(&item - items.data())));
        }
        const float x = pos(rng), y = pos(rng);
        const b2AABB query = Box(x, y, x + 10, y + 10);
        LeafCollector found;
        tree.Query(&found, query);
        std::set<int32_t> expected;
        // The expectation uses the enlarged boxes because those are what the tree tests. The real
        // boxes would give too few hits.
        for (const Item& item : items)
            if (b2TestOverlap(tree.GetFatAABB(item.id), query))
                expected.insert(item.id);
        ASSERT_EQ(std::set<int32_t>(found.ids.begin(), found.ids.end()), expected) << pass;
        // The set comparison hides repeats, so the count is checked as well.
        ASSERT_EQ(found.ids.size(), expected.size());
        std::vector<int32_t> order;
        OverlapOrder(tree, tree.GetRoot(), query, order);
        ASSERT_EQ(found.ids, order) << pass;
        // A false answer ends the query on the leaf that gave it.
        StoppingCollector firstTwo{2, {}};
        tree.Query(&firstTwo, query);
        // A query may hit fewer than two leaves, so the expected list is cut to at most two and
        // not padded.
        order.resize(std::min<size_t>(order.size(), 2));
        ASSERT_EQ(firstTwo.ids, order) << pass;
    }
    EXPECT_EQ(CheckTree(tree), 300);
}

// Popping all the values in reverse order shows that growing the stack carried the earlier entries
// over.
TEST(DynamicTree, DeepTraversalsMoveTheirStackToTheHeap)
{
    b2GrowableStack stack;
    for (int i = 0; i < 1000; ++i)
        stack.Push(i);
    EXPECT_EQ(stack.GetCount(), 1000);
    for (int i = 999; i >= 0; --i)
        ASSERT_EQ(stack.Pop(), i);
}

namespace
{
// Answers a fixed value for every leaf the ray reaches.
struct RayLeafCollector
{
    // The answer steers the cast: a negative one skips the leaf, 0 ends the cast and a positive
    // one becomes the new maximum fraction. The fraction in force at each leaf is kept to show
    // whether clipping took place.
    float RayCastCallback(const b2RayCastInput& input, int32_t proxyId)
    {
        ids.push_back(proxyId);
        maxFractions.push_back(input.maxFraction);
        return answer;
    }
    float answer = -1.0f;
    std::vector<int32_t> ids;
    std::vector<float> maxFractions;
};

// Whether the segment p1 -> p2 meets the box (slab test, touching counts).
bool SegmentMeetsBox(b2Vec2 p1, b2Vec2 p2, const b2AABB& box)
{
    float lo = 0.0f, hi = 1.0f;
    const float p[2] = {p1.x, p1.y}, d[2] = {p2.x - p1.x, p2.y - p1.y};
    const float l[2] = {box.lowerBound.x, box.lowerBound.y}, u[2] = {box.upperBound.x, box.upperBound.y};
    for (int k = 0; k < 2; ++k)
    {
        // A segment parallel to this axis would divide by zero. It lies inside the slab for its
        // whole length or misses the box.
        if (d[k] == 0.0f)
        {
            if (p[k] < l[k] || p[k] > u[k])
                return false;
            continue;
        }
        // Fractions at which the segment crosses the two sides; they are swapped when it runs in
        // the negative direction. From x = 0 to 20, a side at 2 and one at 3 give 0.1 and 0.15.
        float t1 = (l[k] - p[k]) / d[k], t2 = (u[k] - p[k]) / d[k];
        if (t1 > t2)
            std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
    }
    // Equal values mean that the segment touches a single point, which counts as a hit.
    return lo <= hi;
}
} // namespace

TEST(DynamicTree, RayCastReachesEveryLeafTheSegmentCrosses)
{
    std::mt19937 rng(114);
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f);
    std::uniform_real_distribution<float> size(0.2f, 4.0f);
    b2DynamicTree tree;
    std::vector<int32_t> ids;
    for (int i = 0; i < 400; ++i)
    {
        const float x = pos(rng), y = pos(rng);
        ids.push_back(tree.CreateProxy(Box(x, y, x + size(rng), y + size(rng)), Tag(i)));
    }
    for (int ray = 0; ray < 200; ++ray)
    {
        b2RayCastInput input;
        input.p1.Set(pos(rng), pos(rng));
        input.p2.Set(pos(rng), pos(rng));
        input.maxFraction = 1.0f;
        RayLeafCollector found; // -1: nothing clips, so every crossed leaf is reported
        tree.RayCast(&found, input);
        const std::set<int32_t> reported(found.ids.begin(), found.ids.end());
        ASSERT_EQ(reported.size(), found.ids.size()) << "a leaf reported twice";
        // Checked in one direction: a crossed leaf must be reported, while an extra leaf is
        // allowed, since the shapes make the final decision.
        for (int32_t id : ids)
            ASSERT_TRUE(!SegmentMeetsBox(input.p1, input.p2, tree.GetFatAABB(id)) || reported.count(id) == 1) << ray;
        for (float maxFraction : found.maxFractions)
            ASSERT_EQ(maxFraction, 1.0f);
    }
}

TEST(DynamicTree, RayCastAnswersClipStopOrSkip)
{
    // Three boxes along x; a ray from the left crosses all of them.
    b2DynamicTree tree;
    for (int i = 0; i < 3; ++i)
        tree.CreateProxy(Box(2.0f + 3.0f * i, -1, 3.0f + 3.0f * i, 1), Tag(i));
    b2RayCastInput input;
    input.p1.Set(0, 0);
    input.p2.Set(20, 0);
    input.maxFraction = 1.0f;

    // An answer of 1 clips the ray to its full length, so it changes nothing and all three boxes
    // are still reported.
    struct Table
    {
        float answer;
        size_t reports;
    } cases[] = {{-1.0f, 3}, {1.0f, 3}, {0.0f, 1}};
    for (const Table& c : cases)
    {
        RayLeafCollector found;
        found.answer = c.answer;
        tree.RayCast(&found, input);
        EXPECT_EQ(found.ids.size(), c.reports) << c.answer;
    }

    // Clipping at 0.05 (x = 1) leaves every box beyond the segment.
    RayLeafCollector clipped;
    clipped.answer = 0.05f;
    tree.RayCast(&clipped, input);
    // The leaf visited first is reported before its answer can clip anything. The enlarged boxes
    // start at x = 1.9 or beyond, so the other two then lie outside the shortened ray.
    EXPECT_EQ(clipped.ids.size(), 1u);

    // A zero-length ray inside a box still reaches its leaf (the shapes decide).
    RayLeafCollector point;
    // The point lies within the first box alone, whose enlarged x range is 1.9 to 3.1; the next
    // one starts at 4.9.
    input.p1.Set(2.5f, 0);
    input.p2 = input.p1;
    tree.RayCast(&point, input);
    EXPECT_EQ(point.ids.size(), 1u);

    b2DynamicTree empty;
    RayLeafCollector none;
    empty.RayCast(&none, input);
    EXPECT_TRUE(none.ids.empty());
}
