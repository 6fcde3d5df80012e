#pragma once
// Root of every native engine class: instance ID, header word (label, hide flags, persistent bit,
// runtime type index), listener list and managed wrapper; creation, the instance-ID map, lookups
// and the fixed destruction order.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/HideFlags.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

class BinaryStreamWriter;
class BinaryStreamReader;
class PPtrRemapper;
class TypeTreeBuilder;
class SwappedBinaryStreamReader;
class VersionTolerantReader;
struct EventListenerNode;
class ObjectPersistenceHooks;
class ObjectScriptingHooks;
class TypeRegistry;

// Declares the class identity of a native class: its live record and the type-record override.
#define TARVO_DECLARE_OBJECT_CLASS(Name, BaseName)                                                                     \
  public:                                                                                                              \
    using Super = BaseName;                                                                                            \
    static const TypeRecord* GetClassTypeRecord()                                                                      \
    {                                                                                                                  \
        return TypeOf<Name>();                                                                                         \
    }                                                                                                                  \
    const TypeRecord* GetTypeRecord() const override                                                                   \
    {                                                                                                                  \
        return TypeOf<Name>();                                                                                         \
    }                                                                                                                  \
                                                                                                                       \
  private:

void* TarvoObjectAllocate(size_t size, size_t alignment, MemLabel label);
// The six transfer operations of a class with serialized fields; each calls the class's own
// templated transfer routine with the matching transfer kind (bodies live with serialization).
#define TARVO_DECLARE_TRANSFER_OVERRIDES                                                                               \
  public:                                                                                                              \
    void TransferBinaryStreamWriter(BinaryStreamWriter& t) override;                                                   \
    void TransferBinaryStreamReader(BinaryStreamReader& t) override;                                                   \
    void TransferPPtrRemapper(PPtrRemapper& t) override;                                                               \
    void TransferTypeTreeBuilder(TypeTreeBuilder& t) override;                                                         \
    void TransferSwappedBinaryStreamReader(SwappedBinaryStreamReader& t) override;                                     \
    void TransferVersionTolerantReader(VersionTolerantReader& t) override;                                             \
                                                                                                                       \
  private:

// Factory body for concrete classes: allocate the object size with the label and construct.
template <typename T> Object* ProduceObjectOfClass(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(T), alignof(T), label)) T(label);
}

struct ObjectBlock;

// Objects of one load, carved per class from one block: while a scope is open on a thread, each
// object of a reserved class that Object::Produce makes there takes the next slot of its class's
// block (contiguous, no allocation of its own). Each object is still freed on its own, from any
// thread; a block goes back to its label's allocator when its last object does and its scope has
// closed (the slots never taken return with it). Scopes nest; the innermost one is used.
class ObjectBlockScope
{
  public:
    ObjectBlockScope();
    ~ObjectBlockScope();
    ObjectBlockScope(const ObjectBlockScope&) = delete;
    ObjectBlockScope& operator=(const ObjectBlockScope&) = delete;

    // Room for `count` objects of `type` under `label` (capped; once a block is full, or when it
    // could not be had, objects are allocated one by one as without a scope). A class is reserved
    // once per scope.
    void Reserve(const TypeRecord* type, size_t count, MemLabel label);
    // The slots taken so far from the class's block (tests and statistics).
    size_t CarvedCount(const TypeRecord* type) const;

    // Blocks not yet given back, of every thread (tests and statistics).
    static size_t LiveBlockCount();

    static constexpr size_t kMaxClasses = 32;
    static constexpr size_t kMaxObjectsPerBlock = 1 << 16;

  private:
    friend class Object;
    ObjectBlock* Find(const TypeRecord* type) const;

    struct Entry
    {
        const TypeRecord* type;
        ObjectBlock* block;
    };
    ObjectBlockScope* m_Previous;
    size_t m_Count = 0;
    Entry m_Entries[kMaxClasses];
};

