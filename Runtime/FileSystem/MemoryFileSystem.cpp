/*
 * Keeps a file tree in memory as a sorted map from lower-case relative paths to nodes, where a
 * node without data is a folder. Open finds or creates the node and gives the entry a MemoryFile
 * with its own position and its own reference to the data, so later reads and writes do not go
 * through the map. Copy lets nodes share one store, and Open separates them when one is opened for
 * writing. m_Mutex guards the map and its nodes; FindNode and GetOrCreateNode expect it to be
 * held.
 */
#include "Runtime/FileSystem/MemoryFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/MemoryFileData.h"

#include <cstring>

namespace
{
constexpr uint64_t kMemoryFileBlockSize = 8192;
// Compared as whole values, not combined as bits.
enum NodeState : uint32_t
{
    kNodeClosed = 8,
    kNodeReading = 1,
    kNodeWriting = 2,
};

// Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through untouched.
core::string ToLowerAscii(core::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return s;
}

bool EqualsNoCaseN(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = char(ca + 32);
        if (cb >= 'A' && cb <= 'Z')
            cb = char(cb + 32);
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
    return true;
}
} // namespace

struct MemoryFileSystem::Node
{
    // Null for a folder; otherwise the node holds one reference.
    MemoryFileData* data = nullptr;
    FileTime time = 0;
    uint32_t state = kNodeClosed;
    uint32_t attributes = 0;
    // Set by Copy when another node uses the same data; Open must clone it before a write.
    bool shared = false;
    // Relative path in its original spelling, kept only if it differs from the lower-case key.
    core::string path;
};

// ---------------------------------------------------------------------------------------------
// MemoryFile

MemoryFile::MemoryFile(MemLabel label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data), m_Mode(mode), m_Label(label), m_Position(0)
{
    // A given store gains a reference for this file, while a new one already starts with the one
    // that Close drops.
    if (m_Data)
        m_Data->Retain();
    else
        m_Data = TARVO_NEW(MultiBlocksMemoryFileData, label)(label, kMemoryFileBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

// Moves m_Position to the end of the bytes read, although the position was passed in. Reading at
// or past the end succeeds with 0 bytes and leaves m_Position alone.
bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (!m_Data || (m_Mode != kFileOpenRead && m_Mode != kFileOpenReadWrite))
        return false;
    if (bytesRead)
        *bytesRead = 0;
    if (position >= m_Data->GetSize())
        return true;
    uint64_t n = m_Data->Read(position, size, buffer);
    m_Position = position + n;
    if (bytesRead)
        *bytesRead = n;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

// A short write still returns true, so callers that need every byte stored must compare
// bytesWritten with size.
bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (!m_Data || m_Mode == kFileOpenRead)
        return false;
    uint64_t n = m_Data->Write(position, size, data);
    m_Position = position + n;
    if (bytesWritten)
        *bytesWritten = n;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

// Offsets from the end count backwards: size 100 and offset 10 give 90. With kSeekCurrent,
// unsigned wraparound handles negative offsets, so position 50 and -20 give 30. A result below
// zero wraps to a huge value and fails the check against size, leaving m_Position unchanged.
bool MemoryFile::Seek(int64_t offset, FileSeekOrigin origin)
{
    if (!m_Data)
        return false;
    const uint64_t size = m_Data->GetSize();
    uint64_t target;
    if (origin == kSeekEnd)
        target = size - static_cast<uint64_t>(offset);
    else if (origin == kSeekCurrent)
        target = m_Position + static_cast<uint64_t>(offset);
    else
        target = static_cast<uint64_t>(offset);
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t size)
{
    if (!m_Data || m_Mode == kFileOpenRead)
        return false;
    m_Data->SetSize(size);
    return true;
}

uint64_t MemoryFile::GetSize() const
{
    return m_Data ? m_Data->GetSize() : 0;
}

// ---------------------------------------------------------------------------------------------
// MemoryFileSystem

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root ? root : "")
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    // The root folder sits under the empty key. Delete and Move refuse that key, so lookups of the
    // root keep working.
    m_Nodes[core::string()] = TARVO_NEW(Node, kMemFile)();
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Nodes)
    {
        // Drops only the node's reference; a MemoryFile that is still open keeps its store alive.
        if (item.second->data)
            item.second->data->Release();
        TARVO_DELETE(item.second, kMemFile);
    }
}

