// Effect units come and go on the main thread while the kit's mixer thread runs them: run these
// under the tsan preset.
#include "AudioTestSupport.h"

#include <deque>
#include <memory>
#include <vector>

namespace
{
// Adds 300 probe units in turn to the four channel groups while a BlockPump is running, releasing
// the oldest whenever more than six are live, then checks that each probe was released exactly
// once and never processed after that.
TEST_F(AudioManagerTest, EffectUnitsReleasedWhileMixingAreNeverCalledAgain)
{
    manager->m_DSPBufferSize = 64;
    ASSERT_TRUE(Start());
    FMOD::System* system = manager->GetFMODSystem();
    EffectDefinitionHandle handle;
    ASSERT_TRUE(handle.Init(ProbeDefinition("Busy", kAudioEffectSideChainTarget)));
    FMOD::ChannelGroup* groups[] = {manager->GetChannelGroup_FX_IgnoreVolume(), manager->GetChannelGroup_FX_UseVolume(),
                                    manager->GetChannelGroup_NoFX_IgnoreVolume(),
                                    manager->GetChannelGroup_NoFX_UseVolume()};
    // The units get pointers into both containers. Both are declared before the pump, so they
    // outlive it even when a failed ASSERT returns early.
    std::deque<EffectProbe> probes(300);
    std::deque<std::vector<float>> sideChains;
    auto pump = std::make_unique<BlockPump>(system);
    pump->WaitForFirstBlock();
    std::vector<FMOD::DSP*> live;
    for (size_t i = 0; i < probes.size(); ++i)
    {
        sideChains.emplace_back(2 * 64, 0.0f);
        FMOD::DSP* unit = handle.CreateUnit(system, &probes[i], sideChains.back().data(), nullptr);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(groups[i % 4]->addDSP(unit, nullptr), FMOD_OK);
        live.push_back(unit);
        // At i = 6 the seventh unit goes in and unit 0 is released, so six remain for the last
        // loop.
        if (live.size() > 6)
        {
            ASSERT_EQ(live.front()->release(), FMOD_OK);
            live.erase(live.begin());
        }
        // Eight passes (i = 0, 40, ... 280) wait for a block, with the volume cycling through 0,
        // 0.5 and 1.
        if (i % 40 == 0)
        {
            manager->SetListenerVolume(static_cast<float>(i % 3) / 2.0f);
            pump->WaitForNextBlock();
        }
    }
    for (FMOD::DSP* unit : live)
        ASSERT_EQ(unit->release(), FMOD_OK);
    EXPECT_GT(pump->Blocks(), 0);
    pump.reset();
    int processes = 0;
    for (const EffectProbe& probe : probes)
    {
        EXPECT_EQ(probe.processesAfterRelease.load(), 0);
        EXPECT_EQ(probe.releases.load(), 1);
        processes += probe.processes.load();
    }
    EXPECT_GT(processes, 0);
}
} // namespace
