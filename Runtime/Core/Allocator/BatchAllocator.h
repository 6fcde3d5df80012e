#pragma once
// Lays several arrays, and arrays inside arrays, out in one allocation. The caller sizes the
// entry storage for the number of arrays it adds; freeing the one block frees every array.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class BatchAllocator
{
  public:
    static constexpr int kMaxEntries = 32;

    // target: address of the pointer to fill (parent -1), or the byte offset of that pointer
    // inside the parent entry's array. Alignment must be a power of two. False (nothing added)
    // when the entry table is full or the size overflows.
    bool Add(void* target, int parent, size_t elementSize, size_t elementCount, size_t alignment);
    bool Add(size_t targetOffset, int parent, size_t elementSize, size_t elementCount, size_t alignment);
    template <class T> bool Allocate(T*& target, size_t count)
    {
        return Add(static_cast<void*>(&target), -1, sizeof(T), count, alignof(T));
    }
    void AlignTo64();
    // The one allocation (null on failure, with every target left untouched).
    void* Commit(MemLabel label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetAlignment() const { return m_Alignment; }
    size_t GetEntryCount() const { return m_EntryCount; }

  private:
    struct Entry
    {
        int parent;
        size_t offset;
        size_t byteSize;
        uintptr_t target;
    };

    bool AddEntry(uintptr_t target, int parent, size_t elementSize, size_t elementCount, size_t alignment);

    size_t m_TotalSize = 0;
    size_t m_EntryCount = 0;
    size_t m_Alignment = 4;
    Entry m_Entries[kMaxEntries];
};
