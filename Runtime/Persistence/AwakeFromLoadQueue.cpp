#include "Runtime/Persistence/AwakeFromLoadQueue.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <algorithm>
#include <climits>

namespace
{
using Queue = LabelVector<AwakeFromLoadQueue::Item>;

// Execution order ascending, then instance ID descending; each order is asked for once.
void SortByExecutionOrder(Queue& q)
{
    struct Keyed
    {
        int32_t order;
        AwakeFromLoadQueue::Item item;
    };
    LabelVector<Keyed> keyed{LabelAllocator<Keyed>(kMemTempAlloc)};
    keyed.reserve(q.size());
    for (const AwakeFromLoadQueue::Item& item : q)
        keyed.push_back(Keyed{GetAwakeExecutionOrder(item.instanceID), item});
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b)
              { return a.order != b.order ? a.order < b.order : a.item.instanceID > b.item.instanceID; });
    for (size_t k = 0; k < keyed.size(); ++k)
        q[k] = keyed[k].item;
}

// Ascending instance ID. A load's queues hold thousands of objects: those take a radix sort (three
// stable passes of 11 bits over the ID with its sign bit flipped, a pass skipped when every ID
// has the same digit there), short ones a comparison sort.
void SortByInstanceID(Queue& q)
{
    const auto byID = [](const AwakeFromLoadQueue::Item& a, const AwakeFromLoadQueue::Item& b)
    { return a.instanceID < b.instanceID; };
    // A file's objects usually arrive in ID order already (preallocated IDs follow the table).
    if (std::is_sorted(q.begin(), q.end(), byID))
        return;
    if (q.size() < 256)
    {
        std::sort(q.begin(), q.end(), byID);
        return;
    }
    constexpr int kBits = 11;
    constexpr uint32_t kDigits = 1u << kBits;
    const auto key = [](const AwakeFromLoadQueue::Item& item)
    { return static_cast<uint32_t>(item.instanceID) ^ 0x80000000u; };
    Queue other{q.size(), AwakeFromLoadQueue::Item{}, LabelAllocator<AwakeFromLoadQueue::Item>(kMemTempAlloc)};
    Queue* from = &q;
    Queue* to = &other;
    for (int shift = 0; shift < 32; shift += kBits)
    {
        uint32_t count[kDigits + 1] = {};
        for (const AwakeFromLoadQueue::Item& item : *from)
            ++count[((key(item) >> shift) & (kDigits - 1)) + 1];
        if (count[((key(from->front()) >> shift) & (kDigits - 1)) + 1] == from->size())
            continue;
        for (uint32_t d = 1; d <= kDigits; ++d)
            count[d] += count[d - 1];
        for (const AwakeFromLoadQueue::Item& item : *from)
            (*to)[count[(key(item) >> shift) & (kDigits - 1)]++] = item;
        std::swap(from, to);
    }
    if (from != &q)
        q.swap(*from);
}
} // namespace

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabel label)
{
    for (auto& q : m_Queues)
        q = LabelVector<Item>(LabelAllocator<Item>(label));
}

int AwakeFromLoadQueue::GetQueueIndex(const TypeRecord* type)
{
    // One class-to-queue rule for every after-load queue, with the scripting bridge's per-class
    // groups first.
    return type != nullptr ? GetAwakeQueueIndex(type) : kAwakeQueueOther;
}

void AwakeFromLoadQueue::Reserve(size_t n)
{
    for (auto& q : m_Queues)
        q.reserve(n);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    const TypeRecord* type = object.GetTypeRecord();
    m_Queues[GetQueueIndex(type)].push_back(Item{&object, object.GetInstanceID(), false, type});
    ++m_AddedSinceRegistration;
}

void AwakeFromLoadQueue::AddAll(Object* const* objects, size_t count)
{
    AddBatch<false>(objects, count, nullptr);
}

