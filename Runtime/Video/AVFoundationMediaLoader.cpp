/*
 * Plays a movie from a URL or from a byte range of a file, and reports readiness, errors, seeks
 * and the end through callbacks. Both open methods lead to Open, which loads the asset's keys
 * asynchronously; Prepare then builds the player on the main queue, ObserveValueForKeyPath waits
 * for two readiness signals, and ConfigureOutput attaches video and audio. Queued tasks reach the
 * loader through the shared m_Self pointer, which the destructor clears. Audio taps pass samples
 * to the playback object. Close takes everything down, callbacks included, so these must be set
 * again for another movie.
 */
#include "Runtime/Video/AVFoundationMediaLoader.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Video/AVFoundationVideoPlayback.h"
#include "Runtime/Video/VideoDataProvider.h"
#include "Runtime/Video/VideoResourceLoader.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <future>

// These two serve by their addresses: ObserveValueForKeyPath compares context pointers and does
// not read the values.
const int PlayerItemStatusContext = 1;
const int PlayerCurrentItemContext = 2;

namespace
{
std::string LowerScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return std::string();
    std::string scheme = url.substr(0, colon);
    // The cast to unsigned char matters: tolower is undefined for negative char values.
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

bool IsNetworkScheme(const std::string& url)
{
    const std::string scheme = LowerScheme(url);
    return scheme == "http" || scheme == "https";
}

// Escapes byte by byte, so a multi-byte character becomes several escapes. Slashes are kept so
// that the path keeps its structure. "/a b" becomes "/a%20b": a space is 0x20, with high digit 2
// and low digit 0.
std::string PercentEscaped(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The audio thread's record of one tap.
struct AudioTapStorage
{
    PlayerPriv* playerPriv = nullptr;
    // Interleaved scratch samples, sized in AudioTapPrepare so that processing does not have to
    // allocate.
    dynamic_array<float> samples{kMemVideo};
    // Index among the audio tracks. The init callback receives just the PlayerPriv, so
    // ConfigureAudioOutput fills this in after the tap is created.
    uint16_t trackIndex = 0;
    bool stopped = false;
};

// The storage belongs to the tap from here on; AudioTapFinalize frees it.
void AudioTapInit(MTAudioProcessingTapRef, void* clientInfo, void** tapStorageOut)
{
    AudioTapStorage* storage = TARVO_NEW(AudioTapStorage, kMemVideo)();
    storage->playerPriv = static_cast<PlayerPriv*>(clientInfo);
    *tapStorageOut = storage;
}

void AudioTapPrepare(MTAudioProcessingTapRef tap, long maxFrames, const AudioStreamBasicDescription* format)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    // Room for the largest block in all channels: 4096 frames of 2 channels need 8192 floats.
    if (storage != nullptr && format != nullptr && maxFrames > 0)
        storage->samples.resize_initialized(static_cast<size_t>(maxFrames) * format->channelsPerFrame, 0.0f);
}

// Takes the track's audio away from the player and hands it to the playback object. It reads one
// channel of floats per buffer, pushes them interleaved, and reports zero frames so that the
// player does not sound them as well.
void AudioTapProcess(MTAudioProcessingTapRef tap, long numberFrames, uint32_t, AudioBufferList* bufferList,
                     long* numberFramesOut, uint32_t* flagsOut)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    // A non-zero status means the source gave no audio; zero frames are reported and nothing is
    // pushed.
    if (MTAudioProcessingTapGetSourceAudio(tap, numberFrames, bufferList, flagsOut, numberFramesOut) != 0)
    {
        *numberFramesOut = 0;
        return;
    }
    const size_t buffers = bufferList->buffers.size();
    const size_t frames = static_cast<size_t>(numberFrames);
    // Too small a buffer: the player plays this audio itself.
    if (storage == nullptr || storage->samples.size() < buffers * frames)
        return;
    for (size_t b = 0; b < buffers; ++b)
    {
        const float* in = static_cast<const float*>(bufferList->buffers[b].data);
        // Interleaves the channels: with two buffers, frame 0 goes to slots 0 and 1, and frame 1
        // to slots 2 and 3.
        for (size_t f = 0; f < frames; ++f)
            storage->samples[f * buffers + b] = in[f];
        bufferList->buffers[b].dataByteSize = 0;
    }
    *numberFramesOut = 0;
    // This test comes after the buffers are emptied, so a stopped tap stays silent instead of
    // returning its audio to the player.
    if (!storage->stopped && storage->playerPriv != nullptr && storage->playerPriv->playback != nullptr)
        storage->playerPriv->playback->PushAudioSamples(storage->trackIndex, storage->samples.data(),
                                                        static_cast<uint32_t>(frames));
}

