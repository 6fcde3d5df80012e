#pragma once
// A sample ring over a plain buffer, as an audio source's video output holds it, with the reader's
// side for tests.
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
struct Ring
{
    std::vector<float> storage;
    AudioVideoOutput output;
    explicit Ring(uint32_t capacityBytes) : storage(capacityBytes / sizeof(float))
    {
        output.ring = storage.data();
        output.capacityBytes = capacityBytes;
    }
    // The reader's side, as the audio source reads: whole frames, floats wrapping at the end.
    std::vector<float> Take(uint32_t channels, uint32_t maxFrames)
    {
        const uint32_t frameBytes = channels * 4;
        const uint32_t read = output.readPosition.load(), write = output.writePosition.load();
        const uint32_t frames = std::min((write - read) / frameBytes, maxFrames);
        const uint32_t mask = output.capacityBytes / 4 - 1;
        std::vector<float> out;
        for (uint32_t i = 0; i < frames * channels; ++i)
            out.push_back(storage[(read / 4 + i) & mask]);
        output.readPosition.store(read + frames * frameBytes);
        return out;
    }
};
} // namespace
