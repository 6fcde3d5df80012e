#include "Runtime/Assets/AssetBundleLoadOperation.h"

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Settings/BuildSettings.h"

#include <cstring>
#include <vector>

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const char* displayName)
    : m_DataPathCached(false), m_Archive(nullptr), m_BundleInstanceID(0), m_ExpectedCRC(0), m_ArchiveSize(0),
      m_Result(kAssetBundleLoadOk), m_DisplayName(displayName != nullptr ? displayName : ""),
      m_CompatibilityChecks(true)
{
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    DestroyArchive();
    ReleaseAssetBundleDataPath(m_DataPath, m_DataPathCached);
}

void AssetBundleLoadFromAsyncOperation::DestroyArchive()
{
    if (m_Archive != nullptr)
        m_Archive->Release(kMemFile);
    m_Archive = nullptr;
}

bool AssetBundleLoadFromAsyncOperation::IsDone()
{
    return GetResultCode() != kAssetBundleLoadOk || PreloadManagerOperation::IsDone();
}

void AssetBundleLoadFromAsyncOperation::SetResult(int32_t code, const char* message)
{
    int32_t expected = kAssetBundleLoadOk;
    if (code == kAssetBundleLoadOk || !m_Result.compare_exchange_strong(expected, code))
        return;
    Mutex::AutoLock lock(m_MessageMutex);
    m_ErrorMessage = message != nullptr ? core::string(message) : GetResultMessage(code);
}

core::string AssetBundleLoadFromAsyncOperation::GetErrorMessage()
{
    Mutex::AutoLock lock(m_MessageMutex);
    return m_ErrorMessage;
}

core::string AssetBundleLoadFromAsyncOperation::GetResultMessage(int32_t code) const
{
    const char* name = m_DisplayName.c_str();
    switch (code)
    {
    case kAssetBundleLoadOk:
        return core::string();
    case kAssetBundleLoadCancelled:
        return Format("Cancelled loading AssetBundle '%s'.", name);
    case kAssetBundleLoadInvalidCRC:
        return Format("AssetBundle '%s' has invalid crc!", name);
    case kAssetBundleLoadCacheFailed:
        return Format("Failed to initialize cache for the AssetBundle '%s'.", name);
    case kAssetBundleLoadNotAValidBundle:
        return Format("The '%s' file is not a valid AssetBundle.", name);
    case kAssetBundleLoadNoSerializedData:
        return Format("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.", name);
    case kAssetBundleLoadIncompatible:
        return Format("The AssetBundle '%s' can't be loaded because it was not built with the right version or "
                      "build target.",
                      name);
    case kAssetBundleLoadAlreadyLoaded:
        return Format("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is "
                      "already loaded.",
                      name);
    case kAssetBundleLoadReadFailed:
        return Format("Failed to read data for the AssetBundle '%s'.", name);
    case kAssetBundleLoadDecompressFailed:
        return Format("Failed to decompress data for the AssetBundle '%s'.", name);
    case kAssetBundleLoadCacheEntryGone:
        return Format("The cached copy of the AssetBundle '%s' is no longer in the cache.", name);
    default:
        return Format("The AssetBundle '%s' can't be loaded because of internal error.", name);
    }
}

AssetBundle* AssetBundleLoadFromAsyncOperation::CompleteAndGetAssetBundle()
{
    PreloadManager& preload = GetPreloadManager();
    while (!IsDone())
        if (!preload.UpdatePreloadingSingleStep(PreloadManager::kStepWaitingForAll, PreloadManager::kUnlimitedBudget) &&
            !preload.IsLoadingOrQueued())
            break;
    return GetAssetBundle();
}

AssetBundle* AssetBundleLoadFromAsyncOperation::GetAssetBundle() const
{
    const int32_t id = GetAssetBundleInstanceID();
    Object* o = id != 0 ? InstanceIDToObjectNoLoad(id) : nullptr;
    return o != nullptr && o->IsDerivedFrom<AssetBundle>() ? static_cast<AssetBundle*>(o) : nullptr;
}

int AssetBundleLoadFromAsyncOperation::OpenArchive(const char* path, uint64_t startOffset)
{
    DestroyArchive();
    m_Archive = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    if (m_Archive->OpenArchive(path, startOffset) != kArchiveReadOk)
    {
        DestroyArchive();
        return -1;
    }
    if (!m_Archive->IsDirectoryComplete() || m_Archive->HasStreamedCompressedBlock())
    {
        DestroyArchive();
        return 1;
    }
    if (!VerifyCRC())
    {
        DestroyArchive();
        return -1;
    }
    uint64_t size = 0;
    for (const StorageBlock& block : m_Archive->GetBlocksInfo().blocks)
        size += block.compressedSize;
    m_ArchiveSize = size;
    m_Archive->ReleaseFile();
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::VerifyCRC()
{
    if (m_Archive == nullptr)
        return false;
    if (m_ExpectedCRC == 0)
        return true;
    uint64_t total = 0;
    for (const StorageBlock& block : m_Archive->GetBlocksInfo().blocks)
        total += block.uncompressedSize;
    constexpr uint64_t kPiece = 0x8000;
    uint8_t* buffer = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempAlloc, kPiece));
    uint32_t crc = CRC32Begin();
    for (uint64_t position = 0; position < total;)
    {
        uint64_t read = 0;
        const uint64_t want = total - position < kPiece ? total - position : kPiece;
        if (!m_Archive->Read(position, want, buffer, &read) || read == 0)
            break;
        crc = UpdateCRC32(crc, buffer, static_cast<size_t>(read));
        position += read;
    }
    TARVO_FREE(kMemTempAlloc, buffer);
    crc = CRC32End(crc);
    if (crc == m_ExpectedCRC)
        return true;
    SetResult(kAssetBundleLoadInvalidCRC,
              Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                     m_ExpectedCRC, crc, m_DisplayName.c_str())
                  .c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    if (LoadBundle())
        return;
    const int32_t code = GetResultCode();
    if (code != kAssetBundleLoadOk && code != kAssetBundleLoadCancelled)
        ErrorString(GetErrorMessage().c_str());
}

