#include "Runtime/Assets/AssetBundle.h"

#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <algorithm>
#include <cstring>

AssetBundle::AssetBundle(MemLabel label)
    : NamedObject(label), m_RuntimeCompatibility(1), m_PreloadTable(kMemDynamicArray), m_Archive(nullptr),
      m_DataPathCached(false), m_IsStreamedSceneAssetBundle(false)
{
    SetHideFlags(kHideFlagsHideAndDontSave);
}

// The archive is released by Unload, never here.
AssetBundle::~AssetBundle() {}

template <typename TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsReading())
        m_RuntimeCompatibility = 0;
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        if (transfer.IsOldVersion(1))
        {
            // Version 1 stored bare references: every asset gets an empty preload span.
            std::multimap<core::string, PPtr<Object>> oldContainer;
            PPtr<Object> oldMain;
            transfer.Transfer(oldContainer, "m_Container");
            transfer.Transfer(oldMain, "m_MainAsset");
            m_Container.clear();
            for (const auto& entry : oldContainer)
            {
                AssetInfo info;
                info.asset = entry.second;
                m_Container.insert(std::make_pair(entry.first, info));
            }
            m_MainAsset = AssetInfo();
            m_MainAsset.asset = oldMain;
            RebuildAssetIndex();
            return;
        }
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    bool readCompatibility = true;
    if constexpr (TransferFunction::IsVersionTolerant())
        readCompatibility = !transfer.IsOldVersion(2);
    if (readCompatibility)
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
    RebuildAssetIndex();
}

TARVO_IMPLEMENT_TRANSFERS(AssetBundle)

void AssetBundle::RebuildAssetIndex()
{
    m_AssetIndex.clear_dealloc();
    for (const auto& entry : m_Container)
        m_AssetIndex.try_emplace(entry.second.asset.GetInstanceID(), entry.second);
}

bool AssetBundle::GetPreloadData(int32_t instanceID, dynamic_array<int32_t>& out) const
{
    auto it = m_AssetIndex.find(instanceID);
    if (it == m_AssetIndex.end())
        return false;
    const AssetInfo& info = it->second;
    // Spans were checked when the bundle was loaded; a bundle filled at run time is checked here.
    const int64_t begin = info.preloadIndex;
    const int64_t end = begin + info.preloadSize;
    if (begin < 0 || info.preloadSize < 0 || end > static_cast<int64_t>(m_PreloadTable.size()))
        return false;
    for (int64_t i = begin; i < end; ++i)
        out.push_back(m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
    return true;
}

void AssetBundle::GetScenePaths(std::vector<core::string>& out) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const auto& entry : m_Container)
        out.push_back(entry.first);
}

namespace
{
bool IsSpanInside(const AssetInfo& info, size_t tableSize)
{
    return info.preloadIndex >= 0 && info.preloadSize >= 0 &&
           static_cast<uint64_t>(info.preloadIndex) + static_cast<uint64_t>(info.preloadSize) <= tableSize;
}
} // namespace

bool AssetBundle::ValidatePreloadSpans(const char* displayName) const
{
    const size_t tableSize = m_PreloadTable.size();
    if (!IsSpanInside(m_MainAsset, tableSize))
    {
        ErrorFormat("The AssetBundle '%s' has a main asset preload span (%d, %d) outside its preload table of %u "
                    "entries.",
                    displayName, m_MainAsset.preloadIndex, m_MainAsset.preloadSize, static_cast<unsigned>(tableSize));
        return false;
    }
    for (const auto& entry : m_Container)
    {
        if (!IsSpanInside(entry.second, tableSize))
        {
            ErrorFormat("The AssetBundle '%s' has a preload span (%d, %d) for '%s' outside its preload table of %u "
                        "entries.",
                        displayName, entry.second.preloadIndex, entry.second.preloadSize, entry.first.c_str(),
                        static_cast<unsigned>(tableSize));
            return false;
        }
    }
    return true;
}

core::string GetAssetBundleMountName(const core::string& firstNodePath)
{
    const char* p = firstNodePath.c_str();
    if (strncmp(p, "CustomAssetBundle", 17) == 0 || strncmp(p, "CAB", 3) == 0)
        return firstNodePath + "/";
    if (strncmp(p, "BuildPlayer", 11) == 0)
        return DeletePathNameExtension(GetLastPathNameComponent(firstNodePath)) + "/";
    return core::string();
}

