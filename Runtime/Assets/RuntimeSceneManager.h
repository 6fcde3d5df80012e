#pragma once
// The scene manager: the list of scenes, the active scene, the DontDestroyOnLoad scene and the
// requests to load a scene, which become LoadSceneOperations on the preload queue. Main thread
// only. Script notifications and the player's after-load work live above this layer and are
// reached through SceneManagerHooks.
#include "Runtime/Assets/Scene.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class LoadSceneOperation;
class Object;
class Transform;

// Installed by the layers above; each may stay null (the step is skipped).
struct SceneManagerHooks
{
    // SceneManager.Internal_SceneLoaded / Internal_SceneUnloaded / Internal_ActiveSceneChanged
    // (previous handle 0 when there was no active scene).
    void (*sceneLoaded)(int32_t handle, int32_t mode);
    void (*sceneUnloaded)(int32_t handle);
    void (*activeSceneChanged)(int32_t previousHandle, int32_t newHandle);
    // After "OnLevelWasLoaded" went with the build index to every active game object (single
    // loads only).
    void (*levelWasLoaded)(int32_t buildIndex);
    // The player's after-load housekeeping (single loads and the first scene).
    void (*afterLoadHousekeeping)();
    // A scene of that name in a loaded asset bundle: its scene path and the bundle's scene file.
    bool (*findBundleScene)(const char* name, core::string* scenePath, core::string* filePath);
};
void SetSceneManagerHooks(const SceneManagerHooks& hooks);
const SceneManagerHooks& GetSceneManagerHooks();

// Where a requested scene lives; empty paths and build index -1 when not resolved.
struct SceneLocation
{
    core::string path;
    core::string filePath;
    core::string sharedAssetsPath;
    int32_t buildIndex = -1;
};

class RuntimeSceneManager
{
  public:
    static constexpr const char* kDontDestroyOnLoadName = "DontDestroyOnLoad";

    // Installs itself as the one manager (GetSceneManager) and as the transforms' scene lookup.
    RuntimeSceneManager();
    // Releases every scene, also those the finished loads it made still hold (a script's handle
    // may outlive the manager), and uninstalls itself.
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // By build index (>= 0) or, with index -1, by name or path; logs one of three errors and
    // answers null when the scene is not found. The caller owns one reference of the operation.
    LoadSceneOperation* LoadScene(const core::string& name, int32_t buildIndex, SceneLoadingMode mode,
                                  bool mustCompleteNextFrame);
    // False when the scene is not found (nothing logged).
    static bool ResolveScene(const core::string& name, int32_t buildIndex, SceneLocation& out);
    // Creates the scene (state 1), queues its load and, for a single load, an unload of unused
    // assets right behind it. The caller owns one reference of the operation.
    LoadSceneOperation* CreateSceneAndQueueLoad(const SceneLocation& location, SceneLoadingMode mode,
                                                bool mustCompleteNextFrame, TarvoScene** outScene = nullptr);
    // Loads build scene 0 from "level0" in mode FirstScene and waits for the queue; `fileLoaded`
    // (optional) says whether "level0" was read (else the scene is an empty world).
    TarvoScene* LoadFirstSceneSync(bool* fileLoaded = nullptr);
    // The start-up scene that holds objects made before the first scene has loaded.
    TarvoScene* CreateAndActivateEmptyScene();

    virtual TarvoScene* GetSceneByHandle(int32_t handle);
    // The explicitly active scene, null when none.
    TarvoScene* GetActiveScene() const { return m_ActiveScene; }
    // The active scene, else the scene being integrated, else null.
    TarvoScene* GetSceneForNewRoots() const;
    // The scene being integrated, null when none.
    TarvoScene* GetIntegratingScene() const { return m_Integrating.empty() ? nullptr : m_Integrating.back(); }
    // False unless the scene is loaded and not active yet.
    bool SetActiveScene(TarvoScene* scene);
    TarvoScene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoad; }
    // Moves a root game object (or a component's root game object) into the DontDestroyOnLoad scene.
    bool DontDestroyOnLoad(Object* object);

    size_t GetSceneCount() const { return m_Scenes.size(); }
    TarvoScene* GetSceneAt(size_t i) const { return m_Scenes[i]; }
    // Every scene whose state is not 0.
    void GetLoadedScenes(dynamic_array<TarvoScene*>& out) const;
    size_t GetLoadingSceneCount() const { return m_Loading.size(); }
    bool IsLoading(const TarvoScene* scene) const;
    // Application quit: every scene still loading is deactivated and removed.
    void UnloadLoadingScenes();
    // Instance IDs of every listed scene's level managers (the unused-asset collector's roots).
    void CollectLevelManagerIDs(dynamic_array<int32_t>& out) const;

  private:
    friend class LoadSceneOperation;

    void BeginIntegration(TarvoScene* scene) { m_Integrating.push_back(scene); }
    void FinishIntegration(TarvoScene* scene, SceneLoadingMode mode);
    // Destroys every game object not kept, then unloads the loaded scenes (single loads).
    void DestroyPreviousWorld();
    void DeactivateScene(TarvoScene* scene);
    void NotifySceneUnloaded(int32_t handle);
    void RemoveFromLoading(TarvoScene* scene);
    void ForgetOperation(LoadSceneOperation* operation);

    dynamic_array<TarvoScene*> m_Scenes;
    dynamic_array<TarvoScene*> m_Loading;
    dynamic_array<TarvoScene*> m_Integrating;
    // The scene loads made here that are still alive.
    dynamic_array<LoadSceneOperation*> m_Operations;
    TarvoScene* m_ActiveScene = nullptr;
    TarvoScene* m_DontDestroyOnLoad;
};

// The installed manager; null outside its lifetime.
RuntimeSceneManager* GetSceneManagerPtr();
RuntimeSceneManager& GetSceneManager();

// The native side of Object.DontDestroyOnLoad (false without a scene manager).
bool DontDestroyOnLoad(Object* object);
