// Voices of the kit stand-in: resampling, gains and pan, DSP-clock delays, loops, virtual voices,
// where the channel and roll-off callbacks run, and 3D gains.
//
// In this file: voices (KitVoiceTest); played units (PlayedUnitTest).
#include "KitSoundTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <utility>

namespace
{
// A mono 16-bit WAV of the given samples.
std::string WriteMonoWav(const std::string& path, const std::vector<float>& samples, int rate)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr);
    if (file != nullptr)
    {
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
    }
    return path;
}

std::vector<float> Ramp(int frames, float step = 0.001f)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = (i + 1) * step;
    return samples;
}

// What the channel callbacks saw.
struct CallbackLog
{
    int ends = 0;
    int toVirtual = 0;
    int toReal = 0;
    std::thread::id thread;
    bool offThread = false;
};
CallbackLog* g_Log = nullptr;

FMOD_RESULT RecordChannelCallback(FMOD::Channel*, FMOD_CHANNEL_CALLBACKTYPE type, void* data, void*)
{
    if (std::this_thread::get_id() != g_Log->thread)
        g_Log->offThread = true;
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
        ++g_Log->ends;
    else if (data != nullptr)
        ++g_Log->toVirtual;
    else
        ++g_Log->toReal;
    return FMOD_OK;
}

class KitVoiceTest : public SoundKitTest
{
  protected:
    void SetUp() override
    {
        SoundKitTest::SetUp();
        m_Log.thread = std::this_thread::get_id();
        g_Log = &m_Log;
    }
    void TearDown() override
    {
        SoundKitTest::TearDown();
        g_Log = nullptr;
    }
    FMOD::Sound* RampSound(int frames, int rate = 48000, FMOD_MODE mode = FMOD_CREATESAMPLE | FMOD_LOOP_OFF)
    {
        const std::string path = WriteMonoWav(
            File(("ramp" + std::to_string(frames) + "-" + std::to_string(rate) + ".wav").c_str()), Ramp(frames), rate);
        return Create(path, mode);
    }
    // Random starts, stops, ends and level changes, each update checked against a model of the
    // ranking (RankLog's callbacks).
    void CheckRanksAgainstModel(bool positional, int realVoices);
    CallbackLog m_Log;
};

TEST_F(KitVoiceTest, ResamplesLinearly)
{
    ASSERT_NE(StartVoices(64), nullptr);
    // 24000 Hz into 48000 Hz: every other output frame lies halfway between two source frames.
    FMOD::Sound* half = RampSound(100, 24000);
    Play(half);
    MixFrames(256);
    const auto output = Output();
    for (int f = 0; f < 198; ++f)
    {
        const float a = (f / 2 + 1) * 0.001f, b = (f / 2 + 2) * 0.001f;
        const float expected = f % 2 == 0 ? a : a + (b - a) * 0.5f;
        ASSERT_FLOAT_EQ(output[0][static_cast<size_t>(f)], expected) << f;
    }
    // The last source frame is held for its two output frames, then the voice ends.
    EXPECT_FLOAT_EQ(output[0][199], 0.1f);
    EXPECT_EQ(output[0][200], 0.0f);
}

TEST_F(KitVoiceTest, FrequencyChangesTheStep)
{
    ASSERT_NE(StartVoices(64), nullptr);
    FMOD::Channel* channel = Play(RampSound(400), true);
    float frequency = 0;
    ASSERT_EQ(channel->getFrequency(&frequency), FMOD_OK);
    EXPECT_EQ(frequency, 48000.0f);
    ASSERT_EQ(channel->setFrequency(96000.0f), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    MixFrames(64);
    const auto output = Output();
    for (int f = 0; f < 64; ++f)
        ASSERT_FLOAT_EQ(output[0][static_cast<size_t>(f)], (2 * f + 1) * 0.001f) << f;
    unsigned int position = 0;
    ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(position, 128u);
}

TEST_F(KitVoiceTest, VolumePanAndMuteShapeTheOutput)
{
    ASSERT_NE(StartVoices(64), nullptr);
    FMOD::Sound* sound = RampSound(2000);
    const struct
    {
        float volume, pan;
        bool mute;
        float left, right;
    } cases[] = {{0.3f, 0.0f, false, 0.3f, 0.3f},
                 {1.0f, -1.0f, false, 1.0f, 0.0f},
                 {1.0f, 0.5f, false, 0.5f, 1.0f},
                 {0.5f, 0.0f, true, 0.0f, 0.0f}};
    size_t start = 0;
    for (const auto& c : cases)
    {
        FMOD::Channel* channel = Play(sound, true);
        ASSERT_EQ(channel->setVolume(c.volume), FMOD_OK);
        ASSERT_EQ(channel->setPan(c.pan), FMOD_OK);
        ASSERT_EQ(channel->setMute(c.mute), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        MixFrames(64);
        const auto output = Output();
        for (size_t f = 0; f < 64; ++f)
        {
            const float sample = (f + 1) * 0.001f;
            ASSERT_FLOAT_EQ(output[0][start + f], sample * c.left) << f;
            ASSERT_FLOAT_EQ(output[1][start + f], sample * c.right) << f;
        }
        start += 64;
        channel->stop();
    }
    EXPECT_EQ(m_Log.ends, 0); // no callback was set
    FMOD::Channel* channel = Play(sound);
    EXPECT_EQ(channel->setVolume(NAN), FMOD_ERR_INVALID_FLOAT);
    EXPECT_EQ(channel->set3DPanLevel(2.5f), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->set3DMinMaxDistance(-1.0f, 0.5f), FMOD_ERR_INVALID_PARAM);
}

TEST_F(KitVoiceTest, DelaysAreExactToTheOutputFrame)
{
    ASSERT_NE(StartVoices(64), nullptr);
    FMOD::Sound* sound = RampSound(1000);
    Mix(2); // the clock is at 128
    unsigned int high = 1, low = 0;
    ASSERT_EQ(system->getDSPClock(&high, &low), FMOD_OK);
    ASSERT_EQ(low, 128u);
    FMOD::Channel* channel = Play(sound, true);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 201), FMOD_OK);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 301), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low), FMOD_OK);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 201u);
    MixFrames(320);
    const auto output = Output();
    EXPECT_EQ(output[0][200], 0.0f);
    EXPECT_FLOAT_EQ(output[0][201], 0.001f);
    EXPECT_FLOAT_EQ(output[0][300], 0.1f);
    EXPECT_EQ(output[0][301], 0.0f);
    // The end delay ended the voice; its callback waits for the update.
    bool playing = true;
    ASSERT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);

    FMOD::Channel* paused = Play(sound);
    ASSERT_EQ(system->getDSPClock(&high, &low), FMOD_OK);
    ASSERT_EQ(paused->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, low + 10), FMOD_OK);
    MixFrames(64);
    bool isPaused = false;
    ASSERT_EQ(paused->getPaused(&isPaused), FMOD_OK);
    EXPECT_TRUE(isPaused);
    unsigned int position = 0;
    ASSERT_EQ(paused->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(position, 10u);
}

