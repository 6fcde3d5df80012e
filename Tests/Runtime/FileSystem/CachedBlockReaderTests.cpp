#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/FileSystem/CachedBlockReader.h"
#include "Runtime/FileSystem/CachedBlockWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/CountingCacher.h"
#include "Tests/Common/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kCorrupted = "is corrupted! Remove it and launch tarvo again!\n[Position out of bounds!]";

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != core::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

dynamic_array<uint8_t> ToArray(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    return array;
}

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    return data;
}
} // namespace

TEST(CachedBlockReader, ValuesStraddlingBlocksReadCorrectly)
{
    std::vector<uint8_t> data = Pattern(1024);
    dynamic_array<uint8_t> source = ToArray(data);
    MemoryCacheReader cacher(source);
    CachedBlockReader reader;
    reader.Begin(cacher, 0, data.size());
    reader.Skip(254);
    uint32_t value = 0;
    reader.Read(value);
    uint32_t expected;
    memcpy(&expected, data.data() + 254, 4);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(reader.GetPosition(), 258u);
    uint64_t wide = 0;
    reader.ReadAt8(508, wide);
    uint64_t expectedWide;
    memcpy(&expectedWide, data.data() + 508, 8);
    EXPECT_EQ(wide, expectedWide);
    EXPECT_EQ(reader.End(), 516u);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedBlockReader, ReadingPastTheRangeGivesZerosAndTheMessageOnce)
{
    std::vector<uint8_t> data = Pattern(600);
    dynamic_array<uint8_t> source = ToArray(data);
    MemoryCacheReader cacher(source);
    CachedBlockReader reader;
    ConsoleCapture console;
    reader.Begin(cacher, 100, 8);
    uint64_t inside = 0;
    reader.Read(inside);
    uint32_t past = 0xFFFFFFFF;
    reader.Read(past);
    uint8_t more[300];
    memset(more, 0xAB, sizeof more);
    reader.ReadLarge(more, sizeof more);
    reader.Skip(1000);
    const uint64_t end = reader.End();
    std::string log = console.Text();

    EXPECT_EQ(past, 0u);
    EXPECT_TRUE(std::all_of(more, more + sizeof more, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(Count(log, kCorrupted), 1u);
    EXPECT_NE(log.find("The file 'MemoryStream' is corrupted!"), core::string::npos);
    EXPECT_GE(end, 108u);
}

// A range that ends (or starts) inside a block of a longer source: the bytes around it belong to
// other objects. Every way of reading outside it gives zeros and raises the flag at once; so does
// every read after the range was found corrupted.
TEST(CachedBlockReader, NoReadHandsOutBytesOutsideTheRange)
{
    std::vector<uint8_t> data = Pattern(1024);
    dynamic_array<uint8_t> source = ToArray(data);
    MemoryCacheReader cacher(source);
    struct Case
    {
        const char* what;
        void (*read)(CachedBlockReader& reader, uint8_t* out); // reads 8 bytes into out
    } cases[] = {
        {"inline read past the end in a later block",
         [](CachedBlockReader& r, uint8_t* out)
         {
             r.Skip(296);
             uint32_t inside;
             r.Read(inside);
             r.Read(*reinterpret_cast<uint64_t*>(out));
         }},
        {"positioned read past the end",
         [](CachedBlockReader& r, uint8_t* out) { r.ReadAt8(500, *reinterpret_cast<uint64_t*>(out)); }},
        {"positioned read straddling the end",
         [](CachedBlockReader& r, uint8_t* out) { r.ReadAt8(496, *reinterpret_cast<uint64_t*>(out)); }},
        {"positioned read before the start",
         [](CachedBlockReader& r, uint8_t* out) { r.ReadAt8(192, *reinterpret_cast<uint64_t*>(out)); }},
        {"large read past the end",
         [](CachedBlockReader& r, uint8_t* out)
         {
             r.Skip(300);
             r.ReadLarge(out, 8);
         }},
        {"inline read after a stored count was refused",
         [](CachedBlockReader& r, uint8_t* out)
         {
             r.Skip(60);
             r.MarkCorrupted();
             r.Read(*reinterpret_cast<uint64_t*>(out));
         }},
    };
    for (const Case& c : cases)
    {
        CachedBlockReader reader;
        ConsoleCapture console;
        reader.Begin(cacher, 200, 300);
        alignas(8) uint8_t out[8];
        memset(out, 0xAB, sizeof out);
        c.read(reader, out);
        const bool flagged = reader.IsOutOfBounds();
        reader.End();
        const std::string log = console.Text();
        EXPECT_TRUE(std::all_of(out, out + 8, [](uint8_t b) { return b == 0; })) << c.what;
        EXPECT_TRUE(flagged) << c.what;
        EXPECT_EQ(Count(log, kCorrupted), 1u) << c.what;
    }
}

// Ranges read one after another (objects read in file order) by one reader paused after each range
// and resumed on the next: a range that starts in the block the last one ended in takes it over
// without asking the cacher, still clipped to its own range; any other range releases it. At most
// one block is locked at any time, and none once the held block is released.
TEST(CachedBlockReader, AHeldBlockCarriesOverToTheNextRangeOnly)
{
    std::vector<uint8_t> data = Pattern(1024);
    dynamic_array<uint8_t> source = ToArray(data);
    struct Range
    {
        uint64_t start, size, read; // read past size: zeros and the flag
        int acquiredAfter;          // the cacher's acquisitions so far
    };
    struct Case
    {
        const char* what;
        std::vector<Range> ranges;
    } cases[] = {
        {"consecutive ranges in one block", {{0, 40, 40, 1}, {40, 60, 60, 1}, {100, 20, 20, 1}}},
        {"a gap inside the block, then the next block", {{10, 20, 20, 1}, {100, 10, 10, 1}, {300, 8, 8, 2}}},
        {"a range across a boundary, the next in its second block", {{240, 32, 32, 2}, {272, 16, 16, 2}}},
        {"a range starting where the kept block ends", {{200, 56, 56, 1}, {256, 8, 8, 2}}},
        {"a range before the kept block", {{600, 8, 8, 1}, {100, 8, 8, 2}}},
        {"a range read past its end (its block let go), then the next", {{0, 8, 16, 1}, {8, 8, 8, 2}}},
        {"an empty range, then one in the same block", {{20, 0, 0, 1}, {20, 4, 4, 1}}},
    };
    for (const Case& c : cases)
    {
        CountingCacher cacher(source);
        CachedBlockReader reader;
        for (const Range& r : c.ranges)
        {
            ConsoleCapture console;
            reader.Resume(cacher, r.start, r.size);
            std::vector<uint8_t> out(r.read, 0xAB);
            for (uint8_t& b : out)
                reader.Read(b);
            const bool flagged = reader.IsOutOfBounds();
            EXPECT_EQ(reader.Pause(), r.start + r.read) << c.what;
            EXPECT_EQ(flagged, r.read > r.size) << c.what;
            for (size_t i = 0; i < out.size(); ++i)
                EXPECT_EQ(out[i], i < r.size ? data[r.start + i] : 0) << c.what << ", byte " << i;
            EXPECT_EQ(cacher.acquired, r.acquiredAfter) << c.what << ", range at " << r.start;
            EXPECT_LE(cacher.locked, 1) << c.what;
            // Only a range read past its end reports the damage.
            EXPECT_EQ(Count(console.Text(), kCorrupted), r.read > r.size ? 1u : 0u) << c.what;
        }
        reader.ReleaseHeldBlock();
        EXPECT_EQ(cacher.locked, 0) << c.what;
        EXPECT_EQ(cacher.maxLocked, 1) << c.what;
    }
}

TEST(CachedBlockReader, ReadingPastBothSourceAndRangeStillLogsOnce)
{
    std::vector<uint8_t> data = Pattern(10);
    dynamic_array<uint8_t> source = ToArray(data);
    MemoryCacheReader cacher(source);
    CachedBlockReader reader;
    ConsoleCapture console;
    reader.Begin(cacher, 0, 20);
    uint8_t bytes[16];
    reader.Read(bytes, sizeof bytes);
    reader.End();
    EXPECT_EQ(Count(console.Text(), kCorrupted), 1u);
}

TEST(CachedBlockReader, LargeReadsCopyHeadWholeBlocksAndTail)
{
    std::vector<uint8_t> data = Pattern(2048);
    dynamic_array<uint8_t> source = ToArray(data);
    MemoryCacheReader cacher(source);
    CachedBlockReader reader;
    reader.Begin(cacher, 0, data.size());
    reader.Skip(128);
    std::vector<uint8_t> out(896);
    reader.ReadLarge(out.data(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 128));
    EXPECT_EQ(reader.GetPosition(), 1024u);
    uint16_t next = 0;
    reader.Read(next);
    EXPECT_EQ(next, static_cast<uint16_t>(data[1024] | (data[1025] << 8)));
    // Up to the very end of the source on a block boundary.
    std::vector<uint8_t> rest(2048 - 1026);
    reader.ReadLarge(rest.data(), rest.size());
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data.begin() + 1026));
    EXPECT_EQ(reader.End(), 2048u);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedBlockReader, AlignRoundsThePositionUpToFour)
{
    std::vector<uint8_t> data = Pattern(64);
    dynamic_array<uint8_t> source = ToArray(data);
    MemoryCacheReader cacher(source);
    CachedBlockReader reader;
    reader.Begin(cacher, 0, 64);
    reader.Skip(5);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 8u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 8u);
    reader.End();
}

