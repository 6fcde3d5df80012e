/*
 * Turns text settings, by default from environment variables, into one PlatformSettings value.
 * ReadPlatformSettings looks up each name, parses, checks or simply copies what it finds, and
 * collects the results in a working copy that replaces the caller's value only if nothing was
 * refused. GetPlatformSettings does this on first use and keeps the result in a shared global,
 * which SetPlatformSettings can replace. GetDisplayPixelSize stands apart from this and converts a
 * size in points to pixels.
 */
#include "Platform/Settings/PlatformSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

const char* const kSettingScreenSize = "TARVO_SCREEN_SIZE";
const char* const kSettingScreenScale = "TARVO_SCREEN_SCALE";
const char* const kSettingScreenDpi = "TARVO_SCREEN_DPI";
const char* const kSettingExtraDisplays = "TARVO_EXTRA_DISPLAYS";
const char* const kSettingFixedFrameTime = "TARVO_FIXED_FRAME_TIME";
const char* const kSettingParticleSeed = "TARVO_PARTICLE_SEED";
const char* const kSettingFileURLChunk = "TARVO_FILE_URL_CHUNK";
const char* const kSettingNetBind = "TARVO_NET_BIND";
const char* const kSettingNetProbe = "TARVO_NET_PROBE";
const char* const kSettingMasterServer = "TARVO_MASTER_SERVER";
const char* const kSettingAudioWav = "TARVO_AUDIO_WAV";
const char* const kSettingGameService = "TARVO_GAME_SERVICE";
const char* const kSettingCloudFolder = "TARVO_CLOUD_FOLDER";
const char* const kSettingWebCaFile = "TARVO_WEB_CA_FILE";
const char* const kSettingMetal = "TARVO_METAL";
const char* const kSettingMetalDevice = "TARVO_METAL_DEVICE";
const char* const kSettingMetalFeatureSets = "TARVO_METAL_FEATURE_SETS";
const char* const kSettingMetalSampleCounts = "TARVO_METAL_SAMPLE_COUNTS";
const char* const kSettingMetalSystem = "TARVO_METAL_SYSTEM";
const char* const kSettingDeferredShading = "TARVO_DEFERRED_SHADING";
const char* const kSettingComputeShaders = "TARVO_COMPUTE_SHADERS";

