/*
 * Writes movies with known pixels and samples, reads them back through the track loader and the
 * two decoders, and compares the results value by value. The track tables are loaded first from a
 * byte source, and the decoders then use a track together with that same source to fetch the media
 * itself. Most tests use a source over memory, which makes it easy to damage single bytes and
 * check the message that results. The last test reads from a region of a real file instead.
 */
#include "Platform/AVFoundation/MovieDecoding.h"
#include "Tests/Common/TemporaryFolder.h"
#include "tools/datagen/content/MovieFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Frame n is filled with one colour (B = 10n, G = 255 - 10n, R = 128, A = 255 - n).
MovieContents Colours(uint32_t width, uint32_t height, int frames, const char* codec)
{
    MovieContents contents;
    contents.width = width;
    contents.height = height;
    contents.videoCodec = codec;
    for (int n = 0; n < frames; ++n)
    {
        std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < frame.size(); i += 4)
        {
            // Blue rises and green falls by 10 per frame, so neighbouring frames differ by more
            // than the JPEG tolerance used below. The values fit a byte up to frame 25 (250 and
            // 5); frame 26 would wrap.
            frame[i] = static_cast<uint8_t>(10 * n);
            frame[i + 1] = static_cast<uint8_t>(255 - 10 * n);
            frame[i + 2] = 128;
            frame[i + 3] = static_cast<uint8_t>(255 - n);
        }
        contents.frames.push_back(std::move(frame));
    }
    return contents;
}