TEST(CachedBlockWriter, WritesThroughBlocksAndTrimsTheArray)
{
    dynamic_array<uint8_t> target(kMemTempAlloc);
    MemoryCacheWriter cacher(target);
    CachedBlockWriter writer;
    writer.Begin(cacher);
    for (uint32_t i = 0; i < 75; ++i)
        writer.Write(i);
    writer.WriteByte(1);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 304u);
    std::vector<uint8_t> blob = Pattern(700);
    writer.WriteLarge(blob.data(), blob.size());
    ASSERT_TRUE(writer.End());
    ASSERT_EQ(target.size(), 1004u);
    EXPECT_EQ(target.capacity(), 1004u);
    uint32_t value;
    memcpy(&value, target.data() + 74 * 4, 4);
    EXPECT_EQ(value, 74u);
    EXPECT_EQ(target[300], 1);
    EXPECT_EQ(target[301], 0);
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), target.begin() + 304));
}

TEST(CachedBlockWriter, BlockWriterOutputReadsBackThroughBlockReader)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    CachedBlockWriter writer;
    writer.Begin(blocks);
    std::vector<uint8_t> blob = Pattern(600);
    writer.Write(blob.data(), blob.size());
    const uint64_t written = writer.GetPosition();
    writer.End();
    EXPECT_EQ(blocks.GetWrittenSize(), 600u);
    EXPECT_EQ(blocks.GetBlockCount(), 3u);

    MemoryCacherReadBlocks cacher(blocks.GetBlocks(), static_cast<int32_t>(blocks.GetWrittenSize()), 256);
    CachedBlockReader reader;
    reader.Begin(cacher, 0, written);
    std::vector<uint8_t> back(600);
    reader.ReadLarge(back.data(), back.size());
    EXPECT_EQ(reader.End(), 600u);
    EXPECT_EQ(back, blob);
}

