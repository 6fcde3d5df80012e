#pragma once
// A lighting look-up texture computed on the device instead of shipped: each texel is the colour of
// a surface for one pair of lighting terms (u across, v up), with a coloured terminator band, a soft
// shadow floor, a rim term and a normalised specular term in alpha. Built at Start when there is
// none and again on request; it never repeats (clamped wrap). Settings outside their ranges are
// clamped before each build and stay clamped.
//
// Scene data is outside input: a size below 1 or above 4096 texels keeps the previous texture (one
// warning, naming the object). A texture the component made is destroyed when another size replaces
// it and when the component is destroyed.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_LIGHTING_RAMP_TEXTURE_FIELDS(F)                                                                           \
    F(public, float, brightness, 1.0f)                                                                                 \
    F(public, float, scatter, 1.0f)                                                                                    \
    F(public, TarvoEngine::Color, litColour, (LightingRampTexture::ColorFromBytes(188, 158, 118)))                     \
    F(public, TarvoEngine::Color, terminatorColour, (LightingRampTexture::ColorFromBytes(86, 91, 108)))                \
    F(public, TarvoEngine::Color, shadowColour, (LightingRampTexture::ColorFromBytes(44, 54, 57)))                     \
    F(public, float, terminatorOffset, )                                                                               \
    F(public, float, falloff, )                                                                                        \
    F(public, float, specularIntensity, 1.0f)                                                                          \
    F(public, float, glossiness, 0.078125f)                                                                            \
    F(public, float, rimAmount, )                                                                                      \
    F(public, TarvoEngine::Color, rimColour, (LightingRampTexture::ColorFromBytes(255, 82, 82)))                       \
    F(public, int32_t, textureWidth, 128)                                                                              \
    F(public, int32_t, textureHeight, 128)                                                                             \
    F(public_nonserialized, qv::Ref<TarvoEngine::Texture2D>, texture, )
class LightingRampTexture final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LightingRampTexture, TarvoEngine::GameBehaviour)
  public:
    static constexpr int32_t kMaxSize = 4096;
    static constexpr int32_t kPreviewWidth = 32;
    static constexpr int32_t kPreviewHeight = 64;
    // (r / 255, g / 255, b / 255, 0).
    static TarvoEngine::Color ColorFromBytes(int32_t r, int32_t g, int32_t b)
    {
        return TarvoEngine::Color{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 0.0f};
    }

  private:
    QV_FIELDS(LightingRampTexture, GAME_LIGHTING_RAMP_TEXTURE_FIELDS)
  public:
    void Start();
    void OnDestroy();
    // At textureWidth by textureHeight.
    void Rebuild() { Build(textureWidth, textureHeight); }
    void RebuildPreview() { Build(kPreviewWidth, kPreviewHeight); }
    // The settings clamped into their ranges (written back).
    void ClampSettings();
    // The texel colour at u = x / width, v = y / height, from the settings as they are.
    TarvoEngine::Color Evaluate(float u, float v) const;
    qv::Ref<TarvoEngine::Texture2D> get_Texture() const { return texture; }

  private:
    void Build(int32_t width, int32_t height);
};
#undef GAME_LIGHTING_RAMP_TEXTURE_FIELDS
} // namespace Game
