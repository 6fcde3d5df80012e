/*
 * Ties instance IDs to places in serialized files, opens those files on demand and translates
 * references between them. A path gets a stream index once, through InsertPathName; GetStreamData
 * or LoadExternalStream opens its file, and BuildFileIDTables then links the file's own file IDs
 * to stream indices. References are translated relative to m_ActiveStream, with InstanceIDRemapper
 * holding the pairing of IDs and locations. Public methods take m_Mutex and call each other while
 * holding it, so it must allow the same thread to lock it again. m_ExternalNamesMutex is taken
 * alone or inside m_Mutex, and that order must stay.
 */
#include "Runtime/Persistence/PersistentManager.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/BuiltinConversions.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
// Null until SetPersistentManager installs a manager, and again after it is called with null.
PersistentManager* g_PersistentManager = nullptr;

LabelString MakeString(const char* s)
{
    return LabelString(s ? s : "", LabelAllocator<char>(kMemSerialization));
}

bool IsBuiltinResourcesPath(const char* path)
{
    // Case is ignored. The same test admits these names as externals and makes GetStreamData open
    // them with kIsBuiltinResourcesFile.
    return strcasecmp(path, "library/tarvo default resources") == 0 ||
           strcasecmp(path, "library/tarvo editor resources") == 0;
}

enum class ExternalName
{
    kRefused,
    kArchiveOrBuiltin,
    kDataName,
};

// The written form of what a file loaded out of a bundle (possibly downloaded) may name as an
// external: archive entries, the built-in resources, or plain names under the Data folder.
// Absolute paths, home-folder names ("~"), parent references and anything else are refused.
ExternalName ClassifyBundleExternal(const char* path)
{
    // This test has to come before the ban on colons below, which would refuse the prefix itself.
    // The search for ".." is by substring, so even "archive:/a..b" is refused.
    if (strncmp(path, "archive:/", 9) == 0)
        return strstr(path + 9, "..") == nullptr ? ExternalName::kArchiveOrBuiltin : ExternalName::kRefused;
    if (IsBuiltinResourcesPath(path) || strcasecmp(path, "resources/tarvo_builtin_extra") == 0)
        return ExternalName::kArchiveOrBuiltin;
    if (path[0] == '\0' || path[0] == '/' || path[0] == '~' || strchr(path, ':') != nullptr ||
        strchr(path, '\\') != nullptr)
        return ExternalName::kRefused;
    // Checks one segment at a time. "a//b" has an empty segment and is refused, as is "a/../b",
    // while "a/b" passes and so does a single trailing slash, because the loop ends at the
    // terminator.
    for (const char* p = path; *p;)
    {
        const char* slash = strchr(p, '/');
        const size_t len = slash ? static_cast<size_t>(slash - p) : strlen(p);
        if (len == 0 || (len == 2 && p[0] == '.' && p[1] == '.') || (len == 1 && p[0] == '.'))
            return ExternalName::kRefused;
        p += len + (slash ? 1 : 0);
    }
    return ExternalName::kDataName;
}

// Where `path` leads once its symbolic links are followed, and whether that is inside the data
// (current) folder, also followed: a link in the data folder must not lead out of it.
core::string ResolvedExternal(FileSystem& fileSystem, const char* path)
{
    // The path is made absolute first, so links are followed from the place where the local file
    // system would look for it.
    return ResolveSymbolicLinks(fileSystem.GetLocalFileSystem()->ToAbsolutePath(path));
}
bool IsInsideDataFolder(FileSystem& fileSystem, const core::string& resolved)
{
    const core::string current = fileSystem.GetCurrentDirectory();
    // Both sides have their links resolved. If the data folder is itself reached through a link,
    // comparing a resolved path with the unresolved folder would reject everything in it.
    return IsPathInsideFolder(resolved.c_str(), ResolveSymbolicLinks(current.empty() ? core::string(".") : current));
}

bool IsAllowedBundleExternal(const char* path)
{
    switch (ClassifyBundleExternal(path))
    {
    case ExternalName::kRefused:
        return false;
    case ExternalName::kArchiveOrBuiltin:
        return true;
    case ExternalName::kDataName:
        break;
    }
    // Without a file system there are no links to follow, so the written form alone decides.
    if (!HasFileSystem())
        return true;
    FileSystem& fileSystem = GetFileSystem();
    return IsInsideDataFolder(fileSystem, ResolvedExternal(fileSystem, path));
}

