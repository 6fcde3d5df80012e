// Voices, streams and opens change on the main thread while the mixer, stream and loader threads
// run: run these under the tsan preset.
#include "KitSoundTestSupport.h"

#include <chrono>
#include <thread>

namespace
{
TEST_F(SoundKitTest, VoicesAndStreamsChangeWhileEveryKitThreadRuns)
{
    ASSERT_NE(StartVoices(64, 24, 6), nullptr);
    const std::string ogg = MakeAudio(TestAudioKind::Ogg, 24000, 2);
    const std::string wav = MakeAudio(TestAudioKind::Wav16, 12000, 1, 44100);
    FMOD::Sound* sample = Create(wav, FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL | FMOD_3D);
    FMOD::Sound* compressed = Create(ogg, FMOD_CREATECOMPRESSEDSAMPLE | FMOD_LOOP_NORMAL);
    ASSERT_NE(sample, nullptr);
    ASSERT_NE(compressed, nullptr);
    std::vector<FMOD::Sound*> streams;
    for (int i = 0; i < 3; ++i)
        streams.push_back(Create(ogg, FMOD_CREATESTREAM | FMOD_LOOP_NORMAL));

    uint32_t state = 99;
    auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
    std::vector<FMOD::Channel*> live;
    {
        BlockPump pump(system);
        pump.WaitForFirstBlock();
        for (int round = 0; round < 600; ++round)
        {
            switch (next() % 8)
            {
            case 0:
            case 1:
            {
                FMOD::Sound* sounds[] = {sample, compressed, streams[next() % streams.size()]};
                FMOD::Channel* channel = nullptr;
                if (system->playSound(FMOD_CHANNEL_FREE, sounds[next() % 3], false, &channel) == FMOD_OK)
                    live.push_back(channel);
                break;
            }
            case 2:
                if (!live.empty())
                {
                    const size_t victim = next() % live.size();
                    live[victim]->stop();
                    live.erase(live.begin() + static_cast<long>(victim));
                }
                break;
            case 3:
                if (!live.empty())
                    live[next() % live.size()]->setPosition(next() % 11000, FMOD_TIMEUNIT_PCM);
                break;
            case 4:
                if (!live.empty())
                {
                    FMOD::Channel* channel = live[next() % live.size()];
                    channel->setVolume(static_cast<float>(next() % 100) / 100.0f);
                    channel->setFrequency(static_cast<float>(20000 + next() % 60000));
                    const FMOD_VECTOR position = {static_cast<float>(next() % 20), 0, 1};
                    channel->set3DAttributes(&position, nullptr);
                }
                break;
            case 5:
            {
                // An open that is sometimes given up before it ends.
                FMOD::Sound* opening = nullptr;
                if (system->createSound(ogg.c_str(), FMOD_CREATESTREAM | FMOD_NONBLOCKING, nullptr, &opening) ==
                    FMOD_OK)
                {
                    if (next() % 2 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(next() % 3000));
                    opening->release();
                }
                break;
            }
            default:
                system->update();
                // Ended voices are gone after the update.
                for (size_t i = 0; i < live.size();)
                {
                    bool playing = false;
                    if (live[i]->isPlaying(&playing) != FMOD_OK)
                        live.erase(live.begin() + static_cast<long>(i));
                    else
                        ++i;
                }
                break;
            }
            if (round % 40 == 0)
                pump.WaitForNextBlock();
        }
        EXPECT_GT(pump.Blocks(), 0);
    }
    for (FMOD::Sound* stream : streams)
        EXPECT_EQ(stream->release(), FMOD_OK);
}
} // namespace
