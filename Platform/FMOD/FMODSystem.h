#pragma once
// The kit's system object: configuration before init, the output and its mixer thread after it,
// the channel-group tree and the units. Configuration calls answer FMOD_ERR_INITIALIZED once the
// system runs; calls that need the mixer answer FMOD_ERR_UNINITIALIZED before init and after close.
#include "Platform/FMOD/FMODCommon.h"
#include "Platform/FMOD/FMODSound.h"

namespace FMOD
{
// Installs the host's memory callbacks for the kinds in `typeMask` (the rest use the kit's own
// allocator). Only while no system exists; a pool is not supported.
FMOD_RESULT Memory_Initialize(void* pool, int poolLength, FMOD_MEMORY_ALLOCCALLBACK allocate,
                              FMOD_MEMORY_REALLOCCALLBACK reallocate, FMOD_MEMORY_FREECALLBACK free,
                              FMOD_MEMORY_TYPE typeMask);
FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level);
FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level);
FMOD_RESULT System_Create(System** system);

class System
{
  public:
    // Closes, then frees the system and every object made on it (units get their release callback).
    // No other thread may still use the system.
    FMOD_RESULT release();
    // Opens the output sink of the chosen output and driver and starts the mixer thread; the DSP
    // clock starts at 0. FMOD_ERR_OUTPUT_INIT when the output cannot start.
    FMOD_RESULT init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData);
    // Stops the mixer thread and the output, frees the kit's own groups and units and leaves the
    // caller's ones disconnected; the system can be configured and started again. Threads waiting
    // in StandIn::MixBlocks return.
    FMOD_RESULT close();
    // Main-thread housekeeping; the first call after init makes the "SFX Reverb" unit. Computes the
    // 3D gains and pans (the roll-off callback runs here) and delivers the channel callbacks.
    FMOD_RESULT update();

    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getNumDrivers(int* count);
    FMOD_RESULT getDriverInfo(int id, char* name, int nameLength, FMOD_GUID* guid);
    // FMOD_ERR_OUTPUT_INIT when the driver cannot start (the previous one stays).
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlPanelOutputRate,
                              FMOD_SPEAKERMODE* controlPanelSpeakerMode);
    // Voices mixed at once; beyond them the least audible playing voices go virtual (they advance
    // without being heard).
    FMOD_RESULT setSoftwareChannels(int count);
    FMOD_RESULT getSoftwareChannels(int* count);
    // Rates outside 8000-192000 answer FMOD_ERR_INVALID_PARAM.
    FMOD_RESULT setSoftwareFormat(int sampleRate, FMOD_SOUND_FORMAT format, int outputChannels, int maxInputChannels,
                                  FMOD_DSP_RESAMPLER resampleMethod);
    FMOD_RESULT getSoftwareFormat(int* sampleRate, FMOD_SOUND_FORMAT* format, int* outputChannels,
                                  int* maxInputChannels, FMOD_DSP_RESAMPLER* resampleMethod, int* bits);
    // Block length 1-8192 frames, 2-16 buffers.
    FMOD_RESULT setDSPBufferSize(unsigned int bufferLength, int bufferCount);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferLength, int* bufferCount);
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close, FMOD_FILE_READCALLBACK read,
                              FMOD_FILE_SEEKCALLBACK seek, FMOD_FILE_ASYNCREADCALLBACK asyncRead,
                              FMOD_FILE_ASYNCCANCELCALLBACK asyncCancel, int blockAlign);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE mode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* mode);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    FMOD_RESULT get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    FMOD_RESULT setStreamBufferSize(unsigned int size, FMOD_TIMEUNIT unit);
    FMOD_RESULT getStreamBufferSize(unsigned int* size, FMOD_TIMEUNIT* unit);
    FMOD_RESULT getVersion(unsigned int* version);

    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);
    // A new group starts as a child of the master group.
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group);
    FMOD_RESULT createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    // The output unit: the root the mixer pulls every block from.
    FMOD_RESULT getDSPHead(DSP** dsp);
    // Output frames mixed since init.
    FMOD_RESULT getDSPClock(unsigned int* high, unsigned int* low);

    // Opens a sound from a file name (through the sound's or the system's file callbacks, else the
    // file itself), from memory (FMOD_OPENMEMORY: `name` is the data, `info->length` its size) or
    // as raw PCM (FMOD_OPENRAW with the format in `info`). The creation information must be 216
    // bytes. Without FMOD_NONBLOCKING the sound is ready on return; with it the loader thread
    // opens it (getOpenState). FMOD_ERR_FORMAT for data no decoder reads, a suggested sound bank,
    // a window past the end of the file, or more than 8 channels or rates outside 1-192000.
    FMOD_RESULT createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, Sound** sound);
    // A paused or playing voice of a ready sound in the master group. FMOD_ERR_CHANNEL_ALLOC when
    // every voice of init's count plays; FMOD_ERR_NOTREADY for a sound still opening. A stream
    // plays on one voice at a time: a new voice ends the old one.
    FMOD_RESULT playSound(FMOD_CHANNELINDEX index, Sound* sound, bool paused, Channel** channel);
    // A voice that plays a unit's output (the unit is taken out of the graph first by the caller);
    // it plays at the mix rate until stopped or until the unit is released.
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX index, DSP* dsp, bool paused, Channel** channel);
    // The one listener: 3D voices are attenuated (the roll-off callback, else the inverse law)
    // and panned from it at each update.
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    FMOD_RESULT get3DListenerAttributes(int listener, FMOD_VECTOR* position, FMOD_VECTOR* velocity,
                                        FMOD_VECTOR* forward, FMOD_VECTOR* up);
    FMOD_RESULT getChannelsPlaying(int* channels);

    FMOD_RESULT setUserData(void* userData);
    FMOD_RESULT getUserData(void** userData);

  protected:
    System() = default;
    ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
};
} // namespace FMOD