bool HasParentSegment(const char* path)
{
    // Compares whole segments and takes both slashes as separators: "a\..\b" has a parent segment,
    // "a..b" has none.
    for (const char* p = path; *p;)
    {
        size_t len = 0;
        while (p[len] != '\0' && p[len] != '/' && p[len] != '\\')
            ++len;
        if (len == 2 && p[0] == '.' && p[1] == '.')
            return true;
        p += len + (p[len] != '\0' ? 1 : 0);
    }
    return false;
}

// What any serialized file may name as an external: whatever a bundle may, paths of mounted file
// systems, and names that lead (links followed) into the engine's current (data) folder or the
// data, persistent and cache folders. Never a ".." escape nor a home-folder name.
bool IsAllowedExternal(const char* path)
{
    // A refusal here is not final. An absolute path is kRefused for a bundle, yet may still pass
    // below if it is mounted or leads into an accepted folder.
    const ExternalName kind = ClassifyBundleExternal(path);
    if (kind == ExternalName::kArchiveOrBuiltin)
        return true;
    if (path[0] == '\0' || path[0] == '~' || HasParentSegment(path))
        return false;
    // Neither mounts nor links can be checked here, so only a plain relative name is accepted.
    if (!HasFileSystem())
        return kind == ExternalName::kDataName;
    FileSystem& fileSystem = GetFileSystem();
    if (fileSystem.IsMountedPath(path))
        return true;
    const core::string resolved = ResolvedExternal(fileSystem, path);
    return IsInsideDataFolder(fileSystem, resolved) || IsInsidePlatformFolders(resolved.c_str());
}
} // namespace

PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

// Valid only while a manager is installed; GetPersistentManagerPtr is the form for code that may
// run without one.
PersistentManager& GetPersistentManager()
{
    return *g_PersistentManager;
}

namespace
{
int32_t TranslateToInstanceID(int32_t fileID, int64_t pathID)
{
    PersistentManager* pm = g_PersistentManager;
    // With no manager installed, a stored reference reads as the null ID 0.
    return pm ? pm->FileAndPathIDToInstanceID(fileID, pathID) : 0;
}

void TranslateToFileAndPathID(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    // Cleared first, so that without a manager the reference is written as null.
    fileID = 0;
    pathID = 0;
    if (PersistentManager* pm = g_PersistentManager)
        pm->InstanceIDToFileAndPathID(instanceID, fileID, pathID);
}

const TransferIDTranslation kPersistentManagerTranslation = {TranslateToInstanceID, TranslateToFileAndPathID};
} // namespace

void SetPersistentManager(PersistentManager* manager)
{
    // Passing null uninstalls: the global pointer, the object hooks and the ID translation are all
    // cleared together, so none of them is left pointing at a manager that is going away.
    NoteSeamInstalled("SetPersistentManager", manager != nullptr);
    g_PersistentManager = manager;
    SetObjectPersistenceHooks(manager);
    SetTransferIDTranslation(manager ? &kPersistentManagerTranslation : nullptr);
}

// ---------------------------------------------------------------------------------------------
InstanceIDRemapper::InstanceIDRemapper()
    : m_ByLocation(LabelAllocator<int>(kMemSerialization)), m_ByInstanceID(LabelAllocator<int>(kMemSerialization)),
      m_LastAllocated(0), m_PreallocatedBase(0), m_PreallocatedEnd(0), m_PreallocatedStream(-1)
{
}

// Gives a location its ID, creating one on first use. The counter starts at 0 and moves by 2, so
// the first new IDs are 2, 4 and 6, and 0 stays the null reference. The same stream and path ID
// give the same ID until the pair is removed or bound anew.
int32_t InstanceIDRemapper::GetOrCreateMapped(int stream, int64_t pathID)
{
    if (stream == -1)
        return 0;
    auto it = m_ByLocation.find({stream, pathID});
    if (it != m_ByLocation.end())
        return it->second;
    // Tested before the addition, which would otherwise overflow. From 2147483644 one more ID,
    // 2147483646, can still be given; after that each new location gets 0.
    if (m_LastAllocated > INT32_MAX - 2)
    {
        ErrorString("No instance IDs left for persistent objects.");
        return 0;
    }
    m_LastAllocated += 2;
    // The two maps mirror each other and must change together; Remove, RemoveStream and Bind rely
    // on finding the matching entry.
    m_ByLocation[{stream, pathID}] = m_LastAllocated;
    m_ByInstanceID[m_LastAllocated] = {stream, pathID};
    return m_LastAllocated;
}

