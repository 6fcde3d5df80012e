/*
 * Writes blocks of events to a per-process temporary archive and reads them back, both as raw
 * files and through a second DataBlock. In a block's folder "e" holds the event lines, "s" the
 * session header, "g" the format text, and an empty "d" marks the block as dispatched. The save
 * tests fill m_Block, call Save, and only then use its name to load, mark or delete the folder.
 * The loading tests write such folders by hand, to feed the loader content that Save would not
 * produce.
 */
#include "Runtime/Analytics/DataBlock.h"
#include "Tests/Runtime/Analytics/AnalyticsTestHome.h"

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace TarvoEngine::CloudWebService;
namespace fs = std::filesystem;

namespace
{
const char* const kBlockHeader = "{\"sessionid\":\"1\"}";

class DataBlockTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's archive;
        // the removal clears what an ended process with the same id may have left.
        m_Archive = fs::temp_directory_path() / ("data-block-" + std::to_string(getpid()));
        fs::remove_all(m_Archive);
        fs::create_directories(m_Archive);
        m_Block.archiveFolder = core::string(m_Archive.c_str());
    }
    void TearDown() override
    {
        m_Block.Reset();
        fs::remove_all(m_Archive);
    }
    void Add(const char* text, int32_t flags = 0)
    {
        EventRecord* record = EventRecord::Create(core::string(text), flags);
        m_Block.AddEvent(record);
        // Create hands its caller one reference and the block takes its own, so after this release
        // the block alone keeps the record alive.
        record->Release();
    }
    // A fresh block over the same archive, loaded from `name` through the handler's buffer size.
    bool LoadInto(DataBlock& block, const std::string& name)
    {
        block.archiveFolder = core::string(m_Archive.c_str());
        return block.Load(core::string(name.c_str()), m_Buffer, sizeof m_Buffer);
    }

    fs::path m_Archive;
    DataBlock m_Block;
    uint8_t m_Buffer[2048];
};

TEST_F(DataBlockTest, ASavedBlockIsNamedByIdAndHeaderHashAndLoadsBackWhole)
{
    m_Block.sessionHeader = core::string(kBlockHeader);
    // The header is assigned directly, so the change is flagged by hand; Save clears the flag
    // again.
    m_Block.headerChanged = true;
    m_Block.formatText = core::string("2");
    Add("{\"type\":\"a\"}", 1);
    Add("{\"type\":\"b\"}");
    const uint64_t id = m_Block.id;
    // The id packs both numbers: second 1700000000 with sequence number 42 gives 170000000000042.
    // A 16-bit sequence number stays below 100000, so dividing by 100000 gives the time back.
    EXPECT_EQ(id, uint64_t(m_Block.creationTime) * 100000 + m_Block.sequenceNumber);
    EXPECT_NEAR(double(m_Block.creationTime), double(time(nullptr)), 5.0);
    ASSERT_TRUE(m_Block.Save());
    EXPECT_EQ(Text(m_Block.name), std::to_string(id) + ".2f0f91e1") << "XXH32 of the header, seed 0x8f37154b";
    EXPECT_FALSE(m_Block.eventsChanged || m_Block.headerChanged);

    const fs::path folder = m_Archive / Text(m_Block.name);
    EXPECT_EQ(ReadText(folder / "s"), kBlockHeader);
    EXPECT_EQ(ReadText(folder / "g"), "2");
    // Only flags other than 0 are written as a prefix, so the second event's line is its bare
    // text.
    EXPECT_EQ(ReadText(folder / "e"), "(1){\"type\":\"a\"}\n{\"type\":\"b\"}\n");
    EXPECT_FALSE(fs::exists(folder / "d"));

    DataBlock loaded;
    ASSERT_TRUE(LoadInto(loaded, Text(m_Block.name)));
    EXPECT_EQ(loaded.id, id);
    EXPECT_EQ(loaded.creationTime, m_Block.creationTime);
    EXPECT_EQ(loaded.sequenceNumber, m_Block.sequenceNumber);
    EXPECT_EQ(Text(loaded.sessionHeader), kBlockHeader);
    EXPECT_EQ(loaded.GetFormatMode(), kEventFormatLines);
    ASSERT_EQ(loaded.events.size(), 2u);
    EXPECT_EQ(loaded.events[0]->flags, 1);
    EXPECT_EQ(Text(loaded.events[0]->text), "{\"type\":\"a\"}");
    EXPECT_EQ(loaded.events[1]->flags, 0);

    // A shorter content leaves nothing of the longer one; the header is not written again.
    m_Block.RemoveFirstEvents(1);
    // Puts a foreign text in "s", so that a SaveEvents that also wrote the header would show.
    WriteText(folder / "s", "changed elsewhere");
    ASSERT_TRUE(m_Block.SaveEvents());
    EXPECT_EQ(ReadText(folder / "e"), "{\"type\":\"b\"}\n");
    EXPECT_EQ(ReadText(folder / "s"), "changed elsewhere");

    ASSERT_TRUE(m_Block.MarkDispatched(m_Block.name));
    EXPECT_TRUE(m_Block.IsMarkedDispatched(m_Block.name));
    EXPECT_EQ(fs::file_size(folder / "d"), 0u);
    ASSERT_TRUE(m_Block.Delete(m_Block.name));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DataBlockTest, SequenceNumbersFollowOneAnotherAndIdsNeverRepeat)
{
    DataBlock blocks[3];
    for (DataBlock& block : blocks)
    {
        EventRecord* record = EventRecord::Create(core::string("{}"));
        block.AddEvent(record);
        record->Release();
        // Reading the record after its release is valid only because the block's reference still
        // holds it.
        EXPECT_EQ(record->GetReferenceCount(), 1) << "the block holds one reference";
    }
    // The sum is an int, so the cast makes 65535 + 1 wrap to 0 as the next sequence number does.
    EXPECT_EQ(uint16_t(blocks[0].sequenceNumber + 1), blocks[1].sequenceNumber);
    EXPECT_EQ(uint16_t(blocks[1].sequenceNumber + 1), blocks[2].sequenceNumber);
    EXPECT_NE(blocks[0].id, blocks[1].id);
}

