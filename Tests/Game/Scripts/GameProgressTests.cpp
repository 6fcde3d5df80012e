// The game progress: slot indexes, names, levels, checkpoints, save requests and the destructive
// operations' bounds; the reset during a write; reading slot files back (missing parts, unreadable
// files set aside); and the refresh over the cloud folder stand-in: downloads, conflicts between
// versions, another game's version moved to a free slot, duplicates.
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/Scripts/ProgressTestFixture.h"

#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ProgressTests
{
using Game::GameProgress;
using Game::SaveManager;
using Game::SlotRecord;
using Game::SlotState;

// Drives GameProgress against real slot files and compares the records in memory, the files on
// disk and the log, where level '0' marks a failed assertion and '2' a warning. Tests lay down
// records or files first, then call Reinitialise, UpdateSlotStates or ResolveConflict so that the
// progress takes them up. The conflict fixture builds the cloud's versions as separate files. Two
// atomics and a hook hold a write in flight while the reset test acts; the release flag starts as
// true, so the hook holds nothing unless a test clears it.
std::atomic<bool> g_ReleaseWrite{true};
std::atomic<int> g_WritesHeld{0};
// Parks the calling thread until g_ReleaseWrite is set. It counts itself in before it waits, so
// the test can tell that a write has arrived. It must run on another thread than the test's, which
// is the one that arranges the release.
void HoldProgressWrite(const std::string&)
{
    g_WritesHeld.fetch_add(1);
    while (!g_ReleaseWrite.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class GameProgressTest : public GameTest::ProgressFixture
{
  protected:
    // Counts the log lines of level '0', the ones failed assertions leave.
    size_t Assertions() { return LinesOf('0'); }
};

TEST_F(GameProgressTest, SlotIndexesAreAssertedThenClamped)
{
    // Valid indexes run from 0 to 8: 9 falls back to 8 and -1 to 0, each with one assertion. Index
    // 4 adds none, so the total stays at 2.
    progress->SetCurrentSlot(9);
    EXPECT_EQ(progress->get_CurrentIndex(), 8);
    EXPECT_EQ(LinesWith('0', "slot index 9 out of range"), 1u);
    progress->SetCurrentSlot(-1);
    EXPECT_EQ(progress->get_CurrentIndex(), 0);
    progress->SetCurrentSlot(4);
    EXPECT_EQ(Assertions(), 2u);
    // With no slot selected the current record is the default one, the same object and not a copy,
    // hence the comparison of pointers.
    progress->DeselectSlot();
    EXPECT_EQ(progress->get_CurrentSlot().get(), progress->get_DefaultSlot().get());
}

TEST_F(GameProgressTest, NamesKeepTwentyUnitsWithoutSplittingAPair)
{
    struct Case
    {
        std::u16string name;
        // The limit counts UTF-16 units, not characters. The emoji takes two, so 18 letters and
        // the emoji fill exactly 20 and both its halves stay; after 19 letters just its first half
        // would fit, and it is dropped whole.
        std::u16string kept;
        size_t warnings;
    } const cases[] = {
        {u"abcdefghijklmnopqrstuvwxy", u"abcdefghijklmnopqrst", 1},
        {u"abcdefghijklmnopqrst", u"abcdefghijklmnopqrst", 0},
        // The 20th unit is the high half of a pair: 19 are kept.
        {u"abcdefghijklmnopqrs\U0001F600z", u"abcdefghijklmnopqrs", 1},
        {u"abcdefghijklmnopqr\U0001F600z", u"abcdefghijklmnopqr\U0001F600", 1},
    };
    // The name belongs to a record, so slot 0 is given one and selected first.
    progress->SetSlot(0, qv::New<SlotRecord>(Text("Start")));
    progress->SetCurrentSlot(0);
    for (const Case& c : cases)
    {
        // Cleared for each case, because the warnings are counted over the whole log.
        GameTest::LogLines().clear();
        progress->SetCurrentSlotName(System::String::FromUtf16(c.name));
        EXPECT_EQ(std::u16string(progress->get_CurrentSlotName()->View()), c.kept);
        EXPECT_EQ(LinesWith('2', "at most 20"), c.warnings);
    }
}

TEST_F(GameProgressTest, LevelsAndCheckpoints)
{
    progress->SetSlot(0, qv::New<SlotRecord>(Text("Levels")));
    progress->SetCurrentSlot(0);
    progress->SetCurrentLevel(2);
    progress->AddCheckpoint(Text("A"));
    progress->AddCheckpoint(Text("B"));
    // The repeat is refused: A and B remain, stored as numbers from CheckpointId and not as text.
    progress->AddCheckpoint(Text("A"));
    qv::Ref<SlotRecord> r = progress->get_CurrentSlot();
    ASSERT_EQ(r->checkpoints->get_Count(), 2);
    EXPECT_EQ(r->checkpoints->get_Item(0), GameProgress::CheckpointId(Text("A")));
    EXPECT_EQ(LinesWith('0', "checkpoint already reached"), 1u);
    // Warned too: the assertion is silent where the game is played.
    EXPECT_EQ(LinesWith('2', "checkpoint already reached: A"), 1u);
    // The stored level keeps the checkpoints, another one empties them, a negative one stores 0.
    progress->SetCurrentLevel(2);
    EXPECT_EQ(r->checkpoints->get_Count(), 2);
    progress->SetCurrentLevel(3);
    EXPECT_EQ(r->checkpoints->get_Count(), 0);
    // The setters store 0 for a negative level. A reset slot does hold -1, so the reset cannot go
    // through them.
    progress->SetCurrentLevel(-3);
    EXPECT_EQ(r->currentLevel, 0);
    EXPECT_EQ(LinesWith('0', "current level -3"), 1u);
    progress->SetFurthestLevel(-1);
    EXPECT_EQ(r->furthestLevel, 0);
    // The id is built up from 0 as id x 31 + unit: 97, then 97 x 31 + 98 = 3105, then 3105 x 31 +
    // 99 = 96354. Records hold these numbers, so under a changed formula the checkpoints of
    // existing saves would no longer match.
    EXPECT_EQ(GameProgress::CheckpointId(Text("abc")), 96354);
    EXPECT_EQ(GameProgress::CheckpointId(Text("")), 0);
}

TEST_F(GameProgressTest, AReplayedLevelLeavesTheSaverUntouched)
{
    progress->SetSlot(0, qv::New<SlotRecord>(Text("Replay")));
    progress->SetCurrentSlot(0);
    // In single level mode a request must not reach the saver. The second half shows that the same
    // call does reach it once the mode is off.
    loader->SetSingleLevelMode(true);
    progress->RequestSave();
    EXPECT_FALSE(saver->IsSaveRequested());
    loader->SetSingleLevelMode(false);
    progress->RequestSave();
    EXPECT_TRUE(saver->IsSaveRequested());
}

TEST_F(GameProgressTest, BadIndexesDeleteAndMoveNothing)
{
    // 0 and 8 are the ends that -2 and 9 would be clamped to, so a delete that clamped as
    // SetCurrentSlot does would show up here as a lost slot. Each gets both a record and a file,
    // as a deletion concerns both.
    for (int32_t slot : {0, 8})
    {
        progress->SetSlot(slot, Record("Kept", 1, 1, 0));
        WriteRecord(SaveManager::GetLocalSlotPath(slot), Record("Kept", 1, 1, 0));
    }
    WriteRecord(SaveManager::GetLocalSlotPath(-1), Record("Default", 0, 0, 0));
    progress->SetCurrentSlot(0);
    progress->DeleteSlot(9);
    progress->DeleteSlot(-2);
    // A bad target is refused rather than clamped, and slot 0 stays current. With the two deletes
    // this makes three assertions.
    progress->MoveCurrentSlot(9);
    EXPECT_TRUE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(8)));
    EXPECT_FALSE(progress->GetSlot(8).IsNull());
    EXPECT_FALSE(progress->GetSlot(0).IsNull());
    EXPECT_EQ(progress->get_CurrentIndex(), 0);
    EXPECT_EQ(Assertions(), 3u);
    // -1 is the default record's file.
    progress->DeleteSlot(-1);
    EXPECT_FALSE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(-1)));
    // Slot 0 is the selected one, so deleting it also deselects it and the index ends at -1.
    progress->DeleteSlot(0);
    EXPECT_FALSE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(0)));
    EXPECT_EQ(progress->get_CurrentIndex(), -1);
}