class Object
{
  public:
    explicit Object(MemLabel label);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in this order for every class.
    virtual void ReleaseBeforeDestroy() {}
    virtual void OnAfterLoad(uint32_t /*mode*/) {}
    virtual void PrepareLoadedData() {}
    virtual void CheckConsistency() {}
    virtual void ResetDefaults() {}
    virtual void ResetWithContext() {}
    virtual const TypeRecord* GetTypeRecord() const { return TypeOf<Object>(); }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* /*name*/) {}
    virtual bool ClassFlag() const { return false; }
    virtual void SetHideFlags(uint32_t flags);
    virtual size_t GetMemoryUsage() const { return 0; }
    virtual void SetManagedWrapper(void* managedObject);
    virtual bool HasInstanceDefinedLayout() const { return false; }
    // Script components: binds the script the file names for this object (its instance ID and
    // the script object when it is in memory) before the object's data is read.
    virtual void BindScriptBeforeRead(int32_t /*scriptInstanceID*/, Object* /*script*/) {}
    // A second memory block whose fields the object transfers (a script component's managed
    // instance); false when there is none.
    virtual bool GetInstanceDataRange(const void** /*base*/, int32_t* /*size*/) const { return false; }
    // Reports a size mismatch of the object's stored data in the class's own words; false leaves
    // the report to the builtin-class message.
    virtual bool ReportLayoutMismatch(uint32_t /*expectedBytes*/, uint64_t /*readBytes*/) const { return false; }
    // The six transfer operations; each class's templated transfer routine is called with the
    // matching transfer kind. The base transfers nothing; its type tree is still the "Base" root
    // named after the class, since a stored type tree is never empty.
    virtual void TransferBinaryStreamWriter(BinaryStreamWriter&) {}
    virtual void TransferBinaryStreamReader(BinaryStreamReader&) {}
    virtual void TransferPPtrRemapper(PPtrRemapper&) {}
    virtual void TransferTypeTreeBuilder(TypeTreeBuilder& t);
    virtual void TransferSwappedBinaryStreamReader(SwappedBinaryStreamReader&) {}
    virtual void TransferVersionTolerantReader(VersionTolerantReader&) {}
    virtual void EmptyHook() {}

    static const TypeRecord* GetClassTypeRecord() { return TypeOf<Object>(); }

    int32_t GetInstanceID() const { return m_InstanceID; }
    MemLabel GetMemoryLabel() const { return static_cast<MemLabel>(m_Header & kLabelMask); }
    uint32_t GetHideFlags() const { return (m_Header >> kHideFlagsShift) & 0x7f; }
    bool IsPersistent() const { return (m_Header & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent)
    {
        if (persistent)
            m_Header |= kPersistentBit;
        else
            m_Header &= ~kPersistentBit;
    }
    // The class's type index as the header holds it: kTypeIndexNotInHeader for a class without one
    // or with one too large for the header (the type record then has it).
    uint32_t GetRuntimeTypeIndex() const { return m_Header >> kTypeIndexShift; }
    static constexpr uint32_t kTypeIndexNotInHeader = 0x7ff;
    const char* GetClassName() const { return GetTypeRecord()->className; }
    bool IsDerivedFrom(const TypeRecord* base) const
    {
        return GetRuntimeTypeIndex() - base->runtimeTypeIndex < base->descendantCount;
    }
    template <typename T> bool IsDerivedFrom() const { return IsDerivedFrom(TypeOf<T>()); }

    // The listener list (event manager): notified with an event kind; tear-down sends kind 2.
    EventListenerNode*& GetEventIndex() { return m_EventIndex; }
    void InvokeEvent(int eventKind);
    const ScriptingGCHandle& GetManagedWrapper() const { return m_ManagedWrapper; }

    // Creation through the class's factory; null for no record, an abstract class or a failed
    // factory. Instance ID 0 takes the next run-time ID.
    static Object* Produce(const TypeRecord* type, int32_t instanceID, MemLabel label, ObjectCreationMode mode);
    static Object* AllocateAndAssignInstanceID(Object* object);
    static Object* AllocateAndAssignInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    // Registers the object when no object holds its ID yet; true when it is now the one the map
    // holds. The caller holds the registry lock.
    static bool RegisterInstanceIDIfFreeNoLock(Object* object);
    // Sets the ID of an object that is not registered yet (the persistent manager's objects).
    void SetInstanceIDBeforeRegistration(int32_t instanceID) { m_InstanceID = instanceID; }

    // Tear-down steps without freeing, and the free of an object already torn down.
    static void TearDown(Object* object);
    static void DeleteAfterTearDown(Object* object);

  protected:
    // Classes without an index (not registered) keep the all-ones value.
    void SetRuntimeTypeIndex(uint32_t index)
    {
        m_Header = (m_Header & ~kTypeIndexMask) | (HeaderTypeIndex(index) << kTypeIndexShift);
    }
    // The same, written only when it differs: produced objects carry their index already, and a
    // loading thread may still read it (resolving a reference to the object).
    void UpdateRuntimeTypeIndex(uint32_t index)
    {
        if (GetRuntimeTypeIndex() != HeaderTypeIndex(index))
            SetRuntimeTypeIndex(index);
    }
    static uint32_t HeaderTypeIndex(uint32_t index)
    {
        return index < kTypeIndexNotInHeader ? index : kTypeIndexNotInHeader;
    }

  private:
    friend struct ObjectLayout;
    friend class InstanceIDBatchRegistration;
    static void InsertIntoInstanceIDMap(Object* object);

    static constexpr uint32_t kLabelMask = 0x7ff;
    // The object sits in a slot of an ObjectBlock rather than in an allocation of its own.
    static constexpr uint32_t kBlockSlotBit = 1u << 11;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7fu << kHideFlagsShift;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexMask = kTypeIndexNotInHeader << kTypeIndexShift;

    int32_t m_InstanceID;
    uint32_t m_Header;
    EventListenerNode* m_EventIndex;
    ScriptingGCHandle m_ManagedWrapper;
};

