#include "Runtime/Assets/LoadSceneOperation.h"

#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Persistence/PersistentManager.h"

namespace
{
constexpr uint32_t kSceneAwakeFromFileMode = 3;
// Where a shared-assets file keeps its PreloadData.
constexpr int64_t kPreloadDataLocalIdentifier = 1;

// Game objects and components below the DontDestroyOnLoad scene's roots, pre-order with an
// explicit stack (kept hierarchies can be deeper than the thread's stack allows).
void CollectKeptObjects(Transform& root, dynamic_array<int32_t>& out)
{
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (!stack.empty())
    {
        Transform& transform = *stack.back();
        stack.pop_back();
        if (GameObject* go = transform.GetGameObjectPtr())
        {
            out.push_back(go->GetInstanceID());
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
                out.push_back(go->GetComponentAtIndex(i).GetInstanceID());
        }
        for (size_t i = transform.GetChildrenCount(); i-- > 0;)
            stack.push_back(&transform.GetChild(i));
    }
}
} // namespace

LoadSceneOperation::LoadSceneOperation(TarvoScene* scene, const core::string& filePath, SceneLoadingMode mode,
                                       bool mustCompleteNextFrame)
    : m_Scene(scene), m_FilePath(filePath), m_Mode(mode), m_MustCompleteNextFrame(mustCompleteNextFrame),
      m_AwakeQueue(kMemSceneLoad)
{
    m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Manager != nullptr)
        m_Manager->ForgetOperation(this);
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::Perform()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        ErrorFormat("Cannot load scene '%s': no persistent manager.", m_FilePath.c_str());
        SetProgress(kProgressBeforeActivation);
        return;
    }
    LoadProgress progress;
    progress.callbacks.push_back(std::make_pair(&LoadOperation::OnObjectLoaded, static_cast<void*>(this)));

    // The shared assets stay persistent: the unused-asset collector decides when they go.
    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    {
        manager->Lock();
        if (!sharedAssets.empty())
        {
            LoadPreloadList(*manager, sharedAssets, progress);
            manager->LoadFileCompletely(sharedAssets.c_str(), false, nullptr, &progress);
        }
        // What the scene's file holds lives as long as the scene.
        if (!m_FilePath.empty())
            manager->SetStreamMemoryLabel(m_FilePath.c_str(), m_Scene->GetMemoryLabel());
        // Scene objects get preallocated run-time IDs: they belong to the scene, not to the file,
        // so the next single load destroys them. The lock keeps the main thread from integrating
        // them before they are taken into this operation's queue.
        bool loaded = false;
        if (!m_FilePath.empty())
            loaded = manager->LoadFileCompletely(m_FilePath.c_str(), true, nullptr, &progress);
        if (!loaded)
            manager->LogLoadErrorOnce(m_FilePath.c_str());
        m_FileLoaded.store(loaded, std::memory_order_release);
        manager->TakeAllLoadedObjects(m_AwakeQueue);
        manager->Unlock();
    }
    // The objects stay in memory; the files are opened again when needed.
    manager->UnloadStream(m_FilePath.c_str(), false);
    if (!sharedAssets.empty())
        manager->UnloadStream(sharedAssets.c_str(), false);
    SetProgress(kProgressBeforeActivation);
}

void LoadSceneOperation::LoadPreloadList(PersistentManager& manager, const core::string& sharedAssets,
                                         LoadProgress& progress)
{
    // The shared-assets file's first object may name assets (of any file) to load before the rest.
    if (manager.GetStoredClassFromPath(sharedAssets.c_str(), kPreloadDataLocalIdentifier) != TypeOf<PreloadData>())
        return;
    int32_t preloadID = manager.GetInstanceIDFromPath(sharedAssets.c_str(), kPreloadDataLocalIdentifier);
    manager.LoadObjects(&preloadID, 1, false, nullptr);
    Object* object = manager.FindLoadingThreadObject(preloadID);
    if (object == nullptr)
        object = InstanceIDToObjectNoLoad(preloadID);
    if (object == nullptr || !object->IsDerivedFrom<PreloadData>())
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->GetAssets())
        if (asset.GetInstanceID() != 0)
            ids.push_back(asset.GetInstanceID());
    float value = 0.0f;
    LoadProgress preload;
    preload.callbacks = progress.callbacks;
    preload.value = &value;
    preload.scale = kProgressBeforeActivation;
    preload.total = static_cast<float>(ids.size());
    if (!ids.empty())
        manager.LoadObjects(ids.data(), static_cast<int>(ids.size()), true, &preload);
    SetProgress(value);
}

