// The level loader's campaign progress and its loads (held behind a loading screen that never
// finishes its fade here): completing a level, the last level, a level played alone, a skipped
// level, the loads each asks for, and levels that cannot be loaded.
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Tests/Game/Scripts/ProgressTestFixture.h"

namespace LevelLoaderTests
{
using Game::GameProgress;
using Game::LevelLoader;
using Game::SaveManager;
using Game::SlotRecord;

class LevelLoaderTest : public GameTest::ProgressFixture
{
  protected:
    void SetUp() override
    {
        ProgressFixture::SetUp();
        auto screen = Add<Game::LoadingScreen>(Make("Loading Screen"));
        if (Game::LoadingScreen::get_Instance().get() != screen.get())
            screen->Awake();
        loader->levels = Game::LevelEntryArray::New(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            auto entry = qv::New<Game::LevelEntry>();
            entry->sceneName = Text(("Level" + std::to_string(i)).c_str());
            entry->label = Text(("Label" + std::to_string(i)).c_str());
            loader->levels->Data()[i] = entry;
        }
        progress->SetSlot(0, qv::New<SlotRecord>(Text("Campaign")));
        progress->SetCurrentSlot(0);
        progress->ClearReloadNeeded(0);
        GameTest::LogLines().clear();
    }
    // The campaign at level `index` with the slot's furthest level `furthest`.
    void PlayingCampaign(int32_t index, int32_t furthest)
    {
        loader->set_CurrentLevelIndex(index);
        loader->SetSingleLevelMode(false);
        progress->get_CurrentSlot()->furthestLevel = furthest;
        progress->get_CurrentSlot()->currentLevel = index;
    }
    qv::Ref<SlotRecord> Slot() { return progress->get_CurrentSlot(); }
};

TEST_F(LevelLoaderTest, CompletingALevelMovesTheCampaignOn)
{
    struct Case
    {
        int32_t index, furthest, expectedFurthest;
    } const cases[] = {{0, -1, 0}, {1, 0, 1}, {1, 2, 2}};
    for (const Case& c : cases)
    {
        PlayingCampaign(c.index, c.furthest);
        loader->RecordLevelCompleted();
        EXPECT_EQ(Slot()->currentLevel, c.index + 1);
        EXPECT_EQ(Slot()->furthestLevel, c.expectedFurthest);
        qv::Ref<SlotRecord> saved = ReadRecord(SaveManager::GetLocalSlotPath(0));
        ASSERT_FALSE(saved.IsNull());
        EXPECT_EQ(saved->currentLevel, c.index + 1);
        loader->AdvanceAfterLevelEnd();
        EXPECT_EQ(loader->get_CurrentLevelIndex(), c.index + 1);
        EXPECT_EQ(loader->get_LoadKind(), LevelLoader::kLoadLevel);
        EXPECT_FALSE(loader->IsSingleLevelMode());
    }
}

TEST_F(LevelLoaderTest, TheLastLevelFinishesTheCampaign)
{
    PlayingCampaign(2, 1);
    loader->RecordLevelCompleted();
    EXPECT_EQ(Slot()->currentLevel, -1);
    EXPECT_EQ(Slot()->furthestLevel, 2);
    EXPECT_EQ(ReadRecord(SaveManager::GetLocalSlotPath(0))->currentLevel, -1);
    loader->AdvanceAfterLevelEnd();
    EXPECT_EQ(loader->get_ReturnReason(), LevelLoader::kReturnCampaignDone);
    EXPECT_EQ(loader->get_LoadKind(), LevelLoader::kLoadFrontEnd);
}

// The controller's level end records the level in the campaign when the level-end panel ends it
// too: the last level's end leaves the slot with no current level and no checkpoints, so the
// panel's advance finishes the campaign instead of loading the level again.
TEST_F(LevelLoaderTest, TheControllersLevelEndRecordsTheLevelBeforeThePanelOpens)
{
    PlayingCampaign(2, 1);
    progress->AddCheckpoint(Text("Halfway"));
    ASSERT_EQ(Slot()->CheckpointCount(), 1);
    controller->levelEndScreen = nullptr;
    controller->levelEndPanel = Add<Game::LevelEndPanel>(Make("Level End Panel"));
    controller->EndLevel();
    EXPECT_EQ(Slot()->currentLevel, -1);
    EXPECT_EQ(Slot()->CheckpointCount(), 0);
    qv::Ref<SlotRecord> saved = ReadRecord(SaveManager::GetLocalSlotPath(0));
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->currentLevel, -1);
    EXPECT_EQ(saved->CheckpointCount(), 0);
    loader->AdvanceAfterLevelEnd();
    EXPECT_EQ(loader->get_ReturnReason(), LevelLoader::kReturnCampaignDone);
}

