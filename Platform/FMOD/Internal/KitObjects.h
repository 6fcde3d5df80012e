#pragma once
// The objects behind the kit's handles. The graph (units, connections, groups) changes only under
// the system's graph lock, which the mixer thread holds for each block; the mixer thread is the
// only one that writes unit buffers.
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODSound.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Platform/FMOD/Internal/Decoders.h"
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
struct SoundObject;
struct ChannelObject;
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
    KitArray<ChannelObject*> channels; // voices mixed into the last unit of the chain
    // The product of the levels up to the master, worked out once per version of the levels (main
    // thread).
    float updateLevel = 1.0f;
    uint64_t updateLevelMark = 0;

    UnitObject* Head() { return chain[0]; }
    UnitObject* Tail() { return chain.Back(); }
};

// The voices' fields each update reads or writes, by the voice's slot (its place in
// SystemObject::voices), so the update walks them without touching a voice. Graph lock, as the
// voices' other fields.
struct VoiceTable
{
    enum : uint8_t
    {
        kInUse = 1,
        kEnded = 2,      // in use, no longer mixed, its end callback due
        kPositional = 4, // FMOD_3D
    };
    // A rank key orders the voices as the update ranks them: priority (lower first), audibility
    // (louder first), slot. Priority (0-256) sits above bit 44, the audibility's bits inverted in
    // bits 12-43, the slot (below 4096) under them; `keyBase` holds the priority and the slot.
    static constexpr int kPriorityShift = 44;
    static constexpr int kAudibilityShift = 12;
    static constexpr uint64_t kSlotMask = (1u << kAudibilityShift) - 1;
    // Four slots' fields side by side (an array of four per field), so that the update reads and
    // writes four voices at a time.
    struct Block
    {
        float x[4]; // position
        float y[4];
        float z[4];
        float level[4];       // the voice's volume, 0 when muted
        float groupLevel[4];  // its groups' level, as of `groupLevelsVersion`
        float spreadScale[4]; // what the spread leaves of the 3D pan
        // The host's roll-off answer for the next update (StandIn::AnswerRolloff); each update's
        // walk sets the distance to NaN, which no distance equals.
        float hintDistance[4];
        float hintGain[4];
        float gain3D[4]; // from the last update
        float pan3D[4];
        float minDistance[4];
        float maxDistance[4];
        float spread[4];
        uint64_t keyBase[4];
        uint64_t key[4]; // of the last walk
        uint8_t state[4];
        uint8_t isVirtual[4]; // 0 or 1
    };
    Block* blocks = nullptr; // a block for every four slots
    // The update's own: the keys when the real voices are picked again, the slots whose
    // real/virtual state changed.
    uint64_t* ranks = nullptr;
    uint32_t* changed = nullptr;
    uint64_t groupLevelsVersion = 0;
    size_t size = 0; // slots, a multiple of 4 (the slots past the voices stay free)
    void* memory = nullptr;

    Block& At(size_t slot) { return blocks[slot / 4]; }
    const Block& At(size_t slot) const { return blocks[slot / 4]; }
    static size_t Lane(size_t slot) { return slot % 4; }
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

    // Voices: made at init (maxChannels of them), reused; at most `softwareChannels` are real.
    KitArray<ChannelObject*> voices;
    VoiceTable voiceTable; // their per-frame fields, by slot
    // No voice at or past this place is in use (graph lock): voices are taken lowest first, so
    // the update walks the voices that play, not all that exist.
    size_t voicesInUseEnd = 0;
    // Reused by each update (main thread): no allocation per frame.
    struct VoicePlacement
    {
        ChannelObject* voice;
        FMOD_VECTOR offset; // from the listener
        float spreadScale;
        float distance;
        float gain;
        float pan;
    };
    KitArray<VoicePlacement> placements;
    // Changed with any group's volume, mute or parent (graph lock): marks the groups' levels worked
    // out for it, which the updates reuse until then.
    uint64_t groupLevelsVersion = 1;
    KitArray<ChannelObject*> updateEnded;
    uint64_t blockStartClock = 0; // DSP clock of the block being mixed (mixer thread)
    FMOD_VECTOR listenerPosition = {0, 0, 0};
    FMOD_VECTOR listenerVelocity = {0, 0, 0};
    FMOD_VECTOR listenerForward = {0, 0, 1};
    FMOD_VECTOR listenerUp = {0, 1, 0};

