// The persistent manager's loading pipeline: objects are produced (empty, with the instance ID the
// remapper gave them), read by their serialized file, and integrated (entered into the
// instance-ID map and awakened in class order).
//
// In this file: producing and reading one object; loading by instance ID; the running load (objects produced ahead,
// reads, integration); whole files (completely, preallocated, reload); ID lookups; taking and listing loaded objects.
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/ObjectTransferTarget.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/TransferStream.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace
{
constexpr uint32_t kAwakeFromLoadMode = 3;

// The registered class of a stored class ID. An unknown ID would get a placeholder record that
// cannot produce anything; not creating one keeps hostile files from growing the registry.
const TypeRecord* FindClassByID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    return FindTypeByPersistentClassID(classID);
}
} // namespace

size_t PersistentManager::GetLoadedObjectCount()
{
    MarkRunningLoadReadsOnLoadingThread();
    Mutex::AutoLock lock(m_LoadedMutex);
    return m_LoadedObjects.Size();
}

SerializedFile* PersistentManager::GetFileHolding(int stream, int64_t pathID)
{
    StreamEntry* entry = GetStreamData(stream);
    if (entry == nullptr || entry->file == nullptr || !entry->file->HasObject(pathID) || IsDestroyed(stream, pathID))
        return nullptr;
    return entry->file;
}

Object* PersistentManager::ProduceStoredObject(int32_t classID, int32_t instanceID, MemLabel label,
                                               const TypeRecord* const* knownType)
{
    if (classID == -1)
    {
        ErrorString("Could not produce class with NULL type.");
        return nullptr;
    }
    const TypeRecord* type = knownType != nullptr ? *knownType : FindClassByID(classID);
    Object* object = Object::Produce(type, instanceID, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        char message[400];
        snprintf(message, sizeof message,
                 "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build "
                 "even though it is "
                 "needed. Try disabling 'Strip Engine Code' in Player Settings.",
                 classID);
        ErrorString(message);
    }
    return object;
}

LoadedObjectEntry* PersistentManager::FindOrProduceEntry(SerializedFile* file, int stream, int64_t pathID,
                                                         int32_t instanceID, bool requested, Object** alive)
{
    MemLabel label = kMemBaseObject;
    if (stream >= 0 && static_cast<size_t>(stream) < m_Streams.size())
        label = m_Streams[static_cast<size_t>(stream)].memoryLabel;
    Mutex::AutoLock lock(m_LoadedMutex);
    if (LoadedObjectEntry* found = m_LoadedObjects.Find(instanceID))
    {
        if (requested)
            found->readRequested = true;
        return found;
    }
    // The main thread integrates a read object (LoadObject) by moving it from this table into the
    // instance-ID map under this lock; an object that has made that move must not be produced again.
    if (alive != nullptr)
    {
        *alive = InstanceIDToObjectNoLoad(instanceID);
        if (*alive != nullptr)
            return nullptr;
    }
    int32_t classID = -1;
    SerializedScriptReference script;
    if (!file->GetObjectInfo(pathID, classID, script))
        return nullptr;
    Object* object = ProduceStoredObject(classID, instanceID, label);
    if (object == nullptr)
        return nullptr;
    LoadedObjectEntry entry;
    entry.instanceID = instanceID;
    entry.object = object;
    entry.readRequested = requested;
    return m_LoadedObjects.Insert(entry).first;
}

Object* PersistentManager::ReadObject(int32_t instanceID, int stream, int64_t pathID, SerializedFile* file,
                                      bool persistent)
{
    if (file == nullptr)
        file = GetFileHolding(stream, pathID);
    if (file == nullptr)
        return nullptr;
    MarkRunningLoadReadsOnLoadingThread();
    Object* alive = nullptr;
    LoadedObjectEntry* entry = FindOrProduceEntry(file, stream, pathID, instanceID, true, &alive);
    if (entry == nullptr)
        return alive;
    Object* object = entry->object;
    if (entry->readDone)
        return object;
    const TypeTree* tree = nullptr;
    bool tolerant = false;
    m_ActiveStream = stream;
    BindScriptBeforeRead(*object, *file, pathID);
    ObjectTransferTarget target(*object);
    {
        const OwnFileInstanceIDsScope noOwnIDs(nullptr); // its references go through the translation
        file->ReadObject(pathID, target, kLoadForPersistentManager, &tree, &tolerant);
    }
    m_ActiveStream = -1;
    object->SetIsPersistent(persistent);
    Mutex::AutoLock lock(m_LoadedMutex);
    object->PrepareLoadedData();
    if (LoadedObjectEntry* found = m_LoadedObjects.Find(instanceID))
    {
        found->storedTree = tree;
        found->readTolerantly = tolerant;
        found->readDone = true;
    }
    return object;
}

