/*
 * Tests the on-disk download cache: entry folder names, info files, the background index, eviction
 * within a budget, staging folders and concurrent use. Each test runs with a temporary folder as
 * application home, in which entries are written directly to disk. The cache learns of such an
 * entry either when its index thread reads the folder or when AddIndexEntry reports it. Checks
 * that depend on the index therefore call WaitForIndex first. Sizes are compared with what the
 * folders hold, info files included.
 */
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"

#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace
{
class DownloadCacheTest : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        // The base class comes first because it provides the folder that the next line makes the
        // application home.
        TemporaryFolderTest::SetUp();
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Folder.c_str());
    }
    void TearDown() override
    {
        // The manager goes while the temporary home is still in place, so its shutdown still works
        // with the test's folder, and the next test starts with a new manager.
        ReleaseCachingManager();
        m_Home.reset();
    }

    // An entry folder of the "Shared" cache with a data file of `size` bytes and its info file.
    core::string MakeEntry(const char* name, size_t size, int64_t lastUsed)
    {
        const core::string folder = GetCachePath(AppendPathName("Shared", name).c_str(), true);
        EXPECT_FALSE(folder.empty());
        const std::string data(size, 'd');
        EXPECT_TRUE(WriteBufferToFile(data.data(), data.size(), AppendPathName(folder, "__data").c_str()));
        // The result is the number of bytes written, so anything above 0 means the info file
        // exists.
        EXPECT_GT(WriteEntryInfo(folder.c_str(), {core::string("__data")}, lastUsed), 0u);
        return folder;
    }

    static int64_t Now() { return static_cast<int64_t>(time(nullptr)); }

    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
};
} // namespace

TEST_F(DownloadCacheTest, EntryNamesTellPlacesAndVersionsApart)
{
    const uint8_t zero[16] = {};
    uint8_t version[16] = {};
    // Differs from the other array in the last byte only, so a name built from just the leading
    // bytes of the version would fail the final check.
    version[15] = 1;
    const core::string a = GetCacheEntryFolderName("https://one.example/a/x.bundle?t=1", zero);
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a, GetCacheEntryFolderName("https://one.example/a/x.bundle?t=2", zero)) << "the query is not part of it";
    EXPECT_EQ(a, GetCacheEntryFolderName("https://one.example/a/x.bundle#frag", nullptr));
    // Files of the same name from another host, path or scheme never share an entry.
    for (const char* other :
         {"https://two.example/a/x.bundle", "https://one.example/b/x.bundle", "http://one.example/a/x.bundle"})
        EXPECT_NE(a, GetCacheEntryFolderName(other, zero)) << other;
    EXPECT_NE(a, GetCacheEntryFolderName("https://one.example/a/x.bundle", version));
}

TEST_F(DownloadCacheTest, InfoFilesRoundTripSixtyFourBitTimesAndRefuseMalformedText)
{
    const core::string folder = Path("entry");
    ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    // Larger than 2147483647, so a signed 32-bit time could not hold it.
    const int64_t after2038 = 4102444800; // 2100-01-01
    const std::vector<core::string> names = {core::string("__data"), core::string("extra")};
    const uint32_t written = WriteEntryInfo(folder.c_str(), names, after2038);
    // The returned count is the length of the whole file, here 3 + 11 + 2 + 7 + 6 = 29 bytes.
    EXPECT_EQ(written, ReadText(AppendPathName(folder, "__info")).size());
    EXPECT_EQ(ReadText(AppendPathName(folder, "__info")), core::string("-1\n4102444800\n2\n__data\nextra\n"));
    int64_t time = 0;
    std::vector<core::string> read;
    ASSERT_TRUE(ReadEntryInfo(folder.c_str(), time, &read));
    EXPECT_EQ(time, after2038);
    EXPECT_EQ(read, names);

    // The lines are a marker, the time, the number of names, then the names. Too few names for the
    // count is an error while an additional one is tolerated, and a time of twenty digits does not
    // fit 64 bits.
    const std::pair<const char*, bool> texts[] = {
        {"-1\n100\n1\n__data\n", true},
        {"0\n100\n1\n__data\n", false},
        {"-1\n100\n2\n__data\n", false},
        {"-1\nabc\n1\n__data\n", false},
        {"-1\n100\n1\n", false},
        {"", false},
        {"-1\n100\n1\n__data\nmore\n", true},
        {"-1\n99999999999999999999\n1\nx\n", false},
    };
    for (const auto& t : texts)
    {
        WriteText(AppendPathName(folder, "__info"), t.first);
        // New for each text, so names read from an earlier one cannot hide a failed read.
        std::vector<core::string> out;
        EXPECT_EQ(ReadEntryInfo(folder.c_str(), time, &out), t.second) << t.first;
    }
    // Without names only the marker and the time are needed.
    WriteText(AppendPathName(folder, "__info"), "-5\n42\n");
    EXPECT_TRUE(ReadEntryInfo(folder.c_str(), time, nullptr));
    // The marker was -5 this time: a negative value other than -1 is accepted too, whereas 0 was
    // refused above.
    EXPECT_EQ(time, 42);
}