void AudioTapFinalize(MTAudioProcessingTapRef tap)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    TARVO_DELETE(storage, kMemVideo);
}
} // namespace

// m_Self is a shared box holding the loader's address. Asynchronous tasks copy the box rather than
// `this`, so they can find out later whether the loader still exists.
AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha)
    : m_AudioTaps(kMemVideo), m_DirectAudioInfos(kMemVideo), m_HasSplitAlpha(hasSplitAlpha), m_PlayerPriv(playerPriv),
      m_Self(std::make_shared<AVFoundationMediaLoader*>(this))
{
}

// The box is cleared before Close, so tasks still queued find null and do nothing.
AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    *m_Self = nullptr;
    Close();
}

// The task is a plain function pointer and so cannot capture a loader; it receives one after the
// check that the loader is alive and not terminated.
void AVFoundationMediaLoader::DispatchToMain(void (*task)(AVFoundationMediaLoader& loader))
{
    DispatchMainQueue().Async(
        [self = m_Self, task]
        {
            AVFoundationMediaLoader* loader = *self;
            if (loader != nullptr && !loader->IsTerminated())
                task(*loader);
        });
}

// Prepare demands status 2 for each key listed here. Leaving out "duration" for http and https
// means a network movie is not refused because its duration did not load.
std::vector<std::string> AVFoundationMediaLoader::KeysToLoad(const std::string& url)
{
    if (IsNetworkScheme(url))
        return {"tracks", "playable"};
    return {"tracks", "playable", "duration"};
}

bool AVFoundationMediaLoader::SchemeSupported(const std::string& scheme)
{
    return VideoResourceLoader::SchemeSupported(scheme);
}

// Starts loading and returns without waiting for the keys: true means the load began, not that the
// movie can play. It refuses while an asset is held. Off the main thread it blocks until the main
// queue has made the asset, so the main thread must not be waiting for the caller.
bool AVFoundationMediaLoader::Open(const std::string& url)
{
    if (m_Asset != nullptr)
        return false;
    std::shared_ptr<AVURLAsset> asset;
    if (IsMainThread())
        asset = std::make_shared<AVURLAsset>(url);
    else
    {
        // Only the task holds the promise: a main queue that drops the task breaks it, and the
        // open fails instead of waiting forever.
        auto made = std::make_shared<std::promise<std::shared_ptr<AVURLAsset>>>();
        // The future must be taken before the promise pointer is moved into the task.
        std::future<std::shared_ptr<AVURLAsset>> result = made->get_future();
        // If the queue does not accept the task, asset stays null and the open fails below.
        if (DispatchMainQueue().Async(
                [self = m_Self, made = std::move(made), url]
                {
                    AVFoundationMediaLoader* loader = *self;
                    made->set_value(loader != nullptr && !loader->IsTerminated() ? std::make_shared<AVURLAsset>(url)
                                                                                 : nullptr);
                }))
        {
            try
            {
                asset = result.get();
            }
            catch (const std::future_error&)
            {
            }
        }
    }
    if (asset == nullptr)
        return false;
    m_Asset = asset;
    // A data provider exists when OpenWithFile started the open. The delegate must be in place
    // before the keys are loaded, since the asset's custom scheme is served through it. A retry
    // from Prepare reuses the resource loader made the first time.
    if (m_DataProvider != nullptr)
    {
        if (m_ResourceLoader == nullptr)
            m_ResourceLoader = TARVO_NEW(VideoResourceLoader, kMemVideo)(*m_DataProvider, m_AssetTracksReady);
        m_Asset->SetResourceLoaderDelegate(m_ResourceLoader, &DispatchGlobalQueue());
    }
    // Forgets the readiness and track data of an earlier load. m_FailedLoadTracksAttempts is
    // deliberately absent: Prepare retries through Open, and clearing the count here would let it
    // retry without end.
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_TrackSize = CGSize();
    m_Duration = 0.0;
    m_FrameRate = 0.0;
    m_SourceHasAlpha = false;
    m_Initialized = true;
    std::vector<std::string> keys = KeysToLoad(url);
    // The captured asset keeps the load alive and later tells Prepare which load finished. The
    // second hop brings Prepare onto the main queue, where the loader is looked up just before
    // use.
    m_Asset->LoadValuesAsynchronously(keys,
                                      [self = m_Self, asset, keys]
                                      {
                                          DispatchMainQueue().Async(
                                              [self, asset, keys]
                                              {
                                                  AVFoundationMediaLoader* loader = *self;
                                                  if (loader != nullptr && !loader->IsTerminated())
                                                      loader->Prepare(asset, keys);
                                              });
                                      });
    return true;
}