    // Sounds, the loader thread (non-blocking opens) and the stream thread (read-ahead).
    std::mutex soundsMutex;
    KitArray<SoundObject*> sounds;    // every sound not yet released (main thread)
    KitArray<SoundObject*> openQueue; // under soundsMutex
    KitArray<SoundObject*> streams;   // under soundsMutex
    SoundObject* opening = nullptr;   // the sound the loader works on, under soundsMutex
    // Threads about to take soundsMutex: the stream thread, which takes it round after round,
    // yields between rounds only while someone waits for it.
    std::atomic<int> soundsLockWaiters{0};
    std::condition_variable soundsChanged; // the open queue and opens ending
    bool soundThreadsStop = false;         // under soundsMutex
    // The stream thread sleeps on its own condition until a ring drains past half, a stream is
    // added or the threads stop; the flag keeps a wake that comes while it works.
    std::mutex streamWakeMutex;
    std::condition_variable streamWake;
    bool streamWakeDue = false;   // under streamWakeMutex
    bool streamerIdle = false;    // under streamWakeMutex: asleep with nothing to do
    bool streamerStopped = false; // under streamWakeMutex
    std::condition_variable streamerIdled;
    std::thread loader;
    std::thread streamer;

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

enum class SoundKind
{
    Sample,     // decoded PCM
    Compressed, // the encoded bytes, decoded by each voice
    Stream,     // decoded ahead into a ring by the stream thread
};

struct SoundObject final : Sound
{
    SystemObject* system = nullptr;
    FMOD_MODE mode = 0;
    SoundKind kind = SoundKind::Sample;
    std::atomic<int> openState{FMOD_OPENSTATE_LOADING};
    std::atomic<bool> abandon{false}; // release while opening: the loader stops waiting
    bool loaderDone = false;          // under the system's soundsMutex
    std::atomic<void*> userData{nullptr};

    // What the open needs (kept until it ran).
    char* name = nullptr;           // own copy; for memory sounds the bytes
    const char* userName = nullptr; // given to the sound's own file callbacks as it came
    size_t memoryLength = 0;        // FMOD_OPENMEMORY
    FileCallbacks files;
    unsigned int fileOffset = 0;
    unsigned int fileLength = 0;
    DecoderRequest request;
    UserPCMCallbacks user; // FMOD_OPENUSER: the data comes from these

    // Known once open.
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int bits = 0;
    int channels = 0;
    float frequency = 0.0f;
    uint64_t length = 0;   // frames
    uint64_t rawBytes = 0; // bytes of the encoded window
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;       // inclusive
    float* pcm = nullptr;       // Sample: length x channels
    uint8_t* encoded = nullptr; // Compressed
    Decoder* decoder = nullptr; // Stream: used by the stream thread only

    // Stream ring (frames x channels floats, then the source frame of each): one writer (the
    // stream thread, or whoever holds soundsMutex) and one reader (the mixer, graph lock held)
    // without a lock. Both counters only grow; a restart (SeekStream) resets them with the writer
    // and the reader shut out. `ringWritten` carries kRingEndBit once the decoder has run out
    // after the ring's last frame, published with the frames it follows.
    float* ring = nullptr;
    uint32_t ringFrames = 0; // a power of two
    std::atomic<uint64_t> ringWritten{0};
    std::atomic<uint64_t> ringTaken{0};
    uint64_t ringNextFrame = 0; // source frame of the next frame the decoder gives (writer's)
    // The loop the writer follows, under ringMutex.
    std::mutex ringMutex;
    bool streamLoop = false;              // the playing voice loops
    bool played = false;                  // a later voice starts the stream over
    bool ringStale = false;               // read ahead with loop points since changed
    ChannelObject* streamVoice = nullptr; // main thread and mixer (under the graph lock)
};

constexpr uint64_t kRingEndBit = 1ull << 63;

constexpr uint32_t kVoiceChunkFrames = 256;

struct ChannelObject final : Channel
{
    SystemObject* system = nullptr;
    // Written under the graph lock; read without it by the queries that only need these (and
    // `inUse`, in the public base for its inline query).
    std::atomic<bool> ended{false}; // no longer mixed; the end callback is due
    SoundObject* sound = nullptr;
    UnitObject* unit = nullptr; // a played unit instead of a sound (playDSP)
    GroupObject* group = nullptr;
    FMOD_MODE mode = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    bool paused = false;
    bool mute = false;
    FMOD_REVERB_CHANNELPROPERTIES reverb = {};
    uint64_t delays[FMOD_DELAYTYPE_MAX] = {};
    FMOD_VECTOR velocity = {0, 0, 0};
    FMOD_VECTOR cone = {0, 0, 1};
    float dopplerLevel = 1.0f;
    float panLevel = 1.0f;
    // The voice's place in the system's voices and its voice table (position, priority, distances,
    // spread, the 3D gain and pan, the real/virtual state live there): its block and lane there.
    uint32_t slot = 0;
    uint32_t lane = 0;
    VoiceTable::Block* block = nullptr;
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    std::atomic<void*> userData{nullptr}; // as inUse

