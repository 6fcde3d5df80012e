/*
 * Turns paths into entries bound to a file-system handler and runs whole-file jobs on them:
 * testing, creating, listing, reading, copying, moving and replacing. Path helpers typically
 * resolve the text through the shared registry, then act on the resulting entry. Copies and moves
 * are left to the handler when both ends share one; otherwise the bytes are streamed between two
 * accessors. Replacing a file outside the local handler goes through a staging file that is moved
 * over the target. File holds an entry and its accessor between calls, so it must be opened before
 * reads and writes have any effect.
 */
#include "Runtime/FileSystem/FileUtilities.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/LocalFileSystem.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>
#include <unistd.h>

namespace
{
// An entry for a resolved path.
struct ResolvedEntry
{
    explicit ResolvedEntry(const char* path) : resolved(GetFileSystem().ResolvePath(path)), entry(resolved) {}
    // Has to stay declared before entry: members are initialized in declaration order, and entry
    // is built from this string.
    core::string resolved;
    FileEntry entry;
};

constexpr uint64_t kCopyBufferSize = 65536;
} // namespace

core::string ParentPath(const core::string& path)
{
    return DeleteLastPathNameComponent(path, "/");
}

core::string ResolvePathThroughFileSystem(const char* path)
{
    return GetFileSystem().ResolvePath(path);
}

bool IsAbsoluteFileSystemPath(const char* path)
{
    return GetFileSystem().IsAbsolutePath(path);
}

// Looks for ".." as a whole component, split at either kind of slash: "a\..\b" matches, "a/..b"
// does not. The path is dereferenced at once, so it must not be null.
bool HasParentPathComponent(const char* path)
{
    for (const char* part = path; *part != 0;)
    {
        const char* end = part;
        while (*end != 0 && *end != '/' && *end != '\\')
            ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.')
            return true;
        part = *end != 0 ? end + 1 : end;
    }
    return false;
}

bool IsPlainRelativePath(const char* path)
{
    // The null and empty tests must come first, because the later calls read the text. The
    // registry is asked last, since a handler can have its own form of absolute path that does not
    // start with a slash.
    return path != nullptr && path[0] != 0 && path[0] != '/' && path[0] != '~' && !HasParentPathComponent(path) &&
           !IsAbsoluteFileSystemPath(path);
}

// Both paths must exist, because realpath resolves links and dots on disk and fails otherwise.
// Comparing the resolved forms means a link inside the folder that leads out of it does not count
// as inside.
bool IsPathInsideFolder(const char* path, const char* folder)
{
    char root[PATH_MAX];
    char target[PATH_MAX];
    if (realpath(folder, root) == nullptr || realpath(path, target) == nullptr)
        return false;
    const size_t rootLength = std::strlen(root);
    // The character after the prefix must be a slash: with root "/data/app" (9 characters),
    // "/data/apple/x" has 'l' at index 9 and is rejected. The folder itself is rejected too, as
    // its text ends there. A root of "/" already ends in the slash, hence the length 1 case.
    return std::strncmp(target, root, rootLength) == 0 && (target[rootLength] == '/' || rootLength == 1);
}

bool PathExists(const char* path)
{
    if (path == nullptr || *path == 0)
        return false;
    ResolvedEntry e(path);
    return e.entry.Exists();
}

bool FileExists(const char* path)
{
    ResolvedEntry e(path);
    if (e.entry.IsDirectory())
        return false;
    return e.entry.Exists();
}

bool IsDirectoryEntry(FileEntry& entry)
{
    // The handler test guards the two calls after it, so an entry bound to no handler simply
    // counts as not a directory.
    return entry.GetHandler() && entry.IsDirectory() && entry.Exists();
}

bool IsDirectoryCreated(const char* path)
{
    ResolvedEntry e(path);
    return IsDirectoryEntry(e.entry);
}

