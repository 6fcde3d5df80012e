/*
 * Drives a stream buffer in its ring, growable and read-only modes. In the ring tests the main
 * thread writes while a second thread reads, and both sides must ask for the same sizes and
 * alignments in the same order, because the stream carries no description of its items. Written
 * items reach the reader once they are published, and room returns to the writer once the reader
 * releases it; the tests vary who publishes and when. The growable test records bytes and replays
 * them through a read-only buffer over the same memory.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// Each byte depends on its index, so lost, repeated or shifted data shows up. The product alone
// would repeat every 256 bytes; mixing in i >> 8 breaks that. With seed 5, index 0 gives 5 and
// index 256 gives 5 ^ 1 = 4.
std::vector<unsigned char> Pattern(size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + seed) ^ (i >> 8));
    return bytes;
}

// The wait hook is a plain function pointer and can capture nothing, so its result goes through
// this global. It is atomic because the reader thread polls it while the hook sets it.
std::atomic<bool> g_WriterSlept{false};
void NoteWriterSleep(bool waiting)
{
    if (waiting)
        g_WriterSlept = true;
}
} // namespace

TEST(ThreadedStreamBuffer, BlockLargerThanTheRingPassesIntactBetweenThreads)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 1024 * 1024);
    // 3145851 bytes through a ring of 1048576: the block cannot fit at once, so it has to cross in
    // parts while both threads run.
    const std::vector<unsigned char> sent = Pattern(3 * 1024 * 1024 + 123, 5);
    std::vector<unsigned char> received(sent.size());
    std::thread reader(
        [&]
        {
            // The small values before and after the block show that both sides stand at the same
            // position once the streaming is over.
            EXPECT_EQ(stream.ReadValueType<uint32_t>(), 0xC0FFEEu);
            stream.ReadStreamingData(received.data(), static_cast<uint32_t>(received.size()), 4, 4096);
            EXPECT_EQ(stream.ReadValueType<uint64_t>(), 99u);
            stream.ReleaseReadData();
        });
    stream.WriteValueType<uint32_t>(0xC0FFEE);
    stream.WriteStreamingData(sent.data(), static_cast<uint32_t>(sent.size()), 4, 4096);
    stream.WriteValueType<uint64_t>(99);
    // Publishes what was written last. The reader needs the closing 99 before it can end, so this
    // must come before the join.
    stream.SendWriteSignal();
    reader.join();
    EXPECT_TRUE(sent == received);
}

TEST(ThreadedStreamBuffer, WriterSleepsOnAFullRingUntilTheReaderReleases)
{
    // The flag outlives a test run, so it is cleared before the hook is set; a stale true would
    // let the reader start at once.
    g_WriterSlept = false;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096);
    stream.SetWriterWaitHook(&NoteWriterSleep);
    constexpr int kValues = 5000; // far more than the ring holds
    std::thread reader(
        [&]
        {
            // Stay away until the writer had to wait.
            while (!g_WriterSlept.load())
                std::this_thread::yield();
            for (int i = 0; i < kValues; ++i)
            {
                // Values of odd sizes make both sides wrap at the same odd places.
                const uint32_t value = stream.ReadValueType<uint32_t>();
                EXPECT_EQ(value, static_cast<uint32_t>(i));
                // The tail length follows from i, so nothing has to be sent for it. For i = 40 it
                // is 1 + 3 = 4 bytes, holding 40, 41, 42 and 43.
                const unsigned char* tail = static_cast<const unsigned char*>(stream.GetReadDataPointer(1 + i % 37, 1));
                for (int k = 0; k < 1 + i % 37; ++k)
                    ASSERT_EQ(tail[k], static_cast<unsigned char>(i + k));
                // Gives the room back after each item. The tail pointer lies in the ring, so the
                // bytes are compared before this call lets the writer reuse them.
                stream.ReleaseReadData();
            }
        });
    for (int i = 0; i < kValues; ++i)
    {
        stream.WriteValueType<uint32_t>(static_cast<uint32_t>(i));
        unsigned char* tail = static_cast<unsigned char*>(stream.GetWriteDataPointer(1 + i % 37, 1));
        for (int k = 0; k < 1 + i % 37; ++k)
            tail[k] = static_cast<unsigned char>(i + k);
        // Sent after the tail is filled: GetWriteDataPointer hands out raw room, and the reader
        // must not see it before the bytes are in place.
        stream.SendWriteSignal();
    }
    reader.join();
    EXPECT_TRUE(g_WriterSlept.load());
}

TEST(ThreadedStreamBuffer, GrowableModeGrowsInSteps)
{
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeGrowable, 0);
    const std::vector<unsigned char> bytes = Pattern(100000, 3);
    uint32_t lastSize = 0;
    // 100000 is a multiple of 100, so the last write starts at 99900 and ends exactly at the end
    // of the vector.
    for (size_t i = 0; i < bytes.size(); i += 100)
    {
        stream.WriteValue(bytes.data() + i, 100);
        const uint32_t size = stream.GetWriteBufferSize();
        if (size != lastSize)
        {
            // The size may stay the same over many writes, but when it changes it must rise by at
            // least 8192. The first change counts from 0.
            EXPECT_GE(size - lastSize, 8192u);
            lastSize = size;
        }
    }
    EXPECT_EQ(stream.GetWrittenSize(), 100000u);
    EXPECT_EQ(stream.GetWrittenSize(), stream.GetWriteOffset());
    EXPECT_EQ(memcmp(stream.GetReadBuffer(), bytes.data(), bytes.size()), 0);

    // The recording replays through a read-only buffer.
    ThreadedStreamBuffer replay;
    // The replay reads straight from the recording's memory, so the recording is destroyed only
    // after the bytes have been read back.
    replay.CreateReadOnly(stream.GetReadBuffer(), stream.GetWrittenSize());
    std::vector<unsigned char> back(bytes.size());
    replay.ReadValue(back.data(), static_cast<uint32_t>(back.size()));
    EXPECT_TRUE(back == bytes);
    stream.Destroy();
}

TEST(ThreadedStreamBuffer, ReadOnlyModeDeliversExactlyTheGivenBytes)
{
    const std::vector<unsigned char> bytes = Pattern(64, 9);
    ThreadedStreamBuffer stream;
    stream.CreateReadOnly(bytes.data(), bytes.size());
    // 16 words of 4 bytes use up the 64 bytes exactly.
    for (int i = 0; i < 16; ++i)
    {
        uint32_t word;
        stream.ReadValue(&word, 4, 4);
        EXPECT_EQ(memcmp(&word, bytes.data() + i * 4, 4), 0);
    }
    stream.Destroy(); // does not free somebody else's block
    EXPECT_EQ(bytes[0], Pattern(64, 9)[0]);

    // Destroy must also cope with a buffer that was never created.
    ThreadedStreamBuffer never;
    never.Destroy();
    EXPECT_EQ(never.GetReadBuffer(), nullptr);
}

// Neither side publishes by itself here: the writer only when it has to wait for room, the reader
// only when it has to wait for data. Without that a writer waiting for room behind items it never
// published, and a reader waiting for them, would wait for each other forever. (tsan preset.)
TEST(ThreadedStreamBuffer, SidesThatWaitPublishWhatTheyHaveSoUnpublishedItemsStillFlow)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096);
    constexpr uint32_t kCount = 20000;
    std::atomic<uint64_t> sum{0};
    std::thread reader(
        [&]
        {
            uint64_t local = 0;
            // 20000 values of 4 bytes are 80000 bytes, many times the ring, so the writer runs out
            // of room again and again.
            for (uint32_t i = 0; i < kCount; ++i)
                local += stream.ReadValueType<uint32_t>();
            sum.store(local);
        });
    uint64_t expected = 0;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        stream.WriteValueType<uint32_t>(i * 7u);
        expected += i * 7u;
    }
    // The last values may leave room to spare, in which case the writer never waits and nothing
    // else publishes them. Without this call the reader could wait on and the join would not
    // return.
    stream.SendWriteSignal();
    reader.join();
    EXPECT_EQ(expected, sum.load());
}

TEST(ThreadedStreamBufferDeathTest, AnItemLargerThanTheRingEndsTheProcess)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork, which matters where threads are in use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 8192 bytes can never fit into 4096, so waiting for the reader would not help; the request
    // has to end the process with this message.
    EXPECT_DEATH(
        {
            ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096);
            stream.GetWriteDataPointer(8192, 4);
        },
        "an item larger than the ring");
}
