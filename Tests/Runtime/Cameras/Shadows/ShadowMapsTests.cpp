// The draw order of shadow casters: depth keys clamped to 0..16383, statically batched nodes by their
// first sub-mesh, then mesh and material, two-sided casters after one-sided ones of their material;
// the screen-space collection's pass choice and its refusal without a shader; the cube faces a caster
// is drawn in and the share of the casters each drawing job takes.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Cameras/Shadows/ShadowCasterCulling.h"
#include "Runtime/Cameras/Shadows/ShadowMaps.h"
#include "Runtime/Cameras/Shadows/ShadowMatrices.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(ShadowCasterSortKey, DepthSubMeshMeshMaterialAndTwoSidedBits)
{
    const struct
    {
        const char* what;
        float depth;
        int32_t subMeshStart, subMeshCount, subMesh, mode;
        uint64_t low24;
    } cases[] = {
        {"in front of the near plane", -0.5f, 0, 0, 0, 1, 0},
        {"beyond the far plane", 1.5f, 0, 0, 0, 1, 16383},
        {"half way", 0.5f, 0, 0, 3, 1, (3u << 16) | 8191u},
        {"statically batched", 0.5f, 7, 2, 1, 1, 7},
        {"two-sided", 0.25f, 0, 0, 0, 2, 4095},
    };
    for (const auto& c : cases)
    {
        RenderNode node;
        node.worldAABB = AABB(Vector3f(0.3f, -0.2f, c.depth), Vector3f(1, 1, 1));
        node.subMeshStart = c.subMeshStart;
        node.subMeshCount = c.subMeshCount;
        node.meshID = 0x12345;
        node.rendererFlags = static_cast<uint32_t>(c.mode) << kShadowCastingShift;
        const ShadowCasterItem item{c.subMesh, 0, nullptr, nullptr};
        const uint64_t key = ShadowCasterSortKey(node, item, 0xABCDEF12u, Matrix4x4f::identity);
        EXPECT_EQ(key & 0xFFFFFFu, c.low24) << c.what;
        EXPECT_EQ((key >> 24) & 0xFFFFu, 0x2345u) << c.what;
        EXPECT_EQ((key >> 40) & 0x7FFFFFu, 0xABCDEF12u & 0x7FFFFFu) << c.what;
        EXPECT_EQ(key >> 63, c.mode == 2 ? 1u : 0u) << c.what;
    }
    // One material, one caster two-sided: the one-sided one sorts first whatever their depths.
    RenderNode near, far;
    near.worldAABB = AABB(Vector3f(0, 0, 0.1f), Vector3f(1, 1, 1));
    near.rendererFlags = 2u << kShadowCastingShift;
    far.worldAABB = AABB(Vector3f(0, 0, 0.9f), Vector3f(1, 1, 1));
    far.rendererFlags = 1u << kShadowCastingShift;
    const ShadowCasterItem item{0, 0, nullptr, nullptr};
    EXPECT_LT(ShadowCasterSortKey(far, item, 5, Matrix4x4f::identity),
              ShadowCasterSortKey(near, item, 5, Matrix4x4f::identity));
}

TEST(ScreenSpaceShadows, FilterPassesSoftRuleAndTheDisabledMessageOnce)
{
    const struct
    {
        bool soft, inverse;
        std::vector<std::string> expected;
    } cases[] = {
        {true, true, {"PCF_5x5_FORCE_INV_PROJECTION_IN_PS", "PCF_5x5"}},
        {true, false, {"PCF_5x5"}},
        {false, true, {"HardShadow_FORCE_INV_PROJECTION_IN_PS"}},
        {false, false, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> names;
        for (const char* const* n = ScreenSpaceShadowFilterNames(c.soft, c.inverse); n[0][0] != '\0'; ++n)
            names.push_back(n[0]);
        EXPECT_EQ(names, c.expected) << c.soft << c.inverse;
    }
    EXPECT_TRUE(ScreenSpaceSoftShadows(true, true, 2, 50.0f, 2, 30));
    EXPECT_FALSE(ScreenSpaceSoftShadows(true, true, 2, 50.0f, 2, 25)); // shader level below 30: hard
    EXPECT_FALSE(ScreenSpaceSoftShadows(true, true, 1, 50.0f, 2, 50));
    EXPECT_FALSE(ScreenSpaceSoftShadows(true, false, 2, 50.0f, 2, 50));

    // No graphics settings name a shader here: null for every light, the message once.
    ResetScreenSpaceShadows();
    ConsoleCapture console;
    SharedLightData light;
    ShaderKeywordSet keywords;
    GameObject* go = MakeGameObject("Cam", true);
    Camera* camera = AddComponent<Camera>(go);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CollectScreenSpaceShadows(*camera, light, nullptr, 1, 1, keywords), nullptr);
    EXPECT_EQ(console.Count("Screenspace cascaded shadow map support is disabled in graphics settings"), 1u)
        << console.Text();
    DestroyGameObjectTree(go);
    ResetScreenSpaceShadows();
}

