#pragma once
// The media stand-in: assets, items and players over movie files. There is no decoder here: a
// player "plays" a movie for its length on the media clock and then reports the end, so what the
// shell does around a movie (pause, present, finish, resume) runs for real. A movie is an ISO base
// media file (".mp4", ".mov", ".m4v"); its length comes from the movie header ("mvhd") and its
// picture size from the first video track's header ("tkhd"). Anything that cannot be read, and
// any URL that is not a file (there is no network player), fails to load with an error. Main
// thread only; the media clock advances when the shell says so (once per display refresh).
#include "Platform/AVFoundation/MovieDecoding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DispatchQueue;
class AVAssetResourceLoaderDelegate;

// A media time: value / timescale seconds; all zero is the invalid time.
struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};
constexpr uint32_t kCMTimeFlags_Valid = 1;
CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale);
CMTime CMTimeFromMicroseconds(int64_t microseconds);
// 0 for an invalid time.
double CMTimeGetSeconds(const CMTime& time);
int64_t CMTimeToMicroseconds(const CMTime& time);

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

    // Key loading on the global queue: "tracks", "playable" and "duration" (other keys fail). The
    // completion runs on a worker thread once every key is loaded or failed; the asset may be
    // destroyed meanwhile. A URL of another scheme than file is read through the resource
    // loader's delegate (set before loading); without one, or for http(s), loading fails.
    void LoadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion);
    // 0 unknown, 1 loading, 2 loaded, 3 failed.
    int StatusOfValue(const std::string& key) const;
    // The decoded tracks and their bytes once "tracks" loaded (null before or after a failure).
    std::shared_ptr<const MovieTracks> MediaTracks() const;
    std::shared_ptr<MovieByteSource> MediaSource() const;
    // Why the keys failed ("" before a failure).
    std::string LoadError() const;
    // Once this returns, the previous delegate is not being called and is never called again.
    void SetResourceLoaderDelegate(AVAssetResourceLoaderDelegate* delegate, DispatchQueue* queue);
    AVAssetResourceLoaderDelegate* ResourceLoaderDelegate() const;
    // How long a read waits for the delegate's queue to answer before it fails (a queue that never
    // runs again must not hang the load).
    static void SetResourceLoaderWaitLimit(double seconds);
    static double ResourceLoaderWaitLimit();

    struct Loading;

  private:
    std::string m_URL;
    int m_Status = 0;
    MovieInfo m_Info;
    std::string m_Error;
    std::string m_FailureReason;
    std::shared_ptr<Loading> m_Loading;
};

// ---- Resource loading for custom schemes ----

// One request of the asset to its resource loader's delegate, answered through Respond (bytes from
// the requested offset on, in order) and then Finish or Fail.
class AVAssetResourceLoadingRequest
{
  public:
    AVAssetResourceLoadingRequest(std::string url, bool wantsContentInformation, uint64_t offset, uint64_t length)
        : m_URL(std::move(url)), m_WantsContentInformation(wantsContentInformation), m_Offset(offset), m_Length(length)
    {
    }
    const std::string& URL() const { return m_URL; }
    // The content-information request: the delegate fills these.
    bool HasContentInformationRequest() const { return m_WantsContentInformation; }
    std::string contentType;
    uint64_t contentLength = 0;
    bool byteRangeAccessSupported = false;
    // The data request (length 0: none).
    bool HasDataRequest() const { return m_Length != 0; }
    uint64_t RequestedOffset() const { return m_Offset; }
    uint64_t RequestedLength() const { return m_Length; }
    // The bytes are copied at once; `release` then runs (it gives the buffer back).
    void Respond(const uint8_t* bytes, size_t size, const std::function<void()>& release);
    void Finish() { m_Finished = true; }
    void Fail(std::string error)
    {
        m_Error = std::move(error);
        m_Finished = true;
    }
    bool IsFinished() const { return m_Finished; }
    bool IsCancelled() const { return false; }
    const std::vector<uint8_t>& Received() const { return m_Received; }
    const std::string& Error() const { return m_Error; }

