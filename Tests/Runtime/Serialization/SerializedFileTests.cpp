#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/CachedBlockReader.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/CountingCacher.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Serialization/SerializationTestTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct OpenedFile
{
    SerializedFile* file = nullptr;
    int result = 0;
    std::string log;
    ~OpenedFile()
    {
        if (file)
            file->Release();
    }
};

// A sample of about 300 bytes for the path ID: most cross a 256-byte block end of a counting cacher.
TestSample RunSample(int64_t pathID)
{
    TestSample s = MakeFilledSample(static_cast<int>(pathID));
    s.ints.assign(40, static_cast<int32_t>(pathID * 7));
    return s;
}

// A written file's bytes as a counting cacher reads them.
dynamic_array<uint8_t> CacherSource(const LabelVector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> source(kMemTempAlloc);
    source.assign(bytes.begin(), bytes.end());
    return source;
}

// Opens from memory; keeps the log of the open.
void Open(OpenedFile& out, const LabelVector<uint8_t>& bytes, uint32_t options = 0)
{
    out.file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    ConsoleCapture console;
    out.result = out.file->OpenForReading(
        TARVO_NEW(MemoryRangeCacher, kMemFile)(bytes.data(), bytes.size(), "test.assets"), options);
    out.log = console.Text();
}

uint32_t BE32(const LabelVector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
} // namespace

TEST(SerializedFile, WriterFilesReadBackInEveryVariant)
{
    struct Case
    {
        bool big;
        bool trees;
    } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    for (const Case& c : cases)
    {
        const LabelVector<uint8_t> bytes = MakeFile(c.big, c.trees);
        OpenedFile f;
        Open(f, bytes);
        ASSERT_EQ(f.result, 0) << c.big << c.trees << f.log;
        EXPECT_EQ(f.file->IsBigEndian(), c.big);
        EXPECT_EQ(f.file->HasTypeTrees(), c.trees);
        EXPECT_EQ(f.file->GetHighestPathID(), 20);
        EXPECT_FALSE(f.file->HasObject(11));
        EXPECT_EQ(f.file->GetObjectClassID(15), kTestClassID);
        for (int i = 0; i < 3; ++i)
        {
            TestSample back;
            TestTarget<TestSample> target(back, "TestSample");
            bool tolerant = true;
            ConsoleCapture console;
            ASSERT_TRUE(f.file->ReadObject(10 + 5 * i, target, 0, nullptr, &tolerant));
            EXPECT_EQ(console.Text(), "");
            EXPECT_FALSE(tolerant);
            EXPECT_TRUE(back == MakeFilledSample(i)) << i;
        }
    }
}

TEST(SerializedFile, ChangedLayoutSelectsTheVersionTolerantReader)
{
    SerializedFileWriter writer;
    TestInner inner{5, 2.5f, "inner"};
    ASSERT_TRUE(writer.AddObject(1, kTestClassID, inner, "TestInner", 0));
    LabelVector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToBuffer(bytes));
    OpenedFile f;
    Open(f, bytes);
    ASSERT_EQ(f.result, 0);
    // Read as another class that shares the field "s" only.
    TestSample other;
    other.intValue = 99;
    TestTarget<TestSample> target(other, "TestInner");
    bool tolerant = false;
    const TypeTree* stored = nullptr;
    ASSERT_TRUE(f.file->ReadObject(1, target, 0, &stored, &tolerant));
    EXPECT_TRUE(tolerant);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(other.intValue, 99);
}