template <bool prepare> void AwakeFromLoadQueue::AddBatch(Object* const* objects, size_t count, IDRange* range)
{
    // A load interleaves a few classes: what each needs is remembered in a small cache placed by
    // the class record's address. Each object is read once, by the first walk; the second places
    // the items it made.
    struct ClassInfo
    {
        const TypeRecord* type;
        uint8_t queue;
        bool component;
    };
    constexpr size_t kCached = 16;
    ClassInfo cache[kCached] = {};
    const TypeRecord* componentType = TypeOf<Component>();
    struct Noted
    {
        const TypeRecord* type;
        int32_t instanceID;
        uint32_t queue;
    };
    dynamic_array<Noted> noted(kMemTempAlloc);
    noted.resize_uninitialized(count);
    size_t counts[kQueueCount] = {};
    const uint64_t removals = GetInstanceIDMapRemovalCount();
    IDRange ids = prepare ? *range : IDRange();
    constexpr size_t kAhead = 8;
    for (size_t k = 0; k < count; ++k)
    {
        if (k + kAhead < count)
            __builtin_prefetch(objects[k + kAhead]);
        Object& object = *objects[k];
        const TypeRecord* type = object.GetTypeRecord();
        const uintptr_t bits = reinterpret_cast<uintptr_t>(type);
        ClassInfo& info = cache[((bits >> 4) ^ (bits >> 9)) % kCached];
        if (info.type != type || type == nullptr)
        {
            info.type = type;
            info.queue = static_cast<uint8_t>(GetQueueIndex(type));
            info.component = type != nullptr &&
                             type->runtimeTypeIndex - componentType->runtimeTypeIndex < componentType->descendantCount;
        }
        const int32_t id = object.GetInstanceID();
        noted[k] = Noted{type, id, info.queue};
        ++counts[info.queue];
        if constexpr (prepare)
        {
            ids.Note(id);
            if (type != nullptr)
                InstanceIDBatchRegistration::SetTypeIndex(object, *type);
            if (info.component)
                static_cast<Component&>(object).NoteRegisteredAtRemovalCount(removals);
        }
    }
    if constexpr (prepare)
        *range = ids;
    Item* out[kQueueCount] = {};
    for (int i = 0; i < kQueueCount; ++i)
        if (counts[i] != 0)
        {
            const size_t at = m_Queues[i].size();
            m_Queues[i].resize(at + counts[i]);
            out[i] = m_Queues[i].data() + at;
        }
    for (size_t k = 0; k < count; ++k)
        *out[noted[k].queue]++ = Item{objects[k], noted[k].instanceID, false, noted[k].type};
    m_AddedSinceRegistration += count;
}

bool AwakeFromLoadQueue::ReserveRange(const IDRange& range)
{
    const bool flat = range.positive != 0 && range.parities != 3 &&
                      ReserveInstanceIDRangeNoLock(range.first, range.last, range.positive);
    const size_t hashed =
        flat ? (m_AddedSinceRegistration > range.positive ? m_AddedSinceRegistration - range.positive : 0)
             : m_AddedSinceRegistration;
    ReserveInstanceIDMap(hashed);
    m_AddedSinceRegistration = 0;
    return flat;
}

void AwakeFromLoadQueue::RegisterObjects()
{
    LockObjectRegistry();
    // A preallocated load's IDs are one dense range of positive, even-spaced IDs: it gets a flat
    // array in the registry instead of a hash entry each.
    IDRange range;
    for (const auto& q : m_Queues)
        for (const Item& item : q)
            range.Note(item.instanceID);
    const bool flat = ReserveRange(range);
    // An ID some other object holds already keeps that object (the queue's object is not entered).
    constexpr size_t kAhead = 8;
    {
        InstanceIDBatchRegistration batch;
        for (auto& q : m_Queues)
            for (size_t k = 0; k < q.size(); ++k)
            {
                if (k + kAhead < q.size())
                {
                    if (!flat)
                        PrefetchInstanceIDMapEntry(q[k + kAhead].instanceID);
                    __builtin_prefetch(q[k + kAhead].object);
                }
                q[k].registered = batch.Register(q[k].object);
            }
    }
    m_RegisteredAtRemovals = GetInstanceIDMapRemovalCount();
    UnlockObjectRegistry();
}

