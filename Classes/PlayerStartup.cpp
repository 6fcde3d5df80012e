#include "Classes/PlayerStartup.h"

#include "Classes/EngineEntry.h"
#include "Classes/PlayerRendering.h"
#include "Classes/Shell/DeviceInfo.h"
#include "Classes/ShellServices.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/Analytics/ConnectClient.h"
#include "Runtime/Analytics/ConnectSettings.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Assets/StreamedBundleRequest.h"
#include "Runtime/Bindings/GameServiceBindings.h"
#include "Runtime/Bindings/ResourceBindings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/ScreenCapture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Registration/EngineRegistration.h"
#include "Runtime/Scripting/GameScriptExecutionOrder.h"
#include "Runtime/Scripting/PlatformIdentity.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingPlayerLoop.h"
#include "Runtime/Scripting/UnusedAssetScripting.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// The start-up loaders' answers, from the persistent manager.
class PlayerManagerLoader final : public ManagerLoaderHooks
{
  public:
    int32_t GetInstanceIDFromPathAndLocalID(const char* path, int64_t localID) override
    {
        PersistentManager* pm = GetPersistentManagerPtr();
        return pm != nullptr ? pm->GetInstanceIDFromPath(path, localID) : 0;
    }
    bool GetPreloadDataAssetInstanceIDs(Object* preloadData, const int32_t** ids, size_t* count) override
    {
        if (preloadData == nullptr || !preloadData->IsDerivedFrom<PreloadData>())
            return false;
        m_IDs.clear();
        for (const PPtr<Object>& asset : static_cast<PreloadData*>(preloadData)->GetAssets())
            m_IDs.push_back(asset.GetInstanceID());
        *ids = m_IDs.data();
        *count = m_IDs.size();
        return true;
    }
    void LoadObjects(const int32_t* ids, size_t count) override
    {
        PersistentManager* pm = GetPersistentManagerPtr();
        if (pm == nullptr || count == 0)
            return;
        std::vector<int32_t> copy(ids, ids + count);
        pm->LoadObjects(copy.data(), static_cast<int>(copy.size()), true);
    }
    bool LoadFileCompletely(const char* path) override
    {
        PersistentManager* pm = GetPersistentManagerPtr();
        return pm != nullptr && pm->LoadFileCompletely(path);
    }

  private:
    std::vector<int32_t> m_IDs;
};

struct PlayerState
{
    PathNamePersistentManager* persistentManager = nullptr;
    RuntimeSceneManager* sceneManager = nullptr;
    PlayerManagerLoader loader;
    // The engine's graphics-free part is up (InitializeEngineNoGraphics ran), in every player,
    // with or without a screen: PlayerCleanup tears that part (the modules' shut-down among it) down.
    bool engineNoGraphics = false;
    bool graphicsInitialized = false;
};
PlayerState g_Player;

void TimeUpdateStep()
{
    if (auto* time = static_cast<TimeManager*>(GetManagerByIndex(kTimeManager)))
        time->Update();
}

// Presses and releases last one frame: the frame's end forgets them (and the mouse deltas).
void InputFrameEndStep()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

// The GUI pass dispatched the frame's GUI events and the scripts could pop them since: the frame's
// end empties the queue, or every later frame would dispatch them all again.
void GUIEventsEndFrameStep()
{
    GetInputEventQueue().Clear();
}

void RunDelayedCalls(int32_t mask)
{
    if (auto* calls = static_cast<DelayedCallManager*>(GetManagerByIndex(kDelayedCallManager)))
        calls->Update(mask);
}
void DelayedCallsFrameStartStep()
{
    RunDelayedCalls(kDelayedCallFrameStart);
}
void DelayedCallsFixedStep()
{
    RunDelayedCalls(kDelayedCallFixedStep);
}
void DelayedCallsAfterUpdateStep()
{
    RunDelayedCalls(kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame);
}
void DelayedCallsEndOfFrameStep()
{
    RunDelayedCalls(kDelayedCallEndOfFrame);
}

bool IsSparedByHideFlags(const Object& o)
{
    return (o.GetHideFlags() & kHideFlagDontSaveInEditor) != 0;
}