class EditorExtension : public Object
{
    TARVO_DECLARE_OBJECT_CLASS(EditorExtension, Object)
  public:
    explicit EditorExtension(MemLabel label) : Object(label) {}
    ~EditorExtension() override {}
};

// Byte offset of the instance ID inside every native object; managed code reads IDs there.
int GetInstanceIDOffset();

// Registry start-up and shut-down: the class registry, the instance-ID map and class Object.
void InitializeObjectRegistry();
void CleanupObjectRegistry();
void RegisterObjectType(TypeRegistry& registry);
void RegisterNonObjectTypes(TypeRegistry& registry);
// The recursive lock around every write to the instance-ID map.
void LockObjectRegistry();
void UnlockObjectRegistry();

// Instance IDs.
int32_t AllocateNextLowestInstanceID();
Object* InstanceIDToObjectNoLoad(int32_t instanceID); // map only, never loads
Object* LoadObjectByInstanceID(int32_t instanceID);
enum InstanceIDResolveFlags : uint32_t
{
    kInstanceIDResolveThreadSafe = 1,
};
Object* InstanceIDToObjectThreadSafe(int32_t instanceID, uint32_t flags);
namespace objects_internal
{
extern std::atomic<uint64_t> g_InstanceIDMapRemovals;
}
// Grows whenever an object is torn down (and so leaves the instance-ID map, if it was there): a
// cache of object pointers that saw the same count has nothing to re-check.
inline uint64_t GetInstanceIDMapRemovalCount()
{
    return objects_internal::g_InstanceIDMapRemovals.load(std::memory_order_relaxed);
}
// The objects of a load running on this thread, by instance ID (object k has first + 2k, up to
// first + span), published by the loader for the load's duration: a reference read into it is
// resolved here instead of through the persistence hook, while object k is produced and nothing
// has left the instance-ID map since `removals`. Anything else takes the hook, which decides as
// before (an object not produced yet is produced there).
struct RunningLoadObjects
{
    int32_t first = 0;
    uint32_t span = 0;
    uint64_t removals = 0;
    const uint8_t* produced = nullptr;
    Object* const* objects = nullptr;
};
extern constinit thread_local const RunningLoadObjects* t_RunningLoadObjects;
Object* ResolvePPtrForReadThroughHooks(int32_t instanceID, bool loadingThread);
inline Object* ResolvePPtrForRead(int32_t instanceID, bool loadingThread)
{
    if (const RunningLoadObjects* r = t_RunningLoadObjects; r != nullptr && loadingThread)
    {
        // IDs below the first wrap around to large offsets.
        const uint32_t offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(r->first);
        if (offset <= r->span && (offset & 1) == 0 && r->produced[offset / 2] != 0)
            if (Object* o = r->objects[offset / 2]; o != nullptr && GetInstanceIDMapRemovalCount() == r->removals)
                return o;
    }
    return ResolvePPtrForReadThroughHooks(instanceID, loadingThread);
}
bool IsObjectAvailable(int32_t instanceID);
bool InstanceIDToFileAndPathID(int32_t instanceID, int32_t* fileIndex, int64_t* pathID);
bool FileAndPathIDToInstanceID(int32_t fileIndex, int64_t pathID, int32_t* instanceID);
void ZeroLoadedInstanceIDs(int32_t* instanceIDs, size_t count);
size_t GetInstanceIDMapSize();
// Makes room for `count` more objects in the instance-ID map (a loader registering a batch).
void ReserveInstanceIDMap(size_t count);
// Gives the IDs first, first + 2, ..., last a flat array of slots in place of hash entries, for a
// batch of `objects` objects about to be registered under them (a preallocated load). Refused
// (false) off the main thread, for a sparse or small batch, and when an ID of the range is
// registered already. The caller holds the registry lock.
bool ReserveInstanceIDRangeNoLock(int32_t first, int32_t last, size_t objects);
// A batch registered as Object::RegisterInstanceIDIfFreeNoLock registers each object, under the
// registry lock held for the whole batch: the flat range an ID falls in is kept from one object
// to the next and its count of objects moved once, when the batch ends.
class InstanceIDBatchRegistration
{
  public:
    InstanceIDBatchRegistration() = default;
    ~InstanceIDBatchRegistration() { Flush(); }
    InstanceIDBatchRegistration(const InstanceIDBatchRegistration&) = delete;
    InstanceIDBatchRegistration& operator=(const InstanceIDBatchRegistration&) = delete;
    // As RegisterInstanceIDIfFreeNoLock.
    bool Register(Object* object);
    // For an object a batch walk has prepared already, reading it anyway: its header's type
    // index (SetTypeIndex) and, for a component, its registration mark at the map's current
    // removal count, with nothing removed from the map since. A flat range's slot is all it touches;
    // an ID outside the ranges takes the map's way, a refused object's mark is taken back.
    bool RegisterPrepared(Object* object, int32_t instanceID)
    {
        const uint32_t offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(m_First);
        if (m_Slots != nullptr && offset <= m_Span && (offset & 1) == 0)
        {
            std::atomic<Object*>& slot = m_Slots[offset >> 1];
            Object* held = slot.load(std::memory_order_relaxed);
            if (held == nullptr)
            {
                slot.store(object, std::memory_order_release);
                ++m_Added;
                return true;
            }
            if (held == object)
                return true;
        }
        return RegisterPreparedOutsideSegment(object, instanceID);
    }
    // RegisterPrepared for each item of an array (members object, instanceID and registered, the
    // result), with the range's bounds kept in registers.
    template <typename Item> void RegisterPreparedAll(Item* items, size_t count)
    {
        for (size_t k = 0; k < count;)
        {
            std::atomic<Object*>* const slots = m_Slots;
            const uint32_t first = static_cast<uint32_t>(m_First);
            const uint32_t span = m_Span;
            uint32_t added = 0;
            for (; k < count; ++k)
            {
                Item& item = items[k];
                const uint32_t offset = static_cast<uint32_t>(item.instanceID) - first;
                if (slots == nullptr || offset > span || (offset & 1) != 0)
                    break;
                std::atomic<Object*>& slot = slots[offset >> 1];
                Object* held = slot.load(std::memory_order_relaxed);
                if (held == nullptr)
                {
                    slot.store(item.object, std::memory_order_release);
                    ++added;
                }
                else if (held != item.object)
                    break;
                item.registered = true;
            }
            m_Added += added;
            if (k < count)
            {
                items[k].registered = RegisterPrepared(items[k].object, items[k].instanceID);
                ++k;
            }
        }
    }
    // The header's runtime type index as registration leaves it (written only when it differs: a
    // loading thread may still read it).
    static void SetTypeIndex(Object& object, const TypeRecord& type);

