#pragma once
// Effect definitions as kit units: the adapter turns a definition into a kit unit description and
// forwards the kit's unit callbacks to the definition's; a handle holds a counted reference to it
// and makes unit instances, each with its own effect state. Handles are used on the main thread.
#include "Platform/FMOD/FMODCommon.h"
#include "Runtime/Audio/AudioEffectDefinition.h"

#include <atomic>

class EffectAdapter
{
  public:
    // Null when memory runs out.
    static EffectAdapter* Create(const AudioEffectDefinition& definition);
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // The last reference destroys the adapter.
    void Release();

    const AudioEffectDefinition& GetDefinition() const { return m_Definition; }
    FMOD_DSP_DESCRIPTION& GetDescription() { return m_Description; }

  private:
    EffectAdapter() = default;
    ~EffectAdapter();
    EffectAdapter(const EffectAdapter&) = delete;
    EffectAdapter& operator=(const EffectAdapter&) = delete;

    FMOD_DSP_DESCRIPTION m_Description = {};
    AudioEffectDefinition m_Definition = {};
    AudioEffectParameterDefinition* m_Parameters = nullptr;
    FMOD_DSP_PARAMETERDESC* m_KitParameters = nullptr;
    std::atomic<int> m_References{1};
};

class EffectDefinitionHandle
{
  public:
    EffectDefinitionHandle() = default;
    // A handle of a unit the kit makes by type.
    explicit EffectDefinitionHandle(FMOD_DSP_TYPE builtinType) : m_BuiltinType(builtinType) {}
    ~EffectDefinitionHandle() { Release(); }
    EffectDefinitionHandle(const EffectDefinitionHandle&) = delete;
    EffectDefinitionHandle& operator=(const EffectDefinitionHandle&) = delete;

    // Builds the adapter and takes its first reference; false when memory runs out.
    bool Init(const AudioEffectDefinition& definition);
    void Release();
    // A new unit (null on failure) whose state carries `effectData` and `sideChainBuffer`; a
    // spatializer's data block is reported through `spatialData` when asked for.
    FMOD::DSP* CreateUnit(FMOD::System* system, void* effectData, float* sideChainBuffer,
                          AudioEffectSpatialData** spatialData) const;

    EffectAdapter* GetAdapter() const { return m_Adapter; }
    const AudioEffectDefinition* GetDefinition() const { return m_Adapter ? &m_Adapter->GetDefinition() : nullptr; }
    // "" for a by-type handle.
    const char* GetName() const { return m_Adapter ? m_Adapter->GetDefinition().name : ""; }
    bool IsSpatializer() const;
    FMOD_DSP_TYPE GetBuiltinType() const { return m_BuiltinType; }

    bool m_Seen = false; // used by the registry's refresh

  private:
    EffectAdapter* m_Adapter = nullptr;
    FMOD_DSP_TYPE m_BuiltinType = FMOD_DSP_TYPE_UNKNOWN;
};

// The kit-side forwarders the adapter installs (exposed for tests that drive them directly).
FMOD_RESULT EffectUnitCreate(FMOD_DSP_STATE* dspState);
FMOD_RESULT EffectUnitRelease(FMOD_DSP_STATE* dspState);
FMOD_RESULT EffectUnitReset(FMOD_DSP_STATE* dspState);
FMOD_RESULT EffectUnitRead(FMOD_DSP_STATE* dspState, float* inBuffer, float* outBuffer, unsigned int length,
                           int inChannels, int outChannels);
FMOD_RESULT EffectUnitSetPosition(FMOD_DSP_STATE* dspState, unsigned int position);
FMOD_RESULT EffectUnitSetParameter(FMOD_DSP_STATE* dspState, int index, float value);
FMOD_RESULT EffectUnitGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valueText);
