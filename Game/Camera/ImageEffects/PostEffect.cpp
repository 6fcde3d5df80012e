/*
 * Registers the second effect family and implements its shared material handling, its
 * immediate-mode drawing helpers and four effects. Each of those effects calls CreateMaterials at
 * Start and again on every frame; that goes through CheckShaderAndCreateMaterial, which hands back
 * the existing material while its shader is unchanged. OnRenderImage then uploads the settings and
 * blits, or copies the source when a material, the source or a temporary is not available, so the
 * destination is written either way. Intermediate textures come from EffectTemporaries, which
 * gives them back when the callback's scope ends.
 */
#include "Game/Camera/ImageEffects/PostEffect.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

namespace
{
using Game::kPostEffectCamera;
using Game::kPostEffectVirtual;
using Game::PostEffectClass;
// The primitive mode handed to GL::Begin: each run of four vertices forms one quad.
constexpr int32_t kPostEffectQuads = 7;
} // namespace

QV_DEFINE_TYPE(Game::PostEffect, "", "PostEffect")
{
    using Self = Game::PostEffect;
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, kPostEffectCamera);
    // The slot order the family's classes rely on.
    t.Method<&Self::CheckShaderAndCreateMaterial>("CheckShaderAndCreateMaterial", kPostEffectVirtual);
    t.Method<&Self::CreateMaterial>("CreateMaterial", kPostEffectVirtual);
    // CheckSupport is overloaded, so a bare member pointer would be ambiguous; the casts choose
    // the version without and the version with the depth argument.
    t.Method<static_cast<bool (Self::*)()>(&Self::CheckSupport)>("CheckSupport", kPostEffectVirtual);
    t.Method<static_cast<bool (Self::*)(bool)>(&Self::CheckSupport)>("CheckSupport", kPostEffectVirtual);
    t.Method<&Self::ShaderNotice>("ShaderNotice", kPostEffectVirtual);
    t.Method<&Self::ReportUnsupported>("ReportUnsupported", kPostEffectVirtual);
    t.Method<&Self::DrawBorder>("DrawBorder", kPostEffectVirtual);
    t.Method<&Self::Nothing>("Nothing", kPostEffectVirtual);
}
QV_DEFINE_TYPE(Game::PostEffectUtil, "", "PostEffectUtil")
{
    using Self = Game::PostEffectUtil;
    t.Method<&Self::DrawBorder>("DrawBorder");
    t.Method<&Self::DrawQuad>("DrawQuad");
    t.Method<&Self::DrawCameraPlane>("DrawCameraPlane");
    t.Method<&Self::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
// Only attributes are registered here; the type adds no methods of its own to the table.
QV_DEFINE_TYPE(Game::CameraInfo, "", "CameraInfo")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Camera Info");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, kPostEffectCamera);
}
QV_DEFINE_TYPE(Game::Fisheye, "", "Fisheye")
{
    PostEffectClass(t, "Image Effects/Fisheye");
    t.Method<&Fisheye::CreateMaterials>("CreateMaterials", kPostEffectVirtual);
    t.Method<&Fisheye::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Fisheye::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ImageAntialiasing, "", "ImageAntialiasing")
{
    using Self = Game::ImageAntialiasing;
    PostEffectClass(t, "Image Effects/Antialiasing (Image based)");
    t.template Method<&Self::CreateMaterials>("CreateMaterials", kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", qv::kMethodAttrPrivate);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::EdgeDetectionGeometry, "", "EdgeDetectionGeometry")
{
    using Self = Game::EdgeDetectionGeometry;
    PostEffectClass(t, "Image Effects/Edge Detection (Geometry)");
    t.template Method<&Self::CreateMaterials>("CreateMaterials", kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", qv::kMethodAttrPrivate);
    t.template Method<&Self::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::VignetteAndChromaticAberration, "", "VignetteAndChromaticAberration")
{
    using Self = Game::VignetteAndChromaticAberration;
    PostEffectClass(t, "Image Effects/Vignette and Chromatic Aberration");
    // Start's slot comes before CreateMaterials' in this effect.
    t.template Method<&Self::Start>("Start", kPostEffectVirtual);
    t.template Method<&Self::CreateMaterials>("CreateMaterials", kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Graphics;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Shader;
using TarvoEngine::Vector4;

namespace
{
// Folds the parts from left to right, so the text reads in the order of the list.
qv::Ref<System::String> JoinEffectText(std::initializer_list<qv::Ref<System::String>> parts)
{
    qv::Ref<System::String> s = System::String::FromUtf8("");
    for (const qv::Ref<System::String>& p : parts)
        s = System::String::Concat(s, p);
    return s;
}
} // namespace

// Returns the material an effect should keep for this shader; callers store the result over their
// old reference, including a null one. A missing shader is logged and gives null. As effects call
// this every frame, the message repeats for as long as the shader is missing.
qv::Ref<Material> PostEffect::CheckShaderAndCreateMaterial(qv::Ref<Shader> shader, qv::Ref<Material> material)
{
    if (shader == nullptr)
    {
        TarvoEngine::Debug::Log(System::String::Concat(L::EffectMissingShader(), ToString()));
        return nullptr;
    }
    // The usual path once the effect is running. The shaders are compared by identity, so
    // assigning another shader falls through and builds a new material.
    if (material != nullptr && material->get_shader().get() == shader.get())
        return material;
    if (shader->get_isSupported())
        return CreateMaterial(shader, material);
    // Two errors are logged for an unsupported shader: the general one for the effect, then one
    // naming the shader.
    ReportUnsupported();
    TarvoEngine::Debug::LogError(
        JoinEffectText({L::EffectShaderUnsupportedHead(), shader->ToString(), L::EffectShaderUnsupportedMiddle(),
                        ToString(), L::EffectShaderUnsupportedTail()}));
    return nullptr;
}

// Repeats the null and reuse checks because it is registered as a method in its own right and can
// be called directly. Unlike CheckShaderAndCreateMaterial, it returns null for an unsupported
// shader without logging anything.
qv::Ref<Material> PostEffect::CreateMaterial(qv::Ref<Shader> shader, qv::Ref<Material> material)
{
    if (shader == nullptr)
    {
        TarvoEngine::Debug::Log(System::String::Concat(L::EffectMissingShader(), ToString()));
        return nullptr;
    }
    if (material != nullptr && material->get_shader().get() == shader.get())
        return material;
    if (!shader->get_isSupported())
        return nullptr;
    qv::Ref<Material> made = Material::Create(shader);
    if (made == nullptr)
        return nullptr;
    // Never saved with the scene.
    made->set_hideFlags(static_cast<TarvoEngine::HideFlags>(52));
    return made;
}

bool PostEffect::CheckSupport()
{
    return CheckSupport(false);
}

// The render texture format is queried only when needDepth is set, so effects without that need
// pass on platforms lacking it. A failure is logged and returned; the effect's enabled state is
// not touched here.
bool PostEffect::CheckSupport(bool needDepth)
{
    if (TarvoEngine::SystemInfo::get_supportsImageEffects() && TarvoEngine::SystemInfo::get_supportsRenderTextures() &&
        (!needDepth ||
         TarvoEngine::SystemInfo::SupportsRenderTextureFormat(static_cast<TarvoEngine::RenderTextureFormat>(1))))
        return true;
    ReportUnsupported();
    return false;
}

// With a null shader the missing-shader text takes the place of the shader's name. The notice is a
// plain log entry; the error from ReportUnsupported follows only for a shader that exists and is
// unsupported.
void PostEffect::ShaderNotice(qv::Ref<Shader> shader)
{
    TarvoEngine::Debug::Log(JoinEffectText(
        {L::EffectShaderUnsupportedHead(), shader == nullptr ? L::EffectMissingShader() : shader->ToString(),
         L::EffectShaderUnsupportedMiddle(), ToString(), L::EffectShaderNoticeTail()}));
    if (shader != nullptr && !shader->get_isSupported())
        ReportUnsupported();
}

void PostEffect::ReportUnsupported()
{
    TarvoEngine::Debug::LogError(JoinEffectText({L::EffectUnsupportedHead(), ToString(), L::EffectUnsupportedTail()}));
}

namespace
{
// Quads (x1, x2, y1, y2) under an orthographic projection, each pass of the material in turn, with the
// texture coordinates (0, 1), (1, 1), (1, 0), (0, 0) at (x1, y1), (x2, y1), (x2, y2), (x1, y2).
template <size_t N>
void DrawOrthoQuads(const qv::Ref<RenderTexture>& destination, const qv::Ref<RenderTexture>& source,
                    const qv::Ref<Material>& material, const float (&quads)[N][4])
{
    using TarvoEngine::GL;
    // The destination is still the active render target when this returns.
    RenderTexture::set_active(destination);
    // A null source keeps the texture the material already has. DrawQuad depends on this, as it
    // sets the texture itself beforehand.
    if (source != nullptr)
        material->set_mainTexture(source);
    // Saves the current matrices, which LoadOrtho replaces; the PopMatrix at the end brings them
    // back for whatever draws next.
    GL::PushMatrix();
    GL::LoadOrtho();
    // A pass has to be set before Begin, so the whole list of quads is drawn again for each pass.
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        GL::Begin(kPostEffectQuads);
        for (const auto& q : quads)
        {
            GL::TexCoord2(0, 1);
            GL::Vertex3(q[0], q[2], 0.1f);
            GL::TexCoord2(1, 1);
            GL::Vertex3(q[1], q[2], 0.1f);
            GL::TexCoord2(1, 0);
            GL::Vertex3(q[1], q[3], 0.1f);
            GL::TexCoord2(0, 0);
            GL::Vertex3(q[0], q[3], 0.1f);
        }
        GL::End();
    }
    GL::PopMatrix();
}
} // namespace

void PostEffect::DrawBorder(qv::Ref<RenderTexture> destination, qv::Ref<Material> material)
{
    // Instance entry point for the static helper, so effects can reach it as a method of their
    // own.
    PostEffectUtil::DrawBorder(destination, material);
}

void PostEffectUtil::DrawBorder(qv::Ref<RenderTexture> destination, qv::Ref<Material> material)
{
    if (destination == nullptr || material == nullptr)
        return;
    // The size of one pixel in the 0 to 1 range of the orthographic projection. The casts matter:
    // in integers, 1 / width would be 0 for any width above 1.
    const float w = 1.0f / static_cast<float>(destination->get_width());
    const float h = 1.0f / static_cast<float>(destination->get_height());
    // Left, right, low-y and high-y strips, one pixel thick. For 200 x 100 pixels w is 0.005 and h
    // is 0.01, giving x from 0 to 0.005, x from 0.995 to 1, y from 0 to 0.01 and y from 0.99 to 1.
    // The strips overlap in the corners, so a blending material is applied twice there.
    const float strips[4][4] = {{0, w, 0, 1}, {1 - w, 1, 0, 1}, {0, 1, 0, h}, {0, 1, 1 - h, 1}};
    DrawOrthoQuads(destination, nullptr, material, strips);
}

void PostEffectUtil::DrawQuad(float x1, float x2, float y1, float y2, qv::Ref<RenderTexture> source,
                              qv::Ref<RenderTexture> destination, qv::Ref<Material> material)
{
    if (material == nullptr)
        return;
    // Set here rather than through DrawOrthoQuads, which ignores a null source; this way a null
    // source replaces the old texture too.
    material->set_mainTexture(source);
    const float quad[1][4] = {{x1, x2, y1, y2}};
    DrawOrthoQuads(destination, nullptr, material, quad);
}

// Draws the source on a rectangle that exactly fills the camera's view at the given distance.
void PostEffectUtil::DrawCameraPlane(float distance, qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination,
                                     qv::Ref<Material> material, qv::Ref<TarvoEngine::Camera> camera)
{
    using TarvoEngine::GL;
    if (material == nullptr || camera == nullptr)
        return;
    RenderTexture::set_active(destination);
    material->set_mainTexture(source);
    GL::PushMatrix();
    // With an identity view the vertices are already in camera space, where the camera looks along
    // negative z; hence -distance below.
    GL::LoadIdentity();
    GL::LoadProjectionMatrix(camera->get_projectionMatrix());
    // Half the vertical field of view, converted from degrees to radians.
    const float half = camera->get_fieldOfView() * 0.5f * 0.017453292f;
    const float c = std::cos(half) / std::sin(half);
    // c is the cotangent of the half angle, so y is tan(half) * distance and x is that times the
    // aspect. A field of view of 60, distance 10 and aspect 1.5 give y of about 5.77 and x of
    // about 8.66.
    const float x = camera->get_aspect() / c * distance, y = 1.0f / c * distance;
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        GL::Begin(kPostEffectQuads);
        GL::TexCoord2(0, 1);
        GL::Vertex3(-x, -y, -distance);
        GL::TexCoord2(1, 1);
        GL::Vertex3(x, -y, -distance);
        GL::TexCoord2(1, 0);
        GL::Vertex3(x, y, -distance);
        GL::TexCoord2(0, 0);
        GL::Vertex3(-x, y, -distance);
        GL::End();
    }
    GL::PopMatrix();
}

void PostEffectUtil::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    // Logs on each call, then passes the frame through unchanged.
    TarvoEngine::Debug::Log(L::EffectUtilCallback());
    TarvoEngine::Graphics::Blit(source, destination);
}

void Fisheye::CreateMaterials()
{
    fisheyeMaterial = CheckShaderAndCreateMaterial(fisheyeShader, fisheyeMaterial);
}

void Fisheye::Start()
{
    // CheckSupport is called for its error message; its answer is not used, and OnRenderImage
    // decides by the material alone.
    CreateMaterials();
    CheckSupport(false);
}

void Fisheye::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    if (fisheyeMaterial == nullptr || source == nullptr)
    {
        TarvoEngine::Graphics::Blit(source, destination);
        return;
    }
    constexpr float k = 0.15625f; // 80 / 512
    // The aspect scales only the horizontal strength. For 1920 x 1080 and both strengths 0.05, a
    // is about 1.78, x about 0.0139 and y about 0.0078; z and w repeat x and y.
    const float a = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    fisheyeMaterial->SetVector(L::EffectAmountProperty(), TarvoEngine::Vector4{strengthX * a * k, strengthY * k,
                                                                               strengthX * a * k, strengthY * k});
    TarvoEngine::Graphics::Blit(source, destination, fisheyeMaterial);
}

void ImageAntialiasing::CreateMaterials()
{
    // All six are prepared whatever the mode, so switching modes while running needs no extra
    // step, and a missing shader is logged even for a mode that is not selected.
    materialMode1 = CheckShaderAndCreateMaterial(shaderMode1, materialMode1);
    materialMode2 = CheckShaderAndCreateMaterial(shaderMode2, materialMode2);
    materialMode0 = CheckShaderAndCreateMaterial(shaderMode0, materialMode0);
    materialMode3 = CheckShaderAndCreateMaterial(shaderMode3, materialMode3);
    materialMode4 = CheckShaderAndCreateMaterial(shaderMode4, materialMode4);
    materialMode5 = CheckShaderAndCreateMaterial(shaderMode5, materialMode5);
}

void ImageAntialiasing::Start()
{
    CreateMaterials();
    CheckSupport(false);
}

// Gives null for a number outside 0 to 5, which the callback turns into a plain copy.
qv::Ref<Material> ImageAntialiasing::MaterialOfMode(int32_t m) const
{
    switch (m)
    {
    case 0:
        return materialMode0;
    case 1:
        return materialMode1;
    case 2:
        return materialMode2;
    case 3:
        return materialMode3;
    case 4:
        return materialMode4;
    case 5:
        return materialMode5;
    default:
        return nullptr;
    }
}

void ImageAntialiasing::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    // Negative modes count as 0. Values above 5 are left alone and find no material below.
    const int32_t m = mode < 0 ? 0 : mode;
    qv::Ref<Material> material = MaterialOfMode(m);
    if (material == nullptr || source == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    switch (m)
    {
    case 1:
        // Anisotropic filtering is raised for this blit only and set to 0 afterwards, not to its
        // earlier level.
        source->set_anisoLevel(4);
        Graphics::Blit(source, destination, material);
        source->set_anisoLevel(0);
        break;
    case 3:
        source->set_anisoLevel(0);
        // Both settings share one warning flag, so only the first value that is not finite is
        // reported.
        material->SetFloat(L::EffectOffsetScaleProperty(),
                           FiniteSetting(sampleOffsetScale, 0.2f, m_WarnedNonFinite, this));
        material->SetFloat(L::EffectBlurRadiusProperty(), FiniteSetting(sampleRadius, 18.0f, m_WarnedNonFinite, this));
        // Runs a single pass, picked by alternatePass, where modes 0, 1, 2 and 4 run the
        // material's full set.
        Graphics::Blit(source, destination, material, alternatePass ? 1 : 0);
        break;
    case 5:
    {
        source->set_anisoLevel(0);
        // Lives in this case's own braces, so the temporary goes back to the pool on the break as
        // well as on the early return.
        EffectTemporaries temporaries;
        qv::Ref<RenderTexture> t = temporaries.Take(source->get_width(), source->get_height());
        if (t == nullptr)
        {
            Graphics::Blit(source, destination);
            return;
        }
        // Pass 0 writes the intermediate image that the second blit reads. The second pass is 1,
        // or 2 with alternateSecondPass.
        Graphics::Blit(source, t, material, 0);
        Graphics::Blit(t, destination, material, alternateSecondPass ? 2 : 1);
        break;
    }
    default:
        // Modes 0, 2 and 4 end here: no settings to upload and no change to the source's
        // filtering.
        Graphics::Blit(source, destination, material);
        break;
    }
}

void EdgeDetectionGeometry::CreateMaterials()
{
    edgeMaterial = CheckShaderAndCreateMaterial(edgeShader, edgeMaterial);
}

void EdgeDetectionGeometry::Start()
{
    CreateMaterials();
    // The only effect here that asks for the depth format in its support check.
    CheckSupport(true);
}

void EdgeDetectionGeometry::OnEnable()
{
    // Done on enable, so the camera's texture mode is asked for again each time the effect comes
    // back on.
    AskForDepthNormals(this);
}

void EdgeDetectionGeometry::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    if (edgeMaterial == nullptr || source == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Point filtering gives the shader single texels instead of blends of neighbours, which would
    // soften the differences it looks for. The source stays in this mode afterwards.
    source->set_filterMode(TarvoEngine::FilterMode::Point);
    // Order matters to the shader: depth in x, normals in y and again in w, with z fixed at 1.
    edgeMaterial->SetVector(L::EffectSensitivityProperty(),
                            Vector4{sensitivityDepth, sensitivityNormals, 1.0f, sensitivityNormals});
    edgeMaterial->SetFloat(L::EffectEdgesOnlyProperty(), edgesOnly);
    const TarvoEngine::Color& bg = edgesOnlyBackground;
    edgeMaterial->SetVector(L::EffectBackgroundColorProperty(), Vector4{bg.r, bg.g, bg.b, bg.a});
    // Mode 0 uses pass 0; any other value, negative ones included, uses pass 1.
    Graphics::Blit(source, destination, edgeMaterial, mode != 0 ? 1 : 0);
}

void VignetteAndChromaticAberration::Start()
{
    CreateMaterials();
    CheckSupport(false);
}

void VignetteAndChromaticAberration::CreateMaterials()
{
    // The three calls do not depend on each other's result, so each missing or unsupported shader
    // gets its own message.
    vignetteMaterial = CheckShaderAndCreateMaterial(vignetteShader, vignetteMaterial);
    separableBlurMaterial = CheckShaderAndCreateMaterial(separableBlurShader, separableBlurMaterial);
    chromaticAberrationMaterial = CheckShaderAndCreateMaterial(chromaticAberrationShader, chromaticAberrationMaterial);
}

void VignetteAndChromaticAberration::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    // Declared before any texture is taken, so the copy path below also returns those that were
    // obtained when another one failed.
    EffectTemporaries temporaries;
    // They stay null when the condition below fails, which lets one test cover missing materials,
    // a missing source and a failed Take.
    qv::Ref<RenderTexture> c, half, q1, q2;
    if (vignetteMaterial != nullptr && separableBlurMaterial != nullptr && chromaticAberrationMaterial != nullptr &&
        source != nullptr)
    {
        const int32_t w = source->get_width(), h = source->get_height();
        c = temporaries.Take(w, h);
        // The casts drop the fraction: a width of 1921 gives 960 here and 480 for the quarter
        // size. Very small sources are covered by Take's minimum of one pixel.
        half = temporaries.Take(static_cast<int32_t>(w * 0.5f), static_cast<int32_t>(h * 0.5f));
        q1 = temporaries.Take(static_cast<int32_t>(w * 0.25f), static_cast<int32_t>(h * 0.25f));
        q2 = temporaries.Take(static_cast<int32_t>(w * 0.25f), static_cast<int32_t>(h * 0.25f));
    }
    if (c == nullptr || half == nullptr || q1 == nullptr || q2 == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    const float aspect = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    const float spread = FiniteSetting(blurSpread, 1.5f, m_WarnedNonFinite, this);
    // The blur input is shrunk in two steps, first to half size through pass 0 and then to quarter
    // size by a plain copy.
    Graphics::Blit(source, half, chromaticAberrationMaterial, 0);
    Graphics::Blit(half, q1);
    // Each round blurs vertically from q1 to q2 and horizontally back to q1, so the finished image
    // is in q1 whatever the number of rounds.
    for (int32_t i = 0; i < 2; ++i)
    {
        // One material serves both directions, so the offset has to be rewritten before each blit.
        // With spread 1.5 the vertical step is about 0.0029; at an aspect of 16:9 the horizontal
        // one is about 0.0016, which makes both equally long on screen.
        separableBlurMaterial->SetVector(L::EffectBlurOffsetsProperty(), Vector4{0.0f, spread / 512.0f, 0.0f, 0.0f});
        Graphics::Blit(q1, q2, separableBlurMaterial);
        separableBlurMaterial->SetVector(L::EffectBlurOffsetsProperty(),
                                         Vector4{spread / 512.0f / aspect, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(q2, q1, separableBlurMaterial);
    }
    vignetteMaterial->SetFloat(L::EffectIntensityProperty(), FiniteSetting(intensity, 0.375f, m_WarnedNonFinite, this));
    vignetteMaterial->SetFloat(L::EffectBlurProperty(), FiniteSetting(blur, 0.1f, m_WarnedNonFinite, this));
    // Must follow the blur loop, as q1 then holds the final blurred image the vignette shader
    // reads.
    vignetteMaterial->SetTexture(L::EffectBlurredTextureProperty(), q1);
    // Goes to the full-size temporary, not the destination, because the last blit needs the
    // vignetted frame as its input.
    Graphics::Blit(source, c, vignetteMaterial);
    chromaticAberrationMaterial->SetFloat(L::EffectChromaticStrengthProperty(),
                                          FiniteSetting(chromaticAberration, 0.2f, m_WarnedNonFinite, this));
    // Pass 1 of the material whose pass 0 did the first downsampling; this is the blit that writes
    // the destination.
    Graphics::Blit(c, destination, chromaticAberrationMaterial, 1);
}
} // namespace Game
