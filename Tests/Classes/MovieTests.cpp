/*
 * Tests movie playback at three levels: the video player with its delegate, the main run loop
 * queue that carries the player's preparation, and full-screen movies that pause the game while
 * they play. The fixture writes small generated movies into a temporary bundle, and the tests load
 * them by path or by the name a script would give. Playback moves when a test advances the media
 * clock by hand, so the end of a movie is reached without waiting for it. Results are read from
 * the recorded delegate events, the captured console text and the player's pause state.
 */
#include "Classes/EngineEntry.h"
#include "Classes/Movie/FullScreenMovie.h"
#include "Classes/Movie/VideoPlayer.h"
#include "Classes/PlayerStartup.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/MainThreadTaskQueue.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/MovieFileSupport.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
// Keeps the callbacks in order as text, so one comparison checks both which calls came and how
// many. An error with no text is recorded as "error: ", with nothing after the prefix.
struct RecordingDelegate : VideoPlayerDelegate
{
    std::vector<std::string> events;
    void OnPlayerReady() override { events.push_back("ready"); }
    void OnPlayerDidFinishPlayingVideo() override { events.push_back("finished"); }
    void OnPlayerError(const char* error) override { events.push_back(std::string("error: ") + error); }
};

class MovieTest : public ::testing::Test
{
  protected:
    // The first two arguments of Movie are ticks per second and length in ticks, so 1000 and 100
    // give 0.1 s. x.mp4 lies outside Data/Raw on purpose and is also the movie without sound. A
    // failed mkdir ends the set-up, and the test body is then not run.
    void SetUp() override
    {
        // The player's pause needs the global managers.
        m_Settings = Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Previous = GetManagerByIndexUnchecked(kBuildSettings);
        SetManagerByIndex(kBuildSettings, m_Settings);
        ASSERT_EQ(mkdir(bundle.Path("Data").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(bundle.Path("Data/Raw").c_str(), 0755), 0);
        movietest::Write(bundle.Path("Data/Raw/intro.mp4"), movietest::Movie(1000, 100, 640, 360)); // 0.1 s
        movietest::Write(bundle.Path("x.mp4"), movietest::Movie(1000, 100));
        movietest::Write(bundle.Path("Data/Raw/broken.mp4"), {0, 0, 0, 9, 'm', 'o', 'o', 'v'});
    }
    // The order matters: the player is unpaused while the test's BuildSettings is still installed,
    // then the previous manager goes back, and only then is the object destroyed, so the manager
    // table never points at a dead object.
    void TearDown() override
    {
        SetPlayerPauseState(kPlayerRunning);
        SetManagerByIndex(kBuildSettings, m_Previous);
        DestroySingleObject(m_Settings);
    }
    std::string Raw(const char* name) { return bundle.Path(std::string("Data/Raw/") + name); }

    TemporaryFolder bundle;
    ConsoleCapture console;
    Object* m_Settings = nullptr;
    Object* m_Previous = nullptr;
};

TEST_F(MovieTest, VideoPlayerLoadsReportsAndSeeksWithSubSecondPrecision)
{
    movietest::Write(Raw("long.mp4"), movietest::Movie(600, 6000, 1280, 720)); // 10 s
    RecordingDelegate delegate;
    VideoPlayer player;
    player.SetDelegate(&delegate);
    EXPECT_FALSE(player.LoadVideo("")) << "no asset, nothing to the delegate";
    EXPECT_TRUE(delegate.events.empty());
    ASSERT_TRUE(player.LoadVideo(Raw("long.mp4")));
    ASSERT_EQ(delegate.events, std::vector<std::string>{"ready"});
    EXPECT_EQ(player.DurationMicroseconds(), 10000000);
    EXPECT_FLOAT_EQ(player.DurationSeconds(), 10.0f);
    EXPECT_EQ(player.VideoWidth(), 1280.0);
    ASSERT_TRUE(player.PlayVideoPlayer());
    EXPECT_TRUE(player.IsPlaying());
    player.SeekTo(2.7f);
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 2700000) << "2.7 seeks to 2.7 s, not 3";
    player.Pause();
    EXPECT_FALSE(player.IsPlaying());
    player.Resume();
    // From 9.99 s a step of 0.02 s passes the 10 s end, which is what makes "finished" the last
    // event.
    player.SeekTo(9.99f);
    AVPlayer::AdvanceMediaClock(0.02);
    EXPECT_EQ(delegate.events.back(), "finished");
    player.Rewind();
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 0);

    // The texture path needs a decoder; a streamed URL is refused as the platform refuses it.
    EXPECT_FALSE(player.PlayToTexture());
    EXPECT_TRUE(console.Contains("[prepareReader]Error: no decoder for this movie"));
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file:///a.mp4"));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://host/a.mp4"));

    RecordingDelegate missing;
    VideoPlayer other;
    other.SetDelegate(&missing);
    // LoadVideo returns true even for a file that does not exist: the result only says that
    // loading was started, and the failure reaches the delegate as its single event. The empty
    // path above is different, giving false and no event.
    ASSERT_TRUE(other.LoadVideo(Raw("missing.mp4")));
    ASSERT_EQ(missing.events.size(), 1u);
    EXPECT_EQ(missing.events[0].rfind("error: cannot open", 0), 0u) << missing.events[0];
    EXPECT_TRUE(console.Contains("[prepareAsset]Error: cannot open"));
}

