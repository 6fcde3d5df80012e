// The graph changes on the main thread while the mixer thread mixes: run these under the tsan preset.
#include "KitTestSupport.h"

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace
{
TEST_F(KitTest, UnitsReleasedWhileMixingAreNeverCalledAgain)
{
    // Blocks of 32 frames are short, so the graph changes meet many block boundaries.
    ASSERT_NE(Start(32), nullptr);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("busy", &group), FMOD_OK);
    std::vector<TestUnit*> units;
    for (int i = 0; i < 400; ++i)
        units.push_back(&Unit(i % 2 ? TestUnit::Gain : TestUnit::Source, 0.5f));
    {
        BlockPump pump(system);
        pump.WaitForFirstBlock();
        std::vector<FMOD::DSP*> live;
        for (size_t i = 0; i < units.size(); ++i)
        {
            FMOD::DSP* dsp = MakeUnit(*units[i]);
            ASSERT_NE(dsp, nullptr);
            ASSERT_EQ(group->addDSP(dsp, nullptr), FMOD_OK);
            live.push_back(dsp);
            // A fourth unit triggers a release, so three stay linked between turns.
            if (live.size() > 3)
            {
                // Oldest first, from the bottom of the chain, and sometimes from its middle.
                const size_t victim = i % 3 == 0 ? live.size() / 2 : 0;
                // With four live units the victim is index 2 when i is a multiple of 3, otherwise
                // index 0. Taking one from the middle makes the units on both sides of it join up
                // while a block may be running.
                ASSERT_EQ(live[victim]->release(), FMOD_OK);
                live.erase(live.begin() + static_cast<long>(victim));
            }
            if (i % 50 == 0)
            {
                group->setVolume(static_cast<float>(i % 7) / 7.0f);
                // Without these waits the loop could be over before the mixer had met many of its
                // graphs.
                pump.WaitForNextBlock();
            }
        }
        for (FMOD::DSP* dsp : live)
            ASSERT_EQ(dsp->release(), FMOD_OK);
        EXPECT_GT(pump.Blocks(), 0);
    }
    int reads = 0;
    for (const TestUnit* unit : units)
    {
        // The counters are read after the pump's scope has ended.
        EXPECT_EQ(unit->readsAfterRelease.load(), 0);
        EXPECT_EQ(unit->releases.load(), 1);
        reads += unit->reads.load();
    }
    // With no reads at all, the zero checked above would prove nothing.
    EXPECT_GT(reads, 0);
}