TEST_F(GameProgressTest, NewSlotsTakeTheFirstSettledFreeSlot)
{
    // No slot file has been written yet, so loading finds the slots empty and the progress is
    // ready at once.
    progress->Reinitialise(false);
    EXPECT_TRUE(progress->get_Ready());
    EXPECT_EQ(progress->FirstFreeSlot(), 0);
    EXPECT_EQ(progress->CreateSlot(Text("One")), 0);
    EXPECT_EQ(progress->CreateSlot(Text("Two")), 1);
    EXPECT_TRUE(progress->SlotNameExists(Text("Two")));
    EXPECT_FALSE(progress->SlotNameExists(Text("two")));
    EXPECT_EQ(progress->UsedSlotCount(), 2);
    // The argument counts used slots from 0: with slots 0 and 1 in use, 1 names the second of them
    // and 2 is past the end, giving -1.
    EXPECT_EQ(progress->GetUsedSlotIndex(1), 1);
    EXPECT_EQ(progress->GetUsedSlotIndex(2), -1);
    // CreateSlot fills a slot but does not select it.
    EXPECT_EQ(progress->get_CurrentIndex(), -1);
    // An empty entry whose file is not loaded yet is no free slot.
    progress->SetReloadNeeded(2);
    // No file for slot 2 exists yet, so it is still offered here. Once its file is written and
    // UpdateSlotStates(true) has marked the slot Ready, the answer moves on to 3.
    EXPECT_EQ(progress->FirstFreeSlot(), 2);
    WriteRecord(SaveManager::GetLocalSlotPath(2), Record("Later", 0, 0, 0));
    progress->UpdateSlotStates(true);
    EXPECT_TRUE(progress->HasState(2, SlotState::Ready));
    EXPECT_EQ(progress->FirstFreeSlot(), 3);
}