void CollectObjects(const TypeRecord* type, std::vector<int32_t>& ids)
{
    std::vector<Object*> objects;
    FindObjectsOfType(type, objects, false);
    ids.clear();
    ids.reserve(objects.size());
    for (Object* o : objects)
        ids.push_back(o->GetInstanceID());
}

bool IsRootGameObject(GameObject& go)
{
    const Transform* t = go.QueryTransform();
    return t == nullptr || t->GetParent() == nullptr;
}

// Destroys every object of `ids` that still exists and `destroy` selects.
template <typename Predicate> void DestroySelected(const std::vector<int32_t>& ids, Predicate destroy)
{
    for (int32_t id : ids)
    {
        Object* o = InstanceIDToObjectNoLoad(id);
        if (o != nullptr && destroy(*o))
            DestroySingleObject(o);
    }
}

void SendToEveryone(const MessageDescriptor& message, MessageData data)
{
    SendMessageToEveryone(message, data);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Start-up without graphics

bool PlayerInitEngineNoGraphics(const core::string& dataPath, const core::string& managedPath)
{
    (void)managedPath;
    // The base folder is a fixed 1040-byte buffer on the platforms this player mirrors; refuse what
    // would not fit there rather than cut it.
    if (dataPath.size() >= 1040)
    {
        PrintErrorToConsole("PlayerInitEngineNoGraphics: the Data path is too long: %s\n", dataPath.c_str());
        return false;
    }
    SetCurrentDirectoryPath(dataPath.c_str());
    // The game service's achievement descriptions and leaderboard titles ship in the Data folder.
    GameKitSetup gameService = GameKitCurrentSetup();
    gameService.descriptionsPath = AppendPathName(dataPath, "GameService.json").c_str();
    GameKitSetUp(gameService);
    if (g_Player.persistentManager == nullptr)
    {
        g_Player.persistentManager = new PathNamePersistentManager();
        SetPersistentManager(g_Player.persistentManager);
        SetManagerLoaderHooks(&g_Player.loader);
    }
    core::string resources = dataPath;
    resources = AppendPathName(resources, "tarvo default resources");
    g_Player.persistentManager->SetPathRemap("library/tarvo default resources", resources.c_str());
    std::string extra = "Resources/tarvo_builtin_extra";
    std::transform(extra.begin(), extra.end(), extra.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    g_Player.persistentManager->SetPathRemap(extra.c_str(), "Resources/tarvo_builtin_extra");

    if (!InitializeEngineNoGraphics())
    {
        PrintErrorToConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    core::string archive = dataPath;
    archive = AppendPathName(archive, "data.tarvo3d");
    GetFileSystem().InstallPlayerDataArchive(dataPath.c_str(), archive.c_str());

    core::string managers = dataPath;
    managers = AppendPathName(managers, "globalgamemanagers");
    if (!FileExists(managers.c_str()))
    {
        PrintErrorToConsole("No GlobalGameManagers file was found at %s, quitting player!\n", dataPath.c_str());
        return false;
    }
    const core::string error = LoadGlobalManagersForStartup("globalgamemanagers");
    if (!error.empty())
    {
        PrintErrorToConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GetGlobalCallbacks().initializedEngineNoGraphics.Invoke();
    return true;
}

namespace
{
// New remote settings reach the scripts through the managed class's static CallOnUpdate; an
// assembly without it gets one warning and the notice is skipped.
void CallRemoteSettingsOnUpdate()
{
    ScriptingInvocation invocation("TarvoEngine.dll", "TarvoEngine", "RemoteSettings", "CallOnUpdate");
    if (invocation.method.IsNull())
    {
        WarningStringOnce("TarvoEngine.RemoteSettings.CallOnUpdate is missing from the managed assembly: the scripts "
                          "are not told of new remote settings");
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception); // a managed exception is logged and ends the notice
}
} // namespace

bool InitializeEngineNoGraphics()
{
    if (g_Player.engineNoGraphics)
        return true;
    SetMainThreadID(GetCurrentThreadID());
    StartDeletionWorker();
    RegisterEngineClassLists();
    RegisterClass_TarvoConnectSettings();
    // The analytics client follows the session from here on; it stays idle without connect settings.
    TarvoEngine::Connect::GetTarvoConnectClient();
    TarvoEngine::Connect::SetRemoteSettingsUpdatedHook(&CallRemoteSettingsOnUpdate);
    AssignRuntimeTypeIndices(*GetTypeRegistry());
    // Loaded objects wake by class group and script execution order from here on.
    InitializeExecutionOrderTable();
    GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
    InitializeManagerContextTypes();
    // The statically linked modules register (and complete their classes), then start up.
    ModuleRegistry& modules = GetModuleRegistry();
    RegisterStaticModules(modules);
    modules.moduleStartup.Invoke(modules);
    if (GetShellServiceHooks().createScreenManager != nullptr)
        GetShellServiceHooks().createScreenManager();
    CallTypeInitCallbacks(*GetTypeRegistry());
    g_Player.sceneManager = new RuntimeSceneManager();
    SceneManagerHooks sceneHooks = GetSceneManagerHooks();
    sceneHooks.afterLoadHousekeeping = &AfterSceneLoadCleanup;
    sceneHooks.findBundleScene = &FindAssetBundleScene;
    SetSceneManagerHooks(sceneHooks);
    // Scene notifications to scripts, and unloading unused assets with the scripts' references.
    InstallSceneScriptingHooks();
    InstallUnusedAssetScripting();
    InstallPlayerLoopSteps();
    SetGamePlaying(true);
    g_Player.engineNoGraphics = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Start-up with graphics (no device back end exists yet: the device-free half of it)

bool InitializeEngineGraphics(bool builtinResources)
{
    if (g_Player.graphicsInitialized)
        return true;
    PrintToConsole("Initialize engine version: %s\n", kEngineVersionString);
    // The capability record sizes video memory from the device's own figure.
    SetGraphicsCapsSystemMemoryMB(GetSystemMemoryMB());
    CreateJobSystem();
    // The built-in shaders, textures and meshes by name: the error and clear shaders and the spot
    // cookie are looked up from the first frame on.
    if (builtinResources)
        GetBuiltinResourceManager().InitializeResources();
    CallTypeGraphicsInitCallbacks(*GetTypeRegistry());
    GetMessageHandler().Build();
    g_Player.graphicsInitialized = true;
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintErrorToConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const core::string error = LoadAllGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 0xffffffffu);
    if (!error.empty())
    {
        PrintErrorToConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // Both are optional in the data, yet scripts schedule their start and their coroutines with
    // them: a build without them runs on defaults.
    for (int index : {kTimeManager, kDelayedCallManager})
        if (!HasManagerByIndex(index) && GetManagerContext().managerTypes[index] != nullptr)
            if (Object* made =
                    Object::Produce(GetManagerContext().managerTypes[index], 0, kMemBaseObject, kCreateObjectDefault))
            {
                made->ResetDefaults();
                SetManagerByIndex(index, made);
            }
    GetGlobalCallbacks().playerInitEngineGraphicsFinished.Invoke();
    return true;
}

AsyncOperation* PlayerLoadFirstScene(bool async, bool* fileLoaded)
{
    GetGlobalCallbacks().firstSceneAboutToLoad.Invoke();
    if (auto* time = static_cast<TimeManager*>(GetManagerByIndex(kTimeManager)))
        time->ResetTime(true);
    RuntimeSceneManager& scenes = GetSceneManager();
    if (!async)
    {
        scenes.LoadFirstSceneSync(fileLoaded);
        return nullptr;
    }
    return scenes.LoadScene(core::string(), 0, kSceneLoadFirstScene, false);
}

// ---------------------------------------------------------------------------------------------
// Pause, focus, low memory

void SetPlayerPause(int state, bool notify)
{
    const int current = GetPlayerPause();
    if (state == current || (state == kPlayerPausedByEngine && current == kPlayerPausedByApplication) ||
        GetBuildSettingsPtr() == nullptr)
        return;
    if (auto* time = static_cast<TimeManager*>(GetManagerByIndex(kTimeManager)))
        time->SetPause();
    SetPlayerPauseState(state);
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && state == kPlayerPausedByApplication)
    {
        screen->SetIsFocused(false);
        screen->SetAllowCursorLock(false);
    }
    if (IAudio* audio = GetAudioModule())
        audio->SetPausedByPlayer(state != kPlayerRunning);
    if (notify && state != kPlayerPausedByEngine)
        GetGlobalCallbacks().applicationPause.Invoke(state == kPlayerPausedByApplication);
}

void SetPlayerFocus(bool focused)
{
    if (GetBuildSettingsPtr() == nullptr)
        return;
    SendToEveryone(kOnApplicationFocus, MessageData::FromBool(focused));
}

void HandleLowMemory()
{
    GetGlobalCallbacks().lowMemory.Invoke();
}

void AfterSceneLoadCleanup()
{
    // Temporary render textures of the previous scene go at once.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect(0);
    GetGlobalCallbacks().afterSceneLoadCleanup.Invoke();
    if (IsScriptingRuntimeInitialized())
    {
        CollectScriptingGarbage();
        RunPendingScriptingFinalizers();
    }
}

void SetTargetFrameRate(int framesPerSecond)
{
    SetTargetFrameRateValue(framesPerSecond);
}

void PlayerSleep()
{
    timespec ts{0, 10 * 1000 * 1000};
    nanosleep(&ts, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Shut-down

namespace
{
bool NotifyPlayerQuit(bool forced)
{
    if (GetBuildSettingsPtr() == nullptr)
        return true;
    auto* input = static_cast<InputManager*>(GetManagerByIndex(kInputManager));
    if (input != nullptr)
        input->SetShouldQuit(true);
    SendToEveryone(kOnApplicationQuit, MessageData());
    const bool quit = forced || input == nullptr || input->GetShouldQuit();
    if (!quit)
        return false;
    if (IAudio* audio = GetAudioModule())
        audio->StopAllSounds();
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (g_Player.sceneManager != nullptr)
        g_Player.sceneManager->UnloadLoadingScenes();
    return true;
}
} // namespace

void CleanupAllObjects()
{
    GetGlobalCallbacks().shutdownBegins.Invoke();
    std::vector<int32_t> ids;
    // Root game objects first (children go with their roots), then what a destroy left behind.
    CollectObjects(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
    {
        auto* go = static_cast<GameObject*>(InstanceIDToObjectNoLoad(id));
        if (go != nullptr && go->IsDerivedFrom<GameObject>() && !IsSparedByHideFlags(*go) && !go->IsPersistent() &&
            IsRootGameObject(*go))
            DestroyObjectChecked(go, true);
    }
    CollectObjects(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
    {
        auto* go = static_cast<GameObject*>(InstanceIDToObjectNoLoad(id));
        if (go != nullptr && go->IsDerivedFrom<GameObject>() && !go->IsPersistent() && IsRootGameObject(*go))
            DestroyObjectChecked(go, true);
    }
    CollectObjects(TypeOf<Object>(), ids);
    DestroySelected(ids, [](Object& o) { return !o.IsDerivedFrom<GameManager>() && !IsSparedByHideFlags(o); });
    GetGlobalCallbacks().shutdownObjectsDestroyed.Invoke();
    CollectObjects(TypeOf<Object>(), ids);
    DestroySelected(ids, [](Object& o) { return !o.IsDerivedFrom<GameManager>(); });
    for (int index = kManagerCount - 1; index >= 1; --index)
    {
        Object* manager = GetManagerByIndex(index);
        if (manager == nullptr)
            continue;
        if (PersistentManager* pm = GetPersistentManagerPtr())
            pm->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        DestroySingleObject(manager);
        SetManagerByIndex(index, nullptr);
    }
    CollectObjects(TypeOf<Object>(), ids);
    DestroySelected(ids, [](Object&) { return true; });
    ClearManagerContext();
}

bool PlayerCleanup(bool forced)
{
    SetPlayerPauseState(kPlayerPausedByApplication);
    if (!NotifyPlayerQuit(forced))
    {
        SetPlayerPauseState(kPlayerRunning);
        return false;
    }
    GetGlobalCallbacks().playerQuit.Invoke();
    // Streamed bundles still registered hold load operations of the preload queue.
    CleanupStreamedBundleRequests();
    ReleasePreloadManager();
    UnloadAllAssetBundlesAtExit();
    if (GetShellServiceHooks().syncPreferences != nullptr)
        GetShellServiceHooks().syncPreferences();
    if (g_Player.engineNoGraphics)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->FinishRendering();
        CleanupAllObjects();
        CallTypeCleanupCallbacks(*GetTypeRegistry());
        GetModuleRegistry().moduleShutdown.Invoke(GetModuleRegistry());
        CleanupExecutionOrderTable();
        UninstallPlayerLoopSteps();
        delete g_Player.sceneManager;
        g_Player.sceneManager = nullptr;
        StopDeletionWorker();
        if (GetShellServiceHooks().destroyScreenManager != nullptr)
            GetShellServiceHooks().destroyScreenManager();
    }
    DestroyGfxDevice();
    if (IsScriptingRuntimeInitialized())
    {
        ReleaseOperationsHeldByScripts();
        CleanupScriptingRuntime();
    }
    DestroyJobSystem();
    if (GetShellServiceHooks().shutdownInputState != nullptr)
        GetShellServiceHooks().shutdownInputState();
    if (g_Player.persistentManager != nullptr)
    {
        SetManagerLoaderHooks(nullptr);
        SetPersistentManager(nullptr);
        delete g_Player.persistentManager;
        g_Player.persistentManager = nullptr;
    }
    g_Player.engineNoGraphics = false;
    g_Player.graphicsInitialized = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Player-loop steps the engine itself owns

void InstallPlayerLoopSteps()
{
    NoteSeamInstalled("InstallPlayerLoopSteps", true);
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    steps[kStepTimeUpdate] = &TimeUpdateStep;
    steps[kStepQualitySettingsToDevice] = &AsyncTextureUploadStep;
    steps[kStepMainThreadCallbacks] = &ExecuteMainThreadCallbacks;
    steps[kStepWebRequestsUpdate] = &UpdateStreamedBundleRequests;
    steps[kStepScreenFrameUpdate] = &ScreenFrameUpdateStep;
    steps[kStepPreloadUpdate] = &PreloadUpdateStep;
    steps[kStepRenderTextureCleanup] = &RenderTextureCleanupStep;
    steps[kStepDelayedCallsFrameStart] = &DelayedCallsFrameStartStep;
    steps[kStepDeferredPlatformEvents] = &DeferredPlatformEventsStep;
    steps[kStepDelayedCallsFixed] = &DelayedCallsFixedStep;
    steps[kStepDelayedCallsAfterUpdate] = &DelayedCallsAfterUpdateStep;
    steps[kStepDelayedCallsEndOfFrame] = &DelayedCallsEndOfFrameStep;
    steps[kStepRenderFrame] = &RenderFrameStep;
    steps[kStepPresentFrame] = &PresentFrameStep;
    steps[kStepGraphicsDeviceUpdateEnd] = &GraphicsDeviceUpdateEndStep;
    steps[kStepGameCenterCallbacks] = &GameCenterCallbacksStep;
    // The canvases are placed, rebuilt and batched before the frame is drawn (without this no
    // canvas ever drew in the player). The frame's cameras render without the before-render hooks
    // (only a script's render runs them), so the step hands the camera and world canvases to their
    // cameras; without it no such canvas drew.
    steps[kStepCanvasWillRenderHooks] = &PlayerLoopWillRenderHookStep;
    steps[kStepCanvasBeforeRenderHooks] = &PlayerLoopBeforeRenderHookStep;
    steps[kStepInputFrameEnd] = &InputFrameEndStep;
    steps[kStepGUIEventsEndFrame] = &GUIEventsEndFrameStep;
    // The game service keeps its store under the application's Library folder and takes the
    // application's focus while its views are up.
    GameKitSetup gameService = GameKitCurrentSetup();
    gameService.libraryPath = TarvoLibraryPath().c_str();
    GameKitSetUp(gameService);
    SetGameServiceFocusHook(&TarvoSetApplicationFocus);
    InstallScreenCaptureStep();
    InstallScriptingPlayerLoopSteps();
}

void UninstallPlayerLoopSteps()
{
    for (const char* installer : {"InstallPlayerLoopSteps", "InstallScreenCaptureStep",
                                  "InstallScriptingPlayerLoopSteps", "InstallPhysicsPlayerLoopSteps"})
        NoteSeamInstalled(installer, false);
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    for (PlayerLoopStep& step : table.steps)
        step = nullptr;
    SetGameServiceFocusHook(nullptr);
}
