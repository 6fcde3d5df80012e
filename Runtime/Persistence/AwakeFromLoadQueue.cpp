#include "Runtime/Persistence/AwakeFromLoadQueue.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <algorithm>

namespace
{
using Queue = LabelVector<AwakeFromLoadQueue::Item>;

// Queues 1 and 2 are checked before anything wakes; the others as each object wakes.
void CheckConsistencyUpFront(const Queue* queues)
{
    for (int i : {1, 2})
        for (const AwakeFromLoadQueue::Item& item : queues[i])
            if (Object* o = InstanceIDToObjectNoLoad(item.instanceID))
                o->CheckConsistency();
}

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

void AfterLoadQueue(const Queue& q, int i, uint32_t mode, bool checkConsistency)
{
    for (size_t k = 0; k < q.size(); ++k)
    {
        // An earlier after-load may have destroyed it: look it up again.
        Object* o = InstanceIDToObjectNoLoad(q[k].instanceID);
        if (o == nullptr)
            continue;
        if (checkConsistency && i != 1 && i != 2)
            o->CheckConsistency();
        o->OnAfterLoad(mode);
    }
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
    return type != nullptr ? GetAwakeQueueIndex(type) : 7;
}

void AwakeFromLoadQueue::Reserve(size_t n)
{
    for (auto& q : m_Queues)
        q.reserve(n);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    const TypeRecord* type = object.GetTypeRecord();
    m_Queues[GetQueueIndex(type)].push_back(Item{&object, object.GetInstanceID(), type});
}

void AwakeFromLoadQueue::RegisterObjects()
{
    LockObjectRegistry();
    for (auto& q : m_Queues)
        for (Item& item : q)
            if (InstanceIDToObjectNoLoad(item.instanceID) == nullptr)
                Object::RegisterInstanceIDNoLock(item.object);
    UnlockObjectRegistry();
}

void AwakeFromLoadQueue::AwakeAll(uint32_t mode, bool checkConsistency)
{
    checkConsistency = checkConsistency || m_RequireConsistencyCheck;
    m_RequireConsistencyCheck = false;
    // A file's objects usually arrive in ID order already (preallocated IDs follow the table).
    const auto byID = [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; };
    for (auto& q : m_Queues)
        if (!std::is_sorted(q.begin(), q.end(), byID))
            std::sort(q.begin(), q.end(), byID);
    if (checkConsistency)
        CheckConsistencyUpFront(m_Queues);
    for (int i = 0; i < kQueueCount; ++i)
    {
        LabelVector<Item>& q = m_Queues[i];
        const uint32_t saved = i == 1 ? SetDisallowedOperationFlags(kDisallowSendMessage) : 0;
        AfterLoadQueue(q, i, mode, checkConsistency);
        if (i == 1)
            SetDisallowedOperationFlags(saved);
    }
}

void AwakeFromLoadQueue::AwakeAllOrdered(uint32_t mode, bool checkConsistency)
{
    checkConsistency = checkConsistency || m_RequireConsistencyCheck;
    m_RequireConsistencyCheck = false;
    if (checkConsistency)
        CheckConsistencyUpFront(m_Queues);
    for (int i = 0; i < kQueueCount; ++i)
    {
        LabelVector<Item>& q = m_Queues[i];
        if (i == 15)
            SortByExecutionOrder(q);
        AfterLoadQueue(q, i, mode, checkConsistency);
    }
}

void AwakeFromLoadQueue::Clear()
{
    m_RequireConsistencyCheck = false;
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
