// Blend trees: the child weights of every blend type, packed leaves and the blended duration,
// missing parameters, and the refusal of trees whose indices or data do not hold.
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
using namespace kinetra_test;

// The allocator has to be the one the trees are built with, since both sides name TestAllocator().
// A refused build yields a null pointer, and unique_ptr then skips the deleter, so a failed test
// still ends cleanly.
struct TreeDeleter
{
    void operator()(BlendTreeConstant* t) const { DestroyBlendTree(t, TestAllocator()); }
};
using TreePtr = std::unique_ptr<BlendTreeConstant, TreeDeleter>;

// Parameters x (id 100) and y (id 101), direct ones 102 and 103.
struct Evaluation
{
    // Members initialise in declaration order, so this has to stay above `values`, which is made
    // from it. Float slots 0 and 1 carry x and y, slots 2 and 3 the direct parameters.
    ConstantPtr constant = MakeConstant({kFloatType, kFloatType, kFloatType, kFloatType});
    ArrayPtr values = MakeArray(constant.get());
    BlendTreeResult* result = CreateBlendTreeResult(16, TestAllocator());
    BlendTreeScratch* scratch = CreateBlendTreeScratch(16, TestAllocator());
    std::vector<ClipMuscleConstant> clips = std::vector<ClipMuscleConstant>(8);
    std::vector<const ClipMuscleConstant*> clipPointers;

    Evaluation()
    {
        // The stored pointers refer into `clips`, so that vector must not be resized once this
        // loop has run.
        for (size_t i = 0; i < clips.size(); ++i)
        {
            clips[i].m_StartTime = 0.0f;
            clips[i].m_StopTime = 1.0f + float(i); // clip i lasts i + 1 seconds
            clipPointers.push_back(&clips[i]);
        }
    }
    ~Evaluation()
    {
        DestroyBlendTreeResult(result, TestAllocator());
        DestroyBlendTreeScratch(scratch, TestAllocator());
    }
    // The weight of each of the first `leaves` clips (0 when absent from the list).
    std::vector<float> Weights(const BlendTreeConstant& tree, uint32_t leaves, float x, float y = 0.0f)
    {
        // Only slots 0 and 1 are written here. Values a test puts in slots 2 and 3 survive from
        // call to call, which the direct blends rely on.
        values->m_FloatValues[0] = x;
        values->m_FloatValues[1] = y;
        BlendTreeParams params{constant.get(), values.get()};
        EvaluateBlendTree(tree, params, *result, *scratch, {clipPointers.data(), uint32_t(clipPointers.size())});
        std::vector<float> w(leaves, 0.0f);
        // The list ends at the entry count or at the first clip index of -1, whichever comes
        // first. `leaves` must exceed the largest clip index listed, because that index addresses
        // `w` directly: a tree playing clip 3 needs at least 4. The full result stays in `result`
        // until the next call, so tests can also read durations and leaf fields from it.
        for (uint32_t i = 0; i < result->m_EntryCount && result->m_Leaves[i].m_ClipIndex != -1; ++i)
            w[uint32_t(result->m_Leaves[i].m_ClipIndex)] = result->m_Leaves[i].m_Weight;
        return w;
    }
};

// A root of the given type over `n` leaves playing clips 0 … n - 1.
TreePtr Tree(uint32_t type, uint32_t n, const float* thresholds, const BlendFloat2* positions, uint32_t parameter = 100,
             const uint32_t* direct = nullptr, bool normalise = false)
{
    // These arrays die when the function returns while the tree lives on, so the built tree must
    // hold its own copies.
    std::vector<uint32_t> children;
    std::vector<BlendTreeNodeDesc> nodes(n + 1);
    // Node 0 is the root and node i + 1 plays clip i, so a weight found under a clip index is also
    // the weight of that child. With n = 3 the children are nodes 1, 2 and 3, playing clips 0, 1
    // and 2.
    for (uint32_t i = 0; i < n; ++i)
    {
        children.push_back(i + 1);
        nodes[i + 1].clipIndex = i;
    }
    nodes[0].type = type;
    nodes[0].parameterId = parameter;
    nodes[0].parameterYId = 101;
    nodes[0].children = children.data();
    nodes[0].childCount = n;
    nodes[0].thresholds = thresholds;
    nodes[0].positions = positions;
    nodes[0].directParameters = direct;
    nodes[0].normalise = normalise;
    core::string reason;
    TreePtr tree(BuildBlendTree(nodes.data(), n + 1, TestAllocator(), reason));
    // A fatal ASSERT macro returns void and cannot be used in a function with a return value.
    // After a failure here the caller still receives the null tree.
    EXPECT_TRUE(tree) << reason.c_str();
    return tree;
}

