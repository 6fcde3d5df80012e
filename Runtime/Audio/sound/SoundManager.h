#pragma once
// The owner of the kit sounds the engine loads: counted sound handles, the loading, loaded and
// disposed lists, shared and one-per-channel sounds, channels requested while their sound still
// loads, and disposal once nothing refers to a sound and the kit finished opening it. The audio
// manager makes one at the end of each successful start of the kit and destroys it when the kit
// closes; code that uses it checks for null, since audio may be off. Main thread only: every
// operation halts the program on another thread.
#include "Platform/FMOD/FMODSound.h"
#include "Runtime/Assets/StreamedResource.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Audio/sound/SoundUserData.h"

#include <cstdint>

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundHandleAPI;

class SoundHandle
{
  public:
    enum LoadState
    {
        kLoadStateNone = 0,
        kLoadStateOpening = 1,  // the kit still opens the sound without blocking
        kLoadStateSubSound = 2, // the container is open, its sub-sound still opens
        kLoadStateLoaded = 3,   // ready to play
        kLoadStateFailed = 4,
    };
    enum Flags
    {
        kShareable = 1,          // a later request for the same resource and mode may share it
        kOneSoundPerChannel = 2, // a second simultaneous channel needs a sound of its own
    };

    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // The instance's API, or null for an empty handle or a disposed sound.
    SoundHandleAPI* operator->() const;
    bool IsValid() const;
    Instance* GetInstance() const;
    // A null channel when the handle is not valid or the sound failed.
    SoundChannel CreateChannel(bool paused);
    // Assigns an empty handle (which may dispose the sound).
    void Release();
    bool operator==(const SoundHandle& other) const { return m_Shared == other.m_Shared; }

  private:
    void Assign(AudioWeakShared<Instance>* shared);
    AudioWeakShared<Instance>* m_Shared = nullptr;
};

// What callers may ask of a sound (main thread).
class SoundHandleAPI
{
  public:
    SoundHandle::LoadState GetLoadState() const;
    // 0 unless loaded.
    unsigned int GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    float GetFrequency() const;
    FMOD::Sound* GetFMODSound() const;

  protected:
    SoundHandleAPI() = default;
    ~SoundHandleAPI() = default;
};

class SoundHandle::Instance : public SoundHandleAPI
{
  public:
    explicit Instance(FMOD_MODE mode);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Moves the load state along (Algorithms 5 of the sound layer).
    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    // Stops every channel, detaches every handle and hands the sound to the manager's disposal.
    void Dispose();
    // Disposes a loaded or failed sound that only the instance itself still refers to.
    void ReleaseIfNotReferenced();
    SampleClip* GetClip() const { return m_Clip.Get(); }

    SoundListNode<Instance> m_Node{this};
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    SoundList<SoundChannelInstance> m_Channels;
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    SoundHandle::LoadState m_LoadState;
    FMOD_MODE m_Mode;
    AudioWeakRef<SampleClip> m_Clip;
    uint32_t m_HandleFlags = 0;
    StreamedResource m_Resource;
    SoundList<SoundChannelInstance> m_PendingChannels;
    bool m_Disposed = false;
    AudioWeakShared<Instance>* m_WeakPtr;
    // Frames in which a pending channel of the loaded sound kept failing to start.
    int m_PendingRetryFrames = 0;
};

class SoundManager
{
  public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags,
                          SampleClip* clip, bool forceNew);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                   int subSoundIndex, SoundHandle::LoadState state);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    FMOD_RESULT CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, SoundHandle& handle,
                                    uint32_t flags, SampleClip* clip);
    FMOD_RESULT CreateFMODSound(SoundHandle::Instance** instance, const char* name, FMOD_MODE mode, SampleClip* clip,
                                unsigned int length, unsigned int fileOffset, FMOD_CREATESOUNDEXINFO* info);
    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    void RegisterModifiedClip(SampleClip* clip);
    void UnloadClip(SampleClip* clip);
    // Returns clips loaded or unloaded by scripts to their asset state.
    void OnExitPlayMode();

    // Pending channels of a loaded sound are retried each update; after this many frames of
    // "not ready" (or at once on any other failure) they are stopped.
    static constexpr int kPendingRetryFrames = 30;
    // The disposal and shut-down waits give up after this many seconds.
    static constexpr double kDisposeTimeoutSeconds = 5.0;
    // The clock of those waits, in seconds (the steady clock; tests give one of their own).
    using WaitClock = double (*)();
    void SetWaitClock(WaitClock clock) { m_WaitClock = clock; }

    SoundList<SoundChannelInstance> m_AllChannels;
    // The channels holding a playback position their voice could not take yet.
    SoundList<SoundChannelInstance> m_PendingPositionChannels;
    SoundList<SoundHandle::Instance> m_LoadingSounds;
    SoundList<SoundHandle::Instance> m_LoadedSounds;
    SoundList<SoundHandle::Instance> m_DisposedSounds;
    SoundList<SampleClip> m_ModifiedClips;
    // Loaded sounds whose channels still wait to start.
    SoundList<SoundHandle::Instance> m_PendingSounds;

  private:
    // Starts the pending channels of a loaded sound; true when none is left waiting.
    bool StartPendingChannels(SoundHandle::Instance& instance, bool retry);
    // Update and kit update until `done` or the wait gives up (an error naming the waiting sounds).
    template <typename Done> void WaitForSounds(SoundList<SoundHandle::Instance>& list, Done done, const char* what);
    static double SteadySeconds();
    WaitClock m_WaitClock = &SteadySeconds;
};

// Main-thread check, then the audio manager's sound manager (null while audio is off).
SoundManager* GetSoundManager();

// Kit error reports of the sound layer name these sources.
extern const char* const kSoundManagerSource;
extern const char* const kSoundChannelSource;
