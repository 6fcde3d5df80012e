/*
 * Builds small hierarchies of groups and renderers, runs UpdateSortingGroups and checks what it
 * wrote: one word per renderer and one record per group in the manager. The fixture installs its
 * own manager, so a test can count on small group indices. Changes to a group's enabled state,
 * order, layer or parentage are checked after another update, because that pass hands out indices,
 * records and ranks. Group indices are not stable across updates, so they are read again after
 * each one.
 */
#include "RenderingTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/SortingGroup.h"

#include <climits>

namespace
{
class SortingGroupTest : public RendererTest
{
  protected:
    SortingGroup* AddGroup(GameObject* go, int32_t layer = 0, int32_t order = 0)
    {
        auto* group = static_cast<SortingGroup*>(AddComponent(*go, TypeOf<SortingGroup>()));
        group->SetSortingLayer(layer);
        group->SetSortingOrder(order);
        return group;
    }
    GameObject* Child(GameObject* parent, const char* name)
    {
        GameObject* go = MakeObject(name);
        go->QueryTransform()->SetParent(parent->QueryTransform());
        return go;
    }
    // The key is refreshed by hand after the order is set, so ranking sees the new order. The
    // layer is fixed at 0, which leaves the order as the only sorting setting that differs between
    // test renderers.
    TestRenderer* RendererOn(GameObject* go, int16_t order = 0)
    {
        auto* r = static_cast<TestRenderer*>(AddRenderer(go, TypeOf<TestRenderer>()));
        r->SetSortingOrderAndLayer(order, 0);
        r->UpdateSortingKey();
        return r;
    }
    // The word keeps the root group's index in its upper 20 bits and the renderer's rank in the
    // lower 12. A renderer of rank 3 in group 1 has 0x1003, and the shift gives 1.
    static uint32_t GroupOf(const Renderer& r) { return r.GetTransformInfo().sortingGroupWord >> 12; }