TEST_F(GameProgressTest, AResetDuringAWriteNeverLeavesTheFileMissing)
{
    // Memory and disk differ on purpose: this record has 2 checkpoints and the file 0, so the 2
    // read back at the end can only have come from the record.
    progress->SetSlot(3, Record("Reset", 4, 4, 2));
    progress->SetCurrentSlot(3);
    const std::string path = SaveManager::GetLocalSlotPath(3);
    WriteRecord(path, Record("Reset", 3, 3, 0));
    ScopedGlobal<void (*)(const std::string&)> hold([](auto f) { System::IO::File::s_BeforeRenameHook = f; },
                                                    &HoldProgressWrite, nullptr);
    g_WritesHeld = 0;
    // Cleared before the write begins; otherwise the hook would let it pass and nothing would be
    // in flight during the reset.
    g_ReleaseWrite = false;
    progress->RequestSave();
    saver->Tick();
    // Tick leaves the write to another thread. Waiting for the count makes sure that it has
    // reached the hook and is held there.
    while (g_WritesHeld.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> done{false};
    std::atomic<int> missing{0};
    // Samples the path for as long as the reset runs; deleting the file and then writing it anew
    // would leave a gap for this thread to catch.
    std::thread watcher(
        [&]
        {
            while (!done.load())
                if (!System::IO::File::Exists(path))
                    missing.fetch_add(1);
        });
    // The release has to come from a thread of its own: if the reset waits for the write in
    // flight, the test's thread cannot let it go. The 30 ms give the reset time to begin while the
    // write is still held.
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            g_ReleaseWrite = true;
        });
    progress->ResetCurrentSlotProgress();
    // Set once the reset has returned, or the watcher would never end. It uses locals of this test
    // and is joined before they go.
    done = true;
    watcher.join();
    releaser.join();
    EXPECT_EQ(missing.load(), 0);
    qv::Ref<SlotRecord> read = ReadRecord(path);
    ASSERT_FALSE(read.IsNull());
    // The reset has to have the last word: the levels of 4 in the held save must not replace its
    // -1. The checkpoints are kept.
    EXPECT_EQ(read->furthestLevel, -1);
    EXPECT_EQ(read->currentLevel, -1);
    EXPECT_EQ(read->checkpoints->get_Count(), 2);
    EXPECT_TRUE(SaveManager::LoadLevelStateFile(path).IsNull());
}

