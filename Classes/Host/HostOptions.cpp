/*
 * Turns the command line into a HostOptions and then lays the given options over the environment's
 * platform settings. ParseHostOptions walks argv once: double-dash options store their value in a
 * field, while single-dash switches are checked against a fixed table and gathered for the engine.
 * Platform options are checked during that walk but kept as text, because an empty string is how
 * the later step knows that an option was not given. ResolveHostPlatformSettings runs after a
 * successful parse and reads the same text again into real values. The seed for a repeatable
 * replay needs both results, so it comes last.
 */
#include "Classes/Host/HostOptions.h"

#include "Classes/Shell/DeviceInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace
{
// A null value list means the switch takes no value. A list with false makes the value optional,
// so "-force-gfx-jobs" may stand alone, while "-stackTraceLogType" alone is refused. The lists are
// also printed as they stand in the error messages.
constexpr EngineSwitch kEngineSwitches[] = {
    {"batchmode", nullptr, false},        {"debugallocator", "0|1|2", false},
    {"force-clamped", nullptr, false},    {"force-desktop-glcontext", nullptr, false},
    {"force-gfx-direct", nullptr, false}, {"force-gfx-jobs", "off|native|legacy", false},
    {"force-gfx-mt", nullptr, false},     {"force-gfx-st", nullptr, false},
    {"no-extensions", nullptr, false},    {"stackTraceLogType", "None|ScriptOnly|Full", true},
    {"verbose", nullptr, false},
};

// Reads a whole decimal number of 0 or more and writes `out` only on success, so a refused text
// leaves the caller's value as it was. "12x" fails because `end` stops at the 'x' and not at the
// terminator.
bool ParseCount(const char* text, int64_t& out)
{
    // The sign has to be refused here, since strtoll would accept "+5" and would read "-0" as 0.
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '+')
        return false;
    // strtoll reports overflow only through errno and does not clear it on success, so a stale
    // error from an earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The check below 0 still matters after the sign test above: strtoll skips leading blanks, so
    // " -5" gets past that test and arrives here as -5.
    if (errno != 0 || end == nullptr || *end != '\0' || value < 0)
        return false;
    out = value;
    return true;
}

// "N,N,...": whole numbers above 0, each above the one before.
bool ParseFrameList(const char* text, std::vector<int64_t>& out)
{
    // Starts afresh, so a repeated option replaces the earlier list. After a failure `out` may
    // hold the items read before the bad one.
    out.clear();
    std::string rest = text;
    for (size_t start = 0;;)
    {
        // For "1,5,9" the commas are found at 1 and 3, which gives "1", "5" and then, with no
        // comma left, the rest "9".
        const size_t comma = rest.find(',', start);
        const std::string item = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t frame = 0;
        // An empty item fails in ParseCount, so ",1", "1,,5" and "1,5," are all refused. The
        // strictly rising order also keeps duplicates out; the host depends on it, as it looks
        // frames up with a binary search.
        if (!ParseCount(item.c_str(), frame) || frame == 0 || (!out.empty() && frame <= out.back()))
            return false;
        out.push_back(frame);
        if (comma == std::string::npos)
            return true;
        // After a trailing comma `start` equals the string's length, which substr still accepts
        // and answers with an empty item.
        start = comma + 1;
    }
}

// Exact, as the engine compares values.
bool IsOneOf(const char* value, const char* choices)
{
    // Lengths are compared as well as characters, so a mere beginning such as "Script" does not
    // match "ScriptOnly".
    const size_t length = std::strlen(value);
    for (const char* at = choices; *at != '\0';)
    {
        const char* bar = std::strchr(at, '|');
        const size_t n = bar != nullptr ? static_cast<size_t>(bar - at) : std::strlen(at);
        if (n == length && std::strncmp(at, value, n) == 0)
            return true;
        // Steps over the choice and its bar. In "off|native|legacy" the first step is 3 + 1, on to
        // "native"; the last choice has no bar, so the step ends on the terminator and the loop
        // stops.
        at += n + (bar != nullptr ? 1 : 0);
    }
    return false;
}

