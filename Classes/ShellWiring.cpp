/*
 * Binds the Linux shell's functions to the tables of function pointers through which the
 * lifecycle, scripts, canvases, fonts, analytics and plugins call them. InstallLinuxShellServices
 * fills the lifecycle hooks and the smaller tables, and calls InstallShellScriptingQueries for the
 * scripting and analytics ones. Many entries point straight at a shell function; the adapters here
 * step in where a signature differs, a handle needs checking or two steps share one hook. Apart
 * from one flag for the first display publication the adapters keep no state, so each call reads
 * the display manager, touch table or sensor events afresh.
 */
#include "Classes/ShellWiring.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/NativeDisplayList.h"
#include "Classes/Movie/FullScreenMovie.h"
#include "Classes/Notifications/Notifications.h"
#include "Classes/PlatformScreenManager.h"
#include "Classes/Plugins/AppStoreRating.h"
#include "Classes/Plugins/CloudPlugin.h"
#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/Keyboard.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/PluginMessages.h"
#include "Classes/Shell/Preferences.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Classes/Shell/Sensors.h"
#include "Classes/Shell/ShellHostCommands.h"
#include "Classes/Shell/SystemFonts.h"
#include "Classes/Shell/TouchInput.h"
#include "Classes/ShellServices.h"
#include "Game/Bindings/CloudBindings.h"
#include "Game/Bindings/RatingBindings.h"
#include "Runtime/Analytics/ConnectShell.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Bindings/NotificationBindings.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/TextRendering/SystemFontHooks.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Web/PlayerSessionService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Only a connected display is measured: any other handle (the scripts' placeholder 0 among them)
// is compared, never used.
bool MeasureConnectedDisplay(void* display, int* width, int* height, bool rendering)
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    UIScreen* screen = static_cast<UIScreen*>(display);
    // On false, width and height are left unwritten, so a caller has to test the result before
    // using them.
    if (manager == nullptr || manager->Display(screen) == nullptr)
        return false;
    if (rendering)
        TarvoGetDisplayRenderingSize(screen, width, height);
    else
        TarvoGetDisplaySystemSize(screen, width, height);
    return true;
}

bool DisplaySystemSize(void* display, int* width, int* height)
{
    return MeasureConnectedDisplay(display, width, height, false);
}

bool DisplayRenderingSize(void* display, int* width, int* height)
{
    return MeasureConnectedDisplay(display, width, height, true);
}

// Canvases target displays by their place in the list the scripts see: main first, then the others.
UIScreen* ScreenOfDisplay(int index)
{
    // Index 0 is the main display when there is one, and the others follow in connection order
    // with the main one skipped. With connections A, main, B: index 0 gives main, 1 gives A, 2
    // gives B and 3 gives null.
    DisplayManager* manager = DisplayManager::InstancePtr();
    if (manager == nullptr || index < 0)
        return nullptr;
    int at = 0;
    // The increment runs only when the test to the left of && holds, so a missing main display, or
    // the main one met again in the loop, uses up no index.
    if (manager->MainDisplay() != nullptr && at++ == index)
        return manager->MainDisplay()->Screen();
    for (DisplayConnection* connection : manager->Connections())
        if (connection != manager->MainDisplay() && at++ == index)
            return connection->Screen();
    return nullptr;
}

int CanvasDisplayCount()
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    // Before the display manager exists canvases are told there are no displays, in line with
    // ScreenOfDisplay, which then finds no screen for any index.
    return manager != nullptr ? static_cast<int>(manager->DisplayCount()) : 0;
}

bool CanvasDisplayRenderingSize(int index, int* width, int* height)
{
    UIScreen* screen = ScreenOfDisplay(index);
    return screen != nullptr && MeasureConnectedDisplay(screen, width, height, true);
}

// Installed by address, so it lives at namespace scope and not on the installer's stack.
const CanvasDisplayQueries kCanvasDisplayQueries = {&CanvasDisplayCount, &CanvasDisplayRenderingSize};

int32_t ProcessorCount()
{
    return TarvoCPUCount();
}

