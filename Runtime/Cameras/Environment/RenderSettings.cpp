/*
 * Holds a scene's ambient, fog, halo, flare, sky and default reflection settings and publishes the
 * active scene's values to the device's built-in vectors, the global pass context, the light
 * effects and the reflection probe manager. Values come in through ResetDefaults, Transfer or the
 * setters; ApplyRenderSettings then pushes the set out after a load or when the active scene
 * changes, while a setter refreshes only part of it. GetRenderSettingsPtr finds the active object
 * and gives null without one, so its callers test for that. The class start-up hook creates the
 * managers that the uploads use, and the clean-up hook destroys them. The ambient colours go to
 * the device separately, when a caller runs SetupAmbientShaderParams.
 */
#include "Runtime/Cameras/Environment/RenderSettings.h"

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Cameras/Lights/ForwardLights.h"
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbeProxyVolumes.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/SphericalHarmonicsTransfer.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
// Alpha is passed through unchanged, since it is not a colour channel; only r, g and b follow the
// gamma curve.
ColorRGBAf GammaColorToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(ShaderGammaToLinear(c.r), ShaderGammaToLinear(c.g), ShaderGammaToLinear(c.b), c.a);
}

// r, g, b to linear only in linear colour space.
ColorRGBAf ToActiveSpace(const ColorRGBAf& c)
{
    // Colour space 1 is linear and 0 is gamma; UpdateIndirectSpecularColor tests the same value
    // from the gamma side.
    return GetActiveColorSpace() == 1 ? GammaColorToLinear(c) : c;
}

// Indices of the built-in shader vectors and fog keywords, looked up by name once so that uploads
// need no string search. A vector slot left at -1 is skipped by WriteSettingsVector.
struct SettingsSlots
{
    int fogStart = -1, fogEnd = -1, fogDensity = -1, fogParams = -1, fogColor = -1, lightmodelAmbient = -1,
        ambientSky = -1, ambientEquator = -1, ambientGround = -1, indirectSpec = -1, shadowColor = -1;
    // Ordered as the fog modes 1 to 3, because ComputeFogValues indexes it with the mode minus
    // one: linear, exponential, exponential squared.
    int fogKeywords[3] = {-1, -1, -1};
    SettingsSlots()
    {
        IsVectorParamName("tarvo_FogStart", &fogStart);
        IsVectorParamName("tarvo_FogEnd", &fogEnd);
        IsVectorParamName("tarvo_FogDensity", &fogDensity);
        IsVectorParamName("tarvo_FogParams", &fogParams);
        IsVectorParamName("tarvo_FogColor", &fogColor);
        IsVectorParamName("glstate_lightmodel_ambient", &lightmodelAmbient);
        IsVectorParamName("tarvo_AmbientSky", &ambientSky);
        IsVectorParamName("tarvo_AmbientEquator", &ambientEquator);
        IsVectorParamName("tarvo_AmbientGround", &ambientGround);
        IsVectorParamName("tarvo_IndirectSpecColor", &indirectSpec);
        IsVectorParamName("tarvo_ShadowColor", &shadowColor);
        fogKeywords[0] = ShaderKeywordRegistry::GetIndex("FOG_LINEAR");
        fogKeywords[1] = ShaderKeywordRegistry::GetIndex("FOG_EXP");
        fogKeywords[2] = ShaderKeywordRegistry::GetIndex("FOG_EXP2");
    }
};

const SettingsSlots& RenderSettingsSlots()
{
    // A function-local static, so the names are resolved on the first call and not during static
    // initialisation, when the keyword registry might not be constructed yet.
    static const SettingsSlots slots;
    return slots;
}

void WriteSettingsVector(GfxDevice& device, int slot, float x, float y, float z, float w)
{
    // Drops the write for an unresolved name (-1) or an index past the array; without the test the
    // pointer below would lie outside the device's vectors.
    if (slot < 0 || slot >= kBuiltinVectorParamCount)
        return;
    float* out = device.GetBuiltinParamValues().vectors[slot];
    out[0] = x, out[1] = y, out[2] = z, out[3] = w;
}

