/*
 * Decides which handler serves a path and owns the process-wide registry that does so. FindHandler
 * asks the mounted handlers, newest first, and falls back to the root handler: the local file
 * system alone, or a HandlerChain once a player archive is installed. The chain tries its own
 * handlers on throwaway copies of the caller's entry and passes on the result. m_Lock guards the
 * mount list and the root, while separate mutexes cover the memory file system's use count, the
 * current directory and the registry's creation.
 */
#include "Runtime/FileSystem/FileSystem.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

// ---------------------------------------------------------------------------------------------
// HandlerChain (newest handler first)

#define FOR_EACH_HANDLER_NEWEST_FIRST(h)                                                                               \
    for (size_t index = m_Handlers.size(); index-- > 0;)                                                               \
        if (FileSystemHandler* h = m_Handlers[index]; h != nullptr)

// Each handler gets a fresh copy of the entry, so an error or open file left by a failed try does
// not reach the next one.
bool HandlerChain::Open(FileEntry& entry, FileOpenMode mode, uint32_t flags)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h)
    {
        FileEntry probe(entry);
        probe.SetHandlers(h, h);
        if (h->Open(probe, mode, flags))
        {
            // The handler bound the probe to itself; hand its open file over to the caller's entry.
            entry.SetHandlers(probe.GetHandler(), probe.GetAccessorHandler());
            // With the handlers replaced as well, later reads and writes go straight to the
            // handler that opened the file and bypass the chain.
            entry.SetOpenFile(probe.GetOpenFile());
            entry.SetError(kFileErrorNone);
            // The caller's entry has the file now; the probe must not still name it when it
            // detaches on destruction.
            probe.SetOpenFile(nullptr);
            return true;
        }
        // When all handlers fail, the entry keeps the error of the last one asked. If the newest
        // reports kFileErrorNotFound and the oldest kFileErrorAccessDenied, the caller sees
        // kFileErrorAccessDenied.
        entry.SetError(probe.GetError());
    }
    return false;
}

// Picks the handler whose version of a path counts: the newest that has it hides the same path in
// older ones. The queries below put their question to that handler alone.
FileSystemHandler* HandlerChain::FirstExisting(FileEntry& entry)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h)
    {
        FileEntry probe(entry);
        probe.SetHandlers(h, h);
        if (h->Exists(probe))
            return h;
    }
    return nullptr;
}

#define CHAIN_BOUND_CALL(h, call)                                                                                      \
    FileEntry probe(entry);                                                                                            \
    probe.SetHandlers(h, h);                                                                                           \
    return h->call;

// 0 stands for an empty file as well as for a path no handler has. An error the handler sets stays
// on the probe, as it does in the other queries built on CHAIN_BOUND_CALL.
uint64_t HandlerChain::GetSize(FileEntry& entry)
{
    FileSystemHandler* h = FirstExisting(entry);
    if (!h)
        return 0;
    CHAIN_BOUND_CALL(h, GetSize(probe))
}

bool HandlerChain::IsDirectory(FileEntry& entry)
{
    // If the newest handler holding the path has it as a file, the answer is no, even when an
    // older one has a directory there.
    FileSystemHandler* h = FirstExisting(entry);
    if (!h)
        return false;
    CHAIN_BOUND_CALL(h, IsDirectory(probe))
}

bool HandlerChain::IsSymbolicLink(FileEntry& entry)
{
    FileSystemHandler* h = FirstExisting(entry);
    if (!h)
        return false;
    CHAIN_BOUND_CALL(h, IsSymbolicLink(probe))
}

FileTime HandlerChain::GetModificationTime(FileEntry& entry)
{
    FileSystemHandler* h = FirstExisting(entry);
    if (!h)
        return 0;
    CHAIN_BOUND_CALL(h, GetModificationTime(probe))
}

bool HandlerChain::HandlesPath(const char* path)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h) if (h->HandlesPath(path)) return true;
    return false;
}

bool HandlerChain::IsAbsolutePath(const char* path)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h) if (h->IsAbsolutePath(path)) return true;
    return false;
}

bool HandlerChain::GetParentPath(const char* path, core::string& parent)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h) if (h->GetParentPath(path, parent)) return true;
    return false;
}