TEST(SerializedFile, LongerStoredObjectReportsTheMismatch)
{
    SerializedFileWriter writer(false, false);
    TestInner inner{5, 2.5f, "x"};
    TypeTree tree;
    GenerateTypeTree(inner, "TestInner", tree, 0);
    const int type = writer.AddType(kTestClassID, tree);
    LabelVector<uint8_t> object;
    BinaryStreamWriter w(0, object);
    w.TransferRoot(inner, "TestInner");
    object.resize(object.size() + 4, 0);
    ASSERT_TRUE(writer.AddRawObject(1, type, object.data(), object.size()));
    LabelVector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToBuffer(bytes));
    OpenedFile f;
    Open(f, bytes);
    ASSERT_EQ(f.result, 0);
    TestInner back;
    TestTarget<TestInner> target(back, "TestInner");
    ConsoleCapture console;
    f.file->ReadObject(1, target, 0);
    const std::string log = console.Text();
    const std::string expected = "Mismatched serialization in the builtin class 'TestInner'. (Read " +
                                 std::to_string(object.size() - 4) + " bytes but expected " +
                                 std::to_string(object.size()) + " bytes)";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

TEST(SerializedFile, HeaderOutcomes)
{
    const LabelVector<uint8_t> good = MakeFile(false, true);
    struct Case
    {
        const char* what;
        void (*mutate)(LabelVector<uint8_t>&);
        int result;
    } cases[] = {
        {"valid", [](LabelVector<uint8_t>&) {}, 0},
        {"version 18", [](LabelVector<uint8_t>& b) { SetBE32(b, 8, 18); }, 1},
        {"version 1", [](LabelVector<uint8_t>& b) { SetBE32(b, 8, 1); }, -1},
        {"metadata size all ones", [](LabelVector<uint8_t>& b) { SetBE32(b, 0, 0xFFFFFFFF); }, -1},
        {"metadata larger than file", [](LabelVector<uint8_t>& b) { SetBE32(b, 0, 0x7FFFFFF0); }, -1},
        {"endianness 2", [](LabelVector<uint8_t>& b) { b[16] = 2; }, -1},
        {"data offset past file size", [](LabelVector<uint8_t>& b) { SetBE32(b, 12, BE32(b, 4) + 1); }, -1},
        {"file size 0", [](LabelVector<uint8_t>& b) { SetBE32(b, 4, 0); }, -1},
        {"file size past the end", [](LabelVector<uint8_t>& b) { SetBE32(b, 4, BE32(b, 4) + 1); }, -1},
        {"objects past the end",
         [](LabelVector<uint8_t>& b)
         {
             SetBE32(b, 4, BE32(b, 4) - 1);
             b.pop_back();
         },
         -1},
        {"shorter than a header", [](LabelVector<uint8_t>& b) { b.resize(19); }, -1},
        {"empty", [](LabelVector<uint8_t>& b) { b.clear(); }, -1},
        {"metadata one byte short", [](LabelVector<uint8_t>& b) { SetBE32(b, 0, BE32(b, 0) - 1); }, -1},
        {"data offset inside metadata", [](LabelVector<uint8_t>& b) { SetBE32(b, 12, 24); }, -1},
        {"40 bytes, version 17, metadata size 0",
         [](LabelVector<uint8_t>& b)
         {
             b.assign(40, 0);
             SetBE32(b, 4, 40);
             SetBE32(b, 8, 17);
             SetBE32(b, 12, 40);
         },
         -1},
    };
    for (const Case& c : cases)
    {
        LabelVector<uint8_t> bytes = good;
        c.mutate(bytes);
        OpenedFile f;
        Open(f, bytes);
        EXPECT_EQ(f.result, c.result) << c.what;
    }
}

TEST(SerializedFile, LeftOverMetadataIsInvalid)
{
    LabelVector<uint8_t> bytes = MakeFile(false, true);
    const uint32_t metadataSize = BE32(bytes, 0);
    const uint32_t dataOffset = BE32(bytes, 12);
    // Four more metadata bytes, data moved back by 16 so byte starts stay valid.
    bytes.insert(bytes.begin() + 20 + metadataSize, 16, 0);
    SetBE32(bytes, 0, metadataSize + 4);
    SetBE32(bytes, 4, BE32(bytes, 4) + 16);
    SetBE32(bytes, 12, dataOffset + 16);
    OpenedFile f;
    Open(f, bytes);
    EXPECT_EQ(f.result, -1);
}