void ExpectWeights(const std::vector<float>& actual, std::initializer_list<float> expected, const char* what)
{
    // The loop below indexes `actual` by the length of `expected`, so a size mismatch has to stop
    // first. The assertion leaves only this helper; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    size_t i = 0;
    for (float e : expected)
    {
        EXPECT_NEAR(actual[i], e, 1e-5f) << what << " child " << i;
        ++i;
    }
}

TEST(KinetraBlendTree, ChildWeightsOfEveryBlendType)
{
    Evaluation e;
    const float t012[] = {0, 1, 2}, t0112[] = {0, 1, 1, 2};
    TreePtr oneD = Tree(kBlend1d, 3, t012, nullptr);
    // 0.5 lies halfway between thresholds 0 and 1, so those two children share evenly.
    ExpectWeights(e.Weights(*oneD, 3, 0.5f), {0.5f, 0.5f, 0}, "1D at 0.5");
    ExpectWeights(e.Weights(*oneD, 3, 5.0f), {0, 0, 1}, "1D clamped");
    TreePtr duplicate = Tree(kBlend1d, 4, t0112, nullptr);
    // Both children at threshold 1 get the full weight, so the sum is 2: equal thresholds neither
    // split the weight nor divide by their zero distance.
    ExpectWeights(e.Weights(*duplicate, 4, 1.0f), {0, 1, 1, 0}, "1D duplicate thresholds");

    const BlendFloat2 centred[] = {{0, 0}, {1, 0}, {0, 1}}, pair[] = {{1, 0}, {0, 1}}, origins[] = {{0, 0}, {0, 0}};
    TreePtr simple = Tree(kBlend2dSimpleDirectional, 3, nullptr, centred);
    // The point is 0.5 of (1, 0) plus 0.5 of (0, 1). These already sum to 1 and leave nothing for
    // the centre child.
    ExpectWeights(e.Weights(*simple, 3, 0.5f, 0.5f), {0, 0.5f, 0.5f}, "simple with a centre");
    TreePtr simplePair = Tree(kBlend2dSimpleDirectional, 2, nullptr, pair);
    // (1, 1) takes one whole unit of each child; the sum of 2 is scaled back to 1.
    ExpectWeights(e.Weights(*simplePair, 2, 1.0f, 1.0f), {0.5f, 0.5f}, "simple rescaled");
    // The point lies along the first child only, yet the expected split without a centre child is
    // even, not {1, 0}.
    ExpectWeights(e.Weights(*simplePair, 2, 2.0f, 0.0f), {0.5f, 0.5f}, "simple one-sided");
    TreePtr twoOrigins = Tree(kBlend2dSimpleDirectional, 2, nullptr, origins);
    ExpectWeights(e.Weights(*twoOrigins, 2, 1.0f, 0.0f), {0, 0}, "two children at the origin");

    // Cartesian on a line: linear between neighbours; directional at a child: that child.
    const BlendFloat2 line[] = {{0, 0}, {1, 0}, {2, 0}};
    TreePtr cartesian = Tree(kBlend2dFreeformCartesian, 3, nullptr, line);
    ExpectWeights(e.Weights(*cartesian, 3, 0.25f, 0.0f), {0.75f, 0.25f, 0}, "cartesian");
    const BlendFloat2 compass[] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    TreePtr directional = Tree(kBlend2dFreeformDirectional, 5, nullptr, compass);
    ExpectWeights(e.Weights(*directional, 5, 0.0f, 1.0f), {0, 0, 1, 0, 0}, "directional at a child");
    // Halfway between the children at (1, 0) and (0, 1) only properties are checked: equal
    // positive shares, nothing for the child at (-1, 0), and a total of 1.
    const std::vector<float> between = e.Weights(*directional, 5, 0.5f, 0.5f);
    EXPECT_NEAR(between[1], between[2], 1e-5f);
    EXPECT_GT(between[1], 0.0f);
    EXPECT_NEAR(between[3], 0.0f, 1e-6f);
    float sum = 0.0f;
    for (float w : between)
        sum += w;
    EXPECT_NEAR(sum, 1.0f, 1e-5f);

    const uint32_t ids[] = {102, 103};
    e.values->m_FloatValues[2] = 0.6f;
    e.values->m_FloatValues[3] = 0.8f;
    TreePtr normalised = Tree(kBlendDirect, 2, nullptr, nullptr, 100, ids, true);
    ExpectWeights(e.Weights(*normalised, 2, 0), {0.6f / 1.4f, 0.8f / 1.4f}, "direct normalised");
    TreePtr raw = Tree(kBlendDirect, 2, nullptr, nullptr, 100, ids, false);
    ExpectWeights(e.Weights(*raw, 2, 0), {0.6f, 0.8f}, "direct");
}