// A single-dash switch and its value, if it takes one; false with `error` set.
bool ParseEngineSwitch(int argc, const char* const* argv, int& i, HostOptions& out, std::string& error)
{
    // `i` is the caller's loop index: it stays on the switch, or moves on to the value when one is
    // taken, so that the caller's own increment then reaches the next unread word.
    const char* arg = argv[i];
    const EngineSwitch* known = FindEngineSwitch(arg + 1);
    if (known == nullptr)
    {
        error = std::string("unknown engine switch '") + arg + "'";
        return false;
    }
    // Stores the argv pointer itself, not a copy, so argv must outlive `out`.
    out.engineArguments.push_back(arg);
    // A following word that starts with a dash is the next switch or option, never this one's
    // value: "-debugallocator -verbose" is two switches.
    const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0';
    // A switch without a value list leaves the next word unread. In "-batchmode foo" the caller's
    // loop then meets "foo" and refuses it as an unexpected argument.
    if (known->values == nullptr || !hasValue)
    {
        if (known->valueRequired)
        {
            error = std::string("engine switch '") + arg + "' needs a value (" + known->values + ")";
            return false;
        }
        return true;
    }
    // Once a switch can take a value, a following plain word must be one of its choices, even
    // where the value is optional: "-debugallocator 5" is an error.
    const char* value = argv[++i];
    if (!IsOneOf(value, known->values))
    {
        error = std::string("engine switch '") + arg + "' cannot use '" + value + "' (" + known->values + ")";
        return false;
    }
    out.engineArguments.push_back(value);
    return true;
}
} // namespace