namespace
{
void UnloadBundleStreams(PersistentManager& pm, const std::vector<core::string>& paths)
{
    for (const core::string& path : paths)
        pm.UnloadStream(path.c_str(), true);
}
} // namespace

bool AssetBundleLoadFromAsyncOperation::LoadBundle()
{
    if (GetResultCode() != kAssetBundleLoadOk)
    {
        DestroyArchive();
        return false;
    }
    if (m_Archive == nullptr)
        return false;
    const auto& nodes = m_Archive->GetNodes();
    m_Archive->SetMountPrefix(nodes.empty() ? core::string() : GetAssetBundleMountName(nodes[0].path));
    const core::string mountPoint = GetAssetBundleMountPoint(*m_Archive);
    std::vector<core::string> paths;
    for (const ArchiveNode& node : nodes)
        if (node.flags & kNodeFlagSerializedFile)
            paths.push_back(AppendPathName(mountPoint, node.path));
    if (paths.empty())
    {
        SetResult(kAssetBundleLoadNoSerializedData);
        return false;
    }
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        SetResult(kAssetBundleLoadReadFailed);
        return false;
    }
    PersistentManager& pm = *manager;
    pm.Lock();
    for (const core::string& path : paths)
    {
        if (pm.IsStreamOpen(path.c_str()))
        {
            pm.Unlock();
            SetResult(kAssetBundleLoadAlreadyLoaded);
            return false;
        }
    }
    GetAssetBundleFileSystem().MountBundle(m_Archive);
    for (const core::string& path : paths)
    {
        bool ok = pm.LoadExternalStream(path.c_str(), path.c_str(), 256, 0);
        if (ok && m_CompatibilityChecks)
            ok = CheckTypes(path.c_str());
        else if (!ok)
            SetResult(kAssetBundleLoadIncompatible);
        if (!ok)
        {
            pm.Unlock();
            UnloadBundleStreams(pm, paths);
            GetAssetBundleFileSystem().UnmountBundle(m_Archive);
            return false;
        }
    }
    pm.Unlock();
    return MakeBundle(paths[0]);
}

bool AssetBundleLoadFromAsyncOperation::CheckTypes(const char* path)
{
    SerializedFile* file = GetPersistentManager().GetSerializedFile(path);
    if (file == nullptr)
    {
        SetResult(kAssetBundleLoadIncompatible);
        return false;
    }
    if (file->HasTypeTrees())
        return true;
    BuildSettings* settings = GetBuildSettingsPtr();
    for (const FileTypeRecord& record : file->GetTypes())
    {
        SerializedHash128 expected;
        const bool script = record.classID == kGameBehaviourClassID;
        if (settings != nullptr)
        {
            if (script)
            {
                SerializedHash128 scriptID;
                memcpy(scriptID.bytes, record.scriptIDHash, sizeof scriptID.bytes);
                expected = settings->GetScriptHash(scriptID);
            }
            else if (const TypeRecord* type = FindTypeByPersistentClassID(record.classID))
                expected = settings->GetRuntimeClassHash(type);
        }
        if (memcmp(expected.bytes, record.typeHash, sizeof expected.bytes) == 0)
            continue;
        const char* name = m_DisplayName.c_str();
        SetResult(kAssetBundleLoadIncompatible,
                  script
                      ? Format("The AssetBundle '%s' could not be loaded because it references scripts that are not "
                               "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                               name)
                            .c_str()
                      : Format("The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                               "incompatible version. Rebuild the AssetBundle to fix this error.",
                               name)
                            .c_str());
        return false;
    }
    return true;
}

bool AssetBundleLoadFromAsyncOperation::MakeBundle(const core::string& firstPath)
{
    PersistentManager& pm = GetPersistentManager();
    const TypeRecord* bundleType = TypeOf<AssetBundle>();
    AssetBundle* bundle = nullptr;
    for (int64_t pathID : {int64_t(1), int64_t(2)})
    {
        if (pm.GetStoredClassFromPath(firstPath.c_str(), pathID) != bundleType)
            continue;
        Object* o = PPtr<Object>(pm.GetInstanceIDFromPath(firstPath.c_str(), pathID)).Dereference();
        if (o != nullptr && o->IsDerivedFrom(bundleType))
            bundle = static_cast<AssetBundle*>(o);
        break;
    }
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(Object::Produce(bundleType, 0, kMemBaseObject, kCreateObjectDefault));
        bundle->ResetDefaults();
        bundle->OnAfterLoad(4);
        bundle->SetRuntimeCompatibility(0);
    }
    bundle->SetArchive(m_Archive);
    m_Archive = nullptr;
    bundle->SetDataPath(m_DataPath, m_DataPathCached);
    m_DataPath.clear();
    m_DataPathCached = false;

    // Spans come from the file: one outside the table would read past it later.
    if (!bundle->ValidatePreloadSpans(m_DisplayName.c_str()))
    {
        SetResult(kAssetBundleLoadNotAValidBundle);
        bundle->Unload(true);
        return false;
    }
    if (m_CompatibilityChecks && bundle->GetRuntimeCompatibility() == 0)
    {
        SetResult(kAssetBundleLoadIncompatible,
                  Format("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                         "version of the Tarvo runtime. Rebuild the AssetBundle to fix this error.",
                         m_DisplayName.c_str())
                      .c_str());
        bundle->Unload(true);
        return false;
    }
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    m_BundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_seq_cst);
    return true;
}