TEST(KinetraBlendTree, CartesianGridMatchesTheBandsOfAllPairs)
{
    // The built neighbour lists leave out children shadowed by nearer ones in the same direction;
    // the weights must equal the gradient bands taken over every pair.
    Evaluation e;
    const BlendFloat2 grid[9] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    TreePtr tree = Tree(kBlend2dFreeformCartesian, 9, nullptr, grid);
    ASSERT_TRUE(tree);
    // Child 0 is the corner (-1, -1). Its eight offsets to the others point in five directions:
    // (1, 0), (0, 1), (1, 1), (2, 1) and (1, 2). The offsets (2, 0), (0, 2) and (2, 2) repeat a
    // direction from farther away and are dropped.
    EXPECT_EQ(tree->m_NodeArray[0]->m_Blend2dData->m_ChildNeighbourListArray[0].m_NeighbourArray.size(), 5u);
    for (int s = 0; s < 60; ++s)
    {
        // The samples run from (-1.3, 1.1) to about (1.36, -1.08), so the path crosses the grid
        // and starts and ends outside it.
        const BlendFloat2 p{-1.3f + 0.045f * float(s), 1.1f - 0.037f * float(s)};
        float expected[9], sum = 0.0f;
        for (int i = 0; i < 9; ++i)
        {
            float h = 1.0f;
            for (int j = 0; j < 9 && h > 0.0f; ++j)
            {
                if (j == i)
                    continue;
                const float vx = grid[j].x - grid[i].x, vy = grid[j].y - grid[i].y;
                // Falls from 1 at child i to 0 at child j along the line joining them. Halfway
                // from child 0 to child 1 it is 0.5, while child 2 behind gives 0.75 and cannot
                // lower the minimum. Behind child i it exceeds 1, which the starting value of `h`
                // caps; that is why shadowed children may be left out. The divisor is nonzero
                // because the grid points differ.
                const float v = 1.0f - ((p.x - grid[i].x) * vx + (p.y - grid[i].y) * vy) / (vx * vx + vy * vy);
                h = v < 0.0f ? 0.0f : std::fmin(h, v);
            }
            expected[i] = h;
            sum += h;
        }
        const std::vector<float> w = e.Weights(*tree, 9, p.x, p.y);
        // If no child has any influence, the expected result is an equal share of 1/9 and not a
        // division by zero.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(w[i], sum > 0.0f ? expected[i] / sum : 1.0f / 9.0f, 1e-5f) << s << " child " << i;
    }
}

