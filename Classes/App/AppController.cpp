/*
 * Turns application lifecycle callbacks and display link ticks into engine calls, made through a
 * table of function pointers and a set of optional host hooks. The free functions at the top are
 * the table's default entries. Launching selects the rendering API and shows the splash screen;
 * the first activation starts the engine, at once or through the host's scheduler. After that a
 * tick runs RepaintDisplayLink, Repaint and, unless the engine is paused, RunFrameFromShell.
 * Orientation requests and surface changes are handled ahead of a frame, never in the middle of
 * one. m_EngineReady separates the time before the start from the time after it, and m_SkipPresent
 * holds back frames while the application is inactive or quitting.
 */
#include "Classes/App/AppController.h"

#include "Classes/App/Orientation.h"
#include "Classes/App/SplashScreen.h"
#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/DisplaySurfaceMetal.h"
#include "Classes/EngineEntry.h"
#include "Classes/Movie/FullScreenMovie.h"
#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/Keyboard.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Classes/Shell/Sensors.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Metal/Metal.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Platform/UIKit/LocalNotification.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The quit handler carries no argument, so it finds its controller here. The controller
// constructed last holds this place.
TarvoAppController* g_Current = nullptr;

// A probe context is made and dropped at once: the displays make the context they render with
// when the device starts.
bool ProbeRenderingAPI(int api)
{
    if (api == kShellApiMetal)
    {
        // The stand-in answers what the platform settings say; without the framework there is no
        // device and the next listed API is tried.
        ApplyMetalStandInSettings(GetPlatformSettings());
        return MTLCreateSystemDefaultDevice() != nullptr;
    }
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return false; // other values are not APIs
    // The cast is valid because the check above lets just the two ES values through.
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

int TargetFrameRate()
{
    return GetTargetFrameRate();
}

// Null while there is no display manager or main display; the controller's methods test for that
// before they touch the view.
UIView* MainDisplayView()
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    DisplayConnection* main = manager != nullptr ? manager->MainDisplay() : nullptr;
    return main != nullptr ? main->View() : nullptr;
}

// Zero stands for "nothing pending", which makes CheckOrientationRequest return early.
int ShellOrientationRequest()
{
    const ShellScreen& screen = GetShellScreen();
    return screen.orientationRequestPending ? screen.requestedOrientation : 0;
}

void ClearShellOrientationRequest()
{
    GetShellScreen().ClearOrientationRequest();
}

int SetShellScreenSizeAndOrientation(int width, int height, int orientation)
{
    return GetShellScreen().SetScreenSizeAndOrientation(width, height, orientation);
}

// What the main display's surface should be now: the quality level's samples, the rendering size
// a script asked for (else the view's), sRGB in linear colour space, the player's depth setting.
RenderingSurfaceParams DesiredMainSurfaceParams()
{
    const ShellScreen& screen = GetShellScreen();
    // Filled by position, so the order must match the struct's fields. Each dimension is judged
    // alone: a request of 1280 by 0 passes 1280 and -1.
    return {TarvoGetSurfaceSampleCount(),
            screen.requestedWidth > 0 ? screen.requestedWidth : -1,
            screen.requestedHeight > 0 ? screen.requestedHeight : -1,
            GetActiveColorSpace() == 1 ? 1 : 0,
            TarvoGetDisableDepthAndStencil() ? 1 : 0,
            0};
}

// Does nothing until the main display has a surface with a nonzero systemFB, so an early call is
// simply dropped.
void RecreateMainDisplaySurface()
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    DisplayConnection* main = manager != nullptr ? manager->MainDisplay() : nullptr;
    if (main == nullptr || main->SurfaceGLES() == nullptr || main->SurfaceGLES()->systemFB == 0)
        return;
    main->RecreateSurface(DesiredMainSurfaceParams());
}

// Takes the wanted settings but puts the surface's present size into them. With a 1024x768 surface
// and a script request for 800x600, the comparison still gets 1024x768, so the request alone does
// not count as a difference. Without a surface nothing is outdated.
bool MainDisplaySurfaceOutdated()
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    const DisplayConnection* main = manager != nullptr ? manager->MainDisplay() : nullptr;
    const DisplaySurfaceGLES* surface = main != nullptr ? main->SurfaceGLES() : nullptr;
    if (surface == nullptr)
        return false;
    // The size has its own two paths (the view's size here, a script's request at the display's
    // next present); only the other settings decide here, or the two would undo each other.
    RenderingSurfaceParams params = DesiredMainSurfaceParams();
    params.renderW = static_cast<int32_t>(surface->targetW);
    params.renderH = static_cast<int32_t>(surface->targetH);
    return TarvoMainSurfaceDiffers(params);
}

