/*
 * Carries out the engine's file operations on the machine's own file system through stdio streams
 * and POSIX calls. Open hangs a small record on the entry, and the open-file methods find their
 * stream through it until Close frees it. Positioned reads bypass that stream and leave a note of
 * where they ended, which the next stream operation applies first. Folder, link and attribute
 * queries work from the entry's path and need no open file. Whole-file replacement stands apart
 * from entries: it writes a temporary file and renames it into place. The last part derives the
 * standard folders from one another through virtual calls, so a platform subclass can move them by
 * overriding a few.
 */
#include "Runtime/FileSystem/LocalFileSystem.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

// Callers must pass errno before another library call can overwrite it. EXDEV keeps its own code
// because a rename across file systems cannot succeed by retrying, only by copying; whatever is
// not listed becomes the general failure.
FileErrorCode FileErrorFromErrno(int error)
{
    switch (error)
    {
    case 0:
        return kFileErrorNone;
    case EPERM:
    case EACCES:
        return kFileErrorAccessDenied;
    case ENOENT:
        return kFileErrorNotFound;
    case EXDEV:
        return kFileErrorCrossDevice;
    default:
        return kFileErrorFailed;
    }
}

namespace
{
// What an open entry holds: the stream, and the position a positioned read left behind. Those
// reads bypass the stream, so its own position is brought up to date only when next used.
struct LocalOpenFile
{
    FILE* stream;
    bool positionStale;
    // Meaningful only while positionStale is true; otherwise the stream's own position counts.
    uint64_t position;
};

// Gives the raw record, or null when the entry is not open, without bringing the stream up to
// date. Use it where only the descriptor or the noted position is needed.
LocalOpenFile* OpenFileOf(FileEntry& entry)
{
    return static_cast<LocalOpenFile*>(entry.GetOpenFile());
}

// Stream operations must get their stream here, or they would continue from where the stream stood
// before a positioned read. For example, ReadAt of 50 bytes at 100 notes 150, and the next Read
// first seeks to 150.
FILE* StreamOf(FileEntry& entry)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (!file)
        return nullptr;
    if (file->positionStale)
    {
        fseeko(file->stream, static_cast<off_t>(file->position), SEEK_SET);
        file->positionStale = false;
    }
    return file->stream;
}

// Recursion through folders is bounded; deeper trees are refused rather than risking the stack.
constexpr int kMaxFolderDepth = 256;