TEST(SerializedFile, VersionStringAndBuildTargetChecks)
{
    struct Case
    {
        const char* version;
        uint32_t options;
        bool trees;
        int result;
        const char* message;
    } cases[] = {
        {nullptr, 0, false, 0, nullptr},
        {"4.6.0f1", 0, false, -1, "Invalid serialized file version. File: \"test.assets\". Expected version: "},
        {"4.6.0f1", kIsBuiltinResourcesFile, false, 0, nullptr},
        {"4.6.0f1", 0, true, 0, nullptr},
        {"anything\n2", 0, false, 0, nullptr},
        {"anything\n3", 0, false, -1, ". Actual version: anything\n3."},
    };
    for (const Case& c : cases)
    {
        LabelVector<uint8_t> bytes = MakeFile(false, c.trees, 1, c.version);
        OpenedFile f;
        Open(f, bytes, c.options);
        EXPECT_EQ(f.result, c.result) << (c.version ? c.version : "default");
        if (c.message)
        {
            EXPECT_NE(f.log.find(c.message), std::string::npos) << f.log;
        }
    }
    SerializedFileWriter writer;
    writer.SetBuildTarget(5);
    LabelVector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToBuffer(bytes));
    OpenedFile f;
    Open(f, bytes);
    EXPECT_EQ(f.result, -1);
    EXPECT_NE(f.log.find("created for another build target that is not compatible with this platform"),
              std::string::npos);
    EXPECT_NE(f.log.find("File's Build target is: 5\n"), std::string::npos);
}

namespace
{
class HugeSource : public CacheReaderBase
{
  public:
    bool ReadUncached(void*, uint64_t, uint64_t) override { return false; }
    bool AcquireBlock(uint64_t, uint8_t** start, uint8_t** end) override
    {
        *start = *end = nullptr;
        return false;
    }
    void ReleaseBlock(uint64_t) override {}
    uint64_t GetBlockSize() const override { return kSerializedFileBlockSize; }
    core::string GetSourceName() const override { return "huge"; }
    uint64_t GetSourceLength() const override { return 5ull << 30; }
};
} // namespace

TEST(SerializedFile, TooLargeFileIsRefusedWithTheSizeMessage)
{
    SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    ConsoleCapture console;
    EXPECT_EQ(file->OpenForReading(TARVO_NEW(HugeSource, kMemFile)(), 0), 2);
    const std::string log = console.Text();
    file->Release();
    EXPECT_NE(log.find("Serialized file size of 5.00 GB (5368709120 bytes) exceeds maximum. File name: huge.  "
                       "Serialized files over 4.00 GB "
                       "(4294967295 bytes) cannot be loaded"),
              std::string::npos)
        << log;
}

TEST(SerializedFile, DamagedObjectTablesAreRefused)
{
    // One object: metadata ends with the object table, script refs, externals and user info.
    const LabelVector<uint8_t> good = MakeFile(false, false, 2);
    const uint32_t metadataSize = BE32(good, 0);
    // Layout behind the type records: count(4), then per object align, pathID(8), start, size, type.
    // Find the object count by its value and the path IDs 10 and 15 that follow.
    size_t countAt = 0;
    for (size_t i = 20; i + 12 < 20 + metadataSize; ++i)
    {
        int32_t count;
        int64_t first;
        memcpy(&count, &good[i], 4);
        memcpy(&first, &good[(i + 4 + 3) & ~size_t(3)], 8);
        if (count == 2 && first == 10)
        {
            countAt = i;
            break;
        }
    }
    ASSERT_NE(countAt, 0u);
    const size_t firstEntry = (countAt + 4 + 3) & ~size_t(3);
    struct Case
    {
        const char* what;
        size_t offset;
        int64_t value;
        int width;
    } cases[] = {
        {"unsorted path IDs", firstEntry, 99, 8},           {"equal path IDs", firstEntry, 15, 8},
        {"type index out of range", firstEntry + 16, 7, 4}, {"object count huge", countAt, 0x7FFFFFFF, 4},
        {"object count negative", countAt, -1, 4},          {"byte size past the end", firstEntry + 12, 0x7FFFFFFF, 4},
    };
    for (const Case& c : cases)
    {
        LabelVector<uint8_t> bytes = good;
        memcpy(&bytes[c.offset], &c.value, static_cast<size_t>(c.width));
        OpenedFile f;
        Open(f, bytes);
        EXPECT_EQ(f.result, -1) << c.what;
    }
    // Metadata that ends at any byte of the two entries (their padding included) leaves an
    // entry that is not whole.
    for (size_t end = countAt + 4; end < firstEntry + 2 * 24; ++end)
    {
        LabelVector<uint8_t> bytes = good;
        SetBE32(bytes, 0, static_cast<uint32_t>(end - 20));
        OpenedFile f;
        Open(f, bytes);
        EXPECT_EQ(f.result, -1) << "metadata ending at " << end;
    }
}

