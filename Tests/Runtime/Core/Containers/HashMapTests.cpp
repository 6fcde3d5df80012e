#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Strings/String.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace
{
TEST(HashMap, JenkinsReference)
{
    // Values of the six-step add-shift-xor integer hash, computed independently.
    EXPECT_EQ(0x6B4ED927u, core::HashInt32Jenkins(0));
    EXPECT_EQ(0xB48681B6u, core::HashInt32Jenkins(1));
    EXPECT_EQ(0xC343BB70u, core::HashInt32Jenkins(42));
    EXPECT_EQ(0xFE64C182u, core::HashInt32Jenkins(0xFFFFFFFFu));
}

TEST(HashMap, InsertFindEraseAgainstReference)
{
    core::hash_map<int, int> map;
    std::map<int, int> reference;
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; ++i)
    {
        const int key = static_cast<int>(rng() % 3000) - 1500;
        switch (rng() % 3)
        {
        case 0:
        case 1:
        {
            const bool inserted = map.emplace(key, i).second;
            EXPECT_EQ(inserted, reference.emplace(key, i).second);
            break;
        }
        default:
            EXPECT_EQ(reference.erase(key), map.erase(key));
        }
    }
    EXPECT_EQ(reference.size(), map.size());
    for (const auto& kv : reference)
    {
        auto it = map.find(kv.first);
        ASSERT_NE(map.end(), it);
        EXPECT_EQ(kv.second, it->second);
    }
    size_t visited = 0;
    for (auto& kv : map)
    {
        EXPECT_EQ(reference[kv.first], kv.second);
        ++visited;
    }
    EXPECT_EQ(reference.size(), visited);
}

// A table sized up front is sparse: the walk (from the start or from a found element) passes free
// buckets by words, and must still stop at every live bucket whatever its place in a word.
TEST(HashMap, WalkOverSparseTableVisitsEveryLiveBucketInOrder)
{
    struct Case
    {
        int live;
        int erased; // of the live ones, erased again (their buckets become deleted)
        size_t buckets;
    };
    const Case cases[] = {{0, 0, 64}, {1, 0, 1024}, {2, 1, 1024}, {9, 4, 4096}, {70, 30, 4096}, {500, 0, 1024}};
    for (const Case& c : cases)
    {
        core::hash_map<int, int> map(kMemSTL, c.buckets);
        std::map<int, int> reference;
        for (int i = 0; i < c.live; ++i)
            map.emplace(i * 7919, i), reference.emplace(i * 7919, i);
        for (int i = 0; i < c.erased; ++i)
            map.erase(i * 2 * 7919), reference.erase(i * 2 * 7919);
        ASSERT_EQ(c.buckets, map.bucket_count());
        std::map<int, int> visited;
        const std::pair<int, int>* last = nullptr;
        for (const auto& kv : map)
        {
            EXPECT_TRUE(last == nullptr || last < &kv) << "buckets in order";
            last = &kv;
            visited.emplace(kv.first, kv.second);
        }
        EXPECT_EQ(reference, visited) << c.live << " live in " << c.buckets;
        // From each element found, the rest of the walk is the rest of the whole walk.
        for (const auto& kv : reference)
        {
            size_t after = 0;
            for (auto it = map.find(kv.first); it != map.end(); ++it)
                ++after;
            size_t whole = 0;
            for (auto it = map.begin(); it != map.end() && it->first != kv.first; ++it)
                ++whole;
            EXPECT_EQ(reference.size() - whole, after);
        }
    }
}

