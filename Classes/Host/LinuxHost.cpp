#include "Classes/Host/LinuxHost.h"

#include "Classes/Display/DisplayHooksMetal.h"
#include "Classes/EngineEntry.h"
#include "Classes/Host/ControlLines.h"
#include "Classes/Host/HostOptions.h"
#include "Classes/Host/PlayerSession.h"
#include "Classes/Movie/FullScreenMovie.h"
#include "Classes/Plugins/CloudPlugin.h"
#include "Classes/ShellServices.h"
#include "Platform/OpenGLES/FrameFileWriter.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Audio/AudioOutputPacing.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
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
    int64_t framesRun = 0;
    int64_t frameLimit = -1;
    // --frames-out: where presented frames go, and the sink's count when the last one was looked at.
    std::string framesOut;
    int64_t framesEvery = 1;
    std::vector<int64_t> framesAt; // ascending; empty: every Nth
    uint64_t framesPresented = 0;
    // Only the frames written are read back (no screenshot, which takes the last): a read-back
    // waits for the driver and copies the frame, about a millisecond and a half under the sanitizers.
    bool readBackWritten = false;
    int64_t framesWritten = 0;
    FrameFileWriter frameFiles;
    // --frame-digests: the open list and the lines written into it.
    std::string digestsPath;
    FILE* digests = nullptr;
    int64_t framesDigested = 0;
    bool digestsFailed = false;
    bool outputFailed = false;
    bool readControlAtStart = false;
    bool stop = false;
    // The controller's run; it keeps the application's state as the platform reports it.
    PlayerSession* session = nullptr;
};

// A SIGTERM or SIGINT that reached the handler instead of the signalfd: the collector's
// stop-the-world unblocks both in the threads it suspends, so the mask alone cannot keep them for
// the loop. The handler only sets the flag and writes the eventfd the loop waits on.
std::atomic<bool> g_QuitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);
int g_QuitWake = -1;

void OnQuitSignal(int)
{
    const int saved = errno;
    g_QuitSignalled.store(true, std::memory_order_relaxed);
    if (g_QuitWake >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(g_QuitWake, &one, sizeof one);
    }
    errno = saved;
}

void Activate(HostLoop& loop)
{
    loop.session->Activate();
}

void Resign(HostLoop& loop)
{
    loop.session->Resign();
}

// The lifecycle's own commands, which take no arguments.
bool IsLifecycleCommand(const std::string& c)
{
    return c == "resign" || c == "activate" || c == "lowmem" || c == "quit";
}

// A replay line read as it will be run, before the engine starts: false with the reason.
bool CheckReplayLine(const ReplayEvent& event, std::string& error)
{
    const ControlLine& line = event.line;
    bool known = IsLifecycleCommand(line.command);
    bool fits = known && line.arguments.empty();
    if (!known && GetShellServiceHooks().checkControlCommand != nullptr)
        fits = GetShellServiceHooks().checkControlCommand(line.command.c_str(), line.arguments.c_str(), &known);
    if (fits)
        return true;
    error =
        "line " + std::to_string(event.lineNumber) +
        (known ? ": the arguments of '" + line.command + "' do not fit" : ": unknown command '" + line.command + "'");
    return false;
}

void RunControlLine(HostLoop& loop, const ControlLine& line)
{
    const std::string& c = line.command;
    if (c == "resign")
        Resign(loop);
    else if (c == "activate")
        Activate(loop);
    else if (c == "lowmem")
        loop.session->Controller().DidReceiveMemoryWarning();
    else if (c == "quit")
        loop.stop = true;
    else if (c == "touch" && TarvoIsFullScreenMoviePlaying())
    {
        // The movie covers the game: a touch that begins may cancel it and reaches nothing else.
        if (line.arguments.find(" began") != std::string::npos)
            TarvoFullScreenMovieTouch();
    }
    else if (GetShellServiceHooks().handleControlCommand == nullptr ||
             !GetShellServiceHooks().handleControlCommand(c.c_str(), line.arguments.c_str()))
        PrintErrorToConsole("tarvo-player: unknown control command '%s'\n", c.c_str());
}

// --frames-out: whether frame `frame` (the first is 1) is one of every Nth (or listed).
bool FrameWritten(const HostLoop& loop, int64_t frame)
{
    return loop.framesAt.empty() ? (frame - 1) % loop.framesEvery == 0
                                 : std::binary_search(loop.framesAt.begin(), loop.framesAt.end(), frame);
}

