/*
 * Shared helpers for image effects: they create and destroy hidden materials, ask a camera for
 * depth textures, warn once about bad settings and track temporary render textures. An
 * EffectTemporaries object gives back whatever it still holds when it goes out of scope, so an
 * early return leaks nothing taken through it.
 */
#include "Game/Camera/ImageEffects/EffectSupport.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;

qv::Ref<Material> CreateHiddenMaterial(const qv::Ref<TarvoEngine::Shader>& shader)
{
    if (shader == nullptr)
        return nullptr;
    qv::Ref<Material> m = Material::Create(shader);
    if (m != nullptr)
        m->set_hideFlags(static_cast<TarvoEngine::HideFlags>(61));
    return m;
}

// Takes the reference itself and nulls it, so a repeated call does nothing.
void DestroyHiddenMaterial(qv::Ref<Material>& material)
{
    if (material != nullptr)
        TarvoEngine::Object::DestroyImmediate(material);
    material = nullptr;
}

namespace
{
void AddDepthTextureBits(const qv::Ref<TarvoEngine::Component>& effect, int32_t bits)
{
    qv::Ref<TarvoEngine::Camera> camera = effect->get_gameObject()->GetComponent<TarvoEngine::Camera>();
    // The bits are added to the current mode, never replacing it: a camera already at 1 that is
    // asked for 2 ends up at 3.
    if (camera != nullptr)
        camera->set_depthTextureMode(
            static_cast<TarvoEngine::DepthTextureMode>(static_cast<int32_t>(camera->get_depthTextureMode()) | bits));
}
} // namespace

void AskForDepthNormals(qv::Ref<TarvoEngine::Component> effect)
{
    AddDepthTextureBits(effect, 2);
}

void AskForDepth(qv::Ref<TarvoEngine::Component> effect)
{
    AddDepthTextureBits(effect, 1);
}

// The flag belongs to the caller, which thereby decides how far "once" reaches.
void WarnOnce(qv::Ref<System::String> text, bool& warned, qv::Ref<TarvoEngine::Component> effect)
{
    if (warned)
        return;
    warned = true;
    qv::Ref<TarvoEngine::GameObject> go = effect->get_gameObject();
    GameDebug::Warn(System::String::Concat(text, go->get_name()), go);
}

// NaN and both infinities give the fallback; other values pass unchanged, however large.
float FiniteSetting(float value, float fallback, bool& warned, qv::Ref<TarvoEngine::Component> effect)
{
    if (std::isfinite(value))
        return value;
    WarnOnce(L::EffectNonFiniteSetting(), warned, effect);
    return fallback;
}

EffectTemporaries::~EffectTemporaries()
{
    for (qv::Ref<RenderTexture>& t : m_Held)
        if (t != nullptr)
        {
            qv::Ref<RenderTexture> held = t;
            t = nullptr;
            RenderTexture::ReleaseTemporary(held);
        }
}

// Looks for a free slot before acquiring, so a full holder returns null instead of a texture
// nobody tracks.
qv::Ref<RenderTexture> EffectTemporaries::Take(int32_t width, int32_t height)
{
    auto slot = std::find(std::begin(m_Held), std::end(m_Held), nullptr);
    if (slot == std::end(m_Held))
        return nullptr;
    qv::Ref<RenderTexture> t = RenderTexture::GetTemporary(std::max(1, width), std::max(1, height));
    *slot = t;
    return t;
}

void EffectTemporaries::Release(const qv::Ref<RenderTexture>& texture)
{
    auto slot = std::find(std::begin(m_Held), std::end(m_Held), texture);
    // A null texture would match an empty slot, hence the separate test. Textures not held here
    // are ignored.
    if (texture == nullptr || slot == std::end(m_Held))
        return;
    *slot = nullptr;
    RenderTexture::ReleaseTemporary(texture);
}
} // namespace Game
