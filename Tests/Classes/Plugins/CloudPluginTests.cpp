/*
 * Runs the cloud save plugin's entry points on real files in a temporary home, where one folder
 * acts as the device's documents and another as the cloud container. A test lays out files, lets
 * the launch handler make the first pass, uses main loop ticks for later ones, then checks both
 * the folders and the plugin's answers. Plugin state outlives a single call, so the fixture resets
 * it before and after each test. The last test takes the rating flag through a preferences file
 * and a second store that plays the part of a restart.
 */
#include "Classes/Plugins/AppStoreRating.h"
#include "Classes/Plugins/CloudPlugin.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/Preferences.h"
#include "Platform/Ubiquity/Ubiquity.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
using Override = std::optional<std::string>;

// Makes the parent folders first, so a test can name a nested path such as
// .versions/slot.save/Laptop directly. An existing file is replaced, and the temporary stream
// closes at the end of its statement, so the text has been handed over before the next plugin
// call.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as no text, so a comparison with non-empty text also proves
// that the file exists.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes the malloc'ed answer of an entry point.
std::optional<std::string> Take(char* text)
{
    // Null becomes nullopt, which lets a test tell "no answer" from an answer without characters.
    if (text == nullptr)
        return std::nullopt;
    std::string out(text);
    // The copy above has to come first: the buffer is the caller's to release and is gone after
    // this.
    std::free(text);
    return out;
}

// The order of the members matters. The home folder is declared first, so the paths can be built
// from it and it is destroyed last, after both scoped settings have been put back.
class CloudPluginTest : public ::testing::Test
{
  protected:
    // Members are initialised in declaration order, so container is ready when cloud is derived
    // from it. Each scoped setting receives its new value and, read before the change, the value
    // to put back.
    CloudPluginTest()
        : local(fs::path(home.Path()) / "Documents"), container(fs::path(home.Path()) / "container"),
          cloud(container / "Documents"),
          environment(&SetCloudPluginEnvironment,
                      CloudPluginEnvironment{local.string(), (fs::path(home.Path()) / "tmp").string(), "Test Phone"},
                      GetCloudPluginEnvironment()),
          containerOverride(&SetUbiquityContainerOverrideFn, Override(container.string()),
                            ubiquity::GetUbiquityContainerOverride())
    {
        fs::create_directories(local);
        fs::create_directories(cloud);
        fs::create_directories(fs::path(home.Path()) / "tmp");
        // The reset comes after the folders and both overrides are in place, so a test starts from
        // a plugin that has made no pass yet.
        iCloudPlugin::ResetForTests();
    }
    // A destructor body runs before the members are destroyed, so the plugin is reset while the
    // temporary folders and the overrides still exist. The download marks are held outside the
    // fixture and need their own clearing.
    ~CloudPluginTest() override
    {
        iCloudPlugin::ResetForTests();
        ubiquity::ClearItemDownloadMarks();
    }
    static void SetUbiquityContainerOverrideFn(const Override& folder)
    {
        ubiquity::SetUbiquityContainerOverride(folder);
    }
    // Calls the launch handler directly and expects the first pass to be finished on return. Files
    // that this pass should find must be written before the call.
    void Launch() { iCloudPlugin::InitialiseiCloudAccess(ShellNotification{kDidFinishLaunchingNotification, nullptr}); }
    void Foreground()
    {
        iCloudPlugin::ApplicationWillEnterForeground(ShellNotification{kWillEnterForegroundNotification, nullptr});
    }
    // Returns a temporary string. Passing its c_str() straight to an entry point works because the
    // temporary lives until the end of the full expression; a pointer kept longer would dangle.
    std::string Cloud(const char* name) const { return (cloud / name).string(); }

    TemporaryFolder home;
    fs::path local, container, cloud;
    ScopedGlobal<CloudPluginEnvironment> environment;
    ScopedGlobal<Override> containerOverride;
};

