// The GI hash sets: order by the little-endian first word, deferred sorting, combined hashes,
// erasing, differences; maps and the sorted vector refuse present keys.
#include "Runtime/GI/GIHashSets.h"

#include <gtest/gtest.h>

namespace
{
Hash128 Key(uint64_t first, uint64_t second = 0)
{
    // The second word defaults to 0, so Key(1) < Key(2) rests on the first word alone.
    return MakeHash128(first, second);
}

std::vector<Hash128> Read(GIHashSet<Hash128>& set)
{
    // Tests compare this with ascending lists although they add keys out of order, so each use
    // checks the sort as well as the content.
    return std::vector<Hash128>(set.begin(), set.end());
}
} // namespace

TEST(GIHashSet, SameKeysInAnyOrderWithDuplicatesHashAlike)
{
    GIHashSet<Hash128> a, b, empty;
    for (uint64_t k : {5, 1, 9, 3})
        a.Add(Key(k, k * 7));
    // Seven adds, of which 3, 9 and 1 come twice, leave four keys. The second word is k * 7 in
    // both loops, so an equal first word means an equal key.
    for (uint64_t k : {9, 3, 3, 1, 5, 9, 1})
        b.Add(Key(k, k * 7));
    EXPECT_EQ(a.CombinedHash(), b.CombinedHash());
    EXPECT_TRUE(EqualContent(a, b));
    EXPECT_EQ(b.size(), 4u);
    EXPECT_TRUE(IsZeroHash(empty.CombinedHash()));
    // CombinedHash was already read on b, so a value kept from that call would make the two sets
    // still look equal here.
    b.Add(Key(11));
    EXPECT_FALSE(EqualContent(a, b)) << "the cached hash follows every change";
    GIHashSetDifference<Hash128> none;
    GIHashSet<Hash128> otherEmpty;
    EXPECT_EQ(Difference(empty, otherEmpty, none), 0u);
}

TEST(GIHashSet, ErasingMovesTheLastAndReadsBackSorted)
{
    GIHashSet<Hash128> set;
    EXPECT_FALSE(set.Erase(Key(1)));
    set.Add(Key(1));
    EXPECT_TRUE(set.Erase(Key(1)));
    EXPECT_TRUE(set.empty());
    for (uint64_t k : {4, 2, 8, 6, 10})
        set.Add(Key(k));
    EXPECT_FALSE(set.Erase(Key(5)));
    EXPECT_EQ(set.size(), 5u) << "a missing key changes nothing";
    // Added or sorted, the keys have 10 at the end. Moving it into the slot of 4 puts it ahead of
    // smaller keys, so the read below is right only if the erase also makes the set sort again.
    EXPECT_TRUE(set.Erase(Key(4)));
    EXPECT_EQ(Read(set), (std::vector<Hash128>{Key(2), Key(6), Key(8), Key(10)}));
    EXPECT_TRUE(set.Contains(Key(10)));
    EXPECT_FALSE(set.Contains(Key(4)));
}

TEST(GIHashSet, DifferenceListsKeysToAddAndItemsToRemove)
{
    const Hash128 A = Key(1), B = Key(2), C = Key(3);
    GIHashSet<HashWithGuid> current;
    current.Add({A, Key(100)});
    current.Add({B, Key(200)});
    GIHashSet<Hash128> requested;
    requested.Add(C);
    requested.Add(B);
    GIHashSetDifference<HashWithGuid> out;
    // B is on both sides and drops out; C is only requested and A only current, which gives 1 + 1
    // = 2.
    EXPECT_EQ(Difference(current, requested, out), 2u);
    ASSERT_EQ(out.toAdd.size(), 1u);
    EXPECT_EQ(out.toAdd[0], C);
    ASSERT_EQ(out.toRemove.size(), 1u);
    EXPECT_EQ(out.toRemove[0].key, A);
    EXPECT_EQ(out.toRemove[0].guid, Key(100)) << "the removed item keeps its data";
    // Equal content: nothing is touched.
    GIHashSet<Hash128> same;
    // The keys go in as B, A, the reverse of `current`, and carry no guid: equality is a matter of
    // keys, not of item type or order.
    same.Add(B);
    same.Add(A);
    GIHashSetDifference<HashWithGuid> untouched;
    EXPECT_EQ(Difference(current, same, untouched), 0u);
    EXPECT_TRUE(untouched.toAdd.empty() && untouched.toRemove.empty());
}

TEST(GIHashSet, TheFirstEightBytesCompareAsOneLittleEndianWord)
{
    Hash128 byte0, byte7;
    // As little-endian words these are 0xFF = 255 and 1 << 56, so byte0 is the smaller. A bytewise
    // comparison such as memcmp would see 0xFF against 0x00 first and order them the other way.
    byte0.bytes[0] = 0xFF;
    byte7.bytes[7] = 0x01;
    EXPECT_TRUE(Hash128Less(byte0, byte7));
    EXPECT_FALSE(Hash128Less(byte7, byte0));
    Hash128 second;
    second.bytes[8] = 1;
    EXPECT_TRUE(Hash128Less(Hash128(), second));
    EXPECT_TRUE(Hash128Less(second, byte0)) << "the second word decides only between equal first words";
    GIHashSet<Hash128> set;
    set.Add(byte7);
    set.Add(byte0);
    EXPECT_EQ(Read(set), (std::vector<Hash128>{byte0, byte7}));
}

TEST(GIHashSet, AppendAllMovesTheSource)
{
    GIHashSet<Hash128> active, pending;
    active.Add(Key(1));
    pending.Add(Key(2));
    pending.Add(Key(1));
    // Key(1) is in both sets and must come out once; the source ends up empty.
    AppendAll(active, pending);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(Read(active), (std::vector<Hash128>{Key(1), Key(2)}));
}

TEST(GIHashContainers, PresentKeysAreRefused)
{
    GIHashMap<int> map;
    EXPECT_TRUE(map.InsertUnique(Key(3), 30).second);
    const auto again = map.InsertUnique(Key(3), 31);
    EXPECT_FALSE(again.second);
    // The iterator of a refused insert leads to the entry already there, and 31 has not replaced
    // its value.
    EXPECT_EQ(again.first->second, 30);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_TRUE(map.Erase(Key(3)));
    EXPECT_FALSE(map.Erase(Key(3)));

    SortedHashVector vector;
    // The result is the key's index and whether it was inserted: 5 lands at 0, 2 goes in front of
    // it at 0, 9 at the end at 2. By then 5 has shifted to index 1, which the refused insert
    // reports.
    EXPECT_EQ(vector.InsertUnique(Key(5)), std::make_pair(size_t(0), true));
    EXPECT_EQ(vector.InsertUnique(Key(2)), std::make_pair(size_t(0), true));
    EXPECT_EQ(vector.InsertUnique(Key(9)), std::make_pair(size_t(2), true));
    EXPECT_EQ(vector.InsertUnique(Key(5)), std::make_pair(size_t(1), false));
    EXPECT_EQ(vector.size(), 3u);
}