TEST_F(MovieTest, ATaskPostedToTheRunLoopRunsOnceOrIsDiscardedOnceWhenItsQueueGoesFirst)
{
    struct Counts
    {
        int ran = 0, discarded = 0;
    };
    // loopRuns says whether a queue is installed when the task is posted, and drained whether
    // RunPending is called before that queue is destroyed. With no queue installed the task has
    // run by the time the post returns.
    const struct
    {
        const char* path;
        bool loopRuns, drained;
        int ran, discarded;
    } cases[] = {
        {"the loop runs it", true, true, 1, 0},
        {"its queue is destroyed first", true, false, 0, 1},
        {"no loop runs: at once", false, false, 1, 0},
    };
    MainThreadTaskQueue* const installed = GetMainQueueTasks();
    for (const auto& c : cases)
    {
        Counts counts;
        {
            // Locals are destroyed in reverse order, so the scoped global first puts the installed
            // queue back and then this queue goes, discarding what it still holds. The counts live
            // outside the block because the discard callback writes to them at that moment.
            MainThreadTaskQueue queue; // destroyed after it is put back
            ScopedGlobal<MainThreadTaskQueue*> loop(&SetMainQueueTasks, c.loopRuns ? &queue : nullptr, installed);
            PostToMainRunLoop([](void* a) { ++static_cast<Counts*>(a)->ran; }, &counts,
                              [](void* a) { ++static_cast<Counts*>(a)->discarded; });
            if (c.drained)
                queue.RunPending();
        }
        EXPECT_EQ(counts.ran, c.ran) << c.path;
        EXPECT_EQ(counts.discarded, c.discarded) << c.path;
    }
    // A player's preparation dropped so is freed (the leak check sees it otherwise), not run.
    RecordingDelegate delegate;
    {
        // The player, declared last, is destroyed first, while its preparation still waits in the
        // queue. The queue's own end then has to drop that task without touching the player, so
        // the delegate hears nothing.
        MainThreadTaskQueue queue;
        ScopedGlobal<MainThreadTaskQueue*> loop(&SetMainQueueTasks, &queue, installed);
        VideoPlayer player;
        player.SetDelegate(&delegate);
        ASSERT_TRUE(player.LoadVideo(Raw("intro.mp4")));
    }
    EXPECT_TRUE(delegate.events.empty());
}

