/*
 * Checks how an asset loads its keys in the background, from a plain file or through a resource
 * loader delegate, and what an item then delivers as video frames and tapped audio. A load starts
 * on the asset, runs elsewhere and ends in a completion that the tests wait for with a time limit
 * before they read any status. For a custom scheme the loader turns its reads into requests on a
 * dispatch queue, where the delegate answers them piece by piece. Queue, delegate and asset have
 * separate lifetimes, and several tests end one of them while a load is still under way. The last
 * test moves the media clock by hand to make a known amount of audio reach a tap.
 */
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Tests/Common/TemporaryFolder.h"
#include "tools/datagen/content/MovieFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace
{
// Every byte of frame n is n * 20, so one byte of a decoded picture tells which frame it came
// from: 60 is frame 3. The value stays unique up to frame 12 (240); frame 13 would wrap to 4.
MovieContents Frames(int count)
{
    MovieContents contents;
    contents.width = 8;
    contents.height = 4;
    for (int n = 0; n < count; ++n)
        contents.frames.emplace_back(8 * 4 * 4, static_cast<uint8_t>(n * 20));
    return contents;
}

// Turns the asynchronous load into a blocking one. The time limit makes a lost completion a test
// failure instead of a hang. A failed ASSERT leaves only this helper, so callers still check the
// status of the keys themselves.
void LoadAndWait(AVURLAsset& asset, std::vector<std::string> keys)
{
    std::promise<void> done;
    // The completion may run on another thread; the promise carries the signal across and accepts
    // it only once, so a load has to complete exactly once.
    asset.LoadValuesAsynchronously(std::move(keys), [&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Serves a region of a file, in pieces of at most `piece` bytes per answer, on the global queue.
class RegionDelegate final : public AVAssetResourceLoaderDelegate
{
  public:
    RegionDelegate(const std::string& path, uint64_t offset, uint64_t size, size_t piece) : m_Piece(piece)
    {
        std::string error;
        EXPECT_TRUE(m_File.Open(path, offset, size, error)) << error;
    }
    // Answers one request at a time. The count goes up before the scheme is looked at, so refused
    // requests are counted too. Returning false declines the request, which the load reports as an
    // error; returning true comes after Finish has closed the answer.
    bool ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoadingRequest& request) override
    {
        ++requests;
        if (request.URL().rfind("tarvovideo://", 0) != 0)
            return false;
        if (request.HasContentInformationRequest())
        {
            // The loader learns the total size here, and it is the size of the region, not of the
            // whole file.
            request.contentLength = m_File.Size();
            request.byteRangeAccessSupported = true;
        }
        if (request.HasDataRequest())
        {
            // The minimum is taken in 64 bits before narrowing, so a very long request cannot be
            // cut to a wrong small number. A short answer is allowed: with a piece of 100, a
            // request for 250 bytes gets 100 and the loader has to ask again.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(request.RequestedLength(), m_Piece));
            std::vector<uint8_t> bytes(n);
            if (!m_File.ReadAt(request.RequestedOffset(), bytes.data(), n))
                return false;
            // The callback tells when the loader is done with the buffer; counting it lets a test
            // compare buffers handed out with buffers given back.
            request.Respond(bytes.data(), n, [this] { ++released; });
        }
        request.Finish();
        return true;
    }
    // Atomic because the delegate's queue changes them while the test's thread reads them.
    std::atomic<int> requests{0}, released{0};

  private:
    MovieFileSource m_File;
    size_t m_Piece;
};

TEST(AVURLAsset, KeysLoadOnAWorkerAndTheVideoOutputHandsOutTheFrameAtATime)
{
    TemporaryFolder folder;
    const std::string path = folder.Write("clip.mov", WriteMovieFile(Frames(10)));
    AVURLAsset asset("file://" + path);
    // A key's status starts at 0 and becomes 2 when loaded or 3 when failed.
    EXPECT_EQ(asset.StatusOfValue("tracks"), 0);
    // The unknown key fails alone and does not pull the known ones down with it.
    LoadAndWait(asset, {"tracks", "playable", "duration", "lyrics"});
    EXPECT_EQ(asset.StatusOfValue("tracks"), 2);
    EXPECT_EQ(asset.StatusOfValue("duration"), 2);
    EXPECT_EQ(asset.StatusOfValue("lyrics"), 3) << "a key this player does not know fails";
    ASSERT_NE(asset.MediaTracks(), nullptr);

    AVPlayerItem item(asset);
    EXPECT_EQ(item.Status(), 1);
    EXPECT_EQ(item.DurationMicroseconds(), 1000000);
    AVPlayerItemVideoOutput output;
    EXPECT_FALSE(output.HasNewPixelBufferForItemTime(0)) << "not attached";
    item.AddOutput(&output);
    EXPECT_TRUE(output.HasNewPixelBufferForItemTime(0));
    // Ten frames fill 1,000,000 microseconds, so each lasts 100,000. Time 350000 falls in frame 3
    // with bytes of 60, and 999999, the last microsecond, is still frame 9 with 180.
    for (auto [time, value] : {std::pair<int64_t, int>{0, 0}, {350000, 60}, {999999, 180}})
    {
        std::shared_ptr<CVPixelBuffer> frame = output.CopyPixelBufferForItemTime(time);
        ASSERT_NE(frame, nullptr) << output.ErrorText();
        EXPECT_EQ(frame->width, 8u);
        EXPECT_EQ(frame->height, 4u);
        // Rows are packed without padding: 8 pixels of 4 bytes.
        EXPECT_EQ(frame->bytesPerRow, 32u);
        EXPECT_EQ(frame->bytes[5], value) << time;
        // Copying a frame marks it as handed out, so the same time offers nothing new until
        // another frame is due.
        EXPECT_FALSE(output.HasNewPixelBufferForItemTime(time)) << "the same frame again is not new";
    }
    item.RemoveOutput(&output);
    EXPECT_EQ(output.CopyPixelBufferForItemTime(0), nullptr);
    EXPECT_FALSE(AVPlayerItemVideoOutput(0x32767579).IsValid()) << "only BGRA";
}

TEST(AVURLAsset, ACustomSchemeIsReadThroughTheResourceLoaderDelegate)
{
    TemporaryFolder folder;
    const std::vector<uint8_t> movie = WriteMovieFile(Frames(4));
    // The movie lies between two fillers of different values, so a read with a wrong offset or
    // past the region would bring in bytes that are not the movie's.
    std::vector<uint8_t> bundle(4096, 0x11);
    bundle.insert(bundle.end(), movie.begin(), movie.end());
    bundle.insert(bundle.end(), 777, 0x22);
    const std::string path = folder.Write("bundle.bin", bundle);
    // Offsets in the requests count from the start of the movie, and the delegate's region adds
    // the 4096. It is declared before the asset and so outlives it.
    RegionDelegate delegate(path, 4096, movie.size(), 100);
    AVURLAsset asset("tarvovideo://" + path);
    asset.SetResourceLoaderDelegate(&delegate, &DispatchGlobalQueue());
    LoadAndWait(asset, {"tracks", "playable"});
    ASSERT_EQ(asset.StatusOfValue("tracks"), 2) << asset.LoadError();
    EXPECT_GT(delegate.requests.load(), 2) << "answers of 100 bytes take several requests";
    // One request asks only for the content information and carries no data; each of the others
    // hands out one buffer.
    EXPECT_EQ(delegate.released.load(), delegate.requests.load() - 1) << "every data answer's buffer goes back";
    AVPlayerItem item(asset);
    AVPlayerItemVideoOutput output;
    item.AddOutput(&output);
    std::shared_ptr<CVPixelBuffer> frame = output.CopyPixelBufferForItemTime(300000);
    ASSERT_NE(frame, nullptr) << output.ErrorText();
    EXPECT_EQ(frame->bytes[0], 60);
}

TEST(AVURLAsset, KeysFailWithAReasonForEveryUnreadableSource)
{
    TemporaryFolder folder;
    const std::string text = folder.Write("notes.txt", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    // The region covers the whole five-byte text, so this delegate does answer its own scheme, but
    // with bytes that hold no movie.
    RegionDelegate refusing(text, 0, 0, 100);
    struct Case
    {
        std::string url;
        AVAssetResourceLoaderDelegate* delegate;
        const char* error;
    };
    // Each row stops the load at a different stage: opening the file, a network address that is
    // refused even with a delegate set, a custom scheme without a delegate, a delegate that
    // declines the scheme, and bytes that arrive but do not parse.
    const Case cases[] = {
        {folder.Path("missing.mov"), nullptr, "cannot open"},
        {"https://example.invalid/clip.mov", &refusing, "no network player"},
        {"tarvovideo://" + text, nullptr, "no network player"}, // no delegate
        {"othervideo://" + text, &refusing, "did not answer"},
        {"tarvovideo://" + text, &refusing, "no movie box"},
    };
    for (const Case& c : cases)
    {
        AVURLAsset asset(c.url);
        asset.SetResourceLoaderDelegate(c.delegate, &DispatchGlobalQueue());
        // Both keys depend on the same source, so one failure must mark both, and the item made
        // from the asset fails as well.
        LoadAndWait(asset, {"tracks", "duration"});
        EXPECT_EQ(asset.StatusOfValue("tracks"), 3) << c.url;
        EXPECT_EQ(asset.StatusOfValue("duration"), 3) << c.url;
        EXPECT_NE(asset.LoadError().find(c.error), std::string::npos) << c.url << ": " << asset.LoadError();
        EXPECT_EQ(AVPlayerItem(asset).Status(), 2) << c.url;
    }
}

// A delegate queue that takes tasks and never runs them (until told): the load gives up after the
// wait limit with a clear error; a task that runs afterwards answers no one and harms nothing; a
// cleared delegate is never called again.
class HeldQueue final : public DispatchQueue
{
  public:
    // Returns true to say the task was accepted, so the loader goes on waiting for an answer. The
    // lock is needed because a loading worker adds tasks while the test looks at the queue.
    bool Async(std::function<void()> task) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
        return true;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Tasks.size();
    }
    // Takes the tasks out under the lock and runs them after releasing it, so a task that queues
    // another one does not deadlock. Tasks added meanwhile wait for the next call. Returns how
    // many were run.
    size_t RunAll()
    {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            tasks.swap(m_Tasks);
        }
        for (auto& task : tasks)
            task();
        return tasks.size();
    }

  private:
    std::mutex m_Mutex;
    std::vector<std::function<void()>> m_Tasks;
};

TEST(AVURLAsset, AResourceLoaderQueueThatNeverRunsEndsTheLoadAfterTheWaitLimit)
{
    TemporaryFolder folder;
    const std::string path = folder.Write("clip.mov", WriteMovieFile(Frames(2)));
    RegionDelegate delegate(path, 0, 0, 1 << 20);
    HeldQueue queue;
    const double limit = AVURLAsset::ResourceLoaderWaitLimit();
    // The limit is static and shared by all assets, which is why the old value is kept above and
    // put back at the end.
    AVURLAsset::SetResourceLoaderWaitLimit(0.2);
    {
        AVURLAsset asset("tarvovideo://" + path);
        asset.SetResourceLoaderDelegate(&delegate, &queue);
        const auto start = std::chrono::steady_clock::now();
        LoadAndWait(asset, {"tracks"});
        // The bound is far above the 0.2 s limit, to leave room for a slow machine, yet below the
        // 10 s of LoadAndWait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(asset.StatusOfValue("tracks"), 3);
        EXPECT_NE(asset.LoadError().find("within the wait limit"), std::string::npos) << asset.LoadError();
        // The load has given up, but its task is still in the queue and now runs on this thread,
        // which is what a late answer looks like.
        EXPECT_EQ(queue.RunAll(), 1u) << "one request was waiting";
        EXPECT_EQ(delegate.requests.load(), 1) << "a late task still reaches the live delegate, harmlessly";

        // Cleared before its queue runs: the delegate is not called and the load ends at once.
        AVURLAsset::SetResourceLoaderWaitLimit(30.0);
        AVURLAsset second("tarvovideo://" + path);
        second.SetResourceLoaderDelegate(&delegate, &queue);
        std::promise<void> done;
        second.LoadValuesAsynchronously({"tracks"}, [&] { done.set_value(); });
        // Waits up to about 5 s for the worker to queue its request. Clearing the delegate earlier
        // would test a load that never had one, and RunAll would find no task.
        for (int spins = 0; spins < 5000 && queue.Size() == 0; ++spins)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        second.SetResourceLoaderDelegate(nullptr, nullptr);
        EXPECT_EQ(queue.RunAll(), 1u);
        // The limit is now 30 s, so a completion within 10 s shows that clearing the delegate
        // ended the load and not the limit.
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // Still the one call from the first asset: the second task ran without reaching the
        // delegate.
        EXPECT_EQ(delegate.requests.load(), 1);
        EXPECT_EQ(second.StatusOfValue("tracks"), 3);
    }
    AVURLAsset::SetResourceLoaderWaitLimit(limit);
}

// The asset may go away while its keys load: the completion still runs, nothing is touched.
TEST(AVURLAsset, StressAssetsDestroyedWhileTheirKeysLoad)
{
    TemporaryFolder folder;
    const std::string path = folder.Write("clip.mov", WriteMovieFile(Frames(3)));
    std::atomic<int> completed{0};
    for (int i = 0; i < 50; ++i)
    {
        // The asset is destroyed at the end of each pass, right after its load was started, so the
        // work left behind must not rely on it.
        AVURLAsset asset(path);
        asset.LoadValuesAsynchronously({"tracks"}, [&] { completed.fetch_add(1); });
    }
    // The completions refer to the counter on this stack, so the test waits for all 50 of them,
    // for some 10 s at most, before the counter and the folder go away.
    for (int spins = 0; completed.load() < 50 && spins < 10000; ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(completed.load(), 50);
}
} // namespace

namespace
{
// Collects what the tap callbacks see. The callbacks hold a plain pointer to it, so it has to
// outlive the tap.
struct TapLog
{
    int inits = 0, prepares = 0, finalizes = 0;
    long maxFrames = 0;
    uint32_t channels = 0;
    std::vector<float> heard; // interleaved, as the tap took it
};

// The lambdas capture nothing; they find the log through the tap. Init receives it as client info
// and puts it into the tap's storage, and prepare, process and finalize fetch it from there.
MTAudioProcessingTapCallbacks RecordingTap(TapLog& log)
{
    MTAudioProcessingTapCallbacks c;
    c.clientInfo = &log;
    c.init = [](MTAudioProcessingTapRef, void* client, void** storage)
    {
        ++static_cast<TapLog*>(client)->inits;
        *storage = client;
    };
    c.prepare = [](MTAudioProcessingTapRef tap, long maxFrames, const AudioStreamBasicDescription* format)
    {
        TapLog& log = *static_cast<TapLog*>(MTAudioProcessingTapGetStorage(tap));
        ++log.prepares;
        log.maxFrames = maxFrames;
        log.channels = format->channelsPerFrame;
    };
    c.finalize = [](MTAudioProcessingTapRef tap)
    { ++static_cast<TapLog*>(MTAudioProcessingTapGetStorage(tap))->finalizes; };
    // Pulls the source audio into the list first, which also sets the number of frames received.
    // Each buffer holds one channel, so taking one value per buffer for each frame yields left,
    // right, left, right. Zero frames are then passed on as output, after the samples have been
    // recorded.
    c.process = [](MTAudioProcessingTapRef tap, long frames, uint32_t, AudioBufferList* list, long* framesOut,
                   uint32_t* flagsOut)
    {
        TapLog& log = *static_cast<TapLog*>(MTAudioProcessingTapGetStorage(tap));
        ASSERT_EQ(MTAudioProcessingTapGetSourceAudio(tap, frames, list, flagsOut, framesOut), 0);
        for (long f = 0; f < *framesOut; ++f)
            for (const AudioBuffer& b : list->buffers)
                log.heard.push_back(static_cast<const float*>(b.data)[f]);
        *framesOut = 0;
    };
    return c;
}
} // namespace

TEST(AudioProcessingTap, ATappedTrackHandsItsDecodedAudioToTheTapAsTheMediaClockMoves)
{
    TemporaryFolder folder;
    MovieContents contents = Frames(10); // 1 s
    contents.channels = 2;
    contents.sampleRate = 8000;
    // Left counts up and right counts down with the frame number, so each recorded pair shows
    // exactly which frame it is. Both values fit 16 bits up to 7999.
    for (int f = 0; f < 8000; ++f)
        contents.audio.insert(contents.audio.end(), {static_cast<int16_t>(f), static_cast<int16_t>(-f)});
    const std::string path = folder.Write("tone.mov", WriteMovieFile(contents));
    AVURLAsset asset(path);
    LoadAndWait(asset, {"tracks"});
    ASSERT_EQ(asset.StatusOfValue("tracks"), 2) << asset.LoadError();
    TapLog log;
    {
        AVPlayerItem item(asset);
        std::shared_ptr<MTAudioProcessingTap> tap;
        ASSERT_EQ(MTAudioProcessingTapCreate(RecordingTap(log), kMTAudioProcessingTapCreationFlag_PostEffects, tap), 0);
        EXPECT_EQ(log.inits, 1);
        AVAudioMix mix;
        // Track 2 is the movie's audio track, the same number that switches it off and on further
        // down.
        mix.inputParameters.push_back({2, 1.0f, tap});
        item.SetAudioMix(mix);
        // From here only the mixes keep the tap alive, so its end can be tied to theirs.
        tap.reset();
        AVPlayer player;
        player.ReplaceCurrentItem(&item);
        player.Play();
        // Two steps of 0.25 s at 8000 frames per second make 4000 frames, or 8000 interleaved
        // values.
        for (int i = 0; i < 2; ++i)
            AVPlayer::AdvanceMediaClock(0.25);
        EXPECT_EQ(log.prepares, 1);
        EXPECT_EQ(log.maxFrames, kMTAudioProcessingTapMaxFrames);
        EXPECT_EQ(log.channels, 2u);
        ASSERT_EQ(log.heard.size(), 4000u * 2) << "half a second of stereo";
        int wrong = 0;
        // The frame number is unsigned, so it is made a float before it is negated. Dividing by
        // 32768 is exact for these values, which allows a comparison without tolerance.
        for (size_t f = 0; f < 4000; ++f)
            wrong += log.heard[2 * f] != f / 32768.0f || log.heard[2 * f + 1] != -float(f) / 32768.0f;
        EXPECT_EQ(wrong, 0);
        // A disabled track is not processed; a seek continues from the new time.
        item.SetTrackEnabled(2, false);
        // The player moves on from 0.5 to 0.6 s while the tap hears nothing.
        AVPlayer::AdvanceMediaClock(0.1);
        EXPECT_EQ(log.heard.size(), 8000u);
        item.SetTrackEnabled(2, true);
        player.SeekToMicroseconds(900000);
        // Only 0.1 s is left after 0.9 s, so 800 frames arrive, and the first is frame 0.9 * 8000
        // = 7200.
        AVPlayer::AdvanceMediaClock(0.5); // to the end: 0.1 s more
        ASSERT_EQ(log.heard.size(), 8000u + 800 * 2);
        EXPECT_EQ(log.heard[8000], 7200 / 32768.0f);
        EXPECT_EQ(log.finalizes, 0) << "the mix holds the tap";
    }
    EXPECT_EQ(log.finalizes, 1) << "released with the item's mix";
    std::shared_ptr<MTAudioProcessingTap> bad;
    MTAudioProcessingTapCallbacks noProcess;
    // Creation without a process callback is refused and leaves the result empty.
    EXPECT_EQ(MTAudioProcessingTapCreate(noProcess, kMTAudioProcessingTapCreationFlag_PostEffects, bad), -50);
    EXPECT_EQ(bad, nullptr);
    AudioBufferList list;
    // Starts at a value other than 0 so that the reset on failure can be seen.
    long frames = 5;
    EXPECT_EQ(MTAudioProcessingTapGetSourceAudio(nullptr, 10, &list, nullptr, &frames), -1);
    EXPECT_EQ(frames, 0);
}
