/*
 * Declares three camera components whose output depends on earlier frames, so each keeps its
 * history in private, non-serialized fields beside its public settings. A list macro ahead of each
 * class gives the access, type, name and default of its fields; QV_FIELDS expands it in the class
 * body and the macro is undefined right after, so a field is added in the list, not in the class.
 * A frame passes through OnRenderImage from source to destination. ContrastStretch and Noise
 * derive straight from GameBehaviour, while MotionBlurAccumulation builds on ImageEffect.
 */
#pragma once
// Three first-family effects that carry state from frame to frame: ContrastStretch (the luminance
// reduced to one pixel, adapted over time in two alternating 1 x 1 textures), MotionBlurAccumulation
// (every frame blended into a kept accumulation image) and Noise (film grain and scratches, their
// offsets drawn from the engine's random stream in a fixed order).
#include "Game/Camera/ImageEffects/ImageEffect.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
// Shaders and materials pair up by suffix: Lum, Reduce, Adapt and Apply. adaptRenderTex and
// curAdaptIndex belong together: the index names the slot that holds the latest adaptation and has
// to stay 0 or 1, as there are two textures.
#define GAME_CONTRAST_STRETCH_FIELDS(F)                                                                                \
    F(public, float, adaptationSpeed, 0.02f)                                                                           \
    F(public, float, limitMinimum, 0.2f)                                                                               \
    F(public, float, limitMaximum, 0.6f)                                                                               \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderLum, )                                                               \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderReduce, )                                                            \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderAdapt, )                                                             \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderApply, )                                                             \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<TarvoEngine::RenderTexture>>>, adaptRenderTex, )                \
    F(private_nonserialized, int32_t, curAdaptIndex, )                                                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_MaterialLum, )                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_MaterialReduce, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_MaterialAdapt, )                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_MaterialApply, )                                        \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
// Two adaptation textures are needed because a pass should not sample the texture it is rendering
// into: the last state is read from one while the new state goes to the other. With curAdaptIndex
// at 0, CalculateAdaptation reads slot 0, writes slot 1 and leaves the index at 1; the next call
// goes the other way.
class ContrastStretch final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ContrastStretch, TarvoEngine::GameBehaviour)
    QV_FIELDS(ContrastStretch, GAME_CONTRAST_STRETCH_FIELDS)
  public:
    qv::Ref<TarvoEngine::Material> get_materialLum();
    qv::Ref<TarvoEngine::Material> get_materialReduce();
    qv::Ref<TarvoEngine::Material> get_materialAdapt();
    qv::Ref<TarvoEngine::Material> get_materialApply();
    // Off unless image effects and the adaptation, application, luminance and reduction shaders (in
    // that order) are supported.
    void Start();
    void OnEnable();
    // Until OnEnable runs again get_CurrentAdaptation gives null, so a caller has to test its
    // result and should not hold on to the texture across a disable.
    void OnDisable();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    // Moves the other adaptation texture from the current one towards curTexture; it becomes current.
    void CalculateAdaptation(qv::Ref<TarvoEngine::Texture> curTexture);
    // The adaptation texture in use (null while disabled).
    qv::Ref<TarvoEngine::RenderTexture> get_CurrentAdaptation();
};
#undef GAME_CONTRAST_STRETCH_FIELDS

// accumTexture is non-serialized: saved data holds blurAmount and extraBlur but not the image
// history.
#define GAME_MOTION_BLUR_FIELDS(F)                                                                                     \
    F(public, float, blurAmount, 0.8f)                                                                                 \
    F(public, bool, extraBlur, false)                                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, accumTexture, )
// The kept image feeds back into itself, so a frame's trace fades over the following frames
// instead of ending after a fixed number. As an example of such a blend, one that keeps 0.8 of the
// old image leaves 0.8 x 0.8 = 0.64 of a trace after two more frames.
class MotionBlurAccumulation final : public ImageEffect
{
    QV_CLASS(MotionBlurAccumulation, ImageEffect)
    QV_FIELDS(MotionBlurAccumulation, GAME_MOTION_BLUR_FIELDS)
  public:
    void Start();
    void OnDisable();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    // Hands out the live accumulation image, not a snapshot: later frames change what the caller
    // sees. Test it for null before use.
    qv::Ref<TarvoEngine::RenderTexture> get_AccumTexture() const { return accumTexture; }
};
#undef GAME_MOTION_BLUR_FIELDS

// The scratch position and its remaining time are fields because they outlast a frame; the grain
// has no such field, so its offsets are not remembered here. The intensities come as minimum and
// maximum pairs, by default 0.1 to 0.2 for grain and 0.05 to 0.25 for scratches.
#define GAME_NOISE_FIELDS(F)                                                                                           \
    F(public, bool, monochrome, true)                                                                                  \
    F(public, bool, rgbFallback, false)                                                                                \
    F(public, float, grainIntensityMin, 0.1f)                                                                          \
    F(public, float, grainIntensityMax, 0.2f)                                                                          \
    F(public, float, grainSize, 2.0f)                                                                                  \
    F(public, float, scratchIntensityMin, 0.05f)                                                                       \
    F(public, float, scratchIntensityMax, 0.25f)                                                                       \
    F(public, float, scratchFPS, 10.0f)                                                                                \
    F(public, float, scratchJitter, 0.01f)                                                                             \
    F(public, qv::Ref<TarvoEngine::Texture>, grainTexture, )                                                           \
    F(public, qv::Ref<TarvoEngine::Texture>, scratchTexture, )                                                         \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderRGB, )                                                               \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderYUV, )                                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_MaterialRGB, )                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_MaterialYUV, )                                          \
    F(private_nonserialized, float, scratchTimeLeft, )                                                                 \
    F(private_nonserialized, float, scratchX, )                                                                        \
    F(private_nonserialized, float, scratchY, )                                                                        \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
// The order and number of random draws is part of the behaviour: adding, dropping or swapping one
// shifts the values that later users of the same stream receive. SanitizeParameters writes to the
// public fields, so a setting may read back changed; a NaN grainSize, for instance, becomes 2.0.
class Noise final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Noise, TarvoEngine::GameBehaviour)
    QV_FIELDS(Noise, GAME_NOISE_FIELDS)
  public:
    void Start();
    // The YUV material for coloured grain, the RGB one for monochrome grain or as the fallback.
    qv::Ref<TarvoEngine::Material> get_material();
    void OnDisable();
    // Clamps the settings into their ranges and stores them (a non-finite one as its default).
    void SanitizeParameters();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef GAME_NOISE_FIELDS
} // namespace Game