void PersistentManager::BindScriptBeforeRead(Object& object, SerializedFile& file, int64_t pathID)
{
    int32_t classID = -1;
    SerializedScriptReference script{-1, 0};
    if (!object.HasInstanceDefinedLayout() || !file.GetObjectInfo(pathID, classID, script) || script.pathID == 0)
        return;
    const int32_t scriptID = FileAndPathIDToInstanceID(script.fileIndex, script.pathID);
    Object* scriptObject = nullptr;
    {
        Mutex::AutoLock lock(m_LoadedMutex);
        if (const LoadedObjectEntry* found = m_LoadedObjects.Find(scriptID))
            scriptObject = found->object;
    }
    if (scriptObject == nullptr && scriptID != 0)
        scriptObject = InstanceIDToObjectNoLoad(scriptID);
    object.BindScriptBeforeRead(scriptID, scriptObject);
}

void PersistentManager::BindScriptAheadOfRead(Object& object)
{
    const int32_t instanceID = object.GetInstanceID();
    // An object the running load produced ahead enters the table here.
    MarkRunningLoadReadsOnLoadingThread();
    {
        Mutex::AutoLock loaded(m_LoadedMutex);
        const LoadedObjectEntry* found = m_LoadedObjects.Find(instanceID);
        if (found == nullptr || found->object != &object || found->readDone)
            return;
    }
    Mutex::AutoLock lock(m_Mutex);
    int stream;
    int64_t pathID;
    if (!m_Remapper.Lookup(instanceID, stream, pathID))
        return;
    if (SerializedFile* file = GetFileHolding(stream, pathID))
        BindScriptBeforeRead(object, *file, pathID);
}

Object* PersistentManager::LoadObjectInternal(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock loaded(m_LoadedMutex);
        const LoadedObjectEntry* found = m_LoadedObjects.Find(instanceID);
        if (found != nullptr && found->readRequested)
            return found->object;
    }
    int stream;
    int64_t pathID;
    if (!m_Remapper.Lookup(instanceID, stream, pathID))
        return nullptr;
    return ReadObject(instanceID, stream, pathID, nullptr, true);
}

bool PersistentManager::TakeReadGroup(int32_t instanceID, AwakeFromLoadQueue& queue)
{
    // Under the loaded-object lock. A game object and its components are repaired together, so
    // they are integrated together, and only once every one of them is read: the repair reads and
    // fixes both sides of their links, which the loading thread may still be writing.
    const LoadedObjectEntry* taken = m_LoadedObjects.Find(instanceID);
    if (taken == nullptr || !taken->readDone)
        return false;
    Object* object = taken->object;
    GameObject* go = nullptr;
    if (object->IsDerivedFrom<GameObject>())
        go = static_cast<GameObject*>(object);
    else if (object->IsDerivedFrom<Component>())
    {
        go = static_cast<Component*>(object)->GetGameObjectPtr();
        if (go != nullptr && InstanceIDToObjectNoLoad(go->GetInstanceID()) == go)
            go = nullptr; // its game object is integrated already: the component goes alone
    }
    LabelVector<int32_t> group{LabelAllocator<int32_t>(kMemTempAlloc)};
    group.push_back(instanceID);
    if (go != nullptr)
    {
        group.clear();
        auto ready = [&](Object* member)
        {
            const int32_t id = member->GetInstanceID();
            if (InstanceIDToObjectNoLoad(id) == member || std::find(group.begin(), group.end(), id) != group.end())
                return true;
            const LoadedObjectEntry* found = m_LoadedObjects.Find(id);
            if (found == nullptr || !found->readDone || found->object != member)
                return false;
            group.push_back(id);
            return true;
        };
        if (!ready(go))
            return false;
        for (const ComponentPair& pair : go->GetComponentContainer())
            if (pair.component != nullptr && !ready(pair.component))
                return false;
        if (std::find(group.begin(), group.end(), instanceID) == group.end())
            return false; // a component its game object does not list: left to the full integration
    }
    for (int32_t id : group)
    {
        queue.Add(*m_LoadedObjects.Find(id)->object);
        m_LoadedObjects.Erase(id);
    }
    queue.RegisterObjects();
    return true;
}

