#pragma once
// Every block the kit allocates goes through here: the host's callbacks for the kinds it took over
// with Memory_Initialize, the kit's own aligned allocator for the rest. Blocks are freed with the
// kind they were allocated with.
#include "Platform/FMOD/FMODCommon.h"

#include <cstddef>
#include <new>
#include <utility>

namespace FMOD
{
namespace Internal
{
void* KitAllocate(size_t size, FMOD_MEMORY_TYPE type);
void KitFree(void* pointer, FMOD_MEMORY_TYPE type);
// False while a system exists: callbacks cannot change under live blocks.
bool SetKitMemoryCallbacks(FMOD_MEMORY_ALLOCCALLBACK allocate, FMOD_MEMORY_REALLOCCALLBACK reallocate,
                           FMOD_MEMORY_FREECALLBACK free, FMOD_MEMORY_TYPE typeMask);
void AddLiveSystem();
void RemoveLiveSystem();

template <typename T, typename... Args> T* KitNew(Args&&... args)
{
    void* memory = KitAllocate(sizeof(T), FMOD_MEMORY_NORMAL);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T> void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object, FMOD_MEMORY_NORMAL);
}

// A growable array of pointer-like values in kit memory; a failed growth answers false.
template <typename T> class KitArray
{
  public:
    KitArray() = default;
    ~KitArray() { KitFree(m_Data, FMOD_MEMORY_NORMAL); }
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;

    bool PushBack(T value)
    {
        if (m_Size == m_Capacity && !Reserve(m_Capacity == 0 ? 4 : m_Capacity * 2))
            return false;
        m_Data[m_Size++] = value;
        return true;
    }
    // Keeps the order of the others.
    bool InsertAt(size_t index, T value)
    {
        if (!PushBack(value))
            return false;
        for (size_t i = m_Size - 1; i > index; --i)
            m_Data[i] = m_Data[i - 1];
        m_Data[index] = value;
        return true;
    }
    void EraseAt(size_t index)
    {
        for (size_t i = index + 1; i < m_Size; ++i)
            m_Data[i - 1] = m_Data[i];
        --m_Size;
    }
    bool Remove(T value)
    {
        for (size_t i = 0; i < m_Size; ++i)
            if (m_Data[i] == value)
            {
                EraseAt(i);
                return true;
            }
        return false;
    }
    bool Contains(T value) const
    {
        for (size_t i = 0; i < m_Size; ++i)
            if (m_Data[i] == value)
                return true;
        return false;
    }
    // Room for `count` values in all; false when it cannot grow.
    bool Reserve(size_t count)
    {
        if (count <= m_Capacity)
            return true;
        T* grown = static_cast<T*>(KitAllocate(count * sizeof(T), FMOD_MEMORY_NORMAL));
        if (grown == nullptr)
            return false;
        for (size_t i = 0; i < m_Size; ++i)
            grown[i] = m_Data[i];
        KitFree(m_Data, FMOD_MEMORY_NORMAL);
        m_Data = grown;
        m_Capacity = count;
        return true;
    }
    // The values past the size, up to the capacity, written by the caller: then `Grow` counts them.
    T* End() { return m_Data + m_Size; }
    void Grow(size_t count) { m_Size += count; }
    size_t Capacity() const { return m_Capacity; }
    void Clear() { m_Size = 0; }
    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& Back() { return m_Data[m_Size - 1]; }

  private:
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
} // namespace Internal
} // namespace FMOD
