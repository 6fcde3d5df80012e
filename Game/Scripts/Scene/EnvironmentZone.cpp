/*
 * Publishes a zone's cubemaps, intensities, rotation and keywords as global shader state, so one
 * zone's values are in force at a time. Start and later enables lead through ActivateAndRefresh to
 * Activate, which does the hand-over from the previous zone; Update afterwards only follows
 * rotation. The zones share three statics: the current zone, the black cubemap and a count of
 * awake zones that decides when that cubemap is destroyed.
 */
#include "Game/Scripts/Scene/EnvironmentZone.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::EnvironmentZone, "", Game::Names::kEnvironmentZoneClass)
{
    t.Method<&EnvironmentZone::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&EnvironmentZone::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&EnvironmentZone::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&EnvironmentZone::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&EnvironmentZone::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&EnvironmentZone::Reset>("Reset", qv::kMethodAttrPrivate);
    t.Method<&EnvironmentZone::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&EnvironmentZone::Activate>("Activate");
    t.Method<&EnvironmentZone::ActivateAndRefresh>("ActivateAndRefresh");
}

namespace Game
{
namespace
{
using TarvoEngine::Shader;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

qv::Ref<System::String> Text(const char* s)
{
    return System::String::FromUtf8(s);
}
} // namespace

qv::Ref<EnvironmentZone> EnvironmentZone::get_Current()
{
    // A destroyed object can still be referenced, so the static is cleared here before anyone
    // receives it.
    if (!qv::IsLive(S().s_Current.get()))
        S().s_Current = nullptr;
    return S().s_Current;
}

qv::Ref<TarvoEngine::Cubemap> EnvironmentZone::GetBlackCubemap()
{
    // The static is not cleared when the cubemap is destroyed, so this test for life is what makes
    // a later zone build a new one.
    if (qv::IsLive(S().s_BlackCubemap.get()))
        return S().s_BlackCubemap;
    qv::Ref<TarvoEngine::Cubemap> black =
        TarvoEngine::Cubemap::Create(kBlackCubemapSize, TarvoEngine::TextureFormat::RGBA32, true);
    // Run-time only: never saved, kept when unused assets are unloaded between scenes.
    black->set_hideFlags(TarvoEngine::HideFlags::DontSave);
    const TarvoEngine::Color opaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t y = 0; y < kBlackCubemapSize; ++y)
            for (int32_t x = 0; x < kBlackCubemapSize; ++x)
                black->SetPixel(static_cast<TarvoEngine::CubemapFace>(face), x, y, opaqueBlack);
    // Applied once after all 6 * 16 * 16 = 1536 pixels are set, not per pixel.
    black->Apply(true);
    S().s_BlackCubemap = black;
    return black;
}

void EnvironmentZone::Awake()
{
    // The flag makes a zone count once, and OnDestroy subtracts only zones that were counted, so
    // the total cannot drift.
    if (!m_Counted)
        ++S().s_LiveZones;
    m_Counted = true;
    // Bad scene data: the zone would light with black alone.
    if (!qv::IsLive(cubemapA.get()) && !qv::IsLive(cubemapB.get()) && (!useSkybox || !qv::IsLive(cubemapC.get())))
        GameDebug::AssertAndWarnNaming(this, Names::kZoneNoCubemaps);
}

void EnvironmentZone::Start()
{
    // From here on OnEnable activates the zone itself; the first activation is made by this
    // method.
    m_Started = true;
    ActivateAndRefresh();
}

// Before Start the scene is still being put together (no device may exist yet).
void EnvironmentZone::OnEnable()
{
    if (m_Started)
        ActivateAndRefresh();
}

void EnvironmentZone::Activate()
{
    if (!qv::IsLive(this) || !get_enabled() || !get_gameObject()->get_activeInHierarchy())
        return;
    // Must come before s_Current is replaced, or the previous zone could no longer be found. If
    // this zone is already current, its own lights go off here and on again below.
    if (qv::Ref<EnvironmentZone> previous = get_Current(); !previous.IsNull())
        previous->DisableLights();
    S().s_Current = this;

    qv::Ref<TarvoEngine::Texture> black = GetBlackCubemap();
    auto orBlack = [&](const qv::Ref<TarvoEngine::Cubemap>& map)
    { return qv::IsLive(map.get()) ? qv::Ref<TarvoEngine::Texture>(map) : black; };
    Shader::SetGlobalTexture(Text(Names::kZoneCubemapA), orBlack(cubemapA));
    Shader::SetGlobalTexture(Text(Names::kZoneCubemapB), orBlack(cubemapB));
    // Without the skybox the third global texture is left as it was.
    if (useSkybox)
        Shader::SetGlobalTexture(Text(Names::kZoneCubemapC), orBlack(cubemapC));

    // Only z is also scaled by valueW, and w is not scaled by intensity. Intensity 2, factors 1,
    // 0.5, 1 and valueW 0.5 give (2, 1, 1, 0.5).
    Vector4 v{intensity * factorX, intensity * factorY, intensity * factorZ * valueW, valueW};
    float range = kLinearRange;
    if (!linearValues)
    {
        // The power comes before the range factor, as kGammaRange is already a gamma value. An x
        // of 2 becomes about 1.37 and, with rangeX, about 8.22; the linear path gives 2 * 51.51 =
        // 103.03, which is the same brightness before the power.
        v = Vector4{std::pow(v.x, kGammaPower), std::pow(v.y, kGammaPower), std::pow(v.z, kGammaPower),
                    std::pow(v.w, kGammaPower)};
        range = kGammaRange;
    }
    if (rangeX)
        v.x *= range;
    if (rangeY)
        v.y *= range;
    if (rangeZ)
        v.z *= range;
    publishedVector = v;
    Shader::SetGlobalVector(Text(Names::kZoneIntensity), v);

    UpdateRotation();
    // After the previous zone's lights went off, so a light below both zones ends up on.
    SetLightsEnabled(true);

    // With the skybox off, only a skybox carrying the zone material's name is removed, whichever
    // zone made it; a skybox from elsewhere stays.
    if (useSkybox)
        TarvoEngine::RenderSettings::set_skybox(GetSkyboxMaterial());
    else if (qv::Ref<TarvoEngine::Material> sky = TarvoEngine::RenderSettings::get_skybox();
             qv::IsLive(sky.get()) && sky->get_name()->ToUtf8() == Names::kZoneSkyboxMaterial)
        TarvoEngine::RenderSettings::set_skybox(nullptr);

    // Keywords are global and the previous zone may have left the other one on. Clearing both
    // first leaves exactly one of the pair enabled.
    Shader::DisableKeyword(Text(Names::kZoneGammaKeyword));
    Shader::DisableKeyword(Text(Names::kZoneLinearKeyword));
    Shader::EnableKeyword(Text(linearValues ? Names::kZoneLinearKeyword : Names::kZoneGammaKeyword));
    Shader::SetGlobalFloat(Text(Names::kZonePublished), 1.0f);
}