TEST(SerializedFile, FilesReadThroughTheBlockCacheAcrossBlockEnds)
{
    // Objects of about 2.8 KB in 7168-byte blocks: most of them cross a block end.
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path("blocks.assets");
    const int kCount = 40;
    auto sample = [](int i)
    {
        TestSample s = MakeFilledSample(i);
        s.ints.assign(700, i * 3 + 1);
        return s;
    };
    for (bool big : {false, true})
    {
        SerializedFileWriter writer(big, true);
        for (int i = 0; i < kCount; ++i)
        {
            TestSample s = sample(i);
            ASSERT_TRUE(writer.AddObject(1 + i, kTestClassID, s, "TestSample", 0));
        }
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        ASSERT_EQ(file->OpenForReading(path.c_str(), 0), 0);
        // Backwards as well, so that blocks are asked for out of order; then again in a read run,
        // where each object may start in the block kept from the one before.
        for (int pass = 0; pass < 4; ++pass)
        {
            if (pass == 2)
                file->BeginReadRun();
            for (int k = 0; k < kCount; ++k)
            {
                const int i = pass % 2 == 0 ? k : kCount - 1 - k;
                TestSample back;
                TestTarget<TestSample> target(back, "TestSample");
                ConsoleCapture console;
                ASSERT_TRUE(file->ReadObject(1 + i, target, 0));
                EXPECT_EQ(console.Text(), "") << big << " " << i << " pass " << pass;
                EXPECT_TRUE(back == sample(i)) << big << " " << i << " pass " << pass;
            }
        }
        file->EndReadRun();

        // Bytes that vanish after the open are never taken from an earlier block: the object
        // reads as zeros with the corrupted-file message, once.
        ASSERT_EQ(truncate(path.c_str(), 4096), 0);
        TestSample lost = sample(1);
        TestTarget<TestSample> target(lost, "TestSample");
        ConsoleCapture console;
        ASSERT_TRUE(file->ReadObject(kCount, target, 0));
        const std::string log = console.Text();
        size_t hits = 0;
        for (size_t p = log.find("is corrupted"); p != std::string::npos; p = log.find("is corrupted", p + 1))
            ++hits;
        EXPECT_EQ(hits, 1u) << log;
        EXPECT_EQ(lost.intValue, 0);
        EXPECT_TRUE(lost.ints.empty());
        file->Release();
    }
}