// Uses lstat, so a link to a folder answers false.
bool IsRealDirectory(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Open files

bool LocalFileSystemPosix::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    entry.SetHandlers(this, this);
    FILE* stream = nullptr;
    // Cleared so that a failure which sets no errno is still recognised below and recorded as a
    // general failure instead of as no error.
    errno = 0;
    switch (mode)
    {
    case kFileOpenRead:
        stream = fopen(entry.GetPath(), "rb");
        break;
    case kFileOpenWrite:
        stream = fopen(entry.GetPath(), "wb");
        break;
    case kFileOpenReadWrite:
    {
        // Open or create without truncating: an existing file that merely cannot be opened
        // for reading must keep its contents.
        int fd = open(entry.GetPath(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            // From here the stream owns the descriptor and fclose closes it too. Only when fdopen
            // fails must the descriptor be closed by hand.
            stream = fdopen(fd, "r+b");
            if (!stream)
            {
                // close may change errno, and the reason fdopen failed is the one to report.
                int saved = errno;
                close(fd);
                errno = saved;
            }
        }
        break;
    }
    case kFileOpenAppend:
        // Output in this mode goes to the end of the file whatever the position; the seek makes
        // the reported position start there too.
        stream = fopen(entry.GetPath(), "ab");
        if (stream)
            fseeko(stream, 0, SEEK_END);
        break;
    default:
        errno = EINVAL;
        break;
    }
    // The record belongs to the entry until Close deletes it. A failed open stores null, which the
    // other methods read as not open.
    entry.SetOpenFile(stream ? TARVO_NEW(LocalOpenFile, kMemFile)(LocalOpenFile{stream, false, 0}) : nullptr);
    entry.SetError(stream ? kFileErrorNone : (errno == 0 ? kFileErrorFailed : FileErrorFromErrno(errno)));
    return entry.GetError() == kFileErrorNone;
}

// Reaching the end of the file is not a failure, so callers must compare bytesRead with size. In a
// 100-byte file, 50 bytes asked at 80 give 20, then 0 ends the loop: the result is true, bytesRead
// is 20 and the position becomes 100.
bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (bytesRead)
        *bytesRead = 0;
    if (!file)
        return false;
    // A stale position means no stream operation has run since the last positioned read, which
    // already flushed, so the flush can be skipped then.
    FILE* f = file->stream;
    // Pending output must reach the file before it is read back; a stream that is not writing has
    // nothing to flush.
    if (position > static_cast<uint64_t>(INT64_MAX) || (!file->positionStale && __fwriting(f) && fflush(f) != 0))
    {
        entry.SetError(position > static_cast<uint64_t>(INT64_MAX) ? kFileErrorFailed : FileErrorFromErrno(errno));
        return false;
    }
    // Positioned reads go straight to the descriptor: one call, no copy through the stream
    // buffer. The file position ends behind the bytes read.
    const int fd = fileno(f);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        // pread may return less than asked, so each round continues behind the bytes already read;
        // an interrupted call is simply repeated.
        ssize_t got = pread(fd, out + done, size - done, static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            if (bytesRead)
                *bytesRead = done;
            entry.SetError(FileErrorFromErrno(errno));
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    if (bytesRead)
        *bytesRead = done;
    // The stream has not moved. StreamOf performs the seek later, so a run of positioned reads
    // costs no seeks.
    file->positionStale = true;
    file->position = position + done;
    return true;
}

// Returns false at the end of the file as well as on failure. The entry's error tells them apart:
// none at the end, a code after a failed read. A partial read counts as success.
bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FILE* f = StreamOf(entry);
    if (bytesRead)
        *bytesRead = 0;
    if (!f)
        return false;
    size_t n = fread(buffer, 1, size, f);
    if (bytesRead)
        *bytesRead = n;
    if (ferror(f))
    {
        entry.SetError(FileErrorFromErrno(errno));
        // The error flag sticks to the stream, so without this the next read would be reported as
        // failed too.
        clearerr(f);
        return false;
    }
    entry.SetError(kFileErrorNone);
    return n > 0;
}

// Seeks, then leaves the transfer to Write, which carries on from the position just set. The count
// is zeroed first, so it is valid on failure as well.
bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t* bytesWritten)
{
    FILE* f = StreamOf(entry);
    if (bytesWritten)
        *bytesWritten = 0;
    if (!f)
        return false;
    if (position > static_cast<uint64_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        entry.SetError(FileErrorFromErrno(errno));
        return false;
    }
    return Write(entry, size, data, bytesWritten);
}

// Success means the stream accepted the bytes, which may still sit in its buffer. A full disk can
// therefore show up only at a later flush or in Close, whose result matters after writing.
bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FILE* f = StreamOf(entry);
    if (bytesWritten)
        *bytesWritten = 0;
    if (!f)
        return false;
    errno = 0;
    size_t n = fwrite(data, 1, size, f);
    if (bytesWritten)
        *bytesWritten = n;
    if (ferror(f) || n != size)
    {
        entry.SetError(errno == 0 ? kFileErrorFailed : FileErrorFromErrno(errno));
        clearerr(f);
        return false;
    }
    return true;
}

// Closing an entry that is not open succeeds, so a second call does no harm. False means the final
// write of buffered bytes or the close itself failed; the entry counts as closed even then.
bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (!file)
        return true;
    // Taken out before the record is deleted. fclose ends the stream's life even when it fails, so
    // the entry must not keep a way to reach it.
    FILE* f = file->stream;
    TARVO_DELETE(file, kMemFile);
    entry.SetOpenFile(nullptr);
    entry.SetError(kFileErrorNone);
    if (fclose(f) != 0)
    {
        entry.SetError(FileErrorFromErrno(errno));
        return false;
    }
    return true;
}

// Going through StreamOf matters for seeks from the current position: after a positioned read that
// ended at 150, an offset of 10 leads to 160.
bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    FILE* f = StreamOf(entry);
    if (!f)
        return false;
    int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    return fseeko(f, static_cast<off_t>(offset), whence) == 0;
}

// A noted position is answered directly, without moving the stream. The result is 0 when the entry
// is not open or the position cannot be told.
uint64_t LocalFileSystemPosix::GetPosition(FileEntry& entry)
{
    if (LocalOpenFile* file = OpenFileOf(entry); file && file->positionStale)
        return file->position;
    FILE* f = StreamOf(entry);
    if (!f)
        return 0;
    off_t p = ftello(f);
    return p < 0 ? 0 : static_cast<uint64_t>(p);
}

