// Audio clips: the kit mode they choose, preloading on the loading thread, channels, streams with a
// sound per channel, unloading, and stored values that are not numbers.
#include "SoundTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
// The rows show which stored fields sway the mode. A streaming clip of 0.3 seconds gets 0x252, the
// mode of a compressed one, while 0.5 seconds gives 0xD2; six compressed channels switch between
// the same two values with the compression format. The bit 0x10000 appears for the background row
// but not for the tracker, whose background request is turned down with a message.
TEST_F(SoundLayerTest, ClipsChooseTheirKitMode)
{
    const struct
    {
        const char* what;
        int loadType, channels, compression;
        float length;
        bool tracker, background;
        FMOD_MODE mode;
    } cases[] = {
        {"short stereo stream", 2, 2, 0, 0.3f, false, false, 0x252},
        {"stereo stream", 2, 2, 0, 0.5f, false, false, 0xD2},
        {"six channels compressed, format 1", 1, 6, 1, 1.0f, false, false, 0xD2},
        {"six channels compressed, format 0", 1, 6, 0, 1.0f, false, false, 0x252},
        {"decompressed, format 4", 0, 2, 4, 1.0f, false, false, 0x132},
        {"decompressed in the background", 0, 1, 0, 1.0f, false, true, 0x10152},
        {"tracker in the background", 0, 2, 0, 1.0f, true, true, 0x4152},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No file is made for this name: CalculateFMODMode works from the fields set here, without
        // opening the sound.
        AudioClip* clip = MakeClip("none.wav", c.channels, 48000, c.length, c.loadType);
        clip->m_CompressionFormat = c.compression;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        console.Clear();
        EXPECT_EQ(clip->CalculateFMODMode(), c.mode);
        EXPECT_EQ(console.Contains("At present background loading of tracked music files is not supported"),
                  c.tracker && c.background);
    }
    AudioClip* stream = MakeClip("none.wav", 2, 48000, 1.0f, SampleClip::kStreaming);
    EXPECT_EQ(stream->GetHandleFlags(), static_cast<uint32_t>(SoundHandle::kOneSoundPerChannel));
    // A tracker clip needs a sound per channel even when it is held in memory, where an ordinary
    // clip's flags stay 0.
    AudioClip* tracker = MakeClip("none.it", 2, 48000, 1.0f, SampleClip::kCompressedInMemory);
    tracker->m_IsTrackerFormat = true;
    EXPECT_EQ(tracker->GetHandleFlags(), static_cast<uint32_t>(SoundHandle::kOneSoundPerChannel));
    EXPECT_EQ(MakeClip("none.wav", 2, 48000, 1.0f)->GetHandleFlags(), 0u);
}

TEST_F(SoundLayerTest, APreloadedClipIsMadeOnTheLoadingThreadAndIntegratedAfterLoading)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "half.wav", 22050, 1, 44100);
    AudioClip* clip = MakeClip(name, 1, 44100, 0.5f);
    // The two calls are a pair: PrepareLoadedData does its part without touching the visible load
    // state, and OnAfterLoad(2) then takes over the result, so the state must still be none in
    // between.
    clip->PrepareLoadedData();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    clip->OnAfterLoad(2);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    const SoundHandle& sound = clip->GetSoundHandle();
    EXPECT_EQ(sound->GetLengthPCM(), 22050u);
    EXPECT_EQ(sound->GetFrequency(), 44100.0f);
    EXPECT_FLOAT_EQ(sound->GetLengthMS() * 0.001f, 0.5f);
    EXPECT_EQ(clip->GetSampleCount(), 22050u);
    EXPECT_EQ(clip->GetFrequency(), 44100);
    EXPECT_EQ(clip->GetLengthSeconds(), 0.5f);

    // Without a threaded load the clip loads during OnAfterLoad; without preload not at all.
    AudioClip* direct = MakeClip(name, 1, 44100, 0.5f);
    direct->OnAfterLoad(0);
    EXPECT_EQ(direct->GetLoadState(), SoundHandle::kLoadStateLoaded);
    AudioClip* lazy = MakeClip(name, 1, 44100, 0.5f);
    // With preloading off the same two calls load nothing. LoadAudioData then loads on demand and
    // enters the clip in m_ModifiedClips, and UnloadAudioData takes it out again, so the list
    // returns to empty.
    lazy->m_PreloadAudioData = false;
    lazy->PrepareLoadedData();
    lazy->OnAfterLoad(2);
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_TRUE(lazy->LoadAudioData());
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(sounds->m_ModifiedClips.Size(), 1);
    EXPECT_TRUE(lazy->UnloadAudioData());
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_EQ(sounds->m_ModifiedClips.Size(), 0);
}

TEST_F(SoundLayerTest, UnloadingAClipStillLoadingWarnsAndUnloadsIt)
{
    const std::string name = MakeFile(TestAudioKind::Ogg, "slow.ogg", 48000, 2, 48000);
    AudioClip* clip = MakeClip(name, 2, 48000, 1.0f);
    // Background loading lets LoadSound return while the sound is still opening. No frame runs
    // before the unload, so the test meets the clip in that state; the ASSERT stops it if the load
    // was already over.
    clip->m_LoadInBackground = true;
    clip->LoadSound();
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateOpening);
    console.Clear();
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_TRUE(console.Contains("Dynamically unloading a sound that hasn't finished loading yet.")) << console.Text();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    // The unfinished sound must be gone at once, neither listed as loading nor left waiting for
    // disposal.
    EXPECT_EQ(sounds->m_LoadingSounds.Size(), 0);
    EXPECT_EQ(sounds->m_DisposedSounds.Size(), 0);
}

