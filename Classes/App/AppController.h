#pragma once
// The application controller: turns the platform's launch, activation, background, memory and
// termination events into the engine's start-up, pause, focus, low-memory and clean-up calls, picks
// the rendering API, and drives one engine frame per display-link tick (repaint, input, player
// loop). It reaches the engine only through a table of calls (the entry API by default), so tests
// and the benchmark drive it without an engine. Main thread only.
#include "Platform/UIKit/DisplayLink.h"

#include <cstdint>

struct UIView;
class UILocalNotification;

// The engine as the controller sees it. DefaultAppControllerCalls() answers the entry API of
// Classes/EngineEntry.h.
struct AppControllerCalls
{
    void (*initApplicationNoGraphics)(const char* bundlePath);
    int (*selectRenderingAPIs)(int max, int* out);
    void (*setSelectedRenderingAPI)(int api);
    // Whether a context of the API (2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal) can be made here.
    bool (*probeRenderingAPI)(int api);
    void (*initApplicationGraphics)(bool resetGraphicsThreading);
    void (*loadApplication)();
    void (*setApplicationFocus)(bool focused);
    void (*repaint)();
    void (*updateInput)();
    // One player-loop frame (batch mode as the command line says).
    void (*playerLoop)();
    void (*pause)(bool pause);
    bool (*isPaused)();
    void (*willResignActive)();
    void (*didBecomeActive)();
    void (*lowMemory)();
    void (*cleanup)();
    int (*targetFrameRate)();
    // The player setting: 0 or 1 pause on resign, 2 and above keep running.
    int (*appInBackgroundBehavior)();
    bool (*isFullScreenMoviePlaying)();
    void (*resumeFullScreenMovie)();
    void (*stopMotionUpdates)();
    // The media clock moves with the display's ticks (movies play for their length on it, dispatch
    // timers fire on it).
    void (*advanceMediaClock)(double seconds);
    // Views: the main display's view (null before the device), the script's orientation request
    // (0 none, 1-4, 5 auto-rotation) and its clearing, the screen size and orientation to the
    // screen manager (answers the orientation fitted to the size), the main surface rebuilt at the
    // view's size.
    UIView* (*mainView)();
    int (*orientationRequest)();
    void (*clearOrientationRequest)();
    int (*setScreenSizeAndOrientation)(int widthPixels, int heightPixels, int orientation);
    void (*recreateMainSurface)();
    // Whether the main surface differs from what it should be now: its depth and stencil, sample
    // count (a quality level with other anti-aliasing) or sRGB (its size changes by its own paths).
    bool (*mainSurfaceOutdated)() = nullptr;
    // Pending rendering ends (the interface is about to turn).
    void (*finishRendering)() = nullptr;
    // The on-screen keyboard stays through a turn of the interface.
    void (*startReorientation)() = nullptr;
    void (*finishReorientation)() = nullptr;
};
AppControllerCalls DefaultAppControllerCalls();

// The steps of a frame, in order, as the trace hook sees them.
enum AppTraceStep
{
    kAppTraceRepaint,
    kAppTraceUpdateInput,
    kAppTracePlayerLoop,
};

// What the run loop around the controller provides; null entries are skipped.
struct AppControllerHost
{
    void* user = nullptr;
    // Runs `task` on a later turn of the main run loop (delay 0); null runs it at once.
    void (*schedule)(void* user, void (*task)(void* argument), void* argument) = nullptr;
    // The graphics device exists (before the first scene loads).
    void (*graphicsReady)(void* user) = nullptr;
    // Around each frame the controller runs (before its input, after its player loop).
    void (*beforeFrame)(void* user) = nullptr;
    void (*afterFrame)(void* user) = nullptr;
    // Pending input between frames, without waiting.
    void (*processInput)(void* user) = nullptr;
    // The engine quit from its player loop (null: exit with status 0).
    void (*quit)(void* user) = nullptr;
    // Each step of a frame, before it runs.
    void (*trace)(void* user, AppTraceStep step) = nullptr;
};

class TarvoAppController
{
  public:
    explicit TarvoAppController(const AppControllerCalls& calls, const AppControllerHost& host = {});
    ~TarvoAppController();
    TarvoAppController(const TarvoAppController&) = delete;
    TarvoAppController& operator=(const TarvoAppController&) = delete;