void LoadSceneOperation::DiscardLoadedObjects()
{
    m_AwakeQueue.RegisterObjects();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (int q = 0; q < AwakeFromLoadQueue::kQueueCount; ++q)
        for (const AwakeFromLoadQueue::Item& item : m_AwakeQueue.GetQueue(q))
            ids.push_back(item.instanceID);
    m_AwakeQueue.Clear();
    // Game objects (with their components) first, then the scene's other objects; the shared
    // assets belong to their file and stay for the unused-asset collector.
    for (int32_t id : ids)
    {
        Object* object = InstanceIDToObjectNoLoad(id);
        if (object != nullptr && !object->IsPersistent() && object->IsDerivedFrom<GameObject>())
            DestroyObjectChecked(object, true);
    }
    for (int32_t id : ids)
    {
        Object* object = InstanceIDToObjectNoLoad(id);
        if (object != nullptr && !object->IsPersistent())
            DestroySingleObject(object);
    }
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    const bool finished = LoadOperation::IntegrateTimeSliced(budgetMs);
    // Completion falls into a later frame than the last time slice.
    if (finished && GetState() == kPerformed && !m_ExtraFrameReported)
    {
        m_ExtraFrameReported = true;
        return false;
    }
    return finished;
}

void LoadSceneOperation::RegisterLevelManagers()
{
    const ManagerContext& context = GetManagerContext();
    for (int kind = 0; kind < TarvoScene::kLevelManagerCount; ++kind)
    {
        const TypeRecord* type = context.managerTypes[kOcclusionCullingSettings + kind];
        if (type == nullptr)
            continue;
        for (int q = 0; q < AwakeFromLoadQueue::kQueueCount; ++q)
            for (const AwakeFromLoadQueue::Item& item : m_AwakeQueue.GetQueue(q))
            {
                if (item.type == nullptr || !item.type->IsDerivedFrom(TypeOf<LevelGameManager>()) ||
                    !item.type->IsDerivedFrom(type))
                    continue;
                const int32_t current = m_Scene->GetLevelManager(kind);
                if (current != 0 && InstanceIDToObjectNoLoad(current) != nullptr)
                {
                    ErrorFormat("Multiple managers are loaded of type: %s", item.type->className);
                    continue;
                }
                m_Scene->SetLevelManager(kind, item.instanceID);
            }
    }
    m_Scene->CreateDefaultLevelManagers();
}

void LoadSceneOperation::ActivateScene()
{
    RegisterLevelManagers();
    if (m_Mode != kSceneLoadAdditive)
        m_Scene->InstallLevelManagers();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoaded.Invoke(m_Scene->GetHandle(), &m_AwakeQueue, m_Mode);
    m_AwakeQueue.AwakeAllOrdered(kSceneAwakeFromFileMode, true);
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager* sceneManager = GetSceneManagerPtr();
    LoadOperation::IntegrateMainThread();
    if (sceneManager == nullptr || !sceneManager->IsLoading(m_Scene))
    {
        // The scene was dropped meanwhile (quit while loading) or nobody owns scenes: its objects
        // must not come alive in no scene, nor leak unregistered.
        DiscardLoadedObjects();
        SetProgress(1.0f);
        return;
    }
    sceneManager->BeginIntegration(m_Scene);
    const SceneManagerHooks& hooks = GetSceneManagerHooks();
    if (m_Mode == kSceneLoadAdditive)
    {
        m_AwakeQueue.RegisterObjects();
        ActivateScene();
    }
    else
    {
        dynamic_array<int32_t> kept(kMemTempAlloc);
        SceneRootList& keptRoots = sceneManager->GetDontDestroyOnLoadScene().GetRoots();
        for (Transform* root = keptRoots.Front(); root != nullptr; root = keptRoots.Next(*root))
            CollectKeptObjects(*root, kept);
        size_t marked = 0;
        for (int32_t id : kept)
        {
            Object* object = InstanceIDToObjectNoLoad(id);
            if (object != nullptr && (object->GetHideFlags() & kSceneLoadKeepHideFlag) == 0)
            {
                object->Object::SetHideFlags(object->GetHideFlags() | kSceneLoadKeepHideFlag);
                kept[marked++] = id;
            }
        }
        kept.resize_uninitialized(marked);
        sceneManager->DestroyPreviousWorld();
        for (int32_t id : kept)
            if (Object* object = InstanceIDToObjectNoLoad(id))
                object->Object::SetHideFlags(object->GetHideFlags() & ~kSceneLoadKeepHideFlag);

        m_AwakeQueue.RegisterObjects();
        ActivateScene();
        if (hooks.afterLoadHousekeeping != nullptr)
            hooks.afterLoadHousekeeping();
        if (m_Mode == kSceneLoadSingle)
        {
            MessageData level = MessageData::FromInt(m_Scene->GetBuildIndex());
            SendMessageToEveryone(kOnLevelWasLoaded, level);
            if (hooks.levelWasLoaded != nullptr)
                hooks.levelWasLoaded(m_Scene->GetBuildIndex());
        }
        GetGlobalCallbacks().sceneLoadCompleted.Invoke();
        if (TimeManager* time = GetTimeManagerPtr())
            time->OnLevelLoaded();
    }
    sceneManager->FinishIntegration(m_Scene, m_Mode);
    // After the scene-loaded notification (the initialise-on-load after phase listens here).
    GetGlobalCallbacks().sceneLoadedProcessed.Invoke(m_Scene->GetHandle(), &m_AwakeQueue, m_Mode);
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
}
