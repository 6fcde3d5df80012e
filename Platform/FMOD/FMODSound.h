#pragma once
// Sounds and the channels (voices) that play them. A sound is decoded through the Debian
// libraries (WAV through libsndfile, Ogg Vorbis through libvorbisfile, MPEG layers 1-3 through
// libmpg123, IT/MOD/S3M/XM through libopenmpt, raw PCM by the kit itself) and held as decoded PCM
// (a sample), as its encoded bytes decoded per voice (a compressed sample) or read and decoded
// ahead by the stream thread (a stream). Sound and channel calls belong to one thread (the host's
// main thread); channel callbacks run only inside System::update and Channel::stop.
#include "Platform/FMOD/FMODCommon.h"

#include <atomic>

namespace FMOD
{
class Sound;
}

// Creation mode bits.
typedef unsigned int FMOD_MODE;
constexpr FMOD_MODE FMOD_DEFAULT = 0x0;
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x1;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x2;
constexpr FMOD_MODE FMOD_LOOP_BIDI = 0x4; // played as FMOD_LOOP_NORMAL
constexpr FMOD_MODE FMOD_2D = 0x8;
constexpr FMOD_MODE FMOD_3D = 0x10;
constexpr FMOD_MODE FMOD_HARDWARE = 0x20; // mixed in software like everything else
constexpr FMOD_MODE FMOD_SOFTWARE = 0x40;
constexpr FMOD_MODE FMOD_CREATESTREAM = 0x80;
constexpr FMOD_MODE FMOD_CREATESAMPLE = 0x100;
constexpr FMOD_MODE FMOD_CREATECOMPRESSEDSAMPLE = 0x200;
constexpr FMOD_MODE FMOD_OPENUSER = 0x400;
constexpr FMOD_MODE FMOD_OPENMEMORY = 0x800;
constexpr FMOD_MODE FMOD_OPENRAW = 0x1000;
constexpr FMOD_MODE FMOD_ACCURATETIME = 0x4000;
constexpr FMOD_MODE FMOD_MPEGSEARCH = 0x8000;
constexpr FMOD_MODE FMOD_NONBLOCKING = 0x10000;
constexpr FMOD_MODE FMOD_IGNORETAGS = 0x2000000;

enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_FSB = 8, // sound banks: never readable here (FMOD_ERR_FORMAT)
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_USER = 19,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21,
};

enum FMOD_OPENSTATE : int
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
};

// Delay kinds of Channel::setDelay; the DSP-clock ones are exact to the output frame.
enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_END_MS = 0, // kept, not acted on
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
    FMOD_DELAYTYPE_MAX = 4,
};

enum FMOD_CHANNEL_CALLBACKTYPE : int
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,
    FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE = 1, // data1: 1 when it became virtual, 0 when real again
};

enum FMOD_CHANNELINDEX : int
{
    FMOD_CHANNEL_FREE = -1,
};

struct FMOD_VECTOR
{
    float x;
    float y;
    float z;
};

struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    FMOD::DSP* ConnectionPoint;
};

typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commandData1,
                                             void* commandData2);
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD::Sound* sound, void* data, unsigned int dataLength);
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD::Sound* sound, int subsound, unsigned int position,
                                                    FMOD_TIMEUNIT postype);
typedef FMOD_RESULT (*FMOD_SOUND_NONBLOCKCALLBACK)(FMOD::Sound* sound, FMOD_RESULT result);

// Extra creation information (216 bytes); `cbsize` must be the record's size. Fields the stand-in
// does not use are kept for the layout.
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;     // bytes of the file to read from fileoffset; 0: to the end
    unsigned int fileoffset; // where the data starts in the file
    int numchannels;         // raw PCM and user sounds
    int defaultfrequency;    // raw PCM and user sounds
    FMOD_SOUND_FORMAT format;
    unsigned int decodebuffersize;
    int initialsubsound;
    int numsubsounds;
    int* inclusionlist;
    int inclusionlistnum;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    FMOD_SOUND_NONBLOCKCALLBACK nonblockcallback;
    const char* dlsname;
    const char* encryptionkey;
    int maxpolyphony;
    void* userdata; // the sound's user data from the start
    FMOD_SOUND_TYPE suggestedsoundtype;
    FMOD_FILE_OPENCALLBACK useropen; // file callbacks of this sound only (with all four set)
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    FMOD_FILE_ASYNCREADCALLBACK userasyncread;
    FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel;
    int speakermap;
    void* initialsoundgroup;
    unsigned int initialseekposition;
    FMOD_TIMEUNIT initialseekpostype;
    int ignoresetfilesystem;
    int cddaforceaspi;
    unsigned int audioqueuepolicy;
    unsigned int minmidigranularity;
    int nonblockthreadid;
};
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216, "the creation information is 216 bytes");