TEST(KinetraBlendTree, MissingParametersGiveZeroWeightsNotStaleOnes)
{
    Evaluation e;
    // Root 1D over a 1D node (by x) and a 1D node by a parameter the set lacks; both nodes' leaves
    // follow. The missing node's children must not inherit the other node's child weights.
    const float t01[] = {0, 1};
    const uint32_t rootChildren[] = {1, 2}, aChildren[] = {3, 4}, bChildren[] = {5, 6};
    std::vector<BlendTreeNodeDesc> nodes(7);
    // The root is a direct node, so each child takes its own parameter as its weight. Slots 2 and
    // 3 are set to 1 below, which lets both subtrees through at full strength.
    nodes[0] = {kBlendDirect, kNoBlendParameter, kNoBlendParameter, rootChildren, 2};
    const uint32_t ids[] = {102, 103};
    nodes[0].directParameters = ids;
    nodes[1] = {kBlend1d, 100, kNoBlendParameter, aChildren, 2, t01};
    // No slot has id 999. Leftover weights from node 1 would show up here as 0.75 and 0.25 on
    // clips 2 and 3.
    nodes[2] = {kBlend1d, 999, kNoBlendParameter, bChildren, 2, t01};
    for (uint32_t i = 3; i < 7; ++i)
        nodes[i].clipIndex = i - 3;
    core::string reason;
    TreePtr tree(BuildBlendTree(nodes.data(), 7, TestAllocator(), reason));
    ASSERT_TRUE(tree) << reason.c_str();
    e.values->m_FloatValues[2] = 1.0f;
    e.values->m_FloatValues[3] = 1.0f;
    ExpectWeights(e.Weights(*tree, 4, 0.25f), {0.75f, 0.25f, 0, 0}, "missing parameter");
    // A 1D root on a missing parameter: nothing plays, duration 1.
    TreePtr missing = Tree(kBlend1d, 2, t01, nullptr, 999);
    ExpectWeights(e.Weights(*missing, 2, 0.5f), {0, 0}, "1D on a missing parameter");
    EXPECT_EQ(e.result->m_BlendedDuration, 1.0f);
    EXPECT_EQ(e.result->m_Leaves[0].m_ClipIndex, -1);
}

TEST(KinetraBlendTree, LeavesDurationsSpeedsAndOrdinals)
{
    Evaluation e;
    const float t01[] = {0, 1};
    std::vector<uint32_t> children = {1, 2};
    std::vector<BlendTreeNodeDesc> nodes(3);
    nodes[0] = {kBlend1d, 100, kNoBlendParameter, children.data(), 2, t01};
    nodes[1].clipIndex = 0; // 1 s
    // Scale 2 stretches the 1 s clip to 2 s, hence the speed factor of 0.5 checked below.
    nodes[1].durationScale = 2.0f;
    nodes[2].clipIndex = 3; // 4 s
    nodes[2].durationScale = 0.0f;
    nodes[2].mirror = true;
    nodes[2].cycleOffset = 0.25f;
    core::string reason;
    TreePtr tree(BuildBlendTree(nodes.data(), 3, TestAllocator(), reason));
    ASSERT_TRUE(tree) << reason.c_str();

    // Called for what it leaves in e.result; the returned weights are not needed.
    e.Weights(*tree, 4, 0.0f);
    EXPECT_EQ(e.result->m_Leaves[0].m_ClipIndex, 0);
    EXPECT_EQ(e.result->m_Leaves[0].m_SpeedFactor, 0.5f);
    EXPECT_EQ(e.result->m_Leaves[1].m_ClipIndex, -1); // the zero-weight leaf is not listed
    EXPECT_FLOAT_EQ(e.result->m_BlendedDuration, 2.0f);
    e.Weights(*tree, 4, 1.0f);
    // This refers into the shared result, so it has to be read before the next Weights call
    // overwrites it.
    const BlendTreeLeaf& leaf = e.result->m_Leaves[0];
    EXPECT_EQ(leaf.m_ClipIndex, 3);
    EXPECT_EQ(leaf.m_SpeedFactor, 1.0f); // scale 0
    EXPECT_EQ(leaf.m_LeafOrdinal, 1);    // counted after the unlisted first leaf
    EXPECT_TRUE(leaf.m_Mirror);
    EXPECT_EQ(leaf.m_CycleOffset, 0.25f);
    EXPECT_EQ(e.result->m_BlendedDuration, 0.0f); // scale 0 contributes no length

    // A lone leaf and an empty tree.
    TreePtr single(CreateSingleClipBlendTree(2, TestAllocator()));
    e.Weights(*single, 4, 0.0f);
    EXPECT_EQ(e.result->m_Leaves[0].m_Weight, 1.0f);
    EXPECT_FLOAT_EQ(e.result->m_BlendedDuration, 3.0f);
    // Default-constructed on the stack, so it is never passed to DestroyBlendTree.
    BlendTreeConstant empty;
    e.Weights(empty, 4, 0.0f);
    EXPECT_EQ(e.result->m_Leaves[0].m_ClipIndex, -1);
    EXPECT_EQ(e.result->m_BlendedDuration, 1.0f);

    // Weights summing to 0.5 divide the duration by 0.5 (direct, no normalising).
    const uint32_t ids[] = {102, 103};
    e.values->m_FloatValues[2] = 0.25f;
    e.values->m_FloatValues[3] = 0.25f;
    TreePtr half = Tree(kBlendDirect, 2, nullptr, nullptr, 100, ids, false);
    e.Weights(*half, 2, 0.0f);
    // Clips 0 and 1 last 1 s and 2 s: 0.75 / 0.5 gives 1.5 s, which undivided would be 0.75 s.
    EXPECT_FLOAT_EQ(e.result->m_BlendedDuration, (0.25f * 1.0f + 0.25f * 2.0f) / 0.5f);
}

