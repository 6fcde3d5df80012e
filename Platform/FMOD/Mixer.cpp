// The mixer thread: one block of the graph at a time, pulled from the output unit, into the sink.
#include "Platform/FMOD/Internal/KitObjects.h"

#include <chrono>
#include <cstring>

namespace FMOD
{
namespace Internal
{
namespace
{
const float* ProcessUnit(SystemObject& system, UnitObject& unit, size_t floats);

// The unit's input for this block: silence, the one input's own buffer, or the levelled sum; the
// last unit of a group's chain also takes the group's voices.
const float* MixInputs(SystemObject& system, UnitObject& unit, size_t floats)
{
    const size_t count = unit.inputs.Size();
    GroupObject* voiced =
        unit.group != nullptr && unit.group->Tail() == &unit && !unit.group->channels.Empty() ? unit.group : nullptr;
    if (count == 0 && voiced == nullptr)
        return system.zeroBuffer;
    if (count == 1 && unit.inputs[0]->mix == 1.0f && voiced == nullptr)
        return ProcessUnit(system, *unit.inputs[0]->input, floats);
    float* mix = unit.mixBuffer;
    // Silent inputs (the shared silence: idle units, the system's reverb) add nothing.
    bool written = false;
    for (size_t i = 0; i < count; ++i)
    {
        const Connection& link = *unit.inputs[i];
        const float* source = ProcessUnit(system, *link.input, floats);
        if (source == system.zeroBuffer)
            continue;
        const float gain = link.mix;
        if (!written && gain == 1.0f)
            std::memcpy(mix, source, floats * sizeof(float));
        else if (!written)
            for (size_t f = 0; f < floats; ++f)
                mix[f] = source[f] * gain;
        else
            for (size_t f = 0; f < floats; ++f)
                mix[f] += source[f] * gain;
        written = true;
    }
    if (voiced == nullptr)
        return written ? mix : system.zeroBuffer;
    if (!written)
        std::memset(mix, 0, floats * sizeof(float));
    MixVoices(system, *voiced, mix);
    return mix;
}

const float* ProcessUnit(SystemObject& system, UnitObject& unit, size_t floats)
{
    if (unit.processedBlock == system.blockCounter)
        return unit.result;
    unit.processedBlock = system.blockCounter;
    if (!unit.active)
        return unit.result = system.zeroBuffer;
    const float* in = MixInputs(system, unit, floats);
    const float* result = in;
    switch (unit.kind)
    {
    case UnitKind::Custom:
        if (!unit.bypass && unit.description.read != nullptr)
        {
            // The output starts as the input, so a unit that fails or writes nothing passes it on.
            std::memcpy(unit.outBuffer, in, floats * sizeof(float));
            unit.description.read(&unit.state, const_cast<float*>(in), unit.outBuffer, system.blockLength,
                                  system.mixChannels, system.mixChannels);
            result = unit.outBuffer;
        }
        break;
    case UnitKind::GroupHead:
    {
        const GroupObject& group = *unit.group;
        const float gain = group.mute ? 0.0f : group.volume;
        if (gain == 0.0f || in == system.zeroBuffer)
            result = system.zeroBuffer;
        else if (gain != 1.0f)
        {
            for (size_t f = 0; f < floats; ++f)
                unit.outBuffer[f] = in[f] * gain;
            result = unit.outBuffer;
        }
        break;
    }
    case UnitKind::Reverb:
        // No room is ever set on the system's reverb: it answers silence.
        result = system.zeroBuffer;
        break;
    case UnitKind::Mixer:
    case UnitKind::Output:
        break;
    }
    return unit.result = result;
}

// Frames between clock re-bases of the paced mixer: keeps frames x 1e9 inside 64 bits.
constexpr uint64_t kPacingRebaseFrames = 1u << 24;
} // namespace

const float* PullPlayedUnit(SystemObject& system, UnitObject& unit)
{
    unit.processedBlock = 0; // not the once-per-block result: each pull is the unit's next block
    return ProcessUnit(system, unit, static_cast<size_t>(system.blockLength) * system.mixChannels);
}

void MixOneBlock(SystemObject& system)
{
    const size_t floats = static_cast<size_t>(system.blockLength) * system.mixChannels;
    std::lock_guard<std::recursive_mutex> lock(system.graphMutex);
    ++system.blockCounter;
    system.blockStartClock = system.dspClock.load(std::memory_order_relaxed);
    // A unit that writes its input by mistake cannot leave noise in the shared silence.
    std::memset(system.zeroBuffer, 0, floats * sizeof(float));
    const float* out = system.root != nullptr ? ProcessUnit(system, *system.root, floats) : system.zeroBuffer;
    // Copied under the lock: once it is released a unit (and its buffer) may go.
    std::memcpy(system.sinkBuffer, out, floats * sizeof(float));
}

void RunMixer(SystemObject& system)
{
    using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC
    const uint64_t rate = static_cast<uint64_t>(system.mixRate);
    Clock::time_point base = Clock::now();
    uint64_t framesSinceBase = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(system.controlMutex);
            if (system.onDemand)
                system.controlChanged.wait(
                    lock, [&] { return system.stopRequested || system.blocksRequested > system.blocksDone; });
            else if (system.paced)
            {
                const Clock::time_point due = base + std::chrono::nanoseconds(framesSinceBase * 1000000000ull / rate);
                system.controlChanged.wait_until(lock, due, [&] { return system.stopRequested; });
            }
            if (system.stopRequested)
                return;
        }
        MixOneBlock(system);
        system.sink->Write(system.sinkBuffer, system.blockLength);
        system.dspClock.fetch_add(system.blockLength, std::memory_order_relaxed);
        bool caughtUp;
        {
            std::lock_guard<std::mutex> lock(system.controlMutex);
            ++system.blocksDone;
            caughtUp = system.blocksDone >= system.blocksRequested;
        }
        // Waiters want all they asked for: wake them once, when the mixer has nothing left to do.
        if (caughtUp)
            system.controlChanged.notify_all();

        framesSinceBase += system.blockLength;
        if (system.paced)
        {
            const Clock::time_point now = Clock::now();
            const auto behind = now - (base + std::chrono::nanoseconds(framesSinceBase * 1000000000ull / rate));
            // Far behind (a stalled machine): start again from now instead of catching up in a burst.
            if (behind > std::chrono::milliseconds(200))
            {
                base = now;
                framesSinceBase = 0;
            }
            else if (framesSinceBase >= kPacingRebaseFrames)
            {
                base += std::chrono::nanoseconds(framesSinceBase * 1000000000ull / rate);
                framesSinceBase = 0;
            }
        }
    }
}
} // namespace Internal
} // namespace FMOD
