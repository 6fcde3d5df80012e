/*
 * Exercises the shared file system registry: which handler a path reaches, how path entries and
 * listing filters treat names, and what several threads see when they create or change that state
 * together. Most tests work on the one registry that GetFileSystem() returns, so mounts and the
 * current directory outlast a test unless it undoes them. Handlers here are often locals, which
 * makes unmounting before the end of the scope part of each such test.
 */
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

TEST(FileSystemRegistry, LastMountedHandlerWinsAndUnmountRestoresTheOther)
{
    FileSystem& fs = GetFileSystem();
    MemoryFileSystem first("mem:");
    MemoryFileSystem second("mem:");
    EXPECT_FALSE(fs.Mount(nullptr));
    ASSERT_TRUE(fs.Mount(&first));
    // A handler that is already mounted is refused, so a single Unmount is enough to remove it.
    EXPECT_FALSE(fs.Mount(&first));
    ASSERT_TRUE(fs.Mount(&second));

    // Both handlers claim the same prefix, so only the order of mounting decides between them.
    EXPECT_EQ(fs.FindHandler("mem:/a"), &second);
    EXPECT_EQ(FileEntry("mem:/a").GetHandler(), &second);
    EXPECT_TRUE(fs.Unmount(&second));
    EXPECT_FALSE(fs.Unmount(&second));
    EXPECT_EQ(fs.FindHandler("mem:/a"), &first);
    EXPECT_TRUE(fs.Unmount(&first));
    // Unclaimed paths go to the root handler, the local one.
    EXPECT_EQ(fs.FindHandler("mem:/a"), static_cast<FileSystemHandler*>(fs.GetLocalFileSystem()));
    EXPECT_STREQ(fs.GetLocalFileSystem()->GetName(), "Local");
}

TEST(FileSystemRegistry, MemoryFileSystemIsMountedWhileAcquired)
{
    FileSystem& fs = GetFileSystem();
    MemoryFileSystem* mem = fs.AcquireMemoryFileSystem();
    // This second acquire has to be matched by its own release: after the first release below the
    // handler is still mounted, and only the second takes it away.
    fs.AcquireMemoryFileSystem();
    EXPECT_EQ(fs.FindHandler("mem:/x"), static_cast<FileSystemHandler*>(mem));
    fs.ReleaseMemoryFileSystem();
    EXPECT_EQ(fs.FindHandler("mem:/x"), static_cast<FileSystemHandler*>(mem));
    fs.ReleaseMemoryFileSystem();
    EXPECT_NE(fs.FindHandler("mem:/x"), static_cast<FileSystemHandler*>(mem));
}

TEST(FileSystemRegistry, ResolvePathKeepsPathsAMountedHandlerCallsAbsolute)
{
    FileSystem& fs = GetFileSystem();
    const ScopedCurrentDirectory data("/data", fs);
    MemoryFileSystem mem("mem:");
    // Declared after mem, so it is destroyed first and the registry is not left with a handler
    // that no longer exists.
    const ScopedMount mounted(mem, fs);
    ASSERT_TRUE(mounted.IsMounted());
    // The path has no leading slash; it stays as it is because the mounted handler calls it
    // absolute, while a plain "x" is joined to the current directory.
    EXPECT_EQ(fs.ResolvePath("mem:/a/b"), "mem:/a/b");
    EXPECT_EQ(fs.ResolvePath("x"), "/data/x");
    EXPECT_EQ(fs.ResolvePath("/abs/y"), "/abs/y");
    EXPECT_TRUE(fs.IsAbsolutePath("mem:/q"));
    EXPECT_FALSE(fs.IsAbsolutePath("q"));
}

TEST(FileEntry, OverLongPathsAreRefusedNotCut)
{
    core::string longPath = "/tmp/" + core::string(1100, 'a');
    FileEntry entry(longPath);
    EXPECT_EQ(entry.GetHandler(), nullptr);
    EXPECT_EQ(entry.GetError(), kFileErrorFailed);
    // The refused entry keeps no part of the path. A cut one would name a different file, and the
    // recursive Delete below would then act on that.
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.Delete(true));
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(longPath.c_str(), kFileOpenWrite));

    // The longest path an entry holds is still bound.
    core::string fits = "/tmp/" + core::string(kFileEntryPathCapacity - 1 - 5, 'b');
    // The capacity includes the terminating zero: one is taken off for it and 5 for "/tmp/", so
    // the whole path is kFileEntryPathCapacity - 1 characters long.
    FileEntry fitting(fits);
    EXPECT_NE(fitting.GetHandler(), nullptr);
    EXPECT_EQ(core::string(fitting.GetPath()), fits);
}

TEST(FileEntry, BackslashesBecomeForwardSlashes)
{
    FileEntry entry("C:\\dir\\sub\\file.txt");
    EXPECT_STREQ(entry.GetPath(), "C:/dir/sub/file.txt");
}

TEST(FileAccessor, CloseWithoutOpenAnswersTrue)
{
    FileAccessor accessor;
    EXPECT_TRUE(accessor.Close());
}

