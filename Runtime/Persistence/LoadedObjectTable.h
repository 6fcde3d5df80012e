#pragma once
// Objects the persistent manager has produced (and perhaps read) and not yet integrated, by
// instance ID. A preallocated whole-file load puts its objects in a block: an array in the file's
// table order beside its path IDs (object k has ID base + 2 x pathIDs[k]), entered, found and
// marked without hashing, and walked in ID order. Every other object is in a hash map. The owner
// guards the table with its lock.
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialization/LabelAllocator.h"
#include "Runtime/Serialization/OwnFileInstanceIDs.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class Object;
class TypeTree;

// An object produced (and possibly read) by the persistent manager, not yet in the instance-ID map.
// The ID beside the flags: 24 bytes, as a block holds one per object of a load.
struct LoadedObjectEntry
{
    Object* object = nullptr; // null: a block's free place
    const TypeTree* storedTree = nullptr;
    int32_t instanceID = 0;
    bool readTolerantly = false;
    bool readDone = false;
    bool readRequested = false;
};
static_assert(sizeof(LoadedObjectEntry) <= 3 * sizeof(void*), "a block's entry stays three words");

class LoadedObjectTable
{
  public:
    struct Block
    {
        explicit Block(MemLabel label)
            : pathIDs(LabelAllocator<int64_t>(label)), entries(LabelAllocator<LoadedObjectEntry>(label))
        {
        }
        LabelVector<int64_t> pathIDs;
        LabelVector<LoadedObjectEntry> entries;
        int32_t base = 0;
        int32_t first = 0;
        int32_t last = 0;
        size_t live = 0;
        // A load filling the block holds it: it is not freed while empty.
        bool pinned = false;
        // The place of an ID in entries, or -1.
        ptrdiff_t IndexOf(int32_t instanceID) const;
    };

    explicit LoadedObjectTable(MemLabel label, size_t initialBuckets);
    ~LoadedObjectTable();
    LoadedObjectTable(const LoadedObjectTable&) = delete;
    LoadedObjectTable& operator=(const LoadedObjectTable&) = delete;

    // Null when absent. An entry stays valid until the next insertion into the hash map or the
    // entry's removal; a block's entries until the block is freed.
    LoadedObjectEntry* Find(int32_t instanceID);
    // The entry of that ID and true when added; an existing entry and false.
    std::pair<LoadedObjectEntry*, bool> Insert(const LoadedObjectEntry& entry);
    bool Erase(int32_t instanceID);
    size_t Size() const { return m_Map.size() + m_BlockLive; }
    bool Empty() const { return Size() == 0; }
    // Room for n more hashed entries.
    void Reserve(size_t n) { m_Map.reserve(m_Map.size() + n); }
    // Removes every entry; a pinned block stays, emptied.
    void Clear();

    // A block for the objects of these path IDs (ascending, non-negative) under IDs base + 2 x
    // path ID, empty and pinned. The IDs must be fresh (a preallocated range): an ID that has an
    // entry already keeps it, and its block place stays free.
    Block* AddBlock(int32_t base, const LabelVector<int64_t>& pathIDs);
    // Enters entry k of a pinned block; false (nothing entered) when its ID has an entry already.
    bool FillBlock(Block& block, size_t k, const LoadedObjectEntry& entry)
    {
        LoadedObjectEntry& e = block.entries[k];
        // The range is fresh: only a table that holds anything else needs the look-ups.
        if (e.object != nullptr || ((!m_Map.empty() || m_Blocks.size() > 1) && IsEnteredBesideBlock(block, entry)))
            return false;
        // Field by field: a copy of the caller's just-built entry as a whole stalls on its stores.
        e.object = entry.object;
        e.storedTree = entry.storedTree;
        e.instanceID = entry.instanceID;
        e.readTolerantly = entry.readTolerantly;
        e.readDone = entry.readDone;
        e.readRequested = entry.readRequested;
        ++block.live;
        ++m_BlockLive;
        m_BlockUnrequested += entry.readRequested ? 0 : 1;
        return true;
    }
    // Ends the load's hold on the block; an empty block is freed.
    void Unpin(Block* block);

    // Calls f(LoadedObjectEntry&) for each entry: blocks in ID order, then the hash map. The
    // entries' objects are fetched a few ahead (the callers read them).
    template <typename F> void ForEach(F&& f)
    {
        for (Block* b : m_Blocks)
        {
            const size_t n = b->entries.size();
            for (size_t k = 0; k < n; ++k)
            {
                if (k + 8 < n && b->entries[k + 8].object != nullptr)
                    __builtin_prefetch(b->entries[k + 8].object);
                if (b->entries[k].object != nullptr)
                    f(b->entries[k]);
            }
        }
        auto ahead = m_Map.begin();
        for (int i = 0; i < 8 && ahead != m_Map.end(); ++i)
            ++ahead;
        for (auto& kv : m_Map)
        {
            if (ahead != m_Map.end())
            {
                __builtin_prefetch(ahead->second.object);
                ++ahead;
            }
            f(kv.second);
        }
    }

    // Appends each entry's object to `out` (push_back) in ForEach's order, without reading the
    // objects.
    template <typename Out> void AppendObjects(Out& out) const
    {
        for (const Block* b : m_Blocks)
            for (const LoadedObjectEntry& e : b->entries)
                if (e.object != nullptr)
                    out.push_back(e.object);
        for (const auto& kv : m_Map)
            out.push_back(kv.second.object);
    }

    // Calls f(LoadedObjectEntry&) for each entry not yet requested for reading, without fetching
    // any object. A block is walked only when an entry entered it unrequested: a preallocated
    // load enters every object requested, and its table is far larger than the cache.
    template <typename F> void ForEachUnrequested(F&& f)
    {
        if (m_BlockUnrequested != 0)
            for (Block* b : m_Blocks)
                for (LoadedObjectEntry& e : b->entries)
                    if (e.object != nullptr && !e.readRequested)
                        f(e);
        for (auto& kv : m_Map)
            if (!kv.second.readRequested)
                f(kv.second);
    }

  private:
    Block* BlockOf(int32_t instanceID, ptrdiff_t& index) const;
    // Whether the entry's ID has an entry in the hash map or in another block.
    bool IsEnteredBesideBlock(const Block& block, const LoadedObjectEntry& entry) const;
    void FreeBlock(size_t at);

    MemLabel m_Label;
    size_t m_InitialBuckets;
    core::hash_map<int32_t, LoadedObjectEntry> m_Map;
    LabelVector<Block*> m_Blocks;
    size_t m_BlockLive = 0;
    // Block entries ever entered unrequested since the blocks were last emptied (an upper bound).
    size_t m_BlockUnrequested = 0;
};
