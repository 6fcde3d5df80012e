#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <cstring>

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode& node)
    : m_Reader(reader), m_Node(node), m_Position(0)
{
    m_Reader->Retain();
    if (!m_Reader->AcquireFile())
    {
        m_Reader->Release(kMemFile);
        m_Reader = nullptr;
    }
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader)
    {
        m_Reader->ReleaseFile();
        m_Reader->Release(kMemFile);
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (m_Reader == nullptr || position > m_Node.size)
        return false;
    const uint64_t want = std::min(size, m_Node.size - position);
    uint64_t got = 0;
    bool ok = true;
    if (want > 0)
        ok = m_Reader->Read(m_Node.offset + position, want, buffer, &got);
    m_Position = position + (ok ? got : 0);
    if (bytesRead)
        *bytesRead = ok ? got : 0;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, FileSeekOrigin origin)
{
    int64_t target;
    switch (origin)
    {
    case kSeekBegin:
        target = offset;
        break;
    case kSeekCurrent:
        target = int64_t(m_Position) + offset;
        break;
    case kSeekEnd:
        target = int64_t(m_Node.size) - offset;
        break;
    default:
        return false;
    }
    if (target < 0 || uint64_t(target) >= m_Node.size)
        return false;
    m_Position = uint64_t(target);
    return true;
}

// ---------------------------------------------------------------------------------------------

ArchiveFileSystem::ArchiveFileSystem(const char* root) : m_Root(root ? root : ""), m_Readers(kMemDynamicArray)
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.resize(m_Root.size() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (auto& mounted : m_PathMap)
        mounted.second->Release(kMemFile);
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* mountPrefix)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_PathMap.count(archivePath) != 0)
        return false;
    ArchiveStorageReader* reader = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->OpenArchive(archivePath, 0) != kArchiveReadOk)
    {
        reader->Release(kMemFile);
        return false;
    }
    reader->SetMountPrefix(mountPrefix ? mountPrefix : "");
    m_PathMap[archivePath] = reader;
    reader->SetMountFolder(DeleteLastPathNameComponent(archivePath));
    AddReader(reader);
    reader->ReleaseFile();
    return true;
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Readers.push_back(reader);
    for (const ArchiveNode& node : reader->GetNodes())
        m_Nodes[reader->GetMountPrefix() + node.path] = MountedNode{reader, &node};
    return true;
}

bool ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::find(m_Readers.begin(), m_Readers.end(), reader);
    if (it == m_Readers.end())
        return true;
    for (const ArchiveNode& node : reader->GetNodes())
        m_Nodes.erase(reader->GetMountPrefix() + node.path);
    m_Readers.erase(it);
    return true;
}

bool ArchiveFileSystem::HasReaders()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Readers.empty();
}

core::string ArchiveFileSystem::RelativePath(const char* path)
{
    const char* rest = path;
    if (!m_Root.empty() && strncmp(path, m_Root.c_str(), m_Root.size()) == 0)
        rest = path + m_Root.size();
    else
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            const core::string& folder = reader->GetMountFolder();
            if (!folder.empty() && strncmp(path, folder.c_str(), folder.size()) == 0)
            {
                rest = path + folder.size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return rest;
}

const ArchiveFileSystem::MountedNode* ArchiveFileSystem::FindNode(const char* path)
{
    auto it = m_Nodes.find(RelativePath(path));
    return it == m_Nodes.end() ? nullptr : &it->second;
}

bool ArchiveFileSystem::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const MountedNode* found = FindNode(entry.GetPath());
    if (found == nullptr)
        return false;
    ArchiveReadFile* file = TARVO_NEW(ArchiveReadFile, kMemFile)(found->reader, *found->node);
    if (!file->IsOpen())
    {
        TARVO_DELETE(file, kMemFile);
        entry.SetError(kFileErrorFailed);
        return false;
    }
    entry.SetHandlers(this, this);
    entry.SetOpenFile(file);
    entry.SetError(kFileErrorNone);
    return true;
}

