/*
 * Darkens the camera image with an occlusion term drawn by one multi-pass material. Start decides
 * whether the effect can run, CreateMaterials builds the material on demand, and OnDisable drops
 * it so that a later frame builds a new one. OnRenderImage corrects the settings, draws occlusion
 * into a reduced target, optionally blurs it across and then down, and composites it. Each way out
 * of OnRenderImage writes the destination, with the plain source when a resource is missing.
 */
#include "Game/Camera/ImageEffects/AmbientOcclusion.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::ScreenSpaceAmbientOcclusion, "", "ScreenSpaceAmbientOcclusion")
{
    using Self = Game::ScreenSpaceAmbientOcclusion;
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Screen Space Ambient Occlusion");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, "TarvoEngine.Camera, TarvoEngine");
    t.Method<&Self::CreateMaterial>("CreateMaterial", qv::kMethodAttrPrivate | qv::kMethodAttrStatic);
    t.Method<&Self::DestroyMaterial>("DestroyMaterial", qv::kMethodAttrPrivate | qv::kMethodAttrStatic);
    t.Method<&Self::CreateMaterials>("CreateMaterials", qv::kMethodAttrPrivate);
    t.Method<&Self::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Self::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&Self::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&Self::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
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
// Pass indexes depend on the shader's layout: 0 to 2 are the occlusion variants, followed by the
// blur and the composite. Start compares the material's pass count with this total, so a shader
// change must be matched here.
constexpr int32_t kSSAOPasses = 5;
constexpr int32_t kBlurPass = 3;
constexpr int32_t kCompositePass = 4;
} // namespace

qv::Ref<Material> ScreenSpaceAmbientOcclusion::CreateMaterial(qv::Ref<TarvoEngine::Shader> shader)
{
    return CreateHiddenMaterial(shader);
}

void ScreenSpaceAmbientOcclusion::DestroyMaterial(qv::Ref<Material> material)
{
    DestroyHiddenMaterial(material);
}

void ScreenSpaceAmbientOcclusion::CreateMaterials()
{
    // Does nothing while a material is held, which lets OnRenderImage call it each frame. The
    // random texture is bound only at creation, so one assigned later reaches the shader with the
    // next new material.
    if (m_SSAOMaterial == nullptr && ssaoShader != nullptr && ssaoShader->get_isSupported())
    {
        m_SSAOMaterial = CreateMaterial(ssaoShader);
        if (m_SSAOMaterial != nullptr)
            m_SSAOMaterial->SetTexture(L::EffectRandomTextureProperty(), randomTexture);
    }
}

void ScreenSpaceAmbientOcclusion::Start()
{
    if (TarvoEngine::SystemInfo::get_supportsImageEffects() &&
        TarvoEngine::SystemInfo::SupportsRenderTextureFormat(static_cast<TarvoEngine::RenderTextureFormat>(1)))
    {
        // The material has to exist before its passes can be counted. With another count, the
        // fixed indexes for blur and composite could not be relied on.
        CreateMaterials();
        if (m_SSAOMaterial != nullptr && m_SSAOMaterial->get_passCount() == kSSAOPasses)
        {
            supported = true;
            return;
        }
    }
    // While this stays false, enabling the component again only lasts until the next
    // OnRenderImage, which turns it off.
    supported = false;
    set_enabled(false);
}

void ScreenSpaceAmbientOcclusion::OnEnable()
{
    AskForDepthNormals(this);
}

void ScreenSpaceAmbientOcclusion::OnDisable()
{
    DestroyMaterial(m_SSAOMaterial);
    // Cleared so that CreateMaterials sees no material and builds one after the component is
    // enabled again.
    m_SSAOMaterial = nullptr;
}