// The display manager's list (main first) to scripts; the first publication at start-up tells no
// one, later ones run the scripts' display-change callbacks.
void PublishDisplayListToScripts()
{
    // False during the first call only. It is set even when that call found no manager and
    // published an empty list, so the next call already counts as a change.
    static bool published = false;
    void* list[kMaxNativeDisplays];
    int count = 0;
    if (DisplayManager* manager = DisplayManager::InstancePtr())
    {
        if (manager->MainDisplay() != nullptr)
            list[count++] = manager->MainDisplay()->Screen();
        // Same order as ScreenOfDisplay, so a position in the scripts' list and a canvas's display
        // index name the same screen. Change both together. Connections beyond kMaxNativeDisplays
        // are left out, which keeps the writes inside the array.
        for (DisplayConnection* connection : manager->Connections())
            if (connection != manager->MainDisplay() && count < kMaxNativeDisplays)
                list[count++] = connection->Screen();
    }
    PublishDisplaysToScripts(list, count, published);
    published = true;
}
// Fonts ask by family and traits; the shell's lookup takes symbolic traits (1 italic, bold adds 2).
bool FindShellSystemFont(const char* family, bool bold, bool italic, SystemFontMatch* out)
{
    SystemFontInfo info;
    // Bold travels as its own argument and only italic as a trait, so a bold italic request is
    // passed as true and 1. When no font is found, out stays untouched.
    if (!FindSystemFont(family, bold, italic ? 1u : 0u, &info))
        return false;
    out->fullName = info.fullName;
    out->familyName = info.familyName;
    out->styleName = info.styleName;
    out->filePath = info.filePath;
    // These two flags describe the font that was found, not the request, so the caller can compare
    // them with what it asked for.
    out->bold = info.bold;
    out->italic = info.italic;
    return true;
}

size_t TouchCount()
{
    // Count and records come from the snapshot made by the frame step, not from the live table, so
    // a touch event arriving between frames does not shift the indices scripts are using.
    return GetTouchInput().GetTouchCount();
}

bool FrameTouch(size_t index, InputTouch* out)
{
    return GetTouchInput().GetTouch(index, out);
}

size_t AccelerationEventCount()
{
    return GetAccelerationEvents().GetCount();
}

bool FrameAccelerationEvent(size_t index, float* xyzDelta)
{
    AccelerationEvent event;
    // Past the last event nothing is written. Otherwise the caller's array needs room for four
    // floats, the fourth being the time step.
    if (!GetAccelerationEvents().GetEvent(index, &event))
        return false;
    xyzDelta[0] = event.x;
    xyzDelta[1] = event.y;
    xyzDelta[2] = event.z;
    xyzDelta[3] = event.deltaTime;
    return true;
}

void CurrentAcceleration(float* xyz)
{
    // Fetched once and then split, so the three axes come from the same call. The caller's array
    // needs room for three floats.
    const SensorVector3 last = GetAccelerationEvents().GetLastAcceleration();
    xyz[0] = last.x;
    xyz[1] = last.y;
    xyz[2] = last.z;
}
// The player loop's deferred platform events: the screen's, then the plug-in messages queued since
// the last frame (the replay's "message" lines among them), to the scripts of the named objects.
void ShellPlatformEventsStep()
{
    // As the installed screenEventsStep this replaces the fallback in DeferredPlatformEventsStep
    // altogether. Screen events run first, so plug-in messages reach the scripts after them in the
    // same frame.
    RunShellScreenEventsStep();
    DeliverQueuedPluginMessages(GetPluginMessageQueue());
}

// The frame's shell work: touches, then the cloud plugin's queries and alert.
void ProcessShellFrame()
{
    // Sits in the processTouchFrame hook, which gives the cloud plugin its tick in each frame
    // without a hook of its own.
    ProcessShellTouchFrame();
    iCloudPlugin::MainLoopTick();
}

// "alert N": answers the showing alert with button N (0-99).
bool ParseAlertButton(const char* arguments, int32_t& button)
{
    char* end = nullptr;
    const long value = std::strtol(arguments != nullptr ? arguments : "", &end, 10);
    // strtol gives 0 when it finds no digits, so an end pointer still at the start is what tells
    // "abc" from "0". A number too large for long comes back as the largest long and fails the
    // upper limit.
    if (end == arguments || value < 0 || value > 99)
        return false;
    // Trailing spaces are accepted and other trailing text is not: "7  " gives 7, while "7x" is
    // refused.
    while (*end == ' ')
        ++end;
    if (*end != '\0')
        return false;
    button = static_cast<int32_t>(value);
    return true;
}

