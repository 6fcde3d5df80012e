#include "Game/Graphs/Check/CutsceneExtrasCheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::CutsceneExtrasCheck, "", "CutsceneExtrasCheck")
{
    t.Method<&CutsceneExtrasCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void CutsceneExtrasCheck::Update()
{
    if (++frames == pauseFrame && qv::IsLive(reveal.get()))
    {
        TarvoEngine::Time::set_timeScale(0.0f);
        reveal->Restart();
    }
    if (!qv::IsLive(ramp.get()) || !qv::IsLive(target.get()))
        return;
    qv::Ref<TarvoEngine::Texture2D> texture = ramp->get_Texture();
    qv::Ref<TarvoEngine::Material> material = target->get_sharedMaterial();
    if (qv::IsLive(texture.get()) && qv::IsLive(material.get()) && material->get_mainTexture().get() != texture.get())
        material->set_mainTexture(texture);
}
} // namespace Game
