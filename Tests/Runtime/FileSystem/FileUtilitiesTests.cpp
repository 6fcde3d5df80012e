#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

class FileUtilitiesTest : public TemporaryFolderTest
{
};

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
    core::string big(1 << 20, 'z');

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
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
    EXPECT_FALSE(ReadFileRange(Path("r").c_str(), buffer, 8, 4));
    EXPECT_FALSE(ReadFileRange(Path("r").c_str(), buffer, 20, 1));
    EXPECT_FALSE(ReadFileRange(Path("missing").c_str(), buffer, 0, 1));
}

TEST_F(FileUtilitiesTest, ReadFileToStringReadsWholeFilesAndLeavesOutputOnFailure)
{
    WriteText(Path("e"), "");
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
    core::string previous = GetFileSystem().SetCurrentDirectory(m_Folder.c_str());
    StringSet relative, full, based;
    EXPECT_TRUE(ListDirectory(m_Folder.c_str(), 0, relative, 0));
    EXPECT_TRUE(ListDirectory(m_Folder.c_str(), 0, full, 2));
    EXPECT_TRUE(ListDirectory(m_Folder.c_str(), 0, based, 1, "/tmp"));
    GetFileSystem().SetCurrentDirectory(previous.c_str());
    EXPECT_EQ(relative, (StringSet{"one", "two"}));
    EXPECT_EQ(full, (StringSet{Path("one"), Path("two")}));
    EXPECT_EQ(based.count(Path("one").substr(5)), 1u);

    StringSet none;
    EXPECT_FALSE(ListDirectory(Path("missing").c_str(), 0, none, 2));
    EXPECT_TRUE(none.empty());
}

TEST_F(FileUtilitiesTest, TemporaryCacheDirectoriesGetThirtyTwoHexDigits)
{
    EXPECT_EQ(CreateTemporaryCacheDirectory(Path("c-").c_str(), 0), "");
    core::string made = CreateTemporaryCacheDirectory(Path("c-").c_str(), 3);
    ASSERT_EQ(made.size(), Path("c-").size() + 32);
    EXPECT_TRUE(IsDirectoryCreated(made.c_str()));
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef", Path("c-").size()), core::string::npos);
}

TEST(FileUtilities, ParentPathAndAppendPathName)
{
    struct
    {
        const char* path;
        const char* parent;
    } cases[] = {{"/a/b/c", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"}, {"a", ""}, {"a//b", "a"}, {"", ""}};
    for (auto& c : cases)
        EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
    EXPECT_EQ(AppendPathName("a/", "/b"), "a/b");
    EXPECT_EQ(AppendPathName("a", "b"), "a/b");
    EXPECT_EQ(AppendPathName("", "b"), "b");
    EXPECT_EQ(AppendPathNameExtension("f", "bak"), "f.bak");
}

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

    ASSERT_EQ(symlink(Path("tree").c_str(), Path("tree/loop").c_str()), 0);
    FileEntry again(Path("tree")), target(Path("copy2"));
    EXPECT_FALSE(CopyEntry(again, target, 0));
}

TEST_F(FileUtilitiesTest, MoveEntryRenamesWithinTheLocalHandler)
{
    mkdir(Path("folder").c_str(), 0755);
    WriteText(Path("folder/x"), "x");
    FileEntry from(Path("folder")), to(Path("moved"));
    EXPECT_TRUE(MoveEntry(from, to, 0));
    EXPECT_EQ(ReadText(Path("moved/x")), "x");
    EXPECT_FALSE(Exists(Path("folder")));
}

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
        FileEntry("mem:/source").Delete(true);
        GetFileSystem().ReleaseMemoryFileSystem();
        FileUtilitiesTest::TearDown();
    }
    MemoryFileSystem* m_Memory = nullptr;
};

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

TEST_F(MoveAcrossHandlersTest, FailedMoveRollsTheBackupBack)
{
    ASSERT_TRUE(WriteBufferToFile("fresh", 5, "mem:/source"));
    WriteText(Path("target"), "old");
    // A source held open for writing cannot be read, so the copy fails.
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/source", kFileOpenAppend));
    FileEntry from("mem:/source"), to(Path("target"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MoveEntry(from, to, kMoveKeepBackup));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadText(Path("target")), "old");
    EXPECT_FALSE(Exists(Path("target.bak")));
    writer.Close();
    EXPECT_TRUE(FileEntry("mem:/source").Exists());
}