// A handler with nothing to add returns the path unchanged, so the first result that differs wins.
// A path that no handler changes comes back as it was given.
core::string HandlerChain::ToAbsolutePath(const char* path)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h)
    {
        core::string result = h->ToAbsolutePath(path);
        if (result != path)
            return result;
    }
    return path;
}

const char* HandlerChain::GetFileName(const char* path)
{
    // Null means "no answer", which is what the base class returns, so such handlers are passed
    // over.
    FOR_EACH_HANDLER_NEWEST_FIRST(h) if (const char* name = h->GetFileName(path)) return name;
    return nullptr;
}

#define CHAIN_ANY(call)                                                                                                \
    FOR_EACH_HANDLER_NEWEST_FIRST(h)                                                                                   \
    {                                                                                                                  \
        FileEntry probe(entry);                                                                                        \
        probe.SetHandlers(h, h);                                                                                       \
        if (h->call)                                                                                                   \
            return true;                                                                                               \
    }                                                                                                                  \
    return false;

// The CHAIN_ANY operations stop at the first handler that reports success, without asking first
// whether the path exists there. Handlers that keep the base class's refusing defaults are passed
// over, so a change lands in the newest handler able to make it.
bool HandlerChain::IsLocked(FileEntry& entry)
{
    CHAIN_ANY(IsLocked(probe))
}
bool HandlerChain::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t values)
{
    CHAIN_ANY(SetAttributes(probe, mask, values))
}
bool HandlerChain::CreateFile(FileEntry& entry)
{
    CHAIN_ANY(CreateFile(probe))
}
bool HandlerChain::CreateDirectory(FileEntry& entry)
{
    CHAIN_ANY(CreateDirectory(probe))
}
// One call deletes from one handler at most. A path that two handlers hold can still exist
// afterwards, served by the older one.
bool HandlerChain::Delete(FileEntry& entry, bool recursive)
{
    CHAIN_ANY(Delete(probe, recursive))
}
bool HandlerChain::GetRealPath(FileEntry& entry, FileEntry& out)
{
    // Only the source is a probe; the handler writes its answer straight into the caller's out
    // entry.
    CHAIN_ANY(GetRealPath(probe, out))
}
bool HandlerChain::Exists(FileEntry& entry)
{
    CHAIN_ANY(Exists(probe))
}

bool HandlerChain::Lock(FileEntry& entry, FileLockMode mode)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h)
    {
        FileEntry probe(entry);
        probe.SetHandlers(h, h);
        // Copying an entry leaves out its open file, so it is passed on by hand; a handler can
        // then change or release a lock on the file that is already open.
        probe.SetOpenFile(entry.GetOpenFile());
        if (h->Lock(probe, mode))
        {
            // A lock keeps the file open in the entry.
            entry.SetHandlers(h, h);
            entry.SetOpenFile(probe.GetOpenFile());
            probe.SetOpenFile(nullptr);
            return true;
        }
        // The file still belongs to the caller's entry, so the probe lets go of it before it
        // detaches.
        probe.SetOpenFile(nullptr);
    }
    return false;
}

// Both paths go to the same handler on each try, so this does not copy from one handler to
// another.
bool HandlerChain::Copy(FileEntry& from, FileEntry& to)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h)
    {
        FileEntry a(from), b(to);
        a.SetHandlers(h, h);
        b.SetHandlers(h, h);
        if (h->Copy(a, b))
            return true;
    }
    return false;
}

bool HandlerChain::Move(FileEntry& from, FileEntry& to)
{
    FOR_EACH_HANDLER_NEWEST_FIRST(h)
    {
        FileEntry a(from), b(to);
        a.SetHandlers(h, h);
        b.SetHandlers(h, h);
        if (h->Move(a, b))
            return true;
        // Reports why the move failed, so that after a full round of failures the caller can tell,
        // say, kFileErrorCrossDevice from a missing file.
        from.SetError(a.GetError());
    }
    return false;
}

