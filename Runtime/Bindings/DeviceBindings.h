#pragma once
// The natives of Time, PlayerPrefs, Screen, Cursor, Display and SystemInfo come from
// Managed/TarvoEngine/Device.api. The preference store, the displays and the device facts belong
// to the platform shell, above this layer: it installs the functions below at start-up. Without
// them preference writes report failure, reads answer their defaults, displays measure 0 x 0 and
// the device facts are empty (processor "UNKNOWN", counts 0, generation 0). Main thread only.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>
#include <string_view>

struct InputTouch;

struct ScriptingShellQueries
{
    // The preference store, keys as scripts give them (the store maps "@" to "_").
    bool (*setPreferenceInt)(const char* key, int32_t value);
    bool (*setPreferenceFloat)(const char* key, float value);
    bool (*setPreferenceString)(const char* key, const char* value);
    // Reads scripts make every frame take the key with its length, "@" already mapped to "_".
    int32_t (*getPreferenceInt)(std::string_view key, int32_t defaultValue);
    float (*getPreferenceFloat)(std::string_view key, float defaultValue);
    core::string (*getPreferenceString)(const char* key, const char* defaultValue);
    bool (*hasPreference)(const char* key);
    void (*deletePreference)(const char* key);
    // Removes every key (no callbacks: DeleteAll runs them around it).
    void (*deleteAllPreferences)();
    bool (*savePreferences)();
    // A connected display's sizes, named by the handle the shell published; the first query of a
    // display builds its surface. False (sizes untouched) for a handle naming no connected display.
    bool (*displaySystemSize)(void* display, int* width, int* height);
    bool (*displayRenderingSize)(void* display, int* width, int* height);
    // Device facts: "name version" of the system, the processor's architecture name (empty when
    // unknown), processors, memory in MB, the vendor identifier (a UUID), the device's name and
    // hardware model, and whether a gyroscope is there.
    core::string (*operatingSystem)();
    const char* (*processorType)();
    int32_t (*processorCount)();
    int32_t (*systemMemoryMB)();
    const char* (*deviceUniqueIdentifier)();
    const char* (*deviceName)();
    const char* (*deviceModel)();
    bool (*supportsGyroscope)();
    // Keeps a script's unhandled exception (type name, message, stack text; never null) for the
    // crash report; the caller ends the process next.
    void (*recordUnhandledException)(const char* typeName, const char* message, const char* stackTrace);

    // Input (Input, TouchScreenKeyboard, Gyroscope, Handheld). Without them there are no touches,
    // no samples, no keyboard, orientation 0, and nothing starts.
    // The touches of this frame; getTouch refuses (false, nothing written) an index not below the
    // count.
    size_t (*touchCount)();
    bool (*getTouch)(size_t index, InputTouch* out);
    // Accelerometer samples of this frame (x, y, z, seconds since the previous sample); the shell
    // guards the list with its own lock, so these may race the sensor thread.
    size_t (*accelerationEventCount)();
    bool (*getAccelerationEvent)(size_t index, float* xyzDelta);
    void (*currentAcceleration)(float* xyz);
    // Starts the orientation notifications when they are not running.
    int32_t (*deviceOrientation)();
    void (*startMotionUpdates)();
    void (*stopMotionUpdates)();
    // The platform keyboard (Classes/Shell/Keyboard.h's entry points).
    void (*keyboardCreate)(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                           const char* placeholder);
    void (*keyboardShow)();
    void (*keyboardHide)();
    void (*keyboardSetText)(const char* text);
    core::string (*keyboardGetText)();
    bool (*keyboardIsActive)();
    bool (*keyboardIsDone)();
    bool (*keyboardWasCanceled)();
    bool (*keyboardExists)();
    void (*keyboardSetInputHidden)(bool hidden);
    void (*keyboardGetSelection)(int32_t* location, int32_t* length);
    // Colour channels in 0..1; nothing for an empty path or while a movie plays.
    void (*playFullScreenMovie)(const char* path, float red, float green, float blue, float alpha, int controlMode,
                                int scalingMode);
    // The device language as the engine's 0-42 value (42: none or unknown).
    int32_t (*systemLanguage)();
    // The hardware generation of the device model (0 for a model the table does not know).
    int32_t (*deviceGeneration)();
};

// All null until set; Set replaces the whole set.
const ScriptingShellQueries& GetScriptingShellQueries();
void SetScriptingShellQueries(const ScriptingShellQueries& queries);

// The shell's display list to scripts: Display.RecreateDisplayList with the handles (at most 8),
// then Display.FireDisplaysUpdated when `notify`. Exceptions of either are logged. Nothing happens
// before the script runtime has loaded the engine assembly.
void PublishDisplaysToScripts(void* const* displays, int count, bool notify);
