#pragma once
// Set-up of the sound layer's tests: the audio manager started on the on-demand WAV sink, test
// audio files in the Data folder, and clips made in memory.
#include "AudioTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Tests/Common/AudioFileTestSupport.h"

class SoundLayerTest : public AudioManagerTest
{
  protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        ASSERT_TRUE(Start());
        sounds = manager->GetSoundManager();
        ASSERT_NE(sounds, nullptr);
    }
    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        m_Clips.clear();
        AudioManagerTest::TearDown();
    }

    // A test file in the Data folder; the name is relative to it.
    std::string MakeFile(TestAudioKind kind, const char* name, int frames, int channels, int rate)
    {
        EXPECT_TRUE(WriteTestAudio(kind, FolderPath(name), frames, channels, rate));
        return name;
    }

    static StreamedResource Resource(const std::string& name, uint64_t offset = 0, uint64_t size = 0)
    {
        StreamedResource resource;
        resource.m_Source = name.c_str();
        resource.m_Offset = offset;
        resource.m_Size = size;
        return resource;
    }

    // A clip over a whole file, as stored data describes it.
    AudioClip* MakeClip(const std::string& name, int channels, int frequency, float length, int loadType = 0)
    {
        AudioClip* clip =
            static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->m_Channels = channels;
        clip->m_Frequency = frequency;
        clip->m_Length = length;
        clip->m_LoadType = loadType;
        clip->m_Resource = Resource(name);
        m_Clips.push_back(clip);
        return clip;
    }

    // Runs the sound manager and the kit's update `frames` times.
    void Frames(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            sounds->Update();
            manager->GetFMODSystem()->update();
        }
    }

    std::vector<std::vector<float>> Output()
    {
        const WavFileContents wav = ReadWavFile(wavPath);
        std::vector<std::vector<float>> channels(static_cast<size_t>(wav.channels));
        for (size_t i = 0; i < wav.samples.size(); ++i)
            channels[i % static_cast<size_t>(wav.channels)].push_back(wav.samples[i]);
        return channels;
    }

    SoundManager* sounds = nullptr;

  private:
    std::vector<AudioClip*> m_Clips;
};
