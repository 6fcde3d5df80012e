// Files (atomic replacement, bounded reads, listing), memory and file streams, and the
// collector-attached thread with its auto-reset event.
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/ClassLibrary/System/IO/Streams.h"
#include "Platform/ClassLibrary/System/Threading/Threading.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

namespace
{
using System::IO::Directory;
using System::IO::File;
using System::IO::Path;

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(ClassLibraryFiles, AnAtomicWriteReplacesTheFileWholeAndLeavesNoTemporary)
{
    TemporaryFolder temp;
    const std::string path = temp.Path("slot.save");
    std::string error;
    const std::vector<uint8_t> first = Bytes("first"), second = Bytes("second, longer");
    ASSERT_TRUE(File::WriteAllBytesAtomic(path, first.data(), first.size(), error)) << error;
    // The second content is longer than the first, and the later comparison covers the whole
    // vector, so a partial replacement or leftover bytes would show.
    ASSERT_TRUE(File::WriteAllBytesAtomic(path, second.data(), second.size(), error)) << error;
    std::vector<uint8_t> read;
    ASSERT_TRUE(File::ReadAllBytes(path, read, error)) << error;
    EXPECT_EQ(read, second);
    // The empty extension applies no filter here, so a stray file of another name would appear in
    // the result.
    EXPECT_EQ(Directory::GetFiles(temp.Path(), ""), std::vector<std::string>{"slot.save"}) << "a temporary is left";
    // A folder that does not exist: refused, nothing made.
    EXPECT_FALSE(File::WriteAllBytesAtomic(temp.Path("none/slot.save"), first.data(), first.size(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Directory::Exists(temp.Path("none")));
}

TEST(ClassLibraryFiles, ReadsAreBoundedAndListsAreSortedByExtension)
{
    TemporaryFolder temp;
    std::string error;
    const std::vector<uint8_t> data(100, 'x');
    // Only two names end in .save: the hidden one contains it but ends in .tmp. They are created
    // with b before a, so the expected order has to come from sorting.
    for (const char* name : {"b.save", "a.save", "c.txt", ".hidden.save.tmp"})
        ASSERT_TRUE(File::WriteAllBytesAtomic(temp.Path(name), data.data(), data.size(), error)) << error;
    ASSERT_TRUE(Directory::CreateDirectory(temp.Path("x/y/z"), error)) << error;
    EXPECT_TRUE(Directory::Exists(temp.Path("x/y/z")));
    EXPECT_EQ(Directory::GetFiles(temp.Path(), ".save"), (std::vector<std::string>{"a.save", "b.save"}));
    EXPECT_TRUE(Directory::GetFiles(temp.Path("missing"), ".save").empty());
    std::vector<uint8_t> read;
    // The file holds 100 bytes and the limit is 99, one short. The read is refused as a whole and
    // the output stays empty instead of receiving the first 99 bytes.
    EXPECT_FALSE(File::ReadAllBytes(temp.Path("a.save"), read, error, 99));
    EXPECT_NE(error.find("larger than 99"), std::string::npos) << error;
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(File::ReadAllBytes(temp.Path("x"), read, error)) << "a folder is no file";
    EXPECT_TRUE(File::Delete(temp.Path("a.save")));
    EXPECT_TRUE(File::Delete(temp.Path("a.save"))) << "nothing to delete counts as done";
    EXPECT_FALSE(File::Exists(temp.Path("a.save")));
    EXPECT_EQ(Path::Combine("/a/", "b"), "/a/b");
    // A second part that is itself absolute replaces the first instead of being appended.
    EXPECT_EQ(Path::Combine("/a", "/b"), "/b");
    EXPECT_EQ(Path::GetFileName("/a/b.save"), "b.save");
    EXPECT_EQ(Path::GetDirectoryName("/a/b.save"), "/a");
    EXPECT_EQ(Path::GetDirectoryName("/b"), "/");
}

TEST(ClassLibraryStreams, MemoryAndFileStreamsReadWhatWasWritten)
{
    System::IO::MemoryStream m;
    m.Write("abcdef", 6);
    EXPECT_EQ(m.get_Length(), 6);
    // Position 7 is past the end of six bytes. The refused seek must leave the position at 6.
    EXPECT_FALSE(m.Seek(7));
    EXPECT_EQ(m.get_Position(), 6);
    ASSERT_TRUE(m.Seek(2));
    // Writing in the middle overwrites bytes 2 and 3 and keeps the tail, turning abcdef into
    // abXYef.
    m.Write("XY", 2);
    char buf[8] = {};
    ASSERT_TRUE(m.Seek(0));
    // Asking for eight bytes returns the six available, and the next read returns 0 to signal the
    // end.
    EXPECT_EQ(m.Read(buf, sizeof buf), 6u);
    EXPECT_EQ(std::string(buf, 6), "abXYef");
    EXPECT_EQ(m.Read(buf, 1), 0u);

    TemporaryFolder temp;
    std::string error;
    System::IO::FileStream out;
    ASSERT_TRUE(out.Open(temp.Path("f"), System::IO::FileStream::Mode::Create, error)) << error;
    EXPECT_TRUE(out.Write("hello", 5));
    // Closes the writer before the same path is opened for reading, so the five bytes are expected
    // to be in the file by then.
    out.Close();
    System::IO::FileStream in;
    EXPECT_FALSE(in.Open(temp.Path("missing"), System::IO::FileStream::Mode::Open, error));
    ASSERT_TRUE(in.Open(temp.Path("f"), System::IO::FileStream::Mode::Open, error)) << error;
    EXPECT_EQ(in.get_Length(), 5);
    EXPECT_EQ(in.Read(buf, sizeof buf), 5);
}

// State shared by the test and its worker. The two events hand the turn back and forth: go starts
// a round and done reports it finished. The object lives on the test's stack, so the thread must
// be joined before the test returns.
struct ThreadWork
{
    System::Threading::AutoResetEvent go{false};
    System::Threading::AutoResetEvent done{false};
    std::atomic<int> rounds{0};
    std::atomic<bool> stop{false};
    std::atomic<int> strings{0};
};

TEST(ClassLibraryThreads, AnAttachedThreadMakesManagedObjectsOneSignalAtATime)
{
    ThreadWork work;
    System::Threading::Thread thread(
        [](void* user)
        {
            auto* w = static_cast<ThreadWork*>(user);
            for (;;)
            {
                // An auto-reset event releases one wait per signal, so the worker runs one round
                // for each go and then blocks here again.
                w->go.WaitOne();
                if (w->stop.load())
                    return;
                // Managed references on this thread's stack while the main thread allocates too.
                qv::Ref<System::String> s = classlib_test::S("round " + std::to_string(w->rounds.load()));
                if (s->ToUtf8().rfind("round", 0) == 0)
                    w->strings.fetch_add(1);
                // Incremented before done is signalled, so the main thread reads the finished
                // count as soon as its wait returns.
                w->rounds.fetch_add(1);
                w->done.Set();
            }
        },
        &work);
    thread.Start();
    // Cannot race with the thread ending, because the worker is blocked on go until the test
    // signals it.
    EXPECT_TRUE(thread.IsAlive());
    for (int i = 0; i < 50; ++i)
    {
        work.go.Set();
        // These allocations fall between go and done, the span in which the worker may be building
        // its own string.
        for (int k = 0; k < 20; ++k)
            (void)classlib_test::S("main " + std::to_string(k));
        work.done.WaitOne();
        EXPECT_EQ(work.rounds.load(), i + 1);
    }
    EXPECT_FALSE(work.done.WaitOne(10)) << "no signal is left over";
    // The flag has to be set before go, since the worker reads it only after waking. It then
    // returns before making another string, which keeps the count at 50.
    work.stop = true;
    work.go.Set();
    thread.Join();
    EXPECT_FALSE(thread.IsAlive());
    EXPECT_EQ(work.strings.load(), 50);
    int32_t counter = 0;
    // Increment returns the new value, while CompareExchange and Exchange return the old one. The
    // counter goes 0, 1, then 5 because it matched the comparand 1, then 2.
    EXPECT_EQ(System::Threading::Interlocked::Increment(counter), 1);
    EXPECT_EQ(System::Threading::Interlocked::CompareExchange(counter, 5, 1), 1);
    EXPECT_EQ(System::Threading::Interlocked::Exchange(counter, 2), 5);
    EXPECT_EQ(counter, 2);
}
} // namespace
