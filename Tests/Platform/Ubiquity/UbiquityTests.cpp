/*
 * Exercises the ubiquity layer against real files in temporary folders: path and name rules, the
 * container folder, metadata queries, conflict versions and the moves into a container. The tests
 * lay out the disk by hand, with documents under Documents and their other versions under
 * .versions, in a folder named after the document with one file per computer. The query test is
 * one long sequence whose event count carries over from step to step, so its steps cannot be
 * reordered. The container override and the download marks outlive the calls that set them, which
 * is why the tests put them back or clear them.
 */
#include "Platform/Ubiquity/Ubiquity.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;
using namespace ubiquity;

namespace
{
// An ofstream makes no folders, so without the first step a write into a new folder would leave no
// file and raise no error.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct PathCase
{
    const char* path;
    const char* root;
    bool inside;
};

TEST(UbiquityPaths, InsideIsAPrefixTestOnNormalisedPaths)
{
    // "/c/Documents/../a.save" normalises to "/c/a.save" and falls outside, while "x/.." cancels
    // itself out and stays inside. "/c/DocumentsOther" shares the root's characters but not its
    // folder, so the match has to end at a separator. The root does not count as inside itself,
    // with or without a trailing slash.
    const PathCase cases[] = {
        {"/c/Documents/a.save", "/c/Documents", true},
        {"/c/Documents/../a.save", "/c/Documents", false},
        {"/c/Documents/x/../a.save", "/c/Documents", true},
        {"/c/DocumentsOther/a.save", "/c/Documents", false},
        {"/c/Documents", "/c/Documents", false},
        {"/c/Documents/", "/c/Documents/", false},
        {"relative/a.save", "/c/Documents", false},
        {"/x/c/Documents/a.save", "/c/Documents", false},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(IsPathInside(c.path, c.root), c.inside) << c.path << " in " << c.root;
}

TEST(UbiquityPaths, PlainNamesAndLikePatterns)
{
    // Refused are the empty name, the two dot entries, a name that starts with a dot, both kinds
    // of separator and a control character.
    for (const char* bad : {"", ".", "..", ".versions", "a/b", "a\\b", "a\nb"})
        EXPECT_FALSE(IsPlainDocumentName(bad)) << bad;
    EXPECT_TRUE(IsPlainDocumentName("slot1.save"));
    EXPECT_TRUE(MatchesLikePattern("Slot1.SAVE", "*.save"));
    // The pattern has to cover the whole name: "_local" after ".save" is left over, so "*.save"
    // does not match. The line above shows that case is ignored.
    EXPECT_FALSE(MatchesLikePattern("slot1.save_local", "*.save"));
    EXPECT_TRUE(MatchesLikePattern("slot1.save_cloudBackup", "*.save_cloudBackup"));
}

TEST(UbiquityContainer, TheOverrideReplacesTheSettingAndEmptyMeansNone)
{
    using Override = std::optional<std::string>;
    {
        ScopedGlobal<Override> none{&SetUbiquityContainerOverride, Override(""), GetUbiquityContainerOverride()};
        EXPECT_TRUE(UbiquityContainerFolder().empty());
    }
    // The first override's scope has closed by here, so the value read for restoring is the one
    // that stood before the test.
    ScopedGlobal<Override> folder{&SetUbiquityContainerOverride, Override("/tmp/cloud"),
                                  GetUbiquityContainerOverride()};
    EXPECT_EQ(UbiquityContainerFolder(), "/tmp/cloud");
}

TEST(UbiquityQuery, GathersThenPostsAnUpdateOnlyWhenTheListingChanges)
{
    TemporaryFolder folder;
    const fs::path docs = fs::path(folder.Path()) / "Documents";
    WriteFile(docs / "b.save", "b");
    WriteFile(docs / "a.save", "a");
    // Four files are on disk but two are expected: this one fails the end of the pattern, and the
    // next lies under .versions.
    WriteFile(docs / "a.save_local", "x");
    WriteFile(docs / ".versions" / "a.save" / "Other", "v");
    MetadataQuery query(docs.string(), "*.save");
    std::vector<MetadataQuery::Event> events;
    query.SetObserver([&](MetadataQuery&, MetadataQuery::Event e) { events.push_back(e); });
    // The observer is installed first because Start gathers before it returns, and the event would
    // otherwise be missed. The results are ordered by name: b.save was written first, yet a.save
    // is at index 0.
    query.Start();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], MetadataQuery::kGatheringFinished);
    ASSERT_EQ(query.Results().size(), 2u);
    EXPECT_EQ(query.Results()[0].name, "a.save");
    EXPECT_TRUE(query.Results()[0].downloaded);