    // Mixer state: the source frames around the play position, linearly interpolated.
    Decoder* decoder = nullptr; // Compressed: this voice's own
    uint64_t readFrame = 0;     // next source frame to fetch
    bool primed = false;
    bool exhausted = false; // no frame after `next`
    bool nextValid = false;
    double fraction = 0.0;
    uint64_t currentFrame = 0; // source frame of `current`
    uint64_t nextFrame = 0;
    float current[kMaxSoundChannels] = {};
    float next[kMaxSoundChannels] = {};
    float* chunk = nullptr; // decoded frames (Compressed), kVoiceChunkFrames x channels
    const float* chunkData = nullptr;
    uint32_t chunkCount = 0;
    uint32_t chunkIndex = 0;
    uint64_t chunkFirstFrame = 0;
    bool chunkIndexed = false; // stream chunks carry the source frame of each frame
    const uint32_t* chunkIndices = nullptr;
    // A stream chunk is read in place from the ring: the writer may reuse its frames only once
    // they are played and given back (after each block and at the next fetch).
    uint32_t chunkGivenBack = 0;
};

// Sounds and voices (Sound.cpp, Voices.cpp).
bool StartSoundThreads(SystemObject& system);
void StopSoundThreads(SystemObject& system);
void DestroySound(SoundObject& sound);
bool CreateVoices(SystemObject& system, int count);
void DestroyVoices(SystemObject& system);
// Ends the voice now (no callback); the caller holds the graph lock.
void EndVoice(ChannelObject& voice);
void FreeVoice(ChannelObject& voice);
// A played unit's next block (block length x mix channels), run on every call: its voice pulls it as
// often as the voice's rate needs. Mixer thread, graph lock held.
const float* PullPlayedUnit(SystemObject& system, UnitObject& unit);
// Ends the voices that play `unit` (the caller holds the graph lock).
void EndUnitVoices(SystemObject& system, UnitObject& unit);
// Adds the group's voices into `mix` (block x channels floats); mixer thread, graph lock held.
void MixVoices(SystemObject& system, GroupObject& group, float* mix);
// Restarts a stream at `frame` and fills its ring again (main thread; waits for the stream thread).
void SeekStream(SoundObject& sound, uint64_t frame);
// Takes the system's sounds lock, announced to the stream thread (every thread but the stream
// thread takes it this way).
inline void LockSounds(SystemObject& system, std::unique_lock<std::mutex>& lock)
{
    system.soundsLockWaiters.fetch_add(1, std::memory_order_relaxed);
    lock.lock();
    system.soundsLockWaiters.fetch_sub(1, std::memory_order_relaxed);
}
inline std::unique_lock<std::mutex> LockSounds(SystemObject& system)
{
    std::unique_lock<std::mutex> lock(system.soundsMutex, std::defer_lock);
    LockSounds(system, lock);
    return lock;
}
// Wakes the stream thread: a ring drained past half, a stream came or the threads stop.
void WakeStreamer(SystemObject& system);
// Frames read ahead and not yet taken, and whether the decoder ran out after them (any thread).
uint32_t StreamBufferedFrames(const SoundObject& sound, bool* ended);
// Main-thread part of System::update: 3D gains, virtual voices, channel callbacks.
void UpdateVoices(SystemObject& system);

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
inline SoundObject* Impl(Sound* sound)
{
    return static_cast<SoundObject*>(sound);
}
inline ChannelObject* Impl(Channel* channel)
{
    return static_cast<ChannelObject*>(channel);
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
// Keeps the first failure told (any thread) until the next SetConfiguration.
void RecordOutputFailure(const char* format, const char* path, const char* reason);
void ClearOutputFailure();
} // namespace Internal
} // namespace FMOD
