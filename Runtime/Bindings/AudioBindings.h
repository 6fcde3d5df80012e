#pragma once
// What audio needs of scripts (script filter units of behaviours, managed float arrays, the
// OnAudioFilterRead call, thread attachment, the configuration notice), installed into the audio
// hooks by the registration unit.
void InstallAudioScriptingHooks();