// Writes the colour as it is. Callers convert with ToActiveSpace first, unless the value is
// already in the active space.
void WriteSettingsColor(GfxDevice& device, int slot, const ColorRGBAf& c)
{
    WriteSettingsVector(device, slot, c.r, c.g, c.b, c.a);
}

// Only once the built-in resources are set up: before that (tools, tests, a player without them) no
// look-up can succeed and each scene would report the same missing cookie.
Texture2D* LoadSoftCookie()
{
    return AreBuiltinResourcesInitialized() ? GetBuiltinResourceManager().GetResource<Texture2D>("Soft.psd") : nullptr;
}

void ApplyActiveRenderSettings()
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->ApplyRenderSettings();
}

// The two scene arguments are ignored: the settings are looked up through the manager table, which
// is taken to hold the active scene's object by the time the callback runs.
void RenderSettingsActiveSceneChanged(int, int)
{
    ApplyActiveRenderSettings();
}

// What the lights read of the active scene's settings: its spot cookie and its halo and flare values.
int32_t ActiveSpotCookieID()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const Texture2D* cookie = settings != nullptr ? settings->GetSpotCookie() : nullptr;
    return cookie != nullptr ? cookie->GetInstanceID() : 0;
}

// Turns a getter of RenderSettings into a plain function without arguments, which is what the
// lights' table of function pointers takes. The value is read at each call, so a changed setting
// or another active scene needs no new registration; without settings the result is 0.
template <float (RenderSettings::*Value)() const> float ActiveSetting()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? (settings->*Value)() : 0.0f;
}

// Needs static storage: its address is handed to the lights at start-up, and the clean-up compares
// that address to see whether the registration is still this one.
constexpr LightHaloFlareSettings kHaloFlareSettings = {&ActiveSetting<&RenderSettings::GetHaloStrength>,
                                                       &ActiveSetting<&RenderSettings::GetFlareStrength>,
                                                       &ActiveSetting<&RenderSettings::GetFlareFadeSpeed>};

void InitializeRenderSettingsClass()
{
    // Older field names are mapped before any data is read. The first rename leads to
    // m_AmbientLight, which is not a current field but the name that the version 1 step of
    // Transfer reads.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    // The light list is the lights' own (it exists as long as the light class); no texture manager
    // exists in this engine beyond the texture classes'.
    CreateReflectionProbeManager();
    CreateProxyVolumeManager();
    SetSpotCookieSource(&ActiveSpotCookieID);
    SetLightHaloFlareSettings(&kHaloFlareSettings);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Guards against a second registration, which would apply all settings twice for each scene
    // change.
    if (!callbacks.activeSceneChanged.IsRegistered(&RenderSettingsActiveSceneChanged))
        callbacks.activeSceneChanged.Register(&RenderSettingsActiveSceneChanged);
}

void InitializeRenderSettingsGraphics()
{
    CreateBuiltinTextures();
}

void CleanupRenderSettingsClass()
{
    // The callback goes first, so that no scene change can apply settings while the managers below
    // are being destroyed.
    GetGlobalCallbacks().activeSceneChanged.Unregister(&RenderSettingsActiveSceneChanged);
    // Cleared only while it is still this file's function; a source that someone else has set
    // since then stays in place. The halo and flare table is treated the same way.
    if (GetSpotCookieSource() == &ActiveSpotCookieID)
        SetSpotCookieSource(nullptr);
    if (GetLightHaloFlareSettings() == &kHaloFlareSettings)
        SetLightHaloFlareSettings(nullptr);
    // The managers go in the reverse order of their creation.
    DestroyProxyVolumeManager();
    DestroyReflectionProbeManager();
    ReleaseSkyboxGeometry();
}
} // namespace

RenderSettings::RenderSettings(MemLabel label) : LevelGameManager(label)
{
    // ResetDefaults does not touch the two probes, so they get their zero state here.
    m_AmbientProbe.Clear();
    m_FinalAmbientProbe.Clear();
}

