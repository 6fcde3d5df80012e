/*
 * Checks the audio ring's writer, the file provider's region arithmetic, the buffer pool's reuse
 * and trimming, and the module callbacks that start and stop that pool. The pool is shared by the
 * whole process, so its tests take it over for a scope and put it back afterwards. Time moves only
 * by hand there: advancing the clock queues a timer fire, and running the held tasks carries it
 * out. A held queue has to be declared before the scope that uses it, so that the pool has left
 * the queue before it is destroyed.
 */
#include "Platform/Dispatch/Dispatch.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Video/AudioSampleRing.h"
#include "Runtime/Video/VideoBufferPool.h"
#include "Runtime/Video/VideoDataProvider.h"
#include "Runtime/Video/VideoModule.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Video/SampleRingSupport.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace
{

// 1, 2, 6 and 8 channels through a ring whose size 6 and 8 channels' frames do not divide evenly
// (or do): thousands of wraps, every sample arrives once, in order.
TEST(AudioSampleRing, EveryChannelCountStaysInStepAcrossTheRingsEnd)
{
    for (uint32_t channels : {1u, 2u, 6u, 8u})
    {
        // The size is in bytes, so this holds 64 floats. A 6-channel frame takes 24 bytes: ten fit
        // with 16 bytes left over, and the next frame straddles the end.
        Ring ring(256);
        float next = 0.0f, expected = 0.0f;
        int wrong = 0;
        for (int round = 0; round < 3000; ++round)
        {
            const uint32_t frames = 1 + round % 7;
            std::vector<float> samples(frames * channels);
            for (float& s : samples)
                s = next++;
            const uint32_t written = AudioSampleRing::Write(ring.output, samples.data(), frames * channels, channels);
            ASSERT_EQ(written % channels, 0u) << "whole frames only";
            // If 56 samples are offered and 40 taken, the count steps back 16 and the next round
            // starts with the first dropped value. The values stay far below 2^24, so a float
            // holds each exactly.
            next -= static_cast<float>(samples.size() - written); // the rest was dropped: resend it
            for (float s : ring.Take(channels, 1 + round % 5))
                wrong += s != expected++;
        }
        // Asks for more than the ring can hold, so it ends empty; the two counts then agree only
        // if nothing was lost or repeated.
        for (float s : ring.Take(channels, 1000))
            wrong += s != expected++;
        EXPECT_EQ(wrong, 0) << channels << " channels";
        EXPECT_EQ(expected, next) << channels << " channels";
    }
}

TEST(AudioSampleRing, AFullRingTakesWhatFitsAndAWriteAtTheEndContinuesAtTheStart)
{
    // Space for 1,000 stereo frames: 1,024 offered, 1,000 written.
    Ring ring(8192);
    // 24 frames of 8 bytes are waiting, 192 bytes, which leaves 8000 of 8192 free: 2000 floats.
    ring.output.readPosition = 100u * 8;
    ring.output.writePosition = 124u * 8;
    std::vector<float> samples(2048, 0.5f);
    EXPECT_EQ(AudioSampleRing::Write(ring.output, samples.data(), 2048, 2), 2000u);
    // The position is a running count that is not folded at the ring's size: 8992 is past 8192.
    // Full is a distance of 8192 from the read position, so it cannot be mistaken for empty, a
    // distance of 0.
    EXPECT_EQ(ring.output.writePosition.load(), 1124u * 8);
    EXPECT_EQ(AudioSampleRing::Write(ring.output, samples.data(), 2048, 2), 0u) << "full";

    // Near the counters' wrap and the ring's end: the write splits across both.
    Ring wrap(64);
    wrap.output.readPosition = 0xFFFFFFF0u;
    wrap.output.writePosition = 0xFFFFFFF8u; // offset 56, 8 bytes used
    const float four[4] = {1, 2, 3, 4};
    EXPECT_EQ(AudioSampleRing::Write(wrap.output, four, 4, 2), 4u);
    EXPECT_EQ(wrap.storage[14], 1.0f);
    EXPECT_EQ(wrap.storage[15], 2.0f);
    EXPECT_EQ(wrap.storage[0], 3.0f);
    EXPECT_EQ(wrap.storage[1], 4.0f);
    // 0xFFFFFFF8 plus 16 bytes wraps to 8 in 32 bits. The offset stays continuous because 64
    // divides 2^32, and the unsigned distance to the read position is still right: 24 bytes.
    EXPECT_EQ(wrap.output.writePosition.load(), 8u);
    Ring none(0);
    EXPECT_EQ(AudioSampleRing::Write(none.output, four, 4, 2), 0u);
}

TEST(VideoDataFileProvider, ServesItsRegionAndRefusesOnePastTheFile)
{
    TemporaryFolder folder;
    const std::string path = folder.Path("bundle.bin");
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    VideoDataFileProvider provider;
    uint8_t buffer[64] = {};
    EXPECT_EQ(provider.ReadAt(0, 8, buffer), 0u) << "no file yet";
    EXPECT_FALSE(provider.Seek(0));
    ASSERT_TRUE(provider.Init(path.c_str(), 1000, 3000));
    EXPECT_EQ(provider.GetSize(), 3000u);
    EXPECT_EQ(provider.GetPosition(), 0u);
    // Only 10 bytes remain after 2990 in a region of 3000. They come from file offset 1000 + 2990,
    // and the read also moves the position that Seek and Read use.
    EXPECT_EQ(provider.ReadAt(2990, 64, buffer), 10u) << "never past the region";
    EXPECT_EQ(buffer[0], bytes[3990]);
    EXPECT_EQ(provider.GetPosition(), 3000u);
    ASSERT_TRUE(provider.Seek(5));
    EXPECT_EQ(provider.Read(4, buffer), 4u);
    EXPECT_EQ(buffer[0], bytes[1005]);
    EXPECT_EQ(provider.GetPosition(), 9u);

    ASSERT_TRUE(provider.Init(path.c_str(), 4000, 0));
    EXPECT_EQ(provider.GetSize(), 1000u) << "size 0: to the end";
    // 4000 + 1001 ends one byte past the 5000-byte file, and 5001 starts past it even with size 0.
    // A refused Init also drops the region opened before, so nothing stale can be read.
    for (auto [offset, size] : {std::pair<uint64_t, uint64_t>{4000, 1001}, {5001, 0}})
    {
        EXPECT_FALSE(provider.Init(path.c_str(), offset, size)) << offset << " " << size;
        EXPECT_EQ(provider.GetSize(), 0u);
        EXPECT_EQ(provider.ReadAt(0, 8, buffer), 0u);
    }
    EXPECT_FALSE(provider.Init(folder.Path("none.bin").c_str(), 0, 0));
}

// Holds the pool timer's fires until the test runs them, so no tick lands between its steps.
class HeldQueue final : public DispatchQueue
{
  public:
    bool Async(std::function<void()> task) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
        return true;
    }
    // Runs what is held; answers how many ran.
    size_t RunHeld()
    {
        // Tasks are moved out under the lock and run without it, since a task that called Async
        // here would otherwise lock the same mutex twice. Anything queued meanwhile waits for the
        // next call and is not counted.
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            tasks.swap(m_Tasks);
        }
        for (const std::function<void()>& task : tasks)
            task();
        return tasks.size();
    }

  private:
    std::mutex m_Mutex;
    std::vector<std::function<void()>> m_Tasks;
};

