#pragma once
// The audio module's registration: completes the audio classes' records (RegisterAudioClasses).
// The registration unit names RegisterAudioModule.
void RegisterAudioModule();
void RegisterAudioClasses();
