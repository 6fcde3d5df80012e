#include "Game/Camera/ImageEffects/ShaftsTiltFog.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Transform.h"

#include <cmath>

QV_DEFINE_TYPE(Game::GlobalFog, "", "GlobalFog")
{
    using Self = Game::GlobalFog;
    Game::PostEffectClass(t, "Image Effects/Global Fog");
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::OnEnable>("OnEnable", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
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
    cameraNear = camera->get_nearClipPlane();
    cameraFar = camera->get_farClipPlane();
    cameraFov = camera->get_fieldOfView();
    cameraAspect = camera->get_aspect();
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    const float n = cameraNear, f = cameraFar;
    const float tanHalf = std::tan(cameraFov * 0.5f * 0.017453292f);
    const Vector3 toRight = t->get_right() * (n * tanHalf * cameraAspect);
    const Vector3 toTop = t->get_up() * (n * tanHalf);
    const Vector3 ahead = t->get_forward() * n;
    const Vector3 topLeft = ahead - toRight + toTop;
    const float scale = topLeft.get_magnitude() * f / n;
    const Vector3 corners[4] = {topLeft, ahead + toRight + toTop, ahead + toRight - toTop, ahead - toRight - toTop};
    TarvoEngine::Matrix4x4 rows = TarvoEngine::Matrix4x4::get_identity();
    for (int32_t i = 0; i < 4; ++i)
    {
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
    FrustumBlit(source, destination, fogMaterial, fogMode);
}

void GlobalFog::FrustumBlit(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination,
                            qv::Ref<Material> material, int32_t pass)
{
    using TarvoEngine::GL;
    if (material == nullptr)
        return;
    RenderTexture::set_active(destination);
    material->set_mainTexture(source);
    GL::PushMatrix();
    GL::LoadOrtho();
    material->SetPass(pass);
    GL::Begin(kQuads);
    const float corners[4][3] = {{0, 0, 3}, {1, 0, 2}, {1, 1, 1}, {0, 1, 0}};
    for (const auto& c : corners)
    {
        GL::MultiTexCoord2(0, c[0], c[1]);
        GL::Vertex3(c[0], c[1], c[2]);
    }
    GL::End();
    GL::PopMatrix();
}
} // namespace Game
