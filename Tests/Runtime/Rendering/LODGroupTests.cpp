// LOD groups: the level mask a renderer gets from the levels that list it, its scene entry's group
// and mask fields, and the unlinking when a renderer or the group goes away.
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/LODGroup.h"
#include "Tests/Runtime/Rendering/RenderingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Checks that a renderer's scene entry mirrors its LOD group: the record's index in one word and a
// bit for each level that lists the renderer in another. Levels name renderers by instance ID
// through SetLevelRenderers, while AddRenderer makes them members, and the tests do both before
// they read a mask. Entries are then read again after level edits, re-joining the scene, moves
// between groups and destruction.
LODGroupRecord TwoLevels()
{
    LODGroupRecord record;
    record.levelCount = 2;
    record.levelEnds[0] = 10.0f;
    record.levelEnds[1] = 20.0f;
    record.cullValue = 20.0f;
    return record;
}

// The field is compared with a record index without a shift, so it sits at the low end of
// flagsWord; 0 reads as no group.
uint32_t GroupOf(const SceneEntry& entry)
{
    return entry.flagsWord & kSceneEntryLODGroupField;
}
// Bits 16 to 23 hold one bit for each level: 0x00030000 gives 3, which is levels 0 and 1.
uint32_t MaskOf(const SceneEntry& entry)
{
    return (entry.lodWord >> 16) & 0xFFu;
}

using LODGroupTest = RendererTest;

TEST_F(LODGroupTest, LevelsListingARendererMakeItsMaskAndTheSceneEntryFollows)
{
    ASSERT_NE(GetLODGroupManagerPtr(), nullptr);
    TestRenderer* a = MakeRenderer("A");
    TestRenderer* b = MakeRenderer("B");
    TestRenderer* outsider = MakeRenderer("Outsider");
    LODGroup group(TwoLevels());
    // An entry without a group holds index 0, so a live group must get a different one.
    ASSERT_GT(group.GetRecordIndex(), 0);
    EXPECT_EQ(GetLODGroupManagerPtr()->GetRecord(group.GetRecordIndex()).levelCount, 2);

    const int32_t level0[] = {a->GetInstanceID()};
    const int32_t level1[] = {a->GetInstanceID(), b->GetInstanceID()};
    group.SetLevelRenderers(0, level0, 1);
    group.SetLevelRenderers(1, level1, 2);
    group.SetLevelRenderers(8, level0, 1); // no such level: ignored
    group.AddRenderer(*a);
    group.AddRenderer(*b);
    group.AddRenderer(*b); // once only
    EXPECT_EQ(group.GetRendererCount(), 2u);

    // Bit n stands for level n: a is in both levels, 1 + 2 = 3, and b only in level 1, which is 2.
    struct Case
    {
        const Renderer* renderer;
        uint8_t mask;
    } const cases[] = {{a, 3}, {b, 2}, {outsider, 0}};
    for (const Case& c : cases)
    {
        const LODRendererMask m = group.GetRendererMask(*c.renderer);
        // The group's index comes back even for the outsider; only the mask of 0 shows that no
        // level lists it.
        EXPECT_EQ(m.groupIndex, group.GetRecordIndex());
        EXPECT_EQ(m.levelMask, c.mask) << c.renderer->GetGameObject().GetName();
    }
    const SceneEntry& ea = scene.GetEntry(a->GetSceneHandle());
    EXPECT_EQ(GroupOf(ea), static_cast<uint32_t>(group.GetRecordIndex()));
    EXPECT_EQ(MaskOf(ea), 3u);
    EXPECT_EQ(ea.lodWord & 0xFFFFu, 0u) << "the one LOD collection";
    EXPECT_EQ(ea.flagsWord >> 30, 1u) << "the shadow bits stay";
    EXPECT_EQ(MaskOf(scene.GetEntry(b->GetSceneHandle())), 2u);
    EXPECT_EQ(GroupOf(scene.GetEntry(outsider->GetSceneHandle())), 0u);

    // Changing a level refreshes the members' entries; a renderer that leaves and re-joins the
    // scene keeps its group.
    group.SetLevelRenderers(1, level0, 1);
    // b is still a member, but no level lists it now, so its mask drops from 2 to 0.
    EXPECT_EQ(MaskOf(scene.GetEntry(b->GetSceneHandle())), 0u);
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(GroupOf(scene.GetEntry(a->GetSceneHandle())), static_cast<uint32_t>(group.GetRecordIndex()));
    EXPECT_EQ(MaskOf(scene.GetEntry(a->GetSceneHandle())), 3u);
}

TEST_F(LODGroupTest, DestroyedRenderersLeaveTheGroupAndAGoneGroupFreesItsRenderers)
{
    TestRenderer* a = MakeRenderer("A");
    TestRenderer* b = MakeRenderer("B");
    TestRenderer* c = MakeRenderer("C");
    int index = 0;
    {
        LODGroup group(TwoLevels());
        index = group.GetRecordIndex();
        const int32_t ids[] = {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()};
        group.SetLevelRenderers(0, ids, 3);
        group.AddRenderer(*a);
        group.AddRenderer(*b);
        group.AddRenderer(*c);
        DestroyObjectChecked(a, false); // swap-removed from the group's list, no dangling pointer
        EXPECT_EQ(group.GetRendererCount(), 2u);

        // Joining another group leaves this one.
        LODGroup other(TwoLevels());
        // No level of the second group lists b, so only the group index is checked for it.
        other.AddRenderer(*b);
        EXPECT_EQ(group.GetRendererCount(), 1u);
        EXPECT_EQ(b->GetLODGroup(), &other);
        EXPECT_EQ(GroupOf(scene.GetEntry(b->GetSceneHandle())), static_cast<uint32_t>(other.GetRecordIndex()));
    }
    // Both groups ended with the block: the inner one released b, the outer one c.
    EXPECT_EQ(c->GetLODGroup(), nullptr);
    EXPECT_EQ(b->GetLODGroup(), nullptr);
    EXPECT_EQ(GroupOf(scene.GetEntry(c->GetSceneHandle())), 0u);
    EXPECT_EQ(scene.GetEntry(c->GetSceneHandle()).lodWord, 0u);
    EXPECT_EQ(GetLODGroupManagerPtr()->GetRecord(index).levelCount, 0) << "the record is emptied";
}
} // namespace
