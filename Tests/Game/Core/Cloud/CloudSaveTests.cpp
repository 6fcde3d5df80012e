// CloudSave over fake plugin entry points: the unavailable answers, the cached availability, the
// version text reader on good and hostile text, and the cloud-path test.
#include "Game/Bindings/CloudBindings.h"
#include "Game/Core/Cloud/CloudSave.h"
#include "Platform/Qorvex/Heap.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
using Game::CloudSave;

// Answers the plugin entry points give in these tests, and what they record. The entry points are
// captureless lambdas held as plain function pointers, so they can reach this state only through
// g_Fake, which has to be set before the first plugin call.
struct FakePlugin
{
    bool available = true;
    std::string versions;
    bool hasVersions = true;
    // Counts calls through most entry points; availability, the documents path, delete and move
    // leave it alone, so asking whether the cloud is there does not disturb a check for zero.
    int calls = 0;
    std::string deleted;
    // Atomic because the last test moves files from a second thread; the other fields are written
    // on the main thread only.
    std::atomic<int> moves{0};
};
FakePlugin* g_Fake = nullptr;

// The block comes from malloc with room for the terminating zero, so whoever takes the text has to
// release it with free.
char* Copy(const std::string& s)
{
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

CloudPluginEntryPoints FakeEntryPoints()
{
    CloudPluginEntryPoints e{};
    e.isAvailable = []() -> uint8_t { return g_Fake->available; };
    e.getDocumentsPath = []() { return Copy("/c/Documents"); };
    e.isFileDownloaded = [](const char*) -> uint8_t { return ++g_Fake->calls, 1; };
    e.isFileDownloading = [](const char*) -> uint8_t { return ++g_Fake->calls, 1; };
    e.hasFileBeenUpdated = [](const char*) -> uint8_t { return ++g_Fake->calls, 1; };
    e.getUpdatedFileCount = []() -> int32_t { return ++g_Fake->calls, 3; };
    e.hasConflict = [](const char*) -> uint8_t { return ++g_Fake->calls, 1; };
    e.getConflictVersions = [](const char*) -> char*
    {
        ++g_Fake->calls;
        return g_Fake->hasVersions ? Copy(g_Fake->versions) : nullptr;
    };
    e.moveFileToTempDirectory = [](const char*) -> char* { return ++g_Fake->calls, Copy("/tmp/a.save"); };
    e.deleteFile = [](const char* path) { g_Fake->deleted = path; };
    e.moveFileToCloud = [](const char*) { g_Fake->moves.fetch_add(1); };
    e.showSaveChangedAlert = [](const char*, const char*, const char*) { ++g_Fake->calls; };
    e.isSaveChangedAlertDismissed = []() -> uint8_t { return ++g_Fake->calls, 0; };
    return e;
}

class CloudSaveTest : public GameTest::GameFixture
{
  protected:
    // The fake is declared before the entry points, so it is built first and destroyed last. The
    // lambdas are installed before g_Fake is set in the body, so nothing may call the plugin in
    // between. Reset then drops an availability answer cached by an earlier test.
    CloudSaveTest() : entryPoints(&SetCloudPluginEntryPoints, FakeEntryPoints(), GetCloudPluginEntryPoints())
    {
        g_Fake = &fake;
        CloudSave::Reset();
    }
    ~CloudSaveTest() override
    {
        // This body runs before the members are destroyed, so the fake entry points are still
        // installed here; once g_Fake is null a call through them would dereference it.
        CloudSave::Reset();
        g_Fake = nullptr;
    }
    FakePlugin fake;
    ScopedGlobal<CloudPluginEntryPoints> entryPoints;
};

TEST_F(CloudSaveTest, UnavailableAnswersAndTheCachedAnswerUntilReset)
{
    fake.available = false;
    EXPECT_FALSE(CloudSave::IsAvailable());
    // The one answer that is true without a cloud. The fake itself would say 0, so the value
    // cannot have come from the plugin.
    EXPECT_TRUE(CloudSave::IsSaveChangedAlertDismissed());
    // No value means no cloud; an available cloud without versions gives an empty list instead.
    EXPECT_EQ(CloudSave::GetConflictVersions("/c/Documents/a.save"), std::nullopt);
    EXPECT_FALSE(CloudSave::IsFileDownloaded("/c/Documents/a.save"));
    EXPECT_FALSE(CloudSave::IsFileDownloading("/c/Documents/a.save"));
    EXPECT_FALSE(CloudSave::HasFileBeenUpdated("/c/Documents/a.save"));
    EXPECT_FALSE(CloudSave::HasConflict("/c/Documents/a.save"));
    EXPECT_FALSE(CloudSave::IsCloudPath("/c/Documents/a.save"));
    EXPECT_FALSE(CloudSave::ShowSaveChangedAlert("a", "b", "c"));
    EXPECT_EQ(CloudSave::GetUpdatedFileCount(), 0);
    EXPECT_TRUE(CloudSave::GetCloudDocumentsPath().empty());
    EXPECT_TRUE(CloudSave::MoveFileToTempDirectory("/c/Documents/a.save").empty());
    EXPECT_EQ(fake.calls, 0) << "the plugin is not touched";

    fake.available = true;
    EXPECT_FALSE(CloudSave::IsAvailable()) << "the old answer stays until Reset";
    CloudSave::Reset();
    EXPECT_TRUE(CloudSave::IsAvailable());
    EXPECT_EQ(CloudSave::GetCloudDocumentsPath(), "/c/Documents");
    EXPECT_EQ(CloudSave::GetUpdatedFileCount(), 3);
    EXPECT_FALSE(CloudSave::IsSaveChangedAlertDismissed());
    EXPECT_EQ(CloudSave::MoveFileToTempDirectory("/c/Documents/a.save"), "/tmp/a.save");
}

TEST_F(CloudSaveTest, VersionTextReadsWholeFieldsAndStopsAtHostileCounts)
{
    struct Case
    {
        std::string text;
        size_t records;
        bool warned;
    };
    // "\xF0\x9F\x93\xB1" is one character of two UTF-16 units.
    const std::string good = "6|Laptop4|date11|/v/a|b.save14|/c/Documents/a"
                             "5|Phone4|date4|/l/a6|/c/a\xF0\x9F\x93\xB1";
    // A field is its length, a bar and that many UTF-16 units; four fields make a record:
    // computer, date, version path, file path. "11|/v/a|b.save" shows that a bar inside a field is
    // plain text. A tail whose count is no number, too large or negative ends the reading but
    // keeps the two whole records.
    const Case cases[] = {
        {"", 0, false},
        {good, 2, false},
        {good + "x|ab", 2, true},
        {good + "99|ab", 2, true},
        {good + "-1|ab", 2, true},
        {"no bar at all", 0, true},
    };
    for (const Case& c : cases)
    {
        fake.versions = c.text;
        // Emptied for each case, so a warning from the one before is not counted again.
        GameTest::LogLines().clear();
        const auto versions = CloudSave::GetConflictVersions("/c/Documents/a.save");
        ASSERT_TRUE(versions.has_value()) << c.text;
        EXPECT_EQ(versions->size(), c.records) << c.text;
        EXPECT_EQ(!GameTest::LogLines().empty(), c.warned) << c.text;
        if (c.records == 2)
        {
            EXPECT_EQ((*versions)[0].savingComputerName, "Laptop");
            EXPECT_EQ((*versions)[0].versionPath, "/v/a|b.save");
            EXPECT_EQ((*versions)[0].filePath, "/c/Documents/a");
            EXPECT_EQ((*versions)[1].filePath, "/c/a\xF0\x9F\x93\xB1");
        }
    }
    fake.hasVersions = false;
    const auto none = CloudSave::GetConflictVersions("/c/Documents/a.save");
    ASSERT_TRUE(none.has_value()) << "never null while available";
    EXPECT_TRUE(none->empty());
}

TEST_F(CloudSaveTest, CloudPathsAreAPrefixTestOnNormalisedPaths)
{
    EXPECT_TRUE(CloudSave::IsCloudPath("/c/Documents/a.save"));
    // A bare prefix test would accept this one; the match has to end at a folder boundary.
    EXPECT_FALSE(CloudSave::IsCloudPath("/c/DocumentsOther/a.save"));
    // Normalised this is /c/a.save, which lies outside the documents folder.
    EXPECT_FALSE(CloudSave::IsCloudPath("/c/Documents/../a.save"));
    EXPECT_FALSE(CloudSave::IsCloudPath("/x/c/Documents/a.save"));
    CloudSave::DeleteFile("/local/a.save");
    EXPECT_TRUE(fake.deleted.empty()) << "a path outside the container is not deleted";
    CloudSave::DeleteFile("/c/Documents/a.save");
    EXPECT_EQ(fake.deleted, "/c/Documents/a.save");
}
TEST_F(CloudSaveTest, MovesFromTheWriterThreadWhileTheMainThreadResetsTheCache)
{
    std::thread writer(
        []
        {
            qv::AttachCurrentThread();
            for (int i = 0; i < 1000; ++i)
                CloudSave::MoveFileToCloud("/local/slot" + std::to_string(i % 9) + ".save");
            qv::DetachCurrentThread();
        });
    // Each Reset makes the next question ask the plugin again while the writer may be asking too.
    // No answer may come from a half-reset cache: the path test would fail here, or a move would
    // be missing from the 1000.
    for (int i = 0; i < 1000; ++i)
    {
        CloudSave::Reset();
        EXPECT_TRUE(CloudSave::IsCloudPath("/c/Documents/a.save"));
    }
    // Joined before the count is read and before the fixture clears g_Fake, which the writer's
    // calls still use.
    writer.join();
    EXPECT_EQ(fake.moves.load(), 1000);
}
} // namespace
