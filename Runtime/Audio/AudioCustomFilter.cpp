/*
 * Runs script audio filters inside the sound kit's mixer and manages the script float arrays they
 * work on. Each filter owns a kit DSP unit whose user data points back to the filter. When the
 * mixer calls the read callback, it takes the filter lock, borrows an array from the buffer
 * manager, copies the input in, lets the script change it in place and copies the result to the
 * output. The enabled state reaches the mixer thread through an atomic flag. Releasing a filter
 * destroys its unit but not the filter, so a later request can create another unit.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kAudioCustomFilterSource = "Runtime/Audio/AudioCustomFilter";
} // namespace

// A thread-local flag: the mixer and stream threads of every system.
void ReleaseScriptFilters(GameObject* go)
{
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    if (hooks.getComponentFilterDSP == nullptr || go == nullptr)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        FMOD::DSP* dsp = hooks.getComponentFilterDSP(go->GetComponentAtIndex(i), false);
        AudioCustomFilter* filter = nullptr;
        // The user data is the filter pointer that Init stored, which leads from the kit unit back
        // to its owner.
        if (dsp != nullptr && dsp->getUserData(reinterpret_cast<void**>(&filter)) == FMOD_OK && filter != nullptr)
            filter->Release();
    }
}

void AttachKitThreadOnce()
{
    static thread_local bool attached = false;
    if (attached)
        return;
    // Set before the hook is tested, so each thread gets one attempt; the hook has to be installed
    // before a thread first comes here.
    attached = true;
    if (GetAudioScriptHooks().attachCurrentThread != nullptr)
        GetAudioScriptHooks().attachCurrentThread();
}

AudioCustomFilter::AudioCustomFilter(Behaviour& behaviour) : m_Behaviour(&behaviour)
{
    // Comes before Init because the read callback tests this flag once a unit exists.
    UpdateEnabledState();
    Init();
}

// Copies the behaviour's enabled state for the mixer thread, so it must run again whenever that
// state changes. Relaxed order is enough because the flag publishes no other data.
void AudioCustomFilter::UpdateEnabledState()
{
    m_BehaviourEnabled.store(m_Behaviour->GetEnabled(), std::memory_order_relaxed);
}

AudioCustomFilter::~AudioCustomFilter()
{
    Release();
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerIfEnabled();
    if (manager == nullptr || m_DSP != nullptr || manager->GetFMODSystem() == nullptr)
        return;
    FMOD_DSP_DESCRIPTION dspdesc = {};
    dspdesc.read = &AudioCustomFilter::ReadCallback;
    // A raw pointer to this object: the filter must stay at its address until the unit is
    // released.
    dspdesc.userdata = this;
    if (TARVO_AUDIO_KIT_CALL(kAudioCustomFilterSource,
                             GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)) != FMOD_OK)
    {
        // Null marks the unit as absent, so the next GetOrCreateDSP tries again.
        m_DSP = nullptr;
        return;
    }
    // A new filter waits for its behaviour to enable it.
    TARVO_AUDIO_KIT_CALL(kAudioCustomFilterSource, m_DSP->setBypass(true));
}

// Can still return null, when audio is disabled, there is no kit system or creation fails.
FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Release()
{
    if (m_DSP == nullptr)
        return;
    if (m_AudioSource != nullptr)
    {
        AudioSource* source = m_AudioSource;
        // Cleared before Stop, so code reached from there no longer finds the source through this
        // filter.
        m_AudioSource = nullptr;
        source->Stop(true);
    }
    // Returns once the mixer has let go of the unit: its callback never runs again.
    TARVO_AUDIO_KIT_CALL(kAudioCustomFilterSource, m_DSP->release());
    m_DSP = nullptr;
}

FMOD_RESULT AudioCustomFilter::ReadCallback(FMOD_DSP_STATE* state, float* inBuffer, float* outBuffer,
                                            unsigned int length, int inChannels, int outChannels)
{
    AudioCustomFilter* filter = nullptr;
    state->instance->getUserData(reinterpret_cast<void**>(&filter));
    if (filter == nullptr || !filter->m_BehaviourEnabled.load(std::memory_order_relaxed))
        return FMOD_OK;
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || hooks.invokeFilterRead == nullptr || hooks.floatArrayData == nullptr)
        return FMOD_OK;
    // Raised while the callback may touch script state; each exit below this point has to lower it
    // again.
    filter->m_InCallback.store(1, std::memory_order_relaxed);
    AttachKitThreadOnce();
    AudioScriptBufferManager* made = manager->FindScriptBufferManager();
    if (made == nullptr)
    {
        filter->m_InCallback.store(0, std::memory_order_relaxed);
        return FMOD_OK;
    }
    AudioScriptBufferManager& buffers = *made;
    const uint32_t count = length * static_cast<uint32_t>(inChannels);
    // Held until the script's result has been copied out, because ReallocateArrays frees the
    // shared array under the same lock.
    buffers.GetFilterLock().Lock();
    bool temporary = false;
    const uintptr_t array = buffers.GetFilterArray(count, temporary);
    uint32_t arrayLength = 0;
    float* data = array != 0 ? hooks.floatArrayData(array, &arrayLength) : nullptr;
    // The array must hold the whole block, or the copy would run past its end.
    if (data != nullptr && arrayLength >= count)
    {
        std::memcpy(data, inBuffer, count * sizeof(float));
        // The output is written only when the hook answers true.
        if (hooks.invokeFilterRead(*filter->m_Behaviour, array, inChannels))
        {
            // Only the channels both sides have; the output keeps its own layout.
            const int copied = std::max(0, std::min(inChannels, outChannels));
            // Samples are interleaved, so each side steps by its own channel count. With 2
            // channels in and 6 out, channels 0 and 1 are copied and 2 to 5 become silent; with 6
            // in and 2 out, the last four are dropped.
            for (unsigned int frame = 0; frame < length; ++frame)
            {
                const float* from = data + static_cast<size_t>(frame) * inChannels;
                float* to = outBuffer + static_cast<size_t>(frame) * outChannels;
                for (int c = 0; c < copied; ++c)
                    to[c] = from[c];
                for (int c = copied; c < outChannels; ++c)
                    to[c] = 0.0f;
            }
        }
    }
    // Only a one-off array is freed here; the cached one stays with the buffer manager.
    if (temporary && hooks.freeFloatArray != nullptr)
        hooks.freeFloatArray(array);
    buffers.GetFilterLock().Unlock();
    filter->m_InCallback.store(0, std::memory_order_relaxed);
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------
// Script arrays

AudioScriptBufferManager::AudioScriptBufferManager()
{
    ReallocateArrays();
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    if (hooks.freeFloatArray != nullptr)
    {
        if (m_PCMArray != 0)
            hooks.freeFloatArray(m_PCMArray);
        if (m_FilterArray != 0)
            hooks.freeFloatArray(m_FilterArray);
    }
}

void AudioScriptBufferManager::Replace(uintptr_t& array, uint32_t& arrayLength, uint32_t length)
{
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    if (array != 0 && hooks.freeFloatArray != nullptr)
        hooks.freeFloatArray(array);
    array = hooks.newFloatArray != nullptr ? hooks.newFloatArray(length) : 0;
    // A failed allocation leaves length 0, keeping the pair consistent.
    arrayLength = array != 0 ? length : 0;
}

void AudioScriptBufferManager::ReallocateArrays()
{
    AudioManager* manager = GetAudioManagerIfEnabled();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    // Both locks are held while the arrays are swapped, filter lock first; code that needs both
    // must keep this order to avoid a deadlock.
    m_FilterLock.Lock();
    m_PCMLock.Lock();
    unsigned int bufferLength = 0;
    system->getDSPBufferSize(&bufferLength, nullptr);
    int outputChannels = 0;
    int maxInputChannels = 0;
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    Replace(m_PCMArray, m_PCMArrayLength, 4096);
    // Sized for the widest block: 1024 frames with 2 output and 6 input channels give 1024 x 6 =
    // 6144 floats.
    Replace(m_FilterArray, m_FilterArrayLength,
            bufferLength * static_cast<uint32_t>(std::max(outputChannels, maxInputChannels)));
    m_PCMLock.Unlock();
    m_FilterLock.Unlock();
}

// Returns the cached array only on an exact length match, since the filter hook is passed no
// sample count. With 6144 floats cached, a stereo block of 1024 frames asks for 2048 and gets a
// new array. The caller must free the result when `temporary` comes back true; a result of 0
// always leaves it false.
uintptr_t AudioScriptBufferManager::GetArray(uintptr_t cached, uint32_t cachedLength, uint32_t length, bool& temporary)
{
    temporary = false;
    if (cached != 0 && cachedLength == length)
        return cached;
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    if (hooks.newFloatArray == nullptr)
        return 0;
    const uintptr_t fresh = hooks.newFloatArray(length);
    if (fresh == 0)
        return 0;
    temporary = true;
    if (cached != 0 && hooks.floatArrayData != nullptr)
    {
        uint32_t freshLength = 0;
        uint32_t oldLength = 0;
        float* to = hooks.floatArrayData(fresh, &freshLength);
        const float* from = hooks.floatArrayData(cached, &oldLength);
        // Carries over the cached contents up to the shorter length; the filter callback then
        // overwrites them with its input.
        if (to != nullptr && from != nullptr)
            std::memcpy(to, from, std::min(freshLength, oldLength) * sizeof(float));
    }
    return fresh;
}

uintptr_t AudioScriptBufferManager::GetFilterArray(uint32_t length, bool& temporary)
{
    return GetArray(m_FilterArray, m_FilterArrayLength, length, temporary);
}

uintptr_t AudioScriptBufferManager::GetPCMArray(uint32_t length, bool& temporary)
{
    return GetArray(m_PCMArray, m_PCMArrayLength, length, temporary);
}