bool AVFoundationMediaLoader::OpenWithURL(const core::string& urlOrPath)
{
    bool opened = false;
    if (!urlOrPath.empty())
    {
        std::string text(urlOrPath.c_str(), urlOrPath.size());
        if (IsNetworkScheme(text))
            opened = Open(text);
        else
        {
            std::string prefix = text.substr(0, 7);
            for (char& c : prefix)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (prefix == "file://")
                text.erase(0, 7);
            const core::string resolved = GetFileSystem().ResolvePath(text.c_str());
            opened = Open("file://" + std::string(resolved.c_str(), resolved.size()));
        }
    }
    if (!opened)
    {
        Close();
        // Set after Close, which resets the status to 0.
        m_Status = 2;
    }
    return opened;
}

// Plays a byte range of a file through a data provider. With a provider already present or an
// empty path it returns false and changes nothing; later failures close the loader and set status
// 2.
bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint64_t withOffset, uint64_t andSize)
{
    if (m_DataProvider != nullptr || path.empty())
        return false;
    // Must exist before Open, which installs the resource loader when it finds a provider. Close
    // deletes it, on failure too.
    m_DataProvider = TARVO_NEW(VideoDataFileProvider, kMemVideo)();
    bool opened = m_DataProvider->Init(path.c_str(), withOffset, andSize);
    // Escaping keeps characters such as '?' and '#' in a file name from being read as parts of the
    // URL.
    if (opened)
        opened = Open(std::string(kVideoCustomScheme) + "://" + PercentEscaped(std::string(path.c_str(), path.size())));
    if (!opened)
    {
        Close();
        m_Status = 2;
    }
    return opened;
}

// Second stage of opening, run on the main queue once the keys have finished loading, whether or
// not they succeeded. It retries or reports failed keys, then builds the item and the player.
void AVFoundationMediaLoader::Prepare(const std::shared_ptr<AVURLAsset>& asset,
                                      const std::vector<std::string>& withKeys)
{
    if (asset != m_Asset)
        return; // closed or reopened since
    for (const std::string& key : withKeys)
    {
        if (asset->StatusOfValue(key) == 2)
            continue;
        // Failures 1 to 4 of "tracks" reopen the same URL and the fifth is reported. Other keys
        // are not retried.
        if (key == "tracks" && ++m_FailedLoadTracksAttempts <= 4)
        {
            // Open refuses while m_Asset is set, so it is dropped first. The asset parameter still
            // holds the old object and its URL.
            m_Asset.reset();
            if (Open(asset->URL()))
                return;
        }
        m_Status = 2;
        ReportError("Player failed to load \"%s\"", asset->URL().c_str());
        return;
    }
    // A load that succeeds gives the next one its full number of retries.
    m_FailedLoadTracksAttempts = 0;
    const std::shared_ptr<const MovieTracks> tracks = asset->MediaTracks();
    // This is a warning and no more; preparation goes on.
    if (asset->StatusOfValue("playable") != 2 || tracks == nullptr || tracks->duration == 0)
        WarningString("Video may not be playable.");
    m_PlayerItem = std::make_unique<AVPlayerItem>(*asset);
    // Feeds in the item's present status by hand, in case it was settled before anyone observed
    // it. m_PlayerItem must be assigned first, because the observer checks that the object is the
    // current item.
    ObserveValueForKeyPath("status", m_PlayerItem.get(), nullptr, &PlayerItemStatusContext);
    m_Player = std::make_unique<AVPlayer>();
    // The handler captures `this`, so Close removes it before the player is released.
    m_Player->SetDidPlayToEnd([this] { PlayerReachedEnd(); });
    m_Player->ReplaceCurrentItem(m_PlayerItem.get());
    ObserveValueForKeyPath("currentItem", m_Player.get(), m_Player->CurrentItem(), &PlayerCurrentItemContext);
}