// Writes the fields only and publishes nothing; ApplyRenderSettings has to follow for the values
// to take effect. The sky material, the sun, the ambient probe and the generated reflection keep
// their values.
void RenderSettings::ResetDefaults()
{
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_HaloTexture = PPtr<Texture2D>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = PPtr<Cubemap>();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    // May come out null when the built-in resources are not set up yet; ApplyRenderSettings tries
    // again for that reason.
    m_SpotCookie = PPtr<Texture2D>(LoadSoftCookie());
}

// Gives the nearest power of two within 16 to 2048, with ties going up. For 90 the loop stops at p
// = 128 with half = 64; the distances are 26 and 38, so the result is 64. For 96 both distances
// are 32 and the result is 128. A power of two is returned unchanged.
int32_t RoundReflectionResolution(int32_t value)
{
    if (value <= 16)
        return 16;
    // Also bounds the loop below: p never has to pass 2048, so the shift cannot overflow.
    if (value >= 2048)
        return 2048;
    int32_t p = 1;
    while (p < value)
        p <<= 1;
    const int32_t half = p / 2;
    return value - half < p - value ? half : p;
}

void RenderSettings::CheckConsistency()
{
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = RoundReflectionResolution(m_DefaultReflectionResolution);
    // Only a reversed range is repaired, for example start 50 and end 20 becomes end 50.01. Equal
    // values pass unchanged, and ComputeFogValues handles them without dividing.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::OnAfterLoad(uint32_t mode)
{
    LevelGameManager::OnAfterLoad(mode);
    // The uploads go to global state, so only the active settings may write it; another scene's
    // object would otherwise replace the visible fog and ambient light on loading. Its values are
    // applied later, by the scene change callback, if its scene becomes active.
    if (mode == 0 && GetRenderSettingsPtr() == this)
        ApplyRenderSettings();
}

template <typename TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    // The level-manager base stores nothing.
    transfer.SetVersion(kVersion);
    // A pass that only remaps object references needs no plain values and no upgrades. A new PPtr
    // field must be added both here and in the full list below, or its reference is not remapped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
        transfer.Transfer(m_HaloTexture, "m_HaloTexture");
        transfer.Transfer(m_SpotCookie, "m_SpotCookie");
        transfer.Transfer(m_CustomReflection, "m_CustomReflection");
        transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
        transfer.Transfer(m_Sun, "m_Sun");
        return;
    }
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    // Upgrades for older data, run in ascending order because they build on each other: version 1
    // data goes through every step. The intensity conversion of version 5 must precede the
    // multiplication of version 6, which uses its result.
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Version 1 has a single ambient colour. It is copied to all three and the mode is set
            // to flat.
            transfer.Transfer(m_AmbientSkyColor, "m_AmbientLight");
            m_AmbientEquatorColor = m_AmbientGroundColor = m_AmbientSkyColor;
            m_AmbientMode = kAmbientFlat;
        }
        // Flat mode takes its colour from the sky field (see UpdateFinalAmbientProbe), while data
        // up to version 4 has it in the equator field. After the version 1 step both are equal and
        // this changes nothing.
        if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // UpdateFinalAmbientProbe passes the intensity through ShaderGammaToLinear, so the
            // inverse is stored to keep the old brightness in linear space: 0.5 becomes about
            // 0.735 and is turned back into about 0.5 there.
            if (m_AmbientMode != kAmbientTrilight && GetActiveColorSpace() == 1)
                m_AmbientIntensity = ShaderLinearToGamma(m_AmbientIntensity);
            m_ReflectionIntensity = ShaderLinearToGamma(m_ReflectionIntensity);
        }
        if (transfer.IsVersionSmallerOrEqual(6))
        {
            // The gradient path of UpdateFinalAmbientProbe does not read the intensity, so it is
            // folded into the colours: sky red 0.2 with intensity 2 becomes 0.4. The intensity
            // itself is kept, since the sky mode still scales the probe with it.
            for (ColorRGBAf* c : {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor})
                *c = ColorRGBAf(c->r * m_AmbientIntensity, c->g * m_AmbientIntensity, c->b * m_AmbientIntensity,
                                c->a * m_AmbientIntensity);
        }
        if (transfer.IsVersionSmallerOrEqual(7))
            transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
    }
}

