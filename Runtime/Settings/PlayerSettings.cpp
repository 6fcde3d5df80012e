#include "Runtime/Settings/PlayerSettings.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <cstring>

class Texture2D;

namespace
{
const PlayerSettingsCursorHooks* g_CursorHooks = nullptr;

int PlayerSettingsColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings ? settings->GetColorSpace() : -1;
}
} // namespace

void SetPlayerSettingsCursorHooks(const PlayerSettingsCursorHooks* hooks)
{
    g_CursorHooks = hooks;
}

SplashScreenSettings::SplashScreenSettings(PlayerSettings* owner)
    : m_SplashScreenLogos(kMemDynamicArray), m_Owner(owner)
{
    ResetDefaults();
}

void SplashScreenSettings::ResetDefaults()
{
    m_SplashScreenLogoStyle = kLogoStyleLightOnDark;
    m_SplashScreenAnimation = kAnimationFixed;
    m_SplashScreenDrawMode = kDrawModeSequential;
    m_SplashScreenBackgroundColor = ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_SplashScreenBackgroundPortraitUvs = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_SplashScreenOverlayOpacity = 1.0f;
    m_ShowTarvoSplashScreen = true;
    m_ShowTarvoSplashLogo = true;
    m_SplashScreenBackgroundLandscape = PPtr<Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<Texture2D>();
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
    m_SplashScreenLogos.clear_dealloc();
}

PlayerSettings::PlayerSettings(MemLabel label)
    : GlobalGameManager(label), companyName(kMemString), productName(kMemString), m_StackTraceTypes(kMemDynamicArray),
      macAppStoreCategory(kMemString), bundleVersion(kMemString), preloadedAssets(kMemDynamicArray),
      cloudProjectId(kMemString), projectName(kMemString), organizationId(kMemString), m_SplashScreen(this)
{
    ResetDefaults();
}

PlayerSettings::~PlayerSettings() = default;

void PlayerSettings::ResetDefaults()
{
    // Identity (GUID, names, cloud identifiers) is not a default: it stays.
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Texture2D>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_HolographicTrackingLossScreen = PPtr<Texture2D>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // Entries already present keep their modes.
    m_StackTraceTypes.resize(kStackTraceLogTypeCount, 1);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    deferSystemGesturesMode = 0;
    hideHomeButton = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    useMacAppStoreValidation = false;
    macAppStoreCategory = "public.app-category.games";
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    graphicsJobMode = 0;
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneSResolution = 0;
    xboxOneXResolution = 3;
    xboxOneManagedLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    bundleVersion = "1.0";
    preloadedAssets.clear_dealloc();
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    xboxOneEnable7thCore = false;
    vrSettings.ResetDefaults();
    protectGraphicsMemory = false;
    useHDRDisplay = false;
    cloudEnabled = false;
    enableNewInputSystem = false;
    m_SplashScreen.ResetDefaults();
}

void PlayerSettings::CheckConsistency()
{
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    if (m_StackTraceTypes.size() != static_cast<size_t>(kStackTraceLogTypeCount))
        m_StackTraceTypes.resize(kStackTraceLogTypeCount, 1);
}

void PlayerSettings::OnAfterLoad(uint32_t mode)
{
    if ((mode == 1 || mode == 2) && g_CursorHooks != nullptr && g_CursorHooks->isGfxDeviceCreated())
        ApplyCursor();
    // Never past the list, even when the consistency check has not run.
    for (int i = 0; i < kStackTraceLogTypeCount && static_cast<size_t>(i) < m_StackTraceTypes.size(); ++i)
        SetStackTraceLogType(i, m_StackTraceTypes[i]);
    // The command line says what this run wants: it wins over the data's settings.
    ApplyStackTraceLogTypeCommandLine();
}

void PlayerSettings::ApplyCursor() const
{
    if (g_CursorHooks == nullptr)
        return;
    Object* texture = DereferencePPtr(defaultCursor.GetInstanceID());
    if (texture == nullptr || !texture->IsDerivedFrom(TypeOf<Texture2D>()))
        return;
    g_CursorHooks->setCursor(texture, cursorHotspot);
}

void PlayerSettings::ApplyDefaultCursor()
{
    if (const PlayerSettings* settings = GetPlayerSettings())
        settings->ApplyCursor();
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0:
        return allowedAutorotateToPortrait;
    case 1:
        return allowedAutorotateToPortraitUpsideDown;
    case 2:
        return allowedAutorotateToLandscapeRight;
    case 3:
        return allowedAutorotateToLandscapeLeft;
    default:
        LogMessage("orientation out of range", 0, "", 337, kLogModeError, 0);
        return false;
    }
}

void PlayerSettings::ApplyForceGfxJobsOption(const char* value)
{
    if (value == nullptr)
        value = "";
    if (strcmp(value, "off") == 0)
    {
        graphicsJobs = false;
        return;
    }
    graphicsJobs = true;
    if (strcmp(value, "native") == 0)
        graphicsJobMode = 0;
    else if (strcmp(value, "legacy") == 0)
        graphicsJobMode = 1;
}

void PlayerSettings::ApplyForceGfxJobsCommandLine()
{
    if (HasCommandLineArgument("force-gfx-jobs"))
        ApplyForceGfxJobsOption(GetFirstCommandLineValue("force-gfx-jobs"));
}

void PlayerSettings::RegisterFieldRenames()
{
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterFieldRename("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
    RegisterFieldRename("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
}

PlayerSettings* GetPlayerSettings()
{
    return static_cast<PlayerSettings*>(GetManagerByIndexUnchecked(kPlayerSettings));
}

TARVO_IMPLEMENT_TRANSFERS(PlayerSettings)

namespace
{
void InitializePlayerSettingsClass()
{
    PlayerSettings::RegisterFieldRenames();
    // The engine-wide colour-space query answers from the settings once they exist.
    SetActiveColorSpaceSource(&PlayerSettingsColorSpace);
}

void CleanupPlayerSettingsClass()
{
    SetActiveColorSpaceSource(nullptr);
}
} // namespace

void RegisterClass_PlayerSettings()
{
    CompleteNativeClass({&TypeContainer<PlayerSettings>::rtti, TypeOf<GlobalGameManager>(), "PlayerSettings", "", 129,
                         sizeof(PlayerSettings), &ProduceObjectOfClass<PlayerSettings>, false, false,
                         &InitializePlayerSettingsClass, &PlayerSettings::ApplyDefaultCursor,
                         &CleanupPlayerSettingsClass});
}
