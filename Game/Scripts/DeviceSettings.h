#pragma once
// How the game renders on the device it runs on, decided once a run: values measured on the device,
// overlaid by the matching entry of the device profile list (the local file, else the built-in
// resource; a background download refreshes the file), then by the two preference flags, applied to
// the engine once. Profile bytes come from outside and are hostile: the list is read by the bounded
// XML reader (256 KB, four levels, 512 profiles) and a profile applies only within the sane ranges.
#include "Game/Core/DebugMenu.h"
#include "Game/Core/SignedDownload.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Statics.h"

#include <string>

namespace Game
{
#define GAME_DEVICE_QUALITY_SETTINGS_FIELDS(F)                                                                         \
    F(public, int32_t, ShaderLod, )                                                                                    \
    F(public, bool, DepthOfField, )                                                                                    \
    F(public, int32_t, Width, )                                                                                        \
    F(public, int32_t, Height, )                                                                                       \
    F(public, bool, SmallScreen, )                                                                                     \
    F(public, bool, PreferenceFlagA, )                                                                                 \
    F(public, bool, PreferenceFlagB, )                                                                                 \
    F(public, bool, HighFrameRate, )
// The settings record (also a profile's values). Flag A is the mobile-cameras flag.
class DeviceQualitySettings final : public System::Object
{
    QV_CLASS(DeviceQualitySettings, System::Object)
    QV_FIELDS(DeviceQualitySettings, GAME_DEVICE_QUALITY_SETTINGS_FIELDS)
};
#undef GAME_DEVICE_QUALITY_SETTINGS_FIELDS

#define GAME_DEVICE_PROFILE_FIELDS(F)                                                                                  \
    F(public, qv::Ref<System::String>, Model, )                                                                        \
    F(public, qv::Ref<System::String>, GraphicsDeviceName, )                                                           \
    F(public, qv::Ref<System::String>, GraphicsDeviceVendor, )                                                         \
    F(public, bool, OverrideShaderLod, )                                                                               \
    F(public, bool, OverrideDepthOfField, )                                                                            \
    F(public, bool, OverrideResolution, )                                                                              \
    F(public, bool, OverrideSmallScreen, )                                                                             \
    F(public, bool, OverridePreferenceFlagA, )                                                                         \
    F(public, bool, OverridePreferenceFlagB, )                                                                         \
    F(public, qv::Ref<DeviceQualitySettings>, Settings, )
// One entry of the profile list; the public fields are the file's form.
class DeviceProfile final : public System::Object
{
    QV_CLASS(DeviceProfile, System::Object)
    QV_FIELDS(DeviceProfile, GAME_DEVICE_PROFILE_FIELDS)
  public:
    void Constructor();
};
#undef GAME_DEVICE_PROFILE_FIELDS

using DeviceProfileList = System::Collections::Generic::List<qv::Ref<DeviceProfile>>;
#define GAME_DEVICE_PROFILE_DATABASE_FIELDS(F)                                                                         \
    F(public, qv::Ref<DeviceProfileList>, Profiles, )                                                                  \
    F(public, qv::Ref<System::String>, FilePath, )
#define GAME_DEVICE_PROFILE_DATABASE_STATICS(F)                                                                        \
    F(private, qv::Ref<System::Comparison<qv::Ref<DeviceProfile>>>, s_Comparison, )
class DeviceProfileDatabase final : public System::Object
{
    QV_CLASS(DeviceProfileDatabase, System::Object)
    QV_FIELDS(DeviceProfileDatabase, GAME_DEVICE_PROFILE_DATABASE_FIELDS)
    QV_STATICS(DeviceProfileDatabase, GAME_DEVICE_PROFILE_DATABASE_STATICS)
  public:
    static constexpr size_t kMaxFileBytes = size_t(256) << 10;
    static constexpr int kMaxDepth = 4;
    static constexpr int32_t kMaxProfiles = 512;

    void Constructor();
    // From `path`, or FilePath when null. False (the list unchanged) for a missing, oversized or
    // malformed file.
    bool LoadFromFile(qv::Ref<System::String> path);
    // From the built-in text resource; a missing or malformed one keeps the list.
    void LoadFromResources();
    // Overlays the best matching profile (the first model match, replaced by each later full match).
    void ApplyTo(qv::Ref<DeviceQualitySettings> settings);
    // Stores the settings as this device's profile and writes the list to `path` or FilePath.
    void SaveProfile(qv::Ref<DeviceQualitySettings> settings, qv::Ref<System::String> path);
    void LogFile();
    void Sort();
    static int32_t Compare(qv::Ref<DeviceProfile> a, qv::Ref<DeviceProfile> b);
    static void StartDownload(qv::Ref<DeviceProfileDatabase> database);
    // The verified profile list's request, or null (nothing arrived or the check failed).
    void OnDownloaded(qv::Ref<TarvoEngine::WWW> request);