// Collects the two conditions for output: the item has reported its status with a video track
// found, and the player has taken the item. They may arrive in either order; the call that
// completes the pair queues ConfigureOutput.
void AVFoundationMediaLoader::ObserveValueForKeyPath(const char* keyPath, const void* ofObject, const void* newValue,
                                                     const void* context)
{
    // Remembered so that a repeated notification does not queue ConfigureOutput again.
    const bool wasReady = m_PlayerItemReady && m_AssetTracksReady;
    if (context == &PlayerItemStatusContext && ofObject == m_PlayerItem.get() && m_PlayerItem != nullptr &&
        std::string(keyPath) == "status")
    {
        const int status = m_PlayerItem->Status();
        // In this code 2 means the item failed and 1 that it can be played.
        if (status == 2)
            ReportError("Error decoding %s\n%s", m_Asset->URL().c_str(), m_Asset->LoadError().c_str());
        else if (status == 1 && !m_AssetTracksReady)
        {
            const MovieTrack* video = FirstVideoTrack();
            // Without a video track m_AssetTracksReady stays false, so a movie with sound alone
            // never becomes ready.
            if (video == nullptr)
                ReportError("No video tracks found in %s", m_Asset->URL().c_str());
            else
            {
                m_TrackSize.width = video->width;
                m_TrackSize.height = video->height;
                // The track's unsigned time scale is clamped to the signed range: 4000000000
                // becomes 2147483647.
                m_TimeScale = static_cast<int32_t>(std::min<uint32_t>(video->timeScale, INT32_MAX));
                m_Duration = video->Seconds();
                m_FrameRate = video->NominalFrameRate();
                // Alpha-carrying movies are a codec this player does not decode.
                m_SourceHasAlpha = std::string(video->codec) == "ap4h" && video->depth == 32;
                m_AssetTracksReady = true;
            }
        }
    }
    else if (context == &PlayerCurrentItemContext)
    {
        if (newValue != nullptr)
            m_PlayerItemReady = true;
    }
    if (m_PlayerItemReady && m_AssetTracksReady && !wasReady)
        DispatchToMain([](AVFoundationMediaLoader& loader) { loader.ConfigureOutput(); });
}

// Third stage: attaches the video output, sets up audio, enables one video track and announces
// readiness.
void AVFoundationMediaLoader::ConfigureOutput()
{
    // The task was queued, so Close may have removed the item since; an existing output means the
    // work is already done.
    if (m_VideoOutput != nullptr || m_PlayerItem == nullptr)
        return;
    auto output = std::make_unique<AVPlayerItemVideoOutput>(kCVPixelFormatType_32BGRA);
    if (!output->IsValid())
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_VideoOutput = std::move(output);
    m_PlayerItem->AddOutput(m_VideoOutput.get());
    ConfigureAudioOutput();
    bool videoEnabled = false;
    if (const std::shared_ptr<const MovieTracks> tracks = m_Asset->MediaTracks())
        for (const MovieTrack& track : tracks->tracks)
            if (track.IsVideo())
            {
                // The first video track gets true, because videoEnabled is still false, and later
                // ones get false.
                m_PlayerItem->SetTrackEnabled(track.id, !videoEnabled);
                videoEnabled = true;
            }
    // Set before the callback, so that code called from it already finds the player ready.
    m_PlayerReady = true;
    if (m_ReadyCallback != nullptr)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // Carries out a Play requested before the player was ready.
    if (m_ShouldStartPlaying)
        Play();
}