// --frame-digests: the line of the frame just presented; false (logged) when it has no pixels or
// the list cannot take the line.
bool WriteFrameDigest(HostLoop& loop)
{
    unsigned char digest[20];
    if (!GetGLESFrameSink().DigestLastFrameSHA1(digest))
    {
        PrintErrorToConsole("tarvo-player: --frame-digests: frame %lld has no pixels\n",
                            static_cast<long long>(loop.framesRun));
        return false;
    }
    char line[64];
    int length = std::snprintf(line, sizeof line, "%lld ", static_cast<long long>(loop.framesRun));
    for (unsigned char byte : digest)
        length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), "%02x", byte);
    line[length++] = '\n';
    if (std::fwrite(line, 1, static_cast<size_t>(length), loop.digests) != static_cast<size_t>(length))
    {
        PrintErrorToConsole("tarvo-player: --frame-digests: cannot write '%s': %s\n", loop.digestsPath.c_str(),
                            std::strerror(errno));
        return false;
    }
    ++loop.framesDigested;
    return true;
}

// --frames-out: the frame this frame presented, when it is one of every Nth (or listed);
// --frame-digests: the line of every presented frame.
void WritePresentedFrame(HostLoop& loop)
{
    if (loop.framesOut.empty() && loop.digests == nullptr)
        return;
    // Metal frames reach the sink when the GPU completes them.
    WaitForPresentedFramesMetal();
    const uint64_t presented = GetGLESFrameSink().GetFrameCount();
    if (presented == loop.framesPresented)
        return;
    loop.framesPresented = presented;
    if (loop.digests != nullptr && !WriteFrameDigest(loop))
    {
        loop.digestsFailed = loop.outputFailed = true;
        loop.stop = true;
        return;
    }
    if (loop.framesOut.empty() || !FrameWritten(loop, loop.framesRun))
        return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(loop.framesRun));
    if (!loop.frameFiles.QueueLastFrame(GetGLESFrameSink(), loop.framesOut + name))
    {
        loop.outputFailed = true;
        loop.stop = true;
        return;
    }
    ++loop.framesWritten;
}

// After each of the session's frames: the outputs and the frame limit.
void AfterFrame(void* user)
{
    HostLoop& loop = *static_cast<HostLoop*>(user);
    loop.framesRun = loop.session->FramesRun();
    WritePresentedFrame(loop);
    if (loop.readBackWritten)
        GetGLESFrameSink().SetReadBackOnThisThread(FrameWritten(loop, loop.framesRun + 1));
    if (loop.stop || TarvoIsCleanedUp())
        loop.stop = true;
    else if (loop.frameLimit >= 0 && loop.framesRun >= loop.frameLimit)
        loop.stop = true;
}

void QuitFromPlayerLoop(void* user)
{
    static_cast<HostLoop*>(user)->stop = true;
}

void OnControl(HostLoop& loop);

// Between frames: control lines that already wait, without blocking.
void ProcessInput(void* user)
{
    HostLoop& loop = *static_cast<HostLoop*>(user);
    if (loop.control >= 0 && !loop.readControlAtStart && !loop.stop)
        OnControl(loop);
}

// Replay lines and frames for ticks that passed: 60 Hz ticks of the timer, or one tick per pass of
// a fixed-clock loop, which runs its frames back to back.
void AdvanceTicks(HostLoop& loop, uint64_t ticks)
{
    // Missed ticks count for the replay but never queue frames: one frame at most per wake-up.
    loop.tick += ticks;
    while (loop.nextReplay < loop.replay.size() && loop.replay[loop.nextReplay].tick <= loop.tick && !loop.stop)
        RunControlLine(loop, loop.replay[loop.nextReplay++].line);
    if (loop.stop)
        return;
    loop.session->Tick(ticks);
}

