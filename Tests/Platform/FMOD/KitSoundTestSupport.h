#pragma once
// Set-up of the sound and voice tests: a started on-demand system at 48000 Hz stereo writing to a
// WAV file, test audio files in its folder, and what a voice put into the output.
#include "KitTestSupport.h"
#include "Platform/FMOD/FMODSound.h"
#include "Tests/Common/AudioFileTestSupport.h"

#include <cmath>
#include <vector>

class SoundKitTest : public KitTest
{
  protected:
    // A started system with `realVoices` mixed voices of `voices`.
    FMOD::System* StartVoices(unsigned int blockLength = 1024, int voices = 32, int realVoices = 32)
    {
        EXPECT_EQ(FMOD::System_Create(&system), FMOD_OK);
        if (system == nullptr)
            return nullptr;
        EXPECT_EQ(system->setDSPBufferSize(blockLength, 4), FMOD_OK);
        EXPECT_EQ(system->setSoftwareChannels(realVoices), FMOD_OK);
        const FMOD_RESULT result = system->init(voices, FMOD_INIT_NORMAL, nullptr);
        EXPECT_EQ(result, FMOD_OK);
        m_BlockLength = blockLength;
        return result == FMOD_OK ? system : nullptr;
    }

    std::string File(const char* name) { return m_Files.Path(name); }

    std::string MakeAudio(TestAudioKind kind, int frames, int channels, int rate = 48000)
    {
        const std::string path = File((std::string(TestAudioKindName(kind)) + std::to_string(channels) + "-" +
                                       std::to_string(rate) + "-" + std::to_string(frames))
                                          .c_str());
        EXPECT_TRUE(WriteTestAudio(kind, path, frames, channels, rate));
        return path;
    }

    FMOD::Sound* Create(const std::string& path, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info = nullptr)
    {
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(path.c_str(), mode, info, &sound), FMOD_OK) << path;
        return sound;
    }

    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel), FMOD_OK);
        return channel;
    }

    // Mixes enough blocks for `frames` more output frames.
    void MixFrames(int64_t frames) { Mix(static_cast<unsigned int>((frames + m_BlockLength - 1) / m_BlockLength)); }

    // The output so far, one vector per output channel.
    std::vector<std::vector<float>> Output()
    {
        const WavFileContents wav = ReadWavFile(wavPath);
        std::vector<std::vector<float>> channels(static_cast<size_t>(wav.channels));
        for (size_t i = 0; i < wav.samples.size(); ++i)
            channels[i % static_cast<size_t>(wav.channels)].push_back(wav.samples[i]);
        return channels;
    }

    static FMOD_CREATESOUNDEXINFO Info()
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof info;
        return info;
    }

  private:
    TemporaryFolder m_Files;
    unsigned int m_BlockLength = 1024;
};

// Counts the samples of `actual` that differ from `expected` (interleaved, `channels` wide) when
// a source of that width plays centred on a stereo output; `firstBad` is the first such frame.
inline int64_t CountMismatches(const std::vector<std::vector<float>>& output, int64_t outputStart,
                               const std::vector<float>& expected, int channels, int64_t* firstBad)
{
    int64_t bad = 0;
    *firstBad = -1;
    const int64_t frames = static_cast<int64_t>(expected.size()) / channels;
    for (int64_t f = 0; f < frames; ++f)
        for (int o = 0; o < 2; ++o)
        {
            const size_t at = static_cast<size_t>(outputStart + f);
            const float want = expected[static_cast<size_t>(f * channels + (channels == 1 ? 0 : o))];
            const float got = at < output[o].size() ? output[o][at] : -1000.0f;
            if (got != want)
            {
                if (*firstBad < 0)
                    *firstBad = f;
                ++bad;
            }
        }
    return bad;
}

// What a host's per-frame pass hands a voice in use: a finite rate (the rest keep the voice's) and,
// unless the gain is NaN, a roll-off answer at `distance`.
inline void AnswerVoice(FMOD::Channel* voice, float frequency, float distance, float gain)
{
    if (std::isfinite(frequency))
        FMOD::StandIn::RetuneVoice(*voice, frequency);
    if (!std::isnan(gain))
        FMOD::StandIn::AnswerRolloff(*voice, distance, gain);
}
