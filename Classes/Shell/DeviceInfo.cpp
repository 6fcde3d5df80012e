#include "Classes/Shell/DeviceInfo.h"

#include "Classes/Shell/Preferences.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <typeinfo>
#include <unistd.h>
#include <uuid/uuid.h>

namespace
{
constexpr const char* kDefaultFallbackFonts[kFallbackFontCount] = {
    "Hiragino Kaku Gothic ProN",
    "Heiti TC",
    "Heiti SC",
    "Apple SD Gothic Neo",
    ".Sukhumvit Set UI",
    "AppleGothic",
    "Noto Sans Yi",
    "Helvetica",
    "Helvetica Neue",
    "Arial Hebrew",
    "Kohinoor Devanagari",
    "Kohinoor Bangla",
    "Kohinoor Telugu",
    "Lao Sangam MN",
    "Geeza Pro",
    "Kailasa",
    ".PhoneFallback",
    ".LastResort",
};

struct DeviceHostSettings
{
    char model[64] = "Linux";
    float dpiOverride = 0.0f;
};
DeviceHostSettings& HostDeviceSettings()
{
    static DeviceHostSettings settings;
    return settings;
}

const utsname& SystemNames()
{
    static utsname names = []
    {
        utsname n;
        if (uname(&n) != 0)
        {
            std::memset(&n, 0, sizeof(n));
            std::strcpy(n.sysname, "Linux");
        }
        return n;
    }();
    return names;
}

bool ModelStartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number after a model prefix ("iPad4,7" → 7), as atoi reads it.
int ModelNumberAfter(const char* model, const char* prefix)
{
    return std::atoi(model + std::strlen(prefix));
}

// Exactly the 36-character text form (`text` is NUL-terminated after `length` characters).
bool IsUuidText(const char* text, size_t length)
{
    uuid_t parsed;
    return length == 36 && uuid_parse(text, parsed) == 0;
}

// A random version-4 UUID in upper-case text (libuuid; it falls back to its own generator when the
// system has no randomness to give).
void MakeRandomUuid(char (&out)[37])
{
    uuid_t id;
    uuid_generate_random(id);
    uuid_unparse_upper(id, out);
}

std::terminate_handler g_PreviousTerminateHandler = nullptr;

void LogUncaughtException()
{
    const char* name = "unknown";
    const char* reason = "";
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& e)
        {
            name = typeid(e).name();
            reason = e.what();
        }
        catch (...)
        {
            name = "non-standard exception";
        }
    }
    const core::string text = FormatUncaughtException(name, reason, "");
    PrintToConsole("%s", text.c_str());
    // The process ends next: what the console holds must reach its file now.
    std::fflush(nullptr);
    if (g_PreviousTerminateHandler != nullptr)
        g_PreviousTerminateHandler();
    std::abort();
}
} // namespace

core::string TarvoBundlePath()
{
    return GetPlatformBundlePath();
}
core::string TarvoDocumentsPath()
{
    return GetPlatformDocumentsPath();
}
core::string TarvoLibraryPath()
{
    return GetPlatformLibraryPath();
}
core::string TarvoCachesPath()
{
    return GetPlatformCachesPath();
}

void BuildFallbackFontList(const char* languageCode, const char** out)
{
    for (int i = 0; i < kFallbackFontCount; ++i)
        out[i] = kDefaultFallbackFonts[i];
    out[kFallbackFontCount] = nullptr;
    if (languageCode == nullptr)
        return;
    if (ModelStartsWith(languageCode, "ko"))
    {
        out[0] = "Apple SD Gothic Neo";
        out[1] = "Hiragino Kaku Gothic ProN";
        out[2] = "Heiti TC";
        out[3] = "Heiti SC";
    }
    else if (ModelStartsWith(languageCode, "zh"))
    {
        out[0] = "Heiti TC";
        out[1] = "Heiti SC";
        out[2] = "Hiragino Kaku Gothic ProN";
        out[3] = "Apple SD Gothic Neo";
    }
}

const char* const* TarvoFallbackFontList()
{
    static const char* list[kFallbackFontCount + 1];
    static std::once_flag once;
    std::call_once(once, [] { BuildFallbackFontList(TarvoPreferredLanguage(), list); });
    return list;
}