  private:
    bool RegisterPreparedOutsideSegment(Object* object, int32_t instanceID);
    void Flush();
    // 1 filled with the object, 0 held by it already, -1 held by another, 2 no segment's ID.
    int FillSlot(Object* object, int32_t instanceID);
    void* m_Segment = nullptr;
    std::atomic<Object*>* m_Slots = nullptr;
    int32_t m_First = 0;
    uint32_t m_Span = 0;
    uint32_t m_Added = 0;
};

inline void InstanceIDBatchRegistration::SetTypeIndex(Object& object, const TypeRecord& type)
{
    object.UpdateRuntimeTypeIndex(type.runtimeTypeIndex);
}

// Starts fetching the map's bucket of the ID (main thread, or under the registry lock): batch
// walks ask a few objects ahead.
void PrefetchInstanceIDMapEntry(int32_t instanceID);
size_t GetInstanceIDMapBucketCount();

// Objects of a class and its subclasses (main thread, no lock). Sorted by instance ID on request.
template <typename Array> void FindObjectsOfType(const TypeRecord* type, Array& result, bool sort);
template <typename Array> void FindObjectIDsOfType(const TypeRecord* type, Array& result, bool sort);
// Visits every live object of the map: the hashed ones in bucket order, then each flat range in ID order.
void ForEachObjectInInstanceIDMap(void (*visit)(Object* object, void* user), void* user);

