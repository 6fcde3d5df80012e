/*
 * Checks the whole-file, range, path, listing, copy and move helpers against real files in a
 * temporary folder, and a few of them against the "mem:/" file system. A test builds a small tree,
 * calls one helper, then reads the disk back through the fixture, so a wrong answer and a wrong
 * effect both show. Several tests bend process-wide state such as signals, the file-size limit or
 * the sync watcher, and must put it back before asserting. The program's own fsync records the
 * order of flushes for one test near the end. Tests that cross file systems use a second fixture
 * that acquires and releases the memory one.
 */
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class FileUtilitiesTest : public TemporaryFolderTest
{
};

// The replacement must leave no sibling ending in ".tmp", a zero-length write must succeed and
// empty the file, and a missing parent folder must make the write fail rather than be created.
TEST_F(FileUtilitiesTest, WholeFileWritesReplaceTheFileThroughATemporary)
{
    const core::string path = Path("saved");
    WriteText(path, "old contents");
    const core::string text = "new contents";
    ASSERT_TRUE(WriteBufferToFile(text.data(), text.size(), path.c_str()));
    EXPECT_EQ(ReadText(path), text);
    EXPECT_FALSE(Exists(path + ".tmp"));
    ASSERT_TRUE(WriteBufferToFile("", 0, path.c_str()));
    EXPECT_EQ(ReadText(path), "");
    EXPECT_FALSE(WriteBufferToFile("x", 1, Path("no/such/folder/file").c_str()));
}

// A file-size limit makes the kernel refuse writes past it (EFBIG), like a full disk does.
TEST_F(FileUtilitiesTest, AFailedWholeFileWriteAnswersFalseAndKeepsTheOldFile)
{
    const core::string path = Path("settings");
    WriteText(path, "old contents");
    // 1 << 20 is 1,048,576 bytes against a limit of 65,536, so the write is cut off after a
    // sixteenth of the data.
    core::string big(1 << 20, 'z');

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ would kill the test program. Ignored, it lets the write return an error
    // that the helper has to notice.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Lowering just the soft limit leaves the hard one in place, so an unprivileged process can
    // raise it again afterwards.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept in a variable and judged after the limit and the signal handler are back.
    // An assertion that returned early from here would leave later tests with the small limit.
    const bool written = WriteBufferToFile(big.data(), big.size(), path.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadText(path), "old contents");
    EXPECT_FALSE(Exists(path + ".tmp"));
}

TEST_F(FileUtilitiesTest, RangeReadsSucceedOnlyWhenTheWholeRangeArrives)
{
    WriteText(Path("r"), "0123456789");
    char buffer[8] = {};
    EXPECT_TRUE(ReadFileRange(Path("r").c_str(), buffer, 2, 4));
    EXPECT_EQ(std::string(buffer, 4), "2345");
    // The file has 10 bytes, so offset 8 leaves 2 of the 4 wanted. A partial range counts as
    // failure, just like an offset beyond the end or a missing file.
    EXPECT_FALSE(ReadFileRange(Path("r").c_str(), buffer, 8, 4));
    EXPECT_FALSE(ReadFileRange(Path("r").c_str(), buffer, 20, 1));
    EXPECT_FALSE(ReadFileRange(Path("missing").c_str(), buffer, 0, 1));
}

TEST_F(FileUtilitiesTest, ReadFileToStringReadsWholeFilesAndLeavesOutputOnFailure)
{
    WriteText(Path("e"), "");
    // The marker text tells two outcomes apart: reading an empty file succeeds and clears the
    // string, while a failed read must leave the string as it was.
    core::string out = "keep";
    EXPECT_TRUE(ReadFileToString(out, Path("e").c_str()));
    EXPECT_EQ(out, "");
    WriteText(Path("t"), "text");
    EXPECT_TRUE(ReadFileToString(out, Path("t").c_str()));
    EXPECT_EQ(out, "text");
    out = "keep";
    EXPECT_FALSE(ReadFileToString(out, Path("missing").c_str()));
    EXPECT_EQ(out, "keep");
}

