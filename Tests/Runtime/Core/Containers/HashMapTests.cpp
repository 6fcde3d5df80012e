#include <gtest/gtest.h>

#include <map>
#include <random>

#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Strings/String.h"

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
}