TEST_F(DownloadCacheTest, TheIndexThreadCountsEntriesAndDropsExpiredOnes)
{
    // The part after "@" is expected back as the version number, 3, in the index.
    const core::string fresh = MakeEntry("fresh@3", 100, Now() - 10);
    // Lies 100 seconds beyond the expiration delay, so the few moments the test takes do not
    // matter.
    const core::string old = MakeEntry("old", 200, Now() - DownloadCache::kExpirationDelay - 100);
    const core::string noInfo = GetCachePath("Shared/bare", true);
    WriteText(AppendPathName(noInfo, "blob"), "12345");

    // The cache is first asked for once the three folders exist, so its index thread can find
    // them.
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    EXPECT_TRUE(cache.IsIndexReady());
    EXPECT_FALSE(PathExists(old.c_str())) << "an entry unused for 150 days is deleted";
    const std::vector<CachedEntry> index = cache.GetIndexSnapshot();
    // The snapshot is ordered from oldest to newest, which the fixed positions below rely on.
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].path, noInfo) << "no readable time: oldest, never expired";
    EXPECT_EQ(index[0].size, 5);
    EXPECT_EQ(index[1].path, fresh);
    EXPECT_EQ(index[1].version, 3);
    // The size covers the whole folder: 100 bytes of data plus the length of the info file.
    EXPECT_EQ(index[1].size, static_cast<int64_t>(100 + ReadText(AppendPathName(fresh, "__info")).size()));
    EXPECT_EQ(cache.GetBytesUsed(), index[0].size + index[1].size);
    // The index thread wrote the cache's own info file.
    EXPECT_TRUE(Exists(AppendPathName(GetCachePath("Shared", false), "__info")));
    int64_t expiration = 0;
    EXPECT_TRUE(cache.ReadCacheInfo(expiration));
    EXPECT_GT(expiration, Now());
}