bool HandleWiredControlCommand(const char* command, const char* arguments)
{
    // Other commands go on to the shell's handler, whose answer tells whether the command is
    // known. An alert line returns true even if its number is bad or no alert is showing: the
    // command was recognised, and the trouble is reported on stderr.
    if (std::strcmp(command, "alert") != 0)
        return HandleShellControlCommand(command, arguments);
    int32_t button = 0;
    if (!ParseAlertButton(arguments, button))
        std::fprintf(stderr, "tarvo-player: alert: cannot use '%s'\n", arguments != nullptr ? arguments : "");
    else if (!iCloudPlugin::AnswerAlert(button))
        std::fprintf(stderr, "tarvo-player: alert: no alert is showing\n");
    return true;
}

bool CheckWiredControlCommand(const char* command, const char* arguments, bool* known)
{
    if (std::strcmp(command, "alert") != 0)
        return CheckShellControlCommand(command, arguments, known);
    // Set before the argument is parsed, so a bad button number is reported as a known command
    // with unusable arguments and not as an unknown command.
    if (known != nullptr)
        *known = true;
    int32_t button = 0;
    // The same parser as in the handler, so checking and running apply one rule to the number.
    // Whether an alert is showing can only be found out when the line runs.
    return ParseAlertButton(arguments, button);
}

void InstallCloudPluginEntryPoints()
{
    // Starts out empty, so an entry point left unassigned here is null, which the natives in
    // CloudBindings.cpp test for before they call.
    CloudPluginEntryPoints e{};
    e.isAvailable = &CloudPluginIsAvailable;
    e.getDocumentsPath = &CloudPluginGetDocumentsPath;
    e.moveFileToCloud = &CloudPluginMoveFileToCloud;
    e.moveFileToTempDirectory = &CloudPluginMoveFileToTempDirectory;
    e.deleteFile = &CloudPluginDeleteFile;
    e.isFileDownloaded = &CloudPluginIsFileDownloaded;
    e.isFileDownloading = &CloudPluginIsFileDownloading;
    e.hasFileBeenUpdated = &CloudPluginHasFileBeenUpdated;
    e.getUpdatedFileCount = &CloudPluginGetUpdatedFileCount;
    e.hasConflict = &CloudPluginHasConflict;
    e.getConflictVersions = &CloudPluginGetConflictVersions;
    e.resolveConflict = &CloudPluginResolveConflict;
    e.showSaveChangedAlert = &CloudPluginShowSaveChangedAlert;
    e.isSaveChangedAlertDismissed = &CloudPluginIsSaveChangedAlertDismissed;
    e.resetDownloadPass = &CloudPluginResetDownloadPass;
    SetCloudPluginEntryPoints(e);
}

void InstallRatingPluginEntryPoints()
{
    // Filled by position, so the order here has to follow the order of the struct's fields.
    SetRatingPluginEntryPoints({&AppRatingHasRatedApp, &AppRatingRateApp});
}
} // namespace