// PathExists accepts a file or a folder, whereas FileExists and IsDirectoryCreated each insist on
// their own kind. The Ensure helpers fail when the name is taken by the other kind instead of
// replacing it, and EnsureFile creates an empty file where there was nothing. Deleting an absent
// path answers false.
TEST_F(FileUtilitiesTest, PathQueriesAndEnsureOperations)
{
    mkdir(Path("dir").c_str(), 0755);
    WriteText(Path("file"), "f");
    EXPECT_FALSE(PathExists(""));
    EXPECT_TRUE(PathExists(Path("dir").c_str()));
    EXPECT_FALSE(FileExists(Path("dir").c_str()));
    EXPECT_TRUE(FileExists(Path("file").c_str()));
    EXPECT_FALSE(IsDirectoryCreated(Path("file").c_str()));
    EXPECT_FALSE(EnsureDirectory(Path("file").c_str(), false));
    EXPECT_FALSE(EnsureFile(Path("dir").c_str()));
    EXPECT_TRUE(EnsureFile(Path("new").c_str()));
    EXPECT_EQ(GetFileLength(Path("new").c_str()), 0u);
    EXPECT_EQ(GetFileLength(Path("file").c_str()), 1u);
    EXPECT_FALSE(DeleteExistingPath(Path("absent").c_str(), false));
}

TEST_F(FileUtilitiesTest, RelativeNamesStayInsideTheirFolderLexicallyAndThroughLinks)
{
    // Dots matter when they form a whole component, so "a..b/..c" passes. Any ".." component is
    // refused, even in "a/../x", which would end up inside the folder again. A backslash separates
    // components too, and an empty name, a leading slash or "~/" is refused.
    const std::pair<const char*, bool> names[] = {
        {"clip.bin", true},     {"a/b/clip.bin", true}, {"./clip.bin", true}, {"a..b/..c", true}, {"", false},
        {"/etc/passwd", false}, {"~/x", false},         {"..", false},        {"../x", false},    {"a/../x", false},
        {"a/b/../../x", false}, {"a\\..\\x", false},    {"a/..", false},
    };
    for (const auto& [name, plain] : names)
        EXPECT_EQ(IsPlainRelativePath(name), plain) << name;
    EXPECT_FALSE(IsPlainRelativePath(nullptr));

    mkdir(Path("data").c_str(), 0755);
    mkdir(Path("data/inner").c_str(), 0755);
    WriteText(Path("data/inner/clip.bin"), "c");
    WriteText(Path("secret"), "s");
    // Relative link targets resolve from the folder holding the link. "inside" therefore lands on
    // data/inner/clip.bin, while "../secret" climbs out of data to the file beside it.
    ASSERT_EQ(symlink("inner/clip.bin", Path("data/inside").c_str()), 0);
    ASSERT_EQ(symlink("../secret", Path("data/outside").c_str()), 0);
    // This link names the parent of data, so data/up/secret is textually below data but really is
    // the outside file.
    ASSERT_EQ(symlink("..", Path("data/up").c_str()), 0);
    // "data2" begins with the text "data". A comparison that ignored the component boundary would
    // take its files for members of data.
    mkdir(Path("data2").c_str(), 0755);
    WriteText(Path("data2/clip.bin"), "d");
    const core::string data = Path("data");
    // The check follows links before it decides. A path that names nothing answers false even when
    // its text lies below data, and so does a path tested against a folder that does not exist.
    const std::pair<core::string, bool> paths[] = {
        {Path("data/inner/clip.bin"), true}, {Path("data/inside"), true},     {Path("data/inner"), true},
        {Path("data/outside"), false},       {Path("data/up/secret"), false}, {Path("data2/clip.bin"), false},
        {Path("data/missing"), false},       {Path("secret"), false},
    };
    for (const auto& [path, inside] : paths)
        EXPECT_EQ(IsPathInsideFolder(path.c_str(), data.c_str()), inside) << path.c_str();
    EXPECT_FALSE(IsPathInsideFolder(Path("data/inner/clip.bin").c_str(), Path("none").c_str()));
}

// Starting with "a" alone, asking for a/b/c must make both missing levels. A file in the way stops
// the call, whether it is the last component or a parent. EnsureDirectory builds parents as well
// when its flag is true.
TEST_F(FileUtilitiesTest, CreateDirectoryRecursiveMakesMissingParentsAndStopsAtFiles)
{
    mkdir(Path("a").c_str(), 0755);
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c").c_str()));
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b/c").c_str()));
    WriteText(Path("a/file"), "x");
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file").c_str()));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file/sub").c_str()));
    EXPECT_TRUE(EnsureDirectory(Path("x/y").c_str(), true));
}

