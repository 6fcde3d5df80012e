#pragma once
// The sound asset. SampleClip (class 271) holds what a clip loaded from an asset needs: the stored
// description, the sound handle, the choice of kit creation mode, loading, unloading and channel
// creation. AudioClip (class 83) adds the stored transfer and the legacy record of clips fed from
// a web download. Main thread, except PrepareLoadedData, which may run on the loading thread and
// only makes the kit sound.
#include "Platform/FMOD/FMODSound.h"
#include "Runtime/Assets/StreamedResource.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstddef>
#include <cstdint>

class SampleClip : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
  public:
    enum LoadType
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    explicit SampleClip(MemLabel label);
    ~SampleClip() override;
    void ReleaseBeforeDestroy() override;
    static const char* GetTypeString() { return "SampleClip"; }

    // The load state of the sound (0 with audio disabled).
    virtual SoundHandle::LoadState GetLoadState() const;

    FMOD_MODE CalculateFMODMode() const;
    uint32_t GetHandleFlags() const;
    void LoadSound();
    bool LoadAudioData();
    bool UnloadAudioData();
    // A channel on the clip's sound (loaded first when needed), delayed to `startTick` of the DSP
    // clock when that is not 0; null with audio disabled.
    SoundChannel CreateChannel(bool paused, uint64_t startTick);
    void ReleaseSoundIfSame(const SoundHandle& handle);
    int GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    AudioWeakShared<SampleClip>* GetWeakPtr() const { return m_WeakPtr; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    bool IsTrackerFormat() const { return m_IsTrackerFormat; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    // The clip's length in samples: (unsigned)(m_Length x m_Frequency), 0 for NaN or negative
    // products, the largest value for ones too large.
    unsigned int GetStoredSampleCount() const;
    // True when the stored length and frequency are finite (a clip with others fails to load).
    bool HasValidStoredFormat() const;

    // Stored description (AudioClip transfers it).
    int32_t m_LoadType = 0;
    int32_t m_Channels = 0;
    int32_t m_Frequency = 0;
    int32_t m_BitsPerSample = 0;
    float m_Length = 0.0f;
    bool m_IsTrackerFormat = false;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;

    SoundListNode<SampleClip> m_ModifiedNode{this};

  protected:
    SoundHandle m_Sound;
    AudioWeakShared<SampleClip>* m_WeakPtr;
};

class AudioDownloadStream;

class AudioClip : public SampleClip
{
    TARVO_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // The record of a clip whose sound does not come from an asset resource: fed from a web
    // download, by the script's PCM reader (m_ScriptStream non-zero) or from a queue of 16-bit mono
    // 22050 Hz PCM bytes (m_Movie set: the producer appends with QueueAudioData).
    struct LegacyData
    {
        int32_t m_Type = 0;   // kit sound type
        int32_t m_Format = 0; // kit sample format
        // Under the process-wide queue lock. (Braces would make a label a first byte.)
        dynamic_array<uint8_t> m_Queue = dynamic_array<uint8_t>(kMemAudioData);
        int32_t m_ScriptStream = 0;
        int32_t m_ScriptLengthSamples = 0;
        bool m_ScriptIsStream = true;
        uintptr_t m_ScriptObject = 0;            // the clip's managed object for the script callbacks
        AudioDownloadStream* m_Stream = nullptr; // owned (made under label 26)
        bool m_NeedsCreate = false;
        void* m_Movie = nullptr;
        int32_t m_State = 3; // 3 until the kit sound is made, then 0
        bool m_RealtimeStream = false;
        bool m_Compressed = false;
    };

    explicit AudioClip(MemLabel label);
    ~AudioClip() override;
    void ReleaseBeforeDestroy() override;
    void PrepareLoadedData() override;
    void OnAfterLoad(uint32_t mode) override;
    static const char* GetTypeString() { return "AudioClip"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    void ReleaseSound();
    bool ReloadSound();
    void ReloadAfterReset();
    LegacyData* GetLegacyData();
    bool HasLegacyData() const { return m_LegacyData != nullptr; }
    // Feeds the clip from a download (the clip owns the stream once this answers true). The type
    // 0 takes it from the URL's extension.
    bool InitFromStream(AudioDownloadStream* stream, const char* url, bool realtime, bool compressed, int type);
    // Legacy clips retry making their sound on each call until it exists.
    bool IsLegacyReady();
    // The queue-fed mode: the producer appends PCM bytes; the kit takes whole reads from the front
    // (false, nothing taken, while fewer than `bytes` wait or audio is off). Any thread.
    void QueueAudioData(const void* data, size_t bytes);
    bool GetQueuedAudioData(void* data, size_t bytes);

    // The kit's callbacks of script-fed and queue-fed sounds (kit threads).
    static FMOD_RESULT ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int bytes);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD::Sound* sound, int subSound, unsigned int position,
                                                    FMOD_TIMEUNIT unit);
    static FMOD_RESULT MoviePCMReadCallback(FMOD::Sound* sound, void* data, unsigned int bytes);

    // The scripting API's queries.
    unsigned int GetSampleCount() const;
    int GetChannelCount() const;
    int GetFrequency() const;
    float GetLengthSeconds() const;

  private:
    SoundHandle CreateLegacySound();
    // The caller holds the queue lock.
    bool TakeQueuedAudioData(void* data, size_t bytes);
    bool LegacyAudioEnabled() const;
    LegacyData* m_LegacyData = nullptr;
    SoundHandle::Instance* m_PreloadedSound = nullptr;
};

// The kit sound-type code of a lower-cased file extension ("ogg" 14, "mp2"/"mp3" 13, "wav" 20,
// "it" 10, "xm" 21, "s3m" 17, "mod" 12), else 0.
int GetAudioTypeFromExtension(const char* extension);
bool IsSupportedStreamExtension(const char* extension);

void RegisterAudioClipClasses();