void InstallLinuxShellServices()
{
    // Built whole in a local and handed over once, because SetShellServiceHooks overwrites the
    // previous set and does not merge. Setting a single hook later means copying the current set,
    // changing it and installing it again.
    ShellServiceHooks hooks{};
    // With these three hooks set, the pending slot in ShellServices.cpp goes unused: queueing, the
    // pending test and delivery all run through the shell's screen functions. Leaving one out
    // would split the message's path between the two places.
    hooks.queuePauseMessage = &QueueApplicationPauseMessage;
    hooks.isPauseMessagePending = &IsApplicationPauseMessagePending;
    hooks.screenEventsStep = &ShellPlatformEventsStep;
    hooks.createScreenManager = &CreatePlatformScreenManager;
    hooks.destroyScreenManager = &DestroyPlatformScreenManager;
    hooks.setAutorotationMask = &SetShellAutorotationMask;
    hooks.requestOrientation = &RequestShellOrientation;
    hooks.runQueuedKeyboardUpdate = &RunShellQueuedKeyboardUpdate;
    hooks.syncPreferences = &SyncShellPreferences;
    hooks.resetInputState = &ResetInputState;
    hooks.shutdownInputState = &ShutdownInputState;
    hooks.processTouchFrame = &ProcessShellFrame;
    hooks.sampleGyroscope = &SampleGyroscope;
    hooks.startMotionUpdates = &StartMotionUpdates;
    hooks.handleControlCommand = &HandleWiredControlCommand;
    hooks.checkControlCommand = &CheckWiredControlCommand;
    SetShellServiceHooks(hooks);
    // This table and the quality, font and session ones below are filled by position. Two
    // neighbours of the same type could be swapped without an error, so check the field order when
    // changing them.
    SetDisplayEngineQueries({&RetargetCamerasToBackBuffer, &GetQualityAntiAliasingForDisplay});
    // Quality settings store integers, while the session service further down stores strings, so
    // each receives only the matching getter and setter.
    SetQualityPreferenceStore({&PlayerPrefs::GetInt, &PlayerPrefs::SetInt});
    SetCanvasDisplayQueries(&kCanvasDisplayQueries);
    SetSystemFontHooks({&FindShellSystemFont, &TarvoFallbackFontList});
    SetSessionPreferenceStore({&PlayerPrefs::GetString, &PlayerPrefs::SetString});
    // Defined below and declared in the header, so the scripting and analytics queries can also be
    // installed without the lifecycle hooks.
    InstallShellScriptingQueries();
    InstallCloudPluginEntryPoints();
    InstallRatingPluginEntryPoints();
}

namespace
{
// The capability record's share of the device information (the flags by the event's bit; bits 4,
// 8, 10, 11, 15, 19, 20 and 22 have no flag of this record and stay clear, bit 21 reports none).
void FillGraphicsFacts(TarvoEngine::Connect::DeviceFacts& facts)
{
    // The position is the slot in the event and the value is the index into the capability array:
    // slot 1 reports supportsTextureFormat[33]. If the count grew without new entries here, the
    // added slots would hold 0 and report format 0.
    static const int kTextureFormats[TarvoEngine::Connect::kDeviceTextureFormatCount] = {12, 33, 34, 36, 47,
                                                                                         57, 20, 17, 18};
    // Not in numeric order: slot 1 reads format 3 and slot 2 reads format 2. Sorting the list
    // would move answers into the wrong slots of the event.
    static const int kRenderTextureFormats[TarvoEngine::Connect::kDeviceRenderTextureFormatCount] = {1, 3,  2, 11,
                                                                                                     8, 14, 13};
    const GraphicsCaps& caps = GetGraphicsCaps();
    facts.graphicsDeviceId = caps.deviceID;
    facts.graphicsVendorId = caps.vendorID;
    facts.graphicsName = caps.deviceName;
    facts.graphicsVendor = caps.deviceVendor;
    facts.graphicsVersion = caps.deviceVersion;
    facts.graphicsDriver = caps.driverVersion;
    facts.shaderLevel = static_cast<uint32_t>(caps.shaderLevel);
    // The device is asked for its renderer only once it has been created; until then 0 is
    // reported.
    facts.graphicsApi = IsGfxDeviceCreated() ? static_cast<uint32_t>(GetGfxDevice().GetRenderer()) : 0u;
    for (int i = 0; i < TarvoEngine::Connect::kDeviceTextureFormatCount; ++i)
        facts.textureFormats[i] = caps.supportsTextureFormat[kTextureFormats[i]];
    for (int i = 0; i < TarvoEngine::Connect::kDeviceRenderTextureFormatCount; ++i)
        facts.renderTextureFormats[i] = caps.supportsRenderTextureFormat[kRenderTextureFormats[i]];
    facts.renderTexture3D = caps.hasRenderTo3DTextures;
    // The index is the event's bit number, so the gaps matter and entries cannot be renumbered.
    // Bits without a line here are not written, so they keep whatever the record held on entry.
    bool* flags = facts.graphicsFlags;
    // Only level 2 sets the bit; any other value of this setting is reported as false.
    flags[1] = caps.npotTextures == 2;
    flags[2] = caps.hasComputeShaders;
    flags[3] = caps.hasInstancing;
    flags[5] = caps.hasNativeShadowMaps;
    flags[6] = caps.hasSparseTextures;
    flags[7] = caps.hasHalfFloatVertexFormat;
    flags[9] = caps.hasSRGBReadWrite;
    flags[12] = caps.hasTimerQuery;
    flags[13] = caps.has3DTextures;
    flags[16] = caps.has2DArrayTextures;
    flags[17] = caps.hasCubeArrayTextures;
    facts.depthTextures = caps.hasDepthTextures;
    // The same capability also feeds flag 5 above, so a change to its source has to reach both
    // places.
    facts.nativeShadows = caps.hasNativeShadowMaps;
    facts.maxTextureSize = caps.maxTextureSize;
    facts.copyTextureSupport = static_cast<uint32_t>(caps.copyTextureSupport);
    facts.maxCubemapSize = caps.maxCubeMapSize;
    facts.renderTargetCount = caps.maxRenderTargets;
}
} // namespace

