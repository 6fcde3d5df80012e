// The audio source and the manager's running services, checked on what the WAV sink wrote:
// scheduled starts land on their exact output frame, pause time is accounted on the DSP clock,
// and script pauses, one-shots and disabled sources behave as scripts expect.
#include "AudioSourceTestSupport.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Common/ObjectScopes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

// Checks sources by the samples they produce: a test sets up a source and plays it, Step applies
// the frame's updates, Mix runs blocks on demand, and Output returns what was written. Most clips
// hold the constant level 0.5, so an output sample shows the product of the gains, and a DSP clock
// value serves as an index into the output. Play calls generally need a Step before they are
// heard, so the order of play, step and mix is part of each check. Step works through the
// fixture's manager and sounds pointers, so tests that restart the audio system fetch the sound
// manager again. The later tests cover resets and notices, video rings, the module, queue-fed
// clips and spatializer plugins.
TEST_F(AudioSourceTest, ADelayedPlayWaitsForTheNextUpdateAndStartsOnItsFrame)
{
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    source->SetLoop(true);
    Mix(3);
    // A negative time is a delay: 0.5 s at 48000 Hz is 24000 frames. It counts from the update
    // that handles the play, not from this call, which is why the clock is read two blocks later,
    // just before Step.
    source->Play(-0.5);
    Mix(2);
    ASSERT_EQ(FirstSound(Output()[0]), -1) << "nothing plays before the manager's update";
    EXPECT_TRUE(source->IsPlaying());

    const uint64_t now = manager->GetDSPClock();
    Step();
    // The extra blocks make sure that frame now + 24000 exists in the output before it is indexed.
    MixUntil(now + 24000 + 4 * BlockLength());
    const std::vector<std::vector<float>> out = Output();
    EXPECT_EQ(FirstSound(out[0]), static_cast<int64_t>(now + 24000));
    EXPECT_FLOAT_EQ(out[0][now + 24000], kTestLevel);
    EXPECT_FLOAT_EQ(out[1][now + 24000], kTestLevel);
}

TEST_F(AudioSourceTest, AbsoluteStartsAddThePausedTimeAndAPauseFromClockZeroCounts)
{
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 4800));
    source->SetLoop(true);
    // Paused from DSP clock 0 for 0.5 s.
    manager->SetPause(true);
    // MixUntil rounds up to whole blocks, so the pause can run past 24000: blocks of 1024 frames
    // would end it at 24576. The checks therefore use the clock as read and not the nominal half
    // second.
    MixUntil(24000);
    const uint64_t resumed = manager->GetDSPClock();
    manager->SetPause(false);
    // The pause began at clock 0, so its length equals the clock at its end. A zero start has to
    // count as a real start and not as "not paused".
    EXPECT_EQ(manager->GetPausedDSPTicks(), resumed);

    const uint64_t paused = manager->GetPausedDSPTicks();
    // A positive time is a point on the clock that leaves out pauses: 2.0 s is frame 96000, and
    // the paused ticks are added to get the real output frame.
    source->Play(2.0);
    Step();
    MixUntil(96000 + paused + 2 * BlockLength());
    EXPECT_EQ(FirstSound(Output()[0]), static_cast<int64_t>(96000 + paused));
}

TEST_F(AudioSourceTest, ANegativeTimeIsADelayFromNowAtTheOutputRate)
{
    manager->m_SampleRate = 44100;
    ASSERT_TRUE(Start());
    int rate = 0;
    manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(rate, 44100);
    // Step calls through this pointer, so it is taken again from the manager after Start.
    sounds = manager->GetSoundManager();
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 44100, 1, 44100));
    Mix(2);
    // 0.25 s is 11025 frames at 44100 Hz. A delay worked out at 48000 Hz would land on frame 12000
    // and fail the check.
    source->Play(-0.25);
    const uint64_t now = manager->GetDSPClock();
    Step();
    MixUntil(now + 11025 + 2 * BlockLength());
    EXPECT_EQ(FirstSound(Output()[0]), static_cast<int64_t>(now + 11025));
}

