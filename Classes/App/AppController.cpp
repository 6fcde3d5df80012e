#include "Classes/App/AppController.h"

#include "Classes/EngineEntry.h"
#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/Sensors.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Assets/PlayerLoop.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdio>
#include <cstdlib>

namespace
{
TarvoAppController* g_Current = nullptr;

// A probe context is made and dropped at once: the displays make the context they render with
// when the device starts.
bool ProbeRenderingAPI(int api)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return false; // Metal (4) does not exist on this platform; other values are not APIs
    EAGLContext* context = EAGLContext::Create(static_cast<EAGLRenderingAPI>(api));
    if (context == nullptr)
        return false;
    EAGLContext::Destroy(context);
    return true;
}

void PlayerLoopFrame()
{
    TarvoPlayerLoopImpl(IsBatchMode());
}

bool NoMoviePlaying()
{
    return false;
}

void NoMovieToResume() {}

int TargetFrameRate()
{
    return GetTargetFrameRate();
}

void QuitFromEntryAPI()
{
    if (g_Current != nullptr)
        g_Current->OnEngineQuit();
    else
        std::exit(0);
}

void StartTarvoTask(void* controller)
{
    static_cast<TarvoAppController*>(controller)->StartTarvo();
}

void RepaintDisplayLinkTarget(void* controller)
{
    static_cast<TarvoAppController*>(controller)->RepaintDisplayLink();
}
} // namespace

