/*
 * Drives the resource loader first with hand-made requests and then through an asset and a player
 * item, to check that a region inside a file is served as if it were a whole file. Requests name
 * the custom scheme, the loader reads their range from the provider through pooled buffers, and an
 * atomic flag shared with the test decides how much one call may serve. Provider and flag are
 * declared before the loader, so they outlive it.
 */
#include "Platform/Dispatch/Dispatch.h"
#include "Runtime/Video/VideoBufferPool.h"
#include "Runtime/Video/VideoDataProvider.h"
#include "Runtime/Video/VideoResourceLoader.h"
#include "Tests/Common/TemporaryFolder.h"
#include "tools/datagen/content/MovieFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <gtest/gtest.h>

namespace
{
TEST(VideoResourceLoader, ARequestIsServedInPoolBuffersAtMostEightMebibytesPerCall)
{
    TemporaryFolder folder;
    std::vector<uint8_t> bytes((uint64_t(21) << 20) + 4096);
    // Mixing in the higher index bits makes bytes 4096 apart differ. The plain low byte repeats
    // every 256, which would hide a read that left out the region's offset.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i ^ (i >> 11));
    const std::string path = folder.Write("bundle.bin", bytes);
    VideoDataFileProvider provider;
    ASSERT_TRUE(provider.Init(path.c_str(), 4096, 0));
    std::atomic<bool> tracksReady{false};
    VideoResourceLoader loader(provider, tracksReady);
    const std::string url = std::string(kVideoCustomScheme) + "://" + path;

    AVAssetResourceLoadingRequest info(url, true, 0, 0);
    ASSERT_TRUE(loader.ShouldWaitForLoadingOfRequestedResource(info));
    EXPECT_EQ(info.contentLength, uint64_t(21) << 20) << "the region's size, not the file's";
    EXPECT_TRUE(info.byteRangeAccessSupported);
    EXPECT_EQ(info.contentType, "public.mpeg-4");
    EXPECT_TRUE(info.IsFinished());

    // An empty pool ends with the one buffer the call had to make; a pool that already held some
    // lends one and gets it back, so its count stays the same.
    const size_t pooledBefore = VideoBufferPool::GetPooledCount();
    AVAssetResourceLoadingRequest big(url, false, 100, uint64_t(20) << 20);
    ASSERT_TRUE(loader.ShouldWaitForLoadingOfRequestedResource(big));
    EXPECT_TRUE(big.IsFinished()) << "finished though only part was served";
    ASSERT_EQ(big.Received().size(), size_t(8) << 20);
    EXPECT_EQ(std::memcmp(big.Received().data(), bytes.data() + 4096 + 100, big.Received().size()), 0);
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), std::max<size_t>(pooledBefore, 1)) << "one buffer, reused";

    // The loader sees the change through the shared flag, so the same 20 MiB request now gets a
    // single buffer's worth instead of 8 MiB.
    tracksReady = true;
    AVAssetResourceLoadingRequest after(url, false, 0, uint64_t(20) << 20);
    ASSERT_TRUE(loader.ShouldWaitForLoadingOfRequestedResource(after));
    EXPECT_EQ(after.Received().size(), VideoBufferPool::kBufferSize) << "one chunk per call once the tracks are known";

    struct Refusal
    {
        std::string url;
        uint64_t offset, length;
        bool answered;
    };
    const uint64_t size = provider.GetSize();
    // A foreign scheme is declined without an error, while a bad range is accepted and failed. In
    // the second case 5 of the 10 bytes exist, yet none is delivered: the loader does not shorten
    // such a request.
    const Refusal refusals[] = {
        {"othervideo://" + path, 0, 10, false},
        {url, size - 5, 10, true}, // past the region's end: an error
        {url, size + 1, 1, true},
    };
    for (const Refusal& r : refusals)
    {
        AVAssetResourceLoadingRequest request(r.url, false, r.offset, r.length);
        EXPECT_EQ(loader.ShouldWaitForLoadingOfRequestedResource(request), r.answered) << r.url << " " << r.offset;
        EXPECT_TRUE(request.Received().empty());
        EXPECT_EQ(request.Error().empty(), !r.answered) << r.offset;
    }
}

// A movie stored inside a larger file plays through the custom scheme.
TEST(VideoResourceLoader, AMovieInsideALargerFileLoadsAndDecodesThroughTheScheme)
{
    TemporaryFolder folder;
    MovieContents contents;
    contents.width = 8;
    contents.height = 8;
    for (int n = 0; n < 6; ++n)
        contents.frames.emplace_back(8 * 8 * 4, static_cast<uint8_t>(40 * n));
    const std::vector<uint8_t> movie = WriteMovieFile(contents);
    // Filler on both sides makes offset and size both matter: the movie starts at 3000, and a size
    // of 0 would take in the 1234 bytes after it.
    std::vector<uint8_t> bytes(3000, 0x5A);
    bytes.insert(bytes.end(), movie.begin(), movie.end());
    bytes.insert(bytes.end(), 1234, 0xA5);
    const std::string path = folder.Write("bundle.bin", bytes);
    VideoDataFileProvider provider;
    ASSERT_TRUE(provider.Init(path.c_str(), 3000, movie.size()));
    std::atomic<bool> tracksReady{false};
    VideoResourceLoader loader(provider, tracksReady);
    AVURLAsset asset(std::string(kVideoCustomScheme) + "://" + path);
    asset.SetResourceLoaderDelegate(&loader, &DispatchGlobalQueue());
    std::promise<void> done;
    asset.LoadValuesAsynchronously({"tracks", "playable"}, [&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(asset.StatusOfValue("tracks"), 2) << asset.LoadError();
    AVPlayerItem item(asset);
    AVPlayerItemVideoOutput output;
    item.AddOutput(&output);
    std::shared_ptr<CVPixelBuffer> frame = output.CopyPixelBufferForItemTime(500000);
    ASSERT_NE(frame, nullptr) << output.ErrorText();
    // The frames are filled with 0, 40, 80, 120, 160 and 200, so 200 identifies the sixth.
    EXPECT_EQ(frame->bytes[0], 200);
}
} // namespace
