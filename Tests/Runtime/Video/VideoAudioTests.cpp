/*
 * Follows a movie's audio from AVFoundationVideoPlayback into the sample ring of an AudioSource,
 * or straight to the player when a track has no source. Taps push samples into the ring as the
 * media clock advances; the tests then play the reader's part by comparing, and in one case
 * moving, the ring's two positions. A track's target is set before the movie is opened, because
 * the ring is made once the track's format is known. Other tests cover who frees that ring, and
 * the copying of frames into the owner's texture.
 */
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/MainThreadTaskQueue.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Video/AVFoundationVideoPlayback.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"
#include "Tests/Runtime/Video/SampleRingSupport.h"
#include "tools/datagen/content/MovieFile.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// The audio and texture classes join this suite's object model.
const bool s_AudioClasses = AddSuiteClassList(&RegisterAudioClasses);
// The value itself is not used: the variable exists so that the call runs during static
// initialisation, ahead of the tests.
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);

// The owner's table: pushes go into the track's ring, whole frames, overflow dropped and told.
TEST(VideoAudioTrackTable, PushesFillTheTracksRingAndOverflowIsToldInFrames)
{
    AVFoundationVideoPlayback owner;
    // 8192 bytes hold 1024 stereo frames of 8 bytes. With 24 frames waiting between the positions,
    // 1000 are free, so a push of 1024 loses 24 and still returns true.
    Ring ring(8192);
    ring.output.readPosition = 100u * 8;
    ring.output.writePosition = 124u * 8; // room for 1,000 stereo frames
    owner.SetSampleProviderForTests(0, &ring.output, 2);
    const std::vector<float> samples(2048, 0.25f);
    {
        ConsoleCapture console;
        EXPECT_TRUE(owner.PushAudioSamples(0, samples.data(), 1024));
        // Positions count on past the capacity (1124 * 8 = 8992 in a ring of 8192) and are reduced
        // only when the storage is indexed.
        EXPECT_EQ(ring.output.writePosition.load(), 1124u * 8) << "1,000 frames written";
        EXPECT_EQ(console.Count("VideoPlayback audio buffer overflow.  24 sample frames discarded."), 1u)
            << console.Text();
    }
    // A write that reaches the ring's end continues at its start.
    Ring wrap(64);
    // Positions close to the 32-bit limit: their difference is still 8 bytes, one waiting frame.
    // The write begins at float 14 of 16, so the four samples land in 14, 15, 0 and 1 while the
    // position itself wraps round to 8.
    wrap.output.readPosition = 0xFFFFFFF0u;
    wrap.output.writePosition = 0xFFFFFFF8u;
    owner.SetSampleProviderForTests(1, &wrap.output, 2);
    const float four[4] = {1, 2, 3, 4};
    EXPECT_TRUE(owner.PushAudioSamples(1, four, 2));
    EXPECT_EQ(wrap.storage[14], 1.0f);
    EXPECT_EQ(wrap.storage[1], 4.0f);
    EXPECT_TRUE(owner.PushAudioSamples(1, four, 0)) << "nothing to write is no failure";

    struct Refused
    {
        uint16_t track;
        const char* why;
    };
    owner.SetSampleProviderForTests(2, nullptr, 2);
    // Closes the ring of track 1 although its storage still exists, so the refusal below comes
    // from the flag and not from a missing pointer.
    wrap.output.removed = true;
    for (const Refused& r : {Refused{1, "closed ring"}, Refused{2, "no provider"}, Refused{7, "past the table"}})
        EXPECT_FALSE(owner.PushAudioSamples(r.track, four, 2)) << r.why;
    EXPECT_FALSE(owner.HasAudioTrackOutput(7));
    EXPECT_FALSE(owner.IsAudioTrackEnabled(7));
    // Zero channels are accepted and ignored: the call succeeds and the track keeps the two
    // channels it had.
    EXPECT_TRUE(owner.SetAudioTrackFormat(0, 0, 48000)) << "a zero format changes nothing";
    EXPECT_EQ(owner.GetAudioTracks()[0].channelCount, 2u);
}

// A movie of 8 kHz audio whose channel c holds (c + 1) / 8 in every frame (stereo: the first
// channel 1/4, the second -1/4).
std::vector<uint8_t> ToneMovie(int frames, uint32_t channels = 2)
{
    MovieContents contents;
    contents.width = 8;
    contents.height = 8;
    // Here frame n is filled with n itself, which the texture test at the end relies on.
    for (int n = 0; n < frames; ++n)
        contents.frames.emplace_back(8 * 8 * 4, static_cast<uint8_t>(n));
    contents.channels = channels;
    contents.sampleRate = 8000;
    contents.audio.resize(size_t(800) * frames * channels);
    // Divided by 32768, 8192 gives 0.25 and 4096 gives 0.125, both exact as floats, so samples can
    // be compared without a tolerance. With the step of 4096, seven channels are the most that fit
    // 16 bits.
    for (size_t i = 0; i < contents.audio.size(); ++i)
        contents.audio[i] = channels == 2 ? static_cast<int16_t>(i % 2 == 0 ? 8192 : -8192)
                                          : static_cast<int16_t>((i % channels + 1) * 4096);
    return WriteMovieFile(contents);
}