bool HandlerChain::Enumerate(FileEntry& entry, FileListing& list, bool recursive, void* userData, uint32_t filter)
{
    bool any = false;
    FOR_EACH_HANDLER_NEWEST_FIRST(h)
    {
        FileEntry probe(entry);
        probe.SetHandlers(h, h);
        // The |= runs the call even after an earlier success, so the list gathers every handler's
        // items. Nothing merges them: a path held by two handlers can appear twice.
        any |= h->Enumerate(probe, list, recursive, userData, filter);
    }
    return any;
}

// ---------------------------------------------------------------------------------------------
// FileSystem

namespace
{
// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// finished object.
std::atomic<FileSystem*> g_FileSystem{nullptr};
// Made before the registry is first published and kept by DestroyFileSystem, so a registry created
// later starts with the same directory.
core::string* g_CurrentDirectory = nullptr;
// Paths are resolved against the current directory from any thread.
std::mutex g_CurrentDirectoryMutex;
// Serialises creation and destruction of the registry.
std::mutex g_FileSystemCreation;
} // namespace

FileSystem::FileSystem()
    : m_RootHandler(nullptr), m_LocalHandler(nullptr), m_MemoryFileSystem(nullptr), m_Chain(nullptr),
      m_PlayerArchive(nullptr), m_Mounted(kMemFile), m_MemoryAcquisitions(0)
{
    m_LocalHandler = TARVO_NEW(LocalFileSystemiPhone, kMemFile)();
    // An alias, not a second owner: the root is either m_LocalHandler or m_Chain, and the
    // destructor deletes those under their own names.
    m_RootHandler = m_LocalHandler;
    // Exists from the start but serves no path until AcquireMemoryFileSystem mounts it.
    m_MemoryFileSystem = TARVO_NEW(MemoryFileSystem, kMemFile)("mem:/");
}

// Handlers passed to Mount are not deleted here; they stay the property of whoever mounted them.
FileSystem::~FileSystem()
{
    TARVO_DELETE(m_MemoryFileSystem, kMemFile);
    // The archive's readers hold entries of the local handler: they go first.
    if (m_PlayerArchive)
        TARVO_DELETE(m_PlayerArchive, kMemFile);
    if (m_Chain)
        TARVO_DELETE(m_Chain, kMemFile);
    TARVO_DELETE(m_LocalHandler, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    // Walking backwards lets a later mount override an earlier one that claims the same path.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->HandlesPath(path))
            return m_Mounted[i];
    // The root takes whatever is left without being asked HandlesPath.
    return m_RootHandler;
}

// Leaves out the root handler, so an ordinary local path gives false even though FindHandler would
// serve it.
bool FileSystem::IsMountedPath(const char* path)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    for (FileSystemHandler* handler : m_Mounted)
        if (handler->HandlesPath(path))
            return true;
    return false;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    // A handler is listed once at most, so a single Unmount is enough to remove it.
    if (std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end())
        return false;
    m_Mounted.push_back(handler);
    return true;
}

// Entries already bound keep their raw pointer to the handler, so it must outlive them even after
// it is unmounted.
bool FileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    auto it = std::find(m_Mounted.begin(), m_Mounted.end(), handler);
    if (it == m_Mounted.end())
        return false;
    m_Mounted.erase(it);
    return true;
}

core::string FileSystem::ResolvePath(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
            if (m_Mounted[i]->IsAbsolutePath(path))
                return path;
    }
    // m_LocalHandler is set in the constructor and does not change until destruction, so it needs
    // no lock.
    return m_LocalHandler->ToAbsolutePath(path);
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (FileSystemHandler* h : m_Mounted)
            if (h->IsAbsolutePath(path))
                return true;
    }
    return m_LocalHandler->IsAbsolutePath(path);
}

// The first call with an existing archive file builds the archive handler and the chain. Later
// calls add their archive to the same handler, and their mountRoot is not used.
bool FileSystem::InstallPlayerDataArchive(const char* mountRoot, const char* archivePath)
{
    FileEntry archive(archivePath);
    // Loose files are the normal case of a Data folder: nothing to report.
    if (archive.GetHandler() == nullptr || !archive.Exists())
        return false;
    ArchiveFileSystem* handler;
    {
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        if (m_PlayerArchive == nullptr)
        {
            m_PlayerArchive = TARVO_NEW(ArchiveFileSystem, kMemFile)(mountRoot);
            m_Chain = TARVO_NEW(HandlerChain, kMemFile)();
            m_Chain->AddHandler(m_LocalHandler);
            // The chain asks its newest handler first, so the archive is added last and its files
            // take precedence over loose ones.
            m_Chain->AddHandler(m_PlayerArchive);
            // Done last and under the write lock, so FindHandler sees either the plain local
            // handler or a complete chain.
            m_RootHandler = m_Chain;
        }
        handler = m_PlayerArchive;
    }
    // Runs after m_Lock is released: any FileEntry given a path on the way calls FindHandler,
    // which takes the same lock.
    if (!handler->MountArchive(archivePath, nullptr))
    {
        PrintErrorToConsole("Failed to install Player data archive: %s!\n", archivePath);
        return false;
    }
    return true;
}

