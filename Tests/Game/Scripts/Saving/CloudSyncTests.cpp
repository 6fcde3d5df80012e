// The save manager's cloud steps over the cloud folder stand-in: uploads without the cloud, the
// periodic sync's minute, the first save's upload, the check of the current slot (in step, another
// game with the same game in another slot, the alert and its dismissal), a cloud slot taken by
// another game, an unreadable cloud record and a flush of a slot that is not current.
#include "Game/Core/Cloud/CloudSave.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Tests/Game/Scripts/ProgressTestFixture.h"

namespace CloudSyncTests
{
using Game::GameProgress;
using Game::SaveManager;
using Game::SlotRecord;
using Game::SlotState;

// The fixture drives the real save manager by hand: time passes only through Frame, and the
// writer's work is waited for before files or move counts are checked.
class CloudSyncTest : public GameTest::ProgressFixture
{
  protected:
    // Clearing the reload flag comes last, so the slot starts without a pending cloud check
    // whatever the two setters did. Tests that want the check raise the flag afterwards or build
    // their own state with UpdateSlotStates.
    void Select(int32_t slot, qv::Ref<SlotRecord> record)
    {
        progress->SetSlot(slot, record);
        progress->SetCurrentSlot(slot);
        progress->ClearReloadNeeded(slot);
    }
    // A request alone writes nothing: a frame picks it up and the writer finishes it in the
    // background, hence the wait.
    void SaveNow()
    {
        progress->RequestSave();
        Frame();
        saver->WaitForWriter();
    }
};

TEST_F(CloudSyncTest, WithoutTheCloudNothingIsUploaded)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    c.available = false;
    Game::CloudSave::Reset();
    Select(0, Record("Local", 1, 1, 0));
    SaveNow();
    EXPECT_FALSE(saver->UploadSlot(0, true));
    // Seventy one-second frames go past the minute after which a periodic sync would be due.
    for (int i = 0; i < 70; ++i)
        Frame(1.0);
    saver->WaitForWriter();
    EXPECT_EQ(c.MoveCount(), 0);
    // The slot stays pending because its upload never happened, and the local file stays in place.
    EXPECT_EQ(saver->get_PendingSlot(), 0);
    EXPECT_TRUE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(0)));
}

TEST_F(CloudSyncTest, ASaveAfterASyncIsSyncedAMinuteAfterThatSync)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    Select(0, Record("Sync", 1, 1, 0));
    // The clock is first taken past 61 seconds, so the minute is already over when the first save
    // comes.
    while (TarvoEngine::Time::get_time() < 61.0f)
        Frame(1.0);
    // The first save of the slot lands in the cloud folder at once.
    SaveNow();
    EXPECT_EQ(c.MoveCount(), 1);
    qv::Ref<SlotRecord> inCloud = ReadRecord(c.PathOf("slot0.save"));
    ASSERT_FALSE(inCloud.IsNull());
    EXPECT_EQ(inCloud->name->ToUtf8(), "Sync");
    // The save is newer than the last sync (none) and a minute has passed: synced now.
    Frame(1.0);
    saver->WaitForWriter();
    EXPECT_EQ(c.MoveCount(), 2);
    const float synced = TarvoEngine::Time::get_time();
    while (TarvoEngine::Time::get_time() < synced + 30.0f)
        Frame(1.0);
    // Thirty seconds after the sync a newer save exists, but the minute is not over, so the count
    // stays at 2.
    SaveNow();
    EXPECT_EQ(c.MoveCount(), 2);
    // The condition looks one frame ahead and stops at the edge of the minute. With a sync at 62,
    // the last frame run here brings the clock to 122, and no third move may have happened by
    // then.
    while (TarvoEngine::Time::get_time() + 1.0f <= synced + 60.0f)
    {
        Frame(1.0);
        saver->WaitForWriter();
    }
    EXPECT_EQ(c.MoveCount(), 2);
    // Two frames carry the clock clearly past the minute, so the test does not hang on the exact
    // boundary.
    Frame(1.0);
    Frame(1.0);
    saver->WaitForWriter();
    EXPECT_EQ(c.MoveCount(), 3);
    // No newer save: no sync however long.
    for (int i = 0; i < 130; ++i)
        Frame(1.0);
    saver->WaitForWriter();
    EXPECT_EQ(c.MoveCount(), 3);
}

TEST_F(CloudSyncTest, ACheckWithoutACloudVersionClearsTheFlagWithoutAnAlert)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    Select(0, Record("Quiet", 1, 1, 0));
    progress->SetReloadNeeded(0);
    saver->Tick();
    EXPECT_FALSE(progress->HasState(0, SlotState::ReloadNeeded));
    EXPECT_EQ(c.alertsShown, 0);
    EXPECT_FALSE(saver->get_WaitingForAlert());
}

