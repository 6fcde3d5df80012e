#pragma once
// A script's OnAudioFilterRead as a kit unit: the unit's read callback (mixer thread) hands the
// block to the script as a managed float array and copies the result back. Made through the audio
// module for a script behaviour, which owns it. The managed side is reached through the scripting
// hooks (AudioInterfaces.h); without them the unit passes the block unchanged.
#include "Platform/FMOD/FMODCommon.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class AudioListener;
class AudioSource;
class Behaviour;
class GameObject;
namespace FMOD
{
class DSP;
}

class AudioCustomFilter
{
  public:
    explicit AudioCustomFilter(Behaviour& behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Makes the unit (bypassed until the behaviour enables it); nothing with audio disabled.
    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // The source using the unit stops first; then the unit goes.
    void Release();
    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* inBuffer, float* outBuffer, unsigned int length,
                                    int inChannels, int outChannels);

    Behaviour& GetBehaviour() const { return *m_Behaviour; }
    // Main thread: the mixer thread's copy of the behaviour's enabled state (it never reads the
    // behaviour itself). The module refreshes it with every bypass change, which follows the
    // behaviour's enabling.
    void UpdateEnabledState();
    bool IsInCallback() const { return m_InCallback.load(std::memory_order_relaxed) != 0; }

    bool m_SavedBypassState = false;
    AudioSource* m_AudioSource = nullptr;
    AudioListener* m_AudioListener = nullptr;

  private:
    FMOD::DSP* m_DSP = nullptr;
    Behaviour* m_Behaviour;
    std::atomic<bool> m_BehaviourEnabled{true};
    std::atomic<uint8_t> m_InCallback{0};
};

// Releases the script filter units the game object's components already made (none is made); a
// source or listener going takes its filters with it.
void ReleaseScriptFilters(GameObject* go);

// Kit threads that call scripts attach to the managed runtime once each.
void AttachKitThreadOnce();

// The cached managed float arrays handed to script filters and script PCM readers; each has its
// lock, held by the reader while it uses the array. Reallocation takes the filter lock first.
class AudioScriptBufferManager
{
  public:
    AudioScriptBufferManager();
    ~AudioScriptBufferManager();
    AudioScriptBufferManager(const AudioScriptBufferManager&) = delete;
    AudioScriptBufferManager& operator=(const AudioScriptBufferManager&) = delete;

    void ReallocateArrays();
    // The cached array when its length is `length`, else a new one for this call only (with a
    // copy of what both have); `temporary` says which. 0 when no array can be made.
    uintptr_t GetFilterArray(uint32_t length, bool& temporary);
    uintptr_t GetPCMArray(uint32_t length, bool& temporary);
    uint32_t GetFilterArrayLength() const { return m_FilterArrayLength; }
    uint32_t GetPCMArrayLength() const { return m_PCMArrayLength; }

    Mutex& GetFilterLock() { return m_FilterLock; }
    Mutex& GetPCMLock() { return m_PCMLock; }

  private:
    static uintptr_t GetArray(uintptr_t cached, uint32_t cachedLength, uint32_t length, bool& temporary);
    static void Replace(uintptr_t& array, uint32_t& arrayLength, uint32_t length);

    uintptr_t m_PCMArray = 0;
    uint32_t m_PCMArrayLength = 0;
    uintptr_t m_FilterArray = 0;
    uint32_t m_FilterArrayLength = 0;
    Mutex m_FilterLock;
    Mutex m_PCMLock;
};