TEST_F(AudioSourceTest, ScriptTimesGiveStartSamplesWithinTheClip)
{
    AudioClip* clip = MakeLevelClip("long.wav", kTestLevel, 44100 * 3, 1, 44100);
    AudioSource* source = MakeSource(clip);
    // 1.5 s at 44100 Hz is sample 66150. Negative times and NaN give 0, while times past the end,
    // infinity included, stop at the clip's 132300 samples.
    const struct
    {
        double seconds;
        unsigned int sample;
    } cases[] = {{1.5, 66150},
                 {-1.0, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {1e30, 44100 * 3},
                 {std::numeric_limits<double>::infinity(), 44100 * 3}};
    for (const auto& c : cases)
    {
        source->SetTime(c.seconds);
        EXPECT_EQ(source->GetStartSample(), c.sample) << c.seconds;
    }
    // The loop left the time at infinity, so it is set again. Sample 66150 divided by 44100 gives
    // back exactly 1.5.
    source->SetTime(1.5);
    EXPECT_DOUBLE_EQ(source->GetTime(), 1.5);
    // Converting a NaN or out-of-range double to an integer is undefined in C++, so the helper has
    // to settle these cases before any cast: NaN and negatives become 0, and huge values become
    // the largest uint64_t.
    EXPECT_EQ(AudioSecondsToTicks(std::numeric_limits<double>::quiet_NaN(), 48000), 0u);
    EXPECT_EQ(AudioSecondsToTicks(-2.0, 48000), 0u);
    EXPECT_EQ(AudioSecondsToTicks(1e300, 48000), std::numeric_limits<uint64_t>::max());
}

TEST_F(AudioSourceTest, ThePlayStartsAtTheStartSample)
{
    // A ramp: the first sample played names the position.
    SF_INFO info = {};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(FolderPath("ramp.wav").c_str(), SFM_WRITE, &info);
    std::vector<float> ramp(48000);
    // The ramp starts at 1 / 65536 and not at 0, so even sample 0 lies above FirstSound's
    // threshold. Dividing by a power of two keeps every value exact in a float.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1) / 65536.0f;
    sf_writef_float(file, ramp.data(), static_cast<sf_count_t>(ramp.size()));
    sf_close(file);
    AudioSource* source = MakeSource(MakeClip("ramp.wav", 1, 48000, 1.0f));
    source->SetTime(0.25);
    source->Play();
    Step();
    Mix(2);
    const std::vector<float> left = Output()[0];
    const int64_t first = FirstSound(left);
    ASSERT_GE(first, 0);
    // 0.25 s is sample index 12000, which holds 12001 / 65536; a start one sample off would show
    // as a neighbouring value.
    EXPECT_FLOAT_EQ(left[first], static_cast<float>(12000 + 1) / 65536.0f);
}

TEST_F(AudioSourceTest, AScriptPausedSourceResumesWithoutRestarting)
{
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    source->Play();
    Step();
    Mix(4);
    SoundChannelInstance* channel = source->GetMainChannel().Get();
    ASSERT_NE(channel, nullptr);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    Mix(2);
    // The output's length while paused is the index of the first frame mixed after the resume.
    const size_t pausedAt = Output()[0].size();
    // Play on a source paused by script takes up the existing channel at once, before any Step; a
    // new channel would begin again at position 0.
    source->Play();
    EXPECT_EQ(source->GetMainChannel().Get(), channel) << "the same channel goes on";
    Step();
    Mix(2);
    unsigned int position = 0;
    channel->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM);
    // Four blocks before the pause and two after it make six; the two blocks mixed while paused do
    // not move the position.
    EXPECT_EQ(position, 6 * BlockLength()) << "it went on from where it paused";
    const std::vector<float> left = Output()[0];
    // The last paused frame is silent and the very next one is at full level, so the resume falls
    // on the block boundary without a ramp.
    EXPECT_FLOAT_EQ(left[pausedAt - 1], 0.0f);
    EXPECT_FLOAT_EQ(left[pausedAt], kTestLevel);
}

