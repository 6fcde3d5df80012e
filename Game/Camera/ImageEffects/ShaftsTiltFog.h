#pragma once
// The second family's depth-texture effects of distance and light: SunShafts (radial blurs of a sky
// mask from the sun's screen position), TiltShift (a blur growing with the distance from a focal
// plane) and GlobalFog (distance and height fog from the depth texture along the camera's frustum
// corners in world space, drawn by a quad whose corners carry their corner's row).
#include "Game/Camera/ImageEffects/PostEffect.h"

namespace Game
{
#define GAME_SUN_SHAFTS_FIELDS(F)                                                                                      \
    F(public, int32_t, resolution, 1)                                                                                  \
    F(public, int32_t, screenBlendMode, 0)                                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, sunTransform, )                                                         \
    F(public, int32_t, radialBlurIterations, 2)                                                                        \
    F(public, TarvoEngine::Color, sunColor, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                              \
    F(public, float, sunShaftBlurRadius, 2.5f)                                                                         \
    F(public, float, sunShaftIntensity, 1.15f)                                                                         \
    F(public, float, skyboxMaskWeight, 0.75f)                                                                          \
    F(public, float, maxRadius, 0.75f)                                                                                 \
    F(public, bool, useDepthTexture, true)                                                                             \
    F(public, qv::Ref<TarvoEngine::Shader>, sunShaftsShader, )                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, sunShaftsMaterial, )                                      \
    F(public, qv::Ref<TarvoEngine::Shader>, simpleClearShader, )                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, simpleClearMaterial, )                                    \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class SunShafts final : public PostEffect
{
    QV_CLASS(SunShafts, PostEffect)
    QV_FIELDS(SunShafts, GAME_SUN_SHAFTS_FIELDS)
  public:
    virtual void CreateMaterials();
    // The materials, the support check and, with `useDepthTexture`, the camera's depth texture.
    virtual void Start();
    // The sky mask at 1/divider (from depth, or from the skybox cleared into a full-size texture), its
    // border cleared, blurred radially `radialBlurIterations` times from the sun's viewport position and
    // blended over the source. A sun behind the camera sends a zero colour and still runs every pass.
    virtual void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                               qv::Ref<TarvoEngine::RenderTexture> destination);
    // 1 for n <= 0, n below 4, else 4.
    virtual int32_t ClampBlurIterations(int32_t n);
    qv::Ref<TarvoEngine::Material> get_SunShaftsMaterial() const { return sunShaftsMaterial; }
};
#undef GAME_SUN_SHAFTS_FIELDS

#define GAME_TILT_SHIFT_FIELDS(F)                                                                                      \
    F(public, qv::Ref<TarvoEngine::Shader>, tiltShiftShader, )                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, tiltShiftMaterial, )                                      \
    F(public, int32_t, downsampleDivider, 2)                                                                           \
    F(public, int32_t, blurIterations, 2)                                                                              \
    F(public, bool, foregroundBlur, true)                                                                              \
    F(public, int32_t, foregroundBlurIterations, 2)                                                                    \
    F(public, float, maxBlurSpread, 1.5f)                                                                              \
    F(public, float, focalPoint, 30.0f)                                                                                \
    F(public, float, smoothness, 1.65f)                                                                                \
    F(public, bool, visualize, false)                                                                                  \
    F(public, float, start01, 0.0f)                                                                                    \
    F(public, float, distance01, 0.2f)                                                                                 \
    F(public, float, end01, 1.0f)                                                                                      \
    F(public, float, curve, 1.0f)
class TiltShift final : public PostEffect
{
    QV_CLASS(TiltShift, PostEffect)
    QV_FIELDS(TiltShift, GAME_TILT_SHIFT_FIELDS)
  public:
    virtual void CreateMaterials();
    virtual void Start();
    // Asks the camera for its depth texture.
    virtual void OnEnable();
    // The focus texture at full size (the foreground's own blurred focus first when asked), the image
    // blurred at 1/`downsampleDivider` and both blended by the focus, or the focus shown with `visualize`.
    virtual void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                               qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Material> get_TiltShiftMaterial() const { return tiltShiftMaterial; }
};
#undef GAME_TILT_SHIFT_FIELDS

#define GAME_GLOBAL_FOG_FIELDS(F)                                                                                      \
    F(public, int32_t, fogMode, 0)                                                                                     \
    F(public, float, cameraNear, 0.5f)                                                                                 \
    F(public, float, cameraFar, 50.0f)                                                                                 \
    F(public, float, cameraFov, 60.0f)                                                                                 \
    F(public, float, cameraAspect, 1.333333f)                                                                          \
    F(public, float, startDistance, 200.0f)                                                                            \
    F(public, float, globalDensity, 1.0f)                                                                              \
    F(public, float, heightScale, 100.0f)                                                                              \
    F(public, float, height, 0.0f)                                                                                     \
    F(public, TarvoEngine::Color, globalFogColor, (TarvoEngine::Color{0.5f, 0.5f, 0.5f, 1.0f}))                        \
    F(public, qv::Ref<TarvoEngine::Shader>, fogShader, )                                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, fogMaterial, )                                            \
    F(private_nonserialized, bool, m_WarnedZeroScale, )
class GlobalFog final : public PostEffect
{
    QV_CLASS(GlobalFog, PostEffect)
    QV_FIELDS(GlobalFog, GAME_GLOBAL_FOG_FIELDS)
  public:
    virtual void CreateMaterials();
    virtual void Start();
    // Asks the camera for its depth texture.
    virtual void OnEnable();
    // The camera copied into the settings, its frustum's far corners as matrix rows, the start, height,
    // density and colour set, and the frustum quad drawn with pass `fogMode`. A start distance or height
    // scale of 0 sends 0 for its reciprocal (one warning naming the object).
    virtual void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                               qv::Ref<TarvoEngine::RenderTexture> destination);
    // One quad over the destination, texture coordinates on unit 0 and each corner's frustum row in z:
    // (0, 0) row 3, (1, 0) row 2, (1, 1) row 1, (0, 1) row 0.
    static void FrustumBlit(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination,
                            qv::Ref<TarvoEngine::Material> material, int32_t pass);
    qv::Ref<TarvoEngine::Material> get_FogMaterial() const { return fogMaterial; }
};
#undef GAME_GLOBAL_FOG_FIELDS
} // namespace Game
