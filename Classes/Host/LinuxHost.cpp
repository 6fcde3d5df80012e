#include "Classes/Host/LinuxHost.h"

#include "Classes/EngineEntry.h"
#include "Classes/Host/ControlLines.h"
#include "Classes/Host/FixedFrameClock.h"
#include "Classes/Host/HostOptions.h"
#include "Classes/Host/MainThreadTaskQueue.h"
#include "Classes/ShellServices.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/Assets/PlayerLoop.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace
{
constexpr long kTickNanoseconds = 1000000000L / 60;

struct HostLoop
{
    int epoll = -1;
    int timer = -1;
    int signals = -1;
    int control = -1;
    ControlLineBuffer controlLines;
    std::vector<ReplayEvent> replay;
    size_t nextReplay = 0;
    uint64_t tick = 0;
    uint64_t ticksSinceFrame = 0;
    int64_t framesRun = 0;
    int64_t frameLimit = -1;
    bool paused = false;
    bool resignPending = false;
    bool activateAfterPause = false;
    bool stop = false;
};
HostLoop* g_Loop = nullptr;
MainThreadTaskQueue* g_HostTasks = nullptr;

void HostQuitFromPlayerLoop()
{
    if (g_Loop != nullptr)
        g_Loop->stop = true;
}

void Activate(HostLoop& loop)
{
    if (loop.resignPending)
    {
        loop.activateAfterPause = true;
        return;
    }
    if (!loop.paused)
        return;
    TarvoDidBecomeActive();
    TarvoPause(false);
    loop.paused = false;
    loop.ticksSinceFrame = 0;
    TarvoSetApplicationFocus(true);
}

void Resign(HostLoop& loop)
{
    loop.activateAfterPause = false;
    if (loop.paused || loop.resignPending)
        return;
    TarvoSetApplicationFocus(false);
    TarvoWillResignActive();
    // One more frame delivers OnApplicationPause(true); the pause follows it.
    loop.resignPending = true;
}

void RunControlLine(HostLoop& loop, const ControlLine& line)
{
    const std::string& c = line.command;
    if (c == "resign")
        Resign(loop);
    else if (c == "activate")
        Activate(loop);
    else if (c == "lowmem")
        TarvoLowMemory();
    else if (c == "quit")
        loop.stop = true;
    else if (GetShellServiceHooks().handleControlCommand == nullptr ||
             !GetShellServiceHooks().handleControlCommand(c.c_str(), line.arguments.c_str()))
        PrintToConsole("tarvo-player: unknown control command '%s'\n", c.c_str());
}

void RunFrame(HostLoop& loop)
{
    AdvanceFixedFrameClock();
    TarvoRepaint();
    TarvoUpdateInput();
    TarvoPlayerLoopImpl(IsBatchMode());
    ++loop.framesRun;
    if (loop.stop || TarvoIsCleanedUp())
    {
        loop.stop = true;
        return;
    }
    if (loop.resignPending)
    {
        TarvoPause(true);
        loop.resignPending = false;
        loop.paused = true;
        if (loop.activateAfterPause)
        {
            loop.activateAfterPause = false;
            Activate(loop);
        }
    }
    if (loop.frameLimit >= 0 && loop.framesRun >= loop.frameLimit)
        loop.stop = true;
}

void OnTimer(HostLoop& loop)
{
    uint64_t expirations = 0;
    if (read(loop.timer, &expirations, sizeof expirations) != sizeof expirations || expirations == 0)
        return;
    // Missed ticks count for the replay but never queue frames: one frame at most per wake-up.
    loop.tick += expirations;
    loop.ticksSinceFrame += expirations;
    while (loop.nextReplay < loop.replay.size() && loop.replay[loop.nextReplay].tick <= loop.tick && !loop.stop)
        RunControlLine(loop, loop.replay[loop.nextReplay++].line);
    if (loop.stop || loop.paused)
        return;
    if (loop.ticksSinceFrame >= static_cast<uint64_t>(FrameIntervalForTargetFrameRate(GetTargetFrameRate())))
    {
        loop.ticksSinceFrame = 0;
        RunFrame(loop);
    }
}

void OnSignal(HostLoop& loop)
{
    signalfd_siginfo info;
    while (read(loop.signals, &info, sizeof info) == sizeof info)
    {
        switch (info.ssi_signo)
        {
        case SIGTERM:
        case SIGINT:
            loop.stop = true;
            break;
        case SIGUSR1:
            Resign(loop);
            break;
        case SIGUSR2:
            Activate(loop);
            break;
        default:
            break;
        }
    }
}

void CloseControl(HostLoop& loop)
{
    epoll_ctl(loop.epoll, EPOLL_CTL_DEL, loop.control, nullptr);
    if (loop.control != STDIN_FILENO)
        close(loop.control);
    loop.control = -1;
}

void OnControl(HostLoop& loop)
{
    char buffer[4096];
    std::vector<std::string> lines;
    for (;;)
    {
        const ssize_t n = read(loop.control, buffer, sizeof buffer);
        if (n > 0)
        {
            loop.controlLines.Append(buffer, static_cast<size_t>(n), lines);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        {
            loop.controlLines.Finish(lines);
            CloseControl(loop);
        }
        break;
    }
    for (const std::string& text : lines)
    {
        ControlLine line;
        if (ParseControlLine(text, line) && !loop.stop)
            RunControlLine(loop, line);
    }
}

bool AddToEpoll(int epoll, int fd, uint64_t key)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = key;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

enum : uint64_t
{
    kKeyTimer = 1,
    kKeySignals,
    kKeyControl,
    kKeyTasks,
};

bool OpenControl(HostLoop& loop, const std::string& path)
{
    if (path.empty())
        return true;
    if (path == "-")
    {
        loop.control = STDIN_FILENO;
        const int flags = fcntl(STDIN_FILENO, F_GETFL);
        if (flags >= 0)
            fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
    }
    else
    {
        // Read and write: the FIFO never reports end of file when a writer goes away.
        loop.control = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (loop.control < 0)
        {
            PrintToConsole("tarvo-player: cannot open the control channel '%s': %s\n", path.c_str(),
                           std::strerror(errno));
            return false;
        }
    }
    if (!AddToEpoll(loop.epoll, loop.control, kKeyControl))
    {
        PrintToConsole("tarvo-player: the control channel '%s' cannot be watched (a regular file?); use --touches "
                       "for files\n",
                       path.c_str());
        if (loop.control != STDIN_FILENO)
            close(loop.control);
        loop.control = -1;
        return false;
    }
    return true;
}

void CloseLoop(HostLoop& loop)
{
    if (loop.control >= 0 && loop.control != STDIN_FILENO)
        close(loop.control);
    for (int fd : {loop.timer, loop.signals, loop.epoll})
        if (fd >= 0)
            close(fd);
}
} // namespace

MainThreadTaskQueue* GetHostTaskQueue()
{
    return g_HostTasks;
}

void BlockHostSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int SelectHostRenderingAPI(bool eglAvailable)
{
    return eglAvailable ? 3 : 0;
}

int RunLinuxHost(const HostOptions& options)
{
    PlatformSettings settings;
    std::string settingsError;
    if (!ResolveHostPlatformSettings(options, settings, settingsError))
    {
        PrintToConsole("tarvo-player: %s\n", settingsError.c_str());
        return 2;
    }
    SetPlatformSettings(settings);
    HostLoop loop;
    loop.frameLimit = options.frames;
    if (!options.touchesFile.empty())
    {
        std::string error;
        if (!LoadReplayFile(options.touchesFile.c_str(), loop.replay, error))
        {
            PrintToConsole("tarvo-player: --touches: %s\n", error.c_str());
            return 2;
        }
    }
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        sigaddset(&set, s);
    loop.epoll = epoll_create1(EPOLL_CLOEXEC);
    loop.timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    loop.signals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    MainThreadTaskQueue tasks;
    if (loop.epoll < 0 || loop.timer < 0 || loop.signals < 0 || !AddToEpoll(loop.epoll, loop.timer, kKeyTimer) ||
        !AddToEpoll(loop.epoll, loop.signals, kKeySignals) ||
        (tasks.GetWakeDescriptor() >= 0 && !AddToEpoll(loop.epoll, tasks.GetWakeDescriptor(), kKeyTasks)))
    {
        PrintToConsole("tarvo-player: cannot set up the main loop: %s\n", std::strerror(errno));
        CloseLoop(loop);
        return 1;
    }
    if (!OpenControl(loop, options.controlPath))
    {
        CloseLoop(loop);
        return 2;
    }

    g_Loop = &loop;
    g_HostTasks = &tasks;
    TarvoSetQuitHandler(&HostQuitFromPlayerLoop);

    const core::string bundle = GetPlatformBundlePath();
    TarvoInitApplicationNoGraphics(bundle.c_str());
    int apis[3];
    TarvoSelectRenderingAPIs(3, apis);
    // The probe: Metal never exists here; OpenGL ES 3 when EGL can make a context, else the null
    // device.
    TarvoSetSelectedRenderingAPI(SelectHostRenderingAPI(EAGLContext::IsAvailable()));
    const PlatformDisplaySize pixels = GetDisplayPixelSize(settings.screen, settings.screenScale);
    SetHeadlessDisplaySizeGLES(pixels.width, pixels.height);
    TarvoInitApplicationGraphics(false);
    InstallFixedFrameClock(settings.fixedFrameTime);
    TarvoLoadApplication();
    TarvoSetApplicationFocus(true);

    if (loop.frameLimit == 0)
        loop.stop = true;
    itimerspec period{};
    period.it_interval.tv_nsec = kTickNanoseconds;
    period.it_value.tv_nsec = kTickNanoseconds;
    timerfd_settime(loop.timer, 0, &period, nullptr);

    while (!loop.stop)
    {
        epoll_event events[8];
        const int n = epoll_wait(loop.epoll, events, 8, -1);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            PrintToConsole("tarvo-player: the main loop failed: %s\n", std::strerror(errno));
            break;
        }
        for (int i = 0; i < n && !loop.stop; ++i)
        {
            switch (events[i].data.u64)
            {
            case kKeyTimer:
                OnTimer(loop);
                break;
            case kKeySignals:
                OnSignal(loop);
                break;
            case kKeyControl:
                if (loop.control >= 0)
                    OnControl(loop);
                break;
            case kKeyTasks:
                tasks.RunPending();
                break;
            default:
                break;
            }
        }
    }
    PrintToConsole("tarvo-player: ran %lld frames\n", static_cast<long long>(loop.framesRun));
    // The last presented frame; the null device presents nothing, and the sink says so.
    if (!options.screenshotFile.empty() && GetGLESFrameSink().WriteLastFramePNG(options.screenshotFile.c_str()))
        PrintToConsole("tarvo-player: wrote %s\n", options.screenshotFile.c_str());
    tasks.RunPending();
    TarvoSetQuitHandler(nullptr);
    g_HostTasks = nullptr;
    g_Loop = nullptr;
    CloseLoop(loop);
    // The clean-up ends with the memory manager: nothing made before may be freed after it, so the
    // process ends here (as the platform's application does after its clean-up).
    TarvoCleanup();
    std::fflush(stdout);
    std::exit(0);
}
