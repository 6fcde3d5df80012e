/*
 * Keeps the list of scenes, turns load requests into queued operations and tears old scenes down
 * again. A request passes through ResolveScene into CreateSceneAndQueueLoad, which lists the new
 * scene as loading; FinishIntegration later marks it loaded and activates it if no scene is
 * active. The scene lists share ownership through reference counts: m_Scenes and m_Loading hold
 * one reference each per entry, so a removal from either goes with a Release. Code outside the
 * class reaches the manager through one global pointer, set by the constructor and cleared by the
 * destructor.
 */
#include "Runtime/Assets/RuntimeSceneManager.h"

#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/BuildSettings.h"

#include <algorithm>
#include <cstdio>

namespace
{
SceneManagerHooks g_SceneManagerHooks = {};
RuntimeSceneManager* g_SceneManager = nullptr;

// Given to the transforms by the constructor, together with SceneManagerNewRoots. Both answer null
// when there is no manager or no fitting scene, so a caller has to cope with having no list.
SceneRootList* SceneManagerLoadingRoots()
{
    TarvoScene* scene = g_SceneManager != nullptr ? g_SceneManager->GetIntegratingScene() : nullptr;
    return scene != nullptr ? &scene->GetRoots() : nullptr;
}

SceneRootList* SceneManagerNewRoots()
{
    TarvoScene* scene = g_SceneManager != nullptr ? g_SceneManager->GetSceneForNewRoots() : nullptr;
    return scene != nullptr ? &scene->GetRoots() : nullptr;
}

// A stored level name wins; an index past the table falls back to the numbered pattern. With two
// stored names, index 1 gives the second name and index 3 gives "level3".
core::string LevelFileNameAt(const BuildSettings& settings, int index)
{
    const dynamic_array<core::string>& names = settings.GetLevelNames();
    if (index >= 0 && static_cast<size_t>(index) < names.size())
        return names[static_cast<size_t>(index)];
    return Format("level%d", index);
}

// The game object of a game object or of a component; null for anything else.
GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom<GameObject>())
        return static_cast<GameObject*>(object);
    if (object->IsDerivedFrom<Component>())
        return static_cast<Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

// Works on instance IDs and looks each one up again, because destroying one object can take others
// in the list with it; their IDs then find nothing and are skipped. The cast is unchecked, so the
// IDs must belong to game objects.
void DestroyKeptWorldObjects(const dynamic_array<int32_t>& ids, bool rootsOnly)
{
    for (int32_t id : ids)
    {
        Object* object = InstanceIDToObjectNoLoad(id);
        if (object == nullptr)
            continue;
        GameObject* go = static_cast<GameObject*>(object);
        if (rootsOnly)
        {
            const Transform* t = go->QueryTransform();
            if (t != nullptr && t->GetParent() != nullptr)
                continue;
        }
        // An object whose destruction is already under way must not be destroyed a second time
        // from here.
        if ((go->GetActivationState() & kBeingDestroyed) != 0)
            continue;
        DestroyObjectChecked(go, true);
    }
}
} // namespace

void SetSceneManagerHooks(const SceneManagerHooks& hooks)
{
    // Installed when both halves are: the engine's housekeeping and the scripts' notifications.
    NoteSeamInstalled("SetSceneManagerHooks", hooks.afterLoadHousekeeping != nullptr && hooks.sceneLoaded != nullptr);
    // The whole table is replaced, so a hook left null in a later call drops the one installed
    // before.
    g_SceneManagerHooks = hooks;
}

const SceneManagerHooks& GetSceneManagerHooks()
{
    return g_SceneManagerHooks;
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return g_SceneManager;
}

