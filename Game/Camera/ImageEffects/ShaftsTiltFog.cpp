/*
 * Draws three full-screen camera effects and registers their classes for reflection. Each frame,
 * OnRenderImage refreshes the materials, looks up the camera on the same object, sends the
 * settings and runs numbered shader passes into the destination. If a material or the camera is
 * missing, or a temporary texture comes back null, the source is copied instead. Values set on a
 * material stay there for the passes that follow, so the order of setters and blits is part of
 * each effect. SunShafts and TiltShift blur back and forth between two textures, while GlobalFog
 * draws a single quad whose corner numbers must match its matrix rows.
 */
#include "Game/Camera/ImageEffects/ShaftsTiltFog.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Transform.h"

#include <algorithm>
#include <cmath>

// Each effect's own operations follow the base's slots in this order.
QV_DEFINE_TYPE(Game::SunShafts, "", "SunShafts")
{
    using Self = Game::SunShafts;
    Game::PostEffectClass(t, "Image Effects/Sun Shafts");
    // The flags mark a virtual slot, so the registration order here has to stay that of the
    // declarations in the class.
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
    t.template Method<&Self::ClampBlurIterations>("ClampBlurIterations", Game::kPostEffectVirtual);
}
QV_DEFINE_TYPE(Game::TiltShift, "", "TiltShift")
{
    using Self = Game::TiltShift;
    Game::PostEffectClass(t, "Image Effects/Tilt shift");
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::OnEnable>("OnEnable", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
}
QV_DEFINE_TYPE(Game::GlobalFog, "", "GlobalFog")
{
    using Self = Game::GlobalFog;
    Game::PostEffectClass(t, "Image Effects/Global Fog");
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::OnEnable>("OnEnable", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
    // Static, so it is registered without the virtual flags and takes no slot.
    t.template Method<&Self::FrustumBlit>("FrustumBlit");
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Graphics;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

constexpr int32_t kQuads = 7; // the immediate mode's quads

// Runs at the start and again every frame: a material that still holds its shader is kept, and a
// changed shader gets a new one. A null result stays in the field and makes OnRenderImage copy the
// frame.
void SunShafts::CreateMaterials()
{
    sunShaftsMaterial = CheckShaderAndCreateMaterial(sunShaftsShader, sunShaftsMaterial);
    simpleClearMaterial = CheckShaderAndCreateMaterial(simpleClearShader, simpleClearMaterial);
}

void SunShafts::Start()
{
    CreateMaterials();
    // The depth format is demanded only when the mask will be built from depth. The result is
    // dropped, since OnRenderImage decides by what it actually obtained.
    CheckSupport(useDepthTexture);
    if (useDepthTexture)
        AskForDepth(this);
}

int32_t SunShafts::ClampBlurIterations(int32_t n)
{
    return std::clamp(n, 1, 4);
}

void SunShafts::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    // Asked again every frame, so switching useDepthTexture on after Start still takes effect.
    if (useDepthTexture)
        AskForDepth(this);
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    EffectTemporaries temporaries;
    qv::Ref<RenderTexture> blur, mask;
    if (sunShaftsMaterial != nullptr && simpleClearMaterial != nullptr && camera != nullptr && source != nullptr)
    {
        // Resolution 1 halves the size, 2 keeps it and any other value quarters it: a 1920x1080
        // source gives 960x540, 1920x1080 or 480x270.
        const int32_t divider = resolution == 1 ? 2 : resolution == 2 ? 1 : 4;
        const int32_t w = source->get_width() / divider, h = source->get_height() / divider;
        blur = temporaries.Take(w, h);
        mask = temporaries.Take(w, h);
    }
    // Both start null and are filled only when everything needed exists, so this one test covers a
    // missing input as well as a failed allocation.
    if (blur == nullptr || mask == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Without a sun transform the shafts start from the middle of the screen; the z of 0 is not
    // negative, so the colour below is not zeroed.
    const Vector3 v = sunTransform != nullptr ? camera->WorldToViewportPoint(sunTransform->get_position())
                                              : Vector3{0.5f, 0.5f, 0.0f};
    const float radius = FiniteSetting(sunShaftBlurRadius, 2.5f, m_WarnedNonFinite, this);
    const auto sendRadius = [&](float r) {
        sunShaftsMaterial->SetVector(L::EffectShaftBlurRadiusProperty(), Vector4{r, r, 0.0f, 0.0f});
    };
    const Vector4 sunPosition{v.x, v.y, v.z, maxRadius};
    sendRadius(radius);
    sunShaftsMaterial->SetVector(L::EffectSunPositionProperty(), sunPosition);
    sunShaftsMaterial->SetFloat(L::EffectNoSkyboxMaskProperty(), 1.0f - skyboxMaskWeight);
    if (useDepthTexture)
        Graphics::Blit(source, mask, sunShaftsMaterial, 2);
    else
    {
        // The skybox is drawn into the active target, so this texture must be made active first.
        // Pass 3 compares the source with it, and it is released at once because no later pass
        // reads it.
        qv::Ref<RenderTexture> sky = temporaries.Take(source->get_width(), source->get_height());
        RenderTexture::set_active(sky);
        TarvoEngine::GL::ClearWithSkybox(false, camera);
        sunShaftsMaterial->SetTexture(L::EffectSkyboxProperty(), sky);
        Graphics::Blit(source, mask, sunShaftsMaterial, 3);
        temporaries.Release(sky);
    }
    // Must come before the blurs, which read the mask and would spread whatever its edge texels
    // hold.
    DrawBorder(mask, simpleClearMaterial);
    // The clamped count is written back to the public setting, so an out-of-range value does not
    // survive the first frame drawn.
    radialBlurIterations = ClampBlurIterations(radialBlurIterations);
    // The radius in 1/768ths of the image, growing by six of them every pass.
    constexpr float kStep = 0.0013020834f;
    sendRadius(radius * kStep);
    sunShaftsMaterial->SetVector(L::EffectSunPositionProperty(), sunPosition);
    // Each round goes mask to blur and back, so the result always ends in the mask. The radius
    // sent after a blit serves the next one: with radius 2.5 and two rounds the four blurs use
    // about 0.0033, 0.0195, 0.0391 and 0.0586.
    for (int32_t i = 0; i < radialBlurIterations; ++i)
    {
        Graphics::Blit(mask, blur, sunShaftsMaterial, 1);
        sendRadius(static_cast<float>(2 * i + 1) * 6.0f * radius / 768.0f);
        Graphics::Blit(blur, mask, sunShaftsMaterial, 1);
        sendRadius(static_cast<float>(2 * i + 2) * 6.0f * radius / 768.0f);
    }
    // The intensity scales alpha too: white at 1.15 sends 1.15 in all four components.
    const Vector4 colour = v.z < 0.0f ? Vector4{0.0f, 0.0f, 0.0f, 0.0f}
                                      : Vector4{sunColor.r, sunColor.g, sunColor.b, sunColor.a} * sunShaftIntensity;
    sunShaftsMaterial->SetVector(L::EffectSunColorProperty(), colour);
    sunShaftsMaterial->SetTexture(L::EffectColorBufferProperty(), mask);
    Graphics::Blit(source, destination, sunShaftsMaterial, screenBlendMode != 0 ? 4 : 0);
}

void TiltShift::CreateMaterials()
{
    tiltShiftMaterial = CheckShaderAndCreateMaterial(tiltShiftShader, tiltShiftMaterial);
}

void TiltShift::Start()
{
    // Depth is required here without a setting to turn it off. The material is not built until the
    // first frame.
    CheckSupport(true);
}

void TiltShift::OnEnable()
{
    AskForDepth(this);
}

void TiltShift::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    // Kept at 1 or more because it divides the texture size below; 2 turns 1920x1080 into 960x540.
    downsampleDivider = std::clamp(downsampleDivider, 1, 4);
    if (downsampleDivider < 2)
        downsampleDivider = 1;
    // Zero is allowed: the blur loop is then skipped and the final pass gets the merely
    // downsampled image.
    blurIterations = std::clamp(blurIterations, 0, 4);
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    EffectTemporaries temporaries;
    qv::Ref<RenderTexture> c1, c2, l1, l2;
    if (tiltShiftMaterial != nullptr && camera != nullptr && source != nullptr)
    {
        const int32_t w = source->get_width(), h = source->get_height();
        c1 = temporaries.Take(w, h);
        c2 = temporaries.Take(w, h);
        l1 = temporaries.Take(w / downsampleDivider, h / downsampleDivider);
        l2 = temporaries.Take(w / downsampleDivider, h / downsampleDivider);
    }
    if (c1 == nullptr || c2 == nullptr || l1 == nullptr || l2 == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    // The casts matter: as integers 1920 / 1080 would give 1 instead of about 1.78.
    const float aspect = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    // Only the depth of this point is used, as a fraction of the far plane: a focal point of 30
    // with a far plane of 50 gives 0.6. The four results overwrite public fields, so values typed
    // there do not last.
    const Vector3 focus = t->get_position() + t->get_forward() * focalPoint;
    distance01 = camera->WorldToViewportPoint(focus).z / camera->get_farClipPlane();
    const float epsilon = TarvoEngine::Mathf::S().Epsilon;
    // For a focus between the camera and the far plane the range is practically 0 to 1; a focus
    // beyond the far plane, say 1.2, pushes the end out to it.
    start01 = std::min(distance01 - epsilon, 0.0f);
    end01 = std::max(distance01 + epsilon, 1.0f);
    curve = smoothness * distance01;
    tiltShiftMaterial->SetVector(L::EffectFocusParamsProperty(), Vector4{start01, distance01, end01, curve});
    tiltShiftMaterial->SetTexture(L::EffectFocusTextureProperty(), c1);
    // Blurs vertically from a to b, then horizontally back, so the result is in a and b is
    // scratch. Dividing by the aspect keeps the blur round: at 1920x1080 a spread of 1.5 is about
    // 3.2 pixels both ways.
    const auto blurPair =
        [&](float spread, int32_t pass, const qv::Ref<RenderTexture>& a, const qv::Ref<RenderTexture>& b)
    {
        tiltShiftMaterial->SetVector(L::EffectBlurOffsetsProperty(), Vector4{0.0f, spread / 512.0f, 0.0f, 0.0f});
        Graphics::Blit(a, b, tiltShiftMaterial, pass);
        tiltShiftMaterial->SetVector(L::EffectBlurOffsetsProperty(),
                                     Vector4{spread / aspect / 512.0f, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(b, a, tiltShiftMaterial, pass);
    };
    if (foregroundBlur)
    {
        Graphics::Blit(source, c1, tiltShiftMaterial, 0);
        Graphics::Blit(c1, l1);
        for (int32_t i = 0; i < foregroundBlurIterations; ++i)
            blurPair(maxBlurSpread * 0.75f, 3, l1, l2);
        Graphics::Blit(l1, c2, tiltShiftMaterial, 7);
        tiltShiftMaterial->SetTexture(L::EffectFocusTextureProperty(), c2);
    }
    else
    {
        RenderTexture::set_active(c1);
        TarvoEngine::GL::Clear(false, true, TarvoEngine::Color::get_black());
    }
    Graphics::Blit(source, c1, tiltShiftMaterial, 5);
    tiltShiftMaterial->SetTexture(L::EffectFocusTextureProperty(), c1);
    Graphics::Blit(source, l2);
    // The roles are swapped against the foreground blur: the result stays in l2, and l1 may be
    // overwritten because its content has already gone into c2.
    for (int32_t i = 0; i < blurIterations; ++i)
        blurPair(maxBlurSpread, 6, l2, l1);
    tiltShiftMaterial->SetTexture(L::EffectTiltBlurredProperty(), l2);
    Graphics::Blit(source, destination, tiltShiftMaterial, visualize ? 4 : 1);
}

void GlobalFog::CreateMaterials()
{
    fogMaterial = CheckShaderAndCreateMaterial(fogShader, fogMaterial);
}

void GlobalFog::Start()
{
    CheckSupport(true);
}

void GlobalFog::OnEnable()
{
    AskForDepth(this);
}

void GlobalFog::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    if (fogMaterial == nullptr || camera == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    // The camera's values replace these public fields every frame, so editing them has no effect
    // on the fog.
    cameraNear = camera->get_nearClipPlane();
    cameraFar = camera->get_farClipPlane();
    cameraFov = camera->get_fieldOfView();
    cameraAspect = camera->get_aspect();
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    const float n = cameraNear, f = cameraFar;
    // Half the vertical angle, turned from degrees into radians. Times the near distance it gives
    // half the near plane's height, and the aspect widens that to half the width.
    const float tanHalf = std::tan(cameraFov * 0.5f * 0.017453292f);
    const Vector3 toRight = t->get_right() * (n * tanHalf * cameraAspect);
    const Vector3 toTop = t->get_up() * (n * tanHalf);
    const Vector3 ahead = t->get_forward() * n;
    const Vector3 topLeft = ahead - toRight + toTop;
    // The distance from the camera to a far corner, the same for all four by symmetry. With near
    // 0.5, far 50, 60 degrees and aspect 4:3 the near corner is about 0.694 away, so this is about
    // 69.4.
    const float scale = topLeft.get_magnitude() * f / n;
    // The order is top left, top right, bottom right, bottom left; FrustumBlit's corner numbers
    // rely on it.
    const Vector3 corners[4] = {topLeft, ahead + toRight + toTop, ahead + toRight - toTop, ahead - toRight - toTop};
    TarvoEngine::Matrix4x4 rows = TarvoEngine::Matrix4x4::get_identity();
    for (int32_t i = 0; i < 4; ++i)
    {
        // Offsets from the camera in world directions, without its position, which is sent
        // separately.
        const Vector3 c = corners[i].get_normalized() * scale;
        rows.SetRow(i, Vector4{c.x, c.y, c.z, 0.0f});
    }
    fogMaterial->SetMatrix(L::EffectFrustumCornersProperty(), rows);
    const Vector3 p = t->get_position();
    fogMaterial->SetVector(L::EffectCameraPositionProperty(), Vector4{p.x, p.y, p.z, 0.0f});
    // A zero scale has no reciprocal: 0 goes instead of infinity.
    if (startDistance == 0.0f || heightScale == 0.0f)
        WarnOnce(L::EffectFogZeroScale(), m_WarnedZeroScale, this);
    const auto inverse = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    fogMaterial->SetVector(L::EffectStartDistanceProperty(),
                           Vector4{inverse(startDistance), scale - startDistance, 0.0f, 0.0f});
    fogMaterial->SetVector(L::EffectFogHeightProperty(), Vector4{height, inverse(heightScale), 0.0f, 0.0f});
    fogMaterial->SetFloat(L::EffectFogDensityProperty(), globalDensity * 0.01f);
    fogMaterial->SetColor(L::EffectFogColorProperty(), globalFogColor);
    // fogMode goes through unchanged as the pass number, so its values must follow the order of
    // the shader's passes.
    FrustumBlit(source, destination, fogMaterial, fogMode);
}

void GlobalFog::FrustumBlit(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination,
                            qv::Ref<Material> material, int32_t pass)
{
    using TarvoEngine::GL;
    // Nothing is drawn or bound in this case; OnRenderImage has already copied the frame when its
    // material is null.
    if (material == nullptr)
        return;
    RenderTexture::set_active(destination);
    material->set_mainTexture(source);
    GL::PushMatrix();
    // Makes 0 to 1 span the whole target, so the corners serve as both positions and texture
    // coordinates. The push and pop around it give later drawing its own matrices back.
    GL::LoadOrtho();
    material->SetPass(pass);
    GL::Begin(kQuads);
    const float corners[4][3] = {{0, 0, 3}, {1, 0, 2}, {1, 1, 1}, {0, 1, 0}};
    for (const auto& c : corners)
    {
        // The coordinate must precede its vertex, because a vertex takes the one current when it
        // is issued. The z that follows is a row index for the shader, not a depth.
        GL::MultiTexCoord2(0, c[0], c[1]);
        GL::Vertex3(c[0], c[1], c[2]);
    }
    GL::End();
    GL::PopMatrix();
}
} // namespace Game
