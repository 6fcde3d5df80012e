/*
 * Tracks which loaded bundle answers for a name or a scene, and works out which objects have to be
 * read along with a given set. Registration fills a sorted name vector and two scene maps; removal
 * compares pointers, so it takes out just the entries that still belong to the leaving bundle. A
 * preload request walks from IDs to the spans listed by a bundle or its dependencies, then hands
 * the whole set to the sorter, which asks the persistent manager for file positions. The manager
 * is built on first use and destroyed by a registered clean-up.
 */
#include "Runtime/Assets/AssetBundleManager.h"

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Settings/BuildSettings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <tuple>

class GameScript;

namespace
{
// "Assets/Levels/Intro.tarvo" gives "Intro". Registering and unregistering both derive the
// m_ScenesByName key here; with different rules, removal would miss entries.
core::string SceneNameOfPath(const core::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

struct NameLess
{
    bool operator()(const std::pair<core::string, AssetBundle*>& a, const char* b) const
    {
        return strcmp(a.first.c_str(), b) < 0;
    }
};

// Takes the read lock unless the caller already holds it, since the lock is not recursive. The
// same flag keeps the destructor from releasing a lock this scope did not take.
class ReadLockScope
{
  public:
    ReadLockScope(ReadWriteLock& lock, bool held) : m_Lock(lock), m_Held(held)
    {
        if (!m_Held)
            m_Lock.ReadLock();
    }
    ~ReadLockScope()
    {
        if (!m_Held)
            m_Lock.ReadUnlock();
    }
    ReadLockScope(const ReadLockScope&) = delete;
    ReadLockScope& operator=(const ReadLockScope&) = delete;

  private:
    ReadWriteLock& m_Lock;
    bool m_Held;
};
} // namespace

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<core::string> scenes;
    bundle->GetScenePaths(scenes);
    m_Lock.WriteLock();
    if (!bundle->IsStreamedSceneAssetBundle())
    {
        const char* name = bundle->GetAssetBundleName().c_str();
        auto it = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess());
        // A second bundle of the same name takes over the entry, so dependency look-ups find the
        // newer one. A new name goes in at the lower bound: with "a" and "c" present, "b" lands
        // before "c".
        if (it != m_BundlesByName.end() && strcmp(it->first.c_str(), name) == 0)
            it->second = bundle;
        else
            m_BundlesByName.insert(it, std::make_pair(bundle->GetAssetBundleName(), bundle));
    }
    for (const core::string& path : scenes)
    {
        // For scenes the first registration wins, unlike for names: emplace leaves an existing
        // path alone, and the later bundle gets no entry for that scene. Two different paths with
        // the same scene name share the first one's name entry, without a warning.
        auto inserted = m_ScenesByPath.emplace(path, bundle);
        if (inserted.second)
            m_ScenesByName.emplace(SceneNameOfPath(path), bundle);
        else
            WarningFormat("Scene '%s' from AssetBundle '%s' is already registered with another AssetBundle '%s'.",
                          path.c_str(), bundle->GetName(), inserted.first->second->GetName());
    }
    m_Lock.WriteUnlock();
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<core::string> scenes;
    bundle->GetScenePaths(scenes);
    m_Lock.WriteLock();
    if (!bundle->IsStreamedSceneAssetBundle())
    {
        const char* name = bundle->GetAssetBundleName().c_str();
        auto it = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess());
        // Only this bundle's own registration: a later bundle of the same name keeps its entry.
        if (it != m_BundlesByName.end() && strcmp(it->first.c_str(), name) == 0 && it->second == bundle)
            m_BundlesByName.erase(it);
    }
    // Both maps are checked against the pointer, because a scene lost to an earlier registration
    // belongs to another bundle and has to stay.
    for (const core::string& path : scenes)
    {
        auto byPath = m_ScenesByPath.find(path);
        if (byPath != m_ScenesByPath.end() && byPath->second == bundle)
            m_ScenesByPath.erase(byPath);
        auto byName = m_ScenesByName.find(SceneNameOfPath(path));
        if (byName != m_ScenesByName.end() && byName->second == bundle)
            m_ScenesByName.erase(byName);
    }
    m_Lock.WriteUnlock();
}

AssetBundle* AssetBundleManager::FindAssetBundleByName(const char* name) const
{
    auto it = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess());
    if (it != m_BundlesByName.end() && strcmp(it->first.c_str(), name) == 0)
        return it->second;
    return nullptr;
}

