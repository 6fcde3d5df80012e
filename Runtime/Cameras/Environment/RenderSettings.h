#pragma once
// A scene's fog, ambient light, sky, halo and flare strengths, default spot cookie and default
// reflection (class 104, a level manager in slot 26). The active scene's one is what rendering
// reads: it uploads itself into the device's built-in values, the global shader state and the
// reflection-probe manager when it loads as the slot's manager and whenever the active scene
// changes. Stored values outside their tables never index one (fog mode outside 1..3: no keyword;
// ambient mode outside 0, 1, 3, 4: the gradient; reflection mode other than 0: the custom
// cubemap). Main thread only.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Cubemap;
class GfxDevice;
class Light;
class Material;
class Texture2D;

enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

enum FogMode : int32_t
{
    kFogNone = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

// The fog values the device receives (x, y, z, w of tarvo_FogParams in `params`).
struct FogValues
{
    float start, end, density;
    float params[4];
    int keyword; // -1 none, else the FOG_LINEAR, FOG_EXP or FOG_EXP2 keyword index
};

class RenderSettings : public LevelGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kVersion = 8;

    explicit RenderSettings(MemLabel label);

    void ResetDefaults() override;
    // Clamps density and halo strength to [0, 1], rounds the reflection resolution to the nearest
    // power of two in [16, 2048], raises the fog end above the start, clamps bounces to [1, 5].
    void CheckConsistency() override;
    // Mode 0 while this is the slot's manager: everything is uploaded.
    void OnAfterLoad(uint32_t mode) override;
    static const char* GetTypeString() { return "RenderSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Setters act at once ----
    void SetUseFog(bool fog);
    void SetFogMode(int32_t mode);
    void SetFogColor(const ColorRGBAf& color);
    void SetFogDensity(float density);
    void SetLinearFogStart(float start);
    void SetLinearFogEnd(float end);
    void SetAmbientSkyColor(const ColorRGBAf& color);
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    // Null clears; an absent material with reflection mode other than 1 also drops the generated
    // reflection and rewrites the default reflection.
    void SetSkyboxMaterial(Material* material);

    bool GetUseFog() const { return m_Fog; }
    int32_t GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    Material* GetSkyboxMaterial() const;
    // The stored sun, else the main directional light of all lights (null without one).
    Light* GetSun() const;
    Texture2D* GetSpotCookie() const;
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }

    // ---- Uploads ----
    void ApplyRenderSettings();
    void UpdateFinalAmbientProbe();
    void ApplyFog();
    void ApplyHaloTexture();
    // 0: halos and flares, 1: halos, 2: flares. The lights' halo and flare registrations arrive with
    // their registries; until then there is nothing to redo.
    void RefreshLightEffects(int kind);
    void UpdateIndirectSpecularColor();
    // The ambient colours a forward render loop uploads.
    void SetupAmbientShaderParams(GfxDevice& device) const;
    FogValues ComputeFogValues() const;
    static float ExpSquaredFogFactor(float a, float b);

    // ---- The stored record ----
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientSkybox;
    ColorRGBAf m_SubtractiveShadowColor;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = kFogExp2;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

  private:
    void ApplyDefaultReflection();

    SphericalHarmonicsL2 m_FinalAmbientProbe;
};

// The active scene's render settings (manager slot 26); null when none is installed.
RenderSettings* GetRenderSettingsPtr();

// The nearest power of two (a value exactly between two goes up), in [16, 2048].
int32_t RoundReflectionResolution(int32_t value);

void RegisterRenderSettingsClass();
