#pragma once
// Sorts a batch of newly existing objects into sixteen class-ordered queues and gives each its
// after-load call: managers, game objects, transforms, textures, shaders, materials, components,
// scripts last.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/LabelAllocator.h"

#include <climits>
#include <cstddef>
#include <cstdint>

class Object;
struct TypeRecord;

class AwakeFromLoadQueue
{
  public:
    static constexpr int kQueueCount = kAwakeQueueCount;
    struct Item
    {
        Object* object;
        int32_t instanceID;
        // RegisterObjects left this object in the instance-ID map under its ID.
        bool registered;
        const TypeRecord* type;
    };

    explicit AwakeFromLoadQueue(MemLabel label);
    void Reserve(size_t n);
    void Add(Object& object);
    // Adds a batch: each class's queue is asked once per batch (nearly), and each queue grows once.
    void AddAll(Object* const* objects, size_t count);
    // Enters every queued object into the instance-ID map under the registry lock.
    void RegisterObjects();
    // AddAll, then RegisterObjects, reading each object of the batch once.
    void AddAllAndRegister(Object* const* objects, size_t count);
    // Queue by queue, sorted by instance ID; game objects run with SendMessage forbidden. With the
    // consistency pass (loads from files), game objects and then transforms are repaired first,
    // every other object just before its own after-load call.
    void AwakeAll(uint32_t mode, bool checkConsistency = false);
    // Optional consistency pass; queue 15 by execution order, then descending instance ID.
    void AwakeAllOrdered(uint32_t mode, bool checkConsistency);
    // Makes the next AwakeAll / AwakeAllOrdered run the consistency pass (objects read from a
    // file must be repaired whichever way they are integrated).
    void RequireConsistencyCheck() { m_RequireConsistencyCheck = true; }
    void Clear();
    bool IsEmpty() const;
    const LabelVector<Item>& GetQueue(int i) const { return m_Queues[i]; }

    static int GetQueueIndex(const TypeRecord* type);

  private:
    // The IDs a registration is about to enter (positive ones only): a dense range of one parity
    // gets a flat array in the registry.
    struct IDRange
    {
        int32_t first = INT32_MAX;
        int32_t last = INT32_MIN;
        size_t positive = 0;
        int32_t parities = 0; // bit 0 or 1 set for each parity seen
        void Note(int32_t id)
        {
            if (id <= 0)
                return;
            ++positive;
            first = id < first ? id : first;
            last = id > last ? id : last;
            parities |= 1 << (id & 1);
        }
    };
    // Sorts the batch into the queues; with `prepare`, each object is made ready for
    // RegisterPrepared and its ID noted in `range`.
    template <bool prepare> void AddBatch(Object* const* objects, size_t count, IDRange* range);
    // Reserves a flat range for the batch when it qualifies (registry lock held); whether it did.
    bool ReserveRange(const IDRange& range);
    // The queue's object for an item: what the instance-ID map holds under its ID now.
    Object* Resolve(const Item& item) const;
    void AfterLoadQueue(int i, uint32_t mode, bool checkConsistency);
    void CheckConsistencyUpFront();

    LabelVector<Item> m_Queues[kQueueCount];
    bool m_RequireConsistencyCheck = false;
    // The map's removal count when RegisterObjects ran: while it holds, a registered item's
    // object is still the map's entry and needs no look-up.
    uint64_t m_RegisteredAtRemovals = ~uint64_t(0);
    size_t m_AddedSinceRegistration = 0;
};
