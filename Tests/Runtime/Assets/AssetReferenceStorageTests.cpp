/*
 * Checks the reference counts that keep assets alive by instance ID, both through the storage's
 * own counters and through what it reports to a collection. A marker that counts calls per ID is
 * passed to the global collectExtraLiveObjects callback, to which a storage stays connected until
 * it is destroyed. The handle test works on the process-wide storage, so it compares with the
 * entry count found at its start instead of with zero.
 */
#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

#include <gtest/gtest.h>
#include <map>

namespace
{
struct CountingMarker : UnusedAssetMarker
{
    void MarkInstanceIDAsReferenced(int32_t instanceID) override { ++marks[instanceID]; }
    std::map<int32_t, int> marks;
};

// Starts from a fresh marker on each call, so the returned counts belong to a single collection.
// An ID that nobody reported is absent from the map.
std::map<int32_t, int> RunCollectorHook()
{
    CountingMarker marker;
    GetGlobalCallbacks().collectExtraLiveObjects.Invoke(&marker);
    return marker.marks;
}
} // namespace

TEST(AssetReferenceStorage, CountsUntilEveryReferenceIsReleased)
{
    AssetReferenceStorage storage;
    EXPECT_TRUE(storage.Acquire(42));
    EXPECT_TRUE(storage.Acquire(42));
    EXPECT_TRUE(storage.Acquire(-7));
    EXPECT_EQ(2, storage.GetCount(42));
    EXPECT_EQ(2u, storage.GetEntryCount());

    storage.Release(42);
    EXPECT_EQ(1, storage.GetCount(42));
    // Indexing the returned map yields 0 for an absent ID, so this fails both when 42 is missing
    // and when it is marked twice.
    EXPECT_EQ(1, RunCollectorHook()[42]) << "still protected while one reference is held";
    storage.Release(42);
    EXPECT_EQ(0, storage.GetCount(42));
    EXPECT_EQ(0u, RunCollectorHook().count(42)) << "released as often as counted: no longer protected";

    storage.Release(42); // no longer held: ignored, the other entry is untouched
    storage.Release(5);
    EXPECT_EQ(1, storage.GetCount(-7));
    EXPECT_EQ(1u, storage.GetEntryCount());

    EXPECT_FALSE(storage.Acquire(0)) << "0 means no asset";
    // Not a rule about negative IDs, since -7 was accepted above.
    EXPECT_FALSE(storage.Acquire(-1));
    EXPECT_EQ(1u, storage.GetEntryCount());
}

TEST(AssetReferenceStorage, CollectorSeesEveryStoredIDOncePerCollection)
{
    std::map<int32_t, int> expected;
    {
        AssetReferenceStorage storage;
        for (int32_t id = 1; id <= 300; ++id) // enough to grow the table several times
        {
            storage.Acquire(id * 7919);
            storage.Acquire(id * 7919);
            expected[id * 7919] = 1;
        }
        // Two releases match the two acquires, so the 150 odd multipliers leave and the 150 even
        // ones stay.
        for (int32_t id = 1; id <= 300; id += 2)
        {
            storage.Release(id * 7919);
            storage.Release(id * 7919);
            expected.erase(id * 7919);
        }
        // Map equality compares keys and counts: an ID marked twice, one left out or a released
        // one still reported would each fail here.
        EXPECT_EQ(expected, RunCollectorHook());
        EXPECT_EQ(expected, RunCollectorHook()) << "a second collection sees the same set";
    }
    EXPECT_TRUE(RunCollectorHook().empty()) << "a destroyed storage unregisters its hook";
}

TEST(AssetReferenceStorage, HandlesReleaseWhatTheyHold)
{
    AssetReferenceStorage* storage = GetAssetReferenceStorage();
    ASSERT_NE(nullptr, storage) << "made by the static initialisation";
    const size_t before = storage->GetEntryCount();
    {
        AssetReferenceHandle empty; // holds nothing: destroying it touches nothing
        EXPECT_EQ(0, empty.GetInstanceID());
        empty.Set(0);
        EXPECT_EQ(before, storage->GetEntryCount());
    }
    {
        AssetReferenceHandle a, b;
        a.Set(1234);
        b.Set(1234);
        EXPECT_EQ(2, storage->GetCount(1234));
        EXPECT_EQ(1, RunCollectorHook()[1234]);
        a.Reset();
        EXPECT_EQ(1, storage->GetCount(1234));
        b.Set(999); // moving to another asset releases the first
        EXPECT_EQ(0, storage->GetCount(1234));
        EXPECT_EQ(1, storage->GetCount(999));
    }
    EXPECT_EQ(0, storage->GetCount(999));
    EXPECT_EQ(before, storage->GetEntryCount());
}
