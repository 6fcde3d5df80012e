/*
 * Polls both cameras in each update and writes only on a difference, so a change to either mask is
 * settled in favour of the source.
 */
#include "Game/Scripts/Scene/MatchCameraCullingMask.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::MatchCameraCullingMask, "", Game::Names::kMatchCameraCullingMaskClass)
{
    t.Method<&MatchCameraCullingMask::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void MatchCameraCullingMask::Update()
{
    qv::Ref<TarvoEngine::Camera> own = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    if (!qv::IsLive(own.get()))
    {
        GameDebug::Warn(
            System::String::Concat(System::String::FromUtf8(Names::kCullingMaskNoCamera), get_gameObject()->get_name()),
            get_gameObject());
        set_enabled(false);
        return;
    }
    // An unset or dead source is passed over and the component stays enabled, so a source assigned
    // later is picked up.
    if (qv::IsLive(source.get()) && source->get_cullingMask() != own->get_cullingMask())
        own->set_cullingMask(source->get_cullingMask());
}
} // namespace Game
