// Voice frames and group levels change from two threads while the mixer thread mixes the voices:
// run these under the tsan preset.
#include "KitSoundTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Counts callback runs, so the test can tell how many voices had no matching answer.
std::atomic<int> g_StressRolloffCalls{0};
// Returns 0.5, unlike the 0.25 of the prepared answers, so a voice's audibility shows which of the
// two it used.
float StressRolloff(FMOD::Channel*, float)
{
    ++g_StressRolloffCalls;
    return 0.5f;
}

// The main thread moves the listener, prepares answers and updates, a second thread changes group
// levels and parents, and the pump keeps mixing. Results must stay exact in spite of this: 10
// callbacks per round, and a fixed audibility for each voice at the end.
TEST_F(SoundKitTest, VoiceFramesAndGroupLevelsChangeWhileTheMixerRuns)
{
    ASSERT_NE(StartVoices(64, 24, 6), nullptr);
    ASSERT_EQ(system->set3DRolloffCallback(&StressRolloff), FMOD_OK);
    const std::string wav = MakeAudio(TestAudioKind::Wav16, 12000, 1, 44100);
    FMOD::Sound* sample = Create(wav, FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL | FMOD_3D);
    ASSERT_NE(sample, nullptr);
    FMOD::ChannelGroup *near = nullptr, *far = nullptr;
    ASSERT_EQ(system->createChannelGroup("near", &near), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("far", &far), FMOD_OK);
    std::vector<FMOD::Channel*> voices;
    for (int i = 0; i < 20; ++i)
    {
        FMOD::Channel* voice = Play(sample);
        ASSERT_NE(voice, nullptr);
        // Odd voices go to `near` and even ones to `far`, so both groups carry voices while they
        // change.
        ASSERT_EQ(voice->setChannelGroup(i % 2 ? near : far), FMOD_OK);
        const FMOD_VECTOR position = {static_cast<float>(i), 0, 1};
        ASSERT_EQ(voice->set3DAttributes(&position, nullptr), FMOD_OK);
        voices.push_back(voice);
    }

    std::atomic<bool> done{false};
    {
        BlockPump pump(system);
        // Without this wait the rounds could start before any mixing does.
        pump.WaitForFirstBlock();
        // Group levels and parents change on another thread the whole time.
        std::thread levels(
            [&]
            {
                for (int i = 0; !done.load(); ++i)
                {
                    // Steps through 0, 0.25, 0.5, 0.75 and 1.
                    near->setVolume(static_cast<float>(i % 5) / 4.0f);
                    far->setMute(i % 3 == 0);
                    // Both back under the master, then one under the other (never a loop).
                    FMOD::ChannelGroup* master = nullptr;
                    if (i % 7 == 0 && system->getMasterChannelGroup(&master) == FMOD_OK)
                    {
                        // Nesting alternates: at i = 0 `near` goes under `far`, at i = 7 `far`
                        // goes under `near`. Without the return to the master first, the second
                        // step would close a loop.
                        master->addGroup(near);
                        master->addGroup(far);
                        (i % 2 ? near : far)->addGroup(i % 2 ? far : near);
                    }
                    std::this_thread::yield();
                }
            });
        for (int round = 0; round < 400; ++round)
        {
            for (size_t i = 0; i < voices.size(); ++i)
            {
                // Half the voices get an answer at their distance (i + 1 from a listener at z = 0
                // and x = -1), the others one that misses it.
                const float x = static_cast<float>(i + 1);
                // The voice stands at (i, 0, 1) and the listener at (-1, 0, 0). For i = 3 that
                // gives x = 4 and a distance of sqrt(17), about 4.12. Even voices get this plus 1,
                // which can't match.
                const float distance = std::sqrt(x * x + 0.0f * 0.0f + 1.0f * 1.0f);
                AnswerVoice(voices[i], static_cast<float>(20000 + (round * 37 + static_cast<int>(i)) % 40000),
                            i % 2 ? distance : distance + 1.0f, 0.25f);
            }
            const FMOD_VECTOR listener = {-1, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
            ASSERT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up), FMOD_OK);
            // Cleared right before update, so the count below belongs to this round alone.
            g_StressRolloffCalls = 0;
            ASSERT_EQ(system->update(), FMOD_OK);
            // Only the missed answers call back.
            EXPECT_EQ(g_StressRolloffCalls.load(), static_cast<int>(voices.size() / 2)) << round;
            // Waiting now and then spreads the 400 rounds over many blocks. Otherwise they might
            // finish within a few.
            if (round % 20 == 0)
                pump.WaitForNextBlock();
        }
        // The thread must be joined while the groups and `done`, which it holds by reference, are
        // in use by nobody else and still exist.
        done = true;
        levels.join();
        EXPECT_GT(pump.Blocks(), 0);
    }
    for (size_t i = 0; i < voices.size(); ++i)
    {
        float audibility = -1.0f;
        ASSERT_EQ(voices[i]->getAudibility(&audibility), FMOD_OK);
        // The expected values leave out group volume and mute, which stop at an unpredictable
        // step. Odd voices keep the answer's 0.25, even ones the callback's 0.5.
        EXPECT_EQ(audibility, i % 2 ? 0.25f : 0.5f) << i;
    }
}
// The voices that play, told gone by their end callbacks (main thread).
std::vector<FMOD::Channel*>* g_LiveVoices = nullptr;
// Compared with the number of starts, so a lost end or a doubled one shows.
int g_StressEnds = 0;
// Takes an ended voice out of the list so that the test stops using its handle. It can run inside
// stop and update, so the list may shrink during either call.
FMOD_RESULT ForgetEndedVoice(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    ++g_StressEnds;
    g_LiveVoices->erase(std::remove(g_LiveVoices->begin(), g_LiveVoices->end(), channel), g_LiveVoices->end());
    return FMOD_OK;
}

