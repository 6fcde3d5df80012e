// The environment zones: which zone is current and whose lights are on, the intensity vector in
// linear and gamma values with their range factors, the cubemaps published (the shared black one for
// a missing map), the keywords, the skybox (set, or removed only when it is the zone's), and a
// destroyed current zone forgotten.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Scene/EnvironmentZone.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <cmath>
#include <optional>
#include <vector>

namespace GameTest::EnvironmentZoneSuite
{
using Game::EnvironmentZone;
using TarvoEngine::Vector4;

// Activates zones on a null graphics device and reads the outcome back from where a zone leaves
// it: the global shader properties and keywords, the lights' enabled flags and the skybox in the
// render settings. A test that needs special values builds its zone inactive, sets the fields and
// then begins it, because activation publishes what the fields hold at that moment. The current
// zone and the black cubemap are static state of the zone class, so a zone left alive stays
// current until another takes over.
class EnvironmentZoneTest : public WidgetFixture
{
  protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Global values and cubemap uploads go to the null device.
        m_DeviceScope.emplace(&SetGfxDevice, &m_Device, GetGfxDevicePtr());
        // The device is installed through two setters, so both the current and the real device
        // pointer lead to the null device during a test.
        m_RealDeviceScope.emplace(&SetRealGfxDevice, &m_Device, nullptr);
        // Created only when there is none, and not removed by this teardown, so a value published
        // by one test can still be there in the next. Tests therefore read it after an activation
        // of their own.
        if (GetGlobalPassContextPtr() == nullptr)
            CreateGlobalPassContext();
        m_Settings = static_cast<::RenderSettings*>(
            Object::Produce(::TypeOf<::RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The engine finds its render settings through this manager slot; the fixture keeps
        // ownership of the object.
        m_SettingsSlot.emplace(kRenderSettings, m_Settings);
    }
    void TearDown() override
    {
        // The base goes first, while the settings and the null device are still installed, so
        // whatever it destroys can still reach them.
        WidgetFixture::TearDown();
        // The slot is given up before the object is destroyed, or the manager table would point at
        // freed settings.
        m_SettingsSlot.reset();
        DestroySingleObject(m_Settings);
        m_RealDeviceScope.reset();
        m_DeviceScope.reset();
    }
    // A zone on `name` (inactive while set up, so it activates only when asked) with one light
    // on the object and one on a child.
    qv::Ref<EnvironmentZone> Zone(const char* name, bool activate = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        // Switched off before the components are added; on an active object the zone could wake
        // before the test has set its fields.
        go->SetActive(false);
        go->AddComponent<TarvoEngine::Light>();
        qv::Ref<TarvoEngine::GameObject> lamp = Make("Lamp");
        // The lamp becomes a child before the zone is added, so the zone finds both lights from
        // the start.
        lamp->get_transform()->SetParent(go->get_transform(), false);
        lamp->AddComponent<TarvoEngine::Light>();
        qv::Ref<EnvironmentZone> zone = go->AddComponent<EnvironmentZone>();
        if (activate)
            Begin(zone);
        return zone;
    }
    // Made active and started, as the engine does on the first frame.
    static void Begin(const qv::Ref<EnvironmentZone>& zone)
    {
        zone->get_gameObject()->SetActive(true);
        zone->Start();
    }
    // The enabled flags of the lights on the zone's object and below it. Passing true takes in
    // inactive objects as well, so a zone that has not begun still reports its two lights.
    static std::vector<bool> Lights(const qv::Ref<EnvironmentZone>& zone)
    {
        std::vector<bool> on;
        auto lights = zone->get_gameObject()->GetComponentsInChildren<TarvoEngine::Light>(true);
        for (int32_t i = 0; i < lights->Length(); ++i)
            on.push_back(lights->Data()[i]->get_enabled());
        return on;
    }
    static int32_t Id(const char* name) { return TarvoEngine::Shader::PropertyToID(Text(name)); }
    static Vector4f Published()
    {
        Vector4f v(0, 0, 0, 0);
        // An EXPECT, since a helper that returns a value cannot use ASSERT. When the vector is
        // missing the test is marked failed and the caller goes on with the value of v.
        EXPECT_TRUE(GetGlobalPassContextPtr()->properties.LookupVector(Id(Game::Names::kZoneIntensity), v));
        return v;
    }
    // The texture bound globally under the name, 0 for none.
    static int32_t Bound(const char* name)
    {
        const ShaderPropertySheet& p = GetGlobalPassContextPtr()->properties;
        // The lookup asks for a texture property; a negative index means none is bound under that
        // name.
        const int at = p.FindProperty(Id(name), kShaderPropTexture);
        return at < 0 ? 0 : p.GetTextureValue(at).textureID;
    }
    // The native texture's ID, in the same form that Bound returns, so the two compare directly.
    // The native pointer is dereferenced at once, so the texture must be live.
    static int32_t TextureOf(const qv::Ref<TarvoEngine::Texture>& t)
    {
        TextureReferenceRecord record;
        GetTextureReference(*static_cast<::Texture*>(GetCachedNativePointer(t.get())), record);
        return record.textureID;
    }
    static bool Keyword(const char* name)
    {
        return GetGlobalPassContextPtr()->keywords.IsEnabled(ShaderKeywordRegistry::GetIndex(name));
    }
    // Declared before the scopes that install it. Members are destroyed in reverse order, so the
    // device outlives them even if the teardown has not reset them.
    GfxDeviceNull m_Device;
    ::RenderSettings* m_Settings = nullptr;
    // Optional, so that the teardown can undo the slot and the device scopes in an order of its
    // own choosing.
    std::optional<ScopedManager> m_SettingsSlot;
    std::optional<ScopedGlobal<GfxDevice*>> m_DeviceScope, m_RealDeviceScope;
};

TEST_F(EnvironmentZoneTest, OnlyAnEnabledActiveZoneBecomesCurrentAndTheLightsFollowIt)
{
    qv::Ref<EnvironmentZone> hall = Zone("Hall");
    ASSERT_EQ(EnvironmentZone::get_Current().get(), hall.get()) << "starting activates";
    EXPECT_EQ(Lights(hall), (std::vector<bool>{true, true}));

    // A disabled zone, or one on an inactive object, changes nothing.
    qv::Ref<EnvironmentZone> cellar = Zone("Cellar");
    ASSERT_EQ(EnvironmentZone::get_Current().get(), cellar.get());
    EXPECT_EQ(Lights(hall), (std::vector<bool>{false, false}));
    // Disabling is tested apart from losing the current place: the cellar is still the latest zone
    // activated when its lights go off.
    cellar->set_enabled(false);
    EXPECT_EQ(Lights(cellar), (std::vector<bool>{false, false})) << "a disabled zone switches its lights off";
    // The hall is enabled on an active object, so this call takes effect. The two after it must
    // not: the attic's object is inactive and the cellar's component is disabled.
    hall->Activate();
    qv::Ref<EnvironmentZone> attic = Zone("Attic", false);
    attic->Activate();
    cellar->Activate();
    EXPECT_EQ(EnvironmentZone::get_Current().get(), hall.get());
    EXPECT_EQ(Lights(hall), (std::vector<bool>{true, true}));

    // The current zone again: its lights off and on (one switched off by hand comes back), and its
    // values published anew.
    hall->get_gameObject()->GetComponent<TarvoEngine::Light>()->set_enabled(false);
    // A changed field reaches the shaders at the next activation, which is why the zone is
    // activated again although it is already current.
    hall->intensity = 3.0f;
    hall->Activate();
    EXPECT_EQ(Lights(hall), (std::vector<bool>{true, true}));
    EXPECT_FLOAT_EQ(Published().x, 3.0f);

    // A destroyed current zone is forgotten: the next activation touches nothing of it.
    TarvoEngine::Object::DestroyImmediate(hall->get_gameObject());
    EXPECT_TRUE(EnvironmentZone::get_Current().IsNull());
    // Enabling the component is enough to activate it; neither Start nor Activate is called here.
    cellar->set_enabled(true);
    EXPECT_EQ(EnvironmentZone::get_Current().get(), cellar.get());
}

// In the linear case x is 2 * 1 = 2, y is 2 * 0.5 = 1, z is 2 * 3 * 0.8 = 4.8 and w is 0.8 itself.
// Gamma raises each finished product to kGammaPower. A range flag multiplies its own component by
// 51.514893 in linear, or by 6 after the power in gamma; w has no flag.
TEST_F(EnvironmentZoneTest, TheVectorIsPublishedLinearOrGammaWithTheRangeFactors)
{
    constexpr float g = EnvironmentZone::kGammaPower;
    const struct
    {
        const char* what;
        bool linear, rangeX, rangeY, rangeZ;
        Vector4 expected; // intensity 2, factors x 1, y 0.5, z 3, w 0.8
    } cases[] = {
        {"linear", true, false, false, false, {2.0f, 1.0f, 4.8f, 0.8f}},
        {"linear, every range",
         true,
         true,
         true,
         true,
         {2.0f * 51.514893f, 1.0f * 51.514893f, 4.8f * 51.514893f, 0.8f}},
        {"gamma",
         false,
         false,
         false,
         false,
         {std::pow(2.0f, g), std::pow(1.0f, g), std::pow(4.8f, g), std::pow(0.8f, g)}},
        {"gamma, x and z in range",
         false,
         true,
         false,
         true,
         {6.0f * std::pow(2.0f, g), std::pow(1.0f, g), 6.0f * std::pow(4.8f, g), std::pow(0.8f, g)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qv::Ref<EnvironmentZone> zone = Zone("Zone", false);
        zone->intensity = 2.0f;
        zone->factorX = 1.0f;
        zone->factorY = 0.5f;
        zone->factorZ = 3.0f;
        zone->valueW = 0.8f;
        zone->linearValues = c.linear;
        zone->rangeX = c.rangeX;
        zone->rangeY = c.rangeY;
        zone->rangeZ = c.rangeZ;
        // Begun only now, with every field of the case in place, because activation computes the
        // vector.
        Begin(zone);
        const Vector4f v = Published();
        // The largest value, 4.8 * 51.514893, is about 247.27, where neighbouring floats lie about
        // 0.000015 apart, so the tolerance allows a few rounding steps.
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
        EXPECT_NEAR(v.w, c.expected.w, 1e-4f);
        EXPECT_EQ(zone->get_PublishedVector().x, v.x);
        // Exactly one of the two keywords may be on. Going from the linear cases to the gamma ones
        // also shows that the earlier keyword is switched off.
        EXPECT_EQ(Keyword(Game::Names::kZoneLinearKeyword), c.linear);
        EXPECT_EQ(Keyword(Game::Names::kZoneGammaKeyword), !c.linear);
        TarvoEngine::Object::DestroyImmediate(zone->get_gameObject());
    }
}

TEST_F(EnvironmentZoneTest, MissingCubemapsPublishOneSharedBlackCubemapAndTheRotationFollowsTheZone)
{
    qv::Ref<TarvoEngine::Cubemap> own = TarvoEngine::Cubemap::Create(4, TarvoEngine::TextureFormat::RGBA32, false);
    qv::Ref<EnvironmentZone> first = Zone("First", false);
    // Only the middle map is given, so A and C must fall back while B keeps its own.
    first->cubemapB = own;
    first->get_transform()->set_rotation(TarvoEngine::Quaternion::AngleAxis(90.0f, TarvoEngine::Vector3{0, 1, 0}));
    Begin(first);
    qv::Ref<TarvoEngine::Cubemap> black = EnvironmentZone::GetBlackCubemap();
    ASSERT_TRUE(qv::IsLive(black.get()));
    EXPECT_EQ(Bound(Game::Names::kZoneCubemapA), TextureOf(black));
    EXPECT_EQ(Bound(Game::Names::kZoneCubemapB), TextureOf(own));
    EXPECT_EQ(Bound(Game::Names::kZoneCubemapC), TextureOf(black));
    // The rotation: x turned a quarter about up is -z.
    const TarvoEngine::Matrix4x4 m = first->get_RotationMatrix();
    EXPECT_NEAR(m.MultiplyVector(TarvoEngine::Vector3{1, 0, 0}).z, -1.0f, 1e-5f);

    // The second zone's w is 1 with the fields at their defaults, and 1 raised to any power is
    // still 1, so the check holds in linear and in gamma.
    ASSERT_EQ(Zone("Second")->get_PublishedVector().w, 1.0f);
    EXPECT_EQ(EnvironmentZone::GetBlackCubemap().get(), black.get()) << "made once";
    // The second zone has no map B and must overwrite the first zone's, or its surroundings would
    // keep the old reflection.
    EXPECT_EQ(Bound(Game::Names::kZoneCubemapB), TextureOf(black));
    TarvoEngine::Object::DestroyImmediate(own);
}

// cubemapB stays unset in all four cases, so a single usable map is enough to prevent the warning.
// cubemapC counts as usable only together with useSkybox.
TEST_F(EnvironmentZoneTest, AZoneWithoutAnyCubemapItPublishesWarnsOnceWhenItWakes)
{
    qv::Ref<TarvoEngine::Cubemap> own = TarvoEngine::Cubemap::Create(4, TarvoEngine::TextureFormat::RGBA32, false);
    const struct
    {
        const char* what;
        bool a, c, useSkybox;
        size_t warnings;
    } cases[] = {
        {"none", false, false, true, 1},
        {"only the sky's, with the skybox", false, true, true, 0},
        {"only the sky's, without the skybox", false, true, false, 1},
        {"only the first", true, false, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qv::Ref<EnvironmentZone> zone = Zone("Bare", false);
        zone->cubemapA = c.a ? own : nullptr;
        zone->cubemapC = c.c ? own : nullptr;
        zone->useSkybox = c.useSkybox;
        // Collected afresh for each case, and from before the zone wakes, so the warning raised in
        // Begin is counted.
        FailedAsserts asserts;
        Begin(zone);
        // A second activation must not add a warning; the count checked below covers both.
        zone->Activate();
        // An ASSERT, because the message is read by index afterwards.
        ASSERT_EQ(asserts.size(), c.warnings);
        if (c.warnings > 0)
        {
            EXPECT_NE(asserts[0].find("Bare"), std::string::npos) << asserts[0];
        }
        EXPECT_EQ(EnvironmentZone::get_Current().get(), zone.get()) << "it still lights with black";
        TarvoEngine::Object::DestroyImmediate(zone->get_gameObject());
    }
    TarvoEngine::Object::DestroyImmediate(own);
}

TEST_F(EnvironmentZoneTest, TheSkyboxIsTheZonesOrRemovedOnlyWhenItCarriesTheZoneMaterialsName)
{
    // Without this shader the zone cannot make its skybox material, as the last test shows.
    AddShader(Game::Names::kZoneSkyboxShader);
    qv::Ref<EnvironmentZone> sky = Zone("Sky");
    qv::Ref<TarvoEngine::Material> zoneSky = TarvoEngine::RenderSettings::get_skybox();
    ASSERT_TRUE(qv::IsLive(zoneSky.get()));
    EXPECT_EQ(zoneSky->get_name()->ToUtf8(), Game::Names::kZoneSkyboxMaterial);
    EXPECT_EQ(sky->GetSkyboxMaterial().get(), zoneSky.get()) << "made once";

    // It uses the same shader as the zone's material and differs in name, so the name is what
    // decides whether a skybox is removed.
    qv::Ref<TarvoEngine::Material> other = MakeMaterial("Painted Sky", Game::Names::kZoneSkyboxShader);
    for (bool zones : {true, false})
    {
        SCOPED_TRACE(zones ? "the zone's skybox" : "another skybox");
        // Set before the plain zone begins, since its activation is what removes or keeps the
        // skybox.
        TarvoEngine::RenderSettings::set_skybox(zones ? zoneSky : other);
        qv::Ref<EnvironmentZone> plain = Zone("Plain", false);
        plain->useSkybox = false;
        Begin(plain);
        EXPECT_EQ(TarvoEngine::RenderSettings::get_skybox().get(), zones ? nullptr : other.get());
    }
}

TEST_F(EnvironmentZoneTest, WithoutTheSkyboxShaderAnErrorIsLoggedAndNoSkyboxSet)
{
    // Counted beforehand, because setting up may already have logged lines of this type; the test
    // asks for growth and not for an exact number.
    const size_t errors = LinesOfType('0');
    qv::Ref<EnvironmentZone> zone = Zone("Zone");
    EXPECT_TRUE(TarvoEngine::RenderSettings::get_skybox().IsNull());
    EXPECT_GT(LinesOfType('0'), errors);
    // The missing shader costs the skybox alone; the zone still becomes current.
    EXPECT_EQ(EnvironmentZone::get_Current().get(), zone.get());
}
} // namespace GameTest::EnvironmentZoneSuite