// Covers the two cases of the first pass. held.save exists on both sides and its cloud item is not
// downloaded, so the local file is renamed to held.save_local. new.save exists only locally, so it
// goes to the cloud and leaves new.save_cloudBackup behind.
TEST_F(CloudPluginTest, TheFirstPassSetsAsideHeldSavesAndUploadsTheOthers)
{
    WriteFile(local / "held.save", "mine");
    WriteFile(local / "new.save", "fresh");
    WriteFile(cloud / "held.save", "theirs");
    // The mark has to be set before Launch, since the first pass decides by it whether the cloud
    // side can be used yet.
    ubiquity::SetItemNotDownloaded(Cloud("held.save"), true);
    EXPECT_TRUE(CloudPluginIsFileDownloading("/nowhere/at/all.save")) << "before the first pass every file downloads";
    Launch();

    EXPECT_TRUE(fs::exists(local / "held.save_local"));
    EXPECT_FALSE(fs::exists(local / "held.save"));
    EXPECT_EQ(ReadFile(cloud / "held.save"), "theirs") << "a held save is not uploaded";
    // held.save_local already exists here, but a conflict is reported only once the cloud side is
    // downloaded as well.
    EXPECT_FALSE(CloudPluginHasConflict(Cloud("held.save").c_str())) << "not downloaded yet";
    EXPECT_TRUE(CloudPluginIsFileDownloading(Cloud("held.save").c_str()));

    EXPECT_EQ(ReadFile(cloud / "new.save"), "fresh");
    EXPECT_EQ(ReadFile(local / "new.save_cloudBackup"), "fresh");
    EXPECT_FALSE(fs::exists(local / "new.save"));
    EXPECT_TRUE(CloudPluginIsFileDownloaded(Cloud("new.save").c_str()));
    // The question uses up its answer: the first call reports the change and clears it, the second
    // finds nothing new.
    EXPECT_TRUE(CloudPluginHasFileBeenUpdated(Cloud("new.save").c_str()));
    EXPECT_FALSE(CloudPluginHasFileBeenUpdated(Cloud("new.save").c_str())) << "once per change";

    iCloudPlugin::MainLoopTick(); // the download finished: the listing changed
    EXPECT_TRUE(CloudPluginIsFileDownloaded(Cloud("held.save").c_str()));
    EXPECT_TRUE(CloudPluginHasConflict(Cloud("held.save").c_str())) << "the local copy is the other side";
    EXPECT_FALSE(CloudPluginHasConflict(Cloud("new.save").c_str()));
}

// A deletion is reported through the same query as a change, and only by the first pass that
// misses the file.
TEST_F(CloudPluginTest, AFileDeletedByAnotherDeviceIsReportedOnce)
{
    WriteFile(cloud / "slot.save", "x");
    Launch();
    // Uses up the update reported for the launch itself, so the count of 1 below can only come
    // from the deletion.
    ASSERT_TRUE(CloudPluginHasFileBeenUpdated(Cloud("slot.save").c_str()));
    fs::remove(cloud / "slot.save");
    iCloudPlugin::MainLoopTick();
    // The count is read before the query, because the query clears the pending update.
    EXPECT_EQ(CloudPluginGetUpdatedFileCount(), 1);
    EXPECT_TRUE(CloudPluginHasFileBeenUpdated(Cloud("slot.save").c_str()));
    EXPECT_FALSE(CloudPluginHasFileBeenUpdated(Cloud("slot.save").c_str()));
    iCloudPlugin::MainLoopTick();
    EXPECT_FALSE(CloudPluginHasFileBeenUpdated(Cloud("slot.save").c_str())) << "its known date is gone";
}

// With no container, a backup is renamed to its save if that save is missing, as with a.save.
// Where both exist, as with b.save, neither is touched, so an older backup cannot overwrite
// current progress.
TEST_F(CloudPluginTest, SignedOutAtLaunchASafetyCopyBecomesTheSaveOnlyWhereNoneExists)
{
    // Replaces the fixture's container for this test only. It must stand before Launch, which
    // looks for the container, and it puts the fixture's folder back when the test body ends.
    ScopedGlobal<Override> none{&SetUbiquityContainerOverrideFn, Override(""),
                                ubiquity::GetUbiquityContainerOverride()};
    WriteFile(local / "a.save_cloudBackup", "backup a");
    WriteFile(local / "b.save_cloudBackup", "backup b");
    WriteFile(local / "b.save", "current b");
    Launch();
    EXPECT_FALSE(CloudPluginIsAvailable());
    EXPECT_EQ(Take(CloudPluginGetDocumentsPath()), std::nullopt);
    EXPECT_EQ(ReadFile(local / "a.save"), "backup a");
    EXPECT_FALSE(fs::exists(local / "a.save_cloudBackup"));
    EXPECT_EQ(ReadFile(local / "b.save"), "current b");
    EXPECT_EQ(ReadFile(local / "b.save_cloudBackup"), "backup b");
}