bool InstanceIDRemapper::Lookup(int32_t instanceID, int& stream, int64_t& pathID) const
{
    // IDs in the preallocated range are answered by arithmetic and need no map entry: with base
    // 100, ID 106 is path ID 3. Nothing here checks that the file holds an object under that path
    // ID.
    if (m_PreallocatedStream != -1 && instanceID >= m_PreallocatedBase && instanceID <= m_PreallocatedEnd)
    {
        stream = m_PreallocatedStream;
        pathID = (int64_t(instanceID) - m_PreallocatedBase) / 2;
        return true;
    }
    auto it = m_ByInstanceID.find(instanceID);
    if (it == m_ByInstanceID.end())
        return false;
    stream = it->second.first;
    pathID = it->second.second;
    return true;
}

void InstanceIDRemapper::Remove(int32_t instanceID)
{
    auto it = m_ByInstanceID.find(instanceID);
    if (it == m_ByInstanceID.end())
        return;
    // The location is erased first, because it is read from the node that the next line destroys.
    m_ByLocation.erase(it->second);
    m_ByInstanceID.erase(it);
}

void InstanceIDRemapper::RemoveStream(int stream, LabelVector<int32_t>& removed)
{
    // The map is ordered by stream and then path ID, so a stream's entries lie together. Starting
    // both bounds at INT64_MIN takes in negative path IDs as well.
    auto first = m_ByLocation.lower_bound({stream, INT64_MIN});
    auto last = m_ByLocation.lower_bound({stream + 1, INT64_MIN});
    for (auto it = first; it != last; ++it)
    {
        if (it->first.first != stream)
            ErrorString("i->first.serializedFileIndex != serializedFileIndex");
        removed.push_back(it->second);
        m_ByInstanceID.erase(it->second);
    }
    // Erased in one go after the loop, which keeps the iterators valid while it runs. The counter
    // is not moved back, so a location met again later gets a new ID instead of its old one.
    m_ByLocation.erase(first, last);
}

bool InstanceIDRemapper::Bind(int32_t instanceID, int stream, int64_t pathID)
{
    if (instanceID == 0 || stream < 0)
        return false;
    // Both old partners are dropped to keep the pairing one to one. Given 4 at (0, 1) and 6 at (0,
    // 2), binding 4 to (0, 2) removes the entry for (0, 1) and makes ID 6 unknown.
    Remove(instanceID);
    auto existing = m_ByLocation.find({stream, pathID});
    if (existing != m_ByLocation.end())
        m_ByInstanceID.erase(existing->second);
    m_ByLocation[{stream, pathID}] = instanceID;
    m_ByInstanceID[instanceID] = {stream, pathID};
    return true;
}

// Reserves IDs for path IDs 0 to the highest. With the counter at 10 and a highest path ID of 3,
// the base is 12, the end 18, and the next single ID is 20. On failure neither the counter nor
// `base` is touched.
bool InstanceIDRemapper::Preallocate(int stream, int64_t highestPathID, int32_t& base)
{
    if (highestPathID < 0)
        highestPathID = 0;
    // Path IDs come from the file: a range past the int range would wrap into other objects' IDs.
    // The path ID is checked before any arithmetic (it may be near the int64 maximum).
    if (highestPathID > INT32_MAX / 2)
        return false;
    const int64_t b = int64_t(m_LastAllocated) + 2;
    // Cannot overflow in 64 bits, as the path ID was limited above; the result is then held
    // against the 32-bit ID range.
    const int64_t end = b + 2 * highestPathID;
    if (end > INT32_MAX - 2)
        return false;
    m_PreallocatedBase = static_cast<int32_t>(b);
    m_PreallocatedEnd = static_cast<int32_t>(end);
    // Moving the counter past the range keeps GetOrCreateMapped from giving out the same IDs. One
    // range is remembered at a time, so a further call replaces the stream and bounds that Lookup
    // uses.
    m_LastAllocated = m_PreallocatedEnd;
    m_PreallocatedStream = stream;
    base = m_PreallocatedBase;
    return true;
}

// Lists mapped IDs only; IDs known just through the preallocated range do not appear.
void InstanceIDRemapper::ListStream(int stream, LabelVector<int32_t>& out) const
{
    for (auto it = m_ByLocation.lower_bound({stream, INT64_MIN}); it != m_ByLocation.end() && it->first.first == stream;
         ++it)
        out.push_back(it->second);
}