bool AssetBundleManager::FindSceneAssetBundle(const core::string& scene, AssetBundle*& bundle,
                                              core::string& scenePath) const
{
    if (strchr(scene.c_str(), '/') == nullptr)
    {
        auto it = m_ScenesByName.find(scene);
        if (it == m_ScenesByName.end())
            return false;
        bundle = it->second;
        // The name map stores just the bundle, so the full path is recovered from the container's
        // keys, ignoring case. If no key matches, the result is still true and scenePath keeps the
        // value it came in with.
        for (const auto& entry : bundle->GetContainer())
        {
            const core::string name = SceneNameOfPath(entry.first);
            if (name.size() == scene.size() && StrICmp(name.c_str(), scene.c_str()) == 0)
            {
                scenePath = entry.first;
                break;
            }
        }
        return true;
    }
    // A path that starts at Assets and ends in the scene extension is used as it stands; others go
    // through ToSceneAssetPath first.
    const bool complete =
        BeginsWithPath(scene, "Assets") && EndsWithCaseInsensitive(scene.c_str(), scene.size(), ".tarvo", 6);
    const core::string key = complete ? scene : ToSceneAssetPath(scene);
    auto it = m_ScenesByPath.find(key);
    if (it == m_ScenesByPath.end())
        return false;
    bundle = it->second;
    scenePath = it->first;
    return true;
}

bool AssetBundleManager::GetScenePathInAssetBundle(const core::string& scene, core::string& archivePath,
                                                   core::string& scenePath)
{
    m_Lock.ReadLock();
    AssetBundle* bundle = nullptr;
    // The result is not needed: bundle stays null for an unknown scene, and the archive test below
    // covers that case too.
    FindSceneAssetBundle(scene, bundle, scenePath);
    ArchiveStorageReader* archive = bundle != nullptr ? bundle->GetArchive() : nullptr;
    if (archive == nullptr || !archive->IsDirectoryComplete() || archive->GetNodes().empty())
    {
        m_Lock.ReadUnlock();
        return false;
    }
    // Copied while the lock is held, because another thread may unload the bundle and its archive
    // once it is released.
    const core::string firstNode = archive->GetNodes()[0].path;
    m_Lock.ReadUnlock();
    archivePath = AppendPathName(core::string("archive:/") + GetAssetBundleMountName(firstNode),
                                 core::string("BuildPlayer-") + SceneNameOfPath(scene));
    return true;
}

// The bundle itself is asked first, then its dependencies in their listed order; the first that
// knows the ID wins. Names with no registered bundle are skipped.
AssetBundle* AssetBundleManager::FindAssetBundleContainingObject(int32_t instanceID, AssetBundle* bundle,
                                                                 const std::vector<core::string>& dependencies,
                                                                 dynamic_array<int32_t>& preload, bool lockHeld)
{
    ReadLockScope lock(m_Lock, lockHeld);
    if (bundle != nullptr && bundle->GetPreloadData(instanceID, preload))
        return bundle;
    for (const core::string& name : dependencies)
    {
        AssetBundle* dependency = FindAssetBundleByName(name.c_str());
        if (dependency != nullptr && dependency->GetPreloadData(instanceID, preload))
            return dependency;
    }
    return nullptr;
}

void AssetBundleManager::CollectPreloadData(AssetBundle* bundle, const std::vector<core::string>& dependencies,
                                            dynamic_array<int32_t>& instanceIDs, bool scriptsOnly, bool lockHeld)
{
    struct Work
    {
        int32_t id;
        AssetBundle* bundle;
        const std::vector<core::string>* dependencies;
    };
    // Holds the starting IDs and those reached from them. Because an ID is inserted before it is
    // followed, cycles end: if 1 lists 2 and 2 lists 1, the second meeting with 1 adds no work.
    std::set<int32_t> visited;
    std::vector<Work> work;
    auto pushUnseen = [&](const int32_t* ids, size_t count, AssetBundle* b, const std::vector<core::string>* names)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (!visited.insert(ids[i]).second)
                continue;
            // An ID whose object is live is not followed further, but it stays in visited and
            // therefore in the result.
            LockObjectRegistry();
            const bool live = InstanceIDToObjectNoLoad(ids[i]) != nullptr;
            UnlockObjectRegistry();
            if (!live)
                work.push_back({ids[i], b, names});
        }
    };
    pushUnseen(instanceIDs.data(), instanceIDs.size(), bundle, &dependencies);
    dynamic_array<int32_t> preload(kMemTempAlloc);
    while (!work.empty())
    {
        const Work w = work.back();
        work.pop_back();
        // Each ID carries the bundle it was found through: one listed by a dependency is searched
        // for in that dependency and its own dependencies, not in the starting bundle's.
        AssetBundle* found = FindAssetBundleContainingObject(w.id, w.bundle, *w.dependencies, preload, lockHeld);
        if (found != nullptr)
            pushUnseen(preload.data(), preload.size(), found, &found->GetDependencies());
        preload.clear();
    }
    instanceIDs.clear();
    for (int32_t id : visited)
        instanceIDs.push_back(id);
    SortPreloadIDsForReading(instanceIDs, scriptsOnly);
}