    // Must stay declared before groupsScope: members are built in this order and destroyed in
    // reverse, so the manager exists for as long as the scope that was given its address.
    SortingGroupManager groups;
    ScopedGlobal<SortingGroupManager*> groupsScope{&SetSortingGroupManager, &groups, GetSortingGroupManagerPtr()};
};

TEST_F(SortingGroupTest, WithoutGroupsTheUpdateDoesNothingAndRenderersKeepNoGroup)
{
    // Start-up put the update in its player-loop position.
    EXPECT_EQ(GetPlayerLoopStepTable().steps[kStepSortingGroupUpdate], &UpdateSortingGroups);
    TestRenderer* r = RendererOn(MakeObject("Alone"));
    UpdateRendererSortingGroup(*r);
    UpdateSortingGroups();
    EXPECT_EQ(r->GetTransformInfo().sortingGroupWord, kNoSortingGroupWord);
    EXPECT_EQ(FindSortingGroup(*r), nullptr);
    dynamic_array<SortingGroupRecord> copy(kMemTempAlloc);
    // The list starts with one entry so that an empty result proves the copy clears old content
    // instead of merely adding nothing.
    copy.push_back({});
    CopySortingGroupData(copy);
    EXPECT_TRUE(copy.empty());
}

TEST_F(SortingGroupTest, ARendererBelowADisabledGroupSortsWithTheOuterOne)
{
    GameObject* outer = MakeObject("Outer");
    outer->QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    GameObject* inner = Child(outer, "Inner");
    SortingGroup* outerGroup = AddGroup(outer, 0, 4);
    SortingGroup* innerGroup = AddGroup(inner);
    innerGroup->SetEnabled(false);
    TestRenderer* r = RendererOn(Child(inner, "Leaf"));
    UpdateSortingGroups();

    EXPECT_EQ(FindSortingGroup(*r), outerGroup);
    ASSERT_EQ(GroupOf(*r), outerGroup->GetGroupIndex());
    const SortingGroupRecord& record = groups.GetGroupData()[outerGroup->GetGroupIndex()];
    EXPECT_EQ(record.position, Vector3f(1, 2, 3));
    EXPECT_EQ(record.extents, Vector3f(1, 1, 1));
    // Layer 0 and order 4 are each raised by 0x8000 and put in the upper and lower half: 0x8000
    // and 0x8004.
    EXPECT_EQ(record.sortingValue, 0x80008004u);

    // Enabling the inner group nests it: the renderer still carries the root's index.
    innerGroup->SetEnabled(true);
    UpdateSortingGroups();
    EXPECT_EQ(FindSortingGroup(*r), innerGroup);
    EXPECT_EQ(innerGroup->GetParentGroupIndex(), outerGroup->GetGroupIndex());
    EXPECT_EQ(innerGroup->GetRootGroup(), outerGroup);
    EXPECT_EQ(GroupOf(*r), outerGroup->GetGroupIndex());

    // Without the outer group the inner one is a root and the renderer follows it.
    outerGroup->SetEnabled(false);
    UpdateSortingGroups();
    EXPECT_TRUE(innerGroup->IsRootGroup());
    EXPECT_EQ(GroupOf(*r), innerGroup->GetGroupIndex());
    innerGroup->SetEnabled(false);
    UpdateSortingGroups();
    EXPECT_EQ(r->GetTransformInfo().sortingGroupWord, kNoSortingGroupWord);
}

TEST_F(SortingGroupTest, PackedValuesOrderByLayerThenOrder)
{
    // The 0x8000 bias makes an unsigned comparison follow signed order: -1 becomes 0x7FFF, just
    // below 0 at 0x8000. Orders outside 16 bits are clamped, not cut: INT_MIN ends as 0x0000,
    // while cutting it to its low 16 bits would give 0x8000, the same as order 0.
    struct Case
    {
        int32_t layer, order;
        uint32_t value;
    } cases[] = {
        {0, 0, 0x80008000u},      {0, -1, 0x80007FFFu},      {1, -32768, 0x80010000u},
        {-1, 32767, 0x7FFFFFFFu}, {0, INT_MIN, 0x80000000u}, {0, INT_MAX, 0x8000FFFFu},
    };
    GameObject* go = MakeObject("Group");
    SortingGroup* group = AddGroup(go);
    for (const Case& c : cases)
    {
        group->SetSortingLayer(c.layer);
        group->SetSortingOrder(c.order);
        UpdateSortingGroups();
        EXPECT_EQ(groups.GetGroupData()[group->GetGroupIndex()].sortingValue, c.value) << c.layer << " " << c.order;
    }
    // The argument has the halves the other way round, with the order on top and the layer below.
    // 0x80000001 is order -32768 in layer 1, and it still beats 0x7FFF0000, order 32767 in layer
    // 0.
    EXPECT_LT(PackSortingValue(0xFFFF0000), PackSortingValue(0));          // order -1 before 0
    EXPECT_GT(PackSortingValue(0x80000001), PackSortingValue(0x7FFF0000)); // a higher layer after both
}

TEST_F(SortingGroupTest, MembersAreRankedByTheirOwnOrderAndANestedGroupSortsAsOne)
{
    GameObject* root = MakeObject("Root");
    SortingGroup* rootGroup = AddGroup(root);
    TestRenderer* late = RendererOn(Child(root, "Late"), 5);
    GameObject* nested = Child(root, "Nested");
    AddGroup(nested, 0, 2);
    TestRenderer* nestedHigh = RendererOn(Child(nested, "NestedHigh"), 100);
    TestRenderer* nestedLow = RendererOn(Child(nested, "NestedLow"), -100);
    TestRenderer* early = RendererOn(Child(root, "Early"), -3);
    UpdateSortingGroups();

    // This is the reverse of the order of creation, so ranks cannot come from that. The nested
    // group takes its place by its own order 2, between -3 and 5; the 100 and -100 count only
    // inside it. Ranks run on through the nested members without a gap.
    const TestRenderer* expected[] = {early, nestedLow, nestedHigh, late};
    for (uint32_t rank = 0; rank < 4; ++rank)
    {
        EXPECT_EQ(GroupOf(*expected[rank]), rootGroup->GetGroupIndex());
        EXPECT_EQ(expected[rank]->GetTransformInfo().sortingGroupWord & 0xFFFu, rank);
    }

    // Moving a renderer out of the group leaves it without one.
    late->GetGameObjectPtr()->QueryTransform()->SetParent(nullptr);
    UpdateSortingGroups();
    EXPECT_EQ(GroupOf(*late), kNoSortingGroupIndex);
}

TEST_F(SortingGroupTest, DestroyingAGroupReleasesItsRenderersAndMovesTheLastIndex)
{
    GameObject* first = MakeObject("First");
    GameObject* second = MakeObject("Second");
    SortingGroup* firstGroup = AddGroup(first);
    SortingGroup* secondGroup = AddGroup(second, 0, 7);
    TestRenderer* a = RendererOn(Child(first, "A"));
    TestRenderer* b = RendererOn(Child(second, "B"));
    UpdateSortingGroups();
    ASSERT_EQ(GroupOf(*b), 1u);

    // Index 0 becomes free and the last group moves down from 1 to fill it, which keeps the
    // records dense. Renderer b was not touched, yet its word must be rewritten, or it would point
    // past the end of the records.
    DestroyObjectChecked(firstGroup, true);
    UpdateSortingGroups();
    EXPECT_EQ(a->GetTransformInfo().sortingGroupWord, kNoSortingGroupWord);
    EXPECT_EQ(secondGroup->GetGroupIndex(), 0u);
    EXPECT_EQ(GroupOf(*b), 0u);
    ASSERT_EQ(groups.GetGroupData().size(), 1u);
    EXPECT_EQ(groups.GetGroupData()[0].sortingValue, 0x80008007u);
}
} // namespace