// A source over bytes in memory.
class MemorySource final : public MovieByteSource
{
  public:
    explicit MemorySource(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    uint64_t Size() const override { return m_Bytes.size(); }
    // Reads all of the range or nothing. The offset is checked first so that the subtraction
    // cannot go below zero, and offset + size is never formed because it could overflow. With 100
    // bytes, a read of 8 at offset 96 is refused, since only 4 are left.
    bool ReadAt(uint64_t offset, void* destination, size_t size) override
    {
        if (offset > m_Bytes.size() || size > m_Bytes.size() - offset)
            return false;
        std::memcpy(destination, m_Bytes.data() + offset, size);
        return true;
    }
    std::vector<uint8_t> m_Bytes;
};

TEST(MovieDecoding, VideoFramesDecodeToTheirPicturesForBothCodecs)
{
    struct Case
    {
        const char* codec;
        int tolerance;
        bool alpha;
    };
    // Raw frames must come back exactly, alpha included. JPEG is lossy and has no alpha channel,
    // so it gets a small tolerance and is expected to be opaque.
    for (const Case c : {Case{"raw ", 0, true}, Case{"jpeg", 3, false}})
    {
        MemorySource source(WriteMovieFile(Colours(16, 8, 5, c.codec)));
        MovieTracks movie;
        std::string error;
        ASSERT_TRUE(LoadMovieTracks(source, movie, error)) << c.codec << ": " << error;
        const MovieTrack* video = movie.FirstVideo();
        ASSERT_NE(video, nullptr) << c.codec;
        EXPECT_EQ(video->width, 16u);
        EXPECT_EQ(video->height, 8u);
        EXPECT_EQ(video->samples.size(), 5u);
        // Five samples in 0.5 s.
        EXPECT_DOUBLE_EQ(video->NominalFrameRate(), 10.0);
        EXPECT_DOUBLE_EQ(video->Seconds(), 0.5);
        for (size_t n = 0; n < 5; ++n)
        {
            std::vector<uint8_t> bgra;
            ASSERT_TRUE(DecodeVideoSample(source, *video, n, bgra, error)) << c.codec << " " << n << ": " << error;
            ASSERT_EQ(bgra.size(), 16u * 8 * 4);
            // In the order of the decoded bytes, blue, green, red, alpha; frame 2 raw gives 20,
            // 235, 128, 253. The index i % 4 below picks the matching channel.
            const int expected[4] = {int(10 * n), int(255 - 10 * n), 128, c.alpha ? int(255 - n) : 255};
            int worst = 0;
            for (size_t i = 0; i < bgra.size(); ++i)
                worst = std::max(worst, std::abs(bgra[i] - expected[i % 4]));
            EXPECT_LE(worst, c.tolerance) << c.codec << " frame " << n;
        }
        std::vector<uint8_t> bgra;
        // Valid samples are 0 to 4, so 5 is the first index that must fail.
        EXPECT_FALSE(DecodeVideoSample(source, *video, 5, bgra, error)) << "past the last sample";
    }
}

TEST(MovieDecoding, TheSampleShownAtATimeFollowsTheTrackClock)
{
    MemorySource source(WriteMovieFile(Colours(2, 2, 20, "raw ")));
    MovieTracks movie;
    std::string error;
    ASSERT_TRUE(LoadMovieTracks(source, movie, error)) << error;
    const MovieTrack& video = *movie.FirstVideo();
    // Twenty frames of 100,000 microseconds each. The time is rounded down to a frame, so 99999 is
    // still frame 0 and 1050000 is frame 10; times before the start or after the end are held at
    // the first or last frame.
    const std::pair<int64_t, int64_t> cases[] = {
        {-5, 0}, {0, 0}, {99999, 0}, {100000, 1}, {1050000, 10}, {1999999, 19}, {5000000, 19},
    };
    for (auto [micro, sample] : cases)
        EXPECT_EQ(video.SampleAtMicroseconds(micro), sample) << micro;
}

// 1, 2, 6 and 8 channels, little- and big-endian: every frame reads back in step, across samples.
TEST(MovieDecoding, PcmAudioReadsBackFrameExactAcrossSamplesAndChannelCounts)
{
    struct Case
    {
        const char* codec;
        bool bigEndian;
        uint32_t channels;
    };
    const Case cases[] = {{"sowt", false, 1}, {"sowt", false, 2}, {"lpcm", true, 6}, {"lpcm", false, 8}};
    for (const Case& c : cases)
    {
        MovieContents contents = Colours(2, 2, 10, "raw ");
        contents.audioCodec = c.codec;
        contents.audioBigEndian = c.bigEndian;
        contents.channels = c.channels;
        contents.sampleRate = 8000;
        // 8000 frames in samples of 300 make 26 full ones and a last one of 200, so the reader has
        // to cope with a short sample at the end.
        contents.audioFramesPerSample = 300;
        const size_t frames = 8000;
        // Steps of 7 per frame and 1000 per channel make a slip by one frame or a swapped channel
        // visible. The largest sum is 7999 * 7 + 7000 = 62993, so nothing wraps. Frame 250,
        // channel 1 holds 2750 - 32768 = -30018.
        for (size_t f = 0; f < frames; ++f)
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                contents.audio.push_back(static_cast<int16_t>(int(f * 7 + ch * 1000) % 65536 - 32768));
        MemorySource source(WriteMovieFile(contents));
        MovieTracks movie;
        std::string error;
        ASSERT_TRUE(LoadMovieTracks(source, movie, error)) << c.codec << ": " << error;
        const MovieTrack* audio = nullptr;
        // The movie also has a video track, so the audio track is looked up by its kind and not by
        // position.
        for (const MovieTrack& t : movie.tracks)
            if (t.IsAudio())
                audio = &t;
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->channels, c.channels);
        EXPECT_EQ(audio->sampleRate, 8000u);
        // From inside one sample across two boundaries, then the end of the track.
        std::vector<float> out(1000 * c.channels, 9.0f);
        // Frames 250 to 949 take 50, 300, 300 and 50 frames from four samples in turn.
        ASSERT_EQ(ReadAudioFrames(source, *audio, 250, 700, out.data()), 700u) << c.codec << c.channels;
        int wrong = 0;
        for (size_t f = 0; f < 700; ++f)
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                wrong += out[f * c.channels + ch] != contents.audio[(250 + f) * c.channels + ch] / 32768.0f;
        EXPECT_EQ(wrong, 0) << c.codec << " " << c.channels << " channels";
        // Asking for 1000 frames with 100 left returns 100; starting right at the end returns 0
        // and is not an error.
        EXPECT_EQ(ReadAudioFrames(source, *audio, frames - 100, 1000, out.data()), 100u) << "the end of the track";
        EXPECT_EQ(ReadAudioFrames(source, *audio, frames, 10, out.data()), 0u);
    }
}

