#include "Platform/Metal/Metal.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// Only the framework flag differs from a default configuration, so a test that needs another limit
// or gap changes its own copy.
MetalStandInConfig Present()
{
    MetalStandInConfig config;
    config.frameworkPresent = true;
    return config;
}

} // namespace

TEST(MetalStandIn, TheFrameworkAndItsClassesFollowTheConfiguration)
{
    {
        // The third argument is evaluated before the guard's constructor runs, so it is the
        // configuration in force before this scope.
        ScopedGlobal<MetalStandInConfig> absent(&SetMetalStandInConfig, MetalStandInConfig(), GetMetalStandInConfig());
        EXPECT_FALSE(MetalFrameworkLoaded());
        EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());
        EXPECT_EQ(nullptr, MTLClassNamed("MTLTextureDescriptor"));
    }
    MetalStandInConfig config = Present();
    config.missingClasses = {"MTLCompileOptions"};
    {
        ScopedGlobal<MetalStandInConfig> lacking(&SetMetalStandInConfig, config, GetMetalStandInConfig());
        EXPECT_NE(nullptr, MTLCreateSystemDefaultDevice());
        EXPECT_EQ(nullptr, MTLClassNamed("MTLCompileOptions"));
        // NSObject is not listed as missing and still gives null, so a null class does not by
        // itself mean the configuration removed it.
        EXPECT_EQ(nullptr, MTLClassNamed("NSObject"));
        EXPECT_TRUE(MTLClassHasProperty(MTLClassNamed("MTLTextureDescriptor"), "usage"));
    }
    config.textureUsageProperty = false;
    // This guard has no braces of its own and stays in place until the test ends. The
    // configuration still lacks MTLCompileOptions, as only the property flag was changed since.
    ScopedGlobal<MetalStandInConfig> noUsage(&SetMetalStandInConfig, config, GetMetalStandInConfig());
    EXPECT_FALSE(MTLClassHasProperty(MTLClassNamed("MTLTextureDescriptor"), "usage"));
}

TEST(MetalStandIn, SystemVersionsCompareNumerically)
{
    EXPECT_TRUE(MetalSystemVersionAtLeast("8.3", "8.1"));
    EXPECT_FALSE(MetalSystemVersionAtLeast("8.0", "8.1"));
    // Compared as text, "10.0" would sort before "9.0"; compared by number, 10 is greater than 9.
    EXPECT_TRUE(MetalSystemVersionAtLeast("10.0", "9.0"));
    EXPECT_TRUE(MetalSystemVersionAtLeast("9.0.1", "9.0"));
    // A version with fewer parts does not match a longer one by prefix: "8" falls short of "8.3",
    // while "9.0.1" above passes "9.0".
    EXPECT_FALSE(MetalSystemVersionAtLeast("8", "8.3"));
}

TEST(MetalStandIn, DescriptorsOutsideTheLimitsAreRefused)
{
    // The device takes its configuration directly, so this test neither reads nor changes the
    // global one.
    MTLDevice device(Present());
    struct Row
    {
        const char* what;
        MTLTextureDescriptor desc;
    };
    MTLTextureDescriptor zero = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(70, 0, 16, false);
    // One texel past the widest size accepted at the end of this test, 4096.
    MTLTextureDescriptor wide = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(70, 4097, 1, false);
    MTLTextureDescriptor format = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(999, 4, 4, false);
    MTLTextureDescriptor levels = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(70, 4, 4, false);
    // A 4x4 texture halves to 2x2 and then 1x1, which makes three levels, so four is one too many.
    levels.mipmapLevelCount = 4;
    MTLTextureDescriptor samples = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(70, 4, 4, false);
    samples.sampleCount = 4; // not of a multisample type
    for (const Row& row :
         {Row{"zero", zero}, Row{"wide", wide}, Row{"format", format}, Row{"levels", levels}, Row{"samples", samples}})
    {
        // A new capture for each row keeps the counts apart: each refusal must log exactly one
        // line of its own.
        ConsoleCapture log;
        EXPECT_EQ(nullptr, device.newTextureWithDescriptor(row.desc)) << row.what;
        EXPECT_EQ(1u, log.Count("Metal stand-in")) << row.what;
    }
    MTLTextureDescriptor ok = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(70, 4096, 1, true);
    // 4096 is 2 to the power 12, so twelve halvings reach 1, and the base level makes thirteen.
    // The height is already 1 and adds none.
    EXPECT_EQ(13u, ok.mipmapLevelCount);
    EXPECT_NE(nullptr, device.newTextureWithDescriptor(ok));
}

