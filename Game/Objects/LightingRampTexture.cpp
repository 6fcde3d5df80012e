/*
 * Computes a lighting look-up texture on the CPU, one texel at a time. Start, Rebuild and
 * RebuildPreview all lead to Build, which checks the size, clamps the settings, fills every texel
 * from Evaluate and only then stores the result in texture. Evaluate reads the settings unchecked,
 * so ClampSettings has to run before it.
 */
#include "Game/Objects/LightingRampTexture.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::LightingRampTexture, "", "LightingRampTexture")
{
    t.Method<&LightingRampTexture::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LightingRampTexture::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&LightingRampTexture::Rebuild>("Rebuild");
    t.Method<&LightingRampTexture::RebuildPreview>("RebuildPreview");
    t.Method<&LightingRampTexture::ColorFromBytes>("ColorFromBytes");
}

namespace Game
{
using TarvoEngine::Color;
using TarvoEngine::Mathf;

namespace
{
// 8 pi, the specular term's divisor.
constexpr float kEightPi = 25.132742f;

float Clamp01(float x)
{
    return Mathf::Clamp01(x);
}
} // namespace

void LightingRampTexture::Start()
{
    if (texture.IsNull())
        Rebuild();
}

void LightingRampTexture::OnDestroy()
{
    if (qv::IsLive(texture.get()))
        TarvoEngine::Object::DestroyImmediate(texture);
    texture = nullptr;
}

void LightingRampTexture::ClampSettings()
{
    // std::max/min keep a NaN setting as NaN; fmax/fmin answer the bound, so scene data that is not
    // a number becomes the range's edge instead of poisoning every texel.
    brightness = std::fmax(0.0f, brightness);
    scatter = std::fmax(0.0f, scatter);
    terminatorOffset = std::fmin(1.0f, std::fmax(-1.0f, terminatorOffset));
    falloff = std::fmin(12.0f, std::fmax(0.0f, falloff));
    specularIntensity = std::fmax(0.0f, specularIntensity);
    // The lower bound keeps the specular exponent at 1.28 or more; at 0, pow(0, 0) is 1 and the
    // row at v = 0 would get a highlight.
    glossiness = std::fmin(1.0f, std::fmax(0.01f, glossiness));
    rimAmount = std::fmin(1.0f, std::fmax(0.0f, rimAmount));
}

Color LightingRampTexture::Evaluate(float u, float v) const
{
    const float K = terminatorOffset, P = falloff, W = scatter, G = brightness;
    // With falloff 0 the power is 1 for every v, so q is simply u.
    const float q = u * std::pow(v, P);
    const float t = 2.0f * q - 1.0f;
    const float M = (P * 0.25f + 1.0f) * std::max(0.0f, W - (1.0f - v) * P);
    // c1 blends terminator to lit, c2 shadow to that result. With terminatorOffset 0 and falloff
    // 0, u = 0.25 lies halfway from shadow to terminator, 0.5 is pure terminator and 0.75 is
    // halfway to lit.
    const float c1 = Clamp01(Mathf::InverseLerp(-K, 1.0f, t));
    // The -0.99 keeps this range from shrinking to nothing when terminatorOffset is 1.
    const float c2 = Clamp01(Mathf::InverseLerp(-1.0f, std::max(-0.99f, -K), t));
    const Color L = Color::Lerp(shadowColour, Color::Lerp(terminatorColour, litColour, c1), c2);
    // Where M falls to 0 only the shadow colour is left. With scatter 1 and falloff 4, M is 2 at v
    // = 1 and reaches 0 at v = 0.75.
    const Color D = L * M + shadowColour * (1.0f - M) * Clamp01(W);
    const float N = glossiness * 128.0f;
    const float s =
        std::pow(v, N) * specularIntensity * (N + 2.0f) * (N + 4.0f) / ((std::pow(2.0f, -N / 2.0f) + N) * kEightPi);
    const float r = rimAmount * 0.5f * Clamp01(1.0f - (q + 0.1f) * v) * Clamp01(1.0f - q);
    // The diffuse part is multiplied by brightness twice, rim and specular once: brightness 2
    // scales them by 4 and 2.
    return (D * G + rimColour * r + Color{0.0f, 0.0f, 0.0f, s}) * G;
}

void LightingRampTexture::Build(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize)
    {
        const std::string text =
            std::string(Names::kLightingRampBadSize) + std::to_string(width) + " x " + std::to_string(height) + " on ";
        GameDebug::AssertAndWarnNaming(this, text.c_str());
        return;
    }
    qv::Ref<TarvoEngine::Texture2D> result = texture;
    // A live texture of the right size is refilled in place, so whoever holds it sees the new
    // texels; another size yields a new object.
    if (!qv::IsLive(result.get()) || result->get_width() != width || result->get_height() != height)
        result = TarvoEngine::Texture2D::Create(width, height, TarvoEngine::TextureFormat::ARGB32, false);
    ClampSettings();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            result->SetPixel(x, y, Evaluate(float(x) / float(width), float(y) / float(height)));
    result->Apply();
    result->set_wrapMode(TarvoEngine::TextureWrapMode::Clamp);
    if (result.get() != texture.get() && qv::IsLive(texture.get()))
        TarvoEngine::Object::DestroyImmediate(texture);
    texture = result;
}
} // namespace Game