// A table of thousands of objects is read from the file in one piece, beside the block cache: the
// file opens and every object reads back; a file that shrank after it was measured is refused,
// naming the part it could not read, and nothing is taken from memory the read did not fill.
TEST(SerializedFile, LargeObjectTablesAreReadWholeFromTheFile)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path("large.assets");
    constexpr int kCount = 5000; // about 100 KB of object table
    SerializedFileWriter writer(false, true);
    for (int i = 0; i < kCount; ++i)
    {
        TestSample s = MakeFilledSample(i);
        ASSERT_TRUE(writer.AddObject(1 + i, kTestClassID, s, "TestSample", 0));
    }
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    std::string bytes;
    {
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.append(chunk, n);
        fclose(f);
    }
    ASSERT_GT(bytes.size(), 120u * 1024);
    const struct
    {
        const char* what;
        size_t keep; // bytes left once the cacher has measured the file
        const char* failure;
    } cases[] = {
        {"whole", bytes.size(), nullptr},
        {"shrunk inside the header", 10, "its header could not be read"},
        {"shrunk inside the object table", 60 * 1024, "its metadata could not be read"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
        auto* cacher = TARVO_NEW(FileCacherRead, kMemFile)(kMemFile, path.c_str(), kSerializedFileBlockSize, false);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.keep)), 0);
        SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        ConsoleCapture console;
        const int result = file->OpenForReading(cacher, 0);
        if (c.failure != nullptr)
        {
            EXPECT_EQ(result, kSerializedFileInvalid);
            EXPECT_STREQ(file->GetOpenFailure(), c.failure);
        }
        else
        {
            EXPECT_EQ(result, kSerializedFileOK);
            // Objects from the whole table, the last one's entry at its end.
            file->BeginReadRun();
            for (int i = 0; i < kCount && result == kSerializedFileOK; i += i + 50 < kCount ? 49 : 1)
            {
                TestSample back;
                TestTarget<TestSample> target(back, "TestSample");
                ASSERT_TRUE(file->ReadObject(1 + i, target, 0)) << i;
                ASSERT_TRUE(back == MakeFilledSample(i)) << i;
            }
            file->EndReadRun();
        }
        file->Release();
    }
}