// Null without an asset, a track table or a video track. The pointer leads into the asset's table,
// so do not keep it across Close.
const MovieTrack* AVFoundationMediaLoader::FirstVideoTrack() const
{
    const std::shared_ptr<const MovieTracks> tracks = m_Asset != nullptr ? m_Asset->MediaTracks() : nullptr;
    return tracks != nullptr ? tracks->FirstVideo() : nullptr;
}

// The index counts audio tracks alone and is not a track id. In a table of video, audio, audio,
// track 1 is the third entry.
const MovieTrack* AVFoundationMediaLoader::AudioTrackAt(uint16_t track) const
{
    const std::shared_ptr<const MovieTracks> tracks = m_Asset != nullptr ? m_Asset->MediaTracks() : nullptr;
    if (tracks == nullptr)
        return nullptr;
    uint16_t index = 0;
    for (const MovieTrack& t : tracks->tracks)
        if (t.IsAudio() && index++ == track)
            return &t; // the table outlives the asset's use of it
    return nullptr;
}

// Sorts the audio tracks into three kinds: disabled, tapped when the playback object has an output
// for them, and direct when the player sounds them itself. It returns true when there is no audio.
// If a tap cannot be created it returns before the mix is installed.
bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    uint16_t count = 0;
    while (AudioTrackAt(count) != nullptr)
        ++count;
    if (count == 0)
        return true;
    // One slot per audio track; a slot stays null when its track is not tapped.
    m_AudioTaps.resize_initialized(count);
    AVAudioMix mix;
    bool direct = false;
    PlayerPriv* priv = m_PlayerPriv.load(std::memory_order_acquire);
    // With no playback object, as after StopOutput, the audio tracks are all disabled.
    AVFoundationVideoPlayback* owner = priv != nullptr ? priv->playback : nullptr;
    for (uint16_t i = 0; i < count; ++i)
    {
        const MovieTrack& track = *AudioTrackAt(i);
        const bool enabled = owner != nullptr && owner->IsAudioTrackEnabled(i);
        m_PlayerItem->SetTrackEnabled(track.id, enabled);
        if (enabled && owner->HasAudioTrackOutput(i))
        {
            // The format is announced before the tap exists, so it is known before the first
            // samples arrive.
            owner->SetAudioTrackFormat(i, static_cast<uint16_t>(track.channels), track.sampleRate);
            MTAudioProcessingTapCallbacks callbacks;
            callbacks.version = 0;
            callbacks.clientInfo = priv;
            callbacks.init = &AudioTapInit;
            callbacks.prepare = &AudioTapPrepare;
            callbacks.process = &AudioTapProcess;
            callbacks.finalize = &AudioTapFinalize;
            std::shared_ptr<MTAudioProcessingTap> tap;
            if (MTAudioProcessingTapCreate(callbacks, kMTAudioProcessingTapCreationFlag_PostEffects, tap) != 0 ||
                tap == nullptr)
                return false;
            m_AudioTaps[i] = tap;
            static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap.get()))->trackIndex = i;
            AVAudioMixInputParameters input;
            input.trackID = track.id;
            input.audioTapProcessor = tap;
            mix.inputParameters.push_back(input);
        }
        else if (enabled)
            direct = true;
    }
    // Sized when at least one track is direct, and then for all audio tracks, so the same index
    // serves both arrays. Otherwise it is not filled here, and the range checks in the volume and
    // mute methods rely on its size.
    if (direct)
        m_DirectAudioInfos.resize_initialized(count, DirectAudioInfo());
    m_PlayerItem->SetAudioMix(std::move(mix));
    return true;
}

core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t) const
{
    // The movies this player reads carry no language codes.
    return core::string(kMemVideo);
}