// The pool empty and its timer on `queue` for one scope; emptied and back on the global queue after.
struct PoolOnQueue
{
    explicit PoolOnQueue(DispatchQueue& queue)
    {
        // Buffers and a timer left by earlier use would upset the counts, so the pool is emptied
        // before it gets the new queue.
        VideoBufferPool::Shutdown();
        VideoBufferPool::Start(queue);
    }
    ~PoolOnQueue()
    {
        VideoBufferPool::Shutdown();
        VideoBufferPool::Start(DispatchGlobalQueue());
    }
};

TEST(VideoBufferPool, BuffersAreReusedNewestFirstAndABurstOfTwelveIsFreedAtTheNextTick)
{
    HeldQueue fires;
    const PoolOnQueue held(fires);
    void* a = VideoBufferPool::Acquire();
    void* b = VideoBufferPool::Acquire();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    static_cast<uint8_t*>(a)[VideoBufferPool::kBufferSize - 1] = 1; // the whole size is there
    VideoBufferPool::Release(a);
    VideoBufferPool::Release(b);
    EXPECT_EQ(fires.RunHeld(), 1u) << "the first release starts the timer, which ticks at once";
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), 2u);
    EXPECT_EQ(VideoBufferPool::Acquire(), b) << "the newest first";
    VideoBufferPool::Release(b);

    // Two of the twelve come from the pool and ten are new, so twelve wait once all are released.
    std::vector<void*> burst;
    for (int i = 0; i < 12; ++i)
        burst.push_back(VideoBufferPool::Acquire());
    for (void* buffer : burst)
        VideoBufferPool::Release(buffer);
    EXPECT_EQ(fires.RunHeld(), 0u) << "no tick before the clock moves";
    DispatchTimer::AdvanceClock(1.0);
    // The fire is queued but has not run, so nothing is freed yet.
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), 12u);
    EXPECT_EQ(fires.RunHeld(), 1u);
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), 0u) << "more than ten waiting: none survives a tick";

    // Five idle buffers survive while their age is below 10 - 5: the emptied pool stopped its
    // timer, the next release starts it again with a tick at once; that tick and four trims keep
    // them all, the next frees them.
    for (int i = 0; i < 5; ++i)
        burst[i] = VideoBufferPool::Acquire();
    for (int i = 0; i < 5; ++i)
        VideoBufferPool::Release(burst[i]);
    EXPECT_EQ(fires.RunHeld(), 1u);
    // With the tick, five passes see ages 0 to 4, all below 5; the sixth sees 5 and frees them.
    for (int trim = 0; trim < 4; ++trim)
        VideoBufferPool::Trim();
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), 5u);
    VideoBufferPool::Trim();
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), 0u);
    DispatchTimer::AdvanceClock(1.0);
    EXPECT_EQ(fires.RunHeld(), 0u) << "the emptied pool stopped its timer";
}

