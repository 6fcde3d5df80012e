#include "Runtime/Core/Allocator/PointerRegistry.h"

#include <cstdlib>

#include "Runtime/Core/Memory/MemoryManager.h"

// Levels below the top table: bits 32-39, 25-31, 18-24, 13-17, then leaves of 16 words that map
// bits 4-12. Each node's last word counts the blocks below it.
namespace
{
struct LevelInfo
{
    int shift;
    int childCount;
};
constexpr LevelInfo kLevels[] = {{32, 256}, {25, 128}, {18, 128}, {13, 32}};
constexpr int kInnerLevels = 4;
constexpr int kLeafWords = 16;

size_t NodeBytes(int level)
{
    // A leaf keeps the layout of an inner node of 16 children: 16 words, then the count.
    return (level < kInnerLevels ? static_cast<size_t>(kLevels[level].childCount) + 1 : kLeafWords + 1) * 8;
}

int ChildIndex(uintptr_t address, int level)
{
    return static_cast<int>((address >> kLevels[level].shift) & (kLevels[level].childCount - 1));
}

uint64_t& CountWord(void* node, int level)
{
    return static_cast<uint64_t*>(node)[level < kInnerLevels ? kLevels[level].childCount : kLeafWords];
}
}

struct PointerRegistry::Node
{
};

PointerRegistry::PointerRegistry() : m_Top(), m_OverheadBytes(0)
{
}

namespace
{
void FreeSubtree(void* node, int level)
{
    if (level < kInnerLevels)
    {
        void** children = static_cast<void**>(node);
        for (int i = 0; i < kLevels[level].childCount; ++i)
            if (children[i] != nullptr)
                FreeSubtree(children[i], level + 1);
    }
    free(node);
}
}

PointerRegistry::~PointerRegistry()
{
    // Blocks still registered belong to their holders; only the bookkeeping goes.
    for (Node*& top : m_Top)
    {
        if (top != nullptr)
            FreeSubtree(top, 0);
        top = nullptr;
    }
    m_OverheadBytes = 0;
}

bool PointerRegistry::Add(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> 48) != 0)
        return false;
    void** slot = reinterpret_cast<void**>(&m_Top[(address >> 40) & 0xFF]);
    void* path[kInnerLevels + 1];
    for (int level = 0; level <= kInnerLevels; ++level)
    {
        if (*slot == nullptr)
        {
            const size_t bytes = NodeBytes(level);
            void* node = CheckedCalloc(bytes / 8, 8);
            if (node == nullptr)
            {
                // Undo the empty nodes created on the way down.
                for (int up = level - 1; up >= 0; --up)
                {
                    if (CountWord(path[up], up) != 0)
                        break;
                    void** parentSlot = up == 0 ? reinterpret_cast<void**>(&m_Top[(address >> 40) & 0xFF])
                                                : &static_cast<void**>(path[up - 1])[ChildIndex(address, up - 1)];
                    *parentSlot = nullptr;
                    m_OverheadBytes -= NodeBytes(up);
                    free(path[up]);
                }
                return false;
            }
            m_OverheadBytes += bytes;
            *slot = node;
        }
        path[level] = *slot;
        if (level < kInnerLevels)
            slot = &static_cast<void**>(*slot)[ChildIndex(address, level)];
    }
    uint32_t* leaf = static_cast<uint32_t*>(path[kInnerLevels]);
    const uint32_t bit = 1u << ((address >> 4) & 31);
    uint32_t& word = leaf[(address >> 9) & 15];
    if (word & bit)
        return true;
    word |= bit;
    for (int level = 0; level <= kInnerLevels; ++level)
        CountWord(path[level], level)++;
    return true;
}

bool PointerRegistry::Remove(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> 48) != 0)
        return false;
    void** slots[kInnerLevels + 1];
    void** slot = reinterpret_cast<void**>(&m_Top[(address >> 40) & 0xFF]);
    for (int level = 0; level <= kInnerLevels; ++level)
    {
        if (*slot == nullptr)
            return false;
        slots[level] = slot;
        if (level < kInnerLevels)
            slot = &static_cast<void**>(*slot)[ChildIndex(address, level)];
    }
    uint32_t* leaf = static_cast<uint32_t*>(*slots[kInnerLevels]);
    const uint32_t bit = 1u << ((address >> 4) & 31);
    uint32_t& word = leaf[(address >> 9) & 15];
    if ((word & bit) == 0)
        return false;
    word &= ~bit;
    for (int level = kInnerLevels; level >= 0; --level)
    {
        void* node = *slots[level];
        if (--CountWord(node, level) == 0)
        {
            m_OverheadBytes -= NodeBytes(level);
            free(node);
            *slots[level] = nullptr;
        }
    }
    return true;
}

bool PointerRegistry::Contains(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> 48) != 0 || (address & 15) != 0)
        return false;
    const void* node = m_Top[(address >> 40) & 0xFF];
    for (int level = 0; level < kInnerLevels && node; ++level)
        node = static_cast<void* const*>(node)[ChildIndex(address, level)];
    if (node == nullptr)
        return false;
    const uint32_t word = static_cast<const uint32_t*>(node)[(address >> 9) & 15];
    return (word & (1u << ((address >> 4) & 31))) != 0;
}