namespace
{
constexpr int kMaxDisplaySide = 8192;

// A whole number 1..kMaxDisplaySide at text; `end` is left after it.
bool ParseSide(const char* text, const char*& end, int& out)
{
    // strtol would also take leading spaces and a sign, so the first character must be a digit.
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    char* stop = nullptr;
    const long value = std::strtol(text, &stop, 10);
    // errno is cleared before the call so that a value too large for long shows up here as a range
    // error.
    if (errno != 0 || value < 1 || value > kMaxDisplaySide)
        return false;
    out = static_cast<int>(value);
    end = stop;
    return true;
}

// A size "WxH" at text; `end` is left after it.
bool ParseSizeAt(const char* text, const char*& end, PlatformDisplaySize& out)
{
    PlatformDisplaySize size{};
    // The order matters: the first ParseSide moves `end` to the separator, which is then tested
    // and stepped over. For "800x600" the second call starts at "600". `end` may have moved even
    // when this fails, but `out` has not changed.
    if (!ParseSide(text, end, size.width) || (*end != 'x' && *end != 'X') || !ParseSide(end + 1, end, size.height))
        return false;
    out = size;
    return true;
}

bool ParseFiniteNumber(const char* text, double& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The whole text must be one number: "1.5x" stops early and is refused. strtod also accepts
    // "inf" and "nan", which isfinite turns away, and errno catches values outside the range of
    // double.
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// The lookup used when the caller supplies none. Null means the variable is not set; a variable
// set to nothing comes back as an empty string and still reaches its parser or check.
const char* EnvironmentLookup(const char* name)
{
    return std::getenv(name);
}

// Guards the first fill of g_Settings. Both GetPlatformSettings and SetPlatformSettings go through
// it, so whichever comes first decides whether the environment is read at all.
std::once_flag g_ReadOnce;
PlatformSettings g_Settings;
} // namespace

bool ParseDisplaySizeSetting(const char* text, PlatformDisplaySize& out)
{
    const char* end = nullptr;
    PlatformDisplaySize size{};
    // Nothing may follow the size, so "800x600,640x480" is refused here although
    // ParseExtraDisplaysSetting takes it.
    if (text == nullptr || !ParseSizeAt(text, end, size) || *end != '\0')
        return false;
    out = size;
    return true;
}

bool ParseScreenScaleSetting(const char* text, float& out)
{
    double value = 0.0;
    if (!ParseFiniteNumber(text, value) || value < 0.25 || value > 8.0)
        return false;
    out = static_cast<float>(value);
    return true;
}

bool ParseScreenDpiSetting(const char* text, float& out)
{
    double value = 0.0;
    // Zero is let through as a special value outside the range; 0.5 is refused.
    if (!ParseFiniteNumber(text, value) || (value != 0.0 && (value < 1.0 || value > 2000.0)))
        return false;
    out = static_cast<float>(value);
    return true;
}

// Reads a comma-separated list of sizes. An empty text is valid and sets the count to zero. The
// sizes go to a local array first, so a bad entry late in the list leaves `out` as it was.
bool ParseExtraDisplaysSetting(const char* text, PlatformSettings& out)
{
    if (text == nullptr)
        return false;
    PlatformDisplaySize sizes[PlatformSettings::kMaxExtraDisplays];
    int count = 0;
    const char* p = text;
    while (*p != '\0')
    {
        // The count is tested before sizes[count] is formed, which keeps one entry too many from
        // writing past the array. `p` is both the start and the returned end, so it moves on to
        // whatever follows the size.
        if (count == PlatformSettings::kMaxExtraDisplays || !ParseSizeAt(p, p, sizes[count]))
            return false;
        ++count;
        // A comma is stepped over only when something follows it, so "800x600," is refused.
        if (*p == ',' && p[1] != '\0')
            ++p;
        else if (*p != '\0')
            return false;
    }
    for (int i = 0; i < count; ++i)
        out.extraDisplays[i] = sizes[i];
    out.extraDisplayCount = count;
    return true;
}

// Gives seconds per frame. An empty text gives 0, the same as writing "0".
bool ParseFixedFrameTimeSetting(const char* text, double& out)
{
    if (text == nullptr)
        return false;
    if (*text == '\0')
    {
        out = 0.0;
        return true;
    }
    double value = 0.0;
    // "1/30" reads as a rate; anything else as seconds.
    if (std::strncmp(text, "1/", 2) == 0)
    {
        double rate = 0.0;
        // Rates of 1 to 1000 give 1.0 to 0.001 seconds, the same range the plain form allows.
        // "1/50" becomes 0.02, and "1/" fails because no number follows.
        if (!ParseFiniteNumber(text + 2, rate) || rate < 1.0 || rate > 1000.0)
            return false;
        value = 1.0 / rate;
    }
    else if (!ParseFiniteNumber(text, value) || (value != 0.0 && (value < 0.001 || value > 1.0)))
        return false;
    out = value;
    return true;
}

// The result is the position in kNames, so "signed-out" gives 1. Reordering the names changes the
// stored values. `text` must not be null.
bool ParseGameServiceSetting(const char* text, int& out)
{
    static const char* const kNames[] = {"account", "signed-out", "absent"};
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(text, kNames[i]) == 0)
        {
            out = i;
            return true;
        }
    return false;
}

