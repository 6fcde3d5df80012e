// Clips preload their kit sounds on a loading thread while the main thread plays, stops and updates
// other sounds and the mixer runs: run these under the tsan preset.
#include "SoundTestSupport.h"

#include <chrono>
#include <thread>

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
} // namespace