uint16_t AVFoundationMediaLoader::GetNumAudioChannels(uint16_t track) const
{
    const MovieTrack* t = AudioTrackAt(track);
    return t != nullptr ? static_cast<uint16_t>(t->channels) : 0;
}

// Rebuilds the whole mix, because SetAudioMix replaces the previous one. The given volume goes to
// `track`; other tracks keep their stored volume, or 0 when muted.
void AVFoundationMediaLoader::ApplyDirectAudioMix(uint16_t track, float volume)
{
    const MovieTrack* t = AudioTrackAt(track);
    if (m_PlayerItem == nullptr || t == nullptr)
        return;
    // Keep the taps and the other tracks' volumes: a mix without a track plays it untapped at 1.
    AVAudioMix mix;
    // m_AudioTaps has one slot per audio track of this asset, so the lookup below finds a track
    // for each index.
    for (uint16_t i = 0; i < m_AudioTaps.size(); ++i)
    {
        const MovieTrack* other = AudioTrackAt(i);
        AVAudioMixInputParameters input;
        input.trackID = other->id;
        input.audioTapProcessor = m_AudioTaps[i];
        if (i == track)
            input.volume = volume;
        else if (i < m_DirectAudioInfos.size())
            input.volume = m_DirectAudioInfos[i].mute != 0.0f ? 0.0f : m_DirectAudioInfos[i].volume;
        else if (input.audioTapProcessor == nullptr)
            continue;
        mix.inputParameters.push_back(input);
    }
    m_PlayerItem->SetAudioMix(std::move(mix));
}

// Ignores tracks out of range and unchanged values. While muted, the volume is stored but not
// applied: setting 0.3 on a muted track stays silent until unmuting, which then applies 0.3.
void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t forTrack)
{
    if (forTrack >= m_DirectAudioInfos.size() || m_DirectAudioInfos[forTrack].volume == volume)
        return;
    m_DirectAudioInfos[forTrack].volume = volume;
    if (m_DirectAudioInfos[forTrack].mute != 0.0f)
        return;
    ApplyDirectAudioMix(forTrack, volume);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

// Muting leaves the stored volume alone, so GetDirectAudioVolume still returns it and unmuting
// restores it. The flag is kept as a float, where any non-zero value means muted.
void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t forTrack)
{
    if (forTrack >= m_DirectAudioInfos.size() || (m_DirectAudioInfos[forTrack].mute != 0.0f) == mute)
        return;
    m_DirectAudioInfos[forTrack].mute = mute ? 1.0f : 0.0f;
    ApplyDirectAudioMix(forTrack, mute ? 0.0f : m_DirectAudioInfos[forTrack].volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}

// Before readiness this just records the wish, and ConfigureOutput calls it again. A stored rate
// of 0 would leave the player standing still, so it is replaced by 1 for good.
void AVFoundationMediaLoader::Play()
{
    if (IsReady())
    {
        if (m_PlaybackRate == 0.0f)
            m_PlaybackRate = 1.0f;
        m_Player->SetRate(m_PlaybackRate);
    }
    m_ShouldStartPlaying = true;
}

// Keeps the position, unlike Stop, and also cancels a Play that is still waiting for readiness.
void AVFoundationMediaLoader::Pause()
{
    if (m_Player != nullptr)
        m_Player->Pause();
    m_ShouldStartPlaying = false;
}

// Pauses and rewinds to the start. Before readiness there is nothing to rewind, so it just cancels
// a waiting Play.
void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        m_Player->SeekToMicroseconds(0);
    }
    m_ShouldStartPlaying = false;
}