void OnTimer(HostLoop& loop)
{
    uint64_t expirations = 0;
    if (read(loop.timer, &expirations, sizeof expirations) != sizeof expirations || expirations == 0)
        return;
    AdvanceTicks(loop, expirations);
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
    kKeyQuit,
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
            PrintErrorToConsole("tarvo-player: cannot open the control channel '%s': %s\n", path.c_str(),
                                std::strerror(errno));
            return false;
        }
    }
    if (!AddToEpoll(loop.epoll, loop.control, kKeyControl))
    {
        if (loop.control == STDIN_FILENO && errno == EPERM)
        {
            // Standard input is a file or /dev/null (as under CI or a service manager): what it
            // holds is read once the first scene has loaded and runs before the first frame.
            loop.readControlAtStart = true;
            return true;
        }
        PrintErrorToConsole("tarvo-player: the control channel '%s' cannot be watched (a regular file?); use "
                            "--touches for files\n",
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

void PrepareHostSignals()
{
    if (g_QuitWake < 0)
        g_QuitWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    struct sigaction action
    {
    };
    action.sa_handler = &OnQuitSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

namespace
{
// --frames-out names a folder of its own: it is made (with its parents) when missing; the check
// of the folder that follows reports a failure.
bool MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// An output folder or file's folder that is missing or not writable fails the run before the
// engine starts, not after the last frame.
bool CheckOutputFolder(const char* what, const std::string& folder)
{
    const std::string path = folder.empty() ? std::string(".") : folder;
    if (access(path.c_str(), W_OK | X_OK) == 0)
        return true;
    PrintErrorToConsole("tarvo-player: %s: cannot write into '%s': %s\n", what, path.c_str(), std::strerror(errno));
    return false;
}

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash == 0 ? 1 : slash);
}

// The counters of the last presented frame, one "name value" line each; false (logged) when no
// frame was presented or the file cannot be written.
bool WriteFrameStats(const std::string& path)
{
    GfxDeviceStats stats;
    if (!GetPresentedFrameStatsGLES(stats))
    {
        PrintErrorToConsole("tarvo-player: --frame-stats: no frame was presented\n");
        return false;
    }
    const GfxDeviceStats::RenderThreadCounters& c = stats.renderThread;
    const struct
    {
        const char* name;
        unsigned long long value;
    } lines[] = {{"drawCalls", c.drawCalls},
                 {"primitives", c.primitives},
                 {"vertices", c.vertices},
                 {"dynamicBatches", c.dynamicBatches},
                 {"dynamicBatchedDrawCalls", c.dynamicBatchedDrawCalls},
                 {"setPassCalls", c.setPassCalls},
                 {"renderTargetChanges", c.renderTargetChanges},
                 {"vertexBufferUploads", c.vertexBufferUploads},
                 {"vertexBufferBytes", c.vertexBufferBytes},
                 {"indexBufferUploads", c.indexBufferUploads},
                 {"indexBufferBytes", c.indexBufferBytes}};
    FILE* out = std::fopen(path.c_str(), "w");
    bool written = out != nullptr;
    for (size_t i = 0; written && i < std::size(lines); ++i)
        written = std::fprintf(out, "%s %llu\n", lines[i].name, lines[i].value) > 0;
    if (out != nullptr && std::fclose(out) != 0)
        written = false;
    if (!written)
        PrintErrorToConsole("tarvo-player: --frame-stats: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
    return written;
}

void WaitForEvents(HostLoop& loop, MainThreadTaskQueue& tasks, int timeoutMs)
{
    epoll_event events[8];
    const int n = epoll_wait(loop.epoll, events, 8, timeoutMs);
    if (n < 0)
    {
        if (errno == EINTR)
            return;
        PrintErrorToConsole("tarvo-player: the main loop failed: %s\n", std::strerror(errno));
        loop.stop = true;
        loop.outputFailed = true;
        return;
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
        case kKeyQuit:
        {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = read(g_QuitWake, &count, sizeof count);
            loop.stop = true;
            break;
        }
        default:
            break;
        }
    }
}
} // namespace

int RunLinuxHost(const HostOptions& options)
{
    PlatformSettings settings;
    std::string settingsError;
    if (!ResolveHostPlatformSettings(options, settings, settingsError))
    {
        PrintErrorToConsole("tarvo-player: %s\n", settingsError.c_str());
        return 2;
    }
    SetPlatformSettings(settings);
    ApplyHostShellSettings(settings);
    if (uint32_t seed = 0; GetReplayRandomSeed(options, settings, seed))
        GetGlobalRandomGenerator().Seed(seed);
    // A named input that is not there is a usage error (2), as for --touches and --control.
    struct stat dataStat;
    if (!options.dataFolder.empty() && (stat(options.dataFolder.c_str(), &dataStat) != 0 || !S_ISDIR(dataStat.st_mode)))
    {
        PrintErrorToConsole("tarvo-player: --data: no folder '%s'\n", options.dataFolder.c_str());
        return 2;
    }
    HostLoop loop;
    loop.frameLimit = options.frames;
    loop.framesOut = options.framesOutFolder;
    loop.framesEvery = options.framesEvery;
    loop.framesAt = options.framesAt;
    loop.digestsPath = options.frameDigestsFile;
    // Only a run that writes images or digests reads its frames back; digests need every frame.
    GetGLESFrameSink().SetReadBack(!options.screenshotFile.empty() || !options.framesOutFolder.empty() ||
                                   !options.frameDigestsFile.empty());
    loop.readBackWritten =
        options.screenshotFile.empty() && options.frameDigestsFile.empty() && !options.framesOutFolder.empty();
    if (loop.readBackWritten)
        GetGLESFrameSink().SetReadBackOnThisThread(FrameWritten(loop, 1));
    // With a replay or a control channel an alert waits for its "alert N" line; else button 0 answers.
    iCloudPlugin::SetAlertsAnsweredByControlLines(!options.touchesFile.empty() || !options.controlPath.empty());
    if (!options.touchesFile.empty())
    {
        std::string error;
        bool loaded = LoadReplayFile(options.touchesFile.c_str(), loop.replay, error);
        for (size_t i = 0; loaded && i < loop.replay.size(); ++i)
            if (!CheckReplayLine(loop.replay[i], error))
            {
                error = "'" + options.touchesFile + "': " + error;
                loaded = false;
            }
        if (!loaded)
        {
            PrintErrorToConsole("tarvo-player: --touches: %s\n", error.c_str());
            return 2;
        }
    }
    if ((!options.screenshotFile.empty() && !CheckOutputFolder("--screenshot", FolderOf(options.screenshotFile))) ||
        (!options.frameStatsFile.empty() && !CheckOutputFolder("--frame-stats", FolderOf(options.frameStatsFile))) ||
        (!options.frameDigestsFile.empty() &&
         !CheckOutputFolder("--frame-digests", FolderOf(options.frameDigestsFile))) ||
        (!options.framesOutFolder.empty() &&
         (MakeFolders(options.framesOutFolder), !CheckOutputFolder("--frames-out", options.framesOutFolder))) ||
        (!settings.audioWavPath.empty() && !CheckOutputFolder("--audio-wav", FolderOf(settings.audioWavPath))))
        return 1;
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        sigaddset(&set, s);
    loop.epoll = epoll_create1(EPOLL_CLOEXEC);
    loop.timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    loop.signals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    PlayerSessionHooks hooks;
    hooks.user = &loop;
    hooks.afterFrame = &AfterFrame;
    hooks.processInput = &ProcessInput;
    hooks.quit = &QuitFromPlayerLoop;
    PlayerSession session(hooks);
    loop.session = &session;
    MainThreadTaskQueue& tasks = session.Tasks();
    if (loop.epoll < 0 || loop.timer < 0 || loop.signals < 0 || !AddToEpoll(loop.epoll, loop.timer, kKeyTimer) ||
        !AddToEpoll(loop.epoll, loop.signals, kKeySignals) ||
        (g_QuitWake >= 0 && !AddToEpoll(loop.epoll, g_QuitWake, kKeyQuit)) ||
        (tasks.GetWakeDescriptor() >= 0 && !AddToEpoll(loop.epoll, tasks.GetWakeDescriptor(), kKeyTasks)))
    {
        PrintErrorToConsole("tarvo-player: cannot set up the main loop: %s\n", std::strerror(errno));
        CloseLoop(loop);
        return 1;
    }
    if (!OpenControl(loop, options.controlPath))
    {
        CloseLoop(loop);
        return 2;
    }
    if (!options.frameDigestsFile.empty() && (loop.digests = std::fopen(loop.digestsPath.c_str(), "w")) == nullptr)
    {
        PrintErrorToConsole("tarvo-player: --frame-digests: cannot write '%s': %s\n", loop.digestsPath.c_str(),
                            std::strerror(errno));
        CloseLoop(loop);
        return 1;
    }

    const bool fixedClock = settings.fixedFrameTime > 0.0;
    const core::string bundle = GetPlatformBundlePath();
    bool failed = false;
    if (!session.Start(bundle.c_str()))
    {
        PrintErrorToConsole("tarvo-player: the first scene did not load\n");
        failed = true;
        loop.stop = true;
    }
    else if (loop.readControlAtStart)
        OnControl(loop);

    // A quit asked for while the engine started (the handler ran before the loop could wait).
    if (loop.frameLimit == 0 || g_QuitSignalled.load(std::memory_order_relaxed))
        loop.stop = true;
    if (!fixedClock)
    {
        itimerspec period{};
        period.it_interval.tv_nsec = kTickNanoseconds;
        period.it_value.tv_nsec = kTickNanoseconds;
        timerfd_settime(loop.timer, 0, &period, nullptr);
    }
    while (!loop.stop)
    {
        if (!fixedClock)
        {
            WaitForEvents(loop, tasks, -1);
            continue;
        }
        // Signals, control lines and tasks first, without waiting; then one tick. Paused with no
        // replay line left to wake it, the loop waits for a signal or a control line instead.
        const bool idle = !session.IsActive() && loop.nextReplay >= loop.replay.size();
        WaitForEvents(loop, tasks, idle ? -1 : 0);
        if (!loop.stop && !idle)
            AdvanceTicks(loop, 1);
    }
    PrintToConsole("tarvo-player: ran %lld frames\n", static_cast<long long>(loop.framesRun));
    // The frames still being written, before anything reads the folder or the clean-up frees memory.
    if (!loop.frameFiles.Finish())
        loop.outputFailed = true;
    if (loop.digests != nullptr)
    {
        // The list is whole once closed; one that failed or holds no frame is not left behind.
        bool written = !loop.digestsFailed && std::fflush(loop.digests) == 0 && std::ferror(loop.digests) == 0;
        if (!written && !loop.digestsFailed)
            PrintErrorToConsole("tarvo-player: --frame-digests: cannot write '%s': %s\n", loop.digestsPath.c_str(),
                                std::strerror(errno));
        if (std::fclose(loop.digests) != 0 && written)
        {
            PrintErrorToConsole("tarvo-player: --frame-digests: cannot write '%s': %s\n", loop.digestsPath.c_str(),
                                std::strerror(errno));
            written = false;
        }
        loop.digests = nullptr;
        if (written && loop.framesDigested == 0 && loop.framesRun > 0)
        {
            PrintErrorToConsole("tarvo-player: --frame-digests: no frame was presented\n");
            written = false;
        }
        struct stat listStat;
        if (!written && stat(loop.digestsPath.c_str(), &listStat) == 0 && S_ISREG(listStat.st_mode))
            std::remove(loop.digestsPath.c_str());
        if (!written)
            loop.outputFailed = true;
        else if (!failed && !loop.outputFailed)
            PrintToConsole("tarvo-player: wrote %lld frame digests into %s\n",
                           static_cast<long long>(loop.framesDigested), loop.digestsPath.c_str());
    }
    failed = failed || loop.outputFailed;
    // The last presented frame; the null device and batch mode present nothing, and the sink says so.
    if (!options.screenshotFile.empty() && !failed)
    {
        // A device with a render thread may still be replaying the last frames.
        if (IsGfxDeviceCreated())
            GetGfxDevice().FinishRendering();
        WaitForPresentedFramesMetal();
        if (GetGLESFrameSink().WriteLastFramePNG(options.screenshotFile.c_str()))
            PrintToConsole("tarvo-player: wrote %s\n", options.screenshotFile.c_str());
        else
            failed = true;
    }
    if (!options.frameStatsFile.empty() && !failed)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().FinishRendering();
        if (WriteFrameStats(options.frameStatsFile))
            PrintToConsole("tarvo-player: wrote %s\n", options.frameStatsFile.c_str());
        else
            failed = true;
    }
    if (!options.framesOutFolder.empty() && !failed)
    {
        if (loop.framesWritten == 0 && loop.framesRun > 0)
        {
            PrintErrorToConsole("tarvo-player: --frames-out: no frame was presented\n");
            failed = true;
        }
        else if (loop.framesWritten < static_cast<int64_t>(loop.framesAt.size()))
        {
            // Each listed frame is an output asked for: one never presented fails the run.
            PrintErrorToConsole("tarvo-player: --frames-at: frame %lld was not presented\n",
                                static_cast<long long>(loop.framesAt[static_cast<size_t>(loop.framesWritten)]));
            failed = true;
        }
        else
            PrintToConsole("tarvo-player: wrote %lld frames into %s\n", static_cast<long long>(loop.framesWritten),
                           options.framesOutFolder.c_str());
    }
    CloseLoop(loop);
    // The clean-up ends with the memory manager: nothing made before may be freed after it, so the
    // process ends here (as the platform's application does after its clean-up).
    session.Finish();
    // The WAV file is complete only once the clean-up closed the audio kit; the log is gone by then.
    const std::string audioFailure = GetAudioOutputFailure();
    if (!audioFailure.empty())
    {
        std::fprintf(stderr, "tarvo-player: --audio-wav: %s\n", audioFailure.c_str());
        failed = true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(failed ? 1 : 0);
}