void AppControllerAssertionFailure(const char* text)
{
    // Straight to standard error: a console hook may swallow the log, and the process ends here.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

AppControllerCalls DefaultAppControllerCalls()
{
    AppControllerCalls calls;
    calls.initApplicationNoGraphics = &TarvoInitApplicationNoGraphics;
    calls.selectRenderingAPIs = &TarvoSelectRenderingAPIs;
    calls.setSelectedRenderingAPI = &TarvoSetSelectedRenderingAPI;
    calls.probeRenderingAPI = &ProbeRenderingAPI;
    calls.initApplicationGraphics = &TarvoInitApplicationGraphics;
    calls.loadApplication = &TarvoLoadApplication;
    calls.setApplicationFocus = &TarvoSetApplicationFocus;
    calls.repaint = &TarvoRepaint;
    calls.updateInput = &TarvoUpdateInput;
    calls.playerLoop = &PlayerLoopFrame;
    calls.pause = &TarvoPause;
    calls.isPaused = &TarvoIsPaused;
    calls.willResignActive = &TarvoWillResignActive;
    calls.didBecomeActive = &TarvoDidBecomeActive;
    calls.lowMemory = &TarvoLowMemory;
    calls.cleanup = &TarvoCleanup;
    calls.targetFrameRate = &TargetFrameRate;
    calls.appInBackgroundBehavior = &GetAppInBackgroundBehavior;
    calls.isFullScreenMoviePlaying = &NoMoviePlaying;
    calls.resumeFullScreenMovie = &NoMovieToResume;
    calls.stopMotionUpdates = &StopMotionUpdates;
    return calls;
}

TarvoAppController::TarvoAppController(const AppControllerCalls& calls, const AppControllerHost& host)
    : m_Calls(calls), m_Host(host)
{
    g_Current = this;
    TarvoSetQuitHandler(&QuitFromEntryAPI);
}

TarvoAppController::~TarvoAppController()
{
    DestroyDisplayLink();
    if (g_Current == this)
    {
        g_Current = nullptr;
        TarvoSetQuitHandler(nullptr);
    }
}

TarvoAppController* TarvoAppController::Current()
{
    return g_Current;
}

void TarvoAppController::Trace(AppTraceStep step) const
{
    if (m_Host.trace != nullptr)
        m_Host.trace(m_Host.user, step);
}

// ---------------------------------------------------------------------------------------------
void TarvoAppController::DidFinishLaunching(const char* bundlePath)
{
    PrintToConsole("-> applicationDidFinishLaunching()\n");
    m_Calls.initApplicationNoGraphics(bundlePath);
    SelectRenderingAPI();
}

void TarvoAppController::StartTarvo()
{
    if (m_EngineReady)
        AppControllerAssertionFailure("[TarvoAppController startTarvo:] called after Tarvo has been initialized");
    m_Calls.initApplicationGraphics(false);
    m_GraphicsReady = true;
    if (m_Host.graphicsReady != nullptr)
        m_Host.graphicsReady(m_Host.user);
    m_Calls.loadApplication();
    ShowGameUI();
    CreateDisplayLink();
    m_Calls.setApplicationFocus(true);
}

void TarvoAppController::ShowGameUI()
{
    m_EngineReady = true;
    // The first frame waits for the display link's first tick: a run of N frames is N ticks, and
    // one asked to stop before its first frame renders none.
}

void TarvoAppController::DidBecomeActive()
{
    PrintToConsole("-> applicationDidBecomeActive()\n");
    if (m_EngineReady)
    {
        if (m_Calls.isPaused() && !m_ResignedWhilePaused)
        {
            m_Calls.didBecomeActive();
            m_Calls.pause(false);
        }
        else if (m_ResignedWhilePaused && m_Calls.isFullScreenMoviePlaying())
            m_Calls.resumeFullScreenMovie();
        m_Calls.setApplicationFocus(true);
    }
    else if (!m_StartScheduled)
    {
        m_StartScheduled = true;
        if (m_Host.schedule != nullptr)
            m_Host.schedule(m_Host.user, &StartTarvoTask, this);
        else
            StartTarvo();
    }
    m_SkipPresent = false;
}

void TarvoAppController::WillResignActive()
{
    PrintToConsole("-> applicationWillResignActive()\n");
    if (m_EngineReady)
    {
        m_Calls.setApplicationFocus(false);
        m_ResignedWhilePaused = m_Calls.isPaused();
        if (!m_ResignedWhilePaused && m_Calls.appInBackgroundBehavior() <= 1)
        {
            // One more frame delivers OnApplicationPause(true); the pause follows it.
            m_Calls.willResignActive();
            Repaint();
            m_Calls.pause(true);
        }
    }
    m_SkipPresent = true;
}

void TarvoAppController::DidEnterBackground()
{
    PrintToConsole("-> applicationDidEnterBackground()\n");
}

void TarvoAppController::WillEnterForeground()
{
    PrintToConsole("-> applicationWillEnterForeground()\n");
}

void TarvoAppController::DidReceiveMemoryWarning()
{
    PrintToConsole("WARNING -> applicationDidReceiveMemoryWarning()\n");
    m_Calls.lowMemory();
}

void TarvoAppController::WillTerminate()
{
    PrintToConsole("-> applicationWillTerminate()\n");
    m_Calls.cleanup();
    m_Calls.stopMotionUpdates();
}

// ---------------------------------------------------------------------------------------------
void TarvoAppController::SelectRenderingAPI()
{
    if (m_APISelected)
        AppControllerAssertionFailure("[TarvoAppController selectRenderingApi] called twice");
    m_APISelected = true;
    int candidates[3] = {0, 0, 0};
    const int count = m_Calls.selectRenderingAPIs(3, candidates);
    m_SelectedAPI = 0;
    for (int i = 0; i < count && i < 3; ++i)
    {
        const int api = candidates[i];
        if ((api == 2 || api == 3 || api == 4) && m_Calls.probeRenderingAPI(api))
        {
            m_SelectedAPI = api;
            break;
        }
    }
    m_Calls.setSelectedRenderingAPI(m_SelectedAPI);
}

int TarvoAppController::RenderingAPI() const
{
    if (m_SelectedAPI == 0 && !m_APISelected)
        AppControllerAssertionFailure(
            "[TarvoAppController renderingAPI] called before [TarvoAppController selectRenderingApi]");
    return m_SelectedAPI;
}

// ---------------------------------------------------------------------------------------------
int TarvoAppController::FrameIntervalForFramesPerSecond(int framesPerSecond)
{
    return framesPerSecond <= 0 ? 1 : 60 / framesPerSecond;
}

void TarvoAppController::CreateDisplayLink()
{
    DestroyDisplayLink();
    m_DisplayLink = TARVO_NEW(CADisplayLink, kMemPermanent)(&RepaintDisplayLinkTarget, this);
    // The frame rate as the scripts set it (unset: every tick, as the platform's loop has always run).
    CallbackFramerateChange(m_Calls.targetFrameRate());
}

void TarvoAppController::DestroyDisplayLink()
{
    if (m_DisplayLink == nullptr)
        return;
    m_DisplayLink->Invalidate();
    TARVO_DELETE(m_DisplayLink, kMemPermanent);
    m_DisplayLink = nullptr;
}

void TarvoAppController::CallbackFramerateChange(int framesPerSecond)
{
    m_FrameRateSeen = framesPerSecond;
    const int interval = FrameIntervalForFramesPerSecond(framesPerSecond);
    static const int s_Processors = TarvoCPUCount();
    m_ProcessTouchesBetweenFrames = interval <= 1 && s_Processors > 1;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetFrameInterval(interval);
}

void TarvoAppController::RepaintDisplayLink()
{
    if (m_DisplayLink == nullptr)
        return;
    // Scripts change the frame rate between frames; the link follows before its next frame.
    if (m_Calls.targetFrameRate() != m_FrameRateSeen)
        CallbackFramerateChange(m_Calls.targetFrameRate());
    m_DisplayLink->SetPaused(true);
    if (!m_SkipPresent)
    {
        Repaint();
        ProcessTouchEvents();
    }
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(false);
}

void TarvoAppController::Repaint()
{
    Trace(kAppTraceRepaint);
    m_Calls.repaint();
    if (!m_Calls.isPaused())
        RunFrameFromShell();
}

void TarvoAppController::RunFrameFromShell()
{
    if (m_Host.beforeFrame != nullptr)
        m_Host.beforeFrame(m_Host.user);
    Trace(kAppTraceUpdateInput);
    m_Calls.updateInput();
    Trace(kAppTracePlayerLoop);
    m_Calls.playerLoop();
    if (m_Host.afterFrame != nullptr)
        m_Host.afterFrame(m_Host.user);
}

void TarvoAppController::ProcessTouchEvents()
{
    if (m_ProcessTouchesBetweenFrames && !m_SkipPresent && m_Host.processInput != nullptr)
        m_Host.processInput(m_Host.user);
}

void TarvoAppController::OnEngineQuit()
{
    m_SkipPresent = true;
    if (m_Host.quit != nullptr)
        m_Host.quit(m_Host.user);
    else
        std::exit(0);
}