// Voices start on freed slots, end on the mixer thread, are stopped and moved while the mixer
// reads their entries in the voice table: each ends once, and the real ones are never more than
// the real count.
TEST_F(SoundKitTest, VoicesStartEndAndStopWhileTheMixerRuns)
{
    ASSERT_NE(StartVoices(64, 23, 5), nullptr);
    ASSERT_EQ(system->set3DRolloffCallback(&StressRolloff), FMOD_OK);
    // No loop flag: this sound runs out by itself, while the other one plays until it is stopped.
    FMOD::Sound* brief = Create(MakeAudio(TestAudioKind::Wav16, 2000, 1, 48000), FMOD_CREATESAMPLE | FMOD_3D);
    FMOD::Sound* loop =
        Create(MakeAudio(TestAudioKind::Wav16, 6000, 1, 44100), FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL | FMOD_3D);
    ASSERT_NE(brief, nullptr);
    ASSERT_NE(loop, nullptr);
    std::vector<FMOD::Channel*> live;
    // Set before the first voice starts, because the callback uses it without a null check.
    g_LiveVoices = &live;
    g_StressEnds = 0;
    int starts = 0;
    {
        BlockPump pump(system);
        pump.WaitForFirstBlock();
        for (int round = 0; round < 600; ++round)
        {
            FMOD::Channel* channel = nullptr;
            const FMOD_RESULT started =
                system->playSound(FMOD_CHANNEL_FREE, round % 3 == 0 ? loop : brief, false, &channel);
            // Finding no free channel is a normal answer here, as looping voices pile up. Such a
            // round adds nothing to `starts`.
            ASSERT_TRUE(started == FMOD_OK || started == FMOD_ERR_CHANNEL_ALLOC) << started;
            if (started == FMOD_OK)
            {
                ++starts;
                // Listed before the callback is attached, so an end always finds its entry.
                live.push_back(channel);
                ASSERT_EQ(channel->setCallback(&ForgetEndedVoice), FMOD_OK);
                const FMOD_VECTOR position = {static_cast<float>(round % 17), 0, static_cast<float>(round % 5)};
                ASSERT_EQ(channel->set3DAttributes(&position, nullptr), FMOD_OK);
                ASSERT_EQ(channel->setVolume(static_cast<float>(round % 4) / 3.0f), FMOD_OK);
            }
            if (round % 7 == 0 && !live.empty())
            {
                // The index moves with the round: round 21 with 10 live voices stops number 1. The
                // callback erases the entry, so no iterator is held across this call.
                ASSERT_EQ(live[static_cast<size_t>(round) % live.size()]->stop(), FMOD_OK);
            }
            const FMOD_VECTOR listener = {static_cast<float>(round % 11) - 5.0f, 0, 0}, forward = {0, 0, 1},
                              up = {0, 1, 0};
            ASSERT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up), FMOD_OK);
            for (FMOD::Channel* voice : live)
            {
                FMOD_VECTOR at = {};
                ASSERT_EQ(voice->get3DAttributes(&at, nullptr), FMOD_OK);
                // Height is left out because the voices and the listener are both at y = 0.
                const float x = at.x - listener.x, z = at.z;
                AnswerVoice(voice, 40000.0f, std::sqrt(x * x + 0.0f * 0.0f + z * z), 0.5f);
            }
            ASSERT_EQ(system->update(), FMOD_OK);
            // Counted after update, which may have removed voices from the list. The limit of 5 is
            // the last number given to StartVoices.
            int real = 0;
            for (FMOD::Channel* voice : live)
            {
                bool isVirtual = true;
                ASSERT_EQ(voice->isVirtual(&isVirtual), FMOD_OK);
                real += isVirtual ? 0 : 1;
            }
            EXPECT_LE(real, 5) << round;
        }
        EXPECT_GT(pump.Blocks(), 0);
    }
    // Each stop must remove its voice through the end callback, or this loop would not finish.
    while (!live.empty())
        ASSERT_EQ(live.back()->stop(), FMOD_OK);
    // Holds whether a voice ran out, was stopped in a round or was stopped just above.
    EXPECT_EQ(g_StressEnds, starts);
    g_LiveVoices = nullptr;
}
} // namespace