// The device facts of the analytics device-information event. This shell has no bundle
// identifier, compass, multi-touch switch or VR device: those are reported empty or false.
void FillConnectDeviceFacts(TarvoEngine::Connect::DeviceFacts& facts, bool details)
{
    // Either settings object may be null. Without player settings the application version is
    // empty; without build settings the GUID is empty and debugBuild is false.
    const PlayerSettings* settings = GetPlayerSettings();
    const BuildSettings* build = GetBuildSettingsPtr();
    facts.operatingSystem = GetOperatingSystemText();
    facts.applicationVersion = settings != nullptr ? settings->bundleVersion : core::string();
    facts.engineVersion = kEngineVersionString;
    facts.rooted = IsRootedDevice(TarvoGetRootedDeviceState());
    facts.debugBuild = build != nullptr && build->isDebugBuild;
    facts.vendorIdentifier = TarvoVendorIdentifier();
    facts.buildGuid = build != nullptr ? TarvoEngine::Connect::GuidText(build->buildGUID) : core::string();
    // The facts above are filled on every call. Without details the fields below keep what the
    // caller's record held.
    if (!details)
        return;
    if (build != nullptr)
    {
        facts.vrDevices = build->enabledVRDevices;
        facts.buildTags = build->buildTags;
        facts.applicationBuildVersion = build->m_Version;
    }
    // Fixed text, whereas the model and the device name are asked from the shell on each call.
    facts.make = "iPhonePlayer";
    facts.model = TarvoDeviceModel();
    facts.deviceName = TarvoDeviceName();
    facts.processor = GetProcessorTypeText();
    facts.processorCount = static_cast<uint32_t>(TarvoCPUCount());
    facts.memoryMB = static_cast<uint32_t>(GetSystemMemoryMB());
    facts.graphicsMemoryMB = static_cast<uint32_t>(GetGraphicsMemoryMB());
    // Without a screen manager both size fields keep their incoming values instead of being set to
    // 0.
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        facts.screenWidth = static_cast<uint32_t>(screen->GetWidth());
        facts.screenHeight = static_cast<uint32_t>(screen->GetHeight());
    }
    facts.dpi = static_cast<uint32_t>(TarvoScreenDPI());
    const char* language = TarvoPreferredLanguage();
    // Keeps the first two characters, so "en-US" becomes "en". A null language gives an empty
    // text.
    facts.language = language != nullptr ? core::string(language).substr(0, 2) : core::string();
    facts.gyroscope = IsGyroAvailable();
    facts.installMode = TarvoGetInstallMode();
    FillGraphicsFacts(facts);
}

void ConnectAdvertisingInfo(core::string& identifier, bool& trackingEnabled)
{
    const char* id = TarvoAdvertisingIdentifier();
    identifier = id != nullptr ? id : "";
    // Without an identifier tracking is reported as off, and the setting is not even asked, so the
    // event never pairs an empty identifier with enabled tracking.
    trackingEnabled = id != nullptr && TarvoAdvertisingTrackingEnabled();
}

