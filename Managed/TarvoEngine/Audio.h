#pragma once
// Audio as scripts see it: clips (facts, load state and the two PCM callbacks the audio system
// calls on its mixer thread), the listener's master volume, the configuration-changed notice, and
// sources. Natives in Runtime/Bindings/AudioBindings.cpp.
#include "Managed/TarvoEngine/Object.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
class AudioClip;
class AudioSource;

namespace Audio
{
// A mixer group asset; sources only pass it to the engine.
class AudioMixerGroup : public Object
{
    QV_CLASS(AudioMixerGroup, Object)
  public:
    AudioMixerGroup() = default;
};
} // namespace Audio
} // namespace TarvoEngine

// The members of the classes below, from Audio.api.
#include "Managed/TarvoEngine/Audio.api.h"

namespace TarvoEngine
{
struct AudioClipPCMReaderCallback : qv::DelegateOf<void(qv::Ref<qv::Array<float>>)>
{
    QV_DELEGATE(AudioClipPCMReaderCallback, void(qv::Ref<qv::Array<float>>))
};
struct AudioClipPCMSetPositionCallback : qv::DelegateOf<void(int32_t)>
{
    QV_DELEGATE(AudioClipPCMSetPositionCallback, void(int32_t))
};

#define TARVO_AUDIOCLIP_FIELDS(F)                                                                                      \
    F(public, qv::Ref<AudioClipPCMReaderCallback>, m_PCMReaderCallback, )                                              \
    F(public, qv::Ref<AudioClipPCMSetPositionCallback>, m_PCMSetPositionCallback, )
class AudioClip : public Object
{
    QV_CLASS(AudioClip, Object)
    QV_FIELDS(AudioClip, TARVO_AUDIOCLIP_FIELDS)
    // length in seconds, samples in sample frames; a clip fed by a download or by scripts answers
    // from its sound.
    QV_API_TarvoEngine_AudioClip using PCMReaderCallback = AudioClipPCMReaderCallback;
    using PCMSetPositionCallback = AudioClipPCMSetPositionCallback;

    // Called by the audio system (mixer thread) for a script-fed clip: the reader fills `data`
    // (left as it is without a reader); the position is in sample frames.
    void InvokePCMReaderCallback_Internal(qv::Ref<qv::Array<float>> data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};
#undef TARVO_AUDIOCLIP_FIELDS

using AudioClipArray = qv::Array<qv::Ref<AudioClip>>;

class AudioListener : public Behaviour
{
    QV_CLASS(AudioListener, Behaviour)
    // volume: the master volume of everything heard (not clamped).
    QV_API_TarvoEngine_AudioListener AudioListener() = default;
};

struct AudioSettingsConfigurationChangedHandler : qv::DelegateOf<void(bool)>
{
    QV_DELEGATE(AudioSettingsConfigurationChangedHandler, void(bool))
};

class AudioSettings : public System::Object
{
    QV_CLASS(AudioSettings, System::Object)
  public:
    using ConfigurationChangedHandler = AudioSettingsConfigurationChangedHandler;
    QV_API_TarvoEngine_AudioSettings
};

class AudioSource : public Behaviour
{
    QV_CLASS(AudioSource, Behaviour)
    // Play(delay): a delay counted in samples at 44100 Hz (non-zero is deprecated and logged);
    // Stop stops the one-shots too; PlayOneShot with a null or destroyed clip does nothing.
    QV_API_TarvoEngine_AudioSource AudioSource() = default;
    void Pause() { INTERNAL_CALL_Pause(this); }
};
} // namespace TarvoEngine