    PollMetadataQueries();
    EXPECT_EQ(events.size(), 1u) << "nothing changed";

    // The mark changes what the listing says about b.save without touching the file. The poll
    // under DisableUpdates holds that change back, and the first poll after EnableUpdates posts
    // it.
    SetItemNotDownloaded((docs / "b.save").string(), true);
    query.DisableUpdates();
    PollMetadataQueries();
    EXPECT_EQ(events.size(), 1u) << "updates wait while disabled";
    query.EnableUpdates();
    PollMetadataQueries();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], MetadataQuery::kUpdate);
    EXPECT_FALSE(query.Results()[1].downloaded);
    std::string error;
    // Asking for the download clears the mark on b.save. Together with the removal of a.save below
    // that makes two changes between polls but one event, so the count goes from 2 to 3 and b.save
    // moves to index 0.
    EXPECT_TRUE(StartDownloadingItem((docs / "b.save").string(), error));
    EXPECT_FALSE(StartDownloadingItem((docs / "none.save").string(), error));
    fs::remove(docs / "a.save");
    PollMetadataQueries();
    ASSERT_EQ(events.size(), 3u);
    ASSERT_EQ(query.Results().size(), 1u);
    EXPECT_TRUE(query.Results()[0].downloaded);

    query.Stop();
    WriteFile(docs / "c.save", "c");
    PollMetadataQueries();
    EXPECT_EQ(events.size(), 3u) << "a stopped query posts nothing";
    // The marks were set through a free function and do not belong to the query, so stopping it
    // does not remove them; left in place they could reach a later test.
    ClearItemDownloadMarks();
}

TEST(UbiquityVersions, StagedVersionsAreListedAndRemovedTogether)
{
    TemporaryFolder folder;
    const fs::path docs = fs::path(folder.Path()) / "Documents";
    WriteFile(docs / "a.save", "current");
    WriteFile(docs / ".versions" / "a.save" / "Laptop", "one");
    WriteFile(docs / ".versions" / "a.save" / "Tablet", "two");
    FileVersion current;
    // The computer name is the caller's own and comes back unchanged; the disk holds no name for
    // the current version.
    ASSERT_TRUE(CurrentVersionOfItem((docs / "a.save").string(), "Phone", current));
    EXPECT_EQ(current.savingComputerName, "Phone");
    EXPECT_FALSE(CurrentVersionOfItem((docs / "none.save").string(), "Phone", current));
    const auto versions = UnresolvedConflictVersions((docs / "a.save").string());
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].savingComputerName, "Laptop");
    EXPECT_EQ(versions[1].path, (docs / ".versions" / "a.save" / "Tablet").string());
    // A path that ends in ".." names no document, so the answer is an empty list.
    EXPECT_TRUE(UnresolvedConflictVersions((docs / "..").string()).empty());
    std::string error;
    ASSERT_TRUE(RemoveOtherVersions((docs / "a.save").string(), error));
    EXPECT_TRUE(UnresolvedConflictVersions((docs / "a.save").string()).empty());
    // The document itself has to survive: just its staged versions are removed.
    EXPECT_TRUE(fs::exists(docs / "a.save"));
}

TEST(UbiquityFiles, SetUbiquitousRefusesAnExistingItemAndReplaceOverwrites)
{
    TemporaryFolder folder;
    const fs::path root(folder.Path());
    WriteFile(root / "local" / "a.save", "new");
    WriteFile(root / "Documents" / "a.save", "old");
    std::string error;
    // The refused move has to leave the local file where it is, since the replace on the next line
    // still needs it as its source.
    EXPECT_FALSE(SetUbiquitous((root / "local" / "a.save").string(), (root / "Documents" / "a.save").string(), error));
    EXPECT_TRUE(ReplaceItem((root / "Documents" / "a.save").string(), (root / "local" / "a.save").string(), error));
    std::ifstream in(root / "Documents" / "a.save");
    std::string text;
    in >> text;
    // Replacing works as a move: the target holds the new text, and the source is gone.
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(fs::exists(root / "local" / "a.save"));
}
} // namespace
