#pragma once
// The objects behind the kit's handles. The graph (units, connections, groups) changes only under
// the system's graph lock, which the mixer thread holds for each block; the mixer thread is the
// only one that writes unit buffers.
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Platform/FMOD/Internal/KitMemory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace FMOD
{
namespace Internal
{
struct UnitObject;
struct GroupObject;
struct SystemObject;
class OutputSink;

struct Connection final : DSPConnection
{
    UnitObject* input = nullptr;
    UnitObject* output = nullptr;
    float mix = 1.0f;
};

enum class UnitKind
{
    Custom,    // made from a description
    Mixer,     // sums its inputs
    Reverb,    // the reverb send target: silent
    GroupHead, // a group's fader
    Output,    // the root the sink reads
};

struct UnitObject final : DSP
{
    SystemObject* system = nullptr;
    UnitKind kind = UnitKind::Custom;
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    FMOD_DSP_DESCRIPTION description = {};
    FMOD_DSP_PARAMETERDESC* parameters = nullptr; // own copy, description.numparameters entries
    FMOD_DSP_STATE state = {};
    std::atomic<void*> userData{nullptr}; // read by callbacks on the mixer thread
    KitArray<Connection*> inputs;
    KitArray<Connection*> outputs;
    GroupObject* group = nullptr; // the group whose chain holds the unit
    bool ownedByKit = false;      // the output, the groups' heads and the system's reverb
    bool active = true;
    bool bypass = false;
    // Block buffers (block length x output channels floats), made at init.
    float* outBuffer = nullptr;
    float* mixBuffer = nullptr;
    uint64_t processedBlock = 0;
    const float* result = nullptr;
    uint64_t visitMark = 0; // graph walks of the main thread (Feeds)
};

struct GroupObject final : ChannelGroup
{
    SystemObject* system = nullptr;
    char name[64] = {};
    // chain[0] is the head; units added with addDSP follow, nearest the head first. Children feed
    // the last one.
    KitArray<UnitObject*> chain;
    GroupObject* parent = nullptr;
    KitArray<GroupObject*> children;
    float volume = 1.0f;
    bool paused = false;
    bool mute = false;
    bool isMaster = false;
    void* userData = nullptr;

    UnitObject* Head() { return chain[0]; }
    UnitObject* Tail() { return chain.Back(); }
};

struct SystemObject final : System
{
    // Set before init.
    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    int softwareChannels = 64;
    int softwareRate = 0; // 0: the driver's rate
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    int outputChannels = 0;
    int maxInputChannels = 6;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    unsigned int bufferLength = 1024;
    int bufferCount = 4;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    int fileBlockAlign = -1;
    FMOD_SYSTEM_CALLBACK callback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    unsigned int streamBufferSize = 16384;
    FMOD_TIMEUNIT streamBufferUnit = FMOD_TIMEUNIT_RAWBYTES;
    void* userData = nullptr;

    // While running.
    bool initialized = false;
    int maxChannels = 0;
    int mixRate = 0;
    int mixChannels = 0;
    unsigned int blockLength = 0;

    std::recursive_mutex graphMutex;
    KitArray<UnitObject*> units;
    KitArray<GroupObject*> groups;
    GroupObject* master = nullptr;
    UnitObject* root = nullptr;
    UnitObject* reverb = nullptr;
    float* zeroBuffer = nullptr;
    float* sinkBuffer = nullptr;
    uint64_t blockCounter = 0;
    uint64_t visitGeneration = 0;
    std::atomic<uint64_t> dspClock{0};

    OutputSink* sink = nullptr;
    bool paced = false;
    bool onDemand = false;
    std::thread mixer;
    std::mutex controlMutex;
    std::condition_variable controlChanged;
    bool stopRequested = false;   // under controlMutex
    uint64_t blocksRequested = 0; // under controlMutex
    uint64_t blocksDone = 0;      // under controlMutex
};

inline SystemObject* Impl(System* system)
{
    return static_cast<SystemObject*>(system);
}
inline UnitObject* Impl(DSP* dsp)
{
    return static_cast<UnitObject*>(dsp);
}
inline GroupObject* Impl(ChannelGroup* group)
{
    return static_cast<GroupObject*>(group);
}
inline Connection* Impl(DSPConnection* connection)
{
    return static_cast<Connection*>(connection);
}

// Graph operations (callers hold the graph lock).
Connection* ConnectUnits(UnitObject& input, UnitObject& output, float mix);
void DisconnectConnection(Connection& connection);
void DisconnectUnit(UnitObject& unit, bool inputs, bool outputs);
// True when `target` is `from` or feeds it, directly or through other units.
bool Feeds(UnitObject& target, UnitObject& from);
void SpliceOutOfChain(UnitObject& unit);
bool AllocateUnitBuffers(UnitObject& unit);
void FreeUnitBuffers(UnitObject& unit);
UnitObject* CreateUnit(SystemObject& system, UnitKind kind, const char* name);
// Unlinks and frees a unit; does not call its release callback.
void DestroyUnit(UnitObject& unit);
GroupObject* CreateGroup(SystemObject& system, const char* name);
// Moves a group under a new parent (or leaves it detached when the parent is null).
bool AttachGroup(GroupObject& group, GroupObject* parent);
void DestroyGroup(GroupObject& group);

// The mixer thread's body and one block of the graph.
void RunMixer(SystemObject& system);
void MixOneBlock(SystemObject& system);

// Reports the call to the observer; answers its injected failure, or FMOD_OK.
FMOD_RESULT TakeInjectedFailure(StandIn::Call call, const char* objectName = nullptr);
// Output channels of a speaker mode.
int ChannelsOfSpeakerMode(FMOD_SPEAKERMODE mode, int softwareOutputChannels);

class OutputSink
{
  public:
    virtual ~OutputSink() = default;
    virtual bool Write(const float* interleaved, unsigned int frames) = 0;
};
OutputSink* CreateNullSink();
// Null when the file cannot be made.
OutputSink* CreateWavFileSink(const char* path, int sampleRate, int channels);
void DestroySink(OutputSink* sink);
} // namespace Internal
} // namespace FMOD
