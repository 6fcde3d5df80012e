#pragma once
// One movie on the media stand-in: opens an asset (URL, path or file region through the
// "tarvovideo" scheme), loads its keys, prepares an item and a player, attaches the BGRA video
// output its owner pulls frames from and routes each audio track into the engine (a tap into the
// owner's sample ring) or to the player's own output (per-track volume and mute). Used on the main
// thread; everything it tells its owner runs there. `StopOutput` detaches it: from then on no
// callback reaches the owner.
#include "Platform/AVFoundation/AVFoundation.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AVFoundationVideoPlayback;
class Texture2D;
class VideoDataFileProvider;
class VideoResourceLoader;

// The owner's record the loader is made with; the loader reads only `playback`.
struct PixelBufferBlitter
{
    uint32_t format = 0;
    struct TextureCache
    {
        void* cache = nullptr;
        void* texture = nullptr;
        bool valid = false;
    } textureCache;
    Texture2D* texture = nullptr;
};
struct PlayerPriv
{
    void* object = nullptr;
    AVFoundationVideoPlayback* playback = nullptr;
    bool flag = false;
    PixelBufferBlitter blitter;
};

struct DirectAudioInfo
{
    float volume = 1.0f;
    float mute = 0.0f;
};

struct CGSize
{
    double width = 0.0, height = 0.0;
};

class AVFoundationMediaLoader
{
  public:
    using ErrorCallback = void (*)(void* target, const core::string& message);
    using Callback = void (*)(void* target);

    // initWithPlayerPriv:hasSplitAlpha:
    AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha);
    // dealloc
    ~AVFoundationMediaLoader();
    AVFoundationMediaLoader(const AVFoundationMediaLoader&) = delete;
    AVFoundationMediaLoader& operator=(const AVFoundationMediaLoader&) = delete;

    bool Open(const std::string& url);
    bool OpenWithURL(const core::string& urlOrPath);
    bool OpenWithFile(const core::string& path, uint64_t withOffset, uint64_t andSize);
    void Close();

    bool IsReady() const { return m_Player != nullptr && m_PlayerReady; }
    bool IsPlaying() const { return IsReady() && m_Player->Rate() != 0.0f && m_ShouldStartPlaying; }
    bool IsTerminated() const { return m_PlayerPriv.load(std::memory_order_acquire) == nullptr; }

    void Play();
    void Pause();
    void Stop();
    void SeekTo(double seconds, Callback completionCB, void* completionCBTarget);
    bool CanStep() const;
    void StepForwards();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Looping; }

    double GetFrameRate() const { return m_AssetTracksReady ? m_FrameRate : 0.0; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }
    double GetDuration() const { return m_AssetTracksReady ? m_Duration : 0.0; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    double GetCurrentTime() const { return CMTimeGetSeconds(GetCurrentCMTime()); }
    CMTime GetCurrentCMTime() const;
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    AVPlayerItemVideoOutput* GetPlayerOutput() const { return m_VideoOutput.get(); }

    // Audio tracks: taps and the player's own output.
    uint16_t GetNumAudioTracks() const { return static_cast<uint16_t>(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint16_t track) const;
    uint16_t GetNumAudioChannels(uint16_t track) const;
    void SetDirectAudioVolume(float volume, uint16_t forTrack);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t forTrack);
    bool GetDirectAudioMute(uint16_t track) const;

    void SetErrorCallback(ErrorCallback callback, void* withTarget);
    void SetReadyCallback(Callback callback, void* withTarget);
    void SetReachedEndCallback(Callback callback, void* withTarget);

    // Detaches the owner and silences the taps (call before releasing the owner).
    void StopOutput();

    // Platform-facing. Observations are set up with the initial option, so the first call comes at
    // once; `context` tells them apart.
    void ObserveValueForKeyPath(const char* keyPath, const void* ofObject, const void* newValue, const void* context);
    void PlayerReachedEnd();
    void HandleStallNotification();
    void OutputMediaDataWillChange() {}
    static bool SchemeSupported(const std::string& scheme);

    // The keys an asset at this URL loads ("duration" is not preloaded over the network).
    static std::vector<std::string> KeysToLoad(const std::string& url);
    // Consecutive failed loads of "tracks" (for tests).
    int32_t GetFailedLoadTracksAttempts() const { return m_FailedLoadTracksAttempts; }
    const AVURLAsset* GetAsset() const { return m_Asset.get(); }
    const AVPlayerItem* GetPlayerItem() const { return m_PlayerItem.get(); }

  private:
    void ReportError(const char* format, ...);
    void Prepare(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& withKeys);
    void ConfigureOutput();
    bool ConfigureAudioOutput();
    // Runs the task on the main queue later unless the loader is terminated or gone by then.
    void DispatchToMain(void (*task)(AVFoundationMediaLoader& loader));
    void ApplyDirectAudioMix(uint16_t track, float volume);
    const MovieTrack* AudioTrackAt(uint16_t track) const;
    const MovieTrack* FirstVideoTrack() const;

    std::shared_ptr<AVURLAsset> m_Asset;
    std::unique_ptr<AVPlayerItem> m_PlayerItem;
    std::unique_ptr<AVPlayer> m_Player;
    std::unique_ptr<AVPlayerItemVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    VideoResourceLoader* m_ResourceLoader = nullptr;
    dynamic_array<std::shared_ptr<MTAudioProcessingTap>> m_AudioTaps;
    dynamic_array<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    std::atomic<bool> m_PlayerReady{false};
    std::atomic<bool> m_PlayerItemReady{false};
    std::atomic<bool> m_AssetTracksReady{false};
    int32_t m_FailedLoadTracksAttempts = 0;
    bool m_ShouldStartPlaying = false;
    CGSize m_TrackSize;
    int32_t m_TimeScale = 1000000000;
    double m_Duration = 0.0;
    float m_PlaybackRate = 0.0f;
    double m_FrameRate = 0.0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha;
    int32_t m_Status = 0;
    ErrorCallback m_ErrorCallback = nullptr;
    Callback m_ReadyCallback = nullptr;
    Callback m_ReachedEndCallback = nullptr;
    Callback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    std::atomic<PlayerPriv*> m_PlayerPriv;
    // Pending main-queue tasks hold this: a loader destroyed first runs none of them.
    std::shared_ptr<AVFoundationMediaLoader*> m_Self;
};

// Tells the two observations apart.
extern const int PlayerItemStatusContext;
extern const int PlayerCurrentItemContext;
