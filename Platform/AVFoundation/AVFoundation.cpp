/*
 * Loads movie files, moves players along a media clock and hands out decoded frames and audio. An
 * asset either parses the movie header at once or loads its tracks on a worker, from a file or
 * through a resource loader's delegate, and publishes the outcome in a mutex-guarded record. An
 * item takes readiness and length from its asset, and a player accepts a positive rate only while
 * its item is ready. Each clock step moves the players, which feed audio taps, and reports ends
 * afterwards. Video is pulled separately, by item time, through the item's output.
 */
#include "Platform/AVFoundation/AVFoundation.h"

#include "Platform/AVFoundation/IsoBoxes.h"
#include "Platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace isobox;

// Adds one track box to the info. A sound track only sets a flag; the first video track gives the
// picture size and later ones are ignored. A track whose handler cannot be read matches neither
// kind.
void ReadTrack(const Box& trak, MovieInfo& info, bool& damaged)
{
    Box mdia, hdlr, tkhd;
    char handler[5] = {};
    // The four-letter handler type follows two 32-bit fields, hence offset 8 and the minimum of 12
    // bytes. The fifth byte of the array stays zero, so the result compares as a string.
    if (FindChild(trak, "mdia", mdia, damaged) && FindChild(mdia, "hdlr", hdlr, damaged) && hdlr.size >= 12)
        std::memcpy(handler, hdlr.payload + 8, 4);
    if (std::strcmp(handler, "soun") == 0)
        info.hasAudio = true;
    if (std::strcmp(handler, "vide") != 0 || info.hasVideo || !FindChild(trak, "tkhd", tkhd, damaged))
        return;
    // Version 1 of this box stores two times and the duration in 64 bits instead of 32, which
    // moves the width 12 bytes further, from 76 to 88.
    const size_t at = tkhd.size >= 1 && tkhd.payload[0] == 1 ? 88 : 76;
    if (tkhd.size < at + 8)
    {
        damaged = true;
        return;
    }
    info.hasVideo = true;
    // Width and height are 16.16 fixed point: 0x05000000 / 65536 gives 1280.
    info.width = Read32(tkhd.payload + at) / 65536.0;
    info.height = Read32(tkhd.payload + at + 4) / 65536.0;
}

// Decoding "plays" nothing here; one player list moves with the media clock.
std::vector<AVPlayer*>& Players()
{
    // Plain pointers, added by the constructor and removed by the destructor. The list has no
    // lock, so creating, destroying and advancing players must not overlap between threads.
    static std::vector<AVPlayer*> s_Players;
    return s_Players;
}
} // namespace

bool ParseMovieInfo(const uint8_t* data, size_t size, MovieInfo& out, std::string& error)
{
    out = MovieInfo();
    bool damaged = false;
    // Wraps the whole buffer as a box without a type, so the child search works at the top level
    // too.
    Box top{{}, data, size};
    Box moov, mvhd;
    if (!FindChild(top, "moov", moov, damaged))
    {
        error = damaged ? "the movie file is damaged" : "not a movie file (no movie header)";
        return false;
    }
    if (!FindChild(moov, "mvhd", mvhd, damaged) || mvhd.size < 4)
    {
        error = "the movie header is missing or damaged";
        return false;
    }
    // The version byte selects the layout: 64-bit times and duration put the time scale at 20 and
    // the duration at 24, 32-bit ones at 12 and 16. The size check below covers the last field
    // read in either case.
    const bool wide = mvhd.payload[0] == 1;
    if (mvhd.size < (wide ? 32u : 20u))
    {
        error = "the movie header is damaged";
        return false;
    }
    const uint32_t timescale = Read32(mvhd.payload + (wide ? 20 : 12));
    const uint64_t duration = wide ? Read64(mvhd.payload + 24) : Read32(mvhd.payload + 16);
    if (timescale == 0)
    {
        error = "the movie header has no time scale";
        return false;
    }
    // At most about 292 000 years in microseconds: anything longer is no real length.
    const unsigned __int128 micro = static_cast<unsigned __int128>(duration) * 1000000u / timescale;
    if (micro > static_cast<unsigned __int128>(INT64_MAX))
    {
        error = "the movie header's length is out of range";
        return false;
    }
    // A duration of 1500 at a time scale of 600 gives 2500000. From here on a failing parse leaves
    // values in the output, so callers must go by the return value.
    out.durationMicroseconds = static_cast<int64_t>(micro);
    size_t offset = 0;
    Box box;
    while (NextBox(moov.payload, moov.size, offset, box, damaged))
        if (std::memcmp(box.type, "trak", 4) == 0)
            ReadTrack(box, out, damaged);
    // Tested after the walk, so damage noticed in a track rejects the movie even when its header
    // was good.
    if (damaged)
    {
        error = "the movie file is damaged";
        return false;
    }
    return true;
}

