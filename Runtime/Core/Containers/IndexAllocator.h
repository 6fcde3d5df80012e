#pragma once
// Hands out small integer indices (recycled last in, first out) and keeps, for every index, a
// bit in each attached bit set and an element in each attached value array, all growing
// together. Attach before the first Allocate.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

class IndexAllocator
{
  public:
    class BitSet
    {
      public:
        // counted: the bit set keeps its own count of set bits; otherwise it counts into the
        // owner's scratch counter.
        BitSet(IndexAllocator& owner, bool initialValue, bool counted = true);
        ~BitSet();
        BitSet(const BitSet&) = delete;
        BitSet& operator=(const BitSet&) = delete;

        bool Test(int index) const { return (m_Words[index >> 5] >> (index & 31)) & 1; }
        void Set(int index, bool value);
        int GetSetCount() const { return m_Count; }
        const uint32_t* GetWords() const { return m_Words; }

      private:
        IndexAllocator* m_Owner;
        uint32_t* m_Words;
        int32_t m_Count;
        bool m_Counted;
    };

    IndexAllocator();
    ~IndexAllocator();
    IndexAllocator(const IndexAllocator&) = delete;
    IndexAllocator& operator=(const IndexAllocator&) = delete;

    // *arrayLocation is (re)allocated as the capacity grows; new indices get *newValue, freed
    // ones *freedValue (each elementSize bytes, kept alive by the caller).
    void AddArray(uint32_t elementSize, void** arrayLocation, const void* newValue, const void* freedValue);
    void RemoveArray(void** arrayLocation);

    int Allocate();
    void Free(int index);
    int GetCapacity() const { return m_Capacity; }
    int GetNextIndex() const { return m_NextIndex; }

    static void FillWithOnes(void* buffer, size_t wordCount);

  private:
    struct BitSetRecord
    {
        uint32_t** words;
        int32_t* counter;
        bool initialValue;
    };
    struct ArrayRecord
    {
        uint32_t elementSize;
        void** array;
        const void* newValue;
        const void* freedValue;
    };
    void Grow();

    int32_t m_Capacity;
    int32_t m_NextIndex;
    int32_t m_ScratchCounter;
    dynamic_array<int32_t> m_FreeIndices;
    dynamic_array<BitSetRecord> m_BitSets;
    dynamic_array<ArrayRecord> m_Arrays;
};