// The counter stays where it is, so the range's IDs are not given out again. From here on Lookup
// finds only those of them that have an entry in the map.
void InstanceIDRemapper::ClearPreallocation()
{
    m_PreallocatedBase = 0;
    m_PreallocatedEnd = 0;
    m_PreallocatedStream = -1;
}

// ---------------------------------------------------------------------------------------------
PersistentManager::PersistentManager()
    : m_Streams(LabelAllocator<StreamEntry>(kMemSerialization)),
      m_GlobalToLocal(LabelAllocator<int>(kMemSerialization)), m_LocalToGlobal(LabelAllocator<int>(kMemSerialization)),
      m_PathRemaps(LabelAllocator<int>(kMemSerialization)), m_ActiveStream(-1),
      m_ExternalStreamNames(LabelAllocator<int>(kMemSerialization)),
      m_LoadedObjects(kMemSerialization, kLoadedObjectsInitialBuckets)
{
    // Paired with ClearConverters in the destructor.
    RegisterBuiltinConversions();
    // Stored class IDs read into "Type*" fields: the registered class or a placeholder.
    SetClassIDLookup(
        [](int32_t classID) -> const void*
        {
            const TypeRecord* t = FindTypeByPersistentClassID(classID);
            return t ? t : FindOrCreatePlaceholderType(classID);
        });
}

PersistentManager::~PersistentManager()
{
    Mutex::AutoLock lock(m_Mutex);
    // Each entry owns its destroyed list and holds one reference to its file, which is released
    // here.
    for (StreamEntry& s : m_Streams)
    {
        TARVO_DELETE(s.destroyed, kMemSerialization);
        if (s.file)
            s.file->Release();
    }
    ClearConverters();
}

// The three containers grow together, so one stream index fits them all. Growing m_Streams can
// move its entries: after anything that may insert a path, index again instead of using an earlier
// StreamEntry reference.
void PersistentManager::AddStream()
{
    m_Streams.push_back(StreamEntry());
    m_GlobalToLocal.emplace_back(LabelAllocator<int>(kMemSerialization));
    m_LocalToGlobal.emplace_back(LabelAllocator<int>(kMemSerialization));
}

FileIdentifier PersistentManager::GetFileIdentifier(int stream) const
{
    FileIdentifier id;
    id.path = GetPathName(stream);
    return id;
}

// Keeps both directions in step for stream `s`: which file ID it uses for stream `g`, and which
// stream that file ID means. File ID 0 is the file itself.
void PersistentManager::SetFileIDMapping(int s, int g, int32_t fileID)
{
    m_GlobalToLocal[static_cast<size_t>(s)][g] = fileID;
    m_LocalToGlobal[static_cast<size_t>(s)][fileID] = g;
}

// External i gets file ID i + 1. A refused external leaves a gap and does not shift the others: if
// the second of three is refused, file IDs 1 and 3 are mapped, and a reference through 2 finds no
// stream and becomes 0.
void PersistentManager::BuildFileIDTables(int stream, bool restrictExternals)
{
    SerializedFile* file = m_Streams[static_cast<size_t>(stream)].file;
    const LabelVector<FileIdentifier>& externals = file->GetExternals();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        if (restrictExternals && !IsAllowedBundleExternal(externals[i].path.c_str()))
        {
            ErrorFormat(
                "The serialized file '%s' refers to '%s', which a bundle may not name. The reference is ignored.",
                GetPathName(stream), externals[i].path.c_str());
            continue;
        }
        // Any file, not only a bundle's: an external outside the mounted file systems (an absolute
        // path elsewhere, a ".." escape) is never opened; references to it read as null.
        if (!restrictExternals && !IsAllowedExternal(externals[i].path.c_str()))
        {
            ErrorFormat("The serialized file '%s' refers to '%s', which lies outside the data, persistent and cache "
                        "folders. The reference is ignored.",
                        GetPathName(stream), externals[i].path.c_str());
            continue;
        }
        // May register a new path and so grow m_Streams. `file` is a pointer to a separate object
        // and stays good, but an entry reference taken before the loop might not.
        const int g = InsertFileIdentifier(externals[i], true);
        if (g >= 0)
            SetFileIDMapping(stream, g, static_cast<int32_t>(i + 1));
    }
    SetFileIDMapping(stream, stream, 0);
    StreamEntry& entry = m_Streams[static_cast<size_t>(stream)];
    // Only ever raised, so a higher path ID already recorded for the stream is kept.
    entry.highestPathID = std::max(entry.highestPathID, file->GetHighestPathID());
}

