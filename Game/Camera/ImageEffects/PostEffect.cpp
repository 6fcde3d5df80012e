#include "Game/Camera/ImageEffects/PostEffect.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Platform/Qorvex/Reflection.h"

namespace
{
constexpr const char* kPostEffectCamera = "TarvoEngine.Camera, TarvoEngine";
constexpr uint32_t kPostEffectVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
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
    t.Method<static_cast<bool (Self::*)()>(&Self::CheckSupport)>("CheckSupport", kPostEffectVirtual);
    t.Method<static_cast<bool (Self::*)(bool)>(&Self::CheckSupport)>("CheckSupport", kPostEffectVirtual);
    t.Method<&Self::ShaderNotice>("ShaderNotice", kPostEffectVirtual);
    t.Method<&Self::ReportUnsupported>("ReportUnsupported", kPostEffectVirtual);
    t.Method<&Self::DrawBorder>("DrawBorder", kPostEffectVirtual);
    t.Method<&Self::Nothing>("Nothing", kPostEffectVirtual);
}
QV_DEFINE_TYPE(Game::CameraInfo, "", "CameraInfo")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Camera Info");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, kPostEffectCamera);
}
QV_DEFINE_TYPE(Game::Fisheye, "", "Fisheye")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Fisheye");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, kPostEffectCamera);
    t.Method<&Fisheye::CreateMaterials>("CreateMaterials", kPostEffectVirtual);
    t.Method<&Fisheye::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Fisheye::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Shader;

namespace
{
qv::Ref<System::String> JoinEffectText(std::initializer_list<qv::Ref<System::String>> parts)
{
    qv::Ref<System::String> s = System::String::FromUtf8("");
    for (const qv::Ref<System::String>& p : parts)
        s = System::String::Concat(s, p);
    return s;
}
} // namespace

qv::Ref<Material> PostEffect::CheckShaderAndCreateMaterial(qv::Ref<Shader> shader, qv::Ref<Material> material)
{
    if (shader == nullptr)
    {
        TarvoEngine::Debug::Log(System::String::Concat(L::EffectMissingShader(), ToString()));
        return nullptr;
    }
    if (material != nullptr && material->get_shader().get() == shader.get())
        return material;
    if (shader->get_isSupported())
        return CreateMaterial(shader, material);
    ReportUnsupported();
    TarvoEngine::Debug::LogError(
        JoinEffectText({L::EffectShaderUnsupportedHead(), shader->ToString(), L::EffectShaderUnsupportedMiddle(),
                        ToString(), L::EffectShaderUnsupportedTail()}));
    return nullptr;
}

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

bool PostEffect::CheckSupport(bool needDepth)
{
    if (TarvoEngine::SystemInfo::get_supportsImageEffects() && TarvoEngine::SystemInfo::get_supportsRenderTextures() &&
        (!needDepth ||
         TarvoEngine::SystemInfo::SupportsRenderTextureFormat(static_cast<TarvoEngine::RenderTextureFormat>(1))))
        return true;
    ReportUnsupported();
    return false;
}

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

void PostEffect::DrawBorder(qv::Ref<RenderTexture> destination, qv::Ref<Material> material)
{
    if (destination == nullptr || material == nullptr)
        return;
    using TarvoEngine::GL;
    RenderTexture::set_active(destination);
    GL::PushMatrix();
    GL::LoadOrtho();
    const float w = 1.0f / static_cast<float>(destination->get_width());
    const float h = 1.0f / static_cast<float>(destination->get_height());
    const float strips[4][4] = {{0, w, 0, 1}, {1 - w, 1, 0, 1}, {0, 1, 0, h}, {0, 1, 1 - h, 1}};
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        GL::Begin(kPostEffectQuads);
        for (const auto& s : strips)
        {
            GL::TexCoord2(0, 1);
            GL::Vertex3(s[0], s[2], 0.1f);
            GL::TexCoord2(1, 1);
            GL::Vertex3(s[1], s[2], 0.1f);
            GL::TexCoord2(1, 0);
            GL::Vertex3(s[1], s[3], 0.1f);
            GL::TexCoord2(0, 0);
            GL::Vertex3(s[0], s[3], 0.1f);
        }
        GL::End();
    }
    GL::PopMatrix();
}

void Fisheye::CreateMaterials()
{
    fisheyeMaterial = CheckShaderAndCreateMaterial(fisheyeShader, fisheyeMaterial);
}

void Fisheye::Start()
{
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
    const float a = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    fisheyeMaterial->SetVector(L::EffectAmountProperty(), TarvoEngine::Vector4{strengthX * a * k, strengthY * k,
                                                                               strengthX * a * k, strengthY * k});
    TarvoEngine::Graphics::Blit(source, destination, fisheyeMaterial);
}
} // namespace Game
