/*
 * Connects the player loop and the engine's audio interface to the audio manager. Start-up builds
 * the module object, publishes it, reads the WAV output settings and fills three player-loop
 * slots; the steps in those slots look the module up again each time they run. Shut-down empties
 * the slots, withdraws the object and only then destroys it. Calls that need the manager fetch it
 * anew and do nothing, or answer a default, when there is none.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Platform/FMOD/FMODDSP.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDownloadStream.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioOutputPacing.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <cstring>
#include <new>

namespace
{
void AudioFixedUpdateStep()
{
    // Fixed steps reach audio only while a game is playing; the per-frame step below has no such
    // test and runs whenever a module is published.
    if (IsGamePlayingThisFrame())
        if (IAudio* audio = GetAudioModule())
            audio->FixedUpdate();
}

void AudioUpdateStep()
{
    if (IAudio* audio = GetAudioModule())
        audio->Update();
}

void AudioLateFrameStep()
{
    // The device check of this step belongs to video playback's work, which has no players here.
    if (IsRenderingFrame())
        if (IAudio* audio = GetAudioModule())
            audio->VideoPlaybackHook2();
}

void AudioModuleStartup(ModuleRegistry&)
{
    // The object is built by placement new in labelled memory, so shut-down has to pair it with an
    // explicit destructor call and FreeWithLabel under the same label, not with delete.
    void* memory = MallocWithLabel(sizeof(AudioModule), 16, kMemAudio, kAllocateOptionNone, "", __LINE__);
    SetAudioModule(new (memory) AudioModule());
    ConfigureAudioOutputFromSettings();
    InstallAudioPlayerLoopSteps();
}

void AudioModuleSecondary(ModuleRegistry&) {}

void AudioModuleShutdown(ModuleRegistry&)
{
    // The steps go first and the published pointer is cleared before destruction, so code that
    // asks GetAudioModule meanwhile gets null and not a half-destroyed object.
    UninstallAudioPlayerLoopSteps();
    IAudio* module = GetAudioModule();
    SetAudioModule(nullptr);
    if (module == nullptr)
        return;
    module->~IAudio();
    FreeWithLabel(module, kMemAudio);
}
} // namespace

void InstallAudioPlayerLoopSteps()
{
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    steps[kStepAudioFixedUpdate] = &AudioFixedUpdateStep;
    steps[kStepAudioUpdate] = &AudioUpdateStep;
    steps[kStepAudioLateFrame] = &AudioLateFrameStep;
    NoteSeamInstalled("InstallAudioPlayerLoopSteps", true);
}

void UninstallAudioPlayerLoopSteps()
{
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    // A slot is cleared only while it still holds this file's step, so a step that something else
    // has put there since stays in place.
    if (steps[kStepAudioFixedUpdate] == &AudioFixedUpdateStep)
        steps[kStepAudioFixedUpdate] = nullptr;
    if (steps[kStepAudioUpdate] == &AudioUpdateStep)
        steps[kStepAudioUpdate] = nullptr;
    if (steps[kStepAudioLateFrame] == &AudioLateFrameStep)
        steps[kStepAudioLateFrame] = nullptr;
    NoteSeamInstalled("InstallAudioPlayerLoopSteps", false);
}

void RegisterAudioModuleCallbacks(ModuleRegistry& registry)
{
    registry.moduleSecondary.Register(&AudioModuleSecondary);
    registry.moduleStartup.Register(&AudioModuleStartup);
    registry.moduleShutdown.Register(&AudioModuleShutdown);
}

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}

void AudioModule::SetPausedByPlayer(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPausedByPlayer(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // The manager updates first, then its sound manager. Pacing comes last, so the blocks it mixes
    // for the WAV output already carry this frame's changes.
    manager->Update();
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
    PaceAudioOutput();
}

Object* AudioModule::CreateAudioClipFromStream(AudioDownloadStream* stream, const char* url, bool realtime,
                                               bool compressed, int type)
{
    // Both failure paths delete the stream, so a caller must not touch it after a null result. The
    // clip is destroyed as well when its initialisation fails.
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
    {
        TARVO_DELETE(stream, kMemAudio);
        return nullptr;
    }
    clip->GetLegacyData();
    clip->ResetDefaults();
    if (!clip->InitFromStream(stream, url, realtime, compressed, type))
    {
        TARVO_DELETE(stream, kMemAudio);
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsSupportedStreamURL(const char* url)
{
    // Only the text after the last dot counts: "music/a.ogg" asks about "ogg". A null URL or one
    // without a dot is unsupported.
    const char* dot = url != nullptr ? std::strrchr(url, '.') : nullptr;
    return dot != nullptr && IsSupportedStreamExtension(dot + 1);
}

FMOD::DSP* AudioModule::GetOrCreateScriptFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateScriptFilter(Behaviour& behaviour)
{
    return TARVO_NEW(AudioCustomFilter, kMemAudio)(behaviour);
}

void AudioModule::DestroyScriptFilter(AudioCustomFilter* filter)
{
    TARVO_DELETE(filter, kMemAudio);
}

FMOD::DSP* AudioModule::GetScriptFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

int AudioModule::SetDSPBypass(FMOD::DSP* dsp, bool bypass)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // A custom filter stored as the unit's user data refreshes its enabled state before the bypass
    // is set. The pointer is taken as an AudioCustomFilter without a check, so units that carry
    // other user data, such as the AudioVideoOutput of a video unit, must not be passed here.
    AudioCustomFilter* filter = nullptr;
    if (dsp->getUserData(reinterpret_cast<void**>(&filter)) == FMOD_OK && filter != nullptr)
        filter->UpdateEnabledState();
    return dsp->setBypass(bypass);
}

void AudioModule::ApplySettings(uint32_t mode)
{
    // Settings take effect through the manager's own load handler, so changing them follows the
    // same path as loading them.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->OnAfterLoad(mode);
}

void AudioModule::SelectOutputDevice(const uint8_t identifier[16])
{
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        FMOD_GUID guid;
        // Copying the 16 bytes avoids reading a byte array through an FMOD_GUID pointer, which
        // needs stricter alignment.
        std::memcpy(&guid, identifier, sizeof guid);
        manager->SelectOutputDriver(&guid);
    }
}

void AudioModule::SetPreferredDevice(const uint8_t identifier[16])
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPreferredDevice(identifier);
}

int AudioModule::GetNumOutputDevices()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // A missing manager counts as disabled audio, so callers need no separate test.
    return manager == nullptr || manager->IsAudioDisabled();
}

void AudioModule::StopAllSounds()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->StopAllSources();
}
