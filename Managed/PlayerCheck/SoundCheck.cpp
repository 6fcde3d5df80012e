/*
 * Polls the object's AudioSource in Update and prints when it goes from silent to playing.
 */
#include "Managed/PlayerCheck/SoundCheck.h"

#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::SoundCheck, "PlayerCheck", "SoundCheck")
{
    t.Method<&SoundCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void SoundCheck::Update()
{
    qv::Ref<TarvoEngine::AudioSource> source = GetComponent<TarvoEngine::AudioSource>();
    // A missing or destroyed source counts as silent.
    const bool playing = qv::IsLive(source.get()) && source->get_isPlaying();
    if (playing && !m_Playing)
        PrintToConsole("SoundCheck: %s plays at frame %d\n", get_gameObject()->get_name()->ToUtf8().c_str(),
                       int(TarvoEngine::Time::get_frameCount()));
    // Stored on every update: a sound heard in frames 5 to 7 is reported at 5 only.
    m_Playing = playing;
}
} // namespace PlayerCheck
