/*
 * Adds bloom, and lens flares when asked, to the camera image. OnRenderImage runs the whole frame:
 * it shrinks the source to a quarter, keeps the bright parts, blurs them, adds flares derived from
 * them and blends the result over the source. Three quarter-size buffers carry the data: q1
 * collects the bloom while q2 and q3 are reused between steps, so the order of the blits matters.
 * AddTo, BlendFlares, BrightFilter and Vignette each set properties on one material and then draw
 * with it, so CreateMaterials must have filled that material first.
 */
#include "Game/Camera/ImageEffects/BloomAndLensFlares.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"

#include <algorithm>

// Its own operations follow the base's slots in this order.
QV_DEFINE_TYPE(Game::BloomAndLensFlares, "", "BloomAndLensFlares")
{
    using Self = Game::BloomAndLensFlares;
    Game::PostEffectClass(t, "Image Effects/Bloom and Lens Flares (3.4)");
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
    t.template Method<&Self::AddTo>("AddTo", Game::kPostEffectVirtual);
    t.template Method<&Self::BlendFlares>("BlendFlares", Game::kPostEffectVirtual);
    t.template Method<&Self::BrightFilter>("BrightFilter", Game::kPostEffectVirtual);
    t.template Method<&Self::Vignette>("Vignette", Game::kPostEffectVirtual);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Color;
using TarvoEngine::Graphics;
using TarvoEngine::RenderTexture;
using TarvoEngine::Vector4;

namespace
{
constexpr float kStep = 0.001953125f; // 1/512 of the image's height

// Alpha is scaled along with the colour: {0.4, 0.4, 0.8, 0.75} at 0.5 gives {0.2, 0.2, 0.4,
// 0.375}.
Vector4 AsVector(const Color& c, float scale)
{
    return Vector4{c.r * scale, c.g * scale, c.b * scale, c.a * scale};
}

// (t, 1 / (1 - t)), with 0 for the reciprocal once nothing can lie above the threshold.
Vector4 ThresholdVector(float t)
{
    // A threshold of 0.5 gives (0.5, 2) and 0.75 gives (0.75, 4). Testing t < 1 before dividing
    // keeps 1 from dividing by zero and values above 1 from giving a negative reciprocal.
    return Vector4{t, t < 1.0f ? 1.0f / (1.0f - t) : 0.0f, 0.0f, 0.0f};
}
} // namespace

void BloomAndLensFlares::Start()
{
    // OnRenderImage calls CreateMaterials again and decides from the materials themselves, so
    // nothing is kept here from the support check.
    CreateMaterials();
    CheckSupport(false);
}

void BloomAndLensFlares::CreateMaterials()
{
    // Each field's current material goes in with its shader and the result replaces it, because
    // this runs again on every frame.
    screenBlendMaterial = CheckShaderAndCreateMaterial(screenBlendShader, screenBlendMaterial);
    lensFlareMaterial = CheckShaderAndCreateMaterial(lensFlareShader, lensFlareMaterial);
    vignetteMaterial = CheckShaderAndCreateMaterial(vignetteShader, vignetteMaterial);
    separableBlurMaterial = CheckShaderAndCreateMaterial(separableBlurShader, separableBlurMaterial);
    addMaterial = CheckShaderAndCreateMaterial(addShader, addMaterial);
    anamorphicFlareMaterial = CheckShaderAndCreateMaterial(anamorphicFlareShader, anamorphicFlareMaterial);
    brightPassMaterial = CheckShaderAndCreateMaterial(brightPassShader, brightPassMaterial);
}

void BloomAndLensFlares::AddTo(float intensity, qv::Ref<RenderTexture> from, qv::Ref<RenderTexture> to)
{
    addMaterial->SetFloat(L::EffectAmountProperty(), intensity);
    Graphics::Blit(from, to, addMaterial);
}

void BloomAndLensFlares::BlendFlares(qv::Ref<RenderTexture> from, qv::Ref<RenderTexture> to)
{
    lensFlareMaterial->SetVector(L::EffectFlareColorAProperty(), AsVector(flareColorA, lensFlareIntensity));
    lensFlareMaterial->SetVector(L::EffectFlareColorBProperty(), AsVector(flareColorB, lensFlareIntensity));
    lensFlareMaterial->SetVector(L::EffectFlareColorCProperty(), AsVector(flareColorC, lensFlareIntensity));
    lensFlareMaterial->SetVector(L::EffectFlareColorDProperty(), AsVector(flareColorD, lensFlareIntensity));
    Graphics::Blit(from, to, lensFlareMaterial);
}

void BloomAndLensFlares::BrightFilter(float threshold, float alphaFactor, qv::Ref<RenderTexture> from,
                                      qv::Ref<RenderTexture> to)
{
    brightPassMaterial->SetVector(L::EffectThresholdProperty(), ThresholdVector(threshold));
    brightPassMaterial->SetFloat(L::EffectBrightAlphaProperty(), alphaFactor);
    Graphics::Blit(from, to, brightPassMaterial);
}

void BloomAndLensFlares::Vignette(float amount, qv::Ref<RenderTexture> from, qv::Ref<RenderTexture> to)
{
    vignetteMaterial->SetFloat(L::EffectVignetteAmountProperty(), amount);
    Graphics::Blit(from, to, vignetteMaterial);
}

void BloomAndLensFlares::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    // Repeated here so that the null tests below see this frame's materials.
    CreateMaterials();
    // Only the branches this frame takes need their materials; the flare mode is read only with flares.
    const bool ghosts = lensFlares && lensFlareMode == 0;
    // Every flare mode except 0 takes the stretched branch; a mode other than 0 or 1 draws ghosts
    // there as well.
    const bool stretched = lensFlares && !ghosts;
    const bool ready =
        screenBlendMaterial != nullptr && brightPassMaterial != nullptr && separableBlurMaterial != nullptr &&
        (!lensFlares ||
         (ghosts ? lensFlareMaterial != nullptr && vignetteMaterial != nullptr
                 : anamorphicFlareMaterial != nullptr && addMaterial != nullptr &&
                       (lensFlareMode == 1 || (lensFlareMaterial != nullptr && vignetteMaterial != nullptr))));
    EffectTemporaries temporaries;
    qv::Ref<RenderTexture> half, q1, q2, q3;
    if (ready && source != nullptr)
    {
        const int32_t w = source->get_width(), h = source->get_height();
        // The lower limit of 1 keeps a tiny source from asking for an empty buffer: a height of 3
        // gives 3 / 4 = 0, raised to 1.
        half = temporaries.Take(std::max(w / 2, 1), std::max(h / 2, 1));
        q1 = temporaries.Take(std::max(w / 4, 1), std::max(h / 4, 1));
        q2 = temporaries.Take(std::max(w / 4, 1), std::max(h / 4, 1));
        q3 = temporaries.Take(std::max(w / 4, 1), std::max(h / 4, 1));
    }
    // When the materials aren't ready or the source is null, the four references are still null,
    // so this one test covers those cases as well as a buffer that couldn't be had.
    if (half == nullptr || q1 == nullptr || q2 == nullptr || q3 == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    const float aspect = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    // Shrinks in two steps, so 1920 x 1080 goes to 960 x 540 and then 480 x 270. The half-size
    // buffer isn't read after that and is given back early.
    Graphics::Blit(source, half, screenBlendMaterial, 2);
    Graphics::Blit(half, q1, screenBlendMaterial, 2);
    temporaries.Release(half);
    BrightFilter(FiniteSetting(bloomThreshold, 0.5f, m_WarnedNonFinite, this), brightAlphaFactor, q1, q2);
    // Writes the corrected count back to the setting. At least one round must run, since q1 still
    // holds the unfiltered quarter image until the blur loop overwrites it.
    if (bloomBlurIterations < 1)
        bloomBlurIterations = 1;
    // Every iteration spreads as far as the whole count asks, not a growing step.
    const float spread =
        static_cast<float>(bloomBlurIterations) * FiniteSetting(blurSpread, 1.5f, m_WarnedNonFinite, this) * kStep;
    const auto offsets = [this](float x, float y) {
        separableBlurMaterial->SetVector(L::EffectBlurOffsetsProperty(), Vector4{x, y, 0.0f, 0.0f});
    };
    // Blurs vertically into q3, then horizontally into q1. Only the first round reads q2, and none
    // writes it, so the unblurred bright parts are still there for the ghosts. The last vertical
    // result stays in q3, where the stretched flares start.
    for (int32_t i = 0; i < bloomBlurIterations; ++i)
    {
        offsets(0.0f, spread);
        Graphics::Blit(i == 0 ? q2 : q1, q3, separableBlurMaterial);
        // Dividing by the aspect makes both directions reach equally far in pixels. With two
        // rounds, a spread of 1.5 and 1920 x 1080, the vertical offset is 3 / 512 of 1080, about
        // 6.3 pixels, and the horizontal one is about 6.3 pixels too.
        offsets(spread / aspect, 0.0f);
        Graphics::Blit(q3, q1, separableBlurMaterial);
    }
    if (ghosts)
    {
        // Filters the bright parts a second time with the flares' own threshold. From here q2 is
        // scratch space.
        BrightFilter(lensFlareThreshold, 0.0f, q2, q3);
        // An offset of two texels of the quarter-size buffer, whatever the blur settings are: 2 /
        // 270 for a height of 270.
        offsets(0.0f, 2.0f / static_cast<float>(q1->get_height()));
        Graphics::Blit(q3, q2, separableBlurMaterial);
        offsets(2.0f / static_cast<float>(q1->get_width()), 0.0f);
        Graphics::Blit(q2, q3, separableBlurMaterial);
        Vignette(0.975f, q3, q2);
        BlendFlares(q2, q1);
    }
    else if (stretched)
    {
        anamorphicFlareMaterial->SetVector(L::EffectFlareThresholdProperty(), ThresholdVector(lensFlareThreshold));
        // The flare colour's alpha is part of the scale and is itself scaled: the default {0.4,
        // 0.4, 0.8, 0.75} at intensity 1 becomes {0.3, 0.3, 0.6, 0.5625}.
        anamorphicFlareMaterial->SetVector(L::EffectFlareTintProperty(),
                                           AsVector(flareColorA, flareColorA.a * lensFlareIntensity));
        Graphics::Blit(q3, q2, anamorphicFlareMaterial, 2);
        Graphics::Blit(q2, q3, anamorphicFlareMaterial, 3);
        anamorphicFlareMaterial->SetVector(L::EffectBlurOffsetsProperty(),
                                           Vector4{blurSpread / aspect * kStep, 0.0f, 0.0f, 0.0f});
        const auto stretch = [this](float width, const qv::Ref<RenderTexture>& from, const qv::Ref<RenderTexture>& to)
        {
            anamorphicFlareMaterial->SetFloat(L::EffectStretchWidthProperty(), width);
            Graphics::Blit(from, to, anamorphicFlareMaterial, 1);
        };
        // The width doubles each time, 3.5, 7 and 14 by default, and the three draws leave the
        // result in q2.
        stretch(flareStretchWidth, q3, q2);
        stretch(2.0f * flareStretchWidth, q2, q3);
        stretch(4.0f * flareStretchWidth, q3, q2);
        // Both blits blur horizontally with the same offset. Going to q3 and back keeps the result
        // in q2 for any count, including zero.
        for (int32_t i = 0; i < flareBlurIterations; ++i)
        {
            offsets(2.0f * flareStretchWidth / aspect * kStep, 0.0f);
            Graphics::Blit(q2, q3, separableBlurMaterial);
            Graphics::Blit(q3, q2, separableBlurMaterial);
        }
        if (lensFlareMode != 1)
        {
            // Takes the stretched flares as input for the ghosts and draws the ghosts into q2, so
            // that the single AddTo below brings both to q1.
            Vignette(1.0f, q2, q3);
            BlendFlares(q3, q2);
        }
        AddTo(1.0f, q2, q1);
    }
    screenBlendMaterial->SetFloat(L::EffectIntensityProperty(),
                                  FiniteSetting(bloomIntensity, 1.0f, m_WarnedNonFinite, this));
    // The blit's own input is q1, so the full-size source has to reach the shader through a
    // property.
    screenBlendMaterial->SetTexture(L::EffectColorBufferProperty(), source);
    Graphics::Blit(q1, destination, screenBlendMaterial, screenBlendMode);
}
} // namespace Game