// Splits "%i|" records (counts in UTF-16 units) for the test's own check.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t at = 0;
    // Records follow each other without a separator, so the count alone tells where a text ends.
    // For "2|Hi3|a|b" the first bar is at 1 and two units end at 4, giving "Hi"; the next count is
    // 3 and takes "a|b" with its bar.
    while (at < text.size())
    {
        const size_t bar = text.find('|', at);
        size_t units = std::stoul(text.substr(at, bar - at));
        size_t end = bar + 1;
        while (units > 0 && end < text.size())
        {
            const unsigned char c = static_cast<unsigned char>(text[end]);
            // The lead byte gives the length of the UTF-8 sequence. This holds because end moves
            // by whole characters and so stays on a lead byte.
            const size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // A four-byte sequence lies above U+FFFF and takes a surrogate pair in UTF-16, hence
            // two units; shorter ones take one.
            units -= c >= 0xF0 ? 2 : 1;
            end += width;
        }
        fields.push_back(text.substr(bar + 1, end - bar - 1));
        at = end;
    }
    return fields;
}

// One conflict has three sides here: the cloud file, a version stored by another device, and the
// local file set aside at launch. Each side gives four fields, so the records start at 0, 4 and 8.
// The third field is the file holding that side and the fourth the cloud path it belongs to.
TEST_F(CloudPluginTest, VersionRecordsAndChoosingTheLocalCopy)
{
    WriteFile(local / "slot.save", "local side");
    WriteFile(cloud / "slot.save", "cloud side");
    // The file name under .versions/slot.save is the device name shown to the player. It holds a
    // two-byte letter, an emoji and a bar, so splitting at bars or counting bytes would give wrong
    // fields.
    WriteFile(cloud / ".versions" / "slot.save" / "Zo\xC3\xAB's \xF0\x9F\x93\xB1|pad", "other side");
    Launch();
    const std::string path = Cloud("slot.save");
    ASSERT_TRUE(CloudPluginHasConflict(path.c_str()));
    const auto text = Take(CloudPluginGetConflictVersions(path.c_str()));
    ASSERT_TRUE(text.has_value());
    const auto fields = SplitFields(*text);
    // An assertion rather than an expectation, because the lines below index up to field 11.
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[0], "Test Phone");
    EXPECT_EQ(fields[2], path);
    EXPECT_EQ(fields[4], "Zo\xC3\xAB's \xF0\x9F\x93\xB1|pad");
    // Six units up to the emoji, two for it, one for the bar and three for "pad" make 12, although
    // the name has 15 bytes.
    EXPECT_EQ(text->substr(text->find("Zo") - 3, 3), "12|") << "the emoji counts two units";
    EXPECT_EQ(fields[8], "Test Phone");
    EXPECT_EQ(fields[10], (local / "slot.save_local").string());
    for (size_t i = 3; i < 12; i += 4)
        EXPECT_EQ(fields[i], path);
    EXPECT_EQ(Take(CloudPluginGetConflictVersions(Cloud("none.save").c_str())), std::nullopt);

    // A path outside the listed versions changes nothing and leaves the conflict open, so the next
    // call can still resolve it.
    CloudPluginResolveConflict(path.c_str(), "/etc/passwd");
    EXPECT_EQ(ReadFile(cloud / "slot.save"), "cloud side") << "only a listed version is chosen";
    // The path goes back just as it was listed. Choosing it replaces the cloud file, removes the
    // set-aside copy and the stored versions, and writes the chosen text to the backup.
    CloudPluginResolveConflict(path.c_str(), fields[10].c_str());
    EXPECT_EQ(ReadFile(cloud / "slot.save"), "local side");
    EXPECT_FALSE(fs::exists(local / "slot.save_local"));
    EXPECT_FALSE(fs::exists(cloud / ".versions" / "slot.save"));
    EXPECT_EQ(ReadFile(local / "slot.save_cloudBackup"), "local side");
    EXPECT_FALSE(CloudPluginHasConflict(path.c_str()));
}

// No local file exists here, so the stored version alone makes the conflict, and it is chosen by
// its full path.
TEST_F(CloudPluginTest, ChoosingAStoredVersionCopiesItOverTheCloudFile)
{
    WriteFile(cloud / "slot.save", "cloud side");
    WriteFile(cloud / ".versions" / "slot.save" / "Laptop", "laptop side");
    Launch();
    const std::string path = Cloud("slot.save");
    CloudPluginResolveConflict(path.c_str(), (cloud / ".versions" / "slot.save" / "Laptop").string().c_str());
    EXPECT_EQ(ReadFile(cloud / "slot.save"), "laptop side");
    EXPECT_FALSE(CloudPluginHasConflict(path.c_str()));
}

