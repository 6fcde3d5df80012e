/*
 * Registers the first family's types and runs their per-frame work. A concrete effect's
 * OnRenderImage pulls its material from get_material, which builds it lazily, writes this frame's
 * settings into it and ends in one blit: through BlitOrCopy for the colour effects, through
 * ImageEffectUtil::RenderDistortion for Twirl and Vortex. Start switches an effect off where it
 * cannot run, and OnDisable drops the material, so the next get_material builds a fresh one.
 * Settings that must be finite pass through FiniteOr, whose single warning flag is shared by the
 * whole effect.
 */
#include "Game/Camera/ImageEffects/ImageEffect.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Reflection.h"

namespace
{
// The camera type's full name followed by its assembly name, the form the RequiredComponents
// attribute is given below.
constexpr const char* kImageEffectCamera = "TarvoEngine.Camera, TarvoEngine";

// Registration shared by the six concrete effects. Start, OnDisable and get_material are
// registered once, on the ImageEffect base; only OnRenderImage is registered per class, since each
// effect has its own.
template <class T, class Builder> void EffectClass(Builder& t, const char* menu)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, menu);
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    // Builder is a template parameter, so the call needs the template keyword to parse.
    t.template Method<&T::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
} // namespace

QV_DEFINE_TYPE(Game::ImageEffect, "", "ImageEffect")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, kImageEffectCamera);
    t.Method<&ImageEffect::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ImageEffect::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&ImageEffect::get_material>("get_material");
}
QV_DEFINE_TYPE(Game::ImageEffectUtil, "", "ImageEffectUtil")
{
    t.Method<&ImageEffectUtil::RenderDistortion>("RenderDistortion");
    // Chained on what Method returns, Attr marks this one method as obsolete; t.Attr would mark
    // the whole type.
    t.Method<&ImageEffectUtil::Blit>("Blit").Attr(&System::ObsoleteAttribute::s_Type,
                                                  "Use Graphics.Blit(source,dest) instead");
    t.Method<&ImageEffectUtil::BlitWithMaterial>("BlitWithMaterial")
        .Attr(&System::ObsoleteAttribute::s_Type, "Use Graphics.Blit(source, destination, material) instead");
}
QV_DEFINE_TYPE(Game::ColorCorrectionRamp, "", "ColorCorrectionRamp")
{
    EffectClass<ColorCorrectionRamp>(t, "Image Effects/Color Correction (Ramp)");
}
QV_DEFINE_TYPE(Game::Grayscale, "", "Grayscale")
{
    EffectClass<Grayscale>(t, "Image Effects/Grayscale");
}
QV_DEFINE_TYPE(Game::SepiaTone, "", "SepiaTone")
{
    EffectClass<SepiaTone>(t, "Image Effects/Sepia Tone");
}
QV_DEFINE_TYPE(Game::EdgeDetectionColor, "", "EdgeDetectionColor")
{
    EffectClass<EdgeDetectionColor>(t, "Image Effects/Edge Detection (Color)");
}
QV_DEFINE_TYPE(Game::Twirl, "", "Twirl")
{
    EffectClass<Twirl>(t, "Image Effects/Twirl");
}
QV_DEFINE_TYPE(Game::Vortex, "", "Vortex")
{
    EffectClass<Vortex>(t, "Image Effects/Vortex");
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Vector2;

void ImageEffect::Start()
{
    // The null test has to stand before get_isSupported, which is called through the shader.
    if (!TarvoEngine::SystemInfo::get_supportsImageEffects() || shader == nullptr || !shader->get_isSupported())
        set_enabled(false);
}

qv::Ref<Material> ImageEffect::get_material()
{
    // A null result is not remembered as a failure: the next call tries again, so a shader
    // assigned later is picked up. Once a material exists it is kept, and swapping the shader has
    // no effect on it until OnDisable has dropped it.
    if (m_Material == nullptr)
        m_Material = CreateHiddenMaterial(shader);
    return m_Material;
}

void ImageEffect::OnDisable()
{
    // Also clears the field, which is what lets get_material rebuild after the effect is enabled
    // again.
    DestroyHiddenMaterial(m_Material);
}

float ImageEffect::FiniteOr(float value, float fallback)
{
    // One flag serves all settings of the effect: if angle has already warned, a bad radius is
    // replaced silently.
    return FiniteSetting(value, fallback, m_WarnedNonFinite, this);
}

Vector2 ImageEffect::FiniteOr(Vector2 value, Vector2 fallback)
{
    // Components are judged separately: (NaN, 0.7) with fallback (0.5, 0.5) becomes (0.5, 0.7).
    return Vector2{FiniteOr(value.x, fallback.x), FiniteOr(value.y, fallback.y)};
}

void ImageEffect::BlitOrCopy(const qv::Ref<RenderTexture>& source, const qv::Ref<RenderTexture>& destination)
{
    // Effects set their material properties before calling this, and get_material returns the same
    // cached object here, so those values are the ones the blit uses.
    qv::Ref<Material> m = get_material();
    if (m != nullptr)
        TarvoEngine::Graphics::Blit(source, destination, m);
    else
        TarvoEngine::Graphics::Blit(source, destination);
}

void ImageEffectUtil::RenderDistortion(qv::Ref<Material> material, qv::Ref<RenderTexture> source,
                                       qv::Ref<RenderTexture> destination, float angle, Vector2 center, Vector2 radius)
{
    // Twirl and Vortex pass get_material() unchecked, so the null case ends here with a plain
    // copy.
    if (material == nullptr)
    {
        TarvoEngine::Graphics::Blit(source, destination);
        return;
    }
    // A negative texel height marks a source stored upside down. Angle 50 and centre (0.5, 0.3)
    // become -50 and (0.5, 0.7). This has to happen before the uploads below, as the matrix, the
    // vector and the float all use the mirrored values.
    if (source != nullptr && source->get_texelSize().y < 0.0f)
    {
        angle = -angle;
        center.y = 1.0f - center.y;
    }
    // A pure rotation about z, in degrees, without translation or scale; the centre travels
    // separately in the next vector.
    material->SetMatrix(L::EffectRotationProperty(),
                        TarvoEngine::Matrix4x4::TRS(TarvoEngine::Vector3::get_zero(),
                                                    TarvoEngine::Quaternion::Euler(0.0f, 0.0f, angle),
                                                    TarvoEngine::Vector3::get_one()));
    // Packed as x, y for the centre and z, w for the radius.
    material->SetVector(L::EffectCenterRadiusProperty(), TarvoEngine::Vector4{center.x, center.y, radius.x, radius.y});
    // Degrees to radians: 50 becomes about 0.873.
    material->SetFloat(L::EffectAngleProperty(), angle * 0.017453292f);
    TarvoEngine::Graphics::Blit(source, destination, material);
}

void ImageEffectUtil::Blit(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    TarvoEngine::Graphics::Blit(source, destination);
}

void ImageEffectUtil::BlitWithMaterial(qv::Ref<Material> material, qv::Ref<RenderTexture> source,
                                       qv::Ref<RenderTexture> destination)
{
    // The material comes first in this signature but last in Graphics::Blit.
    TarvoEngine::Graphics::Blit(source, destination, material);
}

void ColorCorrectionRamp::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    // Set on every frame, so a ramp changed while running shows at once.
    if (qv::Ref<Material> m = get_material(); m != nullptr)
        m->SetTexture(L::EffectRampTextureProperty(), textureRamp);
    BlitOrCopy(source, destination);
}

