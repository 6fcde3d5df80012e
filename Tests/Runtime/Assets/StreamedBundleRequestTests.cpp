/*
 * Feeds bundle archive bytes to streamed bundle requests and checks when a record becomes done,
 * what it yields and when it leaves the registry. A test creates a record, holds a reference to it
 * and feeds it pieces, the last one flagged; the record is then finished by the update step or by
 * a blocking wait. Once the preload operations have completed, the bundle can be fetched and the
 * record released. The registry, the preload manager and the caching manager are shared by the
 * tests, so teardown empties them.
 */
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/StreamedBundleRequest.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Assets/AssetBundleTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace bundletest;

namespace
{
const bool g_BundlesListed = AddSuiteClassList(&RegisterClass_AssetBundle);

class StreamedBundleRequestTest : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        // A failed fatal assertion in SetUp makes gtest skip the test body, so no request is
        // created without the AssetBundle class listed.
        ASSERT_TRUE(g_BundlesListed);
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Folder.c_str());
        const std::string path = Path("props.bundle").c_str();
        m_FileBytes = MakeBundleFileBytes(BundleRecipe());
        // The archive holds one node whose contents are m_FileBytes. m_Archive is the whole file
        // as a server would send it, while checksums are taken over m_FileBytes.
        WriteArchiveFile(path, {{BundleRecipe().nodeName, m_FileBytes}});
        m_Archive = ReadWholeFile(path);
    }
    void TearDown() override
    {
        // Records go first, pending operations are then waited out while the preload manager still
        // exists, and only after that are the two managers released. The application home is
        // dropped last, so it is in place throughout.
        CleanupStreamedBundleRequests();
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        ReleasePreloadManager();
        ReleaseCachingManager();
        m_Home.reset();
    }
    // A record the test holds, as the web request does.
    StreamedBundleRequest* Create(uint32_t crc = 0, bool useCache = false, uint64_t version = 1)
    {
        StreamedBundleRequest* r = CreateStreamedBundleRequest("https://host/props.bundle", version, 2, crc, useCache);
        // This reference belongs to the test and is balanced by one ReleaseStreamedBundleRequest;
        // the registry keeps an unfinished record alive without it.
        RetainStreamedBundleRequest(r);
        return r;
    }
    static void Feed(StreamedBundleRequest* r, const Bytes& bytes, size_t piece)
    {
        // Only the piece that reaches the end is flagged as last: 10 bytes in pieces of 4 go as 4,
        // 4 and 2, with the flag on the 2. A piece of 0 would never advance, and empty input makes
        // no call, so no end is signalled.
        for (size_t at = 0; at < bytes.size(); at += piece)
        {
            const size_t n = std::min(piece, bytes.size() - at);
            FeedStreamedBundleRequest(r, bytes.data() + at, n, at + n == bytes.size());
        }
    }

    PathNamePersistentManager m_PM;
    // Declared after m_PM because it is built from it; members are destroyed in reverse, so the
    // installation ends before the manager does.
    ScopedPersistentManager m_Installed{m_PM};
    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
    Bytes m_FileBytes;
    Bytes m_Archive;
};

TEST_F(StreamedBundleRequestTest, FedWholeOrByteByByteTheBundleLoadsAfterTheNextStep)
{
    for (size_t piece : {m_Archive.size(), size_t{1}})
    {
        SCOPED_TRACE(piece);
        // The expected checksum covers the unpacked file, not the archive bytes that are fed.
        StreamedBundleRequest* r = Create(Crc32Of({m_FileBytes}));
        Feed(r, m_Archive, piece);
        EXPECT_EQ(r->bytesFed, m_Archive.size());
        EXPECT_FALSE(StreamedBundleRequestIsDone(r)) << "done only after the next web-request step";
        UpdateStreamedBundleRequests();
        ASSERT_TRUE(StreamedBundleRequestIsDone(r)) << GetStreamedBundleRequestError(r).c_str();
        EXPECT_TRUE(StreamedBundleRequestHasBundle(r));
        EXPECT_EQ(CountStreamedBundleRequests(), 0u) << "a finished record leaves the registry";
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        // Fetched while the test still holds the record. The bundle outlives the release below and
        // has to be unloaded separately, which also clears the way for the second pass.
        AssetBundle* bundle = GetStreamedBundle(r);
        ASSERT_NE(bundle, nullptr);
        ReleaseStreamedBundleRequest(r);
        bundle->Unload(true);
    }
}