// Opens the stream's file on first use. The result is null only for an index out of range; when
// opening fails, the entry comes back with a null file, so callers have to test both.
StreamEntry* PersistentManager::GetStreamData(int stream)
{
    Mutex::AutoLock lock(m_Mutex);
    if (stream < 0 || static_cast<size_t>(stream) >= m_Streams.size())
        return nullptr;
    StreamEntry& entry = m_Streams[static_cast<size_t>(stream)];
    if (entry.file != nullptr)
        return &entry;
    const char* path = GetPathName(stream);
    if (path[0] == '\0')
        return &entry;
    LabelString resolved = MakeString("");
    bool remapped = false;
    // The first remap whose path matches, ignoring case, wins. Its target is used as it stands,
    // without the file system's path resolution below.
    for (const auto& r : m_PathRemaps)
        if (strcasecmp(r.first.c_str(), path) == 0)
        {
            resolved = r.second;
            remapped = true;
            break;
        }
    if (!remapped && HasFileSystem())
    {
        const auto viaFileSystem = ResolvePathThroughFileSystem(path);
        resolved.assign(viaFileSystem.c_str());
    }
    else if (!remapped)
        resolved.assign(path);
    // Handed to the entry only once it has opened; until then the failure path below must release
    // it.
    SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    const uint32_t options = IsBuiltinResourcesPath(path) ? uint32_t(kIsBuiltinResourcesFile) : 0u;
    // Resource images next to the file: "resG", then "res"; "resS" is streamed, never attached.
    const char* const extensions[2] = {".resG", ".res"};
    for (int i = 0; i < 2; ++i)
    {
        LabelString imagePath = resolved;
        imagePath += extensions[i];
        // Through the file system, so that images inside mounted archives and "mem:" files attach.
        if (FileExists(imagePath.c_str()))
            file->SetResourceImage(i, LoadResourceImage(imagePath.c_str()));
    }
    entry.loadError = file->OpenForReading(resolved.c_str(), options);
    entry.loadErrorReason = file->GetOpenFailure();
    // The entry's file stays null after a failure, so the next call tries to open it again.
    if (entry.loadError != 0)
    {
        file->Release();
        // A file that is there but refused names why, once per refusal; a missing one is only
        // asked for (callers probe optional files).
        if (!entry.loadErrorLogged && FileExists(resolved.c_str()))
            LogLoadErrorOnce(path);
        return &m_Streams[static_cast<size_t>(stream)];
    }
    // A successful opening re-arms the log, so a later refusal of the same path is reported again.
    entry.loadErrorLogged = false;
    // Must be stored before BuildFileIDTables, which takes the file from the entry. That call can
    // also move the entries, hence the new indexing in the return.
    m_Streams[static_cast<size_t>(stream)].file = file;
    BuildFileIDTables(stream, false);
    return &m_Streams[static_cast<size_t>(stream)];
}

// Registers the path even when no such file can be opened; the result is then null.
SerializedFile* PersistentManager::GetSerializedFile(const char* path)
{
    const int stream = InsertPathName(path, true);
    StreamEntry* entry = GetStreamData(stream);
    return entry ? entry->file : nullptr;
}

bool PersistentManager::LoadExternalStream(const char* path, const char* resolvedPath, uint32_t options,
                                           uint32_t readOffset, uint64_t readEnd)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, true);
    if (stream < 0)
        return false;
    // The open file is left alone: replacing it would drop the tables and references already built
    // on it.
    if (m_Streams[static_cast<size_t>(stream)].file != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    const int result = file->OpenForReading(resolvedPath, options, readOffset, readEnd);
    m_Streams[static_cast<size_t>(stream)].loadError = result;
    m_Streams[static_cast<size_t>(stream)].loadErrorReason = file->GetOpenFailure();
    // Cleared so that a refusal of this attempt is logged even if an earlier one already was.
    m_Streams[static_cast<size_t>(stream)].loadErrorLogged = false;
    if (result != 0)
    {
        file->Release();
        LogLoadErrorOnce(path);
        return false;
    }
    // Keeps UnloadUnusedStreams from closing the file; UnloadStream still does so by name.
    file->m_KeepLoaded[1] = true;
    m_Streams[static_cast<size_t>(stream)].file = file;
    // The strict rule for externals applies here, unlike for files opened by GetStreamData.
    BuildFileIDTables(stream, true);
    Mutex::AutoLock names(m_ExternalNamesMutex);
    m_ExternalStreamNames.push_back(MakeString(path));
    return true;
}