// Adds a main queue and a default movie of five stereo frames, 0.5 s, to the audio source fixture.
class VideoAudioTest : public AudioSourceTest
{
  protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the queue is in use only while the base
        // fixture is up.
        AudioSourceTest::SetUp();
        SetMainQueueTasks(&tasks);
        path = Write("tone.mp4", ToneMovie(5));
    }
    // Returns the path even when the file cannot be created. The failure is recorded by the
    // expectation, because a fatal assertion cannot be used in a function that returns a value.
    std::string Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string at = FolderPath(name);
        FILE* out = std::fopen(at.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        if (out != nullptr)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        return at;
    }
    void TearDown() override
    {
        // The queue is unhooked before its leftovers run, and both happen before the base is torn
        // down, so late tasks still find the object model in place.
        SetMainQueueTasks(nullptr);
        tasks.RunPending();
        AudioSourceTest::TearDown();
    }
    // Opens the current path and pumps the queue until the owner is ready, has an error, or about
    // ten seconds have passed. Stopping at the first error lets a failed load return early, with
    // its text left for the caller to print.
    bool OpenAndWait(AVFoundationVideoPlayback& owner)
    {
        if (!owner.OpenURL(path.c_str()))
            return false;
        for (int spins = 0; spins < 10000 && !owner.IsReady() && owner.GetErrorCount() == 0; ++spins)
        {
            tasks.RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return owner.IsReady();
    }
    MainThreadTaskQueue tasks;
    std::string path;
};

TEST_F(VideoAudioTest, ATrackWithoutAnEngineTargetPlaysDirectlyWithItsOwnVolumeAndMute)
{
    AVFoundationVideoPlayback owner;
    // No target means direct playback: no tap is made, and the loader's own volume and mute apply.
    owner.SetAudioTrackTarget(0, nullptr);
    ASSERT_TRUE(OpenAndWait(owner)) << owner.GetLastError().c_str();
    AVFoundationMediaLoader& loader = owner.GetLoader();
    EXPECT_EQ(loader.GetNumAudioTracks(), 1u);
    EXPECT_EQ(loader.GetNumAudioChannels(0), 2u);
    // Questions about a track the movie does not have get an empty answer instead of an error. The
    // direct volume past the table is 0, unlike the 1 a real track starts with.
    EXPECT_EQ(loader.GetNumAudioChannels(1), 0u);
    EXPECT_TRUE(loader.GetAudioLanguageCode(3).empty());
    EXPECT_EQ(loader.GetDirectAudioVolume(0), 1.0f);
    EXPECT_FALSE(loader.GetDirectAudioMute(0));
    EXPECT_EQ(loader.GetDirectAudioVolume(1), 0.0f) << "past the table";
    EXPECT_FALSE(loader.GetDirectAudioMute(1));
    ASSERT_NE(loader.GetPlayerItem(), nullptr);
    const AVAudioMix& mix = loader.GetPlayerItem()->AudioMix();
    EXPECT_TRUE(mix.inputParameters.empty()) << "no taps, an empty mix";

    // A volume set while muted is kept and applies on unmute.
    const auto volume = [&]
    {
        // Fetches the mix anew each time, so a mix replaced by a setter is seen. Anything but a
        // single input without a tap yields -1, which cannot be mistaken for a volume.
        const auto& inputs = loader.GetPlayerItem()->AudioMix().inputParameters;
        return inputs.size() == 1 && inputs[0].audioTapProcessor == nullptr ? inputs[0].volume : -1.0f;
    };
    // Mute and volume are stored separately: muting makes the mix 0, the 0.5 set meanwhile is only
    // remembered, and unmuting brings it into the mix.
    loader.SetDirectAudioMute(true, 0);
    EXPECT_EQ(volume(), 0.0f);
    loader.SetDirectAudioVolume(0.5f, 0);
    EXPECT_EQ(volume(), 0.0f) << "muted: the mix stays silent";
    EXPECT_EQ(loader.GetDirectAudioVolume(0), 0.5f);
    loader.SetDirectAudioMute(false, 0);
    EXPECT_EQ(volume(), 0.5f);
    loader.SetDirectAudioVolume(0.25f, 9);
    loader.SetDirectAudioMute(true, 9);
    EXPECT_EQ(volume(), 0.5f) << "tracks past the table change nothing";
}