TEST(VideoModule, StartUpPutsThePoolsTimerOnTheGlobalQueueAndShutDownFreesThePool)
{
    HeldQueue fires;
    const PoolOnQueue held(fires);
    ModuleRegistry registry;
    RegisterVideoModuleCallbacks(registry);
    VideoBufferPool::Release(VideoBufferPool::Acquire());
    // Takes the buffer just released, so one waits and not two.
    VideoBufferPool::Release(VideoBufferPool::Acquire());
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), 1u);
    registry.moduleShutdown.Invoke(registry);
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), 0u) << "the shut-down frees what waits";
    // This fire was queued by the first release, before the shut-down. Left in the queue, it would
    // be counted by the next check.
    fires.RunHeld(); // the stopped timer's fire does nothing
    DispatchTimer::AdvanceClock(1.0);
    EXPECT_EQ(fires.RunHeld(), 0u) << "and stops the timer";

    registry.moduleStartup.Invoke(registry);
    VideoBufferPool::Release(VideoBufferPool::Acquire());
    DispatchTimer::AdvanceClock(1.0);
    EXPECT_EQ(fires.RunHeld(), 0u) << "the started pool's timer fires on the global queue";
    // The scope's destructor shuts the pool down once more, so a repeated Shutdown has to be
    // harmless.
    registry.moduleShutdown.Invoke(registry);
    EXPECT_EQ(VideoBufferPool::GetPooledCount(), 0u);
}
} // namespace