// There is one callback slot, so a later seek replaces the callback of an earlier one. Without a
// player nothing is sought and the callback is not called.
void AVFoundationMediaLoader::SeekTo(double seconds, Callback completionCB, void* completionCBTarget)
{
    m_SeekCompletedCallback = completionCB;
    m_SeekCompletedCallbackTarget = completionCBTarget;
    if (m_Player == nullptr)
        return;
    // The time passes through the movie's time scale: 0.5 s at scale 600 becomes 300/600 and then
    // 500000 microseconds.
    const CMTime time = CMTimeMakeWithSeconds(seconds, GetTimeScale());
    m_Player->SeekToMicroseconds(CMTimeToMicroseconds(time),
                                 [self = m_Self](bool finished)
                                 {
                                     // A seek that did not finish, for example because another one
                                     // replaced it, stays silent.
                                     if (!finished)
                                         return;
                                     // The callback runs on the main queue, and the loader is
                                     // checked there because it may have gone in the meantime.
                                     DispatchMainQueue().Async(
                                         [self]
                                         {
                                             AVFoundationMediaLoader* loader = *self;
                                             if (loader != nullptr && !loader->IsTerminated() &&
                                                 loader->m_SeekCompletedCallback != nullptr)
                                                 loader->m_SeekCompletedCallback(loader->m_SeekCompletedCallbackTarget);
                                         });
                                 });
}

bool AVFoundationMediaLoader::CanStep() const
{
    const MovieTrack* video = m_PlayerItem != nullptr ? FirstVideoTrack() : nullptr;
    return video != nullptr && !video->samples.empty();
}

// Seeks to the start time of the sample after the current one; at the last sample it does nothing.
void AVFoundationMediaLoader::StepForwards()
{
    if (!CanStep() || m_Player == nullptr)
        return;
    const MovieTrack& video = *FirstVideoTrack();
    const int64_t sample = video.SampleAtMicroseconds(m_Player->CurrentTimeMicroseconds());
    if (sample + 1 >= static_cast<int64_t>(video.samples.size()))
        return;
    const MovieSample& next = video.samples[static_cast<size_t>(sample + 1)];
    // The 128-bit product keeps large sample times from overflowing, and a time scale of 0 is
    // treated as 1. Time 15 at scale 600 gives 25000 microseconds.
    m_Player->SeekToMicroseconds(
        static_cast<int64_t>(static_cast<__int128>(next.time) * 1000000 / std::max<uint32_t>(video.timeScale, 1)));
}

// The rate is stored in any case, but reaches the player just while it should be playing: giving a
// paused AVPlayer a non-zero rate would start it.
void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    if (IsReady() && m_ShouldStartPlaying)
        m_Player->SetRate(rate);
}

// Has no effect before readiness, so set it from the ready callback or later. The rewind itself
// happens in PlayerReachedEnd.
void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->SetActionAtItemEnd(loop ? 2 : 1);
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    if (!m_AssetTracksReady)
        return 0;
    const uint32_t width = static_cast<uint32_t>(m_TrackSize.width);
    // With split alpha half of each frame's width is not picture: a track 3840 wide reports 1920,
    // while GetHeight is unchanged.
    return m_HasSplitAlpha ? width >> 1 : width;
}

uint32_t AVFoundationMediaLoader::GetHeight() const
{
    return m_AssetTracksReady ? static_cast<uint32_t>(m_TrackSize.height) : 0;
}

// Returns 1 for a picture with alpha and 0 otherwise. Split alpha is known from construction, so
// it counts even before the tracks are loaded.
int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

// Gives time zero before readiness, a default CMTime when the player has lost its item, and the
// player's position otherwise.
CMTime AVFoundationMediaLoader::GetCurrentCMTime() const
{
    if (!IsReady())
        return CMTimeFromMicroseconds(0);
    if (m_Player->CurrentItem() == nullptr)
        return CMTime();
    return CMTimeFromMicroseconds(m_Player->CurrentTimeMicroseconds());
}

// The callback and its target are cleared by Close, and so by a failed open as well.
void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* withTarget)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = withTarget;
}

void AVFoundationMediaLoader::SetReadyCallback(Callback callback, void* withTarget)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = withTarget;
}

void AVFoundationMediaLoader::SetReachedEndCallback(Callback callback, void* withTarget)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = withTarget;
}

// A looping movie rewinds at once, while the callback is queued for the main thread; it is
// therefore reported at each pass of the loop.
void AVFoundationMediaLoader::PlayerReachedEnd()
{
    if (m_Looping && m_Player != nullptr)
        m_Player->SeekToMicroseconds(0);
    DispatchToMain(
        [](AVFoundationMediaLoader& loader)
        {
            if (loader.m_ReachedEndCallback != nullptr)
                loader.m_ReachedEndCallback(loader.m_ReachedEndCallbackTarget);
        });
}

