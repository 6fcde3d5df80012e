/*
 * Looks up, enters and removes entries by instance ID, trying the blocks before the hash map. A
 * block turns an ID into a path ID by arithmetic and then into a place; a place whose object is
 * null is free, and the search goes on to the hash map. An ID should have one entry across blocks
 * and map, so Insert looks in both before it fills a free block place. m_BlockLive mirrors the sum
 * of the blocks' live counts, and Size() depends on it.
 */
#include "Runtime/Persistence/LoadedObjectTable.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>

// With base 100 and path IDs {1, 2, 5}, ID 104 is path ID 2 and the guess 2 - 1 = 1 hits. ID 110
// is path ID 5: the guess 4 lies past the end and the binary search finds place 2. ID 106 is path
// ID 3, which is not there, so the result is -1.
ptrdiff_t LoadedObjectTable::Block::IndexOf(int32_t instanceID) const
{
    // The subtraction is done in 64 bits, as two 32-bit IDs can differ by more than an int32_t
    // holds. An odd distance from the base is no ID of this block.
    if (instanceID < first || instanceID > last || ((int64_t(instanceID) - base) & 1) != 0)
        return -1;
    const int64_t pathID = (int64_t(instanceID) - base) / 2;
    // Path IDs are usually dense: the first guess is the place they would have.
    size_t at = static_cast<size_t>(pathID - pathIDs.front());
    if (pathID < pathIDs.front() || at >= pathIDs.size() || pathIDs[at] != pathID)
    {
        at = static_cast<size_t>(std::lower_bound(pathIDs.begin(), pathIDs.end(), pathID) - pathIDs.begin());
        if (at == pathIDs.size() || pathIDs[at] != pathID)
            return -1;
    }
    return static_cast<ptrdiff_t>(at);
}

LoadedObjectTable::LoadedObjectTable(MemLabel label, size_t initialBuckets)
    : m_Label(label), m_InitialBuckets(initialBuckets), m_Map(label, initialBuckets),
      m_Blocks(LabelAllocator<Block*>(label))
{
}

LoadedObjectTable::~LoadedObjectTable()
{
    for (Block* b : m_Blocks)
        TARVO_DELETE(b, m_Label);
}

LoadedObjectTable::Block* LoadedObjectTable::BlockOf(int32_t instanceID, ptrdiff_t& index) const
{
    for (Block* b : m_Blocks)
        if ((index = b->IndexOf(instanceID)) >= 0)
            return b;
    return nullptr;
}

LoadedObjectEntry* LoadedObjectTable::Find(int32_t instanceID)
{
    ptrdiff_t k;
    if (Block* b = BlockOf(instanceID, k))
    {
        LoadedObjectEntry& e = b->entries[static_cast<size_t>(k)];
        if (e.object != nullptr)
            return &e;
    }
    auto it = m_Map.find(instanceID);
    return it != m_Map.end() ? &it->second : nullptr;
}

std::pair<LoadedObjectEntry*, bool> LoadedObjectTable::Insert(const LoadedObjectEntry& entry)
{
    ptrdiff_t k;
    if (Block* b = BlockOf(entry.instanceID, k))
    {
        LoadedObjectEntry& e = b->entries[static_cast<size_t>(k)];
        if (e.object != nullptr)
            return {&e, false};
        // A free block place: the ID may have been entered beside the block meanwhile.
        auto it = m_Map.find(entry.instanceID);
        if (it != m_Map.end())
            return {&it->second, false};
        e = entry;
        ++b->live;
        ++m_BlockLive;
        m_BlockUnrequested += entry.readRequested ? 0 : 1;
        return {&e, true};
    }
    // emplace leaves an existing entry as it is, so a second insertion gets the first one's entry
    // and false.
    auto inserted = m_Map.emplace(entry.instanceID, entry);
    return {&inserted.first->second, inserted.second};
}

bool LoadedObjectTable::Erase(int32_t instanceID)
{
    ptrdiff_t k;
    for (size_t at = 0; at < m_Blocks.size(); ++at)
    {
        Block* b = m_Blocks[at];
        if ((k = b->IndexOf(instanceID)) < 0 || b->entries[static_cast<size_t>(k)].object == nullptr)
            continue;
        b->entries[static_cast<size_t>(k)] = LoadedObjectEntry();
        --b->live;
        --m_BlockLive;
        // A pinned block stays even when empty, because the load filling it still holds the
        // pointer.
        if (b->live == 0 && !b->pinned)
            FreeBlock(at);
        return true;
    }
    return m_Map.erase(instanceID) != 0;
}

void LoadedObjectTable::Clear()
{
    m_Map = core::hash_map<int32_t, LoadedObjectEntry>(m_Label, m_InitialBuckets);
    // Backwards, as FreeBlock closes the gap in m_Blocks and would shift places not yet visited.
    for (size_t at = m_Blocks.size(); at-- > 0;)
    {
        Block* b = m_Blocks[at];
        if (b->pinned)
        {
            std::fill(b->entries.begin(), b->entries.end(), LoadedObjectEntry());
            m_BlockLive -= b->live;
            b->live = 0;
        }
        else
            FreeBlock(at);
    }
    m_BlockUnrequested = 0;
}

LoadedObjectTable::Block* LoadedObjectTable::AddBlock(int32_t base, const LabelVector<int64_t>& pathIDs)
{
    // Path IDs ascend, so a non-negative first one covers the rest.
    if (pathIDs.empty() || pathIDs.front() < 0)
        return nullptr;
    Block* b = TARVO_NEW(Block, m_Label)(m_Label);
    b->pathIDs = pathIDs;
    b->entries.resize(pathIDs.size());
    b->base = base;
    b->first = PreallocatedInstanceID(base, pathIDs.front());
    b->last = PreallocatedInstanceID(base, pathIDs.back());
    b->pinned = true;
    m_Blocks.push_back(b);
    return b;
}

bool LoadedObjectTable::IsEnteredBesideBlock(const Block& block, const LoadedObjectEntry& entry) const
{
    if (!m_Map.empty() && m_Map.count(entry.instanceID) != 0)
        return true;
    for (const Block* b : m_Blocks)
        if (b != &block)
            if (const ptrdiff_t at = b->IndexOf(entry.instanceID);
                at >= 0 && b->entries[static_cast<size_t>(at)].object != nullptr)
                return true;
    return false;
}

void LoadedObjectTable::Unpin(Block* block)
{
    const auto it = std::find(m_Blocks.begin(), m_Blocks.end(), block);
    // A null or unknown pointer ends here, before anything is read through it.
    if (it == m_Blocks.end())
        return;
    block->pinned = false;
    if (block->live == 0)
        FreeBlock(static_cast<size_t>(it - m_Blocks.begin()));
}

void LoadedObjectTable::FreeBlock(size_t at)
{
    Block* b = m_Blocks[at];
    m_BlockLive -= b->live;
    m_Blocks.erase(m_Blocks.begin() + static_cast<ptrdiff_t>(at));
    TARVO_DELETE(b, m_Label);
}