Object* PersistentManager::LoadObject(int32_t instanceID)
{
    // An object the loading thread has read already is integrated at once (with its game object
    // or components), without waiting for the loading thread's file. Only the main thread enters
    // objects into the instance-ID map.
    // The loading thread itself (an object's read following a reference) sees its reads marked.
    MarkRunningLoadReadsOnLoadingThread();
    if (IsMainThread())
    {
        AwakeFromLoadQueue queue(kMemTempAlloc);
        bool taken;
        {
            Mutex::AutoLock loaded(m_LoadedMutex);
            taken = TakeReadGroup(instanceID, queue);
        }
        if (taken)
        {
            queue.AwakeAll(kAwakeFromLoadMode, true);
            return InstanceIDToObjectNoLoad(instanceID);
        }
    }
    Mutex::AutoLock lock(m_Mutex);
    if (m_ActiveStream != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes "
                    "may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObjectInternal(instanceID);
    if (object != nullptr)
        IntegratePending();
    return InstanceIDToObjectNoLoad(instanceID);
}

Object* PersistentManager::FindOrProduceObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* running = FindRunningLoadObject(instanceID))
        return running;
    return FindOrProduceObjectOutsideRunningLoad(instanceID);
}

Object* PersistentManager::FindOrProduceObjectOutsideRunningLoad(int32_t instanceID)
{
    // The running load's thread may enter an ID below: its pending objects go first.
    MarkRunningLoadReadsOnLoadingThread();
    if (Object* alive = InstanceIDToObjectNoLoad(instanceID))
        return alive;
    // Most look-ups during a load find an object of the load: they need only the table's lock.
    // FindOrProduceEntry looks again under that lock before producing.
    {
        Mutex::AutoLock loaded(m_LoadedMutex);
        if (const LoadedObjectEntry* found = m_LoadedObjects.Find(instanceID))
            return found->object;
    }
    Mutex::AutoLock lock(m_Mutex);
    int stream;
    int64_t pathID;
    if (!m_Remapper.Lookup(instanceID, stream, pathID))
        return nullptr;
    SerializedFile* file = GetFileHolding(stream, pathID);
    if (file == nullptr)
        return nullptr;
    Object* alive = nullptr;
    LoadedObjectEntry* entry = FindOrProduceEntry(file, stream, pathID, instanceID, false, &alive);
    return entry ? entry->object : alive;
}

constinit thread_local const PersistentManager::RunningLoad* PersistentManager::t_RunningLoad = nullptr;

Object* PersistentManager::FindSparseRunningLoadObject(size_t guess)
{
    const RunningLoad& r = m_Running;
    const LabelVector<int64_t>& ids = *r.pathIDs;
    const int64_t pathID = ids.front() + static_cast<int64_t>(guess);
    // Mostly dense: the first guess is the table position it would have.
    size_t at = guess;
    if (at >= ids.size() || ids[at] != pathID)
    {
        at = static_cast<size_t>(std::lower_bound(ids.begin(), ids.end(), pathID) - ids.begin());
        if (at == ids.size() || ids[at] != pathID)
            return nullptr;
    }
    return r.produced[at] ? r.objects[at] : ProduceRunningLoadObject(at);
}

Object* PersistentManager::ProduceRunningLoadObject(size_t k)
{
    // Entered into the table with the next lock the load takes (its production or marks): until
    // then other threads see it as not produced yet, and the loading thread enters the pending
    // ones before anything it does there could enter the ID itself.
    RunningLoad& r = m_Running;
    if (r.typeIndex[k] == RunningLoad::kNoType)
        return nullptr;
    r.objects[k] = ProduceForRunningLoad(k);
    r.produced[k] = 1;
    if (r.objects[k] != nullptr)
        r.producedAhead.push_back(k);
    return r.objects[k];
}

void PersistentManager::EnterRunningLoadObjectsProducedAhead()
{
    RunningLoad& r = m_Running;
    for (const size_t k : r.producedAhead)
    {
        LoadedObjectEntry entry;
        entry.instanceID = PreallocatedInstanceID(r.base, (*r.pathIDs)[k]);
        entry.object = r.objects[k];
        entry.readRequested = true;
        // Nothing can have entered a fresh range's ID meanwhile (see above). Were it so, the
        // object, which a reference holds already, would stay out of the table rather than go.
        const bool entered = m_LoadedObjects.FillBlock(*r.block, k, entry);
        TARVO_ASSERT_MSG(entered, "an object produced ahead of its load found its ID taken");
        (void)entered;
    }
    r.producedAhead.clear();
}