TEST(KinetraBlendTree, HostileTreesAreRefusedWithAReason)
{
    const float t01[] = {0, 1};
    const BlendFloat2 p2[] = {{0, 0}, {1, 0}};
    struct Case
    {
        const char* what;
        std::vector<uint32_t> children;
        uint32_t type;
        bool data;
    } cases[] = {
        {"child index 40 of 3", {1, 40}, kBlend1d, true},
        {"a cycle back to the root", {1, 0}, kBlend1d, true},
        {"a child before its parent", {1, 1}, kBlend1d, true},
        {"no threshold data", {1, 2}, kBlend1d, false},
        {"no two-dimensional data", {1, 2}, kBlend2dFreeformCartesian, false},
        {"an unknown blend type", {1, 2}, 9, true},
    };
    for (const Case& c : cases)
    {
        std::vector<BlendTreeNodeDesc> nodes(3);
        nodes[0].type = c.type;
        nodes[0].parameterId = 100;
        nodes[0].children = c.children.data();
        nodes[0].childCount = 2;
        // With `data` set, thresholds and positions are both supplied, so a case about indices or
        // type cannot be refused for lack of data.
        nodes[0].thresholds = c.data ? t01 : nullptr;
        nodes[0].positions = c.data ? p2 : nullptr;
        nodes[1].clipIndex = 0;
        nodes[2].clipIndex = 1;
        core::string reason;
        TreePtr tree(BuildBlendTree(nodes.data(), 3, TestAllocator(), reason));
        EXPECT_FALSE(tree) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    // A loaded tree whose neighbour list names a child past the node's children, and NaN data.
    const BlendFloat2 p3[] = {{0, 0}, {1, 0}, {0, 1}};
    TreePtr good = Tree(kBlend2dFreeformCartesian, 3, nullptr, p3);
    ASSERT_TRUE(good);
    BlendTreeNodeConstant& root = *good->m_NodeArray[0];
    core::string reason;
    // The node has three children, so 3 is the first index out of range.
    root.m_Blend2dData->m_ChildNeighbourListArray[1].m_NeighbourArray[0] = 3;
    EXPECT_FALSE(CheckBlendTreeConstant(*good, reason));
    // Back in range, the tree passes again. This shows that the index alone caused the refusal and
    // that the NaN below is the only defect left.
    root.m_Blend2dData->m_ChildNeighbourListArray[1].m_NeighbourArray[0] = 0;
    EXPECT_TRUE(CheckBlendTreeConstant(*good, reason));
    root.m_Blend2dData->m_ChildPairAvgMagInvArray[4] = NAN;
    EXPECT_FALSE(CheckBlendTreeConstant(*good, reason));
}
} // namespace
