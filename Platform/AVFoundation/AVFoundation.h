#pragma once
// The media stand-in: assets, items and players over movie files. There is no decoder here: a
// player "plays" a movie for its length on the media clock and then reports the end, so what the
// shell does around a movie (pause, present, finish, resume) runs for real. A movie is an ISO base
// media file (".mp4", ".mov", ".m4v"); its length comes from the movie header ("mvhd") and its
// picture size from the first video track's header ("tkhd"). Anything that cannot be read, and
// any URL that is not a file (there is no network player), fails to load with an error. Main
// thread only; the media clock advances when the shell says so (once per display refresh).
#include <cstdint>
#include <functional>
#include <string>

// What a movie file's headers say. Durations in microseconds.
struct MovieInfo
{
    int64_t durationMicroseconds = 0;
    double width = 0.0;
    double height = 0.0;
    bool hasVideo = false;
    bool hasAudio = false;
};
// Reads the movie headers of a file; false with `error` set when the file is missing, is not a
// movie or its headers are damaged (every size is checked against the bytes that are there).
bool ReadMovieInfo(const char* path, MovieInfo& out, std::string& error);
// The same over bytes in memory.
bool ParseMovieInfo(const uint8_t* data, size_t size, MovieInfo& out, std::string& error);

// A movie by URL: "file://" URLs and plain paths are files; other schemes cannot be loaded here.
class AVURLAsset
{
  public:
    explicit AVURLAsset(std::string url) : m_URL(std::move(url)) {}
    const std::string& URL() const { return m_URL; }
    bool IsFileURL() const;
    // The file path of a file URL ("" otherwise).
    std::string FilePath() const;
    // Loads the headers: 2 loaded, 3 failed (ErrorText says why).
    int LoadValues();
    int Status() const { return m_Status; }
    bool IsPlayable() const { return m_Status == 2 && m_Info.durationMicroseconds > 0; }
    const MovieInfo& Info() const { return m_Info; }
    const std::string& ErrorText() const { return m_Error; }
    // Why the load failed, in general terms ("" before a failure).
    const std::string& FailureReason() const { return m_FailureReason; }

  private:
    std::string m_URL;
    int m_Status = 0;
    MovieInfo m_Info;
    std::string m_Error;
    std::string m_FailureReason;
};

class AVPlayerItem
{
  public:
    explicit AVPlayerItem(const AVURLAsset& asset) : m_Asset(asset) {}
    const AVURLAsset& Asset() const { return m_Asset; }
    // 0 unknown, 1 ready to play, 2 failed.
    int Status() const { return m_Asset.IsPlayable() ? 1 : m_Asset.Status() == 3 ? 2 : 0; }
    int64_t DurationMicroseconds() const { return m_Asset.Info().durationMicroseconds; }
    // The audio mix: one volume for every audio track from time 0 (a movie without audio has no
    // track to take it and keeps full volume).
    void SetAudioMixVolume(float volume)
    {
        if (m_Asset.Info().hasAudio)
            m_AudioVolume = volume;
    }
    float AudioVolume() const { return m_AudioVolume; }

  private:
    AVURLAsset m_Asset;
    float m_AudioVolume = 1.0f;
};

// Plays one item at a time on the media clock.
class AVPlayer
{
  public:
    AVPlayer();
    ~AVPlayer();
    AVPlayer(const AVPlayer&) = delete;
    AVPlayer& operator=(const AVPlayer&) = delete;

    // The item (owned by the caller) becomes current at time 0, not playing.
    void ReplaceCurrentItem(AVPlayerItem* item);
    AVPlayerItem* CurrentItem() const { return m_Item; }
    void Play();
    void Pause();
    float Rate() const { return m_Rate; }
    int64_t CurrentTimeMicroseconds() const { return m_Time; }
    // Clamped to the item's length.
    void SeekToMicroseconds(int64_t time);
    // Called once when a playing item reaches its end (the player stops there).
    void SetDidPlayToEnd(std::function<void()> handler) { m_DidPlayToEnd = std::move(handler); }

    // Advances every playing player by the time; ends are reported after all have moved.
    static void AdvanceMediaClock(double seconds);

  private:
    void Advance(int64_t microseconds);
    AVPlayerItem* m_Item = nullptr;
    float m_Rate = 0.0f;
    int64_t m_Time = 0;
    bool m_EndPending = false;
    std::function<void()> m_DidPlayToEnd;
};