Object* PersistentManager::GetReadObject(int32_t instanceID)
{
    MarkRunningLoadReadsOnLoadingThread();
    Mutex::AutoLock loaded(m_LoadedMutex);
    const LoadedObjectEntry* found = m_LoadedObjects.Find(instanceID);
    return found != nullptr && found->readDone ? found->object : nullptr;
}

void PersistentManager::ReadPendingObjects()
{
    Mutex::AutoLock lock(m_Mutex);
    for (;;)
    {
        struct Pending
        {
            int stream;
            int64_t pathID;
            int32_t instanceID;
        };
        LabelVector<Pending> pending{LabelAllocator<Pending>(kMemTempAlloc)};
        {
            Mutex::AutoLock loaded(m_LoadedMutex);
            m_LoadedObjects.ForEachUnrequested(
                [&](const LoadedObjectEntry& e)
                {
                    Pending p{-1, 0, e.instanceID};
                    m_Remapper.Lookup(e.instanceID, p.stream, p.pathID);
                    pending.push_back(p);
                });
        }
        if (pending.empty())
            return;
        std::sort(pending.begin(), pending.end(),
                  [](const Pending& a, const Pending& b)
                  { return a.stream != b.stream ? a.stream < b.stream : a.pathID < b.pathID; });
        for (const Pending& p : pending)
        {
            if (ReadObject(p.instanceID, p.stream, p.pathID, nullptr, true) == nullptr)
            {
                // A produced object whose data cannot be read is dropped instead of read forever.
                Mutex::AutoLock loaded(m_LoadedMutex);
                const LoadedObjectEntry* found = m_LoadedObjects.Find(p.instanceID);
                if (found != nullptr && !found->readDone)
                {
                    Object* o = found->object;
                    m_LoadedObjects.Erase(p.instanceID);
                    Object::TearDown(o);
                    Object::DeleteAfterTearDown(o);
                }
            }
        }
    }
}

void PersistentManager::IntegrateAll()
{
    MarkRunningLoadReadsOnLoadingThread();
    // The main thread reads the instance-ID map without its lock, which is safe only while no
    // other thread inserts: loaded objects enter the map on the main thread alone.
    if (!IsMainThread())
    {
        ErrorString("Loaded objects can only be integrated on the main thread.");
        return;
    }
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LabelVector<Object*> objects{LabelAllocator<Object*>(kMemTempAlloc)};
    {
        Mutex::AutoLock loaded(m_LoadedMutex);
        objects.reserve(m_LoadedObjects.Size());
        m_LoadedObjects.AppendObjects(objects);
        m_LoadedObjects.Clear();
    }
    queue.AddAllAndRegister(objects.data(), objects.size());
    // Loaded data is repaired (duplicate components, missing transforms, broken links...) before
    // anything is awakened.
    queue.AwakeAll(kAwakeFromLoadMode, true);
}

void PersistentManager::IntegratePending()
{
    for (;;)
    {
        {
            Mutex::AutoLock loaded(m_LoadedMutex);
            if (m_LoadedObjects.Empty())
                return;
        }
        ReadPendingObjects();
        IntegrateAll();
    }
}

void PersistentManager::LoadObjects(int32_t* instanceIDs, int count, bool sort, LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    struct Item
    {
        int stream;
        int64_t pathID;
        int32_t instanceID;
    };
    LabelVector<Item> items{LabelAllocator<Item>(kMemTempAlloc)};
    for (int i = 0; i < count; ++i)
    {
        Item item{-1, 0, instanceIDs[i]};
        {
            Mutex::AutoLock loaded(m_LoadedMutex);
            if (m_LoadedObjects.Find(item.instanceID) || InstanceIDToObjectNoLoad(item.instanceID))
                item.instanceID = 0;
        }
        if (item.instanceID != 0 && !m_Remapper.Lookup(item.instanceID, item.stream, item.pathID))
            item.instanceID = 0;
        items.push_back(item);
    }
    if (sort)
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b)
                         { return a.stream != b.stream ? a.stream < b.stream : a.pathID < b.pathID; });
    for (const Item& item : items)
    {
        if (progress)
            progress->Step();
        if (item.instanceID == 0)
            continue;
        Object* read = ReadObject(item.instanceID, item.stream, item.pathID, nullptr, true);
        if (read && progress)
            progress->Notify(read);
    }
    ReadPendingObjects();
}