// Takes the name without its dash and returns a pointer into the static table, which the caller
// must not free, or null for an unknown name. "BatchMode" finds "batchmode"; only values are
// matched with regard to case.
const EngineSwitch* FindEngineSwitch(const char* name)
{
    for (const EngineSwitch& s : kEngineSwitches)
        if (strcasecmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

// This text is written by hand and not built from the table or the option chain, so a switch,
// option or value list changed there has to be changed here too.
const char* GetHostUsageText()
{
    return "Usage: tarvo-player [options] [engine switches]\n"
           "  --data DIR         folder holding \"Data\" (default: the folder of the executable)\n"
           "  --frames N         run N frames, then quit cleanly\n"
           "  --screenshot FILE  write the last presented frame as PNG (OpenGL ES only)\n"
           "  --frame-stats FILE the counters of that frame (\"drawCalls N\" and the like, one a line)\n"
           "  --frames-out DIR   write presented frames as DIR/frame-NNNNNN.png (DIR made when missing)\n"
           "  --frames-every N   with --frames-out: every Nth frame only (default 1)\n"
           "  --frames-at N,...  with --frames-out: only these frames (ascending, the first is 1)\n"
           "  --frame-digests FILE  one line per presented frame: its number and the SHA-1 of its\n"
           "                     pixels (RGBA, top row first), e.g. \"1 <40 hex digits>\"\n"
           "  --touches FILE     replay control lines: \"<tick> <command> [arguments]\" per line\n"
           "  --control PATH     read control lines from a FIFO (\"-\": standard input)\n"
           "  --screen-size WxH  main screen in points (TARVO_SCREEN_SIZE; default 640x360)\n"
           "  --screen-scale S   pixels per point (TARVO_SCREEN_SCALE; default 1)\n"
           "  --screen-dpi N     the main screen's dots per inch where the device model gives none\n"
           "                     (TARVO_SCREEN_DPI; default 0: unknown, so no screen counts as small)\n"
           "  --extra-displays WxH,...  more virtual screens (TARVO_EXTRA_DISPLAYS)\n"
           "  --fixed-frame-time S|1/N  engine seconds per frame (TARVO_FIXED_FRAME_TIME); ticks then come\n"
           "                     back to back, not from the clock, and the same replay gives the same\n"
           "                     frames, log and images on any machine\n"
           "  --particle-seed N  particle systems' automatic seeds start from N instead of the clock\n"
           "                     (TARVO_PARTICLE_SEED), so runs repeat\n"
           "  --audio-wav FILE   mix the audio into FILE (32-bit float WAV, TARVO_AUDIO_WAV) in step with\n"
           "                     the frames instead of the paced null output\n"
           "  --cloud-folder DIR the cloud documents container, a local folder (TARVO_CLOUD_FOLDER;\n"
           "                     default none: the cloud is unavailable)\n"
           "  --web-ca-file FILE the certificate authorities https servers are checked against, a PEM\n"
           "                     file (TARVO_WEB_CA_FILE; default the system's)\n"
           "  --net-bind A.B.C.D the IPv4 address a network server binds (TARVO_NET_BIND; default\n"
           "                     127.0.0.1)\n"
           "  --deferred-shading on|off  offer the deferred shading path where the device can draw it\n"
           "                     (TARVO_DEFERRED_SHADING; default off: deferred cameras draw forward)\n"
           "  --compute-shaders on|off  run OpenGL ES 3.1 where the driver has it, with compute shaders\n"
           "                     (TARVO_COMPUTE_SHADERS; default off: ES 3.0, no compute)\n"
           "  --version          print the engine version\n"
           "  -h, --help         show this text\n"
           "Control lines: resign, activate, lowmem, quit, and the shell's input commands\n"
           "  (touch ..., text ..., done, cancel, message OBJECT METHOD [ARGUMENT], ...). SIGUSR1\n"
           "  resigns, SIGUSR2 activates, SIGTERM and SIGINT quit.\n"
           "Ticks: a replay line's tick counts beats of the host's 60 Hz timer (real time, start-up\n"
           "  included, unless --fixed-frame-time). A frame runs every tick, or every 60/R ticks once a\n"
           "  script sets the target frame rate R: the game sets 30, so in its scenes a frame runs every\n"
           "  2nd tick and, with --fixed-frame-time, \"100 quit\" quits after 50 frames.\n"
           "Engine switches: -batchmode, -force-gfx-direct, -force-gfx-mt, -force-gfx-st,\n"
           "  -force-gfx-jobs [off|native|legacy], -force-clamped, -force-desktop-glcontext,\n"
           "  -no-extensions, -stackTraceLogType None|ScriptOnly|Full, -debugallocator [0|1|2],\n"
           "  -verbose (also print the graphics driver's extension list)\n"
           "Exit status: 0 when the first scene loaded, the frames asked for ran and every output asked\n"
           "  for was written; 1 when start-up, the first scene or an output failed; 2 for a usage error,\n"
           "  a missing --data folder, or a --touches file or --control channel that is missing or refused\n"
           "  (every replay line is checked before the start).\n"
           "Errors and warnings go to standard error, everything else to standard output.\n";
}

bool ParseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error)
{
    // Puts every field back to its default, so nothing from an earlier parse survives in a reused
    // object.
    out = HostOptions();
    bool everyGiven = false;
    if (argc > 0)
        out.engineArguments.push_back(argv[0]);
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        // Help and version only set a flag and the walk goes on, so a bad argument after them
        // still makes the parse fail.
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)
        {
            out.help = true;
            continue;
        }
        if (std::strcmp(arg, "--version") == 0)
        {
            out.version = true;
            continue;
        }
        // A lone "-" ends here as a stray word. As the value of --control it does not, because the
        // value is consumed together with its option further down.
        if (arg[0] != '-' || arg[1] == '\0')
        {
            error = std::string("unexpected argument '") + arg + "'";
            return false;
        }
        if (arg[1] != '-')
        {
            if (!ParseEngineSwitch(argc, argv, i, out, error))
                return false;
            continue;
        }
        // The chain below sets exactly one of these three or returns with an error. The one that
        // is set decides how the value is checked and where it is stored.
        std::string* text = nullptr;
        int64_t* count = nullptr;
        bool frameList = false;
        if (std::strcmp(arg, "--data") == 0)
            text = &out.dataFolder;
        else if (std::strcmp(arg, "--screenshot") == 0)
            text = &out.screenshotFile;
        else if (std::strcmp(arg, "--frame-stats") == 0)
            text = &out.frameStatsFile;
        else if (std::strcmp(arg, "--frames-out") == 0)
            text = &out.framesOutFolder;
        else if (std::strcmp(arg, "--frame-digests") == 0)
            text = &out.frameDigestsFile;
        else if (std::strcmp(arg, "--touches") == 0)
            text = &out.touchesFile;
        else if (std::strcmp(arg, "--control") == 0)
            text = &out.controlPath;
        else if (std::strcmp(arg, "--screen-size") == 0)
            text = &out.screenSize;
        else if (std::strcmp(arg, "--screen-scale") == 0)
            text = &out.screenScale;
        else if (std::strcmp(arg, "--screen-dpi") == 0)
            text = &out.screenDpi;
        else if (std::strcmp(arg, "--extra-displays") == 0)
            text = &out.extraDisplays;
        else if (std::strcmp(arg, "--fixed-frame-time") == 0)
            text = &out.fixedFrameTime;
        else if (std::strcmp(arg, "--particle-seed") == 0)
            text = &out.particleSeed;
        else if (std::strcmp(arg, "--net-bind") == 0)
            text = &out.netBind;
        else if (std::strcmp(arg, "--audio-wav") == 0)
            text = &out.audioWav;
        else if (std::strcmp(arg, "--cloud-folder") == 0)
            text = &out.cloudFolder;
        else if (std::strcmp(arg, "--web-ca-file") == 0)
            text = &out.webCaFile;
        else if (std::strcmp(arg, "--deferred-shading") == 0)
            text = &out.deferredPath;
        else if (std::strcmp(arg, "--compute-shaders") == 0)
            text = &out.computeShaders;
        else if (std::strcmp(arg, "--frames") == 0)
            count = &out.frames;
        else if (std::strcmp(arg, "--frames-every") == 0)
        {
            count = &out.framesEvery;
            // framesEvery is 1 by default, so its value cannot tell whether the option was given;
            // the exclusion test after the loop needs this flag.
            everyGiven = true;
        }
        else if (std::strcmp(arg, "--frames-at") == 0)
            frameList = true;
        else
        {
            error = std::string("unknown option '") + arg + "'";
            return false;
        }
        // An empty value is refused because an empty string means "not given" later on. Unlike an
        // engine switch, an option takes the next word even when it starts with a dash, which is
        // what lets "--control -" work.
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
        {
            error = std::string("option '") + arg + "' needs a value";
            return false;
        }
        const char* value = argv[++i];
        // A scratch object: the parsers write into it and it is thrown away, since only their
        // verdict counts here. The field address in `text` picks the one parser that runs; paths
        // such as --data match none and are stored unchecked.
        PlatformSettings check;
        if ((text == &out.screenSize && !ParseDisplaySizeSetting(value, check.screen)) ||
            (text == &out.screenScale && !ParseScreenScaleSetting(value, check.screenScale)) ||
            (text == &out.screenDpi && !ParseScreenDpiSetting(value, check.screenDpi)) ||
            (text == &out.extraDisplays && !ParseExtraDisplaysSetting(value, check)) ||
            (text == &out.fixedFrameTime && !ParseFixedFrameTimeSetting(value, check.fixedFrameTime)) ||
            (text == &out.particleSeed && !ParseParticleSeedSetting(value, check.particleSeed)) ||
            (text == &out.netBind && !ParseNetBindSetting(value, check.netBind)) ||
            (text == &out.deferredPath && !ParseOnOffSetting(value, check.deferredShading)) ||
            (text == &out.computeShaders && !ParseOnOffSetting(value, check.computeShaders)))
        {
            error = std::string("option '") + arg + "' cannot use '" + value + "'";
            return false;
        }
        if (frameList)
        {
            if (!ParseFrameList(value, out.framesAt))
            {
                error = std::string(arg) + " needs ascending whole numbers above 0 separated by commas, not '" + value +
                        "'";
                return false;
            }
        }
        else if (text != nullptr)
            *text = value;
        else if (!ParseCount(value, *count) || (count == &out.framesEvery && *count == 0))
        {
            error = std::string(arg) + " needs a whole number" + (count == &out.framesEvery ? " above 0" : "") +
                    ", not '" + value + "'";
            return false;
        }
    }
    // One rule picks the frames written.
    if (!out.framesAt.empty() && everyGiven)
    {
        error = "--frames-at and --frames-every exclude each other";
        return false;
    }
    return true;
}