// An existing directory counts as success and an existing file as failure, so callers may repeat
// the call. A failed creation is logged with the resolved path and the current directory, which
// shows how a relative path was understood.
bool CreateSingleDirectory(const char* path)
{
    ResolvedEntry e(path);
    if (e.entry.Exists())
        return e.entry.IsDirectory();
    if (e.entry.CreateDirectory())
        return true;
    FileSystem& fs = GetFileSystem();
    ErrorFormat("CreateDirectory '%s' failed: %s (current dir: %s)", e.resolved.c_str(), fs.GetLastErrorText().c_str(),
                fs.GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryRecursive(const char* path)
{
    if (path == nullptr || *path == 0)
        return CreateSingleDirectory("");
    if (IsDirectoryCreated(path))
        return true;
    // Works upward until an existing parent is found, then creates folders on the way back. For
    // "/a/b/c" with only "/a" present, the parent "/a/b" is created first, and the second call for
    // "/a/b/c" then finds its parent and creates the last folder.
    core::string parent = ParentPath(path);
    if (IsDirectoryCreated(parent.c_str()))
    {
        // A file already using the name can't become a directory, so this ends without the error
        // log that CreateSingleDirectory writes for a failed creation.
        if (FileExists(path))
            return false;
        return CreateSingleDirectory(path);
    }
    if (parent.empty())
        return true;
    return CreateDirectoryRecursive(parent.c_str()) && CreateDirectoryRecursive(path);
}

bool EnsureDirectory(const char* path, bool createParents)
{
    ResolvedEntry e(path);
    if (e.entry.Exists())
        return e.entry.IsDirectory();
    // Without createParents the entry is asked directly, so a missing parent is reported just by
    // the return value and not logged here.
    return createParents ? CreateDirectoryRecursive(path) : e.entry.CreateDirectory();
}

bool EnsureFile(const char* path)
{
    ResolvedEntry e(path);
    if (e.entry.Exists())
        return !e.entry.IsDirectory();
    return e.entry.CreateFile();
}

bool DeleteExistingPath(const char* path, bool recursive)
{
    // A missing path gives false here, so false does not tell "nothing to delete" from "could not
    // delete".
    ResolvedEntry e(path);
    if (!e.entry.Exists())
        return false;
    return e.entry.Delete(recursive);
}

bool DeletePathRecursive(const char* path)
{
    return GetFileSystem().DeletePath(ResolvePathThroughFileSystem(path).c_str(), true);
}

uint64_t GetFileLength(const char* path)
{
    ResolvedEntry e(path);
    return e.entry.GetSize();
}

bool SetFileAttributes(const char* path, uint32_t mask, uint32_t values)
{
    ResolvedEntry e(path);
    return e.entry.SetAttributes(mask, values);
}

bool IsPathLocked(const char* path)
{
    FileEntry entry(path);
    return entry.IsLocked();
}

// nameForm picks what goes into the set: 2 keeps the listed path, 0 strips the current directory,
// 1 strips base, and other values add nothing. With form 1 and base "/data", "/data/a.txt" becomes
// "a.txt"; a path that does not start with the prefix is kept whole. Names gathered before a
// failed listing are still added, so check the result.
bool ListDirectory(const char* path, uint32_t filter, StringSet& out, int nameForm, const char* base)
{
    ResolvedEntry e(path);
    FileListing list;
    const bool listed = GetFileSystem().Enumerate(e.entry, list, false, filter);
    core::string prefix = nameForm == 0 ? GetFileSystem().GetCurrentDirectory() : core::string(base ? base : "");
    for (const FileListingEntry& item : list)
    {
        if (nameForm == 2)
            out.insert(item.path);
        else if (nameForm == 0 || nameForm == 1)
        {
            const char* p = item.path;
            if (!prefix.empty() && strncmp(p, prefix.c_str(), prefix.size()) == 0)
            {
                p += prefix.size();
                while (*p == '/')
                    ++p;
            }
            out.insert(p);
        }
    }
    return listed;
}

// On a failed open or unknown size, out keeps its old contents; on a failed or short read it is
// emptied and its storage given up. An empty file succeeds with an empty string.
bool ReadFileToString(core::string& out, const char* path)
{
    ResolvedEntry e(path);
    const uint64_t size = e.entry.GetSize();
    FileAccessor accessor;
    // UINT64_MAX is the size reported for "unknown" and must be caught before the resize below.
    if (!accessor.Open(e.entry, kFileOpenRead) || size == UINT64_MAX)
        return false;
    core::string data;
    data.resize(size);
    uint64_t got = 0;
    bool ok = true;
    if (size != 0)
        ok = accessor.Read(size, data.data(), &got);
    accessor.Close();
    // The size was taken before the file was opened, so a file that has shrunk since then shows up
    // as a short read and is treated as failure.
    if (!ok || got < size)
    {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    out.swap(data);
    return true;
}

// Succeeds just when the full range was read: asking for 100 bytes at position 950 of a 1000-byte
// file yields at most 50 and returns false. The buffer may be partly filled by then.
bool ReadFileRange(const char* path, void* buffer, uint64_t position, uint64_t size)
{
    FileAccessor accessor;
    if (!accessor.Open(path, kFileOpenRead))
        return false;
    uint64_t got = 0;
    bool ok = accessor.ReadAt(position, size, buffer, &got) && got == size;
    accessor.Close();
    return ok;
}

// Returns the path of the new directory, or an empty string once the attempts are used up. The
// random name is appended to base with no separator, so base must bring its own trailing slash if
// the directory is to lie inside it.
core::string CreateTemporaryCacheDirectory(const char* base, int attempts)
{
    for (int i = 0; i < attempts; ++i)
    {
        uint32_t words[4] = {};
        // An incomplete random read uses up an attempt, so a name is not built from words that
        // were not filled.
        if (getrandom(words, sizeof words, 0) != static_cast<ssize_t>(sizeof words))
            continue;
        // Four 32-bit words at 8 hex digits each make 32 characters, plus the terminating zero.
        char text[33];
        snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
        core::string candidate = core::string(base ? base : "") + text;
        FileEntry entry(candidate);
        char message[kFileEntryPathCapacity + 64];
        if (entry.Exists())
        {
            snprintf(message, sizeof message, "Temporary cache directory '%s' exists", candidate.c_str());
            WarningString(message);
            continue;
        }
        if (entry.CreateDirectory())
            return candidate;
        snprintf(message, sizeof message, "Failed to create temporary cache directory '%s'", candidate.c_str());
        WarningString(message);
    }
    return core::string();
}

core::string GetApplicationFolderPath()
{
    return GetFileSystem().GetApplicationFolder();
}

core::string ToEngineString(std::string_view text, MemLabel label)
{
    // The length is passed explicitly because a string_view need not end in a zero.
    return core::string(text.data(), text.size(), label);
}

void SetCurrentDirectoryPath(const char* path)
{
    GetFileSystem().SetCurrentDirectory(path);
}

void ResetCurrentDirectory()
{
    // GetFileSystem creates the registry on first use, so this test keeps a reset from creating
    // one just to clear its directory.
    if (HasFileSystem())
        GetFileSystem().SetCurrentDirectory("");
}

// With an accessor given, a successful lock hands the open file over from entry to the accessor's
// entry; a release leaves it where it is. With a null accessor the open file stays with entry.
bool LockEntry(FileEntry& entry, FileLockMode mode, FileAccessor* accessor)
{
    if (!entry.GetHandler())
        return false;
    if (!entry.GetHandler()->Lock(entry, mode))
        return false;
    if (accessor && mode != kFileLockRelease)
    {
        FileEntry& target = accessor->GetEntry();
        target = entry;
        target.SetOpenFile(entry.GetOpenFile());
        // Ownership moves, it is not shared: leaving the pointer in entry as well would have two
        // entries refer to one open file.
        entry.SetOpenFile(nullptr);
    }
    return true;
}

// Expects both accessors to be open already. Once copying has begun, target is closed here on
// success and failure alike, while source stays open for the caller. An empty source returns
// before that, leaving target open too.
bool CopyAccessorContents(FileAccessor& source, FileAccessor& target)
{
    const uint64_t size = source.GetSize();
    if (size == 0)
        return true;
    // Small files get a buffer of just their size. A 150000-byte file is read in pieces of 65536,
    // 65536 and 18928 bytes.
    const uint64_t bufferSize = size < kCopyBufferSize ? size : kCopyBufferSize;
    void* buffer = TARVO_MALLOC(kMemTempAlloc, bufferSize);
    uint64_t copied = 0;
    bool ok = true;
    while (copied < size)
    {
        uint64_t got = 0, written = 0;
        // A read of zero bytes before size is reached counts as failure; without that test, a
        // source that shrank would keep the loop running forever.
        if (!source.Read(bufferSize, buffer, &got) || got == 0)
        {
            ok = false;
            break;
        }
        if (!target.Write(got, buffer, &written) || written != got)
        {
            ok = false;
            break;
        }
        copied += written;
    }
    TARVO_FREE(kMemTempAlloc, buffer);
    // Buffered bytes may fail to reach the store until the close, so its result is part of the
    // copy's result.
    const bool closed = target.Close();
    return ok && closed;
}

namespace
{
// Formats with two placeholders leave c unused, which printf-style functions allow. The buffer
// holds three full paths plus the message text.
void LogMoveError(const char* format, const char* a, const char* b, const char* c = nullptr)
{
    char message[3 * kFileEntryPathCapacity + 160];
    snprintf(message, sizeof message, format, a, b, c);
    ErrorString(message);
}

// Both the entry handler and the accessor handler must match before a handler's own Copy or Move
// may be used on the pair.
bool SameHandlers(const FileEntry& a, const FileEntry& b)
{
    return a.GetHandler() == b.GetHandler() && a.GetAccessorHandler() == b.GetAccessorHandler();
}

// ReplaceThroughHandler subtracts the entry's path from this result to find the folder, so the
// pointer has to lie inside that same path buffer, and the entry must not change while it is in
// use.
const char* LastComponent(FileEntry& entry)
{
    const char* name = entry.GetHandler() ? entry.GetHandler()->GetFileName(entry.GetPath()) : nullptr;
    if (name)
        return name;
    const char* slash = strrchr(entry.GetPath(), '/');
    return slash ? slash + 1 : entry.GetPath();
}

const char* const kCleanupMessage = "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.";
const char* const kRollbackMessage =
    "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'";

// Copies first and removes the source afterwards, so a failed copy leaves the source in place. If
// a source file can't be deleted, the copy is removed again, so that the failed move does not
// leave two files.
bool MoveEntryByCopy(FileEntry& from, FileEntry& to, uint32_t flags)
{
    if (!CopyEntry(from, to, flags))
    {
        if (!to.GetHandler() || !to.Delete(true))
            LogMoveError(kCleanupMessage, from.GetPath(), to.GetPath());
        return false;
    }
    if (!from.IsDirectory())
    {
        if (from.Delete(false))
            return true;
        if (!to.GetHandler() || !to.Delete(false))
            LogMoveError(kCleanupMessage, from.GetPath(), to.GetPath());
        return false;
    }
    // A directory is renamed to a ".tmp" sibling before it is deleted, so its old name disappears
    // in one step instead of showing a half-deleted tree. Where the handler can't do that rename,
    // temp becomes from itself and the tree is deleted in place.
    FileEntry temp(AppendPathNameExtension(from.GetPath(), "tmp"));
    if (!SameHandlers(temp, from))
    {
        from.SetError(kFileErrorCrossDevice);
        temp = from;
    }
    else if (!from.GetHandler()->Move(from, temp))
    {
        const FileErrorCode error = from.GetError();
        if (error != kFileErrorCrossDevice && error != kFileErrorNotSupported)
        {
            if (!to.Delete(true))
                LogMoveError(kCleanupMessage, from.GetPath(), to.GetPath());
            return false;
        }
        temp = from;
    }
    if (temp.Delete(true))
        return true;
    // The failed delete recorded its error in temp, but callers look at from, so it is carried
    // over.
    from.SetError(temp.GetError());
    if (!CopyEntry(to, from, kCopySkipWhenSourceExists))
        LogMoveError(kRollbackMessage, from.GetPath(), to.GetPath(), to.GetPath());
    return false;
}
} // namespace

namespace
{
// Folders being copied, outermost first, by their canonical path: a folder reached again through a
// link would be copied into itself forever.
struct CopyAncestor
{
    const CopyAncestor* parent;
    const FileEntry* real;
};

bool IsAncestor(const CopyAncestor* chain, const char* realPath)
{
    for (; chain; chain = chain->parent)
        if (chain->real && strcmp(chain->real->GetPath(), realPath) == 0)
            return true;
    return false;
}

bool CopyEntryBelow(FileEntry& from, FileEntry& to, uint32_t flags, const CopyAncestor* ancestors)
{
    if (!from.GetHandler() || !to.GetHandler())
        return false;
    // Clearing the target first makes the copy replace an existing folder instead of merging into
    // it. The result is ignored because there may be nothing to delete.
    if (flags & kCopyDeleteTarget)
        to.Delete(true);
    if (from.IsDirectory())
    {
        FileEntry real;
        const bool haveReal = from.GetRealPath(real);
        // With a link "/a/b/up" that leads to "/a", the canonical path "/a" is already in the
        // chain. This returns false, which ends the whole copy and not just this branch.
        if (haveReal && IsAncestor(ancestors, real.GetPath()))
            return false;
        const CopyAncestor self = {ancestors, haveReal ? &real : nullptr};
        FileListing items(kMemTempAlloc);
        // Listed before the target folder is created, so a new target placed directly inside from
        // does not turn up among its own items.
        from.Enumerate(items, false, 0);
        to.CreateDirectory();
        for (const FileListingEntry& item : items)
        {
            FileEntry source(item.path);
            core::string target = core::string(to.GetPath()) + "/" + LastComponent(source);
            FileEntry destination(target);
            // The caller's flags apply to the top level only; below it, existing targets are
            // always deleted first.
            if (!CopyEntryBelow(source, destination, kCopyDeleteTarget, &self))
                return false;
        }
        return true;
    }
    if ((flags & kCopySkipWhenSourceExists) && from.Exists())
        return true;
    if (SameHandlers(from, to))
        return from.GetHandler()->Copy(from, to);
    FileAccessor source;
    if (!source.Open(from, kFileOpenRead))
        return false;
    FileAccessor target;
    if (!target.Open(to, kFileOpenWrite))
        return false;
    return CopyAccessorContents(source, target);
}
} // namespace

bool CopyEntry(FileEntry& from, FileEntry& to, uint32_t flags)
{
    return CopyEntryBelow(from, to, flags, nullptr);
}

// Tries the handler's own move, then falls back to copy and delete, but only for "not supported"
// and "cross device" errors. Other errors are final, as copying would not cure them. On failure
// the reason is usually found in from's error, though a failed backup step leaves it in to.
bool MoveEntry(FileEntry& from, FileEntry& to, uint32_t flags)
{
    if (!from.GetHandler() || !to.GetHandler())
        return false;
    if (SameHandlers(from, to))
    {
        if (from.GetHandler()->Move(from, to))
            return true;
        const FileErrorCode error = from.GetError();
        if (error != kFileErrorNotSupported && error != kFileErrorCrossDevice)
            return false;
    }
    else
        from.SetError(kFileErrorCrossDevice);

    bool haveBackup = false;
    FileEntry backup;
    // The old target is moved aside to a ".bak" sibling before copying, so it can be put back if
    // the copy fails. This happens only on the copy path, after the direct move was ruled out.
    if ((flags & 3) == kMoveKeepBackup && to.Exists())
    {
        backup.SetPath(AppendPathNameExtension(to.GetPath(), "bak").c_str());
        if (!SameHandlers(backup, to))
        {
            to.SetError(kFileErrorCrossDevice);
            return false;
        }
        if (!to.GetHandler()->Move(to, backup))
            return false;
        backup.SetAttributes(0xB, 0x3);
        haveBackup = true;
    }

    if (MoveEntryByCopy(from, to, flags))
    {
        // The data has arrived by now, so a backup that can't be deleted is logged and the move
        // still counts as done.
        if (haveBackup && (!backup.GetHandler() || !backup.Delete(true)))
        {
            char message[2 * kFileEntryPathCapacity + 96];
            snprintf(message, sizeof message, "Unable to delete backup after file move operation from '%s' to '%s'.",
                     from.GetPath(), to.GetPath());
            ErrorString(message);
        }
        return true;
    }
    if (haveBackup)
    {
        // Even when the old target is restored, the result is false, since the requested move did
        // not happen. The log below is for a backup that could not be put back, and it names where
        // that lies.
        if (SameHandlers(backup, to) && backup.GetHandler()->Move(backup, to))
            return false;
        if (!SameHandlers(backup, to))
            backup.SetError(kFileErrorCrossDevice);
        LogMoveError(kRollbackMessage, from.GetPath(), to.GetPath(), backup.GetPath());
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Whole-file writes

namespace
{
// Handlers other than the local one (memory files, archives): the bytes are staged in a file next
// to the target, under a fresh name that fits an entry whenever the target's path does, then
// moved over it.
bool ReplaceThroughHandler(FileEntry& target, const void* data, uint64_t size)
{
    const char* name = LastComponent(target);
    const size_t nameLength = strlen(name);
    if (nameLength == 0)
        return false;
    // Everything before the name, including its trailing slash, so the staging name can be
    // appended directly.
    const core::string folder(target.GetPath(), static_cast<size_t>(name - target.GetPath()));
    // Room for the staging name: never less than the target's own name.
    const size_t room = kFileEntryPathCapacity - 1 - folder.size();
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        uint64_t word = 0;
        if (getrandom(&word, sizeof word, 0) != static_cast<ssize_t>(sizeof word))
            continue;
        char text[24];
        snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(word));
        core::string staged;
        // The full form needs 21 characters: a dot, 16 hex digits and ".tmp". With room for 10 it
        // becomes a dot and 9 digits; with room for 1, a single digit.
        if (room >= 21)
            staged = core::string(".") + text + ".tmp";
        else if (room >= 2)
            staged = core::string(".") + core::string(text, room - 1 < 16 ? room - 1 : 16);
        else
            staged.assign(text, 1);
        // A short name can equal the target's own, and staging there would write straight over the
        // file being replaced.
        if (strcmp(staged.c_str(), name) == 0)
            continue;
        FileEntry staging(folder + staged);
        // A taken name or one that lands on another handler costs an attempt; the final move needs
        // both entries on the same handlers.
        if (!SameHandlers(staging, target) || staging.Exists())
            continue;
        bool ok;
        {
            FileAccessor accessor;
            ok = accessor.Open(staging, kFileOpenWrite);
            if (ok)
            {
                uint64_t written = 0;
                ok = size == 0 || (accessor.Write(size, data, &written) && written == size);
                // A buffered write may only fail when it reaches its store: the close decides.
                ok = accessor.Close() && ok;
            }
        }
        ok = ok && staging.GetHandler()->Move(staging, target);
        // The staging file is removed after a failed write or move. The outcome is returned at
        // once: the 16 attempts are for finding a free name, not for repeating a write.
        if (!ok)
            staging.Delete(false);
        return ok;
    }
    return false;
}
} // namespace

bool WriteBufferToFile(const void* data, uint64_t size, const char* path)
{
    if (path == nullptr || *path == 0)
        return false;
    FileEntry target(ResolvePathThroughFileSystem(path));
    if (!target.GetHandler())
        return false;
    // The handler is chosen from the resolved path. Local files take their own replacement
    // routine; the rest use the staging file above.
    if (target.GetHandler() == GetFileSystem().GetLocalFileSystem())
        return ReplaceLocalFileContents(target.GetPath(), data, size);
    return ReplaceThroughHandler(target, data, size);
}

// ---------------------------------------------------------------------------------------------
// File

bool File::Open(const char* path, FileOpenMode mode, uint32_t flags)
{
    FileEntry entry(ResolvePathThroughFileSystem(path));
    return Open(entry, mode, flags);
}

// Keeps its own copy of the entry, so the caller's may go away afterwards. A file already open in
// this object is closed first, and a failed open leaves it closed with both pointers null.
bool File::Open(const FileEntry& entry, FileOpenMode mode, uint32_t flags)
{
    Close();
    m_Position = 0;
    m_Entry = TARVO_NEW(FileEntry, kMemResource)(entry);
    m_Accessor = TARVO_NEW(FileAccessor, kMemResource)();
    // Bit 0x2 asks for up to five tries with 200 ms between them, so a failing open waits 0.8
    // seconds in sleeps before giving up.
    const int attempts = (flags & 0x2) ? 5 : 1;
    for (int i = 0; i < attempts; ++i)
    {
        if (i > 0)
            usleep(200000);
        if (m_Accessor->Open(*m_Entry, mode, 0))
            return true;
    }
    Close();
    return false;
}

// Also runs on a File that holds nothing, as Open calls it first. Both objects are released even
// when closing fails, so false reports possibly lost data but the File can be opened again.
bool File::Close()
{
    bool ok = true;
    if (m_Accessor && !m_Accessor->Close())
    {
        char message[kFileEntryPathCapacity + 16];
        snprintf(message, sizeof message, "Closing file %s", m_Entry ? m_Entry->GetPath() : "");
        ErrorString(message);
        ok = false;
    }
    TARVO_DELETE(m_Accessor, kMemResource);
    TARVO_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Position = 0;
    return ok;
}

// Returns the bytes actually read, so 0 can mean a closed file, the end or an error. Reading 100
// bytes at position 50 with 30 left sets m_Position to 80.
uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    if (!m_Accessor)
        return 0;
    uint64_t got = 0;
    m_Accessor->ReadAt(position, size, buffer, &got);
    m_Position = position + got;
    return got;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (!m_Accessor)
        return 0;
    uint64_t got = 0;
    m_Accessor->Read(size, buffer, &got);
    m_Position += got;
    return got;
}

bool File::Write(const void* data, uint64_t size)
{
    if (!m_Accessor)
        return false;
    uint64_t written = 0;
    bool ok = m_Accessor->Write(size, data, &written);
    // Advances by what was written even on a partial write, which is still reported as false.
    m_Position += written;
    return ok && written == size;
}

bool File::Lock(FileLockMode mode)
{
    // Passing no accessor keeps the locked open file with m_Entry rather than handing it over.
    return m_Entry && LockEntry(*m_Entry, mode, nullptr);
}

uint64_t File::GetSize()
{
    return m_Entry ? m_Entry->GetSize() : 0;
}