const char* TarvoVendorIdentifier()
{
    // Kept in the preferences folder so that it survives restarts (and a script's DeleteAll).
    static char identifier[37] = {};
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       const core::string folder = GetPlatformLibraryPath() + "/Preferences";
                       const core::string path = folder + "/vendor-identifier";
                       if (FILE* f = std::fopen(path.c_str(), "rb"))
                       {
                           char text[64] = {};
                           const size_t n = std::fread(text, 1, sizeof(text) - 1, f);
                           std::fclose(f);
                           if (IsUuidText(text, n))
                           {
                               std::memcpy(identifier, text, 36);
                               return;
                           }
                           WarningFormat("The vendor identifier in '%s' is damaged; a new one is made.", path.c_str());
                       }
                       MakeRandomUuid(identifier);
                       if (!EnsurePreferencesFolder(folder.c_str()) ||
                           !WriteFileAtomically(path.c_str(), identifier, 36))
                           WarningFormat("The vendor identifier could not be kept in '%s'.", path.c_str());
                   });
    return identifier;
}

const char* TarvoDeviceIdentifier()
{
    return TarvoVendorIdentifier();
}

const char* TarvoAdvertisingIdentifier()
{
    // No advertising framework here: no identifier at all (an all-zero one would be sent).
    return nullptr;
}

bool TarvoAdvertisingTrackingEnabled()
{
    return false;
}

const char* TarvoDeviceName()
{
    static char name[256] = {};
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
                           std::strcpy(name, "localhost");
                   });
    return name;
}

const char* TarvoSystemName()
{
    return SystemNames().sysname;
}

const char* TarvoSystemVersion()
{
    return SystemNames().release;
}

const char* TarvoDeviceModel()
{
    return HostDeviceSettings().model;
}

void SetDeviceModel(const char* model)
{
    DeviceHostSettings& s = HostDeviceSettings();
    std::snprintf(s.model, sizeof(s.model), "%s", (model != nullptr && model[0] != '\0') ? model : "Linux");
}

void SetScreenDPIOverride(float dpi)
{
    HostDeviceSettings().dpiOverride = dpi > 0.0f ? dpi : 0.0f;
}

int TarvoCPUCount()
{
    return GetProcessorCount();
}

core::string LanguageCodeFromLocale(const char* locale)
{
    core::string code(kMemString);
    if (locale == nullptr || locale[0] == '\0' || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
        ModelStartsWith(locale, "C."))
        return code;
    // language[_territory][.codeset][@modifier]
    for (const char* p = locale; *p != '\0' && *p != '.' && *p != '@'; ++p)
    {
        const char c = *p == '_' ? '-' : *p;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return core::string(kMemString);
        code.push_back(c);
    }
    return code;
}

const char* TarvoPreferredLanguage()
{
    static core::string language(kMemString);
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
                       {
                           const char* value = std::getenv(variable);
                           if (value != nullptr && value[0] != '\0')
                           {
                               language = LanguageCodeFromLocale(value);
                               break;
                           }
                       }
                   });
    return language.empty() ? nullptr : language.c_str();
}

int DeviceGenerationFromModel(const char* m)
{
    if (m == nullptr)
        return 0;
    if (std::strcmp(m, "iPhone2,1") == 0)
        return 3;
    if (ModelStartsWith(m, "iPhone3,"))
        return 8;
    if (ModelStartsWith(m, "iPhone4,"))
        return 11;
    if (ModelStartsWith(m, "iPhone5,"))
        return ModelNumberAfter(m, "iPhone5,") <= 2 ? 13 : 17;
    if (ModelStartsWith(m, "iPhone6,"))
        return 18;
    struct ExactRow
    {
        const char* prefix;
        int generation;
    };
    static constexpr ExactRow kPhoneRows[] = {
        {"iPhone7,2", 21},  {"iPhone7,1", 22},  {"iPhone8,1", 25},  {"iPhone8,2", 26},  {"iPhone8,4", 29},
        {"iPhone9,1", 31},  {"iPhone9,3", 31},  {"iPhone9,2", 32},  {"iPhone9,4", 32},  {"iPhone10,1", 37},
        {"iPhone10,4", 37}, {"iPhone10,2", 38}, {"iPhone10,5", 38}, {"iPhone10,3", 39}, {"iPhone10,6", 39},
    };
    for (const ExactRow& row : kPhoneRows)
        if (ModelStartsWith(m, row.prefix))
            return row.generation;
    if (std::strcmp(m, "iPod4,1") == 0)
        return 9;
    if (ModelStartsWith(m, "iPod5,"))
        return 14;
    if (ModelStartsWith(m, "iPod7,"))
        return 33;
    if (ModelStartsWith(m, "iPad2,"))
        return ModelNumberAfter(m, "iPad2,") <= 4 ? 10 : 15;
    if (ModelStartsWith(m, "iPad3,"))
        return ModelNumberAfter(m, "iPad3,") <= 3 ? 12 : 16;
    if (ModelStartsWith(m, "iPad4,"))
    {
        const int n = ModelNumberAfter(m, "iPad4,");
        return n < 4 ? 19 : (n <= 6 ? 20 : 23);
    }
    int n = 0;
    if (ModelStartsWith(m, "iPad5,"))
    {
        n = ModelNumberAfter(m, "iPad5,");
        if (n == 1 || n == 2)
            return 28;
        if (n >= 3)
            return 24;
    }
    else if (ModelStartsWith(m, "iPad6,"))
    {
        n = ModelNumberAfter(m, "iPad6,");
        if (n == 3 || n == 4)
            return 30;
        if (n == 7 || n == 8)
            return 27;
        if (n == 11 || n == 12)
            return 34;
    }
    else if (ModelStartsWith(m, "iPad7,"))
    {
        n = ModelNumberAfter(m, "iPad7,");
        if (n == 1 || n == 2)
            return 35;
        if (n == 3 || n == 4)
            return 36;
    }
    if (ModelStartsWith(m, "iPhone"))
        return 10001;
    if (ModelStartsWith(m, "iPad"))
        return 10002;
    if (ModelStartsWith(m, "iPod"))
        return 10003;
    return 0;
}