TEST(HashMap, GrowthShrinkAndDeletedBuckets)
{
    core::hash_map<int, int> map;
    map.emplace(1, 1);
    EXPECT_EQ(32u, map.bucket_count());
    for (int i = 2; i <= 16; ++i)
        map.emplace(i, i);
    EXPECT_EQ(32u, map.bucket_count()); // at most half full
    map.emplace(17, 17);
    EXPECT_EQ(64u, map.bucket_count());

    // A second registration keeps the first value.
    EXPECT_FALSE(map.emplace(1, 100).second);
    EXPECT_EQ(1, map.find(1)->second);

    for (int i = 1; i <= 17; ++i)
        map.erase(i);
    EXPECT_EQ(map.end(), map.find(3)); // only deleted elements: end at once
    map.emplace(5, 5);
    EXPECT_EQ(32u, map.bucket_count()); // shrunk at the next insertion, never below 32

    core::hash_map<int, int> big;
    for (int i = 0; i < 10000; ++i)
        big.emplace(i, i);
    const size_t before = big.bucket_count();
    for (int i = 0; i < 9990; ++i)
        big.erase(i);
    big.emplace(-1, -1);
    EXPECT_LT(big.bucket_count(), before);
    EXPECT_GE(big.bucket_count(), 32u);
    EXPECT_EQ(11u, big.size());
}

TEST(HashMap, StringKeysAndCopies)
{
    core::hash_map<core::string, int> map;
    for (int i = 0; i < 100; ++i)
    {
        char name[64];
        snprintf(name, sizeof name, "a rather long key number %d", i);
        map[core::string(name)] = i;
    }
    core::hash_map<core::string, int> copy(map);
    EXPECT_EQ(100u, copy.size());
    EXPECT_EQ(42, copy[core::string("a rather long key number 42")]);
    core::hash_map<core::string, int> moved(std::move(map));
    EXPECT_EQ(100u, moved.size());
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(moved.contains(core::string("a rather long key number 7")));

    core::hash_set<core::string> set;
    EXPECT_TRUE(set.insert(core::string("x")).second);
    EXPECT_FALSE(set.insert(core::string("x")).second);
    EXPECT_EQ(1u, set.count(core::string("x")));
}

// A hash and an equality that take string views too, as a look-up by view needs.
struct ViewHash
{
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    size_t operator()(const core::string& s) const { return (*this)(std::string_view(s.c_str(), s.size())); }
};
struct ViewEqual
{
    bool operator()(const core::string& a, std::string_view b) const
    {
        return std::string_view(a.c_str(), a.size()) == b;
    }
    bool operator()(const core::string& a, const core::string& b) const
    {
        return (*this)(a, std::string_view(b.c_str(), b.size()));
    }
};

TEST(HashMap, FindAsLooksUpByViewAcrossDeletionsAndGrowth)
{
    core::hash_map<core::string, int, ViewHash, ViewEqual> map;
    for (int i = 0; i < 300; ++i)
        map[core::string(("key" + std::to_string(i)).c_str())] = i;
    for (int i = 0; i < 300; i += 3)
        map.erase(core::string(("key" + std::to_string(i)).c_str()));
    for (int i = 0; i < 320; ++i)
    {
        const std::string text = "key" + std::to_string(i);
        auto it = map.find_as(std::string_view(text));
        const bool present = i < 300 && i % 3 != 0;
        ASSERT_EQ(it != map.end(), present) << text;
        if (present)
        {
            EXPECT_EQ(it->second, i);
        }
        EXPECT_TRUE(it == map.find(core::string(text.c_str()))) << text;
    }
    EXPECT_TRUE(map.find_as(std::string_view("key1\0", 5)) == map.end()) << "the length counts, not a terminator";
}

TEST(HashMap, InitialBucketCountRoundsUpToAPowerOfTwoOfAtLeast32)
{
    const struct
    {
        size_t requested;
        size_t buckets;
    } cases[] = {{0x20000, 131072}, {33, 64}, {32, 32}, {1, 32}, {0, 32}};
    for (const auto& c : cases)
    {
        core::hash_map<int32_t, intptr_t> map(kMemTempAlloc, c.requested);
        EXPECT_EQ(c.buckets, map.bucket_count()) << c.requested;
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(map.end(), map.find(7));
        // Up to half the buckets fit without a rebuild.
        for (int32_t i = 0; i < static_cast<int32_t>(c.buckets / 2); ++i)
            map.emplace(i, i);
        EXPECT_EQ(c.buckets, map.bucket_count()) << c.requested;
        EXPECT_EQ(c.buckets / 2 - 1, static_cast<size_t>(map.find(static_cast<int32_t>(c.buckets / 2 - 1))->second));
    }
    core::hash_set<int32_t> set(kMemTempAlloc, 100);
    EXPECT_EQ(128u, set.bucket_count());
}

