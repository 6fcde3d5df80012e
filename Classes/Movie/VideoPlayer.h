#pragma once
// The shell's video player over the media stand-in: loads a movie (the asset's values are loaded,
// then prepared on a later turn of the main run loop), tells its delegate when it is ready, when
// it played to its end and when it failed, and plays, pauses, seeks and rewinds. Times keep
// microseconds (a seek to 2.7 s goes to 2.7 s). Rendering into a texture needs a decoder, which
// this platform does not have: that path reports its error. Main thread only.
#include "Platform/AVFoundation/AVFoundation.h"

#include <memory>
#include <string>

class VideoPlayerDelegate
{
  public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    // The error's text ("" when there is none to give).
    virtual void OnPlayerError(const char* error) = 0;
};

class VideoPlayer
{
  public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    void SetDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }

    // Whether a texture could be decoded from the URL (file URLs only).
    static bool CanPlayToTexture(const std::string& url);
    // Whether the video has the screen's aspect ratio to within rounding.
    static bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth,
                                           double screenHeight);

    // False when no asset can be made of the URL (nothing reaches the delegate then). Otherwise
    // the asset's values load and the preparation is scheduled on the main run loop.
    bool LoadVideo(const std::string& url);
    // The scheduled half of LoadVideo: the item, the player (made once, kept for later items),
    // readiness or the error.
    void PrepareAsset();

    bool PlayVideoPlayer();
    // Needs a decoder: reports "no decoder for this movie" (category "prepareReader").
    bool PlayToTexture();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToMicroseconds(int64_t time);
    // 0: no frame is ever decoded here.
    intptr_t CurFrameTexture() const { return 0; }

    bool ReadyToPlay() const { return m_PlayerReady; }
    double VideoWidth() const { return m_VideoWidth; }
    double VideoHeight() const { return m_VideoHeight; }
    int64_t DurationMicroseconds() const { return m_Duration; }
    float DurationSeconds() const { return static_cast<float>(m_Duration / 1e6); }
    int64_t CurrentTimeMicroseconds() const;
    AVPlayer* Player() const { return m_Player.get(); }

    void UnloadPlayer();

  private:
    void ReportError(const char* category, const std::string& text);
    void ItemStatusChanged();

    VideoPlayerDelegate* m_Delegate = nullptr;
    std::unique_ptr<AVURLAsset> m_Asset;
    std::unique_ptr<AVPlayerItem> m_Item;
    std::unique_ptr<AVPlayer> m_Player;
    int64_t m_Duration = 0;
    int64_t m_CurFrameTimestamp = 0;
    int64_t m_LastFrameTimestamp = 0;
    double m_VideoWidth = 0.0;
    double m_VideoHeight = 0.0;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;
    // A scheduled preparation finds the player gone or reloaded through this.
    std::shared_ptr<VideoPlayer*> m_Self;
};

// Runs a task on a later turn of the main run loop (the host's task queue), or at once when no
// host runs (tests).
void PostToMainRunLoop(void (*task)(void* argument), void* argument);