float ScreenDPIForGeneration(int g)
{
    switch (g)
    {
    case 3:
    case 15:
        return 163.0f;
    case 10:
        return 132.0f;
    case 12:
    case 16:
    case 19:
    case 24:
    case 27:
    case 30:
    case 34:
    case 35:
    case 36:
    case 10002:
        return 264.0f;
    case 8:
    case 9:
    case 11:
    case 13:
    case 14:
    case 17:
    case 18:
    case 20:
    case 21:
    case 23:
    case 25:
    case 28:
    case 29:
    case 31:
    case 33:
    case 37:
    case 10001:
    case 10003:
        return 326.0f;
    case 22:
    case 26:
    case 32:
    case 38:
        return 401.0f;
    case 39:
        return 458.0f;
    default:
        return 0.0f;
    }
}

bool IsStylusCapableGeneration(int g)
{
    return g == 27 || g == 30 || g == 35 || g == 36;
}

int TarvoDeviceGeneration()
{
    return DeviceGenerationFromModel(TarvoDeviceModel());
}

bool TarvoIsStylusCapableDevice()
{
    return IsStylusCapableGeneration(TarvoDeviceGeneration());
}

float TarvoScreenDPI()
{
    const float table = ScreenDPIForGeneration(TarvoDeviceGeneration());
    return table > 0.0f ? table : HostDeviceSettings().dpiOverride;
}

core::string GetOperatingSystemText()
{
    core::string text(kMemString);
    text = TarvoSystemName();
    text += " ";
    text += TarvoSystemVersion();
    return text;
}

const char* GetProcessorTypeText()
{
    const char* machine = SystemNames().machine;
    return machine[0] != '\0' ? machine : "UNKNOWN";
}

int32_t GetSystemMemoryMB()
{
    static int32_t cached = 0;
    if (cached != 0)
        return cached;
    struct sysinfo info;
    uint64_t bytes = 0;
    if (sysinfo(&info) == 0)
        bytes = uint64_t(info.totalram) * uint64_t(info.mem_unit);
    if (bytes == 0)
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            bytes = uint64_t(pages) * uint64_t(pageSize);
    }
    const uint64_t mb = bytes >> 20;
    cached = mb > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(mb);
    return cached;
}

int32_t GraphicsMemoryFromSystemMemory(int32_t systemMB)
{
    if (systemMB <= 0)
        return 0;
    uint64_t p = 1;
    while (p < uint64_t(systemMB))
        p <<= 1;
    return int32_t(p / 4);
}

int32_t GetGraphicsMemoryMB()
{
    return GraphicsMemoryFromSystemMemory(GetSystemMemoryMB());
}

int TarvoGetInstallMode()
{
    return 1;
}

const char* TarvoGetInstallerStore()
{
    return TarvoGetInstallMode() == 1 ? "Apple Store" : "";
}

RootedDeviceState TarvoGetRootedDeviceState()
{
    return kRootedDeviceStateNotRooted;
}

core::string FormatUncaughtException(const char* name, const char* reason, const char* stack)
{
    core::string text(kMemString);
    text += "Uncaught exception: ";
    text += name != nullptr ? name : "";
    text += ": ";
    text += reason != nullptr ? reason : "";
    text += "\n";
    text += stack != nullptr ? stack : "";
    return text;
}

void InstallUncaughtExceptionHandler()
{
    const std::terminate_handler previous = std::set_terminate(&LogUncaughtException);
    if (previous != &LogUncaughtException)
        g_PreviousTerminateHandler = previous;
}

void AbortAfterUnhandledException()
{
    std::abort();
}