TEST_F(StreamedBundleRequestTest, AWaitingCallerFinishesTheRecordOnceTheLastBytesArrive)
{
    StreamedBundleRequest* r = Create();
    std::thread feeder(
        [&]
        {
            // The delay makes it likely that the main thread is already waiting when the bytes
            // arrive; the expectations hold in either order.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Feed(r, m_Archive, 97);
        });
    WaitStreamedBundleRequest(r);
    EXPECT_TRUE(StreamedBundleRequestIsDone(r)) << "done without a step: the waiter finished it";
    // Joined before the release further down, so the feeder can no longer be using the record.
    feeder.join();
    EXPECT_TRUE(StreamedBundleRequestHasBundle(r)) << GetStreamedBundleRequestError(r).c_str();
    EXPECT_EQ(CountStreamedBundleRequests(), 0u);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    AssetBundle* bundle = GetStreamedBundle(r);
    ReleaseStreamedBundleRequest(r);
    ASSERT_NE(bundle, nullptr);
    bundle->Unload(true);
}

TEST_F(StreamedBundleRequestTest, BadBytesFailWithTheLoadOperationsTextAndAreDone)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t crc;
        const char* text;
    };
    // The first case sends an intact archive with a wrong checksum, and the error quotes the
    // provided value in hex. The others pass 0, with which an intact archive loads elsewhere in
    // this suite, so they fail on their contents.
    const Case cases[] = {
        {"crc mismatch", m_Archive, 0xdeadbeef, "CRC Mismatch. Provided deadbeef"},
        {"garbage", Bytes(5000, 0x5a), 0, "Failed to decompress data"},
        {"cut short", Bytes(m_Archive.begin(), m_Archive.begin() + m_Archive.size() / 2), 0,
         "Failed to decompress data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConsoleCapture quiet;
        StreamedBundleRequest* r = Create(c.crc);
        // 5000 garbage bytes go as seven pieces of 700 and a flagged one of 100.
        Feed(r, c.bytes, 700);
        UpdateStreamedBundleRequests();
        EXPECT_TRUE(StreamedBundleRequestIsDone(r));
        EXPECT_FALSE(StreamedBundleRequestHasBundle(r));
        EXPECT_NE(std::strstr(GetStreamedBundleRequestError(r).c_str(), c.text), nullptr)
            << GetStreamedBundleRequestError(r).c_str();
        EXPECT_EQ(GetStreamedBundle(r), nullptr);
        EXPECT_EQ(CountStreamedBundleRequests(), 0u) << "the step took the failed record out; its holder keeps it";
        ReleaseStreamedBundleRequest(r);
    }
    UpdateStreamedBundleRequests(); // an empty registry: nothing happens
}

// A web request's stand-in: it notes when its last reference goes.
struct OwnerStandIn : ThreadSharedObject
{
    explicit OwnerStandIn(bool* destroyed) : destroyed(destroyed) {}
    ~OwnerStandIn() override { *destroyed = true; }
    // Points at a flag in the test, which must outlive the object because the destructor writes to
    // it.
    bool* destroyed;
};

