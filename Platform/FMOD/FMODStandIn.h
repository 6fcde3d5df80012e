#pragma once
// What only the stand-in has: the output drivers it pretends to find, the sink its mixer writes to,
// a way to drive the mixer block by block, injected failures of named kit calls, and a host's
// per-frame results handed to its voices in place. Main thread.
#include "Platform/FMOD/FMODCommon.h"
#include "Platform/FMOD/FMODSound.h"

#include <cstddef>

namespace FMOD
{
namespace StandIn
{
struct Driver
{
    const char* name;
    FMOD_GUID guid;
    int sampleRate;
    FMOD_SPEAKERMODE speakerMode;
    FMOD_CAPS caps;
    bool failsToStart; // setDriver and init answer FMOD_ERR_OUTPUT_INIT on it
};

enum class Sink
{
    Null,    // discards the blocks, paced by CLOCK_MONOTONIC at the output rate
    WavFile, // 32-bit float WAV file at `wavPath`, as fast as the mixer can make the blocks
};

struct Configuration
{
    const Driver* drivers;
    int driverCount;
    Sink sink;
    const char* wavPath;
    // The mixer thread makes blocks only when MixBlocks asks for them (tests and benchmarks).
    bool onDemand;
};

// The configuration new calls read (drivers at every driver query, the sink and mode at init).
// Null restores the default: one stereo 48000 Hz driver and the paced null sink. The caller keeps
// the configuration alive while systems use it.
void SetConfiguration(const Configuration* configuration);
const Configuration* GetConfiguration();

// The first failure of a WAV sink since the last SetConfiguration (the file cannot be made, a
// block is not written in full, or the file does not close), as a message naming the file; empty
// when there was none. Read it once the system that wrote the file is closed.
void GetOutputFailure(char* text, size_t size);

// Kit calls a test can make fail.
enum class Call
{
    SystemCreate,
    GetVersion,
    SetStreamBufferSize,
    SetCallback,
    Set3DRolloffCallback,
    GetNumDrivers,
    SetOutput,
    GetDriverCaps,
    SetSpeakerMode,
    GetDSPBufferSize,
    SetDSPBufferSize,
    GetSoftwareFormat,
    SetSoftwareFormat,
    SetSoftwareChannels,
    Init,
    GetMasterChannelGroup,
    CreateChannelGroup,
    AddGroup,
    CreateDSP,
    AddDSP,
    ReleaseChannelGroup,
    CreateSound,
    PlaySound,
    ChannelSetPosition,
    Count
};

// The next `times` calls of `call` after `skip` successful ones answer `result` and do nothing.
void FailCall(Call call, FMOD_RESULT result, int times = 1, int skip = 0);
void ClearFailures();

// Told of every call of the kinds above that is made, with the object's name where it has one
// (groups); null stops it.
typedef void (*CallObserver)(Call call, const char* objectName, void* userData);
void SetCallObserver(CallObserver observer, void* userData);

// Asks the mixer thread of a started on-demand system for `count` blocks and waits until they are
// in the sink. FMOD_ERR_UNINITIALIZED before init; FMOD_ERR_UNSUPPORTED on a free-running mixer.
FMOD_RESULT MixBlocks(System* system, unsigned int count);

// Waits until the stream thread has nothing to do and sleeps: every stream's read-ahead is at
// least half full (the thread tops it up once half of it is free) or holds the stream's end.
// Streams still opening on the loader thread are not waited for. FMOD_ERR_UNINITIALIZED before
// init.
FMOD_RESULT WaitForStreams(System* system);

// A host's per-frame 3D pass hands its results to a voice in place, without a call or the graph
// lock: from the thread that calls System::update, and only for a voice in use
// (Channel::isInUse).
//
// The voice's rate, as Channel::setFrequency of a finite rate (below 0 is 0): the caller has
// refused the rest.
inline void RetuneVoice(Channel& voice, float frequency)
{
    voice.frequency.store(frequency > 0.0f ? frequency : 0.0f, std::memory_order_relaxed);
}
// The host's roll-off callback answer at `distance`: the next System::update uses `gain` instead of
// calling back when its own distance for the voice is exactly this one, then forgets it.
inline void AnswerRolloff(Channel& voice, float distance, float gain)
{
    *voice.answerDistance = distance;
    *voice.answerGain = gain;
}
} // namespace StandIn
} // namespace FMOD