TEST_F(GameProgressTest, ARecordReadFromAFileGetsWhatItLacks)
{
    auto bare = qv::New<SlotRecord>();
    // The nulls stand for a file that lacks these parts. Reading puts defaults in their place, so
    // users of a loaded record find a name and a list, while furthestLevel 2 is kept as written.
    bare->name = nullptr;
    bare->checkpoints = nullptr;
    bare->furthestLevel = 2;
    const std::string path = SaveManager::GetLocalSlotPath(1);
    WriteRecord(path, bare);
    qv::Ref<SlotRecord> read = ReadRecord(path);
    ASSERT_FALSE(read.IsNull());
    EXPECT_EQ(read->furthestLevel, 2);
    ASSERT_FALSE(read->name.IsNull());
    EXPECT_EQ(read->name->ToUtf8(), "New Game");
    ASSERT_FALSE(read->checkpoints.IsNull());
    ASSERT_FALSE(read->options.IsNull());
    EXPECT_EQ(read->options->get_Volume(), 10);
}

TEST_F(GameProgressTest, AnUnreadableSlotFileIsSetAsideNotDeleted)
{
    const std::string path = SaveManager::GetLocalSlotPath(4);
    WriteRecord(path, Record("Held", 1, 1, 0));
    // With its permissions gone the file exists but cannot be opened, which separates an
    // unreadable slot from a missing one.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Permissions do not stop the superuser: past the read limit the read fails too.
    if (::geteuid() == 0)
        std::filesystem::resize_file(path, (size_t(64) << 20) + 1);
    // The file is renamed and slot 4 then counts as empty. Had the file stayed in place, a new
    // game in slot 4 would be written over it.
    progress->Reinitialise(false);
    EXPECT_TRUE(progress->HasState(4, SlotState::Empty));
    EXPECT_TRUE(progress->GetSlot(4).IsNull());
    EXPECT_FALSE(System::IO::File::Exists(path));
    const std::string aside = path + ".unreadable-1";
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(LinesWith('0', "' was moved to '" + aside + "'"), 1u);
    EXPECT_EQ(progress->FirstFreeSlot(), 0);
}

TEST_F(GameProgressTest, WithoutTheCloudAQuietFrameDoesNothing)
{
    progress->Reinitialise(false);
    GameTest::LogLines().clear();
    // Written after the load, so nothing in memory knows of it. Without the cloud a frame does not
    // look at the folder, and the slot stays empty.
    WriteRecord(SaveManager::GetLocalSlotPath(0), Record("Unseen", 0, 0, 0));
    progress->Update();
    EXPECT_TRUE(progress->GetSlot(0).IsNull());
    EXPECT_TRUE(progress->HasState(0, SlotState::Empty));
    EXPECT_TRUE(GameTest::LogLines().empty());
}

