/*
 * Exercises the local file handler through accessors, entries and raw File objects, and checks the
 * results on the real disk. Tests set up files with plain system calls, act through one of those
 * layers, then compare contents, positions, error codes and what exists afterwards. Where the
 * outcome depends on who runs the test or on another holder of a file, they fork, start a thread
 * or open a second descriptor. The path tests work on text under a scoped current directory.
 */
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Gives tests direct access to the handler that the global file system owns, so the reference must
// not be deleted.
LocalFileSystemHandler& Local()
{
    return *GetFileSystem().GetLocalFileSystem();
}

// Keeps the listing's order, which lets a test compare the positions of two paths.
std::vector<core::string> ListedPaths(const FileListing& list)
{
    std::vector<core::string> paths;
    for (const FileListingEntry& e : list)
        paths.push_back(e.path);
    return paths;
}
} // namespace

class LocalFileSystemTest : public TemporaryFolderTest
{
};

TEST_F(LocalFileSystemTest, OpenModesCreateTruncateAppendAndReportMissingFiles)
{
    FileAccessor missing;
    EXPECT_FALSE(missing.Open(Path("none").c_str(), kFileOpenRead));
    EXPECT_EQ(missing.GetEntry().GetError(), kFileErrorNotFound);
    // The entry keeps its handler after a failed open: the path was resolved and just the file was
    // missing.
    EXPECT_EQ(missing.GetEntry().GetHandler(), static_cast<FileSystemHandler*>(&Local()));

    {
        FileAccessor rw;
        ASSERT_TRUE(rw.Open(Path("created").c_str(), kFileOpenReadWrite));
        uint64_t n = 0;
        EXPECT_TRUE(rw.Write(5, "hello", &n));
        EXPECT_EQ(n, 5u);
        EXPECT_TRUE(rw.Close());
    }
    {
        // This accessor is not closed by hand. Leaving the block must be enough for the three
        // bytes to be in the file when it is read next.
        FileAccessor append;
        ASSERT_TRUE(append.Open(Path("created").c_str(), kFileOpenAppend));
        uint64_t n = 0;
        EXPECT_TRUE(append.Write(3, "!!!", &n));
    }
    EXPECT_EQ(ReadText(Path("created")), "hello!!!");
    {
        FileAccessor truncating;
        // Nothing is written here: opening for writing is by itself what empties the file.
        ASSERT_TRUE(truncating.Open(Path("created").c_str(), kFileOpenWrite));
    }
    EXPECT_EQ(ReadText(Path("created")), "");
}

// A file its user may write but not read: the read/write open fails and must not fall back to
// creating (truncating) it. Root reads everything, so as root the open runs in a child process
// that has dropped to an unprivileged user.
TEST_F(LocalFileSystemTest, ReadWriteOpenNeverTruncatesAFileItCannotRead)
{
    const core::string path = Path("writeonly");
    WriteText(path, "precious");
    // Mode 0200 grants the owner writing but not reading, so an open for both must be denied while
    // a plain write open could succeed and truncate.
    chmod(path.c_str(), 0200);
    const bool root = geteuid() == 0;
    if (!root)
    {
        FileAccessor accessor;
        EXPECT_FALSE(accessor.Open(path.c_str(), kFileOpenReadWrite));
        EXPECT_EQ(accessor.GetEntry().GetError(), kFileErrorAccessDenied);
    }
    else
    {
        const uid_t nobody = 65534;
        // The unprivileged user becomes the owner, so the write bit applies to it and the missing
        // read permission is the sole obstacle.
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
        // Mode 0711 lets other users pass through the folder to a name they know. Without it the
        // child would be denied at the folder and the test would prove nothing about the file.
        ASSERT_EQ(chmod(m_Folder.c_str(), 0711), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The group goes first, because a process that has given up the root user may no
            // longer change its group.
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(2);
            FileAccessor accessor;
            const bool opened = accessor.Open(path.c_str(), kFileOpenReadWrite);
            const bool denied = accessor.GetEntry().GetError() == kFileErrorAccessDenied;
            // The child reports by exit code, as a failed expectation in it would not reach the
            // parent's results. 0 means denied as expected, 1 a wrong outcome and 2 that the
            // privileges could not be dropped.
            _exit(!opened && denied ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Read permission must return before the contents can be compared.
    chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadText(path), "precious");
}

TEST_F(LocalFileSystemTest, ReadWriteOpenKeepsExistingContents)
{
    WriteText(Path("data"), "abcdef");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("data").c_str(), kFileOpenReadWrite));
    char buffer[6];
    uint64_t n = 0;
    EXPECT_TRUE(accessor.Read(6, buffer, &n));
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
}