    // --- application events ---
    // The engine without graphics over the bundle, the rendering API.
    void DidFinishLaunching(const char* bundlePath);
    void DidBecomeActive();
    void WillResignActive();
    void DidEnterBackground();
    void WillEnterForeground();
    void DidReceiveMemoryWarning();
    // The engine's clean-up (once, whoever asks first) and the motion sensors stop.
    void WillTerminate();

    // Posts "kTarvoDidReceiveLocalNotification" (the notification as its object), then keeps a copy
    // for the engine.
    void DidReceiveLocalNotification(const UILocalNotification& notification);

    // Scheduled by the first activation: graphics, first scene, game UI, display link, focus.
    void StartTarvo();

    // --- rendering API ---
    // Once: the first of the build's APIs whose probe succeeds (Metal never does here), 0 when none.
    // A second call is a fatal misuse.
    void SelectRenderingAPI();
    int RenderingAPI() const;

    // --- frames ---
    void CreateDisplayLink();
    void DestroyDisplayLink();
    CADisplayLink* DisplayLink() const { return m_DisplayLink; }
    // The frame interval for a frame rate: 1 for 0 or less, else the whole part of 60 / fps (the
    // link makes 0 into 1).
    static int FrameIntervalForFramesPerSecond(int framesPerSecond);
    void CallbackFramerateChange(int framesPerSecond);
    // The display link's target: a repaint and the input between frames unless presenting is off.
    void RepaintDisplayLink();
    // The orientation request, the surface, the engine's repaint, then a frame unless paused.
    void Repaint();
    // Input, then the player loop.
    void RunFrameFromShell();
    void ProcessTouchEvents();
    // The engine's player loop asked to quit.
    void OnEngineQuit();

    // --- views and orientation ---
    // Every frame: a pending script request changes the interface orientation (a request equal to
    // the current one under a fixed-orientation root does nothing).
    void CheckOrientationRequest();
    // The root becomes the fixed controller of `orientation`; the view takes that orientation's
    // shape (width and height swap between portrait and landscape) and rebuilds its surface at
    // the next repaint. Pending rendering ends first (once the engine is ready), and the keyboard
    // is told of the turn around it.
    void OrientInterface(int orientation);
    // The view's surface when a rebuild was asked for, the view's size changed since the last
    // build, or the surface differs from what it should be now.
    void RecreateSurfaceIfNeeded();
    void RecreateSurface();
    int InterfaceOrientation() const { return m_CurOrientation; }
    int ContentOrientation() const { return m_ContentOrientation; }
    // 0: the auto-rotating root controller; 1-4: the fixed one of that orientation.
    int RootController() const { return m_RootController; }
    bool NeedsSurfaceRecreate() const { return m_RecreateView; }

    // --- state ---
    bool IsEngineReady() const { return m_EngineReady; }
    bool IsSkipPresent() const { return m_SkipPresent; }
    bool IsStartScheduled() const { return m_StartScheduled; }
    bool ProcessesTouchesBetweenFrames() const { return m_ProcessTouchesBetweenFrames; }
    bool IsPaused() const { return m_Calls.isPaused(); }
    void SetPaused(bool paused) { m_Calls.pause(paused); }

    // The controller the entry API's quit reaches (the last one made; null after it is destroyed).
    static TarvoAppController* Current();

  private:
    // The splash and the activity indicator over the window until the game UI shows.
    void CreateUI(const char* bundlePath);
    void ShowGameUI();
    void Trace(AppTraceStep step) const;
    void UpdateAppOrientation(int orientation);
    void WillRotateView(int to, int from);
    // Records the view's size and tells the screen manager; answers whether the size changed.
    bool NoteViewSize();

    AppControllerCalls m_Calls;
    AppControllerHost m_Host;
    CADisplayLink* m_DisplayLink = nullptr;
    int m_SelectedAPI = 0;
    bool m_APISelected = false;
    bool m_EngineReady = false;
    bool m_GraphicsReady = false;
    bool m_SkipPresent = false;
    bool m_ResignedWhilePaused = false;
    bool m_StartScheduled = false;
    bool m_ProcessTouchesBetweenFrames = false;
    int m_FrameRateSeen = 0;
    // Display time between two calls of the link's target.
    double m_SecondsPerCall = 1.0 / 60.0;
    int m_CurOrientation = 0;
    int m_ContentOrientation = 0;
    int m_RootController = -1;
    bool m_RecreateView = false;
    int m_SurfaceWidth = 0;
    int m_SurfaceHeight = 0;
};

// The misuse reports of the controller: the text on standard error, then abort.
[[noreturn]] void AppControllerAssertionFailure(const char* text);
