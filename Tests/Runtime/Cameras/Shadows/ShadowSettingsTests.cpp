// When soft shadows are allowed, the shadow fade receivers read, and lights whose shadow inputs are
// not finite: refused with one warning naming the light however often they are prepared.
#include "Runtime/Cameras/Shadows/ShadowSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(ShadowSettings, SoftShadowsNeedTheBuildQualityAndADistance)
{
    // Each row after the first changes one input of the accepted row: quality 1 instead of 2, soft
    // off, shadows off, distance 0, distance NaN. The NaN row matters because every ordered
    // comparison with NaN is false, so a check written as "distance <= 0 refuses" would let it
    // through.
    const struct
    {
        bool shadows, soft;
        int quality;
        float distance;
        bool expected;
    } cases[] = {{true, true, 2, 50, true},   {true, true, 1, 50, false}, {true, false, 2, 50, false},
                 {false, true, 2, 50, false}, {true, true, 2, 0, false},  {true, true, 2, NAN, false}};
    for (const auto& c : cases)
        EXPECT_EQ(SoftShadowsAllowed(c.shadows, c.soft, c.quality, c.distance), c.expected)
            << c.shadows << c.soft << c.quality << c.distance;
}

TEST(ShadowSettings, LightShadowDataFadesFromTheRadiusToAFifthOfTheDistanceNearer)
{
    // The fade is the line z * distance + w. With radius 40 and distance 50 the band is 50 / 5 =
    // 10 wide, so it reaches 1 at 40 and 0 at 30, which gives z = 0.1 and w = -3.
    const Vector4f d = ComputeLightShadowData(100.0f, 0.75f, 50.0f, 40.0f);
    EXPECT_FLOAT_EQ(d.x, 0.25f);
    EXPECT_FLOAT_EQ(d.y, 2.0f);
    EXPECT_FLOAT_EQ(40.0f * d.z + d.w, 1.0f);
    EXPECT_NEAR(30.0f * d.z + d.w, 0.0f, 1e-6f);
    // With a radius of zero, z = 0 and w = 1 keep the line at 1 for every distance.
    const Vector4f none = ComputeLightShadowData(100.0f, 1.0f, 50.0f, 0.0f);
    EXPECT_TRUE(std::isinf(none.y));
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
}

TEST(ShadowSettings, NonFiniteInputsAreRefusedWithOneWarningNamingTheLight)
{
    ResetShadowInputWarnings();
    GameObject* go = MakeGameObject("Lamp", true);
    SharedLightData light;
    light.ownerInstanceID = go->GetInstanceID();
    EXPECT_TRUE(CheckShadowInputsFinite(light, 50.0f));

    ConsoleCapture console;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(CheckShadowInputsFinite(light, nan)); // the quality level's distance
    EXPECT_FALSE(CheckShadowInputsFinite(light, inf));
    // Each bad value is put back before the next one is set, so every refusal has a single cause.
    light.m_Range = nan;
    EXPECT_FALSE(CheckShadowInputsFinite(light, 50.0f));
    light.m_Range = 10.0f;
    light.m_SpotAngle = inf;
    EXPECT_FALSE(CheckShadowInputsFinite(light, 50.0f));
    light.m_SpotAngle = 30.0f;
    light.lightToWorld.Get(0, 3) = nan;
    EXPECT_FALSE(CheckShadowInputsFinite(light, 50.0f));
    EXPECT_EQ(console.Count("Light 'Lamp' casts no shadow"), 1u) << console.Text();

    // Repaired data prepares again.
    light.lightToWorld = Matrix4x4f::identity;
    EXPECT_TRUE(CheckShadowInputsFinite(light, 50.0f));
    DestroyGameObjectTree(go);
    ResetShadowInputWarnings();
}
