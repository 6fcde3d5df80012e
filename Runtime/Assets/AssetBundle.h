#pragma once
// An asset bundle: the object that describes the serialized files of one archive. It lists the
// asset paths it offers (with each asset's span of objects to preload), the bundles its assets
// depend on, and owns the archive its files are read from while it is loaded.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <map>
#include <vector>

class ArchiveStorageReader;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

class AssetBundle : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Paths in order; equal paths keep the order they were added in.
    typedef std::multimap<core::string, AssetInfo> Container;

    explicit AssetBundle(MemLabel label);
    ~AssetBundle() override;

    static const char* GetTypeString() { return "AssetBundle"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    void RebuildAssetIndex();
    // Appends the preload span of the asset; false when no container entry names it.
    bool GetPreloadData(int32_t instanceID, dynamic_array<int32_t>& out) const;
    // The container's paths, for a streamed-scene bundle only.
    void GetScenePaths(std::vector<core::string>& out) const;
    // True when every preload span lies inside the preload table (spans come from the file).
    bool ValidatePreloadSpans(const char* displayName) const;

    // Unregisters the bundle, forgets (or, with unloadAllObjects, destroys) what was loaded from
    // its files, destroys the bundle object and releases its archive and data folder.
    void Unload(bool unloadAllObjects);

    dynamic_array<PPtr<Object>>& GetPreloadTable() { return m_PreloadTable; }
    Container& GetContainer() { return m_Container; }
    const Container& GetContainer() const { return m_Container; }
    AssetInfo& GetMainAsset() { return m_MainAsset; }

    ArchiveStorageReader* GetArchive() const { return m_Archive; }
    // Takes over the caller's reference.
    void SetArchive(ArchiveStorageReader* archive) { m_Archive = archive; }
    const core::string& GetDataPath() const { return m_DataPath; }
    bool IsDataPathCached() const { return m_DataPathCached; }
    void SetDataPath(const core::string& path, bool cached)
    {
        m_DataPath = path;
        m_DataPathCached = cached;
    }

    const core::string& GetAssetBundleName() const { return m_AssetBundleName; }
    void SetAssetBundleName(const char* name) { m_AssetBundleName = name; }
    std::vector<core::string>& GetDependencies() { return m_Dependencies; }
    const std::vector<core::string>& GetDependencies() const { return m_Dependencies; }
    bool IsStreamedSceneAssetBundle() const { return m_IsStreamedSceneAssetBundle; }
    void SetIsStreamedSceneAssetBundle(bool streamed) { m_IsStreamedSceneAssetBundle = streamed; }
    uint32_t GetRuntimeCompatibility() const { return m_RuntimeCompatibility; }
    void SetRuntimeCompatibility(uint32_t value) { m_RuntimeCompatibility = value; }

  private:
    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    core::hash_map<int32_t, AssetInfo> m_AssetIndex;
    ArchiveStorageReader* m_Archive;
    core::string m_DataPath;
    bool m_DataPathCached;
    core::string m_AssetBundleName;
    std::vector<core::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;
};

// The persistent class ID chosen for bundles (the generated class list has no line for them).
constexpr int32_t kAssetBundleClassID = 142;

// Registers the class (a class list of the registration unit). The class joins the class tree
// after the generated list, so it is registered before runtime indices are assigned.
void RegisterClass_AssetBundle();

// "archive:/" followed by the mount name of an archive whose first node has this path:
// "CAB…"/"CustomAssetBundle…" → the path and "/", "BuildPlayer…" → its last component without
// extension and "/", anything else → nothing.
core::string GetAssetBundleMountName(const core::string& firstNodePath);
core::string GetAssetBundleMountPoint(const ArchiveStorageReader& archive);

// The folders a bundle or its loading operation owns: a cached folder is handed back to the
// download cache; a temporary one is deleted (and the memory file system released).
void ReleaseAssetBundleDataPath(const core::string& path, bool cached);