TEST_F(KitVoiceTest, LoopsWrapAtTheLoopPoints)
{
    ASSERT_NE(StartVoices(64), nullptr);
    for (FMOD_MODE mode : {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
    {
        SCOPED_TRACE(mode);
        FMOD::Sound* sound = RampSound(50, 48000, mode | FMOD_LOOP_NORMAL);
        ASSERT_EQ(sound->setLoopPoints(10, FMOD_TIMEUNIT_PCM, 19, FMOD_TIMEUNIT_PCM), FMOD_OK);
        const size_t start = Output().empty() ? 0 : Output()[0].size();
        FMOD::Channel* channel = Play(sound);
        MixFrames(64);
        const auto output = Output();
        // 0..19, then 10..19 again and again.
        for (size_t f = 0; f < 60; ++f)
        {
            const size_t source = f < 20 ? f : 10 + (f - 20) % 10;
            ASSERT_FLOAT_EQ(output[0][start + f], (source + 1) * 0.001f) << f;
        }
        channel->stop();
        sound->release();
    }
}

TEST_F(KitVoiceTest, CallbacksRunOnlyInsideUpdateAndStop)
{
    ASSERT_NE(StartVoices(64), nullptr);
    FMOD::Sound* sound = RampSound(100);
    FMOD::Channel* ending = Play(sound);
    ASSERT_EQ(ending->setCallback(&RecordChannelCallback), FMOD_OK);
    MixFrames(256);
    EXPECT_EQ(m_Log.ends, 0); // ended on the mixer thread, not reported there
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(m_Log.ends, 1);
    bool playing = true;
    EXPECT_EQ(ending->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);

    FMOD::Channel* stopped = Play(sound, true);
    ASSERT_EQ(stopped->setCallback(&RecordChannelCallback), FMOD_OK);
    ASSERT_EQ(stopped->stop(), FMOD_OK);
    EXPECT_EQ(m_Log.ends, 2);
    EXPECT_EQ(stopped->stop(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(m_Log.offThread);
}

TEST_F(KitVoiceTest, VoicesBeyondTheRealCountGoVirtualAndStillAdvance)
{
    ASSERT_NE(StartVoices(64, 8, 2), nullptr);
    FMOD::Sound* sound = RampSound(2000);
    FMOD::Channel* quiet = Play(sound, true);
    FMOD::Channel* middle = Play(sound, true);
    FMOD::Channel* loud = Play(sound, true);
    quiet->setVolume(0.1f);
    middle->setVolume(0.5f);
    loud->setVolume(0.9f);
    for (FMOD::Channel* channel : {quiet, middle, loud})
    {
        channel->setCallback(&RecordChannelCallback);
        channel->setPaused(false);
    }
    ASSERT_EQ(system->update(), FMOD_OK);
    bool isVirtual = false;
    ASSERT_EQ(quiet->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_TRUE(isVirtual);
    ASSERT_EQ(loud->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_FALSE(isVirtual);
    EXPECT_EQ(m_Log.toVirtual, 1);
    MixFrames(64);
    const auto output = Output();
    EXPECT_FLOAT_EQ(output[0][9], 0.010f * (0.5f + 0.9f));
    unsigned int position = 0;
    ASSERT_EQ(quiet->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(position, 64u);
    // A louder voice comes back.
    quiet->setVolume(1.0f);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(m_Log.toReal, 1);
    EXPECT_EQ(m_Log.toVirtual, 2);
    ASSERT_EQ(middle->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_TRUE(isVirtual);
    // Every voice plays: the next start finds none free.
    for (int i = 0; i < 5; ++i)
        Play(sound);
    FMOD::Channel* extra = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &extra), FMOD_ERR_CHANNEL_ALLOC);
}

// The ranks weigh each voice by its groups' levels up to the master; the update keeps them from one
// update to the next, so every change of a volume, a mute or a parent must reach the next ranking.
TEST_F(KitVoiceTest, EveryGroupLevelChangeReachesTheNextRanking)
{
    ASSERT_NE(StartVoices(64, 8, 1), nullptr);
    FMOD::Sound* sound = RampSound(48000, 48000, FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL);
    FMOD::ChannelGroup *a = nullptr, *b = nullptr, *outer = nullptr;
    ASSERT_EQ(system->createChannelGroup("a", &a), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("b", &b), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("outer", &outer), FMOD_OK);
    FMOD::Channel* inA = Play(sound, true);
    FMOD::Channel* inB = Play(sound, true);
    ASSERT_EQ(inA->setChannelGroup(a), FMOD_OK);
    ASSERT_EQ(inB->setChannelGroup(b), FMOD_OK);
    ASSERT_EQ(inA->setPaused(false), FMOD_OK);
    ASSERT_EQ(inB->setPaused(false), FMOD_OK);
    const std::function<void()> steps[] = {
        [&] { a->setVolume(0.2f); },
        [&] { b->setVolume(0.1f); },
        [&] { b->setMute(true); },
        [&]
        {
            b->setMute(false);
            a->setMute(true);
        },
        [&]
        {
            a->setMute(false);
            outer->setVolume(0.05f);
            outer->addGroup(a);
        },
        [&] { outer->setVolume(1.0f); },
        [&] { b->addGroup(a); },
    };
    const bool aVirtual[] = {true, false, false, true, true, false, true};
    ASSERT_EQ(system->update(), FMOD_OK);
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        steps[i]();
        ASSERT_EQ(system->update(), FMOD_OK);
        ASSERT_EQ(system->update(), FMOD_OK) << "a second update keeps the choice";
        bool isVirtual = false;
        ASSERT_EQ(inA->isVirtual(&isVirtual), FMOD_OK);
        EXPECT_EQ(isVirtual, aVirtual[i]) << "step " << i;
        ASSERT_EQ(inB->isVirtual(&isVirtual), FMOD_OK);
        EXPECT_EQ(isVirtual, !aVirtual[i]) << "step " << i;
    }
}

// The update walks the voices only up to the last one in use: a voice left in the last slot, and
// one taken after every voice went, are still ranked and finished.
TEST_F(KitVoiceTest, TheUpdateRanksAndFinishesEveryVoiceInUseWhateverItsSlot)
{
    ASSERT_NE(StartVoices(64, 8, 1), nullptr);
    FMOD::Sound* sound = RampSound(4000);
    FMOD::Sound* brief = RampSound(32);
    std::vector<FMOD::Channel*> all;
    for (int i = 0; i < 8; ++i)
        all.push_back(Play(sound));
    ASSERT_EQ(system->update(), FMOD_OK);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(all[static_cast<size_t>(i)]->stop(), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    FMOD::Channel* last = all[7];
    FMOD::Channel* quiet = Play(sound, true); // takes the first slot again
    ASSERT_EQ(quiet->setVolume(0.2f), FMOD_OK);
    ASSERT_EQ(quiet->setPaused(false), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    bool isVirtual = false;
    ASSERT_EQ(quiet->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_TRUE(isVirtual) << "the louder voice in the last slot is ranked too";
    ASSERT_EQ(last->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_FALSE(isVirtual);

    ASSERT_EQ(last->stop(), FMOD_OK);
    ASSERT_EQ(quiet->stop(), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    FMOD::Channel* ending = Play(brief, true);
    ASSERT_EQ(ending->setCallback(&RecordChannelCallback), FMOD_OK);
    ASSERT_EQ(ending->setPaused(false), FMOD_OK);
    MixFrames(64);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(m_Log.ends, 1);
    bool playing = true;
    EXPECT_EQ(ending->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
}

float g_RolloffGain = 0.25f;
float g_RolloffDistance = -1.0f;
int g_RolloffCalls = 0;
float TestRolloff(FMOD::Channel*, float distance)
{
    if (std::this_thread::get_id() != g_Log->thread)
        g_Log->offThread = true;
    g_RolloffDistance = distance;
    ++g_RolloffCalls;
    return g_RolloffGain;
}

TEST_F(KitVoiceTest, ThreeDimensionalVoicesTakeTheRolloffGainAndPanFromTheUpdate)
{
    ASSERT_NE(StartVoices(64), nullptr);
    ASSERT_EQ(system->set3DRolloffCallback(&TestRolloff), FMOD_OK);
    FMOD::Sound* sound = RampSound(2000, 48000, FMOD_CREATESAMPLE | FMOD_3D);
    const FMOD_VECTOR listener = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up), FMOD_OK);
    FMOD::Channel* channel = Play(sound, true);
    const FMOD_VECTOR right = {5, 0, 0};
    ASSERT_EQ(channel->set3DAttributes(&right, nullptr), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_FLOAT_EQ(g_RolloffDistance, 5.0f);
    MixFrames(64);
    auto output = Output();
    EXPECT_FLOAT_EQ(output[1][9], 0.010f * 0.25f); // fully right
    EXPECT_EQ(output[0][9], 0.0f);
    // Pan level 0 is the plain pan; a spread of 180 degrees puts it in the middle.
    ASSERT_EQ(channel->set3DSpread(180.0f), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    MixFrames(64);
    output = Output();
    EXPECT_NEAR(output[0][64 + 9], output[1][64 + 9], 1e-6f);
    ASSERT_EQ(channel->set3DPanLevel(0.0f), FMOD_OK);
    ASSERT_EQ(channel->set3DSpread(0.0f), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    MixFrames(64);
    output = Output();
    EXPECT_FLOAT_EQ(output[0][128 + 9], output[1][128 + 9]);
    float audibility = 0;
    ASSERT_EQ(channel->getAudibility(&audibility), FMOD_OK);
    EXPECT_EQ(audibility, 0.25f);
    EXPECT_FALSE(m_Log.offThread);

    // Without a callback the inverse law: half the level at twice the minimum distance.
    ASSERT_EQ(system->set3DRolloffCallback(nullptr), FMOD_OK);
    ASSERT_EQ(channel->set3DMinMaxDistance(2.5f, 100.0f), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    ASSERT_EQ(channel->getAudibility(&audibility), FMOD_OK);
    EXPECT_FLOAT_EQ(audibility, 0.5f);
}

// A host's answer stands for the roll-off callback in the next update only, and only at the
// distance the kit finds; voices that need the callback in the same update still get it.
TEST_F(KitVoiceTest, HandedRolloffAnswersStandForTheCallbackAtTheirDistanceForOneUpdate)
{
    ASSERT_NE(StartVoices(64), nullptr);
    ASSERT_EQ(system->set3DRolloffCallback(&TestRolloff), FMOD_OK);
    FMOD::Sound* sound = RampSound(48000, 48000, FMOD_CREATESAMPLE | FMOD_3D | FMOD_LOOP_NORMAL);
    const FMOD_VECTOR listener = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up), FMOD_OK);
    FMOD::Channel* near = Play(sound);
    FMOD::Channel* far = Play(sound);
    const FMOD_VECTOR at5 = {5, 0, 0}, at3 = {0, 0, 3};
    ASSERT_EQ(near->set3DAttributes(&at5, nullptr), FMOD_OK);
    ASSERT_EQ(far->set3DAttributes(&at3, nullptr), FMOD_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float distance, gain, frequency;
        int calls;        // roll-off callbacks of the update (the far voice always needs one)
        float audibility; // of the near voice
        float nearFrequency;
    };
    const Case cases[] = {
        {5.0f, 0.5f, 24000.0f, 1, 0.5f, 24000.0f},  // taken: only the far voice calls back
        {5.0f, -2.0f, nan, 1, 0.0f, 24000.0f},      // kept as the callback's would be; NaN keeps the rate
        {5.0f, inf, -10.0f, 1, 0.0f, 0.0f},         // a rate below 0 is 0
        {4.0f, 0.5f, 44100.0f, 2, 0.25f, 44100.0f}, // another distance: the callback answers
        {5.0f, nan, nan, 2, 0.25f, 44100.0f},       // no answer
    };
    for (const Case& c : cases)
    {
        AnswerVoice(near, c.frequency, c.distance, c.gain);
        g_RolloffCalls = 0;
        ASSERT_EQ(system->update(), FMOD_OK);
        EXPECT_EQ(g_RolloffCalls, c.calls) << c.distance << " " << c.gain;
        float audibility = -1.0f, frequency = -1.0f;
        ASSERT_EQ(near->getAudibility(&audibility), FMOD_OK);
        ASSERT_EQ(near->getFrequency(&frequency), FMOD_OK);
        EXPECT_EQ(audibility, c.audibility) << c.distance << " " << c.gain;
        EXPECT_EQ(frequency, c.nearFrequency) << c.frequency;
        ASSERT_EQ(far->getAudibility(&audibility), FMOD_OK);
        EXPECT_EQ(audibility, 0.25f);
        // The next update has no answer: both call back.
        g_RolloffCalls = 0;
        ASSERT_EQ(system->update(), FMOD_OK);
        EXPECT_EQ(g_RolloffCalls, 2);
        ASSERT_EQ(near->getAudibility(&audibility), FMOD_OK);
        EXPECT_EQ(audibility, 0.25f);
    }

    // An answer for a voice that ends before the update does not reach the voice started on its slot.
    AnswerVoice(near, nan, 5.0f, 0.5f);
    ASSERT_EQ(near->stop(), FMOD_OK);
    FMOD::Channel* again = Play(sound);
    ASSERT_EQ(again, near) << "the slot is reused";
    ASSERT_EQ(again->set3DAttributes(&at5, nullptr), FMOD_OK);
    g_RolloffCalls = 0;
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_RolloffCalls, 2);
    float audibility = -1.0f;
    ASSERT_EQ(again->getAudibility(&audibility), FMOD_OK);
    EXPECT_EQ(audibility, 0.25f);

    ASSERT_EQ(system->set3DRolloffCallback(nullptr), FMOD_OK);
    EXPECT_FALSE(m_Log.offThread);
}

// What the virtual-voice and end callbacks told, for the ranking tests.
struct RankLog
{
    std::vector<std::pair<FMOD::Channel*, bool>> told; // channel, now virtual
    int ends = 0;
    FMOD::Channel* stopOnFirstTold = nullptr; // stopped from inside the first virtual-voice callback
};
RankLog* g_Ranks = nullptr;

FMOD_RESULT RecordRanks(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
    {
        ++g_Ranks->ends;
        return FMOD_OK;
    }
    g_Ranks->told.emplace_back(channel, data != nullptr);
    if (FMOD::Channel* stop = g_Ranks->stopOnFirstTold)
    {
        g_Ranks->stopOnFirstTold = nullptr;
        EXPECT_EQ(stop->stop(), FMOD_OK);
    }
    return FMOD_OK;
}

// The real voices are the first in rank order (priority, then audibility, then the voice's slot)
// whatever happened since the last update: voices started on freed slots, stopped, ended by the
// mixer, volumes, mutes, priorities and a group's level changed, a voice stopped from another's
// callback during the update. Each change is told once, in the voices' order.
TEST_F(KitVoiceTest, TheRealVoicesAreTheFirstInRankOrderThroughStartsStopsAndEnds)
{
    // 2D voices, and 3D voices the host answers for (walked four at a time where four side by side
    // are answered, one by one elsewhere), with few and with many of them real.
    const struct
    {
        bool positional;
        int real;
    } cases[] = {{false, 7}, {true, 7}, {true, 15}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.positional ? "3D" : "2D") + " voices, real " + std::to_string(c.real));
        if (system != nullptr)
            system->release();
        system = nullptr;
        CheckRanksAgainstModel(c.positional, c.real);
        if (HasFailure())
            break;
    }
}

void KitVoiceTest::CheckRanksAgainstModel(bool positional, int realVoices)
{
    constexpr int kVoices = 23; // the last four-voice block is partly past the voices
    ASSERT_NE(StartVoices(64, kVoices, realVoices), nullptr);
    const FMOD_MODE dimensions = positional ? FMOD_3D : FMOD_2D;
    FMOD::Sound* loop = RampSound(4800, 48000, FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL | dimensions);
    FMOD::Sound* brief =
        RampSound(100, 48000, FMOD_CREATESAMPLE | FMOD_LOOP_OFF | dimensions); // ends within two blocks
    if (positional)
    {
        ASSERT_EQ(system->set3DRolloffCallback(&TestRolloff), FMOD_OK);
    }
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("ranked", &group), FMOD_OK);
    RankLog log;
    g_Ranks = &log;
    // The voices in slot order: a start takes the first free slot.
    std::vector<FMOD::Channel*> slots;
    for (int i = 0; i < kVoices; ++i)
        slots.push_back(Play(loop, true));
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // Slot i sits i + 1 from the listener.
        const FMOD_VECTOR position = {static_cast<float>(i + 1), 0, 0};
        ASSERT_EQ(slots[i]->set3DAttributes(&position, nullptr), FMOD_OK);
        ASSERT_EQ(slots[i]->stop(), FMOD_OK);
    }

    struct Voice
    {
        bool live = false;
        bool brief = false;
        bool ended = false;
        bool mute = false;
        bool inGroup = false;
        bool isVirtual = false;
        float volume = 1.0f;
        float gain = 1.0f; // the host's roll-off answer (3D)
        int priority = 128;
    };
    std::vector<Voice> model(static_cast<size_t>(kVoices));
    float groupVolume = 1.0f;
    const float volumes[] = {0.25f, 0.5f, 1.0f, 1.0f}; // ties on purpose
    const int priorities[] = {0, 128, 128, 128, 256};
    std::mt19937 random(1234);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const auto liveVoice = [&]() -> int
    {
        std::vector<int> live;
        for (int i = 0; i < kVoices; ++i)
            if (model[static_cast<size_t>(i)].live && !model[static_cast<size_t>(i)].ended)
                live.push_back(i);
        return live.empty() ? -1 : live[pick(live.size())];
    };
    int expectedEnds = 0;
    for (int step = 0; step < 400; ++step)
    {
        const int operations = 1 + static_cast<int>(pick(4));
        for (int o = 0; o < operations; ++o)
        {
            const size_t kind = pick(10);
            const int target = liveVoice();
            if (kind <= 2)
            {
                const auto free = std::find_if(model.begin(), model.end(), [](const Voice& v) { return !v.live; });
                if (free == model.end())
                    continue;
                Voice& voice = *free;
                voice = Voice();
                voice.live = true;
                voice.brief = pick(4) == 0;
                voice.volume = volumes[pick(std::size(volumes))];
                voice.priority = priorities[pick(std::size(priorities))];
                voice.inGroup = pick(3) == 0;
                voice.gain = volumes[pick(std::size(volumes))];
                const size_t slot = static_cast<size_t>(free - model.begin());
                FMOD::Channel* channel = Play(voice.brief ? brief : loop, true);
                ASSERT_EQ(channel, slots[slot]) << "the first free slot";
                const FMOD_VECTOR position = {static_cast<float>(slot + 1), 0, 0};
                ASSERT_EQ(channel->set3DAttributes(&position, nullptr), FMOD_OK);
                ASSERT_EQ(channel->setCallback(&RecordRanks), FMOD_OK);
                ASSERT_EQ(channel->setVolume(voice.volume), FMOD_OK);
                ASSERT_EQ(channel->setPriority(voice.priority), FMOD_OK);
                if (voice.inGroup)
                {
                    ASSERT_EQ(channel->setChannelGroup(group), FMOD_OK);
                }
                ASSERT_EQ(channel->setPaused(false), FMOD_OK);
            }
            else if (target < 0)
                continue;
            else if (kind == 3)
            {
                ASSERT_EQ(slots[static_cast<size_t>(target)]->stop(), FMOD_OK);
                model[static_cast<size_t>(target)].live = false;
                ++expectedEnds;
            }
            else if (kind == 4)
            {
                model[static_cast<size_t>(target)].volume = volumes[pick(std::size(volumes))];
                ASSERT_EQ(slots[static_cast<size_t>(target)]->setVolume(model[static_cast<size_t>(target)].volume),
                          FMOD_OK);
            }
            else if (kind == 5)
            {
                model[static_cast<size_t>(target)].priority = priorities[pick(std::size(priorities))];
                ASSERT_EQ(slots[static_cast<size_t>(target)]->setPriority(model[static_cast<size_t>(target)].priority),
                          FMOD_OK);
            }
            else if (kind == 6)
            {
                model[static_cast<size_t>(target)].mute = !model[static_cast<size_t>(target)].mute;
                ASSERT_EQ(slots[static_cast<size_t>(target)]->setMute(model[static_cast<size_t>(target)].mute),
                          FMOD_OK);
            }
            else if (kind == 7)
            {
                groupVolume = volumes[pick(std::size(volumes))];
                ASSERT_EQ(group->setVolume(groupVolume), FMOD_OK);
            }
            else if (kind == 8)
                model[static_cast<size_t>(target)].gain = volumes[pick(std::size(volumes))];
            else
            {
                // The brief voices end on the mixer thread; the update frees them.
                MixFrames(128);
                for (Voice& voice : model)
                    voice.ended = voice.ended || (voice.live && voice.brief);
            }
        }
        // The expected split over the audible voices, and the changes in slot order.
        std::vector<int> ranked;
        for (int i = 0; i < kVoices; ++i)
            if (model[static_cast<size_t>(i)].live && !model[static_cast<size_t>(i)].ended)
                ranked.push_back(i);
        const auto audibility = [&](const Voice& v)
        { return v.mute ? 0.0f : v.volume * (positional ? v.gain : 1.0f) * (v.inGroup ? groupVolume : 1.0f); };
        std::sort(ranked.begin(), ranked.end(),
                  [&](int a, int b)
                  {
                      const Voice &va = model[static_cast<size_t>(a)], &vb = model[static_cast<size_t>(b)];
                      if (va.priority != vb.priority)
                          return va.priority < vb.priority;
                      if (audibility(va) != audibility(vb))
                          return audibility(va) > audibility(vb);
                      return a < b;
                  });
        std::vector<bool> nowVirtual(static_cast<size_t>(kVoices), false);
        for (size_t r = static_cast<size_t>(realVoices); r < ranked.size(); ++r)
            nowVirtual[static_cast<size_t>(ranked[r])] = true;
        std::vector<std::pair<FMOD::Channel*, bool>> expected;
        std::sort(ranked.begin(), ranked.end()); // back in slot order
        for (int i : ranked)
            if (nowVirtual[static_cast<size_t>(i)] != model[static_cast<size_t>(i)].isVirtual)
                expected.emplace_back(slots[static_cast<size_t>(i)], nowVirtual[static_cast<size_t>(i)]);
        // Now and then the first callback stops the voice whose change would be told last.
        if (expected.size() >= 2 && pick(3) == 0)
        {
            log.stopOnFirstTold = expected.back().first;
            const size_t stopped =
                static_cast<size_t>(std::find(slots.begin(), slots.end(), expected.back().first) - slots.begin());
            model[stopped].live = false;
            ++expectedEnds;
            expected.pop_back();
        }
        // The host answers for every audible voice at its distance.
        for (int i : ranked)
            AnswerVoice(slots[static_cast<size_t>(i)], std::numeric_limits<float>::quiet_NaN(),
                        static_cast<float>(i + 1), model[static_cast<size_t>(i)].gain);
        log.told.clear();
        g_RolloffCalls = 0;
        ASSERT_EQ(system->update(), FMOD_OK);
        EXPECT_EQ(g_RolloffCalls, 0) << "step " << step;
        ASSERT_EQ(log.stopOnFirstTold, nullptr);
        EXPECT_EQ(log.told, expected) << "step " << step;
        for (int i = 0; i < kVoices; ++i)
        {
            Voice& voice = model[static_cast<size_t>(i)];
            if (voice.ended)
            {
                voice.live = voice.ended = false;
                ++expectedEnds;
            }
            bool isVirtual = false;
            const FMOD_RESULT result = slots[static_cast<size_t>(i)]->isVirtual(&isVirtual);
            ASSERT_EQ(result, voice.live ? FMOD_OK : FMOD_ERR_INVALID_HANDLE) << "step " << step << " slot " << i;
            if (!voice.live)
                continue;
            voice.isVirtual = nowVirtual[static_cast<size_t>(i)];
            EXPECT_EQ(isVirtual, voice.isVirtual) << "step " << step << " slot " << i;
        }
        ASSERT_EQ(log.ends, expectedEnds) << "step " << step;
        if (HasFailure())
            break;
    }
    g_Ranks = nullptr;
}

// Four 3D voices side by side whose answers all match the distances found are placed together:
// their gains, pans, audibility and real/virtual choice must be what placing them one by one gives,
// which the same answers coming from the roll-off callback take.
std::vector<float> g_AnsweredGains; // by voice, for the callback
std::vector<FMOD::Channel*> g_AnsweredVoices;
float AnsweringRolloff(FMOD::Channel* channel, float)
{
    ++g_RolloffCalls;
    const auto at = std::find(g_AnsweredVoices.begin(), g_AnsweredVoices.end(), channel);
    return at == g_AnsweredVoices.end() ? 1.0f : g_AnsweredGains[static_cast<size_t>(at - g_AnsweredVoices.begin())];
}

TEST_F(KitVoiceTest, VoicesPlacedTogetherMatchVoicesPlacedOneByOne)
{
    ASSERT_NE(StartVoices(64, 12, 5), nullptr);
    ASSERT_EQ(system->set3DRolloffCallback(&AnsweringRolloff), FMOD_OK);
    FMOD::Sound* level = Create(WriteMonoWav(File("level.wav"), std::vector<float>(4800, 0.5f), 48000),
                                FMOD_CREATESAMPLE | FMOD_3D | FMOD_LOOP_NORMAL);
    const float inf = std::numeric_limits<float>::infinity();
    struct Placed
    {
        FMOD_VECTOR position;
        float spread, gain, volume;
    };
    const Placed voices[] = {
        {{3, 0, 4}, 0, 0.5f, 1},      {{-2, 1, 0}, 90, 0.5f, 0.5f}, {{0, 0, 0}, 0, 0.75f, 1},
        {{1, -3, 2}, 200, 0.25f, 1},  {{8, 0, -1}, 360, -1, 1},     {{0, 2, 0}, 45, inf, 1},
        {{-5, 0, 5}, 0, 2, 0.25f},    {{0.1f, 0, 0}, 0, 1e-30f, 1}, {{4, 4, 4}, 180, 0.5f, 1},
        {{-1, -1, -1}, 300, 0.5f, 0}, {{6, 0, 0}, 0, 0.5f, 1},      {{0, 0, -7}, 10, 0.125f, 1},
    };
    struct Listener
    {
        FMOD_VECTOR position, forward, up;
    };
    const Listener listeners[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{1, 0.5f, -2}, {0.6f, 0, 0.8f}, {0, 1, 0}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}},  // no right: no pan
        {{3, 0, 4}, {0, 0, -1}, {0, 1, 0}}, // on a voice
    };
    g_AnsweredVoices.clear();
    g_AnsweredGains.clear();
    for (const Placed& placed : voices)
    {
        FMOD::Channel* channel = Play(level, true);
        ASSERT_EQ(channel->set3DAttributes(&placed.position, nullptr), FMOD_OK);
        ASSERT_EQ(channel->set3DSpread(placed.spread), FMOD_OK);
        ASSERT_EQ(channel->setVolume(placed.volume), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        g_AnsweredVoices.push_back(channel);
        g_AnsweredGains.push_back(placed.gain);
    }
    struct Result
    {
        std::vector<float> audibility;
        std::vector<bool> isVirtual;
        float left, right;
    };
    int block = 0;
    const auto run = [&](const Listener& listener, bool answered)
    {
        Result result;
        EXPECT_EQ(system->set3DListenerAttributes(0, &listener.position, nullptr, &listener.forward, &listener.up),
                  FMOD_OK);
        for (size_t i = 0; i < std::size(voices) && answered; ++i)
        {
            const FMOD_VECTOR& p = voices[i].position;
            const float x = p.x - listener.position.x, y = p.y - listener.position.y, z = p.z - listener.position.z;
            AnswerVoice(g_AnsweredVoices[i], std::numeric_limits<float>::quiet_NaN(), std::sqrt(x * x + y * y + z * z),
                        voices[i].gain);
        }
        g_RolloffCalls = 0;
        EXPECT_EQ(system->update(), FMOD_OK);
        EXPECT_EQ(g_RolloffCalls, answered ? 0 : static_cast<int>(std::size(voices)));
        for (FMOD::Channel* channel : g_AnsweredVoices)
        {
            float audibility = -1.0f;
            bool isVirtual = false;
            EXPECT_EQ(channel->getAudibility(&audibility), FMOD_OK);
            EXPECT_EQ(channel->isVirtual(&isVirtual), FMOD_OK);
            result.audibility.push_back(audibility);
            result.isVirtual.push_back(isVirtual);
        }
        MixFrames(64);
        const auto output = Output();
        result.left = output[0][static_cast<size_t>(block * 64 + 10)];
        result.right = output[1][static_cast<size_t>(block * 64 + 10)];
        ++block;
        return result;
    };
    for (const Listener& listener : listeners)
    {
        const Result together = run(listener, true);
        const Result oneByOne = run(listener, false);
        EXPECT_EQ(together.audibility, oneByOne.audibility);
        EXPECT_EQ(together.isVirtual, oneByOne.isVirtual);
        EXPECT_EQ(together.left, oneByOne.left);
        EXPECT_EQ(together.right, oneByOne.right);
        // And back: the split the callback's answers left holds for the handed ones.
        const Result again = run(listener, true);
        EXPECT_EQ(again.isVirtual, oneByOne.isVirtual);
        EXPECT_EQ(again.left, oneByOne.left);
    }
    ASSERT_EQ(system->set3DRolloffCallback(nullptr), FMOD_OK);
}

TEST_F(KitVoiceTest, GroupsCarryTheirVoices)
{
    ASSERT_NE(StartVoices(64), nullptr);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("voices", &group), FMOD_OK);
    ASSERT_EQ(group->setVolume(0.5f), FMOD_OK);
    FMOD::Channel* channel = Play(RampSound(2000), true);
    ASSERT_EQ(channel->setChannelGroup(group), FMOD_OK);
    FMOD::ChannelGroup* found = nullptr;
    ASSERT_EQ(channel->getChannelGroup(&found), FMOD_OK);
    EXPECT_EQ(found, group);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    MixFrames(64);
    EXPECT_FLOAT_EQ(Output()[0][9], 0.005f);
    // A paused group holds its voices where they are.
    ASSERT_EQ(group->setPaused(true), FMOD_OK);
    MixFrames(64);
    EXPECT_EQ(Output()[0][64 + 9], 0.0f);
    unsigned int position = 0;
    ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(position, 64u);
    // Releasing the group moves its voices to the master group.
    ASSERT_EQ(group->release(), FMOD_OK);
    ASSERT_EQ(channel->getChannelGroup(&found), FMOD_OK);
    EXPECT_EQ(found, Master());
    MixFrames(64);
    EXPECT_FLOAT_EQ(Output()[0][128], 0.065f);
}

TEST_F(KitVoiceTest, AStreamPlaysOnOneVoiceAtATime)
{
    ASSERT_NE(StartVoices(64), nullptr);
    FMOD::Sound* stream = RampSound(1000, 48000, FMOD_CREATESTREAM);
    FMOD::Channel* first = Play(stream);
    first->setCallback(&RecordChannelCallback);
    MixFrames(64);
    FMOD::Channel* second = Play(stream);
    MixFrames(64);
    // The second voice starts the stream over.
    EXPECT_FLOAT_EQ(Output()[0][64], 0.001f);
    system->update();
    EXPECT_EQ(m_Log.ends, 1);
    bool playing = false;
    ASSERT_EQ(second->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    // Releasing a sound stops its voices first.
    second->setCallback(&RecordChannelCallback);
    ASSERT_EQ(stream->release(), FMOD_OK);
    EXPECT_EQ(m_Log.ends, 2);
}
// ---------------------------------------------------------------------------------------------
// Played units

// A unit that makes `frames` frames of a sine (every output channel alike) at `rate`, then silence;
// it counts the frames it was asked for.
constexpr double kTwoPi = 6.283185307179586;

struct SineUnit
{
    double hertz = 441.0;
    double rate = 44100.0;
    int64_t frames = 0;
    int64_t made = 0;
};

FMOD_RESULT SineUnitRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outChannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    SineUnit& unit = *static_cast<SineUnit*>(data);
    for (unsigned int f = 0; f < length; ++f, ++unit.made)
    {
        const float value =
            unit.made < unit.frames ? static_cast<float>(std::sin(kTwoPi * unit.hertz * unit.made / unit.rate)) : 0.0f;
        for (int c = 0; c < outChannels; ++c)
            out[f * static_cast<unsigned int>(outChannels) + static_cast<unsigned int>(c)] = value;
    }
    return FMOD_OK;
}

class PlayedUnitTest : public KitVoiceTest
{
  protected:
    FMOD::Channel* PlayUnit(SineUnit& sine, float frequency)
    {
        FMOD_DSP_DESCRIPTION description = {};
        std::strncpy(description.name, "Sine", sizeof description.name - 1);
        description.read = &SineUnitRead;
        description.userdata = &sine;
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel), FMOD_OK);
        if (channel != nullptr)
        {
            EXPECT_EQ(channel->setFrequency(frequency), FMOD_OK);
        }
        return channel;
    }
};

// A unit fed at another rate than the mix's (video audio at 44100 Hz on a 48000 Hz mix) keeps its
// pitch and its duration: each output frame is the sine at the output frame's time.
TEST_F(PlayedUnitTest, AUnitIsResampledFromItsFrequencyToTheMixRate)
{
    ASSERT_NE(StartVoices(256), nullptr);
    const struct
    {
        float rate;
        double tolerance; // of linear interpolation at that many samples per period
    } cases[] = {{44100.0f, 0.0015}, {22050.0f, 0.005}, {96000.0f, 0.0005}, {48000.0f, 1e-6}};
    int64_t outputStart = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        SineUnit sine;
        sine.rate = c.rate;
        sine.frames = static_cast<int64_t>(c.rate / 2); // half a second
        FMOD::Channel* channel = PlayUnit(sine, c.rate);
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        MixFrames(30000);
        const std::vector<std::vector<float>> output = Output();
        double worst = 0.0;
        int64_t last = -1;
        for (int64_t f = 0; f + outputStart < static_cast<int64_t>(output[0].size()); ++f)
        {
            const float left = output[0][static_cast<size_t>(outputStart + f)];
            ASSERT_EQ(left, output[1][static_cast<size_t>(outputStart + f)]) << f;
            if (left != 0.0f)
                last = f;
            if (f < 23990)
                worst = std::max(worst, std::abs(left - std::sin(kTwoPi * 441.0 * f / 48000.0)));
        }
        EXPECT_LT(worst, c.tolerance);
        // Half a second of source is half a second of output, give or take the last interpolated frame.
        EXPECT_NEAR(static_cast<double>(last), 23999.0, 2.0);
        // The unit was asked only for what the output needed (whole blocks of 256).
        EXPECT_LE(sine.made, static_cast<int64_t>(30208.0 * c.rate / 48000.0) + 2 * 256);
        EXPECT_GE(sine.made, static_cast<int64_t>(30000.0 * c.rate / 48000.0));
        ASSERT_EQ(channel->stop(), FMOD_OK);
        outputStart = static_cast<int64_t>(output[0].size());
    }
}

// A played unit's first frame sounds at its start delay, and a paused one is not pulled.
TEST_F(PlayedUnitTest, AUnitStartsAtItsDelayAndHoldsWhilePaused)
{
    ASSERT_NE(StartVoices(64), nullptr);
    SineUnit sine;
    sine.hertz = 1000.0;
    sine.rate = 48000.0;
    sine.frames = 1 << 20;
    FMOD::Channel* channel = PlayUnit(sine, 48000.0f);
    ASSERT_NE(channel, nullptr);
    MixFrames(64);
    EXPECT_EQ(sine.made, 0) << "paused";
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 64 + 40), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    MixFrames(128);
    const std::vector<std::vector<float>> output = Output();
    for (int f = 0; f < 40; ++f)
        ASSERT_EQ(output[0][static_cast<size_t>(64 + f)], 0.0f) << f;
    for (int f = 0; f < 88; ++f)
        ASSERT_FLOAT_EQ(output[0][static_cast<size_t>(104 + f)],
                        static_cast<float>(std::sin(kTwoPi * 1000.0 * f / 48000.0)))
            << f;
}
} // namespace