bool PersistentManager::IsStreamLoaded(const char* path)
{
    // Knows only streams brought in by LoadExternalStream, whereas IsStreamOpen reports any open
    // file. It takes just the names lock, so it need not wait for a file being opened under
    // m_Mutex.
    Mutex::AutoLock names(m_ExternalNamesMutex);
    for (const auto& n : m_ExternalStreamNames)
        if (n == path)
            return true;
    return false;
}

bool PersistentManager::IsStreamOpen(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, false);
    return stream >= 0 && m_Streams[static_cast<size_t>(stream)].file != nullptr;
}

// Closes the file but keeps the stream index and the instance IDs, so existing references still
// lead to the same locations when the file is opened again. ForgetStream is what drops the IDs.
void PersistentManager::UnloadStream(const char* path, bool freeDestroyedList)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, false);
    if (stream < 0 || m_Streams[static_cast<size_t>(stream)].file == nullptr)
        return;
    StreamEntry& entry = m_Streams[static_cast<size_t>(stream)];
    entry.file->Release();
    entry.file = nullptr;
    // If the list is kept, objects marked destroyed stay left out after the file is reopened.
    if (freeDestroyedList)
    {
        TARVO_DELETE(entry.destroyed, kMemSerialization);
        entry.destroyed = nullptr;
    }
    // File IDs belong to the closed file's list of externals; the next opening fills the tables
    // anew.
    m_GlobalToLocal[static_cast<size_t>(stream)].clear();
    m_LocalToGlobal[static_cast<size_t>(stream)].clear();
    Mutex::AutoLock names(m_ExternalNamesMutex);
    m_ExternalStreamNames.erase(
        std::remove(m_ExternalStreamNames.begin(), m_ExternalStreamNames.end(), MakeString(path)),
        m_ExternalStreamNames.end());
}

void PersistentManager::SetStreamMemoryLabel(const char* path, int32_t label)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, true);
    if (stream >= 0 && static_cast<size_t>(stream) < m_Streams.size())
        m_Streams[static_cast<size_t>(stream)].memoryLabel = label;
}

int PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int unloaded = 0, kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamEntry& entry = m_Streams[i];
        if (entry.file == nullptr)
            continue;
        // A stream with destroyed objects stays open, because unloading here also deletes the
        // list, and those objects would then be listed again.
        if (entry.file->m_KeepLoaded[0] || entry.file->m_KeepLoaded[1] ||
            (entry.destroyed && !entry.destroyed->empty()))
        {
            ++kept;
            continue;
        }
        TARVO_DELETE(entry.destroyed, kMemSerialization);
        entry.destroyed = nullptr;
        entry.file->Release();
        entry.file = nullptr;
        m_GlobalToLocal[i].clear();
        m_LocalToGlobal[i].clear();
        ++unloaded;
    }
    PrintToConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, kept);
    return unloaded;
}

// Gives an empty string when no error is recorded, which LogLoadErrorOnce takes as nothing to
// report. Code -1 is a general failure, told with its reason if there is one; 1 is a file version
// that is too new. Long paths are cut to fit the buffer.
LabelString PersistentManager::GetLoadErrorMessage(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, true);
    char message[1400] = "";
    const char* reason = stream < 0 ? nullptr : m_Streams[static_cast<size_t>(stream)].loadErrorReason;
    if (stream >= 0 && m_Streams[static_cast<size_t>(stream)].loadError == -1 && reason != nullptr)
        snprintf(message, sizeof message, "Failed to load '%s' because %s.", path, reason);
    else if (stream < 0 || m_Streams[static_cast<size_t>(stream)].loadError == -1)
        snprintf(message, sizeof message, "Unknown error occurred while loading '%s'.", path);
    else if (m_Streams[static_cast<size_t>(stream)].loadError == 1)
        snprintf(message, sizeof message,
                 "Failed to load '%s' because its serialized file version is higher than what this version of Tarvo "
                 "supports.",
                 path);
    return MakeString(message);
}