// An insertion takes back the deleted bucket on its probe path: the element count does not
// grow, so the next insertion still fits in 32 buckets.
TEST(HashMap, ErasedBucketIsReusedByTheSameKey)
{
    core::hash_map<int32_t, intptr_t> map(kMemTempAlloc);
    for (int32_t i = 0; i < 15; ++i)
        map.emplace(i, i);
    EXPECT_EQ(1u, map.erase(10));
    EXPECT_EQ(0u, map.erase(10));
    EXPECT_EQ(map.end(), map.find(10));
    EXPECT_TRUE(map.emplace(10, 3).second);
    EXPECT_EQ(3, map.find(10)->second);
    map.emplace(100, 100);
    EXPECT_EQ(32u, map.bucket_count());
    EXPECT_EQ(16u, map.size());
}

TEST(HashMap, ShrinksInOneStepToTheSmallestSizeThatFits)
{
    core::hash_map<int32_t, intptr_t> map(kMemTempAlloc);
    for (int32_t i = 0; i < 1000; ++i)
        map.emplace(i, i);
    EXPECT_EQ(2048u, map.bucket_count());
    for (int32_t i = 0; i < 999; ++i)
        map.erase(i);
    EXPECT_EQ(2048u, map.bucket_count()); // erasure alone never rebuilds
    map.emplace(5000, 1);
    EXPECT_EQ(32u, map.bucket_count());
    EXPECT_EQ(2u, map.size());
    EXPECT_EQ(999, map.find(999)->second);
    EXPECT_EQ(1, map.find(5000)->second);

    // A table that started large shrinks the same way once it is mostly empty.
    core::hash_map<int32_t, intptr_t> big(kMemTempAlloc, 0x20000);
    big.emplace(1, 1);
    big.erase(1);
    big.emplace(2, 2);
    EXPECT_EQ(32u, big.bucket_count());
}

// Objects created and destroyed at a steady count leave an erased bucket per insertion: the
// rebuilds those force come once per a tenth of the buckets inserted at any count, never every
// few insertions (a rebuild moves every element, which is how the test sees one).
TEST(HashMap, ChurnAtASteadySizeRebuildsRarely)
{
    constexpr int32_t kChurn = 20000;
    for (int32_t live : {15, 200, 400, 800, 1000, 1023})
    {
        SCOPED_TRACE(live);
        core::hash_map<int32_t, intptr_t> map(kMemTempAlloc);
        for (int32_t i = 0; i < live; ++i)
            map.emplace(i, i);
        const size_t grown = map.bucket_count();
        const int32_t watched = -1;
        map.emplace(watched, 0);
        const auto* at = &*map.find(watched);
        int rebuilds = 0;
        for (int32_t i = 0; i < kChurn; ++i)
        {
            map.erase(i);
            map.emplace(live + i, i);
            const auto* now = &*map.find(watched);
            rebuilds += now != at;
            at = now;
        }
        EXPECT_LE(rebuilds * (map.bucket_count() / 10), static_cast<size_t>(kChurn))
            << rebuilds << " rebuilds: at most one per a tenth of the buckets inserted";
        EXPECT_LE(map.bucket_count(), grown * 2);
        ASSERT_EQ(static_cast<size_t>(live) + 1, map.size());
        for (int32_t i = kChurn; i < kChurn + live; ++i)
            ASSERT_EQ(i - live, map.find(i)->second) << i;
        EXPECT_EQ(map.end(), map.find(kChurn - 1));
    }
}

