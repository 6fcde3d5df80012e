#pragma once
// The asset naming one group of an audio mixer (class 273). Sources route to it; with no mixer
// runtime in this engine a source with a group plays into its engine group as without one.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

struct AudioMixerGroupID
{
    uint32_t data[4] = {};
    static const char* GetTypeString() { return "GUID"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

class AudioMixerGroup : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit AudioMixerGroup(MemLabel label) : NamedObject(label) {}
    static const char* GetTypeString() { return "AudioMixerGroup"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    // A group made from code (mode bit 4) gets a fresh identity.
    void OnAfterLoad(uint32_t mode) override;

    // The mixer asset's class is not part of this engine: a plain reference.
    PPtr<Object> m_AudioMixer;
    AudioMixerGroupID m_GroupID;
    dynamic_array<PPtr<AudioMixerGroup>> m_Children{kMemDynamicArray};
};

void RegisterAudioMixerGroupClass();