void AwakeFromLoadQueue::AddAllAndRegister(Object* const* objects, size_t count)
{
    // The batch's objects are read once (placed, and what registration writes into them written
    // then); registration itself only fills the registry. Items queued before are registered as
    // RegisterObjects does.
    LockObjectRegistry();
    size_t before[kQueueCount];
    IDRange range;
    for (int i = 0; i < kQueueCount; ++i)
    {
        before[i] = m_Queues[i].size();
        for (const Item& item : m_Queues[i])
            range.Note(item.instanceID);
    }
    const uint64_t removals = GetInstanceIDMapRemovalCount();
    AddBatch<true>(objects, count, &range);
    const bool flat = ReserveRange(range);
    // Marks set ahead hold only while nothing has left the map since (nothing can under the lock,
    // short of a refusal below, which undoes its own mark).
    const bool prepared = GetInstanceIDMapRemovalCount() == removals;
    constexpr size_t kAhead = 8;
    {
        InstanceIDBatchRegistration batch;
        for (int i = 0; i < kQueueCount; ++i)
        {
            LabelVector<Item>& q = m_Queues[i];
            const size_t fresh = prepared ? before[i] : q.size();
            for (size_t k = 0; k < fresh; ++k)
                q[k].registered = batch.Register(q[k].object);
            if (flat)
            {
                batch.RegisterPreparedAll(q.data() + fresh, q.size() - fresh);
                continue;
            }
            for (size_t k = fresh; k < q.size(); ++k)
            {
                if (k + kAhead < q.size())
                    PrefetchInstanceIDMapEntry(q[k + kAhead].instanceID);
                q[k].registered = batch.RegisterPrepared(q[k].object, q[k].instanceID);
            }
        }
    }
    m_RegisteredAtRemovals = GetInstanceIDMapRemovalCount();
    UnlockObjectRegistry();
}

Object* AwakeFromLoadQueue::Resolve(const Item& item) const
{
    if (item.registered && GetInstanceIDMapRemovalCount() == m_RegisteredAtRemovals)
        return item.object;
    return InstanceIDToObjectNoLoad(item.instanceID);
}

// Queues 1 and 2 are checked before anything wakes; the others as each object wakes.
void AwakeFromLoadQueue::CheckConsistencyUpFront()
{
    for (int i : {1, 2})
    {
        const LabelVector<Item>& q = m_Queues[i];
        for (size_t k = 0; k < q.size(); ++k)
        {
            if (k + 2 < q.size())
                __builtin_prefetch(q[k + 2].object);
            if (Object* o = Resolve(q[k]))
                o->CheckConsistency();
        }
    }
}

void AwakeFromLoadQueue::AfterLoadQueue(int i, uint32_t mode, bool checkConsistency)
{
    const LabelVector<Item>& q = m_Queues[i];
    for (size_t k = 0; k < q.size(); ++k)
    {
        if (k + 2 < q.size())
            __builtin_prefetch(q[k + 2].object);
        // An earlier after-load may have destroyed it: look it up again (unless nothing left the map).
        Object* o = Resolve(q[k]);
        if (o == nullptr)
            continue;
        if (checkConsistency && i != 1 && i != 2)
            o->CheckConsistency();
        o->OnAfterLoad(mode);
    }
}

void AwakeFromLoadQueue::AwakeAll(uint32_t mode, bool checkConsistency)
{
    checkConsistency = checkConsistency || m_RequireConsistencyCheck;
    m_RequireConsistencyCheck = false;
    for (auto& q : m_Queues)
        SortByInstanceID(q);
    if (checkConsistency)
        CheckConsistencyUpFront();
    for (int i = 0; i < kQueueCount; ++i)
    {
        const uint32_t saved = i == kAwakeQueueGameObjects ? SetDisallowedOperationFlags(kDisallowSendMessage) : 0;
        AfterLoadQueue(i, mode, checkConsistency);
        if (i == kAwakeQueueGameObjects)
            SetDisallowedOperationFlags(saved);
    }
}

void AwakeFromLoadQueue::AwakeAllOrdered(uint32_t mode, bool checkConsistency)
{
    checkConsistency = checkConsistency || m_RequireConsistencyCheck;
    m_RequireConsistencyCheck = false;
    if (checkConsistency)
        CheckConsistencyUpFront();
    for (int i = 0; i < kQueueCount; ++i)
    {
        if (i == kAwakeQueueScripts)
            SortByExecutionOrder(m_Queues[i]);
        AfterLoadQueue(i, mode, checkConsistency);
    }
}

void AwakeFromLoadQueue::Clear()
{
    m_RequireConsistencyCheck = false;
    m_AddedSinceRegistration = 0;
    for (auto& q : m_Queues)
    {
        q.clear();
        q.shrink_to_fit();
    }
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    for (const auto& q : m_Queues)
        if (!q.empty())
            return false;
    return true;
}
