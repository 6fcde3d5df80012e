#pragma once
// The audio kit's shared vocabulary: result codes, enumerations, the callbacks the host gives the
// kit (memory, files, system events, 3D roll-off) and the unit description that custom units are
// made from. This is the stand-in's own interface; the engine calls it as it would call the kit.
#include <cstdint>

namespace FMOD
{
class System;
class ChannelGroup;
class DSP;
class DSPConnection;
class Channel;
} // namespace FMOD

// Result codes. The numbers are fixed: the engine compares some of them.
enum FMOD_RESULT : int
{
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC = 10,
    FMOD_ERR_DSP_CONNECTION = 13,
    FMOD_ERR_FILE_BAD = 19,
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,
    FMOD_ERR_INTERNAL = 33,
    FMOD_ERR_INVALID_FLOAT = 35,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_INITIALIZED = 38,
    FMOD_ERR_UNINITIALIZED = 39,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_NOTREADY = 54,
    FMOD_ERR_OUTPUT_INIT = 60,
    FMOD_ERR_UNSUPPORTED = 80,
};

// Highest code the kit has a text for.
constexpr int FMOD_RESULT_LAST = 95;

// The kit's text for a result code ("Unknown error." past the table).
const char* FMOD_ErrorString(FMOD_RESULT result);

// The kit version getVersion reports.
constexpr unsigned int FMOD_VERSION = 0x00010000;

// The debug level word: without the debug build the kit ignores it, but keeps what was set.
typedef unsigned int FMOD_DEBUGLEVEL;

// Memory block kinds handed to the host's memory callbacks.
typedef unsigned int FMOD_MEMORY_TYPE;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_STREAM_FILE = 0x1;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_STREAM_DECODE = 0x2;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_SAMPLEDATA = 0x4;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_DSP_BUFFER = 0x8;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_NORMAL = 0x10;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_ALL = 0xFFFFFFFFu;

enum FMOD_OUTPUTTYPE : int
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0, // the configured output sink
    FMOD_OUTPUTTYPE_NOSOUND = 1,    // mixes and discards, paced like the null sink
};

// Speaker modes 1 to 7 are what the settings may ask for.
enum FMOD_SPEAKERMODE : int
{
    FMOD_SPEAKERMODE_RAW = 0, // as many channels as the software format names (stereo when 0)
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_MATRIX = 7, // surround encoded into two channels: any stereo output plays it
    FMOD_SPEAKERMODE_MAX = 8,
};

enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

enum FMOD_DSP_RESAMPLER : int
{
    FMOD_DSP_RESAMPLER_NOINTERP = 0,
    FMOD_DSP_RESAMPLER_LINEAR = 1,
};

// What an output driver can do (reported, never required).
typedef unsigned int FMOD_CAPS;
constexpr FMOD_CAPS FMOD_CAPS_NONE = 0;
constexpr FMOD_CAPS FMOD_CAPS_OUTPUT_MULTICHANNEL = 0x1;

typedef unsigned int FMOD_INITFLAGS;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;

typedef unsigned int FMOD_TIMEUNIT;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_MS = 0x1;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCM = 0x2;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCMBYTES = 0x4;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_RAWBYTES = 0x8;

// Units the kit makes by type.
enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,     // sums its inputs
    FMOD_DSP_TYPE_SFXREVERB = 2, // "SFX Reverb": the reverb send target; silent while no room is set
};

enum FMOD_SYSTEM_CALLBACKTYPE : int
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
    FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATING = 7,
};

// A driver's identity: compared as four 32-bit words.
struct FMOD_GUID
{
    uint32_t data[4];
};

typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* pointer, FMOD_MEMORY_TYPE type);

// File callbacks run on the kit's loader and stream threads.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, unsigned int* fileSize, void** handle, void** userData);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userData);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizeBytes,
                                              unsigned int* bytesRead, void* userData);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int position, void* userData);
struct FMOD_ASYNCREADINFO;
typedef FMOD_RESULT (*FMOD_FILE_ASYNCREADCALLBACK)(FMOD_ASYNCREADINFO* info, void* userData);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCCANCELCALLBACK)(void* handle, void* userData);

typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1,
                                            void* data2);
// Distance gain of a 3D channel.
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD::Channel* channel, float distance);

// What a unit's callbacks receive: the unit and the per-instance data its create callback set.
struct FMOD_DSP_STATE
{
    FMOD::DSP* instance;
    void* plugindata;
};

typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* state);
// Interleaved buffers of `length` frames; the kit always passes as many input as output channels.
// The input buffer may be shared with other units: read it, never write it.
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* state, float* inBuffer, float* outBuffer,
                                             unsigned int length, int inChannels, int outChannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* state, unsigned int position);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float* value, char* valueText);

// One parameter of a custom unit (56 bytes).
struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

// A custom unit (136 bytes). createDSP copies it; `userdata` becomes the new unit's user data
// before its create callback runs.
struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels; // 0: any
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    FMOD_DSP_READCALLBACK read;
    FMOD_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    void* reserved[2];
    void* userdata;
};

static_assert(sizeof(FMOD_DSP_PARAMETERDESC) == 56, "the parameter description is 56 bytes");
static_assert(sizeof(FMOD_DSP_DESCRIPTION) == 136, "the unit description is 136 bytes");