void EnvironmentZone::ActivateAndRefresh()
{
    Activate();
    // Runs even when Activate returned early, so a disabled zone still refreshes its cubemap.
    if (qv::IsLive(cubemapB.get()))
        cubemapB->Apply(true);
}

void EnvironmentZone::SetLightsEnabled(bool enabled)
{
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Light>>> lights =
        get_gameObject()->GetComponentsInChildren<TarvoEngine::Light>(false);
    for (int32_t i = 0; !lights.IsNull() && i < lights->Length(); ++i)
        if (qv::IsLive(lights->Data()[i].get()))
            lights->Data()[i]->set_enabled(enabled);
}

void EnvironmentZone::UpdateRotation()
{
    if (!get_enabled() || !get_gameObject()->get_activeInHierarchy())
        return;
    // Zero translation and unit scale make this a pure rotation: where the zone stands and how
    // large it is do not matter.
    rotationMatrix = TarvoEngine::Matrix4x4::TRS(Vector3{0.0f, 0.0f, 0.0f}, get_transform()->get_rotation(),
                                                 Vector3{1.0f, 1.0f, 1.0f});
    Shader::SetGlobalMatrix(Text(Names::kZoneRotation), rotationMatrix);
}

qv::Ref<TarvoEngine::Material> EnvironmentZone::GetSkyboxMaterial()
{
    // Cached per zone, so repeated activations reuse one material.
    if (qv::IsLive(skyboxMaterial.get()))
        return skyboxMaterial;
    qv::Ref<Shader> shader = Shader::Find(Text(Names::kZoneSkyboxShader));
    if (!qv::IsLive(shader.get()))
    {
        TarvoEngine::Debug::LogError(Text(Names::kZoneNoSkyboxShader));
        return nullptr;
    }
    skyboxMaterial = TarvoEngine::Material::Create(shader);
    skyboxMaterial->set_name(Text(Names::kZoneSkyboxMaterial));
    skyboxMaterial->set_hideFlags(TarvoEngine::HideFlags::DontSave);
    return skyboxMaterial;
}

// Only the current zone publishes, so a zone turned while another is current must wait for its
// next Activate to show its rotation.
void EnvironmentZone::Update()
{
    // The change flag is the engine's: other readers may clear it, so it is left as it is.
    if (get_Current().get() == this && get_transform()->get_hasChanged())
        UpdateRotation();
}

void EnvironmentZone::Reset()
{
    // Changes the fields alone; the shaders keep the old values until the zone is activated again.
    cubemapA = cubemapB = cubemapC = nullptr;
    intensity = factorZ = factorY = factorX = 1.0f;
    rangeZ = rangeY = rangeX = false;
}

void EnvironmentZone::OnDestroy()
{
    // The material is marked DontSave and belongs to this zone alone, so it is destroyed here by
    // hand.
    if (qv::IsLive(skyboxMaterial.get()))
        TarvoEngine::Object::DestroyImmediate(skyboxMaterial);
    skyboxMaterial = nullptr;
    cubemapA = cubemapB = cubemapC = nullptr;
    // No stale zone: the next activation finds no previous one to touch.
    if (S().s_Current.get() == this)
        S().s_Current = nullptr;
    // The count drops only for a counted zone, as the test stops before the decrement otherwise.
    // With two zones, the first destroyed takes it from 2 to 1 and the cubemap stays; the second
    // takes it to 0 and the cubemap goes.
    if (m_Counted && --S().s_LiveZones == 0 && qv::IsLive(S().s_BlackCubemap.get()))
        TarvoEngine::Object::DestroyImmediate(S().s_BlackCubemap);
    m_Counted = false;
}
} // namespace Game