TEST(MetalStandIn, CompressedRegionsAreRowsOfBlocks)
{
    MTLDevice device(Present());
    MTLRef<MTLTexture> texture =
        device.newTextureWithDescriptor(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(180, 8, 8, false));
    ASSERT_NE(nullptr, texture);
    // An 8x8 texture in 4x4 blocks is two blocks by two, at 8 bytes a block: 32 bytes.
    std::vector<uint8_t> blocks(4 * 8);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>(i);
    // Bytes per row counts a row of blocks, not of texels: two blocks of 8 bytes give 16.
    texture->replaceRegion(MTLRegionMake2D(0, 0, 8, 8), 0, blocks.data(), 16);
    std::vector<uint8_t> back(8);
    // Texel (4, 4) lies in block column 1 of block row 1, so its data starts at 1 * 16 + 1 * 8 =
    // 24, the last 8 bytes uploaded.
    texture->getBytes(back.data(), 8, MTLRegionMake2D(4, 4, 4, 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(blocks.begin() + 24, blocks.end()), back);
}

TEST(MetalStandIn, CommandBuffersCompleteInOrderOnlyWhenReleased)
{
    MTLDevice device(Present());
    MTLRef<MTLCommandQueue> queue = device.newCommandQueue();
    // Holding has to start before the first commit, or an early buffer could complete before its
    // status is checked.
    queue->HoldCompletion();
    std::vector<int> order;
    std::vector<MTLRef<MTLCommandBuffer>> buffers;
    for (int i = 0; i < 3; ++i)
    {
        MTLRef<MTLCommandBuffer> buffer = queue->commandBuffer();
        EXPECT_EQ(MTLCommandBufferStatusNotEnqueued, buffer->status());
        buffer->enqueue();
        EXPECT_EQ(MTLCommandBufferStatusEnqueued, buffer->status());
        // The index is captured by value because the handler runs after the loop has moved on; the
        // vector is captured by reference and outlives the waits below.
        buffer->addCompletedHandler(
            [&order, i](MTLCommandBuffer& done)
            {
                EXPECT_EQ(MTLCommandBufferStatusCompleted, done.status());
                order.push_back(i);
            });
        buffer->commit();
        buffers.push_back(buffer);
    }
    // Gives a completion that wrongly ignored the hold time to show up before the status is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(MTLCommandBufferStatusCommitted, buffers[0]->status());
    EXPECT_EQ(3, queue->PendingCount());
    queue->ReleaseCompletion(1);
    // The wait also makes the plain vector safe to read: the handler has run by then, and the
    // other two buffers are still held.
    buffers[0]->waitUntilCompleted();
    EXPECT_EQ((std::vector<int>{0}), order);
    EXPECT_EQ(MTLCommandBufferStatusCommitted, buffers[1]->status());
    queue->ResumeCompletion();
    // Waiting for the last buffer is enough, since buffers complete in commit order and the second
    // must be done first.
    buffers[2]->waitUntilCompleted();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
}

TEST(MetalStandIn, PassesClearResolveAndBlitsCopyAndFilter)
{
    MTLDevice device(Present());
    MTLRef<MTLCommandQueue> queue = device.newCommandQueue();
    MTLTextureDescriptor msaa =
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 2, 2, false);
    msaa.textureType = MTLTextureType2DMultisample;
    msaa.sampleCount = 4;
    MTLRef<MTLTexture> samples = device.newTextureWithDescriptor(msaa);
    MTLRef<MTLTexture> resolved = device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 2, 2, false));
    ASSERT_NE(nullptr, samples);
    // Samples 0 and 1 of every pixel white, 2 and 3 black: the resolve is grey.
    std::vector<uint8_t> storage(2 * 2 * 4 * 4, 0);
    // A pixel takes 4 samples * 4 bytes = 16 bytes, so the first 8 cover samples 0 and 1.
    for (size_t pixel = 0; pixel < 4; ++pixel)
        std::memset(&storage[pixel * 16], 255, 8);
    samples->WriteLevel(0, 0, storage);

    MTLRef<MTLCommandBuffer> buffer = queue->commandBuffer();
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = samples;
    // Load keeps the samples written above; a clear would replace them before the resolve.
    pass.colorAttachments[0].loadAction = MTLLoadActionLoad;
    pass.colorAttachments[0].storeAction = MTLStoreActionMultisampleResolve;
    pass.colorAttachments[0].resolveTexture = resolved;
    // The pass draws nothing: its load and store actions alone produce the resolved texture.
    buffer->renderCommandEncoderWithDescriptor(pass)->endEncoding();

    MTLTextureDescriptor mipped =
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 4, 2, true);
    MTLRef<MTLTexture> chain = device.newTextureWithDescriptor(mipped);
    // Both rows hold the texels 0, 100, 200 and 40, with all four channels equal, so averaging
    // down a column changes nothing.
    const uint8_t top[4 * 2 * 4] = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 40, 40, 40, 40,
                                    0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 40, 40, 40, 40};
    chain->replaceRegion(MTLRegionMake2D(0, 0, 4, 2), 0, top, 16);
    MTLRef<MTLTexture> copy = device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 2, 2, false));
    MTLRef<MTLBlitCommandEncoder> blit = buffer->blitCommandEncoder();
    blit->generateMipmapsForTexture(chain);
    // Encoded after the render pass in the same buffer, so the copy reads the finished resolve.
    blit->copyFromTexture(resolved, 0, 0, MTLOrigin{}, MTLSize{2, 2, 1}, copy, 0, 0, MTLOrigin{});
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();

    uint8_t pixel[16];
    copy->getBytes(pixel, 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    // Two samples of 255 and two of 0 average 127.5, which rounds up to 128. Byte 15 is the alpha
    // of the last pixel, averaged the same way.
    EXPECT_EQ(128, pixel[0]);
    EXPECT_EQ(128, pixel[15]);
    uint8_t level1[8];
    chain->getBytes(level1, 8, MTLRegionMake2D(0, 0, 2, 1), 1);
    // Level 1 is 2x1: (0 + 100) / 2 = 50 and (200 + 40) / 2 = 120.
    EXPECT_EQ(50, level1[0]);
    EXPECT_EQ(120, level1[4]);
    uint8_t level2[4];
    chain->getBytes(level2, 4, MTLRegionMake2D(0, 0, 1, 1), 2);
    // Level 2 is filtered from level 1: (50 + 120) / 2 = 85.
    EXPECT_EQ(85, level2[0]);
}