TEST_F(DataBlockTest, EventLinesBecomeRecordsByTheirPrefix)
{
    // A prefix counts only as decimal digits between parentheses that fit the flags; otherwise the
    // whole line stays the text, with flags 0. 4294967296 is 2^32: a parser that wrapped would
    // read it as 0 and still cut the prefix off. "(12)" gives a record with empty text, unlike an
    // empty line.
    const struct
    {
        const char* line;
        int32_t flags;
        const char* text;
    } cases[] = {
        {"(1){\"a\":1}", 1, "{\"a\":1}"},        {"(3){}", 3, "{}"},      {"(12)", 12, ""},
        {"(x){\"a\":1}", 0, "(x){\"a\":1}"},     {"(){}", 0, "(){}"},     {"(1{}", 0, "(1{}"},
        {"(4294967296){}", 0, "(4294967296){}"}, {"(-1){}", 0, "(-1){}"}, {"{\"a\":\"(1)\"}", 0, "{\"a\":\"(1)\"}"},
    };
    std::string file;
    for (const auto& c : cases)
        file += std::string(c.line) + "\n\n"; // empty lines give no record
    fs::create_directories(m_Archive / "1.0");
    WriteText(m_Archive / "1.0" / "e", file + "dropped: after the last line feed");
    DataBlock loaded;
    ASSERT_TRUE(LoadInto(loaded, "1.0"));
    ASSERT_EQ(loaded.events.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(loaded.events[i]->flags, cases[i].flags) << cases[i].line;
        EXPECT_EQ(Text(loaded.events[i]->text), cases[i].text) << cases[i].line;
        EXPECT_EQ(loaded.events[i]->formatMode, 0);
    }
}

