#pragma once
// Set-up of the source and listener tests: the audio manager on the on-demand WAV sink, clips of
// a constant level (so output samples show gains exactly), game objects with sources and
// listeners, and the module's frame step.
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "SoundTestSupport.h"

#include <cmath>
#include <sndfile.h>

// The level of the test clips: output samples show the gains applied to it.
constexpr float kTestLevel = 0.5f;

// The audio scripting hooks for one scope (the previous ones come back at its end).
class ScopedAudioScriptHooks
{
  public:
    explicit ScopedAudioScriptHooks(const AudioScriptHooks& hooks) : m_Previous(GetAudioScriptHooks())
    {
        SetAudioScriptHooks(hooks);
    }
    ~ScopedAudioScriptHooks() { SetAudioScriptHooks(m_Previous); }
    ScopedAudioScriptHooks(const ScopedAudioScriptHooks&) = delete;
    ScopedAudioScriptHooks& operator=(const ScopedAudioScriptHooks&) = delete;

  private:
    AudioScriptHooks m_Previous;
};

using AudioBytes = LabelVector<uint8_t>;
constexpr uint32_t kAudioTransferFlags = kDontTransferComponentGameObject;

inline AudioBytes WriteObjectBytes(Object& object)
{
    AudioBytes bytes;
    BinaryStreamWriter writer(kAudioTransferFlags, bytes);
    object.TransferBinaryStreamWriter(writer);
    return bytes;
}

// Reads `object` from bytes of the stored layout `tree` (an older or foreign layout).
inline void ReadObjectTolerant(Object& object, const TypeTree& tree, const AudioBytes& bytes)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(kAudioTransferFlags, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
    object.TransferVersionTolerantReader(reader);
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
}

// A layout record (the stored side of an older version) read into `object`.
template <typename Layout> void ReadObjectTolerant(Object& object, Layout& layout)
{
    TypeTree tree;
    GenerateTypeTree(layout, Layout::GetTypeString(), tree, kAudioTransferFlags);
    AudioBytes bytes;
    BinaryStreamWriter writer(kAudioTransferFlags, bytes);
    writer.TransferRoot(layout, Layout::GetTypeString());
    ReadObjectTolerant(object, tree, bytes);
}

// Copies `from` into `to` through each reading kind (stream, swapped stream, version-tolerant),
// checking `to` after each.
template <typename Check> void ForEachTransferKind(Object& from, Object& to, Check check)
{
    const AudioBytes bytes = WriteObjectBytes(from);
    TypeTree tree;
    GenerateTypeTree(from, tree, kAudioTransferFlags);
    {
        BinaryStreamReader reader(kAudioTransferFlags);
        MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
        reader.GetCursor().Begin(source, 0, bytes.size());
        to.TransferBinaryStreamReader(reader);
        EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
        check("stream");
    }
    {
        AudioBytes swapped = bytes;
        EXPECT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
        SwappedBinaryStreamReader reader(kAudioTransferFlags);
        MemoryRangeCacher source(swapped.data(), swapped.size(), "test");
        reader.GetCursor().Begin(source, 0, swapped.size());
        to.TransferSwappedBinaryStreamReader(reader);
        check("swapped");
    }
    ReadObjectTolerant(to, tree, bytes);
    check("tolerant");
}

inline void RoundTripObject(Object& from, Object& to)
{
    ForEachTransferKind(from, to, [](const char*) {});
}

class AudioSourceTest : public SoundLayerTest
{
  protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        m_WasPlaying = IsGamePlaying();
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectTree(go);
        m_Objects.clear();
        SetGamePlaying(m_WasPlaying);
        SoundLayerTest::TearDown();
    }

    // A float WAV of `frames` frames at `level` on every channel, as a clip.
    AudioClip* MakeLevelClip(const char* name, float level, int frames, int channels = 1, int rate = 48000)
    {
        SF_INFO info = {};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(FolderPath(name).c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr);
        std::vector<float> samples(static_cast<size_t>(frames) * channels, level);
        sf_writef_float(file, samples.data(), frames);
        sf_close(file);
        return MakeClip(name, channels, rate, static_cast<float>(frames) / rate);
    }

    GameObject* MakeObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* go = MakeGameObject(name, false);
        go->QueryTransform()->SetLocalPosition(position);
        m_Objects.push_back(go);
        return go;
    }

    // An active source with the clip (play-on-awake off unless asked), 2D unless `blend` says.
    AudioSource* MakeSource(AudioClip* clip, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), float blend = 0.0f,
                            bool playOnAwake = false)
    {
        GameObject* go = MakeObject("Source", position);
        AudioSource* source = AddComponent<AudioSource>(go);
        source->ResetDefaults();
        source->m_AudioClip = clip;
        source->m_PlayOnAwake = playOnAwake;
        source->SetSpatialBlend(blend);
        go->Activate();
        return source;
    }

    AudioListener* MakeListener(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* go = MakeObject("Listener", position);
        AudioListener* listener = AddComponent<AudioListener>(go);
        go->Activate();
        return listener;
    }

    // What IAudio::Update does each frame.
    void Step()
    {
        manager->Update();
        sounds->Update();
    }

    unsigned int BlockLength()
    {
        unsigned int length = 0;
        manager->GetFMODSystem()->getDSPBufferSize(&length, nullptr);
        return length;
    }

    // Mixes until the DSP clock reaches at least `frames`.
    void MixUntil(uint64_t frames)
    {
        const uint64_t now = manager->GetDSPClock();
        if (frames > now)
            Mix(static_cast<unsigned int>((frames - now + BlockLength() - 1) / BlockLength()));
    }

    // The first output frame whose left sample is not silent, or -1.
    static int64_t FirstSound(const std::vector<float>& channel, float threshold = 1e-6f)
    {
        for (size_t i = 0; i < channel.size(); ++i)
            if (std::fabs(channel[i]) > threshold)
                return static_cast<int64_t>(i);
        return -1;
    }

  private:
    std::vector<GameObject*> m_Objects;
    bool m_WasPlaying = false;
};