TEST_F(FileUtilitiesTest, ListDirectoryNameFormsAndRealOutcome)
{
    WriteText(Path("one"), "1");
    mkdir(Path("two").c_str(), 0755);
    // The three sets receive the same two entries in different name forms: 0 gives names relative
    // to the current directory, 2 gives full paths, and 1 gives names relative to the base passed
    // last.
    StringSet relative, full, based;
    {
        // Form 0 depends on the current directory, so it is set to the listed folder for the
        // duration of this block, which makes the expected names plain "one" and "two".
        const ScopedCurrentDirectory here(m_Folder.c_str());
        EXPECT_TRUE(ListDirectory(m_Folder.c_str(), 0, relative, 0));
        EXPECT_TRUE(ListDirectory(m_Folder.c_str(), 0, full, 2));
        EXPECT_TRUE(ListDirectory(m_Folder.c_str(), 0, based, 1, "/tmp"));
    }
    EXPECT_EQ(relative, (StringSet{"one", "two"}));
    EXPECT_EQ(full, (StringSet{Path("one"), Path("two")}));
    // "/tmp/" is 5 characters long, so substr(5) turns /tmp/abc/one into abc/one. This needs the
    // temporary folder to lie under /tmp.
    EXPECT_EQ(based.count(Path("one").substr(5)), 1u);

    StringSet none;
    EXPECT_FALSE(ListDirectory(Path("missing").c_str(), 0, none, 2));
    EXPECT_TRUE(none.empty());
}

// With 0 as the last argument the answer is an empty string. With 3 it is the path of a folder
// that exists, named by the prefix plus 32 lower-case hex digits.
TEST_F(FileUtilitiesTest, TemporaryCacheDirectoriesGetThirtyTwoHexDigits)
{
    EXPECT_EQ(CreateTemporaryCacheDirectory(Path("c-").c_str(), 0), "");
    core::string made = CreateTemporaryCacheDirectory(Path("c-").c_str(), 3);
    ASSERT_EQ(made.size(), Path("c-").size() + 32);
    EXPECT_TRUE(IsDirectoryCreated(made.c_str()));
    // The search starts behind the prefix, because the prefix itself holds slashes and other
    // characters that are not hex digits.
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef", Path("c-").size()), core::string::npos);
}

TEST(FileUtilities, ParentPathAndAppendPathName)
{
    // Trailing and doubled slashes do not count as components: "/a/b/" has the parent "/a" and
    // "a//b" has "a". The root stays "/" as the parent of "/a", while a bare name has an empty
    // parent.
    struct
    {
        const char* path;
        const char* parent;
    } cases[] = {{"/a/b/c", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"}, {"a", ""}, {"a//b", "a"}, {"", ""}};
    for (auto& c : cases)
        EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
    // Joining leaves exactly one slash between the parts, however many the two sides bring here,
    // and adds none when the first part is empty, which would turn a relative name into an
    // absolute one.
    EXPECT_EQ(AppendPathName("a/", "/b"), "a/b");
    EXPECT_EQ(AppendPathName("a", "b"), "a/b");
    EXPECT_EQ(AppendPathName("", "b"), "b");
    EXPECT_EQ(AppendPathNameExtension("f", "bak"), "f.bak");
}

// The target folder does not exist beforehand, so the copy has to create dst and dst/inner itself
// before it can place the files.
TEST_F(FileUtilitiesTest, CopyEntryCopiesFolderTrees)
{
    mkdir(Path("src").c_str(), 0755);
    mkdir(Path("src/inner").c_str(), 0755);
    WriteText(Path("src/a"), "A");
    WriteText(Path("src/inner/b"), "B");
    FileEntry from(Path("src")), to(Path("dst"));
    ASSERT_TRUE(CopyEntry(from, to, 0));
    EXPECT_EQ(ReadText(Path("dst/a")), "A");
    EXPECT_EQ(ReadText(Path("dst/inner/b")), "B");
}

TEST_F(FileUtilitiesTest, CopyEntryFollowsLinksToOtherFoldersButRefusesLoops)
{
    mkdir(Path("elsewhere").c_str(), 0755);
    WriteText(Path("elsewhere/e"), "E");
    mkdir(Path("tree").c_str(), 0755);
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("tree/link").c_str()), 0);
    FileEntry from(Path("tree")), to(Path("copy"));
    ASSERT_TRUE(CopyEntry(from, to, 0));
    EXPECT_EQ(ReadText(Path("copy/link/e")), "E");

    // The link names the folder being copied, so following it would go down tree/loop/loop without
    // end. The copy must give up with false. A new target name keeps the result of the first copy
    // out of the way.
    ASSERT_EQ(symlink(Path("tree").c_str(), Path("tree/loop").c_str()), 0);
    FileEntry again(Path("tree")), target(Path("copy2"));
    EXPECT_FALSE(CopyEntry(again, target, 0));
}

