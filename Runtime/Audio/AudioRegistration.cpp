#include "Runtime/Audio/AudioRegistration.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"

void RegisterAudioModule()
{
    RegisterAudioClasses();
}

void RegisterAudioClasses()
{
    RegisterAudioManagerClass();
    RegisterAudioClipClasses();
}