TEST(MovieDecoding, DamagedMoviesAndForeignCodecsFailWithOneClearMessage)
{
    const std::vector<uint8_t> good = WriteMovieFile(Colours(4, 4, 3, "raw "));
    // Finds the movie box by its type. The type follows a 4-byte size, so the box itself starts 4
    // bytes before the match. A result of 0 means it was not found.
    const size_t moov = [&]
    {
        for (size_t i = 4; i + 4 <= good.size(); ++i)
            if (std::memcmp(good.data() + i, "moov", 4) == 0)
                return i - 4;
        return size_t(0);
    }();
    ASSERT_NE(moov, 0u);
    // Replaces the first match at or after the movie box. Starting there keeps the search out of
    // the media bytes before it, and swapping four bytes for four leaves all box sizes and offsets
    // valid.
    auto Patched = [&](const char* what, const char* with)
    {
        std::vector<uint8_t> bytes = good;
        for (size_t i = moov; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(bytes.data() + i, what, 4) == 0)
            {
                std::memcpy(bytes.data() + i, with, 4);
                break;
            }
        return bytes;
    };
    // The movie box comes after the media, so the cut takes away part of its tables while its size
    // still claims them.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 40);
    // The first chunk's offset moved to the last bytes: its sample passes the end.
    std::vector<uint8_t> shortMedia = good;
    for (size_t i = moov; i + 4 <= shortMedia.size(); ++i)
        if (std::memcmp(shortMedia.data() + i, "co64", 4) == 0)
        {
            // After the type come 4 bytes of version and flags and 4 of entry count, so the first
            // offset is at i + 12, as 8 bytes with the highest first. A 4 by 4 raw frame needs 64
            // bytes but only 4 remain from this offset.
            const uint64_t last = shortMedia.size() - 4;
            for (int b = 0; b < 8; ++b)
                shortMedia[i + 12 + b] = static_cast<uint8_t>(last >> (56 - 8 * b));
            break;
        }
    // The movie box's size cut to leave its tables short.
    std::vector<uint8_t> cutBox = good;
    cutBox.resize(moov + 60);
    // Here the box size agrees with the end of the bytes, so the outer box is whole and the damage
    // shows only in the boxes inside it.
    cutBox[moov] = 0, cutBox[moov + 1] = 0, cutBox[moov + 2] = 0, cutBox[moov + 3] = 60;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "no movie box"},
        {"truncated movie box", truncated, "truncated"},
        {"short movie box", cutBox, "damaged"},
        {"samples past the end", shortMedia, "outside the movie's bytes"},
        {"unknown video codec", Patched("raw ", "avc1"), "video codec 'avc1' is not one this player decodes"},
        {"no sample sizes", Patched("stsz", "xxxx"), "sample table is incomplete"},
    };
    for (const Case& c : cases)
    {
        MemorySource source(c.bytes);
        MovieTracks movie;
        std::string error;
        EXPECT_FALSE(LoadMovieTracks(source, movie, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    MovieContents mp3 = Colours(2, 2, 1, "raw ");
    mp3.channels = 2;
    mp3.sampleRate = 8000;
    // 200 values in two channels are 100 silent frames; zeros cannot be mistaken for the codec
    // name searched for below.
    mp3.audio.assign(200, 0);
    mp3.audioCodec = "sowt";
    std::vector<uint8_t> bytes = WriteMovieFile(mp3);
    // The movie is written with a codec the writer knows and renamed afterwards. Unlike in
    // Patched, every match is replaced.
    for (size_t i = moov; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "sowt", 4) == 0)
            std::memcpy(bytes.data() + i, ".mp3", 4);
    MemorySource source(bytes);
    MovieTracks movie;
    std::string error;
    EXPECT_FALSE(LoadMovieTracks(source, movie, error));
    EXPECT_NE(error.find("audio codec '.mp3'"), std::string::npos) << error;
}

// A movie inside a larger file is read through its region; a region past the file's end is refused.
TEST(MovieDecoding, AFileRegionServesTheMovieInsideALargerFile)
{
    TemporaryFolder folder;
    const std::vector<uint8_t> movie = WriteMovieFile(Colours(4, 2, 4, "raw "));
    const std::string path = folder.Path() + "/bundle.bin";
    std::vector<uint8_t> file(1000, 0xAB);
    file.insert(file.end(), movie.begin(), movie.end());
    file.insert(file.end(), 500, 0xCD);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    // Closing the file flushes it, so the region opened next sees all the bytes.
    std::fclose(out);

    MovieFileSource region;
    std::string error;
    ASSERT_TRUE(region.Open(path, 1000, movie.size(), error)) << error;
    EXPECT_EQ(region.Size(), movie.size());
    MovieTracks tracks;
    ASSERT_TRUE(LoadMovieTracks(region, tracks, error)) << error;
    std::vector<uint8_t> bgra;
    ASSERT_TRUE(DecodeVideoSample(region, *tracks.FirstVideo(), 3, bgra, error)) << error;
    // Frame 3 has blue 30, which shows that sample offsets are counted from the start of the
    // region and not of the file.
    EXPECT_EQ(bgra[0], 30);
    uint8_t byte = 0;
    // The file goes on for 500 more bytes here, so only the region's own limit can refuse this
    // read.
    EXPECT_FALSE(region.ReadAt(movie.size(), &byte, 1)) << "never past the region";

    MovieFileSource toEnd;
    ASSERT_TRUE(toEnd.Open(path, 1000, 0, error)) << error;
    EXPECT_EQ(toEnd.Size(), movie.size() + 500) << "size 0 runs to the end of the file";
    // The first pair starts inside the file but ends 1000 bytes after it; the second starts one
    // byte past the end, which fails even with size 0.
    for (auto [offset, size] : {std::pair<uint64_t, uint64_t>{1000, file.size()}, {file.size() + 1, 0}})
    {
        MovieFileSource past;
        EXPECT_FALSE(past.Open(path, offset, size, error));
        EXPECT_NE(error.find("passes the end"), std::string::npos) << error;
    }
    MovieFileSource missing;
    EXPECT_FALSE(missing.Open(folder.Path() + "/none.mov", 0, 0, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}
} // namespace