static IFile* ArchiveOpenFileOf(FileEntry& entry)
{
    return static_cast<IFile*>(entry.GetOpenFile());
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* f = ArchiveOpenFileOf(entry);
    return f && f->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* f = ArchiveOpenFileOf(entry);
    return f && f->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written)
{
    IFile* f = ArchiveOpenFileOf(entry);
    return f && f->WriteAt(position, size, data, written);
}

bool ArchiveFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written)
{
    IFile* f = ArchiveOpenFileOf(entry);
    return f && f->Write(size, data, written);
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    IFile* f = ArchiveOpenFileOf(entry);
    if (f == nullptr)
        return false;
    TARVO_DELETE(f, kMemFile);
    entry.SetOpenFile(nullptr);
    entry.SetError(kFileErrorNone);
    return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    IFile* f = ArchiveOpenFileOf(entry);
    return f && f->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::GetPosition(FileEntry& entry)
{
    IFile* f = ArchiveOpenFileOf(entry);
    return f ? f->GetPosition() : 0;
}

uint64_t ArchiveFileSystem::GetSize(FileEntry& entry)
{
    if (IFile* f = ArchiveOpenFileOf(entry))
        return f->GetSize();
    Mutex::AutoLock lock(m_Mutex);
    const MountedNode* found = FindNode(entry.GetPath());
    return found ? found->node->size : 0;
}

bool ArchiveFileSystem::HandlesPath(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Root.empty() && strstr(path, m_Root.c_str()) != nullptr)
        return true;
    for (ArchiveStorageReader* reader : m_Readers)
        if (!reader->GetMountFolder().empty() && strstr(path, reader->GetMountFolder().c_str()) != nullptr)
            return true;
    return false;
}

core::string ArchiveFileSystem::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Root, path);
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Root.empty() && strncmp(path, m_Root.c_str(), m_Root.size()) == 0)
        return true;
    for (ArchiveStorageReader* reader : m_Readers)
    {
        const core::string& folder = reader->GetMountFolder();
        if (!folder.empty() && strncmp(path, folder.c_str(), folder.size()) == 0)
            return true;
    }
    return false;
}

bool ArchiveFileSystem::GetParentPath(const char* path, core::string& parent)
{
    parent = DeleteLastPathNameComponent(path);
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const MountedNode* found = FindNode(entry.GetPath());
    return found && (found->node->flags & kNodeFlagDirectory);
}

bool ArchiveFileSystem::Move(FileEntry& from, FileEntry&)
{
    from.SetError(kFileErrorNotSupported);
    return false;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.GetPath()) != nullptr;
}

bool ArchiveFileSystem::Enumerate(FileEntry& entry, FileListing& list, bool recursive, void*, uint32_t filter)
{
    const bool absolute = IsAbsolutePath(entry.GetPath());
    Mutex::AutoLock lock(m_Mutex);
    core::string folder = RelativePath(entry.GetPath());
    if (!folder.empty() && folder.back() == '/')
        folder.resize(folder.size() - 1);
    auto it = m_Nodes.begin();
    if (!folder.empty())
    {
        it = m_Nodes.find(folder);
        if (it == m_Nodes.end())
            return false;
        ++it;
    }
    else if (m_Nodes.empty())
        return false;
    const size_t childStart = folder.empty() ? 0 : folder.size() + 1;
    for (; it != m_Nodes.end(); ++it)
    {
        const core::string& key = it->first;
        if (!folder.empty())
        {
            if (strncmp(key.c_str(), folder.c_str(), folder.size()) != 0)
                break;
            if (key.size() <= folder.size() || key[folder.size()] != '/')
                continue; // a sibling such as "a.txt" of the folder "a"
        }
        if (!recursive && key.find('/', childStart) != core::string::npos)
            continue;
        const bool isDirectory = (it->second.node->flags & kNodeFlagDirectory) != 0;
        const core::string listed = absolute ? it->second.reader->GetMountFolder() + "/" + key : key;
        AppendListingEntry(list, listed.c_str(), 0, isDirectory, false, filter);
    }
    return true;
}
