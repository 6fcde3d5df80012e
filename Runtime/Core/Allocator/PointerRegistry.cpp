/*
 * Records block addresses as bits in a tree indexed by address bits. WindowSlot walks the shared
 * upper levels without a lock and yields the slot of one 32 MB window; below that slot, adding,
 * removing and looking up work on plain memory under the window's shard lock. Adding counts a new
 * block in the three lower nodes on its path, and removing takes the counts back from the leaf up,
 * unlinking nodes that reach zero. The Locked variants rely on the caller holding LockFor of the
 * same pointer.
 */
#include "Runtime/Core/Allocator/PointerRegistry.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <immintrin.h>

// Levels: the top table (bits 40-47), permanent nodes for bits 32-39 and 25-31, then per-window
// nodes for bits 18-24 and 13-17 and leaves of 16 words that map bits 4-12. The last word of a
// per-window node counts the blocks below it.
namespace
{
constexpr int kUpperChildren[2] = {256, 128};
constexpr int kUpperShift[2] = {32, 25};

struct LowerLevel
{
    int shift;
    int childCount;
};
constexpr LowerLevel kLower[] = {{18, 128}, {13, 32}};
constexpr int kLowerInner = 2;
constexpr int kLeafWords = 16;

size_t UpperBytes(int level)
{
    return static_cast<size_t>(kUpperChildren[level]) * 8;
}

// With the count word the nodes take 129, 33 and 17 words: 1032, 264 and 136 bytes.
size_t LowerBytes(int level)
{
    // A leaf keeps the layout of an inner node of 16 children: 16 words, then the count.
    return (level < kLowerInner ? static_cast<size_t>(kLower[level].childCount) + 1 : kLeafWords + 1) * 8;
}

int LowerIndex(uintptr_t address, int level)
{
    return static_cast<int>((address >> kLower[level].shift) & (kLower[level].childCount - 1));
}

// In a leaf the bit words are 32 bits wide and fill the first 64 bytes, while the count is 64-bit
// word 16 at byte 128, so the two never overlap.
uint64_t& CountWord(void* node, int level)
{
    return static_cast<uint64_t*>(node)[level < kLowerInner ? kLower[level].childCount : kLeafWords];
}

void FreeLower(void* node, int level)
{
    if (level < kLowerInner)
    {
        void** children = static_cast<void**>(node);
        for (int i = 0; i < kLower[level].childCount; ++i)
            if (children[i] != nullptr)
                FreeLower(children[i], level + 1);
    }
    free(node);
}
} // namespace

static_assert(kLowerInner + 1 == sizeof(PointerRegistry::ShardLock::spare) / sizeof(void*), "one spare per level");

void PointerRegistry::ShardLock::Lock()
{
    // Only the exchange takes the lock; the inner loop waits on plain reads, which let waiting
    // cores share the cache line until Unlock writes it.
    while (__atomic_exchange_n(&locked, 1, __ATOMIC_ACQUIRE) != 0)
    {
        while (__atomic_load_n(&locked, __ATOMIC_RELAXED) != 0)
            _mm_pause();
    }
}

PointerRegistry::PointerRegistry() : m_Top(), m_OverheadBytes(0) {}

PointerRegistry::~PointerRegistry()
{
    // Blocks still registered belong to their holders; only the bookkeeping goes.
    for (void*& top : m_Top)
    {
        if (top == nullptr)
            continue;
        void** middle = static_cast<void**>(top);
        for (int i = 0; i < kUpperChildren[0]; ++i)
        {
            if (middle[i] == nullptr)
                continue;
            void** windows = static_cast<void**>(middle[i]);
            for (int j = 0; j < kUpperChildren[1]; ++j)
                if (windows[j] != nullptr)
                    FreeLower(windows[j], 0);
            free(windows);
        }
        free(top);
        top = nullptr;
    }
    // Spare nodes are not linked in the tree, so the walk above has not reached them.
    for (ShardLock& shard : m_Locks)
    {
        for (void*& node : shard.spare)
        {
            free(node);
            node = nullptr;
        }
    }
    m_OverheadBytes = 0;
}