MemoryFileSystem* FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryMutex);
    // Only the first user mounts: the count goes 0 to 1 with a mount, then 1 to 2 without. Mount
    // takes m_Lock while m_MemoryMutex is held, so code holding m_Lock must not call this.
    if (m_MemoryAcquisitions++ <= 0)
        Mount(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryMutex);
    // The test sees the count before the decrement, so going 2 to 1 keeps the mount and 1 to 0
    // removes it. Each acquire needs exactly one release.
    if (m_MemoryAcquisitions-- == 1)
        Unmount(m_MemoryFileSystem);
}

bool FileSystem::DeletePath(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::Enumerate(const FileEntry& entry, FileListing& list, bool recursive, uint32_t filter)
{
    // Looks the path up again instead of using the entry's own binding. An entry that was opened
    // through the chain is tied to one handler, while a fresh one reaches the chain and lists them
    // all.
    FileEntry fresh(entry.GetPath());
    return fresh.Enumerate(list, recursive, filter);
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    std::lock_guard<std::mutex> lock(g_CurrentDirectoryMutex);
    core::string previous = *g_CurrentDirectory;
    // Null sets an empty directory, and a longer path is cut to what an entry can hold.
    g_CurrentDirectory->assign(path ? path : "", path ? strnlen(path, kFileEntryPathCapacity - 1) : 0);
    return previous;
}

// Returns a copy made under the lock, since another thread may change the directory right after.
core::string FileSystem::GetCurrentDirectory() const
{
    std::lock_guard<std::mutex> lock(g_CurrentDirectoryMutex);
    return *g_CurrentDirectory;
}

core::string FileSystem::GetApplicationFolder()
{
    return m_LocalHandler->GetApplicationFolder();
}
core::string FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}
bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    return m_LocalHandler->GetAvailableDiskSpace(path, bytes);
}

// Only looks; unlike GetFileSystem it does not create the registry.
bool HasFileSystem()
{
    return g_FileSystem.load(std::memory_order_acquire) != nullptr;
}

void CreateFileSystem()
{
    if (g_FileSystem.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_FileSystemCreation);
    // Another thread may have finished creating it while this one waited. The mutex already orders
    // the two, so a relaxed load is enough.
    if (g_FileSystem.load(std::memory_order_relaxed))
        return;
    if (!g_CurrentDirectory)
        g_CurrentDirectory = TARVO_NEW(core::string, kMemFile)(kMemFile);
    // The constructor runs with g_FileSystemCreation held and the pointer still null, so nothing
    // in it may call GetFileSystem: that would come back here and wait on the same mutex.
    g_FileSystem.store(TARVO_NEW(FileSystem, kMemFile)(), std::memory_order_release);
}

void DestroyFileSystem()
{
    std::lock_guard<std::mutex> lock(g_FileSystemCreation);
    // The pointer is cleared before the object is destroyed, so new callers no longer get it.
    // References handed out earlier become invalid, so their users must be finished by now.
    FileSystem* fileSystem = g_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
    TARVO_DELETE(fileSystem, kMemFile);
}

FileSystem& GetFileSystem()
{
    // Created on first use as well, so that code running before the engine's start-up (tools,
    // tests) finds a working registry; the first use may come from several threads at once.
    FileSystem* fileSystem = g_FileSystem.load(std::memory_order_acquire);
    if (!fileSystem)
    {
        CreateFileSystem();
        fileSystem = g_FileSystem.load(std::memory_order_acquire);
    }
    return *fileSystem;
}
