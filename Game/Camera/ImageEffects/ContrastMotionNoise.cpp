/*
 * Implements three camera effects. ContrastStretch reduces the image to a single pixel of
 * luminance, moves a stored 1 x 1 adaptation value with it over time and draws the image using
 * that value. MotionBlurAccumulation keeps one image-size texture between frames and draws each
 * new frame into it at partial weight. Noise draws the image with randomly placed grain and
 * scratch textures. Each builds its materials when they are needed, and each OnRenderImage copies
 * the source through unchanged when it lacks what it needs.
 */
#include "Game/Camera/ImageEffects/ContrastMotionNoise.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kEffectCamera = "TarvoEngine.Camera, TarvoEngine";
} // namespace

QV_DEFINE_TYPE(Game::ContrastStretch, "", "ContrastStretch")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Contrast Stretch");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Method<&ContrastStretch::get_materialLum>("get_materialLum");
    t.Method<&ContrastStretch::get_materialReduce>("get_materialReduce");
    t.Method<&ContrastStretch::get_materialAdapt>("get_materialAdapt");
    t.Method<&ContrastStretch::get_materialApply>("get_materialApply");
    t.Method<&ContrastStretch::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ContrastStretch::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&ContrastStretch::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&ContrastStretch::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
    t.Method<&ContrastStretch::CalculateAdaptation>("CalculateAdaptation", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::MotionBlurAccumulation, "", "MotionBlurAccumulation")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Motion Blur (Color Accumulation)");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, kEffectCamera);
    t.Method<&MotionBlurAccumulation::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MotionBlurAccumulation::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&MotionBlurAccumulation::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::Noise, "", "Noise")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Noise");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, kEffectCamera);
    t.Method<&Noise::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Noise::get_material>("get_material", qv::kMethodAttrFamily);
    t.Method<&Noise::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&Noise::SanitizeParameters>("SanitizeParameters", qv::kMethodAttrPrivate);
    t.Method<&Noise::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Graphics;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Vector4;

namespace
{
// Works on the caller's own field through the reference, so the material is built once and found
// there next time. A failed build leaves null and is tried again on the next call.
qv::Ref<Material> MaterialOf(qv::Ref<Material>& material, const qv::Ref<TarvoEngine::Shader>& shader)
{
    if (material == nullptr)
        material = CreateHiddenMaterial(shader);
    return material;
}

bool Supported(const qv::Ref<TarvoEngine::Shader>& shader)
{
    return shader != nullptr && shader->get_isSupported();
}

// Never returns less than 1, because Noise divides by it; a missing texture counts as one pixel
// wide. TextureHeight does the same for the height.
float TextureWidth(const qv::Ref<TarvoEngine::Texture>& t)
{
    return t != nullptr && t->get_width() > 0 ? static_cast<float>(t->get_width()) : 1.0f;
}

float TextureHeight(const qv::Ref<TarvoEngine::Texture>& t)
{
    return t != nullptr && t->get_height() > 0 ? static_cast<float>(t->get_height()) : 1.0f;
}
} // namespace

qv::Ref<Material> ContrastStretch::get_materialLum()
{
    return MaterialOf(m_MaterialLum, shaderLum);
}
qv::Ref<Material> ContrastStretch::get_materialReduce()
{
    return MaterialOf(m_MaterialReduce, shaderReduce);
}
qv::Ref<Material> ContrastStretch::get_materialAdapt()
{
    return MaterialOf(m_MaterialAdapt, shaderAdapt);
}
qv::Ref<Material> ContrastStretch::get_materialApply()
{
    return MaterialOf(m_MaterialApply, shaderApply);
}

void ContrastStretch::Start()
{
    if (!TarvoEngine::SystemInfo::get_supportsImageEffects() || !Supported(shaderAdapt) || !Supported(shaderApply) ||
        !Supported(shaderLum) || !Supported(shaderReduce))
        set_enabled(false);
}