core::string GetAssetBundleMountPoint(const ArchiveStorageReader& archive)
{
    const auto& nodes = archive.GetNodes();
    const core::string name = nodes.empty() ? core::string() : GetAssetBundleMountName(nodes[0].path);
    return core::string("archive:/") + name;
}

void ReleaseAssetBundleDataPath(const core::string& path, bool cached)
{
    if (path.empty())
        return;
    if (cached)
    {
        // A cache replaced meanwhile holds no lock for the folder.
        if (HasCachingManager())
            GetCachingManager().UnlockEntry(path.c_str());
        return;
    }
    DeletePathRecursive(path.c_str());
    GetFileSystem().ReleaseMemoryFileSystem();
}

namespace
{
void CollectSerializedFilePaths(const ArchiveStorageReader& archive, const core::string& mountPoint,
                                std::vector<core::string>& out)
{
    for (const ArchiveNode& node : archive.GetNodes())
        if (node.flags & kNodeFlagSerializedFile)
            out.push_back(AppendPathName(mountPoint, node.path));
}

void DestroyLoadedObjectsOfStream(PersistentManager& pm, const char* path, int32_t bundleID)
{
    LabelVector<int32_t> loaded{LabelAllocator<int32_t>(kMemTempAlloc)};
    pm.CollectLoadedObjectsOfStream(path, loaded);
    std::sort(loaded.begin(), loaded.end());
    dynamic_array<int32_t> doomed(kMemTempAlloc);
    // Components added at run time to the file's game objects go with them.
    for (int32_t id : loaded)
    {
        Object* o = InstanceIDToObjectNoLoad(id);
        if (o == nullptr)
            continue;
        if (!o->IsDerivedFrom<GameObject>())
            continue;
        GameObject& go = *static_cast<GameObject*>(o);
        for (size_t i = go.GetComponentCount(); i-- > 0;)
        {
            Component& c = go.GetComponentAtIndex(i);
            if (!c.IsPersistent())
                doomed.push_back(c.GetInstanceID());
        }
    }
    // The bundle object itself goes last, on its own.
    for (int32_t id : loaded)
        if (id != bundleID && InstanceIDToObjectNoLoad(id) != nullptr)
            doomed.push_back(id);
    // The deletion takes the registry lock per batch itself; holding it here would take the
    // persistent manager's lock inside it (objects are detached from their files first).
    DeleteObjectsByInstanceID(doomed.data(), doomed.size());
}
} // namespace

void AssetBundle::Unload(bool unloadAllObjects)
{
    GetAssetBundleManager().UnregisterAssetBundle(this);
    if (m_Archive == nullptr)
    {
        ErrorStringObject("Resource file has already been unloaded.", GetInstanceID());
        return;
    }
    const int32_t selfID = GetInstanceID();
    const core::string dataPath = m_DataPath;
    const bool cached = m_DataPathCached;
    ArchiveStorageReader* archive = m_Archive;
    m_Archive = nullptr;
    const core::string mountPoint = GetAssetBundleMountPoint(*archive);
    std::vector<core::string> paths;
    CollectSerializedFilePaths(*archive, mountPoint, paths);

    PersistentManager* pm = GetPersistentManagerPtr();
    if (pm != nullptr)
        for (const core::string& path : paths)
        {
            if (unloadAllObjects)
                DestroyLoadedObjectsOfStream(*pm, path.c_str(), selfID);
            pm->ForgetStream(path.c_str());
        }

    // The bundle object goes now: only the copies above are used from here on.
    DestroyObjectByInstanceID(selfID);

    if (pm != nullptr)
        for (const core::string& path : paths)
            pm->UnloadStream(path.c_str(), true);
    GetAssetBundleFileSystem().UnmountBundle(archive);
    archive->Release(kMemFile);
    ReleaseAssetBundleDataPath(dataPath, cached);
}

void RegisterClass_AssetBundle()
{
    RegisterNativeClass({&TypeContainer<AssetBundle>::rtti, TypeOf<NamedObject>(), "AssetBundle", "",
                         kAssetBundleClassID, sizeof(AssetBundle), &ProduceObjectOfClass<AssetBundle>, false, false,
                         nullptr, nullptr, nullptr});
}
