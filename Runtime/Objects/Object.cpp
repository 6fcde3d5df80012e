// In this file: blocks of one load's objects; hooks; Object; registry start-up; lookups; destruction; flags.

#include "Runtime/Objects/Object.h"

#include "Runtime/Core/Callbacks/EventManager.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Slots not handed out, and slots whose object was freed, stay unreadable.
#define TARVO_POISON_MEMORY(addr, size) ASAN_POISON_MEMORY_REGION((addr), (size))
#define TARVO_UNPOISON_MEMORY(addr, size) ASAN_UNPOISON_MEMORY_REGION((addr), (size))
#else
#define TARVO_POISON_MEMORY(addr, size) ((void)(addr), (void)(size))
#define TARVO_UNPOISON_MEMORY(addr, size) ((void)(addr), (void)(size))
#endif

namespace objects_internal
{
// Entries removed so far: readers that keep object pointers re-check them only after a change.
std::atomic<uint64_t> g_InstanceIDMapRemovals{0};
} // namespace objects_internal
using objects_internal::g_InstanceIDMapRemovals;

namespace
{
using InstanceIDToObjectMap = core::hash_map<int32_t, Object*>;

constexpr uint32_t kInstanceIDMapInitialBuckets = 0x20000;

InstanceIDToObjectMap* g_IDToObject = nullptr;
Mutex g_ObjectRegistryLock; // recursive
std::atomic<int64_t> g_LowestInstanceID{-10};
std::atomic<uint32_t> g_DisallowedOperationFlags{0};
bool g_IsGamePlaying = true;
ObjectPersistenceHooks* g_PersistenceHooks = nullptr;
ObjectScriptingHooks* g_ScriptingHooks = nullptr;

// Writers hold the registry lock; the main thread reads without it, any other thread takes it
// so that it never sees a table in the middle of a rebuild.
bool OnObjectRegistryMainThread()
{
    // A thread never changes its identity; ask once per thread.
    static thread_local int8_t t_IsMainThread = -1;
    if (t_IsMainThread < 0)
        t_IsMainThread = IsMainThread() ? 1 : 0;
    return t_IsMainThread != 0;
}

// A preallocated load's IDs (first, first + 2, ...) in a flat array of slots instead of the hash
// map: an ID of a segment's range lives only in its slot, never in the map. Segments are added
// and freed on the main thread under the registry lock (the main thread reads without it); a slot
// may be written by any thread holding the lock, hence the atomics.
struct InstanceIDSegment
{
    int32_t first;
    int32_t last;
    std::atomic<uint32_t> live; // slots holding an object
    std::atomic<Object*>* slots;
};
constexpr int kMaxInstanceIDSegments = 8;
// A range is only worth a segment when the batch fills at least half of it.
constexpr size_t kMinInstanceIDSegmentObjects = 1024;
InstanceIDSegment* g_Segments[kMaxInstanceIDSegments] = {};
int g_SegmentCount = 0;
// The bounds of all segments' ranges: IDs outside cost two compares.
int32_t g_SegmentLow = INT32_MAX;
int32_t g_SegmentHigh = INT32_MIN;
// Positive IDs in the hash map and their bounds (reset when none is left): a new segment's range
// must hold none of them.
size_t g_MapPositiveCount = 0;
int32_t g_MapPositiveLow = INT32_MAX;
int32_t g_MapPositiveHigh = INT32_MIN;

// The segment whose range holds the ID, else null.
inline InstanceIDSegment* FindSegment(int32_t instanceID)
{
    if (instanceID < g_SegmentLow || instanceID > g_SegmentHigh)
        return nullptr;
    for (int i = 0; i < g_SegmentCount; ++i)
    {
        InstanceIDSegment* s = g_Segments[i];
        const uint32_t offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(s->first);
        if (offset <= static_cast<uint32_t>(s->last) - static_cast<uint32_t>(s->first) && (offset & 1) == 0)
            return s;
    }
    return nullptr;
}

inline std::atomic<Object*>& SlotOf(InstanceIDSegment& s, int32_t instanceID)
{
    return s.slots[(static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(s.first)) >> 1];
}

inline size_t SlotCount(int32_t first, int32_t last)
{
    return static_cast<size_t>(static_cast<uint32_t>(last - first) >> 1) + 1;
}

// The object the ID's slot holds; an empty slot takes `object` (and null is returned).
inline Object* FillSlotIfEmpty(InstanceIDSegment& s, Object* object)
{
    std::atomic<Object*>& slot = SlotOf(s, object->GetInstanceID());
    Object* held = slot.load(std::memory_order_relaxed);
    if (held == nullptr)
    {
        slot.store(object, std::memory_order_release);
        s.live.fetch_add(1, std::memory_order_relaxed);
    }
    return held;
}

// Every object the segments hold, range by range in ID order.
template <typename Visit> void ForEachSegmentObject(Visit&& visit)
{
    for (int i = 0; i < g_SegmentCount; ++i)
    {
        const InstanceIDSegment& s = *g_Segments[i];
        const size_t slots = SlotCount(s.first, s.last);
        for (size_t k = 0; k < slots; ++k)
            if (Object* o = s.slots[k].load(std::memory_order_acquire))
                visit(o);
    }
}

void NoteMapInsert(int32_t instanceID)
{
    if (instanceID <= 0)
        return;
    ++g_MapPositiveCount;
    g_MapPositiveLow = std::min(g_MapPositiveLow, instanceID);
    g_MapPositiveHigh = std::max(g_MapPositiveHigh, instanceID);
}

void NoteMapErase(int32_t instanceID)
{
    if (instanceID <= 0 || --g_MapPositiveCount != 0)
        return;
    g_MapPositiveLow = INT32_MAX;
    g_MapPositiveHigh = INT32_MIN;
}

void RecomputeSegmentBounds()
{
    g_SegmentLow = INT32_MAX;
    g_SegmentHigh = INT32_MIN;
    for (int i = 0; i < g_SegmentCount; ++i)
    {
        g_SegmentLow = std::min(g_SegmentLow, g_Segments[i]->first);
        g_SegmentHigh = std::max(g_SegmentHigh, g_Segments[i]->last);
    }
}

void FreeSegment(InstanceIDSegment* s)
{
    FreeWithLabel(s->slots, kMemBaseObject);
    s->~InstanceIDSegment();
    FreeWithLabel(s, kMemBaseObject);
}

// Main thread, lock held: segments whose objects are all gone give their range back to the map.
void ReleaseEmptySegments()
{
    int kept = 0;
    for (int i = 0; i < g_SegmentCount; ++i)
    {
        if (g_Segments[i]->live.load(std::memory_order_relaxed) == 0)
            FreeSegment(g_Segments[i]);
        else
            g_Segments[kept++] = g_Segments[i];
    }
    for (int i = kept; i < g_SegmentCount; ++i)
        g_Segments[i] = nullptr;
    g_SegmentCount = kept;
    RecomputeSegmentBounds();
}

// The map's part of RegisterInstanceIDIfFreeNoLock, kept out of line (a preallocated load's
// objects take their segment's slots): 1 entered, 0 entered already, -1 held by another object.
[[gnu::noinline]] int InsertIntoMapIfFree(Object* object)
{
    const auto entry = g_IDToObject->try_emplace(object->GetInstanceID(), object);
    if (!entry.second)
        return entry.first->second == object ? 0 : -1;
    NoteMapInsert(object->GetInstanceID());
    return 1;
}

Object* LookupNoLock(int32_t instanceID)
{
    if (InstanceIDSegment* segment = FindSegment(instanceID))
        return SlotOf(*segment, instanceID).load(std::memory_order_acquire);
    if (g_IDToObject == nullptr)
        return nullptr;
    const InstanceIDToObjectMap& map = *g_IDToObject;
    InstanceIDToObjectMap::const_iterator it = map.find(instanceID);
    return it != map.end() ? it->second : nullptr;
}

Object* Lookup(int32_t instanceID)
{
    if (OnObjectRegistryMainThread())
        return LookupNoLock(instanceID);
    Mutex::AutoLock lock(g_ObjectRegistryLock);
    return LookupNoLock(instanceID);
}

int32_t NextLowestInstanceID()
{
    return static_cast<int32_t>(g_LowestInstanceID.fetch_sub(2) - 2);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Blocks of one load's objects

struct ObjectBlock
{
    // Slots taken and not yet freed, plus one while the scope that reserved the block is open.
    std::atomic<size_t> refs;
    MemLabel label;
    uint32_t objectSize; // only an allocation of exactly the class's size takes a slot
    uint32_t stride;
    char* cursor; // the next slot; written by the scope's thread only
    char* end;
    size_t carved;
};

namespace
{
// Each slot: 16 bytes whose last 8 hold the block's address, then the object (16-byte aligned).
constexpr size_t kBlockSlotPrefix = 16;
constexpr size_t kBlockHeader = 64;
static_assert(sizeof(ObjectBlock) <= kBlockHeader, "the block header fits before the first slot");

std::atomic<size_t> g_LiveObjectBlocks{0};
thread_local ObjectBlockScope* t_BlockScope = nullptr;
// Set by Object::Produce around the factory call: the next allocation of the class's size takes a
// slot of this block, and t_Carved tells Produce which address it handed out.
thread_local ObjectBlock* t_CarveFrom = nullptr;
thread_local void* t_Carved = nullptr;

ObjectBlock*& BlockOfSlot(void* object)
{
    return *reinterpret_cast<ObjectBlock**>(static_cast<char*>(object) - sizeof(ObjectBlock*));
}

void ReleaseBlockRef(ObjectBlock* block)
{
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabel label = block->label;
    const size_t bytes = static_cast<size_t>(block->end - reinterpret_cast<char*>(block));
    // The allocator keeps its own records in freed memory.
    TARVO_UNPOISON_MEMORY(block, bytes);
    block->~ObjectBlock();
    FreeWithLabel(block, label);
    g_LiveObjectBlocks.fetch_sub(1, std::memory_order_relaxed);
}
} // namespace

void* TarvoObjectAllocate(size_t size, size_t alignment, MemLabel label)
{
    if (ObjectBlock* block = t_CarveFrom)
    {
        t_CarveFrom = nullptr;
        if (size == block->objectSize && alignment <= 16 && label == block->label && block->cursor != block->end)
        {
            char* object = block->cursor + kBlockSlotPrefix;
            block->cursor += block->stride;
            ++block->carved;
            block->refs.fetch_add(1, std::memory_order_relaxed);
            TARVO_UNPOISON_MEMORY(object - sizeof(ObjectBlock*), size + sizeof(ObjectBlock*));
            BlockOfSlot(object) = block;
            t_Carved = object;
            return object;
        }
    }
    return MallocWithLabel(size, alignment > kDefaultMemoryAlignment ? alignment : kDefaultMemoryAlignment, label,
                           kAllocateOptionNone, "", __LINE__);
}

ObjectBlockScope::ObjectBlockScope() : m_Previous(t_BlockScope)
{
    t_BlockScope = this;
}

ObjectBlockScope::~ObjectBlockScope()
{
    t_BlockScope = m_Previous;
    for (size_t i = 0; i < m_Count; ++i)
    {
        ObjectBlock* block = m_Entries[i].block;
        block->cursor = block->end;
        ReleaseBlockRef(block);
    }
}

void ObjectBlockScope::Reserve(const TypeRecord* type, size_t count, MemLabel label)
{
    if (type == nullptr || type->factory == nullptr || type->size == 0 || count == 0 || m_Count == kMaxClasses ||
        Find(type) != nullptr)
        return;
    count = std::min(count, kMaxObjectsPerBlock);
    const size_t stride = (kBlockSlotPrefix + type->size + 15) & ~size_t(15);
    const size_t bytes = kBlockHeader + count * stride;
    void* memory = MallocWithLabel(bytes, kBlockHeader, label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (memory == nullptr)
        return;
    auto* block = new (memory) ObjectBlock();
    block->refs.store(1, std::memory_order_relaxed);
    block->label = label;
    block->objectSize = type->size;
    block->stride = static_cast<uint32_t>(stride);
    block->cursor = static_cast<char*>(memory) + kBlockHeader;
    block->end = block->cursor + count * stride;
    block->carved = 0;
    TARVO_POISON_MEMORY(block->cursor, count * stride);
    m_Entries[m_Count++] = Entry{type, block};
    g_LiveObjectBlocks.fetch_add(1, std::memory_order_relaxed);
}

size_t ObjectBlockScope::LiveBlockCount()
{
    return g_LiveObjectBlocks.load(std::memory_order_relaxed);
}

size_t ObjectBlockScope::CarvedCount(const TypeRecord* type) const
{
    const ObjectBlock* block = Find(type);
    return block != nullptr ? block->carved : 0;
}

ObjectBlock* ObjectBlockScope::Find(const TypeRecord* type) const
{
    for (size_t i = 0; i < m_Count; ++i)
        if (m_Entries[i].type == type)
            return m_Entries[i].block;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Hooks

void SetObjectPersistenceHooks(ObjectPersistenceHooks* hooks)
{
    NoteSeamInstalled("SetObjectPersistenceHooks", hooks != nullptr);
    g_PersistenceHooks = hooks;
}

ObjectPersistenceHooks* GetObjectPersistenceHooks()
{
    return g_PersistenceHooks;
}

void SetObjectScriptingHooks(ObjectScriptingHooks* hooks)
{
    NoteSeamInstalled("SetObjectScriptingHooks", hooks != nullptr);
    g_ScriptingHooks = hooks;
}

ObjectScriptingHooks* GetObjectScriptingHooks()
{
    return g_ScriptingHooks;
}

// ---------------------------------------------------------------------------------------------
// Object

struct ObjectLayout
{
    static int InstanceIDOffset()
    {
        alignas(Object) static unsigned char storage[sizeof(Object)];
        Object* o = reinterpret_cast<Object*>(storage);
        return static_cast<int>(reinterpret_cast<unsigned char*>(&o->m_InstanceID) - storage);
    }
};

int GetInstanceIDOffset()
{
    return ObjectLayout::InstanceIDOffset();
}

Object::Object(MemLabel label)
    : m_InstanceID(0), m_Header((static_cast<uint32_t>(label) & kLabelMask) | kTypeIndexMask), m_EventIndex(nullptr)
{
}

Object::~Object() = default;

void Object::SetHideFlags(uint32_t flags)
{
    m_Header = (m_Header & ~kHideFlagsMask) | ((flags & 0x7f) << kHideFlagsShift);
}

void Object::SetManagedWrapper(void* managedObject)
{
    if (managedObject != nullptr)
    {
        if (g_ScriptingHooks == nullptr)
            return;
        m_ManagedWrapper.handle = g_ScriptingHooks->AcquireStrongHandle(managedObject);
        m_ManagedWrapper.weakness = kGCHandleStrong;
        m_ManagedWrapper.cachedObject = managedObject;
        return;
    }
    if (!m_ManagedWrapper.HasTarget())
        return;
    if (g_ScriptingHooks != nullptr)
    {
        void* managed = m_ManagedWrapper.weakness == kGCHandleStrong
                            ? m_ManagedWrapper.cachedObject
                            : g_ScriptingHooks->GetHandleTarget(m_ManagedWrapper.handle);
        // From here on managed code treats the object as destroyed.
        if (managed != nullptr)
            g_ScriptingHooks->SetCachedNativePointer(managed, nullptr);
        g_ScriptingHooks->ReleaseHandle(m_ManagedWrapper.handle);
    }
    m_ManagedWrapper = ScriptingGCHandle();
}

void Object::InvokeEvent(int eventKind)
{
    if (m_EventIndex != nullptr)
        EventManager::InvokeEvents(m_EventIndex, this, eventKind);
}

void Object::InsertIntoInstanceIDMap(Object* object)
{
    // A second registration keeps the first object.
    if (InstanceIDSegment* segment = FindSegment(object->m_InstanceID))
    {
        FillSlotIfEmpty(*segment, object);
        return;
    }
    if (g_IDToObject->emplace(object->m_InstanceID, object).second)
        NoteMapInsert(object->m_InstanceID);
}

Object* Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    object->m_InstanceID = NextLowestInstanceID();
    object->SetRuntimeTypeIndex(object->GetTypeRecord()->runtimeTypeIndex);
    InsertIntoInstanceIDMap(object);
    return object;
}

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    Mutex::AutoLock lock(g_ObjectRegistryLock);
    return AllocateAndAssignInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    object->UpdateRuntimeTypeIndex(object->GetTypeRecord()->runtimeTypeIndex);
    InsertIntoInstanceIDMap(object);
}

bool Object::RegisterInstanceIDIfFreeNoLock(Object* object)
{
    bool inserted;
    if (InstanceIDSegment* segment = FindSegment(object->m_InstanceID))
    {
        Object* held = FillSlotIfEmpty(*segment, object);
        if (held != nullptr && held != object)
            return false;
        inserted = held == nullptr;
    }
    else
    {
        const int result = InsertIntoMapIfFree(object);
        if (result < 0)
            return false;
        inserted = result > 0;
    }
    // A loaded game object's sound-list check then needs no look-up of its components.
    if (object->IsDerivedFrom<Component>())
        static_cast<Component*>(object)->NoteRegisteredAtRemovalCount(GetInstanceIDMapRemovalCount());
    if (!inserted)
        return true;
    object->UpdateRuntimeTypeIndex(object->GetTypeRecord()->runtimeTypeIndex);
    return true;
}

void InstanceIDBatchRegistration::Flush()
{
    if (m_Segment != nullptr && m_Added != 0)
        static_cast<InstanceIDSegment*>(m_Segment)->live.fetch_add(m_Added, std::memory_order_relaxed);
    m_Added = 0;
}

int InstanceIDBatchRegistration::FillSlot(Object* object, int32_t instanceID)
{
    uint32_t offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(m_First);
    if (m_Segment == nullptr || offset > m_Span || (offset & 1) != 0)
    {
        InstanceIDSegment* segment = FindSegment(instanceID);
        if (segment == nullptr)
            return 2;
        Flush();
        m_Segment = segment;
        m_Slots = segment->slots;
        m_First = segment->first;
        m_Span = static_cast<uint32_t>(segment->last) - static_cast<uint32_t>(segment->first);
        offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(m_First);
    }
    std::atomic<Object*>& slot = m_Slots[offset >> 1];
    Object* held = slot.load(std::memory_order_relaxed);
    if (held != nullptr)
        return held == object ? 0 : -1;
    slot.store(object, std::memory_order_release);
    ++m_Added;
    return 1;
}

bool InstanceIDBatchRegistration::Register(Object* object)
{
    const int filled = FillSlot(object, object->GetInstanceID());
    if (filled == 2)
        return Object::RegisterInstanceIDIfFreeNoLock(object);
    if (filled < 0)
        return false;
    // What RegisterInstanceIDIfFreeNoLock writes besides the slot.
    if (object->IsDerivedFrom<Component>())
        static_cast<Component*>(object)->NoteRegisteredAtRemovalCount(GetInstanceIDMapRemovalCount());
    SetTypeIndex(*object, *object->GetTypeRecord());
    return true;
}

bool InstanceIDBatchRegistration::RegisterPreparedOutsideSegment(Object* object, int32_t instanceID)
{
    const int filled = FillSlot(object, instanceID);
    if (filled == 2 ? Object::RegisterInstanceIDIfFreeNoLock(object) : filled >= 0)
        return true;
    // Refused: the mark set ahead must not claim a registration.
    if (object->IsDerivedFrom<Component>())
        static_cast<Component*>(object)->NoteRegistrationUnknown();
    return false;
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(g_ObjectRegistryLock);
    RegisterInstanceIDNoLock(object);
}

Object* Object::Produce(const TypeRecord* type, int32_t instanceID, MemLabel label, ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    // A factory may produce other objects first: the pending slot of this call is kept aside.
    ObjectBlock* const outerCarve = t_CarveFrom;
    void* const outerCarved = t_Carved;
    t_CarveFrom = t_BlockScope != nullptr ? t_BlockScope->Find(type) : nullptr;
    t_Carved = nullptr;
    Object* object = type->factory(label, mode);
    void* const carved = t_Carved;
    t_CarveFrom = outerCarve;
    t_Carved = outerCarved;
    if (carved != nullptr)
    {
        // The slot belongs to the first allocation of the class's size in the factory: the object.
        TARVO_ASSERT_MSG(object == carved, "an object factory allocated something else of its class's size first");
        if (object == carved)
            object->m_Header |= kBlockSlotBit;
    }
    if (object == nullptr)
        return nullptr;
    if (instanceID == 0)
    {
        // The main thread reads the instance-ID map without the lock: a new ID may only be
        // registered there (other threads produce objects with the IDs they were given).
        TARVO_ASSERT_MSG(OnObjectRegistryMainThread(), "objects without an instance ID are made on the main thread");
        if (mode == kCreateObjectDefaultNoLock)
            AllocateAndAssignInstanceIDNoLock(object);
        else
            AllocateAndAssignInstanceID(object);
        return object;
    }
    object->m_InstanceID = instanceID;
    object->SetRuntimeTypeIndex(object->GetTypeRecord()->runtimeTypeIndex);
    if (mode == kCreateObjectDefault)
    {
        Mutex::AutoLock lock(g_ObjectRegistryLock);
        InsertIntoInstanceIDMap(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        InsertIntoInstanceIDMap(object);
    return object;
}

void Object::TearDown(Object* object)
{
    if (object->m_EventIndex != nullptr)
    {
        EventManager::InvokeEvents(object->m_EventIndex, object, kEventWillDestroy);
        EventManager::ReleaseAll(object->m_EventIndex);
    }
    if (g_IDToObject != nullptr)
    {
        // Only the object's own entry goes: an object that never entered the map (a loaded object
        // dropped before integration) must not remove another object of the same ID. Writers hold
        // the registry lock (recursive: callers that hold it already are fine).
        Mutex::AutoLock lock(g_ObjectRegistryLock);
        if (InstanceIDSegment* segment = FindSegment(object->m_InstanceID))
        {
            // An empty segment stays until the main thread registers the next batch (a main-thread
            // reader may be walking the segments).
            std::atomic<Object*>& slot = SlotOf(*segment, object->m_InstanceID);
            if (slot.load(std::memory_order_relaxed) == object)
            {
                slot.store(nullptr, std::memory_order_release);
                segment->live.fetch_sub(1, std::memory_order_relaxed);
            }
        }
        else
        {
            auto it = g_IDToObject->find(object->m_InstanceID);
            if (it != g_IDToObject->end() && it->second == object)
            {
                g_IDToObject->erase(it);
                NoteMapErase(object->m_InstanceID);
            }
        }
    }
    // Counted whether or not the object was in the map: a walk that saw no change knows that no
    // object it holds went, registered or not.
    g_InstanceIDMapRemovals.fetch_add(1, std::memory_order_relaxed);
    object->ReleaseBeforeDestroy();
    object->m_InstanceID = 0;
    if (object->m_ManagedWrapper.HasTarget())
        object->SetManagedWrapper(nullptr);
}

void Object::DeleteAfterTearDown(Object* object)
{
    if (object == nullptr)
        return;
    // The label comes from the object itself, read before the destructor runs.
    const MemLabel label = object->GetMemoryLabel();
    const bool inBlock = (object->m_Header & kBlockSlotBit) != 0;
    object->~Object();
    if (!inBlock)
    {
        FreeWithLabel(object, label);
        return;
    }
    ObjectBlock* block = BlockOfSlot(object);
    TARVO_POISON_MEMORY(object, block->objectSize);
    ReleaseBlockRef(block);
}

// ---------------------------------------------------------------------------------------------
// Registry start-up

void LockObjectRegistry()
{
    g_ObjectRegistryLock.Lock();
}

void UnlockObjectRegistry()
{
    g_ObjectRegistryLock.Unlock();
}

void RegisterObjectType(TypeRegistry& registry)
{
    if (g_IDToObject == nullptr)
        g_IDToObject = TARVO_NEW(InstanceIDToObjectMap, kMemBaseObject)(kMemSTL, kInstanceIDMapInitialBuckets);
    TypeRegistrationRecord r = {};
    r.record = {nullptr, nullptr, "Object", "",      0, sizeof(Object), kRuntimeTypeIndexUnassigned, 0,
                true,    false,   false,    nullptr, 0};
    r.liveRecord = &TypeContainer<Object>::rtti;
    RegisterType(registry, r);
}

void RegisterNonObjectTypes(TypeRegistry& registry)
{
    RegisterNonObjectType(registry, 100000, &TypeContainer<int>::rtti, "int", "");
    RegisterNonObjectType(registry, 100001, &TypeContainer<bool>::rtti, "bool", "");
    RegisterNonObjectType(registry, 100002, &TypeContainer<float>::rtti, "float", "");
    RegisterNonObjectType(registry, 100011, &TypeContainer<void>::rtti, "void", "");
    RegisterNonObjectType(registry, 100010, &TypeContainer<Polygon2D>::rtti, "Polygon2D", "");
    RegisterNonObjectType(registry, 100005, &TypeContainer<Vector3f>::rtti, "Vector3f", "");
    RegisterNonObjectType(registry, 100009, &TypeContainer<AudioMixerLiveUpdateBool>::rtti, "AudioMixerLiveUpdateBool",
                          "");
    RegisterNonObjectType(registry, 100008, &TypeContainer<AudioMixerLiveUpdateFloat>::rtti,
                          "AudioMixerLiveUpdateFloat", "");
    RegisterNonObjectType(registry, 100004, &TypeContainer<Collision>::rtti, "Collision", "");
    RegisterNonObjectType(registry, 100007, &TypeContainer<Collision2D>::rtti, "Collision2D", "");
    RegisterNonObjectType(registry, 100003, &TypeContainer<ManagedObjectType>::rtti, "ManagedObject", "");
    RegisterNonObjectType(registry, 100006, &TypeContainer<RootMotionData>::rtti, "RootMotionData", "");
}

void InitializeObjectRegistry()
{
    if (GetTypeRegistry() != nullptr)
        return;
    CreateTypeRegistry();
    RegisterObjectType(*GetTypeRegistry());
}

void CleanupObjectRegistry()
{
    for (int i = 0; i < g_SegmentCount; ++i)
    {
        FreeSegment(g_Segments[i]);
        g_Segments[i] = nullptr;
    }
    g_SegmentCount = 0;
    RecomputeSegmentBounds();
    g_MapPositiveCount = 0;
    g_MapPositiveLow = INT32_MAX;
    g_MapPositiveHigh = INT32_MIN;
    if (g_IDToObject != nullptr)
    {
        TARVO_DELETE(g_IDToObject, kMemBaseObject);
        g_IDToObject = nullptr;
        g_InstanceIDMapRemovals.fetch_add(1, std::memory_order_relaxed);
    }
    DestroyTypeRegistry();
}

// ---------------------------------------------------------------------------------------------
// Lookups

int32_t AllocateNextLowestInstanceID()
{
    return NextLowestInstanceID();
}

Object* InstanceIDToObjectNoLoad(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return Lookup(instanceID);
}

Object* DereferencePPtr(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* o = Lookup(instanceID))
        return o;
    return LoadObjectByInstanceID(instanceID);
}

Object* LoadObjectByInstanceID(int32_t instanceID)
{
    // Run-time IDs and 0 never belong to a file: the persistent manager is not asked.
    if (instanceID <= 0 || g_PersistenceHooks == nullptr)
        return nullptr;
    return g_PersistenceHooks->LoadObject(instanceID);
}

Object* InstanceIDToObjectThreadSafe(int32_t instanceID, uint32_t flags)
{
    if ((flags & kInstanceIDResolveThreadSafe) == 0)
    {
        if (instanceID == 0)
            return nullptr;
        if (Object* o = Lookup(instanceID))
            return o;
        return LoadObjectByInstanceID(instanceID);
    }
    if (instanceID == 0)
        return nullptr;
    {
        Mutex::AutoLock lock(g_ObjectRegistryLock);
        if (Object* o = LookupNoLock(instanceID))
            return o;
    }
    if (instanceID <= 0 || g_PersistenceHooks == nullptr)
        return nullptr;
    return g_PersistenceHooks->FindLoadingThreadObject(instanceID);
}

constinit thread_local const RunningLoadObjects* t_RunningLoadObjects = nullptr;

Object* ResolvePPtrForReadThroughHooks(int32_t instanceID, bool loadingThread)
{
    if (!loadingThread)
        return InstanceIDToObjectThreadSafe(instanceID, 0);
    if (instanceID == 0)
        return nullptr;
    if (instanceID < 0)
        return InstanceIDToObjectThreadSafe(instanceID, kInstanceIDResolveThreadSafe);
    return g_PersistenceHooks ? g_PersistenceHooks->PreallocateObjectThreaded(instanceID) : nullptr;
}

bool IsObjectAvailable(int32_t instanceID)
{
    if (instanceID != 0 && Lookup(instanceID) != nullptr)
        return true;
    return instanceID > 0 && g_PersistenceHooks != nullptr && g_PersistenceHooks->IsObjectAvailable(instanceID);
}

bool InstanceIDToFileAndPathID(int32_t instanceID, int32_t* fileIndex, int64_t* pathID)
{
    if (g_PersistenceHooks == nullptr || instanceID <= 0)
    {
        *fileIndex = -1;
        *pathID = 0;
        return false;
    }
    return g_PersistenceHooks->InstanceIDToFileAndPathID(instanceID, fileIndex, pathID);
}

bool FileAndPathIDToInstanceID(int32_t fileIndex, int64_t pathID, int32_t* instanceID)
{
    if (g_PersistenceHooks == nullptr)
    {
        *instanceID = 0;
        return false;
    }
    return g_PersistenceHooks->FileAndPathIDToInstanceID(fileIndex, pathID, instanceID);
}

void ZeroLoadedInstanceIDs(int32_t* instanceIDs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (instanceIDs[i] != 0 && LookupNoLock(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
}

size_t GetInstanceIDMapSize()
{
    size_t n = g_IDToObject ? g_IDToObject->size() : 0;
    for (int i = 0; i < g_SegmentCount; ++i)
        n += g_Segments[i]->live.load(std::memory_order_relaxed);
    return n;
}

bool ReserveInstanceIDRangeNoLock(int32_t first, int32_t last, size_t objects)
{
    if (g_IDToObject == nullptr || !OnObjectRegistryMainThread())
        return false;
    ReleaseEmptySegments();
    if (first <= 0 || last < first || ((last - first) & 1) != 0)
        return false;
    const size_t slots = SlotCount(first, last);
    if (objects < kMinInstanceIDSegmentObjects || slots > 2 * objects || g_SegmentCount == kMaxInstanceIDSegments)
        return false;
    for (int i = 0; i < g_SegmentCount; ++i)
        if (first <= g_Segments[i]->last && last >= g_Segments[i]->first)
            return false;
    // No ID of the range may be in the map: asked one by one only when the map's positive IDs
    // reach into the range.
    if (g_MapPositiveCount != 0 && first <= g_MapPositiveHigh && last >= g_MapPositiveLow)
    {
        const InstanceIDToObjectMap& map = *g_IDToObject;
        int64_t id = std::max(first, g_MapPositiveLow);
        id += (id - first) & 1;
        for (; id <= std::min(last, g_MapPositiveHigh); id += 2)
            if (map.find(static_cast<int32_t>(id)) != map.end())
                return false;
    }
    void* memory =
        MallocWithLabel(sizeof(InstanceIDSegment), alignof(InstanceIDSegment), kMemBaseObject, 0, __FILE__, __LINE__);
    auto* s = new (memory) InstanceIDSegment;
    s->first = first;
    s->last = last;
    s->live.store(0, std::memory_order_relaxed);
    s->slots = static_cast<std::atomic<Object*>*>(MallocWithLabel(
        slots * sizeof(std::atomic<Object*>), alignof(std::atomic<Object*>), kMemBaseObject, 0, __FILE__, __LINE__));
    for (size_t k = 0; k < slots; ++k)
        new (&s->slots[k]) std::atomic<Object*>(nullptr);
    g_Segments[g_SegmentCount++] = s;
    RecomputeSegmentBounds();
    return true;
}

void ReserveInstanceIDMap(size_t count)
{
    if (g_IDToObject == nullptr)
        return;
    Mutex::AutoLock lock(g_ObjectRegistryLock);
    g_IDToObject->reserve(g_IDToObject->size() + count);
}

void PrefetchInstanceIDMapEntry(int32_t instanceID)
{
    if (g_IDToObject != nullptr)
        g_IDToObject->prefetch(instanceID);
}

size_t GetInstanceIDMapBucketCount()
{
    return g_IDToObject ? g_IDToObject->bucket_count() : 0;
}

void ForEachObjectInInstanceIDMap(void (*visit)(Object* object, void* user), void* user)
{
    if (g_IDToObject == nullptr)
        return;
    for (const auto& entry : *g_IDToObject)
        if (entry.second != nullptr)
            visit(entry.second, user);
    ForEachSegmentObject([&](Object* o) { visit(o, user); });
}

namespace objects_internal
{
void CollectObjectsOfType(const TypeRecord* type, void (*append)(Object*, void*), void* user)
{
    if (g_IDToObject == nullptr)
        return;
    // A main-thread operation; any other caller waits for the writers.
    const bool lock = !OnObjectRegistryMainThread();
    if (lock)
        g_ObjectRegistryLock.Lock();
    for (const auto& entry : *g_IDToObject)
    {
        Object* o = entry.second;
        if (o != nullptr && o->GetRuntimeTypeIndex() - type->runtimeTypeIndex < type->descendantCount)
            append(o, user);
    }
    ForEachSegmentObject(
        [&](Object* o)
        {
            if (o->GetRuntimeTypeIndex() - type->runtimeTypeIndex < type->descendantCount)
                append(o, user);
        });
    if (lock)
        g_ObjectRegistryLock.Unlock();
}

void SortObjectsByInstanceID(Object** objects, size_t count)
{
    std::sort(objects, objects + count, [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void SortInstanceIDs(int32_t* ids, size_t count)
{
    std::sort(ids, ids + count);
}

void ResetInstanceIDCounterForTests()
{
    g_LowestInstanceID = -10;
}
} // namespace objects_internal

// ---------------------------------------------------------------------------------------------
// Destruction

void DestroyObjectNoLock(Object* object)
{
    if (object == nullptr)
        return;
    Object::TearDown(object);
    Object::DeleteAfterTearDown(object);
}

void DestroyObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    Mutex::AutoLock lock(g_ObjectRegistryLock);
    DestroyObjectNoLock(object);
}

// Lock order: persistent manager lock, then its loaded-object lock, then the registry lock (the
// loading thread resolves references while it holds the manager lock). So an object is detached
// from its file before the registry lock is taken, never inside it.
void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent() && g_PersistenceHooks != nullptr)
        g_PersistenceHooks->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    Mutex::AutoLock lock(g_ObjectRegistryLock);
    DestroyObjectNoLock(object);
}

void UnloadObject(Object* object)
{
    if (object == nullptr)
        return;
    Mutex::AutoLock lock(g_ObjectRegistryLock);
    DestroyObjectNoLock(object);
}

void DestroyObjectByInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    if (g_PersistenceHooks != nullptr)
        g_PersistenceHooks->MakeObjectUnpersistent(instanceID, 0);
    Mutex::AutoLock lock(g_ObjectRegistryLock);
    DestroyObjectNoLock(LookupNoLock(instanceID));
}

// ---------------------------------------------------------------------------------------------
// Flags

uint32_t GetDisallowedOperationFlags()
{
    return g_DisallowedOperationFlags.load(std::memory_order_relaxed);
}

uint32_t SetDisallowedOperationFlags(uint32_t flags)
{
    return g_DisallowedOperationFlags.exchange(flags, std::memory_order_relaxed);
}

bool IsGamePlaying()
{
    return g_IsGamePlaying;
}

void SetGamePlaying(bool playing)
{
    g_IsGamePlaying = playing;
}

void Object::TransferTypeTreeBuilder(TypeTreeBuilder& t)
{
    t.BeginTransfer("Base", GetTypeRecord()->className, this, 0);
    t.EndTransfer();
}