std::vector<AssetBundle*> AssetBundleManager::GetAssetBundles() const
{
    std::vector<AssetBundle*> bundles;
    m_Lock.ReadLock();
    for (const auto& entry : m_BundlesByName)
        bundles.push_back(entry.second);
    for (const auto& entry : m_ScenesByPath)
        if (std::find(bundles.begin(), bundles.end(), entry.second) == bundles.end())
            bundles.push_back(entry.second);
    m_Lock.ReadUnlock();
    return bundles;
}

// GetAssetBundles has released its read lock before the loop starts, so unregistering can take the
// write lock.
void UnloadAllAssetBundlesAtExit()
{
    // Unloading unregisters, so the list is taken first.
    for (AssetBundle* bundle : GetAssetBundleManager().GetAssetBundles())
        bundle->Unload(false);
}

bool FindAssetBundleScene(const char* name, core::string* scenePath, core::string* filePath)
{
    core::string archivePath;
    core::string path;
    if (name == nullptr || !GetAssetBundleManager().GetScenePathInAssetBundle(core::string(name), archivePath, path))
        return false;
    if (scenePath != nullptr)
        *scenePath = path;
    if (filePath != nullptr)
        *filePath = archivePath;
    return true;
}

void SortPreloadIDsForReading(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly)
{
    if (instanceIDs.empty())
        return;
    struct Keyed
    {
        int key;
        int stream;
        int64_t pathID;
        int32_t id;
    };
    const TypeRecord* script = TypeOf<GameScript>();
    PersistentManager* pm = GetPersistentManagerPtr();
    std::vector<Keyed> kept;
    for (int32_t id : instanceIDs)
    {
        const TypeRecord* type = pm != nullptr ? pm->GetStoredClass(id) : nullptr;
        int stream = -1;
        int64_t pathID = 0;
        // An ID the persistent manager can't place gets stream -1 and path ID 0, which puts it
        // ahead of streams numbered from 0. Without a manager no class is known either, so
        // scriptsOnly leaves an empty list.
        if (pm == nullptr || !pm->InstanceIDToStreamAndPathID(id, stream, pathID))
        {
            stream = -1;
            pathID = 0;
        }
        const bool isScript = type != nullptr && type == script;
        if (scriptsOnly && !isScript)
            continue;
        kept.push_back({isScript ? -1 : 0, stream, pathID, id});
    }
    // Scripts have key -1 and come first. A script in stream 3 and two other objects in stream 1
    // with path IDs 20 and 5 are ordered script, 5, 20.
    std::sort(kept.begin(), kept.end(),
              [](const Keyed& a, const Keyed& b)
              { return std::tie(a.key, a.stream, a.pathID) < std::tie(b.key, b.stream, b.pathID); });
    instanceIDs.clear();
    for (const Keyed& k : kept)
        instanceIDs.push_back(k.id);
}

namespace
{
std::atomic<AssetBundleManager*> g_AssetBundleManager{nullptr};
Mutex g_AssetBundleManagerMutex;

void NoAssetBundleManagerInit(void*) {}

void DestroyAssetBundleManager(void*)
{
    if (AssetBundleManager* manager = g_AssetBundleManager.exchange(nullptr))
        TARVO_DELETE(manager, kMemManager);
}

StaticInitRegistrar g_AssetBundleManagerCleanup(NoAssetBundleManagerInit, DestroyAssetBundleManager, 1);
} // namespace

AssetBundleManager& GetAssetBundleManager()
{
    // Once the manager exists, calls end here without the mutex; acquire makes its construction
    // visible to this thread. The second test, under the mutex, lets just one of several first
    // callers build it.
    if (AssetBundleManager* manager = g_AssetBundleManager.load(std::memory_order_acquire))
        return *manager;
    Mutex::AutoLock lock(g_AssetBundleManagerMutex);
    if (g_AssetBundleManager.load() == nullptr)
        g_AssetBundleManager.store(TARVO_NEW(AssetBundleManager, kMemManager)());
    return *g_AssetBundleManager.load();
}