void ContrastStretch::OnEnable()
{
    if (adaptRenderTex.IsNull())
        adaptRenderTex = qv::Array<qv::Ref<RenderTexture>>::New(2);
    // Fills only empty slots, so enabling again without a disable in between keeps the adaptation
    // reached so far.
    for (int32_t i = 0; i < 2; ++i)
        if ((*adaptRenderTex)[i] == nullptr)
        {
            qv::Ref<RenderTexture> t = RenderTexture::Create(1, 1, 32);
            t->set_hideFlags(static_cast<TarvoEngine::HideFlags>(61));
            (*adaptRenderTex)[i] = t;
        }
}

void ContrastStretch::OnDisable()
{
    if (!adaptRenderTex.IsNull())
        for (int32_t i = 0; i < 2; ++i)
        {
            // The slots are cleared but the array is kept, so that OnEnable finds the empty slots
            // and refills them.
            if ((*adaptRenderTex)[i] != nullptr)
                TarvoEngine::Object::DestroyImmediate((*adaptRenderTex)[i]);
            (*adaptRenderTex)[i] = nullptr;
        }
    DestroyHiddenMaterial(m_MaterialLum);
    DestroyHiddenMaterial(m_MaterialReduce);
    DestroyHiddenMaterial(m_MaterialAdapt);
    DestroyHiddenMaterial(m_MaterialApply);
}

qv::Ref<RenderTexture> ContrastStretch::get_CurrentAdaptation()
{
    // The mask limits the index to 0 or 1, whatever value the field holds.
    return adaptRenderTex.IsNull() ? nullptr : (*adaptRenderTex)[curAdaptIndex & 1];
}

void ContrastStretch::CalculateAdaptation(qv::Ref<TarvoEngine::Texture> curTexture)
{
    // The two textures swap roles on each frame: the one written last is now read, and the other
    // is written. That way the blit never reads the texture it is drawing to.
    const int32_t prev = curAdaptIndex & 1;
    curAdaptIndex = (prev + 1) % 2;
    const float speed = FiniteSetting(adaptationSpeed, 0.02f, m_WarnedNonFinite, this);
    // The power makes the step follow elapsed time instead of the frame count. A speed of 0.02
    // gives 0.02 at 1/30 second and about 0.01005 at 1/60, so two short frames move about as far
    // as a long one. The lower limit of 0.01 takes over on shorter frames: 1/120 second would give
    // about 0.005.
    const float lerp =
        std::clamp(1.0f - std::pow(1.0f - speed, 30.0f * TarvoEngine::Time::get_deltaTime()), 0.01f, 1.0f);
    qv::Ref<Material> adapt = get_materialAdapt();
    adapt->SetTexture(L::EffectCurrentLuminanceProperty(), curTexture);
    // A speed above 1 makes the base of the power negative, and a fractional exponent then yields
    // NaN, which passes through the clamp; 1 is sent in that case.
    adapt->SetVector(L::EffectAdaptParamsProperty(),
                     Vector4{std::isfinite(lerp) ? lerp : 1.0f,
                             FiniteSetting(limitMinimum, 0.2f, m_WarnedNonFinite, this),
                             FiniteSetting(limitMaximum, 0.6f, m_WarnedNonFinite, this), 0.0f});
    Graphics::Blit((*adaptRenderTex)[prev], (*adaptRenderTex)[curAdaptIndex], adapt);
}