namespace
{
// Decimal digits only, at most `max` (checked at each digit, so no overflow); false for anything else.
bool ParseBoundedDecimal(const char* text, uint64_t max, uint64_t& out)
{
    if (*text == '\0')
        return false;
    uint64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Testing after each digit keeps `value` at or below `max` before the next multiplication
        // by ten, so with the limits used here 64 bits are ample however long the text is.
        if (value > max)
            return false;
    }
    out = value;
    return true;
}
} // namespace

bool ParseFileURLChunkSetting(const char* text, uint32_t& out)
{
    uint64_t value = 0;
    // Accepts 1 to 1048576. Zero passes the digit check, so it needs its own test.
    if (text == nullptr || !ParseBoundedDecimal(text, 1048576, value) || value == 0)
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool ParseNetBindSetting(const char* text, std::string& out)
{
    if (text == nullptr)
        return false;
    // Four parts of one to three digits, 0..255 each, nothing else.
    const char* p = text;
    for (int part = 0; part < 4; ++part)
    {
        // Parts after the first must begin with a dot, which this test also consumes.
        if (part > 0 && *p++ != '.')
            return false;
        const char* first = p;
        int digits = 0;
        int value = 0;
        // At most three digits are taken, so a fourth is left for the dot test or the end test to
        // refuse: "1270.0.0.1" fails at the second part.
        while (*p >= '0' && *p <= '9' && digits < 3)
        {
            value = value * 10 + (*p++ - '0');
            ++digits;
        }
        // No leading zero: the socket layer reads "010" otherwise than a person would.
        if (digits == 0 || value > 255 || (digits > 1 && *first == '0'))
            return false;
    }
    if (*p != '\0')
        return false;
    out = text;
    return true;
}

// An empty text gives -1, which no written seed can produce. The 64-bit result holds that marker
// beside the full range 0 to 4294967295.
bool ParseParticleSeedSetting(const char* text, int64_t& out)
{
    if (text == nullptr)
        return false;
    if (*text == '\0')
    {
        out = -1;
        return true;
    }
    uint64_t value = 0;
    if (!ParseBoundedDecimal(text, 0xFFFFFFFFull, value))
        return false;
    out = static_cast<int64_t>(value);
    return true;
}

namespace
{
// "a,b,c" of whole numbers from `allowed` (each once at most); false for anything else.
bool ParseNumberList(const char* text, const int* allowed, int allowedCount, int& indexMask)
{
    indexMask = 0;
    if (*text == '\0')
        return false;
    while (*text != '\0')
    {
        if (*text < '0' || *text > '9')
            return false;
        char* stop = nullptr;
        const long value = std::strtol(text, &stop, 10);
        int index = -1;
        for (int i = 0; i < allowedCount; ++i)
            if (allowed[i] == value)
                index = i;
        // A bit already set means the number was listed before, so "4,4" is refused. A number too
        // large for long is clamped by strtol and matches nothing in `allowed`.
        if (index < 0 || (indexMask & (1 << index)) != 0)
            return false;
        indexMask |= 1 << index;
        text = stop;
        if (*text == ',')
            ++text;
        else if (*text != '\0')
            return false;
    }
    return true;
}

bool ParseSystemVersion(const char* text)
{
    int parts = 0;
    while (*text != '\0')
    {
        if (*text < '0' || *text > '9')
            return false;
        while (*text >= '0' && *text <= '9')
            ++text;
        ++parts;
        if (*text == '.')
            ++text;
        else if (*text != '\0')
            return false;
    }
    return parts >= 1 && parts <= 3;
}
} // namespace

bool ParseMetalFeatureSetsSetting(const char* text, int& out)
{
    // ParseNumberList refuses an empty text, so this word is how an empty set is written.
    if (std::strcmp(text, "none") == 0)
    {
        out = 0;
        return true;
    }
    // Bit positions in the result follow this order; changing it changes what a stored mask means.
    static const int kSets[] = {1, 4, 7};
    return ParseNumberList(text, kSets, 3, out);
}

bool ParseOnOffSetting(const char* text, bool& out)
{
    if (std::strcmp(text, "on") != 0 && std::strcmp(text, "off") != 0)
        return false;
    out = std::strcmp(text, "on") == 0;
    return true;
}

// Separates two cases that both leave `counts` at 0: "unanswered" clears `answered`, while "none"
// sets it. `answered` is also set before a list is parsed, so it can change even when the call
// fails.
bool ParseMetalSampleCountsSetting(const char* text, uint32_t& counts, bool& answered)
{
    if (std::strcmp(text, "unanswered") == 0)
    {
        counts = 0;
        answered = false;
        return true;
    }
    answered = true;
    if (std::strcmp(text, "none") == 0)
    {
        counts = 0;
        return true;
    }
    static const int kCounts[] = {2, 4, 8};
    int mask = 0;
    if (!ParseNumberList(text, kCounts, 3, mask))
        return false;
    counts = 0;
    for (int i = 0; i < 3; ++i)
        if ((mask & (1 << i)) != 0)
            counts |= 1u << kCounts[i];
    return true;
}

// Settings whose lookup returns null keep the value `out` came in with. One refusal leaves all of
// `out` unchanged, yet the remaining settings are still checked. `error` is written only on a
// refusal.
bool ReadPlatformSettings(PlatformSettings& out, std::string& error, PlatformSettingLookup lookup)
{
    if (lookup == nullptr)
        lookup = &EnvironmentLookup;
    // Working on a copy matters because some parsers write to their target before they fail.
    PlatformSettings settings = out;
    bool ok = true;
    auto refuse = [&](const char* name, const char* value)
    {
        // Only the first refusal is reported; later ones leave the message alone.
        if (ok)
            error = std::string(name) + ": cannot use '" + value + "'";
        ok = false;
    };
    if (const char* v = lookup(kSettingScreenSize); v != nullptr && !ParseDisplaySizeSetting(v, settings.screen))
        refuse(kSettingScreenSize, v);
    if (const char* v = lookup(kSettingScreenScale); v != nullptr && !ParseScreenScaleSetting(v, settings.screenScale))
        refuse(kSettingScreenScale, v);
    if (const char* v = lookup(kSettingScreenDpi); v != nullptr && !ParseScreenDpiSetting(v, settings.screenDpi))
        refuse(kSettingScreenDpi, v);
    if (const char* v = lookup(kSettingExtraDisplays); v != nullptr && !ParseExtraDisplaysSetting(v, settings))
        refuse(kSettingExtraDisplays, v);
    // Paths are taken as they are, including an empty one, and nothing here checks that they
    // exist.
    if (const char* v = lookup(kSettingAudioWav); v != nullptr)
        settings.audioWavPath = v;
    if (const char* v = lookup(kSettingGameService); v != nullptr && !ParseGameServiceSetting(v, settings.gameService))
        refuse(kSettingGameService, v);
    if (const char* v = lookup(kSettingCloudFolder); v != nullptr)
        settings.cloudFolder = v;
    if (const char* v = lookup(kSettingWebCaFile); v != nullptr)
        settings.webCaFile = v;
    if (const char* v = lookup(kSettingFixedFrameTime);
        v != nullptr && !ParseFixedFrameTimeSetting(v, settings.fixedFrameTime))
        refuse(kSettingFixedFrameTime, v);
    if (const char* v = lookup(kSettingParticleSeed);
        v != nullptr && !ParseParticleSeedSetting(v, settings.particleSeed))
        refuse(kSettingParticleSeed, v);
    if (const char* v = lookup(kSettingFileURLChunk);
        v != nullptr && !ParseFileURLChunkSetting(v, settings.fileURLChunk))
        refuse(kSettingFileURLChunk, v);
    if (const char* v = lookup(kSettingNetBind); v != nullptr && !ParseNetBindSetting(v, settings.netBind))
        refuse(kSettingNetBind, v);
    // The same strict dotted IPv4 form as the bind address, so a host name is refused.
    if (const char* v = lookup(kSettingNetProbe); v != nullptr && !ParseNetBindSetting(v, settings.netProbe))
        refuse(kSettingNetProbe, v);
    if (const char* v = lookup(kSettingMasterServer); v != nullptr)
    {
        // A host name may be 1 to 255 characters long; unlike the device name below, it may not be
        // empty.
        if (*v != '\0' && std::strlen(v) < 256)
            settings.masterServerHost = v;
        else
            refuse(kSettingMasterServer, v);
    }
    if (const char* v = lookup(kSettingMetal); v != nullptr)
    {
        if (std::strcmp(v, "present") == 0 || std::strcmp(v, "absent") == 0)
            settings.metalFramework = std::strcmp(v, "present") == 0;
        else
            refuse(kSettingMetal, v);
    }
    if (const char* v = lookup(kSettingMetalDevice); v != nullptr)
    {
        // An empty name is accepted and replaces whatever was there.
        if (std::strlen(v) <= 255)
            settings.metalDeviceName = v;
        else
            refuse(kSettingMetalDevice, v);
    }
    if (const char* v = lookup(kSettingMetalFeatureSets);
        v != nullptr && !ParseMetalFeatureSetsSetting(v, settings.metalFeatureSets))
        refuse(kSettingMetalFeatureSets, v);
    if (const char* v = lookup(kSettingMetalSampleCounts);
        v != nullptr && !ParseMetalSampleCountsSetting(v, settings.metalSampleCounts, settings.metalAnswersSampleCount))
        refuse(kSettingMetalSampleCounts, v);
    if (const char* v = lookup(kSettingMetalSystem); v != nullptr)
    {
        if (ParseSystemVersion(v))
            settings.metalSystemVersion = v;
        else
            refuse(kSettingMetalSystem, v);
    }
    if (const char* v = lookup(kSettingDeferredShading);
        v != nullptr && !ParseOnOffSetting(v, settings.deferredShading))
        refuse(kSettingDeferredShading, v);
    if (const char* v = lookup(kSettingComputeShaders); v != nullptr && !ParseOnOffSetting(v, settings.computeShaders))
        refuse(kSettingComputeShaders, v);
    // The single point where results reach the caller.
    if (ok)
        out = settings;
    return ok;
}

// Reads the environment once, on the first call; changes to the variables after that have no
// effect. Threads that arrive during the first read wait for it in call_once. The reference is to
// the global itself, so one kept by a caller also shows what SetPlatformSettings stores later.
const PlatformSettings& GetPlatformSettings()
{
    std::call_once(g_ReadOnce,
                   []
                   {
                       std::string error;
                       PlatformSettings settings;
                       // One bad value drops all the settings read, good ones included, and
                       // g_Settings keeps its initial values. The message is printed once, since
                       // the read is not repeated.
                       if (!ReadPlatformSettings(settings, error))
                           std::fprintf(stderr, "Platform settings: %s; the defaults apply\n", error.c_str());
                       else
                           g_Settings = settings;
                   });
    return g_Settings;
}

void SetPlatformSettings(const PlatformSettings& settings)
{
    // Setting first must not be overwritten by a later first read.
    std::call_once(g_ReadOnce, [] {});
    g_Settings = settings;
}

// Rounds each side to the nearest pixel, halves away from zero: 375 by 667 at scale 2 gives 750 by
// 1334, and a side of 333 at 1.5 gives 500.
PlatformDisplaySize GetDisplayPixelSize(const PlatformDisplaySize& points, float scale)
{
    // Zero, negative and NaN scales all fail this comparison and count as 1.
    const float s = scale > 0.0f ? scale : 1.0f;
    return {static_cast<int>(std::lround(static_cast<float>(points.width) * s)),
            static_cast<int>(std::lround(static_cast<float>(points.height) * s))};
}
