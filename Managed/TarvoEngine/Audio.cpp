/*
 * Registers the audio delegates and classes with the type system and implements the two entry
 * points through which a script-fed clip reaches its script callbacks. Each entry point looks up
 * the delegate stored on the clip and invokes it, or does nothing when none is set.
 */
#include "Managed/TarvoEngine/Audio.h"

QV_DEFINE_DELEGATE(TarvoEngine::AudioClipPCMReaderCallback, "TarvoEngine", "AudioClip/PCMReaderCallback")
QV_DEFINE_DELEGATE(TarvoEngine::AudioClipPCMSetPositionCallback, "TarvoEngine", "AudioClip/PCMSetPositionCallback")
QV_DEFINE_DELEGATE(TarvoEngine::AudioSettingsConfigurationChangedHandler, "TarvoEngine",
                   "AudioSettings/ConfigurationChangedHandler")

QV_DEFINE_TYPE(TarvoEngine::Audio::AudioMixerGroup, "TarvoEngine.Audio", "AudioMixerGroup") {}
// The only audio type here whose registration has a body, because its two callback entry points
// are listed by name for reflection.
QV_DEFINE_TYPE(TarvoEngine::AudioClip, "TarvoEngine", "AudioClip")
{
    // The audio system calls these (typed calls); registered for reflection.
    using C = TarvoEngine::AudioClip;
    t.Method<&C::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal", qv::kMethodAttrPrivate);
    t.Method<&C::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal",
                                                        qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(TarvoEngine::AudioListener, "TarvoEngine", "AudioListener") {}
QV_DEFINE_TYPE(TarvoEngine::AudioSettings, "TarvoEngine", "AudioSettings") {}
QV_DEFINE_TYPE(TarvoEngine::AudioSource, "TarvoEngine", "AudioSource") {}

namespace TarvoEngine
{
void AudioClip::InvokePCMReaderCallback_Internal(qv::Ref<qv::Array<float>> data)
{
    // The field is copied to a local once, so the null test and the call use the same delegate
    // even if the field is replaced in between.
    if (qv::Ref<PCMReaderCallback> reader = m_PCMReaderCallback; !reader.IsNull())
        reader->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (qv::Ref<PCMSetPositionCallback> callback = m_PCMSetPositionCallback; !callback.IsNull())
        callback->Invoke(position);
}
} // namespace TarvoEngine

// The forwarding methods generated from Audio.api.
#include "Managed/TarvoEngine/Audio.api.inc"
