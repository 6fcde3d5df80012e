#pragma once
// Self-relative pointers: a signed 64-bit byte offset from the pointer's own address to its
// target, 0 for null. A record and what it points to can be copied as one byte block and used in
// place at its new address. Because the offset belongs to the field's address, an OffsetPtr is never
// copied member-wise; records holding them are moved as bytes or rebuilt.
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"

#include <cstddef>
#include <cstdint>
#include <new>

template <typename T> class OffsetPtr
{
  public:
    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const
    {
        // Through an integer: the target lies outside this field, and pointer arithmetic from the
        // field's own address makes the optimiser's object-size checks see writes past its 8 bytes.
        return m_Offset == 0 ? nullptr
                             : reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(this) +
                                                    static_cast<std::uintptr_t>(m_Offset));
    }
    // Get() for a pointer known to be set: no null test.
    T* GetSet() const
    {
        return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(this) + static_cast<std::uintptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0 : reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this);
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

  private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 8);

// A count and an offset pointer to that many contiguous elements (null when the count is 0).
template <typename T> struct OffsetArray
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_Data;

    uint32_t size() const { return m_Count; }
    T* data() const { return m_Data.Get(); }
    T& operator[](size_t i) const { return data()[i]; }
};

// New storage of `count` default elements from the allocator (old storage is not given back);
// count 0 gives null. False, with an empty array, when the allocator has no memory.
template <typename T>
bool ResizeOffsetArray(OffsetArray<T>& array, uint32_t count, kinetra::memory::Allocator* allocator)
{
    array.m_Count = 0;
    array.m_Data.Set(nullptr);
    if (count == 0)
        return true;
    void* memory = allocator ? allocator->Allocate(sizeof(T) * static_cast<size_t>(count), alignof(T)) : nullptr;
    if (memory == nullptr)
        return false;
    T* elements = static_cast<T*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    array.m_Data.Set(elements);
    array.m_Count = count;
    return true;
}
