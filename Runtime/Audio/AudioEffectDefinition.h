#pragma once
// The fixed-layout records shared with every effect the engine runs inside the kit's graph: the
// audio host information record, effect definitions and their parameters (the layout native audio
// plug-ins hand over), the per-instance effect state and the spatializer's data block.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace FMOD
{
class DSP;
}

// One process-wide record every effect state points to. The mixer thread advances the clock; the
// manager refreshes the rest. Readers take the values as they are.
struct AudioHostInformation
{
    std::atomic<uint64_t> dspClock{0};
    std::atomic<uint32_t> flags{0}; // 1: the first update ran; 2: the player is paused
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};
AudioHostInformation& GetAudioHostInformation();

enum AudioHostFlags : uint32_t
{
    kAudioHostUpdated = 1,
    kAudioHostPlayerPaused = 2,
};

enum AudioEffectDefinitionFlags : uint64_t
{
    kAudioEffectSideChainTarget = 1,
    kAudioEffectSpatializer = 2,
};

enum AudioEffectStateFlags : uint32_t
{
    kAudioEffectStateHostUpdated = 1,
    kAudioEffectStatePlayerPaused = 2,
    kAudioEffectStateGroupMuted = 4,
    kAudioEffectStateSideChainTarget = 8,
};

constexpr uint32_t kAudioEffectDefinitionSize = 136;
constexpr uint32_t kAudioEffectParameterDefinitionSize = 64;
constexpr uint32_t kAudioEffectStateSharedSize = 80;
constexpr uint32_t kAudioHostAPIVersion = 0x10300;

struct AudioEffectState;

typedef int (*AudioEffectCallback)(AudioEffectState* state);
typedef int (*AudioEffectProcessCallback)(AudioEffectState* state, float* inBuffer, float* outBuffer,
                                          unsigned int length, int inChannels, int outChannels);
typedef int (*AudioEffectPositionCallback)(AudioEffectState* state, unsigned int position);
typedef int (*AudioEffectSetFloatCallback)(AudioEffectState* state, int index, float value);
typedef int (*AudioEffectGetFloatCallback)(AudioEffectState* state, int index, float* value, char* valueText);
typedef int (*AudioEffectGetFloatBufferCallback)(AudioEffectState* state, const char* name, float* buffer, int frames);

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
    uint32_t reserved;
};

struct AudioEffectDefinition
{
    uint32_t structSize;          // 136
    uint32_t parameterStructSize; // 64
    uint32_t unreadWords[3];
    uint32_t parameterCount;
    uint64_t flags; // AudioEffectDefinitionFlags
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectPositionCallback setPosition;
    AudioEffectParameterDefinition* parameterDefinitions;
    AudioEffectSetFloatCallback setFloatParameter;
    AudioEffectGetFloatCallback getFloatParameter;
    AudioEffectGetFloatBufferCallback getFloatBuffer;
};

class EffectAdapter;

// One per unit instance (128 bytes): the first 80 bytes are what the effect's callbacks see.
struct AudioEffectState
{
    uint32_t structSize; // 80
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags; // AudioEffectStateFlags
    uint32_t reserved0;
    AudioHostInformation* hostInformation;
    void* spatialData;
    uint32_t dspBufferLength;
    uint32_t hostAPIVersion;
    uint64_t reserved1;
    // The host's part.
    uint8_t reserved2[32];
    EffectAdapter* adapter; // the counted reference that keeps the adapter alive
    FMOD::DSP* unit;
};

// Given to spatializers: two 4x4 matrices the audio source fills (identity until then).
struct AudioEffectSpatialData
{
    float matrices[2][16];
    float reserved[6];
};

static_assert(sizeof(AudioHostInformation) == 24, "the host information record is 24 bytes");
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "a parameter definition is 64 bytes");
static_assert(sizeof(AudioEffectDefinition) == 136, "an effect definition is 136 bytes");
static_assert(offsetof(AudioEffectDefinition, flags) == 24 && offsetof(AudioEffectDefinition, name) == 32 &&
                  offsetof(AudioEffectDefinition, create) == 64 && offsetof(AudioEffectDefinition, process) == 88 &&
                  offsetof(AudioEffectDefinition, parameterDefinitions) == 104 &&
                  offsetof(AudioEffectDefinition, getFloatBuffer) == 128,
              "effect definitions keep the plug-in layout");
static_assert(sizeof(AudioEffectState) == 128, "an effect state is 128 bytes");
static_assert(offsetof(AudioEffectState, sideChainBuffer) == 24 && offsetof(AudioEffectState, flags) == 40 &&
                  offsetof(AudioEffectState, hostInformation) == 48 &&
                  offsetof(AudioEffectState, dspBufferLength) == 64 && offsetof(AudioEffectState, adapter) == 112 &&
                  offsetof(AudioEffectState, unit) == 120,
              "effect states keep the plug-in layout");
static_assert(sizeof(AudioEffectSpatialData) == 152, "the spatial data block is 152 bytes");