bool ReadMovieInfo(const char* path, MovieInfo& out, std::string& error)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        error = std::string("cannot open '") + path + "': " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // Headers of real movies are small next to their media; a movie of more than 1 GiB is refused
    // rather than read whole.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < (size_t(1) << 30))
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    // The limit is inclusive: the loop stops once 1 GiB is stored, and a file of exactly that size
    // is refused as well.
    if (bytes.size() >= (size_t(1) << 30))
    {
        error = std::string("'") + path + "' is too large for this player";
        return false;
    }
    if (!ParseMovieInfo(bytes.data(), bytes.size(), out, error))
    {
        error = std::string("'") + path + "': " + error;
        return false;
    }
    return true;
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    CMTime time;
    if (timescale <= 0 || std::isnan(seconds))
        return time;
    // Saturated: a count past the 64-bit range has no rounded value (it would come back as the most
    // negative count).
    const double count = std::round(seconds * timescale);
    constexpr double kLimit = 9223372036854774784.0; // the largest double below 2^63
    // Infinities end up in the two saturated cases as well, so the cast sees only values that a
    // 64-bit integer can hold.
    time.value = count >= kLimit    ? std::numeric_limits<int64_t>::max()
                 : count <= -kLimit ? std::numeric_limits<int64_t>::min()
                                    : static_cast<int64_t>(count);
    time.timescale = timescale;
    time.flags = kCMTimeFlags_Valid;
    return time;
}

CMTime CMTimeFromMicroseconds(int64_t microseconds)
{
    CMTime time;
    time.value = microseconds;
    time.timescale = 1000000;
    time.flags = kCMTimeFlags_Valid;
    return time;
}

double CMTimeGetSeconds(const CMTime& time)
{
    if ((time.flags & kCMTimeFlags_Valid) == 0 || time.timescale <= 0)
        return 0.0;
    return static_cast<double>(time.value) / time.timescale;
}

