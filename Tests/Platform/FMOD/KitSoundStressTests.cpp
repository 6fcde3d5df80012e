// Voices, streams and opens change on the main thread while the mixer, stream and loader threads
// run: run these under the tsan preset.
#include "KitSoundTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// A user stream whose frame f sounds as f + 1 (exact in a float): the output shows any frame the
// ring lost, repeated or tore. The stream thread reads it; seeks come from the main thread.
std::atomic<uint32_t> g_CountingNext{0};

FMOD_RESULT ReadCounting(FMOD::Sound*, void* data, unsigned int bytes)
{
    float* out = static_cast<float*>(data);
    for (unsigned int i = 0; i < bytes / sizeof(float); ++i)
        out[i] = static_cast<float>(g_CountingNext++ + 1);
    return FMOD_OK;
}

FMOD_RESULT SeekCounting(FMOD::Sound*, int, unsigned int position, FMOD_TIMEUNIT)
{
    g_CountingNext = position;
    return FMOD_OK;
}

// A mono 48 kHz float stream of `frames` counting frames (`info`: the fixture's defaults).
FMOD_RESULT CreateCountingStream(FMOD::System* system, FMOD_CREATESOUNDEXINFO info, uint32_t frames,
                                 FMOD::Sound** sound)
{
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.length = frames * sizeof(float);
    info.pcmreadcallback = &ReadCounting;
    info.pcmsetposcallback = &SeekCounting;
    return system->createSound("counting", FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_LOOP_OFF, &info, sound);
}

TEST_F(SoundKitTest, StreamRingHandsEveryFrameOverOnceWhileTheStreamThreadRefillsIt)
{
    constexpr unsigned int kBlock = 256;
    ASSERT_NE(StartVoices(kBlock), nullptr);
    g_CountingNext = 0;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(CreateCountingStream(system, Info(), 1u << 22, &sound), FMOD_OK);
    const size_t before = Output()[0].size();
    FMOD::Channel* channel = Play(sound);
    ASSERT_NE(channel, nullptr);

    uint32_t state = 7;
    auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
    std::vector<std::pair<size_t, uint32_t>> seeks; // output frame (after `before`), stream frame
    size_t mixed = 0;
    for (int round = 0; round < 400; ++round)
    {
        // Mix only what is read ahead, as a real output finds it: a refill that never comes (a
        // lost wake of the stream thread) stops the test here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        unsigned int percent = 0;
        while (sound->getOpenState(nullptr, &percent, nullptr, nullptr) == FMOD_OK && percent < 10)
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stream thread stopped refilling";
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const unsigned int blocks = 1 + next() % 6;
        Mix(blocks);
        mixed += static_cast<size_t>(blocks) * kBlock;
        if (round % 50 == 49)
        {
            const uint32_t frame = next() % (1u << 21);
            ASSERT_EQ(channel->setPosition(frame, FMOD_TIMEUNIT_PCM), FMOD_OK);
            seeks.emplace_back(mixed, frame);
        }
    }

    const std::vector<float> output = Output()[0];
    ASSERT_EQ(output.size(), before + mixed);
    float expected = 1.0f;
    size_t seek = 0;
    for (size_t f = 0; f < mixed; ++f)
    {
        if (seek < seeks.size() && seeks[seek].first == f)
            expected = static_cast<float>(seeks[seek++].second + 1);
        ASSERT_EQ(output[before + f], expected) << "output frame " << f;
        expected += 1.0f;
    }
    EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(SoundKitTest, WaitingForTheStreamThreadFindsTheRingHalfFullAtLeastAndMixingAllOfItNeverStarves)
{
    FMOD::System* unstarted = nullptr;
    ASSERT_EQ(FMOD::System_Create(&unstarted), FMOD_OK);
    EXPECT_EQ(FMOD::StandIn::WaitForStreams(unstarted), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(FMOD::StandIn::WaitForStreams(nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(unstarted->release(), FMOD_OK);

    constexpr unsigned int kBlock = 256;
    constexpr unsigned int kReadAhead = 32768; // the kit's ring, in frames
    constexpr uint32_t kLength = 1u << 20;
    ASSERT_NE(StartVoices(kBlock), nullptr);
    g_CountingNext = 0;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(CreateCountingStream(system, Info(), kLength, &sound), FMOD_OK);
    const size_t before = Output()[0].size();
    FMOD::Channel* channel = Play(sound);
    ASSERT_NE(channel, nullptr);

    // A second waiter: every wait ends, whoever else waits.
    std::atomic<bool> done{false};
    std::atomic<int> otherWaits{0};
    std::thread other(
        [&]
        {
            while (!done.load())
            {
                EXPECT_EQ(FMOD::StandIn::WaitForStreams(system), FMOD_OK);
                ++otherWaits;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });

    std::vector<std::pair<size_t, uint32_t>> seeks; // output frame (after `before`), stream frame
    size_t mixed = 0;
    uint32_t played = 0; // stream frames sounded since the last seek's frame
    uint32_t from = 0;
    bool playing = true;
    for (int round = 0; playing && round < 2000; ++round)
    {
        ASSERT_EQ(FMOD::StandIn::WaitForStreams(system), FMOD_OK);
        unsigned int percent = 0;
        bool starving = true;
        ASSERT_EQ(sound->getOpenState(nullptr, &percent, &starving, nullptr), FMOD_OK);
        EXPECT_FALSE(starving) << "round " << round;
        // The stream thread tops a ring up once half of it is free: at rest it is at least half
        // full unless the stream's end is in it.
        const uint32_t left = kLength - (from + played);
        if (left > kReadAhead)
        {
            EXPECT_GE(percent, 50u) << "round " << round;
        }
        const unsigned int blocks = std::max(1u, percent * (kReadAhead / kBlock) / 100);
        Mix(blocks);
        mixed += static_cast<size_t>(blocks) * kBlock;
        played += std::min<uint32_t>(left, blocks * kBlock);
        // How many frames a round mixes follows the stream thread's timing, so the stream may end
        // in any round: only a channel still playing is sought.
        ASSERT_EQ(channel->isPlaying(&playing), FMOD_OK);
        if (playing && round % 9 == 4)
        {
            from = static_cast<uint32_t>((static_cast<uint64_t>(round) * 2654435761u) % (kLength - kReadAhead));
            played = 0;
            ASSERT_EQ(channel->setPosition(from, FMOD_TIMEUNIT_PCM), FMOD_OK);
            seeks.emplace_back(mixed, from);
        }
    }
    EXPECT_FALSE(playing);
    done = true;
    other.join();
    EXPECT_GT(otherWaits.load(), 0);

    // Frame by frame the stream in order, no silence before its end (no round starved).
    const std::vector<float> output = Output()[0];
    ASSERT_EQ(output.size(), before + mixed);
    float expected = 1.0f;
    size_t seek = 0;
    size_t f = 0;
    for (; f < mixed && expected <= static_cast<float>(kLength); ++f)
    {
        if (seek < seeks.size() && seeks[seek].first == f)
            expected = static_cast<float>(seeks[seek++].second + 1);
        ASSERT_EQ(output[before + f], expected) << "output frame " << f;
        expected += 1.0f;
    }
    EXPECT_EQ(seek, seeks.size());
    for (; f < mixed; ++f)
        ASSERT_EQ(output[before + f], 0.0f) << "after the end, output frame " << f;
    EXPECT_EQ(sound->release(), FMOD_OK);
}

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
