/*
 * Routes paths under one prefix to whatever serves them and does no file work of its own. Attach
 * looks for a redirect first, then passes the entry to the archive file system, or to the local
 * one while no bundle has ever been mounted. The handler mounts itself with the first bundle or
 * redirect and unmounts when the last of both is gone. A single shared instance is created on
 * demand.
 */
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/LocalFileSystem.h"

#include <atomic>
#include <cstring>

AssetBundleFileSystem::AssetBundleFileSystem(const char* prefix)
    : m_Archives(nullptr), m_Prefix(prefix), m_Registered(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // This can run during static clean-up, so the file system is asked for only if it still
    // exists.
    if (m_Registered && HasFileSystem())
        GetFileSystem().Unmount(this);
    if (m_Archives)
        TARVO_DELETE(m_Archives, kMemFile);
}

void AssetBundleFileSystem::EnsureRegistered()
{
    if (!m_Registered)
    {
        GetFileSystem().Mount(this);
        m_Registered = true;
    }
}

bool AssetBundleFileSystem::MountBundle(ArchiveStorageReader* reader)
{
    EnsureRegistered();
    // Created for the first bundle and kept until destruction, even with no readers left;
    // TryUnregister therefore asks HasReaders.
    if (m_Archives == nullptr)
        m_Archives = TARVO_NEW(ArchiveFileSystem, kMemFile)(m_Prefix.c_str());
    return m_Archives->AddReader(reader);
}

void AssetBundleFileSystem::UnmountBundle(ArchiveStorageReader* reader)
{
    if (m_Archives == nullptr)
        return;
    m_Archives->RemoveReader(reader);
    TryUnregister();
}

bool AssetBundleFileSystem::AddRedirect(const char* path, const char* target)
{
    const char* key = SkipPathPrefix(path, m_Prefix.c_str(), m_Prefix.size(), true);
    // A target under the prefix would send Attach back here without end.
    if (key[0] == '\0' || target == nullptr || HandlesPath(target) || !IsPathLengthValid(strlen(target)))
        return false;
    EnsureRegistered();
    // A second redirect for the same path replaces the first. The key has no prefix, as in
    // RemoveRedirect and Attach, which must build it the same way to find it.
    m_Redirects[core::string(key)] = core::string(target);
    return true;
}

void AssetBundleFileSystem::RemoveRedirect(const char* path)
{
    m_Redirects.erase(core::string(SkipPathPrefix(path, m_Prefix.c_str(), m_Prefix.size(), true)));
    TryUnregister();
}

void AssetBundleFileSystem::TryUnregister()
{
    // With redirects only, no archive file system exists yet: nothing else keeps the handler.
    if (m_Registered && m_Redirects.empty() && (m_Archives == nullptr || !m_Archives->HasReaders()))
    {
        GetFileSystem().Unmount(this);
        m_Registered = false;
    }
}

bool AssetBundleFileSystem::HandlesPath(const char* path)
{
    return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    return IsAbsolutePath(path) ? core::string(path) : AppendPathName(m_Prefix, path);
}

void AssetBundleFileSystem::Attach(FileEntry& entry)
{
    const char* key = SkipPathPrefix(entry.GetPath(), m_Prefix.c_str(), m_Prefix.size(), true);
    auto redirect = m_Redirects.find(key);
    if (redirect != m_Redirects.end())
    {
        const core::string target = redirect->second;
        // The handler is looked up at each attach, so the target's handler need not be mounted yet
        // when the redirect is added.
        FileSystemHandler* handler = GetFileSystem().FindHandler(target.c_str());
        entry.BindToHandler(target.c_str(), handler);
        return;
    }
    FileSystemHandler* handler = m_Archives ? static_cast<FileSystemHandler*>(m_Archives)
                                            : static_cast<FileSystemHandler*>(GetFileSystem().GetLocalFileSystem());
    handler->Attach(entry);
}

bool AssetBundleFileSystem::DeleteRecursive(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}

namespace
{
std::atomic<AssetBundleFileSystem*> g_AssetBundleFileSystem{nullptr};
Mutex g_AssetBundleFileSystemMutex;

// Nothing is built at start-up; the registrar is there for its clean-up half.
void NoAssetBundleFileSystemInit(void*) {}

void DestroyAssetBundleFileSystem(void*)
{
    // The exchange takes the pointer out before deleting, so a repeated call finds null.
    if (AssetBundleFileSystem* fs = g_AssetBundleFileSystem.exchange(nullptr))
        TARVO_DELETE(fs, kMemFile);
}

StaticInitRegistrar g_AssetBundleFileSystemCleanup(NoAssetBundleFileSystemInit, DestroyAssetBundleFileSystem);
} // namespace

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    // Once the instance exists, callers skip the mutex; the acquire load makes its finished
    // construction visible to them.
    if (AssetBundleFileSystem* fs = g_AssetBundleFileSystem.load(std::memory_order_acquire))
        return *fs;
    Mutex::AutoLock lock(g_AssetBundleFileSystemMutex);
    // Checked again under the lock, since another thread may have created it while this one
    // waited.
    if (g_AssetBundleFileSystem.load() == nullptr)
        g_AssetBundleFileSystem.store(TARVO_NEW(AssetBundleFileSystem, kMemFile)("archive:/"));
    return *g_AssetBundleFileSystem.load();
}