TEST(PostToMainRunLoop, TasksPostedFromManyThreadsWhileTheLoopRunsAreEachRunOrDiscardedOnce)
{
    constexpr int kThreads = 4, kPosts = 500;
    struct Counts
    {
        std::atomic<int> ran{0}, discarded{0};
    } counts;
    MainThreadTaskQueue* const installed = GetMainQueueTasks();
    {
        MainThreadTaskQueue queue;
        ScopedGlobal<MainThreadTaskQueue*> loop(&SetMainQueueTasks, &queue, installed);
        // Counts the threads still posting. Once it reaches 0 the draining stops, though tasks
        // posted after the last RunPending may still be in the queue.
        std::atomic<int> posting{kThreads};
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t)
            posters.emplace_back(
                [&]
                {
                    for (int i = 0; i < kPosts; ++i)
                        PostToMainRunLoop([](void* a) { ++static_cast<Counts*>(a)->ran; }, &counts,
                                          [](void* a) { ++static_cast<Counts*>(a)->discarded; });
                    --posting;
                });
        while (posting > 0)
            queue.RunPending();
        // The threads use the counters and the installed queue, so they must be joined before the
        // block ends and destroys them.
        for (std::thread& poster : posters)
            poster.join();
        for (int i = 0; i < 5; ++i) // what the last posts left waits for the queue's end
            PostToMainRunLoop([](void* a) { ++static_cast<Counts*>(a)->ran; }, &counts,
                              [](void* a) { ++static_cast<Counts*>(a)->discarded; });
    }
    // Four threads with 500 posts each and the five late ones make 2005 tasks, each of which must
    // be counted once on either side. How many are discarded depends on timing, but the five
    // posted after the draining stopped set the lower bound.
    EXPECT_EQ(counts.ran + counts.discarded, kThreads * kPosts + 5);
    EXPECT_GE(counts.discarded, 5);
}

TEST_F(MovieTest, ViewPlaybackVolumeTheRouteRestartAndBothErrorLines)
{
    RecordingDelegate delegate;
    VideoPlayer player;
    player.SetDelegate(&delegate);
    VideoPlayerView view(320, 240);
    EXPECT_FALSE(player.SetAudioVolume(0.5f)) << "not ready";
    EXPECT_FALSE(player.PlayToView(view));
    EXPECT_EQ(nullptr, view.player);
    ASSERT_TRUE(player.LoadVideo(Raw("intro.mp4"))); // with a sound track
    ASSERT_TRUE(player.PlayToView(view));
    EXPECT_EQ(player.Player(), view.player) << "the view shows the player";
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_TRUE(player.SetAudioVolume(0.25f));
    EXPECT_EQ(0.25f, player.Player()->CurrentItem()->AudioVolume());

    // Stopped by the system: no restart before a route change, one after it.
    player.Pause();
    // CurFrameTexture is also where a stopped player is started again, but only after an audio
    // route change has been noted. This first call comes before the notification and must leave
    // the player paused; the one after it resumes playback.
    player.CurFrameTexture();
    EXPECT_FALSE(player.IsPlaying());
    GetDefaultNotificationCenter().Post(kAudioRouteChangeNotification);
    EXPECT_TRUE(VideoPlayer::AudioRouteHasChanged());
    EXPECT_EQ(0, player.CurFrameTexture());
    EXPECT_TRUE(player.IsPlaying()) << "the route change's stop is undone";
    player.UnloadPlayer();
    // The baseline is taken after the unload. The temporary player below is destroyed at the end
    // of its own statement, so the count must be back to the same value on the next line.
    const size_t observers = GetDefaultNotificationCenter().GetObserverCount();
    VideoPlayer().LoadVideo(Raw("intro.mp4"));
    EXPECT_EQ(observers, GetDefaultNotificationCenter().GetObserverCount()) << "a player gone stops observing";

    // A movie without sound keeps full volume; one of no length is not playable (one line, no
    // error to hand over); a missing file gives its description and its reason on two lines.
    RecordingDelegate silentDelegate;
    VideoPlayer silent;
    silent.SetDelegate(&silentDelegate);
    ASSERT_TRUE(silent.LoadVideo(bundle.Path("x.mp4")));
    // The call succeeds although there is no sound track to act on; the item's volume simply stays
    // at 1.
    ASSERT_TRUE(silent.SetAudioVolume(0.25f));
    EXPECT_EQ(1.0f, silent.Player()->CurrentItem()->AudioVolume());
    movietest::Write(Raw("empty.mp4"), movietest::Movie(1000, 0));
    RecordingDelegate emptyDelegate;
    VideoPlayer empty;
    empty.SetDelegate(&emptyDelegate);
    ASSERT_TRUE(empty.LoadVideo(Raw("empty.mp4")));
    EXPECT_EQ(std::vector<std::string>{"error: "}, emptyDelegate.events);
    EXPECT_TRUE(console.Contains("[prepareAsset]Error: Item cannot be played\n"));
    RecordingDelegate missingDelegate;
    VideoPlayer missing;
    missing.SetDelegate(&missingDelegate);
    ASSERT_TRUE(missing.LoadVideo(Raw("missing.mp4")));
    const std::string text = console.Text();
    const size_t at = text.find("[prepareAsset]Error: cannot open");
    ASSERT_NE(std::string::npos, at) << text;
    // Finds the end of the description line and compares the 66 characters after it, newline
    // included, so the reason must be exactly the next line of the log.
    const size_t end = text.find('\n', at);
    EXPECT_EQ(0u, text.compare(end + 1, 66, "The file is missing, unreadable or not a movie this player reads.\n"))
        << text.substr(at);
}