TEST_F(LocalFileSystemTest, ReadAtEndAndSeekOrigins)
{
    WriteText(Path("f"), "0123456789");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("f").c_str(), kFileOpenRead));
    char buffer[16];
    // Starting at 99 shows that the call really stores a zero count.
    uint64_t n = 99;
    EXPECT_TRUE(accessor.ReadAt(10, 4, buffer, &n));
    EXPECT_EQ(n, 0u);
    // At the end of the file a positioned read succeeds with 0 bytes, but a sequential one answers
    // false. The error stays kFileErrorNone, which tells the end of the file from a real failure.
    EXPECT_FALSE(accessor.Read(4, buffer, &n));
    EXPECT_EQ(accessor.GetEntry().GetError(), kFileErrorNone);
    EXPECT_TRUE(accessor.Seek(0, kSeekEnd));
    EXPECT_EQ(accessor.GetPosition(), 10u);
    // Offsets from the end are negative going backwards: 10 - 3 is 7.
    EXPECT_TRUE(accessor.Seek(-3, kSeekEnd));
    EXPECT_EQ(accessor.GetPosition(), 7u);
    // Origin 0 counts from the start: the position was 7 and becomes 2, not 9.
    EXPECT_TRUE(accessor.Seek(2, static_cast<FileSeekOrigin>(0)));
    EXPECT_EQ(accessor.GetPosition(), 2u);
    EXPECT_EQ(accessor.GetSize(), 10u);
}

TEST_F(LocalFileSystemTest, PositionedReadsLeaveThePositionBehindTheRange)
{
    WriteText(Path("p"), "abcdefghij");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("p").c_str(), kFileOpenReadWrite));
    char buffer[4];
    uint64_t n = 0;
    // Reading 3 bytes at offset 2 leaves the position at 5, so the next sequential read starts
    // with "f".
    ASSERT_TRUE(accessor.ReadAt(2, 3, buffer, &n));
    EXPECT_EQ(accessor.GetPosition(), 5u);
    ASSERT_TRUE(accessor.Read(2, buffer, &n));
    EXPECT_EQ(std::string(buffer, 2), "fg");
    ASSERT_TRUE(accessor.ReadAt(0, 1, buffer, &n));
    // The one-byte read at 0 has left the position at 1, so "XY" replaces "bc".
    ASSERT_TRUE(accessor.Write(2, "XY", &n));
    // A positioned read after a write sees the written bytes.
    ASSERT_TRUE(accessor.ReadAt(0, 4, buffer, &n));
    EXPECT_EQ(std::string(buffer, 4), "aXYd");
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadText(Path("p")), "aXYdefghij");
}

TEST(LocalFileSystemPaths, ParentAndFileNameAndAbsoluteForms)
{
    LocalFileSystemHandler& local = Local();
    core::string parent;
    // Trailing slashes are dropped before the last component is removed. Unlike ParentPath, this
    // form gives an empty parent for "/a", and a name without a slash answers false.
    EXPECT_TRUE(local.GetParentPath("/a/b//", parent));
    EXPECT_EQ(parent, "/a");
    EXPECT_TRUE(local.GetParentPath("/a", parent));
    EXPECT_EQ(parent, "");
    EXPECT_FALSE(local.GetParentPath("name", parent));
    EXPECT_STREQ(local.GetFileName("dir/sub/name.ext"), "name.ext");
    EXPECT_STREQ(local.GetFileName("name"), "name");
    EXPECT_STREQ(local.GetFileName("dir\\name"), "name");

    {
        const ScopedCurrentDirectory data("/data");
        EXPECT_EQ(local.ToAbsolutePath("x"), "/data/x");
        EXPECT_EQ(local.ToAbsolutePath("/y"), "/y");
    }
    const char* home = getenv("HOME");
    // An unset or empty HOME gives "~" nothing to expand to, so the check is left out then.
    if (home && *home)
    {
        EXPECT_EQ(local.ToAbsolutePath("~/x"), core::string(home) + "/x");
    }
}

