#pragma once
// The audio manager (manager-table index 3): the project's audio settings, the one kit system of
// the process with its fixed channel-group tree and master clock unit, the kit's start-up and
// shut-down, and the registry of plug-in effects. Main thread.
#include "Platform/FMOD/FMODCommon.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Runtime/Audio/AudioRestingSource.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

class AudioDownloadStream;
class AudioListener;
class AudioScriptBufferManager;
class AudioSource;
class EffectDefinitionHandle;
class SampleClip;
class SoundManager;

// The settings in force since the kit last started.
struct AudioActiveConfig
{
    int32_t speakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    bool virtualizeEffects = false;
};

class AudioManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit AudioManager(MemLabel label);
    ~AudioManager() override;

    // Shuts audio down and leaves the manager table.
    void ReleaseBeforeDestroy() override;
    // Starts the kit when needed and applies the settings.
    void OnAfterLoad(uint32_t mode) override;
    // The settings' clamps (non-finite floats take their reset values first).
    void CheckConsistency() override;
    void ResetDefaults() override;
    static const char* GetTypeString() { return "AudioManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Null while audio is disabled or not started; so are the groups after a failed start.
    FMOD::System* GetFMODSystem() const { return m_DisableAudio ? nullptr : m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVol; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVol; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVol; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVol; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    bool IsAudioDisabled() const { return m_DisableAudio; }

    // A kit sound over a web download (null without a kit system; a failure keeps the kit's text
    // and code in the last error). The caller wraps it with SoundManager::GetHandleFromFMODSound.
    SoundHandle::Instance* CreateSoundFromStream(AudioDownloadStream* stream, int type, int format, int frequency,
                                                 int channels, bool realtime, bool compressed, SampleClip* clip);
    // The endless 22050 Hz mono 16-bit stream of a queue-fed clip; null on failure.
    SoundHandle::Instance* CreateSoundFromMovie(SampleClip* clip);

    // Starts the kit; false on any failure (a failure after the system exists leaves audio off).
    bool InitFMOD();
    // Releases every kit object, then closes the kit (the system object stays).
    void CloseFMOD();
    // Closes and starts the kit again.
    void ReloadFMODSounds();

    // Update-list membership of sources and listeners, and the scheduled starts (Play).
    void AddAudioSource(AudioSource& source);
    void RemoveAudioSource(AudioSource& source);
    void ScheduleSource(AudioSource& source, double time);
    void UnscheduleSource(AudioSource& source);
    bool IsScheduled(const AudioSource& source) const;
    void AddAudioListener(AudioListener& listener);
    void RemoveAudioListener(AudioListener& listener);
    AudioListener* GetFirstAudioListener() const;
    int GetSourceCount() const { return m_Sources.Size(); }
    // The usual sources at rest, for the per-frame pass (AudioRestingSource.h).
    AudioRestingSources& GetRestingSources() { return m_RestingSources; }

    // The per-frame step: scheduled starts, listeners then sources, the host record, the kit's
    // update, a requested reset and the configuration notice. Nothing without a kit system.
    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    void SetPausedByPlayer(bool pause);
    // DSP ticks spent paused so far (a running pause not yet counted).
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
    // Every source stops, one-shots included.
    void StopAllSources();

    // The notice to native callbacks and scripts after a reset or device change (two levels deep
    // at most).
    void DispatchConfigurationChanged();
    static FMOD_RESULT SystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
    int GetNumOutputDrivers() const;
    bool SelectOutputDriver(const FMOD_GUID* guid);
    void SetPreferredDevice(const uint8_t* identifier);
    bool HasSpatializerPlugin() const { return !m_SpatializerPlugin.empty(); }
    EffectDefinitionHandle* FindSpatializerEffect();
    // Made on first use (main thread); the mixer thread only finds the one that exists.
    AudioScriptBufferManager& GetScriptBufferManager();
    AudioScriptBufferManager* FindScriptBufferManager() const { return m_ScriptBufferManager; }

    bool IsPaused(bool ignoreListenerPause) const { return m_IsPausedByPlayer || (m_IsPaused && !ignoreListenerPause); }
    // The kit's DSP clock; 0 without a kit system.
    uint64_t GetDSPClock() const;
    void SetListenerVolume(float volume);
    float GetListenerVolume() const { return m_ListenerVolume; }

    // The effects the loaded native audio plug-ins register, refreshed on each call; null and 0
    // with audio disabled.
    EffectDefinitionHandle** GetRegisteredEffects(int* count);
    void GetSpatializerEffects(dynamic_array<EffectDefinitionHandle*>& out);
    EffectDefinitionHandle* FindEffectByName(const char* name);

    const AudioActiveConfig& GetActiveConfig() const { return m_ActiveConfig; }
    int GetDriverCaps() const { return m_DriverCaps; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    const core::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastErrorResult() const { return m_LastErrorResult; }
    int GetDefaultDSPBufferLength() const { return m_DefaultDSPBufferLength; }

    // Serialized settings, in transfer order.
    float m_Volume;
    float m_RolloffScale;  // "Rolloff Scale"
    float m_DopplerFactor; // "Doppler Factor"
    int32_t m_SpeakerMode; // "Default Speaker Mode"
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;

  private:
    bool InitOutputDevice();
    // True for FMOD_OK; otherwise keeps and logs the kit's text after the message.
    bool CheckFMODResult(FMOD_RESULT result, const char* message);
    void RerouteReverbUnit();
    bool CreateMasterDSP();
    // A start that failed once the system existed: release what was made and leave audio off.
    bool AbandonStart();
    void SanitizeFloatSettings();
    void ApplyListenerVolume(float volume);
    void UpdatePauseState();
    void ProcessScheduledSources();
    void SaveScriptFilterBypass();
    void RestoreScriptFilterBypass();

    float m_ListenerVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_IsPausedByPlayer = false;
    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVol = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVol = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVol = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVol = nullptr;
    FMOD::DSP* m_MasterDSP = nullptr;
    int m_DriverCaps = 0;
    int m_DriverSpeakerMode = 2;
    AudioActiveConfig m_ActiveConfig;
    core::string m_LastErrorString;
    int m_LastErrorResult = 0;
    int m_DefaultDSPBufferLength = 0;
    SoundManager* m_SoundManager = nullptr;
    dynamic_array<EffectDefinitionHandle*> m_EffectHandles{kMemDynamicArray};
    SoundList<AudioSource> m_Sources;
    SoundList<AudioListener> m_Listeners;
    SoundList<AudioSource> m_ScheduledSources;
    AudioRestingSources m_RestingSources;
    // Pause accounting on the DSP clock: a flag, so that a pause from clock 0 counts.
    bool m_PauseActive = false;
    uint64_t m_PauseStartTick = 0;
    uint64_t m_PausedDSPTicks = 0;
    bool m_ConfigurationChangedPending = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int m_ConfigurationChangedDepth = 0;
    AudioScriptBufferManager* m_ScriptBufferManager = nullptr;
    uint8_t m_PreferredDevice[16] = {};
    uint8_t m_CurrentDevice[16] = {};
};

// The manager in slot 3, or null.
AudioManager* GetAudioManagerPtr();
// Script seconds at a rate as DSP ticks: NaN and negative give 0, products past the clock's
// range the largest tick.
uint64_t AudioSecondsToTicks(double seconds, int rate);
// The manager when audio is not disabled, else null.
AudioManager* GetAudioManagerIfEnabled();
AudioManager& GetAudioManager();

// Completes the AudioManager class (factory and size).
void RegisterAudioManagerClass();
