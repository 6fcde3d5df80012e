#pragma once
// One run of the player in this process: the application controller over the entry API, launched
// and activated on a bundle, the start it schedules run at once, then the display's ticks one call
// at a time, and the end (the controller terminates: the engine's clean-up, once a process). The
// Linux host drives it from its run loop; benchmarks drive it directly, a frame a call. The
// platform settings are set before `Start` (the fixed frame time among them). Main thread only.
#include "Classes/App/AppController.h"
#include "Platform/Dispatch/MainThreadTaskQueue.h"

#include <cstdint>

// What the run around the session does at its frames; null entries are skipped.
struct PlayerSessionHooks
{
    void* user = nullptr;
    // After each frame the controller ran (the session's frame count already counts it).
    void (*afterFrame)(void* user) = nullptr;
    // Pending input between frames, without waiting.
    void (*processInput)(void* user) = nullptr;
    // The engine quit from its player loop.
    void (*quit)(void* user) = nullptr;
};

class PlayerSession
{
  public:
    explicit PlayerSession(const PlayerSessionHooks& hooks = {});
    ~PlayerSession();
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // Launches the controller on the bundle (the folder holding Data) and activates it; the start
    // that schedules (graphics, the first scene) runs now. False when the first scene did not load.
    bool Start(const char* bundlePath);
    // The platform's activation changes; one that changes nothing is dropped.
    void Activate();
    void Resign();
    bool IsActive() const { return m_Active; }
    // The display's ticks: the display link runs the frames that are due.
    void Tick(uint64_t ticks);
    // Ticks until the controller has run one whole frame (repaint, input, player loop: scripts,
    // rendering, present); false when none ran within `maxTicks` (paused, quit, cleaned up).
    bool RunFrame(int maxTicks = 8);
    int64_t FramesRun() const { return m_FramesRun; }
    // The engine asked to quit from its player loop.
    bool QuitRequested() const { return m_QuitRequested; }
    TarvoAppController& Controller() { return m_Controller; }
    MainThreadTaskQueue& Tasks() { return m_Tasks; }
    // Pending tasks, the display link, then the controller terminates (the clean-up, once). Nothing
    // made before may be freed after it, so the process ends soon after.
    void Finish();

  private:
    static void Schedule(void* user, void (*task)(void*), void* argument);
    static void GraphicsReady(void* user);
    static void BeforeFrame(void* user);
    static void AfterFrame(void* user);
    static void ProcessInput(void* user);
    static void Quit(void* user);
    AppControllerHost MakeHost();

    PlayerSessionHooks m_Hooks;
    MainThreadTaskQueue m_Tasks;
    TarvoAppController m_Controller;
    int64_t m_FramesRun = 0;
    bool m_Active = false;
    bool m_QuitRequested = false;
    bool m_Finished = false;
};