// Call this only while a manager exists; GetSceneManagerPtr is the form that can be tested for
// null.
RuntimeSceneManager& GetSceneManager()
{
    return *g_SceneManager;
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_Loading(kMemSceneManager), m_Integrating(kMemSceneManager),
      m_Operations(kMemSceneManager)
{
    // This scene is never put into m_Scenes. That keeps it out of the scene count, out of the
    // teardown in DestroyPreviousWorld and out of reach of SetActiveScene, and it is why
    // GetSceneByHandle checks it separately.
    m_DontDestroyOnLoad = TARVO_NEW(TarvoScene, kMemSceneManager)(core::string(), core::string(), -1, kMemSceneManager);
    m_DontDestroyOnLoad->SetName(kDontDestroyOnLoadName);
    m_DontDestroyOnLoad->SetState(kSceneLoaded);
    g_SceneManager = this;
    SetSceneRootHooks(&SceneManagerLoadingRoots, &SceneManagerNewRoots);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    // The root lookups go first, so that nothing destroyed further down can ask a half-dismantled
    // manager for a root list.
    SetSceneRootHooks(nullptr, nullptr);
    if (g_SceneManager == this)
        g_SceneManager = nullptr;
    m_ActiveScene = nullptr;
    // A finished load keeps its scene only for queries, which end with the manager; one still
    // queued keeps it until the queue lets go of the load (which then finds no manager).
    for (LoadSceneOperation* operation : m_Operations)
    {
        // Operations can outlive the manager through references held elsewhere, so each one loses
        // its pointer back to it.
        operation->m_Manager = nullptr;
        if (operation->IsDone() && operation->m_Scene != nullptr)
        {
            operation->m_Scene->Release();
            operation->m_Scene = nullptr;
        }
    }
    m_Operations.clear();
    // Level managers made for a scene (or loaded with it) belong to it; nothing else destroys them.
    for (TarvoScene* scene : m_Loading)
    {
        // The managers have to go while the scene is surely alive: Release may delete it, and the
        // scene's own destructor does not destroy them.
        scene->DestroyLevelManagers();
        scene->Release();
    }
    m_Loading.clear();
    for (TarvoScene* scene : m_Scenes)
    {
        scene->DestroyLevelManagers();
        scene->Release();
    }
    m_Scenes.clear();
    m_DontDestroyOnLoad->Release();
}

// Index -1 means search by name, first in the bundles and then in the build settings, so a bundle
// scene hides a build scene of the same name. Any other index is taken literally and must lie in
// the build list: with 3 scenes, 0 to 2 pass, while 3 and -2 fail. On failure `out` may still
// carry the rejected index.
bool RuntimeSceneManager::ResolveScene(const core::string& name, int32_t buildIndex, SceneLocation& out)
{
    out = SceneLocation();
    const BuildSettings* settings = GetBuildSettingsPtr();
    const int sceneCount = settings != nullptr ? settings->GetSceneCount() : 0;
    if (buildIndex == -1)
    {
        core::string bundlePath, bundleFile;
        if (!name.empty() && g_SceneManagerHooks.findBundleScene != nullptr &&
            g_SceneManagerHooks.findBundleScene(name.c_str(), &bundlePath, &bundleFile) && !bundleFile.empty())
        {
            // The build index stays at the -1 set by the reset above, which marks the scene as
            // coming from outside the build list.
            out.path = bundlePath;
            out.filePath = bundleFile;
            out.sharedAssetsPath = bundleFile + ".sharedAssets";
            return true;
        }
        out.buildIndex = settings != nullptr ? settings->GetSceneIndex(name) : -1;
    }
    else
    {
        out.buildIndex = buildIndex;
        if (buildIndex < 0 || buildIndex >= sceneCount)
            return false;
    }
    // A scene count above 0 implies that the settings exist, so passing this range check also
    // makes the pointer valid to use.
    if (out.buildIndex >= 0 && out.buildIndex < sceneCount)
    {
        out.path = settings->GetScenePathAt(out.buildIndex);
        out.filePath = LevelFileNameAt(*settings, out.buildIndex);
    }
    if (out.path.empty() && out.filePath.empty())
        return false;
    // Build index 2 gives "sharedassets2.assets".
    out.sharedAssetsPath = Format("sharedassets%d.assets", out.buildIndex);
    return true;
}

LoadSceneOperation* RuntimeSceneManager::LoadScene(const core::string& name, int32_t buildIndex, SceneLoadingMode mode,
                                                   bool mustCompleteNextFrame)
{
    SceneLocation location;
    if (ResolveScene(name, buildIndex, location))
        return CreateSceneAndQueueLoad(location, mode, mustCompleteNextFrame);
    // The message follows the argument that decided the lookup: an index of 0 or more is reported
    // even if a name was passed too.
    if (buildIndex >= 0)
        ErrorFormat("Scene with build index: %d couldn't be loaded because it has not been added to the build "
                    "settings.\nTo add a scene to the build settings use the menu File->Build Settings...",
                    buildIndex);
    else if (!name.empty())
        ErrorFormat("Scene '%s' couldn't be loaded because it has not been added to the build settings or the "
                    "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu "
                    "File->Build Settings...",
                    name.c_str());
    else
        ErrorFormat("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
    return nullptr;
}

LoadSceneOperation* RuntimeSceneManager::CreateSceneAndQueueLoad(const SceneLocation& location, SceneLoadingMode mode,
                                                                 bool mustCompleteNextFrame, TarvoScene** outScene)
{
    TarvoScene* scene = TARVO_NEW(TarvoScene, kMemSceneLoad)(location.path, location.sharedAssetsPath,
                                                             location.buildIndex, kMemSceneLoad);
    // The reference the scene is born with now belongs to this list; the Retain below pays for the
    // entry in m_Loading.
    m_Scenes.push_back(scene);
    LoadSceneOperation* operation = new LoadSceneOperation(scene, location.filePath, mode, mustCompleteNextFrame);
    operation->m_Manager = this;
    m_Operations.push_back(operation);
    // The loading state has to be set before the load can run, since DestroyPreviousWorld spares
    // only listed scenes in that state and would otherwise release the very scene being loaded.
    scene->SetState(kSceneLoading);
    scene->Retain();
    m_Loading.push_back(scene);
    GetPreloadManager().AddToQueue(operation);
    // Nobody here waits for the unload, so the reference handed back is dropped at once. Additive
    // and first-scene loads do not queue one.
    if (mode == kSceneLoadSingle)
        CreateUnloadUnusedAssetsOperation(true)->Release();
    if (outScene != nullptr)
        *outScene = scene;
    return operation;
}

TarvoScene* RuntimeSceneManager::LoadFirstSceneSync(bool* fileLoaded)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    SceneLocation location;
    location.path = settings != nullptr ? settings->GetScenePathAt(0) : core::string();
    location.filePath = "level0";
    location.sharedAssetsPath = "sharedassets0.assets";
    location.buildIndex = 0;
    TarvoScene* scene = nullptr;
    LoadSceneOperation* operation = CreateSceneAndQueueLoad(location, kSceneLoadFirstScene, false, &scene);
    // Blocks until the whole queue is done, not just this load. The operation is asked for its
    // result before its reference is released, and the returned scene is borrowed from m_Scenes.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (fileLoaded != nullptr)
        *fileLoaded = operation->FileLoaded();
    operation->Release();
    return scene;
}

TarvoScene* RuntimeSceneManager::CreateAndActivateEmptyScene()
{
    TarvoScene* scene = TARVO_NEW(TarvoScene, kMemSceneManager)(core::string(), core::string(), -1, kMemSceneManager);
    m_Scenes.push_back(scene);
    // The order matters: SetActiveScene refuses a scene that is unlisted or not yet loaded, and it
    // installs the level managers created here.
    scene->CreateDefaultLevelManagers();
    scene->SetState(kSceneLoaded);
    SetActiveScene(scene);
    return scene;
}

TarvoScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (TarvoScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    return m_DontDestroyOnLoad->GetHandle() == handle ? m_DontDestroyOnLoad : nullptr;
}

TarvoScene* RuntimeSceneManager::GetSceneForNewRoots() const
{
    return m_ActiveScene != nullptr ? m_ActiveScene : GetIntegratingScene();
}

bool RuntimeSceneManager::SetActiveScene(TarvoScene* scene)
{
    if (scene == nullptr || scene->GetState() != kSceneLoaded || scene == m_ActiveScene)
        return false;
    // Only listed scenes can be active (not the DontDestroyOnLoad scene, not a released one).
    if (std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
        return false;
    TarvoScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    // The new scene and its level managers are in place before anyone is told, so listeners
    // already see the new state.
    scene->InstallLevelManagers();
    const int32_t previousHandle = previous != nullptr ? previous->GetHandle() : 0;
    if (g_SceneManagerHooks.activeSceneChanged != nullptr)
        g_SceneManagerHooks.activeSceneChanged(previousHandle, scene->GetHandle());
    // The argument order is reversed here: the hook above takes the previous handle first, this
    // callback the new one.
    GetGlobalCallbacks().activeSceneChanged.Invoke(scene->GetHandle(), previousHandle);
    return true;
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* go = GameObjectOf(object);
    if (go == nullptr)
        return false;
    Transform* transform = go->QueryTransform();
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    // The root must leave its old list first, because AddRootTransform ignores a transform that is
    // still linked and would leave it in the scene it came from.
    TarvoScene::RemoveRootTransform(*transform);
    m_DontDestroyOnLoad->AddRootTransform(*transform);
    return true;
}

bool DontDestroyOnLoad(Object* object)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    return manager != nullptr && manager->DontDestroyOnLoad(object);
}

// Scenes still loading are included. Results are appended, so `out` is not cleared first.
void RuntimeSceneManager::GetLoadedScenes(dynamic_array<TarvoScene*>& out) const
{
    for (TarvoScene* scene : m_Scenes)
        if (scene->GetState() != kSceneNotLoaded)
            out.push_back(scene);
}

void RuntimeSceneManager::CollectLevelManagerIDs(dynamic_array<int32_t>& out) const
{
    for (const TarvoScene* scene : m_Scenes)
        for (int kind = 0; kind < TarvoScene::kLevelManagerCount; ++kind)
            if (scene->GetLevelManager(kind) != 0)
                out.push_back(scene->GetLevelManager(kind));
}

// Both callers run this after destroying game objects but before the level managers go and the
// scene's state changes.
void RuntimeSceneManager::NotifySceneUnloaded(int32_t handle)
{
    if (g_SceneManagerHooks.sceneUnloaded != nullptr)
        g_SceneManagerHooks.sceneUnloaded(handle);
    GetGlobalCallbacks().sceneUnloading.Invoke(handle);
}

bool RuntimeSceneManager::IsLoading(const TarvoScene* scene) const
{
    return std::find(m_Loading.begin(), m_Loading.end(), scene) != m_Loading.end();
}

// Gives back the reference taken when the load was queued; a scene not in the list is left alone.
// Callers that go on using the scene need another reference to keep it alive.
void RuntimeSceneManager::RemoveFromLoading(TarvoScene* scene)
{
    auto it = std::find(m_Loading.begin(), m_Loading.end(), scene);
    if (it == m_Loading.end())
        return;
    m_Loading.erase(it);
    scene->Release();
}

// The list holds plain pointers without references, so an operation has to be removed before it is
// deleted, or the manager's destructor would write to freed memory.
void RuntimeSceneManager::ForgetOperation(LoadSceneOperation* operation)
{
    auto it = std::find(m_Operations.begin(), m_Operations.end(), operation);
    if (it != m_Operations.end())
        m_Operations.erase(it);
}

void RuntimeSceneManager::FinishIntegration(TarvoScene* scene, SceneLoadingMode mode)
{
    // Must come first, since SetActiveScene accepts only loaded scenes. When the scene becomes
    // active here, that change is announced before sceneLoaded.
    scene->SetState(kSceneLoaded);
    RemoveFromLoading(scene);
    if (!m_Integrating.empty() && m_Integrating.back() == scene)
        m_Integrating.pop_back();
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
    if (g_SceneManagerHooks.sceneLoaded != nullptr)
        g_SceneManagerHooks.sceneLoaded(scene->GetHandle(), mode);
}

void RuntimeSceneManager::DestroyPreviousWorld()
{
    const uint64_t start = GetPreloadClockNanoseconds();

    // Objects of serialized files (persistent) and those kept for this load (hide flag 4) stay.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindObjectIDsOfType(TypeOf<GameObject>(), ids, true);
    size_t kept = 0;
    for (int32_t id : ids)
    {
        const Object* object = InstanceIDToObjectNoLoad(id);
        // Filters the list in place; the write position never passes the read position. If the
        // middle one of 10, 11 and 12 is persistent, the list becomes 10, 12. Only the flag or
        // persistence spares an object, not its membership of the DontDestroyOnLoad scene.
        if (object != nullptr && (object->GetHideFlags() & kSceneLoadKeepHideFlag) == 0 && !object->IsPersistent())
            ids[kept++] = id;
    }
    ids.resize_uninitialized(kept);
    // Roots first (each takes its children along), then whatever is left.
    DestroyKeptWorldObjects(ids, true);
    // Reaches, for example, a child without the keep flag under a root that has it, which the
    // first pass skipped.
    DestroyKeptWorldObjects(ids, false);

    // All notifications go out before any scene is released, so a listener can still look up each
    // of them by handle.
    for (TarvoScene* scene : m_Scenes)
        if (scene->GetState() == kSceneLoaded)
            NotifySceneUnloaded(scene->GetHandle());
    size_t remaining = 0;
    for (TarvoScene* scene : m_Scenes)
    {
        if (scene->GetState() == kSceneLoading)
        {
            m_Scenes[remaining++] = scene;
            continue;
        }
        if (scene->GetState() == kSceneLoaded)
        {
            scene->DestroyLevelManagers();
            // Roots that survived are unlinked so that they do not stay tied to the list of a
            // scene that Release may delete. Removing the front one each time ends the loop.
            while (Transform* root = scene->GetRoots().Front())
                TarvoScene::RemoveRootTransform(*root);
            scene->SetState(kSceneNotLoaded);
        }
        scene->Release();
    }
    m_Scenes.resize_uninitialized(remaining);
    // With no active scene left, FinishIntegration will activate the next one it completes.
    m_ActiveScene = nullptr;

    GetGlobalCallbacks().objectsUnloaded.Invoke();
    const double elapsedMs = static_cast<double>(GetPreloadClockNanoseconds() - start) / 1e6;
    if (LogTimings())
        printf("UnloadTime: %f ms\n", elapsedMs);
}

void RuntimeSceneManager::DeactivateScene(TarvoScene* scene)
{
    if (scene == m_ActiveScene)
    {
        // Cleared before a successor is chosen, so listeners get 0 as the previous handle, not
        // that of the scene going away. With no other loaded scene, none is active afterwards.
        m_ActiveScene = nullptr;
        for (TarvoScene* other : m_Scenes)
            if (other != scene && other->GetState() == kSceneLoaded)
            {
                SetActiveScene(other);
                break;
            }
    }
    // The IDs are copied out first because destroying a root changes the list being walked.
    dynamic_array<int32_t> roots(kMemTempAlloc);
    for (Transform* root = scene->GetRoots().Front(); root != nullptr; root = scene->GetRoots().Next(*root))
        if (GameObject* go = root->GetGameObjectPtr())
            roots.push_back(go->GetInstanceID());
    DestroyKeptWorldObjects(roots, false);
    NotifySceneUnloaded(scene->GetHandle());
    scene->DestroyLevelManagers();
    scene->SetState(kSceneNotLoaded);
    auto it = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (it != m_Scenes.end())
    {
        m_Scenes.erase(it);
        // This may be the last reference, so a caller that still needs the scene must hold its
        // own, as UnloadLoadingScenes does.
        scene->Release();
    }
}

void RuntimeSceneManager::UnloadLoadingScenes()
{
    dynamic_array<TarvoScene*> loading(kMemTempAlloc);
    // Emptying the member first keeps callbacks from changing the list during the loop. The
    // references move along with the pointers and are given back one by one below.
    loading.swap(m_Loading);
    for (TarvoScene* scene : loading)
    {
        DeactivateScene(scene);
        scene->Release();
    }
}