void StartKeyboardReorientation()
{
    if (ShellKeyboard* keyboard = GetShellKeyboardIfExists())
        keyboard->StartReorientation();
}

void FinishKeyboardReorientation()
{
    if (ShellKeyboard* keyboard = GetShellKeyboardIfExists())
        keyboard->FinishReorientation();
}

// With no controller alive there is no host to ask, so the process ends directly with status 0.
void QuitFromEntryAPI()
{
    if (g_Current != nullptr)
        g_Current->OnEngineQuit();
    else
        std::exit(0);
}

// The argument is the raw pointer that DidBecomeActive hands to the scheduler, so the controller
// must outlive the scheduled task.
void StartTarvoTask(void* controller)
{
    static_cast<TarvoAppController*>(controller)->StartTarvo();
}

void RepaintDisplayLinkTarget(void* controller)
{
    static_cast<TarvoAppController*>(controller)->RepaintDisplayLink();
}
} // namespace

// Callers count on this not returning: they go straight on after the call with no return of their
// own. Standard output is flushed first because abort need not write out buffered streams.
void AppControllerAssertionFailure(const char* text)
{
    // Straight to standard error: a console hook may swallow the log, and the process ends here.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

// The controller tests just four entries for null: mainSurfaceOutdated, finishRendering,
// startReorientation and finishReorientation. It calls the others unchecked, so a table built
// elsewhere must fill them.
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
    calls.isFullScreenMoviePlaying = &TarvoIsFullScreenMoviePlaying;
    calls.resumeFullScreenMovie = &TarvoResumeFullScreenMovie;
    // Dispatch timers keep the movies' time, so a fixed-clock run fires them on the same frames.
    calls.advanceMediaClock = [](double seconds)
    {
        AVPlayer::AdvanceMediaClock(seconds);
        DispatchTimer::AdvanceClock(seconds);
    };
    calls.stopMotionUpdates = &StopMotionUpdates;
    calls.mainView = &MainDisplayView;
    calls.orientationRequest = &ShellOrientationRequest;
    calls.clearOrientationRequest = &ClearShellOrientationRequest;
    calls.setScreenSizeAndOrientation = &SetShellScreenSizeAndOrientation;
    calls.recreateMainSurface = &RecreateMainDisplaySurface;
    calls.mainSurfaceOutdated = &MainDisplaySurfaceOutdated;
    calls.finishRendering = &TarvoFinishRendering;
    calls.startReorientation = &StartKeyboardReorientation;
    calls.finishReorientation = &FinishKeyboardReorientation;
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
    // The link holds a raw pointer to this controller, so it has to go before the object does.
    DestroyDisplayLink();
    // If a newer controller has taken over, its registration must survive: build A, then B,
    // destroy A, and B still receives the quit.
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
    // No graphics are initialized at launch; that waits for StartTarvo. The notification is posted
    // last, when the API is selected and the splash screen has been requested.
    m_Calls.initApplicationNoGraphics(bundlePath);
    SelectRenderingAPI();
    CreateUI(bundlePath);
    GetDefaultNotificationCenter().Post(kDidFinishLaunchingNotification);
}

void TarvoAppController::CreateUI(const char* bundlePath)
{
    // The launch picture until the game UI shows; no property list names an indicator style here.
    const PlatformSettings& settings = GetPlatformSettings();
    SplashScreenFacts facts;
    facts.screenWidth = settings.screen.width;
    facts.screenHeight = settings.screen.height;
    facts.scale = settings.screenScale;
    ShowSplashScreen(facts, core::string(bundlePath != nullptr ? bundlePath : ""));
    ShowActivityIndicator(-1);
}

void TarvoAppController::StartTarvo()
{
    // ShowGameUI sets the flag near the end of the first start, so a second start ends the process
    // here.
    if (m_EngineReady)
        AppControllerAssertionFailure("[TarvoAppController startTarvo:] called after Tarvo has been initialized");
    m_Calls.initApplicationGraphics(false);
    // Must be set before ShowGameUI, because RecreateSurface rebuilds nothing while it is false.
    m_GraphicsReady = true;
    if (m_Host.graphicsReady != nullptr)
        m_Host.graphicsReady(m_Host.user);
    m_Calls.loadApplication();
    ShowGameUI();
    // Created after ShowGameUI, so a tick finds m_EngineReady set and the first orientation
    // settled.
    CreateDisplayLink();
    // The activation that led here took the scheduling branch of DidBecomeActive, which sends no
    // focus.
    m_Calls.setApplicationFocus(true);
}

void TarvoAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // The root controller: the view's own shape tells the first orientation.
    if (m_CurOrientation == 0)
    {
        const UIView* view = m_Calls.mainView();
        // A taller view gives 1, anything else 3: 768x1024 gives 1, while 1024x768, a square view
        // or no view gives 3.
        UpdateAppOrientation(view != nullptr && view->boundsHeight > view->boundsWidth ? 1 : 3);
        m_RootController = m_CurOrientation;
    }
    CheckOrientationRequest();
    // The device's start built the surface at the view's size: the screen learns size and
    // orientation; a rebuild follows only when the request above turned the view.
    if (!m_RecreateView)
        m_RecreateView = NoteViewSize();
    RecreateSurfaceIfNeeded();
    // Set after the orientation check above, so a turn made there does not ask OrientInterface to
    // finish rendering before any frame has run.
    m_EngineReady = true;
    // The first frame waits for the display link's first tick: a run of N frames is N ticks, and
    // one asked to stop before its first frame renders none.
}

void TarvoAppController::DidBecomeActive()
{
    PrintToConsole("-> applicationDidBecomeActive()\n");
    if (m_EngineReady)
    {
        // Resumes only a pause that WillResignActive made. An engine that was already paused when
        // the application resigned stays paused, and at most its full-screen movie is resumed.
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
        // Set before scheduling, so another activation before the task has run does not queue a
        // second start, which would abort in StartTarvo.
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
    GetDefaultNotificationCenter().Post(kWillResignActiveNotification);
    if (m_EngineReady)
    {
        m_Calls.setApplicationFocus(false);
        // Read before the pause below. Read after it, the flag would be true for the controller's
        // own pause as well, and DidBecomeActive would not undo it.
        m_ResignedWhilePaused = m_Calls.isPaused();
        // A behaviour value above 1 skips the extra frame and the pause; the display link still
        // stops producing frames through m_SkipPresent.
        if (!m_ResignedWhilePaused && m_Calls.appInBackgroundBehavior() <= 1)
        {
            // One more frame delivers OnApplicationPause(true); the pause follows it.
            m_Calls.willResignActive();
            // Has to come before pause(true), since Repaint leaves out the player loop once the
            // engine is paused.
            Repaint();
            m_Calls.pause(true);
        }
    }
    m_SkipPresent = true;
}

// Only logs: the pause has already been dealt with in WillResignActive.
void TarvoAppController::DidEnterBackground()
{
    PrintToConsole("-> applicationDidEnterBackground()\n");
}

void TarvoAppController::WillEnterForeground()
{
    PrintToConsole("-> applicationWillEnterForeground()\n");
    GetDefaultNotificationCenter().Post(kWillEnterForegroundNotification);
    if (m_EngineReady)
        RecreateSurfaceIfNeeded();
}

void TarvoAppController::DidReceiveLocalNotification(const UILocalNotification& notification)
{
    // The payload pointer is not const, hence the cast. The object stays the caller's, and the
    // pointer is good only as long as that object lives.
    GetDefaultNotificationCenter().Post("kTarvoDidReceiveLocalNotification",
                                        const_cast<UILocalNotification*>(&notification));
    AddReceivedLocalNotification(notification);
}

void TarvoAppController::DidReceiveMemoryWarning()
{
    WarningFormat("WARNING -> applicationDidReceiveMemoryWarning()");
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
    // The second bound keeps the index inside the array even if the reported count is larger than
    // 3. The first candidate that passes its probe wins: with 3, 2 and a failed probe for 3, the
    // loop settles on 2.
    for (int i = 0; i < count && i < 3; ++i)
    {
        const int api = candidates[i];
        if ((api == 2 || api == 3 || api == 4) && m_Calls.probeRenderingAPI(api))
        {
            // The ES 3.0 context is one the driver may run at 3.1: the setting makes the device ask.
            m_SelectedAPI =
                api == kShellApiOpenGLES3 && GetPlatformSettings().computeShaders ? kShellApiOpenGLES31 : api;
            break;
        }
    }
    // Called even when no candidate worked; the engine is then told 0.
    m_Calls.setSelectedRenderingAPI(m_SelectedAPI);
}

int TarvoAppController::RenderingAPI() const
{
    // Zero alone is no error: after a selection in which every probe failed, 0 is the answer. Only
    // asking before the selection aborts.
    if (m_SelectedAPI == 0 && !m_APISelected)
        AppControllerAssertionFailure(
            "[TarvoAppController renderingAPI] called before [TarvoAppController selectRenderingApi]");
    return m_SelectedAPI;
}

// ---------------------------------------------------------------------------------------------
int TarvoAppController::FrameIntervalForFramesPerSecond(int framesPerSecond)
{
    // Integer division, so rates that do not divide 60 round to a shorter interval: 30 gives 2, 25
    // also gives 2, and 45 gives 1. Rates above 60 give 0, which the touch test in
    // CallbackFramerateChange counts together with 1.
    return framesPerSecond <= 0 ? 1 : 60 / framesPerSecond;
}

void TarvoAppController::CreateDisplayLink()
{
    // Drops any earlier link first, so the controller never owns two.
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
    // The null tells RepaintDisplayLink that the link is gone and makes a repeated destroy return
    // early.
    m_DisplayLink = nullptr;
}

void TarvoAppController::CallbackFramerateChange(int framesPerSecond)
{
    // Keeps the rate as given, not the interval, because RepaintDisplayLink compares it with the
    // raw rate on each tick.
    m_FrameRateSeen = framesPerSecond;
    const int interval = FrameIntervalForFramesPerSecond(framesPerSecond);
    static const int s_Processors = TarvoCPUCount();
    // Extra touch handling needs a frame on every tick and more than one processor; the processor
    // count is read once per process.
    m_ProcessTouchesBetweenFrames = interval <= 1 && s_Processors > 1;
    if (m_DisplayLink != nullptr)
    {
        m_DisplayLink->SetFrameInterval(interval);
        // Media time per tick, from the interval the link reports back: an interval of 2 gives
        // 2/60, about 0.033 seconds.
        m_SecondsPerCall = m_DisplayLink->FrameInterval() / 60.0;
    }
}

void TarvoAppController::RepaintDisplayLink()
{
    if (m_DisplayLink == nullptr)
        return;
    // Scripts change the frame rate between frames; the link follows before its next frame.
    if (const int rate = m_Calls.targetFrameRate(); rate != m_FrameRateSeen)
        CallbackFramerateChange(rate);
    // Paused for the length of the frame, so the link cannot call back in while one is still
    // running.
    m_DisplayLink->SetPaused(true);
    if (!m_SkipPresent)
    {
        // Movies stand still while the application is inactive.
        m_Calls.advanceMediaClock(m_SecondsPerCall);
        Repaint();
        ProcessTouchEvents();
    }
    // Tested again because the frame ran engine and host code, in which the link may have been
    // destroyed.
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(false);
}

void TarvoAppController::Repaint()
{
    // The request comes first because it can swap the view's width and height; the surface check
    // that follows then sees the new shape in the same frame.
    CheckOrientationRequest();
    RecreateSurfaceIfNeeded();
    Trace(kAppTraceRepaint);
    // Made while paused too; a pause leaves out only the input update, the player loop and the
    // host's frame hooks.
    m_Calls.repaint();
    if (!m_Calls.isPaused())
        RunFrameFromShell();
}

void TarvoAppController::RunFrameFromShell()
{
    if (m_Host.beforeFrame != nullptr)
        m_Host.beforeFrame(m_Host.user);
    Trace(kAppTraceUpdateInput);
    // Input is updated before the player loop, so the loop works with this frame's input.
    m_Calls.updateInput();
    Trace(kAppTracePlayerLoop);
    m_Calls.playerLoop();
    if (m_Host.afterFrame != nullptr)
        m_Host.afterFrame(m_Host.user);
}

void TarvoAppController::ProcessTouchEvents()
{
    // m_SkipPresent is tested again here since the frame just run may have quit the engine.
    if (m_ProcessTouchesBetweenFrames && !m_SkipPresent && m_Host.processInput != nullptr)
        m_Host.processInput(m_Host.user);
}

void TarvoAppController::OnEngineQuit()
{
    // Set first, so no tick renders another frame if the host's quit hook returns.
    m_SkipPresent = true;
    if (m_Host.quit != nullptr)
        m_Host.quit(m_Host.user);
    else
        std::exit(0);
}

// ---------------------------------------------------------------------------------------------
void TarvoAppController::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    // A previous orientation of 0 means there is none to turn from, so the content orientation is
    // set outright.
    WillRotateView(orientation, 0);
}

