#pragma once
// The writing side of the ring a movie's tapped audio track plays through (the audio source's
// video output reads it on the mixer thread). Single producer, single consumer.
#include <cstdint>

struct AudioVideoOutput;

namespace AudioSampleRing
{
// Writes as many whole frames of the interleaved samples as there is room for and returns the
// samples written. A frame that reaches the ring's end continues at its start, byte for byte, so
// any channel count stays in step with the reader.
uint32_t Write(AudioVideoOutput& ring, const float* samples, uint32_t count, uint32_t channels);
} // namespace AudioSampleRing