// Both names are on the local file system. The folder must arrive with its contents, and the old
// name must be gone afterwards.
TEST_F(FileUtilitiesTest, MoveEntryRenamesWithinTheLocalHandler)
{
    mkdir(Path("folder").c_str(), 0755);
    WriteText(Path("folder/x"), "x");
    FileEntry from(Path("folder")), to(Path("moved"));
    EXPECT_TRUE(MoveEntry(from, to, 0));
    EXPECT_EQ(ReadText(Path("moved/x")), "x");
    EXPECT_FALSE(Exists(Path("folder")));
}

// Adds the memory file system to the temporary folder, so a move can start on one handler and end
// on another.
class MoveAcrossHandlersTest : public FileUtilitiesTest
{
  protected:
    void SetUp() override
    {
        FileUtilitiesTest::SetUp();
        m_Memory = GetFileSystem().AcquireMemoryFileSystem();
    }
    void TearDown() override
    {
        // The source is deleted while the memory file system is still acquired, since its path is
        // resolved there. The result is ignored because a successful move has already taken the
        // file away.
        FileEntry("mem:/source").Delete(true);
        GetFileSystem().ReleaseMemoryFileSystem();
        FileUtilitiesTest::TearDown();
    }
    MemoryFileSystem* m_Memory = nullptr;
};

// No rename can lead from memory to disk, so the data must be copied and the source then removed.
// The old target must not survive as target.bak once the new one is in place.
TEST_F(MoveAcrossHandlersTest, MoveWithBackupReplacesTheTargetAndDropsTheBackup)
{
    ASSERT_TRUE(WriteBufferToFile("fresh", 5, "mem:/source"));
    WriteText(Path("target"), "old");
    FileEntry from("mem:/source"), to(Path("target"));
    ASSERT_TRUE(MoveEntry(from, to, kMoveKeepBackup));
    EXPECT_EQ(ReadText(Path("target")), "fresh");
    EXPECT_FALSE(Exists(Path("target.bak")));
    EXPECT_FALSE(FileEntry("mem:/source").Exists());
}

// After a failed move the state must equal the one before it: the target has its old text, no
// target.bak remains, and the source still exists.
TEST_F(MoveAcrossHandlersTest, FailedMoveRollsTheBackupBack)
{
    ASSERT_TRUE(WriteBufferToFile("fresh", 5, "mem:/source"));
    WriteText(Path("target"), "old");
    // A source held open for writing cannot be read, so the copy fails.
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/source", kFileOpenAppend));
    FileEntry from("mem:/source"), to(Path("target"));
    ConsoleCapture console;
    EXPECT_FALSE(MoveEntry(from, to, kMoveKeepBackup));
    EXPECT_EQ(ReadText(Path("target")), "old");
    EXPECT_FALSE(Exists(Path("target.bak")));
    writer.Close();
    EXPECT_TRUE(FileEntry("mem:/source").Exists());
}