int64_t CMTimeToMicroseconds(const CMTime& time)
{
    if ((time.flags & kCMTimeFlags_Valid) == 0 || time.timescale <= 0)
        return 0;
    // The product needs 128 bits, since a large count times 1000000 leaves the 64-bit range.
    // Division truncates toward zero: 1/3 s becomes 333333 and -1/3 s becomes -333333. A coarse
    // time scale can still exceed 64 bits afterwards, hence the clamp.
    const __int128 microseconds = static_cast<__int128>(time.value) * 1000000 / time.timescale;
    return static_cast<int64_t>(
        std::clamp<__int128>(microseconds, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
}

bool AVURLAsset::IsFileURL() const
{
    // Text without a scheme separator counts as a plain path; with one, it must start with the
    // lower-case file scheme.
    return m_URL.find("://") == std::string::npos || m_URL.rfind("file://", 0) == 0;
}

std::string AVURLAsset::FilePath() const
{
    if (!IsFileURL())
        return std::string();
    return m_URL.rfind("file://", 0) == 0 ? m_URL.substr(7) : m_URL;
}

// Synchronous load: blocks while the file is read and returns 2 for loaded or 3 for failed. It
// fills the asset's own info and does not touch the record that asynchronous loads use.
int AVURLAsset::LoadValues()
{
    if (!IsFileURL())
    {
        m_Status = 3;
        m_Error = "cannot load '" + m_URL + "': no network player on this platform";
        m_FailureReason = "Only movie files play here.";
        return m_Status;
    }
    m_Status = ReadMovieInfo(FilePath().c_str(), m_Info, m_Error) ? 2 : 3;
    m_FailureReason = m_Status == 3 ? "The file is missing, unreadable or not a movie this player reads." : "";
    return m_Status;
}

AVPlayer::AVPlayer()
{
    Players().push_back(this);
}

AVPlayer::~AVPlayer()
{
    auto& players = Players();
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

// Starts the new item from time zero, stopped, with no end event carried over from the old one.
// The player stores the bare pointer and does not delete it, so the item must outlive its use
// here.
void AVPlayer::ReplaceCurrentItem(AVPlayerItem* item)
{
    m_Item = item;
    m_Rate = 0.0f;
    m_Time = 0;
    m_EndPending = false;
    m_EndReported = false;
}

void AVPlayer::SetRate(float rate)
{
    // The negated test also catches NaN. Zero and negative rates stop the player; a positive rate
    // is ignored, leaving the old one, unless the item is ready.
    if (!(rate > 0.0f))
        m_Rate = 0.0f;
    else if (m_Item != nullptr && m_Item->Status() == 1)
        m_Rate = rate;
}

void AVPlayer::Pause()
{
    m_Rate = 0.0f;
}

void AVPlayer::SeekToMicroseconds(int64_t time)
{
    const int64_t length = m_Item != nullptr ? m_Item->DurationMicroseconds() : 0;
    // Without an item the length is 0, so any seek lands on 0.
    m_Time = std::clamp<int64_t>(time, 0, length);
    // Seeking to before the end rearms the end event; seeking to the end itself keeps it marked as
    // reported.
    m_EndReported = m_EndReported && m_Time >= length;
}

// The seek takes effect at once, so the completion runs before this call returns and is told that
// it finished.
void AVPlayer::SeekToMicroseconds(int64_t time, const std::function<void(bool finished)>& completion)
{
    SeekToMicroseconds(time);
    if (completion)
        completion(true);
}

// Moves the time by one clock step, passes the covered span to the audio taps and marks a reached
// end. The handler is not called here: AdvanceMediaClock does that once the players have moved.
void AVPlayer::Advance(int64_t microseconds)
{
    if (m_Rate == 0.0f || m_Item == nullptr)
        return;
    const int64_t length = m_Item->DurationMicroseconds();
    const int64_t from = m_Time;
    // A scaled step is clamped to what is left before it becomes an integer: a huge rate would
    // otherwise overflow the conversion and wrap the time.
    const int64_t left = length - m_Time;
    int64_t step = microseconds;
    if (m_Rate != 1.0f)
    {
        // Adding 0.5 rounds to the nearest microsecond: 16667 at rate 0.5 gives 8334. Rate 1 skips
        // this, so normal playback stays in exact integers.
        const double scaled = static_cast<double>(microseconds) * m_Rate + 0.5;
        step = scaled < static_cast<double>(left) ? static_cast<int64_t>(scaled) : left;
    }
    // Comparing with what is left before adding keeps the sum from passing the length or
    // overflowing.
    m_Time = step < left ? m_Time + step : length;
    m_Item->ProcessAudio(from, m_Time);
    if (m_Time >= length && !m_EndReported)
    {
        // With action 1 the rate drops to zero, which by itself stops further reports; starting
        // again at the end reports again. Otherwise the rate stays on, and the flag keeps later
        // steps from reporting the same end.
        if (m_ActionAtItemEnd == 1)
            m_Rate = 0.0f;
        else
            m_EndReported = true;
        m_EndPending = true;
    }
}

void AVPlayer::AdvanceMediaClock(double seconds)
{
    if (!(seconds > 0.0))
        return;
    const int64_t step = MediaClockStep(seconds);
    // A handler may destroy players: take the list first, report afterwards.
    const std::vector<AVPlayer*> players = Players();
    // The copied list may hold pointers to players that a callback has since destroyed, so each is
    // looked up in the live list before it is touched.
    for (AVPlayer* p : players)
    {
        auto& live = Players();
        if (std::find(live.begin(), live.end(), p) != live.end())
            p->Advance(step);
    }
    for (AVPlayer* p : players)
    {
        auto& live = Players();
        if (std::find(live.begin(), live.end(), p) == live.end() || !p->m_EndPending)
            continue;
        // Cleared before the handler runs, because the handler may seek, replace the item or
        // destroy the player; the player is not touched after the call.
        p->m_EndPending = false;
        if (p->m_DidPlayToEnd)
            p->m_DidPlayToEnd();
    }
}

// ---- Asynchronous key loading ----

struct AVURLAsset::Loading
{
    // Guards the other fields of this record, which the asset, the loading workers and the
    // delegate's queue share.
    mutable std::mutex mutex;
    // Requested keys with their status: 1 loading, 2 loaded, 3 failed. Asking for a key again
    // appends another entry.
    std::vector<std::pair<std::string, int>> keys;
    std::shared_ptr<const MovieTracks> tracks;
    std::shared_ptr<MovieByteSource> source;
    std::string error;
    AVAssetResourceLoaderDelegate* delegate = nullptr;
    DispatchQueue* delegateQueue = nullptr;
    // Delegate calls under way. SetResourceLoaderDelegate waits until this is zero before it swaps
    // the delegate.
    int delegateCalls = 0;
    std::condition_variable delegateIdle;
};

namespace
{
// Loads run on their own workers: a load waits for the delegate's answers on the global queue.
DispatchWorkerPool& LoadingPool()
{
    static DispatchWorkerPool pool(2);
    return pool;
}

// Compares the scheme without regard to case. Without a separator the whole text is taken as the
// scheme, so the last line checks for the separator again: a bare "http" is no network URL.
bool IsNetworkURL(const std::string& url)
{
    std::string scheme = url.substr(0, url.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return url.find("://") != std::string::npos && (scheme == "http" || scheme == "https");
}

std::atomic<double>& WaitLimit()
{
    static std::atomic<double> s_Seconds{20.0};
    return s_Seconds;
}

// One call of the delegate, unless it was cleared meanwhile; clearing it waits for a call under way.
bool CallDelegate(AVURLAsset::Loading& loading, AVAssetResourceLoadingRequest& request);

// A movie's bytes from a resource loader's delegate: one content-information request, then data
// requests for what each read needs, answered on the delegate's queue within the wait limit. The
// delegate is looked up for every request, so clearing it stops the reads.
class ResourceLoaderSource final : public MovieByteSource
{
  public:
    ResourceLoaderSource(std::string url, const std::shared_ptr<AVURLAsset::Loading>& loading)
        : m_URL(std::move(url)), m_Loading(loading)
    {
    }
    bool Open(std::string& error)
    {
        AVAssetResourceLoadingRequest request(m_URL, true, 0, 0);
        const bool answered = Ask(request);
        if (!answered || !request.Error().empty())
        {
            error = "the resource loader did not answer for '" + m_URL + "'" +
                    (m_TimedOut ? " within the wait limit (its queue does not run)" : "") +
                    (request.Error().empty() ? "" : ": " + request.Error());
            return false;
        }
        m_Size = request.contentLength;
        return true;
    }
    uint64_t Size() const override { return m_Size; }
    // Fills the whole range or fails; a failure may leave the first part of the destination
    // written. The delegate may answer in pieces, and each round asks for the rest.
    bool ReadAt(uint64_t offset, void* destination, size_t size) override
    {
        // Written as a subtraction so that a huge size cannot wrap: with 100 bytes in all, offset
        // 90 and size 20 fail because 20 > 10.
        if (offset > m_Size || size > m_Size - offset)
            return false;
        uint8_t* out = static_cast<uint8_t*>(destination);
        while (size > 0)
        {
            AVAssetResourceLoadingRequest request(m_URL, false, offset, size);
            // An empty answer has to count as a failure, or the loop would ask for the same range
            // forever.
            if (!Ask(request) || !request.Error().empty() || request.Received().empty())
                return false;
            const size_t n = std::min(size, request.Received().size());
            std::memcpy(out, request.Received().data(), n);
            out += n;
            offset += n;
            size -= n;
        }
        return true;
    }

  private:
    // The answer lives on the heap: a task that runs after the wait gave up finds it still there.
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false, result = false;
        AVAssetResourceLoadingRequest request;
        explicit Answer(const AVAssetResourceLoadingRequest& r) : request(r) {}
    };
    // Puts one request to the delegate and waits for the outcome. False means that the asset's
    // record or the delegate is gone, the queue refused the task, the wait ran out, or the
    // delegate itself returned false.
    bool Ask(AVAssetResourceLoadingRequest& request)
    {
        std::shared_ptr<AVURLAsset::Loading> loading = m_Loading.lock();
        if (loading == nullptr)
            return false;
        DispatchQueue* queue = nullptr;
        {
            std::lock_guard<std::mutex> lock(loading->mutex);
            if (loading->delegate == nullptr)
                return false;
            queue = loading->delegateQueue;
        }
        // Without a queue the delegate runs right here on the loading thread, and the wait limit
        // does not apply.
        if (queue == nullptr)
            return CallDelegate(*loading, request);
        // The task works on its own copy of the request, since the caller's lives on a stack that
        // may be gone after a timeout. The copy is moved back only when the answer arrived in
        // time.
        auto answer = std::make_shared<Answer>(request);
        if (!queue->Async(
                [loading, answer]
                {
                    const bool r = CallDelegate(*loading, answer->request);
                    std::lock_guard<std::mutex> lock(answer->mutex);
                    answer->result = r;
                    answer->answered = true;
                    answer->done.notify_one();
                }))
            return false;
        std::unique_lock<std::mutex> lock(answer->mutex);
        const auto limit = std::chrono::duration<double>(WaitLimit().load());
        // The predicate covers a task that finished before the wait began as well as spurious
        // wake-ups.
        if (!answer->done.wait_for(lock, limit, [&] { return answer->answered; }))
        {
            m_TimedOut = true;
            return false;
        }
        request = std::move(answer->request);
        return answer->result;
    }
    std::string m_URL;
    // Weak because the record stores this source once loading succeeds; a strong pointer would
    // form a cycle and neither would be freed.
    std::weak_ptr<AVURLAsset::Loading> m_Loading;
    uint64_t m_Size = 0;
    bool m_TimedOut = false;
};

// Runs on a worker: picks a source for the URL, reads the tracks without holding the lock, then
// publishes everything in one locked step. HTTP and HTTPS URLs are refused even when a delegate is
// set.
void LoadKeys(const std::string& url, const std::shared_ptr<AVURLAsset::Loading>& shared)
{
    AVURLAsset::Loading& loading = *shared;
    std::string error;
    std::shared_ptr<MovieByteSource> source;
    AVAssetResourceLoaderDelegate* delegate = nullptr;
    {
        // This look at the delegate only chooses the path; the source fetches the current one
        // again for each request.
        std::lock_guard<std::mutex> lock(loading.mutex);
        delegate = loading.delegate;
    }
    const AVURLAsset probe(url);
    if (probe.IsFileURL())
    {
        auto file = std::make_shared<MovieFileSource>();
        if (file->Open(probe.FilePath(), 0, 0, error))
            source = file;
    }
    else if (IsNetworkURL(url) || delegate == nullptr)
        error = "cannot load '" + url + "': no network player on this platform";
    else
    {
        auto loader = std::make_shared<ResourceLoaderSource>(url, shared);
        if (loader->Open(error))
            source = loader;
    }
    auto tracks = std::make_shared<MovieTracks>();
    const bool loaded = source != nullptr && LoadMovieTracks(*source, *tracks, error);
    std::lock_guard<std::mutex> lock(loading.mutex);
    // Settles every key in the record, including those of other calls still waiting. A name other
    // than these three fails even when the movie loaded.
    for (auto& [key, status] : loading.keys)
        status = loaded && (key == "tracks" || key == "playable" || key == "duration") ? 2 : 3;
    loading.error = loaded ? std::string() : error;
    // Tracks and source change under the same lock as the statuses, so a reader that sees 2 also
    // finds them. A failed load leaves those of an earlier success in place.
    if (loaded)
    {
        loading.tracks = tracks;
        loading.source = source;
    }
}
} // namespace

// Queues a load and returns. The completion runs on the loading worker, not on the caller's
// thread, after the statuses are final.
void AVURLAsset::LoadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion)
{
    if (m_Loading == nullptr)
        m_Loading = std::make_shared<Loading>();
    {
        std::lock_guard<std::mutex> lock(m_Loading->mutex);
        // Marked as loading before the work is queued, so a status query right after this call
        // does not report an unknown key.
        for (const std::string& key : keys)
            m_Loading->keys.emplace_back(key, 1);
    }
    // The task holds the record and a copy of the URL rather than the asset, so the asset may be
    // destroyed while the load runs.
    std::shared_ptr<Loading> loading = m_Loading;
    LoadingPool().Async(
        [url = m_URL, loading, completion = std::move(completion)]
        {
            LoadKeys(url, loading);
            if (completion)
                completion();
        });
}

int AVURLAsset::StatusOfValue(const std::string& key) const
{
    if (m_Loading == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(m_Loading->mutex);
    // Stays 0 for a key that was not requested. The last matching entry wins, so a repeated
    // request shows as loading again.
    int status = 0;
    for (const auto& [name, value] : m_Loading->keys)
        if (name == key)
            status = value;
    return status;
}

// Null until a load succeeds. The shared pointer keeps the tracks valid for the caller even if a
// later load replaces them.
std::shared_ptr<const MovieTracks> AVURLAsset::MediaTracks() const
{
    if (m_Loading == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Loading->mutex);
    return m_Loading->tracks;
}

std::shared_ptr<MovieByteSource> AVURLAsset::MediaSource() const
{
    if (m_Loading == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Loading->mutex);
    return m_Loading->source;
}

std::string AVURLAsset::LoadError() const
{
    if (m_Loading == nullptr)
        return std::string();
    std::lock_guard<std::mutex> lock(m_Loading->mutex);
    return m_Loading->error;
}

namespace
{
bool CallDelegate(AVURLAsset::Loading& loading, AVAssetResourceLoadingRequest& request)
{
    AVAssetResourceLoaderDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> lock(loading.mutex);
        if (loading.delegate == nullptr)
            return false;
        delegate = loading.delegate;
        ++loading.delegateCalls;
    }
    // Called without the lock, so the delegate can query the asset. The count raised above keeps
    // the delegate from being swapped until the call returns.
    const bool result = delegate->ShouldWaitForLoadingOfRequestedResource(request);
    std::lock_guard<std::mutex> lock(loading.mutex);
    if (--loading.delegateCalls == 0)
        loading.delegateIdle.notify_all();
    return result;
}
} // namespace

void AVURLAsset::SetResourceLoaderWaitLimit(double seconds)
{
    // Negative values and NaN become 0, which accepts only an answer that is already there when
    // the wait starts.
    WaitLimit().store(seconds > 0.0 ? seconds : 0.0);
}

double AVURLAsset::ResourceLoaderWaitLimit()
{
    return WaitLimit().load();
}

// Once this returns, no call to the previous delegate is running, so its owner may destroy it. Do
// not call it from inside the delegate's own callback on the same asset: the count could not reach
// zero and the wait would not end.
void AVURLAsset::SetResourceLoaderDelegate(AVAssetResourceLoaderDelegate* delegate, DispatchQueue* queue)
{
    if (m_Loading == nullptr)
        m_Loading = std::make_shared<Loading>();
    std::unique_lock<std::mutex> lock(m_Loading->mutex);
    m_Loading->delegateIdle.wait(lock, [&] { return m_Loading->delegateCalls == 0; });
    m_Loading->delegate = delegate;
    m_Loading->delegateQueue = queue;
}

AVAssetResourceLoaderDelegate* AVURLAsset::ResourceLoaderDelegate() const
{
    if (m_Loading == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Loading->mutex);
    return m_Loading->delegate;
}

void AVAssetResourceLoadingRequest::Respond(const uint8_t* bytes, size_t size, const std::function<void()>& release)
{
    // Never more than was asked for.
    const uint64_t room = m_Length > m_Received.size() ? m_Length - m_Received.size() : 0;
    // Room for a full call's answer at once (at most 8 MiB), not a growth per piece.
    if (m_Received.capacity() == 0)
        m_Received.reserve(static_cast<size_t>(std::min<uint64_t>(m_Length, uint64_t(8) << 20)));
    // With 100 bytes asked for and 80 received, a piece of 50 adds its first 20 and the rest is
    // dropped.
    m_Received.insert(m_Received.end(), bytes, bytes + std::min<uint64_t>(size, room));
    // Runs after the copy, so it may free the bytes that were passed in.
    if (release)
        release();
}

// ---- Items and their video output ----

int AVPlayerItem::Status() const
{
    // Once "tracks" has been requested asynchronously, that load alone decides; otherwise the
    // synchronous one does. The result is 0 for not ready, 1 for ready and 2 for failed. Loaded
    // tracks without a positive length stay at 0.
    if (m_Asset.StatusOfValue("tracks") != 0)
    {
        const int tracks = m_Asset.StatusOfValue("tracks");
        return tracks == 2 && DurationMicroseconds() > 0 ? 1 : tracks == 3 ? 2 : 0;
    }
    return m_Asset.IsPlayable() ? 1 : m_Asset.Status() == 3 ? 2 : 0;
}

int64_t AVPlayerItem::DurationMicroseconds() const
{
    // Loaded tracks take precedence over the parsed header. The product is formed in 128 bits:
    // 450000 units at 90000 per second give 5000000.
    if (std::shared_ptr<const MovieTracks> tracks = m_Asset.MediaTracks())
        return tracks->timeScale != 0 ? static_cast<int64_t>(static_cast<unsigned __int128>(tracks->duration) *
                                                             1000000u / tracks->timeScale)
                                      : 0;
    return m_Asset.Info().durationMicroseconds;
}

// Clears the output's back pointer, which would otherwise dangle; the output then reports no new
// frames.
AVPlayerItem::~AVPlayerItem()
{
    if (m_Output != nullptr)
        m_Output->m_Item = nullptr;
}

// Keeps the link one to one: the item's old output is detached, and the new output leaves any
// other item first. Adding the current output again just restarts it. An invalid output changes
// nothing.
void AVPlayerItem::AddOutput(AVPlayerItemVideoOutput* output)
{
    if (output == nullptr || !output->IsValid())
        return;
    if (m_Output != nullptr)
        m_Output->m_Item = nullptr;
    if (output->m_Item != nullptr)
        output->m_Item->RemoveOutput(output);
    m_Output = output;
    output->m_Item = this;
    // No sample has index -1, so the first frame after attaching counts as new.
    output->m_LastSample = -1;
}

void AVPlayerItem::RemoveOutput(AVPlayerItemVideoOutput* output)
{
    if (output == nullptr || output != m_Output)
        return;
    m_Output->m_Item = nullptr;
    m_Output = nullptr;
}

bool AVPlayerItemVideoOutput::HasNewPixelBufferForItemTime(int64_t microseconds) const
{
    if (m_Item == nullptr)
        return false;
    std::shared_ptr<const MovieTracks> tracks = m_Item->Asset().MediaTracks();
    const MovieTrack* video = tracks != nullptr ? tracks->FirstVideo() : nullptr;
    // Compares sample indices, not times: two times within one frame give no new buffer, while a
    // seek backwards does. The query itself does not mark the frame as taken.
    return video != nullptr && video->SampleAtMicroseconds(microseconds) != m_LastSample;
}

std::shared_ptr<CVPixelBuffer> AVPlayerItemVideoOutput::CopyPixelBufferForItemTime(int64_t microseconds)
{
    std::shared_ptr<const MovieTracks> tracks = m_Item != nullptr ? m_Item->Asset().MediaTracks() : nullptr;
    std::shared_ptr<MovieByteSource> source = m_Item != nullptr ? m_Item->Asset().MediaSource() : nullptr;
    const MovieTrack* video = tracks != nullptr ? tracks->FirstVideo() : nullptr;
    if (video == nullptr || source == nullptr)
    {
        m_Error = "no video to show";
        return nullptr;
    }
    const int64_t sample = video->SampleAtMicroseconds(microseconds);
    auto buffer = std::make_shared<CVPixelBuffer>();
    if (sample < 0 || !DecodeVideoSample(*source, *video, static_cast<size_t>(sample), buffer->bytes, m_Error))
        return nullptr;
    buffer->width = video->width;
    buffer->height = video->height;
    buffer->bytesPerRow = static_cast<size_t>(video->width) * 4;
    // Recorded only after a successful decode, so a frame that failed is still offered as new.
    m_LastSample = sample;
    return buffer;
}

// ---- Audio processing taps ----

struct MTAudioProcessingTap
{
    MTAudioProcessingTapCallbacks callbacks;
    void* storage = nullptr;
    // Set by the first ProcessAudio pass that uses the tap, and makes the destructor pair the
    // prepare step with one unprepare.
    bool prepared = false;
    AudioStreamBasicDescription format;
    // The source of the process call under way.
    MovieByteSource* source = nullptr;
    // Set, like the source, only around a process call. Outside one it is null, and
    // MTAudioProcessingTapGetSourceAudio then returns -1.
    const MovieTrack* track = nullptr;
    uint64_t firstFrame = 0;
    std::vector<float> interleaved;

    // Unprepare comes before finalize, and both can still reach the storage through the tap
    // pointer they receive.
    ~MTAudioProcessingTap()
    {
        if (prepared && callbacks.unprepare != nullptr)
            callbacks.unprepare(this);
        if (callbacks.finalize != nullptr)
            callbacks.finalize(this);
    }
};

// Needs version 0, a process callback and exactly one of the two creation flags; otherwise it
// returns -50 and leaves the output pointer empty.
int MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks& callbacks, uint32_t flags,
                               std::shared_ptr<MTAudioProcessingTap>& tapOut)
{
    tapOut.reset();
    if (callbacks.version != 0 || callbacks.process == nullptr ||
        (flags != kMTAudioProcessingTapCreationFlag_PreEffects &&
         flags != kMTAudioProcessingTapCreationFlag_PostEffects))
        return -50;
    auto tap = std::make_shared<MTAudioProcessingTap>();
    tap->callbacks = callbacks;
    // Receives the address of the storage field, so whatever it stores there is what the other
    // callbacks get from MTAudioProcessingTapGetStorage.
    if (callbacks.init != nullptr)
        callbacks.init(tap.get(), callbacks.clientInfo, &tap->storage);
    tapOut = std::move(tap);
    return 0;
}

void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap)
{
    return tap != nullptr ? tap->storage : nullptr;
}

