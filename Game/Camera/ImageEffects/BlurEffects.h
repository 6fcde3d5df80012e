#pragma once
// Blur and Glow: four-tap cone filtering ping-ponged between two quarter-size temporaries. Blur shares
// one material among all its components, built from the scene's blur shader (a shader made from
// text is refused by the engine); Glow owns three and adds the tinted blur over the unchanged frame.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_BLUR_FIELDS(F)                                                                                            \
    F(public, int32_t, iterations, 3)                                                                                  \
    F(public, float, blurSpread, 0.6f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Shader>, blurShader, )                                                              \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector2>>, m_Taps, )                                       \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
#define GAME_BLUR_STATICS(F) F(private, qv::Ref<TarvoEngine::Material>, s_Material, )
class Blur final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Blur, TarvoEngine::GameBehaviour)
    QV_FIELDS(Blur, GAME_BLUR_FIELDS)
    QV_STATICS(Blur, GAME_BLUR_STATICS)
  public:
    // The material every Blur shares; null until one is built.
    static qv::Ref<TarvoEngine::Material> get_material() { return S().s_Material; }
    void Start();
    // Destroys the shared material (the next use builds it again), never the scene's shader.
    void OnDisable();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    void FourTapCone(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination,
                     int32_t iteration);
    void DownSample4x(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);

  private:
    // The shared material, built from this component's shader when there is none.
    qv::Ref<TarvoEngine::Material> SharedMaterial();
    void Taps(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination,
              const float (&taps)[4][2], float scale);
};
#undef GAME_BLUR_FIELDS
#undef GAME_BLUR_STATICS

#define GAME_GLOW_FIELDS(F)                                                                                            \
    F(public, float, glowIntensity, 1.5f)                                                                              \
    F(public, int32_t, blurIterations, 3)                                                                              \
    F(public, float, blurSpread, 0.7f)                                                                                 \
    F(public, TarvoEngine::Color, glowTint, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 0.0f}))                              \
    F(public, qv::Ref<TarvoEngine::Shader>, compositeShader, )                                                         \
    F(public, qv::Ref<TarvoEngine::Shader>, blurShader, )                                                              \
    F(public, qv::Ref<TarvoEngine::Shader>, downsampleShader, )                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_CompositeMaterial, )                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_BlurMaterial, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_DownsampleMaterial, )                                   \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector2>>, m_Taps, )                                       \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class Glow final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Glow, TarvoEngine::GameBehaviour)
    QV_FIELDS(Glow, GAME_GLOW_FIELDS)
  public:
    // Each built from its shader on first use (hide flags 61).
    qv::Ref<TarvoEngine::Material> get_compositeMaterial();
    qv::Ref<TarvoEngine::Material> get_blurMaterial();
    qv::Ref<TarvoEngine::Material> get_downsampleMaterial();
    void Start();
    void OnDisable();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    void FourTapCone(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination,
                     int32_t iteration);
    void DownSample(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    void BlitGlow(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef GAME_GLOW_FIELDS
} // namespace Game
