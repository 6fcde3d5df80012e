#pragma once
// The engine's side of one movie: makes the media loader with its record, registers the callbacks,
// opens, copies the newest frame of the loader's video output into a texture once a frame, holds
// the audio track table (which audio source each track plays through) and detaches the loader
// before releasing it. Main thread only (the taps push as the media clock advances there).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Video/AVFoundationMediaLoader.h"

#include <cstdint>

class AudioSource;
struct AudioVideoOutput;

struct VideoAudioTrack
{
    PPtr<AudioSource> audioSource;
    AudioVideoOutput* sampleProvider = nullptr;
    uint16_t channelCount = 0;
    bool enabled = false;
};

class AVFoundationVideoPlayback
{
  public:
    explicit AVFoundationVideoPlayback(bool hasSplitAlpha = false);
    ~AVFoundationVideoPlayback();
    AVFoundationVideoPlayback(const AVFoundationVideoPlayback&) = delete;
    AVFoundationVideoPlayback& operator=(const AVFoundationVideoPlayback&) = delete;

    // Before opening: track `track` is heard, through `source` when it is set, else through the
    // player's own output. Tracks left out of the table are silent.
    void SetAudioTrackTarget(uint16_t track, AudioSource* source, bool enabled = true);
    bool OpenURL(const core::string& urlOrPath);
    bool OpenFile(const core::string& path, uint64_t offset, uint64_t size);
    // Once a frame: copies a new frame of the output into the texture (made at the movie's size,
    // BGRA). True when one was copied.
    bool Update();
    Texture2D* GetTexture() const { return m_Texture; }
    AVFoundationMediaLoader& GetLoader() { return *m_Loader; }

    // The audio track table and its operations (the loader's taps push through these).
    const dynamic_array<VideoAudioTrack>& GetAudioTracks() const { return m_AudioTracks; }
    bool HasAudioTrackOutput(uint16_t track) const;
    bool IsAudioTrackEnabled(uint16_t track) const;
    bool SetAudioTrackFormat(uint16_t track, uint16_t channels, uint32_t sampleRate);
    bool PushAudioSamples(uint16_t track, const float* samples, uint32_t frames);

    // What the loader told: readiness, ends, the last error.
    bool IsReady() const { return m_Ready; }
    int GetReachedEndCount() const { return m_ReachedEnds; }
    const core::string& GetLastError() const { return m_LastError; }
    int GetErrorCount() const { return m_Errors; }

    // For tests: the table entry's ring, without an audio source.
    void SetSampleProviderForTests(uint16_t track, AudioVideoOutput* ring, uint16_t channels);

  private:
    void RegisterCallbacks();
    void ReleaseTrackOutput(VideoAudioTrack& entry);
    static void OnError(void* target, const core::string& message);
    static void OnReady(void* target);
    static void OnReachedEnd(void* target);

    PlayerPriv m_Priv;
    AVFoundationMediaLoader* m_Loader = nullptr;
    dynamic_array<VideoAudioTrack> m_AudioTracks;
    Texture2D* m_Texture = nullptr;
    bool m_Ready = false;
    int m_ReachedEnds = 0;
    int m_Errors = 0;
    core::string m_LastError;
};