// Transfer is a template with its body in this file, so other files can only link to
// instantiations made here.
TARVO_IMPLEMENT_TRANSFERS(RenderSettings)

// ---- Setters ----

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(int32_t mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFog();
}

// Stored as given; the range 0 to 1 is enforced by CheckConsistency, not by the setter.
void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFog();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFog();
}

// Refreshes the probe only. The tarvo_AmbientSky vector follows at the next
// SetupAmbientShaderParams.
void RenderSettings::SetAmbientSkyColor(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    RefreshLightEffects(1);
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshLightEffects(2);
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    m_SkyboxMaterial = PPtr<Material>(material);
    // Tests the resolved material, so a reference that no longer resolves counts as no sky. The
    // reflection generated from the sky is then dropped and the manager told, except in mode 1,
    // where the custom cubemap is in use and does not depend on the sky.
    if (GetSkyboxMaterial() == nullptr && m_DefaultReflectionMode != 1)
    {
        if (m_GeneratedSkyboxReflection.Dereference() != nullptr)
            m_GeneratedSkyboxReflection = PPtr<Cubemap>();
        ApplyDefaultReflection();
    }
    UpdateIndirectSpecularColor();
}

// ---- Getters ----

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Dereference();
}

Light* RenderSettings::GetSun() const
{
    // The fallback light is found anew at each call and not stored in m_Sun, so it is never
    // serialised as if the user had chosen it.
    if (Light* sun = m_Sun.Dereference())
        return sun;
    return FindMainDirectionalLight(false);
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    return m_SpotCookie.Dereference();
}

// ---- Uploads ----

