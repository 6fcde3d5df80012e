#pragma once
// The one place that knows which object lives in which serialized file: streams by path, the
// file-ID tables of every open file and the instance-ID remapper.
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Persistence/LoadedObjectTable.h"
#include "Runtime/Serialization/LabelAllocator.h"
#include "Runtime/Serialization/SerializedFile.h"

#include <cstdint>
#include <map>

struct StreamEntry
{
    SerializedFile* file = nullptr;
    int64_t highestPathID = 0;
    LabelVector<int64_t>* destroyed = nullptr;
    int loadError = 0;
    // Why the file was refused (a clause from SerializedFile::GetOpenFailure), and whether that
    // refusal has been logged: a file that exists and is refused is logged once when it is opened.
    const char* loadErrorReason = nullptr;
    bool loadErrorLogged = false;
    // The label objects read from the file are allocated with (a scene's file takes its scene's).
    int32_t memoryLabel = kMemBaseObject;
};

class Object;
class TypeTree;
struct TypeRecord;
class AwakeFromLoadQueue;
class ObjectBlockScope;

// Progress of a loading operation: each loaded object is one step; callbacks see each read object.
struct LoadProgress
{
    typedef void (*Callback)(Object* object, void* userData);
    float* value = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float current = 0.0f;
    LabelVector<std::pair<Callback, void*>> callbacks{LabelAllocator<std::pair<Callback, void*>>(kMemTempAlloc)};

    // current = min(current + 1, total); the value is 1 when total is 0, else current x scale / total.
    void Step()
    {
        current = current + 1.0f < total ? current + 1.0f : total;
        if (value)
            *value = total == 0.0f ? 1.0f : current * scale / total;
    }
    void Notify(Object* object)
    {
        for (const auto& c : callbacks)
            c.first(object, c.second);
    }
};

template <typename K, typename V> using LabelMap = std::map<K, V, std::less<K>, LabelAllocator<std::pair<const K, V>>>;

// Persistent objects get positive even instance IDs 2, 4, 6... in the order they are first asked
// for; a preallocated range maps a whole stream to base + 2 x path ID without map entries.
class InstanceIDRemapper
{
  public:
    InstanceIDRemapper();
    // 0 for stream -1, and 0 (with an error) when no instance ID is left.
    int32_t GetOrCreate(int stream, int64_t pathID)
    {
        // A preallocated stream's IDs are computed: kept inline, since every reference read from a
        // scene takes this path.
        if (stream == m_PreallocatedStream && stream != -1)
            return Preallocation().InstanceIDOf(pathID);
        return GetOrCreateMapped(stream, pathID);
    }
    bool Lookup(int32_t instanceID, int& stream, int64_t& pathID) const;
    void Remove(int32_t instanceID);
    void RemoveStream(int stream, LabelVector<int32_t>& removed);
    // Binds an instance ID of a live object to a location (used when writing files).
    bool Bind(int32_t instanceID, int stream, int64_t pathID);
    // Reserves base + 2 x path ID for every path ID up to `highestPathID`; false when the range
    // would leave the positive int range (the stream then loads without preallocation).
    bool Preallocate(int stream, int64_t highestPathID, int32_t& base);
    // The preallocated stream's range; false when the stream has none.
    bool GetPreallocation(int stream, OwnFileInstanceIDs& out) const
    {
        if (stream == -1 || stream != m_PreallocatedStream)
            return false;
        out = Preallocation();
        return true;
    }
    void ClearPreallocation();
    // Every instance ID the maps hold for the stream (preallocated ranges excluded).
    void ListStream(int stream, LabelVector<int32_t>& out) const;
    int32_t GetLastAllocated() const { return m_LastAllocated; }

  private:
    int32_t GetOrCreateMapped(int stream, int64_t pathID);
    OwnFileInstanceIDs Preallocation() const
    {
        return {m_PreallocatedBase, (int64_t(m_PreallocatedEnd) - m_PreallocatedBase) / 2};
    }

    LabelMap<std::pair<int, int64_t>, int32_t> m_ByLocation;
    LabelMap<int32_t, std::pair<int, int64_t>> m_ByInstanceID;
    int32_t m_LastAllocated;
    int32_t m_PreallocatedBase;
    int32_t m_PreallocatedEnd;
    int m_PreallocatedStream;
};

class PersistentManager : public ObjectPersistenceHooks
{
  public:
    // The loaded-object table starts, and restarts after every integration, at this size.
    static constexpr size_t kLoadedObjectsInitialBuckets = 32;

    PersistentManager();
    ~PersistentManager() override;

