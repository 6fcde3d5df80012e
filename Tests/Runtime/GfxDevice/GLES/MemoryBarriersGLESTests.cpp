// The barrier record alone: for every kind, a use after a write issues the kind's bit once at the
// flush whose mask holds it, and a later use of the same write issues nothing; outside the mask it
// stays pending.
#include "Runtime/GfxDevice/GLES/MemoryBarriersGLES.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
std::vector<uint32_t> g_Issued;
void RecordIssue(uint32_t bits)
{
    g_Issued.push_back(bits);
}
} // namespace

TEST(MemoryBarriersGLESTest, EveryKindIsIssuedOnceAfterAWriteByTheFlushWhoseMaskHoldsIt)
{
    for (int kind = 0; kind < kBarrierKindCountGLES; ++kind)
    {
        const uint32_t bit = kBarrierBitsGLES[kind];
        MemoryBarriersGLES barriers;
        barriers.Flush(&RecordIssue); // time moves past the first write's stamp
        const uint64_t written = barriers.WriteStamp();
        barriers.Flush(&RecordIssue); // the writing call's own flush
        g_Issued.clear();

        // A mask without the kind keeps it pending.
        barriers.Need(kind, written);
        barriers.mask = ~bit;
        barriers.Flush(&RecordIssue);
        EXPECT_TRUE(g_Issued.empty()) << "kind " << kind;
        EXPECT_EQ(barriers.pending, bit) << "kind " << kind;

        barriers.mask = bit;
        barriers.Flush(&RecordIssue);
        EXPECT_EQ(g_Issued, std::vector<uint32_t>{bit}) << "kind " << kind;
        EXPECT_EQ(barriers.pending, 0u) << "kind " << kind;
        EXPECT_EQ(barriers.mask, kBarrierMaskDrawGLES) << "the mask returns to the draw mask; kind " << kind;

        g_Issued.clear();
        barriers.Need(kind, written);
        barriers.mask = bit;
        barriers.Flush(&RecordIssue);
        barriers.IssueNow(kind, written, &RecordIssue);
        EXPECT_TRUE(g_Issued.empty()) << "the write is covered; kind " << kind;
        EXPECT_EQ(barriers.pending, 0u) << "kind " << kind;
    }
}

// What the record answers for a write after the sequence before it: the last flush's issues.
TEST(MemoryBarriersGLESTest, AWriteIsCoveredOnlyByABarrierIssuedAfterIt)
{
    const uint32_t storage = kBarrierBitsGLES[kBarrierShaderStorageGLES];
    const struct
    {
        const char* name;
        void (*run)(MemoryBarriersGLES& barriers);
        std::vector<uint32_t> issued;
    } kCases[] = {
        {"a barrier issued at once while a call binds does not cover that call's writes",
         [](MemoryBarriersGLES& b)
         {
             const uint64_t read = b.WriteStamp();
             b.Flush(&RecordIssue);
             b.Need(kBarrierShaderStorageGLES, read);
             const uint64_t written = b.WriteStamp();
             b.IssueNow(kBarrierAtomicCounterGLES, read, &RecordIssue); // a counter moving slots
             b.Flush(&RecordIssue);
             g_Issued.clear();
             b.Need(kBarrierShaderStorageGLES, written);
             b.Flush(&RecordIssue);
         },
         {storage}},
        {"a kind a mask kept pending covers, once issued, a write made while it waited",
         [](MemoryBarriersGLES& b)
         {
             const uint64_t first = b.WriteStamp();
             b.Flush(&RecordIssue);
             b.Need(kBarrierCommandGLES, first);
             b.Flush(&RecordIssue); // the draw mask keeps the command kind
             const uint64_t second = b.WriteStamp();
             b.Flush(&RecordIssue);
             b.mask = kBarrierMaskIndirectDrawGLES;
             b.Flush(&RecordIssue);
             g_Issued.clear();
             b.Need(kBarrierCommandGLES, second);
             b.mask = kBarrierMaskIndirectDrawGLES;
             b.Flush(&RecordIssue);
         },
         {}},
    };
    for (const auto& c : kCases)
    {
        MemoryBarriersGLES barriers;
        barriers.Flush(&RecordIssue);
        g_Issued.clear();
        c.run(barriers);
        EXPECT_EQ(g_Issued, c.issued) << c.name;
        EXPECT_EQ(barriers.pending, 0u) << c.name;
    }
}