class FileCacherTest : public TemporaryFolderTest
{
};

TEST_F(FileCacherTest, SequentialReadWithReadAheadMatchesTheFile)
{
    std::vector<uint8_t> data = Pattern(100000);
    WriteText(Path("f"), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    FileCacherRead cacher(kMemFile, Path("f").c_str(), 7168, true);
    EXPECT_EQ(cacher.GetSourceLength(), data.size());
    CachedBlockReader reader;
    reader.Begin(cacher, 0, data.size());
    std::vector<uint8_t> back(data.size());
    for (size_t i = 0; i < back.size(); i += 4)
    {
        uint32_t v;
        reader.Read(v);
        memcpy(back.data() + i, &v, 4);
    }
    EXPECT_EQ(reader.End(), data.size());
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(back, data);
}

// Readers with read-ahead on several threads share the one read thread: each takes back the
// runs it is waiting for that the read thread has not started, and every byte still comes from
// its own place in its own file (run under the thread checker).
TEST_F(FileCacherTest, StressReadAheadOnSeveralThreadsTakenBackOrWaitedFor)
{
    constexpr int kThreads = 4;
    std::vector<std::vector<uint8_t>> files;
    for (int t = 0; t < kThreads; ++t)
    {
        std::vector<uint8_t> data = Pattern(600000 + 4096 * t);
        for (size_t i = 0; i < data.size(); i += 97)
            data[i] = static_cast<uint8_t>(t);
        WriteText(Path("f" + std::to_string(t)),
                  std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        files.push_back(std::move(data));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                const std::vector<uint8_t>& data = files[t];
                for (int round = 0; round < 3; ++round)
                {
                    FileCacherRead cacher(kMemFile, Path("f" + std::to_string(t)).c_str(), 4096, true);
                    CachedBlockReader reader;
                    reader.Begin(cacher, 0, data.size());
                    std::vector<uint8_t> back(data.size());
                    for (size_t i = 0; i < back.size(); i += 4)
                    {
                        uint32_t v;
                        reader.Read(v);
                        memcpy(back.data() + i, &v, std::min<size_t>(4, back.size() - i));
                    }
                    reader.End();
                    if (back != data || reader.IsOutOfBounds())
                        ++mismatches;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Small blocks are read a run at a time: every block still holds its own bytes, whichever run a
// slot held before, with and without read-ahead, and a block handed out stays intact while other
// runs come and go through the other slot.
TEST_F(FileCacherTest, BlocksReadInRunsKeepTheirBytes)
{
    std::vector<uint8_t> data = Pattern(700001);
    WriteText(Path("f"), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    const struct
    {
        uint64_t blockSize;
        bool readAhead;
    } cases[] = {{7168, false}, {7168, true}, {1000, true}, {300000, false}, {1 << 20, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "block size " << c.blockSize << (c.readAhead ? ", read-ahead" : ""));
        FileCacherRead cacher(kMemFile, Path("f").c_str(), c.blockSize, c.readAhead);
        CachedBlockReader reader;
        reader.Begin(cacher, 0, data.size());
        std::vector<uint8_t> back(data.size());
        reader.Read(back.data(), back.size());
        EXPECT_EQ(back, data);
        // Back and forth across runs.
        uint32_t seed = 17;
        for (int i = 0; i < 200; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            const uint64_t position = (seed >> 8) % (data.size() - 4);
            reader.SeekBlock(position);
            uint32_t v = 0;
            reader.Read(v);
            ASSERT_EQ(memcmp(&v, data.data() + position, 4), 0) << position;
        }
        EXPECT_EQ(reader.End(), reader.GetPosition());
        EXPECT_FALSE(reader.IsOutOfBounds());

        const uint64_t blocks = (data.size() + c.blockSize - 1) / c.blockSize;
        uint8_t *heldStart = nullptr, *heldEnd = nullptr;
        ASSERT_TRUE(cacher.AcquireBlock(0, &heldStart, &heldEnd));
        for (uint64_t b = blocks - 1; b > 0; b -= std::min<uint64_t>(b, 37))
        {
            uint8_t *start = nullptr, *end = nullptr;
            ASSERT_TRUE(cacher.AcquireBlock(b, &start, &end));
            EXPECT_EQ(static_cast<uint64_t>(end - start),
                      std::min<uint64_t>(c.blockSize, data.size() - b * c.blockSize));
            EXPECT_EQ(memcmp(start, data.data() + b * c.blockSize, static_cast<size_t>(end - start)), 0) << b;
            cacher.ReleaseBlock(b);
        }
        EXPECT_EQ(static_cast<uint64_t>(heldEnd - heldStart), std::min<uint64_t>(c.blockSize, data.size()));
        EXPECT_EQ(memcmp(heldStart, data.data(), static_cast<size_t>(heldEnd - heldStart)), 0);
        cacher.ReleaseBlock(0);
        uint8_t *past = nullptr, *pastEnd = nullptr;
        EXPECT_FALSE(cacher.AcquireBlock(blocks, &past, &pastEnd));
        EXPECT_EQ(past, pastEnd);
    }
}

// A run of a file larger than one run, read before the file shrank: a jump to one of its blocks finds the file changed
// and reads again, so the vanished bytes are not served from memory.
TEST_F(FileCacherTest, JumpIntoARunAfterTheFileShrankReadsAgain)
{
    std::vector<uint8_t> data = Pattern(600000);
    WriteText(Path("f"), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    FileCacherRead cacher(kMemFile, Path("f").c_str(), 1024, false);
    uint8_t *start = nullptr, *end = nullptr;
    ASSERT_TRUE(cacher.AcquireBlock(0, &start, &end));
    cacher.ReleaseBlock(0);
    ASSERT_TRUE(cacher.AcquireBlock(60, &start, &end)); // same run, file unchanged
    EXPECT_EQ(memcmp(start, data.data() + 60 * 1024, 1024), 0);
    cacher.ReleaseBlock(60);
    ASSERT_EQ(truncate(Path("f").c_str(), 2048), 0);
    EXPECT_FALSE(cacher.AcquireBlock(40, &start, &end));
    EXPECT_EQ(start, end);
    ASSERT_TRUE(cacher.AcquireBlock(1, &start, &end));
    EXPECT_EQ(memcmp(start, data.data() + 1024, 1024), 0);
    cacher.ReleaseBlock(1);
}

// The file shrinks after the cacher measured it: blocks beyond the new end cannot be read and
// must read as zeros, not as the bytes of a block read before.
TEST_F(FileCacherTest, UnreadableBlocksNeverHandOutAnotherBlocksBytes)
{
    std::vector<uint8_t> data(4 * 1024, 0x5A);
    WriteText(Path("f"), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    FileCacherRead cacher(kMemFile, Path("f").c_str(), 1024, false);
    ASSERT_EQ(truncate(Path("f").c_str(), 1500), 0);

    CachedBlockReader reader;
    ConsoleCapture console;
    reader.Begin(cacher, 0, data.size());
    uint32_t first = 0;
    reader.Read(first);
    EXPECT_EQ(first, 0x5A5A5A5Au);
    reader.SeekBlock(3000);
    uint32_t later = 0xFFFFFFFF;
    reader.Read(later);
    std::vector<uint8_t> large(1024, 0xEE);
    reader.ReadLarge(large.data(), large.size());
    reader.End();
    std::string log = console.Text();

    EXPECT_EQ(later, 0u);
    EXPECT_TRUE(std::all_of(large.begin(), large.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(Count(log, kCorrupted), 1u);

    std::vector<uint8_t> through(200, 0xEE);
    EXPECT_FALSE(ReadThroughBlocks(cacher, through.data(), 2048, through.size()));
    EXPECT_TRUE(std::all_of(through.begin(), through.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(FileCacherTest, UncachedReadsReportTheirOutcome)
{
    WriteText(Path("f"), core::string(3000, 'u'));
    FileCacherRead cacher(kMemFile, Path("f").c_str(), 1024, false);
    std::vector<uint8_t> out(2048);
    EXPECT_TRUE(cacher.ReadUncached(out.data(), 0, 2048));
    ConsoleCapture console;
    EXPECT_FALSE(cacher.ReadUncached(out.data(), 2048, 2048));
    EXPECT_NE(console.Text().find("m_FileSize - position < size"), core::string::npos);

    // A file that became shorter than it was when measured.
    WriteText(Path("g"), core::string(3000, 'g'));
    FileCacherRead shrunk(kMemFile, Path("g").c_str(), 1024, false);
    ASSERT_EQ(truncate(Path("g").c_str(), 100), 0);
    EXPECT_FALSE(shrunk.ReadUncached(out.data(), 0, 2048));
}

// A file replaced (renamed over) while a cacher reads it. The read manager keeps a few open
// handles by path: a cacher must read the file it opened or fail, never the new file's bytes at
// its old offsets; a cacher opened after the replacement reads the new file.
TEST_F(FileCacherTest, AFileReplacedWhileOpenIsNeverReadAsTheOtherFile)
{
    auto replace = [this](char fill)
    {
        WriteText(Path("next"), core::string(3 * 1024, fill));
        ASSERT_EQ(rename(Path("next").c_str(), Path("f").c_str()), 0);
    };
    WriteText(Path("f"), core::string(3 * 1024, 'A'));
    FileCacherRead first(kMemFile, Path("f").c_str(), 1024, false);
    std::vector<char> block(1024);
    ASSERT_TRUE(ReadThroughBlocks(first, block.data(), 0, 1024));
    EXPECT_EQ(block[0], 'A');

    // The old handle is still open: a cacher opened now must not be served through it.
    replace('B');
    FileCacherRead second(kMemFile, Path("f").c_str(), 1024, false);
    ASSERT_TRUE(ReadThroughBlocks(second, block.data(), 1024, 1024));
    EXPECT_EQ(std::string(block.begin(), block.end()), std::string(1024, 'B'));
    // The first one still reads its own file through the handle it kept.
    ASSERT_TRUE(ReadThroughBlocks(first, block.data(), 1024, 1024));
    EXPECT_EQ(std::string(block.begin(), block.end()), std::string(1024, 'A'));

    // Once its handle is dropped the first file cannot be reached by name: the read fails and says
    // why. The uncached path as well.
    GetAsyncReadManager()->CloseFile(Path("f").c_str());
    ConsoleCapture console;
    std::fill(block.begin(), block.end(), 'x');
    EXPECT_FALSE(ReadThroughBlocks(first, block.data(), 2048, 1024));
    EXPECT_FALSE(first.ReadUncached(block.data(), 0, 1024));
    const std::string log = console.Text();
    EXPECT_EQ(std::count(block.begin(), block.end(), 'B'), 0);
    EXPECT_NE(log.find("'" + Path("f") + "' was replaced while it was open"), std::string::npos) << log;
    ASSERT_TRUE(ReadThroughBlocks(second, block.data(), 2048, 1024));
    EXPECT_EQ(block[0], 'B');
}

// Readers on several threads while another thread keeps replacing the files and dropping the
// cached handles: every block a cacher delivers comes from the one file it opened.
TEST_F(FileCacherTest, ReadersNeverMixTwoVersionsOfAReplacedFile)
{
    constexpr int kFiles = 3, kReaders = 4, kRounds = 150;
    constexpr uint64_t kBlock = 512, kBlocks = 4;
    auto name = [this](int file) { return Path("s" + std::to_string(file)); };
    for (int f = 0; f < kFiles; ++f)
        WriteText(name(f), core::string(kBlocks * kBlock, 'a'));
    CreateAsyncReadManager();
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0}, delivered{0};
    ConsoleCapture console;
    std::thread replacer(
        [&]
        {
            for (int round = 0; round < kRounds; ++round)
                for (int f = 0; f < kFiles; ++f)
                {
                    WriteText(name(f) + ".next", core::string(kBlocks * kBlock, char('a' + round % 26)));
                    rename((name(f) + ".next").c_str(), name(f).c_str());
                    if (round % 2 == 0)
                        GetAsyncReadManager()->CloseFile(name(f).c_str());
                }
            stop = true;
        });
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back(
            [&, r]
            {
                for (int i = 0; !stop.load(); ++i)
                {
                    FileCacherRead cacher(kMemFile, name((r + i) % kFiles).c_str(), kBlock, (i & 1) != 0);
                    uint8_t seen = 0;
                    for (uint64_t b = 0; b < kBlocks; ++b)
                    {
                        uint8_t* start = nullptr;
                        uint8_t* end = nullptr;
                        if (!cacher.AcquireBlock(b, &start, &end))
                            continue;
                        seen = seen == 0 ? *start : seen;
                        if (std::any_of(start, end, [seen](uint8_t c) { return c != seen; }))
                            ++mixed;
                        cacher.ReleaseBlock(b);
                        ++delivered;
                    }
                }
            });
    replacer.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(delivered.load(), 0);
}
