/*
 * Binds path records to the handlers that serve them and forwards file operations to those
 * handlers. Setting a path on a FileEntry asks the registry for a handler, which then attaches
 * itself to the entry; copying an entry repeats the attach but does not carry over the open file.
 * A FileAccessor keeps its own copy of an entry, and the handler's Open stores the open file there
 * for later calls to use. The base handler's defaults refuse an operation, so a handler overrides
 * just what it can do.
 */
#include "Runtime/FileSystem/FileEntry.h"

#include "Runtime/FileSystem/FileSystem.h"

#include <cstring>

// The shift and the masks swap the two halves: 0x100000002 seconds has low half 2 and high half 1,
// and gives 0x0000000200000001. Seconds bits 48-63 are dropped.
FileTime FileTimeFromSeconds(int64_t seconds)
{
    const uint64_t s = static_cast<uint64_t>(seconds);
    return ((s & 0xFFFFFFFFull) << 32) | ((s >> 32) & 0xFFFFull);
}

namespace
{
// Folds only ASCII A-Z; other bytes must match exactly.
bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char ca = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (ca != cb)
            return false;
    }
    // At least one string has ended here, so this holds only when both have, and a mere prefix
    // does not match.
    return *a == *b;
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
    const size_t n = strlen(text), m = strlen(suffix);
    // The length test comes first because text + n - m would otherwise point before the text.
    return n >= m && EqualsNoCase(text + n - m, suffix);
}
} // namespace

// The name is the last path component, not a whole path. A hidden item is tested against the
// hidden flag of its kind alone: filter 0x10 drops visible directories and keeps hidden ones, and
// 0x14 drops both.
bool ListFilterAccepts(const char* name, bool isDirectory, bool isHidden, uint32_t filter)
{
    if (filter == 0)
        return true;
    if (isDirectory)
    {
        if ((filter & (isHidden ? kListSkipHiddenDirectories : kListSkipDirectories)) != 0)
            return false;
    }
    else if ((filter & (isHidden ? kListSkipHiddenFiles : kListSkipFiles)) != 0)
        return false;
    if (filter & kListSkipSpecialNames)
    {
        // Applies to files and directories alike: a leading dot, "cvs" in any case, or a trailing
        // '~' as in "notes.txt~".
        const size_t n = strlen(name);
        if (name[0] == '.' || EqualsNoCase(name, "cvs") || (n > 0 && name[n - 1] == '~'))
            return false;
    }
    if ((filter & kListSkipTemporaryFiles) && !isDirectory && EndsWithNoCase(name, ".tmp"))
        return false;
    return true;
}

void AppendListingEntry(FileListing& list, const char* path, FileTime time, bool isDirectory, bool isHidden,
                        uint32_t filter)
{
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (!ListFilterAccepts(name, isDirectory, isHidden, filter))
        return;
    FileListingEntry item;
    strncpy(item.path, path, kFileEntryPathCapacity - 1);
    // strncpy writes no terminator when the path fills the space it is given.
    item.path[kFileEntryPathCapacity - 1] = 0;
    item.modificationTime = time;
    item.isDirectory = isDirectory;
    item.isSymbolicLink = false;
    item.isHidden = isHidden;
    list.push_back(item);
}

// ---------------------------------------------------------------------------------------------
// FileSystemHandler defaults

void FileSystemHandler::Attach(FileEntry& entry)
{
    // Serves both roles, path operations and file access. A handler that must know how many
    // entries use it overrides this together with Detach.
    entry.SetHandlers(this, this);
}