TEST_F(CloudSyncTest, AnotherGameInTheCloudMakesTheSlotHoldingThisGameCurrent)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    const std::string path = SaveManager::GetSaveSlotPath(0);
    WriteRecord(path, Record("Other", 6, 6, 0));
    // The version entry points at the record just written, so the check of slot 0 finds the game
    // "Other" there.
    c.versions[path] = {{"other device", path}};
    // The same game sits in slots 2 and 0. The copy in slot 2 is what the check can switch to
    // instead of showing an alert.
    progress->SetSlot(2, Record("Mine", 2, 2, 1));
    progress->SetSlot(0, Record("Mine", 2, 2, 1));
    progress->SetCurrentSlot(0);
    // The states are worked out only after the slots and the cloud version are in place; both
    // flags asserted next depend on them.
    progress->UpdateSlotStates(true);
    ASSERT_TRUE(progress->HasState(0, SlotState::Conflicted | SlotState::ReloadNeeded));
    saver->RequestSave(0);
    saver->Tick();
    EXPECT_EQ(progress->get_CurrentIndex(), 2);
    // Slot 0 keeps its flag, while the pending save follows the current slot from 0 to 2.
    EXPECT_TRUE(progress->HasState(0, SlotState::ReloadNeeded));
    EXPECT_EQ(saver->get_PendingSlot(), 2);
    EXPECT_EQ(c.alertsShown, 0);
}

TEST_F(CloudSyncTest, AChangedSaveShowsTheAlertAndItsDismissalLeavesTheLevel)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    const std::string path = SaveManager::GetSaveSlotPath(0);
    // The name matches the slot's record and the numbers differ, 7 against 2, so this counts as a
    // changed save of the same game, not as another game.
    WriteRecord(path, Record("Mine", 7, 7, 0));
    c.versions[path] = {{"other device", path}};
    progress->SetSlot(0, Record("Mine", 2, 2, 1));
    progress->SetCurrentSlot(0);
    progress->UpdateSlotStates(true);
    saver->RequestSave(0);
    saver->Tick();
    EXPECT_EQ(c.alertsShown, 1);
    EXPECT_TRUE(saver->get_WaitingForAlert());
    // While the alert is open a further Tick neither drops nor carries out the request.
    saver->Tick();
    EXPECT_TRUE(saver->IsSaveRequested());
    // The dismissal takes effect in the next Tick, which also drops the request and the pending
    // slot, so the older record is not left waiting to be saved.
    c.alertDismissed = true;
    saver->Tick();
    EXPECT_FALSE(saver->get_WaitingForAlert());
    EXPECT_FALSE(saver->IsSaveRequested());
    EXPECT_EQ(saver->get_PendingSlot(), -1);
    EXPECT_EQ(loader->get_ReturnReason(), Game::LevelLoader::kReturnSaveChanged);
}

TEST_F(CloudSyncTest, ACloudSlotOfAnotherGameIsNeverOverwrittenAndOursMoves)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    WriteRecord(SaveManager::GetSaveSlotPath(0), Record("Other", 6, 6, 0));
    // The local file is written directly because the upload works on a file that is already there.
    WriteRecord(SaveManager::GetLocalSlotPath(0), Record("Mine", 1, 1, 0));
    Select(0, Record("Mine", 1, 1, 0));
    saver->RequestSave(0);
    // True does not mean uploaded: the slot's cloud file belongs to another game, so a conflict is
    // recorded and nothing moves.
    EXPECT_TRUE(saver->UploadSlot(0, true));
    EXPECT_TRUE(saver->HasCloudConflict());
    EXPECT_EQ(c.MoveCount(), 0);
    // The conflict is settled here and not in the upload: our game goes to slot 1 with its local
    // file and its pending save.
    saver->UpdateCloudSync();
    EXPECT_EQ(progress->get_CurrentIndex(), 1);
    EXPECT_EQ(saver->get_PendingSlot(), 1);
    EXPECT_TRUE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(1)));
    EXPECT_FALSE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(0)));
    EXPECT_EQ(ReadRecord(SaveManager::GetSaveSlotPath(0))->name->ToUtf8(), "Other");
}

TEST_F(CloudSyncTest, AnUnreadableCloudRecordIsNotUploadedOverAndLoggedOnce)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    WriteBytes(SaveManager::GetSaveSlotPath(0), "not a save file");
    WriteRecord(SaveManager::GetLocalSlotPath(0), Record("Mine", 1, 1, 0));
    Select(0, Record("Mine", 1, 1, 0));
    EXPECT_TRUE(saver->UploadSlot(0, false));
    EXPECT_EQ(c.MoveCount(), 0);
    // Unreadable bytes do not show another game, so no conflict is recorded and our game is not
    // moved to another slot.
    EXPECT_FALSE(saver->HasCloudConflict());
    // Two calls stand for two redraws; the message must not be repeated.
    saver->OnGUI();
    saver->OnGUI();
    EXPECT_EQ(LinesWith('0', "slot 0 is not uploaded"), 1u);
}

TEST_F(CloudSyncTest, AFlushOfASlotThatIsNotCurrentDoesNothing)
{
    GameTest::CloudFolderStandIn& c = UseCloud();
    Select(0, Record("Mine", 1, 1, 0));
    WriteRecord(SaveManager::GetLocalSlotPath(3), Record("Three", 1, 1, 0));
    saver->RequestSave(3);
    saver->FlushSlotToCloud(false);
    // Slot 3 is pending but slot 0 is current, so the request survives the flush and the file is
    // not moved.
    EXPECT_EQ(saver->get_PendingSlot(), 3);
    EXPECT_EQ(c.MoveCount(), 0);
    saver->RequestSave(0);
    WriteRecord(SaveManager::GetLocalSlotPath(0), Record("Mine", 1, 1, 0));
    // The counterpart: pausing flushes the current slot, which clears the pending slot and makes
    // the one move.
    saver->OnApplicationPause(true);
    EXPECT_EQ(saver->get_PendingSlot(), -1);
    EXPECT_EQ(c.MoveCount(), 1);
}
} // namespace CloudSyncTests