TEST_F(VideoAudioTest, ATappedTrackFeedsItsAudioSourceUntilTheOutputStops)
{
    AudioSource* source = MakeSource(nullptr);
    AVFoundationVideoPlayback owner;
    // With a source as target, opening the movie makes a ring on that source and a tap that fills
    // it, in place of direct playback.
    owner.SetAudioTrackTarget(0, source);
    ASSERT_TRUE(OpenAndWait(owner)) << owner.GetLastError().c_str();
    AVFoundationMediaLoader& loader = owner.GetLoader();
    ASSERT_TRUE(owner.HasAudioTrackOutput(0));
    AudioVideoOutput* ring = owner.GetAudioTracks()[0].sampleProvider;
    ASSERT_NE(ring, nullptr) << "the format made the source's ring";
    EXPECT_EQ(ring->channels, 2);
    EXPECT_EQ(ring->sampleRate, 8000);
    const auto& inputs = loader.GetPlayerItem()->AudioMix().inputParameters;
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_NE(inputs[0].audioTapProcessor, nullptr);
    EXPECT_EQ(loader.GetDirectAudioVolume(0), 0.0f) << "no direct table without direct tracks";

    loader.Play();
    AVPlayer::AdvanceMediaClock(0.1);
    // Nobody reads here, so the distance between the positions is everything written: 0.1 s at
    // 8000 Hz is 800 frames of two 4-byte floats, 6400 bytes.
    EXPECT_EQ(ring->writePosition.load() - ring->readPosition.load(), 800u * 8) << "0.1 s of stereo frames";
    EXPECT_NEAR(ring->ring[0], 0.25f, 1e-6f);
    EXPECT_NEAR(ring->ring[1], -0.25f, 1e-6f);
    // Taken before the stop, so the clock's next 0.1 s, inside the movie's 0.5 s, would show up as
    // a further write.
    const uint32_t written = ring->writePosition.load();
    loader.StopOutput();
    AVPlayer::AdvanceMediaClock(0.1);
    EXPECT_EQ(ring->writePosition.load(), written) << "stopped taps push nothing";
}

// The source frees its ring when it is destroyed: the taps then push nowhere instead of into the
// freed ring.
TEST_F(VideoAudioTest, ATappedTrackWhoseSourceIsDestroyedPushesNothing)
{
    AudioSource* source = MakeSource(nullptr);
    AVFoundationVideoPlayback owner;
    owner.SetAudioTrackTarget(0, source);
    ASSERT_TRUE(OpenAndWait(owner)) << owner.GetLastError().c_str();
    ASSERT_NE(owner.GetAudioTracks()[0].sampleProvider, nullptr);
    owner.GetLoader().Play();
    AVPlayer::AdvanceMediaClock(0.1);
    // The source goes while the movie is playing and its tap is still in place; the owner must
    // stop using the ring without being told by the test.
    DestroyObjectChecked(source, false);
    EXPECT_FALSE(owner.HasAudioTrackOutput(0));
    // The temporary vector lives until the end of the full expression, so its data is valid during
    // the push.
    EXPECT_FALSE(owner.PushAudioSamples(0, std::vector<float>(16, 0.5f).data(), 8));
    AVPlayer::AdvanceMediaClock(0.1);
    EXPECT_EQ(owner.GetAudioTracks()[0].sampleProvider, nullptr) << "the freed ring is forgotten";
}

// A track's ring goes back to its living source when the owner lets the track go: on a new format,
// a new target and the owner's end (before, each stayed on the source until the source went).
TEST_F(VideoAudioTest, ATrackLetGoGivesItsRingBackToItsLivingSource)
{
    AudioSource* source = MakeSource(nullptr);
    AudioSource* other = MakeSource(nullptr);
    {
        // The inner scope ends the owner while both sources still live, which is what the last
        // check on the second source needs.
        AVFoundationVideoPlayback owner;
        owner.SetAudioTrackTarget(0, source);
        ASSERT_TRUE(OpenAndWait(owner)) << owner.GetLastError().c_str();
        ASSERT_NE(owner.GetAudioTracks()[0].sampleProvider, nullptr);
        // A new format on the same target makes a second ring, which is why the change of target
        // below has two rings to account for.
        ASSERT_TRUE(owner.SetAudioTrackFormat(0, 2, 44100));
        ASSERT_TRUE(source->HasVideoOutputs());
        owner.SetAudioTrackTarget(0, other);
        EXPECT_FALSE(source->HasVideoOutputs()) << "both rings the first source made are freed";
        // Changing the target drops the ring but does not make a new one; that takes the next
        // format.
        EXPECT_EQ(owner.GetAudioTracks()[0].sampleProvider, nullptr);
        ASSERT_TRUE(owner.SetAudioTrackFormat(0, 2, 44100));
        EXPECT_TRUE(other->HasVideoOutputs());
    }
    EXPECT_FALSE(other->HasVideoOutputs()) << "the owner's end frees its ring";
    DestroyObjectChecked(source, false);
    DestroyObjectChecked(other, false);
}