TEST_F(GameProgressTest, ADownloadKeepsTheLoadWaitingUnlessToldNotToWait)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    const std::string path = SaveManager::GetSaveSlotPath(1);
    WriteRecord(path, Record("Far", 2, 2, 0));
    // The path goes into both sets: its content is missing and on its way. Ready stays false until
    // both are cleared and another frame has looked.
    c.notDownloaded.insert(path);
    c.downloading.insert(path);
    progress->Reinitialise(false);
    EXPECT_TRUE(progress->HasState(1, SlotState::Downloading));
    EXPECT_FALSE(progress->get_Ready());
    Frame();
    EXPECT_FALSE(progress->get_Ready());
    c.notDownloaded.clear();
    c.downloading.clear();
    Frame();
    EXPECT_TRUE(progress->get_Ready());
    ASSERT_FALSE(progress->GetSlot(1).IsNull());
    c.downloading.insert(path);
    c.notDownloaded.insert(path);
    // True means not to wait: the same pending download no longer holds Ready back.
    progress->Reinitialise(true);
    EXPECT_TRUE(progress->get_Ready());
}

class ProgressConflictTest : public GameTest::ProgressFixture
{
  protected:
    // Slot 0's cloud file in conflict with the versions given, each a file of its own.
    void Conflict(qv::Ref<SlotRecord> first, qv::Ref<SlotRecord> second = nullptr)
    {
        const qv::Ref<SlotRecord> records[] = {first, second};
        // Without a second record the conflict has a single version.
        const size_t versions = second.IsNull() ? 1 : 2;
        GameTest::CloudFolderStandIn& c = cloud ? *cloud : UseCloud();
        const std::string path = SaveManager::GetSaveSlotPath(0);
        // The slot's own file carries the first record, the same content as device0.
        WriteRecord(path, records[0]);
        std::filesystem::create_directories(c.PathOf(".versions/slot0.save"));
        auto& list = c.versions[path];
        list.clear();
        for (size_t i = 0; i < versions; ++i)
        {
            const std::string version = c.PathOf(".versions/slot0.save/device" + std::to_string(i));
            WriteRecord(version, records[i]);
            list.push_back({"device" + std::to_string(i), version});
        }
    }
};

TEST_F(ProgressConflictTest, AnotherGamesVersionMovesToTheFirstFreeSlot)
{
    // A different name marks a different game, so progress is not compared: Theirs is further on
    // with 5 against 1, yet it must not replace Ours and goes to slot 1 instead.
    Conflict(Record("Ours", 1, 1, 0), Record("Theirs", 5, 5, 0));
    progress->Reinitialise(false);
    ASSERT_FALSE(progress->GetSlot(0).IsNull());
    ASSERT_FALSE(progress->GetSlot(1).IsNull());
    EXPECT_EQ(progress->GetSlotName(0)->ToUtf8(), "Ours");
    EXPECT_EQ(progress->GetSlotName(1)->ToUtf8(), "Theirs");
    EXPECT_TRUE(progress->HasState(1, SlotState::Ready));
    EXPECT_FALSE(progress->HasState(0, SlotState::Conflicted));
    ASSERT_EQ(cloud->resolved.size(), 1u);
}

TEST_F(ProgressConflictTest, TheVersionFurthestOnWins)
{
    struct Case
    {
        int32_t firstCheckpoints, secondCheckpoints;
        // Names and levels are equal in these cases, so the checkpoint count decides: 2 against 5
        // picks version 1, 5 against 2 version 0, and at 4 against 4 the first version stays.
        size_t winner;
    } const cases[] = {{2, 5, 1}, {5, 2, 0}, {4, 4, 0}};
    for (const Case& k : cases)
    {
        Conflict(Record("Same", 3, 4, k.firstCheckpoints), Record("Same", 3, 4, k.secondCheckpoints));
        // The rounds share one cloud, so the list is emptied to leave one entry per round.
        cloud->resolved.clear();
        qv::Ref<SlotRecord> kept = progress->ResolveConflict(0);
        ASSERT_FALSE(kept.IsNull());
        EXPECT_EQ(kept->CheckpointCount(), k.winner == 0 ? k.firstCheckpoints : k.secondCheckpoints);
        ASSERT_EQ(cloud->resolved.size(), 1u);
        EXPECT_EQ(cloud->resolved[0].second, cloud->PathOf(".versions/slot0.save/device" + std::to_string(k.winner)));
    }
}