TEST_F(LocalFileSystemTest, EnumerateListsSubFolderItemsAfterTheFolderAndNeverFollowsLinkLoops)
{
    mkdir(Path("sub").c_str(), 0755);
    WriteText(Path("sub/inner"), "x");
    WriteText(Path("top"), "y");
    // A link back up: following it would recurse forever.
    ASSERT_EQ(symlink(m_Folder.c_str(), Path("sub/loop").c_str()), 0);

    FileEntry folder(m_Folder);
    FileListing list;
    ASSERT_TRUE(folder.Enumerate(list, true, 0));
    std::vector<core::string> paths = ListedPaths(list);
    // The four are sub, sub/inner, sub/loop and top. The link is listed as an item, but nothing
    // below it is.
    EXPECT_EQ(paths.size(), 4u);
    auto sub = std::find(paths.begin(), paths.end(), Path("sub"));
    ASSERT_NE(sub, paths.end());
    auto inner = std::find(paths.begin(), paths.end(), Path("sub/inner"));
    ASSERT_NE(inner, paths.end());
    // Both iterators point into the same vector, so the greater one stands later in the listing.
    EXPECT_GT(inner, sub);
    EXPECT_NE(std::find(paths.begin(), paths.end(), Path("sub/loop")), paths.end());

    FileListing none;
    FileEntry missing(Path("missing"));
    EXPECT_FALSE(missing.Enumerate(none, false, 0));
}

TEST_F(LocalFileSystemTest, DeleteReportsTheRealOutcome)
{
    mkdir(Path("full").c_str(), 0755);
    WriteText(Path("full/a"), "a");
    mkdir(Path("full/deeper").c_str(), 0755);
    WriteText(Path("full/deeper/b"), "b");
    FileEntry folder(Path("full"));
    // A plain delete must refuse a folder that has contents and leave them untouched. The
    // recursive one removes both levels, and a repeat on the vanished path answers false through
    // each of the three calls.
    EXPECT_FALSE(folder.Delete(false));
    EXPECT_TRUE(Exists(Path("full/a")));
    EXPECT_TRUE(folder.DeleteRecursive());
    EXPECT_FALSE(Exists(Path("full")));

    FileEntry missing(Path("full"));
    EXPECT_FALSE(missing.DeleteRecursive());
    EXPECT_FALSE(DeletePathRecursive(Path("full").c_str()));
    EXPECT_FALSE(DeleteExistingPath(Path("full").c_str(), true));

    // A link to a folder goes as a link; the folder it names stays.
    mkdir(Path("kept").c_str(), 0755);
    WriteText(Path("kept/file"), "k");
    symlink(Path("kept").c_str(), Path("link").c_str());
    FileEntry link(Path("link"));
    // The flag asks for recursion, yet it must not reach through the link into the folder behind
    // it.
    EXPECT_TRUE(link.Delete(true));
    EXPECT_TRUE(Exists(Path("kept/file")));
}

TEST_F(LocalFileSystemTest, RealPathResolvesLinksIntoAnAllocatedResult)
{
    mkdir(Path("real").c_str(), 0755);
    symlink(Path("real").c_str(), Path("alias").c_str());
    // The path resolves alias to real, steps up to the temporary folder and takes alias again, so
    // it ends at real.
    FileEntry entry(Path("alias/../alias"));
    FileEntry out;
    ASSERT_TRUE(entry.GetRealPath(out));
    // Comparing with realpath instead of the plain path allows for links in the temporary folder's
    // own path. With a null buffer it allocates the result, which is freed below.
    char* expected = realpath(Path("real").c_str(), nullptr);
    EXPECT_STREQ(out.GetPath(), expected);
    free(expected);
    FileEntry missing(Path("nope"));
    EXPECT_FALSE(missing.GetRealPath(out));
}

TEST_F(LocalFileSystemTest, CopyHandlesEmptyAndMultiBufferFiles)
{
    WriteText(Path("empty"), "");
    FileEntry from(Path("empty")), to(Path("empty-copy"));
    EXPECT_TRUE(from.GetHandler()->Copy(from, to));
    EXPECT_TRUE(Exists(Path("empty-copy")));
    EXPECT_EQ(ReadText(Path("empty-copy")), "");

    // 200,000 bytes are meant to take more than one pass of the copy buffer. The values wrap
    // around, with i = 37 giving 259 stored as 3, and include zero bytes, so a copy that stopped
    // at a zero would fail.
    core::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    WriteText(Path("big"), big);
    FileEntry bigFrom(Path("big")), bigTo(Path("big-copy"));
    EXPECT_TRUE(bigFrom.GetHandler()->Copy(bigFrom, bigTo));
    EXPECT_EQ(ReadText(Path("big-copy")), big);
}

