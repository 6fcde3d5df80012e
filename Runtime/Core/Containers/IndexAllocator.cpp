/*
 * Keeps side storage in step with index allocation through two lists of records, which hold the
 * addresses of the callers' pointers and counters rather than the data itself. Allocate takes a
 * freed index or a new one, calls Grow when the capacity is used up, then walks both lists to
 * write the index's bits and elements; Free walks them again to reset both. Because records point
 * into BitSet objects, each bit set must stay at its address and be destroyed before its owner.
 */
#include "Runtime/Core/Containers/IndexAllocator.h"

#include <cstring>

IndexAllocator::BitSet::BitSet(IndexAllocator& owner, bool initialValue, bool counted)
    : m_Owner(&owner), m_Words(nullptr), m_Count(0), m_Counted(counted)
{
    // Uncounted sets share the owner's scratch counter, so Allocate and Free can update a counter
    // through every record without a check; their own m_Count stays 0.
    owner.m_BitSets.push_back(BitSetRecord{&m_Words, counted ? &m_Count : &owner.m_ScratchCounter, initialValue});
    // Attached after growth: give it words for the current capacity (all clear).
    if (owner.m_Capacity > 0)
    {
        const size_t words = (static_cast<size_t>(owner.m_Capacity) + 31) / 32;
        m_Words = static_cast<uint32_t*>(
            MallocWithLabel(words * sizeof(uint32_t), 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
        // Indices already handed out read false here even when initialValue is true, which agrees
        // with the count of 0.
        memset(m_Words, 0, words * sizeof(uint32_t));
    }
}

IndexAllocator::BitSet::~BitSet()
{
    dynamic_array<BitSetRecord>& records = m_Owner->m_BitSets;
    for (size_t i = 0; i < records.size(); ++i)
    {
        if (records[i].words == &m_Words)
        {
            records[i] = records.back();
            records.pop_back();
            break;
        }
    }
    if (m_Words)
        FreeWithLabel(m_Words, kMemDefault);
    m_Words = nullptr;
}

void IndexAllocator::BitSet::Set(int index, bool value)
{
    uint32_t& word = m_Words[index >> 5];
    const uint32_t bit = 1u << (index & 31);
    int32_t* counter = m_Counted ? &m_Count : &m_Owner->m_ScratchCounter;
    // The count moves only when the bit really changes, so setting a bit twice counts once. Index
    // 37 is bit 5 of word 1.
    if (value && !(word & bit))
        ++*counter;
    else if (!value && (word & bit))
        --*counter;
    word = value ? (word | bit) : (word & ~bit);
}

IndexAllocator::IndexAllocator()
    : m_Capacity(0), m_NextIndex(0), m_ScratchCounter(0), m_FreeIndices(kMemDynamicArray), m_BitSets(kMemDynamicArray),
      m_Arrays(kMemDynamicArray)
{
}

IndexAllocator::~IndexAllocator()
{
    // Only the records go: bit words are freed by their BitSet, attached arrays by RemoveArray.
    m_FreeIndices.clear_dealloc();
    m_BitSets.clear_dealloc();
    m_Arrays.clear_dealloc();
}

void IndexAllocator::AddArray(uint32_t elementSize, void** arrayLocation, const void* newValue, const void* freedValue)
{
    *arrayLocation = nullptr;
    m_Arrays.push_back(ArrayRecord{elementSize, arrayLocation, newValue, freedValue});
    // Attached after growth: bring the array up to the current capacity.
    if (m_Capacity > 0)
    {
        *arrayLocation = ReallocWithLabel(nullptr, static_cast<size_t>(m_Capacity) * elementSize, 16, kMemDefault,
                                          kAllocateOptionNone, "", __LINE__);
        for (int i = 0; i < m_NextIndex; ++i)
            memcpy(static_cast<char*>(*arrayLocation) + static_cast<size_t>(i) * elementSize, newValue, elementSize);
    }
}

void IndexAllocator::RemoveArray(void** arrayLocation)
{
    for (size_t i = 0; i < m_Arrays.size(); ++i)
    {
        if (m_Arrays[i].array == arrayLocation)
        {
            if (*arrayLocation)
                FreeWithLabel(*arrayLocation, kMemDefault);
            *arrayLocation = nullptr;
            m_Arrays[i] = m_Arrays.back();
            m_Arrays.pop_back();
            return;
        }
    }
}

void IndexAllocator::Grow()
{
    const int32_t oldCapacity = m_Capacity;
    const int32_t newCapacity = oldCapacity == 0 ? 1 : oldCapacity * 2;
    const size_t oldWords = (static_cast<size_t>(oldCapacity) + 31) / 32;
    const size_t newWords = (static_cast<size_t>(newCapacity) + 31) / 32;
    for (BitSetRecord& r : m_BitSets)
    {
        // Going from 4 to 8 indices still fits one word, so only steps such as 32 to 64
        // reallocate. Added words are not cleared here; Allocate writes an index's bit in each set
        // before returning it.
        if (newWords != oldWords || *r.words == nullptr)
            *r.words = static_cast<uint32_t*>(ReallocWithLabel(*r.words, newWords * sizeof(uint32_t), 16, kMemDefault,
                                                               kAllocateOptionNone, "", __LINE__));
    }
    for (ArrayRecord& r : m_Arrays)
        *r.array = ReallocWithLabel(*r.array, static_cast<size_t>(newCapacity) * r.elementSize, 16, kMemDefault,
                                    kAllocateOptionNone, "", __LINE__);
    m_Capacity = newCapacity;
}

int IndexAllocator::Allocate()
{
    int index;
    if (!m_FreeIndices.empty())
    {
        index = m_FreeIndices.back();
        m_FreeIndices.pop_back();
    }
    else
    {
        index = m_NextIndex;
        if (index >= m_Capacity)
            Grow();
        ++m_NextIndex;
    }
    const uint32_t bit = 1u << (index & 31);
    for (BitSetRecord& r : m_BitSets)
    {
        uint32_t& word = (*r.words)[index >> 5];
        if (r.initialValue)
        {
            // No test of the old bit is needed: Free cleared it for a recycled index, and a new
            // index was never counted.
            ++*r.counter;
            word |= bit;
        }
        else
            word &= ~bit;
    }
    for (ArrayRecord& r : m_Arrays)
        memcpy(static_cast<char*>(*r.array) + static_cast<size_t>(index) * r.elementSize, r.newValue, r.elementSize);
    return index;
}

// The index must be in use: it goes on the free list unchecked, and listing it twice would hand it
// out twice.
void IndexAllocator::Free(int index)
{
    const uint32_t bit = 1u << (index & 31);
    for (BitSetRecord& r : m_BitSets)
    {
        uint32_t& word = (*r.words)[index >> 5];
        // Set may have changed the bit since Allocate, so the count drops only if it is still on.
        if (word & bit)
            --*r.counter;
        word &= ~bit;
    }
    for (ArrayRecord& r : m_Arrays)
        memcpy(static_cast<char*>(*r.array) + static_cast<size_t>(index) * r.elementSize, r.freedValue, r.elementSize);
    m_FreeIndices.push_back(index);
}

void IndexAllocator::FillWithOnes(void* buffer, size_t wordCount)
{
    memset(buffer, 0xFF, wordCount * sizeof(uint32_t));
}
