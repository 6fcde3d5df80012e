#include "Classes/Host/HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
bool ParseFrameCount(const char* text, int64_t& out)
{
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || value < 0)
        return false;
    out = value;
    return true;
}
} // namespace

const char* GetHostUsageText()
{
    return "Usage: tarvo-player [options] [engine switches]\n"
           "  --data DIR         folder holding \"Data\" (default: the folder of the executable)\n"
           "  --frames N         run N frames, then quit cleanly\n"
           "  --screenshot FILE  write the last presented frame as PNG (OpenGL ES only)\n"
           "  --touches FILE     replay control lines: \"<tick> <command> [arguments]\" per line\n"
           "  --control PATH     read control lines from a FIFO (\"-\": standard input)\n"
           "  --screen-size WxH  main screen in points (TARVO_SCREEN_SIZE; default 640x360)\n"
           "  --screen-scale S   pixels per point (TARVO_SCREEN_SCALE; default 1)\n"
           "  --extra-displays WxH,...  more virtual screens (TARVO_EXTRA_DISPLAYS)\n"
           "  --fixed-frame-time S|1/N  engine seconds per frame (TARVO_FIXED_FRAME_TIME)\n"
           "  --help             show this text\n"
           "Control lines: resign, activate, lowmem, quit, and the shell's input commands\n"
           "  (touch ..., text ..., done, cancel, ...). SIGUSR1 resigns, SIGUSR2 activates,\n"
           "  SIGTERM and SIGINT quit.\n"
           "Engine switches: -batchmode, -force-gfx-direct, -force-gfx-mt, -force-gfx-st,\n"
           "  -stackTraceLogType None|ScriptOnly|Full, -debugallocator [0|1|2]\n";
}

bool ParseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error)
{
    out = HostOptions();
    if (argc > 0)
        out.engineArguments.push_back(argv[0]);
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) != 0)
        {
            out.engineArguments.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--help") == 0)
        {
            out.help = true;
            continue;
        }
        std::string* text = nullptr;
        if (std::strcmp(arg, "--data") == 0)
            text = &out.dataFolder;
        else if (std::strcmp(arg, "--screenshot") == 0)
            text = &out.screenshotFile;
        else if (std::strcmp(arg, "--touches") == 0)
            text = &out.touchesFile;
        else if (std::strcmp(arg, "--control") == 0)
            text = &out.controlPath;
        else if (std::strcmp(arg, "--screen-size") == 0)
            text = &out.screenSize;
        else if (std::strcmp(arg, "--screen-scale") == 0)
            text = &out.screenScale;
        else if (std::strcmp(arg, "--extra-displays") == 0)
            text = &out.extraDisplays;
        else if (std::strcmp(arg, "--fixed-frame-time") == 0)
            text = &out.fixedFrameTime;
        else if (std::strcmp(arg, "--frames") != 0)
        {
            error = std::string("unknown option '") + arg + "'";
            return false;
        }
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
        {
            error = std::string("option '") + arg + "' needs a value";
            return false;
        }
        const char* value = argv[++i];
        PlatformSettings check;
        if ((text == &out.screenSize && !ParseDisplaySizeSetting(value, check.screen)) ||
            (text == &out.screenScale && !ParseScreenScaleSetting(value, check.screenScale)) ||
            (text == &out.extraDisplays && !ParseExtraDisplaysSetting(value, check)) ||
            (text == &out.fixedFrameTime && !ParseFixedFrameTimeSetting(value, check.fixedFrameTime)))
        {
            error = std::string("option '") + arg + "' cannot use '" + value + "'";
            return false;
        }
        if (text != nullptr)
            *text = value;
        else if (!ParseFrameCount(value, out.frames))
        {
            error = std::string("--frames needs a whole number of frames, not '") + value + "'";
            return false;
        }
    }
    return true;
}

bool ResolveHostPlatformSettings(const HostOptions& options, PlatformSettings& out, std::string& error)
{
    PlatformSettings settings;
    if (!ReadPlatformSettings(settings, error))
        return false;
    // The options were checked when parsed.
    if (!options.screenSize.empty())
        ParseDisplaySizeSetting(options.screenSize.c_str(), settings.screen);
    if (!options.screenScale.empty())
        ParseScreenScaleSetting(options.screenScale.c_str(), settings.screenScale);
    if (!options.extraDisplays.empty())
        ParseExtraDisplaysSetting(options.extraDisplays.c_str(), settings);
    if (!options.fixedFrameTime.empty())
        ParseFixedFrameTimeSetting(options.fixedFrameTime.c_str(), settings.fixedFrameTime);
    out = settings;
    return true;
}

int FrameIntervalForTargetFrameRate(int framesPerSecond)
{
    if (framesPerSecond <= 0)
        return 1;
    const int interval = 60 / framesPerSecond;
    return interval < 1 ? 1 : interval;
}