bool FileSystemHandler::GetParentPath(const char*, core::string&)
{
    return false;
}
const char* FileSystemHandler::GetFileName(const char*)
{
    return nullptr;
}
bool FileSystemHandler::IsDirectory(FileEntry&)
{
    return false;
}
bool FileSystemHandler::IsSymbolicLink(FileEntry& entry)
{
    // The error lets a caller tell "cannot say" from a plain no, which IsDirectory above does not
    // distinguish.
    entry.SetError(kFileErrorNotSupported);
    return false;
}
FileTime FileSystemHandler::GetModificationTime(FileEntry& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return 0;
}
bool FileSystemHandler::IsLocked(FileEntry& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}
bool FileSystemHandler::SetAttributes(FileEntry&, uint32_t, uint32_t)
{
    return false;
}
bool FileSystemHandler::CreateFile(FileEntry&)
{
    return false;
}
bool FileSystemHandler::CreateDirectory(FileEntry&)
{
    return false;
}
bool FileSystemHandler::Delete(FileEntry&, bool)
{
    return false;
}
bool FileSystemHandler::DeleteRecursive(FileEntry& entry)
{
    // Delete is virtual, so a handler that implements it gets the recursive form without
    // overriding this one.
    return Delete(entry, true);
}
bool FileSystemHandler::GetRealPath(FileEntry& entry, FileEntry&)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}
bool FileSystemHandler::Lock(FileEntry& entry, FileLockMode)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}
bool FileSystemHandler::Copy(FileEntry& from, FileEntry&)
{
    // The error goes to the source entry; the destination is left untouched.
    from.SetError(kFileErrorNotSupported);
    return false;
}
bool FileSystemHandler::Move(FileEntry& from, FileEntry&)
{
    from.SetError(kFileErrorNotSupported);
    return false;
}
bool FileSystemHandler::Enumerate(FileEntry&, FileListing&, bool, void*, uint32_t)
{
    return false;
}
bool FileSystemHandler::Touch(FileEntry& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

// ---------------------------------------------------------------------------------------------
// FileEntry

FileEntry::FileEntry() : m_Handler(nullptr), m_AccessorHandler(nullptr), m_OpenFile(nullptr), m_Error(kFileErrorNone)
{
    m_Path[0] = 0;
}

FileEntry::FileEntry(const char* path) : FileEntry()
{
    // The delegated constructor has already cleared the handler pointers, which SetPath reads when
    // it detaches.
    SetPath(path);
}

FileEntry::FileEntry(const FileEntry& other) : FileEntry()
{
    CopyPath(other.m_Path);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // An unbound source may be a refused path, so its error is kept; a bound copy starts without
    // one.
    m_Error = m_Handler == nullptr && m_AccessorHandler == nullptr ? other.m_Error : kFileErrorNone;
    if (m_Handler)
        m_Handler->Attach(*this);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    // Detaching clears m_Path, so self-assignment would wipe the very path it is about to copy.
    if (this == &other)
        return *this;
    // The other entry keeps its own attachment, so a handler that counts entries and serves both
    // survives the gap until Attach below.
    DetachFromHandler();
    CopyPath(other.m_Path);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    m_OpenFile = nullptr;
    m_Error = kFileErrorNone;
    if (m_Handler)
        m_Handler->Attach(*this);
    return *this;
}

FileEntry::~FileEntry()
{
    DetachFromHandler();
}

void FileEntry::DetachFromHandler()
{
    // Detach may destroy the handler, as IFileAdapter does with its last entry, so the pointer
    // must not be used after this call. The path is cleared later and is still readable during it.
    if (m_Handler)
        m_Handler->Detach(*this);
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_OpenFile = nullptr;
    m_Error = kFileErrorNone;
    m_Path[0] = 0;
}

// Cuts at the capacity, but SetPath and BindToHandler refuse longer paths first. Backslashes
// become slashes, so "a\b" is stored as "a/b".
void FileEntry::CopyPath(const char* path)
{
    size_t n = strnlen(path, kFileEntryPathCapacity - 1);
    memcpy(m_Path, path, n);
    m_Path[n] = 0;
    for (size_t i = 0; i < n; ++i)
        if (m_Path[i] == '\\')
            m_Path[i] = '/';
}

// A null path just empties the entry, with no error. The path must not point into this entry,
// since detaching clears m_Path first.
void FileEntry::SetPath(const char* path)
{
    DetachFromHandler();
    if (path == nullptr)
        return;
    // A path the entry cannot hold whole is refused rather than shortened: acting on the cut
    // path would delete, write or move a different file.
    if (strnlen(path, kFileEntryPathCapacity) >= kFileEntryPathCapacity)
    {
        m_Error = kFileErrorFailed;
        return;
    }
    CopyPath(path);
    FileSystemHandler* handler = GetFileSystem().FindHandler(path);
    if (handler)
        handler->Attach(*this);
}

void FileEntry::BindToHandler(const char* path, FileSystemHandler* handler)
{
    DetachFromHandler();
    // Here a null path counts as a failure, unlike in SetPath.
    if (path == nullptr || strnlen(path, kFileEntryPathCapacity) >= kFileEntryPathCapacity)
    {
        m_Error = kFileErrorFailed;
        return;
    }
    CopyPath(path);
    if (handler)
        handler->Attach(*this);
}

// ---------------------------------------------------------------------------------------------
// FileAccessor

FileAccessor::~FileAccessor()
{
    // m_Opened stays set after Close and after a failed Open, so a handler's Close must accept an
    // entry with no open file. The entry detaches only after this body, when m_Entry is destroyed.
    if (m_Opened && m_Entry.GetAccessorHandler())
        m_Entry.GetAccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Open(const char* path, FileOpenMode mode, uint32_t flags)
{
    FileEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Open(const FileEntry& entry, FileOpenMode mode, uint32_t flags)
{
    if (m_Opened && m_Entry.GetAccessorHandler())
        m_Entry.GetAccessorHandler()->Close(m_Entry);
    m_Opened = true;
    m_Entry = entry;
    // Assignment returns early when the caller passes this accessor's own entry, so the old file
    // pointer is cleared explicitly.
    m_Entry.SetOpenFile(nullptr);
    if (m_Entry.GetAccessorHandler() == nullptr)
        return false;
    return m_Entry.GetAccessorHandler()->Open(m_Entry, mode, flags);
}

// Without a handler this returns false and leaves *bytesRead unwritten; the other transfer calls
// treat their counts the same way.
bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    return h && h->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    return h && h->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    return h && h->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    return h && h->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::Close()
{
    // Closing an accessor that was never opened succeeds.
    if (!m_Opened)
        return true;
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    return h && h->Close(m_Entry);
}

bool FileAccessor::Seek(int64_t offset, FileSeekOrigin origin)
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    return h && h->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::GetPosition()
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    // 0 can mean the start of the file or no handler.
    return h ? h->GetPosition(m_Entry) : 0;
}

bool FileAccessor::SetLength(uint64_t size)
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    return h && h->SetLength(m_Entry, size);
}

uint64_t FileAccessor::GetSize()
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    return h ? h->GetSize(m_Entry) : 0;
}

bool FileAccessor::GetIdentity(FileIdentity& out)
{
    FileAccessorHandler* h = m_Entry.GetAccessorHandler();
    if (h && m_Entry.GetOpenFile())
        return h->GetIdentity(m_Entry, out);
    // Resetting the output makes IsKnown() false, so a caller's earlier identity cannot pass for
    // this file's.
    out = FileIdentity();
    return false;
}