namespace FMOD
{
class Sound
{
  public:
    // Stops the channels playing it; a sound still opening has its open abandoned first (the call
    // returns once the loader has let go of it).
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* state, unsigned int* percentBuffered, bool* starving, bool* diskBusy);
    // Sound banks are never opened here: no sound has sub-sounds.
    FMOD_RESULT getNumSubSounds(int* count);
    FMOD_RESULT getSubSound(int index, Sound** subSound);
    // The calls below answer FMOD_ERR_NOTREADY while the sound is opening.
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT unit);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    // Loop points in PCM frames, end inclusive; clamped to the sound.
    FMOD_RESULT setLoopPoints(unsigned int start, FMOD_TIMEUNIT startUnit, unsigned int end, FMOD_TIMEUNIT endUnit);
    FMOD_RESULT getLoopPoints(unsigned int* start, FMOD_TIMEUNIT startUnit, unsigned int* end, FMOD_TIMEUNIT endUnit);
    FMOD_RESULT setUserData(void* userData);
    FMOD_RESULT getUserData(void** userData);

  protected:
    Sound() = default;
    ~Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
};

// A voice. A handle stays usable until its end callback has run; calls on it after that answer
// FMOD_ERR_INVALID_HANDLE until the slot plays again.
class Channel
{
  public:
    // Ends the voice; its end callback runs before the call returns.
    FMOD_RESULT stop();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume); // finite; below 0 is 0
    FMOD_RESULT getVolume(float* volume);
    // Playback rate in Hz (the sound's default frequency at start); negative plays backwards is not
    // supported (treated as 0).
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan); // -1 left .. 1 right
    FMOD_RESULT getPan(float* pan);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority); // 0 most important .. 256
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setMode(FMOD_MODE mode); // the loop bits
    FMOD_RESULT getMode(FMOD_MODE* mode);
    // FMOD_ERR_NOTREADY while a stream still seeks to an earlier position.
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT unit);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT unit);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int high, unsigned int low);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* high, unsigned int* low);
    FMOD_RESULT setChannelGroup(ChannelGroup* group);
    FMOD_RESULT getChannelGroup(ChannelGroup** group);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT get3DMinMaxDistance(float* minDistance, float* maxDistance);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DDopplerLevel(float level); // kept; the kit applies no Doppler of its own
    FMOD_RESULT get3DDopplerLevel(float* level);
    FMOD_RESULT set3DPanLevel(float level); // 0 plain pan .. 1 position pan; [0, 1]
    FMOD_RESULT get3DPanLevel(float* level);
    FMOD_RESULT set3DSpread(float angle); // degrees [0, 360]
    FMOD_RESULT get3DSpread(float* angle);
    // The distance gain the last System::update found (1 for 2D voices).
    FMOD_RESULT getAudibility(float* audibility);
    FMOD_RESULT isPlaying(bool* playing);
    // The stand-in's own: whether isPlaying would answer FMOD_OK (the voice is in use), without a
    // call, for a host asking every voice each frame.
    bool isInUse() const { return inUse.load(std::memory_order_relaxed); }
    FMOD_RESULT isVirtual(bool* isVirtual);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT setUserData(void* userData);
    FMOD_RESULT getUserData(void** userData);

    // The kit's own state, for the inline calls of FMODStandIn.h: not for hosts. `inUse` is
    // written under the graph lock and read without it; `frequency` is read by the mixer.
    std::atomic<bool> inUse{false};
    std::atomic<float> frequency{0.0f};
    // The voice's place among its block's roll-off answers (see StandIn::AnswerRolloff).
    float* answerDistance = nullptr;
    float* answerGain = nullptr;

  protected:
    Channel() = default;
    ~Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
};
} // namespace FMOD