// Turns a path into its map key: with root /mem, both /mem/Data/A.txt and data/a.txt/ become
// data/a.txt, and /mem itself becomes the empty key.
core::string MemoryFileSystem::NodeKey(const char* path) const
{
    const char* rest = path;
    if (!m_Root.empty())
        if (const char* found = strstr(path, m_Root.c_str()))
            rest = found + m_Root.size();
    while (*rest == '/')
        ++rest;
    core::string key(rest);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    return ToLowerAscii(key);
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    auto it = m_Nodes.find(NodeKey(path));
    return it == m_Nodes.end() ? nullptr : it->second;
}

// The folder flag matters only for a new node; an existing one is returned whatever its kind.
// Parent folders are not created.
MemoryFileSystem::Node* MemoryFileSystem::GetOrCreateNode(const char* path, bool folder)
{
    core::string key = NodeKey(path);
    auto it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return it->second;
    Node* node = TARVO_NEW(Node, kMemFile)();
    if (!folder)
        node->data = TARVO_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, kMemoryFileBlockSize);
    const char* rest = path;
    if (!m_Root.empty())
        if (const char* found = strstr(path, m_Root.c_str()))
            rest = found + m_Root.size();
    while (*rest == '/')
        ++rest;
    core::string relative(rest);
    if (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    if (relative != key)
        node->path = relative;
    m_Nodes[key] = node;
    return node;
}

bool MemoryFileSystem::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (mode == kFileOpenRead)
        {
            Node* node = FindNode(entry.GetPath());
            if (!node || (node->data && node->state == kNodeWriting))
                return false;
            node->state = kNodeReading;
            file = TARVO_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kFileOpenRead);
        }
        else if (mode == kFileOpenWrite || mode == kFileOpenReadWrite || mode == kFileOpenAppend)
        {
            Node* node = GetOrCreateNode(entry.GetPath(), false);
            // One writer at a time, and folders cannot be written. Readers that are already open
            // do not block the writer.
            if (!node->data || node->state == kNodeWriting)
                return false;
            // Copy on write: the clone must be in place before the MemoryFile takes its reference,
            // so that the other node and earlier readers keep the old bytes.
            if (node->shared)
            {
                MemoryFileData* copy = node->data->Clone();
                node->data->Release();
                node->data = copy;
                node->shared = false;
            }
            node->state = kNodeWriting;
            file = TARVO_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
            bool ok = true;
            // Append only sets the starting position; a later Seek can move it.
            if (mode == kFileOpenWrite)
                ok = file->SetLength(0);
            else if (mode == kFileOpenAppend)
                ok = file->Seek(0, kSeekEnd);
            if (!ok)
                file->Close();
        }
        else
            return false;
    }
    if (!file->IsOpen())
    {
        TARVO_DELETE(file, kMemFile);
        entry.SetError(kFileErrorFailed);
        Close(entry);
        return false;
    }
    entry.SetHandlers(this, this);
    entry.SetOpenFile(file);
    entry.SetError(kFileErrorNone);
    return true;
}

// This and the similar calls below fail if the entry has no open file. They do not take m_Mutex;
// the block store locks itself for each transfer.
bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* f = FileOf(entry);
    return f && f->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* f = FileOf(entry);
    return f && f->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                               uint64_t* bytesWritten)
{
    MemoryFile* f = FileOf(entry);
    return f && f->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* f = FileOf(entry);
    return f && f->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    MemoryFile* f = FileOf(entry);
    return f && f->Seek(offset, origin);
}