// Meant to be called from a process callback. It reads from the first frame of the current chunk,
// so a second call in the same callback returns the same audio, not the next part.
int MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, long numberFrames, AudioBufferList* bufferList,
                                       uint32_t* flagsOut, long* numberFramesOut)
{
    if (numberFramesOut != nullptr)
        *numberFramesOut = 0;
    if (flagsOut != nullptr)
        *flagsOut = 0;
    if (tap == nullptr || tap->track == nullptr || bufferList == nullptr || numberFrames <= 0)
        return -1;
    const uint32_t channels = tap->track->channels;
    const size_t frames = static_cast<size_t>(std::min(numberFrames, kMTAudioProcessingTapMaxFrames));
    // Zeroing first turns frames that the reader does not write into silence.
    tap->interleaved.assign(frames * channels, 0.0f);
    // Past the track's end the source is silence.
    ReadAudioFrames(*tap->source, *tap->track, tap->firstFrame, frames, tap->interleaved.data());
    if (bufferList->buffers.size() != channels)
        return -1;
    // Every buffer is checked before the first is written, so a rejected list keeps its contents.
    for (const AudioBuffer& b : bufferList->buffers)
        if (b.data == nullptr || b.dataByteSize < frames * sizeof(float))
            return -1;
    for (uint32_t c = 0; c < channels; ++c)
    {
        AudioBuffer& b = bufferList->buffers[c];
        float* out = static_cast<float*>(b.data);
        b.numberChannels = 1;
        b.dataByteSize = static_cast<uint32_t>(frames * sizeof(float));
        // Splits interleaved samples into one buffer per channel: in stereo, frame 3 of channel 1
        // comes from index 3 * 2 + 1 = 7.
        for (size_t f = 0; f < frames; ++f)
            out[f] = tap->interleaved[f * channels + c];
    }
    if (numberFramesOut != nullptr)
        *numberFramesOut = static_cast<long>(frames);
    return 0;
}