TEST_F(DownloadCacheTest, EvictionTakesTheOldestDeletableEntriesAndNeverLockedOnes)
{
    const core::string a = MakeEntry("a", 1000, Now() - 300);
    const core::string b = MakeEntry("b", 1000, Now() - 200);
    const core::string c = MakeEntry("c", 1000, Now() - 100);
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    const int64_t used = cache.GetBytesUsed();
    // Leaves ten bytes free, so any larger request has to evict something.
    cache.SetBudget(used + 10);
    EXPECT_LE(cache.GetAvailableSpace(), 10u);

    cache.LockEntry(a.c_str());
    // Ten bytes are free and 490 more are needed. Entry "a" is the oldest but locked, and removing
    // "b" with its 1000 bytes of data is enough, so "c" stays.
    EXPECT_TRUE(cache.FreeSpaceFor(500));
    EXPECT_TRUE(PathExists(a.c_str())) << "locked";
    EXPECT_FALSE(PathExists(b.c_str())) << "the oldest unlocked entry went first";
    EXPECT_TRUE(PathExists(c.c_str())) << "and no more than needed";

    // Asking for more than can be freed fails, still without touching the locked entry.
    EXPECT_FALSE(cache.FreeSpaceFor(static_cast<uint64_t>(used) * 10));
    EXPECT_TRUE(PathExists(a.c_str()));
    EXPECT_FALSE(PathExists(c.c_str()));
    cache.UnlockEntry(a.c_str());
    // With three entries of size s the budget is 3s + 10. While "a" remains only 2s + 10 is free,
    // so a request for 3s forces it out now that it is unlocked.
    EXPECT_TRUE(cache.FreeSpaceToFit(static_cast<uint64_t>(used)));
    EXPECT_FALSE(PathExists(a.c_str()));
    EXPECT_EQ(cache.GetBytesUsed(), 0);

    // A refreshed entry moves to the back of the line.
    const core::string d = MakeEntry("d", 10, Now() - 50);
    const core::string e = MakeEntry("e", 10, Now() - 40);
    // The index thread has already finished, so entries made after that have to be reported by
    // hand.
    cache.AddIndexEntry(d.c_str(), 10);
    cache.AddIndexEntry(e.c_str(), 10);
    // Until this call "d" was the older of the two and would have been evicted first.
    cache.UpdateEntryTime(d.c_str(), Now());
    // A budget equal to the bytes used leaves nothing free. Each entry is recorded with 10 bytes,
    // so evicting one of them meets the request below.
    cache.SetBudget(cache.GetBytesUsed());
    EXPECT_TRUE(cache.FreeSpaceToFit(10));
    EXPECT_TRUE(PathExists(d.c_str()));
    EXPECT_FALSE(PathExists(e.c_str()));
}

