/*
 * Serialises an audio mixer group and registers its class; loading with mode bit 4 replaces the
 * stored group ID with a newly generated one, so the transferred value survives only loads without
 * that bit.
 */
#include "Runtime/Audio/AudioMixerGroup.h"

#include "Runtime/Core/Utilities/Identifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <cstring>

template <typename TransferFunction> void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

TARVO_IMPLEMENT_TRANSFERS(AudioMixerGroup)

void AudioMixerGroup::OnAfterLoad(uint32_t mode)
{
    NamedObject::OnAfterLoad(mode);
    if ((mode & 4u) != 0)
    {
        unsigned char uuid[16];
        GenerateUUID(uuid);
        // The 16 UUID bytes fill the four 32-bit words exactly, in memory order and with no byte
        // swapping.
        std::memcpy(m_GroupID.data, uuid, sizeof uuid);
    }
}

void RegisterAudioMixerGroupClass()
{
    CompleteNativeClass({&TypeContainer<AudioMixerGroup>::rtti, TypeOf<NamedObject>(), "AudioMixerGroup", "", 273,
                         sizeof(AudioMixerGroup), &ProduceObjectOfClass<AudioMixerGroup>, false, false, nullptr,
                         nullptr, nullptr});
}
