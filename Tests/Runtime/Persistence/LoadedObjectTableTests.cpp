// The loaded-object table: a preallocated load's block beside the hashed entries, as one table.
#include "Runtime/Persistence/LoadedObjectTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Entries only carry object addresses; the table never follows them.
Object* FakeObject(int n)
{
    static char storage[64];
    return reinterpret_cast<Object*>(&storage[n]);
}

LoadedObjectEntry Entry(int32_t id, int n)
{
    LoadedObjectEntry e;
    e.instanceID = id;
    e.object = FakeObject(n);
    return e;
}

std::vector<int32_t> Listed(LoadedObjectTable& table)
{
    std::vector<int32_t> ids;
    table.ForEach([&](const LoadedObjectEntry& e) { ids.push_back(e.instanceID); });
    return ids;
}

LabelVector<int64_t> PathIDs(std::initializer_list<int64_t> ids)
{
    return LabelVector<int64_t>(ids, LabelAllocator<int64_t>(kMemTempAlloc));
}
} // namespace

// IDs base + 2 x path ID find the block's places, dense or sparse path IDs alike; other IDs in
// or around its range (odd offsets, path IDs the file lacks) go to the hash map.
TEST(LoadedObjectTable, BlockAndHashedEntriesAreOneTable)
{
    LoadedObjectTable table(kMemTempAlloc, 8);
    table.Insert(Entry(7, 0));
    const LabelVector<int64_t> pathIDs = PathIDs({1, 2, 3, 10, 11, 400});
    LoadedObjectTable::Block* block = table.AddBlock(100, pathIDs);
    ASSERT_NE(block, nullptr);
    for (size_t k = 0; k < pathIDs.size(); ++k)
        EXPECT_TRUE(table.FillBlock(*block, k, Entry(static_cast<int32_t>(100 + 2 * pathIDs[k]), 1 + int(k))));
    EXPECT_EQ(table.Size(), 7u);

    struct Case
    {
        int32_t id;
        Object* found;
    };
    const Case cases[] = {{102, FakeObject(1)}, {106, FakeObject(3)}, {120, FakeObject(4)}, {122, FakeObject(5)},
                          {900, FakeObject(6)}, {7, FakeObject(0)},   {103, nullptr},       {108, nullptr},
                          {100, nullptr},       {902, nullptr},       {0, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const LoadedObjectEntry* e = table.Find(c.id);
        EXPECT_EQ(e != nullptr ? e->object : nullptr, c.found);
    }
    // An ID inside the range that the file does not hold is hashed.
    EXPECT_TRUE(table.Insert(Entry(108, 7)).second);
    EXPECT_EQ(table.Find(108)->object, FakeObject(7));
    EXPECT_FALSE(table.Insert(Entry(102, 8)).second);
    EXPECT_EQ(table.Find(102)->object, FakeObject(1));
    // The block in ID order, then the hash map.
    const std::vector<int32_t> listed = Listed(table);
    ASSERT_EQ(listed.size(), 8u);
    EXPECT_EQ(std::vector<int32_t>(listed.begin(), listed.begin() + 6),
              std::vector<int32_t>({102, 104, 106, 120, 122, 900}));
    table.Unpin(block);
    EXPECT_EQ(table.Size(), 8u);
}

// A place taken out is free again: the tables may enter a new object of the ID there; the load's
// FillBlock refuses an ID entered meanwhile, and an ID the hash map holds already.
TEST(LoadedObjectTable, FreedPlacesAndIDsEnteredBesideTheLoad)
{
    LoadedObjectTable table(kMemTempAlloc, 8);
    table.Insert(Entry(14, 9)); // path ID 2 of the block below, hashed before it existed
    const LabelVector<int64_t> pathIDs = PathIDs({1, 2, 3, 4});
    LoadedObjectTable::Block* block = table.AddBlock(10, pathIDs);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(table.FillBlock(*block, 0, Entry(12, 1)));
    EXPECT_FALSE(table.FillBlock(*block, 1, Entry(14, 2)));
    EXPECT_EQ(table.Find(14)->object, FakeObject(9));
    // Entered by the tables before the load got to it.
    EXPECT_TRUE(table.Insert(Entry(16, 3)).second);
    EXPECT_FALSE(table.FillBlock(*block, 2, Entry(16, 4)));
    EXPECT_EQ(table.Find(16)->object, FakeObject(3));
    EXPECT_TRUE(table.FillBlock(*block, 3, Entry(18, 5)));
    EXPECT_FALSE(table.FillBlock(*block, 3, Entry(18, 6)));
    EXPECT_EQ(table.Size(), 4u);

    EXPECT_TRUE(table.Erase(12));
    EXPECT_FALSE(table.Erase(12));
    EXPECT_EQ(table.Find(12), nullptr);
    EXPECT_TRUE(table.Insert(Entry(12, 7)).second);
    EXPECT_EQ(table.Find(12)->object, FakeObject(7));
    EXPECT_TRUE(table.Erase(14));
    EXPECT_EQ(table.Find(14), nullptr);
    EXPECT_EQ(table.Size(), 3u);
    table.Unpin(block);
}

// A pinned block outlives being emptied (the load still writes through it); an unpinned empty
// block is freed, and with it the table is empty.
TEST(LoadedObjectTable, PinnedBlocksSurviveClearAndEmptyOnesGo)
{
    LoadedObjectTable table(kMemTempAlloc, 8);
    const LabelVector<int64_t> pathIDs = PathIDs({1, 2});
    LoadedObjectTable::Block* block = table.AddBlock(0, pathIDs);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(table.FillBlock(*block, 0, Entry(2, 1)));
    table.Insert(Entry(-5, 2));
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(block->entries[0].object, nullptr);
    EXPECT_TRUE(table.FillBlock(*block, 1, Entry(4, 3)));
    EXPECT_EQ(table.Size(), 1u);
    table.Unpin(block);
    EXPECT_EQ(table.Find(4)->object, FakeObject(3));
    EXPECT_TRUE(table.Erase(4)); // frees the block
    EXPECT_TRUE(table.Empty());
    EXPECT_TRUE(Listed(table).empty());
    EXPECT_TRUE(table.Insert(Entry(4, 4)).second); // hashed now
    EXPECT_EQ(table.Find(4)->object, FakeObject(4));

    EXPECT_EQ(table.AddBlock(0, PathIDs({})), nullptr);
    EXPECT_EQ(table.AddBlock(0, PathIDs({-1, 2})), nullptr);
}

// The entries still to be read: hashed ones and block places entered unrequested (an ID produced
// beside a load into a free place), never a block's requested entries.
TEST(LoadedObjectTable, UnrequestedEntriesAreListedWhereverTheyAre)
{
    LoadedObjectTable table(kMemTempAlloc, 8);
    const LabelVector<int64_t> pathIDs = PathIDs({1, 2, 3, 4});
    LoadedObjectTable::Block* block = table.AddBlock(100, pathIDs);
    ASSERT_NE(block, nullptr);
    auto requested = [](LoadedObjectEntry e)
    {
        e.readRequested = true;
        return e;
    };
    auto unrequestedIDs = [&]
    {
        std::vector<int32_t> ids;
        table.ForEachUnrequested([&](const LoadedObjectEntry& e) { ids.push_back(e.instanceID); });
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    for (size_t k = 0; k < 3; ++k)
        ASSERT_TRUE(table.FillBlock(*block, k, requested(Entry(static_cast<int32_t>(102 + 2 * k), int(k)))));
    table.Insert(Entry(7, 10));
    table.Insert(requested(Entry(9, 11)));
    EXPECT_EQ(unrequestedIDs(), std::vector<int32_t>({7}));
    // The block's free place, entered unrequested, then requested.
    LoadedObjectEntry* free = table.Insert(Entry(108, 12)).first;
    EXPECT_EQ(unrequestedIDs(), std::vector<int32_t>({7, 108}));
    free->readRequested = true;
    EXPECT_EQ(unrequestedIDs(), std::vector<int32_t>({7}));
    table.Clear();
    ASSERT_TRUE(table.FillBlock(*block, 0, requested(Entry(102, 0))));
    EXPECT_EQ(unrequestedIDs(), std::vector<int32_t>());
}
