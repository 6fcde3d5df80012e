// Level of detail in camera culling: each camera's LOD choice decides which members of a group it
// sees, groups added between culls are chosen at once, and a destroyed camera drops its cache.
#include "CameraTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/LODGroup.h"
#include "Runtime/Rendering/LODGroupManager.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <memory>

using ::testing::ElementsAre;

namespace
{
class CameraLODTest : public CameraTest
{
  protected:
    // Bias 1 and every level allowed, whatever quality level another test applied.
    CameraLODTest()
        : m_Bias([](float v) { GetLODGroupManagerPtr()->SetLODBias(v); }, 1.0f, GetLODGroupManagerPtr()->GetLODBias()),
          m_Maximum([](int v) { GetLODGroupManagerPtr()->SetMaximumLODLevel(v); }, 0,
                    GetLODGroupManagerPtr()->GetMaximumLODLevel())
    {
    }

    // Three levels around (0, 0, 20): metric = 2 tan(30 degrees) x distance (field of view 60).
    std::unique_ptr<LODGroup> MakeGroup(int32_t forcedMask = 0)
    {
        LODGroupRecord record;
        record.referencePoint = Vector3f(0.0f, 0.0f, 20.0f);
        record.levelCount = 3;
        record.levelEnds[0] = 10.0f;
        record.levelEnds[1] = 30.0f;
        record.levelEnds[2] = 60.0f;
        record.cullValue = 60.0f;
        record.forcedLevelMask = forcedMask;
        return std::make_unique<LODGroup>(record);
    }
    void Join(LODGroup& group, Renderer& renderer, int level)
    {
        const int32_t id = renderer.GetInstanceID();
        group.SetLevelRenderers(level, &id, 1);
        group.AddRenderer(renderer);
    }
    Camera* MakeCameraAt(const char* name, float z)
    {
        Camera* camera = MakeCamera(name);
        camera->GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, z));
        return camera;
    }
    std::vector<std::string> Visible(Camera& camera)
    {
        CullResults results;
        camera.Cull(results);
        std::vector<std::string> names;
        const VisibleIndexList& list = results.visible[kCullListScene];
        for (int32_t i = 0; i < list.count; ++i)
        {
            const Renderer* r = dynamic_cast<const Renderer*>(scene.GetFirstDynamicEntry()[list.indices[i]].renderer);
            names.push_back(r->GetGameObject().GetName());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    ScopedGlobal<float> m_Bias;
    ScopedGlobal<int> m_Maximum;
};

TEST_F(CameraLODTest, EachCameraSeesTheLevelItsDistanceChoosesAndAForcedMaskWins)
{
    Camera* farCamera = MakeCameraAt("Far", 0.0f);    // distance 20: metric 23.1, level 1
    Camera* nearCamera = MakeCameraAt("Near", 15.0f); // distance 5: metric 5.8, level 0
    std::unique_ptr<LODGroup> group = MakeGroup();
    Join(*group, *MakeRenderer("L0", Vector3f(0.0f, 0.0f, 20.0f)), 0);
    Join(*group, *MakeRenderer("L1", Vector3f(0.0f, 0.0f, 20.0f)), 1);
    Join(*group, *MakeRenderer("L2", Vector3f(0.0f, 0.0f, 20.0f)), 2);
    MakeRenderer("Plain", Vector3f(0.0f, 0.0f, 20.0f));
    std::unique_ptr<LODGroup> forced = MakeGroup(4);
    Join(*forced, *MakeRenderer("F0", Vector3f(0.0f, 0.0f, 20.0f)), 0);
    Join(*forced, *MakeRenderer("F2", Vector3f(0.0f, 0.0f, 20.0f)), 2);

    EXPECT_THAT(Visible(*farCamera), ElementsAre("F2", "L1", "Plain"));
    EXPECT_THAT(Visible(*nearCamera), ElementsAre("F2", "L0", "Plain"));

    // The first level a group may show past its level count culls the group.
    GetLODGroupManagerPtr()->SetMaximumLODLevel(3);
    EXPECT_THAT(Visible(*MakeCameraAt("Late", 0.0f)), ElementsAre("F2", "Plain"));
}

TEST_F(CameraLODTest, AGroupAddedBetweenTwoCullsIsChosenAtOnce)
{
    Camera* camera = MakeCameraAt("Cam", 0.0f);
    std::unique_ptr<LODGroup> first = MakeGroup();
    Join(*first, *MakeRenderer("A1", Vector3f(0.0f, 0.0f, 20.0f)), 1);
    EXPECT_THAT(Visible(*camera), ElementsAre("A1"));
    // Within the cache's refresh interval: the new group still gets its masks (and no read past
    // the cache's arrays).
    std::unique_ptr<LODGroup> second = MakeGroup();
    Join(*second, *MakeRenderer("B1", Vector3f(0.0f, 0.0f, 20.0f)), 1);
    EXPECT_THAT(Visible(*camera), ElementsAre("A1", "B1"));
}

TEST_F(CameraLODTest, ADestroyedCameraDropsItsCache)
{
    LODGroupManager& lods = *GetLODGroupManagerPtr();
    Camera* camera = MakeCameraAt("Cam", 0.0f);
    const int before = lods.GetCacheCount();
    Visible(*camera);
    ASSERT_EQ(lods.GetCacheCount(), before + 1);
    DestroyObjectChecked(camera, false);
    EXPECT_EQ(lods.GetCacheCount(), before);
}

TEST(CameraLODParameters, GroupOrCollectionIndicesPastTheMasksAreNotVisible)
{
    const uint8_t masks[3] = {0, 1, 2};
    const uint8_t* collections[1] = {masks};
    CullingParameters p;
    p.lodMasks = collections;
    p.lodCollectionCount = 1;
    p.lodMaskCount = 3;
    BaseRenderer* const someRenderer = reinterpret_cast<BaseRenderer*>(0x10);
    struct Case
    {
        uint32_t group, collection, mask;
        bool visible;
    } const cases[] = {
        {0, 0, 0, true},  // no group
        {1, 0, 1, true},  // level 0 chosen
        {1, 0, 2, false}, // level 1 not chosen
        {2, 0, 3, true},  // shares level 1
        {3, 0, 1, false}, // group past the masks
        {1, 1, 1, false}, // collection past the list
    };
    for (const Case& c : cases)
    {
        const SceneEntry entry{someRenderer, 0, -1, c.collection | (c.mask << 16), c.group};
        EXPECT_EQ(PassesBaseCullTest(entry, p), c.visible) << "group " << c.group << " collection " << c.collection;
    }
    p.lodMasks = nullptr; // no LOD system: groups are not tested
    EXPECT_TRUE(PassesBaseCullTest(SceneEntry{someRenderer, 0, -1, 2u << 16, 1}, p));
}
} // namespace