bool PersistentManager::LoadFileCompletely(const char* path, bool preallocate, LabelVector<int32_t>* outIDs,
                                           LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const int stream = InsertPathName(path, true);
    if (stream < 0)
        return false;
    StreamEntry* entry = GetStreamData(stream);
    if (entry == nullptr || entry->file == nullptr)
        return false;
    SerializedFile* file = entry->file;
    LabelVector<int64_t> pathIDs{LabelAllocator<int64_t>(kMemTempAlloc)};
    ListStoredObjects(path, pathIDs);
    if (progress)
        progress->total += static_cast<float>(pathIDs.size());
    bool preallocated = false;
    int32_t base = 0;
    if (preallocate)
    {
        // Listed in the table's order, which ascends.
        const int64_t highest = pathIDs.empty() ? 0 : std::max<int64_t>(pathIDs.back(), 0);
        preallocated = m_Remapper.Preallocate(stream, highest, base);
        if (!preallocated)
            WarningString(
                "Path IDs of the file are too large for preallocated instance IDs; loading it without preallocation.");
    }
    if (preallocated && !m_Running.active && !pathIDs.empty() && pathIDs.front() >= 0)
    {
        if (outIDs)
        {
            outIDs->reserve(outIDs->size() + pathIDs.size());
            for (int64_t pathID : pathIDs)
                outIDs->push_back(PreallocatedInstanceID(base, pathID));
        }
        LoadPreallocatedFile(*file, stream, pathIDs, base, progress);
        ReadPendingObjects();
        m_Remapper.ClearPreallocation();
        return true;
    }
    {
        // The whole file enters the table: grow it once.
        Mutex::AutoLock loaded(m_LoadedMutex);
        m_LoadedObjects.Reserve(pathIDs.size());
    }
    LabelVector<int32_t> ids{LabelAllocator<int32_t>(kMemTempAlloc)};
    for (int64_t pathID : pathIDs)
    {
        int32_t id = (preallocated && pathID >= 0) ? PreallocatedInstanceID(base, pathID)
                                                   : m_Remapper.GetOrCreate(stream, pathID);
        if (outIDs)
            outIDs->push_back(id);
        Mutex::AutoLock loaded(m_LoadedMutex);
        if (!preallocated && (m_LoadedObjects.Find(id) || InstanceIDToObjectNoLoad(id)))
            id = 0;
        ids.push_back(id);
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (progress)
            progress->Step();
        if (ids[i] == 0)
            continue;
        Object* read = ReadObject(ids[i], stream, pathIDs[i], file, !preallocated);
        if (read && progress)
            progress->Notify(read);
    }
    ReadPendingObjects();
    if (preallocated)
        m_Remapper.ClearPreallocation();
    return true;
}

inline Object* PersistentManager::ProduceForRunningLoad(size_t k)
{
    RunningLoad& r = m_Running;
    const uint32_t t = r.typeIndex[k];
    const int32_t classID = r.file->GetTypes()[t].classID;
    if (!r.classKnown[t] && classID != -1)
    {
        r.classes[t] = FindClassByID(classID);
        r.classKnown[t] = 1;
        if (r.blocks != nullptr)
            r.blocks->Reserve(r.classes[t], r.perType[t], r.label);
    }
    return ProduceStoredObject(classID, PreallocatedInstanceID(r.base, (*r.pathIDs)[k]), r.label, &r.classes[t]);
}

inline void PersistentManager::EnterRunningLoadObject(size_t k)
{
    RunningLoad& r = m_Running;
    r.produced[k] = 1;
    if (r.objects[k] == nullptr)
        return;
    LoadedObjectEntry entry;
    entry.instanceID = PreallocatedInstanceID(r.base, (*r.pathIDs)[k]);
    entry.object = r.objects[k];
    entry.readRequested = true;
    if (!m_LoadedObjects.FillBlock(*r.block, k, entry))
    {
        // The ID has an object already (never in a fresh range): that one stays, and is
        // found through the tables.
        Object::TearDown(r.objects[k]);
        Object::DeleteAfterTearDown(r.objects[k]);
        r.objects[k] = nullptr;
    }
}

