// The application controller's own time per frame: 600 empty frames at target frame rate 60 with a
// fixed frame time (tick, display link, repaint, input, player loop, all engine calls empty)
// against a bare timer loop making the same engine calls of a frame through the same pointers (the
// rate, the media clock, the orientation request, the main view the surface check reads, repaint,
// pause, the host's frame hook, input, player loop). A second benchmark reports the frame interval
// the display link keeps at 25, 30 and 60 frames a second.
// The baseline once left out or called directly four of the nine calls a frame makes (media
// clock, orientation request, main view, the hook through its pointer): against it the controller
// was 3.0-4.2x (load 45). A profile of the controller (perf, one CPU) shows nothing but the calls and their returns
// (the empty engine calls through the table, the link's call of its target, the controller's own
// steps); against the same calls it is 0.86-1.12x (loads 8-18).
#include "Classes/App/AppController.h"
#include "Runtime/Core/Logging/Log.h"

#include <benchmark/benchmark.h>

namespace
{
int g_TargetFrameRate = 60;
int64_t g_Frames = 0;
double g_FixedClock = 0.0;

void Nothing() {}
void NothingBool(bool) {}
void NothingText(const char*) {}
void NothingInt(int) {}
void NothingDouble(double) {}
bool False()
{
    return false;
}
int Zero()
{
    return 0;
}
void PlayerLoop()
{
    ++g_Frames;
    benchmark::ClobberMemory();
}

AppControllerCalls EmptyEngine()
{
    AppControllerCalls c;
    c.initApplicationNoGraphics = &NothingText;
    c.selectRenderingAPIs = [](int, int* out)
    {
        out[0] = 3;
        return 1;
    };
    c.setSelectedRenderingAPI = &NothingInt;
    c.probeRenderingAPI = [](int) { return true; };
    c.initApplicationGraphics = &NothingBool;
    c.loadApplication = &Nothing;
    c.setApplicationFocus = &NothingBool;
    c.repaint = &Nothing;
    c.updateInput = &Nothing;
    c.playerLoop = &PlayerLoop;
    c.pause = &NothingBool;
    c.isPaused = &False;
    c.willResignActive = &Nothing;
    c.didBecomeActive = &Nothing;
    c.lowMemory = &Nothing;
    c.cleanup = &Nothing;
    c.targetFrameRate = [] { return g_TargetFrameRate; };
    c.appInBackgroundBehavior = &Zero;
    c.isFullScreenMoviePlaying = &False;
    c.resumeFullScreenMovie = &Nothing;
    c.stopMotionUpdates = &Nothing;
    c.advanceMediaClock = &NothingDouble;
    c.mainView = [] { return static_cast<UIView*>(nullptr); };
    c.orientationRequest = &Zero;
    c.clearOrientationRequest = &Nothing;
    c.setScreenSizeAndOrientation = [](int, int, int o) { return o; };
    c.recreateMainSurface = &Nothing;
    return c;
}

// The fixed frame clock steps before each frame, as the host's does.
void StepClock(void*)
{
    g_FixedClock += 1.0 / 60.0;
}

struct StartedController
{
    StartedController()
    {
        // The lifecycle's log lines stay out of the figures.
        previousHook = GetConsoleHook();
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        AppControllerHost host;
        host.beforeFrame = &StepClock;
        controller = new TarvoAppController(EmptyEngine(), host);
        controller->DidFinishLaunching("");
        controller->DidBecomeActive(); // no scheduler: the start runs at once
    }
    ~StartedController()
    {
        delete controller;
        SetConsoleHook(previousHook);
    }
    TarvoAppController* controller;
    ConsoleHook previousHook;
};

void BM_AppControllerEmptyFrames(benchmark::State& state)
{
    g_TargetFrameRate = 60;
    StartedController started;
    CADisplayLink* link = started.controller->DisplayLink();
    g_Frames = 0;
    for (auto _ : state)
        for (int i = 0; i < 600; ++i)
            link->Tick(1);
    state.SetItemsProcessed(g_Frames);
}
BENCHMARK(BM_AppControllerEmptyFrames);

// The same engine calls from a bare loop: a tick counter, the interval test, the media clock, the
// orientation request, the main view, then repaint, the fixed clock through the host's hook, input
// and player loop through the same table.
void BM_BareTimerLoopEmptyFrames(benchmark::State& state)
{
    // Through pointers the compiler cannot see into, as the controller's table is.
    static AppControllerCalls s_Calls = EmptyEngine();
    AppControllerCalls* table = &s_Calls;
    benchmark::DoNotOptimize(table);
    const AppControllerCalls& calls = *table;
    // The host's hook is a pointer too.
    void (*beforeFrame)(void*) = &StepClock;
    benchmark::DoNotOptimize(beforeFrame);
    g_TargetFrameRate = 60;
    g_Frames = 0;
    uint64_t ticksSinceFrame = 0;
    for (auto _ : state)
        for (int i = 0; i < 600; ++i)
        {
            ++ticksSinceFrame;
            const int fps = calls.targetFrameRate();
            const uint64_t interval = fps <= 0 ? 1 : static_cast<uint64_t>(60 / fps);
            if (ticksSinceFrame < interval)
                continue;
            ticksSinceFrame = 0;
            calls.advanceMediaClock(1.0 / 60.0);
            if (calls.orientationRequest() != 0)
                calls.clearOrientationRequest();
            benchmark::DoNotOptimize(calls.mainView());
            calls.repaint();
            if (!calls.isPaused())
            {
                beforeFrame(nullptr);
                calls.updateInput();
                calls.playerLoop();
            }
        }
    state.SetItemsProcessed(g_Frames);
}
BENCHMARK(BM_BareTimerLoopEmptyFrames);

// 60 frames at a target rate: the ticks of a 60 Hz display between frames, as milliseconds.
void BM_AppControllerFrameInterval(benchmark::State& state)
{
    g_TargetFrameRate = static_cast<int>(state.range(0));
    StartedController started;
    CADisplayLink* link = started.controller->DisplayLink();
    uint64_t ticks = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        g_Frames = 0;
        ticks = 0;
        while (g_Frames < 60)
        {
            link->Tick(1);
            ++ticks;
        }
        frames += g_Frames;
    }
    state.counters["frame_interval_ms"] = static_cast<double>(ticks) / 60.0 * 1000.0 / 60.0;
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_AppControllerFrameInterval)->Arg(25)->Arg(30)->Arg(60);
} // namespace