void TarvoAppController::WillRotateView(int to, int from)
{
    to = ClampOrientation(to);
    from = ClampOrientation(from);
    // With a previous orientation, the content is turned by the step from old to new, on top of
    // the turns it already has.
    m_ContentOrientation =
        from != 0 ? OrientationAfterTransform(m_ContentOrientation, OrientationTransition(from, to)) : to;
    // The virtual screen turns with the interface: a landscape orientation makes the view wide.
    UIView* view = m_Calls.mainView();
    // Swaps the sides only if the shape disagrees with the orientation: 1024x768 with orientation
    // 1 becomes 768x1024, and with 3 it stays. A square view is left out, as swapping equal sides
    // changes nothing.
    if (view != nullptr && to >= 1 && to <= 4 &&
        IsLandscapeOrientation(to) != (view->boundsWidth > view->boundsHeight) &&
        view->boundsWidth != view->boundsHeight)
    {
        const int width = view->boundsWidth;
        view->boundsWidth = view->boundsHeight;
        view->boundsHeight = width;
    }
}

void TarvoAppController::CheckOrientationRequest()
{
    const int request = m_Calls.orientationRequest();
    if (request == 0)
        return;
    // Zeroing m_RootController also defeats the early return in OrientInterface, so a later fixed
    // request runs in full even for the orientation already current.
    if (request == 5)
    {
        // Auto-rotation: the device's orientation holds; the virtual device never turns.
        m_RootController = 0;
    }
    else
        OrientInterface(ClampOrientation(request));
    // Cleared once handled, because this check runs again before the next frame.
    m_Calls.clearOrientationRequest();
}

