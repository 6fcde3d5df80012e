#pragma once
// One lighting set-up of a part of a room: up to three cubemaps the shaders read globally, a vector
// of intensities, the cubemaps' rotation, an optional skybox material, a gamma-or-linear keyword
// pair and the lights below the zone. The last zone to activate is current (one static): making a
// zone current switches the previous zone's lights off, publishes this zone's values and switches
// its own lights on. A zone activates when enabled and switches its lights off when disabled. A
// destroyed current zone is forgotten at once; a missing cubemap publishes one shared black cubemap,
// which the last zone destroyed takes with it. A zone without any cubemap it publishes warns when
// it wakes.
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_ENVIRONMENT_ZONE_FIELDS(F)                                                                                \
    F(public, qv::Ref<TarvoEngine::Cubemap>, cubemapA, )                                                               \
    F(public, qv::Ref<TarvoEngine::Cubemap>, cubemapB, )                                                               \
    F(public, qv::Ref<TarvoEngine::Cubemap>, cubemapC, )                                                               \
    F(public, float, intensity, 1.0f)                                                                                  \
    F(public, float, factorZ, 1.0f)                                                                                    \
    F(public, float, factorY, 1.0f)                                                                                    \
    F(public, float, factorX, 1.0f)                                                                                    \
    F(public, float, valueW, 1.0f)                                                                                     \
    F(public, bool, rangeZ, false)                                                                                     \
    F(public, bool, rangeY, false)                                                                                     \
    F(public, bool, rangeX, false)                                                                                     \
    F(public, bool, useSkybox, true)                                                                                   \
    F(public, bool, linearValues, true)                                                                                \
    F(private_nonserialized, TarvoEngine::Matrix4x4, rotationMatrix, TarvoEngine::Matrix4x4::get_identity())           \
    F(private_nonserialized, TarvoEngine::Vector4, publishedVector, (TarvoEngine::Vector4{1.0f, 1.0f, 1.0f, 1.0f}))    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, skyboxMaterial, )                                         \
    F(private_nonserialized, bool, m_Counted, )                                                                        \
    F(private_nonserialized, bool, m_Started, )
#define GAME_ENVIRONMENT_ZONE_STATICS(F)                                                                               \
    F(private, qv::Ref<EnvironmentZone>, s_Current, )                                                                  \
    F(private, qv::Ref<TarvoEngine::Cubemap>, s_BlackCubemap, )                                                        \
    F(private, int32_t, s_LiveZones, )
class EnvironmentZone final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(EnvironmentZone, TarvoEngine::GameBehaviour)
    QV_FIELDS(EnvironmentZone, GAME_ENVIRONMENT_ZONE_FIELDS)
    QV_STATICS(EnvironmentZone, GAME_ENVIRONMENT_ZONE_STATICS)
  public:
    // 6 raised to 2.2: the range factor of linear values.
    static constexpr float kLinearRange = 51.514893f;
    static constexpr float kGammaRange = 6.0f;
    static constexpr float kGammaPower = 0.45454544f;
    static constexpr int32_t kBlackCubemapSize = 16;

    // The current zone, none when it was destroyed.
    static qv::Ref<EnvironmentZone> get_Current();
    // Made once, shared by every zone; destroyed with the last zone (so at the latest at shutdown).
    static qv::Ref<TarvoEngine::Cubemap> GetBlackCubemap();

    // Does nothing on a disabled zone, one on an inactive object or a destroyed one.
    void Activate();
    // Activate, then cubemapB (when set) applied again with its mipmaps.
    void ActivateAndRefresh();
    // Every light on the zone's object and its active children.
    void SetLightsEnabled(bool enabled);
    void DisableLights() { SetLightsEnabled(false); }
    // Publishes the transform's world rotation (only while enabled and active).
    void UpdateRotation();
    // Made on first need from the zone skybox shader; without it an error is logged and none given.
    qv::Ref<TarvoEngine::Material> GetSkyboxMaterial();

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable() { DisableLights(); }
    void Update();
    void Reset();
    void OnDestroy();

    TarvoEngine::Vector4 get_PublishedVector() const { return publishedVector; }
    TarvoEngine::Matrix4x4 get_RotationMatrix() const { return rotationMatrix; }
};
#undef GAME_ENVIRONMENT_ZONE_FIELDS
#undef GAME_ENVIRONMENT_ZONE_STATICS
} // namespace Game