TEST(MetalStandIn, PresentedDrawablesReachTheHandlerTopRowFirst)
{
    // Must come before the device is created, because the default device depends on the global
    // configuration.
    ScopedGlobal<MetalStandInConfig> present(&SetMetalStandInConfig, Present(), GetMetalStandInConfig());
    MTLRef<MTLDevice> device = MTLCreateSystemDefaultDevice();
    MTLRef<MTLCommandQueue> queue = device->newCommandQueue();
    CAMetalLayer layer;
    // A layer with no device and no size yet has no drawable to give.
    EXPECT_EQ(nullptr, layer.nextDrawable());
    layer.setDevice(device);
    layer.setDrawableSize(2, 2);
    std::vector<uint8_t> frame;
    // Copies w * h * 4 bytes out, so the checks do not depend on how long the handler's pointer
    // stays valid.
    layer.SetPresentHandler([&frame](const uint8_t* rgba, int w, int h) { frame.assign(rgba, rgba + w * h * 4); });
    MTLRef<CAMetalDrawable> drawable = layer.nextDrawable();
    ASSERT_NE(nullptr, drawable);
    MTLRef<MTLCommandBuffer> buffer = queue->commandBuffer();
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = drawable->texture();
    pass.colorAttachments[0].loadAction = MTLLoadActionClear;
    pass.colorAttachments[0].clearColor = {1.0, 0.5, 0.0, 1.0};
    pass.colorAttachments[0].storeAction = MTLStoreActionStore;
    buffer->renderCommandEncoderWithDescriptor(pass)->endEncoding();
    // The present is recorded before commit and so belongs to this buffer's work; the frame is
    // expected once the wait returns.
    buffer->presentDrawable(drawable);
    buffer->commit();
    buffer->waitUntilCompleted();
    // Two by two pixels of 4 bytes. A shorter frame stops the test here, before begin() + 4 could
    // run past its end. In the colour below, 0.5 * 255 = 127.5 becomes 128.
    ASSERT_EQ(16u, frame.size());
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 0, 255}), std::vector<uint8_t>(frame.begin(), frame.begin() + 4));
    EXPECT_EQ(1, layer.PresentedCount());
}