// Works on the path, so the entry need not be open. A larger size extends the file with zero
// bytes.
bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t size)
{
    if (size > static_cast<uint64_t>(INT64_MAX))
        return false;
    // Bytes still buffered would otherwise reach the file after the cut and could lengthen it
    // again.
    if (FILE* f = StreamOf(entry))
        fflush(f);
    return truncate(entry.GetPath(), static_cast<off_t>(size)) == 0;
}

// Flushes first so that writes still in the buffer are counted. A result of 0 can mean an empty
// file or a failed query.
uint64_t LocalFileSystemPosix::GetSize(FileEntry& entry)
{
    if (FILE* f = StreamOf(entry))
        fflush(f);
    struct stat st;
    if (stat(entry.GetPath(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// Asks the open descriptor, not the path, so the answer concerns the opened file even if its name
// now leads to another one.
bool LocalFileSystemPosix::GetIdentity(FileEntry& entry, FileIdentity& out)
{
    out = FileIdentity();
    LocalOpenFile* file = OpenFileOf(entry);
    if (!file)
        return false;
    struct statx st;
    if (statx(fileno(file->stream), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return false;
    // Major number in the upper 32 bits, minor in the lower: major 8, minor 1 gives 0x800000001.
    out.device = (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    out.number = st.stx_ino;
    // Not every file system records a birth time; without one the fields keep their defaults.
    if (st.stx_mask & STATX_BTIME)
    {
        out.birthSeconds = st.stx_btime.tv_sec;
        out.birthNanoseconds = st.stx_btime.tv_nsec;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Whole-file replacement

namespace
{
// Follows links at the last component of a path up to the file they name (which may not exist
// yet). Links among the folders on the way are left to the kernel.
bool FollowFileLinks(const char* path, core::string& out)
{
    core::string current(path, kMemTempAlloc);
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat st;
        // A path that does not exist ends the walk successfully, because a new file may be created
        // there.
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        {
            out = current;
            return true;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target);
        // readlink adds no terminator and cuts long targets silently, so a completely filled
        // buffer is treated as cut.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
            return false;
        if (target[0] == '/')
            current.assign(target, static_cast<size_t>(length));
        else
        {
            // A relative target counts from the folder of the link: "/a/b/link" pointing to "../c"
            // becomes "/a/b/../c".
            const size_t slash = current.find_last_of('/');
            core::string next(kMemTempAlloc);
            if (slash != core::string::npos)
                next.assign(current.c_str(), slash + 1);
            next.append(target, static_cast<size_t>(length));
            current = next;
        }
    }
    return false; // a loop of links
}

// write may take only part of the data, so this loops until nothing is left. Rounds are limited to
// 1 GiB because a single write has an upper limit: 2.5 GiB goes out in at least three calls. A
// size of 0 succeeds without writing.
bool WriteWhole(int fd, const uint8_t* data, uint64_t size)
{
    while (size > 0)
    {
        const size_t chunk = size < (uint64_t(1) << 30) ? static_cast<size_t>(size) : size_t(1) << 30;
        const ssize_t done = write(fd, data, chunk);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<uint64_t>(done);
    }
    return true;
}

// Creates a temporary file with a fresh name in the folder: a dot, 16 hex digits, ".tmp" (hidden
// from listings, and short, so any file the engine can name has room for it).
int CreateTemporaryIn(int folder, char (&name)[32])
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        uint64_t word = 0;
        // Without random bytes the name is mixed from the process id, a stack address and the
        // attempt number, which makes each retry try a different name.
        if (getrandom(&word, sizeof word, 0) != static_cast<ssize_t>(sizeof word))
            word = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(attempt) ^
                   reinterpret_cast<uintptr_t>(&word);
        snprintf(name, sizeof name, ".%016llx.tmp", static_cast<unsigned long long>(word));
        // O_EXCL refuses a name that exists, so no other file is ever overwritten. Only that case
        // is retried; other errors, such as a missing permission, would recur and end the search.
        const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

bool ReplaceLocalFileContents(const char* path, const void* data, uint64_t size)
{
    core::string target(kMemTempAlloc);
    if (path == nullptr || !FollowFileLinks(path, target))
        return false;
    const size_t slash = target.find_last_of('/');
    // "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
    const core::string folderPath = slash == core::string::npos ? core::string(".")
                                    : slash == 0                ? core::string("/")
                                                                : core::string(target.c_str(), slash);
    const char* name = slash == core::string::npos ? target.c_str() : target.c_str() + slash + 1;
    // A path ending in a slash names no file.
    if (*name == 0)
        return false;
    // The later steps name files relative to this descriptor, so they stay in one folder even if
    // its path is renamed meanwhile. It is also needed to flush the folder at the end.
    const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat existing;
    const bool exists = fstatat(folder, name, &existing, 0) == 0;
    // The rename would put a regular file in place of a device or pipe, so anything but a regular
    // file is refused.
    if (exists && !S_ISREG(existing.st_mode))
    {
        close(folder);
        return false;
    }
    char temporary[32];
    const int fd = CreateTemporaryIn(folder, temporary);
    bool ok = fd >= 0;
    if (ok)
    {
        // Mode and contents must be complete and on disk before the rename; otherwise a crash
        // could leave the name pointing at a partly written file. A new file keeps the mode it was
        // created with.
        ok = (!exists || fchmod(fd, existing.st_mode & 07777) == 0) &&
             WriteWhole(fd, static_cast<const uint8_t*>(data), size) && fsync(fd) == 0;
        // close comes first in the condition so that it runs even after an earlier failure.
        ok = close(fd) == 0 && ok;
        ok = ok && renameat(folder, temporary, folder, name) == 0;
        if (!ok)
            unlinkat(folder, temporary, 0);
    }
    // The rename itself is durable only once the folder is on disk. File systems that cannot flush
    // a folder say so with EINVAL; anything else is a real failure.
    if (ok && fsync(folder) != 0 && errno != EINVAL)
        ok = false;
    close(folder);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Paths

core::string LocalFileSystemPosix::GetHomeFolder()
{
    // The first non-empty answer is kept, so later changes to HOME are not noticed. The user
    // database is asked only when HOME is unset.
    if (!m_HomeFolder.empty())
        return m_HomeFolder;
    const char* home = getenv("HOME");
    core::string result;
    if (home)
        result = home;
    else
    {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            result = found->pw_dir;
    }
    if (!result.empty())
        m_HomeFolder = result;
    return result;
}

// The path must not be null. "/x" stays as it is, "~/x" becomes the home folder plus "/x", and
// other paths are joined to the file system's current directory.
core::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    if (path[0] == '~')
        return GetHomeFolder() + (path + 1);
    return AppendPathName(GetFileSystem().GetCurrentDirectory(), path);
}

// "a/b/" and "a\\b" both give "a", and "/a" gives an empty parent with true. A single name such as
// "a" returns false and leaves parent untouched.
bool LocalFileSystemPosix::GetParentPath(const char* path, core::string& parent)
{
    core::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    size_t slash = p.find_last_of('/');
    if (slash == core::string::npos)
        return false;
    parent = p.substr(0, slash);
    return true;
}

// Returns a pointer into path, valid only as long as path is. Backslashes count only when there is
// no "/", so "a/b\\c" gives "b\\c".
const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    if (const char* s = strrchr(path, '/'))
        return s + 1;
    if (const char* s = strrchr(path, '\\'))
        return s + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat st;
    return stat(entry.GetPath(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FileEntry& entry)
{
    struct stat st;
    return lstat(entry.GetPath(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Whole seconds only, so two changes within one second look alike; 0 means the file could not be
// queried.
FileTime LocalFileSystemPosix::GetModificationTime(FileEntry& entry)
{
    struct stat st;
    if (stat(entry.GetPath(), &st) != 0)
        return 0;
    return FileTimeFromSeconds(st.st_mtim.tv_sec);
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    // A folder counts as locked as soon as one item in it does. One that cannot be listed counts
    // as unlocked.
    if (IsDirectoryCreated(entry.GetPath()))
    {
        FileListing items;
        if (!EnumerateFolder(entry.GetPath(), items, false, nullptr, 0, 0))
            return false;
        for (const FileListingEntry& item : items)
            if (IsPathLocked(item.path))
                return true;
        return false;
    }
    if (!FileExists(entry.GetPath()))
        return false;
    // The test opens the file separately, leaving any stream of the caller's entry alone. flock
    // locks belong to an open file, so even a lock taken through another open in this process is
    // noticed.
    FileEntry copy(entry);
    copy.SetHandlers(this, this);
    if (!Open(copy, kFileOpenRead, 0))
        return true;
    int fd = fileno(StreamOf(copy));
    // An exclusive request fails against shared locks as well, and LOCK_NB keeps the query from
    // waiting. A lock gained here is released at once.
    bool failed = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!failed)
        flock(fd, LOCK_UN | LOCK_NB);
    Close(copy);
    return failed;
}

bool LocalFileSystemPosix::CreateFile(FileEntry& entry)
{
    // This mode empties a file that already exists.
    FILE* f = fopen(entry.GetPath(), "wb");
    if (!f)
        return false;
    fclose(f);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    // Makes one level only: it fails when the parent is missing or the name is already taken.
    return mkdir(entry.GetPath(), 0755) == 0;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    const char* path = entry.GetPath();
    struct stat st;
    struct stat lst;
    const bool isLink = lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode);
    // A link is removed itself, even when it points to a folder; following it would delete the
    // contents of a folder elsewhere.
    if (!isLink && stat(path, &st) == 0 && S_ISDIR(st.st_mode))
    {
        bool allDeleted = true;
        if (recursive)
        {
            FileListing items;
            EnumerateFolder(path, items, false, nullptr, 0, 0);
            for (const FileListingEntry& item : items)
            {
                FileEntry child(item.path);
                // One failed child does not stop the others from being deleted, but the overall
                // result becomes false.
                allDeleted &= child.Delete(true);
            }
        }
        // rmdir accepts only an empty folder, so without recursive a folder with contents stays
        // and the error is recorded.
        if (rmdir(path) != 0)
        {
            entry.SetError(FileErrorFromErrno(errno));
            return false;
        }
        return allDeleted;
    }
    if (unlink(path) != 0)
    {
        entry.SetError(FileErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::GetRealPath(FileEntry& entry, FileEntry& out)
{
    // The allocating form: the platform may produce paths longer than any fixed buffer.
    char* real = realpath(entry.GetPath(), nullptr);
    if (!real)
        return false;
    // Strictly less, to leave room for the terminator. A longer path is refused, since a cut one
    // would name something else.
    bool fits = strlen(real) < kFileEntryPathCapacity;
    if (fits)
        out.SetPath(real);
    free(real);
    return fits;
}

// Never waits: a lock held elsewhere gives false at once. Releasing also closes the entry, and a
// failed attempt closes it even if it was open before the call.
bool LocalFileSystemPosix::Lock(FileEntry& entry, FileLockMode mode)
{
    if (mode == kFileLockRelease)
    {
        FILE* f = StreamOf(entry);
        if (!f)
            return false;
        if (flock(fileno(f), LOCK_UN | LOCK_NB) != 0)
            return false;
        return Close(entry);
    }
    // Opening in read-write mode creates a missing file, so locking a new path leaves a file
    // behind.
    if (!StreamOf(entry) && !Open(entry, kFileOpenReadWrite, 1))
        return false;
    int op = (mode == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (flock(fileno(StreamOf(entry)), op) == 0)
        return true;
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::Copy(FileEntry& from, FileEntry& to)
{
    FileAccessor source;
    FileAccessor target;
    // The source is opened first, so a missing source fails before the target is emptied.
    if (!source.Open(from.GetPath(), kFileOpenRead) || !target.Open(to.GetPath(), kFileOpenWrite))
        return false;
    return CopyAccessorContents(source, target);
}

// An existing target file is replaced. The error is recorded on the source entry only, where a
// move between file systems shows as the cross-device code.
bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to)
{
    core::string a = ToAbsolutePath(from.GetPath());
    core::string b = ToAbsolutePath(to.GetPath());
    int result = rename(a.c_str(), b.c_str());
    from.SetError(result == 0 ? kFileErrorNone : FileErrorFromErrno(errno));
    return result == 0;
}

bool LocalFileSystemPosix::EnumerateFolder(const char* folder, FileListing& list, bool recursive, void* userData,
                                           uint32_t filter, int depth)
{
    if (depth > kMaxFolderDepth)
        return false;
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    core::string prefix(folder);
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    bool ok = true;
    while (struct dirent* item = readdir(dir))
    {
        const char* name = item->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        core::string path = prefix + name;
        if (path.size() >= kFileEntryPathCapacity)
            continue; // cannot be named by an entry; listing it cut would name another file
        struct stat st;
        // stat follows links, so a link whose target is gone has no status and is listed with time
        // 0 as a non-folder.
        bool haveStatus = stat(path.c_str(), &st) == 0;
        bool isDir = haveStatus && S_ISDIR(st.st_mode);
        // The size shows whether the item was really added: a folder that was left out of the list
        // is not entered either.
        size_t before = list.size();
        AppendListingEntry(list, path.c_str(), haveStatus ? FileTimeFromSeconds(st.st_mtim.tv_sec) : 0, isDir,
                           name[0] == '.', filter);
        // Descend only into real folders: a link to a folder is listed but never followed, so
        // link loops cannot recurse forever.
        if (recursive && list.size() > before && isDir && IsRealDirectory(path.c_str()))
        {
            if (!EnumerateFolder(path.c_str(), list, recursive, userData, filter, depth + 1))
            {
                // One unreadable subfolder ends the whole listing with false. Items gathered so
                // far stay in the list, and breaking out still closes this folder.
                ok = false;
                break;
            }
        }
    }
    closedir(dir);
    return ok;
}

bool LocalFileSystemPosix::Enumerate(FileEntry& entry, FileListing& list, bool recursive, void* userData,
                                     uint32_t filter)
{
    return EnumerateFolder(entry.GetPath(), list, recursive, userData, filter, 0);
}

bool LocalFileSystemPosix::Touch(FileEntry& entry)
{
    // A null time pair sets both access and modification time to now.
    return utimes(entry.GetPath(), nullptr) == 0;
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    // Follows links, so a link to a missing file does not exist by this test.
    return access(entry.GetPath(), F_OK) == 0;
}

// ---------------------------------------------------------------------------------------------
// Standard folders

core::string LocalFileSystemPosix::GetApplicationFolder()
{
    return ParentPath(GetApplicationContentsPath());
}

core::string LocalFileSystemPosix::GetDataFolder()
{
    // Built on a virtual call: where the application folder is "/app", data lies in "/app/Data"
    // and the managed folder in "/app/Data/Managed".
    return AppendPathName(GetApplicationFolder(), "Data");
}

core::string LocalFileSystemPosix::GetManagedFolder()
{
    return AppendPathName(GetDataFolder(), "Managed");
}

core::string LocalFileSystemPosix::GetCachesFolder()
{
    core::string library = GetLibraryFolder();
    if (library.empty())
        return library;
    core::string caches = AppendPathName(library, "Caches");
    // Creates the folder on first use; an empty library folder is passed on above so that no
    // "Caches" is made in a wrong place.
    CreateSingleDirectory(caches.c_str());
    return caches;
}

core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    // Reads HOME afresh, without the cached home folder or the user database. An unset or empty
    // HOME gives an empty path, which callers must check.
    const char* home = getenv("HOME");
    if (!home || !*home)
        return core::string();
    core::string folder = AppendPathName(home, ".config/tarvo3d");
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        PrintToConsole("Creating user config folder: %s\n", folder.c_str());
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs st;
    if (statvfs(path, &st) != 0)
    {
        ErrorFormat("statvfs failed with errno=%d; path was %s", errno, path);
        return false;
    }
    // f_bavail counts what ordinary users may still use, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. On failure bytes is left unchanged.
    bytes = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Platform flavour

bool LocalFileSystemiPhone::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t values)
{
    // Only bits 0x1 and 0x8 matter here, and other requests succeed without effect. Mask 0x8 with
    // value 0x8 sets the no-backup flag, mask 0x8 with value 0 clears it, and mask 0x1 with value
    // 0 changes nothing.
    if ((mask & 0x9) == 0)
        return true;
    if (values & 0x9)
        return SetNoBackupFlag(entry.GetPath(), true);
    if (mask & 0x8)
        return SetNoBackupFlag(entry.GetPath(), false);
    return true;
}

core::string LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return GetPlatformBundlePath();
}
// Returns the bundle itself, not its parent as the base class would, so the data and managed
// folders lie inside the bundle.
core::string LocalFileSystemiPhone::GetApplicationFolder()
{
    return GetPlatformBundlePath();
}
core::string LocalFileSystemiPhone::GetCachesFolder()
{
    return GetPlatformCachesPath();
}
core::string LocalFileSystemiPhone::GetLibraryFolder()
{
    return GetPlatformLibraryPath();
}