void InstallShellScriptingQueries()
{
    TarvoEngine::Connect::ConnectShellQueries connect;
    connect.deviceFacts = &FillConnectDeviceFacts;
    connect.getPreferenceString = &PlayerPrefs::GetString;
    connect.setPreferenceString = &PlayerPrefs::SetString;
    connect.savePreferences = &PlayerPrefs::Sync;
    connect.advertisingInfo = &ConnectAdvertisingInfo;
    TarvoEngine::Connect::SetConnectShellQueries(connect);

    ScriptingShellQueries queries{};
    queries.setPreferenceInt = &PlayerPrefs::SetInt;
    queries.setPreferenceFloat = &PlayerPrefs::SetFloat;
    queries.setPreferenceString = &PlayerPrefs::SetString;
    // Scripts read integers and floats through the MappedKey getters, while the quality store uses
    // plain GetInt. The signatures do not show the difference, so look at how each treats its key
    // before swapping them.
    queries.getPreferenceInt = &PlayerPrefs::GetIntOfMappedKey;
    queries.getPreferenceFloat = &PlayerPrefs::GetFloatOfMappedKey;
    queries.getPreferenceString = &PlayerPrefs::GetString;
    queries.hasPreference = &PlayerPrefs::HasKey;
    queries.deletePreference = &PlayerPrefs::DeleteKey;
    queries.deleteAllPreferences = &PlayerPrefs::DeleteAll;
    queries.savePreferences = &PlayerPrefs::Sync;
    // Scripts hand in raw display handles, so the checking adapters are installed here. Pointing
    // these entries at the plain size functions would skip the check that the display is still
    // connected.
    queries.displaySystemSize = &DisplaySystemSize;
    queries.displayRenderingSize = &DisplayRenderingSize;
    queries.operatingSystem = &GetOperatingSystemText;
    queries.processorType = &GetProcessorTypeText;
    queries.processorCount = &ProcessorCount;
    queries.systemMemoryMB = &GetSystemMemoryMB;
    queries.deviceUniqueIdentifier = &TarvoVendorIdentifier;
    queries.deviceName = &TarvoDeviceName;
    queries.deviceModel = &TarvoDeviceModel;
    queries.supportsGyroscope = &IsGyroAvailable;
    queries.recordUnhandledException = &StoreUnhandledExceptionInfo;
    queries.touchCount = &TouchCount;
    queries.getTouch = &FrameTouch;
    queries.accelerationEventCount = &AccelerationEventCount;
    queries.getAccelerationEvent = &FrameAccelerationEvent;
    queries.currentAcceleration = &CurrentAcceleration;
    queries.deviceOrientation = &GetDeviceOrientation;
    // The lifecycle's graphics-start hook uses this same function, so a start from a script can
    // follow one already made by the player.
    queries.startMotionUpdates = &StartMotionUpdates;
    queries.stopMotionUpdates = &StopMotionUpdates;
    queries.keyboardCreate = &TarvoKeyboardCreate;
    queries.keyboardShow = &TarvoKeyboardShow;
    queries.keyboardHide = &TarvoKeyboardHide;
    queries.keyboardSetText = &TarvoKeyboardSetText;
    queries.keyboardGetText = &TarvoKeyboardGetText;
    queries.keyboardIsActive = &TarvoKeyboardIsActive;
    queries.keyboardIsDone = &TarvoKeyboardIsDone;
    queries.keyboardWasCanceled = &TarvoKeyboardWasCanceled;
    queries.keyboardExists = &TarvoKeyboardExists;
    queries.keyboardSetInputHidden = &TarvoKeyboardSetInputHidden;
    queries.keyboardGetSelection = &TarvoKeyboardGetSelection;
    queries.playFullScreenMovie = &PlayFullScreenMovieFromScript;
    queries.systemLanguage = &GetSystemLanguage;
    // Converts the generation to int32_t. Having no capture, the lambda can serve as a plain
    // function pointer; adding one would end that.
    queries.deviceGeneration = [] { return int32_t(TarvoDeviceGeneration()); };
    SetScriptingShellQueries(queries);
    SetNotificationUserInfoConversion(ShellNotificationUserInfoConversion());
    // From here on a change in the display list reaches scripts through
    // PublishDisplayListToScripts. The assignment replaces a callback set earlier.
    GetShellScreen().displayListChanged = &PublishDisplayListToScripts;
}