uint64_t MemoryFileSystem::GetPosition(FileEntry& entry)
{
    MemoryFile* f = FileOf(entry);
    return f ? f->GetPosition() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t size)
{
    MemoryFile* f = FileOf(entry);
    return f && f->SetLength(size);
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    if (MemoryFile* f = FileOf(entry))
    {
        // Deleted first, so that the file's reference is gone before the count is compared with 1,
        // the node's own reference.
        TARVO_DELETE(f, kMemFile);
        entry.SetError(kFileErrorNone);
        entry.SetOpenFile(nullptr);
    }
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    // The node stays open while another open file still shares its data.
    if (node && (!node->data || node->data->GetRefCount() == 1))
        node->state = kNodeClosed;
    return true;
}

uint64_t MemoryFileSystem::GetSize(FileEntry& entry)
{
    if (MemoryFile* f = FileOf(entry))
        return f->GetSize();
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node && node->data ? node->data->GetSize() : 0;
}

// Accepts the root anywhere in the path, as NodeKey does, while IsAbsolutePath wants it at the
// start.
bool MemoryFileSystem::HandlesPath(const char* path)
{
    return strstr(path, m_Root.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Root, path);
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

// The parent string is filled in even when the result is false, which means that no such node
// exists.
bool MemoryFileSystem::GetParentPath(const char* path, core::string& parent)
{
    parent = ParentPath(path);
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

// Backslashes count only if the path has no forward slash. The result points into path and is
// empty when path ends in the separator.
const char* MemoryFileSystem::GetFileName(const char* path)
{
    if (const char* s = strrchr(path, '/'))
        return s + 1;
    if (const char* s = strrchr(path, '\\'))
        return s + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node && !node->data;
}

FileTime MemoryFileSystem::GetModificationTime(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node ? node->time : 0;
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node && node->data && node->state == kNodeWriting;
}

bool MemoryFileSystem::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t values)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    if (!node)
        return false;
    // Bits outside the mask keep their value: attributes 6, mask 3 and values 1 give 5.
    node->attributes = (values & mask) | (node->attributes & ~mask);
    return true;
}

bool MemoryFileSystem::CreateFile(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(entry.GetPath()))
        return false;
    GetOrCreateNode(entry.GetPath(), false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(entry.GetPath()))
        return false;
    GetOrCreateNode(entry.GetPath(), true);
    return true;
}

// A folder with children is refused unless recursive is set, before anything changes. Files still
// open keep their data through their own reference.
bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const core::string key = NodeKey(entry.GetPath());
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    Node* node = it->second;
    if (!node->data)
    {
        dynamic_array<std::map<core::string, Node*>::iterator> below(kMemTempAlloc);
        for (auto child = std::next(it);
             child != m_Nodes.end() && strncmp(child->first.c_str(), key.c_str(), key.size()) == 0; ++child)
        {
            // A sibling such as data-old sorts between data and data/x, because '-' comes before
            // '/', so it is skipped rather than ending the loop.
            if (child->first.size() > key.size() && child->first[key.size()] == '/')
            {
                if (!recursive)
                    return false;
                below.push_back(child);
            }
        }
        // Erasing from a std::map leaves other iterators valid, so the remaining children and it
        // can still be used.
        for (auto child : below)
        {
            if (child->second->data)
                child->second->data->Release();
            TARVO_DELETE(child->second, kMemFile);
            m_Nodes.erase(child);
        }
    }
    else
        node->data->Release();
    TARVO_DELETE(node, kMemFile);
    m_Nodes.erase(it);
    return true;
}

bool MemoryFileSystem::Lock(FileEntry&, FileLockMode)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntry&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