void ContrastStretch::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    EffectTemporaries temporaries;
    // The order matters: a non-null current adaptation proves that the array exists before the
    // next test indexes it. Asking for the materials here also builds them.
    const bool ready = source != nullptr && get_CurrentAdaptation() != nullptr &&
                       (*adaptRenderTex)[1 - (curAdaptIndex & 1)] != nullptr && get_materialLum() != nullptr &&
                       get_materialReduce() != nullptr && get_materialAdapt() != nullptr &&
                       get_materialApply() != nullptr;
    qv::Ref<RenderTexture> lum = ready ? temporaries.Take(source->get_width(), source->get_height()) : nullptr;
    if (lum == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::Blit(source, lum, get_materialLum());
    // Halves until one pixel is left: 1920 x 1080 takes ten steps, by way of 15 x 8, 7 x 4 and 3 x
    // 2. The lower limit of 1 holds a side that is finished while the other still shrinks.
    while (lum->get_width() > 1 || lum->get_height() > 1)
    {
        qv::Ref<RenderTexture> half =
            temporaries.Take(std::max(1, lum->get_width() / 2), std::max(1, lum->get_height() / 2));
        // Leaves before CalculateAdaptation, so the stored adaptation and its index stay as they
        // were for this frame.
        if (half == nullptr)
        {
            Graphics::Blit(source, destination);
            return;
        }
        Graphics::Blit(lum, half, get_materialReduce());
        // The larger level is given back once it has been read, so the loop holds no more than two
        // levels at a time.
        temporaries.Release(lum);
        lum = half;
    }
    CalculateAdaptation(lum);
    // Must follow CalculateAdaptation, which switches the index: get_CurrentAdaptation now returns
    // the texture just written.
    get_materialApply()->SetTexture(L::EffectAdaptTextureProperty(), get_CurrentAdaptation());
    Graphics::Blit(source, destination, get_materialApply());
}

void MotionBlurAccumulation::Start()
{
    // Tested before the base's Start, because the effect can't work without a texture that lasts
    // between frames.
    if (!TarvoEngine::SystemInfo::get_supportsRenderTextures())
    {
        set_enabled(false);
        return;
    }
    ImageEffect::Start();
}

void MotionBlurAccumulation::OnDisable()
{
    ImageEffect::OnDisable();
    if (accumTexture != nullptr)
        TarvoEngine::Object::DestroyImmediate(accumTexture);
    accumTexture = nullptr;
}

void MotionBlurAccumulation::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    qv::Ref<Material> m = get_material();
    if (m == nullptr || source == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    const int32_t w = source->get_width(), h = source->get_height();
    // The kept texture must match the source's size, so a resize starts the accumulation again.
    // Copying the source in gives the first blend a real image to start from instead of undefined
    // contents.
    if (accumTexture == nullptr || accumTexture->get_width() != w || accumTexture->get_height() != h)
    {
        if (accumTexture != nullptr)
            TarvoEngine::Object::DestroyImmediate(accumTexture);
        accumTexture = RenderTexture::Create(w, h, 0);
        accumTexture->set_hideFlags(static_cast<TarvoEngine::HideFlags>(61));
        Graphics::Blit(source, accumTexture);
    }
    if (extraBlur)
    {
        EffectTemporaries temporaries;
        // Shrinking the accumulated image to a quarter and drawing it back softens the trail but
        // not the new frame, which is added afterwards. Without a buffer this step is skipped and
        // the rest still runs.
        if (qv::Ref<RenderTexture> quarter = temporaries.Take(w / 4, h / 4); quarter != nullptr)
        {
            Graphics::Blit(accumTexture, quarter);
            Graphics::Blit(quarter, accumTexture);
        }
    }
    // The upper limit of 0.92 leaves the new frame a weight of at least 0.08, so the picture can't
    // freeze on old frames. An amount of 0.8 gives a weight of 0.2.
    blurAmount = std::clamp(FiniteOr(blurAmount, 0.8f), 0.0f, 0.92f);
    m->set_mainTexture(accumTexture);
    m->SetFloat(L::EffectNewFrameWeightProperty(), 1.0f - blurAmount);
    // Draws into the kept texture first and then shows that texture, so what is on screen is also
    // what the next frame builds on.
    Graphics::Blit(source, accumTexture, m);
    Graphics::Blit(accumTexture, destination);
}

void Noise::Start()
{
    if (!TarvoEngine::SystemInfo::get_supportsImageEffects())
        set_enabled(false);
    else if (shaderRGB == nullptr || shaderYUV == nullptr)
    {
        TarvoEngine::Debug::Log(System::String::Concat(L::EffectNoiseNoShaders(), ToString()));
        set_enabled(false);
    }
    else if (!shaderRGB->get_isSupported())
        set_enabled(false);
    else if (!shaderYUV->get_isSupported())
        rgbFallback = true;
}