void PersistentManager::LogLoadErrorOnce(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, true);
    if (stream >= 0 && m_Streams[static_cast<size_t>(stream)].loadErrorLogged)
        return;
    const LabelString message = GetLoadErrorMessage(path);
    // Returns without setting the flag, so a real error that comes later is still logged.
    if (message.empty())
        return;
    if (stream >= 0)
        m_Streams[static_cast<size_t>(stream)].loadErrorLogged = true;
    ErrorString(message.c_str());
}

void PersistentManager::SetPathRemap(const char* path, const char* target)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::find_if(m_PathRemaps.begin(), m_PathRemaps.end(),
                           [&](const auto& r) { return strcasecmp(r.first.c_str(), path) == 0; });
    // An empty or null target removes the remap. An existing remap keeps its target until removed,
    // and a file already open is not affected, since remaps are read only when GetStreamData opens
    // one.
    if (target == nullptr || target[0] == '\0')
    {
        if (it != m_PathRemaps.end())
            m_PathRemaps.erase(it);
        return;
    }
    if (it == m_PathRemaps.end())
        m_PathRemaps.emplace_back(MakeString(path), MakeString(target));
}

// Reads a stored reference from the active file's point of view. File ID 0 means that file; any
// other goes through its table. Path ID 0, no active stream or an unmapped file ID all give the
// null ID 0.
int32_t PersistentManager::FileAndPathIDToInstanceIDOfAnyFile(int32_t fileID, int64_t pathID)
{
    if (pathID == 0 || m_ActiveStream < 0)
        return 0;
    int stream = m_ActiveStream;
    if (fileID != 0)
    {
        const auto& table = m_LocalToGlobal[static_cast<size_t>(m_ActiveStream)];
        auto it = table.find(fileID);
        if (it == table.end())
            return 0;
        stream = it->second;
    }
    return m_Remapper.GetOrCreate(stream, pathID);
}

// The reverse, used when references are written. It can change the active file: a stream it does
// not list yet is appended to its externals, so with two externals present the new one becomes
// file ID 3.
void PersistentManager::InstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    int stream;
    int64_t path;
    if (instanceID == 0 || m_ActiveStream < 0 || !m_Remapper.Lookup(instanceID, stream, path))
        return;
    auto& table = m_GlobalToLocal[static_cast<size_t>(m_ActiveStream)];
    auto it = table.find(stream);
    if (it != table.end())
        fileID = it->second;
    else
    {
        // The active file does not list that stream yet: it becomes a new external.
        SerializedFile* file = m_Streams[static_cast<size_t>(m_ActiveStream)].file;
        // With no open file to extend, both outputs keep their zeros and the reference is null.
        if (file == nullptr)
            return;
        file->AddExternal(GetFileIdentifier(stream));
        fileID = static_cast<int32_t>(file->GetExternals().size());
        SetFileIDMapping(m_ActiveStream, stream, fileID);
    }
    pathID = path;
}

// Neither opens the file nor checks that the object exists; it only reserves an ID for the
// location.
int32_t PersistentManager::GetInstanceIDFromPath(const char* path, int64_t pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.GetOrCreate(InsertPathName(path, true), pathID);
}

bool PersistentManager::InstanceIDToStreamAndPathID(int32_t instanceID, int& stream, int64_t& pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.Lookup(instanceID, stream, pathID);
}

bool PersistentManager::BindForWrite(int32_t instanceID, int stream, int64_t pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.Bind(instanceID, stream, pathID);
}

// Appends to `out` without clearing it, and opens the file if needed.
void PersistentManager::ListStoredObjects(const char* path, LabelVector<int64_t>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, true);
    StreamEntry* entry = GetStreamData(stream);
    if (entry == nullptr || entry->file == nullptr)
        return;
    // Only objects whose class the engine can produce, minus the destroyed ones.
    const LabelVector<int64_t>* d = entry->destroyed;
    // Each stored type's class is looked up once, not once per object.
    const auto& types = entry->file->GetTypes();
    // One slot per stored type: -1 not looked up yet, 0 not producible, 1 producible. Ten thousand
    // objects of three types cost at most three class look-ups.
    dynamic_array<int8_t> producible(types.size(), int8_t(-1), kMemTempAlloc);
    out.reserve(out.size() + entry->file->GetObjects().size());
    for (const SerializedObjectEntry& e : entry->file->GetObjects())
    {
        int8_t& known = producible[static_cast<size_t>(e.typeIndex)];
        if (known < 0)
        {
            const int32_t classID = types[e.typeIndex].classID;
            const TypeRecord* type = classID == -1 ? nullptr : FindTypeByPersistentClassID(classID);
            // An abstract class, or one without a factory, cannot be instantiated, so its objects
            // are left out.
            known = type != nullptr && type->factory != nullptr && !type->isAbstract ? 1 : 0;
        }
        if (known == 0)
            continue;
        if (d && std::find(d->begin(), d->end(), e.pathID) != d->end())
            continue;
        out.push_back(e.pathID);
    }
}

