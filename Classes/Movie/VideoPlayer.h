#pragma once
// The shell's video player over the media stand-in: loads a movie (the asset's values are loaded,
// then prepared on a later turn of the main run loop), tells its delegate when it is ready, when
// it played to its end and when it failed, and plays, pauses, seeks and rewinds. Times keep
// microseconds (a seek to 2.7 s goes to 2.7 s). Rendering into a texture needs a decoder, which
// this platform does not have: that path reports its error. Main thread only.
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/UIKit/UIKit.h"

#include <functional>
#include <memory>
#include <string>

// A view whose layer shows a player's picture.
struct VideoPlayerView : UIView
{
    VideoPlayerView(int widthPoints, int heightPoints) : UIView(widthPoints, heightPoints) {}
    AVPlayer* player = nullptr;
};

// The shared audio session's route-change notification, which the players observe.
constexpr const char* kAudioRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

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
    // Plays into the view: the view shows this player.
    bool PlayToView(VideoPlayerView& view);
    // Needs a decoder: reports "no decoder for this movie" (category "prepareReader").
    bool PlayToTexture();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToMicroseconds(int64_t time);
    // 0: no frame is ever decoded here. Playback the system stopped on an audio-route change (a
    // player that saw one and stands still) starts again at this query.
    intptr_t CurFrameTexture();
    // False until ready; then every audio track of the item plays at `volume` from time 0.
    bool SetAudioVolume(float volume);
    // The notification's observer: the route changed (remembered for every player, for good).
    static void AudioRouteChanged();
    static bool AudioRouteHasChanged();

    bool ReadyToPlay() const { return m_PlayerReady; }
    double VideoWidth() const { return m_VideoWidth; }
    double VideoHeight() const { return m_VideoHeight; }
    int64_t DurationMicroseconds() const { return m_Duration; }
    float DurationSeconds() const { return static_cast<float>(m_Duration / 1e6); }
    int64_t CurrentTimeMicroseconds() const;
    AVPlayer* Player() const { return m_Player.get(); }

    void UnloadPlayer();

  private:
    // "[category]Error: description", the reason on a line of its own when there is one; the
    // delegate hears the description.
    void ReportError(const char* category, const std::string& description, const std::string& reason);
    // One line; the delegate hears of an error without one ("").
    void ReportErrorWithString(const char* category, const std::string& text);
    bool PlayWithPrepare(const std::function<bool()>& prepare);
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
// host runs (tests). A task its queue drops unrun (the queue destroyed first) calls `discard` (may be
// null) on the argument instead.
void PostToMainRunLoop(void (*task)(void* argument), void* argument, void (*discard)(void* argument) = nullptr);
