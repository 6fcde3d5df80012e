// Clips preload their kit sounds on a loading thread while the main thread plays, stops and updates
// other sounds and the mixer runs: run these under the tsan preset.
#include "SoundTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
TEST_F(SoundLayerTest, PreloadingOnALoadingThreadWhilePlayingOnTheMainThread)
{
    const std::string wav = MakeFile(TestAudioKind::Wav16, "busy.wav", 9600, 2, 48000);
    const std::string ogg = MakeFile(TestAudioKind::Ogg, "busy.ogg", 9600, 1, 48000);
    std::vector<AudioClip*> preloaded;
    for (int i = 0; i < 24; ++i)
    {
        AudioClip* clip = MakeClip(i % 2 ? wav : ogg, i % 2 ? 2 : 1, 48000, 0.2f, i % 3 == 0 ? 1 : 0);
        clip->m_LoadInBackground = i % 4 == 0;
        preloaded.push_back(clip);
    }
    AudioClip* played = MakeClip(wav, 2, 48000, 0.2f);
    AudioClip* streamed = MakeClip(ogg, 1, 48000, 0.2f, SampleClip::kStreaming);
    streamed->m_Length = 1.0f;

    BlockPump pump(manager->GetFMODSystem());
    pump.WaitForFirstBlock();
    std::thread loader(
        [&]
        {
            for (AudioClip* clip : preloaded)
                clip->PrepareLoadedData();
        });
    std::vector<SoundChannel> channels;
    for (int round = 0; round < 300; ++round)
    {
        SoundChannel channel = (round % 2 ? played : streamed)->CreateChannel(round % 3 == 0, 0);
        if (channel.IsAlive())
            channels.push_back(channel);
        if (round % 5 == 0 && !channels.empty())
        {
            if (channels.front().IsAlive())
                channels.front()->Stop();
            channels.erase(channels.begin());
        }
        if (round % 7 == 0 && !channels.empty() && channels.back().IsAlive())
            channels.back()->SetPositionPCM(static_cast<unsigned int>(round * 10));
        sounds->Update();
        manager->GetFMODSystem()->update();
    }
    loader.join();
    for (AudioClip* clip : preloaded)
        clip->OnAfterLoad(2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto allLoaded = [&]
    {
        for (AudioClip* clip : preloaded)
            if (clip->GetLoadState() != SoundHandle::kLoadStateLoaded)
                return false;
        return true;
    };
    while (!allLoaded() && std::chrono::steady_clock::now() < deadline)
    {
        sounds->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(allLoaded());
    for (SoundChannel& channel : channels)
        if (channel.IsAlive())
            channel->Stop();
}

// Queue-fed clips: a producer thread appends while the stream thread takes, and the clip goes
// while its sound still streams.
TEST_F(SoundLayerTest, FedClipsGoWhileTheirStreamIsReadAndAProducerAppends)
{
    BlockPump pump(manager->GetFMODSystem());
    pump.WaitForFirstBlock();
    int producerTag = 0;
    for (int round = 0; round < 12; ++round)
    {
        auto* clip =
            static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->m_Channels = 1;
        clip->m_Frequency = 22050;
        AudioClip::LegacyData& legacy = *clip->GetLegacyData();
        legacy.m_Movie = &producerTag;
        legacy.m_NeedsCreate = true;
        std::atomic<bool> stop{false};
        std::thread producer(
            [&]
            {
                const std::vector<int16_t> block(512, 1000);
                while (!stop.load())
                {
                    clip->QueueAudioData(block.data(), block.size() * sizeof(int16_t));
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
        ASSERT_TRUE(clip->IsLegacyReady());
        SoundChannel channel = clip->CreateChannel(false, 0);
        for (int frame = 0; frame < 5; ++frame)
        {
            pump.WaitForNextBlock();
            sounds->Update();
            manager->GetFMODSystem()->update();
        }
        stop = true;
        producer.join();
        // The channel keeps the sound (and its stream) alive past the clip.
        DestroySingleObject(clip);
        pump.WaitForNextBlock();
        if (channel.IsAlive())
            channel->Stop();
        sounds->Update();
    }
}
} // namespace
