#pragma once
// A usual source at rest (its kept position unchanged, no motion, its levels and reverb send
// handed to its main channel): what the audio manager's per-frame pass needs of it, kept in the
// manager's array between frames (AudioManager::GetRestingSources). The pass walks the array
// before the source list and hands such a source only its distance's Doppler retune and roll-off
// answer; the entry goes when anything it took as given changed, and with the usual channel.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class AudioSource;
class SoundChannelInstance;
namespace FMOD
{
class Channel;
}

struct AudioRestingSource
{
    float place[4]; // the kept position when the entry was made, 0 in the fourth value
    // The node's change bits and the audio system's registration it was kept under: forgetting or
    // placing the position anew removes the entry first.
    const uint32_t* changedBits;
    uint32_t transformEpoch;
    AudioSource* source;
    SoundChannelInstance* channel;
    FMOD::Channel* voice;
    uint32_t channelChanges; // the channel's SoundChannelInstance::m_Changes then
    float pan2D;
    bool bypassReverbZones;
};

// The manager's array of them, and whether its source list may hold a source the array does not:
// set when a source joins the list or leaves the array, cleared by a walk of the list that found
// every source in the array (the pass then does not walk the list).
struct AudioRestingSources
{
    dynamic_array<AudioRestingSource> entries{kMemAudio};
    bool listWalkNeeded = true;
};
