/*
 * Exercises an in-memory file system from three sides: through global paths, through a chain of
 * stacked file systems, and at the level of the byte stores that hold file contents. The fixture
 * mounts its own file system for "mem:/" before a test and unmounts it afterwards, so FileEntry
 * and FileAccessor calls on such paths reach it by lookup. The chain and byte store tests mount
 * nothing: they set handlers on entries by hand or allocate a store directly and end its use with
 * Release. Assertions that later steps depend on are fatal, the rest let the test run on.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/MemoryFileData.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
class MemoryFileSystemTest : public ::testing::Test
{
  protected:
    // Mounting passes the address of a fixture member, so TearDown has to unmount it before the
    // fixture object dies. Googletest builds a new fixture for every test, so no nodes carry over.
    void SetUp() override { ASSERT_TRUE(GetFileSystem().Mount(&m_Mem)); }
    void TearDown() override { GetFileSystem().Unmount(&m_Mem); }

    // True means opened, written and closed, in that order, as the chain stops at the first
    // failure. Close belongs to the result because the node stays locked to its writer until then.
    static bool Put(const char* path, const core::string& text)
    {
        FileAccessor a;
        uint64_t n = 0;
        return a.Open(path, kFileOpenWrite) && a.Write(text.size(), text.data(), &n) && a.Close();
    }
    // A failed read gives a marker text instead of an empty string, so a missing file cannot pass
    // for an empty one.
    static core::string Get(const char* path)
    {
        core::string out;
        return ReadFileToString(out, path) ? out : core::string("<missing>");
    }
    // The result of Enumerate is dropped: a folder that cannot be listed looks like an empty one
    // here. Paths keep the order of the listing, so a test that doesn't want to depend on it must
    // sort.
    static std::vector<core::string> List(const char* path, bool recursive)
    {
        FileEntry entry(path);
        FileListing list;
        entry.Enumerate(list, recursive, 0);
        std::vector<core::string> paths;
        for (auto& e : list)
            paths.push_back(e.path);
        return paths;
    }

    MemoryFileSystem m_Mem{"mem:/"};
};
} // namespace

TEST_F(MemoryFileSystemTest, KeysIgnoreLetterCaseAndListingsKeepTheCreatedSpelling)
{
    ASSERT_TRUE(FileEntry("mem:/Bundles").CreateDirectory());
    EXPECT_FALSE(FileEntry("mem:/BUNDLES").CreateDirectory());
    ASSERT_TRUE(Put("mem:/Bundles/A.bin", "abc"));
    EXPECT_EQ(Get("mem:/bundles/a.bin"), "abc");
    EXPECT_EQ(List("mem:/", true), (std::vector<core::string>{"mem:/Bundles", "mem:/Bundles/A.bin"}));
    EXPECT_TRUE(FileEntry("mem:/bundles").IsDirectory());

    // A path without the root lists relative names.
    FileEntry relative("bundles");
    // Without a root the mount lookup has nothing to match, so the handlers are set by hand and
    // the file system is called directly.
    relative.SetHandlers(&m_Mem, &m_Mem);
    FileListing list;
    ASSERT_TRUE(m_Mem.Enumerate(relative, list, true, nullptr, 0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].path, "Bundles/A.bin");
}

TEST_F(MemoryFileSystemTest, WriterHasTheNodeAloneUntilItCloses)
{
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/nothing", kFileOpenRead));
    FileAccessor writer;
    // Neither "deep" nor "deep/new" was created before; opening a file for writing does not need
    // its parent folders.
    ASSERT_TRUE(writer.Open("mem:/deep/new/file", kFileOpenWrite));
    EXPECT_TRUE(FileEntry("mem:/deep/new/file").IsLocked());
    for (FileOpenMode mode : {kFileOpenRead, kFileOpenWrite, kFileOpenReadWrite, kFileOpenAppend})
    {
        FileAccessor second;
        EXPECT_FALSE(second.Open("mem:/deep/new/file", mode)) << mode;
    }
    uint64_t n = 0;
    char buffer[4];
    // Write mode gives no read access. The refused read must leave the accessor usable, which the
    // write after it shows.
    EXPECT_FALSE(writer.Read(4, buffer, &n));
    EXPECT_TRUE(writer.Write(4, "data", &n));
    writer.Close();
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/deep/new/file", kFileOpenRead));
    EXPECT_FALSE(reader.Write(1, "x", &n));
    EXPECT_FALSE(reader.SetLength(0));
}

TEST_F(MemoryFileSystemTest, WriteTruncatesAndAppendExtends)
{
    ASSERT_TRUE(Put("mem:/f", "hello"));
    {
        // The inner scope ends the accessor before Get opens the same node. There is no Close call
        // here, so the test relies on the destructor to give up the lock.
        FileAccessor a;
        uint64_t n;
        ASSERT_TRUE(a.Open("mem:/f", kFileOpenAppend));
        a.Write(6, " world", &n);
    }
    EXPECT_EQ(Get("mem:/f"), "hello world");
    // The old 11 bytes must go on opening: writing over them without truncation would leave "xello
    // world".
    ASSERT_TRUE(Put("mem:/f", "x"));
    EXPECT_EQ(Get("mem:/f"), "x");
}

TEST_F(MemoryFileSystemTest, CopiesShareBytesUntilEitherSideIsWritten)
{
    ASSERT_TRUE(Put("mem:/a", "original"));
    FileEntry a("mem:/a"), b("mem:/b");
    ASSERT_TRUE(a.GetHandler()->Copy(a, b));
    EXPECT_EQ(Get("mem:/b"), "original");
    // The copy is written first and the source must keep its bytes; below, the source is written
    // and the second copy must keep them.
    ASSERT_TRUE(Put("mem:/b", "changed b"));
    EXPECT_EQ(Get("mem:/a"), "original");
    FileEntry c("mem:/c");
    ASSERT_TRUE(a.GetHandler()->Copy(a, c));
    ASSERT_TRUE(Put("mem:/a", "changed a"));
    EXPECT_EQ(Get("mem:/c"), "original");
}

TEST_F(MemoryFileSystemTest, DeletingAFolderLooksOnlyBelowIt)
{
    FileEntry folder("mem:/folder");
    ASSERT_TRUE(folder.CreateDirectory());
    // "mem:/folder.txt" starts with the same characters as "mem:/folder". A match on the bare
    // prefix would take it for content of the folder and refuse or widen the delete.
    ASSERT_TRUE(Put("mem:/folder.txt", "sibling"));
    EXPECT_TRUE(folder.Delete(false));
    EXPECT_EQ(Get("mem:/folder.txt"), "sibling");

    ASSERT_TRUE(folder.CreateDirectory());
    ASSERT_TRUE(Put("mem:/folder/inside", "x"));
    EXPECT_FALSE(folder.Delete(false));
    EXPECT_TRUE(folder.Delete(true));
    EXPECT_FALSE(FileEntry("mem:/folder/inside").Exists());
    // The root itself cannot be deleted, even recursively.
    EXPECT_FALSE(FileEntry("mem:/").Delete(true));
}

TEST_F(MemoryFileSystemTest, MovingAFolderMovesEverythingBelowIt)
{
    ASSERT_TRUE(FileEntry("mem:/Src").CreateDirectory());
    ASSERT_TRUE(Put("mem:/Src/One", "1"));
    // "Sub" gets no node of its own, so after the move the listing holds two files and no entry
    // for that folder.
    ASSERT_TRUE(Put("mem:/Src/Sub/Two", "2"));
    FileEntry from("mem:/Src"), to("mem:/Dst");
    ASSERT_TRUE(from.GetHandler()->Move(from, to));
    EXPECT_EQ(Get("mem:/dst/one"), "1");
    EXPECT_EQ(Get("mem:/dst/sub/two"), "2");
    EXPECT_FALSE(FileEntry("mem:/src").Exists());
    std::vector<core::string> listed = List("mem:/dst", true);
    std::sort(listed.begin(), listed.end());
    // The moved files are expected in lower case although they were put as "One" and "Sub/Two".
    EXPECT_EQ(listed, (std::vector<core::string>{"mem:/dst/one", "mem:/dst/sub/two"}));
}

TEST_F(MemoryFileSystemTest, DirectChildrenOnlyWithoutRecursion)
{
    ASSERT_TRUE(FileEntry("mem:/d").CreateDirectory());
    ASSERT_TRUE(Put("mem:/d/a", "a"));
    ASSERT_TRUE(Put("mem:/d/e/b", "b"));
    // A folder without a node of its own cannot be listed.
    FileListing none;
    EXPECT_FALSE(FileEntry("mem:/nofolder").Enumerate(none, false, 0));
    std::vector<core::string> direct = List("mem:/d", false);
    // Neither "e", which has no node, nor the deeper "e/b" shows up; only the file directly inside
    // is listed.
    EXPECT_EQ(direct, (std::vector<core::string>{"mem:/d/a"}));
}

TEST_F(MemoryFileSystemTest, SeekReadPastEndAndSizes)
{
    ASSERT_TRUE(Put("mem:/s", "0123456789"));
    FileAccessor a;
    ASSERT_TRUE(a.Open("mem:/s", kFileOpenRead));
    EXPECT_EQ(a.GetSize(), 10u);
    EXPECT_FALSE(a.Seek(11, kSeekBegin));
    // An offset from the end counts backwards: 10 - 3 gives position 7.
    EXPECT_TRUE(a.Seek(3, kSeekEnd));
    EXPECT_EQ(a.GetPosition(), 7u);
    char buffer[8];
    // Starting at 9 proves that the call itself sets the count to 0. Reading exactly at the end
    // succeeds with no bytes.
    uint64_t n = 9;
    EXPECT_TRUE(a.ReadAt(10, 4, buffer, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFileLength("mem:/s"), 10u);
}

TEST(HandlerChain, NewestHandlerIsAskedFirstAndListingsCombine)
{
    MemoryFileSystem older("mem:"), newer("mem:");
    HandlerChain chain;
    chain.AddHandler(&older);
    chain.AddHandler(&newer);
    // Writes straight into one file system, past the chain. A fatal assertion in here leaves the
    // lambda, not the test.
    auto put = [](MemoryFileSystem& fs, const char* path, const char* text)
    {
        FileEntry e(path);
        e.SetHandlers(&fs, &fs);
        uint64_t n;
        ASSERT_TRUE(fs.Open(e, kFileOpenWrite, 0));
        fs.Write(e, strlen(text), text, &n);
        fs.Close(e);
    };
    put(older, "mem:/both", "older");
    put(newer, "mem:/both", "newer");
    put(older, "mem:/only-old", "o");

    FileEntry both("mem:/both");
    both.SetHandlers(&chain, &chain);
    ASSERT_TRUE(chain.Open(both, kFileOpenRead, 0));
    // Opening through the chain records on the entry which file system took it, and the later Read
    // and Close go to that one.
    EXPECT_EQ(both.GetAccessorHandler(), static_cast<FileAccessorHandler*>(&newer));
    char buffer[8];
    uint64_t n = 0;
    both.GetAccessorHandler()->Read(both, 8, buffer, &n);
    EXPECT_EQ(std::string(buffer, n), "newer");
    both.GetAccessorHandler()->Close(both);

    FileEntry onlyOld("mem:/only-old");
    onlyOld.SetHandlers(&chain, &chain);
    EXPECT_TRUE(chain.Exists(onlyOld));
    EXPECT_EQ(chain.GetSize(onlyOld), 1u);

    FileEntry root("mem:/");
    root.SetHandlers(&chain, &chain);
    FileListing list;
    EXPECT_TRUE(chain.Enumerate(root, list, false, nullptr, 0));
    // "both" counts twice, once per file system, and "only-old" once: the chain does not merge
    // equal paths.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_STREQ(chain.GetName(), "Chain");
}

TEST(MemoryFileData, MultiBlockStoreGrowsSparselyAndShrinksByBlocks)
{
    MultiBlocksMemoryFileData* data = TARVO_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 8192);
    const char text[] = "tail";
    // With blocks of 8192 bytes, offset 20000 falls in the third one (16384 to 24575). The first
    // two were never written and must read as zeros.
    EXPECT_EQ(data->Write(20000, 4, text), 4u);
    EXPECT_EQ(data->GetSize(), 20004u);
    std::vector<char> head(20000, 'x');
    EXPECT_EQ(data->Read(0, head.size(), head.data()), 20000u);
    EXPECT_TRUE(std::all_of(head.begin(), head.end(), [](char c) { return c == 0; }));

    std::vector<char> pattern(20000);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(i * 13);
    data->Write(0, pattern.size(), pattern.data());
    data->SetSize(10000);
    std::vector<char> back(10000);
    // Asks for 20000 bytes with room for 10000, so the read has to stop at the new size or it
    // would overrun the vector.
    EXPECT_EQ(data->Read(0, 20000, back.data()), 10000u);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), pattern.begin()));

    void* contiguous = nullptr;
    EXPECT_TRUE(data->LockContiguous(&contiguous));
    EXPECT_EQ(memcmp(contiguous, pattern.data(), 10000), 0);
    data->UnlockContiguous(contiguous);
    data->Release();
}

TEST(MemoryFileData, BorrowedSingleBlockCutsWritesAtItsCapacityUntilItOwnsACopy)
{
    char buffer[100] = {};
    SingleBlockMemoryFileData* data = TARVO_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, buffer, 100, false);
    char fifty[50];
    memset(fifty, 'q', sizeof fifty);
    // Offset 80 in a capacity of 100 leaves room for 20 of the 50 bytes.
    EXPECT_EQ(data->Write(80, 50, fifty), 20u);
    EXPECT_EQ(buffer[99], 'q');
    data->SetSize(200);
    EXPECT_EQ(data->Write(80, 50, fifty), 50u);
    EXPECT_EQ(buffer[0], 0);
    MemoryFileData* copy = data->Clone();
    EXPECT_EQ(copy->GetSize(), 200u);
    copy->Release();
    data->Release();
}

TEST(MemoryFileData, RingBufferHandsBytesFromWriterToReaderWithinItsBlockLimit)
{
    RingBufferMemoryFileData* ring = TARVO_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    ring->SetUnlimited(false);
    const uint64_t total = 10 * RingBufferMemoryFileData::kBlockSize + 123;
    std::thread writer(
        [&]
        {
            std::vector<uint8_t> chunk(5000);
            for (uint64_t done = 0; done < total;)
            {
                uint64_t n = std::min<uint64_t>(chunk.size(), total - done);
                for (uint64_t i = 0; i < n; ++i)
                    chunk[i] = static_cast<uint8_t>((done + i) % 251);
                ASSERT_EQ(ring->Write(0, n, chunk.data()), n);
                done += n;
            }
            ring->FinishWriting();
        });
    std::vector<uint8_t> in(4096);
    bool ok = true;
    for (uint64_t done = 0; done < total;)
    {
        uint64_t n = std::min<uint64_t>(in.size(), total - done);
        ASSERT_EQ(ring->Read(done, n, in.data()), n);
        for (uint64_t i = 0; i < n; ++i)
            ok &= in[i] == static_cast<uint8_t>((done + i) % 251);
        done += n;
        // Releasing consumed bytes makes room for the writer. Without it the writer would wait at
        // the block limit while this loop waits for more data.
        ring->ReleaseBefore(done);
    }
    writer.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(ring->GetSize(), total);
    // Past the end of a finished stream a read returns once waiting is switched off.
    std::thread late([&] { EXPECT_EQ(ring->Read(total, 10, in.data()), 0u); });
    ring->SetWaiting(false);
    late.join();
    ring->Release();
}

TEST(MemoryFileData, RingBufferWriterBlockedOnTheLimitStopsWhenWaitingEnds)
{
    RingBufferMemoryFileData* ring = TARVO_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    ring->SetUnlimited(false);
    std::vector<uint8_t> data(6 * RingBufferMemoryFileData::kBlockSize, 7);
    uint64_t written = 0;
    std::thread writer([&] { written = ring->Write(0, data.size(), data.data()); });
    // This may run before the writer reaches the limit. The check for at least four blocks holds
    // either way, since written is read after the join.
    ring->SetWaiting(false);
    writer.join();
    EXPECT_LT(written, data.size());
    EXPECT_GE(written, 4 * RingBufferMemoryFileData::kBlockSize);
    ring->Release();
}
