#pragma once
// The first family of camera image effects: the ImageEffect base (a support check at Start, one
// material built from the scene's shader on first use, hidden and never saved, destroyed when the
// effect is disabled), the static ImageEffectUtil with the distortion blit, and the six effects that
// are one material and one blit. Every callback writes its destination: an effect without a material
// copies the frame.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_IMAGE_EFFECT_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Shader>, shader, )                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_Material, )                                             \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class ImageEffect : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ImageEffect, TarvoEngine::GameBehaviour)
    QV_FIELDS(ImageEffect, GAME_IMAGE_EFFECT_FIELDS)
  public:
    // Off (enabled false) without image effects, without a shader or with an unsupported one.
    void Start();
    // Built from the shader on first use (hide flags 61); null while no live shader is assigned.
    qv::Ref<TarvoEngine::Material> get_material();
    void OnDisable();

  protected:
    // The setting when finite, else its default for this frame; the first such frame warns once,
    // naming the object.
    float FiniteOr(float value, float fallback);
    TarvoEngine::Vector2 FiniteOr(TarvoEngine::Vector2 value, TarvoEngine::Vector2 fallback);
    // Blits the source with every pass of the material, or copies it when there is none.
    void BlitOrCopy(const qv::Ref<TarvoEngine::RenderTexture>& source,
                    const qv::Ref<TarvoEngine::RenderTexture>& destination);
};
#undef GAME_IMAGE_EFFECT_FIELDS

class ImageEffectUtil final : public System::Object
{
    QV_CLASS(ImageEffectUtil, System::Object)
  public:
    // Sets the rotation matrix, the centre-and-radius vector and the angle in radians (angle and centre
    // mirrored for a source stored upside down) and blits with every pass.
    static void RenderDistortion(qv::Ref<TarvoEngine::Material> material, qv::Ref<TarvoEngine::RenderTexture> source,
                                 qv::Ref<TarvoEngine::RenderTexture> destination, float angle,
                                 TarvoEngine::Vector2 center, TarvoEngine::Vector2 radius);
    static void Blit(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    static void BlitWithMaterial(qv::Ref<TarvoEngine::Material> material, qv::Ref<TarvoEngine::RenderTexture> source,
                                 qv::Ref<TarvoEngine::RenderTexture> destination);
};

#define GAME_RAMP_EFFECT_FIELDS(F) F(public, qv::Ref<TarvoEngine::Texture>, textureRamp, )
// Looks every colour up in the ramp texture.
class ColorCorrectionRamp final : public ImageEffect
{
    QV_CLASS(ColorCorrectionRamp, ImageEffect)
    QV_FIELDS(ColorCorrectionRamp, GAME_RAMP_EFFECT_FIELDS)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef GAME_RAMP_EFFECT_FIELDS

#define GAME_GRAYSCALE_FIELDS(F)                                                                                       \
    F(public, qv::Ref<TarvoEngine::Texture>, textureRamp, )                                                            \
    F(public, float, rampOffset, )
// The luminance, shifted by rampOffset, through the ramp texture.
class Grayscale final : public ImageEffect
{
    QV_CLASS(Grayscale, ImageEffect)
    QV_FIELDS(Grayscale, GAME_GRAYSCALE_FIELDS)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef GAME_GRAYSCALE_FIELDS

class SepiaTone final : public ImageEffect
{
    QV_CLASS(SepiaTone, ImageEffect)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};

#define GAME_EDGE_DETECTION_COLOR_FIELDS(F) F(public, float, threshold, 0.2f)
// Edges where neighbouring colours differ by more than threshold (the shader takes its square).
class EdgeDetectionColor final : public ImageEffect
{
    QV_CLASS(EdgeDetectionColor, ImageEffect)
    QV_FIELDS(EdgeDetectionColor, GAME_EDGE_DETECTION_COLOR_FIELDS)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef GAME_EDGE_DETECTION_COLOR_FIELDS

#define GAME_DISTORTION_FIELDS(F, R)                                                                                   \
    F(public, TarvoEngine::Vector2, radius, (TarvoEngine::Vector2{R, R}))                                              \
    F(public, float, angle, 50.0f)                                                                                     \
    F(public, TarvoEngine::Vector2, center, (TarvoEngine::Vector2{0.5f, 0.5f}))
#define GAME_TWIRL_FIELDS(F) GAME_DISTORTION_FIELDS(F, 0.3f)
#define GAME_VORTEX_FIELDS(F) GAME_DISTORTION_FIELDS(F, 0.4f)
class Twirl final : public ImageEffect
{
    QV_CLASS(Twirl, ImageEffect)
    QV_FIELDS(Twirl, GAME_TWIRL_FIELDS)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
class Vortex final : public ImageEffect
{
    QV_CLASS(Vortex, ImageEffect)
    QV_FIELDS(Vortex, GAME_VORTEX_FIELDS)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef GAME_TWIRL_FIELDS
#undef GAME_VORTEX_FIELDS
#undef GAME_DISTORTION_FIELDS
} // namespace Game