    // Object-model hooks: loading on dereference, loading-thread lookups, availability.
    Object* LoadObject(int32_t instanceID) override;
    Object* FindLoadingThreadObject(int32_t instanceID) override { return GetReadObject(instanceID); }
    Object* PreallocateObjectThreaded(int32_t instanceID) override
    {
        if (Object* running = FindRunningLoadObject(instanceID))
            return running;
        return instanceID != 0 ? FindOrProduceObjectOutsideRunningLoad(instanceID) : nullptr;
    }
    bool IsObjectAvailable(int32_t instanceID) override;
    bool InstanceIDToFileAndPathID(int32_t instanceID, int32_t* fileID, int64_t* pathID) override;
    bool FileAndPathIDToInstanceID(int32_t fileID, int64_t pathID, int32_t* instanceID) override;
    void MakeObjectUnpersistent(int32_t instanceID, int mode) override;

    // Loading pipeline: produce, read, integrate (awakened in class order).
    Object* LoadObjectInternal(int32_t instanceID);
    // With the manager's lock held (Lock), as every step of the pipeline holds it.
    Object* ReadObject(int32_t instanceID, int stream, int64_t pathID, SerializedFile* file, bool persistent);
    Object* FindOrProduceObject(int32_t instanceID);
    Object* GetReadObject(int32_t instanceID);
    // A script component produced from a file gets the script its type names (with the active
    // stream set) before its data is read.
    void BindScriptBeforeRead(Object& object, SerializedFile& file, int64_t pathID);
    // The same for a script component a load has produced but not read yet, when a reference read
    // before it asks for its managed instance. On the reading thread, during its read.
    void BindScriptAheadOfRead(Object& object);
    void ReadPendingObjects();
    void IntegratePending();
    void IntegrateAll();
    void LoadObjects(int32_t* instanceIDs, int count, bool sort, LoadProgress* progress = nullptr);
    // Loads every stored object of the file; true on success, false when the file cannot be
    // opened. With preallocation the objects get base + 2 x path ID and are not persistent.
    // `outIDs` receives the IDs in table order.
    bool LoadFileCompletely(const char* path, bool preallocate, LabelVector<int32_t>* outIDs,
                            LoadProgress* progress = nullptr);
    // The same, then integrates every loaded object; true on success.
    bool LoadFileCompletely(const char* path);
    bool ReloadFromDisk(Object& object);
    // Loading-thread hand-over: moves the given entries into awake queues (the caller registers and
    // awakens them on the main thread), or lists every entry grouped by awake queue.
    void TakeLoadedObjects(const int32_t* instanceIDs, int count, AwakeFromLoadQueue& queue);
    void ListLoadedObjects(LabelVector<int32_t>& list);
    // Both: every loaded entry into the queue.
    void TakeAllLoadedObjects(AwakeFromLoadQueue& queue);
    size_t GetLoadedObjectCount();

    virtual int InsertPathName(const char* path, bool create) = 0;
    virtual const char* GetPathName(int stream) const = 0;
    int InsertFileIdentifier(const FileIdentifier& id, bool create) { return InsertPathName(id.path.c_str(), create); }
    FileIdentifier GetFileIdentifier(int stream) const;

    // Opens the stream's file on first use; null for an unknown stream.
    StreamEntry* GetStreamData(int stream);
    SerializedFile* GetSerializedFile(const char* path);
    bool LoadExternalStream(const char* path, const char* resolvedPath, uint32_t options, uint32_t readOffset = 0,
                            uint64_t readEnd = ~uint64_t(0));
    bool IsStreamLoaded(const char* path);
    bool IsStreamOpen(const char* path);
    void UnloadStream(const char* path, bool freeDestroyedList);
    // Objects produced from the file from now on are allocated with this label (registers the
    // file when it is not known yet).
    void SetStreamMemoryLabel(const char* path, int32_t label);
    int UnloadUnusedStreams();
    LabelString GetLoadErrorMessage(const char* path);
    // Logs the load-error message of a file unless its open already logged that refusal.
    void LogLoadErrorOnce(const char* path);
    void SetPathRemap(const char* path, const char* target);

