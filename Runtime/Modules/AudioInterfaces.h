#pragma once
// The audio module as the rest of the engine reaches it: the interface object in the module slot
// (GetAudioModule) and the scripting hooks the layers above install for audio's managed calls.
#include <cstdint>

class Behaviour;
class Component;
class Object;
class AudioCustomFilter;
class AudioDownloadStream;
namespace FMOD
{
class DSP;
}

class IAudio
{
  public:
    IAudio() = default;
    IAudio(const IAudio&) = delete;
    IAudio& operator=(const IAudio&) = delete;
    virtual ~IAudio() = default;

    virtual void SetPause(bool pause) = 0;
    virtual void SetPausedByPlayer(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    // Video playback's operations over all its players (none exist yet: they walk an empty list).
    virtual void VideoPlaybackHook1() = 0;
    virtual void VideoPlaybackHook2() = 0; // the rendering-phase hook
    virtual void VideoPlaybackHook3() = 0;
    virtual void VideoPlaybackHook4() = 0;
    virtual void VideoPlaybackHook5() = 0;
    // A clip fed from a download (owns the stream on success), or null (the stream is freed).
    virtual Object* CreateAudioClipFromStream(AudioDownloadStream* stream, const char* url, bool realtime,
                                              bool compressed, int type) = 0;
    virtual bool IsSupportedStreamURL(const char* url) = 0;
    // Script filters: the unit of a filter (made on demand), a filter for a script behaviour, its
    // destruction, the unit without making one.
    virtual FMOD::DSP* GetOrCreateScriptFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateScriptFilter(Behaviour& behaviour) = 0;
    virtual void DestroyScriptFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetScriptFilterDSP(AudioCustomFilter* filter) = 0;
    virtual int SetDSPBypass(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void ApplySettings(uint32_t mode) = 0;
    virtual void SelectOutputDevice(const uint8_t identifier[16]) = 0;
    virtual void SetPreferredDevice(const uint8_t identifier[16]) = 0;
    virtual int GetNumOutputDevices() = 0;
    virtual bool IsAudioDisabled() = 0;
    // Every audio source stops, one-shots included; the kit keeps running.
    virtual void StopAllSounds() = 0;
};

// What audio needs of scripts, installed by the scripting bindings (null entries are skipped).
// Every entry but those marked runs on the main thread.
struct AudioScriptHooks
{
    // The script filter unit of a component (a script behaviour whose class reads audio), made on
    // demand when `create` is set and the behaviour is active; null for every other component.
    FMOD::DSP* (*getComponentFilterDSP)(Component& component, bool create) = nullptr;
    // Every live script behaviour with a filter (for the manager's reset and shut-down walks).
    void (*forEachScriptFilterOwner)(void (*visit)(Component& component, void* context), void* context) = nullptr;
    // A managed float array of `length` elements held by a strong handle; 0 when none can be made.
    uintptr_t (*newFloatArray)(uint32_t length) = nullptr;
    void (*freeFloatArray)(uintptr_t array) = nullptr;
    // Mixer thread: the array's elements and length (the thread is attached first).
    float* (*floatArrayData)(uintptr_t array, uint32_t* length) = nullptr;
    // Mixer thread: the behaviour's OnAudioFilterRead(array, channels); false when there is no
    // managed object or it threw (the exception is logged).
    bool (*invokeFilterRead)(Behaviour& behaviour, uintptr_t array, int channels) = nullptr;
    // Attaches the calling thread to the managed runtime once (kit threads).
    void (*attachCurrentThread)() = nullptr;
    // The managed AudioSettings' configuration-changed notice.
    void (*invokeConfigurationChanged)(bool deviceWasChanged) = nullptr;
    // A strong handle on an object's managed wrapper (made if needed), 0 without one; its release.
    uintptr_t (*newObjectHandle)(Object& object) = nullptr;
    void (*freeObjectHandle)(uintptr_t handle) = nullptr;
    // Kit threads: a script-fed clip's managed PCM reader with the array, and its position
    // callback (sample frames), on the clip's handle; false when it threw (logged).
    bool (*invokePCMReader)(uintptr_t clip, uintptr_t array) = nullptr;
    bool (*invokePCMSetPosition)(uintptr_t clip, int position) = nullptr;
};
void SetAudioScriptHooks(const AudioScriptHooks& hooks);
const AudioScriptHooks& GetAudioScriptHooks();