void TarvoAppController::OrientInterface(int orientation)
{
    if (orientation == m_CurOrientation && m_RootController != 0)
        return;
    // Rendering is finished before the view changes shape, and only once the engine is ready.
    if (m_EngineReady && m_Calls.finishRendering != nullptr)
        m_Calls.finishRendering();
    if (m_Calls.startReorientation != nullptr)
        m_Calls.startReorientation();
    // Saved because m_CurOrientation is overwritten before WillRotateView needs the old value.
    const int previous = m_CurOrientation;
    m_CurOrientation = orientation;
    WillRotateView(orientation, previous);
    m_RootController = orientation;
    // No status bar here to turn with the interface.
    if (m_Calls.finishReorientation != nullptr)
        m_Calls.finishReorientation();
}

void TarvoAppController::RecreateSurfaceIfNeeded()
{
    const UIView* view = m_Calls.mainView();
    if (view == nullptr)
        return;
    // Any one of three reasons is enough: a rebuild was asked for, the view no longer has the
    // noted size, or other surface settings changed. A noted width of 0 means no size has been
    // recorded yet, so there is nothing to compare.
    if (m_RecreateView ||
        (m_SurfaceWidth != 0 && (view->boundsWidth != m_SurfaceWidth || view->boundsHeight != m_SurfaceHeight)) ||
        (m_GraphicsReady && m_Calls.mainSurfaceOutdated != nullptr && m_Calls.mainSurfaceOutdated()))
        RecreateSurface();
}

bool TarvoAppController::NoteViewSize()
{
    const UIView* view = m_Calls.mainView();
    if (view == nullptr)
        return false;
    // Worked out before the noted size is overwritten. The first call returns false, having no
    // earlier size.
    const bool changed =
        m_SurfaceWidth != 0 && (view->boundsWidth != m_SurfaceWidth || view->boundsHeight != m_SurfaceHeight);
    m_SurfaceWidth = view->boundsWidth;
    m_SurfaceHeight = view->boundsHeight;
    const float scale = view->contentScaleFactor;
    // The screen is told pixels, not view units: 1024x768 at scale 2 becomes 2048x1536, with
    // fractions cut off. The orientation it returns replaces the one passed in.
    m_ContentOrientation = m_Calls.setScreenSizeAndOrientation(
        static_cast<int>(m_SurfaceWidth * scale), static_cast<int>(m_SurfaceHeight * scale), m_ContentOrientation);
    return changed;
}

void TarvoAppController::RecreateSurface()
{
    if (m_GraphicsReady && m_Calls.mainView() != nullptr)
    {
        // Records the size the surface is being rebuilt for; otherwise the next check would still
        // see a difference and rebuild on every frame.
        NoteViewSize();
        m_Calls.recreateMainSurface();
    }
    m_RecreateView = false;
}