TEST_F(DownloadCacheTest, StagingFoldersMovesAndTheTempClean)
{
    ConsoleCapture console;
    const core::string staging = GetCachingTempPath();
    ASSERT_FALSE(staging.empty());
    EXPECT_TRUE(IsDirectoryCreated(staging.c_str()));
    // Asked for without creating it, because a move onto an existing folder is refused. The
    // parent, however, must be there, which the next line sees to.
    const core::string target = GetCachePath("Shared/moved", false);
    ASSERT_FALSE(GetCachePath("Shared", true).empty());
    EXPECT_TRUE(MoveCacheFolder(staging.c_str(), target.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(target.c_str()));
    const core::string second = GetCachingTempPath();
    // The first move has already created the target, so this one fails and leaves the second
    // staging folder where it was.
    EXPECT_FALSE(MoveCacheFolder(second.c_str(), target.c_str()));
    EXPECT_TRUE(console.Contains("destination exists"));

    // Left-over staging folders go at start-up unless their lock is held.
    GetCachingManager();
    // The failed move left this folder on disk, so its absence shows the clean-up done when the
    // manager starts.
    EXPECT_FALSE(PathExists(second.c_str()));
    EXPECT_EQ(GetDirectorySize(GetCachePath("Temp", false).c_str()), 0u);
}

TEST_F(DownloadCacheTest, StressTheIndexThreadAgainstWritersAndEviction)
{
    // Sixty entries with rising times, so the eviction order is fixed before the threads start.
    for (int i = 0; i < 60; ++i)
        MakeEntry(("entry" + std::to_string(i) + "@" + std::to_string(i)).c_str(), 64, Now() - 1000 + i);
    for (int round = 0; round < 4; ++round)
    {
        // A new cache starts its index thread; the main and another thread work on it meanwhile.
        GetCachingManager().SetCurrentCache("Shared", INT64_MAX, false);
        DownloadCache& cache = GetCachingManager().GetCurrentCache();
        // Atomic because the main thread sets it while the writer polls it.
        std::atomic<bool> stop{false};
        std::thread writer(
            [&]
            {
                for (int i = 0; !stop.load(); ++i)
                {
                    const core::string path = GetCachePath(("Shared/entry" + std::to_string(i % 60)).c_str(), false);
                    cache.LockEntry(path.c_str());
                    cache.UpdateEntryTime(path.c_str(), Now() + i);
                    cache.UnlockEntry(path.c_str());
                    (void)cache.GetAvailableSpace();
                }
            });
        for (int i = 0; i < 200; ++i)
        {
            (void)cache.GetBytesUsed();
            (void)cache.GetIndexSnapshot();
            (void)cache.IsIndexReady();
        }
        // The last round evicts while the writer is still running. Waiting first gives a complete
        // index, so the budget set from the bytes used is the real total.
        if (round == 3)
        {
            cache.WaitForIndex();
            cache.SetBudget(cache.GetBytesUsed());
            EXPECT_TRUE(cache.FreeSpaceFor(64 * 5));
        }
        // The writer holds a reference to the current cache, so it must end before the next round
        // replaces that cache.
        stop = true;
        writer.join();
        // Round 0-2: the cache is replaced while its thread may still be indexing.
    }
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    // Freeing 320 bytes takes at most five entries, as each holds 64 bytes of data plus its info
    // file. That leaves 55 of the 60, well above the bound.
    EXPECT_GE(cache.GetIndexSnapshot().size(), 50u);
}

// One record per entry folder, and the bytes used are what the folders hold: an entry committed
// again replaces its record, and a record whose folder went away goes at the next eviction
// instead of staying for ever.
TEST_F(DownloadCacheTest, OneRecordPerEntryAndStaleRecordsGoOnEviction)
{
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    // Waits before any entry exists, so the records checked below come from the AddIndexEntry
    // calls and not from the scan.
    cache.WaitForIndex();
    const core::string a = MakeEntry("a", 1000, Now() - 100);
    const int64_t sizeA = static_cast<int64_t>(GetDirectorySize(a.c_str()));
    // Adds the same folder three times. Appending blindly would give three records and three times
    // the size.
    for (int i = 0; i < 3; ++i)
        cache.AddIndexEntry(a.c_str(), static_cast<uint64_t>(sizeA));
    ASSERT_EQ(cache.GetIndexSnapshot().size(), 1u);
    EXPECT_EQ(cache.GetBytesUsed(), sizeA);

    const core::string b = MakeEntry("b", 1000, Now() - 50);
    cache.AddIndexEntry(b.c_str(), GetDirectorySize(b.c_str()));
    // Deletes the folder behind the cache's back; the record of "a" remains and still counts
    // towards the bytes used.
    ASSERT_TRUE(DeletePathRecursive(a.c_str()));
    cache.SetBudget(cache.GetBytesUsed());
    // The budget is the recorded size of both entries. Dropping the older, stale record frees
    // exactly sizeA, so "b" need not be touched.
    EXPECT_TRUE(cache.FreeSpaceToFit(static_cast<uint64_t>(sizeA)));
    EXPECT_TRUE(PathExists(b.c_str())) << "the stale record made the room";
    const std::vector<CachedEntry> index = cache.GetIndexSnapshot();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].path, b);
    EXPECT_EQ(cache.GetBytesUsed(), static_cast<int64_t>(GetDirectorySize(b.c_str())));
}

TEST_F(DownloadCacheTest, StressEntriesCommittedWhileTheIndexThreadReadsAreIndexedOnce)
{
    std::vector<core::string> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(MakeEntry(("entry" + std::to_string(i)).c_str(), 32, Now() - 1000 + i));
    for (int round = 0; round < 4; ++round)
    {
        // A new cache starts its index thread while another thread commits the same folders.
        GetCachingManager().SetCurrentCache("Shared", INT64_MAX, false);
        DownloadCache& cache = GetCachingManager().GetCurrentCache();
        std::thread committer(
            [&]
            {
                for (const core::string& e : entries)
                    cache.AddIndexEntry(e.c_str(), GetDirectorySize(e.c_str()));
            });
        // The committer has finished before the wait, so the snapshot holds the outcome of both
        // threads. Either may reach an entry first.
        committer.join();
        cache.WaitForIndex();
        const std::vector<CachedEntry> index = cache.GetIndexSnapshot();
        EXPECT_EQ(index.size(), entries.size());
        int64_t onDisk = 0;
        for (const core::string& e : entries)
            onDisk += static_cast<int64_t>(GetDirectorySize(e.c_str()));
        // An entry recorded by both threads would be counted twice here and exceed the size on
        // disk.
        EXPECT_EQ(cache.GetBytesUsed(), onDisk);
    }
}
