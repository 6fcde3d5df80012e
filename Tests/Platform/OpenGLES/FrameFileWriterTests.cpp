// The frame file writer: each file holds the frame of its queueing, a failed file stops the
// writer, and frames queued while another thread feeds the sink are never torn.
#include "Platform/OpenGLES/FrameFileWriter.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A written frame file's RGBA rows, top row first; empty when it cannot be read.
std::vector<uint8_t> ReadFrameFile(const std::string& path, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}

// A 3 x 2 frame as GL reads it (bottom row first): the bottom row `bottom`, the top row `top`.
std::vector<uint8_t> TwoRowFrame(uint8_t bottom, uint8_t top)
{
    std::vector<uint8_t> rows(3 * 2 * 4, bottom);
    std::fill(rows.begin() + 12, rows.end(), top);
    return rows;
}

TEST(FrameFileWriter, WritesEachFrameAsQueuedAndNothingAfterAFailedFile)
{
    TemporaryFolder folder;
    GLESFrameSink sink;
    FrameFileWriter writer;
    {
        ConsoleCapture capture;
        EXPECT_FALSE(writer.QueueLastFrame(sink, folder.Path() + "/none.png"));
        EXPECT_TRUE(capture.Contains("no frame to write")) << capture.Text();
    }
    // The sink moves on at once after each queued frame: the file holds the frame of its queueing,
    // more of them than the writer lets wait.
    const int frames = static_cast<int>(FrameFileWriter::kMaxWaiting) * 3;
    for (int i = 0; i < frames; ++i)
    {
        const std::vector<uint8_t> frame = TwoRowFrame(static_cast<uint8_t>(i), static_cast<uint8_t>(100 + i));
        sink.StoreBottomUp(frame.data(), 3, 2);
        ASSERT_TRUE(writer.QueueLastFrame(sink, folder.Path() + "/f" + std::to_string(i) + ".png"));
    }
    const std::vector<uint8_t> other = TwoRowFrame(250, 250);
    sink.StoreBottomUp(other.data(), 3, 2);
    EXPECT_TRUE(writer.Finish());
    for (int i = 0; i < frames; ++i)
    {
        uint32_t w = 0, h = 0;
        const std::vector<uint8_t> pixels = ReadFrameFile(folder.Path() + "/f" + std::to_string(i) + ".png", w, h);
        ASSERT_EQ(pixels.size(), 24u) << i;
        EXPECT_EQ(w, 3u);
        EXPECT_EQ(h, 2u);
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 12), std::vector<uint8_t>(12, 100 + i)) << i;
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 12, pixels.end()), std::vector<uint8_t>(12, i)) << i;
    }
    // A file that cannot be written fails the writer: later frames are refused and not written.
    ConsoleCapture capture;
    EXPECT_TRUE(writer.QueueLastFrame(sink, folder.Path() + "/missing/f.png"));
    EXPECT_FALSE(writer.Finish());
    EXPECT_TRUE(capture.Contains("cannot write")) << capture.Text();
    EXPECT_FALSE(writer.QueueLastFrame(sink, folder.Path() + "/after.png"));
    EXPECT_FALSE(writer.Finish());
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(ReadFrameFile(folder.Path() + "/after.png", w, h).empty());
}

TEST(FrameFileWriter, StressFramesQueuedWhileAnotherThreadFeedsTheSink)
{
    TemporaryFolder folder;
    GLESFrameSink sink;
    std::vector<uint8_t> a(16 * 8 * 4, 10), b(8 * 16 * 4, 200);
    sink.StoreBottomUp(a.data(), 16, 8);
    std::atomic<bool> done{false};
    std::thread feeder(
        [&]
        {
            for (int i = 0; !done.load(std::memory_order_relaxed); ++i)
                sink.StoreBottomUp(i % 2 ? a.data() : b.data(), i % 2 ? 16 : 8, i % 2 ? 8 : 16);
        });
    constexpr int kFrames = 300;
    FrameFileWriter writer;
    bool queued = true;
    for (int i = 0; i < kFrames; ++i)
        queued = writer.QueueLastFrame(sink, folder.Path() + "/f" + std::to_string(i) + ".png") && queued;
    done = true;
    feeder.join();
    EXPECT_TRUE(queued);
    EXPECT_TRUE(writer.Finish());
    int whole = 0;
    for (int i = 0; i < kFrames; ++i)
    {
        // Every file is one stored frame, never parts of two.
        uint32_t w = 0, h = 0;
        const std::vector<uint8_t> pixels = ReadFrameFile(folder.Path() + "/f" + std::to_string(i) + ".png", w, h);
        const uint8_t expected = w == 16 ? 10 : 200;
        bool same = pixels.size() == 16 * 8 * 4 && w * h == 128;
        for (size_t k = 0; k < pixels.size(); ++k)
            same = same && (k % 4 == 3 || pixels[k] == expected);
        whole += same ? 1 : 0;
    }
    EXPECT_EQ(whole, kFrames);
}
} // namespace
