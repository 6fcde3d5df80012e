#include "Classes/Host/PlayerSession.h"

#include "Classes/Display/DisplayHooksGLES.h"
#include "Classes/Display/DisplayHooksMetal.h"
#include "Classes/EngineEntry.h"
#include "Classes/Host/FixedFrameClock.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/FrameLockedWork.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

PlayerSession::PlayerSession(const PlayerSessionHooks& hooks)
    : m_Hooks(hooks), m_Controller(DefaultAppControllerCalls(), MakeHost())
{
}

PlayerSession::~PlayerSession()
{
    // Before the members go: tasks still waiting are then discarded with the queue.
    ClearMainQueueTasks(&m_Tasks);
}

AppControllerHost PlayerSession::MakeHost()
{
    AppControllerHost host;
    host.user = this;
    host.schedule = &Schedule;
    host.graphicsReady = &GraphicsReady;
    host.beforeFrame = &BeforeFrame;
    host.afterFrame = &AfterFrame;
    host.processInput = &ProcessInput;
    host.quit = &Quit;
    return host;
}

void PlayerSession::Schedule(void* user, void (*task)(void*), void* argument)
{
    static_cast<PlayerSession*>(user)->m_Tasks.Post(task, argument);
}

void PlayerSession::GraphicsReady(void*)
{
    if (GfxDeviceGLES::GetCurrent() != nullptr)
        ActivateMainDisplayGLES();
    else
        ActivateMainDisplayMetal();
    // A fixed frame clock makes a run a function of its inputs: frames back to back, ticks that
    // count calls, no wall-clock timings in the log, loading finished in the frame that queued it.
    const double fixedFrameTime = GetPlatformSettings().fixedFrameTime;
    InstallFixedFrameClock(fixedFrameTime);
    if (fixedFrameTime > 0.0)
    {
        SetLogTimings(false);
        SetFrameLockedWork(true);
    }
}

void PlayerSession::BeforeFrame(void*)
{
    AdvanceFixedFrameClock();
}

void PlayerSession::AfterFrame(void* user)
{
    PlayerSession& session = *static_cast<PlayerSession*>(user);
    ++session.m_FramesRun;
    if (session.m_Hooks.afterFrame != nullptr)
        session.m_Hooks.afterFrame(session.m_Hooks.user);
}

void PlayerSession::ProcessInput(void* user)
{
    PlayerSession& session = *static_cast<PlayerSession*>(user);
    if (session.m_Hooks.processInput != nullptr)
        session.m_Hooks.processInput(session.m_Hooks.user);
}

void PlayerSession::Quit(void* user)
{
    PlayerSession& session = *static_cast<PlayerSession*>(user);
    session.m_QuitRequested = true;
    if (session.m_Hooks.quit != nullptr)
        session.m_Hooks.quit(session.m_Hooks.user);
}

bool PlayerSession::Start(const char* bundlePath)
{
    SetMainQueueTasks(&m_Tasks);
    // The displays of the settings are the device's shell; the main one's surface becomes the back
    // buffer once the device exists.
    InstallDisplayShellHooksGLES();
    InstallDisplayShellHooksMetal();
    m_Controller.DidFinishLaunching(bundlePath);
    // The first activation schedules the start on the next turn of the run loop: that turn is now.
    Activate();
    m_Tasks.RunPending();
    return TarvoFirstSceneLoaded();
}

void PlayerSession::Activate()
{
    if (m_Active)
        return;
    m_Active = true;
    m_Controller.DidBecomeActive();
}

void PlayerSession::Resign()
{
    if (!m_Active)
        return;
    m_Active = false;
    m_Controller.WillResignActive();
}

void PlayerSession::Tick(uint64_t ticks)
{
    if (CADisplayLink* link = m_Controller.DisplayLink())
        link->Tick(ticks);
}

bool PlayerSession::RunFrame(int maxTicks)
{
    const int64_t before = m_FramesRun;
    for (int i = 0; i < maxTicks && m_FramesRun == before && !m_QuitRequested && !TarvoIsCleanedUp(); ++i)
    {
        m_Tasks.RunPending();
        Tick(1);
    }
    return m_FramesRun != before;
}

void PlayerSession::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    // Uninstalled first: a task posted meanwhile is refused rather than left waiting unrun.
    ClearMainQueueTasks(&m_Tasks);
    m_Tasks.RunPending();
    m_Controller.DestroyDisplayLink();
    m_Controller.WillTerminate();
}
