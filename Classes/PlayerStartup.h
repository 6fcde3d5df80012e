#pragma once
// The engine side of the player's life: start-up without and with graphics, the first scene, pause,
// focus, low memory and the ordered shut-down. The entry API (EngineEntry.h) is its only caller
// from the shell; everything runs on the main thread.
#include "Runtime/Core/Strings/String.h"

class AsyncOperation;

// False (after printing why) when the Data folder cannot start the engine.
bool PlayerInitEngineNoGraphics(const core::string& dataPath, const core::string& managedPath);
bool InitializeEngineNoGraphics();
bool PlayerInitEngineGraphics();
// Without `builtinResources` the built-in resource table stays unfilled (the data generator, which
// writes that file itself): nothing is looked up in a file not yet written.
bool InitializeEngineGraphics(bool builtinResources = true);
// Synchronous (null; `fileLoaded`, when given, says whether "level0" was read) or as a queued
// operation the caller releases.
AsyncOperation* PlayerLoadFirstScene(bool async, bool* fileLoaded = nullptr);
// 0 running, 1 paused by the engine, 2 paused by the application.
void SetPlayerPause(int state, bool notify);
void SetPlayerFocus(bool focused);
void HandleLowMemory();
// False when a script cancelled the quit (the player runs on, unpaused).
bool PlayerCleanup(bool forced);
void CleanupAllObjects();
// The engine's own steps of the player-loop table (the modules and the scripting bridge add theirs).
void InstallPlayerLoopSteps();
void UninstallPlayerLoopSteps();
// The scene loader's housekeeping after a single or first-scene load.
void AfterSceneLoadCleanup();
// Application.targetFrameRate: stored in the player state; the host re-times its frames from it.
void SetTargetFrameRate(int framesPerSecond);
// Sleeps 0.01 seconds (the preload waits use it).
void PlayerSleep();
