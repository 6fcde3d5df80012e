/*
 * Adds the module's callbacks to the module registry, then completes the native class records of
 * the audio classes; RegisterAudioClasses can also be called alone when only the records are
 * wanted.
 */
#include "Runtime/Audio/AudioRegistration.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"

void RegisterAudioModule()
{
    RegisterAudioModuleCallbacks(GetModuleRegistry());
    RegisterAudioClasses();
}

void RegisterAudioClasses()
{
    RegisterAudioManagerClass();
    RegisterAudioClipClasses();
    RegisterAudioListenerClasses();
    RegisterAudioSourceClass();
    RegisterAudioMixerGroupClass();
}
