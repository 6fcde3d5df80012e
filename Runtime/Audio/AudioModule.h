#pragma once
// The audio module's interface object (GetAudioModule): what the player loop, the player's pause,
// the scripting bridge and video playback call. Its module start-up installs it with the three
// player-loop steps of audio; shut-down removes them.
#include "Runtime/Modules/AudioInterfaces.h"

class ModuleRegistry;

class AudioModule final : public IAudio
{
  public:
    void SetPause(bool pause) override;
    void SetPausedByPlayer(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void VideoPlaybackHook1() override {}
    void VideoPlaybackHook2() override {}
    void VideoPlaybackHook3() override {}
    void VideoPlaybackHook4() override {}
    void VideoPlaybackHook5() override {}
    Object* CreateAudioClipFromStream(AudioDownloadStream* stream, const char* url, bool realtime, bool compressed,
                                      int type) override;
    bool IsSupportedStreamURL(const char* url) override;
    FMOD::DSP* GetOrCreateScriptFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateScriptFilter(Behaviour& behaviour) override;
    void DestroyScriptFilter(AudioCustomFilter* filter) override;
    FMOD::DSP* GetScriptFilterDSP(AudioCustomFilter* filter) override;
    int SetDSPBypass(FMOD::DSP* dsp, bool bypass) override;
    void ApplySettings(uint32_t mode) override;
    void SelectOutputDevice(const uint8_t identifier[16]) override;
    void SetPreferredDevice(const uint8_t identifier[16]) override;
    int GetNumOutputDevices() override;
    bool IsAudioDisabled() override;
    void StopAllSounds() override;
};

// The module registry callbacks of RegisterAudioModule.
void RegisterAudioModuleCallbacks(ModuleRegistry& registry);
// The three steps (installed by the module's start-up; tests install them directly).
void InstallAudioPlayerLoopSteps();
void UninstallAudioPlayerLoopSteps();
