#pragma once
// Three effects of the second family: ColorCorrectionCurves (the colour channels through curves baked
// into lookup textures, blended by depth when asked, then an optional selective colour swap),
// ContrastEnhance (an unsharp mask from a blurred quarter-size copy) and Crease (depth creases
// darkened against a blurred copy of the depth). A frame whose materials cannot be built is copied.
#include "Game/Camera/ImageEffects/PostEffect.h"
#include "Managed/TarvoEngine/AnimationCurve.h"

namespace Game
{
#define GAME_COLOR_CORRECTION_CURVES_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, redChannel, )                                                      \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, greenChannel, )                                                    \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, blueChannel, )                                                     \
    F(public, bool, useDepthCorrection, false)                                                                         \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, zCurve, )                                                          \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, depthRedChannel, )                                                 \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, depthGreenChannel, )                                               \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, depthBlueChannel, )                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, ccMaterial, )                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, ccDepthMaterial, )                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, selectiveCcMaterial, )                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, rgbChannelTex, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, rgbDepthChannelTex, )                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, zCurveTex, )                                             \
    F(public, bool, selectiveCc, false)                                                                                \
    F(public, TarvoEngine::Color, selectiveFromColor, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                    \
    F(public, TarvoEngine::Color, selectiveToColor, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                      \
    F(public, int32_t, mode, 1)                                                                                        \
    F(private_nonserialized, bool, updateTexturesOnStartup, true)                                                      \
    F(public, qv::Ref<TarvoEngine::Shader>, colorCorrectionCurvesShader, )                                             \
    F(public, qv::Ref<TarvoEngine::Shader>, simpleColorCorrectionCurvesShader, )                                       \
    F(public, qv::Ref<TarvoEngine::Shader>, colorCorrectionSelectiveShader, )
class ColorCorrectionCurves final : public PostEffect
{
    QV_CLASS(ColorCorrectionCurves, PostEffect)
    QV_FIELDS(ColorCorrectionCurves, GAME_COLOR_CORRECTION_CURVES_FIELDS)
  public:
    // The platform test with depth; the curves are baked on the next frame.
    virtual void Start();
    virtual void Empty() {}
    // The simple, depth-aware and selective materials, then the three lookup textures that are missing
    // (hide flags 52, clamped, ARGB32 without mips).
    virtual void CreateMaterials();
    virtual void OnEnable();
    // Bakes every curve into its row, 256 columns, while all three colour curves are set (else the
    // textures keep what they hold); a missing depth curve counts as the identity.
    virtual void UpdateParameters();
    virtual void UpdateTextures();
    virtual void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                               qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Texture2D> get_RgbChannelTexture() const { return rgbChannelTex; }
    qv::Ref<TarvoEngine::Texture2D> get_RgbDepthChannelTexture() const { return rgbDepthChannelTex; }
    qv::Ref<TarvoEngine::Texture2D> get_DepthCurveTexture() const { return zCurveTex; }
};
#undef GAME_COLOR_CORRECTION_CURVES_FIELDS

#define GAME_CONTRAST_ENHANCE_FIELDS(F)                                                                                \
    F(public, float, intensity, 0.5f)                                                                                  \
    F(public, float, threshold, 0.0f)                                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, separableBlurMaterial, )                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, contrastCompositeMaterial, )                              \
    F(public, float, blurSpread, 1.0f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Shader>, separableBlurShader, )                                                     \
    F(public, qv::Ref<TarvoEngine::Shader>, contrastCompositeShader, )                                                 \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class ContrastEnhance final : public PostEffect
{
    QV_CLASS(ContrastEnhance, PostEffect)
    QV_FIELDS(ContrastEnhance, GAME_CONTRAST_ENHANCE_FIELDS)
  public:
    virtual void CreateMaterials();
    virtual void Start();
    // The source halved and quartered, blurred `blurSpread` quarter texels up then across, and
    // composited over the source by intensity and threshold.
    virtual void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                               qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Material> get_CompositeMaterial() const { return contrastCompositeMaterial; }
};
#undef GAME_CONTRAST_ENHANCE_FIELDS

#define GAME_CREASE_FIELDS(F)                                                                                          \
    F(public, float, intensity, 0.5f)                                                                                  \
    F(public, int32_t, softness, 1)                                                                                    \
    F(public, float, spread, 1.0f)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Shader>, blurShader, )                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, blurMaterial, )                                           \
    F(public, qv::Ref<TarvoEngine::Shader>, depthFetchShader, )                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, depthFetchMaterial, )                                     \
    F(public, qv::Ref<TarvoEngine::Shader>, creaseApplyShader, )                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, creaseApplyMaterial, )                                    \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class Crease final : public PostEffect
{
    QV_CLASS(Crease, PostEffect)
    QV_FIELDS(Crease, GAME_CREASE_FIELDS)
  public:
    virtual void CreateMaterials();
    virtual void Start();
    // Asks the camera for its depth texture.
    virtual void OnEnable();
    // The depth as an image, halved and blurred `softness` times, and the crease applied by intensity.
    virtual void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                               qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Material> get_ApplyMaterial() const { return creaseApplyMaterial; }
};
#undef GAME_CREASE_FIELDS
} // namespace Game