void RenderSettings::ApplyRenderSettings()
{
    PassContext* context = GetGlobalPassContextPtr();
    // Only the shader globals need both the context and the device. The steps after this block run
    // regardless and test for what they need themselves.
    if (context != nullptr && IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        // Neutral starting values for the per-light globals: until a light writes its own, shaders
        // read white textures and a black light colour.
        SetGlobalTexture(*context, PropertyIDFromName("_LightTextureB0"), GetAttenuationTexture());
        SetGlobalTexture(*context, PropertyIDFromName("_LightTexture0"), GetWhiteTexture());
        SetGlobalTexture(*context, PropertyIDFromName("_ShadowMapTexture"), GetWhiteTexture());
        SetGlobalFloat(*context, PropertyIDFromName("_LightAsQuad"), 0.0f);
        SetGlobalVector(*context, device, PropertyIDFromName("_LightPos"), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        SetGlobalVector(*context, device, PropertyIDFromName("_LightDir"), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        SetGlobalVector(*context, device, PropertyIDFromName("_LightColor"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetGlobalVector(*context, device, PropertyIDFromName("tarvo_Lightmap_HDR"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetGlobalVector(*context, device, PropertyIDFromName("tarvo_DynamicLightmap_HDR"),
                        Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // Covers settings reset or loaded before the built-in resources existed, as well as a cookie
    // that no longer resolves.
    if (m_SpotCookie.Dereference() == nullptr)
        m_SpotCookie = PPtr<Texture2D>(LoadSoftCookie());
    UpdateFinalAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    RefreshLightEffects(0);
    ApplyDefaultReflection();
    UpdateIndirectSpecularColor();
}

void RenderSettings::ApplyDefaultReflection()
{
    ReflectionProbeManager* probes = GetReflectionProbeManagerPtr();
    if (probes == nullptr)
        return;
    // Mode 0 takes the cubemap generated from the sky; every other stored value takes the custom
    // one.
    const PPtr<Cubemap>& cubemap = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection : m_CustomReflection;
    probes->SetDefaultReflection(cubemap.GetInstanceID(), m_ReflectionIntensity);
    // Must follow SetDefaultReflection, because the rebuild derives the default record, used by
    // objects without a probe, from the value just set.
    probes->Rebuild();
}

void RenderSettings::UpdateFinalAmbientProbe()
{
    const bool hasSky = GetSkyboxMaterial() != nullptr;
    if (m_AmbientMode == kAmbientSkybox && hasSky)
    {
        // AddScaled accumulates, so the previous result has to be cleared first or the ambient
        // light would grow with each call.
        m_FinalAmbientProbe.Clear();
        m_FinalAmbientProbe.AddScaled(m_AmbientProbe, ShaderGammaToLinear(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        // A custom probe is used as it stands, without the intensity.
        m_FinalAmbientProbe = m_AmbientProbe;
        return;
    }
    // The gradient: every other mode (2 and stored values outside the table among them); flat
    // colour, and the sky mode without a sky, use the sky colour for all three. The lit shaders add
    // the probe to light colours of the active space as they are, so the colours go to linear only
    // in linear colour space (in gamma space 0.3 would reach them as 0.07).
    const ColorRGBAf sky = ToActiveSpace(m_AmbientSkyColor);
    ColorRGBAf equator = ToActiveSpace(m_AmbientEquatorColor);
    ColorRGBAf ground = ToActiveSpace(m_AmbientGroundColor);
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
        equator = ground = sky;
    // The equator is the constant base, and the poles add only their difference to it, which may
    // be negative. In gamma space the default red values give a base of 0.114, +0.098 from above
    // (0.212 - 0.114) and -0.067 from below (0.047 - 0.114). With a flat colour both differences
    // are 0 and only the base remains.
    m_FinalAmbientProbe.Clear();
    m_FinalAmbientProbe.AddAmbientColor(equator);
    m_FinalAmbientProbe.AddDirectional(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(sky.r - equator.r, sky.g - equator.g,
                                                                              sky.b - equator.b, sky.a - equator.a));
    m_FinalAmbientProbe.AddDirectional(
        Vector3f(0.0f, -1.0f, 0.0f),
        ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, ground.a - equator.a));
}

FogValues RenderSettings::ComputeFogValues() const
{
    FogValues v = {};
    const bool active = m_Fog && m_FogMode != kFogNone;
    if (!active)
    {
        // Without fog the range is placed far away, density and parameters stay 0 from the
        // initialiser, and keyword -1 makes ApplyFog leave all three variants off.
        v.start = 10000.0f;
        v.end = 20000.0f;
        v.keyword = -1;
        return v;
    }
    v.start = m_LinearFogStart;
    v.end = m_LinearFogEnd;
    v.density = m_FogDensity;
    const float d = m_FogDensity;
    v.params[0] = d * 1.2011224f;
    v.params[1] = d * 1.442695f;
    if (m_FogMode == kFogLinear)
    {
        // Start and end (nearly) equal: no division, the linear terms stay 0.
        const float range = m_LinearFogEnd - m_LinearFogStart;
        const float inverse = std::fabs(range) <= 0.0001f ? 0.0f : 1.0f / range;
        // Chosen so that z * params[2] + params[3] equals (end - z) / (end - start): 1 at the
        // start and 0 at the end. With start 0 and end 300 they are about -0.00333 and 1, which
        // gives 0.5 at z = 150.
        v.params[2] = -inverse;
        v.params[3] = m_LinearFogEnd * inverse;
    }
    // Only modes 1..3 name a keyword; any other stored value sets none.
    v.keyword =
        m_FogMode >= kFogLinear && m_FogMode <= kFogExp2 ? RenderSettingsSlots().fogKeywords[m_FogMode - 1] : -1;
    return v;
}

void RenderSettings::ApplyFog()
{
    const FogValues v = ComputeFogValues();
    const SettingsSlots& slots = RenderSettingsSlots();
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        WriteSettingsVector(device, slots.fogStart, v.start, v.start, v.start, v.start);
        WriteSettingsVector(device, slots.fogEnd, v.end, v.end, v.end, v.end);
        WriteSettingsVector(device, slots.fogDensity, v.density, v.density, v.density, v.density);
        WriteSettingsVector(device, slots.fogParams, v.params[0], v.params[1], v.params[2], v.params[3]);
        WriteSettingsColor(device, slots.fogColor, ToActiveSpace(m_FogColor));
    }
    if (PassContext* context = GetGlobalPassContextPtr())
    {
        // The fog keywords exclude each other, so all are disabled before one is enabled;
        // otherwise a change from exponential to linear would leave both set. This needs only the
        // context and also happens without a device.
        for (int keyword : slots.fogKeywords)
            context->keywords.Disable(keyword);
        if (v.keyword >= 0)
            context->keywords.Enable(v.keyword);
    }
}

void RenderSettings::ApplyHaloTexture()
{
    PassContext* context = GetGlobalPassContextPtr();
    if (context == nullptr)
        return;
    const Texture2D* halo = m_HaloTexture.Dereference();
    SetGlobalTexture(*context, PropertyIDFromName("_HaloFalloff"), halo != nullptr ? halo : GetHaloTexture());
}

// Kind 1: halo values changed, 2: flare values, 0: both.
void RenderSettings::RefreshLightEffects(int kind)
{
    // Kind 1 yields (true, false), kind 2 (false, true) and kind 0 (true, true).
    RefreshLightHalosAndFlares(kind != 2, kind != 1);
}

// Overwrites a serialised field, so a loaded value lasts only until the settings are applied. The
// result reaches the device through SetupAmbientShaderParams.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (GetSkyboxMaterial() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const bool gamma = GetActiveColorSpace() == 0;
    float rgb[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        // Coefficient 0 is the constant term, the average over all directions. A coefficient of
        // 0.5 with reflection intensity 0.5 gives 0.25, kept in linear space and converted for
        // gamma space. The alpha below carries the intensity itself, without conversion.
        const float value = m_AmbientProbe.GetCoefficient(channel, 0) * m_ReflectionIntensity;
        rgb[channel] = gamma ? ShaderLinearToGamma(value) : value;
    }
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
}

void RenderSettings::SetupAmbientShaderParams(GfxDevice& device) const
{
    const SettingsSlots& slots = RenderSettingsSlots();
    const ColorRGBAf sky = ToActiveSpace(m_AmbientSkyColor);
    // Half of the value written to tarvo_AmbientSky, alpha included: 0.212 in gamma space gives
    // 0.106.
    WriteSettingsVector(device, slots.lightmodelAmbient, sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f);
    WriteSettingsColor(device, slots.ambientSky, sky);
    WriteSettingsColor(device, slots.ambientEquator, ToActiveSpace(m_AmbientEquatorColor));
    WriteSettingsColor(device, slots.ambientGround, ToActiveSpace(m_AmbientGroundColor));
    // Not converted here, because UpdateIndirectSpecularColor has already put it into the active
    // space.
    WriteSettingsColor(device, slots.indirectSpec, m_IndirectSpecularColor);
    WriteSettingsColor(device, slots.shadowColor, ToActiveSpace(m_SubtractiveShadowColor));
}

// The share of fog for a density and a distance, in either order: 0 when the product is 0, about
// 0.632 when it is 1, approaching 1 beyond that. Squaring makes the sign irrelevant.
float RenderSettings::ExpSquaredFogFactor(float a, float b)
{
    const float x = a * b;
    return 1.0f - std::exp(-(x * x));
}

RenderSettings* GetRenderSettingsPtr()
{
    // The table look-up yields a plain Object, so the type is verified before the cast; an empty
    // slot or an object of another class gives null.
    Object* manager = GetManagerByIndexUnchecked(kRenderSettings);
    return manager != nullptr && manager->IsDerivedFrom(TypeOf<RenderSettings>())
               ? static_cast<RenderSettings*>(manager)
               : nullptr;
}

void RegisterRenderSettingsClass()
{
    // The last three arguments are the hooks for class start-up, graphics start-up and clean-up;
    // nothing else in this file calls them.
    CompleteNativeClass({&TypeContainer<RenderSettings>::rtti, TypeOf<LevelGameManager>(), "RenderSettings", "", 104,
                         sizeof(RenderSettings), &ProduceObjectOfClass<RenderSettings>, false, false,
                         &InitializeRenderSettingsClass, &InitializeRenderSettingsGraphics,
                         &CleanupRenderSettingsClass});
}
