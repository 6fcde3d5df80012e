// Light as a script uses it: colour and intensity recompute the rendering values, a negative
// intensity stores 0, the culling mask is written as given, a record a job holds never changes, and
// a destroyed light raises.
#include "Managed/TarvoEngine/Light.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cstdint>

namespace
{
// The light class alone: the other lighting classes would join the level managers of scene loads.
const bool s_LightClass = AddSuiteClassList(&RegisterLightClass);

class ManagedLights : public QueryFixture
{
  protected:
    qv::Ref<TarvoEngine::Light> MakeLight(Light** native)
    {
        GameObject* go = Make("Lamp");
        *native = static_cast<Light*>(AddComponent(*go, ::TypeOf<Light>()));
        (*native)->ResetDefaults();
        return qv::AsObject<TarvoEngine::Light>(GetOrCreateScriptingWrapper(*native));
    }
    // Gamma space: the final colour is the decoded product of intensity and colour.
    ScopedGlobal<bool> m_Linear{&SetLightsUseLinearIntensity, false, GetLightsUseLinearIntensity()};
};
} // namespace

TEST_F(ManagedLights, ColourAndIntensityReachTheRenderingValues)
{
    Light* native = nullptr;
    qv::Ref<TarvoEngine::Light> light = MakeLight(&native);
    ASSERT_FALSE(light.IsNull()) << "the wrapper of a light is a managed Light";

    light->set_color(TarvoEngine::Color{0.5f, 0.25f, 0.0f, 1.0f});
    light->set_intensity(2.0f);
    const TarvoEngine::Color back = light->get_color();
    EXPECT_EQ(back.r, 0.5f);
    EXPECT_EQ(back.g, 0.25f);
    EXPECT_EQ(back.a, 1.0f);
    EXPECT_EQ(light->get_intensity(), 2.0f);
    // Intensity 2 x colour 0.5 decodes to exactly 1; 2 x 0.25 to the curve's value at 0.5.
    EXPECT_EQ(native->GetLightData().finalColor.r, 1.0f);
    EXPECT_NEAR(native->GetLightData().finalColor.g, 0.2140411f, 1e-6f);
    EXPECT_EQ(native->GetLightData().finalColor.b, 0.0f);

    struct Case
    {
        float written, stored;
    };
    for (const Case c : {Case{-3.0f, 0.0f}, Case{0.0f, 0.0f}, Case{0.75f, 0.75f}})
    {
        light->set_intensity(c.written);
        EXPECT_EQ(light->get_intensity(), c.stored) << c.written;
        EXPECT_EQ(native->GetLightData().m_Intensity, c.stored) << c.written;
    }
    EXPECT_NEAR(native->GetLightData().finalColor.r, ShaderGammaToLinear(0.375f), 1e-6f);
}

TEST_F(ManagedLights, CullingMaskIsStoredAsGiven)
{
    Light* native = nullptr;
    qv::Ref<TarvoEngine::Light> light = MakeLight(&native);
    for (const uint32_t mask : {0u, 0x80000001u, 0xFFFFFFFFu, 0x00000100u})
    {
        light->set_cullingMask(static_cast<int32_t>(mask));
        EXPECT_EQ(native->GetLightData().m_CullingMask, mask);
    }
}

TEST_F(ManagedLights, AJobsRecordKeepsItsValues)
{
    Light* native = nullptr;
    qv::Ref<TarvoEngine::Light> light = MakeLight(&native);
    light->set_intensity(1.0f);
    SharedLightData* held = native->AcquireLightData();
    light->set_intensity(4.0f);
    light->set_color(TarvoEngine::Color{0.0f, 1.0f, 0.0f, 1.0f});
    light->set_cullingMask(1);
    EXPECT_EQ(held->m_Intensity, 1.0f);
    EXPECT_EQ(held->m_Color.r, 1.0f);
    EXPECT_EQ(held->m_CullingMask, 0xFFFFFFFFu);
    EXPECT_NE(&native->GetLightData(), held);
    EXPECT_EQ(native->GetLightData().GetRefCount(), 1);
    EXPECT_EQ(native->GetLightData().m_Intensity, 4.0f);
    held->Release();
}

TEST_F(ManagedLights, ADestroyedLightRaises)
{
    Light* native = nullptr;
    qv::Ref<TarvoEngine::Light> light = MakeLight(&native);
    TarvoEngine::Object::DestroyImmediate(light);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { light->get_intensity(); }).get()), "NullReferenceException: ");
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { light->get_color(); }).get()), "NullReferenceException: ");
    EXPECT_EQ(ManagedExceptionText(qv::Catch(
                                       [&] {
                                           light->set_color(TarvoEngine::Color{1, 1, 1, 1});
                                       })
                                       .get()),
              "NullReferenceException: ");
}