void ScreenSpaceAmbientOcclusion::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    // Turning off still leaves this frame written.
    if (!supported || ssaoShader == nullptr || !ssaoShader->get_isSupported())
    {
        // The flag dates from Start, but the shader is a public field that may have been cleared
        // or replaced since, so it is tested again each frame.
        set_enabled(false);
        Graphics::Blit(source, destination);
        return;
    }
    // OnDisable may have destroyed the material since Start made it.
    CreateMaterials();
    // The finite check comes first because std::clamp lets NaN through. Results are written back
    // to the public fields, so a radius of 3 reads as 1 afterwards. The warning flag is shared by
    // the float settings.
    radius = std::clamp(FiniteSetting(radius, 0.4f, m_WarnedNonFinite, this), 0.05f, 1.0f);
    occlusionIntensity = std::clamp(FiniteSetting(occlusionIntensity, 1.5f, m_WarnedNonFinite, this), 0.5f, 4.0f);
    blur = std::clamp(blur, 0, 4);
    // The lower limit of 1 keeps the size division below from dividing by zero.
    downsampling = std::clamp(downsampling, 1, 6);
    // The lower limit of 0.2 also bounds the reciprocal sent to the shader: it runs from 0.5 to 5.
    occlusionAttenuation = std::clamp(FiniteSetting(occlusionAttenuation, 1.0f, m_WarnedNonFinite, this), 0.2f, 2.0f);
    minZ = std::clamp(FiniteSetting(minZ, 0.01f, m_WarnedNonFinite, this), 0.00001f, 0.5f);
    qv::Ref<Material> m = m_SSAOMaterial;
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    EffectTemporaries temporaries;
    // The null tests must come before the source's size is read. A 1920x1080 source with
    // downsampling 2 gives a 960x540 target.
    qv::Ref<RenderTexture> occlusion =
        m == nullptr || camera == nullptr || source == nullptr
            ? nullptr
            : temporaries.Take(source->get_width() / downsampling, source->get_height() / downsampling);
    if (occlusion == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    const float w = static_cast<float>(source->get_width()), h = static_cast<float>(source->get_height());
    const float f = camera->get_farClipPlane();
    // Half the height of the far plane, from the vertical field of view in degrees. With 60
    // degrees and a far plane at 100, y is tan(30°) * 100, about 57.7, and at 16:9 the corner's x
    // is about 102.6.
    const float y = std::tan(camera->get_fieldOfView() * 0.017453292f * 0.5f) * f;
    m->SetVector(L::EffectFarCornerProperty(), Vector4{y * camera->get_aspect(), y, f, 0.0f});
    // The noise scale is the occlusion target's size over the random texture's: 960 over 64 gives
    // 15. Without a texture the divisor is 1.
    const float nw = randomTexture != nullptr ? static_cast<float>(randomTexture->get_width()) : 1.0f;
    const float nh = randomTexture != nullptr ? static_cast<float>(randomTexture->get_height()) : 1.0f;
    m->SetVector(L::EffectNoiseScaleProperty(), Vector4{static_cast<float>(occlusion->get_width()) / nw,
                                                        static_cast<float>(occlusion->get_height()) / nh, 0.0f, 0.0f});
    m->SetVector(L::EffectParamsProperty(), Vector4{radius, minZ, 1.0f / occlusionAttenuation, occlusionIntensity});
    // The sample count names the occlusion pass: only 0, 1 and 2 are occlusion passes.
    Graphics::Blit(blur == 0 ? source : nullptr, occlusion, m, std::clamp(sampleCount, 0, 2));
    // With blur 0 the reduced-size target goes straight to the composite.
    if (blur > 0)
    {
        qv::Ref<RenderTexture> across = temporaries.Take(source->get_width(), source->get_height());
        if (across == nullptr)
        {
            Graphics::Blit(source, destination);
            return;
        }
        // A step of blur pixels along x in texture coordinates: blur 2 at width 1920 gives 2/1920,
        // about 0.00104. The zero y keeps this pass horizontal.
        m->SetVector(L::EffectTexelOffsetProperty(), Vector4{static_cast<float>(blur) / w, 0.0f, 0.0f, 0.0f});
        m->SetTexture(L::EffectOcclusionTextureProperty(), occlusion);
        Graphics::Blit(nullptr, across, m, kBlurPass);
        // Released only after the pass has read it, and before the second full-size target is
        // taken.
        temporaries.Release(occlusion);
        qv::Ref<RenderTexture> down = temporaries.Take(source->get_width(), source->get_height());
        if (down == nullptr)
        {
            Graphics::Blit(source, destination);
            return;
        }
        // The vertical step divides by the height instead, and this pass reads the horizontal
        // result, so the two together blur in both directions.
        m->SetVector(L::EffectTexelOffsetProperty(), Vector4{0.0f, static_cast<float>(blur) / h, 0.0f, 0.0f});
        m->SetTexture(L::EffectOcclusionTextureProperty(), across);
        Graphics::Blit(source, down, m, kBlurPass);
        temporaries.Release(across);
        // From here the composite needs no knowledge of whether a blur ran.
        occlusion = down;
    }
    // Needed on both routes: without blur nothing is bound yet, and with blur the material still
    // refers to the released horizontal target.
    m->SetTexture(L::EffectOcclusionTextureProperty(), occlusion);
    Graphics::Blit(source, destination, m, kCompositePass);
}
} // namespace Game
