#pragma once
// The process's registry of loaded bundles: by bundle name (to follow dependencies) and, for
// streamed-scene bundles, by scene path and scene name. Many threads read it under its
// reader-writer lock; loading and unloading write it. The lock is not recursive: a caller that
// holds it passes lockHeld instead of locking again.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"

#include <map>
#include <utility>
#include <vector>

class AssetBundle;

class AssetBundleManager
{
  public:
    AssetBundleManager() = default;
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void RegisterAssetBundle(AssetBundle* bundle);
    void UnregisterAssetBundle(AssetBundle* bundle);

    // The caller holds the lock (read or write).
    AssetBundle* FindAssetBundleByName(const char* name) const;
    bool FindSceneAssetBundle(const core::string& scene, AssetBundle*& bundle, core::string& scenePath) const;

    // "archive:/<mount name>/BuildPlayer-<scene name>" and the scene's path in its bundle.
    bool GetScenePathInAssetBundle(const core::string& scene, core::string& archivePath, core::string& scenePath);

    // Every ID whose object is not live is followed into the bundle (or the named dependencies)
    // that lists it, and its preload span is added, transitively; the result is ordered for
    // reading (scripts first, then by file and path ID).
    void CollectPreloadData(AssetBundle* bundle, const std::vector<core::string>& dependencies,
                            dynamic_array<int32_t>& instanceIDs, bool scriptsOnly, bool lockHeld);
    AssetBundle* FindAssetBundleContainingObject(int32_t instanceID, AssetBundle* bundle,
                                                 const std::vector<core::string>& dependencies,
                                                 dynamic_array<int32_t>& preload, bool lockHeld);
    // Nothing registers pending loads, so this answers nothing.
    void CollectReferencedObjectIDs(dynamic_array<int32_t>& out) { (void)out; }

    // Every registered bundle (by name or by scene), each once.
    std::vector<AssetBundle*> GetAssetBundles() const;

    ReadWriteLock& GetLock() { return m_Lock; }

  private:
    std::vector<std::pair<core::string, AssetBundle*>> m_BundlesByName; // sorted by strcmp
    std::map<core::string, AssetBundle*> m_ScenesByPath;
    std::map<core::string, AssetBundle*> m_ScenesByName;
    mutable ReadWriteLock m_Lock;
};

AssetBundleManager& GetAssetBundleManager();

// Player shut-down: every bundle still loaded gives back its archive, streams and data folder; its
// objects stay for the engine's last clean-up. Main thread.
void UnloadAllAssetBundlesAtExit();

// The scene manager's bundle-scene look-up (SceneManagerHooks::findBundleScene): the scene's path
// in its bundle and the bundle's scene file ("archive:/<mount name>/BuildPlayer-<scene>").
bool FindAssetBundleScene(const char* name, core::string* scenePath, core::string* filePath);

// Orders IDs for reading: scripts first, then by file and path ID; with scriptsOnly only scripts stay.
void SortPreloadIDsForReading(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly);
