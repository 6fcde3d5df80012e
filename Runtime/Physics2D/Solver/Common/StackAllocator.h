#pragma once
// Per-step scratch memory: a 102,400-byte area handed out in order and freed in reverse order;
// what does not fit comes from the heap and goes back to it, unseen by the caller. At most 32
// live allocations (the step nests only a handful). Empty between steps.
#include <cstdint>

constexpr int32_t b2_stackSize = 100 * 1024;
constexpr int32_t b2_maxStackEntries = 32;

struct b2StackEntry
{
    char* data;
    int32_t size;
    bool usedMalloc;
};

class b2StackAllocator
{
  public:
    b2StackAllocator();
    ~b2StackAllocator();
    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    void* Allocate(int32_t size);
    // p must be the most recent live allocation.
    void Free(void* p);

    // Bytes handed out at the high-water mark, heap fallbacks included.
    int32_t GetMaxAllocation() const { return m_maxAllocation; }

  private:
    char m_data[b2_stackSize];
    int32_t m_index;
    int32_t m_allocation;
    int32_t m_maxAllocation;
    b2StackEntry m_entries[b2_maxStackEntries];
    int32_t m_entryCount;
};