void Grayscale::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    if (qv::Ref<Material> m = get_material(); m != nullptr)
    {
        m->SetTexture(L::EffectRampTextureProperty(), textureRamp);
        m->SetFloat(L::EffectRampOffsetProperty(), FiniteOr(rampOffset, 0.0f));
    }
    BlitOrCopy(source, destination);
}

void SepiaTone::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    BlitOrCopy(source, destination);
}

void EdgeDetectionColor::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    if (qv::Ref<Material> m = get_material(); m != nullptr)
    {
        // The sign is lost in the square: 0.2 and -0.2 both give 0.04.
        const float t = FiniteOr(threshold, 0.2f);
        m->SetFloat(L::EffectThresholdProperty(), t * t);
    }
    BlitOrCopy(source, destination);
}

void Twirl::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    // The fallbacks repeat the field defaults in the header; change both together.
    ImageEffectUtil::RenderDistortion(get_material(), source, destination, FiniteOr(angle, 50.0f),
                                      FiniteOr(center, Vector2{0.5f, 0.5f}), FiniteOr(radius, Vector2{0.3f, 0.3f}));
}

void Vortex::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    // Differs from Twirl in the default radius, 0.4 instead of 0.3, and in the shader its material
    // is built from.
    ImageEffectUtil::RenderDistortion(get_material(), source, destination, FiniteOr(angle, 50.0f),
                                      FiniteOr(center, Vector2{0.5f, 0.5f}), FiniteOr(radius, Vector2{0.4f, 0.4f}));
}
} // namespace Game