TEST_F(StreamedBundleRequestTest, ARecordReleasedBeforeItsDownloadEndsStaysUntilTeardownWithItsOwner)
{
    StreamedBundleRequest* r = Create();
    EXPECT_EQ(r->owner, nullptr);
    bool ownerDestroyed = false, replacedDestroyed = false;
    OwnerStandIn* replaced = new OwnerStandIn(&replacedDestroyed);
    SetStreamedBundleRequestOwner(r, replaced);
    // Drops the creator's reference, leaving the record's as the last one. Setting the next owner
    // must therefore destroy this object at once.
    replaced->ReleaseVirtual();
    OwnerStandIn* owner = new OwnerStandIn(&ownerDestroyed);
    SetStreamedBundleRequestOwner(r, owner); // NOLINT(scoped-global): one record's field, replacing is the case
    EXPECT_TRUE(replacedDestroyed) << "a replaced owner is released";
    owner->ReleaseVirtual(); // the web request drops its own reference
    EXPECT_FALSE(ownerDestroyed) << "the record keeps its owner";

    // A third of the archive without the last flag: the download stays open, so the step below has
    // nothing to finish.
    FeedStreamedBundleRequest(r, m_Archive.data(), m_Archive.size() / 3, false);
    // The test's reference is gone after this, so r is not used again; the count of 1 shows the
    // registry still holding the record.
    ReleaseStreamedBundleRequest(r);
    UpdateStreamedBundleRequests();
    EXPECT_EQ(CountStreamedBundleRequests(), 1u);
    EXPECT_FALSE(ownerDestroyed);
    CleanupStreamedBundleRequests();
    EXPECT_EQ(CountStreamedBundleRequests(), 0u);
    EXPECT_TRUE(ownerDestroyed) << "released with the record";
}

// Four records fed on threads of their own while a fifth retains and releases them and the main
// thread runs the step. Cached, each record's cache entry was filled by an earlier download, so the
// feeding thread finds it and the finishing one opens it instead of converting.
TEST_F(StreamedBundleRequestTest, StressFeedersHoldersAndTheStepAtOnce)
{
    constexpr int kRecords = 4;
    for (const bool cached : {false, true})
    {
        SCOPED_TRACE(cached ? "cached" : "converted");
        if (cached)
            for (int i = 0; i < kRecords; ++i)
            {
                // Versions 10 to 13 are used again by the stress records below, so each of those
                // finds the entry filled here.
                StreamedBundleRequest* r = Create(0, true, 10 + i);
                Feed(r, m_Archive, m_Archive.size());
                while (!StreamedBundleRequestIsDone(r))
                    UpdateStreamedBundleRequests();
                GetPreloadManager().WaitForAllAsyncOperationsToComplete();
                ASSERT_TRUE(StreamedBundleRequestHasBundle(r)) << GetStreamedBundleRequestError(r).c_str();
                GetStreamedBundle(r)->Unload(true);
                ReleaseStreamedBundleRequest(r);
            }
        // Starts after the cache was filled, so the final count covers the stress records alone.
        ConsoleCapture console;
        StreamedBundleRequest* records[kRecords];
        for (int i = 0; i < kRecords; ++i)
            records[i] = Create(0, cached, 10 + i);
        std::atomic<int> fed{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kRecords; ++i)
            threads.emplace_back(
                [&, i]
                {
                    // Piece sizes are 64, 101, 138 and 175, so the feeders reach their ends after
                    // different numbers of calls.
                    Feed(records[i], m_Archive, 64 + 37 * i);
                    fed.fetch_add(1);
                });
        threads.emplace_back(
            [&]
            {
                // Runs until the four feeders are through. Each retain comes before its release
                // and the test's own reference stays, so this thread never drops the last one.
                while (fed.load() < kRecords)
                    for (StreamedBundleRequest* r : records)
                    {
                        RetainStreamedBundleRequest(r);
                        ReleaseStreamedBundleRequest(r);
                    }
            });
        // The main thread runs the step meanwhile and reads the flags.
        int done = 0;
        while (done < kRecords)
        {
            UpdateStreamedBundleRequests();
            // Counted afresh on each pass, so the loop ends only when one pass sees all four
            // records done.
            done = 0;
            for (StreamedBundleRequest* r : records)
                done += StreamedBundleRequestIsDone(r) ? 1 : 0;
        }
        for (std::thread& t : threads)
            t.join();
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        for (StreamedBundleRequest* r : records)
        {
            EXPECT_TRUE(StreamedBundleRequestHasBundle(r)) << GetStreamedBundleRequestError(r).c_str();
            AssetBundle* bundle = GetStreamedBundle(r);
            ReleaseStreamedBundleRequest(r);
            // HasBundle carries the check here; a null pointer is tolerated and just not unloaded.
            if (bundle != nullptr)
                bundle->Unload(true);
        }
        // One message per record when cached, four in all, and none when the downloads were
        // converted.
        EXPECT_EQ(console.Count("without converting the download"), cached ? size_t(kRecords) : 0u);
    }
}
} // namespace
