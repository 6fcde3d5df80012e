/*
 * Declares the bloom component: its settings, seven pairs of shader and material, and the virtual
 * methods that draw with them. One macro holds the whole field list and QV_FIELDS expands it
 * inside the class, so a field is added to the list and not to the class body. CreateMaterials
 * fills the materials from the shaders; OnRenderImage repeats that on each frame and then calls
 * the drawing helpers that the flare settings ask for. The getters only hand out what
 * CreateMaterials last stored.
 */
#pragma once
// The second family's bloom: the image's bright parts at a quarter of its size, blurred, optionally
// with lens flares (ghosts, stretched flares or both) derived from them, blended over the image.
#include "Game/Camera/ImageEffects/PostEffect.h"

namespace Game
{
// Each entry gives access, type, name and default, and an empty last argument means that no
// default is given. A default containing commas, such as a colour, needs its own parentheses,
// because the preprocessor splits macro arguments at commas even inside braces. Shaders are public
// settings, while materials are private_nonserialized, since they are made again from the shaders
// at run time. With lensFlares off, as by default, the flare mode has no effect; with it on, mode
// 0 draws ghosts, 1 stretched flares and any other value both.
#define GAME_BLOOM_AND_LENS_FLARES_FIELDS(F)                                                                           \
    F(public, int32_t, settingsMode, 0)                                                                                \
    F(public, int32_t, screenBlendMode, 0)                                                                             \
    F(public, float, blurSpread, 1.5f)                                                                                 \
    F(public, float, brightAlphaFactor, 0.5f)                                                                          \
    F(public, float, bloomIntensity, 1.0f)                                                                             \
    F(public, float, bloomThreshold, 0.5f)                                                                             \
    F(public, int32_t, bloomBlurIterations, 2)                                                                         \
    F(public, bool, lensFlares, false)                                                                                 \
    F(public, int32_t, flareBlurIterations, 2)                                                                         \
    F(public, int32_t, lensFlareMode, 1)                                                                               \
    F(public, float, flareStretchWidth, 3.5f)                                                                          \
    F(public, float, lensFlareIntensity, 1.0f)                                                                         \
    F(public, float, lensFlareThreshold, 0.3f)                                                                         \
    F(public, TarvoEngine::Color, flareColorA, (TarvoEngine::Color{0.4f, 0.4f, 0.8f, 0.75f}))                          \
    F(public, TarvoEngine::Color, flareColorB, (TarvoEngine::Color{0.4f, 0.8f, 0.8f, 0.75f}))                          \
    F(public, TarvoEngine::Color, flareColorC, (TarvoEngine::Color{0.8f, 0.4f, 0.8f, 0.75f}))                          \
    F(public, TarvoEngine::Color, flareColorD, (TarvoEngine::Color{0.8f, 0.4f, 0.0f, 0.75f}))                          \
    F(public, float, blurWidth, 1.0f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Shader>, lensFlareShader, )                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, lensFlareMaterial, )                                      \
    F(public, qv::Ref<TarvoEngine::Shader>, vignetteShader, )                                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, vignetteMaterial, )                                       \
    F(public, qv::Ref<TarvoEngine::Shader>, separableBlurShader, )                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, separableBlurMaterial, )                                  \
    F(public, qv::Ref<TarvoEngine::Shader>, addShader, )                                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, addMaterial, )                                            \
    F(public, qv::Ref<TarvoEngine::Shader>, screenBlendShader, )                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, screenBlendMaterial, )                                    \
    F(public, qv::Ref<TarvoEngine::Shader>, anamorphicFlareShader, )                                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, anamorphicFlareMaterial, )                                \
    F(public, qv::Ref<TarvoEngine::Shader>, brightPassShader, )                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, brightPassMaterial, )                                     \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
// The virtual methods stand in the same order here as in the type definition that registers them,
// so a new one has to go into both lists at the same place.
class BloomAndLensFlares final : public PostEffect
{
    QV_CLASS(BloomAndLensFlares, PostEffect)
    QV_FIELDS(BloomAndLensFlares, GAME_BLOOM_AND_LENS_FLARES_FIELDS)
  public:
    virtual void Start();
    // Replaces all seven materials in one go. It doesn't report which are missing; OnRenderImage
    // tests those that its branch needs.
    virtual void CreateMaterials();
    // The source halved and quartered, its bright parts blurred `bloomBlurIterations` times at
    // `bloomBlurIterations` x `blurSpread` 512ths of its height, the lens flares added when asked, and
    // the bloom blended over the source with pass `screenBlendMode`.
    virtual void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                               qv::Ref<TarvoEngine::RenderTexture> destination);
    // Draws `from` into `to` with `intensity` set on the add material. OnRenderImage uses it at 1
    // to bring the stretched flares into the bloom buffer. The add material must not be null.
    virtual void AddTo(float intensity, qv::Ref<TarvoEngine::RenderTexture> from,
                       qv::Ref<TarvoEngine::RenderTexture> to);
    // The four flare colours, each x `lensFlareIntensity`.
    virtual void BlendFlares(qv::Ref<TarvoEngine::RenderTexture> from, qv::Ref<TarvoEngine::RenderTexture> to);
    // Threshold vector (threshold, 1 / (1 - threshold)); a threshold of 1 or more sends 0 for the
    // reciprocal, so that nothing passes instead of infinity reaching the shader.
    virtual void BrightFilter(float threshold, float alphaFactor, qv::Ref<TarvoEngine::RenderTexture> from,
                              qv::Ref<TarvoEngine::RenderTexture> to);
    // Sets `amount` on the vignette material and draws with it. OnRenderImage passes 0.975 when
    // there are only ghosts and 1 when they are made from stretched flares, in both cases just
    // before BlendFlares.
    virtual void Vignette(float amount, qv::Ref<TarvoEngine::RenderTexture> from,
                          qv::Ref<TarvoEngine::RenderTexture> to);
    // Null until CreateMaterials has stored a material; unlike the getters of Glow, this one and
    // the three below build nothing.
    qv::Ref<TarvoEngine::Material> get_ScreenBlendMaterial() const { return screenBlendMaterial; }
    qv::Ref<TarvoEngine::Material> get_BrightPassMaterial() const { return brightPassMaterial; }
    qv::Ref<TarvoEngine::Material> get_LensFlareMaterial() const { return lensFlareMaterial; }
    qv::Ref<TarvoEngine::Material> get_AnamorphicFlareMaterial() const { return anamorphicFlareMaterial; }
};
#undef GAME_BLOOM_AND_LENS_FLARES_FIELDS
} // namespace Game