// Six channels (24-byte frames) in a power-of-two ring: through the tap, past the ring's end
// several times, every frame read back holds its channels in order.
TEST_F(VideoAudioTest, ASixChannelTrackStaysInStepThroughItsRing)
{
    // Replaces the fixture's movie, which OpenAndWait reads from this member. Forty frames last 4
    // s.
    path = Write("six.mp4", ToneMovie(40, 6));
    AudioSource* source = MakeSource(nullptr);
    AVFoundationVideoPlayback owner;
    owner.SetAudioTrackTarget(0, source);
    ASSERT_TRUE(OpenAndWait(owner)) << owner.GetLastError().c_str();
    AudioVideoOutput* ring = owner.GetAudioTracks()[0].sampleProvider;
    ASSERT_NE(ring, nullptr);
    // 24 has a factor of 3 and so never divides a power of two. Some frames are therefore split
    // between the ring's end and its start, the case under test.
    ASSERT_NE(ring->capacityBytes % 24, 0u) << "frames must straddle the end";
    owner.GetLoader().Play();
    const uint32_t floats = ring->capacityBytes / 4;
    uint64_t frames = 0;
    int wrong = 0;
    // 39 steps of 0.1 s stop at 3.9 s, just short of the movie's end, so no step is cut short.
    for (int step = 0; step < 39; ++step)
    {
        AVPlayer::AdvanceMediaClock(0.1);
        const uint32_t read = ring->readPosition.load(), write = ring->writePosition.load();
        ASSERT_EQ((write - read) % 24, 0u) << "whole frames only";
        // Compares with != because the positions may wrap at 32 bits, where < would fail. Reading
        // starts on a whole frame, so the distance from there gives the channel: 28 bytes in is
        // float 7, channel 1.
        for (uint32_t at = read; at != write; at += 4)
        {
            const uint32_t channel = (at - read) / 4 % 6;
            // Mismatches are counted instead of checked one at a time, since 39 * 800 * 6 =
            // 187,200 samples pass through here.
            wrong += ring->ring[(at / 4) % floats] != static_cast<float>(channel + 1) / 8.0f;
        }
        frames += (write - read) / 24;
        // Empties the ring after each step, so the next 0.1 s finds room and nothing is dropped as
        // overflow.
        ring->readPosition.store(write);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(frames, 39u * 800) << "every frame arrived";
    EXPECT_GT(frames * 24, 2u * ring->capacityBytes) << "the ring's end was passed";
}
} // namespace

namespace
{
// The owner copies the frame the movie's clock shows into its texture, once per new frame.
TEST_F(VideoAudioTest, TheOwnersTextureShowsTheFrameAtTheMoviesTime)
{
    // Declared before the owner, so the owner and its texture are destroyed while the device still
    // exists.
    GfxDeviceNull device;
    ScopedGlobal<GfxDevice*> deviceScope(&SetGfxDevice, &device, GetGfxDevicePtr());
    AVFoundationVideoPlayback owner;
    ASSERT_TRUE(OpenAndWait(owner)) << owner.GetLastError().c_str();
    struct Step
    {
        double seekTo;
        bool copied;
        uint8_t value; // frame n is filled with n
    };
    // At 10 frames per second 0.3 s shows frame 3 and 0.4 s frame 4. Seeking to the same time
    // again brings no new frame, so Update returns false and the texture keeps its content.
    for (const Step& s :
         {Step{0.0, true, 0}, Step{0.0, false, 0}, Step{0.3, true, 3}, Step{0.3, false, 3}, Step{0.4, true, 4}})
    {
        owner.GetLoader().SeekTo(s.seekTo, nullptr, nullptr);
        EXPECT_EQ(owner.Update(), s.copied) << s.seekTo;
        Texture2D* texture = owner.GetTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_EQ(texture->GetDataHeight(), 8);
        ColorRGBA32 texel;
        // One texel is enough, because a frame is filled with a single value.
        ASSERT_TRUE(texture->GetPixels32(3, 7, 1, 1, 0, &texel, 0));
        EXPECT_EQ(texel.r, s.value) << s.seekTo;
        EXPECT_EQ(texel.b, s.value) << s.seekTo;
    }
}
} // namespace
