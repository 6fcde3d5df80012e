#pragma once
// Facts about the device and the application that the engine asks the shell for: standard folders,
// identifiers and names, the hardware model and its generation, screen density, memory and
// processor facts, the preferred language, the fallback font list, install facts, and the logger of
// uncaught exceptions. On Linux: names and versions from uname, processors from sysconf, memory from
// sysinfo, the model "Linux" unless the host sets one, the vendor identifier a random UUID kept in
// the preferences folder, and the language from the locale variables. Answers are computed once
// (the first call is made on the main thread during start-up) unless stated.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

// --- folders (the platform folders of the file system layer) ---
core::string TarvoBundlePath();
core::string TarvoDocumentsPath();
core::string TarvoLibraryPath();
core::string TarvoCachesPath();

// Null-terminated list of font names to fall back on, in the order of the preferred language.
const char* const* TarvoFallbackFontList();
// The list for a language code (pure; "ko…" and "zh…" reorder the first four names). `out` holds
// at least kFallbackFontCount + 1 entries.
constexpr int kFallbackFontCount = 18;
void BuildFallbackFontList(const char* languageCode, const char** out);

// --- identifiers and names ---
const char* TarvoVendorIdentifier();
const char* TarvoDeviceIdentifier();
// No advertising service here: no identifier (null), tracking off.
const char* TarvoAdvertisingIdentifier();
bool TarvoAdvertisingTrackingEnabled();
const char* TarvoDeviceName();
const char* TarvoSystemName();
const char* TarvoSystemVersion();
const char* TarvoDeviceModel();
int TarvoCPUCount();
// "pt-BR" style code from LC_ALL, LC_MESSAGES or LANG ("pt_BR.UTF-8"); null when none is set or
// the locale is "C"/"POSIX".
const char* TarvoPreferredLanguage();
// Locale text to language code ("pt_BR.UTF-8" → "pt-BR", "de" → "de"); empty for "C", "POSIX" or
// nothing usable (pure).
core::string LanguageCodeFromLocale(const char* locale);

// --- hardware ---
int TarvoDeviceGeneration();
bool TarvoIsStylusCapableDevice();
float TarvoScreenDPI();
// The model-to-generation table (pure) and the density of a generation.
int DeviceGenerationFromModel(const char* model);
float ScreenDPIForGeneration(int generation);
bool IsStylusCapableGeneration(int generation);

// --- system information ---
core::string GetOperatingSystemText();
const char* GetProcessorTypeText();
// Physical memory in MB, whole (never cut to 16 bits).
int32_t GetSystemMemoryMB();
// A quarter of the smallest power of two not below the system memory.
int32_t GetGraphicsMemoryMB();
int32_t GraphicsMemoryFromSystemMemory(int32_t systemMB);

// --- application facts ---
// 1 store, 2 developer build, 3 ad hoc, 4 enterprise. No provisioning profile here: 1.
int TarvoGetInstallMode();
const char* TarvoGetInstallerStore();

// One encoding of the rooted-device state for the shell and every reader of it.
enum RootedDeviceState : int32_t
{
    kRootedDeviceStateUnknown = 0,
    kRootedDeviceStateRooted = 1,
    kRootedDeviceStateNotRooted = 2,
};
// Linux has no meaningful probe (the platform's signs, such as a readable shell, are always there):
// the device is reported as not rooted.
RootedDeviceState TarvoGetRootedDeviceState();
inline bool IsRootedDevice(int32_t state)
{
    return state == kRootedDeviceStateRooted;
}

// --- host settings (before the first query) ---
// The hardware model the engine sees (device generation, density, vibration); empty restores
// "Linux".
void SetDeviceModel(const char* model);
// Screen density when the generation table has none (0 otherwise keeps the table's 0).
void SetScreenDPIOverride(float dpi);

// --- uncaught exceptions ---
// Installs a terminate handler that logs an escaping exception, then calls the earlier handler.
void InstallUncaughtExceptionHandler();
// "Uncaught exception: NAME: REASON\nSTACK" as the handler logs it.
core::string FormatUncaughtException(const char* name, const char* reason, const char* stack);
// After an unhandled managed exception was recorded: ends the process at once (abort).
[[noreturn]] void AbortAfterUnhandledException();
