#pragma once
// The engine side of the game service over the platform's game-service stand-in
// (Platform/GameKit): sign-in and the local player, achievements, friends and users, scores and
// leaderboards. Results reach the managed platform class by name, at once or through a queue that
// GameCenterCallbacksStep drains one entry a frame. Every managed object a queued entry carries is
// held by a strong GC handle until the entry is delivered. Main thread only (the stand-in runs its
// handlers as main-queue tasks).
#include <cstddef>

// The player-loop step: delivers the oldest queued result, if any.
void GameCenterCallbacksStep();
// How many results wait in the queue (tests).
size_t GameCenterQueuedCallbackCount();

// Called with false when a game-service view comes up and with true when it goes (the shell
// installs its application-focus call).
using GameServiceFocusHook = void (*)(bool focused);
void SetGameServiceFocusHook(GameServiceFocusHook hook);

// Forgets the loaded framework, the state, the caches and the queue (its handles are released), so
// that a test can start over with another stand-in set-up.
void ResetGameServiceForTests();