TEST(ShadowMapDrawing, CubeFacesDrawOnlyTheCastersInsideTheirSidePlanes)
{
    // A point light at (1, 2, 3): small boxes straight along each axis lie in that face alone, one on
    // the +X/+Y edge of two faces in both, one around the light in all six.
    const Vector3f light(1, 2, 3);
    Matrix4x4f views[6], projection;
    CalculatePointShadowFaces(light, 10.0f, 0.05f, views, projection);
    const struct
    {
        const char* what;
        Vector3f offset, extent;
        uint32_t mask;
    } cases[] = {
        {"+X", Vector3f(5, 0, 0), Vector3f(0.1f, 0.1f, 0.1f), 1u},
        {"-X", Vector3f(-5, 0, 0), Vector3f(0.1f, 0.1f, 0.1f), 2u},
        {"+Y", Vector3f(0, 5, 0), Vector3f(0.1f, 0.1f, 0.1f), 4u},
        {"-Y", Vector3f(0, -5, 0), Vector3f(0.1f, 0.1f, 0.1f), 8u},
        {"+Z", Vector3f(0, 0, 5), Vector3f(0.1f, 0.1f, 0.1f), 16u},
        {"-Z", Vector3f(0, 0, -5), Vector3f(0.1f, 0.1f, 0.1f), 32u},
        {"the +X/+Y edge", Vector3f(5, 5, 0), Vector3f(0.1f, 0.1f, 0.1f), 1u | 4u},
        {"around the light", Vector3f(0, 0, 0), Vector3f(2, 2, 2), 63u},
    };
    std::vector<AABB> boxes;
    for (const auto& c : cases)
        boxes.push_back(AABB(light + c.offset, c.extent));
    std::vector<ShadowCasterNode> casters;
    for (size_t i = 0; i < boxes.size(); ++i)
        casters.push_back(ShadowCasterNode{&boxes[i], static_cast<uint32_t>(i), 1u, 0, 1});
    std::vector<uint32_t> masks(casters.size(), 0xFFu);
    CalculateCubeFaceCasterMasks(views, projection, casters.data(), casters.size(), masks.data());
    for (size_t i = 0; i < casters.size(); ++i)
        EXPECT_EQ(masks[i], cases[i].mask) << cases[i].what;
}

TEST(ShadowMapDrawing, JobsShareTheCastersEvenlyUpToTheDeviceLimit)
{
    const struct
    {
        uint32_t casters, limit;
        int jobs;
    } cases[] = {
        {0, 4, 0},    {1, 4, 1},    {128, 4, 1},  {129, 4, 2},
        {1000, 4, 4}, {1000, 0, 1}, {1000, 3, 3}, {100000, 64, kMaxShadowDrawJobs},
    };
    for (const auto& c : cases)
    {
        uint32_t begin[kMaxShadowDrawJobs], end[kMaxShadowDrawJobs];
        const int jobs = SplitShadowDrawJobs(c.casters, c.limit, begin, end);
        ASSERT_EQ(jobs, c.jobs) << c.casters << " casters, limit " << c.limit;
        // Contiguous, covering every caster once; even shares, the last with the rest.
        uint32_t next = 0;
        for (int j = 0; j < jobs; ++j)
        {
            EXPECT_EQ(begin[j], next);
            EXPECT_EQ(end[j] - begin[j], j + 1 < jobs ? c.casters / c.jobs : c.casters - next);
            next = end[j];
        }
        EXPECT_EQ(next, jobs != 0 ? c.casters : 0u);
    }
}

TEST(ShadowMapDrawing, LightEventMasksOfTheMapAndEachPass)
{
    const struct
    {
        int lightType, pass;
        uint32_t mask;
    } cases[] = {
        {kLightPoint, -1, 63u},        {kLightPoint, 0, 1u},        {kLightPoint, 5, 32u},
        {kLightDirectional, -1, 960u}, {kLightDirectional, 0, 64u}, {kLightDirectional, 3, 512u},
        {kLightSpot, -1, 1024u},       {kLightSpot, 0, 1024u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowPassMask(c.lightType, c.pass), c.mask) << c.lightType << " pass " << c.pass;
}
