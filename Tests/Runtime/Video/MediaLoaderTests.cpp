/*
 * Opens AVFoundationMediaLoader on small generated movies, bad files and unreachable URLs, and
 * checks what it reports before, during and after loading. Loads finish through tasks on the main
 * queue, so a test sees progress only while it pumps that queue through MainQueueScope. Results
 * come back as counts and texts in Callbacks and as the loader's own state, where status 2 is a
 * failed load. Movie time moves by AVPlayer::AdvanceMediaClock instead of real time, so positions
 * can be checked against exact figures.
 */
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/MainThreadTaskQueue.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Video/AVFoundationMediaLoader.h"
#include "Runtime/Video/AVFoundationVideoPlayback.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"
#include "tools/datagen/content/MovieFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <poll.h>
#include <thread>
#include <vector>

namespace
{
// The run loop's tasks for one test; what is still queued at its end is run then.
struct MainQueueScope
{
    MainThreadTaskQueue tasks;
    MainQueueScope() { SetMainQueueTasks(&tasks); }
    // The global pointer is cleared first, so it never outlives the queue it points to. The
    // leftover tasks can still run here because members are destroyed only after the destructor's
    // body. A test's local loaders are gone by then, so these tasks run without their loader.
    ~MainQueueScope()
    {
        SetMainQueueTasks(nullptr);
        tasks.RunPending();
    }
    // Drains the main queue until the condition holds (false after ten seconds).
    bool RunUntil(const std::function<bool()>& done)
    {
        // The sleep gives other threads time to post more work. The condition is tested after a
        // drain, so the queue is run at least once even when the condition holds already.
        for (int spins = 0; spins < 10000; ++spins)
        {
            tasks.RunPending();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Drains what is queued now and what it queues in turn, for a moment.
    void Settle()
    {
        // At least 50 ms of pumping. The tests use it before checking that something did not
        // happen, such as a second error, so that a late task has had its chance to run.
        for (int spins = 0; spins < 50; ++spins)
        {
            tasks.RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// A movie of `frames` frames at 10 per second, each filled with its number, and `channels` of
// audio at 8 kHz when asked.
MovieContents Movie(uint32_t width, uint32_t height, int frames, uint32_t channels = 0)
{
    MovieContents contents;
    contents.width = width;
    contents.height = height;
    // Four bytes a pixel, and frame n is filled with 10 * n: frame 1 holds 10, frame 2 holds 20.
    // The byte wraps from frame 26 on (260 becomes 4), so longer movies repeat values.
    for (int n = 0; n < frames; ++n)
        contents.frames.emplace_back(size_t(width) * height * 4, static_cast<uint8_t>(10 * n));
    if (channels != 0)
    {
        contents.channels = channels;
        contents.sampleRate = 8000;
        // 800 samples per channel last one frame, 8000 Hz / 10 frames per second. Four stereo
        // frames need 800 * 4 * 2 = 6400 interleaved samples.
        contents.audio.assign(size_t(800) * frames * channels, 0);
        // Channel c holds (c + 1) * 1000 throughout, so stereo alternates 1000 and 2000. Above 32
        // channels the value would no longer fit 16 bits.
        for (size_t i = 0; i < contents.audio.size(); ++i)
            contents.audio[i] = static_cast<int16_t>((i % channels + 1) * 1000);
    }
    return contents;
}

// Records what a loader tells its owner. The loader takes plain function pointers with a context
// pointer, so the static functions cast that context back to the record. The loader is given the
// record's address: declare the record before the loader, so that it is destroyed after it, and do
// not move it in between.
struct Callbacks
{
    std::vector<std::string> errors;
    int ready = 0, ends = 0, seeks = 0;
    static void Error(void* t, const core::string& m) { static_cast<Callbacks*>(t)->errors.emplace_back(m.c_str()); }
    static void Ready(void* t) { ++static_cast<Callbacks*>(t)->ready; }
    static void End(void* t) { ++static_cast<Callbacks*>(t)->ends; }
    static void Seek(void* t) { ++static_cast<Callbacks*>(t)->seeks; }
    void Register(AVFoundationMediaLoader& loader)
    {
        // Seek is not registered here: it is handed over with the single SeekTo call that should
        // report to it.
        loader.SetErrorCallback(&Error, this);
        loader.SetReadyCallback(&Ready, this);
        loader.SetReachedEndCallback(&End, this);
    }
};

// Shared state for the loader tests; the loaders themselves are locals of the test bodies and so
// die before these members.
class MediaLoaderTest : public ::testing::Test
{
  protected:
    // Declared first and therefore destroyed last: tasks left for its destructor run when the
    // folder, priv and calls are already gone, so they must not touch them.
    MainQueueScope loop;
    TemporaryFolder folder;
    PlayerPriv priv;
    Callbacks calls;
};

// Follows one loader across the moment it becomes ready. Up to the first RunUntil no main-queue
// task has run, so the values read before it are those of an asset without tracks.
TEST_F(MediaLoaderTest, BeforeTheTracksAreReadyOnlyWishesAreKeptThenASplitAlphaMoviePlaysAtRateOne)
{
    const std::string path = folder.Write("split.mp4", WriteMovieFile(Movie(1024, 512, 2)));
    AVFoundationMediaLoader loader(&priv, true);
    calls.Register(loader);
    ASSERT_TRUE(loader.OpenWithURL(path.c_str()));
    // A second open is refused while the first asset exists, even though its load has not
    // finished.
    EXPECT_FALSE(loader.Open("file://" + path)) << "an asset exists already";
    EXPECT_EQ(loader.GetTimeScale(), 1000000000);
    EXPECT_EQ(loader.GetDuration(), 0.0);
    EXPECT_EQ(loader.GetWidth(), 0u);
    EXPECT_EQ(loader.GetFrameRate(), 0.0);
    EXPECT_EQ(loader.GetPixelFormat(), 1) << "split alpha is known from the start";
    // The two wishes are treated differently: a loop set this early is dropped and has to be set
    // again, while the Play below is remembered and takes effect once the loader is ready.
    loader.SetLoop(true);
    EXPECT_FALSE(loader.GetLoop()) << "no effect before ready";
    loader.Play();
    EXPECT_FALSE(loader.IsPlaying());
    EXPECT_EQ(loader.GetPlaybackRate(), 0.0f);

    ASSERT_TRUE(loop.RunUntil([&] { return calls.ready == 1; }));
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(calls.errors.empty()) << calls.errors.front();
    // Split alpha keeps colour and alpha side by side, so half of the 1024 stored columns are
    // reported. Two frames at 10 per second give the 0.2 s below.
    EXPECT_EQ(loader.GetWidth(), 512u);
    EXPECT_EQ(loader.GetHeight(), 512u);
    EXPECT_EQ(loader.GetPixelFormat(), 1);
    EXPECT_NEAR(loader.GetDuration(), 0.2, 1e-9);
    EXPECT_NEAR(loader.GetFrameRate(), 10.0, 1e-9);
    EXPECT_NE(loader.GetTimeScale(), 1000000000);
    EXPECT_TRUE(loader.IsPlaying()) << "the wish to play is kept until the output is configured";
    EXPECT_EQ(loader.GetPlaybackRate(), 1.0f) << "rate 0 plays at 1";
    ASSERT_NE(loader.GetPlayerOutput(), nullptr);
    loader.SetLoop(true);
    EXPECT_TRUE(loader.GetLoop());
    EXPECT_FALSE(loader.Open("file://" + path)) << "twice without Close";
}

// A missing file is not noticed by the open itself; it shows up when the asset's keys load. The
// loader then retries by itself, and its owner hears of the last failure only.
TEST_F(MediaLoaderTest, TracksThatFailToLoadAreReopenedFourTimesThenTheLoaderFailsWithTheQuotedURL)
{
    AVFoundationMediaLoader loader(&priv, false);
    calls.Register(loader);
    ASSERT_TRUE(loader.OpenWithURL(folder.Path("missing.mp4").c_str())) << "the failure comes with the keys";
    ASSERT_TRUE(loop.RunUntil([&] { return loader.GetStatus() == 2; }));
    // Pumped on after the failure, so that a sixth attempt or a second error would show in the
    // counts below.
    loop.Settle();
    EXPECT_EQ(loader.GetFailedLoadTracksAttempts(), 5) << "four reopens, then the fifth failure";
    ASSERT_EQ(calls.errors.size(), 1u);
    // The message quotes the path as the file system resolves it, so the expected text has to go
    // through the same resolution.
    const core::string resolved = GetFileSystem().ResolvePath(folder.Path("missing.mp4").c_str());
    EXPECT_EQ(calls.errors[0], std::string("Player failed to load \"file://") + resolved.c_str() + "\"");
    EXPECT_EQ(calls.ready, 0);
}

// Checks the list of keys by itself first, then that an asset opened from a network URL was really
// not asked for its duration.
TEST_F(MediaLoaderTest, ANetworkURLDoesNotPreloadItsDuration)
{
    struct Case
    {
        const char* url;
        bool duration;
    };
    // The upper-case scheme shows that the comparison ignores case. A bare path and the engine's
    // own scheme count as local, like file URLs.
    for (const Case& c :
         {Case{"http://example.invalid/a.mp4", false}, Case{"HTTPS://example.invalid/a.mp4", false},
          Case{"file:///movies/a.mp4", true}, Case{"/movies/a.mp4", true}, Case{"tarvovideo:///movies/a.mp4", true}})
    {
        const std::vector<std::string> keys = AVFoundationMediaLoader::KeysToLoad(c.url);
        // An assertion that stops the test, because the next lines index the first two keys.
        ASSERT_GE(keys.size(), 2u) << c.url;
        EXPECT_EQ(keys[0], "tracks");
        EXPECT_EQ(keys[1], "playable");
        // True only for exactly three keys with the duration last. With two keys the size test
        // fails first, so keys[2] is not read.
        EXPECT_EQ(keys.size() == 3 && keys[2] == "duration", c.duration) << c.url;
    }
    AVFoundationMediaLoader loader(&priv, false);
    calls.Register(loader);
    // The .invalid domain is reserved and never resolves, so the load fails without depending on
    // any server.
    ASSERT_TRUE(loader.OpenWithURL("http://example.invalid/a.mp4"));
    ASSERT_TRUE(loop.RunUntil([&] { return loader.GetStatus() == 2; }));
    ASSERT_NE(loader.GetAsset(), nullptr);
    // In AVFoundation's key status 3 means failed and 0 unknown, the state of a key nobody has
    // requested.
    EXPECT_EQ(loader.GetAsset()->StatusOfValue("tracks"), 3);
    EXPECT_EQ(loader.GetAsset()->StatusOfValue("duration"), 0) << "never asked for";
}

// Bad data: one error each, through the callback or the open's result, and nothing plays.
TEST_F(MediaLoaderTest, BadMoviesFailWithOneErrorEach)
{
    const std::vector<uint8_t> good = WriteMovieFile(Movie(8, 8, 3));
    // Filler ahead of the movie: a loader that ignored the region's offset would find no movie at
    // the start of this file.
    std::vector<uint8_t> bundle(1000, 0x11);
    bundle.insert(bundle.end(), good.begin(), good.end());
    const std::string bundlePath = folder.Write("bundle.bin", bundle);
    std::vector<uint8_t> truncated(good.begin(), good.end() - 20); // the movie box comes last
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t offset, size;
        const char* cause; // in the asset's load error, "" when the open itself fails
    };
    std::vector<uint8_t> unknown;
    {
        // The writer takes only codecs it can write: rename the sample description's format.
        unknown = WriteMovieFile(Movie(8, 8, 3));
        // Four bytes replace four, so the box sizes and offsets around them stay valid and only
        // the codec is unknown. The frames, filled with 0, 10 and 20, cannot contain the searched
        // text.
        for (size_t i = 0; i + 4 <= unknown.size(); ++i)
            if (std::memcmp(&unknown[i], "raw ", 4) == 0)
                std::memcpy(&unknown[i], "avc1", 4);
    }
    // Both regions end one byte too far: one starts 10 bytes before the end and asks for 11, the
    // other starts at the movie and asks for its size plus one. Offset 0 with size 0 stands for
    // the whole file.
    const Case cases[] = {
        {"truncated.mp4", truncated, 0, 0, "damaged"},
        {"unknown.mp4", unknown, 0, 0, "avc1"},
        {"", {}, 1000 + good.size() - 10, 11, ""}, // region past the file's end
        {"", {}, 1000, good.size() + 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name[0] != 0 ? c.name : "region");
        const std::string path = c.name[0] != 0 ? folder.Write(c.name, c.bytes) : bundlePath;
        // A new record and a new loader for each case, so the count of one error cannot include an
        // earlier case's.
        Callbacks seen;
        AVFoundationMediaLoader loader(&priv, false);
        seen.Register(loader);
        ConsoleCapture console;
        const bool opened = loader.OpenWithFile(path.c_str(), c.offset, c.size);
        // A bad region is refused at once: the open returns false and the reason goes to the
        // console, so there is no load to wait for.
        if (c.cause[0] == 0)
        {
            EXPECT_FALSE(opened);
            EXPECT_EQ(loader.GetStatus(), 2);
            EXPECT_EQ(console.Count("passes the end"), 1u) << console.Text();
            continue;
        }
        ASSERT_TRUE(opened);
        ASSERT_TRUE(loop.RunUntil([&] { return loader.GetStatus() == 2; }));
        loop.Settle();
        ASSERT_EQ(seen.errors.size(), 1u);
        // rfind from position 0 can match only at the start, which makes this a prefix test. The
        // cause is not expected in this text; it is looked up in the asset's load error below.
        EXPECT_EQ(seen.errors[0].rfind("Player failed to load \"tarvovideo://", 0), 0u) << seen.errors[0];
        ASSERT_NE(loader.GetAsset(), nullptr);
        EXPECT_NE(loader.GetAsset()->LoadError().find(c.cause), std::string::npos) << loader.GetAsset()->LoadError();
        EXPECT_EQ(seen.ready, 0);
    }
    // The good movie in the same bundle plays.
    AVFoundationMediaLoader loader(&priv, false);
    calls.Register(loader);
    // Size 0 means up to the file's end, here the movie that follows the 1000 filler bytes.
    ASSERT_TRUE(loader.OpenWithFile(bundlePath.c_str(), 1000, 0));
    ASSERT_TRUE(loop.RunUntil([&] { return calls.ready == 1; }));
    EXPECT_EQ(loader.GetWidth(), 8u);
}

// Five frames make a movie of 0.5 s. The test walks it by step, seek and clock, and pumps the
// queue separately to tell what happens at once from what is delivered later.
TEST_F(MediaLoaderTest, SeeksStepsAndTheEndReachTheOwnerOnTheMainQueueUntilItDetaches)
{
    const std::string path = folder.Write("movie.mp4", WriteMovieFile(Movie(8, 8, 5)));
    AVFoundationMediaLoader loader(&priv, false);
    calls.Register(loader);
    ASSERT_TRUE(loader.OpenWithURL(path.c_str()));
    ASSERT_TRUE(loop.RunUntil([&] { return calls.ready == 1; }));
    EXPECT_TRUE(loader.CanStep());
    loader.StepForwards();
    EXPECT_NEAR(loader.GetCurrentTime(), 0.1, 1e-9);
    loader.SeekTo(0.3, &Callbacks::Seek, &calls);
    EXPECT_EQ(calls.seeks, 0) << "on the main queue, not at once";
    loop.Settle();
    EXPECT_EQ(calls.seeks, 1);
    EXPECT_NEAR(loader.GetCurrentTime(), 0.3, 1e-9);
    loader.Play();
    // From 0.3 s the clock would reach 0.8 s, past the end at 0.5 s.
    AVPlayer::AdvanceMediaClock(0.5);
    loop.Settle();
    EXPECT_EQ(calls.ends, 1);
    EXPECT_FALSE(loader.IsPlaying()) << "paused at the end without a loop";

    loader.Stop();
    EXPECT_EQ(loader.GetCurrentTime(), 0.0);
    loader.SetLoop(true);
    loader.Play();
    // 0.6 s overshoots the end by 0.1 s, yet the time is exactly 0: the excess is not carried into
    // the next round.
    AVPlayer::AdvanceMediaClock(0.6);
    EXPECT_EQ(loader.GetCurrentTime(), 0.0) << "a loop goes back to the start";
    // The queue is not drained between the clock's jump and this call, so an end notice still
    // waiting in it must not reach the owner any more.
    loader.StopOutput();
    EXPECT_TRUE(loader.IsTerminated());
    loop.Settle();
    EXPECT_EQ(calls.ends, 1) << "nothing reaches a detached owner";
    loader.SeekTo(0.1, &Callbacks::Seek, &calls);
    loop.Settle();
    EXPECT_EQ(calls.seeks, 1);
}

// The rate scales the media clock; a rate too large for the clock's step ends the movie instead of
// wrapping the time.
TEST_F(MediaLoaderTest, TheRateScalesTheMediaClockAndAnyHugeRateEndsTheMovieOnce)
{
    const std::string path = folder.Write("rates.mp4", WriteMovieFile(Movie(8, 8, 5)));
    struct Case
    {
        float rate;
        double after; // seconds of movie after 0.1 s of clock
        int ends;
    };
    // 0.1 s of clock times the rate: 0.5 gives 0.05 s and 2 gives 0.2 s. The huge rates would land
    // far past the movie, so they stop at its end, 0.5 s, and report the end once.
    for (const Case& c : {Case{0.5f, 0.05, 0}, Case{2.0f, 0.2, 0}, Case{1e20f, 0.5, 1}, Case{1e30f, 0.5, 1},
                          Case{std::numeric_limits<float>::infinity(), 0.5, 1}})
    {
        SCOPED_TRACE(c.rate);
        Callbacks seen;
        AVFoundationMediaLoader loader(&priv, false);
        seen.Register(loader);
        ASSERT_TRUE(loader.OpenWithURL(path.c_str()));
        ASSERT_TRUE(loop.RunUntil([&] { return seen.ready == 1; }));
        loader.SetPlaybackRate(c.rate);
        loader.Play();
        AVPlayer::AdvanceMediaClock(0.1);
        loop.Settle();
        EXPECT_NEAR(loader.GetCurrentTime(), c.after, 1e-6);
        EXPECT_EQ(seen.ends, c.ends);
    }
}

// A seek lands inside the movie whatever the script asks, even times no media time can count.
TEST_F(MediaLoaderTest, ASeekAnywhereLandsInsideTheMovie)
{
    const std::string path = folder.Write("seeks.mp4", WriteMovieFile(Movie(8, 8, 5)));
    AVFoundationMediaLoader loader(&priv, false);
    calls.Register(loader);
    ASSERT_TRUE(loader.OpenWithURL(path.c_str()));
    ASSERT_TRUE(loop.RunUntil([&] { return calls.ready == 1; }));
    struct Case
    {
        double seconds, landed;
    };
    // Times past the end land on 0.5 s, the length of five frames, and negative ones on 0.
    for (const Case& c : {Case{0.2, 0.2}, Case{7.0, 0.5}, Case{1e12, 0.5}, Case{1e300, 0.5},
                          Case{std::numeric_limits<double>::infinity(), 0.5}, Case{-3.0, 0.0}, Case{-1e300, 0.0}})
    {
        SCOPED_TRACE(c.seconds);
        // Moves away first: no case lands on 0.3, so a second seek that was ignored would be
        // caught. The time is read without pumping the queue, as the position changes at once.
        loader.SeekTo(0.3, nullptr, nullptr);
        loader.SeekTo(c.seconds, nullptr, nullptr);
        EXPECT_NEAR(loader.GetCurrentTime(), c.landed, 1e-9);
    }
}

// Opened off the main thread, the asset is made by a main-queue task; a queue dropped before it runs
// fails the open instead of leaving the opener with a broken promise.
TEST_F(MediaLoaderTest, AnOpenOffTheMainThreadFailsWhenTheMainQueueDropsItsTask)
{
    const std::string path = folder.Write("offmain.mp4", WriteMovieFile(Movie(8, 8, 2)));
    AVFoundationMediaLoader loader(&priv, false);
    // Starts as true, so the false checked below can only come from Open. The opener writes it and
    // this thread reads it after the join, so the two accesses cannot race.
    bool opened = true;
    std::thread opener([&] { opened = loader.Open("file://" + path); });
    // The descriptor becomes readable when a task is posted. Polling it waits for the opener
    // without running the queue, which would make the asset and spoil the case.
    pollfd wake{loop.tasks.GetWakeDescriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&wake, 1, 10000), 1) << "the opener posts its task";
    // Exactly one task was waiting, the one that makes the asset. Dropping it has to release the
    // opener, or the join below would never return.
    EXPECT_EQ(loop.tasks.DiscardPending(), 1u);
    opener.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(loader.GetAsset(), nullptr);
}
} // namespace

namespace
{
// Stress (run it under the thread checker): loaders over a file region are closed at every stage
// of their load while the resource loader serves their bytes on the global queue and the pool's
// trim timer runs on the engine clock; each that gets ready hands out a frame.
TEST_F(MediaLoaderTest, StressLoadersClosedWhileTheirBytesAreServed)
{
    const std::vector<uint8_t> movie = WriteMovieFile(Movie(16, 16, 4, 2));
    std::vector<uint8_t> bundle(4096, 0x33);
    bundle.insert(bundle.end(), movie.begin(), movie.end());
    const std::string path = folder.Write("bundle.bin", bundle);
    int readyCount = 0;
    for (int round = 0; round < 60; ++round)
    {
        Callbacks seen;
        AVFoundationMediaLoader loader(&priv, false);
        seen.Register(loader);
        ASSERT_TRUE(loader.OpenWithFile(path.c_str(), 4096, 0));
        // Between 0 and 5 waits, hence 0 to 15 pumps, so that the loaders are closed at different
        // stages of the load.
        const int waits = round % 6;
        for (int i = 0; i < waits * 3; ++i)
        {
            loop.tasks.RunPending();
            DispatchTimer::AdvanceClock(0.5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Rounds 0, 4, 8 up to 56 wait for ready, 15 of the 60. The other 45 let the loader go out
        // of scope wherever its load happens to be.
        if (round % 4 == 0 && loop.RunUntil([&] { return seen.ready == 1; }))
        {
            ++readyCount;
            std::shared_ptr<CVPixelBuffer> frame = loader.GetPlayerOutput()->CopyPixelBufferForItemTime(100000);
            ASSERT_NE(frame, nullptr);
            // The time asked for falls in frame 1, which is filled with 10.
            EXPECT_EQ(frame->bytes[0], 10);
        }
        EXPECT_TRUE(seen.errors.empty()) << seen.errors.front();
    }
    // A round that ran into RunUntil's time limit would be missing from this count.
    EXPECT_EQ(readyCount, 15);
    loop.Settle();
}
} // namespace