const TypeRecord* PersistentManager::GetStoredClassFromPath(const char* path, int64_t pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    StreamEntry* entry = GetStreamData(InsertPathName(path, true));
    if (entry == nullptr || entry->file == nullptr)
        return nullptr;
    const int32_t classID = entry->file->GetObjectClassID(pathID);
    // Class ID -1 marks that there is no class to look up; an unregistered class gives null too.
    return classID == -1 ? nullptr : FindTypeByPersistentClassID(classID);
}

const TypeRecord* PersistentManager::GetStoredClass(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    int stream;
    int64_t pathID;
    if (!m_Remapper.Lookup(instanceID, stream, pathID))
        return nullptr;
    // Takes the same mutex a second time on this thread.
    return GetStoredClassFromPath(GetPathName(stream), pathID);
}

void PersistentManager::CollectLoadedObjectsOfStream(const char* path, LabelVector<int32_t>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, false);
    if (stream < 0)
        return;
    // The IDs are copied out first, so the remapper's map is not being walked while objects are
    // looked up. IDs with no object in memory are dropped.
    LabelVector<int32_t> ids{LabelAllocator<int32_t>(kMemTempAlloc)};
    m_Remapper.ListStream(stream, ids);
    for (int32_t id : ids)
        if (InstanceIDToObjectNoLoad(id) != nullptr)
            out.push_back(id);
}

// `stream` must be a valid index. The search is linear, as the list is kept in the order of
// destruction.
bool PersistentManager::IsDestroyed(int stream, int64_t pathID) const
{
    const LabelVector<int64_t>* d = m_Streams[static_cast<size_t>(stream)].destroyed;
    return d != nullptr && std::find(d->begin(), d->end(), pathID) != d->end();
}

void PersistentManager::MarkDestroyed(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    int stream;
    int64_t pathID;
    // An ID without a stored location has nothing to record.
    if (!m_Remapper.Lookup(instanceID, stream, pathID))
        return;
    StreamEntry& entry = m_Streams[static_cast<size_t>(stream)];
    if (entry.destroyed == nullptr)
        entry.destroyed =
            TARVO_NEW(LabelVector<int64_t>, kMemSerialization)(LabelAllocator<int64_t>(kMemSerialization));
    // The location is noted before the mapping goes, since the path ID comes from it. Listing
    // skips the object from now on, and the mapped ID is released.
    entry.destroyed->push_back(pathID);
    m_Remapper.Remove(instanceID);
}

void PersistentManager::ForgetStream(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, false);
    if (stream < 0)
        return;
    // The removed IDs are not needed here. The file stays open and the stream keeps its index;
    // locations referred to later get new IDs.
    LabelVector<int32_t> removed{LabelAllocator<int32_t>(kMemTempAlloc)};
    m_Remapper.RemoveStream(stream, removed);
}

// ---------------------------------------------------------------------------------------------
PathNamePersistentManager::PathNamePersistentManager()
    : m_PathToStream(LabelAllocator<int>(kMemSerialization)), m_Paths(LabelAllocator<int>(kMemSerialization))
{
}

// Indices follow the order of first registration and are never reused, since nothing here removes
// a path. With `create` false an unknown path gives -1 and changes nothing.
int PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    Mutex::AutoLock lock(m_Mutex);
    const LabelString key = MakeString(path);
    auto it = m_PathToStream.find(key);
    if (it != m_PathToStream.end())
        return it->second;
    if (!create)
        return -1;
    const int index = static_cast<int>(m_Paths.size());
    m_Paths.push_back(key);
    m_PathToStream[key] = index;
    // Must go with the push into m_Paths: path and stream containers share the index, so one
    // without the other would pair names with the wrong files.
    AddStream();
    return index;
}

const char* PathNamePersistentManager::GetPathName(int stream) const
{
    // An index out of range gives an empty name, which GetStreamData treats as nothing to open.
    if (stream < 0 || static_cast<size_t>(stream) >= m_Paths.size())
        return "";
    return m_Paths[static_cast<size_t>(stream)].c_str();
}