TEST_F(SoundLayerTest, EachChannelOfAStreamingClipGetsASoundOfItsOwn)
{
    const std::string name = MakeFile(TestAudioKind::Ogg, "music.ogg", 48000, 2, 48000);
    AudioClip* clip = MakeClip(name, 2, 48000, 1.0f, SampleClip::kStreaming);
    SoundChannel first = clip->CreateChannel(true, 0);
    ASSERT_TRUE(first.IsAlive());
    // Kept only to compare addresses. The second CreateChannel moves the clip on to a new
    // instance, while the first channel goes on holding this one.
    SoundHandle::Instance* firstSound = clip->GetSoundHandle().GetInstance();
    SoundChannel second = clip->CreateChannel(true, 0);
    ASSERT_TRUE(second.IsAlive());
    EXPECT_NE(clip->GetSoundHandle().GetInstance(), firstSound);
    EXPECT_EQ(second->GetSoundHandle().GetInstance(), clip->GetSoundHandle().GetInstance());
    EXPECT_EQ(first->GetSoundHandle().GetInstance(), firstSound);
    // A stream that ends lets the clip drop its sound.
    second->Stop();
    first->Stop();
    Frames(1);
    EXPECT_EQ(sounds->m_AllChannels.Size(), 0);
}

TEST_F(SoundLayerTest, StoredLengthsThatAreNotNumbersNeverLoad)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "odd.wav", 4800, 1, 48000);
    // Being finite decides whether a clip loads, not sign or size. NaN counts as 0 samples and
    // infinity as the largest count, and both are refused. A length of -1 is clamped to 0 samples
    // and 1.0e9 seconds at 48000 Hz, 4.8e13 samples, is capped at 0xFFFFFFFF, yet both still load
    // from the file. The ordinary row gives 0.1 * 48000 = 4800.
    const struct
    {
        float length;
        int frequency;
        unsigned int samples;
        bool loads;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 48000, 0u, false},
                 {std::numeric_limits<float>::infinity(), 48000, 0xFFFFFFFFu, false},
                 {-1.0f, 48000, 0u, true},
                 {1.0e9f, 48000, 0xFFFFFFFFu, true},
                 {0.1f, 48000, 4800u, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        AudioClip* clip = MakeClip(name, 1, c.frequency, c.length);
        EXPECT_EQ(clip->GetStoredSampleCount(), c.samples);
        console.Clear();
        clip->PrepareLoadedData();
        // Called with 2 and then 0, so that neither the threaded path nor the direct one loads a
        // refused length.
        clip->OnAfterLoad(2);
        clip->OnAfterLoad(0);
        EXPECT_EQ(clip->GetLoadState() == SoundHandle::kLoadStateLoaded, c.loads);
        EXPECT_EQ(console.Contains("is not a finite number"), !c.loads) << console.Text();
        // Asking for a channel would load a clip on demand, so this route has to refuse the length
        // as well.
        EXPECT_EQ(clip->CreateChannel(true, 0).IsAlive(), c.loads);
    }
}

TEST_F(SoundLayerTest, DestroyingAClipUnloadsItsSound)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "gone.wav", 4800, 1, 48000);
    // The test ends this clip's life itself, through DestroySingleObject, and fills in by hand the
    // fields that a channel needs.
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->m_Channels = 1;
    clip->m_Frequency = 48000;
    clip->m_Length = 0.1f;
    clip->m_Resource = Resource(name);
    SoundChannel channel = clip->CreateChannel(true, 0);
    ASSERT_TRUE(channel.IsAlive());
    EXPECT_EQ(sounds->m_LoadedSounds.Size(), 1);
    // The channel is still alive here. Destroying the clip must kill it and remove the sound
    // immediately, leaving nothing in the disposed list for a later frame.
    DestroySingleObject(clip);
    EXPECT_FALSE(channel.IsAlive());
    EXPECT_EQ(sounds->m_LoadedSounds.Size(), 0);
    EXPECT_EQ(sounds->m_DisposedSounds.Size(), 0);
}

TEST(AudioClipTypes, ExtensionsGiveKitSoundTypes)
{
    // The lookup is exact: lower case without a dot, and 0 for anything unknown, including a null
    // pointer. Having a type does not imply streaming: mp2 and mp3 share type 13 but are not
    // stream extensions.
    const struct
    {
        const char* extension;
        int type;
        bool stream;
    } cases[] = {{"ogg", 14, true},  {"mp2", 13, false}, {"mp3", 13, false}, {"wav", 20, true},
                 {"it", 10, true},   {"xm", 21, true},   {"s3m", 17, true},  {"mod", 12, true},
                 {"aiff", 0, false}, {"MP3", 0, false},  {"", 0, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetAudioTypeFromExtension(c.extension), c.type) << c.extension;
        EXPECT_EQ(IsSupportedStreamExtension(c.extension), c.stream) << c.extension;
    }
    EXPECT_EQ(GetAudioTypeFromExtension(nullptr), 0);
}
} // namespace
