#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"

#include <deque>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

class AsyncReadManagerTest : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        m_Manager = TARVO_NEW(AsyncReadManager, kMemFile)();
    }
    void TearDown() override
    {
        TARVO_DELETE(m_Manager, kMemFile);
        TemporaryFolderTest::TearDown();
    }

    static void Setup(AsyncReadRequest& r, const core::string& path, void* buffer, uint64_t offset, uint64_t size)
    {
        r.fileName = path;
        r.buffer = buffer;
        r.offset = offset;
        r.size = size;
    }

    AsyncReadManager* m_Manager = nullptr;
};

TEST_F(AsyncReadManagerTest, QueuedAndImmediateReadsDeliverTheRange)
{
    WriteText(Path("f"), "0123456789");
    char a[4] = {}, b[3] = {};
    AsyncReadRequest queued, now;
    Setup(queued, Path("f"), a, 2, 4);
    Setup(now, Path("f"), b, 7, 3);
    EXPECT_EQ(queued.status.load(), ReadIdle);
    m_Manager->Request(queued);
    m_Manager->ReadNow(now);
    m_Manager->Wait(queued);
    EXPECT_EQ(queued.status.load(), ReadDone);
    EXPECT_EQ(std::string(a, 4), "2345");
    EXPECT_EQ(now.status.load(), ReadDone);
    EXPECT_EQ(std::string(b, 3), "789");
    // Waiting on a finished request returns at once.
    m_Manager->Wait(queued);
}

TEST_F(AsyncReadManagerTest, ReadsPastTheEndAndMissingFilesFail)
{
    core::string data(200, 'd');
    WriteText(Path("f"), data);
    std::vector<char> buffer(100);
    AsyncReadRequest pastEnd, missing;
    Setup(pastEnd, Path("f"), buffer.data(), 190, 100);
    Setup(missing, Path("absent"), buffer.data(), 0, 1);
    m_Manager->Request(pastEnd);
    ConsoleCapture console;
    m_Manager->Request(missing);
    m_Manager->Wait(pastEnd);
    m_Manager->Wait(missing);
    std::string log = console.Text();
    EXPECT_EQ(pastEnd.status.load(), ReadFailed);
    EXPECT_EQ(missing.status.load(), ReadFailed);
    EXPECT_NE(log.find("Could not open file " + Path("absent") + " for read"), core::string::npos);
}

TEST_F(AsyncReadManagerTest, CancelledRequestNeverOpensItsFile)
{
    WriteText(Path("c"), "content");
    char buffer[4];
    AsyncReadRequest r;
    Setup(r, Path("c"), buffer, 0, 4);
    r.cancelled = 1;
    m_Manager->Request(r);
    m_Manager->Wait(r);
    EXPECT_EQ(r.status.load(), ReadFailed);
    EXPECT_FALSE(m_Manager->IsFileOpen(Path("c").c_str()));
    EXPECT_EQ(m_Manager->GetOpenFileCount(), 0);
}

// A requester that needs a queued read now takes it back from the queue and reads it itself, or
// waits when the read thread already has it; either way each request is read once, into its own
// buffer, and a cancelled one still fails without opening its file.
TEST_F(AsyncReadManagerTest, ReadNowOrWaitDeliversEachQueuedRequestOnce)
{
    WriteText(Path("f"), "0123456789");
    WriteText(Path("c"), "content");
    constexpr int kCount = 64;
    char buffers[kCount][3] = {};
    std::deque<AsyncReadRequest> requests(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        Setup(requests[i], Path("f"), buffers[i], static_cast<uint64_t>(i % 8), 3);
        m_Manager->Request(requests[i]);
    }
    // From the last: the first ones are the likeliest to be on the read thread already.
    for (int i = kCount; i-- > 0;)
    {
        m_Manager->ReadNowOrWait(requests[i]);
        ASSERT_EQ(requests[i].status.load(), ReadDone) << i;
        EXPECT_EQ(std::string(buffers[i], 3), std::string("0123456789").substr(i % 8, 3)) << i;
    }
    m_Manager->ReadNowOrWait(requests[0]); // finished: returns at once

    char buffer[4];
    AsyncReadRequest cancelled;
    Setup(cancelled, Path("c"), buffer, 0, 4);
    cancelled.cancelled = 1;
    m_Manager->Request(cancelled);
    m_Manager->ReadNowOrWait(cancelled);
    EXPECT_EQ(cancelled.status.load(), ReadFailed);
    EXPECT_FALSE(m_Manager->IsFileOpen(Path("c").c_str()));
}

TEST_F(AsyncReadManagerTest, EleventhFileReplacesTheLeastRecentlyUsedHandle)
{
    char byte;
    for (int i = 0; i < 11; ++i)
        WriteText(Path("f" + std::to_string(i)), "x");
    for (int i = 0; i < 10; ++i)
    {
        AsyncReadRequest r;
        Setup(r, Path("f" + std::to_string(i)), &byte, 0, 1);
        m_Manager->ReadNow(r);
        ASSERT_EQ(r.status.load(), ReadDone);
    }
    // Touch file 0 again so file 1 becomes the least recently used.
    AsyncReadRequest again;
    Setup(again, Path("f0"), &byte, 0, 1);
    m_Manager->ReadNow(again);
    EXPECT_EQ(m_Manager->GetOpenFileCount(), 10);

    AsyncReadRequest eleventh;
    Setup(eleventh, Path("f10"), &byte, 0, 1);
    m_Manager->ReadNow(eleventh);
    EXPECT_EQ(eleventh.status.load(), ReadDone);
    EXPECT_EQ(m_Manager->GetOpenFileCount(), 10);
    EXPECT_TRUE(m_Manager->IsFileOpen(Path("f0").c_str()));
    EXPECT_FALSE(m_Manager->IsFileOpen(Path("f1").c_str()));
    EXPECT_TRUE(m_Manager->IsFileOpen(Path("f10").c_str()));

    m_Manager->CloseFile(Path("f10").c_str());
    EXPECT_FALSE(m_Manager->IsFileOpen(Path("f10").c_str()));
}

// Shutting down while requests are still queued: none may stay queued, and a thread waiting on
// one of them must wake.
TEST_F(AsyncReadManagerTest, ShutdownFailsQueuedRequestsAndWakesTheirWaiters)
{
    const size_t size = 4 << 20;
    WriteText(Path("big"), core::string(size, 'b'));
    const int count = 32;
    std::vector<std::vector<char>> buffers(count, std::vector<char>(size));
    std::deque<AsyncReadRequest> requests(count);
    for (int i = 0; i < count; ++i)
    {
        Setup(requests[i], Path("big"), buffers[i].data(), 0, size);
        m_Manager->Request(requests[i]);
    }
    AsyncReadRequest& last = requests.back();
    AsyncReadManager* manager = m_Manager;
    m_Manager = nullptr;
    std::thread waiter([manager, &last] { manager->Wait(last); });
    // The waiter is registered (or the request is already finished) before the shutdown.
    while (!last.waiter.load() && last.status.load() == ReadQueued)
        std::this_thread::yield();
    TARVO_DELETE(manager, kMemFile);
    waiter.join();

    int failed = 0;
    for (const AsyncReadRequest& r : requests)
    {
        EXPECT_NE(r.status.load(), ReadQueued);
        failed += r.status.load() == ReadFailed;
    }
    EXPECT_NE(last.status.load(), ReadQueued);
    RecordProperty("FailedAtShutdown", failed);
}