TEST(ListFilter, SkipsByKindHiddennessSpecialNamesAndTemporaryFiles)
{
    // Hiddenness is passed in, not read from the name: ".dot" is marked visible and still falls to
    // the special names filter. The plain skip flags leave hidden entries alone, so dropping all
    // directories takes both directory flags. "CVS" must match as a whole name, and the temporary
    // suffix counts in either case, at the end of the name, for files only.
    struct Case
    {
        const char* name;
        bool directory;
        bool hidden;
        uint32_t filter;
        bool kept;
    } cases[] = {
        {"a", false, false, 0, true},
        {".a", false, true, 0, true},
        {"dir", true, false, kListSkipDirectories, false},
        {".dir", true, true, kListSkipDirectories, true},
        {".dir", true, true, kListSkipHiddenDirectories, false},
        {"file", false, false, kListSkipFiles, false},
        {".file", false, true, kListSkipFiles, true},
        {".file", false, true, kListSkipHiddenFiles, false},
        {".dot", false, false, kListSkipSpecialNames, false},
        {"CVS", true, false, kListSkipSpecialNames, false},
        {"cvsroot", false, false, kListSkipSpecialNames, true},
        {"backup~", false, false, kListSkipSpecialNames, false},
        {"data.TMP", false, false, kListSkipTemporaryFiles, false},
        {"data.TMP", true, false, kListSkipTemporaryFiles, true},
        {"data.tmpx", false, false, kListSkipTemporaryFiles, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListFilterAccepts(c.name, c.directory, c.hidden, c.filter), c.kept)
            << c.name << " filter " << c.filter;
}

TEST(FileTime, PacksSecondsIntoTheEngineLayout)
{
    EXPECT_EQ(FileTimeFromSeconds(1), 1ull << 32);
    // The two 32-bit halves trade places: the low half, 5, moves to the top, and the high half,
    // 0x1234, to the bottom.
    EXPECT_EQ(FileTimeFromSeconds(0x0000123400000005ll), (5ull << 32) | 0x1234ull);
}

TEST(FileSystemRegistry, MissingPlayerDataArchiveKeepsTheLocalRoot)
{
    FileSystem& fs = GetFileSystem();
    ConsoleCapture console;
    EXPECT_FALSE(fs.InstallPlayerDataArchive("/nonexistent-data", "/nonexistent-data/data.tarvo3d"));
    EXPECT_EQ("", console.Text()) << "loose files are no fault";
    EXPECT_EQ(fs.FindHandler("/x"), static_cast<FileSystemHandler*>(fs.GetLocalFileSystem()));
}

// The registry and the read manager come into being on first use, which may happen on several
// threads at once: every thread must see the same single instance.
TEST(FileSystemRegistry, FirstUseOnManyThreadsCreatesOneRegistryAndOneReadManager)
{
    constexpr int kThreads = 8, kRounds = 40;
    // Noted before the rounds destroy the manager, so that the end of the test can leave one in
    // place only if there was one before.
    const bool hadReadManager = GetAsyncReadManager() != nullptr;
    for (int round = 0; round < kRounds; ++round)
    {
        // The read manager's open files belong to the registry's handlers: it goes first.
        DestroyAsyncReadManager();
        // Without both gone, the threads would just find the existing instances and no first use
        // would be raced.
        DestroyFileSystem();
        std::atomic<int> ready{0};
        FileSystem* registries[kThreads] = {};
        AsyncReadManager* managers[kThreads] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    ready.fetch_add(1);
                    // Spins until all eight threads have arrived, so that their first calls
                    // overlap as closely as possible.
                    while (ready.load() < kThreads)
                    {
                    }
                    registries[t] = &GetFileSystem();
                    CreateAsyncReadManager();
                    // Each thread writes only its own slot, and the slots are read after the
                    // joins, so they need no lock.
                    managers[t] = GetAsyncReadManager();
                });
        for (std::thread& t : threads)
            t.join();
        for (int t = 0; t < kThreads; ++t)
        {
            EXPECT_EQ(registries[t], registries[0]);
            EXPECT_NE(managers[t], nullptr);
            EXPECT_EQ(managers[t], managers[0]);
        }
        EXPECT_TRUE(HasFileSystem());
    }
    if (!hadReadManager)
        DestroyAsyncReadManager();
}

// The current directory changes on one thread while another resolves relative paths against it:
// every answer is under one of the two folders, whole.
TEST(FileSystemRegistry, StressCurrentDirectoryChangesWhileAnotherThreadResolvesPaths)
{
    // The folders differ in length, 213 and 12 characters, so an answer mixed from both equals
    // neither.
    const std::string a = "/tarvo-cwd-a/" + std::string(200, 'a'), b = "/tarvo-cwd-b";
    // Set before the resolver starts; otherwise it could see the earlier directory and count that
    // as torn.
    ScopedCurrentDirectory restore(a.c_str());
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread resolver(
        [&]
        {
            while (!stop.load())
            {
                // The directory may change between these two calls, so each answer is checked
                // against both folders and not against the other answer.
                const core::string current = GetFileSystem().GetCurrentDirectory();
                const core::string path = GetFileSystem().GetLocalFileSystem()->ToAbsolutePath("x.assets");
                if ((current != a.c_str() && current != b.c_str()) ||
                    (path != (a + "/x.assets").c_str() && path != (b + "/x.assets").c_str()))
                    torn.fetch_add(1);
            }
        });
    // Even steps set b and odd ones a, so every call changes the directory, starting from the a
    // set above.
    for (int i = 0; i < 20000; ++i)
        GetFileSystem().SetCurrentDirectory(i % 2 ? a.c_str() : b.c_str());
    // The resolver loops until it sees this flag, so the join would never return without it.
    stop = true;
    resolver.join();
    EXPECT_EQ(torn.load(), 0);
}