TEST_F(CloudPluginTest, TemporaryCopiesAreNullWhenTheCopyFailsOrThePathLeavesTheContainer)
{
    WriteFile(cloud / "slot.save", "data");
    WriteFile(local / "mine.save_x", "not a cloud file");
    Launch();
    const auto copy = Take(CloudPluginMoveFileToTempDirectory(Cloud("slot.save").c_str()));
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(ReadFile(*copy), "data");
    // Two steps up from the cloud documents lead to the home folder, so this path names the local
    // mine.save_x written above. Null is then the answer to a path leaving the container, not to a
    // missing file.
    const std::string escape = (cloud / ".." / ".." / "Documents" / "mine.save_x").string();
    EXPECT_EQ(Take(CloudPluginMoveFileToTempDirectory(escape.c_str())), std::nullopt);
    EXPECT_EQ(Take(CloudPluginMoveFileToTempDirectory(Cloud("none.save").c_str())), std::nullopt);
    {
        CloudPluginEnvironment broken = GetCloudPluginEnvironment();
        // This folder is never created, so the copy itself must fail although the source is valid.
        // The scope ends with the block and restores the working folder.
        broken.temporaryFolder = (fs::path(home.Path()) / "missing" / "tmp").string();
        ScopedGlobal<CloudPluginEnvironment> scope{&SetCloudPluginEnvironment, broken, GetCloudPluginEnvironment()};
        EXPECT_EQ(Take(CloudPluginMoveFileToTempDirectory(Cloud("slot.save").c_str())), std::nullopt);
    }
}

TEST_F(CloudPluginTest, MovesKeepTheLocalFileWithoutACloudAndRefuseOutsidePaths)
{
    // Launch comes before a.save is written; otherwise the first pass would upload the file and
    // the explicit move would have nothing to show.
    Launch();
    WriteFile(local / "a.save", "one");
    CloudPluginMoveFileToCloud((local / "a.save").c_str());
    EXPECT_EQ(ReadFile(cloud / "a.save"), "one");
    WriteFile(local / "a.save", "two");
    CloudPluginMoveFileToCloud((local / "a.save").c_str());
    EXPECT_EQ(ReadFile(cloud / "a.save"), "two") << "an existing cloud file is replaced";
    // No tick runs in between, so the move itself has to record the new cloud file.
    EXPECT_TRUE(CloudPluginIsFileDownloaded(Cloud("a.save").c_str()));

    WriteFile(fs::path(home.Path()) / "outside.save", "outside");
    CloudPluginMoveFileToCloud((fs::path(home.Path()) / "outside.save").c_str());
    // This path begins with the documents folder but climbs out of it, so comparing the start of
    // the raw text would not be enough to refuse it.
    CloudPluginMoveFileToCloud((local / ".." / "outside.save").c_str());
    EXPECT_TRUE(fs::exists(fs::path(home.Path()) / "outside.save"));
    EXPECT_FALSE(fs::exists(cloud / "outside.save"));
    CloudPluginDeleteFile((cloud / ".." / ".." / "outside.save").c_str());
    EXPECT_TRUE(fs::exists(fs::path(home.Path()) / "outside.save"));

    // Takes the container away in mid-session. Foreground has to follow, because that handler
    // notices the change.
    ScopedGlobal<Override> gone{&SetUbiquityContainerOverrideFn, Override(""),
                                ubiquity::GetUbiquityContainerOverride()};
    Foreground();
    EXPECT_FALSE(CloudPluginIsAvailable());
    WriteFile(local / "b.save", "kept");
    CloudPluginMoveFileToCloud((local / "b.save").c_str());
    EXPECT_EQ(ReadFile(local / "b.save"), "kept");
    EXPECT_TRUE(CloudPluginHasFileBeenUpdated(Cloud("a.save").c_str())) << "the managed side re-reads every slot";
}

// The backup must go together with the cloud file. If it stayed, a later signed-out launch would
// turn it into a save again and bring the deleted slot back.
TEST_F(CloudPluginTest, DeletingASlotRemovesItsSafetyCopy)
{
    WriteFile(local / "a.save", "one");
    Launch();
    ASSERT_TRUE(fs::exists(local / "a.save_cloudBackup"));
    CloudPluginDeleteFile(Cloud("a.save").c_str());
    EXPECT_FALSE(fs::exists(cloud / "a.save"));
    EXPECT_FALSE(fs::exists(local / "a.save_cloudBackup"));
    EXPECT_FALSE(CloudPluginIsFileDownloaded(Cloud("a.save").c_str()));
}

