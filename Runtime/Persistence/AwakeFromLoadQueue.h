#pragma once
// Sorts a batch of newly existing objects into sixteen class-ordered queues and gives each its
// after-load call: managers, game objects, transforms, textures, shaders, materials, components,
// scripts last.
#include "Runtime/Serialization/LabelAllocator.h"

#include <cstdint>

class Object;
struct TypeRecord;

class AwakeFromLoadQueue
{
  public:
    static constexpr int kQueueCount = 16;
    struct Item
    {
        Object* object;
        int32_t instanceID;
        const TypeRecord* type;
    };

    explicit AwakeFromLoadQueue(MemLabel label);
    void Reserve(size_t n);
    void Add(Object& object);
    // Enters every queued object into the instance-ID map under the registry lock.
    void RegisterObjects();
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
    LabelVector<Item> m_Queues[kQueueCount];
    bool m_RequireConsistencyCheck = false;
};