// Returns the address of the window's slot, not its node, so that AddLocked can link a first node
// there. Null means an upper node is absent with create false, or could not be allocated.
void** PointerRegistry::WindowSlot(uintptr_t address, bool create)
{
    // The upper levels are shared by all shards: made once, published with a compare-and-swap.
    void** slot = &m_Top[(address >> 40) & 0xFF];
    for (int level = 0; level < 2; ++level)
    {
        void* node = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
        if (node == nullptr)
        {
            if (!create)
                return nullptr;
            void* fresh = CheckedCalloc(static_cast<size_t>(kUpperChildren[level]), 8);
            if (fresh == nullptr)
                return nullptr;
            // Threads of other shards may race to make the same node. On failure the exchange
            // loads the winner's pointer into node, and this thread's copy is freed without being
            // counted.
            if (__atomic_compare_exchange_n(slot, &node, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            {
                node = fresh;
                AddOverhead(UpperBytes(level));
            }
            else
                free(fresh);
        }
        slot = &static_cast<void**>(node)[(address >> kUpperShift[level]) & (kUpperChildren[level] - 1)];
    }
    return slot;
}

bool PointerRegistry::AddLocked(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // The tree covers address bits 4 to 47; a higher bit would be dropped and the address would
    // alias another.
    if ((address >> 48) != 0)
        return false;
    void** slot = WindowSlot(address, true);
    if (slot == nullptr)
        return false;
    void* path[kLowerInner + 1];
    void** slots[kLowerInner + 1];
    void** spare = LockFor(p).spare;
    for (int level = 0; level <= kLowerInner; ++level)
    {
        if (*slot == nullptr)
        {
            // A spare is all zero, just like calloc memory, so either can be linked as it is.
            void* node = spare[level];
            spare[level] = nullptr;
            if (node == nullptr)
                node = CheckedCalloc(LowerBytes(level) / 8, 8);
            if (node == nullptr)
            {
                // Undo the empty nodes made on the way down.
                for (int up = level - 1; up >= 0; --up)
                {
                    // A node linked before this call holds at least one block, so a zero count
                    // marks one made on this descent; the first used node ends the undo.
                    if (CountWord(path[up], up) != 0)
                        break;
                    *slots[up] = nullptr;
                    SubtractOverhead(LowerBytes(up));
                    free(path[up]);
                }
                return false;
            }
            AddOverhead(LowerBytes(level));
            *slot = node;
        }
        slots[level] = slot;
        path[level] = *slot;
        if (level < kLowerInner)
            slot = &static_cast<void**>(*slot)[LowerIndex(address, level)];
    }
    uint32_t* leaf = static_cast<uint32_t*>(path[kLowerInner]);
    // Address 0x1230 is granule 291 of its 8 KB leaf: word 9, bit 3, since 9 * 32 + 3 = 291.
    const uint32_t bit = 1u << ((address >> 4) & 31);
    uint32_t& word = leaf[(address >> 9) & 15];
    // A repeated add must not raise the counts, or one removal could not bring them back to zero.
    if (word & bit)
        return true;
    word |= bit;
    for (int level = 0; level <= kLowerInner; ++level)
        CountWord(path[level], level)++;
    return true;
}

bool PointerRegistry::RemoveLocked(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // The bit index ignores the low four address bits, so a pointer a few bytes into a block would
    // otherwise match the block's own bit.
    if ((address >> 48) != 0 || (address & 15) != 0)
        return false;
    void** slot = WindowSlot(address, false);
    if (slot == nullptr)
        return false;
    void** slots[kLowerInner + 1];
    for (int level = 0; level <= kLowerInner; ++level)
    {
        if (*slot == nullptr)
            return false;
        slots[level] = slot;
        if (level < kLowerInner)
            slot = &static_cast<void**>(*slot)[LowerIndex(address, level)];
    }
    uint32_t* leaf = static_cast<uint32_t*>(*slots[kLowerInner]);
    const uint32_t bit = 1u << ((address >> 4) & 31);
    uint32_t& word = leaf[(address >> 9) & 15];
    if ((word & bit) == 0)
        return false;
    word &= ~bit;
    void** spare = LockFor(p).spare;
    // Leaf first: slots[level] lies inside the node above, which must still be alive while its
    // link is cleared and may itself become empty in the next step.
    for (int level = kLowerInner; level >= 0; --level)
    {
        void* node = *slots[level];
        if (--CountWord(node, level) == 0)
        {
            // Every child link or bit of an empty node is clear: it can be handed out as new.
            SubtractOverhead(LowerBytes(level));
            if (spare[level] == nullptr)
                spare[level] = node;
            else
                free(node);
            *slots[level] = nullptr;
        }
    }
    return true;
}

bool PointerRegistry::ContainsLocked(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> 48) != 0 || (address & 15) != 0)
        return false;
    // With create false WindowSlot only reads, so the const_cast leaves the registry unchanged.
    void** slot = const_cast<PointerRegistry*>(this)->WindowSlot(address, false);
    const void* node = slot ? *slot : nullptr;
    for (int level = 0; level < kLowerInner && node; ++level)
        node = static_cast<void* const*>(node)[LowerIndex(address, level)];
    if (node == nullptr)
        return false;
    const uint32_t word = static_cast<const uint32_t*>(node)[(address >> 9) & 15];
    return (word & (1u << ((address >> 4) & 31))) != 0;
}

bool PointerRegistry::Add(const void* p)
{
    PointerRegistryScopedLock lock(LockFor(p));
    return AddLocked(p);
}

bool PointerRegistry::Remove(const void* p)
{
    PointerRegistryScopedLock lock(LockFor(p));
    return RemoveLocked(p);
}

bool PointerRegistry::Contains(const void* p)
{
    PointerRegistryScopedLock lock(LockFor(p));
    return ContainsLocked(p);
}
