// The draw order of shadow casters: depth keys clamped to 0..16383, statically batched nodes by their
// first sub-mesh, then mesh and material, two-sided casters after one-sided ones of their material;
// the screen-space collection's pass choice and its refusal without a shader.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Cameras/Shadows/ShadowMaps.h"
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