TEST_F(LevelLoaderTest, ALevelPlayedAloneChangesNoProgress)
{
    PlayingCampaign(1, 1);
    loader->SetSingleLevelMode(true);
    loader->RecordLevelCompleted();
    EXPECT_EQ(Slot()->currentLevel, 1);
    EXPECT_EQ(Slot()->furthestLevel, 1);
    EXPECT_FALSE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(0)));
    loader->AdvanceAfterLevelEnd();
    EXPECT_EQ(loader->get_ReturnReason(), LevelLoader::kReturnSingleLevel);
    EXPECT_EQ(loader->get_LoadKind(), LevelLoader::kLoadFrontEnd);
}

TEST_F(LevelLoaderTest, ASkippedLevelIsRecordedAndTheNextStartsAfresh)
{
    PlayingCampaign(0, 0);
    progress->AddCheckpoint(Text("Hall"));
    loader->SkipLevel();
    EXPECT_EQ(controller->get_LevelEndedCount(), 1);
    loader->RecordLevelCompleted();
    EXPECT_EQ(loader->get_CurrentLevelIndex(), 1);
    EXPECT_EQ(loader->get_LoadKind(), LevelLoader::kLoadLevelAfresh);
    EXPECT_EQ(Slot()->currentLevel, 1);
    EXPECT_EQ(Slot()->furthestLevel, 0);
    EXPECT_EQ(Slot()->CheckpointCount(), 0);
    EXPECT_EQ(ReadRecord(SaveManager::GetLocalSlotPath(0))->currentLevel, 1);
    // The next completion is an ordinary one again.
    loader->RecordLevelCompleted();
    EXPECT_EQ(loader->get_CurrentLevelIndex(), 1);
    EXPECT_EQ(Slot()->currentLevel, 2);
}

TEST_F(LevelLoaderTest, NewGamesContinuesAndLevelsAloneAskForTheirLoads)
{
    loader->NewGame();
    EXPECT_TRUE(loader->get_IsNewGame());
    EXPECT_EQ(Slot()->currentLevel, 0);
    EXPECT_TRUE(saver->IsSaveRequested());
    EXPECT_EQ(loader->get_CurrentLevelIndex(), 0);
    EXPECT_TRUE(loader->get_IsLoading());
    Slot()->currentLevel = -1;
    loader->ContinueGame();
    EXPECT_FALSE(loader->get_IsNewGame());
    EXPECT_EQ(loader->get_CurrentLevelIndex(), 0);
    EXPECT_EQ(LinesWith('0', "the slot's current level is -1"), 1u);
    loader->PlayLevel(2);
    EXPECT_TRUE(loader->IsSingleLevelMode());
    loader->ReturnToMenu();
    EXPECT_EQ(loader->get_ReturnReason(), LevelLoader::kReturnSingleLevel);
    loader->SetSingleLevelMode(false);
    loader->ReturnToMenu();
    EXPECT_EQ(loader->get_ReturnReason(), LevelLoader::kReturnLeftCampaign);
    EXPECT_EQ(loader->get_LoadKind(), LevelLoader::kLoadFrontEnd);
}