// A run reads with one reader kept across its objects. Version-tolerant reads between them (a
// stored type that differs from the class read), reads out of order and a read made from inside
// another object's read each leave it sound: every object reads back whole, nothing is reported,
// at most one block is locked outside a read from inside a read, and none once the run ends.
TEST(SerializedFile, ARunsKeptReaderSurvivesTolerantNestedAndOutOfOrderReads)
{
    constexpr int32_t kInnerClassID = kTestClassID + 1;
    constexpr int kObjects = 24;
    // Odd path IDs hold samples of about 300 bytes (most cross a 256-byte block end), even ones a
    // small record of another layout, which a sample's read takes version-tolerantly.
    SerializedFileWriter writer(false, true);
    for (int64_t id = 1; id <= kObjects; ++id)
    {
        if (id % 2 == 1)
        {
            TestSample s = RunSample(id);
            ASSERT_TRUE(writer.AddObject(id, kTestClassID, s, "TestSample", 0));
        }
        else
        {
            TestInner inner{static_cast<int32_t>(id), 1.5f, "inner"};
            ASSERT_TRUE(writer.AddObject(id, kInnerClassID, inner, "TestInner", 0));
        }
    }
    LabelVector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToBuffer(bytes));
    const dynamic_array<uint8_t> source = CacherSource(bytes);

    struct Step
    {
        int64_t pathID;
        int64_t nested; // a sample read from inside this one's read, or 0
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        int maxLocked;
    };
    std::vector<Case> cases = {
        {"samples in file order", {}, 1},
        {"every object in file order, tolerant reads between", {}, 1},
        {"every object backwards", {}, 1},
        {"reads from inside reads", {{1, 5}, {3, 0}, {5, 0}, {7, 21}, {9, 0}, {2, 0}, {11, 3}}, 2}};
    for (int64_t id = 1; id <= kObjects; id += 2)
        cases[0].steps.push_back({id, 0});
    for (int64_t id = 1; id <= kObjects; ++id)
    {
        cases[1].steps.push_back({id, 0});
        cases[2].steps.push_back({kObjects + 1 - id, 0});
    }

    // Reads a sample, then (from inside its read) another one through the same file.
    struct NestingTarget : TestTarget<TestSample>
    {
        NestingTarget(TestSample& s, SerializedFile& f, int64_t nestedID, TestSample& nestedOut)
            : TestTarget<TestSample>(s, "TestSample"), file(f), nested(nestedID), out(nestedOut)
        {
        }
        void Read(BinaryStreamReader& r) override
        {
            TestTarget<TestSample>::Read(r);
            if (nested != 0)
            {
                TestTarget<TestSample> inner(out, "TestSample");
                nestedRead = file.ReadObject(nested, inner, 0);
            }
            if (endRun)
                file.EndReadRun();
        }
        SerializedFile& file;
        int64_t nested;
        TestSample& out;
        bool nestedRead = false;
        bool endRun = false; // the run ends from inside this read
    };

    for (const Case& c : cases)
    {
        SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        CountingCacher* cacher = TARVO_NEW(CountingCacher, kMemFile)(source);
        ASSERT_EQ(file->OpenForReading(cacher, 0), 0) << c.what;
        file->BeginReadRun();
        for (const Step& step : c.steps)
        {
            ConsoleCapture console;
            TestSample back;
            back.intValue = 99;
            TestSample nestedBack;
            NestingTarget target(back, *file, step.nested, nestedBack);
            bool tolerant = false;
            ASSERT_TRUE(file->ReadObject(step.pathID, target, 0, nullptr, &tolerant)) << c.what;
            EXPECT_EQ(console.Text(), "") << c.what << ", object " << step.pathID;
            if (step.pathID % 2 == 1)
            {
                EXPECT_FALSE(tolerant) << c.what << ", object " << step.pathID;
                EXPECT_TRUE(back == RunSample(step.pathID)) << c.what << ", object " << step.pathID;
            }
            else
            {
                // No field in common: the sample keeps its values.
                EXPECT_TRUE(tolerant) << c.what << ", object " << step.pathID;
                EXPECT_EQ(back.intValue, 99) << c.what << ", object " << step.pathID;
            }
            if (step.nested != 0)
            {
                EXPECT_TRUE(target.nestedRead) << c.what;
                EXPECT_TRUE(nestedBack == RunSample(step.nested)) << c.what << ", object " << step.nested;
            }
            EXPECT_LE(cacher->locked, 1) << c.what << ", object " << step.pathID;
        }
        file->EndReadRun();
        EXPECT_EQ(cacher->locked, 0) << c.what;
        EXPECT_EQ(cacher->maxLocked, c.maxLocked) << c.what;
        // The table's entries read by index as by path ID, after the run as in it.
        const LabelVector<SerializedObjectEntry>& entries = file->GetObjects();
        ASSERT_EQ(entries.size(), static_cast<size_t>(kObjects));
        for (int run = 0; run < 2; ++run)
        {
            if (run == 1)
                file->BeginReadRun();
            for (size_t index = 0; index < entries.size(); index += 2)
            {
                TestSample back;
                TestTarget<TestSample> target(back, "TestSample");
                ASSERT_TRUE(file->ReadObjectAt(index, target, 0)) << index;
                EXPECT_TRUE(back == RunSample(entries[index].pathID)) << index;
            }
            TestSample untouched;
            TestTarget<TestSample> target(untouched, "TestSample");
            EXPECT_FALSE(file->ReadObjectAt(entries.size(), target, 0));
            if (run == 1)
                file->EndReadRun();
        }
        EXPECT_EQ(cacher->locked, 0) << c.what;
        // A run ended from inside one of its reads: the read finishes whole and the run's block goes
        // back once it is over.
        file->BeginReadRun();
        TestSample back;
        TestSample unused;
        NestingTarget ending(back, *file, 0, unused);
        ending.endRun = true;
        ASSERT_TRUE(file->ReadObject(5, ending, 0)) << c.what;
        EXPECT_TRUE(back == RunSample(5)) << c.what;
        EXPECT_EQ(cacher->locked, 0) << c.what;
        file->Release();
    }
}

