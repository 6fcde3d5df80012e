/*
 * Registers three image effects with the type system and runs their frames as chains of blits.
 * Each OnRenderImage first calls CreateMaterials, then takes intermediate images from an
 * EffectTemporaries local, and copies source to destination when a material or image it needs is
 * missing. ColorCorrectionCurves also keeps lookup textures between frames, which have to be
 * created before UpdateParameters can bake them. ContrastEnhance and Crease share a pattern:
 * shrink the image, blur it vertically then horizontally between two equal targets, and combine
 * the result with the source.
 */
#include "Game/Camera/ImageEffects/CurvesContrastCrease.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"

#include <algorithm>
#include <cmath>

// Each effect's own operations follow the base's slots in this order.
QV_DEFINE_TYPE(Game::ColorCorrectionCurves, "", "ColorCorrectionCurves")
{
    using Self = Game::ColorCorrectionCurves;
    Game::PostEffectClass(t, "Image Effects/Color Correction");
    // The registration order matches the order of the virtual declarations in each class, which
    // differs between them: Start comes first here, CreateMaterials first in ContrastEnhance and
    // Crease. Change both places together.
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::Empty>("Empty", Game::kPostEffectVirtual);
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::OnEnable>("OnEnable", Game::kPostEffectVirtual);
    t.template Method<&Self::UpdateParameters>("UpdateParameters", Game::kPostEffectVirtual);
    t.template Method<&Self::UpdateTextures>("UpdateTextures", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
}
QV_DEFINE_TYPE(Game::ContrastEnhance, "", "ContrastEnhance")
{
    using Self = Game::ContrastEnhance;
    Game::PostEffectClass(t, "Image Effects/Contrast Enhance (Unsharp Mask)");
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
}
QV_DEFINE_TYPE(Game::Crease, "", "Crease")
{
    using Self = Game::Crease;
    Game::PostEffectClass(t, "Image Effects/Crease");
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::OnEnable>("OnEnable", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::AnimationCurve;
using TarvoEngine::Color;
using TarvoEngine::Graphics;
using TarvoEngine::RenderTexture;
using TarvoEngine::Texture2D;
using TarvoEngine::Vector4;

namespace
{
// A lookup texture of the effect: never saved, clamped, 8-bit colour without mips.
qv::Ref<Texture2D> LookupTexture(int32_t width, int32_t height)
{
    qv::Ref<Texture2D> t = Texture2D::Create(width, height, TarvoEngine::TextureFormat::ARGB32, false);
    if (t != nullptr)
    {
        t->set_hideFlags(static_cast<TarvoEngine::HideFlags>(52));
        // Clamping keeps a lookup at the last column from blending with column 0, which would mix
        // the two ends of a curve.
        t->set_wrapMode(TarvoEngine::TextureWrapMode::Clamp);
    }
    return t;
}

// The curve at t clamped to [0, 1]; a missing curve is the identity.
float CurveAt(const qv::Ref<AnimationCurve>& curve, float t)
{
    const float v = curve != nullptr ? curve->Evaluate(t) : t;
    // The finite test has to come before the clamp, since std::clamp passes NaN through. Any
    // non-finite result becomes 0, so positive infinity gives 0 and not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Stores v in all three colour channels, so a shader may read whichever it likes. A null texture
// is skipped, which lets the baking loop run without tests of its own.
void SetGrey(const qv::Ref<Texture2D>& texture, int32_t x, int32_t y, float v)
{
    if (texture != nullptr)
        texture->SetPixel(x, y, Color{v, v, v, 1.0f});
}

// (int)(size x scale), as the effect sizes its smaller targets.
int32_t Scaled(int32_t size, float scale)
{
    // The cast drops the fraction: 1366 x 0.25 = 341.5 gives 341.
    return static_cast<int32_t>(static_cast<float>(size) * scale);
}
} // namespace

void ColorCorrectionCurves::Start()
{
    CheckSupport(true);
    // Baking waits for OnRenderImage, where CreateMaterials has run first and made the textures it
    // writes to.
    updateTexturesOnStartup = true;
}

void ColorCorrectionCurves::CreateMaterials()
{
    // Runs on every rendered frame, so the existing material is passed in and the result stored
    // back in the same field.
    ccMaterial = CheckShaderAndCreateMaterial(simpleColorCorrectionCurvesShader, ccMaterial);
    ccDepthMaterial = CheckShaderAndCreateMaterial(colorCorrectionCurvesShader, ccDepthMaterial);
    selectiveCcMaterial = CheckShaderAndCreateMaterial(colorCorrectionSelectiveShader, selectiveCcMaterial);
    // The null tests keep the baked contents from one frame to the next. Rows 0, 1 and 2 hold red,
    // green and blue; UpdateParameters does not write row 3.
    if (rgbChannelTex == nullptr)
        rgbChannelTex = LookupTexture(256, 4);
    if (rgbDepthChannelTex == nullptr)
        rgbDepthChannelTex = LookupTexture(256, 4);
    if (zCurveTex == nullptr)
        zCurveTex = LookupTexture(256, 1);
}

void ColorCorrectionCurves::OnEnable()
{
    if (useDepthCorrection)
        AskForDepth(this);
}

void ColorCorrectionCurves::UpdateParameters()
{
    if (redChannel == nullptr || greenChannel == nullptr || blueChannel == nullptr)
        return;
    // Single precision, as the lookup has always been baked: 256 steps, one a column.
    for (float t = 0.0f; t <= 1.0f; t += 0.003921569f)
    {
        // Maps t = 0 to column 0 and t = 1 to column 255; the loop bound of 1 keeps x inside the
        // 256 columns.
        const int32_t x = static_cast<int32_t>(std::floor(t * 255.0f));
        SetGrey(rgbChannelTex, x, 0, CurveAt(redChannel, t));
        SetGrey(rgbChannelTex, x, 1, CurveAt(greenChannel, t));
        SetGrey(rgbChannelTex, x, 2, CurveAt(blueChannel, t));
        SetGrey(zCurveTex, x, 0, CurveAt(zCurve, t));
        // Same row layout as rgbChannelTex, for the depth-aware material; the depth curve itself
        // has a texture of its own with a single row.
        SetGrey(rgbDepthChannelTex, x, 0, CurveAt(depthRedChannel, t));
        SetGrey(rgbDepthChannelTex, x, 1, CurveAt(depthGreenChannel, t));
        SetGrey(rgbDepthChannelTex, x, 2, CurveAt(depthBlueChannel, t));
    }
    // One upload per texture after all pixels are set. The textures have no mips to update, and
    // they stay readable so that a later bake can write them again.
    for (const qv::Ref<Texture2D>& texture : {rgbChannelTex, rgbDepthChannelTex, zCurveTex})
        if (texture != nullptr)
            texture->Apply(false, false);
}

void ColorCorrectionCurves::UpdateTextures()
{
    // The render path bakes once after Start, so a curve changed later shows up when this or
    // UpdateParameters is called.
    UpdateParameters();
}

void ColorCorrectionCurves::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    if (updateTexturesOnStartup)
    {
        UpdateParameters();
        updateTexturesOnStartup = false;
    }
    // Asked again here because useDepthCorrection may have been switched on after OnEnable ran.
    if (useDepthCorrection)
        AskForDepth(this);
    const qv::Ref<TarvoEngine::Material>& curves = useDepthCorrection ? ccDepthMaterial : ccMaterial;
    EffectTemporaries temporaries;
    qv::Ref<RenderTexture> target = destination;
    // The selective swap is a second pass and needs the corrected image as its input, so the first
    // pass then goes to a temporary of the source's size instead of the destination.
    if (curves != nullptr && selectiveCc && selectiveCcMaterial != nullptr && source != nullptr)
        target = temporaries.Take(source->get_width(), source->get_height());
    // A selective pass that was asked for but cannot run drops the curves too, and the frame is
    // copied whole. The target is tested for null in the selective case alone; otherwise it is
    // simply the destination and is passed on as given.
    if (curves == nullptr || (selectiveCc && (selectiveCcMaterial == nullptr || target == nullptr)))
    {
        Graphics::Blit(source, destination);
        return;
    }
    curves->SetTexture(L::EffectColorLookupProperty(), rgbChannelTex);
    if (useDepthCorrection)
    {
        curves->SetTexture(L::EffectDepthCurveProperty(), zCurveTex);
        curves->SetTexture(L::EffectDepthColorLookupProperty(), rgbDepthChannelTex);
    }
    Graphics::Blit(source, target, curves);
    if (!selectiveCc)
        return;
    selectiveCcMaterial->SetColor(L::EffectFromColorProperty(), selectiveFromColor);
    selectiveCcMaterial->SetColor(L::EffectToColorProperty(), selectiveToColor);
    Graphics::Blit(target, destination, selectiveCcMaterial);
}

void ContrastEnhance::CreateMaterials()
{
    contrastCompositeMaterial = CheckShaderAndCreateMaterial(contrastCompositeShader, contrastCompositeMaterial);
    separableBlurMaterial = CheckShaderAndCreateMaterial(separableBlurShader, separableBlurMaterial);
}

void ContrastEnhance::Start()
{
    // False, unlike the other two effects: nothing here reads depth.
    CheckSupport(false);
}

void ContrastEnhance::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    EffectTemporaries temporaries;
    qv::Ref<RenderTexture> half, q1, q2;
    // On failure the three references stay null, so the single test below covers a missing
    // material, a null source and a temporary that could not be taken. A 1920 x 1080 source gives
    // 960 x 540 and two of 480 x 270.
    if (contrastCompositeMaterial != nullptr && separableBlurMaterial != nullptr && source != nullptr)
    {
        const int32_t w = source->get_width(), h = source->get_height();
        half = temporaries.Take(Scaled(w, 0.5f), Scaled(h, 0.5f));
        q1 = temporaries.Take(Scaled(w, 0.25f), Scaled(h, 0.25f));
        q2 = temporaries.Take(Scaled(w, 0.25f), Scaled(h, 0.25f));
    }
    if (half == nullptr || q1 == nullptr || q2 == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::Blit(source, half);
    Graphics::Blit(half, q1);
    // Offsets in the quarter image's own texels.
    const float spread = FiniteSetting(blurSpread, 1.0f, m_WarnedNonFinite, this);
    // Each offset is divided by the matching side, so the blur reaches equally many texels both
    // ways: with spread 1 and a height of 270 it is 1 / 270, about 0.0037.
    separableBlurMaterial->SetVector(L::EffectBlurOffsetsProperty(),
                                     Vector4{0.0f, spread / static_cast<float>(q1->get_height()), 0.0f, 0.0f});
    Graphics::Blit(q1, q2, separableBlurMaterial);
    // The same material serves both passes, so its offsets must be replaced between the two blits.
    // The second pass ends in q1, the image the composite reads.
    separableBlurMaterial->SetVector(L::EffectBlurOffsetsProperty(),
                                     Vector4{spread / static_cast<float>(q1->get_width()), 0.0f, 0.0f, 0.0f});
    Graphics::Blit(q2, q1, separableBlurMaterial);
    contrastCompositeMaterial->SetTexture(L::EffectBlurredImageProperty(), q1);
    // The fallbacks of 1, 0.5 and 0 repeat the field defaults, and the three settings share one
    // m_WarnedNonFinite flag.
    contrastCompositeMaterial->SetFloat(L::EffectAmountProperty(),
                                        FiniteSetting(intensity, 0.5f, m_WarnedNonFinite, this));
    contrastCompositeMaterial->SetFloat(L::EffectThresholdProperty(),
                                        FiniteSetting(threshold, 0.0f, m_WarnedNonFinite, this));
    Graphics::Blit(source, destination, contrastCompositeMaterial);
}

void Crease::CreateMaterials()
{
    blurMaterial = CheckShaderAndCreateMaterial(blurShader, blurMaterial);
    depthFetchMaterial = CheckShaderAndCreateMaterial(depthFetchShader, depthFetchMaterial);
    creaseApplyMaterial = CheckShaderAndCreateMaterial(creaseApplyShader, creaseApplyMaterial);
}

void Crease::Start()
{
    CheckSupport(true);
}

void Crease::OnEnable()
{
    // Unconditional, because the first pass of each frame fetches depth.
    AskForDepth(this);
}

void Crease::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    EffectTemporaries temporaries;
    qv::Ref<RenderTexture> hr, l1, l2;
    if (blurMaterial != nullptr && depthFetchMaterial != nullptr && creaseApplyMaterial != nullptr && source != nullptr)
    {
        const int32_t w = source->get_width(), h = source->get_height();
        hr = temporaries.Take(w, h);
        l1 = temporaries.Take(w / 2, h / 2);
        l2 = temporaries.Take(w / 2, h / 2);
    }
    if (hr == nullptr || l1 == nullptr || l2 == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    const float aspect = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    // The offset is a fraction of the image height, not a texel count as in ContrastEnhance. At
    // 1920 x 1080 with spread 1 it is 1 / 512 vertically and that over 1.78 horizontally, about
    // 2.1 source pixels either way, so the blur stays round.
    const float across = FiniteSetting(spread, 1.0f, m_WarnedNonFinite, this) / 512.0f;
    Graphics::Blit(source, hr, depthFetchMaterial);
    Graphics::Blit(hr, l1);
    // Each round blurs l1 into l2 and back, so the result is in l1 whatever the count. With
    // softness at 0 or below the loop is skipped and l1 is the plain half-size depth; each further
    // step costs two blits.
    for (int32_t i = 0; i < softness; ++i)
    {
        blurMaterial->SetVector(L::EffectBlurOffsetsProperty(), Vector4{0.0f, across, 0.0f, 0.0f});
        Graphics::Blit(l1, l2, blurMaterial);
        blurMaterial->SetVector(L::EffectBlurOffsetsProperty(), Vector4{across / aspect, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(l2, l1, blurMaterial);
    }
    // The apply pass gets both depths, sharp in hr and blurred in l1, so hr must not be reused as
    // a blur target.
    creaseApplyMaterial->SetTexture(L::EffectFullDepthProperty(), hr);
    creaseApplyMaterial->SetTexture(L::EffectBlurredDepthProperty(), l1);
    creaseApplyMaterial->SetFloat(L::EffectAmountProperty(), FiniteSetting(intensity, 0.5f, m_WarnedNonFinite, this));
    Graphics::Blit(source, destination, creaseApplyMaterial);
}
} // namespace Game