TEST_F(AudioSourceTest, AOneShotNeverLoopsAndResumesAScriptPause)
{
    AudioClip* clip = MakeLevelClip("short.wav", kTestLevel, 1000);
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    source->SetLoop(true);
    source->Play();
    Step();
    // Nothing has been mixed yet, so once the one-shot lifts this pause, the main channel and the
    // one-shot both begin in the first mixed block and their levels add up from the first frame.
    source->Pause();
    source->PlayOneShot(*clip, 0.5f);
    EXPECT_FALSE(source->IsPausedByScript()) << "a one-shot clears the script pause";
    EXPECT_EQ(source->GetOneShotCount(), 1);
    // Looping is set again while the one-shot is live: the setting must reach the main channel and
    // leave the one-shot alone.
    source->SetLoop(true);
    Step();
    Mix(8);
    // The count is read after another Step, because the one-shot ended during the mix and the
    // update is where the source can notice it.
    Step();
    EXPECT_EQ(source->GetOneShotCount(), 0) << "the one-shot ended instead of looping";
    EXPECT_TRUE(source->GetMainChannel().IsAlive());
    // The main channel plays on at full level; the one-shot added a quarter for 1000 frames.
    const std::vector<float> left = Output()[0];
    const int64_t first = FirstSound(left);
    ASSERT_GE(first, 0);
    // 0.5 from the main channel plus 0.5 * 0.5 from the one-shot gives 0.75. Exactly 1000 frames
    // later the one-shot is over and 0.5 is left.
    EXPECT_FLOAT_EQ(left[first], kTestLevel + kTestLevel * 0.5f);
    EXPECT_FLOAT_EQ(left[first + 1000], kTestLevel);
}

TEST_F(AudioSourceTest, ADisabledSourceWarnsAndPlaysNothing)
{
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 4800));
    source->SetEnabled(false);
    source->Play();
    // The one-shot path has to refuse a disabled source as well; neither call may leave a channel
    // behind.
    source->PlayOneShot(*source->GetClip(), 1.0f);
    EXPECT_NE(console.Text().find("Can not play a disabled audio source"), std::string::npos);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(source->GetMainChannel().IsAlive());
}

TEST_F(AudioSourceTest, StoppingAndLeavingTheListsReleaseChannelsAndGroups)
{
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    source->Play();
    Step();
    EXPECT_NE(source->GetDryGroup(), nullptr);
    EXPECT_EQ(manager->GetSourceCount(), 1);
    // Stopping takes the source out of the manager's count at once, with no Step in between.
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(manager->GetSourceCount(), 0);
    source->Play();
    // The source is playing again at this point, so disabling it has to drop both groups from a
    // source in use. Enabling it later does not replace the Play that the last check relies on.
    source->SetEnabled(false);
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_EQ(source->GetWetGroup(), nullptr);
    source->SetEnabled(true);
    source->Play();
    EXPECT_NE(source->GetDryGroup(), nullptr) << "the next play makes them again";
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhileTheGameIsPlaying)
{
    // This has to come before MakeSource, which activates the object: activation is what starts a
    // play-on-awake source, and only while the game is playing. TearDown puts the old state back.
    SetGamePlaying(true);
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 4800), Vector3f(0, 0, 0), 0.0f, true);
    EXPECT_TRUE(source->IsPlaying());
    Step();
    Mix(1);
    // No block was mixed before the Step, so the sound begins on the very first output frame.
    EXPECT_EQ(FirstSound(Output()[0]), 0);
}