void PersistentManager::ProduceRunningLoadObjects(size_t first, size_t end)
{
    RunningLoad& r = m_Running;
    // Each class's objects in one pass, in table order within it: the class's block and factory
    // stay at hand, and its block is carved from front to back.
    const size_t typeCount = r.perType.size();
    LabelVector<uint32_t> start{LabelAllocator<uint32_t>(kMemTempAlloc)};
    start.assign(typeCount + 1, 0);
    for (size_t k = first; k < end; ++k)
        if (!r.produced[k] && r.typeIndex[k] != RunningLoad::kNoType)
            ++start[r.typeIndex[k] + 1];
    for (size_t t = 0; t < typeCount; ++t)
        start[t + 1] += start[t];
    if (start[typeCount] == 0)
        return;
    LabelVector<uint32_t> byType{LabelAllocator<uint32_t>(kMemTempAlloc)};
    byType.resize(start[typeCount]);
    for (size_t k = first; k < end; ++k)
        if (!r.produced[k] && r.typeIndex[k] != RunningLoad::kNoType)
            byType[start[r.typeIndex[k]]++] = static_cast<uint32_t>(k);
    for (const uint32_t k : byType)
        r.objects[k] = ProduceForRunningLoad(k);
    // Entered in table order, a run per lock.
    constexpr size_t kEnterRun = 1024;
    for (size_t from = first; from < end; from += kEnterRun)
    {
        const size_t to = std::min(end, from + kEnterRun);
        Mutex::AutoLock loaded(m_LoadedMutex);
        EnterRunningLoadObjectsProducedAhead();
        for (size_t k = from; k < to; ++k)
            if (!r.produced[k])
                EnterRunningLoadObject(k);
    }
}

void PersistentManager::MarkRunningLoadReadsOnLoadingThread()
{
    if (t_RunningLoad == &m_Running)
        MarkRunningLoadReads();
}

void PersistentManager::MarkRunningLoadReads()
{
    RunningLoad& r = m_Running;
    if (r.unmarked.empty() && r.producedAhead.empty())
        return;
    Mutex::AutoLock loaded(m_LoadedMutex);
    EnterRunningLoadObjectsProducedAhead();
    for (const RunningLoad::ReadMark& m : r.unmarked)
    {
        // The entry is still the object's unless the object was taken out meanwhile.
        LoadedObjectEntry* slot = &r.block->entries[m.index];
        if (slot->object != m.object)
            slot = m_LoadedObjects.Find(PreallocatedInstanceID(r.base, (*r.pathIDs)[m.index]));
        if (slot != nullptr && slot->object == m.object)
        {
            slot->storedTree = m.tree;
            slot->readTolerantly = m.tolerant;
            slot->readDone = true;
        }
    }
    r.unmarked.clear();
}

