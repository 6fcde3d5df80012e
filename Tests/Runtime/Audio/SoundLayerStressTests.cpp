// Clips preload their kit sounds on a loading thread while the main thread plays, stops and updates
// other sounds and the mixer runs: run these under the tsan preset.
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "SoundTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
// The main thread creates, stops, seeks and updates channels for 300 rounds while `loader`
// prepares 24 clips and the block pump keeps the mixer going. Only after the loader has joined are
// the clips finished with `OnAfterLoad` and polled until each reports the loaded state. The checks
// themselves are few, because the point is that the three sides overlap.
TEST_F(SoundLayerTest, PreloadingOnALoadingThreadWhilePlayingOnTheMainThread)
{
    const std::string wav = MakeFile(TestAudioKind::Wav16, "busy.wav", 9600, 2, 48000);
    const std::string ogg = MakeFile(TestAudioKind::Ogg, "busy.ogg", 9600, 1, 48000);
    std::vector<AudioClip*> preloaded;
    for (int i = 0; i < 24; ++i)
    {
        // The index spreads the variants: clip 0 is a mono Ogg with 1 as its last argument and
        // loads in the background, clip 1 is a stereo WAV with neither. The channel count must
        // follow the file, so both use the same `i % 2`.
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
        // Odd rounds take the sample clip and even rounds the streamed one, and every third round
        // passes true for the paused argument.
        SoundChannel channel = (round % 2 ? played : streamed)->CreateChannel(round % 3 == 0, 0);
        if (channel.IsAlive())
            channels.push_back(channel);
        // At most 300 channels are added and 60 rounds remove one, so up to 240 handles pile up
        // and the manager's lists stay busy.
        if (round % 5 == 0 && !channels.empty())
        {
            // A sound may have ended by itself since its channel was stored, so the handle is
            // tested before it is dereferenced.
            if (channels.front().IsAlive())
                channels.front()->Stop();
            channels.erase(channels.begin());
        }
        // The largest seek is round 294, to frame 2940, well inside the file's 9600 frames.
        if (round % 7 == 0 && !channels.empty() && channels.back().IsAlive())
            channels.back()->SetPositionPCM(static_cast<unsigned int>(round * 10));
        // The sound manager's update must stay on the main thread; it halts anywhere else.
        sounds->Update();
        manager->GetFMODSystem()->update();
    }
    // From here on no other thread of the test touches the clips, so the main thread may complete
    // their loading.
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
    // Loads advance through the manager's updates, so merely sleeping would not finish them. The
    // deadline turns a load that hangs into a failed expectation.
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
    // Only the address is used, to give `m_Movie` a non-null value.
    int producerTag = 0;
    for (int round = 0; round < 12; ++round)
    {
        auto* clip =
            static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Format and legacy fields are written before the producer starts; the thread's creation
        // then orders these writes before its first read.
        clip->m_Channels = 1;
        clip->m_Frequency = 22050;
        AudioClip::LegacyData& legacy = *clip->GetLegacyData();
        legacy.m_Movie = &producerTag;
        legacy.m_NeedsCreate = true;
        std::atomic<bool> stop{false};
        std::thread producer(
            [&]
            {
                // A block is 512 mono samples, about 23 ms at 22050 Hz, but one is queued roughly
                // every 200 microseconds, so the queue grows much faster than playback drains it.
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
        // The producer calls into the clip, so it has to be stopped and joined before the clip is
        // destroyed.
        stop = true;
        producer.join();
        // The channel keeps the sound (and its stream) alive past the clip.
        DestroySingleObject(clip);
        // At least one block is mixed with the clip gone and its channel not yet stopped, which is
        // the overlap under test.
        pump.WaitForNextBlock();
        if (channel.IsAlive())
            channel->Stop();
        sounds->Update();
    }
}

// Stand-ins for the managed side of script-fed clips: object handles are counted, and a reader or
// position call on a handle already given back is a fault (the clip went while a kit thread read).
struct ScriptSide
{
    // Guards `liveObjects` and `nextObject`; the counters are atomic and need no lock.
    std::mutex lock;
    std::set<uintptr_t> liveObjects;
    // Counting from 1 keeps 0 from ever being handed out as an object handle.
    uintptr_t nextObject = 1;
    std::atomic<int> liveArrays{0};
    std::atomic<int> reads{0};
    std::atomic<int> seeks{0};
    std::atomic<int> callsOnFreedHandles{0};
};
ScriptSide& Side()
{
    static ScriptSide side;
    return side;
}

// Takes the lock itself, so a caller must not already hold it: the mutex is not recursive.
bool IsLive(uintptr_t object)
{
    std::lock_guard<std::mutex> lock(Side().lock);
    return Side().liveObjects.count(object) != 0;
}

AudioScriptHooks ScriptFedHooks()
{
    AudioScriptHooks hooks;
    hooks.newObjectHandle = [](Object&) -> uintptr_t
    {
        std::lock_guard<std::mutex> lock(Side().lock);
        const uintptr_t object = Side().nextObject++;
        Side().liveObjects.insert(object);
        return object;
    };
    hooks.freeObjectHandle = [](uintptr_t object)
    {
        std::lock_guard<std::mutex> lock(Side().lock);
        Side().liveObjects.erase(object);
    };
    hooks.newFloatArray = [](uint32_t length) -> uintptr_t
    {
        ++Side().liveArrays;
        // An array handle is the address of a heap vector, which `freeFloatArray` must cast back
        // to the same type and delete.
        return reinterpret_cast<uintptr_t>(new std::vector<float>(length));
    };
    hooks.freeFloatArray = [](uintptr_t array)
    {
        --Side().liveArrays;
        delete reinterpret_cast<std::vector<float>*>(array);
    };
    hooks.floatArrayData = [](uintptr_t array, uint32_t* length) -> float*
    {
        auto* samples = reinterpret_cast<std::vector<float>*>(array);
        *length = static_cast<uint32_t>(samples->size());
        return samples->data();
    };
    hooks.invokePCMReader = [](uintptr_t clip, uintptr_t array)
    {
        // A call on a freed handle is counted rather than asserted here, since it can happen on a
        // kit thread; the test checks the count at the end.
        if (!IsLive(clip))
            ++Side().callsOnFreedHandles;
        for (float& sample : *reinterpret_cast<std::vector<float>*>(array))
            sample = 0.25f;
        ++Side().reads;
        return true;
    };
    hooks.invokePCMSetPosition = [](uintptr_t clip, int)
    {
        if (!IsLive(clip))
            ++Side().callsOnFreedHandles;
        ++Side().seeks;
        return true;
    };
    return hooks;
}

// Script-fed clips: the stream thread (or the loader, for samples) calls the script's reader while
// the main thread seeks, and the clip goes while its sound still streams.
TEST_F(SoundLayerTest, ScriptFedClipsGoWhileTheKitReadsThem)
{
    // Declared before the pump, so the pump is destroyed first and mixing never outlasts the
    // hooks.
    ScopedGlobal<AudioScriptHooks> hooks(&SetAudioScriptHooks, ScriptFedHooks(), GetAudioScriptHooks());
    // `Side()` is static and outlives a run, so a repeated test has to start these counters again.
    Side().reads = 0;
    Side().seeks = 0;
    Side().callsOnFreedHandles = 0;
    BlockPump pump(manager->GetFMODSystem());
    pump.WaitForFirstBlock();
    for (int round = 0; round < 12; ++round)
    {
        auto* clip =
            static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Channels alternate while every third round is not a stream: round 0 is mono samples,
        // round 1 a stereo stream, round 3 stereo samples.
        clip->m_Channels = 1 + round % 2;
        clip->m_Frequency = 48000;
        AudioClip::LegacyData& legacy = *clip->GetLegacyData();
        legacy.m_ScriptStream = 1;
        legacy.m_ScriptIsStream = round % 3 != 0;
        legacy.m_ScriptLengthSamples = 4800;
        legacy.m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
        ASSERT_TRUE(clip->ReloadSound());
        SoundChannel channel = clip->CreateChannel(false, 0);
        for (int frame = 0; frame < 4; ++frame)
        {
            if (channel.IsAlive())
                channel->SetPositionPCM(static_cast<unsigned int>((frame * 1700 + round * 300) % 4800));
            pump.WaitForNextBlock();
            sounds->Update();
            manager->GetFMODSystem()->update();
        }
        // The channel keeps the sound (and its stream) alive past the clip and its managed object.
        DestroySingleObject(clip);
        pump.WaitForNextBlock();
        pump.WaitForNextBlock();
        if (channel.IsAlive())
            channel->Stop();
        sounds->Update();
    }
    // Without reads and seeks the zero count of freed-handle calls below would prove nothing.
    EXPECT_GT(Side().reads.load(), 0);
    EXPECT_GT(Side().seeks.load(), 0);
    EXPECT_EQ(Side().callsOnFreedHandles.load(), 0);
    {
        std::lock_guard<std::mutex> lock(Side().lock);
        EXPECT_TRUE(Side().liveObjects.empty()) << "every clip gave its managed object back";
    }
    EXPECT_EQ(Side().liveArrays.load(), 0) << "every reader array was given back";
}
} // namespace