    // Translation relative to the active stream (the file being read or written). A reference
    // into the file itself, the usual one, is translated inline.
    int32_t FileAndPathIDToInstanceID(int32_t fileID, int64_t pathID)
    {
        if (fileID == 0 && pathID != 0 && m_ActiveStream >= 0)
            return m_Remapper.GetOrCreate(m_ActiveStream, pathID);
        return FileAndPathIDToInstanceIDOfAnyFile(fileID, pathID);
    }
    int32_t FileAndPathIDToInstanceIDOfAnyFile(int32_t fileID, int64_t pathID);
    void InstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int64_t& pathID);
    int32_t GetInstanceIDFromPath(const char* path, int64_t pathID);
    bool InstanceIDToStreamAndPathID(int32_t instanceID, int& stream, int64_t& pathID);
    // Writing: binds a live object's ID to (stream, path ID) before any bytes are written.
    bool BindForWrite(int32_t instanceID, int stream, int64_t pathID);
    void SetActiveStream(int stream) { m_ActiveStream = stream; }
    int GetActiveStream() const { return m_ActiveStream; }
    void ListStoredObjects(const char* path, LabelVector<int64_t>& out);
    // The class the object's file records for it (its file is opened when needed); null when unknown.
    const TypeRecord* GetStoredClass(int32_t instanceID);
    const TypeRecord* GetStoredClassFromPath(const char* path, int64_t pathID);
    // Adds the IDs of the stream's objects that are alive.
    void CollectLoadedObjectsOfStream(const char* path, LabelVector<int32_t>& out);
    // Path IDs destroyed while their file stayed open are never produced again.
    void MarkDestroyed(int32_t instanceID);
    void ForgetStream(const char* path);
    InstanceIDRemapper& GetRemapper() { return m_Remapper; }
    // Adds a file-ID table entry of stream `s` for stream `g` (external number `fileID`).
    void SetFileIDMapping(int s, int g, int32_t fileID);

    // Lock order: this lock, then the loaded-object lock, then the object registry lock; the
    // external-names lock is taken alone or inside this one. Nothing that holds the registry lock
    // may call in here (destruction detaches an object from its file before taking it).
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

  protected:
    void AddStream();
    // Externals of files loaded with LoadExternalStream are restricted (see IsAllowedBundleExternal).
    void BuildFileIDTables(int stream, bool restrictExternals);
    // The entry is valid until the next insertion into the loaded-object table. Null, with
    // `*alive` set, when the object is already in the instance-ID map. The caller holds the
    // manager's lock (it guards the stream table).
    LoadedObjectEntry* FindOrProduceEntry(SerializedFile* file, int stream, int64_t pathID, int32_t instanceID,
                                          bool requested, Object** alive);
    bool IsDestroyed(int stream, int64_t pathID) const;
    // Moves a read object (with its game object or components, when all of them are read) from
    // the loaded-object table into the instance-ID map and the queue; false when not ready.
    bool TakeReadGroup(int32_t instanceID, AwakeFromLoadQueue& queue);
    SerializedFile* GetFileHolding(int stream, int64_t pathID);
    // Produces the stored object of class `classID` (with the "could not produce" messages).
    // `knownType`, when given, is the class already looked up for the ID.
    static Object* ProduceStoredObject(int32_t classID, int32_t instanceID, MemLabel label,
                                       const TypeRecord* const* knownType = nullptr);
    // A whole file loaded under preallocated IDs: every object is produced first, each class's
    // objects in one pass, entered into the loaded-object table's block and then read in table
    // order (see m_Running).
    void LoadPreallocatedFile(SerializedFile& file, int stream, const LabelVector<int64_t>& pathIDs, int32_t base,
                              LoadProgress* progress);
    // The running preallocated load's object of that ID; null when the ID is not one of its
    // objects, the caller is not the loading thread, or an object has left the instance-ID map
    // since (the look-up then takes the tables).
    // Inline for a dense load (every reference read from a scene asks).
    Object* FindRunningLoadObject(int32_t instanceID)
    {
        const RunningLoad& r = m_Running;
        if (t_RunningLoad != &r)
            return nullptr;
        // IDs below the first wrap around to large offsets.
        const uint32_t offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(r.ids.first);
        if (offset > r.ids.span || (offset & 1) != 0 || GetInstanceIDMapRemovalCount() != r.ids.removals)
            return nullptr;
        if (!r.dense)
            return FindSparseRunningLoadObject(offset / 2);
        return r.produced[offset / 2] ? r.objects[offset / 2] : ProduceRunningLoadObject(offset / 2);
    }
    // The same for path IDs with gaps, from the place the ID would have without them.
    Object* FindSparseRunningLoadObject(size_t guess);
    // Produces and enters the running load's object k (one referred to before it was produced).
    Object* ProduceRunningLoadObject(size_t k);
    // FindOrProduceObject after the running load's look-up.
    Object* FindOrProduceObjectOutsideRunningLoad(int32_t instanceID);
    // Produces the running load's objects [first, end) not produced yet, each class's in one
    // pass, and enters them in table order.
    void ProduceRunningLoadObjects(size_t first, size_t end);
    // Produces the running load's object k (not produced yet, of a stored type).
    Object* ProduceForRunningLoad(size_t k);
    // Marks object k produced and enters it into the table's block (under the table's lock).
    void EnterRunningLoadObject(size_t k);
    // Enters the objects produced ahead since the last call (under the table's lock).
    void EnterRunningLoadObjectsProducedAhead();
    // Marks the running load's objects read since the last call as read in the loaded-object
    // table (one lock for the lot).
    void MarkRunningLoadReads();
    // The same when called on the running load's thread: anything that looks at the table there
    // sees every object read so far marked, as each was marked at once.
    void MarkRunningLoadReadsOnLoadingThread();

    LabelVector<StreamEntry> m_Streams;
    LabelVector<LabelMap<int, int32_t>> m_GlobalToLocal;
    LabelVector<LabelMap<int32_t, int>> m_LocalToGlobal;
    InstanceIDRemapper m_Remapper;
    LabelVector<std::pair<LabelString, LabelString>> m_PathRemaps;
    int m_ActiveStream;
    LabelVector<LabelString> m_ExternalStreamNames;
    Mutex m_Mutex;
    Mutex m_ExternalNamesMutex;
    LoadedObjectTable m_LoadedObjects;
    Mutex m_LoadedMutex;

    // The preallocated load under way (LoadPreallocatedFile, under the manager's lock): its
    // objects beside the file's path IDs (object k has ID base + 2 x pathIDs[k]). A reference read
    // into the same file finds its object here without a lock (producing it when it is not yet):
    // none can have been freed while no object left the instance-ID map (a load's objects enter
    // the loaded-object table when produced and the map later; a destroyed object leaves the map,
    // and one dropped before entering it is dropped from here too).
    struct RunningLoad
    {
        const LabelVector<int64_t>* pathIDs = nullptr;
        LabelVector<Object*> objects{LabelAllocator<Object*>(kMemTempAlloc)};
        // Per object: its stored type's index (kNoType: not in the file's table), and whether it
        // was produced (or dropped) already.
        static constexpr uint32_t kNoType = ~0u;
        LabelVector<uint32_t> typeIndex{LabelAllocator<uint32_t>(kMemTempAlloc)};
        LabelVector<uint8_t> produced{LabelAllocator<uint8_t>(kMemTempAlloc)};
        // Each stored type's class, looked up once.
        LabelVector<const TypeRecord*> classes{LabelAllocator<const TypeRecord*>(kMemTempAlloc)};
        LabelVector<uint8_t> classKnown{LabelAllocator<uint8_t>(kMemTempAlloc)};
        // Each stored type's object count in the load, and the blocks its classes are carved from.
        LabelVector<size_t> perType{LabelAllocator<size_t>(kMemTempAlloc)};
        // Objects read and not yet marked in the table: marked a window per lock. Other threads
        // see them read a little later; the loading thread marks them before it looks (GetReadObject).
        struct ReadMark
        {
            size_t index;
            Object* object;
            const TypeTree* tree;
            bool tolerant;
        };
        LabelVector<ReadMark> unmarked{LabelAllocator<ReadMark>(kMemTempAlloc)};
        // Objects a reference produced ahead and not yet entered into the table: entered with the
        // next lock the load takes.
        LabelVector<size_t> producedAhead{LabelAllocator<size_t>(kMemTempAlloc)};
        ObjectBlockScope* blocks = nullptr;
        SerializedFile* file = nullptr;
        LoadedObjectTable::Block* block = nullptr;
        MemLabel label = kMemBaseObject;
        int32_t base = 0;
        // The ID of object 0, the span to the last one's, the instance-ID map's removal count at
        // the start; while the load reads, also its produced flags and objects. A dense load
        // publishes it to the object model as it is (t_RunningLoadObjects).
        RunningLoadObjects ids;
        // The path IDs have no gaps (object k has path ID pathIDs[0] + k), so a reference's place
        // needs no look at them.
        bool dense = false;
        bool active = false;
    };
    RunningLoad m_Running;
    // The running preallocated load of the calling thread (its manager's m_Running), if any:
    // other threads never read m_Running.
    static constinit thread_local const RunningLoad* t_RunningLoad;
};

class PathNamePersistentManager : public PersistentManager
{
  public:
    PathNamePersistentManager();
    int InsertPathName(const char* path, bool create) override;
    const char* GetPathName(int stream) const override;

  private:
    LabelMap<LabelString, int> m_PathToStream;
    LabelVector<LabelString> m_Paths;
};

PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
// Installs the process's manager (start-up) or removes it (null, shutdown).
void SetPersistentManager(PersistentManager* manager);