void PersistentManager::LoadPreallocatedFile(SerializedFile& file, int stream, const LabelVector<int64_t>& pathIDs,
                                             int32_t base, LoadProgress* progress)
{
    RunningLoad& r = m_Running;
    const size_t n = pathIDs.size();
    r.objects.assign(n, nullptr);
    r.produced.assign(n, 0);
    r.typeIndex.assign(n, RunningLoad::kNoType);
    // Each object's stored type and table entry (the listed path IDs follow the table).
    const LabelVector<SerializedObjectEntry>& entries = file.GetObjects();
    // Usually the whole table: object k is then entry k, and the table is read in place.
    const bool wholeTable = n == entries.size();
    LabelVector<uint32_t> entryOf{LabelAllocator<uint32_t>(kMemTempAlloc)};
    if (wholeTable)
        for (size_t k = 0; k < n; ++k)
            r.typeIndex[k] = entries[k].typeIndex;
    else
    {
        entryOf.resize(n);
        size_t e = 0;
        for (size_t k = 0; k < n; ++k)
        {
            while (e < entries.size() && entries[e].pathID != pathIDs[k])
                ++e;
            if (e == entries.size())
                break;
            r.typeIndex[k] = entries[e].typeIndex;
            entryOf[k] = static_cast<uint32_t>(e);
        }
    }
    r.classes.assign(file.GetTypes().size(), nullptr);
    r.classKnown.assign(file.GetTypes().size(), 0);
    // Each class's objects of the load are carved from one block, reserved when the class is first
    // produced (production runs on this thread only, before the reads).
    r.perType.assign(file.GetTypes().size(), 0);
    for (const uint32_t t : r.typeIndex)
        if (t != RunningLoad::kNoType)
            ++r.perType[t];
    std::optional<ObjectBlockScope> blocks(std::in_place);
    r.blocks = &*blocks;
    r.file = &file;
    r.label = m_Streams[static_cast<size_t>(stream)].memoryLabel;
    {
        Mutex::AutoLock loaded(m_LoadedMutex);
        r.block = m_LoadedObjects.AddBlock(base, pathIDs);
    }
    r.pathIDs = &pathIDs;
    r.base = base;
    r.ids.first = PreallocatedInstanceID(base, pathIDs.front());
    r.ids.span =
        static_cast<uint32_t>(PreallocatedInstanceID(base, pathIDs.back())) - static_cast<uint32_t>(r.ids.first);
    // Path IDs ascend strictly (the file's table is refused otherwise).
    r.dense = pathIDs.back() - pathIDs.front() == static_cast<int64_t>(n - 1);
    r.ids.removals = GetInstanceIDMapRemovalCount();
    r.active = true;
    // Reads are marked this many at a time.
    constexpr size_t kWindow = 64;
    r.unmarked.reserve(kWindow);
    const RunningLoad* const outerRunningLoad = t_RunningLoad;
    t_RunningLoad = &r;
    // A dense load's objects are placed by ID alone: references into them resolve without the
    // hook (FindRunningLoadObject decides alike; the vectors keep their size until the end).
    r.ids.produced = r.produced.data();
    r.ids.objects = r.objects.data();
    const RunningLoadObjects* const outerPublished = t_RunningLoadObjects;
    // Positive IDs only: no null or negative reference can then fall into the range.
    t_RunningLoadObjects = r.dense && r.ids.first > 0 ? &r.ids : nullptr;
    // References to the file's own objects are translated by the readers in place, as this
    // manager's translation (installed) would translate them while the stream is active.
    OwnFileInstanceIDs own;
    const bool ownInPlace = GetPersistentManagerPtr() == this && m_Remapper.GetPreallocation(stream, own);
    // The objects are read in file order: each starts in the block the one before ended in.
    struct ReadRun
    {
        SerializedFile& file;
        explicit ReadRun(SerializedFile& f) : file(f) { file.BeginReadRun(); }
        ~ReadRun() { file.EndReadRun(); }
    };
    std::optional<ReadRun> run(std::in_place, file);
    // Every object is produced before the first is read: a reference ahead finds its object made.
    ProduceRunningLoadObjects(0, n);
    for (size_t k = 0; k < n; ++k)
    {
        if (progress)
            progress->Step();
        Object* object = r.objects[k];
        if (object == nullptr)
            continue;
        const TypeTree* tree = nullptr;
        bool tolerant = false;
        m_ActiveStream = stream;
        // Only an object whose stored type names a script has one to bind.
        if (file.GetTypes()[r.typeIndex[k]].scriptIndex >= 0)
            BindScriptBeforeRead(*object, file, pathIDs[k]);
        ObjectTransferTarget target(*object);
        {
            const OwnFileInstanceIDsScope ownIDs(ownInPlace ? &own : nullptr);
            file.ReadObjectAt(wholeTable ? k : entryOf[k], target, kLoadForPersistentManager, &tree, &tolerant);
        }
        m_ActiveStream = -1;
        object->SetIsPersistent(false);
        // Prepared before it is marked read, which hands it to other threads.
        object->PrepareLoadedData();
        r.unmarked.push_back(RunningLoad::ReadMark{k, object, tree, tolerant});
        // Its table entry, written when the window is marked, was last touched when all were made.
        __builtin_prefetch(&r.block->entries[k], 1);
        // A progress callback may look at the table: it sees each object marked.
        if (r.unmarked.size() >= kWindow || (progress != nullptr && !progress->callbacks.empty()))
            MarkRunningLoadReads();
        if (progress)
            progress->Notify(object);
    }
    run.reset();
    MarkRunningLoadReads();
    t_RunningLoad = outerRunningLoad;
    t_RunningLoadObjects = outerPublished;
    r.active = false;
    r.ids = RunningLoadObjects();
    r.pathIDs = nullptr;
    r.blocks = nullptr;
    blocks.reset();
    {
        Mutex::AutoLock loaded(m_LoadedMutex);
        m_LoadedObjects.Unpin(r.block);
    }
    r.block = nullptr;
    r.file = nullptr;
    for (auto* v : {&r.produced, &r.classKnown})
    {
        v->clear();
        v->shrink_to_fit();
    }
    r.typeIndex.clear();
    r.typeIndex.shrink_to_fit();
    r.classes.clear();
    r.classes.shrink_to_fit();
    r.perType.clear();
    r.perType.shrink_to_fit();
    r.objects.clear();
    r.objects.shrink_to_fit();
    r.unmarked.clear();
    r.unmarked.shrink_to_fit();
    r.producedAhead.clear();
    r.producedAhead.shrink_to_fit();
}