  private:
    std::string m_URL;
    bool m_WantsContentInformation;
    uint64_t m_Offset, m_Length;
    std::vector<uint8_t> m_Received;
    bool m_Finished = false;
    std::string m_Error;
};

class AVAssetResourceLoaderDelegate
{
  public:
    virtual ~AVAssetResourceLoaderDelegate() = default;
    // True when the delegate answers (or will answer) the request.
    virtual bool ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoadingRequest& request) = 0;
    virtual void DidCancelLoadingRequest(AVAssetResourceLoadingRequest&) {}
};

// ---- Pixel buffers of the current frame ----

constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241; // 'BGRA'

struct CVPixelBuffer
{
    uint32_t width = 0, height = 0;
    size_t bytesPerRow = 0;
    std::vector<uint8_t> bytes; // BGRA rows, top row first
};

// ---- Audio processing taps and audio mixes ----

// The processing format the taps see: non-interleaved 32-bit float, one buffer per channel.
struct AudioStreamBasicDescription
{
    double sampleRate = 0.0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 32;
};
struct AudioBuffer
{
    uint32_t numberChannels = 1;
    uint32_t dataByteSize = 0;
    void* data = nullptr;
};
struct AudioBufferList
{
    std::vector<AudioBuffer> buffers;
};

struct MTAudioProcessingTap;
using MTAudioProcessingTapRef = MTAudioProcessingTap*;
struct MTAudioProcessingTapCallbacks
{
    int version = 0;
    void* clientInfo = nullptr;
    void (*init)(MTAudioProcessingTapRef tap, void* clientInfo, void** tapStorageOut) = nullptr;
    void (*finalize)(MTAudioProcessingTapRef tap) = nullptr;
    void (*prepare)(MTAudioProcessingTapRef tap, long maxFrames, const AudioStreamBasicDescription* format) = nullptr;
    void (*unprepare)(MTAudioProcessingTapRef tap) = nullptr;
    void (*process)(MTAudioProcessingTapRef tap, long numberFrames, uint32_t flags, AudioBufferList* bufferList,
                    long* numberFramesOut, uint32_t* flagsOut) = nullptr;
};
constexpr uint32_t kMTAudioProcessingTapCreationFlag_PreEffects = 1;
constexpr uint32_t kMTAudioProcessingTapCreationFlag_PostEffects = 2;
// The most frames one process call asks for.
constexpr long kMTAudioProcessingTapMaxFrames = 4096;

// 0 and a tap (its init callback has run) or an error code (-50 for bad callbacks or flags).
int MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks& callbacks, uint32_t flags,
                               std::shared_ptr<MTAudioProcessingTap>& tapOut);
void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap);
// Inside process only: the track's decoded audio for this call into the call's buffers (one per
// channel, each with room for the frames). 0, or -1 outside a process call or for short buffers.
int MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, long numberFrames, AudioBufferList* bufferList,
                                       uint32_t* flagsOut, long* numberFramesOut);

struct AVAudioMixInputParameters
{
    uint32_t trackID = 0;
    float volume = 1.0f; // from time 0
    std::shared_ptr<MTAudioProcessingTap> audioTapProcessor;
};
struct AVAudioMix
{
    std::vector<AVAudioMixInputParameters> inputParameters;
};

class AVPlayerItem;

// Hands out the item's frame at an item time as BGRA pixel buffers (the only pixel format).
class AVPlayerItemVideoOutput
{
  public:
    explicit AVPlayerItemVideoOutput(uint32_t pixelFormat = kCVPixelFormatType_32BGRA) : m_Format(pixelFormat) {}
    bool IsValid() const { return m_Format == kCVPixelFormatType_32BGRA; }
    // A frame other than the last one copied shows at the time.
    bool HasNewPixelBufferForItemTime(int64_t microseconds) const;
    // Null without an item, a video track or when the frame cannot be decoded (ErrorText says why).
    std::shared_ptr<CVPixelBuffer> CopyPixelBufferForItemTime(int64_t microseconds);
    const std::string& ErrorText() const { return m_Error; }