// Seeks to the position where playback already stands, which makes the player start again from
// there. Without a player the warning shows 0.00s.
void AVFoundationMediaLoader::HandleStallNotification()
{
    const int64_t now = m_Player != nullptr && m_PlayerItem != nullptr ? m_Player->CurrentTimeMicroseconds() : 0;
    WarningFormat("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.",
                  static_cast<double>(now) / 1e6);
    if (m_Player != nullptr)
        m_Player->SeekToMicroseconds(now);
}

// Formats the message and passes it to the error callback: directly on the main thread, before
// returning, and through the main queue from other threads. Text beyond 2047 characters is cut
// off, and the message is dropped if no callback is set.
void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (IsMainThread())
    {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, core::string(buffer, std::strlen(buffer), kMemVideo));
        return;
    }
    // The task outlives the stack buffer, so it needs its own copy.
    std::string message(buffer);
    DispatchMainQueue().Async(
        [self = m_Self, message]
        {
            AVFoundationMediaLoader* loader = *self;
            if (loader != nullptr && !loader->IsTerminated() && loader->m_ErrorCallback != nullptr)
                loader->m_ErrorCallback(loader->m_ErrorCallbackTarget,
                                        core::string(message.c_str(), message.size(), kMemVideo));
        });
}

// Cuts the connection to the playback object while leaving the player and its taps in place.
void AVFoundationMediaLoader::StopOutput()
{
    // Read with acquire in ConfigureAudioOutput, so a later audio set-up finds no owner.
    m_PlayerPriv.store(nullptr, std::memory_order_release);
    if (m_PlayerItem == nullptr)
        return;
    // Each tap's storage holds its own PlayerPriv pointer, so clearing the member is not enough
    // and the taps must be marked as well.
    for (const AVAudioMixInputParameters& input : m_PlayerItem->AudioMix().inputParameters)
        if (input.audioTapProcessor != nullptr)
            if (auto* storage =
                    static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(input.audioTapProcessor.get())))
                storage->stopped = true;
}

// Releases everything and returns to the unopened state. The steps test their pointers, so it also
// works on a loader that was partly opened or already closed. Users are detached before the
// objects they use are destroyed.
void AVFoundationMediaLoader::Close()
{
    if (m_Player != nullptr)
    {
        m_Player->Pause();
        m_Player->SetDidPlayToEnd(nullptr);
    }
    // The asset must let go of the delegate before m_ResourceLoader is deleted below.
    if (m_Asset != nullptr)
        m_Asset->SetResourceLoaderDelegate(nullptr, nullptr);
    if (m_PlayerItem != nullptr)
    {
        // The item was given a raw pointer to the output, so it is removed before m_VideoOutput is
        // reset.
        m_PlayerItem->RemoveOutput(m_VideoOutput.get());
        m_PlayerItem->SetAudioMix(AVAudioMix());
    }
    // The player likewise gives up the item before both are released.
    if (m_Player != nullptr)
        m_Player->ReplaceCurrentItem(nullptr);
    m_AudioTaps.clear_dealloc();
    m_VideoOutput.reset();
    m_Player.reset();
    m_PlayerItem.reset();
    m_Asset.reset();
    // The resource loader was built on the data provider, so it goes first.
    if (m_ResourceLoader != nullptr)
    {
        TARVO_DELETE(m_ResourceLoader, kMemVideo);
        m_ResourceLoader = nullptr;
    }
    if (m_DataProvider != nullptr)
    {
        TARVO_DELETE(m_DataProvider, kMemVideo);
        m_DataProvider = nullptr;
    }
    m_TrackSize = CGSize();
    m_Duration = 0.0;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_ShouldStartPlaying = false;
    m_Status = 0;
    m_Looping = false;
    // With the callbacks null, tasks still in the main queue find nothing to call.
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = nullptr;
    m_ReadyCallbackTarget = nullptr;
    m_ReachedEndCallbackTarget = nullptr;
    m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}