TEST_F(DataBlockTest, HostileFoldersLoadWithinTheBufferOrFailAndAreStillDeleted)
{
    const std::string longLine(2 * 1024 * 1024, 'x');
    // A load succeeds with at least one event or a header, so "7.ab" fails although its id is
    // read. The id is the decimal number before the dot, and 0 if there is none or if it exceeds
    // 64 bits, as twenty nines do. Without "g" the configured format applies, an unknown text such
    // as "x" means lines, and "3|" is followed by the block's own URL.
    const struct
    {
        const char* name;
        const char* e; // null: no file
        const char* s;
        const char* g;
        bool loads;
        uint64_t id;
        size_t events;
        int32_t formatMode;
    } cases[] = {
        {"12.zz", "{}\n", nullptr, nullptr, true, 12, 1, kEventFormatConfigured},
        {"zz", "", nullptr, nullptr, false, 0, 0, kEventFormatConfigured},
        {"7.ab", "", nullptr, nullptr, false, 7, 0, kEventFormatConfigured},
        {"8.ab", nullptr, kBlockHeader, nullptr, true, 8, 0, kEventFormatConfigured},
        {"9.ab", "{}\n", kBlockHeader, "x", true, 9, 1, kEventFormatLines},
        {"10.ab", "{}\n", kBlockHeader, "3|https://h/e", true, 10, 1, kEventFormatAlone},
        {"99999999999999999999.ab", "{}\n", nullptr, nullptr, true, 0, 1, kEventFormatConfigured},
        {"long", "", nullptr, nullptr, true, 0, 1, kEventFormatConfigured},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_Archive / c.name;
        fs::create_directories(folder);
        const std::string name = c.name;
        // For "long" the table's "e" only says that the file exists. The three bytes after the
        // line feed have no end of line, so they are dropped and one event remains.
        if (c.e != nullptr)
            WriteText(folder / "e", name == "long" ? longLine + "\n" + longLine.substr(0, 3) : c.e);
        if (c.s != nullptr)
            WriteText(folder / "s", c.s);
        if (c.g != nullptr)
            WriteText(folder / "g", c.g);
        DataBlock loaded;
        EXPECT_EQ(LoadInto(loaded, name), c.loads);
        EXPECT_EQ(loaded.id, c.id);
        // The table's ids are all below 100000, so the creation time comes out as 0, even where
        // the load failed.
        EXPECT_EQ(loaded.creationTime, uint32_t(c.id / 100000));
        EXPECT_EQ(loaded.events.size(), c.events);
        EXPECT_EQ(loaded.GetFormatMode(), c.formatMode);
        // The size is tested again because the EXPECT above does not stop the test, and events[0]
        // must exist.
        if (name == "long" && loaded.events.size() == 1)
        {
            EXPECT_EQ(loaded.events[0]->text.size(), longLine.size()) << "one record across 1024 buffers";
        }
        if (c.formatMode == kEventFormatAlone)
        {
            EXPECT_EQ(Text(loaded.GetFormatUrl()), "https://h/e");
        }
        EXPECT_TRUE(loaded.Delete(core::string(c.name)));
        EXPECT_FALSE(fs::exists(folder));
    }
}

TEST_F(DataBlockTest, NamesThatLeaveTheArchiveAreRefusedAndTouchNothing)
{
    // The archive is set one level deeper, so ".." and "9.ab/../.." lead to a folder the test owns
    // and a wrong deletion would show there.
    fs::create_directories(m_Archive / "inner" / "9.ab");
    WriteText(m_Archive / "inner" / "9.ab" / "e", "{}\n");
    m_Block.archiveFolder = core::string((m_Archive / "inner").c_str());
    for (const char* name : {"..", ".", "", "../inner", "9.ab/../.."})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_Block.Load(core::string(name), m_Buffer, sizeof m_Buffer));
        EXPECT_FALSE(m_Block.Delete(core::string(name)));
        EXPECT_FALSE(m_Block.MarkDispatched(core::string(name)));
    }
    EXPECT_TRUE(fs::exists(m_Archive / "inner" / "9.ab" / "e"));
    EXPECT_FALSE(m_Block.Load(core::string("9.ab"), nullptr, 0)) << "no buffer, no events, no header";
}

TEST_F(DataBlockTest, AFolderThatCannotBeDeletedIsExaminedAndItsFilesSpoilt)
{
    m_Block.sessionHeader = core::string(kBlockHeader);
    m_Block.headerChanged = true;
    Add("{\"type\":\"a\"}");
    ASSERT_TRUE(m_Block.Save());
    const fs::path folder = m_Archive / Text(m_Block.name);
    // Another holder keeps "e" locked.
    const int holder = open((folder / "e").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // flock locks belong to the open file description, so this one also conflicts with a second
    // open in the same process. LOCK_NB makes the test fail instead of hang.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    if (!MakeUndeletable(folder, true))
    {
        close(holder);
        GTEST_SKIP() << "this file system cannot keep a folder from deletion";
    }
    const bool deleted = m_Block.Delete(m_Block.name);
    // The folder is made deletable again before the checks, so that TearDown can remove it
    // whatever they find.
    MakeUndeletable(folder, false);
    close(holder);

    EXPECT_FALSE(deleted);
    EXPECT_TRUE(m_Block.folderLocked);
    EXPECT_FALSE(m_Block.eventsDeleted);
    EXPECT_TRUE(m_Block.eventsLocked);
    EXPECT_FALSE(m_Block.headerDeleted);
    EXPECT_FALSE(m_Block.headerLocked);
    // The first byte, "{", has become a line feed and the length is unchanged. The lock on "e" is
    // advisory, so it is reported but does not stop the write.
    EXPECT_EQ(ReadText(folder / "e"), "\n\"type\":\"a\"}\n") << "the first line no longer reads as JSON";
    EXPECT_EQ(ReadText(folder / "s"), "\n\"sessionid\":\"1\"}");

    EXPECT_TRUE(m_Block.Delete(m_Block.name)) << "deletable again";
    EXPECT_FALSE(m_Block.folderLocked || m_Block.eventsLocked) << "findings cleared by the next deletion";
}
} // namespace