TEST_F(KitTest, GroupsComeAndGoWhileMixing)
{
    ASSERT_NE(Start(32), nullptr);
    TestUnit& source = Unit(TestUnit::Source, 0.25f);
    // One unit serves all rounds: releasing the inner group has to unlink it without releasing it.
    FMOD::DSP* sourceUnit = MakeUnit(source);
    BlockPump pump(system);
    pump.WaitForFirstBlock();
    for (int round = 0; round < 200; ++round)
    {
        FMOD::ChannelGroup* outer = nullptr;
        FMOD::ChannelGroup* inner = nullptr;
        ASSERT_EQ(system->createChannelGroup("outer", &outer), FMOD_OK);
        ASSERT_EQ(system->createChannelGroup("inner", &inner), FMOD_OK);
        ASSERT_EQ(outer->addGroup(inner), FMOD_OK);
        FMOD::DSP* head = nullptr;
        inner->getDSPHead(&head);
        ASSERT_EQ(head->addInput(sourceUnit, nullptr), FMOD_OK);
        outer->setMute(round % 2 == 0);
        // Outer goes first, so inner moves to the master with the source still linked and is
        // released from there.
        ASSERT_EQ(outer->release(), FMOD_OK);
        ASSERT_EQ(inner->release(), FMOD_OK);
    }
    EXPECT_EQ(source.readsAfterRelease.load(), 0);
}
// Played units are pulled at their voices' rates while the main thread retunes, pauses, stops and
// releases them.
TEST_F(KitTest, PlayedUnitsRetunedAndReleasedWhileMixingAreNeverCalledAgain)
{
    ASSERT_NE(Start(32), nullptr);
    std::vector<TestUnit*> units;
    for (int i = 0; i < 120; ++i)
        units.push_back(&Unit(TestUnit::Source, 0.125f));
    // Different rates make the mixer pull different numbers of frames for a block; 0 is the edge
    // case.
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 0.0f};
    {
        BlockPump pump(system);
        pump.WaitForFirstBlock();
        std::vector<std::pair<FMOD::DSP*, FMOD::Channel*>> live;
        for (size_t i = 0; i < units.size(); ++i)
        {
            FMOD::DSP* dsp = MakeUnit(*units[i]);
            ASSERT_NE(dsp, nullptr);
            FMOD::Channel* channel = nullptr;
            // Every fourth unit starts paused.
            ASSERT_EQ(system->playDSP(FMOD_CHANNEL_FREE, dsp, i % 4 == 0, &channel), FMOD_OK);
            live.emplace_back(dsp, channel);
            for (size_t k = 0; k < live.size(); ++k)
            {
                // Results are not checked, because a channel stopped below can stay in the list
                // and be asked again on later turns. Voices next to each other get different
                // rates: at i = 1, 44100 and 48000.
                live[k].second->setFrequency(rates[(i + k) % 5]);
                live[k].second->setPaused((i + k) % 3 == 0);
            }
            if (i % 5 == 0)
                live.front().second->stop(); // the unit stays; its voice goes
            if (live.size() > 6)
            {
                // The unit is released without stopping its channel first, so its voice may still
                // be playing.
                ASSERT_EQ(live.front().first->release(), FMOD_OK);
                live.erase(live.begin());
            }
            if (i % 20 == 0)
            {
                system->update();
                pump.WaitForNextBlock();
            }
        }
        for (const auto& played : live)
            ASSERT_EQ(played.first->release(), FMOD_OK);
        EXPECT_GT(pump.Blocks(), 0);
    }
    int reads = 0;
    for (const TestUnit* unit : units)
    {
        EXPECT_EQ(unit->readsAfterRelease.load(), 0);
        EXPECT_EQ(unit->releases.load(), 1);
        reads += unit->reads.load();
    }
    EXPECT_GT(reads, 0);
}
// On-demand requests from several threads at once: each returns only once its blocks are mixed,
// and no request (or wake of the mixer) is lost.
TEST_F(KitTest, OnDemandRequestsFromSeveralThreadsAreEachMixedBeforeTheyReturn)
{
    constexpr unsigned int kBlock = 32;
    ASSERT_NE(Start(kBlock), nullptr);
    // Joins the two 32-bit halves: high 1 and low 5 give 2^32 + 5.
    auto clock = [this]
    {
        unsigned int high = 0, low = 0;
        system->getDSPClock(&high, &low);
        return (static_cast<uint64_t>(high) << 32) | low;
    };
    const uint64_t start = clock();
    std::atomic<uint64_t> requested{0};
    std::atomic<int> early{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 250; ++i)
                {
                    // One to three blocks, staggered by thread: thread 0 asks for 1, 2, 3 and
                    // thread 1 for 2, 3, 1.
                    const unsigned int blocks = 1 + static_cast<unsigned int>((i + t) % 3);
                    const uint64_t before = clock();
                    if (FMOD::StandIn::MixBlocks(system, blocks) != FMOD_OK)
                        return;
                    // Counted only after the request has succeeded.
                    requested += blocks;
                    // Only a lower bound can be checked, since other threads move the clock too.
                    // Two blocks asked for at clock 320 must leave it at 384 or later.
                    if (clock() < before + static_cast<uint64_t>(blocks) * kBlock)
                        ++early;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(early.load(), 0);
    // No pump runs here, so the clock moves by these requests alone. When all succeed, the threads
    // ask for 499, 500, 501 and 499 blocks: 1999 * 32 = 63968 frames. A lost request would leave
    // the clock short.
    EXPECT_EQ(clock() - start, requested.load() * kBlock);
}
} // namespace
