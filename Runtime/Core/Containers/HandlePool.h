#pragma once
// Generational handles: index in the low 24 bits, generation in the top 8. A freed slot keeps
// its generation, so a stale handle fails IsValid once the slot is reused. Handle 0 is never
// valid (slot 0 is a sentinel).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"

#include <cstdint>

class HandlePool
{
  public:
    static constexpr uint32_t kIndexMask = 0xFFFFFF;
    static constexpr uint32_t kNoIndex = 0xFFFFFF;

    explicit HandlePool(MemLabel label = kMemDynamicArray) : m_Slots(label), m_FreeHead(1)
    {
        m_Slots.push_back(kNoIndex);
    }
    ~HandlePool()
    {
        m_Slots.clear_dealloc();
        m_FreeHead = 0xFFFFFFFF;
    }

    uint32_t Allocate()
    {
        const uint32_t h = m_FreeHead;
        if (h == m_Slots.size())
            m_Slots.push_back((h + 1) & kIndexMask);
        uint32_t& slot = m_Slots[h];
        m_FreeHead = slot & kIndexMask;
        const uint32_t generation = ((slot >> 24) + 1) & 0xFF;
        slot = h | (generation << 24);
        return slot;
    }
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }

    // A stale or foreign handle is refused: freeing it would release the slot of its current
    // holder and link a used slot into the free list.
    bool Free(uint32_t handle)
    {
        if (!IsValid(handle))
        {
            ErrorString("HandlePool::Free: the handle is not in use (stale, already freed or foreign); ignored.");
            return false;
        }
        ReleaseSlot(handle & kIndexMask);
        return true;
    }
    bool FreeIndex(uint32_t index)
    {
        if (index == 0 || index >= m_Slots.size() || (m_Slots[index] & kIndexMask) != index)
        {
            ErrorString("HandlePool::FreeIndex: the slot is not in use; ignored.");
            return false;
        }
        ReleaseSlot(index);
        return true;
    }
    // Frees every slot in use, in ascending order.
    void FreeAll()
    {
        for (uint32_t i = 1; i < m_Slots.size(); ++i)
            if ((m_Slots[i] & kIndexMask) == i)
                ReleaseSlot(i);
    }
    bool IsValid(uint32_t handle) const
    {
        const uint32_t index = handle & kIndexMask;
        return index != 0 && index < m_Slots.size() && m_Slots[index] == handle;
    }
    size_t GetSlotCount() const { return m_Slots.size(); }

  private:
    void ReleaseSlot(uint32_t index)
    {
        uint32_t& slot = m_Slots[index];
        slot = (slot & ~kIndexMask) | m_FreeHead;
        m_FreeHead = index;
    }

    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead;
};
