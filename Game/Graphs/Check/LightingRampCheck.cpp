/*
 * Hands the ramp's texture to the target renderer's shared material, trying again on each Update
 * until both exist.
 */
#include "Game/Graphs/Check/LightingRampCheck.h"

#include "Managed/TarvoEngine/Material.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LightingRampCheck, "", "LightingRampCheck")
{
    t.Method<&LightingRampCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void LightingRampCheck::Update()
{
    if (!qv::IsLive(ramp.get()) || !qv::IsLive(target.get()))
        return;
    qv::Ref<TarvoEngine::Texture2D> texture = ramp->get_Texture();
    qv::Ref<TarvoEngine::Material> material = target->get_sharedMaterial();
    // Comparing first avoids setting the same texture every frame, yet a ramp that returns a new
    // texture is still picked up.
    if (qv::IsLive(texture.get()) && qv::IsLive(material.get()) && material->get_mainTexture().get() != texture.get())
        material->set_mainTexture(texture);
}
} // namespace Game