// A table emptied by erasures and then reserved for a new batch neither shrinks at the next
// insertion nor rebuilds while the batch goes in (a loader refilling the instance-ID map).
TEST(HashMap, ReserveAfterErasuresKeepsTheSizeForTheComingBatch)
{
    core::hash_map<int32_t, intptr_t> map(kMemTempAlloc);
    for (int32_t i = 0; i < 1000; ++i)
        map.emplace(i, i);
    for (int32_t i = 0; i < 1000; ++i)
        map.erase(i);
    map.reserve(1000);
    EXPECT_EQ(2048u, map.bucket_count());
    map.emplace(-1, 7);
    EXPECT_EQ(2048u, map.bucket_count()) << "no shrink right after the reserve";
    for (int32_t i = 1; i < 1000; ++i)
        map.emplace(i + 5000, i);
    EXPECT_EQ(2048u, map.bucket_count()) << "the erased buckets went at the reserve, not in a rebuild";
    EXPECT_EQ(1000u, map.size());
    EXPECT_EQ(7, map.find(-1)->second);
    EXPECT_EQ(999, map.find(5999)->second);
    EXPECT_EQ(map.end(), map.find(3));
}

// An element pointer kept across insertions is still held while the table was not rebuilt; an
// erasure or a rebuild makes it not held, and a pointer from elsewhere never is.
TEST(HashMap, HoldsKeptElementsUntilErasedOrRebuilt)
{
    core::hash_map<int32_t, intptr_t> map(kMemTempAlloc);
    map.reserve(100);
    std::vector<std::pair<int32_t, intptr_t>*> kept;
    for (int32_t i = 0; i < 100; ++i)
        kept.push_back(&*map.emplace(i, i).first);
    for (int32_t i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(map.holds(kept[i])) << i;
        EXPECT_EQ(i, kept[i]->first);
    }
    map.erase(40);
    EXPECT_FALSE(map.holds(kept[40]));
    EXPECT_TRUE(map.holds(kept[41]));
    std::pair<int32_t, intptr_t> outside{1, 1};
    EXPECT_FALSE(map.holds(&outside));
    EXPECT_FALSE(map.holds(nullptr));
    // Growing rebuilds the table: nothing kept from before is held.
    for (int32_t i = 100; i < 1000; ++i)
        map.emplace(i, i);
    for (int32_t i = 0; i < 100; ++i)
        EXPECT_FALSE(map.holds(kept[i])) << i;
    EXPECT_TRUE(map.holds(&*map.find(7)));
}

// Keys that other tables reserve as their empty and deleted markers are ordinary keys here.
TEST(HashMap, AnyKeyValueIsAllowed)
{
    core::hash_map<int32_t, int> map;
    const int32_t keys[] = {-1, -2, 0, INT32_MIN, INT32_MAX};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(map.emplace(keys[i], i).second);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i, map.find(keys[i])->second);
    EXPECT_EQ(1u, map.erase(-2));
    EXPECT_EQ(map.end(), map.find(-2));
    EXPECT_EQ(0, map.find(-1)->second);
}

// C-string keys compared by their text through the map's own hash and equality.
struct TextHash
{
    size_t operator()(const char* s) const noexcept { return core::HashBytesXX32(s, strlen(s)); }
};
struct TextEqual
{
    bool operator()(const char* a, const char* b) const noexcept { return strcmp(a, b) == 0; }
};

TEST(HashMap, CStringKeysMatchByText)
{
    core::hash_map<const char*, int, TextHash, TextEqual> map;
    map.insert_or_assign("Transform", 1);
    char probe[] = "Transform";
    ASSERT_NE(map.end(), map.find(probe));
    EXPECT_EQ(1, map.find(probe)->second);
    map.insert_or_assign(probe, 2); // same text: replaces the value
    EXPECT_EQ(1u, map.size());
    EXPECT_EQ(2, map.find("Transform")->second);
    EXPECT_EQ(map.end(), map.find("transform"));
}
} // namespace