TEST_F(ProgressConflictTest, AnotherGameWithNoFreeSlotKeepsTheConflict)
{
    UseCloud();
    // Files take slot 1 up to the last, leaving Theirs nowhere to go. Resolving in favour of Ours
    // would lose it, so the conflict stays: Ours is returned to be shown, nothing is marked as
    // resolved and the version file remains.
    for (int32_t slot = 1; slot < GameProgress::kSlotCount; ++slot)
        WriteRecord(SaveManager::GetSaveSlotPath(slot), Record(("Game" + std::to_string(slot)).c_str(), 0, 0, 0));
    Conflict(Record("Ours", 1, 1, 0), Record("Theirs", 5, 5, 0));
    qv::Ref<SlotRecord> shown = progress->ResolveConflict(0);
    ASSERT_FALSE(shown.IsNull());
    EXPECT_EQ(shown->name->ToUtf8(), "Ours");
    EXPECT_TRUE(cloud->resolved.empty());
    EXPECT_TRUE(std::filesystem::exists(cloud->PathOf(".versions/slot0.save/device1")));
}

TEST_F(ProgressConflictTest, AConflictStillReportedStopsAfterFiveAttempts)
{
    Conflict(Record("Same", 1, 1, 0), Record("Same", 1, 1, 1));
    cloud->conflictsStay = true;
    progress->UpdateSlotStates(true);
    ASSERT_TRUE(progress->HasState(0, SlotState::Conflicted));
    GameTest::LogLines().clear();
    progress->LoadAllSlots();
    EXPECT_EQ(cloud->resolved.size(), 5u);
    EXPECT_EQ(LinesWith('0', "the conflict stays after 5 attempts"), 1u);
    EXPECT_TRUE(progress->get_Ready());
}

TEST_F(ProgressConflictTest, NoVersionListLeavesNoRecordAndNoConflict)
{
    Conflict(Record("Gone", 1, 1, 0));
    progress->UpdateSlotStates(true);
    // Emptied after the states were taken, so slot 0 is marked Conflicted with no versions behind
    // it. ResolveConflict then returns null and still clears the mark.
    cloud->versions.clear();
    EXPECT_TRUE(progress->ResolveConflict(0).IsNull());
    EXPECT_FALSE(progress->HasState(0, SlotState::Conflicted));
}

TEST_F(GameProgressTest, ASlotDuplicatingALowerOneIsDeleted)
{
    // Slots 2 and 5 hold equal records, while slot 6 differs in its checkpoint count alone. Of the
    // equal ones the lower index is kept and the other loses its file as well as its record, so it
    // cannot come back at the next load. One differing value is enough for slot 6 to stay.
    WriteRecord(SaveManager::GetLocalSlotPath(2), Record("Twin", 3, 3, 1));
    WriteRecord(SaveManager::GetLocalSlotPath(5), Record("Twin", 3, 3, 1));
    WriteRecord(SaveManager::GetLocalSlotPath(6), Record("Twin", 3, 3, 2));
    progress->Reinitialise(false);
    EXPECT_FALSE(progress->GetSlot(2).IsNull());
    EXPECT_TRUE(progress->GetSlot(5).IsNull());
    EXPECT_FALSE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(5)));
    EXPECT_TRUE(progress->HasState(5, SlotState::Empty));
    EXPECT_FALSE(progress->GetSlot(6).IsNull());
}
} // namespace ProgressTests
