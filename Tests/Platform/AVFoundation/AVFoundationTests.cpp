/*
 * Builds small movies in memory and checks the header parser and the player against lengths worked
 * out by hand. The parser tests pass raw bytes, valid and damaged, and look at the fields or the
 * error text. The player tests write a movie to a temporary folder and take it through asset, item
 * and player in that order, because the item's status depends on the asset's values having been
 * loaded first. Playback runs on a static media clock that the tests advance themselves, so the
 * expected times do not depend on the machine's speed.
 */
#include "Platform/AVFoundation/AVFoundation.h"
#include "Tests/Common/MovieFileSupport.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using movietest::Movie;

TEST(MovieInfo, TheHeadersGiveLengthAndPictureSize)
{
    MovieInfo info;
    std::string error;
    // The first argument is the time scale and the second the length in those units: 1620 / 600 s
    // is the 2,700,000 microseconds expected below.
    auto bytes = Movie(600, 1620, 1280, 720); // 2.7 s
    ASSERT_TRUE(ParseMovieInfo(bytes.data(), bytes.size(), info, error)) << error;
    EXPECT_EQ(info.durationMicroseconds, 2700000);
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_EQ(info.width, 1280.0);
    EXPECT_EQ(info.height, 720.0);

    // Without a width and height the movie carries no video, and 500 / 1000 makes half a second.
    bytes = Movie(1000, 500);
    ASSERT_TRUE(ParseMovieInfo(bytes.data(), bytes.size(), info, error)) << error;
    EXPECT_EQ(info.durationMicroseconds, 500000);
    EXPECT_FALSE(info.hasVideo);
}

TEST(MovieInfo, DamagedOrForeignFilesAreRefusedWithAReason)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    auto tooLong = Movie(600, 1620);
    tooLong[3] = 200; // the first box claims more than there is
    auto truncated = Movie(600, 1620, 64, 64);
    // The box sizes stay as written, so after the cut a box claims more bytes than are left.
    truncated.resize(truncated.size() - 30);
    auto hugeSize = Movie(600, 1620);
    // Byte 0 is the top byte of the big-endian box size, so the first box now claims at least
    // 0xff000000 bytes, close to the 32-bit limit.
    hugeSize[0] = 0xff;
    const Case cases[] = {
        {"empty", {}, "not a movie file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "damaged"},
        {"no time scale", Movie(0, 10), "no time scale"},
        {"box beyond the end", tooLong, "damaged"},
        {"cut in the middle", truncated, "damaged"},
        {"huge box size", hugeSize, "damaged"},
        {"only a media box", movietest::Box("mdat", {1, 2, 3}), "not a movie file"},
    };
    for (const Case& c : cases)
    {
        MovieInfo info;
        std::string error;
        EXPECT_FALSE(ParseMovieInfo(c.bytes.data(), c.bytes.size(), info, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    MovieInfo info;
    std::string error;
    EXPECT_FALSE(ReadMovieInfo("/nonexistent/intro.mp4", info, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(AVPlayer, PlaysForTheMoviesLengthOnTheMediaClockAndReportsTheEndOnce)
{
    TemporaryFolder folder;
    movietest::Write(folder.Path("m.mp4"), Movie(1000, 100)); // 0.1 s
    AVURLAsset asset(folder.Path("m.mp4"));
    ASSERT_EQ(asset.LoadValues(), 2) << asset.ErrorText();
    AVPlayerItem item(asset);
    EXPECT_EQ(item.Status(), 1);
    AVPlayer player;
    int ends = 0;
    player.SetDidPlayToEnd([&] { ++ends; });
    player.ReplaceCurrentItem(&item);
    AVPlayer::AdvanceMediaClock(1.0);
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 0) << "not playing yet";
    player.Play();
    // Each tick of 1/60 s is rounded to 16667 microseconds before it is added, so five ticks give
    // 83335 and not 83333.
    for (int i = 0; i < 5; ++i)
        AVPlayer::AdvanceMediaClock(1.0 / 60.0);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 83335);
    // The sixth tick would reach 100002, so the time is held at 100000, the end is reported and
    // the rate drops to 0; the seventh tick then finds the player stopped.
    AVPlayer::AdvanceMediaClock(1.0 / 60.0);
    AVPlayer::AdvanceMediaClock(1.0 / 60.0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.Rate(), 0.0f);
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 100000);
    player.SeekToMicroseconds(-5);
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 0);
    player.SeekToMicroseconds(1000000);
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 100000) << "a seek stays inside the movie";

    AVURLAsset remote("https://example.invalid/m.mp4");
    // A load result of 3 means failure, where 2 above meant loaded; an item made from the failed
    // asset has status 2 instead of 1.
    EXPECT_EQ(remote.LoadValues(), 3);
    EXPECT_EQ(AVPlayerItem(remote).Status(), 2);
}
// With no action at the end the player stays there playing and reports the end once; a seek back
// from the end handler (as a loop does) plays the movie again.
TEST(AVPlayer, WithNoActionAtTheEndAnEndHandlerSeekingBackLoops)
{
    TemporaryFolder folder;
    movietest::Write(folder.Path("m.mp4"), Movie(1000, 100)); // 0.1 s
    AVURLAsset asset(folder.Path("m.mp4"));
    ASSERT_EQ(asset.LoadValues(), 2) << asset.ErrorText();
    AVPlayerItem item(asset);
    AVPlayer player;
    player.ReplaceCurrentItem(&item);
    player.SetActionAtItemEnd(2);
    int ends = 0;
    bool loop = false;
    player.SetDidPlayToEnd(
        [&]
        {
            ++ends;
            if (loop)
                player.SeekToMicroseconds(0, [](bool finished) { EXPECT_TRUE(finished); });
        });
    player.Play();
    // The second step reaches 0.1 s and reports the end; the last two find the player still there
    // and must not report again.
    for (int i = 0; i < 4; ++i)
        AVPlayer::AdvanceMediaClock(0.05);
    EXPECT_EQ(ends, 1) << "once, though it stays at the end";
    EXPECT_EQ(player.Rate(), 1.0f);
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 100000);
    loop = true;
    player.SeekToMicroseconds(50000);
    // From 0.05 s the steps reach the end, which seeks to 0, then 0.05 s, the end again, and 0.05
    // s. That adds two reports to the first one, and each seek back arms the report anew.
    for (int i = 0; i < 4; ++i)
        AVPlayer::AdvanceMediaClock(0.05);
    EXPECT_EQ(ends, 3) << "at 0.1 s and, after the seek back, at 0.2 s";
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 50000);
    int completions = 0;
    // The completion has run by the time the seek returns, so the count can be checked at once.
    player.SeekToMicroseconds(20000, [&](bool) { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(player.CurrentTimeMicroseconds(), 20000);
}
} // namespace