    // The list a document holds, or null with `error` (size, nesting, count or form refused).
    static qv::Ref<DeviceProfileList> Parse(const uint8_t* data, size_t size, std::string& error);
    // The document of a list (false with `error` when it cannot be written).
    static bool Format(qv::Ref<DeviceProfileList> list, std::string& out, std::string& error);

  private:
    bool ReadText(const uint8_t* data, size_t size, const char* source);
    void WriteFile(const std::string& path);
};
#undef GAME_DEVICE_PROFILE_DATABASE_FIELDS
#undef GAME_DEVICE_PROFILE_DATABASE_STATICS

#define GAME_DEVICE_SETTINGS_STATICS(F)                                                                                \
    F(private, qv::Ref<DeviceQualitySettings>, s_Instance, )                                                           \
    F(private, bool, s_Applied, )                                                                                      \
    F(private, qv::Ref<DeviceProfileDatabase>, s_Database, )                                                           \
    F(private, bool, s_DownloadStarted, )                                                                              \
    F(private, float, s_NativeAspect, -1.0f)                                                                           \
    F(private, int32_t, s_NativeWidth, )                                                                               \
    F(private, qv::Ref<DebugMenuPage>, s_Page, )                                                                       \
    F(private, qv::Ref<DebugMenuPageHandler>, s_DrawCallback, )                                                        \
    F(private, qv::Ref<qv::Array<qv::Ref<DebugMenuItemCallback>>>, s_ItemCallbacks, )
class DeviceSettings final : public System::Object
{
    QV_CLASS(DeviceSettings, System::Object)
    QV_STATICS(DeviceSettings, GAME_DEVICE_SETTINGS_STATICS)
  public:
    static constexpr int32_t kMinSize = 1;
    static constexpr int32_t kMaxSize = 8192;
    static constexpr int32_t kMinShaderLod = 100;
    static constexpr int32_t kMaxShaderLod = 1000;
    static constexpr int32_t kNarrowestWidth = 320;
    static constexpr int32_t kItemCount = 10;

    static qv::Ref<DeviceQualitySettings> get_Instance();
    static bool get_Applied() { return S().s_Applied; }
    static bool get_DownloadStarted() { return S().s_DownloadStarted; }
    static float get_NativeAspect() { return S().s_NativeAspect; }
    static int32_t get_NativeWidth() { return S().s_NativeWidth; }
    static qv::Ref<DeviceProfileDatabase> get_Database() { return S().s_Database; }

    static void Initialise();
    static void Apply();
    static void Reapply();
    static qv::Ref<DeviceQualitySettings> Reset();
    static void SetPreferenceFlagA(bool value);
    static void SetPreferenceFlagB(bool value);
    static void AddDebugPage();
    static void Detect();
    static void LoadProfiles();
    static void ApplyProfile();
    static void ApplyPreferences();

    // The developer page's info lines, drawn after the page's own controls: the screen size, the
    // device model, the graphics device and whether the shaders run at full detail.
    static void DrawInfo(qv::Ref<DebugMenuPage> page);
    // The developer page's items (each answers None).
    static DebugMenuAction OnShaderLod200(qv::Ref<DebugMenuItem>);
    static DebugMenuAction OnShaderLod400(qv::Ref<DebugMenuItem>);
    static DebugMenuAction OnShaderLod600(qv::Ref<DebugMenuItem>);
    // Flips the switch of the main camera's depth-of-field effect (nothing without one).
    static DebugMenuAction OnToggleDepthOfField(qv::Ref<DebugMenuItem>);
    static DebugMenuAction OnWiden(qv::Ref<DebugMenuItem>);
    static DebugMenuAction OnNarrow(qv::Ref<DebugMenuItem>);
    static DebugMenuAction OnUnloadAssets(qv::Ref<DebugMenuItem>);
    static DebugMenuAction OnToggleFrameRate(qv::Ref<DebugMenuItem>);
    static DebugMenuAction OnToggleSmallScreen(qv::Ref<DebugMenuItem>);
    // Logs each loaded 2D texture of a 16- or 32-bit format with its size over its mip levels, then the total.
    static DebugMenuAction OnListTextures(qv::Ref<DebugMenuItem>);
    // The first level's pixels times the bytes a pixel, a quarter of the level before for each further one.
    static int64_t TextureBytes(int32_t width, int32_t height, int64_t bytesPerPixel, int32_t mipCount);

    // Test seam: forgets the run's state (the next reader detects again, the download may start).
    static void ForgetRun();

  private:
    static void RecordNative();
    // The resolution for a width at the native aspect (0.75 when the screen had no width).
    static void SetResolutionForWidth(int32_t width);
    static int32_t NativeHeightFor(int32_t width);
};
#undef GAME_DEVICE_SETTINGS_STATICS
} // namespace Game