// By default the next tick answers an open alert. With control lines switched on, ticks leave it
// open until AnswerAlert is called, which returns false when there is nothing to answer.
TEST_F(CloudPluginTest, TheAlertIsAnsweredByButtonZeroOrByAControlLine)
{
    Launch();
    EXPECT_TRUE(CloudPluginIsSaveChangedAlertDismissed());
    CloudPluginShowSaveChangedAlert("Title", "Message", "OK");
    EXPECT_FALSE(CloudPluginIsSaveChangedAlertDismissed());
    iCloudPlugin::MainLoopTick();
    EXPECT_TRUE(CloudPluginIsSaveChangedAlertDismissed());

    iCloudPlugin::SetAlertsAnsweredByControlLines(true);
    CloudPluginShowSaveChangedAlert("Title", "Message", "OK");
    iCloudPlugin::MainLoopTick();
    EXPECT_FALSE(CloudPluginIsSaveChangedAlertDismissed());
    EXPECT_TRUE(iCloudPlugin::AnswerAlert(0));
    EXPECT_TRUE(CloudPluginIsSaveChangedAlertDismissed());
    EXPECT_FALSE(iCloudPlugin::AnswerAlert(0)) << "no alert is showing";
}

// One thread writes and moves four slots while the main thread runs passes and queries on the same
// files. Nothing orders the two loops, so results inside the main loop are ignored and only the
// state after the join is checked.
TEST_F(CloudPluginTest, ThousandMovesFromAThreadDuringSyncPassesAreClean)
{
    Launch();
    std::thread writer(
        [this]
        {
            for (int i = 0; i < 1000; ++i)
            {
                const fs::path file = local / ("slot" + std::to_string(i % 4) + ".save");
                WriteFile(file, "save " + std::to_string(i));
                CloudPluginMoveFileToCloud(file.c_str());
            }
        });
    for (int i = 0; i < 400; ++i)
    {
        iCloudPlugin::MainLoopTick();
        CloudPluginResetDownloadPass();
        CloudPluginIsFileDownloaded(Cloud("slot0.save").c_str());
        CloudPluginHasFileBeenUpdated(Cloud("slot1.save").c_str());
    }
    // The thread uses the fixture through this, so it must end before the test does. The tick
    // after it lists the final files.
    writer.join();
    iCloudPlugin::MainLoopTick();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(CloudPluginIsFileDownloaded(Cloud(("slot" + std::to_string(i) + ".save").c_str()).c_str()));
    // Slots are chosen by i % 4, and 999 % 4 is 3, so the last write of all belongs to slot3.
    EXPECT_EQ(ReadFile(cloud / "slot3.save"), "save 999");
}

// The rating flag is set even though no page was opened: launched stays 0 while the flag reads
// true.
TEST(AppStoreRating, TheFlagIsFalseWhenFreshAndTrueAfterRatingAndARestart)
{
    TemporaryFolder home;
    const std::string path = home.Path() + "/player.prefs";
    int launched = 0;
    // The launcher is a plain function pointer, so its lambda cannot capture the counter and
    // reaches it through this static pointer.
    static int* s_Launched = nullptr;
    s_Launched = &launched;
    using Launcher = bool (*)(const char*, const char*);
    ScopedGlobal<Launcher> launcher{&SetOpenURLLauncher,
                                    [](const char*, const char*)
                                    {
                                        ++*s_Launched;
                                        return true;
                                    },
                                    nullptr};
    {
        // The block closes the first store before the second opens the same file. Within it, scope
        // is destroyed before store, so the global pointer never refers to a destroyed store.
        PreferencesStore store(path.c_str());
        ScopedGlobal<PreferencesStore*> scope{&SetPreferencesStore, &store, nullptr};
        EXPECT_FALSE(AppRatingHasRatedApp());
        AppRatingRateApp();
        EXPECT_TRUE(AppRatingHasRatedApp());
    }
    EXPECT_EQ(launched, 0) << "the store address is refused, never launched";
    EXPECT_EQ(std::string(AppStoreRating::ReviewPageAddress()).find("APP_ID"), std::string::npos);
    PreferencesStore restarted(path.c_str());
    ScopedGlobal<PreferencesStore*> scope{&SetPreferencesStore, &restarted, nullptr};
    EXPECT_TRUE(AppRatingHasRatedApp());
}
} // namespace