// The file behind a chain of links is the one replaced; the links stay links and the file keeps
// its mode, whatever it was.
TEST_F(FileUtilitiesTest, WholeFileWritesGoThroughLinksAndKeepTheMode)
{
    mkdir(Path("real").c_str(), 0755);
    // The mode is part of the file name in decimal, so 0600 gives "f384" and 0444 gives "f292".
    // Mode 0444 covers a target without write permission, which replacement by rename does not
    // need.
    for (mode_t mode : {0600, 0640, 0755, 0444})
    {
        const core::string name = core::string("f") + std::to_string(mode).c_str();
        WriteText(Path("real/" + name), "old");
        // The mode is set by chmod after creation because the umask would filter a mode given at
        // creation.
        ASSERT_EQ(chmod(Path("real/" + name).c_str(), mode), 0);
        // A relative link to a link in another folder.
        ASSERT_EQ(symlink(Path("real/" + name).c_str(), Path("abs-" + name).c_str()), 0);
        ASSERT_EQ(symlink(("abs-" + name).c_str(), Path("rel-" + name).c_str()), 0);

        // For "f384" the write enters at rel-f384, passes abs-f384 and must end at real/f384.
        ASSERT_TRUE(WriteBufferToFile("new", 3, Path("rel-" + name).c_str())) << mode;
        struct stat st;
        // lstat describes the link itself. stat would follow it and hide that a link had been
        // replaced by a regular file.
        ASSERT_EQ(lstat(Path("rel-" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << mode;
        ASSERT_EQ(lstat(Path("abs-" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << mode;
        ASSERT_EQ(lstat(Path("real/" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << mode;
        // The mask 07777 removes the file-type bits from st_mode and leaves the permission and
        // special bits to compare.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(ReadText(Path("real/" + name)), "new") << mode;
    }
    // A link to a file that does not exist yet creates that file.
    ASSERT_EQ(symlink("real/later", Path("dangling").c_str()), 0);
    ASSERT_TRUE(WriteBufferToFile("made", 4, Path("dangling").c_str()));
    EXPECT_EQ(ReadText(Path("real/later")), "made");
    // Nothing is left behind in either folder.
    StringSet top, inner;
    ListDirectory(m_Folder.c_str(), 0, top, 1, m_Folder.c_str());
    ListDirectory(Path("real").c_str(), 0, inner, 1, Path("real").c_str());
    // The top folder holds "real", four abs- links, four rel- links and "dangling", which makes
    // 10. The inner one holds four files and "later", which makes 5. A forgotten temporary file
    // would raise either count.
    EXPECT_EQ(top.size(), 10u);
    EXPECT_EQ(inner.size(), 5u);
}

// Every path an entry can hold can be written; the temporary file never needs a longer name.
TEST_F(FileUtilitiesTest, WholeFileWritesAcceptEveryPathTheFileLayerAccepts)
{
    core::string folder = m_Folder;
    for (int i = 0; i < 4; ++i)
    {
        // A single file name is limited to 255 bytes on common file systems, so the long path is
        // built from folders of 200 characters. Each level adds 201 characters with its slash.
        folder += "/" + core::string(200, char('a' + i));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    // The seven lengths cover the point where a longer temporary name would stop fitting. Four
    // extra characters such as ".tmp" still fit at capacity - 5 but not at capacity - 4. The last
    // length equals the capacity and must be refused.
    for (size_t length = kFileEntryPathCapacity - 6; length <= kFileEntryPathCapacity; ++length)
    {
        // The slash takes one character, hence the - 1 that makes the whole path exactly as long
        // as wanted.
        const core::string path = folder + "/" + core::string(length - folder.size() - 1, 'n');
        ASSERT_EQ(path.size(), length);
        const bool accepted = length < kFileEntryPathCapacity;
        EXPECT_EQ(FileEntry(path).GetHandler() != nullptr, accepted) << length;
        EXPECT_EQ(WriteBufferToFile("x", 1, path.c_str()), accepted) << length;
        EXPECT_EQ(Exists(path), accepted) << length;
        if (accepted)
        {
            EXPECT_EQ(ReadText(path), "x");
            // Once more over the existing file.
            EXPECT_TRUE(WriteBufferToFile("yz", 2, path.c_str())) << length;
            EXPECT_EQ(ReadText(path), "yz");
        }
    }
    StringSet left;
    ListDirectory(folder.c_str(), 0, left, 2);
    // Six of the seven lengths are accepted and leave one file each. A seventh entry would be a
    // leftover temporary.
    EXPECT_EQ(left.size(), 6u);
}

// A process that dies half-way through a whole-file write leaves the old file whole.
TEST_F(FileUtilitiesTest, AWriterKilledMidWriteLeavesTheOldFile)
{
    const core::string path = Path("state");
    WriteText(path, "old contents");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Past the limit the kernel kills the process with SIGXFSZ, in the middle of the write.
        struct rlimit none = {0, 0};
        // The default action of SIGXFSZ also dumps core, so the core size is set to zero to keep
        // the child from leaving a dump.
        setrlimit(RLIMIT_CORE, &none);
        // A child inherits ignored signals. If SIGXFSZ were ignored, the write would return an
        // error and the child would live on.
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit limited;
        getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limited);
        core::string big(1 << 20, 'z');
        WriteBufferToFile(big.data(), big.size(), path.c_str());
        // Reached if the signal did not strike, in which case WIFSIGNALED fails in the parent.
        // _exit ends the child without running the parent's cleanup handlers or flushing its
        // copied output buffers.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ReadText(path), "old contents");
    // Whatever the dead writer left in the folder must not stand in the way of the next write.
    ASSERT_TRUE(WriteBufferToFile("next", 4, path.c_str()));
    EXPECT_EQ(ReadText(path), "next");
}

// Calls to fsync, seen while a test watches (the test program's own definition takes the place
// of the C library's).
namespace
{
// One flush as seen by fsync below: what kind of file the descriptor was, and which one. Inodes
// are used because they stay with a file across a rename, while names do not.
struct SyncRecord
{
    bool directory;
    ino_t inode;
    ino_t targetInode; // what the written path named at the time
};
std::atomic<bool> g_WatchSyncs{false};
// Borrowed from the watching test, whose string must live as long as g_WatchSyncs is set. fsync
// does not look at it otherwise.
const char* g_WatchedPath = nullptr;
std::vector<SyncRecord> g_Syncs;
} // namespace

// While watching, fstat tells which file is being flushed and stat on the watched path tells
// whether the rename has happened yet. The real flush still follows in either case. C linkage
// gives the function the name that other code links against.
extern "C" int fsync(int fd)
{
    if (g_WatchSyncs.load())
    {
        struct stat st = {}, target = {};
        fstat(fd, &st);
        stat(g_WatchedPath, &target);
        g_Syncs.push_back({S_ISDIR(st.st_mode), st.st_ino, target.st_ino});
    }
    // Goes to the kernel directly, since a call to fsync here would call this function again.
    return static_cast<int>(syscall(SYS_fsync, fd));
}

TEST_F(FileUtilitiesTest, WholeFileWritesReachTheDiskBeforeAndAfterTheRename)
{
    const core::string path = Path("durable");
    WriteText(path, "old");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    g_Syncs.clear();
    g_WatchedPath = path.c_str();
    // The list and the path are set before the flag, because fsync uses both as soon as it sees
    // the flag. It is cleared right after the write so that other flushes stay out of the record.
    g_WatchSyncs = true;
    const bool written = WriteBufferToFile("new", 3, path.c_str());
    g_WatchSyncs = false;
    ASSERT_TRUE(written);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The new file is flushed while the path still names the old one, then the folder once the
    // path names the new file.
    ASSERT_EQ(g_Syncs.size(), 2u);
    EXPECT_FALSE(g_Syncs[0].directory);
    EXPECT_EQ(g_Syncs[0].inode, after.st_ino);
    EXPECT_EQ(g_Syncs[0].targetInode, before.st_ino);
    EXPECT_TRUE(g_Syncs[1].directory);
    EXPECT_EQ(g_Syncs[1].targetInode, after.st_ino);
    g_Syncs.clear();
}

TEST_F(MoveAcrossHandlersTest, WholeFileWritesReplaceMemoryFilesUpToTheLongestPath)
{
    for (size_t length : {size_t(12), kFileEntryPathCapacity - 1})
    {
        // "mem:/" is 5 characters long, so length 12 yields seven letters and a path of exactly
        // 12.
        const core::string path = "mem:/" + core::string(length - 5, 'm');
        ASSERT_TRUE(WriteBufferToFile("one", 3, path.c_str())) << length;
        ASSERT_TRUE(WriteBufferToFile("two!", 4, path.c_str())) << length;
        core::string back;
        ASSERT_TRUE(ReadFileToString(back, path.c_str()));
        EXPECT_EQ(back, "two!");
        FileListing list;
        FileEntry("mem:/").Enumerate(list, false, 0);
        // A single entry shows that the second write replaced the first file and that no temporary
        // stayed. Deleting the file below lets the next length start from an empty listing again.
        EXPECT_EQ(list.size(), 1u);
        EXPECT_TRUE(FileEntry(path).Delete(false));
    }
}