// Only disabled tracks are listed, so a track is enabled by default. An ID is stored at most once,
// which lets a single erase enable it again.
void AVPlayerItem::SetTrackEnabled(uint32_t trackID, bool enabled)
{
    auto it = std::find(m_DisabledTracks.begin(), m_DisabledTracks.end(), trackID);
    if (!enabled && it == m_DisabledTracks.end())
        m_DisabledTracks.push_back(trackID);
    else if (enabled && it != m_DisabledTracks.end())
        m_DisabledTracks.erase(it);
}

bool AVPlayerItem::IsTrackEnabled(uint32_t trackID) const
{
    return std::find(m_DisabledTracks.begin(), m_DisabledTracks.end(), trackID) == m_DisabledTracks.end();
}

// Runs the mix's taps over the span a player has just crossed, in chunks of limited size. Tracks
// that are disabled, missing or without a tap are skipped. What the callbacks write is not passed
// on. Times must not be negative, as they are converted to unsigned frame numbers.
void AVPlayerItem::ProcessAudio(int64_t fromMicroseconds, int64_t toMicroseconds)
{
    std::shared_ptr<const MovieTracks> tracks = m_Asset.MediaTracks();
    std::shared_ptr<MovieByteSource> source = m_Asset.MediaSource();
    if (tracks == nullptr || source == nullptr || toMicroseconds <= fromMicroseconds)
        return;
    // The mix may be replaced from inside a callback: hold its taps for this pass.
    const AVAudioMix mix = m_Mix;
    for (const AVAudioMixInputParameters& input : mix.inputParameters)
    {
        MTAudioProcessingTap* tap = input.audioTapProcessor.get();
        const MovieTrack* track = nullptr;
        for (const MovieTrack& t : tracks->tracks)
            if (t.IsAudio() && t.id == input.trackID)
                track = &t;
        if (tap == nullptr || track == nullptr || !IsTrackEnabled(track->id))
            continue;
        // Done once per tap, with the format of the track it first meets; the flag is set before
        // the callback runs.
        if (!tap->prepared)
        {
            tap->format.sampleRate = track->sampleRate;
            tap->format.channelsPerFrame = track->channels;
            tap->prepared = true;
            if (tap->callbacks.prepare != nullptr)
                tap->callbacks.prepare(tap, kMTAudioProcessingTapMaxFrames, &tap->format);
        }
        const auto frameAt = [&](int64_t us)
        { return static_cast<uint64_t>(static_cast<unsigned __int128>(us) * track->sampleRate / 1000000u); };
        // Both ends are rounded down from absolute times, so adjoining passes leave no gap and
        // repeat no frame. At 44100 Hz, 0 to 16667 covers frames 0 to 734, and 16667 to 33334
        // covers 735 to 1469.
        uint64_t frame = frameAt(fromMicroseconds);
        const uint64_t end = frameAt(toMicroseconds);
        std::vector<float> channelData(static_cast<size_t>(kMTAudioProcessingTapMaxFrames) * track->channels);
        while (frame < end)
        {
            const long frames = static_cast<long>(std::min<uint64_t>(end - frame, kMTAudioProcessingTapMaxFrames));
            AudioBufferList list;
            // Built anew for each chunk because a callback may change sizes or pointers. Each
            // channel has its own stretch of the shared storage, a full chunk apart.
            list.buffers.resize(track->channels);
            for (uint32_t c = 0; c < track->channels; ++c)
            {
                list.buffers[c].data = channelData.data() + static_cast<size_t>(c) * kMTAudioProcessingTapMaxFrames;
                list.buffers[c].dataByteSize = static_cast<uint32_t>(frames * sizeof(float));
            }
            tap->source = source.get();
            tap->track = track;
            tap->firstFrame = frame;
            long out = 0;
            uint32_t flags = 0;
            tap->callbacks.process(tap, frames, 0, &list, &out, &flags);
            // Cleared right after the callback, since both pointers are borrowed from shared
            // pointers that end with this pass.
            tap->track = nullptr;
            tap->source = nullptr;
            frame += static_cast<uint64_t>(frames);
        }
    }
}