// Compares the shapes as ratios, not sizes: 1280x720 and 640x360 are both 16:9, and so is 1136x639
// (71 * 16 by 71 * 9). 640x480 is 4:3 and fails, and a height of 0 gives false.
TEST(VideoPlayer, AspectFillWhenTheVideoHasTheScreensShape)
{
    EXPECT_TRUE(VideoPlayer::CheckScalingModeAspectFill(1280, 720, 640, 360));
    EXPECT_TRUE(VideoPlayer::CheckScalingModeAspectFill(1920, 1080, 1136, 639));
    EXPECT_FALSE(VideoPlayer::CheckScalingModeAspectFill(640, 480, 640, 360));
    EXPECT_FALSE(VideoPlayer::CheckScalingModeAspectFill(640, 0, 640, 360));
}

TEST(FullScreenMovie, OnlyNamesInsideDataRawAndWebURLsAreOpened)
{
    // A null url means the name must be refused. Dots count only as a whole path component, so
    // "a..b.mp4" is accepted, while "movies/../../x.mp4" climbs out of the folder. Backslashes are
    // held to the same rule as slashes, and of the URL schemes listed only http and https pass.
    struct Case
    {
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"intro.mp4", "/b/Data/Raw/intro.mp4"},
        {"movies/intro.mp4", "/b/Data/Raw/movies/intro.mp4"},
        {"a..b.mp4", "/b/Data/Raw/a..b.mp4"},
        {"http://host/m.mp4", "http://host/m.mp4"},
        {"https://host/m.mp4", "https://host/m.mp4"},
        {"../x.mp4", nullptr},
        {"movies/../../x.mp4", nullptr},
        {"..", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\m.mp4", nullptr},
        {"a\\..\\..\\x.mp4", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://host/m.mp4", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        std::string url, reason;
        const bool ok = ResolveMovieURL("/b", c.path, url, reason);
        EXPECT_EQ(ok, c.url != nullptr) << c.path << ": " << reason;
        if (ok && c.url != nullptr)
        {
            EXPECT_EQ(url, c.url);
        }
    }
}

TEST_F(MovieTest, AMoviePausesThePlayerAndItsEndResumesIt)
{
    ScopedPlatformBundlePath path(bundle.Path().c_str());
    PlayFullScreenMovieFromScript("intro.mp4", 0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(TarvoIsFullScreenMoviePlaying());
    EXPECT_TRUE(TarvoIsPaused());
    FullScreenMovieState state = GetFullScreenMovieState();
    EXPECT_EQ(state.url, Raw("intro.mp4"));
    EXPECT_TRUE(state.presented);
    EXPECT_TRUE(state.showControls);
    EXPECT_EQ(state.gravity, "AVLayerVideoGravityResizeAspectFill") << "the movie has the screen's shape";
    PlayFullScreenMovieFromScript("other.mp4", 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(GetFullScreenMovieState().url, Raw("intro.mp4")) << "a second movie waits for the first";
    // Five steps of 1/60 s make about 0.083 s, short of the movie's 0.1 s, so the player is still
    // paused. Two more bring it to about 0.117 s, past the end.
    for (int i = 0; i < 5; ++i)
        AVPlayer::AdvanceMediaClock(1.0 / 60.0);
    EXPECT_TRUE(TarvoIsPaused());
    AVPlayer::AdvanceMediaClock(2.0 / 60.0);
    EXPECT_FALSE(TarvoIsFullScreenMoviePlaying());
    EXPECT_FALSE(TarvoIsPaused()) << "the end resumes the player";
}

TEST_F(MovieTest, RefusedMissingOrDamagedMoviesLogAnErrorAndTheGameGoesOn)
{
    ScopedPlatformBundlePath path(bundle.Path().c_str());
    // The first two names are refused before anything is opened, which gives the count of 2 below.
    // The other three pass the name check and fail later, each with its own message: no such file,
    // damaged data, and no player for network movies. The pause state is checked after every name,
    // so a failed movie cannot leave the game stopped for the next.
    for (const char* name : {"../x.mp4", "/x.mp4", "missing.mp4", "broken.mp4", "https://host.invalid/m.mp4"})
    {
        PlayFullScreenMovieFromScript(name, 0, 0, 0, 1, 0, 0);
        EXPECT_FALSE(TarvoIsFullScreenMoviePlaying()) << name;
        EXPECT_FALSE(TarvoIsPaused()) << name;
    }
    EXPECT_EQ(console.Count("refused"), 2u) << console.Text();
    EXPECT_TRUE(console.Contains("[prepareAsset]Error: cannot open"));
    EXPECT_TRUE(console.Contains("damaged"));
    EXPECT_TRUE(console.Contains("no network player"));
}

TEST_F(MovieTest, ATouchCancelsOnlyAMovieThatAsksForIt)
{
    ScopedPlatformBundlePath path(bundle.Path().c_str());
    TarvoPlayFullScreenMovie("intro.mp4", 0, 0, 0, 1, 3, 0);
    EXPECT_FALSE(GetFullScreenMovieState().showControls);
    TarvoFullScreenMovieTouch();
    EXPECT_TRUE(TarvoIsFullScreenMoviePlaying()) << "control mode 3 ignores touches";
    // Unlike PlayFullScreenMovieFromScript, which keeps the first movie, this call replaces the
    // one playing, and the player stays paused across the change. With control mode 2 the touch
    // below ends the movie and resumes the player; the clock is not advanced in this test, so the
    // movie does not reach its own end.
    TarvoPlayFullScreenMovie("intro.mp4", 0, 0, 0, 1, 2, 3); // replaces the first
    EXPECT_EQ(GetFullScreenMovieState().gravity, "AVLayerVideoGravityResize");
    EXPECT_TRUE(TarvoIsPaused());
    TarvoFullScreenMovieTouch();
    EXPECT_FALSE(TarvoIsFullScreenMoviePlaying());
    EXPECT_FALSE(TarvoIsPaused());
}
} // namespace
