// Canvas groups: alpha clamping, the change broadcast and the two alpha products.
#include "Tests/Runtime/UI/UITestSupport.h"

#include <limits>

namespace
{
using CanvasGroupTest = UITest;

// NaN fails every comparison, so a clamp made only of comparisons can let it through; here it has
// to end up as 0. Infinity is clamped like any other value that is too large.
TEST_F(CanvasGroupTest, AlphaIsKeptWithinZeroAndOneAndNaNStoresZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> cases[] = {
        {1.5f, 1.0f}, {-2.0f, 0.0f}, {nan, 0.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& [set, stored] : cases)
    {
        GameObject* go = MakeObject("Group");
        CanvasGroup* group = Add<CanvasGroup>(go);
        go->Activate();
        group->SetAlpha(set);
        EXPECT_EQ(stored, group->GetAlpha()) << set;
    }
}

// The stored side of a group read from a file.
struct StoredGroup
{
    float alpha = 0.0f;
    static const char* GetTypeString() { return "CanvasGroup"; }
    // Written under the name m_Alpha, by which the tolerant read matches it to the group's own
    // field.
    template <typename TF> void Transfer(TF& transfer) { transfer.Transfer(alpha, "m_Alpha"); }
};

// Reading stored data does not pass through SetAlpha and its clamp, so a NaN from a file is mended
// by CheckConsistency, called after the read.
TEST_F(CanvasGroupTest, ConsistencyMendsAStoredNaNAlpha)
{
    GameObject* go = MakeObject("Loaded");
    CanvasGroup* group = Add<CanvasGroup>(go);
    StoredGroup stored;
    stored.alpha = std::numeric_limits<float>::quiet_NaN();
    TypeTree tree;
    // Fills the tree with the layout of the returned bytes; the read needs both.
    const UIBytes bytes = WriteLayout(stored, "CanvasGroup", tree);
    ReadTolerant(*group, tree, bytes);
    group->CheckConsistency();
    EXPECT_EQ(0.0f, group->GetAlpha());
}

TEST_F(CanvasGroupTest, AChangeBroadcastsOnceOverTheSubtreeAndOnlyWhileEnabled)
{
    GameObject* go = MakeObject("Group");
    CanvasGroup* group = Add<CanvasGroup>(go);
    go->Activate();
    GameObject* child = MakeObject("Child", go);
    UIMessageCounter* counter = AddCounter(child);
    child->Activate();

    group->SetAlpha(0.5f);
    group->SetAlpha(0.5f);
    EXPECT_EQ(1, counter->groupChanged) << "the same value twice broadcasts once";

    group->SetEnabled(false);
    EXPECT_EQ(2, counter->groupChanged) << "leaving the lists broadcasts";
    group->SetAlpha(0.25f);
    EXPECT_EQ(2, counter->groupChanged) << "a disabled group stores silently";
    EXPECT_EQ(0.25f, group->GetAlpha());

    // Tree changes: an enabled group tells its subtree, a disabled one does not.
    GameObject* other = MakeObject("Other", go);
    // The group is disabled here, so taking a child out of its subtree leaves the count at 2.
    other->QueryTransform()->SetParent(nullptr, 0);
    EXPECT_EQ(2, counter->groupChanged);
    group->SetEnabled(true);
    // Taken after the group is enabled, so a broadcast from enabling is not mistaken for one from
    // the new child.
    const int before = counter->groupChanged;
    GameObject* another = MakeObject("Another", go);
    EXPECT_GT(counter->groupChanged, before);
    another->QueryTransform()->SetParent(nullptr, 0);
    // Both objects were detached and no longer belong to the group's tree, so they are destroyed
    // separately.
    DestroyGameObjectTree(other);
    DestroyGameObjectTree(another);
}

TEST_F(CanvasGroupTest, ALoadFromFileMadeByCodeBroadcastsNothing)
{
    struct Case
    {
        uint32_t mode;
        bool broadcasts;
    };
    // Only the two bits together, 1 | 4 = 5, keep the load silent; either one alone still
    // broadcasts.
    for (const Case& c : {Case{1 | 4, false}, Case{4, true}, Case{1, true}})
    {
        GameObject* go = MakeObject("Loaded");
        go->Activate();
        UIMessageCounter* counter = AddCounter(go);
        CanvasGroup* group =
            static_cast<CanvasGroup*>(Object::Produce(TypeOf<CanvasGroup>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Attached without its awake step, so that the call to OnAfterLoad below, with the mode
        // under test, is the one that puts the group in the update lists.
        go->AttachComponentWithoutAwake(group, false);
        group->OnAfterLoad(c.mode);
        EXPECT_TRUE(group->IsInUpdateLists());
        EXPECT_EQ(c.broadcasts, counter->groupChanged > 0) << c.mode;
    }
}

TEST_F(CanvasGroupTest, GroupAlphaMultipliesEnabledGroupsAndStopsAtAnEnabledIgnoringOne)
{
    struct Case
    {
        bool childEnabled;
        bool childIgnores;
        float expected;
    };
    // With both groups counted the product is 0.5 * 0.2 = 0.1. An enabled child that ignores its
    // parents leaves just its own 0.2. A disabled child is passed over along with its ignore flag,
    // which leaves the parent's 0.5.
    const Case cases[] = {{true, false, 0.5f * 0.2f}, {true, true, 0.2f}, {false, true, 0.5f}, {false, false, 0.5f}};
    for (const Case& c : cases)
    {
        GameObject* top = MakeObject("Top");
        CanvasGroup* parentGroup = Add<CanvasGroup>(top);
        top->Activate();
        parentGroup->SetAlpha(0.5f);
        GameObject* lower = MakeObject("Lower", top);
        CanvasGroup* childGroup = Add<CanvasGroup>(lower);
        lower->Activate();
        childGroup->SetAlpha(0.2f);
        childGroup->SetIgnoreParentGroups(c.childIgnores);
        childGroup->SetEnabled(c.childEnabled);
        GameObject* leaf = MakeObject("Leaf", lower);
        leaf->Activate();
        EXPECT_FLOAT_EQ(c.expected, GetGroupAlpha(leaf->QueryTransform(), nullptr, 1.0f))
            << c.childEnabled << c.childIgnores;
        // The walk ends before the top object, so its 0.5 is left out and only the child's alpha
        // or the base remains.
        EXPECT_FLOAT_EQ(c.childEnabled ? 0.2f : 1.0f,
                        GetGroupAlpha(leaf->QueryTransform(), top->QueryTransform(), 1.0f))
            << "the stop transform is not counted";
        // A base of 1 could not show whether it was applied. With 3, the first case gives 0.1 * 3
        // = 0.3, while the ignoring group still returns 0.2.
        EXPECT_FLOAT_EQ(c.expected * (c.childEnabled && c.childIgnores ? 1.0f : 3.0f),
                        GetGroupAlpha(leaf->QueryTransform(), nullptr, 3.0f))
            << "an ignoring group returns without the base";
    }
}

TEST_F(CanvasGroupTest, InheritedAlphaChainsThroughNestedCanvases)
{
    Canvas* root = MakeCanvas("Root");
    CanvasGroup* rootGroup = Add<CanvasGroup>(&root->GetGameObject());
    rootGroup->SetAlpha(0.5f);
    Canvas* nested = MakeCanvas("Nested", &root->GetGameObject());
    ASSERT_EQ(root, nested->GetParentCanvas());
    CanvasGroup* nestedGroup = Add<CanvasGroup>(&nested->GetGameObject());
    nestedGroup->SetAlpha(0.4f);
    EXPECT_FLOAT_EQ(0.5f, GetInheritedAlpha(*root));
    // The nested canvas multiplies its own group by what the root passes down: 0.4 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, GetInheritedAlpha(*nested));
    nestedGroup->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(0.4f, GetInheritedAlpha(*nested)) << "independent of the parent canvases";
}
} // namespace