TEST_F(AudioSourceTest, PitchChecksIgnoreValuesThatAreNotNumbers)
{
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 4800));
    // Each bad value has its own message and leaves the pitch at its default of 1. NaN needs a
    // test of its own, since every ordered comparison with it is false.
    source->SetPitch(std::numeric_limits<float>::infinity());
    source->SetPitch(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(source->m_Pitch, 1.0f);
    EXPECT_NE(console.Text().find("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"),
              std::string::npos);
    EXPECT_NE(console.Text().find("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The manager's pause, resets and notices

TEST_F(AudioSourceTest, APlayerPauseSilencesEverySourceAndAResetKeepsThePauseCount)
{
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 4800));
    source->SetLoop(true);
    source->Play();
    Step();
    Mix(2);
    manager->SetPausedByPlayer(true);
    // The clock at the moment of the pause is also the index of the first output frame that must
    // be silent.
    const uint64_t pausedAt = manager->GetDSPClock();
    Mix(3);
    const std::vector<float> left = Output()[0];
    EXPECT_FLOAT_EQ(left[pausedAt - 1], kTestLevel);
    for (size_t i = pausedAt; i < left.size(); ++i)
        ASSERT_FLOAT_EQ(left[i], 0.0f) << i;

    // A reset while paused: the old clock's part is counted, the new clock's part goes on.
    const uint64_t before = manager->GetDSPClock() - pausedAt;
    // The reload replaces the FMOD system while the pause is still on. Three blocks have been
    // paused on the old clock by now, and that part must be saved before the clock is lost.
    manager->ReloadFMODSounds();
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    sounds = manager->GetSoundManager();
    Mix(2);
    // The whole reading of the new clock counts as paused time, so the pause has to go on from the
    // new clock's zero. The total is the old clock's three blocks plus this reading.
    const uint64_t after = manager->GetDSPClock();
    manager->SetPausedByPlayer(false);
    EXPECT_EQ(manager->GetPausedDSPTicks(), before + after);
}

namespace
{
// The hooks are plain function pointers without a context argument, so the handlers keep their
// state in globals. Each test that uses them sets the values it needs first.
int g_Notices = 0;
AudioManager* g_ReconfiguredManager = nullptr;
int g_RateChanges = 0;

void CountNotice(bool deviceWasChanged)
{
    // The notices in that test come from changed settings, so the flag must say that no device
    // changed.
    EXPECT_FALSE(deviceWasChanged);
    ++g_Notices;
}

// A handler that changes the configuration again from inside the notice.
void ChangeAgain(bool)
{
    ++g_Notices;
    // The budget ends the recursion even if the manager's own limit fails: starting from 5,
    // unlimited calls would stop at six notices, which the test tells apart from the expected two.
    if (g_RateChanges-- > 0)
    {
        // Switching between two rates makes each nested load a real change; the same settings
        // again would cause no reset and so no further notice.
        g_ReconfiguredManager->m_SampleRate = g_ReconfiguredManager->m_SampleRate == 44100 ? 32000 : 44100;
        g_ReconfiguredManager->OnAfterLoad(0);
    }
}
} // namespace

TEST_F(AudioSourceTest, ANewSampleRateResetsOnceAndNotifiesOnce)
{
    AudioScriptHooks hooks;
    hooks.invokeConfigurationChanged = &CountNotice;
    ScopedAudioScriptHooks scope(hooks);
    g_Notices = 0;
    int resets = 0;
    // Counts the Init calls, one for each reset, by adding a bool as 0 or 1. It is installed after
    // the fixture's set-up, so the first start is not counted.
    FMOD::StandIn::SetCallObserver([](FMOD::StandIn::Call call, const char*, void* count)
                                   { *static_cast<int*>(count) += call == FMOD::StandIn::Call::Init; },
                                   &resets);
    AudioModule module;
    manager->m_SampleRate = 44100;
    module.ApplySettings(0);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(g_Notices, 1);
    module.ApplySettings(0);
    EXPECT_EQ(resets, 1) << "the same settings again change nothing";
    EXPECT_EQ(g_Notices, 1);
    // The observer holds a pointer to the local counter, so it has to be removed before the test
    // returns.
    FMOD::StandIn::SetCallObserver(nullptr, nullptr);
}

TEST_F(AudioSourceTest, ARecursiveConfigurationChangeStopsAfterTwoLevels)
{
    AudioScriptHooks hooks;
    hooks.invokeConfigurationChanged = &ChangeAgain;
    ScopedAudioScriptHooks scope(hooks);
    g_Notices = 0;
    g_RateChanges = 5;
    g_ReconfiguredManager = manager;
    manager->m_SampleRate = 44100;
    // This load sends notice 1, whose handler changes the rate and loads again for notice 2. The
    // change made inside that one is cut off with the message below.
    manager->OnAfterLoad(0);
    EXPECT_EQ(g_Notices, 2) << "depths 0 and 1 run";
    EXPECT_NE(console.Text().find("It appears that OnAudioConfigurationChanged is being called recursively and "
                                  "therefore the calls have been aborted after two recursions. Use the "
                                  "deviceWasChanged argument to only call AudioSettings.SetConfiguration in response "
                                  "to device changes."),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Video audio outputs

TEST_F(AudioSourceTest, VideoOutputRingsAreSizedFromTheirFormatAndRefuseOthers)
{
    // The capacity is one second of float samples rounded up to a power of two: 2 * 4 * 44100 =
    // 352800 bytes becomes 524288, and 1 * 4 * 1 stays 4. Writers rely on this when they wrap an
    // offset with a mask.
    EXPECT_EQ(GetVideoOutputRingCapacity(2, 44100), 524288u);
    EXPECT_EQ(GetVideoOutputRingCapacity(1, 1), 4u);
    const struct
    {
        int channels, rate;
    } refused[] = {{0, 48000}, {9, 48000}, {-1, 48000}, {2, 0}, {2, -5}, {2, 192001}};
    AudioSource* source = MakeSource(nullptr);
    for (const auto& r : refused)
    {
        // A refused format gives capacity 0 and no output object, so callers have to check for
        // null before they write to a ring.
        EXPECT_EQ(GetVideoOutputRingCapacity(r.channels, r.rate), 0u) << r.channels << " " << r.rate;
        EXPECT_EQ(source->CreateVideoOutput(r.channels, r.rate), nullptr) << r.channels << " " << r.rate;
    }
}

// Stress (run it under the thread checker): video playback writes the ring while the mixer thread
// reads it; what comes out is the written sequence, in whole frames, with silence when it runs dry.
TEST_F(AudioSourceTest, AVideoOutputPlaysWhatAWriterThreadPutsInItsRing)
{
    AudioSource* source = MakeSource(nullptr);
    AudioVideoOutput* output = source->CreateVideoOutput(2, 48000);
    ASSERT_NE(output, nullptr);
    Step();
    constexpr uint32_t kFrames = 48000;
    std::atomic<bool> written{false};
    std::thread writer(
        [&]
        {
            const uint32_t capacity = output->capacityBytes;
            uint32_t frame = 0;
            while (frame < kFrames)
            {
                // Only this thread stores the write position, so a relaxed load is enough. The
                // acquire load of the read position makes sure that the reader is done with a slot
                // before it is overwritten.
                const uint32_t write = output->writePosition.load(std::memory_order_relaxed);
                const uint32_t read = output->readPosition.load(std::memory_order_acquire);
                // The positions count bytes and are not wrapped to the ring, so their unsigned
                // difference is the amount queued, even after they overflow. 8 bytes is one stereo
                // float frame.
                if (capacity - (write - read) < 8)
                {
                    std::this_thread::yield();
                    continue;
                }
                // The mask works because the capacity is a power of two. It is also a multiple of
                // 8, so a stereo frame never straddles the ring's end.
                const uint32_t offset = write & (capacity - 1);
                // Counting from 1 keeps real samples away from zero, which the check below skips
                // as silence.
                const float value = static_cast<float>(frame + 1) / 65536.0f;
                output->ring[offset / 4] = value;
                output->ring[offset / 4 + 1] = -value;
                // The release store comes after both samples, so a reader that sees the new
                // position also sees the whole frame.
                output->writePosition.store(write + 8, std::memory_order_release);
                ++frame;
            }
            written = true;
        });
    FMOD::System* system = manager->GetFMODSystem();
    while (!written.load())
        FMOD::StandIn::MixBlocks(system, 1);
    writer.join();
    // Up to all the frames may still be queued when the writer ends. This mixes enough blocks to
    // drain them, with two more for the rounded-down division.
    Mix(static_cast<unsigned int>(kFrames / BlockLength() + 2));
    const std::vector<std::vector<float>> out = Output();
    // The samples that came out (skipping the silence of dry blocks) are the frames in order.
    uint32_t next = 1;
    for (size_t i = 0; i < out[0].size(); ++i)
    {
        if (out[0][i] == 0.0f)
            continue;
        ASSERT_FLOAT_EQ(out[0][i], static_cast<float>(next) / 65536.0f) << i;
        ASSERT_FLOAT_EQ(out[1][i], -static_cast<float>(next) / 65536.0f) << i;
        ++next;
    }
    // The count ends one past the last frame only if no frame was lost, repeated or split.
    EXPECT_EQ(next, kFrames + 1);
}

// Video audio at 44100 Hz on the 48000 Hz mix keeps its duration and its pitch.
TEST_F(AudioSourceTest, AVideoOutputAtAnotherRateIsResampledToTheMix)
{
    AudioSource* source = MakeSource(nullptr);
    AudioVideoOutput* output = source->CreateVideoOutput(2, 44100);
    ASSERT_NE(output, nullptr);
    constexpr uint32_t kFrames = 22050; // half a second
    // The samples are written from index 0 without wrapping, so all 22050 * 8 = 176400 bytes have
    // to fit.
    ASSERT_GE(output->capacityBytes, kFrames * 8);
    // A cosine starts at 1, so the first frame that is not silent is frame 0 of the signal. The
    // last frame is near 1 too, which makes the end just as easy to find.
    for (uint32_t f = 0; f < kFrames; ++f)
        output->ring[2 * f] = output->ring[2 * f + 1] =
            static_cast<float>(std::cos(6.283185307179586 * 441.0 * f / 44100.0));
    output->writePosition.store(kFrames * 8, std::memory_order_release);
    Step();
    // 30000 frames are more than the 24000 expected, so silence follows the signal and its end can
    // be seen.
    Mix(static_cast<unsigned int>(30000 / BlockLength() + 2));
    const std::vector<std::vector<float>> out = Output();
    const int64_t first = FirstSound(out[0]);
    ASSERT_GE(first, 0);
    int64_t last = first;
    double worst = 0.0;
    for (int64_t f = first; f < static_cast<int64_t>(out[0].size()); ++f)
    {
        if (out[0][static_cast<size_t>(f)] != 0.0f)
            last = f;
        // Compares with an ideal 441 Hz cosine at 48000 Hz; a wrong rate would drift out of phase
        // and soon exceed the tolerance. The last ten frames are left out, where little input
        // remains to resample from.
        if (f - first < 23990)
            worst = std::max(worst, std::abs(out[0][static_cast<size_t>(f)] -
                                             std::cos(6.283185307179586 * 441.0 * (f - first) / 48000.0)));
    }
    // 22050 frames at 44100 Hz become 24000 at 48000 Hz, and the distance from the first to the
    // last of them is 23999.
    EXPECT_NEAR(static_cast<double>(last - first), 23999.0, 2.0) << "half a second at the mix rate";
    EXPECT_LT(worst, 0.002) << "441 Hz at the mix rate";
}

// Any channel count of video reaches the stereo mix in whole frames, across the ring's end (a
// frame of 3 or 6 channels does not divide the ring): mono on both sides, more channels folded.
TEST_F(AudioSourceTest, AVideoOutputMapsItsChannelsOntoTheMixAcrossTheRingsEnd)
{
    AudioSource* source = MakeSource(nullptr);
    uint64_t start = 0;
    for (int channels : {1, 3, 6})
    {
        SCOPED_TRACE(channels);
        AudioVideoOutput* output = source->CreateVideoOutput(channels, 48000);
        ASSERT_NE(output, nullptr);
        // The first frame starts 4 bytes before the ring's end.
        const uint32_t capacityFloats = output->capacityBytes / 4;
        const uint32_t base = output->capacityBytes - 4;
        // Moving the read position by hand works because nothing mixes until MixUntil below. The
        // write position follows once the samples are in place.
        output->readPosition.store(base);
        constexpr uint32_t kFrames = 300;
        // The frame part is never zero and the c / 8 part marks the channel, so a swapped channel
        // or a shifted frame changes the result.
        const auto value = [](uint32_t f, int c) { return static_cast<float>(f + 1) / 1024.0f + c / 8.0f; };
        // With 3 channels, frame 0 puts channel 0 in the ring's last float and channels 1 and 2 in
        // floats 0 and 1. Only the index wraps; the write position below runs on past the
        // capacity.
        for (uint32_t f = 0; f < kFrames; ++f)
            for (int c = 0; c < channels; ++c)
                output->ring[(base / 4 + f * channels + c) % capacityFloats] = value(f, c);
        output->writePosition.store(base + kFrames * channels * 4, std::memory_order_release);
        Step();
        MixUntil(start + 4 * BlockLength() + kFrames);
        const std::vector<std::vector<float>> out = Output();
        // The search begins at this pass's start, because the output still holds the sound of the
        // earlier channel counts.
        int64_t first = static_cast<int64_t>(start);
        while (first < static_cast<int64_t>(out[0].size()) && out[0][static_cast<size_t>(first)] == 0.0f)
            ++first;
        ASSERT_LT(first + kFrames, out[0].size());
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            float left = 0.0f, right = 0.0f;
            for (int c = 0; c < channels; ++c)
                (channels == 1 || c % 2 == 0 ? left : right) += value(f, c);
            if (channels == 1)
                right = left;
            ASSERT_FLOAT_EQ(out[0][static_cast<size_t>(first + f)], left) << f;
            ASSERT_FLOAT_EQ(out[1][static_cast<size_t>(first + f)], right) << f;
        }
        EXPECT_EQ(out[0][static_cast<size_t>(first + kFrames)], 0.0f);
        // Equal positions mean that the ring was drained to the last byte, with no part of a frame
        // left over.
        EXPECT_EQ(output->readPosition.load(), output->writePosition.load());
        start = manager->GetDSPClock(); // the drained output stays silent
    }
}

TEST_F(AudioSourceTest, QuittingTheGameReturnsClipsChangedByScriptsToTheirAssetState)
{
    AudioClip* preloaded = MakeLevelClip("preloaded.wav", kTestLevel, 480);
    ASSERT_TRUE(preloaded->LoadAudioData());
    // Unloading by hand puts the clip on the list of modified clips, which is how the quit
    // callback finds what to restore.
    preloaded->UnloadAudioData();
    EXPECT_TRUE(preloaded->m_ModifiedNode.IsInList()) << "a script unloaded a preloaded clip";
    GetGlobalCallbacks().playerQuit.Invoke();
    EXPECT_FALSE(preloaded->m_ModifiedNode.IsInList()) << "quitting returned it to its asset state";
}

TEST_F(AudioSourceTest, TheModuleAnswersWithoutAManagerAndForwardsWithOne)
{
    AudioModule module;
    EXPECT_FALSE(module.IsAudioDisabled());
    EXPECT_EQ(module.GetNumOutputDevices(), 1);
    EXPECT_TRUE(module.IsSupportedStreamURL("http://host/music.ogg"));
    EXPECT_FALSE(module.IsSupportedStreamURL("http://host/readme"));
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    source->SetLoop(true);
    source->Play();
    // The module's update takes the place of the fixture's Step here.
    module.Update();
    EXPECT_TRUE(source->IsPlaying());
    module.SetPausedByPlayer(true);
    EXPECT_TRUE(manager->IsPaused(true));
    module.SetPausedByPlayer(false);
    module.StopAllSounds();
    EXPECT_FALSE(source->IsPlaying());

    // From here to the end of the test no audio manager is registered. The queries must give their
    // fallback answers, and the last three calls have no result to check: they only have to
    // return.
    ScopedManager none(kAudioManager, nullptr);
    EXPECT_TRUE(module.IsAudioDisabled());
    EXPECT_EQ(module.GetNumOutputDevices(), 0);
    const uint8_t identifier[16] = {1};
    module.SelectOutputDevice(identifier);
    module.SetPreferredDevice(identifier);
    module.Update();
}

TEST_F(AudioSourceTest, AQueueFedClipPlaysWhatWasQueuedThenSilence)
{
    AudioClip* clip = MakeClip("", 1, 22050, 0.0f);
    clip->m_Resource = StreamedResource();
    // 0.5 s of 16-bit mono 22050 Hz at half scale, queued before the sound is made.
    const std::vector<int16_t> pcm(11025, 16384);
    clip->QueueAudioData(pcm.data(), pcm.size() * sizeof(int16_t));
    int producer = 0;
    AudioClip::LegacyData& legacy = *clip->GetLegacyData();
    legacy.m_Movie = &producer;
    legacy.m_NeedsCreate = true;
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    // This query has a side effect: with m_NeedsCreate set, it makes the sound, which is why the
    // handle is invalid before it and valid after it.
    ASSERT_TRUE(clip->IsLegacyReady()) << "polling makes the sound";
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    EXPECT_EQ(clip->GetSampleCount(), 0u) << "a queue has no length";

    AudioSource* source = MakeSource(clip);
    source->Play();
    Step();
    MixUntil(manager->GetDSPClock() + 48000);
    const std::vector<float> left = Output()[0];
    const int64_t first = FirstSound(left);
    ASSERT_GE(first, 0);
    int64_t heard = 0;
    // Counts the frames near the level and not exact matches, since the 22050 Hz data is resampled
    // to the mix.
    for (size_t i = static_cast<size_t>(first); i < left.size(); ++i)
        heard += std::fabs(left[i] - kTestLevel) < 1e-3f ? 1 : 0;
    // The kit takes whole reads from the queue; what is left of a read stays queued.
    EXPECT_GT(heard, 48000 / 4);
    // 11025 samples at 22050 Hz last 0.5 s, or 24000 mix frames, with 8 allowed for the edges. The
    // lower bound of 12000 leaves room for a partial read that stays queued.
    EXPECT_LE(heard, 48000 / 2 + 8);
    EXPECT_FLOAT_EQ(left.back(), 0.0f) << "an empty queue plays silence";
    EXPECT_TRUE(source->IsPlaying()) << "and does not end the stream";
}

namespace
{
// Atomic, because it is raised in the mixing callback and read by the test.
std::atomic<int> g_SpatializerBlocks{0};
int HalvingSpatializerProcess(AudioEffectState*, float* in, float* out, unsigned int length, int, int channels)
{
    ++g_SpatializerBlocks;
    // The buffers are interleaved, so the loop covers length * channels samples and not just
    // length.
    for (size_t i = 0; i < static_cast<size_t>(length) * static_cast<size_t>(channels); ++i)
        out[i] = in[i] * 0.5f;
    return 0;
}
} // namespace

TEST_F(AudioSourceTest, ASpatializedSourcePlaysThroughTheSpatializerPlugin)
{
    ScopedPluginLibrary library;
    AudioEffectDefinition spatializer = {};
    spatializer.structSize = kAudioEffectDefinitionSize;
    spatializer.parameterStructSize = kAudioEffectParameterDefinitionSize;
    spatializer.flags = kAudioEffectSpatializer;
    // Copying at most size - 1 characters into the zeroed struct keeps the name terminated.
    std::strncpy(spatializer.name, "Halving", sizeof spatializer.name - 1);
    spatializer.process = &HalvingSpatializerProcess;
    g_LibraryDefinitions = {&spatializer};

    // The settings name a spatializer no library has: the source warns and plays without one.
    manager->m_SpatializerPlugin = "Missing";
    AudioSource* lost = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    lost->SetSpatialize(true);
    EXPECT_TRUE(console.Contains("Audio source failed to initialize audio spatializer. An audio spatializer is "
                                 "specified in the audio project settings, but the associated plugin was not found"));
    lost->Stop(true);

    // The setting has to match the name in the definition above, since the plugin is looked up by
    // name.
    manager->m_SpatializerPlugin = "Halving";
    g_SpatializerBlocks = 0;
    // A blend of 1 makes the source fully 3D. It sits 3 units straight ahead of the listener at
    // the origin, so both sides should get the same level.
    AudioSource* source = MakeSource(MakeLevelClip("level2.wav", kTestLevel, 48000), Vector3f(0.0f, 0.0f, 3.0f), 1.0f);
    MakeListener();
    source->SetLoop(true);
    source->SetSpatialize(true);
    source->Play();
    Step();
    Mix(4);
    EXPECT_GT(g_SpatializerBlocks.load(), 0);
    // The spatializer takes over the placing: the kit plays the source as 2D (centred), the roll-off
    // reaches it through the source's volume, and the unit halves it.
    const std::vector<std::vector<float>> out = Output();
    // The roll-off at 3 units is 1 / 3, so 0.5 / 3 * 0.5 is about 0.083. A roll-off applied by
    // both the kit and the source's volume would give a third of that.
    EXPECT_FLOAT_EQ(out[0].back(), kTestLevel / 3.0f * 0.5f);
    EXPECT_FLOAT_EQ(out[1].back(), kTestLevel / 3.0f * 0.5f);

    // Turning it off takes the unit out.
    source->SetSpatialize(false);
    Step();
    Mix(2);
    // Without the unit the level doubles to 0.5 / 3, about 0.167, and the roll-off must neither
    // vanish nor be applied twice as the placing returns to the kit.
    EXPECT_FLOAT_EQ(Output()[0].back(), kTestLevel / 3.0f) << "then the kit's roll-off at 3 units, once";
}