qv::Ref<Material> Noise::get_material()
{
    // The RGB material is built in every case, since both monochrome and the fallback use it; the
    // YUV one is left out under the fallback. With both built, monochrome can be switched while
    // running.
    MaterialOf(m_MaterialRGB, shaderRGB);
    if (!rgbFallback)
        MaterialOf(m_MaterialYUV, shaderYUV);
    return !rgbFallback && !monochrome ? m_MaterialYUV : m_MaterialRGB;
}

void Noise::OnDisable()
{
    DestroyHiddenMaterial(m_MaterialRGB);
    DestroyHiddenMaterial(m_MaterialYUV);
}

void Noise::SanitizeParameters()
{
    // Writes the limited value back into the setting it was given, so the rest of the frame reads
    // the fields directly.
    const auto into = [this](float& value, float fallback, float lo, float hi)
    { value = std::clamp(FiniteSetting(value, fallback, m_WarnedNonFinite, this), lo, hi); };
    into(grainIntensityMin, 0.1f, 0.0f, 5.0f);
    into(grainIntensityMax, 0.2f, 0.0f, 5.0f);
    into(scratchIntensityMin, 0.05f, 0.0f, 5.0f);
    into(scratchIntensityMax, 0.25f, 0.0f, 5.0f);
    // A minimum of 1 matters because OnRenderImage divides by this rate; grainSize below has a
    // minimum of 0.1 for the same reason.
    into(scratchFPS, 10.0f, 1.0f, 30.0f);
    into(scratchJitter, 0.01f, 0.0f, 1.0f);
    into(grainSize, 2.0f, 0.1f, 50.0f);
}

void Noise::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    using TarvoEngine::Random;
    SanitizeParameters();
    // A scratch keeps its place until its time runs out and then gets a new time and position. A
    // draw of 0.5 at a rate of 10 lasts 0.5 * 2 / 10 = 0.1 seconds.
    if (scratchTimeLeft <= 0.0f)
    {
        scratchTimeLeft = Random::get_value() * 2.0f / scratchFPS;
        scratchX = Random::get_value();
        scratchY = Random::get_value();
    }
    // Counts down before the material is tested, so scratch timing goes on even in frames that are
    // only copied.
    scratchTimeLeft -= TarvoEngine::Time::get_deltaTime();
    qv::Ref<Material> m = get_material();
    if (m == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    m->SetTexture(L::EffectGrainTextureProperty(), grainTexture);
    m->SetTexture(L::EffectScratchTextureProperty(), scratchTexture);
    const float sw = static_cast<float>(TarvoEngine::Screen::get_width());
    const float sh = static_cast<float>(TarvoEngine::Screen::get_height());
    // Each vector's draws in the order written (the arguments' own order is unspecified).
    const float grainX = Random::get_value();
    const float grainY = Random::get_value();
    // The first two numbers move the grain to a new place on each frame; the last two are how
    // often it repeats across the screen. A 128-pixel texture with grain size 2 on a 1920-pixel
    // screen repeats 1920 / 128 / 2 = 7.5 times.
    m->SetVector(L::EffectGrainOffsetScaleProperty(),
                 Vector4{grainX, grainY, sw / TextureWidth(grainTexture) / grainSize,
                         sh / TextureHeight(grainTexture) / grainSize});
    const float jitterX = Random::get_value();
    const float jitterY = Random::get_value();
    // Jitter is added to the held position without changing it, so a scratch shakes around one
    // place and doesn't wander off. No size setting applies to the scratch texture's repeat.
    m->SetVector(L::EffectScratchOffsetScaleProperty(),
                 Vector4{scratchX + jitterX * scratchJitter, scratchY + jitterY * scratchJitter,
                         sw / TextureWidth(scratchTexture), sh / TextureHeight(scratchTexture)});
    // Both strengths are drawn anew for each frame between their limits, so grain and scratches
    // flicker independently of each other.
    const float grain = Random::Range(grainIntensityMin, grainIntensityMax);
    const float scratch = Random::Range(scratchIntensityMin, scratchIntensityMax);
    m->SetVector(L::EffectIntensityProperty(), Vector4{grain, scratch, 0.0f, 0.0f});
    Graphics::Blit(source, destination, m);
}
} // namespace Game