bool PersistentManager::LoadFileCompletely(const char* path)
{
    if (!LoadFileCompletely(path, false, nullptr))
        return false;
    IntegrateAll();
    return true;
}

bool PersistentManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_Mutex);
    int stream;
    int64_t pathID;
    if (!m_Remapper.Lookup(object.GetInstanceID(), stream, pathID))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object.GetInstanceID());
        return false;
    }
    SerializedFile* file = GetFileHolding(stream, pathID);
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    // Reading replaces a game object's component list: what was attached since (the repair's
    // transform, say) still names it and is listed again rather than left behind.
    dynamic_array<int32_t> previousComponents(kMemTempAlloc);
    GameObject* go = object.IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(&object) : nullptr;
    if (go != nullptr)
        for (const ComponentPair& pair : go->GetComponentContainer())
            if (pair.component != nullptr)
                previousComponents.push_back(pair.component->GetInstanceID());
    m_ActiveStream = stream;
    ObjectTransferTarget target(object);
    {
        const OwnFileInstanceIDsScope noOwnIDs(nullptr);
        file->ReadObject(pathID, target, kLoadForPersistentManager);
    }
    m_ActiveStream = -1;
    if (go != nullptr)
        go->RelistComponentsAfterReread(previousComponents);
    object.SetIsPersistent(true);
    object.PrepareLoadedData();
    object.CheckConsistency();
    object.OnAfterLoad(kAwakeFromLoadMode);
    IntegratePending();
    return true;
}

bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    int stream;
    int64_t pathID;
    if (!m_Remapper.Lookup(instanceID, stream, pathID))
        return false;
    SerializedFile* file = GetFileHolding(stream, pathID);
    if (file == nullptr)
        return false;
    const TypeRecord* type = FindClassByID(file->GetObjectClassID(pathID));
    return type != nullptr && !type->isAbstract && type->factory != nullptr;
}

bool PersistentManager::InstanceIDToFileAndPathID(int32_t instanceID, int32_t* fileID, int64_t* pathID)
{
    int32_t f = 0;
    int64_t p = 0;
    InstanceIDToFileAndPathID(instanceID, f, p);
    if (fileID)
        *fileID = f;
    if (pathID)
        *pathID = p;
    return p != 0;
}

bool PersistentManager::FileAndPathIDToInstanceID(int32_t fileID, int64_t pathID, int32_t* instanceID)
{
    const int32_t id = FileAndPathIDToInstanceID(fileID, pathID);
    if (instanceID)
        *instanceID = id;
    return id != 0;
}

void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int mode)
{
    Object* alive = InstanceIDToObjectNoLoad(instanceID);
    if (alive != nullptr && !alive->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (mode == 1)
        MarkDestroyed(instanceID);
    else
        m_Remapper.Remove(instanceID);
    if (alive != nullptr)
        alive->SetIsPersistent(false);
}

void PersistentManager::TakeLoadedObjects(const int32_t* instanceIDs, int count, AwakeFromLoadQueue& queue)
{
    MarkRunningLoadReadsOnLoadingThread();
    Mutex::AutoLock loaded(m_LoadedMutex);
    for (int i = 0; i < count; ++i)
    {
        const LoadedObjectEntry* found = m_LoadedObjects.Find(instanceIDs[i]);
        if (found == nullptr)
            continue;
        queue.Add(*found->object);
        m_LoadedObjects.Erase(instanceIDs[i]);
    }
    // Objects from a file are repaired when the caller awakens the queue, whatever it asks for.
    queue.RequireConsistencyCheck();
}

void PersistentManager::TakeAllLoadedObjects(AwakeFromLoadQueue& queue)
{
    LabelVector<int32_t> ids{LabelAllocator<int32_t>(kMemTempAlloc)};
    ListLoadedObjects(ids);
    TakeLoadedObjects(ids.data(), static_cast<int>(ids.size()), queue);
}

void PersistentManager::ListLoadedObjects(LabelVector<int32_t>& list)
{
    MarkRunningLoadReadsOnLoadingThread();
    Mutex::AutoLock loaded(m_LoadedMutex);
    for (int q = 0; q < AwakeFromLoadQueue::kQueueCount; ++q)
        m_LoadedObjects.ForEach(
            [&](const LoadedObjectEntry& e)
            {
                if (AwakeFromLoadQueue::GetQueueIndex(e.object->GetTypeRecord()) == q)
                    list.push_back(e.instanceID);
            });
}