// A level started without the front end plays alone; a new game begun there is a campaign whose
// first save is asked for at once.
TEST_F(LevelLoaderTest, ANewGameBegunInALevelPlayedAloneAsksForItsSave)
{
    loader->SetSingleLevelMode(true);
    loader->NewGame();
    EXPECT_FALSE(loader->IsSingleLevelMode());
    EXPECT_TRUE(saver->IsSaveRequested());
    EXPECT_EQ(saver->get_PendingSlot(), 0);
}

// A campaign begun at a later level (a replay's message, the developer menu's item) passes the
// levels before it and starts that level afresh: the slot holds no state of it to restore.
TEST_F(LevelLoaderTest, ACampaignBegunAtALevelStartsItAfresh)
{
    loader->SetSingleLevelMode(true);
    loader->StartCampaignAt(1);
    EXPECT_FALSE(loader->IsSingleLevelMode());
    EXPECT_EQ(loader->get_CurrentLevelIndex(), 1);
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_TRUE(loader->get_IsNewGame());
    EXPECT_FALSE(loader->WillRestoreLevelState());
    EXPECT_EQ(Slot()->currentLevel, 1);
    EXPECT_EQ(Slot()->furthestLevel, 0);
    qv::Ref<SlotRecord> saved = ReadRecord(SaveManager::GetLocalSlotPath(0));
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->currentLevel, 1);
    EXPECT_EQ(saved->furthestLevel, 0);
}

TEST_F(LevelLoaderTest, ALevelOutsideTheListIsAnErrorAndTheLoadEnds)
{
    loader->PlayLevel(7);
    ASSERT_TRUE(loader->get_IsLoading());
    // The loading screen has faded in: the load begins.
    loader->StartLoad();
    EXPECT_EQ(LinesWith('0', "Level \"\" cannot be loaded: level 7 is not in the level list (3 levels)"), 1u);
    EXPECT_EQ(loader->get_ReturnReason(), LevelLoader::kReturnSingleLevel);
    // Nothing here loads scenes: the front end cannot load either, and loading stops.
    EXPECT_FALSE(loader->get_IsLoading());
    EXPECT_EQ(LinesWith('0', "cannot be loaded: the build has no scene"), 0u);
}

// A slot continued in a level the list no longer holds (a level cut from the build) starts the
// campaign's first level from its beginning with one warning, its checkpoints gone; the other slots
// are not touched.
TEST_F(LevelLoaderTest, ASlotInALevelNoLongerListedStartsTheFirstLevelAfresh)
{
    progress->SetSlot(1, qv::New<SlotRecord>(Text("Other")));
    progress->GetSlot(1)->currentLevel = 2;
    PlayingCampaign(0, 5);
    Slot()->currentLevel = 5;
    progress->AddCheckpoint(Text("cut_level_checkpoint"));
    loader->ContinueGame();
    EXPECT_EQ(LinesWith('2', "the slot's level 5 is not in the level list; the slot starts at the first level's "
                             "beginning"),
              1u);
    EXPECT_EQ(loader->get_CurrentLevelIndex(), 0);
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_FALSE(loader->WillRestoreLevelState());
    EXPECT_EQ(Slot()->currentLevel, 0);
    EXPECT_EQ(Slot()->furthestLevel, 5);
    EXPECT_EQ(Slot()->checkpoints->get_Count(), 0);
    EXPECT_EQ(progress->GetSlot(1)->currentLevel, 2);
    loader->StartLoad();
    EXPECT_EQ(LinesWith('0', "cannot be loaded: level"), 0u) << "the first level's load begins";
}

TEST_F(LevelLoaderTest, TheFoundLevelIsPlayedAlone)
{
    controller->set_CurrentLevelName(Text("Level1"));
    loader->FindCurrentLevel();
    EXPECT_TRUE(loader->IsSingleLevelMode());
    EXPECT_EQ(loader->get_CurrentLevelIndex(), 1);
    controller->set_CurrentLevelName(Text("Elsewhere"));
    loader->FindCurrentLevel();
    EXPECT_EQ(loader->get_CurrentLevelIndex(), -1);
    EXPECT_EQ(LinesWith('0', "is not in the level list"), 1u);
}
} // namespace LevelLoaderTests