TEST_F(LocalFileSystemTest, LockedFilesAreSeenAsLocked)
{
    WriteText(Path("lockme"), "x");
    EXPECT_FALSE(IsPathLocked(Path("lockme").c_str()));
    int fd = open(Path("lockme").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file, not to the process. A second open of the same path
    // therefore meets it even within this program, and a read-only descriptor is enough to take
    // it.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsPathLocked(Path("lockme").c_str()));
    // A folder is locked when something in it is.
    EXPECT_TRUE(IsPathLocked(m_Folder.c_str()));
    flock(fd, LOCK_UN);
    close(fd);
    EXPECT_FALSE(IsPathLocked(Path("lockme").c_str()));
}

TEST_F(LocalFileSystemTest, LockKeepsTheFileOpenUntilReleased)
{
    FileEntry holder(Path("lockfile"));
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_NE(holder.GetOpenFile(), nullptr);
    FileEntry contender(Path("lockfile"));
    // The second entry is refused at once instead of waiting, and must not keep the file open
    // after the refusal. When the holder releases, its own file is closed and the contender can
    // lock.
    EXPECT_FALSE(contender.Lock(kFileLockExclusive));
    EXPECT_EQ(contender.GetOpenFile(), nullptr);
    EXPECT_TRUE(holder.Lock(kFileLockRelease));
    EXPECT_EQ(holder.GetOpenFile(), nullptr);
    EXPECT_TRUE(contender.Lock(kFileLockShared));
    EXPECT_TRUE(contender.Lock(kFileLockRelease));
}

TEST_F(LocalFileSystemTest, RetryingOpenWaitsForAFileThatAppearsLater)
{
    File once;
    // With 0 as the last argument a missing file fails right away. With 0x2 below, the open keeps
    // trying until the file appears.
    EXPECT_FALSE(once.Open(Path("late").c_str(), kFileOpenRead, 0));
    EXPECT_FALSE(once.IsOpen());

    core::string late = Path("late");
    std::thread maker(
        [late]
        {
            // The delay of 300 ms gives the open below time to find the file missing at first.
            usleep(300000);
            std::ofstream(late.c_str()) << "here";
        });
    File retrying;
    EXPECT_TRUE(retrying.Open(late.c_str(), kFileOpenRead, 0x2));
    // Joining first guarantees that the thread has written and closed the file, so the read finds
    // the full 4 bytes.
    maker.join();
    char buffer[4];
    EXPECT_EQ(retrying.Read(buffer, 4), 4u);
    EXPECT_EQ(retrying.GetPosition(), 4u);
    EXPECT_TRUE(retrying.Close());
}

TEST_F(LocalFileSystemTest, StandardFoldersLiveUnderTheApplicationHome)
{
    LocalFileSystemHandler& local = Local();
    {
        const ScopedPlatformApplicationHome home(Path("home").c_str());
        const ScopedPlatformBundlePath bundle(Path("bundle").c_str());
        EXPECT_EQ(local.GetLibraryFolder(), Path("home/Library"));
        EXPECT_EQ(local.GetCachesFolder(), Path("home/Caches"));
        // No line in this test creates Library or Caches, so asking for the folders has to. The
        // application, data and managed folders are checked as paths under the bundle.
        EXPECT_TRUE(IsDirectoryCreated(Path("home/Library").c_str()));
        EXPECT_TRUE(IsDirectoryCreated(Path("home/Caches").c_str()));
        EXPECT_EQ(local.GetApplicationFolder(), Path("bundle"));
        EXPECT_EQ(local.GetDataFolder(), Path("bundle/Data"));
        EXPECT_EQ(local.GetManagedFolder(), Path("bundle/Data/Managed"));
    }
    uint64_t space = 0;
    EXPECT_TRUE(local.GetAvailableDiskSpace(m_Folder.c_str(), space));
    EXPECT_GT(space, 0u);
}
