/*
 * Writes small archives into a temporary folder and reads their nodes back as files. Some tests
 * bind entries straight to an archive handler, which needs no mounting in the process-wide file
 * system; the later ones go through that file system and so share state between tests. There, each
 * test has to unmount what it mounted, and a change that cannot be undone runs in a child process.
 * Readers that a test creates itself are taken out of the handler before their last release.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileAdapter.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace archivetest;

namespace
{
// Writes an archive of named texts (one LZ4 chunked block) to the path.
void WriteTextArchive(const core::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                      uint32_t flags = 0)
{
    // The nodes lie one after another in a single block, and offset is the sum of the sizes before
    // each: "alpha" starts at 0 and "charlie" at 5, which makes 12 bytes. Returns void because the
    // ASSERT macros need it.
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 4096));
    uint64_t offset = 0;
    for (const auto& f : files)
    {
        ASSERT_TRUE(writer.AddData(f.second.data(), f.second.size()));
        // Registered after its data, with the offset still at the start of this text; it moves on
        // afterwards.
        ASSERT_TRUE(writer.AddNode(f.first.c_str(), flags, offset, f.second.size()));
        offset += f.second.size();
    }
    ASSERT_TRUE(writer.Finalize(nullptr));
}

bool ExistsIn(ArchiveFileSystem& fs, const char* path)
{
    // Bound straight to the given handler, so the answer comes from this archive system and not
    // from whatever is mounted globally.
    FileEntry entry;
    entry.BindToHandler(path, &fs);
    return fs.Exists(entry);
}

std::string ReadAllFrom(ArchiveFileSystem& fs, const char* path)
{
    FileEntry entry;
    entry.BindToHandler(path, &fs);
    FileAccessor file;
    // Failures come back as marker texts, so a comparison in a test shows whether opening or
    // reading went wrong.
    if (!file.Open(entry, kFileOpenRead))
        return "<not opened>";
    // Sized for the whole file before the read, then cut to the count that really arrived.
    std::string text(file.GetSize(), 0);
    uint64_t got = 0;
    if (!file.Read(text.size(), text.data(), &got))
        return "<read failed>";
    text.resize(got);
    return text;
}

std::vector<std::string> List(ArchiveFileSystem& fs, const char* path, bool recursive, bool* ok = nullptr)
{
    FileEntry entry;
    entry.BindToHandler(path, &fs);
    FileListing listing(kMemTempAlloc);
    // The result tells an unknown path from a known one, which an empty list alone cannot do;
    // callers that need it pass ok.
    const bool result = fs.Enumerate(entry, listing, recursive, nullptr, 0);
    if (ok)
        *ok = result;
    std::vector<std::string> out;
    for (const FileListingEntry& e : listing)
        out.push_back(e.path);
    return out;
}

class ArchiveFileSystemTest : public TemporaryFolderTest
{
};
} // namespace

TEST_F(ArchiveFileSystemTest, NodesAreFoundWithOrWithoutRootAndSlash)
{
    WriteTextArchive(Path("bundle"), {{"a", "alpha"}, {"b/c", "charlie"}});
    ArchiveFileSystem fs("archive:/");
    ASSERT_TRUE(fs.MountArchive(Path("bundle").c_str(), "x/"));
    // The same archive is refused a second time, even under another prefix.
    EXPECT_FALSE(fs.MountArchive(Path("bundle").c_str(), "y/"));
    EXPECT_TRUE(fs.HasReaders());
    // The root and the leading slash are optional in any combination, but the mount prefix is not:
    // "a" alone is not found below.
    for (const char* path : {"archive:/x/a", "/x/a", "x/a", "archive:/x/b/c"})
        EXPECT_TRUE(ExistsIn(fs, path)) << path;
    // A node also answers under the folder that holds the archive file, with the prefix in
    // between.
    EXPECT_TRUE(ExistsIn(fs, (m_Folder + "/x/a").c_str()));
    EXPECT_FALSE(ExistsIn(fs, "x/zz"));
    EXPECT_FALSE(ExistsIn(fs, "a"));
    EXPECT_EQ(ReadAllFrom(fs, "archive:/x/b/c"), "charlie");
    EXPECT_TRUE(fs.IsAbsolutePath("archive:/x/a"));
    // Claiming a path is wider than having a node for it: everything under that folder is claimed,
    // though no such node exists.
    EXPECT_TRUE(fs.HandlesPath((m_Folder + "/anything").c_str()));
    EXPECT_EQ(fs.ToAbsolutePath("x/a"), "archive:/x/a");

    FileEntry entry;
    entry.BindToHandler("x/a", &fs);
    EXPECT_EQ(fs.GetSize(entry), 5u);
    FileAccessor writer;
    EXPECT_FALSE(writer.Open(entry, kFileOpenWrite));
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFileOpenRead));
    char buffer[8];
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint64_t got = 1;
    // The file has 5 bytes. Seeking to 5 is refused, although reading at 5 succeeds with 0 bytes;
    // reading at 6 fails.
    EXPECT_FALSE(file.Seek(5, kSeekBegin));
    // With kSeekEnd the offset counts backwards from the end, so 1 leads to 5 - 1 = 4.
    ASSERT_TRUE(file.Seek(1, kSeekEnd));
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_TRUE(file.ReadAt(5, 1, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(file.ReadAt(6, 1, buffer, &got));
    // Eight bytes are asked for at 1 but only four are left; the short read succeeds and reports
    // 4.
    EXPECT_TRUE(file.ReadAt(1, 8, buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "lpha");
}

TEST_F(ArchiveFileSystemTest, LaterArchivesShadowEarlierNodesUntilRemoved)
{
    WriteTextArchive(Path("one"), {{"shared", "from one"}, {"only-one", "1"}});
    WriteTextArchive(Path("two"), {{"shared", "from two"}});
    // The test keeps its own reference to both readers until the end. The inner scope closes the
    // file system first, so it is gone before the readers are released.
    ArchiveStorageReader* first = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    ArchiveStorageReader* second = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(first->OpenArchive(Path("one").c_str(), 0), 0);
    ASSERT_EQ(second->OpenArchive(Path("two").c_str(), 0), 0);
    first->ReleaseFile();
    second->ReleaseFile();
    {
        ArchiveFileSystem fs("archive:/");
        fs.AddReader(first);
        fs.AddReader(second);
        EXPECT_EQ(ReadAllFrom(fs, "archive:/shared"), "from two");
        fs.RemoveReader(second);
        // Removing the later reader does not bring the earlier archive's node back: "shared" is
        // then gone altogether, while "only-one" remains.
        EXPECT_FALSE(ExistsIn(fs, "shared"));
        EXPECT_EQ(ReadAllFrom(fs, "only-one"), "1");
        fs.RemoveReader(first);
        EXPECT_FALSE(fs.HasReaders());
    }
    first->Release(kMemFile);
    second->Release(kMemFile);
}

TEST_F(ArchiveFileSystemTest, EnumerationListsChildrenInByteOrder)
{
    // Added out of order on purpose of the sorted result. In byte order '.' comes before '/', so
    // "b.txt" sorts between "b" and "b/c", and the children of "b" do not directly follow it.
    WriteTextArchive(Path("tree"), {{"b", ""}, {"a", "1"}, {"b/d/e", "3"}, {"b/c", "2"}, {"b.txt", "4"}, {"bz", "5"}});
    ArchiveFileSystem fs("archive:/");
    ASSERT_TRUE(fs.MountArchive(Path("tree").c_str(), nullptr));
    EXPECT_EQ(List(fs, "", false), (std::vector<std::string>{"a", "b", "b.txt", "bz"}));
    // Without recursion the deeper "b/d/e" is left out, and its folder "b/d" is not listed either.
    EXPECT_EQ(List(fs, "b/", false), (std::vector<std::string>{"b/c"}));
    EXPECT_EQ(List(fs, "b", true), (std::vector<std::string>{"b/c", "b/d/e"}));
    // Set to true so that the false below must come from the enumeration.
    bool ok = true;
    EXPECT_TRUE(List(fs, "q", false, &ok).empty());
    EXPECT_FALSE(ok);
    // An absolute path lists the nodes under the archive's folder.
    EXPECT_EQ(List(fs, (m_Folder + "/b").c_str(), false),
              (std::vector<std::string>{std::string(m_Folder.c_str()) + "/b/c"}));
}

TEST_F(ArchiveFileSystemTest, MemoryFileEntriesReadWriteAndReopen)
{
    // The test hands this block to the entry and does not free it itself. It is allocated under
    // the same label the entry is given.
    uint8_t* buffer = static_cast<uint8_t*>(TARVO_MALLOC(kMemFile, 8));
    memcpy(buffer, "abcdefgh", 8);
    FileEntry entry = MakeMemoryFileEntry(kMemFile, kFileOpenReadWrite, buffer, 8, true);
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(entry, kFileOpenReadWrite));
        uint64_t n = 0;
        // Overwrites the bytes at 2 and 3 in place, so the size stays 8.
        ASSERT_TRUE(file.WriteAt(2, 2, "XY", &n));
        EXPECT_EQ(file.GetSize(), 8u);
    }
    // Closed and opened again: the same bytes, the same file.
    FileAccessor again;
    ASSERT_TRUE(again.Open(entry, kFileOpenRead));
    // One byte longer than the file and zeroed, which leaves a terminator for the string
    // comparison.
    char text[9] = {};
    uint64_t n = 0;
    ASSERT_TRUE(again.ReadAt(0, 8, text, &n));
    EXPECT_STREQ(text, "abXYefgh");
}

TEST_F(ArchiveFileSystemTest, MountFailuresLeaveNothingMounted)
{
    WriteText(Path("not-an-archive"), "hello, this is text and no archive at all");
    ConsoleCapture console;
    ArchiveFileSystem fs("");
    EXPECT_FALSE(fs.MountArchive(Path("not-an-archive").c_str(), nullptr));
    EXPECT_FALSE(fs.MountArchive(Path("missing").c_str(), nullptr));
    EXPECT_FALSE(fs.HasReaders());
    // The two failures are told apart in the log: a file that opens but has no archive header, and
    // one that cannot be opened.
    EXPECT_NE(
        console.Text().find("Unable to read header from archive file: " + std::string(Path("not-an-archive").c_str())),
        std::string::npos);
    EXPECT_NE(console.Text().find("Unable to open archive file: "), std::string::npos);
}

// Installing the player data archive changes the process-wide root handler for good: a child
// process does it.
TEST_F(ArchiveFileSystemTest, PlayerDataArchiveDeathTestServesNodesBeforeLooseFiles)
{
    const core::string data = Path("Data");
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    WriteTextArchive(data + "/data.tarvo3d", {{"globalgamemanagers", "from the archive"}, {"level0", "level"}}, 4);
    // Has the same name as a node of the archive; the node must win, while "only-loose" is found
    // on disk as there is no such node.
    WriteText(data + "/globalgamemanagers", "loose file");
    WriteText(data + "/only-loose", "loose only");
    // The checks run in the child, and the parent sees just its exit code. Reaching _exit(0) means
    // success, and it leaves without running exit handlers or static destructors.
    EXPECT_EXIT(
        {
            FileSystem& fs = GetFileSystem();
            CHILD_CHECK(fs.InstallPlayerDataArchive(data.c_str(), (data + "/data.tarvo3d").c_str()));
            core::string text;
            CHILD_CHECK(ReadFileToString(text, (data + "/globalgamemanagers").c_str()));
            CHILD_CHECK(text == "from the archive");
            CHILD_CHECK(ReadFileToString(text, (data + "/level0").c_str()) && text == "level");
            CHILD_CHECK(ReadFileToString(text, (data + "/only-loose").c_str()) && text == "loose only");
            FileEntry folder((data + "/made").c_str());
            CHILD_CHECK(folder.CreateDirectory());
            CHILD_CHECK(folder.IsDirectory());
            // A second archive that cannot be read: reported, the first stays installed.
            CHILD_CHECK(!fs.InstallPlayerDataArchive(data.c_str(), (data + "/only-loose").c_str()));
            CHILD_CHECK(ReadFileToString(text, (data + "/globalgamemanagers").c_str()) && text == "from the archive");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ArchiveFileSystemTest, BundlePathsResolveOnlyWhileBundlesAreMounted)
{
    WriteTextArchive(Path("bundle"), {{"a", "bundle text"}});
    ArchiveStorageReader* reader = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->OpenArchive(Path("bundle").c_str(), 0), 0);
    reader->ReleaseFile();
    // Set before the bundle is mounted, so node "a" appears as "archive:/CAB-1/a".
    reader->SetMountPrefix("CAB-1/");
    // One object for the whole process, so what is mounted here has to be unmounted before the
    // test ends.
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    // Forming an absolute path is plain text work and succeeds with no bundle mounted;
    // IsMountedPath is what depends on a mount.
    EXPECT_EQ(bundles.ToAbsolutePath("archive:/a"), "archive:/a");
    EXPECT_EQ(bundles.ToAbsolutePath("a"), "archive:/a");
    EXPECT_FALSE(GetFileSystem().IsMountedPath("archive:/CAB-1/a"));

    ASSERT_TRUE(bundles.MountBundle(reader));
    EXPECT_TRUE(bundles.IsRegistered());
    EXPECT_TRUE(GetFileSystem().IsMountedPath("archive:/CAB-1/a"));
    core::string text;
    EXPECT_TRUE(ReadFileToString(text, "archive:/CAB-1/a"));
    EXPECT_EQ(text, "bundle text");
    // The path belongs to the mounted handler, but no node has this name, so being mounted does
    // not mean that the file exists.
    FileEntry missing("archive:/CAB-1/zz");
    EXPECT_FALSE(missing.Exists());

    bundles.UnmountBundle(reader);
    // With the last bundle gone the handler leaves the file system again. The reader is still
    // alive here, since the test's own reference is released afterwards.
    EXPECT_FALSE(bundles.IsRegistered());
    EXPECT_FALSE(GetFileSystem().IsMountedPath("archive:/CAB-1/a"));
    reader->Release(kMemFile);
}

TEST_F(ArchiveFileSystemTest, RedirectsServeOtherPathsAndKeepTheHandlerMountedUntilRemoved)
{
    WriteTextArchive(Path("bundle"), {{"a", "bundle text"}});
    // The 10 is the length of "loose text" without its terminator.
    ASSERT_TRUE(WriteBufferToFile("loose text", 10, Path("loose.txt").c_str()));
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    // The checks below follow how the handler becomes registered, so they need a start with
    // nothing mounted by another test.
    ASSERT_FALSE(bundles.IsRegistered());

    // Refused: an empty key, and a target the handler itself would claim (Attach would loop).
    EXPECT_FALSE(bundles.AddRedirect("archive:/", Path("loose.txt").c_str()));
    EXPECT_FALSE(bundles.AddRedirect("archive:/x", "archive:/y"));
    EXPECT_FALSE(bundles.IsRegistered());

    // The extra slashes are dropped from the key, so it is read and later removed as
    // "archive:/cab/loose".
    ASSERT_TRUE(bundles.AddRedirect("archive:///cab/loose", Path("loose.txt").c_str()));
    EXPECT_TRUE(bundles.IsRegistered());
    core::string text;
    EXPECT_TRUE(ReadFileToString(text, "archive:/cab/loose"));
    EXPECT_EQ(text, "loose text");

    // A bundle mounted and unmounted meanwhile leaves the redirect's mount in place.
    ArchiveStorageReader* reader = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->OpenArchive(Path("bundle").c_str(), 0), 0);
    reader->ReleaseFile();
    ASSERT_TRUE(bundles.MountBundle(reader));
    EXPECT_TRUE(ReadFileToString(text, "archive:/a"));
    bundles.UnmountBundle(reader);
    reader->Release(kMemFile);
    // The handler stays registered while either a bundle or a redirect needs it; here the redirect
    // is left.
    EXPECT_TRUE(bundles.IsRegistered());
    EXPECT_TRUE(ReadFileToString(text, "archive:/cab/loose"));

    // Removes the last user, so this time the registration goes as well.
    bundles.RemoveRedirect("archive:/cab/loose");
    EXPECT_FALSE(bundles.IsRegistered());
    EXPECT_FALSE(GetFileSystem().IsMountedPath("archive:/cab/loose"));
}