// Two threads commit to one queue while its completion thread runs them: every handler runs once,
// in each thread's commit order (run under ThreadSanitizer too).
TEST(MetalStandIn, StressCommitsFromTwoThreads)
{
    MTLDevice device(Present());
    MTLRef<MTLCommandQueue> queue = device.newCommandQueue();
    MTLRef<MTLTexture> texture =
        device.newTextureWithDescriptor(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(70, 4, 4, false));
    std::atomic<int> completed{0};
    // One slot per committing thread, starting at -1 so that the first handler, with i = 0, finds
    // i - 1. The slots are not atomic: this relies on one thread's handlers never overlapping.
    std::vector<int> last(2, -1);
    std::atomic<bool> ordered{true};
    auto committer = [&](int id)
    {
        for (int i = 0; i < 300; ++i)
        {
            MTLRef<MTLCommandBuffer> buffer = queue->commandBuffer();
            MTLRenderPassDescriptor pass;
            pass.colorAttachments[0].texture = texture;
            pass.colorAttachments[0].loadAction = MTLLoadActionClear;
            pass.colorAttachments[0].storeAction = MTLStoreActionStore;
            buffer->renderCommandEncoderWithDescriptor(pass)->endEncoding();
            buffer->addCompletedHandler(
                [&, id, i](MTLCommandBuffer&)
                {
                    if (last[id] != i - 1)
                        ordered = false;
                    last[id] = i;
                    completed.fetch_add(1);
                });
            buffer->commit();
            uint8_t pixel[4];
            // Reads while passes from both threads may be clearing the texture. The value is not
            // checked; the point is the concurrent access.
            texture->getBytes(pixel, 4, MTLRegionMake2D(0, 0, 1, 1), 0);
            // Waits at i = 0, 50, 100 and so on, so the run mixes an emptied queue with long
            // stretches of backlog.
            if (i % 50 == 0)
                buffer->waitUntilCompleted();
        }
    };
    std::thread a(committer, 0), b(committer, 1);
    a.join();
    b.join();
    // The last buffers may still be running after the joins. The bounded poll turns a lost handler
    // into a failed count instead of a hang; 2 threads * 300 commits give 600.
    for (int i = 0; i < 2000 && completed.load() != 600; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(600, completed.load());
    EXPECT_TRUE(ordered.load());
}

// A buffer leaves the queue's pending count before it reports completion: whoever a completed
// handler or a wait wakes sees it gone at once (the device's destruction relies on this).
TEST(MetalStandIn, CompletedBuffersAreNoLongerPendingWhenTheyReportIt)
{
    MTLDevice device(Present());
    MTLRef<MTLCommandQueue> queue = device.newCommandQueue();
    int pendingAfterWait = 0, pendingInHandler = 0;
    std::atomic<int> handlerSawPending{0};
    // Only one buffer is in flight at a time, so any count but zero is that buffer reporting too
    // early. Many rounds give a narrow race a chance to appear.
    for (int i = 0; i < 2000; ++i)
    {
        MTLRef<MTLCommandBuffer> buffer = queue->commandBuffer();
        // A raw pointer adds no reference to the queue; the local reference outlives each handler
        // because every round waits for its buffer.
        MTLCommandQueue* raw = queue.get();
        buffer->addCompletedHandler(
            [raw, &handlerSawPending](MTLCommandBuffer&)
            {
                if (raw->PendingCount() != 0)
                    handlerSawPending.fetch_add(1);
            });
        buffer->commit();
        buffer->waitUntilCompleted();
        if (queue->PendingCount() != 0)
            ++pendingAfterWait;
    }
    pendingInHandler = handlerSawPending.load();
    EXPECT_EQ(0, pendingAfterWait);
    EXPECT_EQ(0, pendingInHandler);
}
