#pragma once
// The second family's depth-texture effects of distance and light: GlobalFog (distance and height fog
// from the depth texture along the camera's frustum corners in world space, drawn by a quad whose
// corners carry their corner's row).
#include "Game/Camera/ImageEffects/PostEffect.h"

namespace Game
{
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
