/*
 * Runs effects written against the engine's effect definition as units of the kit. An adapter
 * deep-copies a definition and builds the kit description whose callbacks are the forwarders here.
 * A handle creates units from that adapter, or from a built-in kit type, and gives each adapter
 * unit its own effect state as user data. Each forwarder finds the state through that user data,
 * then calls the matching definition callback. The adapter is reference counted: the handle holds
 * one reference and each unit another, so a definition outlives its handle while units still use
 * it.
 */
#include "Runtime/Audio/AudioEffectUnits.h"

#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <new>

// The record is made on the first call and keeps its address for the life of the process, which
// lets effect states store a plain pointer to it.
AudioHostInformation& GetAudioHostInformation()
{
    static AudioHostInformation s_HostInformation;
    return s_HostInformation;
}

namespace
{
// The effect state of the unit behind a kit state, through the unit's user data.
AudioEffectState* EffectStateOf(FMOD_DSP_STATE* dspState, FMOD_RESULT& result)
{
    // A null return always comes with an error in `result`, so callers can pass that code on as it
    // is. Missing user data counts as an invalid handle; a unit whose release has begun is in that
    // state.
    if (dspState == nullptr || dspState->instance == nullptr)
    {
        result = FMOD_ERR_INVALID_HANDLE;
        return nullptr;
    }
    void* userData = nullptr;
    result = dspState->instance->getUserData(&userData);
    if (result != FMOD_OK)
        return nullptr;
    if (userData == nullptr)
        result = FMOD_ERR_INVALID_HANDLE;
    return static_cast<AudioEffectState*>(userData);
}

// Brings the shared clock, rate, block length and flags into one unit's state; runs at creation
// and before each processed block. The loads are relaxed and separate, so the values may come from
// different host updates.
void RefreshFromHost(AudioEffectState& state)
{
    const AudioHostInformation& host = *state.hostInformation;
    const uint32_t hostFlags = host.flags.load(std::memory_order_relaxed);
    // The host bits have the same values as the matching state bits (1 and 2), so they are copied
    // without translation. The other state bits stay: flags 9 with host flags 2 become 8 | 2 = 10,
    // which keeps the side-chain target bit.
    state.flags = (state.flags & ~(kAudioEffectStateHostUpdated | kAudioEffectStatePlayerPaused)) |
                  (hostFlags & (kAudioHostUpdated | kAudioHostPlayerPaused));
    state.currentDSPTick = host.dspClock.load(std::memory_order_relaxed);
    state.sampleRate = host.sampleRate.load(std::memory_order_relaxed);
    state.dspBufferLength = host.dspBufferLength.load(std::memory_order_relaxed);
}

// Any refusal of an effect callback reaches the kit as one code.
FMOD_RESULT KitResultOfEffect(int result)
{
    return result == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

AudioEffectSpatialData* CreateSpatialData()
{
    auto* data = static_cast<AudioEffectSpatialData*>(TARVO_MALLOC_NULL(kMemAudio, sizeof(AudioEffectSpatialData)));
    if (data == nullptr)
        return nullptr;
    std::memset(data, 0, sizeof *data);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so both start as identity.
    for (float(&matrix)[16] : data->matrices)
        matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
    return data;
}

// Gives null both for a null text and for a failed allocation, so a missing description never
// stops the adapter from being made.
char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(TARVO_MALLOC_NULL(kMemAudio, length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Forwarders (the kit's mixer thread for read, the main thread for the rest)

namespace
{
// Runs `forward` with the unit's effect state; a unit without one answers the kit's code.
template <typename Forward> FMOD_RESULT ForwardToEffect(FMOD_DSP_STATE* dspState, Forward forward)
{
    FMOD_RESULT result;
    AudioEffectState* state = EffectStateOf(dspState, result);
    if (state == nullptr)
        return result;
    // The definition is a reference into the adapter, so it is valid only while the state's
    // reference on the adapter is held.
    return forward(*state, state->adapter->GetDefinition());
}

// A definition callback's answer for the kit; a missing callback succeeds.
template <typename Callback, typename... Args> FMOD_RESULT CallEffect(Callback callback, Args... args)
{
    return KitResultOfEffect(callback != nullptr ? callback(args...) : 0);
}
} // namespace

FMOD_RESULT EffectUnitCreate(FMOD_DSP_STATE* dspState)
{
    return ForwardToEffect(dspState,
                           [dspState](AudioEffectState& state, const AudioEffectDefinition& definition)
                           {
                               // The effect's create callback may already look at the sample rate
                               // and block length, so they are filled in before it runs.
                               RefreshFromHost(state);
                               const bool spatializer = (definition.flags & kAudioEffectSpatializer) != 0;
                               if (spatializer)
                               {
                                   // Made before the effect's create callback, so a spatializer
                                   // finds its matrices there from the start. CreateUnit later
                                   // hands the same block to its caller.
                                   state.spatialData = CreateSpatialData();
                                   if (state.spatialData == nullptr)
                                       return FMOD_ERR_MEMORY;
                               }
                               const FMOD_RESULT result = CallEffect(definition.create, &state);
                               if (result != FMOD_OK)
                               {
                                   // The kit drops a unit whose creation failed without its release callback.
                                   if (spatializer)
                                       TARVO_FREE(kMemAudio, state.spatialData);
                                   // The state itself and its adapter reference are left to
                                   // CreateUnit, which sees the failure and gives both back.
                                   state.spatialData = nullptr;
                                   return result;
                               }
                               dspState->plugindata = &state;
                               return FMOD_OK;
                           });
}

// Undoes CreateUnit and EffectUnitCreate. The side-chain buffer is not freed here, as it was
// passed in from outside.
FMOD_RESULT EffectUnitRelease(FMOD_DSP_STATE* dspState)
{
    return ForwardToEffect(dspState,
                           [dspState](AudioEffectState& state, const AudioEffectDefinition& definition)
                           {
                               // Cleared first, so that a forwarder called from here on answers an
                               // invalid handle instead of reaching the state freed below.
                               dspState->instance->setUserData(nullptr);
                               const FMOD_RESULT result = CallEffect(definition.release, &state);
                               if ((definition.flags & kAudioEffectSpatializer) != 0 && state.spatialData != nullptr)
                                   TARVO_FREE(kMemAudio, state.spatialData);
                               // This may destroy the adapter and with it `definition`, so the
                               // release callback and the flag test have to come before it. The
                               // state goes last, because it holds the adapter pointer.
                               state.adapter->Release();
                               TARVO_FREE(kMemAudio, &state);
                               return result;
                           });
}

FMOD_RESULT EffectUnitReset(FMOD_DSP_STATE* dspState)
{
    return ForwardToEffect(dspState, [](AudioEffectState& state, const AudioEffectDefinition& definition)
                           { return CallEffect(definition.reset, &state); });
}

FMOD_RESULT EffectUnitRead(FMOD_DSP_STATE* dspState, float* inBuffer, float* outBuffer, unsigned int length,
                           int inChannels, int outChannels)
{
    return ForwardToEffect(dspState,
                           [=](AudioEffectState& state, const AudioEffectDefinition& definition)
                           {
                               RefreshFromHost(state);
                               const bool sideChain = state.sideChainBuffer != nullptr &&
                                                      (state.flags & kAudioEffectStateSideChainTarget) != 0;
                               // The side-chain buffer has to hold at least one block of
                               // interleaved floats: 1024 frames of 2 channels take 1024 * 2 * 4 =
                               // 8192 bytes. A negative channel count is taken as 0.
                               const size_t sideChainBytes = static_cast<size_t>(length) *
                                                             static_cast<size_t>(inChannels > 0 ? inChannels : 0) *
                                                             sizeof(float);
                               // Senders fill the side-chain for the next block. A block that does not follow the last
                               // one directly would read what they left behind long ago: that goes first.
                               const bool followsLastBlock = state.currentDSPTick - state.previousDSPTick == length;
                               // With blocks of 1024 and a previous tick of 4096, tick 5120
                               // follows directly and the buffer is kept for the effect. At tick
                               // 7168 the gap is 3072, so the old contents are cleared before
                               // processing.
                               if (sideChain && !followsLastBlock)
                                   std::memset(state.sideChainBuffer, 0, sideChainBytes);
                               const FMOD_RESULT result = CallEffect(definition.process, &state, inBuffer, outBuffer,
                                                                     length, inChannels, outChannels);
                               // The effect has consumed this block's side-chain, so it is emptied
                               // for the senders of the next one. After a gap the clearing was
                               // already done above.
                               if (sideChain && followsLastBlock)
                                   std::memset(state.sideChainBuffer, 0, sideChainBytes);
                               // Stored even when the effect refused the block, so one refusal
                               // does not make the next block look like a gap.
                               state.previousDSPTick = state.currentDSPTick;
                               return result;
                           });
}

FMOD_RESULT EffectUnitSetPosition(FMOD_DSP_STATE* dspState, unsigned int position)
{
    return ForwardToEffect(dspState, [position](AudioEffectState& state, const AudioEffectDefinition& definition)
                           { return CallEffect(definition.setPosition, &state, position); });
}

FMOD_RESULT EffectUnitSetParameter(FMOD_DSP_STATE* dspState, int index, float value)
{
    return ForwardToEffect(dspState, [index, value](AudioEffectState& state, const AudioEffectDefinition& definition)
                           { return CallEffect(definition.setFloatParameter, &state, index, value); });
}

FMOD_RESULT EffectUnitGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valueText)
{
    return ForwardToEffect(dspState, [=](AudioEffectState& state, const AudioEffectDefinition& definition)
                           { return CallEffect(definition.getFloatParameter, &state, index, value, valueText); });
}

// ---------------------------------------------------------------------------------------------
// Adapter

EffectAdapter* EffectAdapter::Create(const AudioEffectDefinition& definition)
{
    // Placement new in tracked memory; Release pairs it with an explicit destructor call and
    // TARVO_FREE.
    void* memory = TARVO_MALLOC_NULL(kMemAudio, sizeof(EffectAdapter));
    if (memory == nullptr)
        return nullptr;
    EffectAdapter* adapter = new (memory) EffectAdapter();
    adapter->m_Definition = definition;
    // The caller's name may fill all 32 bytes, so the copy is terminated before the kit
    // description takes it.
    adapter->m_Definition.name[sizeof adapter->m_Definition.name - 1] = 0;
    std::memcpy(adapter->m_Description.name, adapter->m_Definition.name, sizeof adapter->m_Description.name);

    // A count without an array is treated as no parameters, so the stored count always agrees with
    // the copied array.
    const uint32_t count = definition.parameterDefinitions != nullptr ? definition.parameterCount : 0;
    adapter->m_Definition.parameterCount = count;
    // The struct copy above still points at the caller's array. It is dropped here and set again
    // only once the adapter has its own copy.
    adapter->m_Definition.parameterDefinitions = nullptr;
    if (count > 0)
    {
        adapter->m_KitParameters = new (std::nothrow) FMOD_DSP_PARAMETERDESC[count];
        adapter->m_Parameters = static_cast<AudioEffectParameterDefinition*>(
            TARVO_MALLOC_NULL(kMemAudio, sizeof(AudioEffectParameterDefinition) * count));
        if (adapter->m_KitParameters == nullptr || adapter->m_Parameters == nullptr)
        {
            adapter->Release();
            return nullptr;
        }
        std::memset(adapter->m_Parameters, 0, sizeof(AudioEffectParameterDefinition) * count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const AudioEffectParameterDefinition& source = definition.parameterDefinitions[i];
            AudioEffectParameterDefinition& copy = adapter->m_Parameters[i];
            copy = source;
            // Names and units are cut to 15 characters plus the terminator before the kit's
            // records copy them.
            copy.name[sizeof copy.name - 1] = 0;
            copy.unit[sizeof copy.unit - 1] = 0;
            copy.description = CopyText(source.description);
            FMOD_DSP_PARAMETERDESC& kit = adapter->m_KitParameters[i];
            kit = FMOD_DSP_PARAMETERDESC();
            kit.defaultval = source.defaultValue;
            kit.min = source.min;
            kit.max = source.max;
            std::memcpy(kit.name, copy.name, sizeof kit.name);
            std::memcpy(kit.label, copy.unit, sizeof kit.label);
            // Shared with the parameter copy, not duplicated: the destructor frees the text once,
            // through m_Parameters.
            kit.description = copy.description;
        }
        adapter->m_Definition.parameterDefinitions = adapter->m_Parameters;
    }

    FMOD_DSP_DESCRIPTION& description = adapter->m_Description;
    description.numparameters = static_cast<int>(count);
    description.paramdesc = adapter->m_KitParameters;
    description.create = &EffectUnitCreate;
    description.release = &EffectUnitRelease;
    description.reset = &EffectUnitReset;
    description.read = &EffectUnitRead;
    description.setposition = &EffectUnitSetPosition;
    description.setparameter = &EffectUnitSetParameter;
    description.getparameter = &EffectUnitGetParameter;
    return adapter;
}

EffectAdapter::~EffectAdapter()
{
    if (m_Parameters != nullptr)
    {
        for (uint32_t i = 0; i < m_Definition.parameterCount; ++i)
            if (m_Parameters[i].description != nullptr)
                TARVO_FREE(kMemAudio, const_cast<char*>(m_Parameters[i].description));
        TARVO_FREE(kMemAudio, m_Parameters);
    }
    delete[] m_KitParameters;
}

// Drops one reference; the last one destroys the adapter. With a handle and two units there are
// three: releasing the handle leaves two, and the adapter goes with the second unit. The
// acquire-release order makes writes by earlier holders visible to the thread that destroys it.
void EffectAdapter::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~EffectAdapter();
    TARVO_FREE(kMemAudio, this);
}

// ---------------------------------------------------------------------------------------------
// Handles

bool EffectDefinitionHandle::Init(const AudioEffectDefinition& definition)
{
    // Units made from the former adapter hold their own references, so they keep working with the
    // old definition. If the new adapter can't be made, the handle stays empty.
    Release();
    m_Adapter = EffectAdapter::Create(definition);
    return m_Adapter != nullptr;
}

void EffectDefinitionHandle::Release()
{
    if (m_Adapter != nullptr)
        m_Adapter->Release();
    m_Adapter = nullptr;
}

bool EffectDefinitionHandle::IsSpatializer() const
{
    return m_Adapter != nullptr && (m_Adapter->GetDefinition().flags & kAudioEffectSpatializer) != 0;
}

// Returns null on failure. The system calls EffectUnitCreate inside createDSP, so the state has to
// be complete before that call. `spatialData` is written only for a spatializer that was created;
// otherwise the caller's value stays as it was.
FMOD::DSP* EffectDefinitionHandle::CreateUnit(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                              AudioEffectSpatialData** spatialData) const
{
    if (system == nullptr)
        return nullptr;
    FMOD::DSP* unit = nullptr;
    // Built-in units belong wholly to the kit: they get no effect state, and the effect data,
    // side-chain and spatial arguments are ignored.
    if (m_BuiltinType != FMOD_DSP_TYPE_UNKNOWN)
        return system->createDSPByType(m_BuiltinType, &unit) == FMOD_OK ? unit : nullptr;
    if (m_Adapter == nullptr)
        return nullptr;

    auto* state = static_cast<AudioEffectState*>(TARVO_MALLOC_NULL(kMemAudio, sizeof(AudioEffectState)));
    if (state == nullptr)
        return nullptr;
    // Zeroing also sets both ticks to 0 and the spatial data to null, which EffectUnitRelease
    // tests before freeing it.
    std::memset(state, 0, sizeof *state);
    state->structSize = kAudioEffectStateSharedSize;
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->hostInformation = &GetAudioHostInformation();
    state->hostAPIVersion = kAudioHostAPIVersion;
    if ((m_Adapter->GetDefinition().flags & kAudioEffectSideChainTarget) != 0)
        state->flags = kAudioEffectStateSideChainTarget;
    // The unit's own reference, given back by EffectUnitRelease or, when creation fails, at the
    // end of this method.
    m_Adapter->Retain();
    state->adapter = m_Adapter;

    FMOD_DSP_DESCRIPTION& description = m_Adapter->GetDescription();
    // All units of an adapter share one description, so the state is put in only for this call and
    // removed afterwards. EffectUnitCreate finds it through the new unit's user data.
    description.userdata = state;
    const FMOD_RESULT result = system->createDSP(&description, &unit);
    description.userdata = nullptr;
    if (result == FMOD_OK && unit != nullptr)
    {
        // Known only after createDSP returns, so the effect's create callback still sees a null
        // unit.
        state->unit = unit;
        if (spatialData != nullptr && state->spatialData != nullptr)
            *spatialData = static_cast<AudioEffectSpatialData*>(state->spatialData);
        return unit;
    }
    // The kit does not call the release callback for a failed creation, so the reference and the
    // state are given back here. EffectUnitCreate has already freed the spatial data if the effect
    // refused.
    m_Adapter->Release();
    TARVO_FREE(kMemAudio, state);
    return nullptr;
}