  private:
    friend class AVPlayerItem;
    uint32_t m_Format;
    AVPlayerItem* m_Item = nullptr;
    int64_t m_LastSample = -1;
    std::string m_Error;
};

class AVPlayerItem
{
  public:
    explicit AVPlayerItem(const AVURLAsset& asset) : m_Asset(asset) {}
    AVPlayerItem(const AVPlayerItem&) = delete;
    AVPlayerItem& operator=(const AVPlayerItem&) = delete;
    const AVURLAsset& Asset() const { return m_Asset; }
    // 0 unknown, 1 ready to play, 2 failed.
    // An asset loaded either way: its headers (LoadValues) or its keys (LoadValuesAsynchronously).
    int Status() const;
    int64_t DurationMicroseconds() const;
    // The audio mix: one volume for every audio track from time 0 (a movie without audio has no
    // track to take it and keeps full volume).
    void SetAudioMixVolume(float volume)
    {
        if (m_Asset.Info().hasAudio)
            m_AudioVolume = volume;
    }
    float AudioVolume() const { return m_AudioVolume; }
    // The mix replaces the previous one (its taps are released with it).
    void SetAudioMix(AVAudioMix mix) { m_Mix = std::move(mix); }
    const AVAudioMix& AudioMix() const { return m_Mix; }
    // Tracks by ID: all enabled at first.
    void SetTrackEnabled(uint32_t trackID, bool enabled);
    bool IsTrackEnabled(uint32_t trackID) const;
    // Runs the taps of the enabled audio tracks over the audio of [from, to) (the stand-in's audio
    // thread is the media clock, so a fixed-clock run repeats).
    void ProcessAudio(int64_t fromMicroseconds, int64_t toMicroseconds);
    // One output at a time; removing it (or destroying the item) detaches it.
    void AddOutput(AVPlayerItemVideoOutput* output);
    void RemoveOutput(AVPlayerItemVideoOutput* output);
    ~AVPlayerItem();

  private:
    AVURLAsset m_Asset;
    float m_AudioVolume = 1.0f;
    AVPlayerItemVideoOutput* m_Output = nullptr;
    AVAudioMix m_Mix;
    std::vector<uint32_t> m_DisabledTracks;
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
    void Play() { SetRate(1.0f); }
    void Pause();
    // A rate above 0 plays (at that speed) when the item is ready; 0 or less pauses.
    void SetRate(float rate);
    float Rate() const { return m_Rate; }
    int64_t CurrentTimeMicroseconds() const { return m_Time; }
    // Clamped to the item's length.
    void SeekToMicroseconds(int64_t time);
    // The same; the completion runs (finished true) once the player stands at the new time.
    void SeekToMicroseconds(int64_t time, const std::function<void(bool finished)>& completion);
    // At the item's end: 1 pause (the default), 2 none (the player stays at the end, playing, and
    // reports the end once until it is moved away).
    void SetActionAtItemEnd(int action) { m_ActionAtItemEnd = action == 2 ? 2 : 1; }
    int ActionAtItemEnd() const { return m_ActionAtItemEnd; }
    // Called once when a playing item reaches its end (the player stops there).
    void SetDidPlayToEnd(std::function<void()> handler) { m_DidPlayToEnd = std::move(handler); }

    // Advances every playing player by the time; ends are reported after all have moved.
    static void AdvanceMediaClock(double seconds);
    // The whole microseconds AdvanceMediaClock moves the players by for `seconds`.
    static constexpr int64_t MediaClockStep(double seconds) { return static_cast<int64_t>(seconds * 1e6 + 0.5); }

  private:
    void Advance(int64_t microseconds);
    AVPlayerItem* m_Item = nullptr;
    float m_Rate = 0.0f;
    int64_t m_Time = 0;
    bool m_EndPending = false;
    bool m_EndReported = false;
    int m_ActionAtItemEnd = 1;
    std::function<void()> m_DidPlayToEnd;
};