// One file read by several threads, one at a time under its owner's lock (as the persistent
// manager's loading thread and main thread read), with runs begun on one thread and read through
// and ended on others: every object reads back whole, the run's held block changes hands with the
// lock, and no block stays locked once the last run ends. Under the tsan preset a run's reader
// state touched outside the lock's order shows up.
TEST(SerializedFile, RunsHandedBetweenThreadsReadEveryObjectWhole)
{
    constexpr int kObjects = 32;
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    // About 300 bytes each: most cross a block end.
    SerializedFileWriter writer(false, true);
    for (int64_t id = 1; id <= kObjects; ++id)
    {
        TestSample s = RunSample(id);
        ASSERT_TRUE(writer.AddObject(id, kTestClassID, s, "TestSample", 0));
    }
    LabelVector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToBuffer(bytes));
    const dynamic_array<uint8_t> source = CacherSource(bytes);
    SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    CountingCacher* cacher = TARVO_NEW(CountingCacher, kMemFile)(source);
    ASSERT_EQ(file->OpenForReading(cacher, 0), 0);

    std::mutex owner;
    int runs = 0; // open runs (under `owner`)
    int wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(t + 1);
                const auto next = [&state](uint32_t range)
                {
                    state = state * 1664525u + 1013904223u;
                    return (state >> 8) % range;
                };
                for (int round = 0; round < kRounds; ++round)
                {
                    std::lock_guard<std::mutex> lock(owner);
                    if (runs == 0 || next(4) == 0)
                    {
                        file->BeginReadRun();
                        ++runs;
                    }
                    // A few objects in file order from a random start, as a load reads them.
                    const int64_t first = 1 + next(kObjects);
                    for (int64_t id = first; id < first + 3 && id <= kObjects; ++id)
                    {
                        TestSample back;
                        TestTarget<TestSample> target(back, "TestSample");
                        if (!file->ReadObject(id, target, 0) || !(back == RunSample(id)))
                            ++wrong;
                    }
                    if (runs > 0 && next(3) == 0)
                    {
                        file->EndReadRun();
                        --runs;
                    }
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    for (; runs > 0; --runs)
        file->EndReadRun();
    EXPECT_EQ(cacher->locked, 0);
    EXPECT_LE(cacher->maxLocked, 1);
    file->Release();
}

// The writer names files the way the reader does: relative paths start at the engine's current
// folder (not the process's) and mounted file systems such as "mem:" are written to as well.
TEST(SerializedFile, WriterAndReaderResolvePathsThroughTheSameFileSystem)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const char* const relative = "tarvo-writer-relative.assets";
    const ScopedCurrentDirectory here(folder.Path().c_str());
    // Holds the memory file system and removes what was written, also a file the old writer
    // would have left in the process's own working folder.
    struct MemoryFileSystemHold
    {
        const char* relative;
        MemoryFileSystem* memory = GetFileSystem().AcquireMemoryFileSystem();
        ~MemoryFileSystemHold()
        {
            unlink(relative);
            FileEntry("mem:/written.assets").Delete(false);
            GetFileSystem().ReleaseMemoryFileSystem();
        }
    } memory{relative};
    for (const char* path : {relative, "mem:/written.assets"})
    {
        SerializedFileWriter writer;
        TestSample s = MakeFilledSample(4);
        ASSERT_TRUE(writer.AddObject(7, kTestClassID, s, "TestSample", 0));
        ASSERT_TRUE(writer.WriteToFile(path)) << path;
        SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        ASSERT_EQ(file->OpenForReading(path, 0), 0) << path;
        TestSample back;
        TestTarget<TestSample> target(back, "TestSample");
        EXPECT_TRUE(file->ReadObject(7, target, 0)) << path;
        EXPECT_TRUE(back == MakeFilledSample(4)) << path;
        file->Release();
    }
    EXPECT_EQ(access(folder.Path(relative).c_str(), F_OK), 0);
    // Nothing in the process's own working folder (the old writer put it there).
    EXPECT_NE(access(relative, F_OK), 0);
}