// Copies no bytes: both nodes refer to one store and are marked shared until Open gives a writer
// its own clone. Folders and files being written are refused.
bool MemoryFileSystem::Copy(FileEntry& from, FileEntry& to)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* source = FindNode(from.GetPath());
    if (!source || !source->data || source->state == kNodeWriting)
        return false;
    // Asking for a folder avoids allocating a store that would be replaced at once.
    Node* target = GetOrCreateNode(to.GetPath(), true);
    if (target == source)
        return true;
    // If the target already shares this store, the source's own reference keeps the count above
    // zero across this Release.
    if (target->data)
        target->data->Release();
    source->data->Retain();
    target->data = source->data;
    target->shared = true;
    source->shared = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntry& from, FileEntry& to)
{
    const core::string key = NodeKey(from.GetPath());
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    // IsDirectory locks m_Mutex again on the same thread, so Move depends on Mutex being
    // recursive.
    if (IsDirectory(to))
        return false;
    auto sourceIt = m_Nodes.find(key);
    if (sourceIt == m_Nodes.end())
        return false;
    Node* source = sourceIt->second;
    if (Node* target = FindNode(to.GetPath()))
        if (target == source || (target->data && target->state == kNodeWriting))
            return false;

    // The keys are copied first because the move loop erases and inserts map entries.
    dynamic_array<core::string> moving(kMemTempAlloc);
    moving.push_back(key);
    if (!source->data)
        for (auto it = std::next(sourceIt);
             it != m_Nodes.end() && strncmp(it->first.c_str(), key.c_str(), key.size()) == 0; ++it)
            if (it->first.size() > key.size() && it->first[key.size()] == '/')
                moving.push_back(it->first);
    // All nodes are checked before the first change, so a file being written cannot leave a folder
    // half moved.
    for (const core::string& k : moving)
    {
        Node* n = m_Nodes[k];
        if (n->data && n->state == kNodeWriting)
            return false;
    }
    const core::string targetKey = NodeKey(to.GetPath());
    for (const core::string& k : moving)
    {
        core::string newKey = targetKey;
        // Moving a to b joins b with x/y for the key a/x/y; the + 1 skips the slash.
        if (k.size() > key.size())
            newKey = AppendPathName(targetKey, k.substr(key.size() + 1));
        Node* moved = m_Nodes[k];
        Node*& slot = m_Nodes[newKey];
        if (!slot)
            slot = TARVO_NEW(Node, kMemFile)();
        else if (slot->data)
            slot->data->Release();
        // The reference travels with the pointer, so it needs neither Retain nor Release.
        slot->data = moved->data;
        slot->time = moved->time;
        slot->attributes = moved->attributes;
        slot->shared = moved->shared;
        slot->path.clear();
        TARVO_DELETE(moved, kMemFile);
        m_Nodes.erase(k);
    }
    return true;
}

bool MemoryFileSystem::Enumerate(FileEntry& entry, FileListing& list, bool recursive, void*, uint32_t filter)
{
    Mutex::AutoLock lock(m_Mutex);
    return EnumerateLocked(entry.GetPath(), list, recursive, filter);
}

// Expects m_Mutex to be held. The walk starts after the folder's own key, so the folder itself is
// not listed. Listed paths carry the root only if the given path began with it.
bool MemoryFileSystem::EnumerateLocked(const char* path, FileListing& list, bool recursive, uint32_t filter)
{
    const bool absolute = IsAbsolutePath(path);
    const core::string key = NodeKey(path);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    const core::string prefix = absolute ? m_Root + "/" : core::string();
    for (++it; it != m_Nodes.end(); ++it)
    {
        const core::string& k = it->first;
        if (!key.empty())
        {
            const bool under = k.size() >= key.size() && EqualsNoCaseN(k.c_str(), key.c_str(), key.size()) &&
                               (k.size() == key.size() || k[key.size()] == '/' || key.back() == '/');
            if (!under)
            {
                // For the folder data, data-old compares equal over 4 characters and is skipped,
                // while demo is greater and ends the walk, since no later key can lie below the
                // folder.
                if (strncmp(k.c_str(), key.c_str(), key.size()) > 0)
                    break;
                continue;
            }
        }
        // For the folder data the slash search starts at 5: data/a is a direct child, while
        // data/a/b has a slash at 6 and is left out.
        const size_t childStart = key.empty() ? 0 : key.size() + 1;
        if (!recursive && k.find('/', childStart) != core::string::npos)
            continue;
        const Node* node = it->second;
        core::string full = prefix + (node->path.empty() ? k : node->path);
        AppendListingEntry(list, full.c_str(), node->time, node->data == nullptr, false, filter);
    }
    return true;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.GetPath()) != nullptr;
}
