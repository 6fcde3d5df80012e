/*
 * Checks that the declaration cache creates one declaration per distinct layout, moves new ones
 * from its pending to its committed table, and keeps to that when several threads ask at once.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
class CountingDeclarationCache : public VertexDeclarationCache
{
  public:
    // Clear() has to run here: in the base destructor a virtual call would no longer reach this
    // class's DestroyDeclaration.
    ~CountingDeclarationCache() override { Clear(); }
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};

  protected:
    VertexDeclaration* CreateDeclaration(const VertexChannelLayout&) override
    {
        const int n = created.fetch_add(1) + 1;
        // Made-up addresses 16, 32, 48 and so on: distinct and non-null, used only for comparison
        // and never dereferenced.
        return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(n) * 16);
    }
    void DestroyDeclaration(VertexDeclaration*) override { destroyed.fetch_add(1); }
};

VertexChannelLayout LayoutWithLastByte(uint8_t last)
{
    VertexChannelLayout layout;
    // Zeroes every byte, padding included, so two layouts from this helper differ only in the
    // value passed in.
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[7].dimension = last;
    return layout;
}
} // namespace

TEST(VertexDeclarationCache, CreatesOncePerLayoutAndCommits)
{
    CountingDeclarationCache cache;
    const VertexChannelLayout a = LayoutWithLastByte(1), b = LayoutWithLastByte(2);
    VertexDeclaration* da = cache.GetVertexDeclaration(a);
    VertexDeclaration* db = cache.GetVertexDeclaration(b);
    EXPECT_NE(da, db); // differ only in the last byte
    EXPECT_EQ(da, cache.GetVertexDeclaration(a));
    EXPECT_EQ(2u, cache.GetPendingCount());
    cache.CommitPending();
    EXPECT_EQ(0u, cache.GetPendingCount());
    EXPECT_EQ(2u, cache.GetCommittedCount());
    EXPECT_EQ(da, cache.GetVertexDeclaration(a));
    EXPECT_EQ(0u, cache.GetPendingCount()); // answered from the committed table
    EXPECT_EQ(2, cache.created.load());
    cache.Clear();
    EXPECT_EQ(2, cache.destroyed.load());
    EXPECT_EQ(0u, cache.GetCommittedCount());
}

TEST(VertexDeclarationCache, ThreadsAskingOneNewLayoutCreateOneDeclaration)
{
    for (int round = 0; round < 10; ++round)
    {
        CountingDeclarationCache cache;
        // Commits layouts 100 to 109, so the threads mix look-ups of committed entries with
        // requests for layout 7, which is new to the cache.
        for (uint8_t i = 0; i < 10; ++i)
            cache.GetVertexDeclaration(LayoutWithLastByte(static_cast<uint8_t>(100 + i)));
        cache.CommitPending();
        std::vector<std::thread> threads;
        std::vector<VertexDeclaration*> seen(8);
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < 200; ++i)
                    {
                        cache.GetVertexDeclaration(LayoutWithLastByte(static_cast<uint8_t>(100 + i % 10)));
                        seen[static_cast<size_t>(t)] = cache.GetVertexDeclaration(LayoutWithLastByte(7));
                    }
                });
        for (std::thread& t : threads)
            t.join();
        for (VertexDeclaration* d : seen)
            EXPECT_EQ(seen[0], d);
        // Ten committed layouts plus one for layout 7, although 8 threads ask for it 200 times
        // each.
        EXPECT_EQ(11, cache.created.load());
    }
}