// Destruction; every form ignores null.
void DestroySingleObject(Object* object);
void DestroyObjectByInstanceID(int32_t instanceID);
void DestroyObjectLocked(Object* object);
void DestroyObjectNoLock(Object* object);
// Frees a loaded object from memory while its instance ID stays bound to its file, so that a later
// access loads it again: the full tear-down (events, ReleaseBeforeDestroy, the managed wrapper let
// go and read as destroyed), under the registry lock, but no detaching from the file.
void UnloadObject(Object* object);

// Operations refused or downgraded while callbacks of certain kinds run.
enum DisallowedOperationFlags : uint32_t
{
    kDisallowDestroyImmediate = 1u << 0,
    kDisallowSendMessage = 1u << 2,
};
uint32_t GetDisallowedOperationFlags();
uint32_t SetDisallowedOperationFlags(uint32_t flags);
bool IsGamePlaying();
// Play is switched on and off by the player lifecycle.
void SetGamePlaying(bool playing);

// --- template bodies -------------------------------------------------------------------------
namespace objects_internal
{
void CollectObjectsOfType(const TypeRecord* type, void (*append)(Object*, void*), void* user);
void SortObjectsByInstanceID(Object** objects, size_t count);
void SortInstanceIDs(int32_t* ids, size_t count);
void ResetInstanceIDCounterForTests();
} // namespace objects_internal

template <typename Array> void FindObjectsOfType(const TypeRecord* type, Array& result, bool sort)
{
    const size_t first = result.size();
    objects_internal::CollectObjectsOfType(
        type, [](Object* o, void* user) { static_cast<Array*>(user)->push_back(o); }, &result);
    if (sort && result.size() > first)
        objects_internal::SortObjectsByInstanceID(reinterpret_cast<Object**>(&result[0]) + first,
                                                  result.size() - first);
}

template <typename Array> void FindObjectIDsOfType(const TypeRecord* type, Array& result, bool sort)
{
    const size_t first = result.size();
    objects_internal::CollectObjectsOfType(
        type, [](Object* o, void* user) { static_cast<Array*>(user)->push_back(o->GetInstanceID()); }, &result);
    if (sort && result.size() > first)
        objects_internal::SortInstanceIDs(&result[0] + first, result.size() - first);
}
