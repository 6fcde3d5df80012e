/*
 * Copies interleaved samples into a ring shared with a reader and moves the write position last,
 * so the reader sees only finished bytes.
 */
#include "Runtime/Video/AudioSampleRing.h"

#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cstring>

namespace AudioSampleRing
{
uint32_t Write(AudioVideoOutput& ring, const float* samples, uint32_t count, uint32_t channels)
{
    const uint32_t capacity = ring.capacityBytes;
    if (capacity == 0 || channels == 0 || samples == nullptr)
        return 0;
    const uint32_t frameBytes = channels * static_cast<uint32_t>(sizeof(float));
    const uint32_t write = ring.writePosition.load(std::memory_order_relaxed);
    const uint32_t read = ring.readPosition.load(std::memory_order_acquire);
    // Both positions run on without being reduced to the ring's size, so the unsigned difference
    // stays right when they wrap at 2^32.
    const uint32_t used = write - read;
    const uint32_t space = used < capacity ? capacity - used : 0;
    const uint64_t wanted = static_cast<uint64_t>(count / channels) * frameBytes;
    const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(wanted, space - space % frameBytes));
    // The mask needs a power-of-two capacity. With capacity 16, write 12 and 8 bytes to copy, 4 go
    // to offset 12 and 4 to the start.
    const uint32_t offset = write & (capacity - 1);
    const uint32_t first = std::min(bytes, capacity - offset);
    uint8_t* base = reinterpret_cast<uint8_t*>(ring.ring);
    std::memcpy(base + offset, samples, first);
    std::memcpy(base, reinterpret_cast<const uint8_t*>(samples) + first, bytes - first);
    ring.writePosition.store(write + bytes, std::memory_order_release);
    return bytes / sizeof(float);
}
} // namespace AudioSampleRing