// Works on a local copy and assigns `out` at the end, so a failure leaves it untouched. The
// parsers' results are ignored below, which relies on `options` coming from a successful
// ParseHostOptions.
bool ResolveHostPlatformSettings(const HostOptions& options, PlatformSettings& out, std::string& error)
{
    PlatformSettings settings;
    // The environment has to be read first for the options to win. A malformed environment setting
    // fails the call even when an option would have replaced it.
    if (!ReadPlatformSettings(settings, error))
        return false;
    // The options were checked when parsed.
    if (!options.screenSize.empty())
        ParseDisplaySizeSetting(options.screenSize.c_str(), settings.screen);
    if (!options.screenScale.empty())
        ParseScreenScaleSetting(options.screenScale.c_str(), settings.screenScale);
    if (!options.screenDpi.empty())
        ParseScreenDpiSetting(options.screenDpi.c_str(), settings.screenDpi);
    if (!options.extraDisplays.empty())
        ParseExtraDisplaysSetting(options.extraDisplays.c_str(), settings);
    if (!options.fixedFrameTime.empty())
        ParseFixedFrameTimeSetting(options.fixedFrameTime.c_str(), settings.fixedFrameTime);
    if (!options.particleSeed.empty())
        ParseParticleSeedSetting(options.particleSeed.c_str(), settings.particleSeed);
    if (!options.netBind.empty())
        settings.netBind = options.netBind;
    if (!options.audioWav.empty())
        settings.audioWavPath = options.audioWav;
    if (!options.cloudFolder.empty())
        settings.cloudFolder = options.cloudFolder;
    if (!options.webCaFile.empty())
        settings.webCaFile = options.webCaFile;
    if (!options.deferredPath.empty())
        ParseOnOffSetting(options.deferredPath.c_str(), settings.deferredShading);
    if (!options.computeShaders.empty())
        ParseOnOffSetting(options.computeShaders.c_str(), settings.computeShaders);
    // The player works in its Data folder: a relative name means the caller's folder.
    if (!settings.audioWavPath.empty() && settings.audioWavPath[0] != '/')
    {
        // Must run while the caller's folder is still the current one: "out.wav" given in
        // "/tmp/run" becomes "/tmp/run/out.wav". It covers a path from the environment as well,
        // and if getcwd fails the name stays relative.
        char folder[4096];
        if (getcwd(folder, sizeof folder) != nullptr)
            settings.audioWavPath = std::string(folder) + "/" + settings.audioWavPath;
    }
    out = settings;
    return true;
}

void ApplyHostShellSettings(const PlatformSettings& settings)
{
    SetScreenDPIOverride(settings.screenDpi);
}

bool GetReplayRandomSeed(const HostOptions& options, const PlatformSettings& settings, uint32_t& seed)
{
    // Both conditions are needed, and `seed` is not written when either is missing. RunLinuxHost
    // then leaves the global generator alone.
    if (options.touchesFile.empty() || settings.fixedFrameTime <= 0.0)
        return false;
    // A negative particleSeed stands for none given, so a replay without the setting starts from
    // 0, and one with 7 starts from 7.
    seed = settings.particleSeed >= 0 ? static_cast<uint32_t>(settings.particleSeed) : 0u;
    return true;
}
